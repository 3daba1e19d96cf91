#include "engine3d/builtin_group_shapes.h"

#include <algorithm>

#include "engine3d/shape_opcodes.h"
#include "engine3d/shape_table.h"
#include "engine3d/shape_writer.h"

namespace builtin_group_shapes {
namespace {

using namespace shape_code;

constexpr UByte kGroupKind = 3 << 5;
// The bands: the big buildings show from 3 km, the tower from 2 km, the small ones from 800 m.
constexpr SLong kFarBand = 300000;
constexpr SLong kMiddleBand = 200000;
constexpr SLong kNearBand = 80000;

// A building: a plain single shape with a one-byte block, its radius and half extents (units of
// 16 world units).
struct Building {
  ShapeNum shape;
  UWord size;
  UWord halfX;
  UWord halfY;
  UWord halfZ;
};

constexpr Building kBuildings[] = {
    {HANGAR_SHAPE, 160, 125, 45, 95},
    {TOWER_SHAPE, 60, 30, 45, 30},
    {FUEL_STORE_SHAPE, 40, 30, 15, 20},
    {HUT_SHAPE, 35, 25, 15, 15},
};

std::vector<UByte> BuildingFile(const Building& b) {
  using namespace shape_header;
  ShapeWriter w;
  w.HeaderWord(kSize, b.size).HeaderWord(kHalfX, b.halfX).HeaderWord(kHalfY, b.halfY);
  w.HeaderWord(kHalfZ, b.halfZ);
  const ShapeWriter::Label draw = w.NewLabel();
  w.HeaderOffset(kDrawStream, draw);
  // A marker point at the building's origin.
  w.Bind(draw).Op(dopointno).U16(0).S16(0).S16(0).S16(0).Op(doretno);
  return w.Finish();
}

std::vector<UByte> AirfieldFile() {
  using namespace shape_header;
  const std::vector<AirfieldMember>& members = AirfieldMembers();
  ShapeWriter w;
  // The extents cover the buildings, 400 m east of the runway's line and 500 m along it.
  w.HeaderByte(kKind, kGroupKind).HeaderWord(kSize, 3200);
  w.HeaderWord(kHalfX, 2600).HeaderWord(kHalfY, 100).HeaderWord(kHalfZ, 2600);
  // The group's block: each member's one-byte block and its height byte.
  w.HeaderWord(kAnimType, static_cast<UWord>(-static_cast<SLong>(2 * members.size())));
  const ShapeWriter::Label draw = w.NewLabel();
  w.HeaderOffset(kDrawStream, draw);
  w.Bind(draw);
  for (const AirfieldMember& m : members) {
    w.Op(dogroupno).U8(0).U16(m.shape).S32(m.x).S16(m.y).S32(m.z).U16(m.heading).U16(0);
    w.U8(0).U8(0).U8(0).S32(m.nearEnd).S32(m.farEnd);
  }
  w.Op(doretno);
  return w.Finish();
}

}  // namespace

const std::vector<AirfieldMember>& AirfieldMembers() {
  // East of the runway (which runs north and south through the origin): the hangars face it,
  // the tower stands between them, the fuel store and huts behind.
  static const std::vector<AirfieldMember> members = {
      {HANGAR_SHAPE, 25000, 0, -8000, 0xC000, 0, kFarBand},
      {HANGAR_SHAPE, 25000, 0, 8000, 0xC000, 0, kFarBand},
      {TOWER_SHAPE, 20000, 0, 0, 0xC000, 0, kMiddleBand},
      {FUEL_STORE_SHAPE, 35000, 0, -16000, 0, 0, kNearBand},
      {HUT_SHAPE, 36000, 0, 4000, 0, 0, kNearBand},
      {HUT_SHAPE, 36000, 0, 9000, 0, 0, kNearBand},
      {HUT_SHAPE, 36000, 0, 14000, 0, 0, kNearBand},
  };
  return members;
}

std::vector<ShapeNum> Numbers() {
  std::vector<ShapeNum> out{AIRFIELD_SHAPE};
  for (const Building& b : kBuildings) out.push_back(b.shape);
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<UByte> ShapeFile(ShapeNum shape) {
  if (shape == AIRFIELD_SHAPE) return AirfieldFile();
  for (const Building& b : kBuildings) {
    if (b.shape == shape) return BuildingFile(b);
  }
  return {};
}

}  // namespace builtin_group_shapes
