#include "render/lib3d_object.h"

SLong Lib3D::SetPalettes(const UByte*) {  // not built yet
  return {};
}

const UByte* Lib3D::GetPalettes() {  // not built yet
  return {};
}

SLong Lib3D::SetMaterial(const Material*, SLong) {  // not built yet
  return {};
}

SLong Lib3D::SetImageMaterial(UWord, ImageMap*) {  // not built yet
  return {};
}

SLong Lib3D::ReleaseTexture(ImageMap*) {  // not built yet
  return {};
}

SLong Lib3D::LoadObjectTexture(ImageMap*) {  // not built yet
  return {};
}

SLong Lib3D::UploadTexture(ImageMap*, const ImageMap*, SLong) {  // not built yet
  return {};
}

void Lib3D::BindMaterialTextures(const Material&, ULong) {  // not built yet
}

SLong Lib3D::LoadImageTexture(ImageMap&, bool) {  // not built yet
  return {};
}

SLong Lib3D::UploadPalettedImage(const ImageMap&, SLong, SLong) {  // not built yet
  return {};
}

const UWord* Lib3D::PaletteTexels(int, int) {  // not built yet
  return {};
}
