/*
 * Creates transients and fills in their first state. Every creation call goes through
 * NewTransient, which makes the record, gives it an animation block and puts it on the transient
 * list; the caller then sets position, motion or partner. The full, packet, holder and carrier
 * launches also link the item into the world, while the other launches leave that to their
 * callers. Packet records are decoded, then checked against bounds, then launched. Writes into a
 * new item's block go through helpers that drop whatever does not fit.
 */
#include "sim/transients/transient_launch.h"

#include <algorithm>
#include <new>

#include "core/error_reporter.h"
#include "core/math_lib.h"
#include "sim/common/anim_block.h"
#include "sim/common/item_kinds.h"
#include "sim/common/sim_shared.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_manager.h"
#include "world/aircraft_anim.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/persons2.h"
#include "world/shape_header.h"
#include "world/unique_id.h"
#include "world/vehicle_types.h"
#include "world/views_hooks.h"

namespace {

using anim_block::kFirstRecord;
using anim_block::kRecordHandle;
using anim_block::kRecordSize;
using anim_block::kRecordType;
using anim_block::kRecordValue;
using anim_block::PutLong;
using anim_block::PutWord;
using item_kinds::IsTransient;
// The player's aircraft, whose launches carry the wind when his type flies aerobatics.
using sim_shared::IsPlayerAircraft;

// The source name of the launch errors.
constexpr const char* kTransiteSource = "3D\\Transite";

// Shapes whose first header word reaches this have trails drawn by the per-frame update.
constexpr UWord kTrailClass = 0x1000;
// A trail-carrying transient's block: words 1 and 2 and the state byte 6.
constexpr size_t kHolderHandle = 2;
constexpr size_t kHolderSecond = 4;
constexpr size_t kHolderState = 6;
// A person's start state in a block made from a record.
constexpr size_t kPersonWord1 = 2;
constexpr size_t kPersonWord3 = 6;
constexpr size_t kPersonState = 6;
constexpr UByte kPersonStart = 128;
// The trail slot a rebuilt transient carries goes into this byte of its block.
constexpr size_t kPacketTrailByte = 2;
// A part byte that shows no part.
constexpr UByte kPartAbsent = 255;
// The part bytes of the aircraft layout.
constexpr SLong kAircraftFirstPart = aircraft_anim::LEFTWINGOUT;
constexpr SLong kAircraftLastPart = aircraft_anim::Other;

// The usable length of an item's block: the size for its shape, raised to the aircraft layout for
// an aircraft, then cut to what is allocated. A shape size of 40 over a block of 32 bytes gives 32
// for an item that is no aircraft. Without a block the answer is the size for the shape alone, so
// callers test for a null block first.
SLong BlockSize(const item& it) {
  SLong size = GetEngine3dHooks().shapeAnimSize(it.shape);
  if (it.Status.size == AIRSTRUCSIZE && size < aircraft_anim::AIRCRAFT_ANIM_SIZE) {
    size = aircraft_anim::AIRCRAFT_ANIM_SIZE;
  }
  // Never past the block the item holds.
  if (!it.Anim.IsNull()) size = std::min(size, static_cast<SLong>(it.Anim.Size()));
  return size;
}

SWord GetWord(const UByte* p) {
  return static_cast<SWord>(p[0] | (p[1] << 8));
}

// Writes into the block only where it has room.
void PutWordAt(TransientItem& t, size_t n, SLong value) {
  // Both bytes must fit: a word at 6 needs a block of at least 8 bytes.
  if (!t.Anim.IsNull() && static_cast<SLong>(n + 2) <= BlockSize(t)) PutWord(t.Anim.At(n), value);
}
void PutLongAt(TransientItem& t, size_t n, SLong value) {
  if (!t.Anim.IsNull() && static_cast<SLong>(n + 4) <= BlockSize(t)) PutLong(t.Anim.At(n), value);
}
void PutByteAt(TransientItem& t, size_t n, UByte value) {
  if (!t.Anim.IsNull() && static_cast<SLong>(n) < BlockSize(t)) *t.Anim.At(n) = value;
}
void OrByteAt(TransientItem& t, size_t n, UByte bits) {
  if (!t.Anim.IsNull() && static_cast<SLong>(n) < BlockSize(t)) *t.Anim.At(n) |= bits;
}

// The clock of the view point; 0 without one.
SLong LaunchClock() {
  return Transient_Manager.GetViewPoint() != nullptr ? Transient_Manager.InstanceClock() : 0;
}

// The common part of every creation call: a new record at the launcher with the shape, life
// and code, stamped with the view point's clock, with animation data for its shape (or a copy
// of the launcher's), put on the transient list.
TransientItem* NewTransient(item* launcher, SLong shape, SLong life, UByte code, bool copyAnim) {
  if (shape <= 0) {
    // Nothing could draw or size such an item: it is reported and not made.
    _Error.SetErrorLocation(kTransiteSource, __LINE__)
        .FatalError("Sprite launch (%d)", static_cast<int>(shape));
    return nullptr;
  }
  // A failed allocation gives null instead of an exception, so each caller tests the result before
  // touching the item.
  auto* t = new (std::nothrow) TransientItem;
  if (t == nullptr) return nullptr;
  t->launcher = launcher;
  // Without a launcher the position is not set here; the caller has to give one.
  if (launcher != nullptr) t->World = launcher->World;
  t->shape = static_cast<ShapeNum>(shape);
  t->timer = life;
  t->SetMoveCode(code);
  t->phase = 0;
  t->launchtime = LaunchClock();
  t->sectorlink = nullptr;
  // The launcher's own usable length goes with the copy, since its shape, and so its block size,
  // may differ from the new item's.
  if (copyAnim && launcher != nullptr && !launcher->Anim.IsNull()) {
    t->Anim =
        GetEngine3dHooks().copyAnimData(launcher->Anim.Data(), BlockSize(*launcher), t->shape);
  }
  // Reached with a null block when no copy was asked for, the launcher had nothing to copy, or the
  // copy gave nothing.
  if (t->Anim.IsNull()) GetEngine3dHooks().allocAnimData(t);
  // The item is on the list before the caller has set its position and velocity, so the caller
  // must finish these before the next walk of the list. From here on a caller must not simply
  // delete the item.
  Transient_Manager.AddToTransientList(t);
  return t;
}

void CopyOrientation(TransientItem& t, const item* launcher) {
  // The size class serves as the type test for the cast below: an item under ROTATEDSIZE has no
  // angles to copy, and the new item then keeps its own.
  if (launcher == nullptr || launcher->Status.size < ROTATEDSIZE) return;
  const auto* o = static_cast<const OrientedItem*>(launcher);
  t.hdg = o->hdg;
  t.pitch = o->pitch;
  t.roll = o->roll;
}

// The launcher's velocity and speed, when it is a mobile item.
void CopyLauncherVelocity(TransientItem& t, const item* launcher) {
  if (launcher == nullptr || launcher->Status.size < MOBILESIZE) return;
  const auto* m = static_cast<const MovingItem*>(launcher);
  t.vel_x = m->vel_x;
  t.vel_y = m->vel_y;
  t.vel_z = m->vel_z;
  t.vel_ = m->vel_;
}

}  // namespace

// A launcher is required because this call sets no position itself; the item starts where the
// launcher is.
TransientItem* LaunchTransient(item* launcher, SLong shape, SLong life, UByte code) {
  if (launcher == nullptr) return nullptr;
  return NewTransient(launcher, shape, life, code, false);
}

// The partner is set only for a launcher of MOVINGSIZE or more that is not itself a transient. In
// the other cases the item is still made, with its partner null.
TransientItem* LaunchTransientLinked(item* launcher, SLong shape, SLong life, UByte code) {
  TransientItem* t = NewTransient(launcher, shape, life, code, false);
  if (t != nullptr && launcher != nullptr && launcher->Status.size >= MOVINGSIZE &&
      !IsTransient(launcher)) {
    t->partner = launcher;
  }
  return t;
}

// The item starts with the launcher's angles and velocity, and on request with a copy of its
// animation block. For the player's aircraft the wind at its height may be added.
TransientItem* LaunchTransientFrom(item* launcher, SLong shape, SLong life, UByte code,
                                   bool copyAnim) {
  TransientItem* t = NewTransient(launcher, shape, life, code, copyAnim);
  if (t == nullptr) return nullptr;
  t->nextmobile = nullptr;
  t->waypoint = nullptr;
  CopyOrientation(*t, launcher);
  CopyLauncherVelocity(*t, launcher);
  if (IsPlayerAircraft(launcher)) {
    const auto* aircraft = static_cast<const AirStruc*>(launcher);
    if (aircraft->classtype != nullptr && aircraft->classtype->AerobaticClass() != 0) {
      SLong wx = 0, wy = 0, wz = 0;
      GetLandscapeHooks().getWindAtAlt(launcher->World.Y, wx, wy, wz);
      // The wind goes into the components only: a vel_x of 1000 with a wind of 50 becomes 1050,
      // while vel_ keeps the launcher's speed.
      t->vel_x += wx;
      t->vel_y += wy;
      t->vel_z += wz;
    }
  }
  return t;
}

// The launcher gives position, angles and velocity; the partner is stored as given, null included,
// without the tests LaunchTransientLinked makes.
TransientItem* LaunchTransientWith(item* launcher, item* partner, SLong shape, SLong life,
                                   UByte code) {
  TransientItem* t = NewTransient(launcher, shape, life, code, false);
  if (t == nullptr) return nullptr;
  t->partner = partner;
  CopyOrientation(*t, launcher);
  CopyLauncherVelocity(*t, launcher);
  return t;
}

TransientItem* LaunchTransientFull(item* gun, SLong shape, SLong life, UByte code,
                                   const TransientLaunchState& state, World& world) {
  TransientItem* t = NewTransient(gun, shape, life, code, false);
  if (t == nullptr) return nullptr;
  t->World = state.position;
  t->hdg = state.hdg;
  t->pitch = state.pitch;
  t->roll = ANGLES_0Deg;
  t->vel_x = state.vel_x;
  t->vel_y = state.vel_y;
  t->vel_z = state.vel_z;
  t->vel_ = state.speed;
  t->SetNationality(state.side);
  // The block may be missing (no engine to allocate it): the marks then have nowhere to go.
  if (code == MOBILE_PAC) OrByteAt(*t, 0, 0x30);
  if (code == MOBILE_PUFFTRAVEL) OrByteAt(*t, 0, 0x40);
  // Linking waits until the position is final, since NewTransient had first put the item at the
  // gun.
  Transient_Manager.AddTransientToWorld(t, &world);
  return t;
}

// Turns the speed vel_ along heading and pitch into components, then adds the launcher's motion.
// With pitch and heading 0, a speed of 1000 gives a vel_z of 1000; a launcher moving at 300 the
// same way makes both vel_z and vel_ 1300. Call it once per launch: a second call would take 1300
// as the item's own speed and add the launcher's again.
void SetVelocityFromAngles(TransientItem& t) {
  // An item without speed of its own still gets the launcher's velocity below, so a dropped object
  // at first moves along with its launcher.
  if (t.vel_ == 0) {
    t.vel_x = t.vel_y = t.vel_z = 0;
  } else {
    double sp, cp, sh, ch;
    Math_Lib.SinCos(t.pitch, sp, cp);
    Math_Lib.SinCos(t.hdg, sh, ch);
    const double horizontal = t.vel_ * cp;
    t.vel_y = static_cast<SLong>(t.vel_ * sp);
    t.vel_x = static_cast<SLong>(horizontal * sh);
    t.vel_z = static_cast<SLong>(horizontal * ch);
  }
  const item* launcher = t.launcher;
  if (launcher != nullptr && launcher->Status.size >= MOBILESIZE) {
    const auto* m = static_cast<const MovingItem*>(launcher);
    t.vel_x += m->vel_x;
    t.vel_y += m->vel_y;
    t.vel_z += m->vel_z;
    t.vel_ += m->vel_;
  }
}

// Prepares the first launcher record of the block and, for shapes of the trail class, starts its
// trail and stores the handle. A block without room for one whole record is left untouched.
void StartTransientTrail(TransientItem& t, UByte launcherType, SLong duration, SLong a, SLong b,
                         SLong c) {
  if (t.Anim.IsNull() || BlockSize(t) < static_cast<SLong>(kFirstRecord + kRecordSize)) return;
  UByte* record = t.Anim.At(kFirstRecord);
  const Engine3dHooks& engine = GetEngine3dHooks();
  engine.initTrailLauncher(&t, record, 0, duration, launcherType);
  // The record is set up by now even for a shape below the trail class; only the start of the
  // trail is left out.
  if (engine.getShapeData(t.shape)->firstWord < kTrailClass) return;
  // A handle other than 0 means the record already has a trail; starting another would overwrite
  // the handle and lose the first.
  if (GetWord(record + kRecordHandle) != 0) return;
  const UByte type = record[kRecordType];
  // These two types need their value word set before startTrail is given the record.
  if (type == 130 || type == 133) PutWord(record + kRecordValue, -1);
  const SLong handle = engine.startTrail(&t, record, a, b, c);
  PutWord(record + kRecordHandle, handle);
}

// Without a viewer nothing is in range. A point exactly at the radius is outside.
bool WithinViewRange(const Coords3D& position, SLong radius) {
  const Coords3D* viewer = Transient_Manager.ViewerPosition();
  if (viewer == nullptr) return false;
  // The difference is taken in double: 2000000000 and -2000000000 lie 4000000000 apart, more than
  // a 32-bit integer holds.
  const float dx = static_cast<float>(position.X - static_cast<double>(viewer->X));
  const float dy = static_cast<float>(position.Y - static_cast<double>(viewer->Y));
  const float dz = static_cast<float>(position.Z - static_cast<double>(viewer->Z));
  const float r = static_cast<float>(radius);
  // Comparing squares spares the root. They are float because a radius of 100000 squares to
  // 10000000000, past 32 bits.
  return dx * dx + dy * dy + dz * dz < r * r;
}

SWord LaunchFrameRate() {
  return Transient_Manager.FrameRate();
}

namespace {

// Little-endian field readers and writers of the packet record.
class ByteReader {
 public:
  // The reader knows no end of its data, so the size must be checked before the first field is
  // taken.
  explicit ByteReader(const UByte* bytes) : p_(bytes) {}
  UByte U8() { return *p_++; }
  UWord U16() {
    const auto v = static_cast<UWord>(p_[0] | (p_[1] << 8));
    p_ += 2;
    return v;
  }
  SLong S32() {
    // The bytes are joined unsigned, because a top byte of 128 or more would otherwise be shifted
    // into the sign bit.
    const ULong v = static_cast<ULong>(p_[0]) | (static_cast<ULong>(p_[1]) << 8) |
                    (static_cast<ULong>(p_[2]) << 16) | (static_cast<ULong>(p_[3]) << 24);
    p_ += 4;
    return static_cast<SLong>(v);
  }

 private:
  const UByte* p_;
};

// Like the reader it checks no bounds; the buffer must have room for all that is written.
class ByteWriter {
 public:
  explicit ByteWriter(UByte* bytes) : p_(bytes) {}
  void U8(UByte v) { *p_++ = v; }
  void U16(UWord v) {
    *p_++ = static_cast<UByte>(v & 0xff);
    *p_++ = static_cast<UByte>(v >> 8);
  }
  void S32(SLong v) {
    // Shifting the unsigned value gives two's complement bytes: -2 is written as FE FF FF FF.
    const auto u = static_cast<ULong>(v);
    for (int i = 0; i < 4; ++i) *p_++ = static_cast<UByte>((u >> (8 * i)) & 0xff);
  }

 private:
  UByte* p_;
};

}  // namespace

// The fields take 41 bytes, read without padding in the order WriteTransientPacketRecord writes
// them. Decoding only: the ranges are left to IsValidTransientPacketRecord. The caller's record is
// untouched when the answer is false, and bytes after the record are ignored.
bool ReadTransientPacketRecord(const UByte* bytes, size_t size, TransientPacketRecord& record) {
  if (bytes == nullptr || size < TRANSIENT_RECORD_BYTES) return false;
  ByteReader in(bytes);
  TransientPacketRecord r;
  r.uid = in.U16();
  r.shape = in.U16();
  r.life = in.S32();
  r.code = in.U8();
  r.position.X = in.S32();
  r.position.Y = in.S32();
  r.position.Z = in.S32();
  r.hdg = in.U16();
  r.pitch = in.U16();
  r.vel_x = in.S32();
  r.vel_y = in.S32();
  r.vel_z = in.S32();
  r.trail = in.U8();
  r.packed = in.U16();
  r.flags = in.U8();
  record = r;
  return true;
}

// The order and widths must match the reader field by field; a field moved on one side alone would
// shift all that follow it. The array reference makes the compiler hold the caller to the right
// buffer size.
void WriteTransientPacketRecord(const TransientPacketRecord& r,
                                UByte (&bytes)[TRANSIENT_RECORD_BYTES]) {
  ByteWriter out(bytes);
  out.U16(r.uid);
  out.U16(r.shape);
  out.S32(r.life);
  out.U8(r.code);
  out.S32(r.position.X);
  out.S32(r.position.Y);
  out.S32(r.position.Z);
  out.U16(r.hdg);
  out.U16(r.pitch);
  out.S32(r.vel_x);
  out.S32(r.vel_y);
  out.S32(r.vel_z);
  out.U8(r.trail);
  out.U16(r.packed);
  out.U8(r.flags);
}

// Shape 0 is refused here because NewTransient would report it as a fatal error.
bool IsValidTransientPacketRecord(const TransientPacketRecord& r, SLong members) {
  return r.uid < TRANSIENT_UID_LIMIT && r.shape >= 1 && r.shape <= TRANSIENT_MAX_SHAPE &&
         r.code < TRANSIENT_CODE_LIMIT && r.trail < TRAIL_SLOT_LIMIT && members >= 0 &&
         members <= TRANSIENT_MAX_MEMBERS;
}

bool LaunchFromPacket(const TransientPacketRecord& record, SLong members) {
  // A record out of bounds is dropped whole: nothing of it reaches the world.
  if (!IsValidTransientPacketRecord(record, members)) return false;
  // UID 0 stands for no launcher; the item is then made without one, and its position comes from
  // the record in either case.
  item* launcher = record.uid != 0 ? SafeItemFromUID(static_cast<UniqueID>(record.uid)) : nullptr;
  TransientItem* t = NewTransient(launcher, record.shape, record.life, record.code, false);
  if (t == nullptr) return true;
  t->World = record.position;
  t->hdg = static_cast<Angles>(record.hdg);
  t->pitch = static_cast<Angles>(record.pitch);
  t->vel_x = record.vel_x;
  t->vel_y = record.vel_y;
  t->vel_z = record.vel_z;
  t->SetFlag(TRANS_KEPT, true);
  if (record.trail != 0) {
    PutByteAt(*t, kPacketTrailByte, record.trail);
    // A trail's phase is counted from its remaining life: a life of 20 gives phase 30.
    t->phase = static_cast<UWord>(50 - record.life);
  } else {
    // The phase is the upper nine bits of the packed word: 0x0500 gives 10.
    t->phase = static_cast<UWord>(record.packed >> 7);
    // Bits 1 to 6 of the flags hold the person and bit 0 the dead time: 0x0B means person 5 with
    // the dead time set. Person 0 means none, and the block keeps its allocated state.
    const UByte person = static_cast<UByte>((record.flags >> 1) & 0x3f);
    if (person != 0) {
      PutByteAt(*t, kPersonState, kPersonStart);
      PutWordAt(*t, kPersonWord3, -1);
      PutWordAt(*t, kPersonWord1, person);
    }
  }
  t->SetDeadTime(record.flags & 1);
  bool read = true;
  // A failed read of the members is passed on to the caller, yet the item still goes into the
  // world, as it is already on the transient list.
  if (members >= 1) read = GetEngine3dHooks().readReplayGroupMembers(t, members);
  Transient_Manager.AddTransientToWorld(t, nullptr);
  return read;
}

TransientItem* LaunchTrailHolder(const Coords3D& point, const ReplayTrailRecord& record,
                                 SLong trail) {
  // The trail is named by its slot; the scratch slot and slots beyond the table name none.
  if (trail < 1 || trail >= TRAIL_SLOT_LIMIT) return nullptr;
  TransientItem* t =
      NewTransient(nullptr, trail_holder_anim::HOLDER_SHAPE, record.life, MOBILE_STATIONARY, false);
  if (t == nullptr) return nullptr;
  t->World = point;
  // A holder names its trail by the SLOT word below, so HANDLE is -1 here; a carrier made by
  // LaunchTrailCarrier has the negated handle in its block instead.
  PutWordAt(*t, trail_holder_anim::HANDLE, -1);
  PutWordAt(*t, trail_holder_anim::SECOND, -1);
  PutByteAt(*t, trail_holder_anim::STATE, trail_holder_anim::HOLDER_STATE);
  PutByteAt(*t, trail_holder_anim::FLAGS, record.flags);
  PutLongAt(*t, trail_holder_anim::LENGTH, record.length);
  PutWordAt(*t, trail_holder_anim::SLOT, trail);
  PutLongAt(*t, trail_holder_anim::TIME, record.time);
  PutByteAt(*t, trail_holder_anim::COUNT, record.count);
  Transient_Manager.RegisterTrailHolder(t);
  Transient_Manager.CountTrailHolder();
  Transient_Manager.AddTransientToWorld(t, nullptr);
  return t;
}

// Makes a stationary item at the given point that takes over a trail by its handle. Null means no
// carrier was made, and the trail is then still the caller's to deal with.
TransientItem* LaunchTrailCarrier(item* it, SLong x, SLong y, SLong z, SLong handle, SLong life,
                                  ShapeNum shape) {
  if (it == nullptr) return nullptr;
  // Room is made before the new item exists. The eviction runs only when all holder places are
  // taken, and if it fails nothing has been created that would need undoing.
  if (Transient_Manager.TrailHolders() >= TransientManager::TRAIL_HOLDER_SLOTS &&
      !Transient_Manager.EvictOldestTrailHolder(it)) {
    return nullptr;
  }
  TransientItem* t = NewTransient(it, shape, life, MOBILE_STATIONARY, false);
  if (t == nullptr) return nullptr;
  // A transient launcher may be freed before the carrier, so no pointer to it is kept.
  if (IsTransient(it)) t->launcher = nullptr;
  t->World = Coords3D{x, y, z};
  // The handle is stored negated: 7 goes in as -7, and whoever reads the word must turn the sign
  // back.
  PutWordAt(*t, kHolderHandle, -handle);
  PutWordAt(*t, kHolderSecond, -1);
  PutByteAt(*t, kHolderState, trail_holder_anim::HOLDER_STATE);
  Transient_Manager.CountTrailHolder();
  Transient_Manager.AddTransientToWorld(t, nullptr);
  return t;
}

// Moves one part from one block to another: afterwards the target shows that part alone of its
// range, and the source shows it no longer. The two must be different blocks, since in a single
// one the clearing would wipe the state before it is copied.
void MovePartState(ShapeNum shape, const AnimDataPtr& from, const AnimDataPtr& to, SLong partByte) {
  if (from.IsNull() || to.IsNull()) return;
  const Engine3dHooks& engine = GetEngine3dHooks();
  const ShapeHeader* header = engine.getShapeData(shape);
  const SLong size = engine.shapeAnimSize(shape);
  SLong first = partByte;
  SLong last = partByte;
  // The range to clear comes from the shape's damage bytes if it has them, else from the aircraft
  // layout, else it is the one byte. At least five parts are taken: damage bytes from 10 with 3
  // parts clear 10 to 14.
  if (header->damageBytes != 0) {
    first = header->damageBytes;
    last = first + std::max<SLong>(header->partCount, 5) - 1;
  } else if (header->AnimType == 1) {
    first = kAircraftFirstPart;
    last = kAircraftLastPart;
  }
  // Both blocks are of the shape's size (or an aircraft's): stay inside the smaller.
  const SLong limit = header->AnimType == 1 ? std::max<SLong>(size, kAircraftLastPart + 1) : size;
  // Tested while still signed, because a negative index would turn into a huge one in the cast
  // below.
  if (partByte < 0 || partByte >= limit) return;
  const auto at = static_cast<size_t>(partByte);
  // Both blocks must hold the byte before either is changed; otherwise the part could vanish from
  // one without appearing in the other.
  if (!from.Holds(at) || !to.Holds(at)) return;
  // The clearing covers the moved byte too, so it has to come before the copy.
  for (SLong i = std::max<SLong>(first, 0); i <= last && i < limit; ++i) {
    if (to.Holds(static_cast<size_t>(i))) *to.At(static_cast<size_t>(i)) = kPartAbsent;
  }
  *to.At(at) = *from.At(at);
  *from.At(at) = kPartAbsent;
}
