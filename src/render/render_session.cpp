#include "render/render_session.h"

void WKInitGeometry(CLib3D*) {}
void InitExtraGeometry(CLib3D*) {}
void ResetTextureInfoTable() {}
void FreeSkins() {}
