#include "input/analogue.h"

Analogue* pInput = nullptr;

bool Analogue::Initialise() {
  initialised_ = true;
  return true;
}

void Analogue::LoadInputConfig() {}

void Analogue::Enter3d(bool /*windowed*/) {
  in3d_ = true;
}

void Analogue::Leave3d() {
  in3d_ = false;
}

void Analogue::Shutdown() {
  Leave3d();
  initialised_ = false;
}

void Analogue::PauseForceFeedback(bool paused) {
  forceFeedbackPaused_ = paused;
}

void Analogue::SetEffectDirection(int, SLong) {}

void Analogue::StartEffect(int) {}

namespace analogue {
void ResetForTests() {
  delete pInput;
  pInput = nullptr;
}
}  // namespace analogue
