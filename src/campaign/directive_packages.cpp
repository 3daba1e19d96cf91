// The planners: Luftwaffe directive raids and RAF patrol and intercept packages.

#include "campaign/directive_packages.h"

#include <algorithm>
#include <cstring>

#include "campaign/node_data.h"
#include "campaign/package_build.h"
#include "campaign/packages.h"

namespace {

// Most squads a side may have in packages. What CountSquads already finds is subtracted, and the
// rest is the room for a new request.
constexpr int kDpLWLimit = 96;
constexpr int kDpRAFLimit = 32;
// Negative requests count units, so this is a floor: an attack of -60 is raised to -48.
constexpr SLong kDpMostUnits = -48;
constexpr SLong kDpDiveBomb = 11;
constexpr SLong kDpLevelBomb = 12;
constexpr SLong kDpLastLWDuty = 13;
constexpr SLong kDpFamilyBudget = 3;
constexpr SLong kDpNoLimit = 0x7FFFFFFF;
// Bits 3 to 5 of a formation word; DpWithOption replaces these and keeps the rest.
constexpr UWord kDpFormationBits = 0x38;

template <class T>
T DpRead(const UByte* b, std::size_t at) {
  // Copied rather than read through a cast pointer, because the records hold words at odd offsets
  // such as 15 and 17.
  T v{};
  std::memcpy(&v, b + at, sizeof v);
  return v;
}

template <class T>
void DpWrite(UByte* b, std::size_t at, T v) {
  std::memcpy(b + at, &v, sizeof v);
}

UWord DpWithOption(UWord word, UWord option) {
  return static_cast<UWord>((word & ~kDpFormationBits) | option);
}

// Units asked for a strength: minus a negative one, else aircraft by tens (attack) or twelves.
SLong DpUnits(SLong strength, SLong per, SLong round) {
  // With per 10 and round 9, 25 aircraft give 34 / 10 = 3 units. A strength of -4 is already in
  // units and gives 4.
  return strength < 0 ? -strength : (strength + round) / per;
}

// A response count in squadrons (negative) or aircraft of one squadron (1..11).
SLong DpCount(SByte c) {
  // 24 becomes -2 squadrons and 12 becomes -1, while 11 stays as eleven aircraft. Negative counts
  // pass through unchanged.
  return c > 11 ? -(c / 12) : c;
}

}  // namespace

// A null or short buffer gives the default record rather than a partly read one.
LwRaidRecord LwRaidRecord::FromBytes(const UByte* b, std::size_t size) {
  LwRaidRecord r;
  if (b == nullptr || size < BYTES) return r;
  r.escortPositions = DpRead<ULong>(b, 0);
  r.rule = DpRead<UWord>(b, 4);
  r.attachedOption = DpRead<UWord>(b, 6);
  r.detachedOption = DpRead<UWord>(b, 8);
  r.returnOption = DpRead<UWord>(b, 10);
  r.duty = b[14];
  r.attack = DpRead<SWord>(b, 15);
  r.attached = DpRead<SWord>(b, 17);
  r.detached = DpRead<SWord>(b, 19);
  r.returning = DpRead<SWord>(b, 21);
  r.altitude = DpRead<SLong>(b, 24);
  return r;
}

// Mirrors the offsets of FromBytes and must change with it. There is no size check: the caller's
// buffer must hold a whole record, and bytes 12, 13 and 23 keep what was there.
void LwRaidRecord::ToBytes(UByte* b) const {
  DpWrite(b, 0, escortPositions);
  DpWrite(b, 4, rule);
  DpWrite(b, 6, attachedOption);
  DpWrite(b, 8, detachedOption);
  DpWrite(b, 10, returnOption);
  b[14] = duty;
  DpWrite(b, 15, attack);
  DpWrite(b, 17, attached);
  DpWrite(b, 19, detached);
  DpWrite(b, 21, returning);
  DpWrite(b, 24, altitude);
}

RafResponseRecord RafResponseRecord::FromBytes(const UByte* b, std::size_t size) {
  RafResponseRecord r;
  if (b == nullptr || size < BYTES) return r;
  r.rule = DpRead<UWord>(b, 0);
  r.duty = b[2];
  r.altitude = DpRead<SLong>(b, 3);
  r.firstCount = static_cast<SByte>(b[7]);
  r.hurricaneOption = b[8];
  r.hurricaneFormation = DpRead<UWord>(b, 9);
  r.secondCount = static_cast<SByte>(b[11]);
  r.spitfireOption = b[12];
  r.spitfireFormation = DpRead<UWord>(b, 13);
  return r;
}

void Package::SetFormationOption(int group, UWord option) {
  for (PackageSquad& e : squads.Entries()) {
    // The low three bits of the role are ignored when matching the group, so roles 16 to 23 all
    // belong to group 16.
    if ((e.role & 0xF8) == group) e.SetFormation(DpWithOption(e.formation, option));
  }
}

void Package::SetTypeOptions(SLong family, UByte options, UWord formationOption) {
  for (PackageSquad& e : squads.Entries()) {
    const ::Squadron* unit = e.Squadron();
    if (unit == nullptr) continue;
    const SLong t = unit->aircraftType;
    // Types 0 and 1 form family 0, types 2 and 3 form family 2, and any other type is its own
    // family.
    const SLong f = t < 0 ? t : (t < 2 ? 0 : (t < 4 ? 2 : t));
    if (f != family) continue;
    e.options = options;
    e.SetFormation(DpWithOption(e.formation, formationOption));
  }
}

// Turns a raid's strengths into requests that fit the room left, cutting all parts in proportion
// when they do not.
RaidRequest CutRaidRequest(const LwRaidRecord& raid, bool inGruppen, SLong room) {
  RaidRequest q;
  q.attached = raid.attached;
  q.detached = raid.detached;
  q.returning = raid.returning;
  if (inGruppen) {
    // Each Gruppe counts as three units, and the sign marks units instead of aircraft: 2 becomes
    // -6. The attack strength is not converted.
    q.attached *= -3;
    q.detached *= -3;
    q.returning *= -3;
  }
  room = std::max<SLong>(0, room);
  const SLong attack = raid.attack;
  const SLong fA = DpUnits(attack, 10, 9);
  const SLong g24 = DpUnits(q.attached, 12, 0);
  const SLong g16 = DpUnits(q.detached, 12, 0);
  const SLong g32 = DpUnits(q.returning, 12, 0);
  const SLong m = fA + g24 + g16 + g32;
  q.attack = attack == 0 ? -1 : attack;
  if (m > room) {
    if (room == 0) {
      q = RaidRequest{};
    } else {
      // One unit is set aside for the attack and the rest shared out, rounding down so the total
      // stays within the room. With units 4, 2, 1, 1 and room 6, k is 5 and m1 is 7: the attack
      // gets -1 - 20 / 7 = -3, the attached -1 and the others 0. Here m is at least 2, so m1
      // cannot be zero.
      const SLong k = room - 1;
      const SLong m1 = m - 1;
      q.attack = -1 - fA * k / m1;
      q.attached = -(g24 * k / m1);
      q.detached = -(g16 * k / m1);
      q.returning = -(g32 * k / m1);
    }
  }
  q.attack = std::max(q.attack, kDpMostUnits);
  return q;
}

// Positive is aircraft of a single squadron, negative is squadrons. Once both types are asked for,
// an aircraft count becomes one squadron: 6 and 12 give -1 and -1, so -2, while 6 and 0 stay 6.
// Two zero counts still ask for one squadron.
SLong InterceptRequest(const RafResponseRecord& response, SLong room) {
  SLong c1 = DpCount(response.firstCount);
  SLong c2 = DpCount(response.secondCount);
  if (c1 > 0 && c2 != 0) c1 = -1;
  if (c2 > 0 && c1 != 0) c2 = -1;
  SLong n = c1 + c2;
  if (n == 0) n = -1;
  room = std::max<SLong>(0, room);
  // An aircraft count takes up one squadron of room. With no room n becomes 0, which
  // MakeInterceptPackage treats as a refusal.
  if ((n < 0 ? -n : 1) > room) n = -room;
  return n;
}

int MakeDirectivePackage(UWord target, LwRaidRecord& raid, const UWord* extras, bool inGruppen,
                         TypeBudget* budget) {
  if (raid.duty < LW_DUTY_FIRST || raid.duty > kDpLastLWDuty) return -1;
  const RaidRequest q =
      CutRaidRequest(raid, inGruppen, kDpLWLimit - Campaign_Packages.CountSquads(2));
  const SLong o = q.attack;
  if (o == 0) return -1;

  const SLong altitude = raid.altitude == 0 ? PACKAGE_DEFAULT_ALTITUDE : raid.altitude;
  int p = Campaign_Packages.MakePackage(target, 2, raid.duty, o, raid.rule, altitude, budget);
  if (p < 0) {
    // One retry with the other bombing duty: 11 becomes 12, and any other duty becomes 11. The
    // change is made in the caller's record and stays there even if the retry fails.
    raid.duty = static_cast<UByte>(raid.duty == kDpDiveBomb ? kDpLevelBomb : kDpDiveBomb);
    p = Campaign_Packages.MakePackage(target, 2, raid.duty, o, raid.rule, altitude, budget);
    if (p < 0) return -1;
  }
  Package& pk = Campaign_Packages.pack[static_cast<std::size_t>(p)];
  if (extras != nullptr) pk.AddTargets(extras, altitude);
  const RoleSet positions{raid.escortPositions};
  pk.AddRaidGroups(q.attached, q.detached, q.returning, raid.rule, positions, altitude, budget);
  pk.SetFormationOption(16, raid.detachedOption);
  pk.SetFormationOption(24, raid.attachedOption);
  pk.SetFormationOption(32, raid.returnOption);
  RoleSet out;
  pk.RebuildRaids(out, positions);
  pk.Reschedule(0, 0, true);
  if (pk.FuelLimited()) {
    pk.SetRoleOptions(16, 0);
    pk.SetRoleOptions(24, 0);
  }
  // Built again because the rescheduling and the fuel check come after the first build, and the
  // latter may have reset the options of groups 16 and 24.
  pk.RebuildRaids(out, positions);
  return p;
}

int MakeInterceptPackage(UWord target, const RafResponseRecord& response, SLong altitude) {
  if (response.duty > 1) return -1;
  const SLong n = InterceptRequest(response, kDpRAFLimit - Campaign_Packages.CountSquads(1));
  // Squadron counts draw on a budget of three squadrons of each Spitfire type.
  TypeBudget budget;
  budget.fill(kDpNoLimit);
  budget[0] = kDpFamilyBudget;
  budget[1] = kDpFamilyBudget;
  // A positive n asks for aircraft of one squadron and so goes without a budget.
  TypeBudget* use = n <= 0 ? &budget : nullptr;
  const SLong alt = std::max(altitude, response.altitude);
  if (n == 0) return -1;
  const int p = Campaign_Packages.MakePackage(target, 1, response.duty, n, response.rule, alt, use);
  if (p < 0) return -1;
  Package& pk = Campaign_Packages.pack[static_cast<std::size_t>(p)];
  pk.MakeTargetWaypoints(0, response.duty, response.altitude);
  pk.SetTypeOptions(0, response.spitfireOption, response.spitfireFormation);
  pk.SetTypeOptions(2, response.hurricaneOption, response.hurricaneFormation);
  RoleSet out;
  pk.RebuildRaids(out, RoleSet{});
  return p;
}
