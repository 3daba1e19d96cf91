#include "engine3d/animation_data.h"

#include <algorithm>
#include <cstring>

#include "core/math_lib.h"
#include "engine3d/builtin_shapes.h"
#include "engine3d/shape_headers.h"
#include "engine3d/group_members.h"
#include "engine3d/weapons_table.h"
#include "world/aircraft_anim.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"

namespace {

// The head byte's count of launcher records (bits 0-2) and invisible bit.
constexpr UByte kRecordCountMask = 0x07;
constexpr UByte kInvisible = 0x40;
// A launcher record: 20 bytes from byte 1; +4 the launcher's index, +5 its type.
constexpr size_t kRecordSize = 20;
constexpr size_t kRecordIndex = 4;
constexpr size_t kRecordType = 5;
// Launcher types from here on are points, not weapons or trails.
constexpr UByte kFirstPointType = 0xd0;
// A man's block: running flag, sequence word, pose selector.
constexpr size_t kManRunning = 19;
constexpr size_t kManSequenceWord = 26;
constexpr UWord kManSequenceStart = 0xfe1f;
constexpr size_t kManPose = 24;
constexpr UWord kManPoseChance = 32700;
// The cockpit block's marker word.
constexpr size_t kCockpitMarker = 252;
constexpr ULong kCockpitMarkerValue = 492;

void PutAnimWord(UByte* p, UWord value) {
  p[0] = static_cast<UByte>(value & 0xff);
  p[1] = static_cast<UByte>(value >> 8);
}

// The launcher records a block of the animation type has room for.
int RecordRoom(SWord animType) {
  switch (animType) {
    case 1:
      return 5;
    case 2:
    case 7:
    case 10:
    case 11:
    case 20:
      return 1;
    case 9:
    case 27:
      return 2;
    default:
      return 0;
  }
}

// One record per weapon or trail launcher of the shape, in the list's order, as far as the
// block has room; the count goes into the head byte.
void WriteLauncherRecords(UByte* block, const ShapeHeader& header) {
  const int room = RecordRoom(header.AnimType);
  int written = 0;
  for (size_t i = 0; i < header.launchers.size() && written < room; ++i) {
    const ShapeLauncher& l = header.launchers[i];
    if (l.LauncherType >= kFirstPointType) continue;
    UByte* record = block + 1 + kRecordSize * static_cast<size_t>(written);
    record[kRecordIndex] = static_cast<UByte>(i & 31);
    record[kRecordType] = l.LauncherType;
    ++written;
  }
  block[0] = static_cast<UByte>((block[0] & ~kRecordCountMask) | written);
}

// The launcher walk of a weapon-carrying block: one record per launcher entry (barrels not
// counted), weapon stations armed from the weight-load variant, movable guns and trails with
// their standing counts, points keeping their place.
class LauncherWalk {
 public:
  LauncherWalk(UByte* block, ShapeNum shape, SWord animType, int variant)
      : block_(block), shape_(shape) {
    limit_ = animType == 1 ? 5 : (animType == 27 ? 2 : 1);
    trailSlot_ = animType == 1 ? 4 : 0;
    pairs_ = weapons_table::VariantPairs(shape, variant);
  }

  void Run(const ShapeHeader& header) {
    block_[0] = static_cast<UByte>(block_[0] & ~kRecordCountMask);
    count_ = 0;
    int i = 0;
    int j = 0;
    size_t raw = 0;
    while (raw < header.launchers.size()) {
      const ShapeLauncher& entry = header.launchers[raw];
      const UByte t = entry.LauncherType;
      const int barrels = entry.barrels & 0x7f;
      if (i < limit_) {
        UByte* own = Rec(i);
        if (launcher_record::Initial(own) == 0) own[launcher_record::TYPE] = LT_CONTACT;
        if (t >= LT_CONTACT) {
          ++j;
        } else if (i == j) {
          j += Entry(t, j, static_cast<int>(raw), entry);
        }
        ++i;
      }
      // Entries past the limit (a fault of the shape when they are weapons) are left out.
      raw += 1 + static_cast<size_t>(barrels);
    }
    block_[0] = static_cast<UByte>((block_[0] & ~kRecordCountMask) | std::min(count_, 5));
  }

 private:
  UByte* Rec(int n) const { return block_ + 1 + kRecordSize * static_cast<size_t>(n); }

  // The records one entry makes at record j; their number.
  int Entry(UByte t, int j, int raw, const ShapeLauncher& entry) {
    if (LauncherFamily(t) == LT_WEAPON) {
      // A station the variant leaves empty keeps its place, so that the records after it
      // stay with their launchers.
      if (pairs_ == nullptr || nextPair_ >= weapons_table::VARIANT_PAIRS) return 1;
      const weapons_table::VariantPair pair = pairs_[nextPair_++];
      if (pair.count <= 0 || pair.type >= LT_CONTACT) return 1;
      return SetUp(pair.type, pair.count, j, raw, entry);
    }
    if (IsTurretType(t)) return SetUp(t, 900, j, raw, entry);
    if (IsTrailType(t)) {
      SetUp(t, 900, trailSlot_, raw, entry);
      count_ = trailSlot_ + 1;
      return 1;
    }
    return 0;
  }

  int SetUp(UByte t, SLong c, int j, int raw, const ShapeLauncher& entry) {
    if (j >= limit_) return 0;
    const bool paired = (entry.barrels & 0x80) != 0;
    // A pair needs two records; at the last record only one is made.
    const int made = paired && j + 1 < limit_ ? 2 : 1;
    int number = 0;
    const weapons_table::LoadoutEntry* loadout = weapons_table::FindLoadout(shape_, t, number);
    for (int k = 0; k < made; ++k) {
      UByte* r = Rec(j + k);
      const int index = k == 0 ? raw : raw + (entry.barrels & 0x7f) + 1;
      r[kRecordIndex] = static_cast<UByte>(index & 31);
      r[kRecordType] = t;
      // A movable gun looks along the centre of its arcs: aft for the rear gunners.
      const bool aft = t == LT_LUF_REARTOP || t == LT_LUF_REARBOT || t == LT_RAF_TURRET;
      launcher_record::SetWord(r, launcher_record::HDG, IsTurretType(t) && aft ? 0x8000 : 0);
      launcher_record::SetWord(r, launcher_record::PITCH, 0);
      launcher_record::SetWord(r, launcher_record::TARGET, 0);
      SLong rounds = c;
      if (loadout != nullptr) {
        launcher_record::SetWord(r, launcher_record::STORE, loadout->store[k] & 0x3ff);
        launcher_record::SetWord(r, launcher_record::WEAPONS,
                                 weapons_table::IndexOf(t) | (number << 8));
        if (t == LT_FUEL) rounds = static_cast<SLong>(int64_t{c} * 0x7fff / 50000000);
      } else {
        launcher_record::SetWord(r, launcher_record::STORE, 0);
        const bool standing = IsTurretType(t) || IsTrailType(t);
        launcher_record::SetWord(r, launcher_record::WEAPONS,
                                 standing ? 0 : weapons_table::IndexOf(t));
        if (IsTrailType(t)) rounds = 0x7fff;
      }
      launcher_record::SetWord(r, launcher_record::INITIAL, rounds);
      launcher_record::SetWord(r, launcher_record::ROUNDS, rounds);
    }
    count_ = std::max(count_, j + made);
    return made;
  }

  UByte* block_;
  ShapeNum shape_;
  int limit_ = 1;
  int trailSlot_ = 0;
  const weapons_table::VariantPair* pairs_ = nullptr;
  int nextPair_ = 0;
  int count_ = 0;
};

// An aircraft keeps the smallest gun type it was armed with (below 32); one that has no weapon
// selected yet starts with it, so that its first fire command finds its guns.
void KeepLowestGun(AirStruc& aircraft, const UByte* block) {
  UByte lowest = 255;
  const int count = block[0] & kRecordCountMask;
  for (int n = 0; n < count && n < 5; ++n) {
    const UByte type = block[1 + kRecordSize * static_cast<size_t>(n) + kRecordType];
    if (type < 32 && type < lowest) lowest = type;
  }
  aircraft.weap.lowestgun = lowest;
  if (aircraft.weap.selected == 255) aircraft.weap.selected = lowest;
}

// The weight-load variant of an aircraft (bits 3-7 of its weapon state); 0 for other items.
int WeightLoadVariant(const item& it) {
  if (it.Status.size != AIRSTRUCSIZE) return 0;
  return static_cast<const AirStruc&>(it).weap.state1 >> 3;
}

void InitBlock(item& it, const ShapeHeader& header, UByte* block, SLong size) {
  block[0] = static_cast<UByte>(block[0] & ~kInvisible);
  const SWord type = size == aircraft_anim::AIRCRAFT_ANIM_SIZE ? SWord{1} : header.AnimType;
  switch (type) {
    case 4:
      block[kCockpitMarker] = static_cast<UByte>(kCockpitMarkerValue & 0xff);
      block[kCockpitMarker + 1] = static_cast<UByte>(kCockpitMarkerValue >> 8);
      break;
    case 12: {
      block[kManRunning] = 1;
      PutAnimWord(block + kManSequenceWord, kManSequenceStart);
      UByte pose = 2;
      if (it.Status.size >= MOBILESIZE && Rnd() > kManPoseChance) {
        pose = static_cast<const MobileItem&>(it).Nationality() == 1 ? 0 : 1;
      }
      block[kManPose] = pose;
      break;
    }
    case 22:
      block[1] = 1;
      PutAnimWord(block + 4, header.StoreShape());
      break;
    default:
      break;
  }
  if (type == 1) {
    // An aircraft whose shape the table lacks is armed as the eight-gun fighter.
    const ShapeNum shape = header.AnimType == 1 ? it.shape : builtin_shapes::FIGHTER_SHAPE;
    LauncherWalk walk(block, shape, type, WeightLoadVariant(it));
    walk.Run(*shape_headers::GetShapeData(shape));
    if (it.Status.size == AIRSTRUCSIZE) KeepLowestGun(static_cast<AirStruc&>(it), block);
  } else if (RecordRoom(type) > 0) {
    WriteLauncherRecords(block, header);
  }
}

SLong BlockSizeFor(const item& it) {
  const SLong size = animation_data::ShapeAnimSize(it.shape);
  // Aircraft records are read through the aircraft layout by the movement code.
  if (it.Status.size == AIRSTRUCSIZE) return aircraft_anim::AIRCRAFT_ANIM_SIZE;
  return size;
}

}  // namespace

namespace animation_data {

SLong AnimTypeSize(SWord animType) {
  if (animType < 0) return -static_cast<SLong>(animType);
  switch (animType) {
    case 0:
    case 13:
    case 25:
    case 26:
      return 1;
    case 1:
      return 159;
    case 2:
      return 31;
    case 3:
      return 6;
    case 4:
      return 317;
    case 5:
      return 7;
    case 6:
    case 21:
      return 10;
    case 7:
    case 10:
    case 11:
      return 21;
    case 8:
      return 3;
    case 9:
    case 27:
      return 41;
    case 12:
      return 28;
    case 14:
    case 24:
      return 8;
    case 15:
      return 9;
    case 17:
      return 33;
    case 18:
      return 12;
    case 19:
      return 2;
    case 20:
      return 37;
    case 22:
      return 6;
    default:
      return 3;
  }
}

SLong ShapeAnimSize(ShapeNum shape) {
  return AnimTypeSize(shape_headers::GetShapeData(shape)->AnimType);
}

SLong AllocAnimData(item* it) {
  if (it == nullptr) return 0;
  const SLong size = BlockSizeFor(*it);
  it->Anim.Release();
  it->Anim = AnimDataPtr::Allocate(static_cast<size_t>(size));
  InitBlock(*it, *shape_headers::GetShapeData(it->shape), it->Anim.Data(), size);
  group_members::InitGroupHeights(*it);
  return size;
}

AnimDataPtr CopyAnimData(const UByte* source, SLong sourceSize, ShapeNum shape) {
  const SLong size = ShapeAnimSize(shape);
  AnimDataPtr block = AnimDataPtr::Allocate(static_cast<size_t>(size));
  if (source != nullptr && sourceSize > 0) {
    std::memcpy(block.Data(), source, static_cast<size_t>(std::min(size, sourceSize)));
  }
  return block;
}

bool ChangeItemShape(item* it, ShapeNum shape) {
  if (it == nullptr) return false;
  if (ShapeAnimSize(it->shape) != ShapeAnimSize(shape)) return false;
  it->shape = shape;
  const SLong size = BlockSizeFor(*it);
  if (it->Anim.Size() < static_cast<size_t>(std::max<SLong>(size, 0))) {
    // A block shorter than the shape's (or none) is replaced by one of the shape's size.
    it->Anim.Release();
    it->Anim = AnimDataPtr::Allocate(static_cast<size_t>(size));
  } else {
    std::memset(it->Anim.Data(), 0, static_cast<size_t>(size));
  }
  InitBlock(*it, *shape_headers::GetShapeData(shape), it->Anim.Data(), size);
  group_members::InitGroupHeights(*it);
  return true;
}

}  // namespace animation_data
