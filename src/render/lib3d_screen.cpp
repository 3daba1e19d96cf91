#include "render/lib3d_object.h"

SLong Lib3D::ShowLoadingScreen(SLong) {  // not built yet
  return {};
}

SLong Lib3D::SaveScreen() {  // not built yet
  return {};
}

SLong Lib3D::RestoreScreen(const ScreenRect*) {  // not built yet
  return {};
}

SLong Lib3D::FreeSavedScreen() {  // not built yet
  return {};
}

SLong Lib3D::GrabScreen(GrabBitmapInfo*, void*) {  // not built yet
  return {};
}

SLong Lib3D::SetGamma(double) {  // not built yet
  return {};
}

SLong Lib3D::SetGammaPreset(SLong) {  // not built yet
  return {};
}

void Lib3D::ConvertPixels(const void*, int, int, const ULong*, void*, int, int, const ULong*, int,
                          int) {  // not built yet
}
