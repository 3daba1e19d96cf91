#pragma once
// Ground guns and aircraft for the anti-aircraft tests and the fuzz target of the guns' array
// form: items armed with launcher records of gun types and no shape files. A gun's shape is the
// base plus the type of its first launcher; the stand-ins below answer the 3D engine's shape,
// block-size and launcher questions for them.

#include <initializer_list>
#include <map>

#include "ai/aa/aa_gun_visit.h"
#include "support/launcher_stand_in.h"
#include "world/aircraft_anim.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "world/shape_header.h"
#include "world/vehicle_types.h"

namespace aatest {

constexpr ShapeNum kGunShapeBase = 1000;
// A shape whose first launcher entry is of the weapon family (its record names the gun).
constexpr ShapeNum kWeaponShape = 1200;
// A shape with an animation block but no launcher entry.
constexpr ShapeNum kNoLauncherShape = 1201;
constexpr SLong kGunBlock = 1 + launcher_record::RECORD_SIZE * launcher_record::MAX_RECORDS;

inline const ShapeHeader* FakeShape(ShapeNum shape) {
  static std::map<ShapeNum, ShapeHeader> shapes;
  static const ShapeHeader empty;
  if (shape < kGunShapeBase || shape > kWeaponShape) return &empty;  // kNoLauncherShape too
  ShapeHeader& h = shapes[shape];
  if (h.launchers.empty()) {
    ShapeLauncher l;
    l.LauncherType = static_cast<UByte>(shape == kWeaponShape ? LT_WEAPON : shape - kGunShapeBase);
    h.launchers.push_back(l);
  }
  return &h;
}

// The block size of a gun's shape (and of the two special shapes); one byte for any other.
inline SLong GunAnimSize(ShapeNum shape) {
  return shape >= kGunShapeBase && shape <= kNoLauncherShape ? kGunBlock : SLong{1};
}

inline UByte* FakeLauncher(item* it, SLong n, SLong family, WeaponLauncherInfo& info) {
  info = WeaponLauncherInfo{};
  UByte* record = testsupport::LauncherRecordOfFamily(it, n, family);
  if (record == nullptr) return nullptr;
  info.position = it->World;
  return record;
}

// A ground gun: an item with launcher records of the types.
class Gun : public item {
 public:
  Gun(UWord uid, std::initializer_list<UByte> types, Coords3D at, ShapeNum shapeOverride = 0) {
    uniqueID.count = uid;
    World = at;
    shape =
        shapeOverride != 0 ? shapeOverride : static_cast<ShapeNum>(kGunShapeBase + *types.begin());
    Anim = AnimDataPtr::Allocate(kGunBlock);
    SetTypes(*this, types);
  }
  static void SetTypes(item& it, std::initializer_list<UByte> types) {
    *it.Anim.At(0) = static_cast<UByte>(types.size());
    int n = 0;
    for (UByte t : types) {
      UByte* r = launcher_record::Record(it, n++);
      r[launcher_record::TYPE] = t;
    }
  }
  UByte* Rec(int n) { return launcher_record::Record(*this, n); }
  UWord Target(int n = 0) { return aa::Field(Rec(n), launcher_record::TARGET); }
  UWord LaunchTime(int n = 0) { return aa::Field(Rec(n), aa::LAUNCH_TIME); }
};

class Aircraft : public AirStruc {
 public:
  Aircraft(const VehicleInit* type, UWord uid, int side, Coords3D at) {
    classtype = const_cast<VehicleInit*>(type);
    uniqueID.count = uid;
    SetNationality(side);
    World = at;
    Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
  }
  void Velocity(SLong x, SLong y, SLong z) {
    vel_x = x;
    vel_y = y;
    vel_z = z;
  }
};

}  // namespace aatest
