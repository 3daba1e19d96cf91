#include "ai/engagement/engagement.h"

#include "ai/engagement/combat_events.h"
#include "ai/combat/combat_tests.h"
#include "ai/engagement/engagement_support.h"
#include "ai/groups/group_queries.h"
#include "ai/common/shared_constants.h"
#include "ai/common/shared_helpers.h"
#include "core/debug_trace.h"
#include "core/tlx_values.h"
#include "sim/movement/formation_keeping.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "sim/routes/route_check.h"
#include "sim/routes/routes.h"
#include "sim/host/world_events.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "world/manoeuvre.h"
#include "world/net_hooks.h"
#include "world/plane_type_flags.h"
#include "world/player_aircraft.h"
#include "world/vehicle_types.h"
#include "world/views_hooks.h"
#include "sim/common/sim_item_helpers.h"

namespace ai {

using namespace engagement_detail;

namespace {

// Beyond 4 km an engagement without a manoeuvre starts with the approach (AUTO_PRECOMBAT).
constexpr float kApproachRange2 = 1.6e11f;
constexpr SLong kHomeReserve = 60000;
// The RAF may be told to break off before the French coast: east of this line (X - Z).
constexpr SLong kFranceLine = 8000000;
// The RAF rear-gunner code of the plane type (the Defiant) and the cockpit that has no guns of
// its own to run out of.
constexpr int kRafRearGunnerType = 17;
constexpr SLong kGunlessCockpit = 6;
// The weapon launchers an aircraft may carry.
constexpr int kLaunchers = 6;
// A group of more than this many aircraft is not sent home as a whole.
constexpr SLong kLargestGroupSentHome = 6;
// The debug channel of the engagement lines in "test7.txt".
constexpr SLong kEngageChannel = 30;
// ManStep of a new engagement: bit 4 cleared, bits 0-3 set.
constexpr UByte kNewEngagementStep = 15;

using sim_items::AsAircraft;

// The movecode after an engagement or break-off: the approach when far and no manoeuvre was
// given, else combat; the countdown restarts either way.
void EnterCombat(AirStruc& caller, const item* measured, bool far_allowed) {
  const bool far = far_allowed && measured != nullptr &&
                   caller.DistanceSquared(measured->World) > kApproachRange2;
  caller.SetMoveCode(far ? AUTO_PRECOMBAT : AUTO_COMBAT);
  caller.SetTimer(0);
}

}  // namespace

namespace engagement_detail {

SLong RoundsLeft(const AirStruc& aircraft) {
  SLong rounds = 0;
  const int count = launcher_record::Count(aircraft);
  for (int n = 0; n < kLaunchers && n < count; ++n) {
    const UByte* record = launcher_record::Record(aircraft, n);
    if (record == nullptr) break;
    // Only guns and cannon hold rounds to fight with: a smoke or fuel trail's count (0x7fff)
    // and the stores are no ammunition, and would keep an aircraft with empty guns fighting.
    const UByte type = record[launcher_record::TYPE];
    if (LauncherFamily(type) != LT_BULLET && LauncherFamily(type) != LT_CANNON &&
        !IsTurretType(type)) {
      continue;
    }
    const SLong r = launcher_record::Rounds(record);
    if (r > 0) rounds += r;
  }
  return rounds;
}

float SpeedMs(const AirStruc& aircraft) {
  const Model* model = aircraft.fly.pModel;
  const UByte code = aircraft.MoveCode();
  const bool onModel = (code == AUTO_COMBAT && aircraft.ai.simpleacm == 0) ||
                       code == AUTO_FOLLOWTHELEADER || &aircraft == Persons2::PlayerSeenAC;
  if (model != nullptr && onModel) return model->Speed;
  return static_cast<float>(aircraft.vel_) / 10000.0f;
}

}  // namespace engagement_detail

void SetEngage(AirStruc* caller, item* target, SLong manoeuvre, SLong p1, SLong p2) {
  if (target != nullptr) {
    if (caller == nullptr) {
      debug_trace::AppendOnce("SetEngage1 cnt = 0", "Test17.txt",
                              "SetEngage1  cnt = 0 no caller target= %x\n", Uid(target));
      return;
    }
    const SLong cls = caller->classtype != nullptr ? caller->classtype->AerobaticClass() : 0;
    if (cls == 0) {
      debug_trace::AppendOnce("SetEngage1 cnt = 1", "Test17.txt",
                              "SetEngage1  cnt = 1 AerobaticClass= %d this= %x\n",
                              static_cast<int>(cls), Uid(caller));
      return;
    }
    if (target == caller) {
      debug_trace::AppendOnce("SetEngage1 cnt = 2", "Test17.txt",
                              "SetEngage1  cnt = 2 target is itself this= %x\n", Uid(caller));
      return;
    }
    if (Side(target) == caller->Nationality()) {
      debug_trace::AppendOnce(
          "SetEngage1 cnt = 3", "Test17.txt", "SetEngage1  cnt = 3 same side %d %d this= %x\n",
          static_cast<int>(caller->Nationality()), static_cast<int>(Side(target)), Uid(caller));
      return;
    }
  } else if (caller == nullptr) {
    return;
  }

  // Movecodes and targets change below: the target counts are stale.
  InvalidateTargetCounts();
  GetCampaignHooks().doAllSAGChecks();
  // Group records that have been expanded act through their aircraft.
  if (caller->fly.numinsag != 0 && caller->fly.expandedsag != nullptr) {
    caller = caller->fly.expandedsag;
  }
  if (AirStruc* t = AsAircraft(target); t != nullptr) {
    if (t->fly.numinsag != 0 && t->fly.expandedsag != nullptr) {
      target = t->fly.expandedsag;
    } else if (caller->fly.numinsag != 0 && caller->fly.expandedsag == nullptr &&
               t->fly.numinsag == 0) {
      // An unexpanded group record fights the group record of a plain aircraft: the record
      // its group's first aircraft came from, whichever member it was given.
      AirStruc* first = FindFormpos0(*t);
      AirStruc* record = first != nullptr ? first->fly.expandedsag : nullptr;
      if (record != nullptr && record->fly.numinsag != 0) target = record;
    }
  }

  AirStruc* const t = AsAircraft(target);
  if (caller->IsAIState11() || (t != nullptr && t->IsAIState11())) GetViewsHooks().closeMenus();
  caller->ai.timing = 0;
  if (caller == Persons2::PlayerSeenAC && Persons2::PlayerGhostAC != nullptr) {
    caller = Persons2::PlayerGhostAC;
  }
  if (target != nullptr && target == Manual_Pilot.ControlledAC2 &&
      Persons2::PlayerGhostAC != nullptr) {
    target = Persons2::PlayerGhostAC;
  }
  if (caller->MoveCode() == AUTO_BOMB) {
    caller->SetMoveCode(AUTO_FOLLOWWP);
    ClearFormationReached(*caller);
    caller->ai.unfriendly = nullptr;
  }

  if (target != nullptr) {
    if (caller->ai.unfriendly == target) {
      // The same target: only the manoeuvre starts again.
      ClearFormationReached(*caller);
      caller->SetMoveCode(AUTO_COMBAT);
      caller->ai.manoeuvre = static_cast<UByte>(manoeuvre);
      caller->ai.ManStep = 0;
      caller->SetTimer(0);
      // The player's aircraft that moves (the controlled one) flies the same restart, or it
      // would stay in its approach and ask again every tick.
      AirStruc* controlled = Manual_Pilot.ControlledAC2;
      if (caller == Persons2::PlayerGhostAC && controlled != nullptr && controlled != caller) {
        if (controlled->ai.unfriendly != target) SetUnfriendly(controlled, target);
        ClearFormationReached(*controlled);
        controlled->SetMoveCode(AUTO_COMBAT);
        controlled->ai.manoeuvre = static_cast<UByte>(manoeuvre);
        controlled->ai.ManStep = 0;
        controlled->SetTimer(0);
      }
    } else {
      caller->ai.ManStep = kNewEngagementStep;
      if (manoeuvre != MANOEUVRE_SELECT) {
        caller->ai.manoeuvre = static_cast<UByte>(manoeuvre);
        caller->ai.desiredhdg = static_cast<SWord>(p1);
        caller->ai.desiredpitch = static_cast<SWord>(p2);
      } else {
        caller->ai.manoeuvre = MANOEUVRE_SELECT;
        caller->ai.desiredhdg = 0;
        caller->ai.desiredpitch = 0;
      }
      // The multiplayer code queues its engagement event when the caller had no target yet.
      const bool firstTarget = caller->ai.unfriendly == nullptr;
      SetUnfriendly(caller, target);
      caller->SetTimer(0);
      ClearFormationReached(*caller);
      EnterCombat(*caller, target, manoeuvre == MANOEUVRE_SELECT);
      if (caller == Persons2::PlayerGhostAC && Manual_Pilot.ControlledAC2 != nullptr &&
          Manual_Pilot.ControlledAC2 != caller) {
        AirStruc* controlled = Manual_Pilot.ControlledAC2;
        SetUnfriendly(controlled, target);
        controlled->SetMoveCode(AUTO_COMBAT);
        controlled->ai.manoeuvre = MANOEUVRE_SELECT;
      }
      if (firstTarget) GetNetHooks().newTarget(caller, target);
    }
    world_events::Note("engage", caller->UID(), target->UID());
    combat_events::Note(combat_events::Kind::Engagement, caller->UID(), target->UID(),
                        caller->ai.manoeuvre);
  } else {
    debug_trace::AppendOnce("SetEngage2 break off", "test7.txt",
                            "SetEngage2 break off this= %x target= %x\n", Uid(caller),
                            Uid(caller->ai.unfriendly));
    // The wingman falls back on its leader's fight, if the leader has one.
    AirStruc* leader = AsAircraft(caller->leader);
    item* next = leader != nullptr ? AsAircraft(leader->ai.unfriendly) : nullptr;
    // Left without a target SetUnfriendly tells of the break-off; falling back on the leader's
    // fight is one too.
    if (const item* had = caller->ai.unfriendly; had != nullptr && next != nullptr && next != had) {
      combat_events::Note(combat_events::Kind::BreakOff, caller->UID(), had->UID());
    }
    SetUnfriendly(caller, next);
    caller->ai.ManStep = kNewEngagementStep;
    ClearFormationReached(*caller);
    caller->ai.desiredhdg = 0;
    caller->ai.desiredpitch = 0;
    caller->ai.manoeuvre = MANOEUVRE_WELDEDWINGMAN;
    // Far from the fight it falls back on (or from its leader): the approach first.
    EnterCombat(*caller, next != nullptr ? next : leader, true);
  }

  GetCampaignHooks().doAllSAGChecks();
  if (debug_trace::ChannelOn(kEngageChannel)) {
    AirStruc* tgt = AsAircraft(target);
    debug_trace::Trace(kEngageChannel, "test7.txt",
                       "SetEngage2 this= %x unfriendly= %x target= %x its unfriendly= %x\n",
                       Uid(caller), Uid(caller->ai.unfriendly), Uid(target),
                       tgt != nullptr ? Uid(tgt->ai.unfriendly) : 0u);
  }
}

void SetUnfriendly(AirStruc* aircraft, item* target) {
  if (aircraft == nullptr) return;
  InvalidateTargetCounts();
  GetCampaignHooks().doAllSAGChecks();
  const item* had = aircraft->ai.unfriendly;
  if (AirStruc* old = AsAircraft(aircraft->ai.unfriendly)) {
    if (old->ai.attacker == aircraft) old->ai.attacker = nullptr;
  }
  aircraft->ai.unfriendly = target;
  // An aircraft left without the target it had has broken off.
  if (had != nullptr && target == nullptr) {
    combat_events::Note(combat_events::Kind::BreakOff, aircraft->UID(), had->UID());
  }
  // A dead aircraft is given no back link.
  if (AirStruc* next = AsAircraft(target);
      next != nullptr && next->ai.attacker == nullptr && Alive(*next)) {
    AirStruc* group = aircraft->fly.expandedsag;
    if (next->fly.numinsag != 0 && aircraft->fly.numinsag == 0 && group != nullptr &&
        group != aircraft) {
      // A group record is attacked by the group record of an aircraft from one.
      SetUnfriendly(group, target);
    } else {
      next->ai.attacker = aircraft;
    }
  }
  GetCampaignHooks().doAllSAGChecks();
}

void ResumeFollowWP(AirStruc* aircraft) {
  if (aircraft == nullptr) return;
  aircraft->SetMoveCode(AUTO_FOLLOWWP);
  ClearFormationReached(*aircraft);
  aircraft->SetTimer(0);
  // The route code starts from a clean manoeuvre state.
  aircraft->ai.manoeuvre = MANOEUVRE_SELECT;
  aircraft->ai.ManStep = 0;
  ClearManoeuvreState(*aircraft);
  SetUnfriendly(aircraft, nullptr);
}

SLong ShouldGoHome(AirStruc* aircraft) {
  if (aircraft == nullptr || aircraft->classtype == nullptr ||
      aircraft->classtype->AerobaticClass() == 0) {
    return 0;
  }
  if (TLX_Values.RAF_Breaksoff_Before_France && aircraft->Nationality() == kRaf &&
      static_cast<double>(aircraft->World.X) - aircraft->World.Z > kFranceLine) {
    return 1;
  }
  if (FuelLowForRoute(*aircraft, kHomeReserve)) return 1;
  if (aircraft->fly.numinsag == 0 &&
      PlaneType(*aircraft, QAVET_RAFRearGunner) != kRafRearGunnerType &&
      RoundsLeft(*aircraft) == 0) {
    const VehicleInit* type = aircraft->classtype;
    const bool gunless_cockpit =
        type->IsPlane() && static_cast<const SimplePlaneInit*>(type)->Cockpit() == kGunlessCockpit;
    return gunless_cockpit ? 0 : 1;
  }
  return AircraftDamaged(*aircraft) ? 1 : 0;
}

bool ShouldGroupGoHome(AirStruc& aircraft, float ratio) {
  SLong members = 0;
  SLong home = 0;
  WalkGroup(aircraft, [&](AirStruc& member) {
    if (&member == Persons2::PlayerGhostAC) return true;
    ++members;
    if (ShouldGoHome(&member) != 0) ++home;
    return true;
  });
  if (members <= 1 || members > kLargestGroupSentHome) return false;
  return static_cast<float>(members) * ratio < static_cast<float>(home);
}

SLong CountEngagedInGroup(AirStruc& aircraft) {
  AirStruc* first = ai_groups::FindSAGLeader(FindFormpos0(aircraft));
  if (first == nullptr) return 0;
  SLong engaged = 0;
  WalkGroup(*first, [&engaged](AirStruc& member) {
    if (member.ai.unfriendly != nullptr) ++engaged;
    return true;
  });
  return engaged;
}

}  // namespace ai
