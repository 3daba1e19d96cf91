#include "world/item.h"

#include "world/views_hooks.h"

item::item() {
  Status.size = ITEMSIZE;
}

item::~item() {
  // The view must not keep a pointer to an item that is gone.
  GetViewsHooks().forgetItem(this);
  if (effects != nullptr) {
    // The particle system destroys the list it made.
    GetViewsHooks().releaseEffectList(effects);
    effects = nullptr;
  }
  ReleaseAnim();
}

void item::ReleaseAnim() {
  if (Status.size >= ITEMSIZE) Anim.Release();
}
