#pragma once
// What the effect loader asks of the formula skins (OneMultiSkin): a skin made and loaded from
// a ".ms" name, the sub-skin chosen for the current skin context, the chosen sub-skin's texture
// (loaded on first use) and its decal placement. They go to the formula skins; tests put fakes
// in their place.

#include <string>

class OneMultiSkin;

struct EffectSkinCalls {
  // A new skin loaded from the name; null when it has no sub-skins.
  OneMultiSkin* (*createMultiSkin)(const std::string& name);
  // The index of the first sub-skin whose trigger holds for the current context, 0 when none.
  int (*selectSubSkin)(OneMultiSkin* skin);
  // Makes the sub-skin load its texture; the Renderer's texture handle, -1 for none.
  int (*loadSubSkinTexture)(OneMultiSkin* skin, int index);
  // The sub-skin's six placement values; false when the index names none.
  bool (*subSkinPlacement)(OneMultiSkin* skin, int index, float placement[6]);
};

void SetEffectSkinCalls(const EffectSkinCalls& calls);
const EffectSkinCalls& GetEffectSkinCalls();
// The calls to the formula skins back (tests).
void ResetEffectSkinCalls();
