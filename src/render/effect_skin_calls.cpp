/*
 * Carries the effect loader's requests to the multi-skins through a replaceable table of function
 * pointers. The table starts with the default functions defined here; setting it swaps all four
 * entries at once, and resetting restores the defaults. The functions that take an index share one
 * lookup, so a bad index gives a failure value instead of an access.
 */
#include "render/effect_skin_calls.h"

#include <algorithm>

#include "render/multi_skin.h"

namespace {

// The pointer is borrowed: the skin's list keeps ownership.
SubSkinBaseClass* EffectSkinSubSkin(OneMultiSkin* skin, int index) {
  if (skin == nullptr || index < 0 || static_cast<size_t>(index) >= skin->subSkins.size()) {
    return nullptr;
  }
  return skin->subSkins[static_cast<size_t>(index)].get();
}

// The skin stays in the program's list either way; the effect keeps it only with sub-skins.
OneMultiSkin* EffectSkinCreate(const std::string& name) {
  OneMultiSkin* skin = CreateMultiSkin(name);
  return skin != nullptr && skin->subSkinCount > 0 && !skin->subSkins.empty() ? skin : nullptr;
}

int EffectSkinSelect(OneMultiSkin* skin) {
  return skin != nullptr ? skin->SelectSubSkin() : 0;
}

int EffectSkinLoadTexture(OneMultiSkin* skin, int index) {
  SubSkinBaseClass* sub = EffectSkinSubSkin(skin, index);
  if (sub == nullptr) return -1;
  sub->LoadTexture();
  return sub->textureHandle;
}

bool EffectSkinPlacement(OneMultiSkin* skin, int index, float placement[6]) {
  const SubSkinBaseClass* sub = EffectSkinSubSkin(skin, index);
  if (sub == nullptr) return false;
  std::copy(std::begin(sub->placement), std::end(sub->placement), placement);
  return true;
}

constexpr EffectSkinCalls kEffectSkinDefaults{&EffectSkinCreate, &EffectSkinSelect,
                                              &EffectSkinLoadTexture, &EffectSkinPlacement};
EffectSkinCalls g_effectSkinCalls = kEffectSkinDefaults;

}  // namespace

void SetEffectSkinCalls(const EffectSkinCalls& calls) {
  g_effectSkinCalls = calls;
}

// Refers to the live table, so a later set or reset shows through a reference already held.
const EffectSkinCalls& GetEffectSkinCalls() {
  return g_effectSkinCalls;
}

void ResetEffectSkinCalls() {
  g_effectSkinCalls = kEffectSkinDefaults;
}
