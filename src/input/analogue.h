#pragma once

#include <array>

#include "core/types.h"
// The input object of an interactive 3D view: the player's devices on the view's window, its
// input configuration and force feedback. This one has no device behind it yet: it records
// its state so that the 3D host's order of set-up and shut-down can be followed.

#include "core/types.h"

class Analogue {
 public:
  explicit Analogue(void* window) : window_(window) {}

  bool Initialise();
  void LoadInputConfig();
  void Enter3d(bool windowed);
  void Leave3d();
  void Shutdown();
  void PauseForceFeedback(bool paused);
  // Force feedback: whether the player has it on, an effect slot's direction (hundredths of a
  // degree, kept modulo 36000) and a start of the slot's effect. Slots outside 0-6 are ignored.
  void SetForceFeedback(bool on) { forceFeedback_ = on; }
  bool ForceFeedbackOn() const { return forceFeedback_; }
  void SetEffectDirection(int slot, SLong direction);
  void StartEffect(int slot);

  // The view-zoom axis that the field of view follows: -32767 to 32767, or ZOOM_AXIS_NONE when
  // no device drives it. The polling sets it; a value out of range is brought into it.
  static constexpr SLong ZOOM_AXIS_NONE = -32768;
  SLong ZoomAxis() const { return zoomAxis_; }
  void SetZoomAxis(SLong value) {
    zoomAxis_ = value <= ZOOM_AXIS_NONE ? ZOOM_AXIS_NONE : (value > 32767 ? 32767 : value);
  }

  void* Window() const { return window_; }
  bool InitialisedFlag() const { return initialised_; }
  bool In3d() const { return in3d_; }
  bool ForceFeedbackPaused() const { return forceFeedbackPaused_; }
  SLong EffectDirection(int slot) const;
  // How often the slot's effect was started.
  SLong EffectStarts(int slot) const;

  static constexpr int EFFECT_SLOTS = 7;

 private:
  void* window_;
  bool initialised_ = false;
  bool in3d_ = false;
  bool forceFeedbackPaused_ = false;
  bool forceFeedback_ = false;
  SLong zoomAxis_ = ZOOM_AXIS_NONE;
  std::array<SLong, EFFECT_SLOTS> effectDirection_{};
  std::array<SLong, EFFECT_SLOTS> effectStarts_{};
};

// The input object of the active view; null when no view is active.
extern Analogue* pInput;

namespace analogue {
// Deletes an input object left behind and clears pInput.
void ResetForTests();
}  // namespace analogue
