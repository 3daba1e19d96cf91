/*
 * Turns aircraft, ground mobiles and groups into little-endian byte records and back, singly or
 * for the whole world. Each fill function and its apply twin share the same offsets, and the write
 * and read functions string those records together with the model data that follows. The stream
 * does not name its items, so both ends must walk the same items in the same order. Pointers
 * travel as UIDs and are looked up again on arrival. The aircraft record takes the player's AI
 * state from a ghost aircraft and gives it back there; settle brings the two into line and makes
 * matching resets on both ends.
 */
#include "net/snapshot_records.h"

#include <bit>
#include <cstring>

#include "sim/ground/ground_movement.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/unique_id.h"
#include "world/world_sectors.h"

namespace snapshot {

namespace {

using model_state::ByteReader;
using model_state::ByteWriter;

// Six bits hold the codes 0 to 63, so kAutoCombat is the largest that survives the mask; 64 would
// come back as 0.
constexpr UByte kMoveCodeMask = 0x3f;
constexpr int kAutoFollowTheLeader = 7;
constexpr int kAutoCombat = 63;

// The null test matters while there is no player's aircraft: PlayerSeenAC is then null too and
// would match a null argument.
bool IsPlayer(const AirStruc* aircraft) {
  return aircraft != nullptr && aircraft == Persons2::PlayerSeenAC;
}

AirStruc* Ghost() {
  return Persons2::PlayerGhostAC;
}

// The player's aircraft is replaced by its ghost where the others see the ghost.
item* GhostFor(item* it) {
  // With no ghost the link stays on the aircraft itself instead of turning null.
  if (it != nullptr && it == Persons2::PlayerSeenAC && Ghost() != nullptr) return Ghost();
  return it;
}

// UID 0 stands for "no item"; ItemOfLink turns it back into a null pointer.
UWord LinkOf(const item* it) {
  return it != nullptr ? it->UID() : UWord{0};
}

// Only the low 14 bits of a link are used, so the lookup is asked for 1 to 16383 and a received
// 0x4000 counts as no item.
item* ItemOfLink(UWord uid) {
  uid &= 0x3fff;
  return uid == 0 ? nullptr : ItemFromUID(uid);
}

// The exact size class is tested before the downcast, so a link to any other kind of item gives
// null. With ghost set, a link to the player's aircraft ends at its ghost.
AirStruc* AircraftOfLink(UWord uid, bool ghost) {
  item* it = ItemOfLink(uid);
  if (it == nullptr || it->Status.size != AIRSTRUCSIZE) return nullptr;
  return static_cast<AirStruc*>(ghost ? GhostFor(it) : it);
}

// Any size class from FORMATIONSIZE up passes, because leader and follower may be of a larger
// class than a plain formation item. Here the size is tested after the change to the ghost.
FormationItem* FormationOfLink(UWord uid) {
  item* it = GhostFor(ItemOfLink(uid));
  if (it == nullptr || it->Status.size < FORMATIONSIZE) return nullptr;
  return static_cast<FormationItem*>(it);
}

// Written byte by byte, so the order does not depend on the machine and odd offsets such as 19 or
// 135 need no alignment. Bits above the low 16 are dropped.
void PutU16(UByte* p, uint32_t v) {
  p[0] = static_cast<UByte>(v);
  p[1] = static_cast<UByte>(v >> 8);
}
void PutU32(UByte* p, uint32_t v) {
  PutU16(p, v);
  PutU16(p + 2, v >> 16);
}
uint32_t GetU16(const UByte* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}
uint32_t GetU32(const UByte* p) {
  return GetU16(p) | GetU16(p + 2) << 16;
}
// Signed values are stored as two's complement: -2 is written as FE FF, read as 0xFFFE, and the
// cast makes it -2 again.
SWord GetS16(const UByte* p) {
  return static_cast<SWord>(GetU16(p));
}
SLong GetS32(const UByte* p) {
  return static_cast<SLong>(GetU32(p));
}

// The status word less its size class, which a record never changes.
constexpr UWord kSizeClassBits = 0x1f << 3;

// The caller must take the old sector before it changes the position, since the item has to be
// removed from the list it is still in. An item that stayed in its sector is not touched.
void MoveToNewSector(item& it, UWord before) {
  const UWord after = SectorOfItem(&it);
  if (after == before) return;
  RemoveFromSector(&it, before);
  AddToSector(&it);
}

// The player's ghost receives what the others see of the aircraft.
void CopyPositionToGhost(const AirStruc& from, AirStruc& ghost) {
  // The status word also holds the size class, which tells the code what type an item may be cast
  // to. The ghost's own class is therefore saved and put back around the copy.
  const auto size = ghost.Status.size;
  ghost.Status = from.Status;
  ghost.Status.size = size;
  ghost.World = from.World;
  ghost.hdg = from.hdg;
  ghost.pitch = from.pitch;
  ghost.roll = from.roll;
  ghost.vel_ = from.vel_;
  ghost.SetMoveCode(from.MoveCode());
  ghost.waypoint = from.waypoint;
}

// The whole AI block is copied, and only the squadron byte remains the aircraft's own. Nothing
// happens when either aircraft is missing or both are the same object.
void CopyGhostAiOverPlayer() {
  AirStruc* seen = Persons2::PlayerSeenAC;
  AirStruc* ghost = Ghost();
  if (seen == nullptr || ghost == nullptr || seen == ghost) return;
  const UByte squadron = seen->ai.squadronbyte;
  seen->ai = ghost->ai;
  seen->ai.squadronbyte = squadron;
}

// None of these values is in the record. Writer and reader both clear them when settling, so both
// go on from the same zeros; hdghistory[2] is cleared only for UIDs below kKeepSecondResetUID.
void ResetAfterRecord(AirStruc& aircraft) {
  aircraft.ai.pitchhistory[2] = 0;
  if (aircraft.UID() < kKeepSecondResetUID) aircraft.ai.hdghistory[2] = 0;
  aircraft.ai.rendezvoustime = 0;
  aircraft.ai.rendezvousspeed = 0;
}

// The aircraft's and the ghost's share of the record (offsets 2..63 and bits 0..1 of 0).
void FillAiPart(const AirStruc& a, UByte* out) {
  // Assigns the whole byte, so the caller must add its own bits to byte 0 afterwards. Byte 1 is
  // not written here.
  out[0] = static_cast<UByte>((a.ai.simpleacm ? 1 : 0) | (a.ai.inarea ? 2 : 0));
  PutU16(out + 2, LinkOf(a.HomeBase()));
  PutU16(out + 4, LinkOf(a.ai.unfriendly));
  for (int i = 0; i < 4; ++i) PutU16(out + 6 + 2 * i, LinkOf(a.ai.spotted[static_cast<size_t>(i)]));
  PutU16(out + 14, LinkOf(a.fly.expandedsag));
  PutU16(out + 16, LinkOf(a.ai.attacker));
  out[18] = a.ai.manoeuvre;
  PutU16(out + 19, static_cast<UWord>(a.fly.numinsag));
  out[21] = a.ai.ManStep;
  out[22] = a.ai.decisionflags;
  out[23] = a.ai.morale;
  PutU16(out + 24, static_cast<UWord>(a.ai.pitchhistory[0]));
  PutU16(out + 26, static_cast<UWord>(a.ai.pitchhistory[1]));
  PutU16(out + 28, static_cast<UWord>(a.ai.desiredroll));
  PutU16(out + 30, static_cast<UWord>(a.ai.desiredpitch));
  PutU16(out + 32, static_cast<UWord>(a.ai.desiredhdg));
  PutU16(out + 34, a.ai.crashheading);
  PutU16(out + 36, static_cast<UWord>(a.ai.hdghistory[0]));
  PutU16(out + 38, static_cast<UWord>(a.ai.hdghistory[1]));
  PutU32(out + 40, static_cast<uint32_t>(a.ai.desiredalt));
  PutU32(out + 44, static_cast<uint32_t>(a.ai.timing));
  PutU32(out + 48, static_cast<uint32_t>(a.ai.stragglerstep));
  PutU32(out + 52, static_cast<uint32_t>(a.ai.aistate));
  PutU32(out + 56, static_cast<uint32_t>(a.ai.followscore));
  PutU32(out + 60, static_cast<uint32_t>(a.ai.lastmanoeuvre));
}

// Mirrors FillAiPart offset by offset; a change to one needs the same change in the other. Narrow
// fields are masked, so manoeuvre comes back as 0 to 127 and ManStep as 0 to 31, whatever the byte
// holds.
void ApplyAiPart(AirStruc& a, const UByte* in) {
  a.ai.simpleacm = in[0] & 1;
  a.ai.inarea = (in[0] >> 1) & 1;
  a.ai.homebase = ItemOfLink(static_cast<UWord>(GetU16(in + 2)));
  a.ai.unfriendly = GhostFor(ItemOfLink(static_cast<UWord>(GetU16(in + 4))));
  // Unlike unfriendly and attacker, the spotted links are not turned to the ghost: they may point
  // at the player's aircraft itself.
  for (int i = 0; i < 4; ++i) {
    a.ai.spotted[static_cast<size_t>(i)] = ItemOfLink(static_cast<UWord>(GetU16(in + 6 + 2 * i)));
  }
  a.fly.expandedsag = AircraftOfLink(static_cast<UWord>(GetU16(in + 14)), true);
  a.ai.attacker = GhostFor(ItemOfLink(static_cast<UWord>(GetU16(in + 16))));
  a.ai.manoeuvre = in[18] & 0x7f;
  a.fly.numinsag = GetS16(in + 19);
  a.ai.ManStep = in[21] & 0x1f;
  a.ai.decisionflags = in[22];
  a.ai.morale = in[23];
  a.ai.pitchhistory[0] = GetS16(in + 24);
  a.ai.pitchhistory[1] = GetS16(in + 26);
  a.ai.desiredroll = GetS16(in + 28);
  a.ai.desiredpitch = GetS16(in + 30);
  a.ai.desiredhdg = GetS16(in + 32);
  a.ai.crashheading = static_cast<UWord>(GetU16(in + 34));
  a.ai.hdghistory[0] = GetS16(in + 36);
  a.ai.hdghistory[1] = GetS16(in + 38);
  a.ai.desiredalt = GetS32(in + 40);
  a.ai.timing = GetS32(in + 44);
  a.ai.stragglerstep = GetS32(in + 48);
  a.ai.aistate = GetS32(in + 52);
  a.ai.followscore = GetS32(in + 56);
  a.ai.lastmanoeuvre = GetS32(in + 60);
}

// Returns a reference so that one mapping serves both directions: the fill reads through it and
// the apply assigns through it. Any index other than 0, 1 or 2 selects currentB.
SLong& LoadValue(StoresAccumulator& acc, int which) {
  switch (which) {
    case 0:
      return acc.initialA;
    case 1:
      return acc.initialB;
    case 2:
      return acc.currentA;
    default:
      return acc.currentB;
  }
}

}  // namespace

void FillPositionRecord(MobileItem& it, PositionRecord& out, bool settle) {
  // Zeroing first gives the bytes that are not filled below a fixed value. For items smaller than
  // a formation, offsets 34 to 39 stay 0.
  std::memset(out, 0, sizeof out);
  // Without settling, the player's aircraft is written where its ghost is: the ghost is what a
  // recording's frames move, and the reader puts it there.
  const MobileItem* where = &it;
  if (it.Status.size == AIRSTRUCSIZE) {
    auto& aircraft = static_cast<AirStruc&>(it);
    if (IsPlayer(&aircraft) && Ghost() != nullptr && Ghost() != &aircraft) {
      if (settle) {
        // After this copy the ghost stands where the aircraft does, so the record can be taken
        // from the aircraft itself.
        CopyPositionToGhost(aircraft, *Ghost());
      } else {
        where = Ghost();
      }
    }
  }
  PutU32(out + 0, static_cast<uint32_t>(where->World.X));
  PutU32(out + 4, static_cast<uint32_t>(where->World.Y));
  PutU32(out + 8, static_cast<uint32_t>(where->World.Z));
  // Status, shape, waypoint and move code come from the item itself even when position, angles and
  // speed come from the ghost.
  PutU16(out + 12, it.Status.Word());
  PutU32(out + 14, it.shape);
  PutU16(out + 18, static_cast<UWord>(where->hdg));
  PutU16(out + 20, static_cast<UWord>(where->pitch));
  PutU16(out + 22, static_cast<UWord>(where->roll));
  PutU32(out + 24, static_cast<uint32_t>(where->vel_));
  PutU16(out + 28, LinkOf(it.waypoint));
  PutU32(out + 30, it.MoveCode());
  if (it.Status.size >= FORMATIONSIZE) {
    const auto& f = static_cast<const FormationItem&>(it);
    PutU16(out + 34, LinkOf(f.leader));
    PutU16(out + 36, LinkOf(f.follower));
    PutU16(out + 38, f.manoeuvretime);
  }
}

// Changes the position but not the sector lists. A caller that needs them kept right takes the
// sector before this call and passes it to MoveToNewSector afterwards.
void ApplyPositionRecord(MobileItem& it, const PositionRecord& in) {
  it.World = {GetS32(in + 0), GetS32(in + 4), GetS32(in + 8)};
  const auto size = it.Status.size;
  // The received size class is masked out and the item's own put back, because the casts below
  // depend on it. A record can therefore not turn a small item into an aircraft.
  it.Status = std::bit_cast<ItemStatus>(static_cast<UWord>(GetU16(in + 12) & ~kSizeClassBits));
  it.Status.size = size;
  it.shape = static_cast<ShapeNum>(GetU32(in + 14));
  it.hdg = static_cast<Angles>(GetU16(in + 18));
  it.pitch = static_cast<Angles>(GetU16(in + 20));
  it.roll = static_cast<Angles>(GetU16(in + 22));
  it.vel_ = GetS32(in + 24);
  it.waypoint = ItemOfLink(static_cast<UWord>(GetU16(in + 28)));
  it.SetMoveCode(static_cast<int>(GetU32(in + 30) & kMoveCodeMask));
  if (it.Status.size >= FORMATIONSIZE) {
    auto& f = static_cast<FormationItem&>(it);
    f.leader = FormationOfLink(static_cast<UWord>(GetU16(in + 34)));
    f.follower = FormationOfLink(static_cast<UWord>(GetU16(in + 36)));
    f.manoeuvretime = static_cast<UWord>(GetU16(in + 38));
  }
  if (it.Status.size == AIRSTRUCSIZE) {
    auto& aircraft = static_cast<AirStruc&>(it);
    if (IsPlayer(&aircraft) && Ghost() != nullptr && Ghost() != &aircraft) {
      // Done last, so that the ghost receives the status, waypoint and move code that were just
      // read as well as the position.
      CopyPositionToGhost(aircraft, *Ghost());
    }
  }
}

void FillPlayerFlightRecord(const AirStruc& seen, UByte (&out)[kPlayerFlightBytes]) {
  std::memset(out, 0, sizeof out);
  PutU32(out + 0, static_cast<uint32_t>(seen.World.X));
  PutU32(out + 4, static_cast<uint32_t>(seen.World.Y));
  PutU32(out + 8, static_cast<uint32_t>(seen.World.Z));
  PutU16(out + 12, static_cast<UWord>(seen.hdg));
  PutU16(out + 14, static_cast<UWord>(seen.pitch));
  PutU16(out + 16, static_cast<UWord>(seen.roll));
  PutU32(out + 18, static_cast<uint32_t>(seen.vel_));
  // The AI part follows the 22 position bytes, so its offset 2 is offset 24 here. It is read from
  // the aircraft passed in, without the change to the ghost that FillAircraftRecord makes.
  FillAiPart(seen, out + 22);
}

void ApplyPlayerFlightRecord(AirStruc& seen, const UByte (&in)[kPlayerFlightBytes]) {
  // Must be read before World is overwritten; MoveToNewSector needs the sector whose list still
  // holds the aircraft.
  const UWord before = SectorOfItem(&seen);
  seen.World = {GetS32(in + 0), GetS32(in + 4), GetS32(in + 8)};
  seen.hdg = static_cast<Angles>(GetU16(in + 12));
  seen.pitch = static_cast<Angles>(GetU16(in + 14));
  seen.roll = static_cast<Angles>(GetU16(in + 16));
  seen.vel_ = GetS32(in + 18);
  ApplyAiPart(seen, in + 22);
  MoveToNewSector(seen, before);
}

void FillAircraftRecord(AirStruc& a, AircraftRecord& out, bool settle) {
  std::memset(out, 0, sizeof out);
  // Only the AI part comes from the ghost. Weapons, stores, fuel and controls below are read from
  // the aircraft itself.
  const AirStruc& aiSource = IsPlayer(&a) && Ghost() != nullptr ? *Ghost() : a;
  FillAiPart(aiSource, out);
  // Must follow FillAiPart: the record and the aircraft then carry the same ghost state.
  if (settle) CopyGhostAiOverPlayer();
  const UWord form = a.formationword;
  // Packs the formation word into spare bits: bit 0 goes to bit 3 here, bits 14 and 15 to bits 4
  // and 5, bits 2 to 5 to byte 1, and bits 8 to 13 to byte 174. For 0xC005 this byte gains 0x38
  // and byte 1 gains 4. Bits 1, 6 and 7 are not carried and come back as 0.
  out[0] |= static_cast<UByte>((form & 1) << 3 | ((form >> 14) & 3) << 4 | (a.weap.flags & 3) << 6);
  out[1] = static_cast<UByte>(((a.weap.flags >> 2) & 1) | (a.weap.Ejected() ? 2 : 0) |
                              ((form >> 2) & 0x0f) << 2);
  // The values are grouped by kind and then by side, each four bytes: i = 1 and side = 2 land at
  // 64 + 4 * 5 = 84. The twelve values fill offsets 64 to 111.
  for (int i = 0; i < 4; ++i) {
    for (int side = 0; side < 3; ++side) {
      PutU32(out + 64 + 4 * (3 * i + side),
             static_cast<uint32_t>(LoadValue(a.stores.load[static_cast<size_t>(side)], i)));
    }
  }
  for (int i = 0; i < 4; ++i) {
    PutU32(out + 112 + 4 * i, static_cast<uint32_t>(a.fly.fuel_content[static_cast<size_t>(i)]));
  }
  PutU16(out + 128, a.weap.state2);
  PutU16(out + 130, a.stores.countdown);
  PutU16(out + 132, static_cast<UWord>(a.weap.scaledrate));
  out[134] = a.fly.manoeuvrecontrol;
  PutU16(out + 135, LinkOf(a.fly.nextflight));
  PutU16(out + 137, LinkOf(a.fly.leadflight));
  PutU16(out + 139, static_cast<UWord>(a.fly.enginespeed));
  PutU16(out + 141, static_cast<UWord>(a.fly.thrustpercent));
  PutU16(out + 143, LinkOf(a.fly.route));
  PutU32(out + 145, std::bit_cast<uint32_t>(a.fly.lastheight));
  PutU16(out + 149, static_cast<UWord>(a.fly.aileron));
  PutU16(out + 151, static_cast<UWord>(a.fly.elevator));
  PutU16(out + 153, static_cast<UWord>(a.fly.rudder));
  // The double is carried bit for bit as two 32-bit halves, low half first, so no rounding can
  // make the two ends differ.
  const uint64_t turn = std::bit_cast<uint64_t>(a.fly.turnstep);
  PutU32(out + 155, static_cast<uint32_t>(turn));
  PutU32(out + 159, static_cast<uint32_t>(turn >> 32));
  for (int i = 0; i < 4; ++i) out[163 + i] = a.fly.use_this_tank[static_cast<size_t>(i)];
  PutU16(out + 167, a.airbaseword);
  // Only the upper five bits travel; the lower three remain each machine's own. From 0xAD the
  // record holds 0x15, and a receiver whose low bits are 2 ends with 0xAA.
  out[169] = static_cast<UByte>(a.weap.state1 >> 3);
  PutU16(out + 170, a.formation);
  PutU16(out + 172, a.formpos);
  out[174] = static_cast<UByte>((form >> 8) & 0x3f);
  PutU16(out + 175, static_cast<UWord>(a.fly.enginespeed2));
  PutU16(out + 177, a.fly.pModel != nullptr ? a.UID() : UWord{0});
  // Comes last because it changes the aircraft; the record already holds the values from before
  // the reset.
  if (settle) ResetAfterRecord(a);
}

void ApplyAircraftRecord(AirStruc& a, const AircraftRecord& in, bool settle) {
  AirStruc& aiTarget = IsPlayer(&a) && Ghost() != nullptr ? *Ghost() : a;
  // For the player's aircraft the AI part lands in the ghost. Only a settled read then copies it
  // over the aircraft, so this must come before CopyGhostAiOverPlayer.
  ApplyAiPart(aiTarget, in);
  if (settle) CopyGhostAiOverPlayer();
  // The formation word's fields come back only as far as the record keeps them.
  UWord form = 0;
  form |= (in[0] >> 3) & 1;
  form |= static_cast<UWord>(((in[1] >> 2) & 0x0f) << 2);
  form |= static_cast<UWord>((in[174] & 0x3f) << 8);
  form |= static_cast<UWord>(((in[0] >> 4) & 3) << 14);
  a.formationword = form;
  UByte flags = static_cast<UByte>((in[0] >> 6) & 3);
  flags |= static_cast<UByte>((in[1] & 1) << 2);
  a.weap.flags = flags;
  a.weap.SetEjected((in[1] & 2) != 0);
  for (int i = 0; i < 4; ++i) {
    for (int side = 0; side < 3; ++side) {
      LoadValue(a.stores.load[static_cast<size_t>(side)], i) = GetS32(in + 64 + 4 * (3 * i + side));
    }
  }
  for (int i = 0; i < 4; ++i) a.fly.fuel_content[static_cast<size_t>(i)] = GetS32(in + 112 + 4 * i);
  a.weap.state2 = static_cast<UByte>(GetU16(in + 128));
  a.stores.countdown = static_cast<UWord>(GetU16(in + 130));
  a.weap.scaledrate = GetS16(in + 132);
  a.fly.manoeuvrecontrol = in[134];
  // Links to other flights go to the ghost when they name the player's aircraft, as expandedsag
  // does in ApplyAiPart.
  a.fly.nextflight = AircraftOfLink(static_cast<UWord>(GetU16(in + 135)), true);
  a.fly.leadflight = AircraftOfLink(static_cast<UWord>(GetU16(in + 137)), true);
  a.fly.enginespeed = GetS16(in + 139);
  a.fly.thrustpercent = GetS16(in + 141);
  a.fly.route = ItemOfLink(static_cast<UWord>(GetU16(in + 143)));
  a.fly.lastheight = std::bit_cast<float>(GetU32(in + 145));
  a.fly.aileron = GetS16(in + 149);
  a.fly.elevator = GetS16(in + 151);
  a.fly.rudder = GetS16(in + 153);
  const uint64_t turn = GetU32(in + 155) | static_cast<uint64_t>(GetU32(in + 159)) << 32;
  a.fly.turnstep = std::bit_cast<double>(turn);
  for (int i = 0; i < 4; ++i) a.fly.use_this_tank[static_cast<size_t>(i)] = in[163 + i];
  a.airbaseword = static_cast<UWord>(GetU16(in + 167));
  a.weap.state1 = static_cast<UByte>((a.weap.state1 & 0x07) | (in[169] & 0x1f) << 3);
  a.formation = static_cast<UByte>(GetU16(in + 170));
  a.formpos = static_cast<UWord>(GetU16(in + 172));
  a.fly.enginespeed2 = GetS16(in + 175);
  // Offset 177 names the model's owner, which is the aircraft itself: nothing to restore.
  if (settle) ResetAfterRecord(a);
}

void FillLinkRecord(const AirStruc& a, UByte (&out)[kLinkRecordBytes]) {
  PutU16(out, LinkOf(a.fly.expandedsag));
  PutU16(out + 2, static_cast<UWord>(a.fly.numinsag));
}

void ApplyLinkRecord(AirStruc& a, const UByte (&in)[kLinkRecordBytes]) {
  a.fly.expandedsag = AircraftOfLink(static_cast<UWord>(GetU16(in)), true);
  a.fly.numinsag = GetS16(in + 2);
}

// A dead aircraft never uses the full model. Otherwise code 7 always does, and code 63 does unless
// simpleacm is set; code 10, for example, does not.
bool FliesFullModel(bool dead, int movecode, bool simpleacm) {
  if (dead) return false;
  return (movecode == kAutoCombat && !simpleacm) || movecode == kAutoFollowTheLeader;
}

namespace {

// Writer, reader and sizer decide on the values the records carry (the reader has just applied
// them): for the player's aircraft `ai.simpleacm` is its ghost's, which an unsettled write has
// not copied over the aircraft's own.
bool FullModelOfRecords(const UByte* rec, const UByte* pos) {
  // Offset 12 of the position record is the status word, whose top bit marks the item as dead.
  const bool dead = (GetU16(pos + 12) & 0x8000) != 0;
  const int movecode = static_cast<int>(GetU32(pos + 30) & kMoveCodeMask);
  return FliesFullModel(dead, movecode, (rec[0] & 1) != 0);
}

// The aircraft record comes first, then the position record. Callers apply neither until this
// returns true, so a message that ends too early leaves the item as it was.
bool ReadRecords(ByteReader& in, AircraftRecord& rec, PositionRecord& pos) {
  for (UByte& b : rec) b = static_cast<UByte>(in.U8());
  for (UByte& b : pos) b = static_cast<UByte>(in.U8());
  return !in.Failed();
}

}  // namespace

// Writes the two records, the devices, the timer if wanted, and then either one model value or the
// full model. The player's aircraft gets no timer and no full model, so in the full case nothing
// follows its devices. ReadAircraftState and AircraftStateBytes repeat these conditions and must
// change with them.
bool WriteAircraftState(AirStruc& a, std::vector<UByte>& out, bool withTimer, bool settle) {
  ByteWriter w(out);
  AircraftRecord rec;
  PositionRecord pos;
  FillAircraftRecord(a, rec, settle);
  FillPositionRecord(a, pos, settle);
  out.insert(out.end(), std::begin(rec), std::end(rec));
  out.insert(out.end(), std::begin(pos), std::end(pos));
  if (settle) {
    // ReadAircraftState makes the same two updates after applying the records, so both ends derive
    // them at the same stage.
    a.fly.cpitch = static_cast<UWord>(a.pitch);
    a.CalcVelXYZ();
  }
  Model* model = a.fly.pModel;
  const bool player = IsPlayer(&a);
  if (model != nullptr) model_state::WriteDevices(*model, w);
  if (withTimer && !player && model != nullptr)
    w.U16(static_cast<UWord>(model_state::ModelTimer(*model)));
  if (!FullModelOfRecords(rec, pos)) {
    // Written even without a model, as 0, because the reader takes these four bytes whenever the
    // records do not call for the full model.
    w.U32(static_cast<uint32_t>(model != nullptr ? model_state::ModelValue(*model) : 0));
    if (settle && !player && model != nullptr) model->FirstCycle = 1;
  } else if (!player && model != nullptr) {
    model_state::WriteFullModel(*model, w);
  }
  if (settle && model != nullptr) model_state::ResetAfterTransfer(*model, a, player);
  return true;
}

bool ReadAircraftState(AirStruc& a, ByteReader& in, bool scanning, bool withTimer, bool settle) {
  AircraftRecord rec;
  PositionRecord pos;
  if (!ReadRecords(in, rec, pos)) return false;
  // Taken before the records are applied, while the position is still the old one.
  const UWord sectorBefore = SectorOfItem(&a);
  ApplyAircraftRecord(a, rec, settle);
  ApplyPositionRecord(a, pos);
  if (settle) {
    a.fly.cpitch = static_cast<UWord>(a.pitch);
    a.CalcVelXYZ();
  }
  Model* model = a.fly.pModel;
  const bool player = IsPlayer(&a);
  if (model != nullptr && !model_state::ReadDevices(*model, in, scanning)) return false;
  if (withTimer && !player && model != nullptr) {
    const SWord timer = in.S16();
    if (in.Failed()) return false;
    // The timer's bytes are consumed in any case, so the cursor stays in step; scanning only keeps
    // the model from being changed.
    if (!scanning) model_state::ApplyModelTimer(*model, timer);
  }
  // Tests the numinsag now in the aircraft, after the records were applied: only an aircraft with
  // 0 there is moved between sector lists.
  if (a.fly.numinsag == 0) MoveToNewSector(a, sectorBefore);
  if (!FullModelOfRecords(rec, pos)) {
    const SLong value = in.S32();
    if (in.Failed()) return false;
    if (model != nullptr && !scanning) {
      model_state::ApplyModelValue(*model, value);
      if (settle && !player) model->FirstCycle = 1;
    }
  } else if (!player && model != nullptr) {
    if (!model_state::ReadFullModel(*model, in, scanning)) return false;
  }
  if (settle && !scanning && model != nullptr) model_state::ResetAfterTransfer(*model, a, player);
  return !in.Failed();
}

// Works out how long a state must be from its two leading records and this machine's own model,
// whose lists give the counts. Returns 0 when the data is null or too short for the records. The
// result is not limited by size, so it can be larger than what is there.
size_t AircraftStateBytes(const AirStruc& a, const UByte* data, size_t size, bool withTimer) {
  if (data == nullptr || size < kAircraftRecordBytes + kPositionRecordBytes) return 0;
  const bool full = FullModelOfRecords(data, data + kAircraftRecordBytes);
  const Model* model = a.fly.pModel;
  const bool player = IsPlayer(&a);
  size_t bytes = kAircraftRecordBytes + kPositionRecordBytes;
  model_state::ListCounts counts;
  if (model != nullptr) counts = model_state::CountLists(*model);
  bytes += model_state::kDeviceRecordBytes * counts.devices;
  if (withTimer && !player && model != nullptr) bytes += model_state::kModelTimerBytes;
  if (!full) {
    bytes += model_state::kModelValueBytes;
  } else if (!player && model != nullptr) {
    bytes += model_state::FullModelBytes(counts);
  }
  return bytes;
}

void WriteMobileState(MobileItem& mobile, std::vector<UByte>& out, bool settle) {
  PositionRecord pos;
  FillPositionRecord(mobile, pos, settle);
  // Byte by byte: GCC 12 at -O3 misjudges a range insert after a short message head.
  for (UByte b : pos) out.push_back(b);
  // Runs after the record is filled, so it does not affect the bytes just written; the reader's
  // settle step makes the same call.
  if (settle) ground_movement::CalcVelocity(mobile);
}

bool ReadMobileState(MobileItem& mobile, ByteReader& in, bool scanning, bool settle) {
  PositionRecord pos;
  // The whole record is consumed even when scanning, so that the next item starts at the right
  // byte.
  for (UByte& b : pos) b = static_cast<UByte>(in.U8());
  if (in.Failed()) return false;
  if (!scanning) {
    const UWord before = SectorOfItem(&mobile);
    ApplyPositionRecord(mobile, pos);
    MoveToNewSector(mobile, before);
  }
  if (settle) ground_movement::CalcVelocity(mobile);
  return true;
}

// Writes the link record, the aircraft record and the position record, with no model data. Count
// and link are also part of the aircraft record, at offsets 19 and 14.
void WriteGroupState(AirStruc& group, std::vector<UByte>& out, bool settle) {
  UByte link[kLinkRecordBytes];
  AircraftRecord rec;
  PositionRecord pos;
  FillLinkRecord(group, link);
  FillAircraftRecord(group, rec, settle);
  FillPositionRecord(group, pos, settle);
  out.insert(out.end(), std::begin(link), std::end(link));
  out.insert(out.end(), std::begin(rec), std::end(rec));
  out.insert(out.end(), std::begin(pos), std::end(pos));
}

bool ReadGroupState(AirStruc& group, ByteReader& in, bool settle) {
  UByte link[kLinkRecordBytes];
  for (UByte& b : link) b = static_cast<UByte>(in.U8());
  AircraftRecord rec;
  PositionRecord pos;
  if (!ReadRecords(in, rec, pos)) return false;
  const UWord before = SectorOfItem(&group);
  // Applied before the aircraft record, which carries the same two fields. The order must stay, or
  // a different copy of them would have the last word.
  ApplyLinkRecord(group, link);
  ApplyAircraftRecord(group, rec, settle);
  ApplyPositionRecord(group, pos);
  MoveToNewSector(group, before);
  return true;
}

namespace {

template <typename Fn>
void ForEachGroup(Fn fn) {
  // Both end UIDs are included. UIDs without an item, or with an item that is not an aircraft
  // structure, are skipped by writer and reader alike.
  for (UWord uid = kFirstGroupUID; uid <= kLastGroupUID; ++uid) {
    item* it = ItemFromUID(uid);
    if (it != nullptr && it->Status.size == AIRSTRUCSIZE) fn(static_cast<AirStruc&>(*it));
  }
}

}  // namespace

// Aircraft come first, then the other mobiles, then the groups in rising UID order. No count or
// UID separates them, so an item present on one side only would shift everything after it.
void WriteWorldState(std::vector<UByte>& out, bool settle) {
  for (MobileItem* m = MobileItem::ACList; m != nullptr; m = m->nextmobile) {
    if (m->Status.size == AIRSTRUCSIZE) {
      WriteAircraftState(static_cast<AirStruc&>(*m), out, true, settle);
    }
  }
  for (MobileItem* m = MobileItem::MobileList; m != nullptr; m = m->nextmobile) {
    WriteMobileState(*m, out, settle);
  }
  ForEachGroup([&](AirStruc& g) { WriteGroupState(g, out, settle); });
}

// Stops at the first item that fails and returns false; the items read before it keep their new
// state.
bool ReadWorldState(ByteReader& in, bool scanning, bool settle) {
  bool ok = true;
  for (MobileItem* m = MobileItem::ACList; ok && m != nullptr; m = m->nextmobile) {
    if (m->Status.size == AIRSTRUCSIZE) {
      ok = ReadAircraftState(static_cast<AirStruc&>(*m), in, scanning, true, settle);
    }
  }
  for (MobileItem* m = MobileItem::MobileList; ok && m != nullptr; m = m->nextmobile) {
    ok = ReadMobileState(*m, in, scanning, settle);
  }
  ForEachGroup([&](AirStruc& g) {
    // ForEachGroup cannot be left early, so after a failure the remaining groups are visited but
    // nothing more is read.
    if (ok) ok = ReadGroupState(g, in, settle);
  });
  return ok;
}

}  // namespace snapshot
