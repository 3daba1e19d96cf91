#include "world/item.h"

namespace {
item::EffectListReleaser effect_list_releaser = nullptr;
}  // namespace

void item::SetEffectListReleaser(EffectListReleaser releaser) {
  effect_list_releaser = releaser;
}

item::item() {
  Status.size = ITEMSIZE;
}

item::~item() {
  if (effects != nullptr) {
    if (effect_list_releaser != nullptr) effect_list_releaser(effects);
    effects = nullptr;
  }
  ReleaseAnim();
}

void item::ReleaseAnim() {
  if (Status.size >= ITEMSIZE) Anim.Release();
}
