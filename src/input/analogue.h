#pragma once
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
  // Force-feedback effects by slot (0-6): the direction in hundredths of a degree, and the
  // start. Without a device force feedback is off and the effects do nothing.
  bool ForceFeedbackOn() const { return false; }
  void SetEffectDirection(int slot, SLong direction);
  void StartEffect(int slot);

  void* Window() const { return window_; }
  bool InitialisedFlag() const { return initialised_; }
  bool In3d() const { return in3d_; }
  bool ForceFeedbackPaused() const { return forceFeedbackPaused_; }

 private:
  void* window_;
  bool initialised_ = false;
  bool in3d_ = false;
  bool forceFeedbackPaused_ = false;
};

// The input object of the active view; null when no view is active.
extern Analogue* pInput;

namespace analogue {
// Deletes an input object left behind and clears pInput.
void ResetForTests();
}  // namespace analogue
