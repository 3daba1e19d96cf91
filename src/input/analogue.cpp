#include "input/analogue.h"

#include <cstddef>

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

namespace {
bool ValidSlot(int slot) {
  return slot >= 0 && slot < Analogue::EFFECT_SLOTS;
}
}  // namespace

void Analogue::SetEffectDirection(int slot, SLong direction) {
  if (!ValidSlot(slot)) return;
  constexpr SLong kTurn = 36000;
  effectDirection_[static_cast<std::size_t>(slot)] = ((direction % kTurn) + kTurn) % kTurn;
}

void Analogue::StartEffect(int slot) {
  if (ValidSlot(slot)) ++effectStarts_[static_cast<std::size_t>(slot)];
}

SLong Analogue::EffectDirection(int slot) const {
  return ValidSlot(slot) ? effectDirection_[static_cast<std::size_t>(slot)] : 0;
}

SLong Analogue::EffectStarts(int slot) const {
  return ValidSlot(slot) ? effectStarts_[static_cast<std::size_t>(slot)] : 0;
}

namespace analogue {
void ResetForTests() {
  delete pInput;
  pInput = nullptr;
}
}  // namespace analogue
