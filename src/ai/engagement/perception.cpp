/*
 * Spreads the search for enemies over many calls and turns a successful sighting into a report.
 * VisibleAcCheck keeps its place in Art_Int: one call takes the next known aircraft and has
 * FillMemberList and InsertMember list enemy candidates for it, and the calls after that test one
 * candidate apiece. A pair of groups goes through CanBeEye, CanBeTarget and Seen, and the first
 * success goes to Sighting. Seen draws against SightingChance, which multiplies the
 * reference-point, distance and view factors. SightingChance has to call CalcRangeHdgPitch before
 * it reads Intercept(), since that result is shared.
 */
#include "ai/engagement/perception.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ai/decisions/art_int.h"
#include "ai/engagement/combat_events.h"
#include "ai/combat/combat_tests.h"
#include "ai/engagement/engagement.h"
#include "ai/engagement/engagement_support.h"
#include "ai/groups/group_queries.h"
#include "ai/engagement/known_aircraft.h"
#include "ai/engagement/perception_support.h"
#include "ai/common/shared_constants.h"
#include "core/debug_trace.h"
#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/flight_model_record.h"
#include "world/map_grid.h"
#include "world/plane_type_flags.h"
#include "world/sim_thread.h"
#include "world/sound_hooks.h"
#include "world/views_hooks.h"

namespace ai {

namespace {

using namespace perception_detail;

constexpr float kMemberRange2 = 2.25e12f;  // 15 km
// A squared distance cannot be negative, so -1 marks a free slot without clashing with the 0 that
// FillMemberList gives to attackers.
constexpr float kFreeSlot = -1.0f;
// SightingChance holds the square of this as the literal 2.56e10; the two must change together or
// the chance jumps at this range.
constexpr SLong kFullDistanceRange = 160000;  // 1.6 km
constexpr SLong kPlayerAlwaysRange = 250000;  // 2.5 km
constexpr SLong kGroundClearance = 3048;      // 100 ft
constexpr int kOptionCloseMenus = 2;
constexpr UByte kMoveCode52 = 52;
constexpr const char* kSeenFile = "test7.txt";

bool IsDead(const item& it) {
  return it.Status.deaded != 0;
}

bool NoPilot(const AirStruc& ac) {
  return ac.MoveCode() == AUTO_NOPPILOT || ac.MoveCode() == kMoveCode52;
}

// Whether an aircraft may look out for the sweep.
bool CanBeEye(const AirStruc& eye) {
  if (IsDead(eye) || NoPilot(eye) || AircraftDamaged(eye) || engagement_detail::InCombat(eye))
    return false;
  // The eye needs more than one and a half times its minimum speed: with Minvel 100, a speed of
  // 150 still fails and 151 passes.
  if (eye.classtype != nullptr && eye.vel_ <= eye.classtype->Minvel() * 3 / 2) return false;
  if (eye.fly.pModel != nullptr &&
      eye.World.Y - eye.fly.pModel->GroundLevelCache <= kGroundClearance) {
    return false;
  }
  // The player's aircraft looks out only when its rear-gunner lookup gives 24 or 32; a missing
  // class gives 0 and so refuses.
  if (IsPlayerGhostOrSeen(&eye)) {
    const int code = eye.classtype != nullptr ? QavetType(int(eye.classtype->qavet_RearGunner),
                                                          "classtype->qavet_RearGunner")
                                              : 0;
    if (code != 24 && code != 32) return false;
  }
  return true;
}

bool CanBeTarget(AirStruc& eye, AirStruc& target) {
  // The cheap tests come first, because Seen may make several random draws.
  if (IsDead(target) || NoPilot(target)) return false;
  return Seen(eye, target);
}

// The eye reports the sighting: the player's aircraft by radio only, others with the reaction.
void Sighting(AirStruc& eye, AirStruc& target) {
  combat_events::Note(combat_events::Kind::Sighting, eye.UID(), target.UID());
  if (GetCampaignHooks().optionBit(kOptionCloseMenus)) GetViewsHooks().closeMenus();
  if (IsPlayerGhostOrSeen(&eye)) {
    RadioCall call;
    call.script = SightingScript(eye, target);
    call.kind = 95;
    call.caller = &eye;
    call.target = &target;
    call.callee = &eye;
    call.voice = eye.Nationality() == 1 ? 4 : 6;
    GetSoundHooks().queueRadioMessage(call);
    return;
  }
  SightingReaction(&eye, &target);
}

// The group walked by the sweep: a group record stands for its expanded aircraft.
AirStruc* Expanded(AirStruc* ac) {
  // Both fields must be set; a record with a count but no expanded aircraft is walked as it
  // stands.
  if (ac != nullptr && ac->fly.numinsag != 0 && ac->fly.expandedsag != nullptr) {
    return ac->fly.expandedsag;
  }
  return ac;
}

void TraceSweepStep() {
  if (!debug_trace::ChannelOn(32)) return;
  const SLong m = Art_Int.MemberListInd;
  debug_trace::Trace(32, kSeenFile,
                     "VisibleAcCheck  ACArrayInd= %i ACArray[ACArrayInd]= %x MemberListInd= %i "
                     "MemberList[MemberListInd]= %x\n",
                     static_cast<int>(Art_Int.ACArrayInd),
                     TraceWord(known_aircraft::At(Art_Int.ACArrayInd)), static_cast<int>(m),
                     TraceWord(m >= 0 && m < ArtInt::kMembers ? Art_Int.MemberList[m] : nullptr));
}

}  // namespace

// One table entry takes one call to fill the list and kMembers calls to work through it, empty
// slots included, so the pace does not depend on how many enemies are near.
void VisibleAcCheck() {
  ArtInt& ai = Art_Int;
  if (ai.MemberListInd <= 0) {
    ai.ACArrayInd = (ai.ACArrayInd + 1) % known_aircraft::kEntries;
    // The remainder of a negative index stays negative, so such a start value is brought back to
    // 0.
    if (ai.ACArrayInd < 0) ai.ACArrayInd = 0;
    AirStruc* known = known_aircraft::At(ai.ACArrayInd);
    FillMemberList(known);
    ai.MemberListInd = ArtInt::kMembers;
    if (known != nullptr) {
      UWord u = 0;
      known->ai.inarea = FindAreaOfItem(known, u) != 0 ? 1 : 0;
    }
    return;
  }
  if (ai.MemberListInd > ArtInt::kMembers) ai.MemberListInd = ArtInt::kMembers;
  // Counting down first gives the indices kMembers - 1 to 0, so slot 0, where InsertMember keeps
  // the farthest candidate of a full list, comes last.
  --ai.MemberListInd;
  AirStruc* own = known_aircraft::At(ai.ACArrayInd);
  AirStruc* enemy = ai.MemberList[ai.MemberListInd];
  TraceSweepStep();
  if (own == nullptr || enemy == nullptr || own->Nationality() == enemy->Nationality()) return;
  own = Expanded(own);
  enemy = Expanded(enemy);
  bool seen = false;
  ai_groups::ForEachFrom(own, [&](AirStruc& eye) {
    if (!CanBeEye(eye)) return true;
    ai_groups::ForEachFrom(enemy, [&](AirStruc& target) {
      if (!CanBeTarget(eye, target)) return true;
      Sighting(eye, target);
      seen = true;
      // False ends the walk over the targets, and !seen then ends the walk over the eyes, so one
      // call reports at most one sighting.
      return false;
    });
    return !seen;
  });
}

// Attackers of the group are offered first at distance 0, which ranks them ahead of enemies found
// by range; what is left goes to the nearest enemies within 15 km.
void FillMemberList(AirStruc* x) {
  ArtInt& ai = Art_Int;
  ai.MemberList.fill(nullptr);
  ai.MemberDist.fill(kFreeSlot);
  if (x == nullptr) return;
  AirStruc* g = SagItemOf(x);
  if (g->fly.numinsag != 0 && g->ai.attacker != nullptr) {
    InsertMember(g, sim_items::AsAircraft(g->ai.attacker), 0.0f);
  } else if (AirStruc* first = ai_groups::FindSAGLeader(g)) {
    ai_groups::ForEachFrom(first, [g](AirStruc& m) {
      if (m.ai.attacker != nullptr) InsertMember(g, ai_groups::FindSAGLeader(m.ai.attacker), 0.0f);
      return true;
    });
  }
  // Free slots hold -1, so this is true only when attackers fill the whole list and no enemy from
  // the table could displace one.
  if (std::all_of(ai.MemberDist.begin(), ai.MemberDist.end(), [](float d) { return d == 0.0f; })) {
    return;
  }
  for (int n = 0; n < known_aircraft::kEntries; ++n) {
    AirStruc* q = known_aircraft::At(n);
    if (q == nullptr || q->Nationality() == x->Nationality()) continue;
    if (q->ai.attacker != nullptr && TargetGroupSaturated(*q, 1.0f)) continue;
    if (q->vel_ <= 100000 && g->HasLoadedLauncher(0x20)) continue;
    const float d2 = x->DistanceSquared(q->World);
    if (d2 < kMemberRange2) InsertMember(g, q, d2);
  }
}

// Slot 0 holds the farthest entry once the list is full and is free before that; the others run
// from near to far. A newcomer takes slot 0 and is swapped upwards. With four slots at 200, 50,
// 70, 100, a new 60 replaces the 200 and the list ends as 100, 50, 60, 70.
void InsertMember(AirStruc* group, AirStruc* candidate, float d2) {
  ArtInt& ai = Art_Int;
  if (group == nullptr || candidate == nullptr) return;
  for (AirStruc* m : ai.MemberList) {
    if (m == candidate) return;
  }
  AirStruc* reporter = ReporterGroup(group);
  AirStruc* reported = ReportedGroup(candidate);
  // SightingReaction puts reported groups in this list, so a group is not offered again while it
  // stays there.
  for (item* s : reporter->ai.spotted) {
    if (s == reported) return;
  }
  if (ai.MemberDist[0] != kFreeSlot && d2 >= ai.MemberDist[0]) return;
  if (TargetGroupSaturated(*candidate, 1.0f)) return;
  ai.MemberList[0] = candidate;
  ai.MemberDist[0] = d2;
  for (int i = 1; i < ArtInt::kMembers; ++i) {
    // The swap has brought the free mark down to slot 0, so the newcomer and those it displaced
    // are all placed.
    if (ai.MemberDist[0] == kFreeSlot) break;
    if (ai.MemberDist[i] == kFreeSlot || ai.MemberDist[i] > ai.MemberDist[0]) {
      std::swap(ai.MemberList[0], ai.MemberList[i]);
      std::swap(ai.MemberDist[0], ai.MemberDist[i]);
    }
  }
}

// Both TowardsReferencePoint and ReferencePointFactor take the point from here through
// ReferenceCos2, so a change moves both cones.
Coords3D SightingReferencePoint() {
  return Coords3D{};
}

namespace {

// cos^2 of the angle between the line towards the reference point and the line to the target,
// when the target lies on the reference point's side (p > 0); -1 otherwise, or when either
// line has no length.
double ReferenceCos2(const AirStruc& eye, const AirStruc& target) {
  const Coords3D ref = SightingReferencePoint();
  const double ux = double(ref.X) - eye.World.X;
  const double uy = double(ref.Y) - eye.World.Y;
  const double uz = double(ref.Z) - eye.World.Z;
  const double vx = double(target.World.X) - eye.World.X;
  const double vy = double(target.World.Y) - eye.World.Y;
  const double vz = double(target.World.Z) - eye.World.Z;
  const double p = ux * vx + uy * vy + uz * vz;
  const double norms = (ux * ux + uy * uy + uz * uz) * (vx * vx + vy * vy + vz * vz);
  // Squaring p loses its sign, so targets on the far side must be sorted out first; the same line
  // keeps a zero length out of the division.
  if (p <= 0.0 || norms <= 0.0) return -1.0;
  return p * p / norms;
}

}  // namespace

// A cos^2 above 0.9 means an angle under about 18.4 degrees.
bool TowardsReferencePoint(const AirStruc& eye, const AirStruc& target) {
  return ReferenceCos2(eye, target) > 0.9;
}

SLong ReferencePointFactor(const AirStruc& eye, const AirStruc& target) {
  if (target.World.Y <= eye.World.Y) return 65535;
  const double k = ReferenceCos2(eye, target);
  if (k <= 0.9) return 65535;
  // The factor falls evenly from the cone's edge to its axis, without a jump at 0.9: k = 0.95
  // gives 32767.
  const double f = std::clamp((1.0 - k) / 0.1 * 65535.0, 0.0, 65535.0);
  return static_cast<SLong>(f);
}

// Angles count 65536 to the full turn, so the bearing steps lie at 45, 90 and 135 degrees, and a
// limit belongs to the sector before it. Code 23 with b = 10000 (about 55 degrees) and h = 0 gives
// 49100. Too far below the nose, or with an unlisted code, about a tenth remains.
SLong ViewFactor(int code, SLong b, SLong h, bool player) {
  constexpr SLong kLow = 6553;
  switch (code) {
    case 19:
    case 20:
    case 22:
      return 65535;
    case 23:
    case 25:
    case 44:
      if (b <= 8192) return h <= -5461 ? kLow : 65535;
      if (b <= 16384) return h <= -5461 ? kLow : 49100;
      if (b <= 24576) return h <= -8192 ? kLow : 32768;
      return h <= -1820 ? kLow : 16384;
    case 17:
    case 24:
    case 32:
    case 45:
      if (b <= 8192) return h <= -5461 || player ? kLow : 65535;
      if (b <= 16384) return h <= -1820 ? kLow : (player ? 16384 : 49100);
      if (b <= 24576) return h <= -8192 ? kLow : 49100;
      return h <= -1820 ? kLow : 65535;
    default:
      return kLow;
  }
}

// The factors are multiplied in 64 bits, since 65535 * 65535 does not fit a signed 32-bit value.
// Every shift by 16 rounds down, so even full factors end at 65531.
SLong SightingChance(AirStruc& eye, AirStruc& target) {
  const std::int64_t c = std::int64_t{ReferencePointFactor(eye, target)} * 65535 >> 16;
  eye.CalcRangeHdgPitch(target.World);
  const SLong range = Intercept().range;
  std::int64_t e = 65535;
  if (range > kFullDistanceRange) {
    const double r = double(range);
    // The chance falls with the square of the range: at 320000, twice the full-chance range, e is
    // 16383, a quarter.
    e = static_cast<std::int64_t>(2.56e10 / (r * r) * 65535.0);
  }
  const std::int64_t c2 = e * c >> 16;
  const SLong b = AbsAngle(SLong(Intercept().hdg) - SLong(eye.hdg));
  const SLong h = AngleSigned(ANGLES(SLong(Intercept().pitch) - SLong(eye.pitch)));
  const int code = eye.classtype != nullptr
                       ? QavetType(int(eye.classtype->qavet_FighterOrRearGunnerOrBomber),
                                   "classtype->qavet_FighterOrRearGunnerOrBomber")
                       : 0;
  const bool player = IsPlayerGhostOrSeen(&eye);
  const std::int64_t o = ViewFactor(code, b, h, player);
  SLong r = static_cast<SLong>(((o * c2) >> 16) * 65535 >> 16);
  // This replaces the product, so close to the player's ghost aircraft neither the view sector nor
  // the reference point lowers the chance.
  if (&eye == Persons2::PlayerGhostAC && range < kPlayerAlwaysRange &&
      !GetCampaignHooks().optionBit(kAutoVectoringOption)) {
    r = 65535;
  }
  return r;
}

bool Seen(AirStruc& eye, AirStruc& target) {
  const float d2 = eye.DistanceSquared(target.World);
  if (d2 > kVisibleRange2) return false;
  // The target the eye is already engaged with needs no draw, but the range limit above still
  // holds for it.
  if (eye.ai.unfriendly == &target) return true;
  if (debug_trace::ChannelOn(31)) {
    debug_trace::Trace(31, kSeenFile,
                       "Seen  eye= %x trg= %x Persons2::PlayerGhostAC= %x "
                       "Persons2::ContolledAC2= %x Distance3DSquared=%.5e SQUAREVISIBLERANGE= "
                       "%.5e\n",
                       TraceWord(&eye), TraceWord(&target), TraceWord(Persons2::PlayerGhostAC),
                       TraceWord(Manual_Pilot.ControlledAC2), double(d2), double(kVisibleRange2));
    debug_trace::Trace(31, kSeenFile,
                       "Seen  eye->ai.unfriendly= %x trg->ai.unfriendly= %x "
                       "TLX_Values.AI_Always_Sees_Enemy= %x\n",
                       TraceWord(eye.ai.unfriendly), TraceWord(target.ai.unfriendly),
                       unsigned(TLX_Values.AI_Always_Sees_Enemy ? 1 : 0));
  }
  if (TLX_Values.AI_Always_Sees_Enemy) return true;
  const SLong r = SightingChance(eye, target);
  // Larger groups get more draws: 4 against 2 makes 8 tries, and a chance of a tenth per try then
  // grows to about 57 percent. A count of 0 is taken as 1.
  const SLong tries =
      std::max<SLong>(1, eye.fly.numinsag) * std::max<SLong>(1, target.fly.numinsag);
  for (SLong i = 0; i < tries; ++i) {
    if (SLong(Rnd()) < r) return true;
  }
  return false;
}

}  // namespace ai
