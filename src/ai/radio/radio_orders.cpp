// The radio orders to the flight in a fight and after it: break, covering, check six, attack my
// target, regroup and everyone home.

#include "ai/combat/combat_tests.h"
#include "ai/decisions/decision_bodies.h"
#include "ai/engagement/engagement.h"
#include "ai/groups/group_queries.h"
#include "ai/radio/radio_support.h"
#include "core/debug_trace.h"
#include "core/math_lib.h"
#include "sim/movement/movecode.h"
#include "sim/routes/routes.h"
#include "sim/common/sim_item_helpers.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"
#include "world/net_hooks.h"
#include "world/player_aircraft.h"
#include "world/sound_hooks.h"
#include "world/views_hooks.h"
#include "world/waypoint.h"

namespace ai::bodies {

using radio::kHomeWaypointName;
using radio::Refuse;
using radio::Reply;
using sim_items::AerobaticFactor;
using sim_items::AsAircraft;

namespace {

constexpr float kBreakDisengage2 = 9e8f;      // 300 m
constexpr float kBreakHelpRange2 = 2.25e10f;  // 1.5 km
constexpr float kCloseAttacker2 = 2.5e9f;     // 500 m
// 4 km, the starting value of the search for the nearest member; one at or beyond it is not
// considered.
constexpr float kCoveringSearch2 = 1.6e11f;
constexpr float kViewTargetRange2 = 1.6e11f;  // 4 km
constexpr SLong kBreakTraceChannel = 44;

// (Pa - Pb).V of a, the velocity of v: positive when v moves away from b towards a's side.
double DotAlongVelocity(const item& a, const item& b, const AirStruc& v) {
  // Positions are converted to double before the subtraction, so widely separated integer
  // coordinates cannot overflow. With a 1000 ahead of b on X and v moving at 50 along X, the
  // result is 50,000; with v reversed it is -50,000.
  return (double(a.World.X) - b.World.X) * v.vel_x + (double(a.World.Y) - b.World.Y) * v.vel_y +
         (double(a.World.Z) - b.World.Z) * v.vel_z;
}

// The caller of the player's message, else the commanding aircraft.
item* MessageCaller(RadioCall* message, AirStruc* caller) {
  return message != nullptr ? message->caller : caller;
}

}  // namespace

// Works in two stages. Members already in combat break off into a random evasive manoeuvre; only
// if nobody was fighting does the second walk look for one member to engage the attacker closing
// on it. If that fails too, the wingman answers by radio.
bool CallBreak(AirStruc*, AirStruc*, AirStruc* caller, const DecisionAI&, RadioCall* message) {
  if (caller == nullptr) return false;
  AirStruc* g = FindFormpos0(*caller);
  bool fighting = false;
  ai_groups::ForEachFrom(g, [&](AirStruc& r) {
    if (&r == caller || r.MoveCode() != AUTO_COMBAT) return true;
    fighting = true;
    // Step and timer go back to zero because they belong to the manoeuvre being dropped; the new
    // one has to begin at its start.
    r.ai.ManStep = 0;
    r.SetTimer(0);
    static constexpr UByte kBreaks[3] = {MANOEUVRE_BREAKTURN, MANOEUVRE_JINK, MANOEUVRE_BREAK90};
    r.ai.manoeuvre = kBreaks[rnd(3)];
    // A member within 300 m of the caller also gives up its target, and Disengaged overwrites the
    // break just chosen. The player's aircraft is left out of this part.
    if (r.DistanceSquared(caller->World) < kBreakDisengage2 && &r != Persons2::PlayerGhostAC) {
      debug_trace::Trace(kBreakTraceChannel, "test21.txt", "Break call Radio Message this= %x\n",
                         unsigned(r.UID()));
      SetUnfriendly(&r, nullptr);
      r.ai.ManStep = 0;
      r.ai.manoeuvre = MANOEUVRE_DISENGAGED;
    }
    return true;
  });
  // Breaking off was the answer to the call, so neither the search for help nor the radio reply
  // follows.
  if (fighting) return false;
  bool helped = false;
  ai_groups::ForEachFrom(g, [&](AirStruc& r) {
    if (&r == caller || r.DistanceSquared(caller->World) >= kBreakHelpRange2) return true;
    AirStruc* s = AsAircraft(r.ai.attacker);
    if (s == nullptr || r.DistanceSquared(s->World) >= kCloseAttacker2) return true;
    // The attacker closes from behind: r flies away from it and it flies towards r.
    if (DotAlongVelocity(r, *s, r) <= 0 || DotAlongVelocity(r, *s, *s) <= 0) return true;
    EngageAttacker(r, s);
    helped = true;
    // Ends the walk: one helper per call is enough.
    return false;
  });
  if (helped) return true;
  if (item* b = ai_groups::FindBuddy(caller); b != nullptr) {
    Reply(0x4056F, 51, b, nullptr, MessageCaller(message, caller));
  }
  return false;
}

bool Covering(AirStruc*, AirStruc*, AirStruc* caller, const DecisionAI&, RadioCall*) {
  if (caller == nullptr) return false;
  AirStruc* nearest = nullptr;
  float best = kCoveringSearch2;
  ai_groups::ForEachFrom(FindFormpos0(*caller), [&](AirStruc& r) {
    if (&r == caller) return true;
    const float d2 = r.DistanceSquared(caller->World);
    if (d2 < best) {
      best = d2;
      nearest = &r;
    }
    return true;
  });
  // Two limits apply. A nearest member at 600 m gives 3.6e9, which passes the search but not the
  // 500 m test here, so the caller gets a refusal.
  if (nearest != nullptr && best < kCloseAttacker2) {
    // The answer warns of an enemy on the caller's tail if there is one; otherwise the other
    // script is used.
    const SLong script = FindEnemyOnTail(*caller) != nullptr ? 0x3000565 : 0x30561;
    Reply(script, radio::kNobodyFlags, nearest, nullptr, caller);
  } else {
    Refuse(caller);
  }
  return false;
}

bool NotClr(AirStruc*, AirStruc*, AirStruc* caller, const DecisionAI&, RadioCall* message) {
  if (caller == nullptr) return false;
  AirStruc* b = AsAircraft(ai_groups::FindBuddy(caller));
  if (b == nullptr) {
    Refuse(caller);
    return false;
  }
  AirStruc* e = FindEnemyOnTail(*b);
  // The wingman is already fighting the enemy behind it, so a new order would only restart that
  // fight; there is no reply either.
  if (e != nullptr && e == b->ai.unfriendly) return false;
  if (e != nullptr) {
    SetEngage(b, e, MANOEUVRE_SELECT, 0, 0);
    return true;
  }
  // Nobody is on the wingman's tail, so it answers instead of engaging.
  Reply(0x30555, 49, b, nullptr, MessageCaller(message, caller));
  return false;
}

bool AttackMyTarget(AirStruc*, AirStruc*, AirStruc* caller, const DecisionAI&, RadioCall*) {
  if (caller == nullptr || GetNetHooks().isMultiplayer()) return false;
  AirStruc* l = ai_groups::FindGroupLeader(caller);
  item* buddy = ai_groups::FindBuddy(caller);
  if (l == nullptr || buddy == nullptr) {
    Reply(radio::kNobody, 9, buddy, nullptr, caller);
    return false;
  }
  if (radio::PlayerWheelsDown()) return false;
  bool engaged = false;
  // If the caller has a target, only the wingman is sent against it. Without one, the target in
  // the player's view is offered to the whole group.
  if (item* t = caller->ai.unfriendly; t != nullptr) {
    if (AirStruc* b = AsAircraft(buddy); b != nullptr) {
      SetEngage(b, t, MANOEUVRE_TURNINGFIGHT, 0, 0);
      engaged = true;
    }
  } else {
    const SLong side = caller->Nationality();
    ai_groups::ForEachFrom(l, [&](AirStruc& m) {
      if (&m == Persons2::PlayerGhostAC) return true;
      AirStruc* v = AsAircraft(GetViewsHooks().viewTarget());
      // The viewed aircraft must be of another nationality than the caller, the member of the same
      // one, and the member's aerobatic factor must be 2.
      if (v == nullptr || v->Nationality() == side || m.Nationality() != side ||
          AerobaticFactor(m) != 2) {
        return true;
      }
      // Too far away only drops the viewed target for this member; it is still offered other work
      // on the next line.
      if (m.DistanceSquared(v->World) >= kViewTargetRange2) v = nullptr;
      const bool busy = FindWorkForGroup(&m);
      // The first member in range gets the viewed target even if it has found other work, so the
      // order is carried out at least once. Later members get it only if they found none: with
      // three busy members in range, one is sent and two keep their work.
      if (v != nullptr && (!busy || !engaged)) {
        SetEngage(&m, v, MANOEUVRE_SELECT, 0, 0);
        engaged = true;
      }
      return true;
    });
  }
  if (engaged) {
    Reply(0x103C0, 9, buddy, nullptr, caller);
    return true;
  }
  Reply(0x10586, 9, buddy, nullptr, caller);
  return false;
}

bool Regroup(AirStruc*, AirStruc*, AirStruc* caller, const DecisionAI&, RadioCall*) {
  if (caller == nullptr || radio::PlayerWheelsDown()) return false;
  // The caller's target is cleared before the walk, which starts at the caller, so FightingTarget
  // judges it without that target.
  SetUnfriendly(caller, nullptr);
  ai_groups::ForEachFrom(caller, [](AirStruc& q) {
    if (!radio::FightingTarget(q)) radio::SendBackToRoute(q);
    return true;
  });
  return true;
}

bool SendEveryoneHome(AirStruc*, AirStruc*, AirStruc* caller, const DecisionAI&,
                      RadioCall* message) {
  if (caller == nullptr || radio::PlayerWheelsDown()) return false;
  AirStruc* lead = caller->fly.leadflight;
  bool escortCall = false;
  // The random draw is made only when the caller follows a flight with aerobatic factor 0, and the
  // fuel is tested only if the draw allows it.
  if (lead != nullptr && AerobaticFactor(*lead) == 0 && rnd(2) != 0 && radio::FuelLow(*caller)) {
    escortCall = true;
    if (message != nullptr) message->script = 0x102B4;
  }
  if (!escortCall) {
    // 0x40579 stands twice, so it is picked in two of the four cases.
    static constexpr SLong kScripts[4] = {0x40581, 0x40579, 0x2057E, 0x40579};
    const SLong script = kScripts[rnd(4)];
    if (message != nullptr) message->script = script;
  }
  SetUnfriendly(caller, nullptr);
  ai_groups::ForEachFrom(caller, [](AirStruc& q) {
    const UByte code = q.MoveCode();
    // Members waiting, taking off or landing keep both their waypoint and their movecode.
    if (code == AUTO_WAIT4TIME || code == AUTO_TAKEOFF || code == AUTO_LANDING) return true;
    // The waypoint is moved first, so that a member sent back to its route heads for home. A
    // member still fighting gets the new waypoint too, but is left in its fight.
    if (q.waypoint != nullptr) {
      q.waypoint =
          ai_groups::FindWaypointByName(static_cast<WayPoint*>(q.waypoint), kHomeWaypointName);
    }
    if (!radio::FightingTarget(q)) radio::SendBackToRoute(q);
    return true;
  });
  return true;
}

}  // namespace ai::bodies
