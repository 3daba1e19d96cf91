// The tower calls (mayday, the home and nearest towers, landing clearance) and the ground
// attack orders of a flight leader (begin the run, strafe, leave the area).

#include "ai/decisions/decision_bodies.h"
#include "ai/engagement/engagement.h"
#include "ai/groups/group_queries.h"
#include "ai/groups/group_removal.h"
#include "ai/radio/radio_support.h"
#include "sim/movement/formation_keeping.h"
#include "sim/movement/movecode.h"
#include "sim/routes/routes.h"
#include "sim/common/sim_item_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/player_aircraft.h"
#include "world/sim_thread.h"
#include "world/sound_hooks.h"
#include "world/waypoint.h"

namespace ai::bodies {

using radio::kHomeWaypointName;
using radio::Refuse;
using radio::Reply;
using radio::VoiceReply;
using sim_items::AerobaticFactor;
using sim_items::AsAircraft;

namespace {

constexpr SLong kTowerFlags = 8704;
constexpr SLong kOrderFlags = 527;
constexpr SLong kLandScript = 0x30524;
constexpr SLong kApproachScript = 0x10528;
// Compared with a squared distance in NearLandClear. It lies just under 925980 squared
// (857438960400), so for whole-unit distances it draws the same line as kHomeFieldNear, which
// HomeLandClear compares with a plain range.
constexpr double kNearField2 = 857438945280.0;  // 9.26 km
constexpr SLong kHomeFieldNear = 925979;
constexpr SLong kLeaveAreaTargetValue = 3000;
constexpr UByte kBombingRunMovecode = 51;

// The tower nearest the caller, or the refusal (0x3B01, 527, c, none, c).
item* TowerFor(AirStruc& c, double& distance2) {
  // The distance is filled in even when no field is found, so callers look at the returned pointer
  // before using it. Unlike Refuse, the refusal here names the aircraft as its own caller too.
  item* a = radio::NearestAirfield(c, distance2);
  if (a == nullptr) Reply(radio::kNobody, radio::kNobodyFlags, &c, nullptr, &c);
  return a;
}

void LeavePlayersGroup() {
  ai_groups::RemoveAcFromGroup(Persons2::PlayerSeenAC);
}

// The flight leader's wingman, else its next flight.
AirStruc* WingmanOrNextFlight(AirStruc& p) {
  AirStruc* q = AsAircraft(p.follower);
  return q != nullptr ? q : p.fly.nextflight;
}

// Every living aircraft of the group from p of p's side that is no bomber.
template <typename Visit>
void ForEachAttacker(AirStruc& p, Visit visit) {
  const SLong side = p.Nationality();
  ai_groups::ForEachFrom(&p, [&](AirStruc& s) {
    if (s.Nationality() == side && radio::Alive(s) && AerobaticFactor(s) != 0) visit(s);
    return true;
  });
}

// Shared by BeginRun and Straffe. The leader must already be in AUTO_BOMB and have a wingman or a
// next flight; otherwise the refusing call goes out, with a null target of the order as its
// speaker if there is nobody, and no aircraft is changed. The strafe flag only adds the spoken
// answer: the orders given are the same.
bool StartRun(AirStruc* p, bool strafe) {
  if (p == nullptr) return false;
  AirStruc* q = WingmanOrNextFlight(*p);
  if (q == nullptr || p->MoveCode() != AUTO_BOMB) {
    Reply(0x10586, kOrderFlags, q, nullptr, p);
    return false;
  }
  if (strafe) Reply(0x4305, kOrderFlags, q, nullptr, p);
  ForEachAttacker(*p, [](AirStruc& s) {
    s.SetMoveCode(AUTO_BOMB);
    s.ai.ManStep = 1;
    s.SetTimer(0);
    ClearFormationReached(s);
  });
  // Must follow the loop, which sets step 1 on the attackers it visits and may include the leader.
  // Written earlier, the leader's 3 could be overwritten with 1.
  p->ai.ManStep = 3;
  return true;
}

}  // namespace

bool MayDay(AirStruc*, AirStruc*, AirStruc* caller, const DecisionAI&, RadioCall*) {
  if (caller == nullptr) return false;
  // The group is left before the tower search, so a mayday removes the player's aircraft from its
  // group even when no field is in range and the result is false. CallNearestTower and
  // NearLandClear leave the group only after a field is found.
  LeavePlayersGroup();
  double d2 = 0;
  item* a = TowerFor(*caller, d2);
  if (a == nullptr) return false;
  VoiceReply(0x10515, kTowerFlags, radio::kVoiceTower, a, caller);
  return true;
}

bool CallHomeTower(AirStruc*, AirStruc*, AirStruc* caller, const DecisionAI&, RadioCall*) {
  if (caller == nullptr) return false;
  // The home base answers at any distance; the range limit of NearestAirfield plays no part here.
  // The group is left alone, and the result is false whether the tower answers or not.
  if (caller->ai.homebase == nullptr) {
    Refuse(caller);
    return false;
  }
  VoiceReply(0x20517, kTowerFlags, radio::kVoiceTower, caller->ai.homebase, caller);
  return false;
}

bool CallNearestTower(AirStruc*, AirStruc*, AirStruc* caller, const DecisionAI&, RadioCall*) {
  if (caller == nullptr) return false;
  double d2 = 0;
  item* a = TowerFor(*caller, d2);
  if (a == nullptr) return false;
  LeavePlayersGroup();
  VoiceReply(0x20517, kTowerFlags, radio::kVoiceTower, a, caller);
  return true;
}

bool NearLandClear(AirStruc*, AirStruc*, AirStruc* caller, const DecisionAI&, RadioCall*) {
  if (caller == nullptr) return false;
  double d2 = 0;
  item* a = TowerFor(*caller, d2);
  if (a == nullptr) return false;
  LeavePlayersGroup();
  // The distance comes from TowerFor. A field 5 km off gives 500000 squared = 2.5e11, below the
  // limit, and the landing call; one 20 km off gives 4e12 and the approach call.
  VoiceReply(d2 < kNearField2 ? kLandScript : kApproachScript, kTowerFlags, radio::kVoiceTower, a,
             caller);
  return true;
}

bool HomeLandClear(AirStruc* callee, AirStruc*, AirStruc* caller, const DecisionAI&, RadioCall*) {
  if (caller == nullptr) return false;
  item* h = caller->ai.homebase;
  // Without a home base (or a callee to measure from) there is no tower to answer.
  if (h == nullptr || callee == nullptr) {
    Refuse(caller);
    return false;
  }
  // The range is measured from the callee, though the home base is the caller's. The result lands
  // in the shared Intercept(), so it is copied out at once, before another calculation can replace
  // it.
  callee->CalcRangeHdgPitch(h->World);
  const SLong range = Intercept().range;
  // Without a player in the callee's squadron the request ends silently: no call is queued and no
  // waypoint moves.
  if (ai_groups::PlayerInSquadron(callee) == nullptr) return false;
  // The limit itself still counts as near: a range of 925979 gets the landing call and 925980 the
  // approach call.
  if (range > kHomeFieldNear) {
    VoiceReply(kApproachScript, kTowerFlags, radio::kVoiceTower, h, caller);
    return false;
  }
  // The target passed here is the caller itself, not the home base as in the approach call above.
  VoiceReply(kLandScript, kTowerFlags, radio::kVoiceTower, caller, caller);
  // Only a caller whose formation value is 0 redirects the group. Members without a waypoint are
  // passed over, because the search needs a node of the route to start from.
  if (caller->formation == 0) {
    ai_groups::ForEachFrom(caller, [](AirStruc& m) {
      if (m.waypoint != nullptr) {
        m.waypoint =
            ai_groups::FindWaypointByName(static_cast<WayPoint*>(m.waypoint), kHomeWaypointName);
      }
      return true;
    });
  }
  // False even when the landing clearance was given, so the result does not tell callers whether
  // the tower answered.
  return false;
}

bool BeginRun(AirStruc*, AirStruc*, AirStruc* caller, const DecisionAI&, RadioCall*) {
  return StartRun(caller, false);
}

bool Straffe(AirStruc*, AirStruc*, AirStruc* caller, const DecisionAI&, RadioCall*) {
  return StartRun(caller, true);
}

bool LeaveArea(AirStruc*, AirStruc*, AirStruc* caller, const DecisionAI&, RadioCall*) {
  AirStruc* p = caller;
  if (p == nullptr) return false;
  // The answer needs a speaker, but the order does not: with neither wingman nor next flight the
  // aircraft still break off.
  if (AirStruc* q = WingmanOrNextFlight(*p); q != nullptr) {
    Reply(0x4305, kOrderFlags, q, nullptr, p);
  }
  // Read before the loop below, which clears the targets of the aircraft it turns away and may
  // clear the leader's too.
  if (p->ai.unfriendly != nullptr) {
    GetEngine3dHooks().setTargetTableValue(p->ai.unfriendly, kLeaveAreaTargetValue);
  }
  // The leader's waypoint as it stood: the leader moves on first.
  item* const run = p->waypoint;
  ForEachAttacker(*p, [run](AirStruc& s) {
    const UByte code = s.MoveCode();
    // Only aircraft attacking at the leader's own waypoint are called off. One that has moved on
    // to another waypoint, or is under any other movecode, keeps its orders and its target.
    if ((code != AUTO_BOMB && code != kBombingRunMovecode) || s.waypoint != run) return;
    SetUnfriendly(&s, nullptr);
    s.SetMoveCode(AUTO_FOLLOWWP);
    ClearFormationReached(s);
    s.SetTimer(0);
    // The search starts from the aircraft's current node, so this is the last step that may rely
    // on the old waypoint.
    s.waypoint = FindUIDBandNode(static_cast<WayPoint*>(s.waypoint), s);
  });
  return true;
}

}  // namespace ai::bodies
