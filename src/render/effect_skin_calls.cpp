#include "render/effect_skin_calls.h"

namespace {

// not built yet: the formula skins install the real calls.
OneMultiSkin* EffectSkinCreateNone(const std::string&) {
  return nullptr;
}
int EffectSkinSelectFirst(OneMultiSkin*) {
  return 0;
}
int EffectSkinNoTexture(OneMultiSkin*, int) {
  return -1;
}
bool EffectSkinNoPlacement(OneMultiSkin*, int, float*) {
  return false;
}

constexpr EffectSkinCalls kEffectSkinDefaults{&EffectSkinCreateNone, &EffectSkinSelectFirst,
                                              &EffectSkinNoTexture, &EffectSkinNoPlacement};
EffectSkinCalls g_effectSkinCalls = kEffectSkinDefaults;

}  // namespace

void SetEffectSkinCalls(const EffectSkinCalls& calls) {
  g_effectSkinCalls = calls;
}

const EffectSkinCalls& GetEffectSkinCalls() {
  return g_effectSkinCalls;
}

void ResetEffectSkinCalls() {
  g_effectSkinCalls = kEffectSkinDefaults;
}
