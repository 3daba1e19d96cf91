// The group side of the engagement: whether to keep fighting, whether the enemy group is
// already saturated with attackers, the group's return to its route, the re-engagement of idle
// fighters and the target queries.

#include <array>
#include <cmath>
#include <unordered_map>

#include "ai/combat/combat_tests.h"
#include "ai/engagement/engagement.h"
#include "ai/engagement/engagement_support.h"
#include "ai/groups/group_queries.h"
#include "ai/engagement/known_aircraft.h"
#include "core/math_lib.h"
#include "sim/movement/formation_keeping.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "sim/host/world_tick.h"
#include "world/manoeuvre.h"
#include "world/sim_thread.h"

namespace ai {

using namespace engagement_detail;
using sim_items::AsAircraft;

namespace {

// The pursuit of a fighter goes on only above this height (cm) and within this range (cm
// squared, 500 m); the player's aircraft is followed a little farther (700 m).
constexpr SLong kKeepFightingHeight = 15240;
constexpr float kKeepFightingRange2 = 2.5e9f;
constexpr float kKeepFightingPlayerRange2 = 4.9e9f;
constexpr SLong kKeepFightingSkill = 120;
constexpr SLong kRearCone = 21845;
constexpr SLong kPlayerRearCone = 29127;
constexpr UByte kControlByHand = 1;
// 8 km, squared: the reach of the re-engagement and of the target queries.
constexpr float kSearchRange2 = 6.4e11f;
// Within 8 km as a plain distance (cm) between the members of one group.
constexpr double kNearMember = 800000.0;
// The radio call of a re-engaging fighter within 2 km of its enemy.
constexpr float kRadioRange2 = 4e10f;
constexpr SLong kReengageAhead = 0x103BF;
constexpr SLong kReengageAheadMore = 0x103C1;
constexpr SLong kReengageBehind = 0x103C0;
constexpr SLong kReengagePriority = 52;
// An enemy on the tail: within 1.5 km, along the aircraft's velocity behind it.
constexpr float kTailRange2 = 2.25e10f;
constexpr double kTailAlignment = 0.7;
// The longest mobile list walked.
constexpr int kMaxList = 65536;

template <typename Visit>
void ForEachOnList(MobileItem* head, Visit visit) {
  int n = 0;
  for (MobileItem* m = head; m != nullptr && n < kMaxList; m = m->nextmobile, ++n) {
    if (AirStruc* ac = AsAircraft(m); ac != nullptr) visit(*ac);
  }
}

bool IsEnemy(const AirStruc& a, const AirStruc& b) {
  return a.Nationality() != b.Nationality();
}

// The fighters' manoeuvres that a pursuer follows only from the rear.
bool Evading(UByte manoeuvre) {
  switch (manoeuvre) {
    case MANOEUVRE_TURNINGFIGHT:
    case MANOEUVRE_STAYWITHPREY:
    case MANOEUVRE_SNAPSHOT:
    case MANOEUVRE_STAYONTAIL:
    case MANOEUVRE_TURNTOHDGANDPITCH:
    case MANOEUVRE_INTERCEPTHIGH:
    case MANOEUVRE_INTERCEPTLOW:
    case MANOEUVRE_UPANDUNDER:
      return true;
    default:
      return false;
  }
}

// ---- The target counts of TargetGroupSaturated ----
// Per group head: the aircraft of each side that fight one of its aircraft (aircraft list, by
// the head of the target's group) and the squadron sizes of each side's group records that
// fight the head itself (group list). Rebuilt at the first query after the world tick moved
// on, the lists' heads changed or a target or movecode changed through the engagement calls.
using SideCounts = std::array<SLong, 4>;
struct TargetCounts {
  bool valid = false;
  SLong frameClock = 0;
  MobileItem* acList = nullptr;
  MobileItem* sagList = nullptr;
  std::unordered_map<const AirStruc*, SideCounts> byAircraft;
  std::unordered_map<const item*, SideCounts> byGroup;
};
TargetCounts g_counts;

const TargetCounts& Counts() {
  if (g_counts.valid && g_counts.frameClock == World_Tick.frameClock &&
      g_counts.acList == MobileItem::ACList && g_counts.sagList == MobileItem::SAGList) {
    return g_counts;
  }
  g_counts.byAircraft.clear();
  g_counts.byGroup.clear();
  ForEachOnList(MobileItem::ACList, [](AirStruc& ac) {
    if (!InCombat(ac)) return;
    AirStruc* t = AsAircraft(ac.ai.unfriendly);
    if (t == nullptr) return;
    g_counts.byAircraft[FindFormpos0(*t)][ac.Nationality() & 3] += 1;
  });
  ForEachOnList(MobileItem::SAGList, [](AirStruc& group) {
    if (!InCombat(group) || group.ai.unfriendly == nullptr) return;
    g_counts.byGroup[group.ai.unfriendly][group.Nationality() & 3] +=
        ai_groups::CountSquadronSize(&group);
  });
  g_counts.valid = true;
  g_counts.frameClock = World_Tick.frameClock;
  g_counts.acList = MobileItem::ACList;
  g_counts.sagList = MobileItem::SAGList;
  return g_counts;
}

template <typename Map, typename Key>
SLong EnemiesIn(const Map& map, const Key& key, SLong side) {
  const auto it = map.find(key);
  if (it == map.end()) return 0;
  SLong k = 0;
  for (SLong s = 0; s < 4; ++s) {
    if (s != side) k += it->second[static_cast<size_t>(s)];
  }
  return k;
}

// The first member of the aircraft's group that may take up a new fight: no target, a
// fighter, not going home, disengaged or regrouping in combat.
AirStruc* FirstIdleFighter(AirStruc& aircraft) {
  AirStruc* found = nullptr;
  WalkGroup(aircraft, [&found](AirStruc& m) {
    if (m.ai.unfriendly == nullptr && ClassOf(m) == 2 && ShouldGoHome(&m) == 0 &&
        (m.ai.manoeuvre == MANOEUVRE_DISENGAGED || m.ai.manoeuvre == MANOEUVRE_REGROUP) &&
        m.MoveCode() == AUTO_COMBAT) {
      found = &m;
      return false;
    }
    return true;
  });
  return found;
}

// Every member of the groups of the living enemy aircraft the AI knows.
template <typename Visit>
void ForEachKnownEnemyMember(const AirStruc& of, Visit visit) {
  for (SLong n = 0; n < known_aircraft::kEntries; ++n) {
    AirStruc* k = known_aircraft::At(n);
    if (k == nullptr || !Alive(*k) || !IsEnemy(of, *k)) continue;
    AirStruc* head = ai_groups::FindSAGLeader(k);
    if (head == nullptr) continue;
    ai_groups::ForEachFrom(head, [&visit](AirStruc& m) {
      visit(m);
      return true;
    });
  }
}

bool TargetedByOtherMember(AirStruc& aircraft, const AirStruc& except, const item* target) {
  bool targeted = false;
  WalkGroup(aircraft, [&](AirStruc& m) {
    if (&m != &except && m.ai.unfriendly == target) targeted = true;
    return !targeted;
  });
  return targeted;
}

item* FreeMemberOr(AirStruc& x) {
  AirStruc* free = FirstFreeGroupMember(x);
  return free != nullptr ? free : &x;
}

void ReengageCall(AirStruc& fighter, AirStruc& enemy) {
  if (fighter.DistanceSquared(enemy.World) >= kRadioRange2) return;
  const double dot = (static_cast<double>(enemy.World.X) - fighter.World.X) * fighter.vel_x +
                     (static_cast<double>(enemy.World.Y) - fighter.World.Y) * fighter.vel_y +
                     (static_cast<double>(enemy.World.Z) - fighter.World.Z) * fighter.vel_z;
  if (dot > 0) {
    sim_items::Radio(kReengageAhead, kReengagePriority, &fighter, &enemy, &fighter);
    if (Math_Lib.rnd(2) == 0) {
      sim_items::Radio(kReengageAheadMore, kReengagePriority, &fighter, nullptr, &fighter);
    }
  } else {
    sim_items::Radio(kReengageBehind, kReengagePriority, &fighter, &enemy, &fighter);
  }
}

bool FormationStateSet(const AirStruc& ac) {
  return (ac.formationword & FORMATION_REACHED_BITS) != 0;
}

bool Near(const AirStruc& a, const AirStruc& b) {
  return a.DistanceSquared(b.World) < kNearMember * kNearMember;
}

}  // namespace

namespace engagement_detail {
void InvalidateTargetCounts() {
  g_counts.valid = false;
}
}  // namespace engagement_detail

void InvalidateTargetGroupCounts() {
  engagement_detail::InvalidateTargetCounts();
}

void ResetEngagementForTests() {
  g_counts = TargetCounts{};
}

SLong KeepFighting(AirStruc& a) {
  AirStruc* t = AsAircraft(a.ai.unfriendly);
  if (t == nullptr || ClassOf(*t) != 2 || t->World.Y <= kKeepFightingHeight) return 0;
  const float d2 = a.DistanceSquared(t->World);
  if (d2 > kKeepFightingRange2 || RoundsLeft(a) <= 0 || a.ai.combatskill <= kKeepFightingSkill) {
    return 0;
  }
  if (!Evading(t->ai.manoeuvre)) return 1;
  a.CalcRangeHdgPitch(t->World);
  if (InTargetsRearCone(a, kRearCone)) return 1;
  if (ai_groups::IsPlayerAC(t) != nullptr && Manual_Pilot.controlmode == kControlByHand &&
      InTargetsRearCone(a, kPlayerRearCone) && d2 <= kKeepFightingPlayerRange2) {
    return 1;
  }
  return 0;
}

bool TargetGroupSaturated(AirStruc& aircraft, float ratio) {
  AirStruc* g = FindFormpos0(aircraft);
  const SLong n = ai_groups::CountSquadronSize(&aircraft);
  const SLong side = aircraft.Nationality();
  const TargetCounts& counts = Counts();
  const SLong k = EnemiesIn(counts.byAircraft, g, side) +
                  EnemiesIn(counts.byGroup, static_cast<const item*>(g), side);
  return static_cast<float>(n) * ratio <= static_cast<float>(k);
}

void GroupResumeRoute(AirStruc& aircraft) {
  if (aircraft.fly.numinsag != 0 && aircraft.fly.expandedsag == nullptr) {
    ResumeFollowWP(&aircraft);
    return;
  }
  AirStruc* g = FindFormpos0(aircraft);
  if (g == nullptr) return;
  const UByte groupCode = g->MoveCode();
  WalkGroup(*g, [groupCode](AirStruc& m) {
    const UByte code = m.MoveCode();
    const bool resume = groupCode == AUTO_COMBAT
                            ? code == AUTO_COMBAT && m.ai.manoeuvre <= MANOEUVRE_TOPCOVER
                            : code == AUTO_COMBAT || code == groupCode;
    if (resume) ResumeFollowWP(&m);
    return true;
  });
}

bool FindWorkForGroup(AirStruc* aircraft) {
  if (aircraft == nullptr) return false;
  AirStruc* g = FindFormpos0(*aircraft);
  if (g == nullptr) return false;

  AirStruc* threat = nullptr;
  WalkGroup(*g, [&](AirStruc& m) {
    AirStruc* t = AsAircraft(m.ai.unfriendly);
    if (t != nullptr && IsEnemy(m, *t)) threat = t;
    return threat == nullptr;
  });

  AirStruc* free = FirstIdleFighter(*g);
  AirStruc* candidate = nullptr;
  if (free != nullptr) {
    float bound = kSearchRange2;
    ForEachKnownEnemyMember(*free, [&](AirStruc& m) {
      const float d2 = free->DistanceSquared(m.World);
      if (d2 >= bound) return;
      bound = d2;
      AirStruc* itsTarget = AsAircraft(m.ai.unfriendly);
      if (m.MoveCode() == AUTO_COMBAT && itsTarget != nullptr &&
          itsTarget->ai.unfriendly != nullptr) {
        candidate = &m;
      }
      if (candidate != nullptr && TargetedByOtherMember(*g, *free, candidate)) candidate = nullptr;
    });
    if (candidate != nullptr) SetEngage(free, candidate, MANOEUVRE_STAYONTAIL, 0, 0);
  }

  AirStruc* x = nullptr;
  if (threat != nullptr && candidate == nullptr) {
    AirStruc* t = threat;
    if (t->fly.numinsag != 0 && t->fly.expandedsag != nullptr) t = t->fly.expandedsag;
    AirStruc* h = FindFormpos0(*t);
    if (ClassOf(*h) == 0) {
      for (int f = 0;
           f < kMaxChain && h->fly.nextflight != nullptr && h->fly.nextflight->follower != nullptr;
           ++f) {
        h = h->fly.nextflight;
      }
    }
    ai_groups::ForEachFrom(h, [&x](AirStruc& m) {
      if (m.ai.attacker == nullptr && Alive(m)) x = &m;
      return x == nullptr;
    });
    if (x == nullptr) {
      float best = 0.0f;
      ai_groups::ForEachFrom(h, [&](AirStruc& m) {
        const float d2 = aircraft->DistanceSquared(m.World);
        if (x == nullptr || (d2 < best && d2 < kNearMember * kNearMember)) {
          x = &m;
          best = d2;
        }
        return true;
      });
    }
    if (x != nullptr) SetEngage(aircraft, FreeMemberOr(*x), MANOEUVRE_SNAPSHOT, 0, 0);
  }

  AirStruc* free2 = nullptr;
  AirStruc* y = nullptr;
  if (candidate == nullptr && x == nullptr) {
    free2 = FirstIdleFighter(*g);
    if (free2 != nullptr) {
      float best = kSearchRange2;
      ForEachKnownEnemyMember(*free2, [&](AirStruc& m) {
        const float d2 = free2->DistanceSquared(m.World);
        if (d2 < best) {
          best = d2;
          y = &m;
        }
      });
      if (y != nullptr) SetEngage(free2, FreeMemberOr(*y), MANOEUVRE_TURNTOHDGANDPITCH, 0, 0);
    }
  }

  if (free != nullptr && candidate != nullptr) {
    ReengageCall(*free, *candidate);
  } else if (free2 != nullptr && y != nullptr) {
    ReengageCall(*free2, *y);
  }
  return threat != nullptr || candidate != nullptr || y != nullptr;
}

void FindWorkForMembers(AirStruc& group) {
  AirStruc* first = FindFormpos0(group);
  if (first == nullptr) return;
  const UByte code = first->MoveCode();
  WalkGroup(*first, [code](AirStruc& m) {
    if (m.MoveCode() == code && !AircraftDamaged(m) && ClassOf(m) != 0) FindWorkForGroup(&m);
    return true;
  });
}

AirStruc* NearestEnemy(AirStruc& aircraft, SLong& count) {
  count = 0;
  AirStruc* nearest = nullptr;
  float best = kSearchRange2;
  for (SLong n = 0; n < known_aircraft::kEntries; ++n) {
    AirStruc* k = known_aircraft::At(n);
    if (k == nullptr || !Alive(*k) || !IsEnemy(aircraft, *k)) continue;
    const float d2 = aircraft.DistanceSquared(k->World);
    if (d2 >= kSearchRange2) continue;
    ++count;
    if (d2 < best) {
      best = d2;
      nearest = k;
    }
  }
  if (nearest == nullptr) return nullptr;
  Intercept().range = aircraft.Distance(nearest->World);
  return ai_groups::FindSAGLeader(nearest);
}

AirStruc* FindEnemyOnTail(AirStruc& aircraft) {
  const double vx = aircraft.vel_x;
  const double vy = aircraft.vel_y;
  const double vz = aircraft.vel_z;
  const double speed = std::sqrt(vx * vx + vy * vy + vz * vz);
  if (speed <= 0.0) return nullptr;
  AirStruc* found = nullptr;
  int n = 0;
  for (MobileItem* m = MobileItem::ACList; m != nullptr && n < kMaxList && found == nullptr;
       m = m->nextmobile, ++n) {
    AirStruc* other = AsAircraft(m);
    if (other == nullptr || other == &aircraft || !IsEnemy(aircraft, *other) ||
        other->MoveCode() != AUTO_COMBAT) {
      continue;
    }
    const double dx = static_cast<double>(aircraft.World.X) - other->World.X;
    const double dy = static_cast<double>(aircraft.World.Y) - other->World.Y;
    const double dz = static_cast<double>(aircraft.World.Z) - other->World.Z;
    const double d2 = dx * dx + dy * dy + dz * dz;
    if (d2 >= kTailRange2 || d2 <= 0.0) continue;
    if ((dx * vx + dy * vy + dz * vz) / (std::sqrt(d2) * speed) > kTailAlignment) found = other;
  }
  return found;
}

AirStruc* InitialTargetFor(AirStruc& enemy, UByte mode) {
  constexpr UByte kPickByRule = 3;
  if (mode < kPickByRule) return nullptr;
  if (mode > kPickByRule) return &enemy;
  auto takes = [&enemy](AirStruc* c) {
    return c != nullptr && (Near(enemy, *c) || FormationStateSet(*c));
  };
  if (AirStruc* f = AsAircraft(enemy.follower); takes(f)) return f;
  AirStruc* leader = AsAircraft(enemy.leader);
  if (leader == nullptr) leader = &enemy;
  if (AirStruc* next = leader->fly.nextflight; takes(next)) return next;
  if (AirStruc* lead = enemy.fly.leadflight; takes(lead)) return lead;
  return nullptr;
}

}  // namespace ai
