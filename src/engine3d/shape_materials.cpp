// Material and render-state instructions: the current colour and material, the renderer's global
// alpha and other global values, the lighting colours and shade mode, and the lighting flag that
// lets the normal instructions compute normals.

#include <algorithm>

#include "engine3d/shape_handlers.h"
#include "engine3d/shape_opcodes.h"
#include "engine3d/shape_table.h"
#include "render/image_map_table.h"
#include "render/lib3d.h"
#include "world/campaign_hooks.h"

namespace shape_interp {
namespace materials {
namespace {

// Opcodes of this family.
namespace op = shape_code;

constexpr ULong kWhite = 0xFFFFFF;
// The mirror option of the graphics options (reflections drawn).
constexpr ULong kMirrorOption = 1u << 16;

// The renderer's shade mode of an operand code.
SLong ShadeModeOf(int code) {
  switch (code) {
    case 1:
      return 6;
    case 2:
      return 7;
    case 3:
      return 0;
    case 4:
      return 1;
    default:
      return 5;
  }
}

// The walks that run streams without a 3D library (damage, collision) change no render state.
void SetShade(ShapeRegisters& r, int code) {
  SLong mode = ShadeModeOf(code);
  if (r.lib != nullptr) r.lib->SetShadeMode(&mode);
}

// The lighting call: three light colours and the sky colour.
void Light(ShapeRegisters& r, ULong c0, ULong c1, ULong c2) {
  if (r.lib != nullptr) r.lib->SetLighting(c0, c1, c2, r.skyColour, 0.0f, 1.0f);
}

void SetAlpha(ShapeRegisters& r, SLong alpha) {
  if (r.lib != nullptr) r.lib->SetGlobalValue(kGlobalAlpha, alpha);
}

bool IsDds(const ImageMap& map) {
  return std::equal(map.ddsMarker, map.ddsMarker + 4, ImageMap::kDdsMarker);
}

// The palette index of texel `index` of an image, or 0 for one the image does not hold.
SLong Texel(const ImageMap& map, size_t index) {
  const size_t size = IsDds(map) ? static_cast<size_t>(std::max<SLong>(map.dataSize, 0))
                                 : static_cast<size_t>(map.width) * map.height;
  if (map.pixels == nullptr || index >= size) return 0;
  return map.pixels[index];
}

// The material of an image, built when the image differs from the cached one.
void UseImage(ShapeRegisters& r, UWord image) {
  if (r.materialImage == image && r.materialGeneration == Image_Map_Table.Generation()) return;
  r.material.SetImageMaps(Image_Map_Table.GetImageMap(image), nullptr, nullptr);
  r.materialImage = image;
  r.materialGeneration = Image_Map_Table.Generation();
}

// 4: current colour from an image and an animation byte.
void DoSetColour(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const UByte frame = r.AnimByte(U16(cursor));
  const ImageMap* map = Image_Map_Table.GetImageMap(U16(cursor + 2));
  r.colour = static_cast<SLong>(frame) * 64 * map->width + Texel(*map, 0);
  cursor += length;
}

// 31: current colour = w / 2.
void DoSetColour256(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  r.colour = U16(cursor) / 2;
  cursor += length;
}

// 61: the material of an image.
void DoCreateIPoly(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  UseImage(r, U16(cursor));
  cursor += length;
}

// 80: an animated texture: the image base + animation byte / divisor; far levels of an aircraft
// draw the frame's first texel as a plain colour instead.
void DoSetAniIPoly(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const int divisor = cursor[0];
  const int frame = r.AnimByte(U16(cursor + 1));
  const SWord base = S16(cursor + 3);
  cursor += length;
  if (divisor == 0) return;  // no frame to choose: the material stays
  const UWord image = static_cast<UWord>(base + frame / divisor);
  const bool aircraft = static_cast<SWord>(ShapeWord(r.shape.header, shape_header::kAnimType)) == 1;
  if (aircraft && r.lodCounter > 1) {
    const ImageMap* map = Image_Map_Table.GetImageMap(image);
    const size_t row = static_cast<size_t>(map->height / divisor) * (frame % divisor);
    r.material.SetColour(Texel(*map, row * map->width));
    r.materialImage = -1;
    return;
  }
  UseImage(r, image);
}

// 38: global alpha = operand.
void DoTransparentOn(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  SetAlpha(r, cursor[0]);
  cursor += length;
}

// 39: opaque again, or the saved alpha when one is kept.
void DoTransparentOff(ShapeRegisters& r, const UByte*&) {
  SetAlpha(r, 0);
  SetAlpha(r, 255);
  if (r.savedAlpha != -1) {
    SetAlpha(r, r.savedAlpha);
    r.savedAlpha = -1;
  }
}

// 41, 42.
void DoSmoked(ShapeRegisters& r, const UByte*&) {
  SetAlpha(r, 0);
}

// 98: the open polygon closed half transparent.
void DoDrawOPoly(ShapeRegisters& r, const UByte*&) {
  SetAlpha(r, 127);
  if (r.lib != nullptr) r.lib->EndPoly();
  SetAlpha(r, 255);
}

// 132: renderer value 0 from an animation byte / divisor or a literal, at most 8.
void DoSetLuminosity(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const int offset = cursor[0];
  const int literal = cursor[1];
  const int divisor = cursor[2];
  cursor += length;
  int value = literal;
  if (offset != 0) {
    if (divisor == 0) return;  // nothing to divide by: the value stays
    value = r.AnimByte(offset) / divisor;
  }
  SetAlpha(r, std::min(value, 8));
}

// 162: global alpha from an animation byte, the old one pushed. On a full stack the alpha is
// still set but nothing is pushed: the matching pop then restores an older alpha.
void DoPushAlpha(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const SLong id = kGlobalAlpha;
  SLong value = r.AnimByte(cursor[0]);
  cursor += length;
  if (r.lib == nullptr) return;
  r.lib->SetGlobal(&id, &value);
  if (r.alphaDepth < ShapeRegisters::kAlphaStack) r.alphaStack[r.alphaDepth++] = value;
}

// 163: the pushed alpha back; nothing on an empty stack.
void DoPopAlpha(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  cursor += length;
  if (r.alphaDepth <= 0) return;
  SetAlpha(r, r.alphaStack[--r.alphaDepth]);
}

// 165: renderer value 3 = value x 32.
void DoSetGlobal(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  if (r.lib != nullptr) r.lib->SetGlobalValue(kGlobalSortBias, cursor[0] * 32);
  cursor += length;
}

// 70: the mip-map flag can only be switched off.
void DoSetMipMap(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  r.mipMap = r.mipMap && cursor[0] != 0;
  cursor += length;
}

// 161: bits 5-7 of an image's flag byte.
void DoSetImageFlags(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  ImageMap* map = Image_Map_Table.GetImageMap(U16(cursor + 1));
  map->flags = static_cast<UByte>((map->flags & 0x1F) | ((cursor[0] & 7) << 5));
  cursor += length;
}

// 46: the view's lighting for the object (not for a nested shape), kept as the saved light; the
// lighting flag set in every case.
void DoTransformLight(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  if (!r.nested) {
    Light(r, r.lightColours[0], r.lightColours[1], r.lightColours[2]);
    std::copy(r.lightColours, r.lightColours + 3, r.savedLight);
    SetShade(r, cursor[0]);
  }
  r.lighting = true;
  cursor += length;
}

// 47: the view's lighting (all white for code 4) and the code's shade mode.
void DoLShadeOn(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const int code = cursor[0];
  if (code == 4) {
    Light(r, kWhite, kWhite, kWhite);
  } else {
    Light(r, r.lightColours[0], r.lightColours[1], r.lightColours[2]);
  }
  SetShade(r, code);
  cursor += length;
}

bool MirrorOption() {
  return (GetCampaignHooks().gameSettings().graphicsOptions & kMirrorOption) != 0;
}

// 146: the code's shade mode; code 3 only with the mirror option, otherwise the embedded
// instruction (the last operand byte) runs instead.
void DoSetShadeMode(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  const int code = cursor[0];
  if (code == 3 && !MirrorOption()) {
    cursor += 2;
    return;
  }
  SetShade(r, code);
  cursor += length;
}

ULong ScaleChannels(ULong colour, ULong red, ULong green, ULong blue) {
  const ULong rr = ((colour >> 16) & 0xFF) * red / 256;
  const ULong gg = ((colour >> 8) & 0xFF) * green / 256;
  const ULong bb = (colour & 0xFF) * blue / 256;
  return (rr << 16) | (gg << 8) | bb;
}

// 156: the view's light colours scaled channel by channel.
void DoSetLightColour(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  ULong c[3];
  for (int i = 0; i < 3; ++i)
    c[i] = ScaleChannels(r.lightColours[i], cursor[0], cursor[1], cursor[2]);
  Light(r, c[0], c[1], c[2]);
  cursor += length;
}

// 157: the saved light colours again.
void DoResetLight(ShapeRegisters& r, const UByte*& cursor) {
  size_t length = 0;
  if (!Operands(r, cursor, length)) return;
  Light(r, r.savedLight[0], r.savedLight[1], r.savedLight[2]);
  cursor += length;
}

}  // namespace
}  // namespace materials

void InstallMaterialHandlers(ShapeHandler* slots) {
  slots[materials::op::dosetcolourno] = materials::DoSetColour;
  slots[materials::op::dosetcolour256no] = materials::DoSetColour256;
  slots[materials::op::docreateipolyno] = materials::DoCreateIPoly;
  slots[materials::op::dosetaniipolyno] = materials::DoSetAniIPoly;
  slots[materials::op::dotransparentonno] = materials::DoTransparentOn;
  slots[materials::op::dotransparentoffno] = materials::DoTransparentOff;
  slots[materials::op::dosmokedonno] = materials::DoSmoked;
  slots[materials::op::dosmokedoffno] = materials::DoSmoked;
  slots[materials::op::dodrawopoly] = materials::DoDrawOPoly;
  slots[materials::op::dosetluminosityno] = materials::DoSetLuminosity;
  slots[materials::op::dopushalphano] = materials::DoPushAlpha;
  slots[materials::op::dopopalphano] = materials::DoPopAlpha;
  slots[materials::op::dosetglobalno] = materials::DoSetGlobal;
  slots[materials::op::dosetmipmapno] = materials::DoSetMipMap;
  slots[materials::op::dosetimageflagsno] = materials::DoSetImageFlags;
  slots[materials::op::dotransformlightno] = materials::DoTransformLight;
  slots[materials::op::dolshadeonno] = materials::DoLShadeOn;
  slots[materials::op::dosetshademodeno] = materials::DoSetShadeMode;
  slots[materials::op::dosetlightcolourno] = materials::DoSetLightColour;
  slots[materials::op::doresetlightno] = materials::DoResetLight;
  // dosetlcno has no effect: the table's default steps over its operands.
}

}  // namespace shape_interp
