#include "engine3d/launchers.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "engine3d/builtin_shapes.h"
#include "engine3d/shape_headers.h"
#include "engine3d/contact_points.h"
#include "engine3d/damage.h"
#include "engine3d/weapons_table.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "core/error_reporter.h"
#include "core/math_lib.h"
#include "engine3d/group_entries.h"
#include "engine3d/group_members.h"
#include "sim/weapons/weapon_release.h"
#include "world/campaign_hooks.h"
#include "world/flight_model_record.h"
#include "sim/weapons/weapon_shot_rules.h"
#include "world/persons2.h"
#include "world/net_hooks.h"
#include "world/vehicle_types.h"
#include "flight/model_services.h"

namespace launchers {
namespace {

// Itemstate (head bits 4-5) of a shot-down or dead item.
constexpr UByte kItemStateShift = 4;
constexpr UByte kItemStateMask = 3;
constexpr int kShotDown = 2;
// Head bit 6: the item (or group member) is not shown.
constexpr UByte kHiddenHead = 0x40;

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

// Where the launcher-list faults are reported from.
constexpr const char* kLauncherSource = "3D\\3dcom";
constexpr UByte kPairedBit = 0x80;
constexpr UByte kBarrelMask = 0x7f;
// Movable guns and trails stand at this count.
constexpr SLong kStandingCount = 900;
// A drop tank's load per unit in the accumulator's values.
constexpr SLong kDropTankUnits = 50000000;

// A movable gun starts looking along the centre of its arcs. A gun kind the arc table lacks
// (the turrets) looks aft, where such guns face.
void StartingAim(UByte type, SLong& hdg, SLong& pitch) {
  UWord minhdg = 0, hdgrange = 0, minpitch = 0, pitchrange = 0;
  if (GetEngine3dHooks().getAAAAngles(type, minhdg, hdgrange, minpitch, pitchrange)) {
    hdg = static_cast<UWord>(minhdg + hdgrange / 2);
    pitch = static_cast<UWord>(minpitch + pitchrange / 2);
    return;
  }
  const bool aft = type == LT_LUF_REARTOP || type == LT_LUF_REARBOT || type == LT_RAF_TURRET;
  hdg = aft ? 0x8000 : 0;
  pitch = 0;
}

// One run of the walk over a block.
class Walk {
 public:
  Walk(UByte* block, size_t size, ShapeNum shape, SWord animType, int variant, AirStruc* aircraft)
      : block_(block), shape_(shape), aircraft_(aircraft) {
    limit_ = animType == 1 ? 5 : (animType == 27 ? 2 : 1);
    trailSlot_ = animType == 1 ? 4 : 0;
    // The records the block holds bound everything written, whatever the type asks for.
    const size_t room = size > 0 ? (size - 1) / launcher_record::RECORD_SIZE : 0;
    room_ = static_cast<int>(std::min<size_t>(room, launcher_record::MAX_RECORDS));
    limit_ = std::min(limit_, room_);
    trailSlot_ = std::min(trailSlot_, std::max(room_ - 1, 0));
    pairs_ = weapons_table::VariantPairs(shape, variant);
  }

  void Run(const ShapeHeader& header) {
    if (room_ == 0) return;
    block_[0] = static_cast<UByte>(block_[0] & ~launcher_record::COUNT_MASK);
    int i = 0;
    int j = 0;
    bool previousStation = false;
    size_t raw = 0;
    while (raw < header.launchers.size()) {
      const ShapeLauncher& entry = header.launchers[raw];
      const UByte t = entry.LauncherType;
      if (i < limit_) {
        UByte* own = Rec(i);
        if (launcher_record::Initial(own) == 0) own[launcher_record::TYPE] = LT_CONTACT;
        if (t >= LT_CONTACT) {
          ++j;
        } else if (i == j) {
          j += Entry(t, j, static_cast<int>(raw), entry);
        } else if (previousStation && lastLoadout_ != nullptr) {
          // The pair's partner carries the same load on its own side.
          AddLoad(entry.x, lastType_, lastCount_, *lastLoadout_);
        }
        previousStation = LauncherFamily(t) == LT_WEAPON;
        ++i;
      } else if ((t & 0x80) == 0) {
        _Error.SetErrorLocation(kLauncherSource, __LINE__)
            .FatalError("Weapon launcher index out of range; shape %d", static_cast<int>(shape_));
      }
      raw += 1 + static_cast<size_t>(entry.barrels & kBarrelMask);
    }
    block_[0] = static_cast<UByte>((block_[0] & ~launcher_record::COUNT_MASK) |
                                   std::min(count_, launcher_record::MAX_RECORDS));
  }

 private:
  UByte* Rec(int n) const {
    return block_ + 1 + launcher_record::RECORD_SIZE * static_cast<size_t>(n);
  }

  // The records one entry makes at record j; their number.
  int Entry(UByte t, int j, int raw, const ShapeLauncher& entry) {
    lastLoadout_ = nullptr;
    if (LauncherFamily(t) == LT_WEAPON) {
      // A station the variant leaves empty keeps its place, so that the records after it stay
      // with their launchers.
      if (pairs_ == nullptr || nextPair_ >= weapons_table::VARIANT_PAIRS) return 1;
      const weapons_table::VariantPair pair = pairs_[nextPair_++];
      if (pair.count <= 0 || pair.type >= LT_CONTACT) return 1;
      const int made = SetUp(pair.type, pair.count, j, raw, entry);
      int number = 0;
      const weapons_table::LoadoutEntry* loadout =
          weapons_table::FindLoadout(shape_, pair.type, number);
      if (loadout != nullptr) {
        AddLoad(entry.x, pair.type, pair.count, *loadout);
        lastLoadout_ = loadout;
        lastType_ = pair.type;
        lastCount_ = pair.count;
      }
      return made;
    }
    if (IsTurretType(t)) return SetUp(t, kStandingCount, j, raw, entry);
    if (IsTrailType(t)) {
      SetUp(t, kStandingCount, trailSlot_, raw, entry);
      count_ = trailSlot_ + 1;
      return 1;
    }
    return 0;
  }

  // The stores of a station added to the accumulator of its side.
  void AddLoad(SLong x, UByte type, SLong count, const weapons_table::LoadoutEntry& loadout) {
    if (aircraft_ == nullptr) return;
    const int side = StoreSide(x);
    StoresAccumulator& acc = aircraft_->stores.load[static_cast<size_t>(side)];
    if (type == LT_FUEL) {
      // Drop tanks: the current load only; the flags say tanks are fitted.
      acc.currentA += loadout.loadA;
      acc.currentB += loadout.loadB;
      UByte clear = 0x03;
      if (side != AirStrucStores::CENTRE) clear |= 0x04;
      aircraft_->weap.flags = static_cast<UByte>(aircraft_->weap.flags & ~clear);
      return;
    }
    acc.initialA += count * loadout.loadA;
    acc.currentA += count * loadout.loadA;
    acc.initialB += count * loadout.loadB;
    acc.currentB += count * loadout.loadB;
  }

  int SetUp(UByte t, SLong c, int j, int raw, const ShapeLauncher& entry) {
    if (j >= limit_ && !(IsTrailType(t) && j < room_)) return 0;
    int number = 0;
    const weapons_table::LoadoutEntry* loadout = weapons_table::FindLoadout(shape_, t, number);
    const bool standing = IsTurretType(t) || IsTrailType(t);
    const bool paired = (entry.barrels & kPairedBit) != 0 && (loadout != nullptr || !standing);
    int made = 1;
    if (paired) {
      // The second record needs room of its own: a block that has none keeps what fits.
      if (j + 1 < limit_) {
        made = 2;
      } else {
        _Error.SetErrorLocation(kLauncherSource, __LINE__).FatalError(" Too many launchers!\n");
      }
    }
    for (int k = 0; k < made; ++k) {
      UByte* r = Rec(j + k);
      const int index = k == 0 ? raw : raw + (entry.barrels & kBarrelMask) + 1;
      r[launcher_record::INDEX] = static_cast<UByte>(index & 31);
      r[launcher_record::TYPE] = t;
      SLong hdg = 0;
      SLong pitch = 0;
      if (IsTurretType(t)) StartingAim(t, hdg, pitch);
      launcher_record::SetWord(r, launcher_record::HDG, hdg);
      launcher_record::SetWord(r, launcher_record::PITCH, pitch);
      launcher_record::SetWord(r, launcher_record::TARGET, 0);
      SLong rounds = c;
      if (loadout != nullptr) {
        launcher_record::SetWord(r, launcher_record::STORE, loadout->store[k] & 0x3ff);
        launcher_record::SetWord(r, launcher_record::WEAPONS,
                                 weapons_table::IndexOf(t) | (number << 8));
        if (t == LT_FUEL) rounds = static_cast<SLong>(int64_t{c} * 0x7fff / kDropTankUnits);
      } else {
        launcher_record::SetWord(r, launcher_record::STORE, 0);
        launcher_record::SetWord(r, launcher_record::WEAPONS,
                                 standing ? 0 : weapons_table::IndexOf(t));
        if (t == LT_FUEL) rounds = 0x7fff;
      }
      launcher_record::SetWord(r, launcher_record::INITIAL, rounds);
      launcher_record::SetWord(r, launcher_record::ROUNDS, rounds);
    }
    count_ = std::max(count_, j + made);
    return made;
  }

  UByte* block_;
  ShapeNum shape_;
  AirStruc* aircraft_;
  int limit_ = 1;
  int room_ = 0;
  int trailSlot_ = 0;
  const weapons_table::VariantPair* pairs_ = nullptr;
  int nextPair_ = 0;
  int count_ = 0;
  const weapons_table::LoadoutEntry* lastLoadout_ = nullptr;
  UByte lastType_ = 0;
  SLong lastCount_ = 0;
};

// The 16-bit random number below which drop tanks tear at a load factor between 5 and 8.
constexpr SLong kTearScale = 6553500;

}  // namespace

int StoreSide(SLong x) {
  if (x < -40) return AirStrucStores::LEFT;
  if (x > 40) return AirStrucStores::RIGHT;
  return AirStrucStores::CENTRE;
}

namespace {

// Shape types 0, 1 and 2 keep their positions in units of 1, 4 and 16.
SLong ShapeScale(const ShapeHeader& header) {
  return header.ShapeType() < 3 ? SLong{1} << (2 * header.ShapeType()) : 1;
}

SLong CountOfType(const ShapeHeader& header, UByte type, bool withBarrels) {
  SLong n = 0;
  for (const ShapeLauncher& l : header.launchers) {
    if (l.LauncherType == type) n += withBarrels ? 1 + (l.barrels & kBarrelMask) : 1;
  }
  return n;
}

constexpr UByte kCrewType = 0xdc;
constexpr UByte kInternalFuelTrail = 0x83;
constexpr UByte kEyeType = 0xd9;
constexpr SLong kEyeScale = 1024;

}  // namespace

SLong CountCrewLaunchers(const ShapeHeader& header) {
  return CountOfType(header, kCrewType, true);
}

SLong CountFuelTrailLaunchers(const ShapeHeader& header) {
  return CountOfType(header, kInternalFuelTrail, false);
}

SLong CountShapeLaunchers(const ShapeHeader& header) {
  SLong n = 0;
  for (const ShapeLauncher& l : header.launchers) {
    if (l.LauncherType < LT_CONTACT) ++n;
  }
  return n;
}

bool GunnerEyePoint(const item& it, int manned, const Coords3D& eyeOffset, Coords3D& out) {
  const ShapeHeader& header = LauncherShape(it);
  // The first eye is the pilot's head; the gunners' follow in the order of their guns.
  int ordinal = manned < 0 ? 0 : manned + 1;
  for (const ShapeLauncher& l : header.launchers) {
    if (l.LauncherType != kEyeType || ordinal-- > 0) continue;
    const SLong scale = ShapeScale(header) * kEyeScale;
    Coords3D eye{l.x * scale + eyeOffset.X, l.y * scale + eyeOffset.Y, l.z * scale + eyeOffset.Z};
    if (manned < 0) {
      eye = contact_points::ItemToWorld(
          it, Coords3D{eye.X / kEyeScale, eye.Y / kEyeScale, eye.Z / kEyeScale});
    }
    out = eye;
    return true;
  }
  return false;
}

void LauncherWalk(UByte* block, size_t size, ShapeNum shape, const ShapeHeader& header,
                  SWord animType, int variant, AirStruc* aircraft) {
  if (block == nullptr) return;
  Walk walk(block, size, shape, animType, variant, aircraft);
  walk.Run(header);
}

void PrepareLauncherTransform(AirStruc*) {
  // The fixed-point attitude matrix is built per query from the item's angles, which stay put
  // for the whole tick; nothing needs keeping between the calls.
}

namespace {

// A movable gun's muzzle turned about its pivot by the record's aim (heading, then pitch).
void AimAboutPivot(const ShapeLauncher& l, SLong scale, const UByte* record, Coords3D& local) {
  const SLong px = l.pivotX * scale, py = l.pivotY * scale, pz = l.pivotZ * scale;
  SLong x = local.X - px, y = local.Y - py, z = local.Z - pz;
  SWord m[9];
  Math_Lib.ReverseRotationMatrixQ15(
      static_cast<UWord>(launcher_record::GetWord(record, launcher_record::HDG)),
      static_cast<UWord>(launcher_record::GetWord(record, launcher_record::PITCH)), 0, m);
  Math_Lib.MulMatrixVectorQ15(m, x, y, z);
  local = Coords3D{px + x, py + y, pz + z};
}

// The station of a record in its shape's frame: the launcher entry (or the barrel its counter
// chooses; a counter past the barrels starts again at 0), a movable gun's muzzle turned by its
// aim, moved to the rack position of the next store when the record names a store shape; the
// muzzle data of its weapons-table record. False when the record names no entry of the shape.
bool StationPoint(const ShapeHeader& shape, UByte* record, WeaponLauncherInfo& info,
                  Coords3D& local) {
  size_t entry = record[launcher_record::INDEX] & 31;
  if (entry >= shape.launchers.size()) {
    _Error.SetErrorLocation(kLauncherSource, __LINE__)
        .FatalError("Weapon launcher index out of range!");
    return false;
  }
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
  const SLong scale = ShapeScale(shape);
  local = Coords3D{l.x * scale, l.y * scale, l.z * scale};
  const UByte type = record[launcher_record::TYPE];
  if (IsTurretType(type) || record == MannedGunRecord()) {
    AimAboutPivot(l, scale, record, local);
  } else if (type < LT_MOVEGUN) {
    // Fixed guns and stores have no aim (a trail's words hold its handle instead).
    launcher_record::SetWord(record, launcher_record::HDG, 0);
    launcher_record::SetWord(record, launcher_record::PITCH, 0);
  }
  // Consecutive stores leave from consecutive rack positions.
  const UWord store = launcher_record::StoreShape(record);
  const SLong initial = launcher_record::Initial(record);
  if (store != 0 && initial != 0) {
    const ShapeHeader& rack = *shape_headers::GetShapeData(store);
    const SLong used = initial - launcher_record::Rounds(record);
    if (used >= 0 && static_cast<size_t>(used) < rack.launchers.size()) {
      const ShapeLauncher& place = rack.launchers[static_cast<size_t>(used)];
      const SLong rackScale = ShapeScale(rack);
      local.X += place.x * rackScale;
      local.Y += place.y * rackScale;
      local.Z += place.z * rackScale;
    }
  }
  return true;
}

void MuzzleData(const item* it, const UByte* record, WeaponLauncherInfo& info) {
  const weapons_table::WeaponRecord& weapon =
      weapons_table::Record(record[launcher_record::WEAPONS], IsPlayer(it));
  info.velocity = weapon.velocity;
  info.interval = weapon.interval;
  info.second = weapon.second;
  info.shape = weapon.shape;
}

// Head bit 0 of a group shape's kind: one of its members carries weapon launchers.
constexpr UByte kGroupLaunchersBit = 0x01;

// A group's launcher n: record 0 of the n-th member that is whole, has launchers and whose first
// launcher is a weapon of the family; its member offset is added to the station.
UByte* GroupWeaponLauncher(item* group, const ShapeHeader& header, SLong n, SLong family,
                           WeaponLauncherInfo& info) {
  if ((header.kind & kGroupLaunchersBit) == 0 || n < 0) return nullptr;
  UByte* block = nullptr;
  SLong size = 0;
  ShapeNum shape = 0;
  SLong seen = 0;
  for (SLong k = 0; group_members::MemberBlock(group, k, block, size, shape); ++k) {
    const ShapeHeader* member = shape_headers::GetShapeData(shape);
    if (member == nullptr || member->IsGroup() || member->launchers.empty()) continue;
    if (((block[0] >> kItemStateShift) & kItemStateMask) != 0) continue;
    const UByte first = member->launchers.front().LauncherType;
    if (first >= LT_CONTACT || (family != -1 && LauncherFamily(first) != family)) continue;
    if (seen++ != n) continue;
    if (size < 1 + launcher_record::RECORD_SIZE) return nullptr;
    UByte* record = block + 1;
    Coords3D local;
    if (!StationPoint(*member, record, info, local)) return nullptr;
    MuzzleData(group, record, info);
    Coords3D offset;
    bool shown = false;
    if (group_members::GroupMember(group, k, offset, shown)) {
      local.X += offset.X;
      local.Y += offset.Y;
      local.Z += offset.Z;
    }
    info.position = contact_points::ItemToWorld(*group, local);
    return record;
  }
  return nullptr;
}

}  // namespace

UByte* FindWeaponLauncher(item* it, SLong n, SLong family, WeaponLauncherInfo& info) {
  info = WeaponLauncherInfo{};
  if (it == nullptr || !it->Anim.Holds(0)) return nullptr;
  const ShapeHeader* own = shape_headers::GetShapeData(it->shape);
  if (own != nullptr && own->IsGroup() && it->Status.size != AIRSTRUCSIZE) {
    return GroupWeaponLauncher(it, *own, n, family, info);
  }
  if (n < 0 || n >= launcher_record::Count(*it)) return nullptr;
  const UByte head = *it->Anim.At(0);
  if (((head >> kItemStateShift) & kItemStateMask) >= kShotDown) return nullptr;
  UByte* record = launcher_record::Record(*it, static_cast<int>(n));
  if (record == nullptr) return nullptr;
  const UByte type = record[launcher_record::TYPE];
  if (type >= LT_CONTACT) return nullptr;
  if (family != -1 && LauncherFamily(type) != family) return nullptr;

  Coords3D local;
  if (!StationPoint(LauncherShape(*it), record, info, local)) return nullptr;
  MuzzleData(it, record, info);
  info.position = contact_points::ItemToWorld(*it, local);
  return record;
}

namespace {

// A drop tank's side takes its fuel from a tank of this kind, emptied with the tank.
constexpr SLong kDropTankFuel = 1;

// Bombs are kept while a replay is recorded with fewer than two players (the recording replays
// the drops itself).
bool RecordingAlone() {
  const NetHooks& net = GetNetHooks();
  return net.isRecording() && std::popcount(static_cast<unsigned>(net.playersPresent())) < 2;
}

// The fuel tank of kind 1 on the side (x below 0 left, above 0 right, 0 centre) runs dry.
void EmptySideTank(AirStruc& aircraft, int side) {
  const VehicleInit* type = aircraft.classtype;
  if (type == nullptr) return;
  for (int i = 0; i < 4; ++i) {
    if (type->FuelTankType(i) != kDropTankFuel) continue;
    const SLong x = type->FuelTankXPos(i);
    const int tankSide =
        x < 0 ? AirStrucStores::LEFT : (x > 0 ? AirStrucStores::RIGHT : AirStrucStores::CENTRE);
    if (tankSide != side) continue;
    aircraft.fly.fuel_content[static_cast<size_t>(i)] = 0;
    return;
  }
}

}  // namespace

SLong FuelTrailTankLevel(const AirStruc& aircraft, SLong entry) {
  constexpr SLong kFull = 100;
  const ShapeHeader& shape = LauncherShape(aircraft);
  if (entry < 0 || entry >= static_cast<SLong>(shape.launchers.size())) return kFull;
  const ShapeLauncher& launcher = shape.launchers[static_cast<size_t>(entry)];
  const VehicleInit* type = aircraft.classtype;
  if (!IsTrailType(launcher.LauncherType) || type == nullptr) return kFull;
  const int side = StoreSide(launcher.x);
  for (int i = 0; i < 4; ++i) {
    const SLong capacity = type->FuelTankCap(i);
    if (capacity <= 0) continue;
    const SLong x = type->FuelTankXPos(i);
    const int tankSide =
        x < 0 ? AirStrucStores::LEFT : (x > 0 ? AirStrucStores::RIGHT : AirStrucStores::CENTRE);
    if (tankSide != side) continue;
    // The content counts thousandths of the capacity's unit.
    const int64_t content = aircraft.fly.fuel_content[static_cast<size_t>(i)];
    return static_cast<SLong>(
        std::clamp<int64_t>(content * kFull / (int64_t{capacity} * 1000), 0, kFull));
  }
  return kFull;
}

void ExpendAmmunition(AirStruc* aircraft, SLong n, SLong rounds) {
  if (aircraft == nullptr || n < 0 || n >= launcher_record::MAX_RECORDS || rounds == 0) return;
  const UByte* record = launcher_record::Record(*aircraft, static_cast<int>(n));
  if (record == nullptr) return;
  const UByte type = record[launcher_record::TYPE];
  // Unlimited ammunition keeps the load, but for drop tanks.
  if (weapon_release::OptionBit(weapon_release::OPTION_UNLIMITED_AMMO) && type != LT_FUEL) return;
  if (type == LT_BOMB && RecordingAlone()) return;
  const int number = launcher_record::GetWord(record, launcher_record::WEAPONS) >> 8 & 0xff;
  const ShapeHeader& shape = LauncherShape(*aircraft);
  const weapons_table::LoadoutEntry* loadout =
      weapons_table::LoadoutByNumber(static_cast<ShapeNum>(aircraft->shape), number);
  if (loadout == nullptr || loadout->type != type) {
    int found = 0;
    loadout = weapons_table::FindLoadout(aircraft->shape, type, found);
  }
  const size_t entry = record[launcher_record::INDEX] & 31;
  const SLong x = entry < shape.launchers.size() ? shape.launchers[entry].x : 0;
  const int side = StoreSide(x);
  // A drop tank (a fuel launcher with a store shape; the fuel trail has none) takes the fuel of
  // its side's tank with it.
  if (type == LT_FUEL && launcher_record::StoreShape(record) != 0) EmptySideTank(*aircraft, side);
  if (loadout == nullptr) return;
  StoresAccumulator& acc = aircraft->stores.load[static_cast<size_t>(side)];
  // Each amount is capped by what the side still carries.
  const auto capped = [rounds](SLong perUnit, SLong left) {
    return static_cast<SLong>(
        std::clamp<SQuad>(SQuad{rounds} * perUnit, 0, std::max<SLong>(left, 0)));
  };
  const SLong a = capped(loadout->loadA, acc.currentA);
  const SLong b = capped(loadout->loadB, acc.currentB);
  StoreRelease(acc, a, b);
}

void RestoreStoresLoad(AirStruc* aircraft) {
  if (aircraft == nullptr) return;
  for (StoresAccumulator& acc : aircraft->stores.load) {
    acc.currentA = acc.initialA;
    acc.currentB = acc.initialB;
  }
  // Bit 1 clear: drop tanks fitted, one under each wing.
  if ((aircraft->weap.flags & 0x02) == 0) {
    for (const int side : {AirStrucStores::RIGHT, AirStrucStores::LEFT}) {
      aircraft->stores.load[static_cast<size_t>(side)].currentA += 4535970;
      aircraft->stores.load[static_cast<size_t>(side)].currentB += 1250;
    }
  }
}

bool DropTanksTear(double loadFactor, UWord random) {
  if (loadFactor <= 5.0) return false;
  if (loadFactor >= 8.0) return true;
  const auto t = static_cast<SLong>((8.0 - loadFactor) * 65535.0 / 3.0 + 1.0);
  return static_cast<SLong>(random) < kTearScale / t;
}

void RefreshWeaponShapes(AirStruc* aircraft) {
  if (aircraft == nullptr || aircraft->Anim.IsNull()) return;
  // The stores hang on their stations again: each station record names its loadout's store
  // shape (the record's own one for the second of a pair) with no hang-up, and the stores'
  // load is back on the accumulators.
  for (int n = 0; n < launcher_record::Count(*aircraft); ++n) {
    UByte* record = launcher_record::Record(*aircraft, n);
    if (record == nullptr) break;
    const UByte type = record[launcher_record::TYPE];
    if (type >= LT_CONTACT || IsTurretType(type)) continue;
    const int number = launcher_record::GetWord(record, launcher_record::WEAPONS) >> 8 & 0xff;
    const weapons_table::LoadoutEntry* loadout =
        weapons_table::LoadoutByNumber(static_cast<ShapeNum>(aircraft->shape), number);
    if (loadout == nullptr || loadout->type != type) continue;
    const bool second =
        n > 0 && launcher_record::Record(*aircraft, n - 1)[launcher_record::TYPE] == type;
    const ShapeNum store = loadout->store[second && loadout->store[1] != 0 ? 1 : 0];
    launcher_record::SetWord(record, launcher_record::STORE, store & 0x3ff);
  }
  aircraft->weap.flags = static_cast<UByte>(aircraft->weap.flags & ~AirStrucWeap::kStoresReleased);
  RestoreStoresLoad(aircraft);
}

namespace {

// Bit 7 of the game settings' flags lets drop tanks tear off under load.
constexpr int kTearOffSetting = 7;
// Weapon flags bit 1 set: no drop tanks fitted (or gone).
constexpr UByte kNoDropTanks = 0x02;

}  // namespace

bool TearOffDropTanks(AirStruc* aircraft, World* world) {
  if (aircraft == nullptr || world == nullptr || aircraft->fly.pModel == nullptr) return false;
  if (!GetCampaignHooks().settingsFlagBit(kTearOffSetting)) return false;
  if ((aircraft->weap.flags & kNoDropTanks) != 0) return false;
  const double g = aircraft->fly.pModel->Inst.I_NormalAcc;
  // The random number is drawn only where it decides.
  if (g <= 5.0) return false;
  const UWord random = g < 8.0 ? Math_Lib.Rnd() : UWord{0};
  if (!DropTanksTear(g, random)) return false;
  ReleaseDropTanks(*aircraft, *world, true);
  return true;
}

const ShapeLauncher* GetLauncherPos(ShapeNum shape, SLong n) {
  if (n < 0) return nullptr;
  const ShapeHeader* header = shape_headers::GetShapeData(shape);
  if (header == nullptr) return nullptr;
  if (!header->IsGroup()) {
    return static_cast<size_t>(n) < header->launchers.size()
               ? &header->launchers[static_cast<size_t>(n)]
               : nullptr;
  }
  const UByte* at = nullptr;
  const UByte* end = nullptr;
  if (!group_entries::GroupMemberList(shape, at, end)) return nullptr;
  group_entries::GroupEntry entry;
  SLong armed = 0;
  while (group_entries::NextGroupMember(at, end, entry)) {
    const ShapeHeader* member = shape_headers::GetShapeData(entry.shape);
    if (member == nullptr || member->IsGroup() || member->launchers.empty()) continue;
    if (armed++ == n) return &member->launchers.front();
  }
  return nullptr;
}

bool NthLauncherPos(const item& it, SLong n, Coords3D& out, UByte type) {
  SLong cursor = 0;
  SLong x = 0;
  Coords3D at;
  for (SLong k = 0; k <= n; ++k) {
    if (!NextLauncherOfType(it, cursor, type, at, x)) return false;
  }
  out = at;
  return true;
}

bool NextLauncherOfType(const item& it, SLong& cursor, UByte type, Coords3D& out, SLong& x) {
  const ShapeHeader& header = LauncherShape(it);
  const SLong scale = ShapeScale(header);
  for (size_t k = static_cast<size_t>(std::max<SLong>(cursor, 0)); k < header.launchers.size();
       ++k) {
    const ShapeLauncher& l = header.launchers[k];
    if (l.LauncherType != type) continue;
    cursor = static_cast<SLong>(k) + 1;
    out = contact_points::ItemToWorld(it, Coords3D{l.x * scale, l.y * scale, l.z * scale});
    x = l.x;
    return true;
  }
  cursor = static_cast<SLong>(header.launchers.size());
  return false;
}

void StoresGone(item* group) {
  UByte* block = nullptr;
  SLong size = 0;
  ShapeNum shape = 0;
  for (SLong n = 0; group_members::MemberBlock(group, n, block, size, shape); ++n) {
    if ((block[0] & kHiddenHead) != 0) continue;
    if (size > static_cast<SLong>(STORES_GONE_BYTE)) block[STORES_GONE_BYTE] |= STORES_GONE_BIT;
  }
}

UByte* FindGroupStoreLauncher(item* group, SLong family, WeaponLauncherInfo& info) {
  info = WeaponLauncherInfo{};
  UByte* block = nullptr;
  SLong size = 0;
  ShapeNum shape = 0;
  if (!group_members::MemberBlock(group, 0, block, size, shape)) return nullptr;
  if (size < 1 + launcher_record::RECORD_SIZE) return nullptr;
  if ((block[0] & launcher_record::COUNT_MASK) == 0) return nullptr;
  if (((block[0] >> kItemStateShift) & kItemStateMask) != 0) return nullptr;
  UByte* record = block + 1;
  const UByte type = record[launcher_record::TYPE];
  if (type >= LT_CONTACT) return nullptr;
  if (family != -1 && LauncherFamily(type) != family) return nullptr;
  // A member drawn without launchers of its own takes them from the store shape it names.
  const ShapeHeader* header = shape_headers::GetShapeData(shape);
  if (header->launchers.empty() && (header->firstWord & 0xfff) != 0) {
    header = shape_headers::GetShapeData(static_cast<ShapeNum>(header->firstWord & 0xfff));
  }
  Coords3D local;
  if (!StationPoint(*header, record, info, local)) return nullptr;
  MuzzleData(group, record, info);
  Coords3D offset;
  bool shown = false;
  if (group_members::GroupMember(group, 0, offset, shown)) {
    local.X += offset.X;
    local.Y += offset.Y;
    local.Z += offset.Z;
  }
  info.position = contact_points::ItemToWorld(*group, local);
  return record;
}

namespace {

// The gun position the player mans and what its record held before.
struct MannedGun {
  AirStruc* aircraft = nullptr;
  int position = -1;
  int record = -1;
  UByte type = 0;
  SWord weapons = 0;
};

MannedGun& Manned() {
  static MannedGun manned;
  return manned;
}

// The record of the aircraft's n-th gun position; -1 without one.
int GunPositionRecord(const AirStruc& aircraft, SLong n) {
  SLong seen = 0;
  for (int r = 0; r < launcher_record::Count(aircraft); ++r) {
    const UByte* record = launcher_record::Record(aircraft, r);
    if (record == nullptr) break;
    if (!IsTurretType(record[launcher_record::TYPE])) continue;
    if (seen++ == n) return r;
  }
  return -1;
}

void ManGun(AirStruc& aircraft, SLong position, int r) {
  UByte* record = launcher_record::Record(aircraft, r);
  MannedGun& m = Manned();
  m = MannedGun{&aircraft, static_cast<int>(position), r, record[launcher_record::TYPE],
                launcher_record::GetWord(record, launcher_record::WEAPONS)};
  int number = 0;
  if (weapons_table::FindLoadout(aircraft.shape, LT_BULLET_REAR, number) == nullptr) number = 0;
  record[launcher_record::TYPE] = LT_BULLET_REAR;
  launcher_record::SetWord(record, launcher_record::WEAPONS,
                           weapons_table::IndexOf(LT_BULLET_REAR) | (number << 8));
}

}  // namespace

bool SelectGunPosition(AirStruc* aircraft, SLong n) {
  if (aircraft == nullptr) return false;
  MannedGun& m = Manned();
  if (m.aircraft == aircraft && m.record >= 0) {
    EndGunPosition(false);
    int r = GunPositionRecord(*aircraft, n);
    if (r < 0) {
      n = 0;
      r = GunPositionRecord(*aircraft, 0);
    }
    if (r < 0) return false;
    ManGun(*aircraft, n, r);
    return true;
  }
  if (m.record >= 0) EndGunPosition(false);
  const int r = GunPositionRecord(*aircraft, n);
  if (r < 0) return false;
  ManGun(*aircraft, n, r);
  return true;
}

void EndGunPosition(bool keep) {
  MannedGun& m = Manned();
  if (!keep && m.aircraft != nullptr && m.record >= 0) {
    UByte* record = launcher_record::Record(*m.aircraft, m.record);
    if (record != nullptr && record[launcher_record::TYPE] < 0x80) {
      record[launcher_record::TYPE] = m.type;
      launcher_record::SetWord(record, launcher_record::WEAPONS, m.weapons);
    }
  }
  m = MannedGun{};
}

bool GunnerSelfHit(AirStruc* aircraft, UByte* damageByte, bool upper) {
  const MannedGun& m = Manned();
  if (aircraft == nullptr || m.aircraft != aircraft || m.record < 0) return false;
  if (damageByte == nullptr || *damageByte == 255) return false;
  // Only the nose and the lower rear guns of the bombers can reach their own airframe.
  if (m.type != LT_LUF_REARBOT && m.type != LT_LUF_NOSE) return false;
  const VehicleInit* type = aircraft->classtype;
  if (type == nullptr || !type->IsPlane()) return false;
  const auto& plane = static_cast<const SimplePlaneInit&>(*type);
  const UByte* record = launcher_record::Record(*aircraft, m.record);
  if (record == nullptr) return false;
  const UWord hdg = launcher_record::GetWord(record, launcher_record::HDG);
  const auto pitch = static_cast<SWord>(launcher_record::GetWord(record, launcher_record::PITCH));
  const UWord low = upper ? plane.FinlhdgMin() : plane.FinrhdgMin();
  const UWord high = upper ? plane.FinlhdgMax() : plane.FinrhdgMax();
  if (hdg <= low || hdg >= high) return false;
  if (pitch == 0 || pitch >= plane.FinPitch()) return false;
  constexpr UWord kOneIn64 = 1024;
  if (Math_Lib.Rnd() >= kOneIn64) return false;
  const SLong level = std::min<SLong>(*damageByte + 8, 255);
  damage::UpdateDamageState(aircraft, aircraft, damageByte, level, 4, 0);
  return true;
}

int MannedGunPosition() {
  return Manned().position;
}

UByte* MannedGunRecord() {
  const MannedGun& m = Manned();
  if (m.aircraft == nullptr || m.record < 0) return nullptr;
  return launcher_record::Record(*m.aircraft, m.record);
}

void ResetGunPositionForTests() {
  Manned() = MannedGun{};
}

}  // namespace launchers
