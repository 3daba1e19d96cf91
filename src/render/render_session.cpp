#include "render/render_session.h"

#include "render/texture_info_table.h"

void WKInitGeometry(CLib3D*) {}
void InitExtraGeometry(CLib3D*) {}
void ResetTextureInfoTable() {
  g_textureInfo.re_init(false, false);
}
