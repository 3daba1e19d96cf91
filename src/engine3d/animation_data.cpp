#include "engine3d/animation_data.h"

#include <algorithm>
#include <cstring>

#include "core/error_reporter.h"
#include "core/math_lib.h"
#include "engine3d/builtin_shapes.h"
#include "engine3d/shape_headers.h"
#include "engine3d/group_entries.h"
#include "engine3d/group_members.h"
#include "engine3d/launchers.h"
#include "engine3d/shape_table.h"
#include "engine3d/weapons_table.h"
#include "flight/fm_maths.h"
#include "flight/model_services.h"
#include "sim/weapons/weapon_release.h"
#include "world/aircraft_anim.h"
#include "world/item_air_struc.h"
#include "world/aircraft_helpers.h"
#include "world/launcher_types.h"
#include "world/net_hooks.h"
#include "world/persons2.h"

namespace {

// The head byte's count of launcher records (bits 0-2) and invisible bit.
constexpr UByte kRecordCountMask = 0x07;
constexpr UByte kInvisible = 0x40;
// A launcher record: 20 bytes from byte 1; +5 its type.
constexpr size_t kRecordSize = 20;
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
constexpr size_t kCockpitMarker = animation_data::COCKPIT_MARKER;
constexpr ULong kCockpitMarkerValue = 492;
constexpr UByte kGroupShapeType = 3;
// Groups inside groups are counted this deep at most (a shape file may name itself).
constexpr int kMaxGroupDepth = 4;
// The largest group block (the header's signed 16-bit cache).
constexpr SLong kMostGroupBlock = 0x7fff;
// Where the launcher-count faults are reported from.
constexpr const char* kSource = "3D\\3dcom";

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

// The aircraft's lowest gun: the smallest gun type (below 32) of its records, 208 when none;
// one without a gun of the bullet or cannon families then gets 2 (the rear gun). An aircraft that
// has no weapon selected yet starts with it, so that its first fire command finds its guns.
void KeepLowestGun(AirStruc& aircraft, const UByte* block) {
  UByte lowest = LT_CONTACT;
  const int count = block[0] & kRecordCountMask;
  for (int n = 0; n < count && n < 5; ++n) {
    const UByte type = block[1 + kRecordSize * static_cast<size_t>(n) + kRecordType];
    if (type < 32 && type < lowest) lowest = type;
  }
  aircraft.weap.lowestgun = lowest;
}

void FinishLowestGun(AirStruc& aircraft) {
  if (aircraft.weap.lowestgun > 31) {
    // No forward gun: the rear gun's class stands in; the aircraft selects its stores when it
    // uses them.
    aircraft.weap.lowestgun = LT_BULLET_REAR;
  } else if (aircraft.weap.selected == 255) {
    aircraft.weap.selected = aircraft.weap.lowestgun;
  }
}

// The weight-load variant of an aircraft (bits 11-15 of its weapon flags word); 0 for others.
int WeightLoadVariant(const item& it) {
  if (it.Status.size != AIRSTRUCSIZE) return 0;
  return static_cast<const AirStruc&>(it).weap.state1 >> 3;
}

UByte* MutableHeader(const ShapeData& data) {
  // The shape's file block is the table's heap copy: the group caches live in it.
  return const_cast<UByte*>(data.header);
}

SLong GroupSize(ShapeNum shape, int depth);

SLong SizeAt(ShapeNum shape, int depth) {
  const ShapeHeader* h = shape_headers::GetShapeData(shape);
  if (h->ShapeType() != kGroupShapeType) return animation_data::AnimTypeSize(h->AnimType);
  return GroupSize(shape, depth + 1);
}

SLong GroupSize(ShapeNum shape, int depth) {
  const ShapeData data = Shape_Table.Get(shape);
  if (!data.Valid() || data.codeSize < shape_header::kFixedSize) return 1;
  const SWord cached = static_cast<SWord>(ShapeWord(data.header, shape_header::kAnimType));
  if (cached >= 2) return cached;
  if (depth > kMaxGroupDepth) return 1;
  const UByte* cursor = nullptr;
  const UByte* end = nullptr;
  SLong sum = 0;
  bool launchers = false;
  if (group_entries::GroupMemberList(shape, cursor, end)) {
    group_entries::GroupEntry e;
    while (group_entries::NextGroupMember(cursor, end, e)) {
      sum += SizeAt(e.shape, depth) + 1;
      if (shape_headers::GetShapeData(e.shape)->launcherList != 0) launchers = true;
      // A block is at most what the 16-bit cache holds: nested groups of a crafted file could
      // otherwise overflow the sum, and an uncached size would be walked again on every call.
      if (sum >= kMostGroupBlock) {
        sum = kMostGroupBlock;
        break;
      }
    }
  }
  if (sum == 0) sum = 2;
  UByte* header = MutableHeader(data);
  header[shape_header::kAnimType] = static_cast<UByte>(sum & 0xff);
  header[shape_header::kAnimType + 1] = static_cast<UByte>(sum >> 8);
  if (launchers && cursor != nullptr) {
    const auto marker = static_cast<UWord>(cursor - data.header);
    header[shape_header::kLauncherList] = static_cast<UByte>(marker & 0xff);
    header[shape_header::kLauncherList + 1] = static_cast<UByte>(marker >> 8);
  }
  return sum;
}

bool IsGroupShape(ShapeNum shape) {
  return shape_headers::GetShapeData(shape)->ShapeType() == kGroupShapeType;
}

// The initialisation of one record: the shape's and the item's state of the current walk.
class Initialiser {
 public:
  Initialiser(item& it, int variant, bool reinit) : it_(it), variant_(variant), reinit_(reinit) {}

  AirStruc* aircraft = nullptr;

  // The record of the shape at the cursor; the cursor moves on by the shape's size. Nothing is
  // written past end.
  void Record(UByte*& cursor, UByte* end, ShapeNum shape, int member, SLong size) {
    if (cursor >= end || size <= 0 || end - cursor < size) {
      cursor = end;
      return;
    }
    const ShapeHeader& header = *shape_headers::GetShapeData(shape);
    UByte* block = cursor;
    cursor += size;
    // A single-shape aircraft record is set up as an aircraft whatever its shape's type.
    const bool asAircraft =
        member < 0 && size == aircraft_anim::AIRCRAFT_ANIM_SIZE && it_.Status.size == AIRSTRUCSIZE;
    // A group inside a group: its records stay as they are (cleared).
    if (!asAircraft && header.ShapeType() == kGroupShapeType) return;
    block[0] = static_cast<UByte>(block[0] & ~kInvisible);
    if (!asAircraft && header.AnimType < 0) return;
    const SWord type = asAircraft ? SWord{1} : header.AnimType;
    switch (type) {
      case 1:
        Aircraft(block, static_cast<size_t>(size), shape, header);
        break;
      case 2:
        if (member == 0) {
          Wreck(block, header);
        } else {
          Launchers(block, static_cast<size_t>(size), shape, type, header);
        }
        break;
      case 4:
        for (int i = 0; i < 4; ++i) {
          block[kCockpitMarker + static_cast<size_t>(i)] =
              static_cast<UByte>((kCockpitMarkerValue >> (8 * i)) & 0xff);
        }
        break;
      case 5:
        std::memset(block + 1, 0, 4);
        break;
      case 8:
        PutAnimWord(block + 1, 0);
        break;
      case 12:
        Man(block);
        break;
      case 18:
        std::memset(block + 2, 0, 6);
        break;
      case 22:
        block[1] = 1;
        PutAnimWord(block + 2, 0);
        PutAnimWord(block + 4, header.StoreShape());
        break;
      case 24:
        if (TwoRandomBits() == 0) block[0] |= kInvisible;
        break;
      default:
        if (RecordRoom(type) > 0) Launchers(block, static_cast<size_t>(size), shape, type, header);
        break;
    }
  }

 private:
  void Aircraft(UByte* block, size_t size, ShapeNum shape, const ShapeHeader& header) {
    // An aircraft whose shape the table lacks is armed as the eight-gun fighter.
    const ShapeNum armed =
        header.AnimType == 1 || header.AnimType == 4 ? shape : builtin_shapes::FIGHTER_SHAPE;
    // Only a first initialisation loads the stores: the accumulators were cleared for it, and a
    // re-initialisation (a shape change, the delta encoder's scratch block) would count them
    // again.
    AirStruc* loaded =
        it_.Status.size == AIRSTRUCSIZE && !reinit_ ? static_cast<AirStruc*>(&it_) : nullptr;
    launchers::LauncherWalk(block, size, armed, *shape_headers::GetShapeData(armed), 1, variant_,
                            loaded);
    if (it_.Status.size == AIRSTRUCSIZE) {
      auto& ac = static_cast<AirStruc&>(it_);
      if (!reinit_) KeepLowestGun(ac, block);
      // The legs stand as the aircraft moves: up in flight, down at rest.
      std::memset(block + 115, ac.vel_ != 0 ? 255 : 0, 4);
      aircraft = &ac;
    } else {
      std::memset(block + 115, 0, 3);
    }
  }

  // The first member of a group of wreck records takes the first bomb record of its store shape
  // and is not drawn.
  void Wreck(UByte* block, const ShapeHeader& header) {
    const ShapeNum store = header.StoreShape();
    if (header.launcherList != 0 && store != 0) {
      UByte scratch[aircraft_anim::AIRCRAFT_ANIM_SIZE] = {};
      launchers::LauncherWalk(scratch, sizeof scratch, store, *shape_headers::GetShapeData(store),
                              1, variant_, nullptr);
      for (int n = 0; n < 5; ++n) {
        const UByte* r = scratch + 1 + kRecordSize * static_cast<size_t>(n);
        if (LauncherFamily(r[kRecordType]) == LT_BOMB) {
          std::memcpy(block + 1, r, kRecordSize);
          break;
        }
      }
    }
    block[0] = static_cast<UByte>(((block[0] & ~kRecordCountMask) | 1) | kInvisible);
  }

  void Launchers(UByte* block, size_t size, ShapeNum shape, SWord type, const ShapeHeader& header) {
    // Guns, stations and trails take their records by the same walk as an aircraft's, without
    // the aircraft's stores; the block's room bounds it.
    launchers::LauncherWalk(block, size, shape, header, type, variant_, nullptr);
    ReportTooManyRecords(shape, type, header);
  }

  // The records the shape's launcher entries ask for (a paired entry two, its barrels none)
  // beyond what the record type takes are a fault of the shape: reported, the block keeping
  // the records that fit.
  static void ReportTooManyRecords(ShapeNum shape, SWord type, const ShapeHeader& header) {
    int wanted = 0;
    for (size_t raw = 0; raw < header.launchers.size();) {
      const ShapeLauncher& l = header.launchers[raw];
      if (l.LauncherType < kFirstPointType) wanted += (l.barrels & 0x80) != 0 ? 2 : 1;
      raw += 1 + static_cast<size_t>(l.barrels & 0x7f);
    }
    switch (type) {
      case 7:
      case 20:
        if (wanted > 1)
          _Error.SetErrorLocation(kSource, __LINE__).FatalError("Agh %i", static_cast<int>(shape));
        break;
      case 27:
        if (wanted > 2)
          _Error.SetErrorLocation(kSource, __LINE__).FatalError("Agh %i", static_cast<int>(shape));
        break;
      case 9:
      case 10:
        if (wanted > 2) {
          _Error.SetErrorLocation(kSource, __LINE__)
              .FatalError("Shape %x Num launchers %i !=1", static_cast<unsigned>(shape), wanted);
        }
        break;
      default:
        break;
    }
  }

  void Man(UByte* block) {
    block[kManRunning] = 1;
    PutAnimWord(block + kManSequenceWord, kManSequenceStart);
    UByte pose = 2;
    if (it_.Status.size >= MOBILESIZE && Rnd() > kManPoseChance) {
      pose = static_cast<const MobileItem&>(it_).Nationality() == 1 ? 0 : 1;
    }
    block[kManPose] = pose;
  }

 public:
  static UWord RandomCache() { return randomCache_; }
  static void SetRandomCache(UWord cache) { randomCache_ = cache; }

 private:
  // Two bits of a cached random word, a new word drawn when the cache is empty.
  static UWord TwoRandomBits() {
    if (randomCache_ == 0) randomCache_ = Rnd();
    const auto bits = static_cast<UWord>(randomCache_ & 3);
    randomCache_ = static_cast<UWord>(randomCache_ >> 2);
    return bits;
  }

  item& it_;
  int variant_;
  bool reinit_;
  static UWord randomCache_;
};

UWord Initialiser::randomCache_ = 0;

// The first initialisation's reset of an aircraft record's weapon summary.
void ResetWeaponSummary(AirStruc& ac, int variant) {
  ac.weap.state1 = static_cast<UByte>((ac.weap.state1 & 0x07) | ((variant & 31) << 3));
  ac.weap.flags = static_cast<UByte>((ac.weap.flags | 0x07) & ~AirStrucWeap::kEjectedBit);
  // The three stores accumulators (left, centre, right) start empty: the launcher walk adds
  // the variant's stores.
  ac.stores.store.fill(AirStrucStore{});
  ac.stores.load.fill(StoresAccumulator{});
  // The last attacker's UID (the low 14 bits) is forgotten; the flag bits above stay.
  ac.ai.lasthitter = static_cast<UWord>(ac.ai.lasthitter & ~0x3fffu);
  ac.weap.lowestgun = LT_CONTACT;
}

// At or above this speed (0.1 mm/s, 100 mph) an aircraft is taken to be airborne.
constexpr SLong kFlyingSpeed = 447040;
constexpr UByte kTakingOff = 4;
constexpr UByte kLanding = 33;
// The lowest-gun byte from which the model is told the aircraft's lowest gun is not a forward one.
constexpr UByte kGunnerClasses = 16;

// The model's attitude and position for the move: a model that flies the aircraft keeps its
// own; any other takes the item's angles and its position (the item's origin plus the model's
// offset to its reference point, turned into the world). The gunner flag is the model's to use
// when it picks an eye point; the attitude does not depend on it.
void RefreshModelAttitude(Model& model, bool gunner, AirStruc& aircraft) {
  (void)gunner;
  if (model.Controlled != 0 || model.bACM != 0) return;
  MatrixFromAngles(model.Orient, AngleToRadians(aircraft.pitch), -AngleToRadians(aircraft.hdg),
                   AngleToRadians(aircraft.roll));
  FVec3 offset;
  ToWorld(model.CGOffset, offset, model.Orient);
  model.Pos = {aircraft.World.X + static_cast<double>(offset.x),
               aircraft.World.Y + static_cast<double>(offset.y),
               aircraft.World.Z + static_cast<double>(offset.z)};
}

SLong BlockSizeFor(const item& it) {
  const SLong size = animation_data::ShapeAnimSize(it.shape);
  // Aircraft records are read through the aircraft layout by the movement code, whatever
  // their shape.
  if (it.Status.size == AIRSTRUCSIZE) return aircraft_anim::AIRCRAFT_ANIM_SIZE;
  return size;
}

// The block a shape change of one size initialises again: cleared for the shape's size and its
// length in bytes. A block of another length (or none) is replaced by one of the shape's size,
// except the cockpit block of the aircraft flown from the cockpit, which keeps the bytes past
// the aircraft's.
size_t ClearedForShape(item& it) {
  const auto size = static_cast<size_t>(std::max<SLong>(BlockSizeFor(it), 0));
  const bool cockpit = it.Status.size == AIRSTRUCSIZE &&
                       it.Anim.Size() == static_cast<size_t>(animation_data::COCKPIT_ANIM_SIZE) &&
                       size <= it.Anim.Size();
  if (it.Anim.Size() != size && !cockpit) {
    it.Anim.Release();
    it.Anim = AnimDataPtr::Allocate(size);
  } else if (size > 0) {
    std::memset(it.Anim.Data(), 0, size);
  }
  return std::min(size, it.Anim.Size());
}

void Store32(UByte* p, ULong v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<UByte>((v >> (8 * i)) & 0xff);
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

SLong AnimTypeSize(ShapeNum shape, SWord wanted, bool& matches) {
  const SWord type = shape_headers::GetShapeData(shape)->AnimType;
  matches = type == wanted;
  return AnimTypeSize(type);
}

SLong ShapeAnimSize(ShapeNum shape) {
  return SizeAt(shape, 0);
}

AirStruc* InitAnimData(item* it, UByte* block, size_t size, bool reinit, int variant) {
  if (it == nullptr || block == nullptr || size == 0) return nullptr;
  AirStruc* reset = nullptr;
  if (it->Status.size == AIRSTRUCSIZE && !reinit) {
    reset = static_cast<AirStruc*>(it);
    ResetWeaponSummary(*reset, variant);
  }
  Initialiser init(*it, variant, reinit);
  UByte* cursor = block;
  UByte* const end = block + size;
  const ShapeData data = Shape_Table.Get(it->shape);
  const UByte* entry = nullptr;
  const UByte* entriesEnd = nullptr;
  // An aircraft record's block is an aircraft's whatever its shape.
  const bool aircraftRecord = it->Status.size == AIRSTRUCSIZE;
  if (!aircraftRecord && IsGroupShape(it->shape) &&
      group_entries::GroupMemberList(it->shape, entry, entriesEnd)) {
    bool armed = false;
    group_entries::GroupEntry e;
    for (int i = 0; group_entries::NextGroupMember(entry, entriesEnd, e); ++i) {
      init.Record(cursor, end, e.shape, i, ShapeAnimSize(e.shape));
      if (cursor >= end) break;
      *cursor++ = UNMEASURED;
      for (const ShapeLauncher& l : shape_headers::GetShapeData(e.shape)->launchers) {
        if (l.LauncherType < LT_CONTACT) armed = true;
      }
    }
    if (data.Valid()) {
      UByte& kind = MutableHeader(data)[shape_header::kKind];
      kind = static_cast<UByte>(armed ? (kind | 1) : (kind & ~1));
    }
  } else {
    init.Record(cursor, end, it->shape, -1, static_cast<SLong>(size));
  }
  if (reset != nullptr) FinishLowestGun(*reset);
  return init.aircraft != nullptr ? init.aircraft : reset;
}

void InitItemAnim(item* it) {
  if (it == nullptr || it->Anim.IsNull()) return;
  InitAnimData(it, it->Anim.Data(), it->Anim.Size(), false, WeightLoadVariant(*it));
}

SLong AllocAnimData(item* it) {
  if (it == nullptr) return 0;
  return AllocAnimData(it, WeightLoadVariant(*it));
}

SLong AllocAnimData(item* it, int variant) {
  if (it == nullptr) return 0;
  const SLong size = BlockSizeFor(*it);
  it->Anim.Release();
  it->Anim = AnimDataPtr::Allocate(static_cast<size_t>(size));
  InitAnimData(it, it->Anim.Data(), it->Anim.Size(), false, variant);
  return size;
}

void AllocGroupAnimRandom(item* it) {
  const ULong high = Rnd();
  const ULong low = Rnd();
  AllocGroupAnimRandom(it, (high << 16) | low);
}

void AllocGroupAnimRandom(item* it, ULong random) {
  if (it == nullptr || !IsGroupShape(it->shape)) return;
  AllocAnimData(it, 0);
  const UByte* entry = nullptr;
  const UByte* end = nullptr;
  if (!group_entries::GroupMemberList(it->shape, entry, end)) return;
  size_t at = 0;
  group_entries::GroupEntry e;
  for (int bit = 0; group_entries::NextGroupMember(entry, end, e); ++bit) {
    if (!it->Anim.Holds(at)) break;
    if (bit >= 32 || ((random >> bit) & 1) == 0) *it->Anim.At(at) |= 0x70;
    at += static_cast<size_t>(ShapeAnimSize(e.shape)) + 1;
  }
}

AnimDataPtr CopyAnimData(const UByte* source, SLong sourceSize, ShapeNum shape) {
  const SLong size = ShapeAnimSize(shape);
  AnimDataPtr block = AnimDataPtr::Allocate(static_cast<size_t>(size));
  if (source != nullptr && sourceSize > 0) {
    std::memcpy(block.Data(), source, static_cast<size_t>(std::min(size, sourceSize)));
  }
  return block;
}

bool ChangeItemShape(item* it, ShapeNum shape, int variant, bool send) {
  if (it == nullptr) return false;
  if (ShapeAnimSize(it->shape) != ShapeAnimSize(shape)) return false;
  if (send && it == Persons2::PlayerSeenAC) {
    const NetHooks& net = GetNetHooks();
    if (net.isMultiplayer() || net.isRecording()) {
      net.sendShapeChange(it->UID(), shape);
      return true;
    }
    if (net.isPlayback()) return true;
  }
  it->shape = shape;
  const size_t size = ClearedForShape(*it);
  InitAnimData(it, it->Anim.Data(), size, true, variant);
  return true;
}

bool ChangeItemShape(item* it, ShapeNum shape) {
  if (it == nullptr) return false;
  return ChangeItemShape(it, shape, WeightLoadVariant(*it), false);
}

bool ChangeShapeByUID(UniqueID uid, ShapeNum shape) {
  if (shape < 1 || shape >= ShapeTable::kSlots) return false;
  item* it = SafeItemFromUID(uid);
  if (it == nullptr) return false;
  it->shape = shape;
  const size_t size = ClearedForShape(*it);
  InitAnimData(it, it->Anim.Data(), size, true, 0);
  return true;
}

void FreshAnimBlock(item* it, std::vector<UByte>& fresh) {
  fresh.clear();
  if (it == nullptr || it->Anim.IsNull()) return;
  fresh.assign(it->Anim.Size(), 0);
  // The fresh block draws random numbers (a man's pose, type 24's visibility): the random
  // stream is put back afterwards, so that this never changes what the world draws next.
  UByte rndState[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(rndState);
  const UWord draws = Math_Lib.drawCount;
  const UWord cache = Initialiser::RandomCache();
  InitAnimData(it, fresh.data(), fresh.size(), true, WeightLoadVariant(*it));
  Math_Lib.LoadRndState(rndState);
  Math_Lib.drawCount = draws;
  Initialiser::SetRandomCache(cache);
}

SLong EncodeAnimChanges(item* it, std::vector<UByte>& buffer) {
  buffer.clear();
  if (it == nullptr || it->Anim.IsNull()) return 0;
  const size_t size = it->Anim.Size();
  std::vector<UByte> fresh;
  FreshAnimBlock(it, fresh);
  buffer.reserve(size * DELTA_BYTES);
  const UByte* now = it->Anim.Data();
  size_t last = 0;
  SLong count = 0;
  auto put = [&](size_t step, UByte value) {
    buffer.push_back(static_cast<UByte>(step & 0xff));
    buffer.push_back(static_cast<UByte>(step >> 8));
    buffer.push_back(value);
    ++count;
  };
  for (size_t n = 0; n < size; ++n) {
    if (now[n] == fresh[n]) continue;
    // A step longer than 16 bits goes by way of bytes written with their own values.
    while (n - last > 0xffff) {
      last += 0xffff;
      put(0xffff, now[last]);
    }
    put(n - last, now[n]);
    last = n;
  }
  return count;
}

SLong ApplyAnimChanges(item* it, const UByte* buffer, size_t bufferBytes, SLong count) {
  if (it == nullptr || it->Anim.IsNull() || buffer == nullptr || count <= 0) return 0;
  const size_t triples = std::min(static_cast<size_t>(count), bufferBytes / DELTA_BYTES);
  size_t at = 0;
  SLong written = 0;
  for (size_t i = 0; i < triples; ++i) {
    const UByte* t = buffer + DELTA_BYTES * i;
    at += static_cast<size_t>(t[0] | (t[1] << 8));
    if (at >= it->Anim.Size()) break;
    *it->Anim.At(at) = t[2];
    ++written;
  }
  return written;
}

void ResetAnimBlock(item* it) {
  std::vector<UByte> fresh;
  FreshAnimBlock(it, fresh);
  if (!fresh.empty()) std::copy(fresh.begin(), fresh.end(), it->Anim.Data());
}

SLong ApplyAnimChangesFresh(item* it, ShapeNum shape, const UByte* buffer, size_t bufferBytes,
                            SLong count) {
  if (it == nullptr || it->Anim.IsNull()) return 0;
  if (shape >= 1 && shape < ShapeTable::kSlots && shape != it->shape &&
      ShapeAnimSize(shape) == ShapeAnimSize(it->shape)) {
    it->shape = shape;
  }
  ResetAnimBlock(it);
  return ApplyAnimChanges(it, buffer, bufferBytes, count);
}

void SetGearDown(AirStruc* aircraft, bool down) {
  if (aircraft == nullptr) return;
  if (aircraft == Persons2::PlayerGhostAC && Persons2::PlayerSeenAC != nullptr) {
    aircraft = Persons2::PlayerSeenAC;
  }
  if (IsGroupShape(aircraft->shape) || shape_headers::GetShapeData(aircraft->shape)->AnimType != 1)
    return;
  if (!aircraft->Anim.Holds(139, 3)) return;
  UByte* b = aircraft->Anim.Data();
  if (!down) {
    if ((b[141] & 1) != 0) {
      b[141] = static_cast<UByte>(b[141] & ~1);
      b[139] = b[140] = 0;
    }
  } else if ((b[141] & 1) == 0) {
    b[141] |= 1;
    b[139] = b[140] = static_cast<UByte>(FrameTime() & 0xff);
  }
}

void RaiseGearOfFlyingAircraft() {
  for (MobileItem* list : {MobileItem::ACList, MobileItem::SAGList}) {
    for (MobileItem* m = list; m != nullptr; m = m->nextmobile) {
      if (m->Status.size != AIRSTRUCSIZE) continue;
      if (m->vel_ < kFlyingSpeed || m->MoveCode() == kTakingOff || m->MoveCode() == kLanding)
        continue;
      auto* ac = static_cast<AirStruc*>(m);
      const bool seen = ac == Persons2::PlayerSeenAC;
      if (!seen) {
        SetGearDown(ac, false);
        if (!IsGroupShape(ac->shape) && shape_headers::GetShapeData(ac->shape)->AnimType == 1 &&
            ac->Anim.Holds(115, 21)) {
          std::memset(ac->Anim.At(115), 255, 4);
          *ac->Anim.At(135) = 1;
        }
      }
      ResetDeviceStates(ac->fly.pModel, seen);
    }
  }
}

bool SyncModelAttitude(AirStruc* aircraft) {
  if (aircraft == nullptr || aircraft->fly.pModel == nullptr) return false;
  RefreshModelAttitude(*aircraft->fly.pModel, aircraft->weap.lowestgun >= kGunnerClasses,
                       *aircraft);
  return true;
}

void SetPartState(item* it, UByte value, bool set) {
  if (it == nullptr || (it->shape != 19 && it->shape != 20) || it->Anim.IsNull()) return;
  if (shape_headers::GetShapeData(it->shape)->AnimType == 1) {
    if (!it->Anim.Holds(135)) return;
    UByte* b = it->Anim.Data();
    if (set) {
      b[123] = value;
      b[135] = value == 255 ? 1 : 255;
    } else {
      b[135] = b[135] == 0 ? UByte{1} : static_cast<UByte>(-static_cast<SByte>(b[135]));
    }
  } else if (it->Anim.Holds(23)) {
    UByte& b = *it->Anim.At(23);
    b = static_cast<UByte>(value == 255 ? (b | 1) : (b & ~1));
  }
}

void ExtendToCockpitAnim(AirStruc* aircraft) {
  if (aircraft == nullptr || aircraft->Anim.IsNull()) return;
  AnimDataPtr cockpit = AnimDataPtr::Allocate(COCKPIT_ANIM_SIZE);
  const size_t kept = std::min<size_t>(aircraft->Anim.Size(), aircraft_anim::AIRCRAFT_ANIM_SIZE);
  std::memcpy(cockpit.Data(), aircraft->Anim.Data(), kept);
  Store32(cockpit.At(COCKPIT_MARKER), 0xffffffffu);
  aircraft->Anim.Release();
  aircraft->Anim = cockpit;
  const int records = std::min<int>(cockpit.Data()[0] & kRecordCountMask, 5);
  for (int i = 0; i < records; ++i) {
    const UByte* r = cockpit.At(1 + kRecordSize * static_cast<size_t>(i));
    PutAnimWord(cockpit.At(COCKPIT_COUNTS + 2 * static_cast<size_t>(i)),
                static_cast<UWord>(launcher_record::Rounds(r)));
  }
  // The gun class in use is chosen again over the new block.
  SelectWeapon(*aircraft, SELECT_RECHECK, false);
}

}  // namespace animation_data
