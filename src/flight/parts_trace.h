#pragma once
// The airframe parts' debug channels: the automatic slats and the wing's sections (channel 33,
// "test33.txt"), the tail surfaces (channel 35, "test7.txt") and the spin, both the wing's test
// and the controls the spinning pilot holds (channel 40, "test40.txt"). A part calls a writer
// only after Wanted(channel) says yes, so that a channel that is off costs one test and
// writes nothing; the writers keep their cadence in counters of the model or of the part.

#include "core/types.h"

class Model;

namespace parts_trace {

constexpr SLong WING_CHANNEL = 33;
constexpr SLong SURFACE_CHANNEL = 35;
constexpr SLong SPIN_CHANNEL = 40;

// One of the three debug settings names the channel.
bool Wanted(SLong channel);

// Advances a part's call counter and says whether this is its sixth call (the counter then
// starts again).
bool SixthCall(SWord& counter);

// The automatic slats, every sixth call for the model (counted in PrintCount1): the column
// header once per model (printheader), then the values, ground-speed, buffet and closing lines.
// aoa holds the wing's sections, starboard inboard, starboard outboard, port inboard, port
// outboard.
void Slats(Model& model, const float (&aoa)[4], SWord target);

// The controls of a spinning aircraft: every fourth call (counted in CtrlTraceCount) two lines
// and a bare one.
void ControlSpin(Model& model, int input, float deflection, bool mirrored);

// What one wing section gave on this step.
struct SectionValues {
  int section = 0;      // starboard inboard, starboard outboard, port inboard, port outboard
  float alpha = 0.0f;   // its own angle of attack (rad)
  float dAlpha = 0.0f;  // the devices' or the ailerons' increment
  float aoa = 0.0f;     // the two together
  float drag = 0.0f, lift = 0.0f;
  float density = 0.0f;  // AmbDensity
  float cl = 0.0f, cd = 0.0f, cm = 0.0f;
  int damage = 0;  // the section's damage byte
};
void WingSection(const SectionValues& values);

// The wing's spin test on a step that spins or enters a spin: three lines.
void WingSpin(const Model& model, const float (&aoa)[4], float spinAoa, float spinRate,
              bool playerSide);

// What a tail surface gave on its sixth call.
struct SurfaceValues {
  SLong description = 0;
  float x = 0.0f;  // its position across the body (cm)
  float alpha = 0.0f, dAlpha = 0.0f;
  float cl = 0.0f, cd = 0.0f;
  float lift = 0.0f, drag = 0.0f;
  int damage = 0;
};
void Surface(const SurfaceValues& values);

}  // namespace parts_trace
