#include "render/render_session.h"

#include "render/model_drawing.h"
#include "render/static_geometry.h"
#include "render/texture_info_table.h"

void WKInitGeometry(CLib3D* lib) {
  InstallStaticGeometryHooks();
  model_drawing::InstallEffectReloader();
  InitGeometry(lib);
}

// The card set-up words 1 and 3 ask for the chain buffers again (the device may have been made
// before the capacities were known).
void InitExtraGeometry(CLib3D*) {
  if (TheChainBuffers().vertexBuffer != nullptr) return;
  CreateChainBuffers(StaticGeometryDevice());
}

void ResetTextureInfoTable() {
  g_textureInfo.re_init(false, false);
}
