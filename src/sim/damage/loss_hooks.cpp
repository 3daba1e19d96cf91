/*
 * Holds the one table of loss calls; a reference already handed out sees every later replacement.
 */
#include "sim/damage/loss_hooks.h"

#include "world/item_air_struc.h"

namespace {
LossHooks g_hooks;
}  // namespace

void SetLossHooks(const LossHooks& hooks) {
  g_hooks = hooks;
}

const LossHooks& GetLossHooks() {
  return g_hooks;
}

namespace loss_hooks {
void ResetForTests() {
  g_hooks = LossHooks{};
}
}  // namespace loss_hooks
