/*
 * Keeps one set of radio callbacks, replaced whole by the setter; a reset restores the defaults.
 */
#include "sound/radio_hooks.h"

namespace {
RadioHooks g_radioHooks;
}  // namespace

void SetRadioHooks(const RadioHooks& hooks) {
  g_radioHooks = hooks;
}

const RadioHooks& GetRadioHooks() {
  return g_radioHooks;
}

namespace radio_hooks {
void ResetForTests() {
  g_radioHooks = RadioHooks{};
}
}  // namespace radio_hooks
