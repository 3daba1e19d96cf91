#include "render/lib3d_records.h"

#include <cstring>

#include "render/image_name_tables.h"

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

// A textured material. The texture kind comes from the first map: a DDS image is kind 2 with
// the map's one-bit-alpha flag, else plain; a paletted image is one-bit alpha with that flag,
// else kind 2 when it has an alpha map, else plain. A map whose size code declares its size
// (bit 8) is scaled by the declared size rather than its file's (a 2 x 256 texture by
// 170.66667 both ways); a declared size of zero falls back to the map's own.
void Material::SetImageMaps(ImageMap* map0, ImageMap* map1, ImageMap* map2) {
  maps[0] = map0;
  maps[1] = map1;
  maps[2] = map2;
  mapCount = 0;
  colourIndex = 0;
  extra = nullptr;
  flags = 0;
  textureKind = kPlain;
  if (map0 != nullptr) {
    const bool oneBitAlpha = (map0->flags & ImageMap::kOneBitAlpha) != 0;
    if (std::memcmp(map0->ddsMarker, ImageMap::kDdsMarker, sizeof map0->ddsMarker) == 0) {
      textureKind = oneBitAlpha ? kAlpha : kPlain;
    } else if (oneBitAlpha) {
      textureKind = kOneBitAlpha;
    } else if (map0->alphaMap != nullptr) {
      textureKind = kAlpha;
    }
  }
  for (int i = 2; i >= 0; --i) {
    invWidth[i] = 0.0f;
    invHeight[i] = 0.0f;
    const ImageMap* map = maps[i];
    if (map == nullptr) continue;
    float width = map->width;
    float height = map->height;
    if ((map->sizeCode & ImageNameTable::kSizeDeclared) != 0) {
      int w = 0;
      int h = 0;
      UWord code = 0;
      GetImageDimensions(static_cast<FileNum>(map->identity & 0xFFFF), w, h, code);
      if (w != 0 && h != 0) {
        if (w == 2 && h == 256) {
          width = height = 170.66667f;
        } else {
          width = static_cast<float>(w);
          height = static_cast<float>(h);
        }
      }
    }
    invWidth[i] = width != 0.0f ? 1.0f / width : 0.0f;
    invHeight[i] = height != 0.0f ? 1.0f / height : 0.0f;
    ++mapCount;
  }
  colourWord = map0 != nullptr ? static_cast<UWord>(map0->textureHandle) : 0xFFFF;
}
