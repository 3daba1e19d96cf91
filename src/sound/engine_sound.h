#pragma once
// The engine, wind and ground sounds of the player's aircraft, and the timed sound of his guns.
// The flight model hands in the engine records each frame (UpdateEngineSound); the tick plays the
// result on the two engine channels (records 0 and 1 of a 3D session) and the wind and rolling
// loops. Every call takes the sound lock.

#include "core/types.h"
#include "world/sound_hooks.h"

class AirStruc;
class VehicleInit;

namespace sound {

// Fixed samples of the engine sounds.
constexpr SLong SAMPLE_WIND = 0x7384;
constexpr SLong SAMPLE_ROLLING = 0x7388;
constexpr SLong SAMPLE_CONTACT = 0x738A;
constexpr SLong SAMPLE_TOUCHDOWN = 0x7365;
constexpr SLong SAMPLE_START_RAF = 0x739A;
constexpr SLong SAMPLE_START_LW = 0x739B;

enum EngineFlag : ULong {
  ENGINE_OFF = 1u << 0,
  ENGINE_SETUP = 1u << 1,
  ENGINE_STOP = 1u << 2,
  ENGINE_OWN_SAMPLES = 1u << 4,  // the class type's own samples; otherwise each + 1
  ENGINE_CHANGED = 1u << 5,
  ENGINE_COMPUTED = 1u << 6,
};

struct EngineSoundState {
  ULong flags = ENGINE_OWN_SAMPLES | ENGINE_CHANGED;
  SLong sampleA = 0;
  SLong sampleB = 0;
  SLong frequencyA = 8000;
  SLong frequencyB = 8000;
  SLong volumeA = 1;  // 0..32767 scale, as the channel volume x 64
  SLong volumeB = 1;
  SLong speedVolume = 1;
  SLong windVolume = 0;
  SLong windFrequency = 11025;
  SLong rollingVolume = 0;
  SLong contactCounter = 0;
};

// What the engine model reads of a class type.
struct EngineClass {
  SLong upperRevs = 0;
  SLong lowerRevs = 0;
  SLong topSpeed = 0;
  SLong sample1 = 0;
  SLong sample2 = 0;
  SLong startSample = 0;
  SLong typeNumber = 0;  // Statbin, Luftwaffe types six on
  SLong nationality = 0;
};
EngineClass EngineClassOf(const VehicleInit* type);

EngineSoundState& EngineState();
// The state's reset values (ResetSoundState, StopAll); ResetSoundState also sets the budget to 1.
void ResetEngineParams();
void ResetSoundState();
void ResetEngineMode();

void UpdateEngineSound(AirStruc* aircraft, const EngineSoundParams& e1,
                       const EngineSoundParams& e2);
// The sim's form: one engine running at a rate (its scaled value standing for the throttle) with
// the aircraft's speed in 0.1 mm/s. Ignored when the flight model handed its engine records
// since the last move tick (they say more: contact, starter, wind).
void UpdateEngineSoundFromRate(AirStruc* aircraft, SLong scaledRate, SLong rate, SLong speed);
// A new move tick: the next rate-only update counts again.
void EngineRecordsTick();
void StopEngineSounds();
void RollingSound(AirStruc* aircraft);
void GroundContactSound(AirStruc* aircraft, SLong speed, bool touchdown);
void EngineStartSound(AirStruc* aircraft);

// The tick's part (ProcessSoundQueue): the rolling loop, then the engine channels and the wind.
void EngineTick(bool cockpit);

// The timed sound of the controlled aircraft's guns.
void StartTimedSound(SLong id, SLong time);
void StopTimedSound();
void TimedSoundTick(SLong frameTime);
bool TimedSoundActive();
SLong TimedSoundTimer();
// The stand-in of force-feedback effect 0: running while the timed sound holds it.
bool TimedEffectRunning();

void ResetEngineForTests();

}  // namespace sound
