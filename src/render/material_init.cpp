#include "render/lib3d_records.h"

void Material::SetColour(SLong index) {
  for (int i = 0; i < 3; ++i) {
    maps[i] = nullptr;
    invWidth[i] = 0.0f;
    invHeight[i] = 0.0f;
  }
  extra = nullptr;
  textureKind = kPlain;
  colourWord = static_cast<UWord>(kPaletteColour | (index & 0xFF));
  colourIndex = static_cast<UByte>(index);
  mapCount = 0;
}

void Material::SetImageMaps(ImageMap* map0, ImageMap* map1, ImageMap* map2) {  // not built yet
  maps[0] = map0;
  maps[1] = map1;
  maps[2] = map2;
}
