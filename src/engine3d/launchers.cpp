#include "engine3d/launchers.h"

#include "engine3d/builtin_shapes.h"
#include "engine3d/shape_headers.h"
#include "engine3d/contact_points.h"
#include "engine3d/weapons_table.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "world/persons2.h"

namespace launchers {
namespace {

// Itemstate (head bits 4-5) of a shot-down or dead item.
constexpr UByte kItemStateShift = 4;
constexpr UByte kItemStateMask = 3;
constexpr int kShotDown = 2;

// The shape whose launcher list an item's records index: an aircraft whose shape the table
// lacks was armed as the eight-gun fighter.
const ShapeHeader& LauncherShape(const item& it) {
  const ShapeHeader* header = shape_headers::GetShapeData(it.shape);
  if (it.Status.size == AIRSTRUCSIZE && header->AnimType != 1) {
    return *shape_headers::GetShapeData(builtin_shapes::FIGHTER_SHAPE);
  }
  return *header;
}

bool IsPlayer(const item* it) {
  return it != nullptr && (it == Persons2::PlayerSeenAC || it == Persons2::PlayerGhostAC);
}

}  // namespace

void PrepareLauncherTransform(AirStruc*) {
  // The fixed-point attitude matrix is built per query from the item's angles, which stay put
  // for the whole tick; nothing needs keeping between the calls.
}

UByte* FindWeaponLauncher(item* it, SLong n, SLong family, WeaponLauncherInfo& info) {
  info = WeaponLauncherInfo{};
  if (it == nullptr || !it->Anim.Holds(0)) return nullptr;
  if (n < 0 || n >= launcher_record::Count(*it)) return nullptr;
  const UByte head = *it->Anim.At(0);
  if (((head >> kItemStateShift) & kItemStateMask) >= kShotDown) return nullptr;
  UByte* record = launcher_record::Record(*it, static_cast<int>(n));
  if (record == nullptr) return nullptr;
  const UByte type = record[launcher_record::TYPE];
  if (type >= LT_CONTACT) return nullptr;
  if (family != -1 && LauncherFamily(type) != family) return nullptr;

  const ShapeHeader& shape = LauncherShape(*it);
  size_t entry = record[launcher_record::INDEX] & 31;
  if (entry >= shape.launchers.size()) return nullptr;
  const int barrels = shape.launchers[entry].barrels & 0x7f;
  info.guns = 1 + barrels;
  if (barrels > 0) {
    int counter = record[launcher_record::INDEX] >> 5;
    if (counter > barrels) {
      counter = 0;
      record[launcher_record::INDEX] = static_cast<UByte>(record[launcher_record::INDEX] & 31);
    }
    if (entry + static_cast<size_t>(counter) < shape.launchers.size()) {
      entry += static_cast<size_t>(counter);
    }
  }
  const ShapeLauncher& l = shape.launchers[entry];
  // Shape types 0, 1 and 2 keep their positions in units of 1, 4 and 16.
  const SLong scale = shape.ShapeType() < 3 ? SLong{1} << (2 * shape.ShapeType()) : 1;
  SLong x = l.x * scale;
  SLong y = l.y * scale;
  SLong z = l.z * scale;
  // Consecutive stores leave from consecutive rack positions.
  const UWord store = launcher_record::StoreShape(record);
  const SLong initial = launcher_record::Initial(record);
  if (store != 0 && initial != 0) {
    const ShapeHeader& rack = *shape_headers::GetShapeData(store);
    const SLong used = initial - launcher_record::Rounds(record);
    if (used >= 0 && static_cast<size_t>(used) < rack.launchers.size()) {
      x += rack.launchers[static_cast<size_t>(used)].x;
      y += rack.launchers[static_cast<size_t>(used)].y;
      z += rack.launchers[static_cast<size_t>(used)].z;
    }
  }

  const weapons_table::WeaponRecord& weapon =
      weapons_table::Record(record[launcher_record::WEAPONS], IsPlayer(it));
  info.velocity = weapon.velocity;
  info.interval = weapon.interval;
  info.second = weapon.second;
  info.shape = weapon.shape;
  info.position = contact_points::ItemToWorld(*it, Coords3D{x, y, z});
  return record;
}

void ExpendAmmunition(AirStruc*, SLong, SLong) {
  // The stores' weight and drag are not yet carried by the flight model: nothing to take off.
}

void RefreshWeaponShapes(AirStruc*) {}

}  // namespace launchers
