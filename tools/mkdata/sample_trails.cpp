#include "sample_trails.h"

#include <algorithm>
#include <cmath>

#include "engine3d/shape_opcodes.h"
#include "engine3d/shape_table.h"
#include "engine3d/shape_writer.h"

namespace mkdata {
namespace {

// Styles of the trail painter.
constexpr UByte kStyleSprites = 1;
constexpr UByte kStylePuffs = 2;
constexpr UByte kStyleFlame = 3;
constexpr UByte kStyleSmoke = 4;
constexpr UByte kStyleRibbon = 6;
constexpr UByte kStyleFire = 7;

struct TrailShapeRow {
  int shape;
  UByte style;
  UByte density;
  UWord period;
};
// Shape 1 the smoke of kinds 0, 7, 8 and 12; 2 vapour; 3 fuel; 4 and 9 dust; 5 thick smoke;
// 6 a thin stream; 7 fire; 8 the black smoke of kind 9; 10 a faint line; 11 the burning trail;
// 12 heavy engine smoke; 14 contrails.
constexpr TrailShapeRow kTrailShapeRows[] = {
    {1, kStyleSmoke, 160, 50}, {2, kStyleRibbon, 100, 0},  {3, kStyleSprites, 200, 0},
    {4, kStylePuffs, 120, 0},  {5, kStyleSmoke, 200, 40},  {6, kStyleSprites, 120, 0},
    {7, kStyleFire, 180, 20},  {8, kStyleSmoke, 220, 50},  {9, kStylePuffs, 100, 0},
    {10, kStyleRibbon, 60, 0}, {11, kStyleFlame, 200, 20}, {12, kStyleSmoke, 240, 50},
    {14, kStyleRibbon, 80, 0},
};
constexpr SLong kFarDistance = 300000;
// The far line's colour index (a mid grey of the sample palettes).
constexpr UWord kFarColour = 8;
constexpr UByte kFrames = 16;
// A trail shape's bounding size (its draw object carries the trail's own).
constexpr UWord kTrailShapeSize = 64;
constexpr int kUnshaded = 4;

const TrailShapeRow* RowOf(int shape) {
  for (const TrailShapeRow& r : kTrailShapeRows) {
    if (r.shape == shape) return &r;
  }
  return nullptr;
}

}  // namespace

std::vector<UByte> TrailOperands(int shape) {
  const TrailShapeRow* row = RowOf(shape);
  if (row == nullptr) return {};
  std::vector<UByte> b(27, 0);
  b[1] = static_cast<UByte>(kSmokeAtlasImage);
  b[2] = static_cast<UByte>(kSmokeAtlasImage >> 8);
  b[3] = kSmokeCell;
  b[4] = kSmokeCell;
  for (int i = 0; i < 4; ++i)
    b[static_cast<size_t>(5 + i)] = static_cast<UByte>(kFarDistance >> (8 * i));
  b[9] = static_cast<UByte>(kFarColour);
  b[10] = static_cast<UByte>(kFarColour >> 8);
  b[11] = row->style;
  b[12] = row->density;
  b[22] = kFrames;
  b[23] = static_cast<UByte>(row->period);
  b[24] = static_cast<UByte>(row->period >> 8);
  return b;
}

std::vector<UByte> TrailShapeFile(int shape) {
  const std::vector<UByte> operands = TrailOperands(shape);
  if (operands.empty()) return {};
  ShapeWriter w;
  const ShapeWriter::Label draw = w.NewLabel();
  w.HeaderOffset(shape_header::kDrawStream, draw)
      .HeaderWord(shape_header::kSize, kTrailShapeSize)
      .HeaderWord(shape_header::kHalfX, kTrailShapeSize)
      .HeaderWord(shape_header::kHalfY, kTrailShapeSize)
      .HeaderWord(shape_header::kHalfZ, kTrailShapeSize);
  w.Bind(draw);
  // Unshaded: the atlas's own colours (code 4, white light).
  w.Op(shape_code::dolshadeonno).U8(kUnshaded);
  w.Op(shape_code::dosmktrailno).Bytes(operands);
  w.Op(shape_code::doretno);
  return w.Finish();
}

const std::vector<SampleTexture>& TrailTextures() {
  static const std::vector<SampleTexture> textures = {
      {kSmokeAtlasFile, "SMOKE", TextureForm::kDdsArgb, kSmokeAtlasSize, kSmokeAtlasSize},
  };
  return textures;
}

TexturePicture TrailPicture(const SampleTexture& t) {
  TexturePicture p;
  if (t.file != kSmokeAtlasFile) return p;
  p.width = t.width;
  p.height = t.height;
  p.argb.resize(static_cast<size_t>(t.width) * t.height);
  for (int y = 0; y < t.height; ++y) {
    for (int x = 0; x < t.width; ++x) {
      // Each cell a puff a little larger than the one before, lumpy at its rim.
      const int cell = (y / kSmokeCell) * (t.width / kSmokeCell) + x / kSmokeCell;
      const double cx = x % kSmokeCell - (kSmokeCell - 1) / 2.0;
      const double cy = y % kSmokeCell - (kSmokeCell - 1) / 2.0;
      const double rim = kSmokeCell / 2.0 * (0.6 + 0.025 * cell) *
                         (1.0 + 0.12 * std::sin(std::atan2(cy, cx) * (3 + cell % 4)));
      const double r = std::sqrt(cx * cx + cy * cy) / rim;
      const int alpha = std::clamp(static_cast<int>((1.0 - r * r) * 255.0), 0, 255);
      p.argb[static_cast<size_t>(y) * t.width + x] =
          static_cast<uint32_t>(alpha) << 24 | kSmokeColour;
    }
  }
  return p;
}

}  // namespace mkdata
