/*
 * Consistency checks on aircraft and group records, reported as numbered trace lines, and a
 * clean-up of leftover combat links. DoAllSAGChecks walks the group list and then the aircraft
 * list, passes each aircraft record to CheckOne and finishes by comparing the expansion counters;
 * DoSAGChecks tests one group. The checks report and repair nothing, whereas ClearUpAI clears
 * ai.unfriendly and ai.attacker and then runs the full check. The option behind ChecksOn gates the
 * checks but not the clean-up. A non-zero numinsag marks a group record throughout.
 */
#include "campaign/sag_checks.h"

#include <cstdio>
#include <vector>

#include "ai/groups/group_queries.h"
#include "campaign/sag_group.h"
#include "core/debug_trace.h"
#include "core/tlx_values.h"
#include "sim/load/persons3.h"
#include "sim/movement/movecode.h"
#include "sim/routes/routes.h"
#include "world/frontend_hooks.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/vehicle_types.h"

namespace sag {

namespace {

constexpr SLong kCampaignAsPilot = 4;

// Null becomes 0, so the trace calls can print any link without a test of their own.
unsigned UidOf(const item* it) {
  return it != nullptr ? static_cast<unsigned>(it->UID()) : 0u;
}

bool IsSAGRecord(const AirStruc* a) {
  return a != nullptr && a->fly.numinsag != 0;
}

bool InList(int code, std::initializer_list<int> codes) {
  for (int c : codes) {
    if (c == code) return true;
  }
  return false;
}

// The SAG of an expanded aircraft; null for any other.
AirStruc* SagOfAircraft(const AirStruc& a) {
  // expandedsag has two meanings: in an aircraft it points to its group, in a group to the first
  // expanded flight. The numinsag test keeps the second from being taken for the first.
  return a.fly.numinsag == 0 ? a.fly.expandedsag : nullptr;
}

// extra is a label for value. Without one the line still ends in 0, since the last field is always
// printed.
void Line(SLong n, const AirStruc& a, const char* extra = "", unsigned value = 0) {
  debug_trace::Append(kChecksFile,
                      "DoAllSAGChecks() %ld this= %x movecode= %d numinsag= %d expandedsag= %x "
                      "unfriendly= %x attacker= %x%s %x\n",
                      static_cast<long>(n), UidOf(&a), a.MoveCode(), a.fly.numinsag,
                      UidOf(a.fly.expandedsag), UidOf(a.ai.unfriendly), UidOf(a.ai.attacker), extra,
                      value);
}

// Whether the aircraft is one of its SAG's expanded aircraft.
bool AmongExpanded(const AirStruc& sagRecord, const AirStruc& a) {
  // One counter serves both loops, so flights and followers together use up the 64 steps and a
  // looped link cannot hang the check. Running out counts as not found.
  SLong guard = 0;
  for (AirStruc* flight = sagRecord.fly.expandedsag; flight != nullptr && guard < 64;
       flight = flight->fly.nextflight, ++guard) {
    for (FormationItem* f = flight; f != nullptr && guard < 64; f = f->follower, ++guard) {
      if (f == &a) return true;
    }
  }
  return false;
}

bool DyingUnexpanded(const item* it) {
  // The cast just satisfies AircraftRecord's parameter; the record is not changed here.
  const AirStruc* a = AircraftRecord(const_cast<item*>(it));
  return a != nullptr && a->fly.expandedsag == nullptr && IsDying(*a);
}

// The checks are independent, so one record can produce several lines. The first argument of Line
// identifies the failed check, and self matters to check 27 alone.
void CheckOne(AirStruc& a, const AirStruc* self) {
  const int mc = a.MoveCode();
  const bool isSag = IsSAGRecord(&a);
  const bool expanded = a.fly.expandedsag != nullptr;
  const bool dying = IsDying(a);
  if (debug_trace::ChannelOn(kChecksChannel)) {
    debug_trace::Append(kChecksFile,
                        "DoAllSAGChecks() 1 this= %x nextmobile= %x leader= %x follower= %x "
                        "leadflight= %x nextflight= %x\n",
                        UidOf(&a), UidOf(a.nextmobile), UidOf(a.leader), UidOf(a.follower),
                        UidOf(a.fly.leadflight), UidOf(a.fly.nextflight));
  }
  AirStruc* enemy = AircraftRecord(a.ai.unfriendly);
  AirStruc* attacker = AircraftRecord(a.ai.attacker);
  // For an unexpanded group, dying and a squadron count of 0 must go together; a death glide is
  // excused while aircraft are still counted.
  if (isSag && !expanded) {
    const SLong counted = ai_groups::CountSquadronSize(&a);
    if (dying && counted != 0 && mc != AUTO_DEATHGLIDE) Line(2, a, " counted=", counted);
    if (!dying && counted == 0) Line(3, a);
  }
  if (isSag && dying && mc != kSagDestroyed && mc != AUTO_DEATHGLIDE) Line(4, a);
  if (!isSag && dying &&
      !InList(mc, {AUTO_SPAREAC, AUTO_NOPPILOT, AUTO_SPIRAL2GROUND, AUTO_DEATHSEQUENCE,
                   AUTO_DEATHGLIDE, AUTO_HITWATER}) &&
      !(mc >= 17 && mc <= 22)) {
    Line(5, a);
  }
  if (isSag && mc == AUTO_COMBAT && a.ai.unfriendly == nullptr) Line(6, a);
  // The link must be mutual: whoever is recorded as attacker has to have this record as its
  // target.
  if (attacker != nullptr && attacker->ai.unfriendly != &a)
    Line(7, a, " attacker's target=", UidOf(attacker->ai.unfriendly));
  // Checks 8 and 9 are the two halves of one rule: a record has a follow move code exactly when it
  // is an expanded group.
  if (isSag && expanded && mc != kSagFollow && mc != kSagFollowCombat) Line(8, a);
  if ((mc == kSagFollow || mc == kSagFollowCombat) && !(isSag && expanded)) Line(9, a);
  // Checks 10 to 13 keep opponents on the same level: an aircraft should not be attacked by a
  // group record or target an expanded one, nor should an expanded group be attacked by, or a
  // dogfighting group target, a single aircraft.
  if (!isSag && IsSAGRecord(attacker)) Line(10, a);
  if (isSag && expanded && attacker != nullptr && !IsSAGRecord(attacker)) Line(11, a);
  if (!isSag && IsSAGRecord(enemy) && enemy->fly.expandedsag != nullptr) Line(12, a);
  if (isSag && Dogfights(a) && enemy != nullptr && !IsSAGRecord(enemy)) Line(13, a);
  if (!isSag && expanded && !dying) {
    // The path goes from the aircraft to its group and on to the group's first expanded flight,
    // which must be the aircraft FindFormpos0 returns.
    AirStruc* first = FindFormpos0(a);
    if (first != a.fly.expandedsag->fly.expandedsag) Line(14, a, " formpos0=", UidOf(first));
  }
  // A dying record outside any expansion must have let go of formation, flight and combat links
  // alike; one remaining link is enough for a report.
  if (dying && !expanded &&
      (a.leader != nullptr || a.follower != nullptr || a.fly.leadflight != nullptr ||
       a.fly.nextflight != nullptr || a.ai.unfriendly != nullptr || a.ai.attacker != nullptr)) {
    Line(15, a);
  }
  const std::pair<const char*, const item*> links[] = {{" leader=", a.leader},
                                                       {" follower=", a.follower},
                                                       {" leadflight=", a.fly.leadflight},
                                                       {" nextflight=", a.fly.nextflight},
                                                       {" attacker=", a.ai.attacker}};
  // Every bad link gets its own line, with its name. The target is not in the list because check
  // 17 covers it.
  for (const auto& [name, link] : links) {
    if (DyingUnexpanded(link)) Line(16, a, name, UidOf(link));
  }
  if (enemy != nullptr && enemy->fly.expandedsag == nullptr && IsDying(*enemy)) Line(17, a);
  if (mc == AUTO_BOMB && enemy != nullptr) Line(18, a);
  if (mc == AUTO_BOMB && a.Nationality() == 1) Line(19, a);
  if (mc == AUTO_NOPPILOT && expanded) Line(20, a);
  if (attacker != nullptr && !Dogfights(*attacker)) Line(21, a);
  if (!Dogfights(a) && enemy != nullptr) Line(22, a);
  // The size test must come before the cast, as Nationality is read from a MobileItem and the
  // target may be a smaller item.
  if (a.ai.unfriendly != nullptr && a.ai.unfriendly->Status.size >= MOBILESIZE &&
      static_cast<const MobileItem*>(a.ai.unfriendly)->Nationality() == a.Nationality()) {
    Line(23, a);
  }
  if (isSag) {
    const SagGroup* g = GroupOf(a);
    if (g != nullptr && g->elements[0].Visible()) Line(24, a);
    if (mc == kSagDestroyed && SAGCountSquadronSize(a) != 0) Line(26, a);
  }
  // The player's aircraft is exempt; any other expanded aircraft must be reachable through its
  // group's flight and follower links.
  if (!isSag && expanded && &a != Persons2::PlayerSeenAC && !AmongExpanded(*a.fly.expandedsag, a)) {
    Line(25, a);
  }
  // Self and its group are exempt from check 27, which expects a target aircraft to go with a
  // combat or follow move code.
  const AirStruc* selfSag = self != nullptr ? SagOfAircraft(*self) : nullptr;
  if (&a != self && &a != selfSag && enemy != nullptr &&
      !InList(mc, {AUTO_COMBAT, AUTO_PRECOMBAT, kSagCombat49, kSagFollowCombat, kSagFollow})) {
    Line(27, a);
  }
  // Here the target exists but is not an aircraft, which is accepted while the record, or the
  // group it was expanded from, is bombing.
  if (a.ai.unfriendly != nullptr && enemy == nullptr && mc != AUTO_BOMB && mc != kSagBombDone51) {
    const AirStruc* own = SagOfAircraft(a);
    if (own == nullptr || own->MoveCode() != AUTO_BOMB) Line(28, a);
  }
}

// Checks 29 and 30: the pool aircraft in use agree with the counters.
void CheckCounters() {
  const AirStruc* seen = Persons2::PlayerSeenAC;
  // The counters are compared just while the player's aircraft belongs to an expanded group.
  if (seen == nullptr || seen->fly.numinsag != 0 || seen->fly.expandedsag == nullptr) return;
  std::vector<SLong> inUse(Persons3::sagexpcounts.size(), 0);
  SLong total = 0;
  for (MobileItem* m = MobileItem::ACList; m != nullptr; m = m->nextmobile) {
    const AirStruc* a = AircraftRecord(m);
    if (a == nullptr || a->MoveCode() == AUTO_SPAREAC || a == Persons2::PlayerGhostAC ||
        a->fly.numinsag != 0 || a->classtype == nullptr) {
      continue;
    }
    const SLong t = a->classtype->TypeIndex();
    // An index outside the counter table is left out of the total as well, and the test protects
    // the access to inUse.
    if (t < 0 || static_cast<size_t>(t) >= inUse.size()) continue;
    ++inUse[static_cast<size_t>(t)];
    ++total;
  }
  for (size_t t = 0; t < inUse.size(); ++t) {
    if (inUse[t] != Persons3::sagexpcounts[t].numactive) {
      debug_trace::Append(kChecksFile, "DoAllSAGChecks() 29 type= %zu in use= %ld numactive= %ld\n",
                          t, static_cast<long>(inUse[t]),
                          static_cast<long>(Persons3::sagexpcounts[t].numactive));
    }
  }
  if (total != Persons3::SagExpansionCounter::totalexpanded) {
    debug_trace::Append(kChecksFile, "DoAllSAGChecks() 30 in use= %ld totalexpanded= %ld\n",
                        static_cast<long>(total),
                        static_cast<long>(Persons3::SagExpansionCounter::totalexpanded));
  }
}

}  // namespace

bool ChecksOn() {
  return TLX_Values.Do_All_SAG_Checks;
}

void DoSAGChecks(AirStruc& group) {
  if (!ChecksOn() || group.fly.numinsag == 0) return;
  const int mc = group.MoveCode();
  const SagGroup* g = GroupOf(group);
  // Expanded groups have their own rules, a follow move code and no visible element, and return
  // before the tests for unexpanded ones.
  if (group.fly.expandedsag != nullptr) {
    if (mc != kSagFollow && mc != kSagFollowCombat) {
      debug_trace::Append(kChecksFile, "DoSAGChecks() 1 this= %x movecode= %d\n", UidOf(&group),
                          mc);
    }
    if (g == nullptr) return;
    for (size_t n = 0; n < g->elements.size(); ++n) {
      if (g->elements[n].Visible()) {
        debug_trace::Append(kChecksFile, "DoSAGChecks() 2 this= %x element= %zu\n", UidOf(&group),
                            n);
      }
    }
    return;
  }
  if (InList(mc, {AUTO_SPIRAL2GROUND, AUTO_DEATHSEQUENCE, kSagFollow, kSagFollowCombat,
                  kSagOffMap62})) {
    debug_trace::Append(kChecksFile, "DoSAGChecks() 3 this= %x movecode= %d\n", UidOf(&group), mc);
  }
  // Checks 4 and 5 are converses: the count is 0 exactly when the move code is kSagDestroyed.
  const SLong v = SAGCountSquadronSize(group);
  if (v == 0 && mc != kSagDestroyed) {
    debug_trace::Append(kChecksFile, "DoSAGChecks() 4 this= %x movecode= %d\n", UidOf(&group), mc);
  }
  if (v != 0 && mc == kSagDestroyed) {
    debug_trace::Append(kChecksFile, "DoSAGChecks() 5 this= %x visible= %ld\n", UidOf(&group),
                        static_cast<long>(v));
  }
}

void DoAllSAGChecks(AirStruc* self) {
  if (!ChecksOn()) return;
  // Self may be null. A group passed as self is tested here and again by CheckOne when the list
  // walk reaches it.
  if (self != nullptr && self->fly.numinsag != 0) DoSAGChecks(*self);
  if (debug_trace::ChannelOn(kChecksChannel)) {
    debug_trace::Append(
        kChecksFile, "DoAllSAGChecks() 0 SAGList= %x nextmobile= %x\n", UidOf(MobileItem::SAGList),
        MobileItem::SAGList != nullptr ? UidOf(MobileItem::SAGList->nextmobile) : 0u);
  }
  for (MobileItem* list : {MobileItem::SAGList, MobileItem::ACList}) {
    for (MobileItem* m = list; m != nullptr; m = m->nextmobile) {
      if (AirStruc* a = AircraftRecord(m); a != nullptr) CheckOne(*a, self);
    }
  }
  CheckCounters();
}

void ClearUpAI() {
  const bool channel = debug_trace::ChannelOn(kClearUpChannel);
  const bool campaignPilot = GetFrontendHooks().gameMode() == kCampaignAsPilot;
  for (MobileItem* list : {MobileItem::ACList, MobileItem::SAGList}) {
    for (MobileItem* m = list; m != nullptr; m = m->nextmobile) {
      AirStruc* a = AircraftRecord(m);
      if (a == nullptr || a->ai.unfriendly == nullptr) continue;
      const int mc = a->MoveCode();
      AirStruc* enemy = AircraftRecord(a->ai.unfriendly);
      if (enemy != nullptr) {
        if (InList(mc, {AUTO_COMBAT, AUTO_PRECOMBAT, kSagCombat49, kSagFollowCombat})) continue;
        // A target is stale in campaign pilot mode when the squadron count is not 1; the ghost
        // aircraft is exempt.
        const bool stale =
            campaignPilot && ai_groups::CountSquadronSize(a) != 1 && a != Persons2::PlayerGhostAC;
        // The enemy's back link is touched just when it names this aircraft, so another attacker's
        // claim on the same enemy survives.
        if (enemy->ai.attacker == a) {
          if (stale) {
            if (channel) {
              debug_trace::Append(kClearUpFile,
                                  "ClearUpAI1 ai.unfriendly bug this= %x ac->ai.unfriendly= %x "
                                  "ac= %x AirStrucPtr(ac->ai.unfriendly)->ai.attacker= %x "
                                  "ai.attacker= %x\n",
                                  UidOf(a), UidOf(enemy), UidOf(a), UidOf(enemy->ai.attacker),
                                  UidOf(a->ai.attacker));
            }
            // Cleared after the trace call, so that the line still shows the old link.
            enemy->ai.attacker = nullptr;
          } else if (channel) {
            enemy->ai.attacker = nullptr;
            debug_trace::Append(kClearUpFile,
                                "ClearUpAI2 ai.unfriendly bug this= %x ac->ai.unfriendly= %x "
                                "ac= %x AirStrucPtr(ac->ai.unfriendly)->ai.attacker= %x\n",
                                UidOf(a), UidOf(enemy), UidOf(a), UidOf(enemy->ai.attacker));
          }
        }
        if (stale) a->ai.unfriendly = nullptr;
        continue;
      }
      // The target is not an aircraft, so it is dropped unless this record or its group is
      // bombing. The channel decides about the trace line, not about the clearing.
      const AirStruc* own = SagOfAircraft(*a);
      if (mc != AUTO_BOMB && (own == nullptr || own->MoveCode() != AUTO_BOMB)) {
        if (channel) {
          debug_trace::Append(kClearUpFile,
                              "ClearUpAI3 ai.unfriendly bug this= %x ac->ai.unfriendly= %x "
                              "ac= %x\n",
                              UidOf(a), UidOf(a->ai.unfriendly), UidOf(a));
        }
        a->ai.unfriendly = nullptr;
      }
    }
  }
  // Run after the repairs so that the links just cleared are not reported; with a null self, check
  // 27 exempts nobody.
  DoAllSAGChecks(nullptr);
}

}  // namespace sag
