#include "render/texture_reload.h"

// not built yet: the reload.

std::atomic<int> TextureBusy{0};

void RequestTextureReload() {}
bool TextureReloadPending() {
  return false;
}
void RunPendingTextureReload() {}
void ReloadChangedTextures() {}
void AcquireTextureBusy() {}
void ReleaseTextureBusy() {}
std::string ResolveTextureFileName(int) {
  return std::string();
}
void SetEffectReloader(EffectReloader) {}
void ResetTextureReloadForTests() {}
