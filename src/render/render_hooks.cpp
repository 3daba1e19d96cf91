/*
 * Keeps one hook table, replaced whole and read by reference.
 */
#include "render/render_hooks.h"

namespace {
RenderHooks g_hooks;
}  // namespace

void SetRenderHooks(const RenderHooks& hooks) {
  g_hooks = hooks;
}

const RenderHooks& GetRenderHooks() {
  return g_hooks;
}
