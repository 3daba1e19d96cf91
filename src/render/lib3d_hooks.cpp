/*
 * Keeps the installed hook set, replaced whole on each install, and the state forwarded to other
 * renderers.
 */
#include "render/lib3d_hooks.h"

namespace {
Lib3DHooks g_hooks;
}  // namespace

void SetLib3DHooks(const Lib3DHooks& hooks) {
  g_hooks = hooks;
}

const Lib3DHooks& GetLib3DHooks() {
  return g_hooks;
}

namespace lib3d {

ForwardState g_forward;

void ResetHooksForTests() {
  g_hooks = Lib3DHooks{};
  g_forward = ForwardState{};
}

}  // namespace lib3d
