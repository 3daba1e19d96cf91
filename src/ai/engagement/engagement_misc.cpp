// The smaller engagement operations of the group tactics: the wingman's engagement, a group
// given one target, escorts, the member under attack, the break-off to top cover, the
// formation's egress and the bombers' reaction tests.

#include <cstdlib>

#include "ai/combat/combat_tests.h"
#include "ai/engagement/engagement.h"
#include "sim/common/sim_item_helpers.h"
#include "ai/engagement/engagement_support.h"
#include "ai/groups/group_queries.h"
#include "ai/engagement/known_aircraft.h"
#include "ai/tactics/tactics_support.h"
#include "core/math_lib.h"
#include "sim/movement/formation_keeping.h"
#include "sim/movement/movecode.h"
#include "world/campaign_hooks.h"
#include "world/manoeuvre.h"
#include "world/plane_type_flags.h"
#include "world/player_aircraft.h"
#include "world/sim_thread.h"
#include "world/sound_hooks.h"
#include "world/waypoint.h"

namespace ai {

using namespace engagement_detail;
using sim_items::AsAircraft;

namespace {

// The manoeuvres with which a wingman keeps the caller's own target (line astern, line
// abreast).
constexpr SLong kKeepTargetManoeuvres[] = {MANOEUVRE_LINEASTERN, MANOEUVRE_LINEABREAST};
constexpr UByte kWingmanOwnTargetMode = 3;
// An attacker nearer than this (cm) counts; one ahead within 40 degrees and within this box
// (cm in X and in Z) of the aircraft is preferred.
constexpr SLong kAttackedRange = 250000;
constexpr SLong kAheadAngle = 7282;
constexpr SLong kNearBox = 800000;
// The break-off to top cover.
constexpr int kTopCoverOption = 19;
constexpr SLong kTopCoverScript = 0x10574;
constexpr SLong kTopCoverPriority = 1796;
constexpr SLong kAloneScript = 0x3B01;
constexpr SLong kAlonePriority = 16911;
// The egress: the waypoints named 9 (egress) and 7; the calls.
constexpr UByte kEgressName = 9;
constexpr UByte kTargetAreaName = 7;
constexpr int kLuftwaffeSide = 2;
constexpr SLong kEgressScript = 0x1044C;
constexpr SLong kEgressPriority = 58;
constexpr SLong kEgressScript2 = 0x40579;
constexpr SLong kEgressPriority2 = 83;
// The bombers' reaction tests: the mid-level bomber code and the route's waypoint named 5.
constexpr int kMidLevelBomber = 32;
constexpr UByte kReactionName = 5;
constexpr SLong kEscortDistanceStep = 8888;
constexpr SLong kMoraleStep = 51;

// The head of the chain of lead flights above the aircraft's group.
AirStruc* TopLeadFlight(AirStruc& aircraft) {
  AirStruc* head = FindFormpos0(aircraft);
  for (int n = 0; head != nullptr && head->fly.leadflight != nullptr && n < kMaxChain; ++n) {
    head = FindFormpos0(*head->fly.leadflight);
  }
  return head;
}

WayPoint* NamedWaypoint(item* current, UByte name) {
  if (current == nullptr || current->Status.size != WAYPOINTSIZE) return nullptr;
  WayPoint* wp = ai_groups::FindWaypointByName(static_cast<WayPoint*>(current), name);
  return wp != nullptr && wp->wpkind == name ? wp : nullptr;
}

}  // namespace

item* WingmanTargetFor(AirStruc& caller, item* target) {
  (void)caller;
  AirStruc* t = AsAircraft(target);
  if (t == nullptr) return nullptr;
  if (AirStruc* f = AsAircraft(t->follower);
      f != nullptr && f->ai.attacker == nullptr && Alive(*f)) {
    return f;
  }
  AirStruc* free = FirstFreeGroupMember(*t);
  return free != t ? free : nullptr;
}

item* EngageByWingmanRule(AirStruc* caller, item* target, SLong manoeuvre, SLong p1, SLong p2) {
  if (caller == nullptr) return target;
  ClearFormationReached(*caller);
  if (AircraftDamaged(*caller) || ClassOf(*caller) == 0 || caller->MoveCode() == AUTO_COMBAT) {
    return target;
  }
  item* chosen = target;
  if (manoeuvre != kKeepTargetManoeuvres[0] && manoeuvre != kKeepTargetManoeuvres[1]) {
    chosen = WingmanTargetFor(*caller, target);
    if (chosen == nullptr) {
      // No other aircraft of the enemy's group for the wingman: only a wingman told to fight
      // its own target takes the offered one.
      if (caller->ai.elementmode != kWingmanOwnTargetMode) return target;
      chosen = target;
    }
  }
  if (chosen == nullptr) return target;
  SetEngage(caller, chosen, manoeuvre, p1, p2);
  return chosen;
}

void SetGroupTargetAndMoveCode(AirStruc& group, item* target, UByte movecode) {
  WalkGroup(group, [target, movecode](AirStruc& m) {
    SetUnfriendly(&m, target);
    m.SetMoveCode(movecode);
    return true;
  });
  InvalidateTargetCounts();
}

bool EscortsEachOther(AirStruc& a, AirStruc& b) {
  AirStruc* la = ai_groups::FindGroupLeader(&a);
  AirStruc* lb = ai_groups::FindGroupLeader(&b);
  if (la == nullptr || lb == nullptr) return false;
  return la == lb->fly.leadflight || lb == la->fly.leadflight;
}

AirStruc* FindAttackedMember(AirStruc& aircraft, bool& found) {
  found = false;
  AirStruc* leader = ai_groups::FindGroupLeader(&aircraft);
  if (leader == nullptr) return nullptr;
  AirStruc* last = nullptr;
  AirStruc* preferred = nullptr;
  float best = 0.0f;
  ai_groups::ForEachFrom(leader, [&](AirStruc& m) {
    AirStruc* attacker = AsAircraft(m.ai.attacker);
    if (attacker == nullptr || m.Distance(attacker->World) >= kAttackedRange) return true;
    found = true;
    last = &m;
    if (&m == &aircraft) return true;
    m.CalcRangeHdgPitch(attacker->World);
    const SWord off =
        static_cast<SWord>(static_cast<UWord>(Intercept().hdg) - static_cast<UWord>(m.hdg));
    const bool ahead = std::abs(SLong{off}) < kAheadAngle;
    const bool near = std::abs(SLong{m.World.X} - aircraft.World.X) < kNearBox &&
                      std::abs(SLong{m.World.Z} - aircraft.World.Z) < kNearBox;
    if (!ahead || !near) return true;
    const float d2 = aircraft.DistanceSquared(m.World);
    if (preferred == nullptr || d2 < best) {
      preferred = &m;
      best = d2;
    }
    return true;
  });
  return preferred != nullptr ? preferred : last;
}

void BreakOffToTopCover(AirStruc& aircraft, RadioCall* message) {
  GetCampaignHooks().setOptionBit(kTopCoverOption, false);
  AirStruc* l = ai_groups::FindGroupLeader(&aircraft);
  if (l == nullptr) l = &aircraft;
  item* b = ai_groups::FindBuddy(&aircraft);
  if (b != nullptr) {
    if (l->MoveCode() == AUTO_COMBAT) {
      l->ai.manoeuvre = MANOEUVRE_TOPCOVER;
      SetUnfriendly(l, nullptr);
    } else if (l->MoveCode() == AUTO_PRECOMBAT) {
      GroupResumeRoute(*l);
    }
    if (message != nullptr) {
      message->caller = l;
      message->callee = b;
    }
    sim_items::Radio(kTopCoverScript, kTopCoverPriority, b, nullptr, l);
  } else {
    sim_items::Radio(kAloneScript, kAlonePriority, nullptr, nullptr, l);
  }
}

void FormationEgress(AirStruc& aircraft) {
  AirStruc* head = TopLeadFlight(aircraft);
  if (head == nullptr) return;
  if (WayPoint* area = NamedWaypoint(head->waypoint, kTargetAreaName); area != nullptr) {
    AirStruc* ghost = Persons2::PlayerGhostAC;
    if (ghost != nullptr && ghost->Nationality() == kLuftwaffeSide &&
        ghost->DistanceSquared(area->World) < static_cast<float>(kNearBox) * kNearBox) {
      return;
    }
  }
  AirStruc* first = nullptr;
  for (SLong n = 0; n < known_aircraft::kEntries; ++n) {
    AirStruc* k = known_aircraft::At(n);
    AirStruc* group = k != nullptr ? ai_groups::FindSAGLeader(k) : nullptr;
    if (group == nullptr || TopLeadFlight(*group) != head) continue;
    ai_groups::ForEachFrom(group, [&first](AirStruc& m) {
      if (WayPoint* egress = NamedWaypoint(m.waypoint, kEgressName); egress != nullptr) {
        m.waypoint = egress;
      }
      if (first == nullptr) first = &m;
      return true;
    });
  }
  if (first == nullptr) return;
  sim_items::Radio(kEgressScript, kEgressPriority, head, nullptr, first);
  sim_items::Radio(kEgressScript2, kEgressPriority2, head, nullptr, first);
}

bool BomberReactionTest(AirStruc* bomber, bool a, bool b, AirStruc* attacker) {
  AirStruc* ghost = Persons2::PlayerGhostAC;
  if (bomber == nullptr || ghost == nullptr || ghost->fly.expandedsag == nullptr) return false;
  const bool midLevel = PlaneType(*bomber, QAVET_MidLevelBomber) == kMidLevelBomber;
  if (a && midLevel && attacker != nullptr) {
    AirStruc* escort = FindEscortOf(FindFormpos0(*bomber));
    if (escort == nullptr) return false;
    const SLong weight = bomber->Distance(escort->World) / kEscortDistanceStep +
                         SLong{bomber->ai.morale} / kMoraleStep;
    return Math_Lib.rnd(100) < weight;
  }
  if (b && (ClassOf(*bomber) == 0 || midLevel)) {
    return NamedWaypoint(bomber->waypoint, kReactionName) != nullptr;
  }
  return false;
}

}  // namespace ai
