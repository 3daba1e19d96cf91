/*
 * Works out what an aircraft in combat does next, as a ladder of tests in which the first one that
 * applies ends the selection. A dead or absent target comes first, then the group decisions, then
 * range and target speed, and last the choice by skill and class. The group steps reach beyond the
 * aircraft that asked: they write manoeuvres, targets and move codes of other members. Later steps
 * rely on the earlier ones having returned, so their order is part of the logic.
 */
#include "ai/combat/manoeuvre_selection.h"

#include "ai/combat/combat_tests.h"
#include "ai/engagement/engagement.h"
#include "ai/groups/group_queries.h"
#include "ai/engagement/known_aircraft.h"
#include "ai/combat/selection_support.h"
#include "ai/common/shared_constants.h"
#include "ai/common/shared_helpers.h"
#include "ai/combat/selection_tables.h"
#include "core/debug_trace.h"
#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "sim/movement/group_walk.h"
#include "sim/movement/move_item.h"
#include "sim/movement/movecode.h"
#include "sim/routes/routes.h"
#include "world/frontend_hooks.h"
#include "world/player_aircraft.h"
#include "world/sim_thread.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"
#include "world/waypoint.h"

namespace ai {

using namespace selection;

namespace {

constexpr const char* kTraceFile = "test21.txt";
constexpr SLong kGoingHomeCall = 0x40579;
constexpr SLong kBreakOffCall = 0x30575;
constexpr SLong kGroupCallFlags = 0x34;
// Formation-state bits cleared when an aircraft leaves its fight or its slot.
constexpr UWord kReachedBits = 0x00FC;
constexpr UWord kBreakOffBits = 0xC000;
// A target slower than this (10 m/s) is on or near the ground.
constexpr SLong kStrafeSpeed = 100000;
// One in 200 selections (327 / 65536) starts the Bf 110 circle.
constexpr SLong kCircleChance = 327;

// A null callee queues nothing, which lets the callers pass a follower or next flight without
// testing it.
void Call(AirStruc& caller, item* callee, SLong script) {
  if (callee == nullptr) return;
  RadioCall call;
  call.script = script;
  call.kind = kGroupCallFlags;
  call.caller = &caller;
  call.callee = callee;
  GetSoundHooks().queueRadioMessage(call);
}

UWord ShortUid(const item& it) {
  return it.UID();
}

// Step 4: the Bf 110s of a group of 9 to 11 facing a larger group of fighters form a Lufbery
// circle, now and then; the circle holds until the group is below 5. True when it chose.
bool Bf110Circle(AirStruc& ac, item& target) {
  if (ac.ai.bf110grouprule == 0) {
    const SLong own = ai_groups::CountSquadronSize(&ac);
    // The random number comes last, so it is drawn only when the sizes fit: 10 against 12 gets the
    // draw, 10 against 10 or 8 against 12 does not.
    if (AerobaticClass(&target) == 2 && own >= 9 && own <= 11 &&
        own < ai_groups::CountSquadronSize(&target) && Rnd() < kCircleChance) {
      group_walk::ForEachMember(ac, [](AirStruc& m, SLong) {
        m.ai.manoeuvre = MANOEUVRE_LUFBERRY;
        m.ai.ManStep = 0;
        m.SetTimer(0);
        m.ai.bf110grouprule = 1;
        return true;
      });
      ac.ai.manoeuvre = MANOEUVRE_LUFBERRY;
      ac.ai.bf110grouprule = 1;
      return true;
    }
    return false;
  }
  // This step sets the flag and does not clear it: after a count of 4, a later count of 6 does not
  // by itself bring the circle back.
  if (ai_groups::CountSquadronSize(&ac) < 5) ac.ai.bf110groupdone = 1;
  if (ac.ai.bf110groupdone == 0 && ac.ai.manoeuvre != MANOEUVRE_LUFBERRY) {
    AssignManoeuvre(ac, MANOEUVRE_LUFBERRY);
    return true;
  }
  return false;
}

// A target that is no aircraft counts 0, and since no group has fewer than 0 engaged,
// GroupGoesHome then refuses.
SLong EngagedOf(item& it) {
  AirStruc* air = AsAircraft(&it);
  return air != nullptr ? CountEngagedInGroup(*air) : 0;
}

// Step 5: the group leader takes the group home; members not fighting go at once.
bool GroupGoesHome(AirStruc& ac, item& target) {
  // Only a leader (formation 0) whose group has fewer aircraft engaged than the target's passes: 2
  // against 3 may go home, 3 against 3 stays.
  if (ac.formation != 0 || !ShouldGroupGoHome(ac, 0.5f) || Terminator() ||
      ac.ai.manoeuvre == MANOEUVRE_LUFBERRY || CountEngagedInGroup(ac) >= EngagedOf(target)) {
    return false;
  }
  Call(ac, ac.follower, kGoingHomeCall);
  Call(ac, ac.fly.nextflight, kGoingHomeCall);
  AssignManoeuvre(ac, MANOEUVRE_SCREWYOUGUYSIMGOINGHOME);
  WayPoint* home = nullptr;
  if (ac.waypoint != nullptr) {
    home = ai_groups::FindWaypointByName(static_cast<WayPoint*>(ac.waypoint), kResumeWaypointName);
  }
  int flights = 0;
  // The outer loop follows the flights, the inner one the followers within a flight; MAX_CHAIN
  // ends both even if the links form a ring.
  for (AirStruc* flight = &ac; flight != nullptr && flights < group_walk::MAX_CHAIN;
       flight = flight->fly.nextflight, ++flights) {
    int members = 0;
    for (FormationItem* f = flight; f != nullptr && members < group_walk::MAX_CHAIN;
         f = f->follower, ++members) {
      if (f->Status.size != AIRSTRUCSIZE) continue;
      AirStruc& m = *group_walk::Live(static_cast<AirStruc*>(f));
      // Whoever still has a target in combat is left to it, and can pick up the way home through
      // FollowGroupHome at its next selection. A leader in that state is passed over as well,
      // having got its manoeuvre above.
      if (m.MoveCode() == AUTO_COMBAT && m.ai.unfriendly != nullptr) continue;
      SetUnfriendly(&m, nullptr);
      m.SetMoveCode(AUTO_FOLLOWWP);
      m.formationword = static_cast<UWord>(m.formationword & ~kReachedBits);
      // Without a route to search the member keeps its waypoint.
      if (home != nullptr) m.waypoint = home;
      m.SetTimer(0);
      m.ai.manoeuvre = MANOEUVRE_SCREWYOUGUYSIMGOINGHOME;
    }
  }
  return true;
}

// Step 6: a member follows its group home.
bool FollowGroupHome(AirStruc& ac) {
  if (Terminator() || ac.ai.manoeuvre == MANOEUVRE_LUFBERRY) return false;
  bool home = false;
  // Returning false ends the walk at the first member going home. Without that stop a later member
  // still fighting would overwrite home with false.
  group_walk::ForEachMember(ac, [&home](AirStruc& m, SLong) {
    home = m.ai.manoeuvre == MANOEUVRE_SCREWYOUGUYSIMGOINGHOME;
    return !home;
  });
  if (home) AssignManoeuvre(ac, MANOEUVRE_SCREWYOUGUYSIMGOINGHOME);
  return home;
}

// Step 7: the fight ends; the leader tells its wingman (or its next flight).
bool BreakOff(AirStruc& ac) {
  if (!ShouldBreakOff(ac)) return false;
  if (ac.formation == 0) {
    item* callee = ac.follower != nullptr ? static_cast<item*>(ac.follower) : ac.fly.nextflight;
    Call(ac, callee, kBreakOffCall);
  }
  ac.formationword = static_cast<UWord>(ac.formationword & ~kBreakOffBits);
  SelectNextDisengageManoeuvre(ac);
  return true;
}

bool Within4000m(const item& a, const item& b) {
  return a.DistanceSquared(b.World) < k4000m;
}

// A fighter in combat that may be sent against the player.
bool Candidate(AirStruc& k, const AirStruc& player) {
  return k.Status.size == AIRSTRUCSIZE && k.Nationality() != player.Nationality() &&
         ShouldGoHome(&k) == 0 && AerobaticClass(&k) == 2 && k.MoveCode() == AUTO_COMBAT &&
         Within4000m(k, player) && k.Status.deadtime == 0;
}

// The hero rules: nobody left to fight the player alone.
void HeroRules(AirStruc& ac, SLong mode) {
  AirStruc* player = Persons2::PlayerGhostAC;
  // With the setting on, one member that has another aircraft as its target may be redirected per
  // call. In a group of 5 with 2 already on the player, c is sent if found; with 4 on the player,
  // or in a group of 2, nobody is.
  if (Terminator()) {
    if (player != nullptr && AerobaticClass(&ac) == 2 && ac.MoveCode() == AUTO_COMBAT &&
        ac.fly.numinsag == 0 && !IsCampaignMode(mode) &&
        ac.Nationality() != player->Nationality()) {
      SLong n = 0;
      SLong k = 0;
      AirStruc* c = nullptr;
      group_walk::ForEachMember(ac, [&](AirStruc& m, SLong) {
        ++n;
        item* target = m.ai.unfriendly;
        if (target != nullptr && ShouldGoHome(&m) == 0) {
          if (IsPlayer(target)) {
            ++k;
          } else if (AsAircraft(target) != nullptr) {
            c = &m;
          }
        }
        return true;
      });
      if (k < 4 && n > 2 && c != nullptr) {
        SetEngage(c, player, MANOEUVRE_TURNTOHDGANDPITCH, 0, 0);
      }
    }
    // This raises the stored skill, so it outlasts the call. At 255 SkillDraw gives Hi for draws
    // above 511 and Lo only for 0.
    ac.ai.combatskill = 255;
  }
  if (player == nullptr || ac.Nationality() == player->Nationality() ||
      player->ai.attacker != nullptr || Terminator()) {
    return;
  }
  SLong attackers = 0;
  AirStruc* free = nullptr;
  AirStruc* busy = nullptr;
  // One fighter found with the player as its target ends both the walk and this loop, as then
  // nobody needs sending.
  for (SLong e = 0; e < known_aircraft::kEntries && attackers == 0; ++e) {
    AirStruc* k = known_aircraft::At(e);
    if (k == nullptr || !Candidate(*k, *player)) continue;
    group_walk::ForEachMember(*k, [&](AirStruc& m, SLong) {
      if (!Candidate(m, *player)) return true;
      item* target = m.ai.unfriendly;
      if (target == nullptr) {
        free = &m;
      } else if (IsPlayer(target)) {
        ++attackers;
        return false;
      } else if (AsAircraft(target) != nullptr) {
        busy = &m;
      }
      return true;
    });
  }
  if (attackers > 0) return;
  // A fighter without a target is preferred, so no running fight is broken up while one is idle.
  AirStruc* chosen = free != nullptr ? free : busy;
  if (chosen != nullptr) SetEngage(chosen, player, MANOEUVRE_TURNTOHDGANDPITCH, 0, 0);
}

bool InRange(SLong v, SLong lo, SLong hi) {
  return v >= lo && v <= hi;
}

}  // namespace

void SelectNextEngageManoeuvre(AirStruc& ac) {
  // Done before any exit, so that whatever is chosen begins at its first step with no time left
  // over from the last manoeuvre.
  ac.ai.ManStep = 0;
  ac.SetTimer(0);

  item* t = ac.ai.unfriendly;
  if (t == nullptr || t->Status.deaded) {
    debug_trace::Trace(44, kTraceFile,
                       "SelectNextEngageManoeuvre() ai.unfriendly = NULL or "
                       "ai.unfriendly->Status.deaded) this= %x\n",
                       ShortUid(ac));
    AssignManoeuvre(ac, MANOEUVRE_DISENGAGED);
    SetUnfriendly(&ac, nullptr);
    return;
  }

  const int planetype =
      TypeCode(ac, &VehicleInit::qavet_PrintPlaneType, "classtype->qavet_PrintPlaneType");
  if (planetype == kBf110 && Bf110Circle(ac, *t)) return;
  if (GroupGoesHome(ac, *t)) return;
  if (FollowGroupHome(ac)) return;
  if (BreakOff(ac)) return;

  EngageChatter(ac);

  const SLong mode = GetFrontendHooks().gameMode();
  const float d2 = ac.DistanceSquared(t->World);
  const SLong ownClass = AerobaticClass(&ac);
  const SLong targetClass = AerobaticClass(t);
  SLong aspect = 2;
  // At 5000 m a class 2 aircraft turns towards the target, while a class 1 aircraft in a group
  // gives it up; from 8000 m on both give it up. A class 0 target skips this range test and keeps
  // aspect 2.
  if (targetClass != 0) {
    if (d2 >= k4000m) {
      if (ownClass == 1 && ai_groups::CountSquadronSize(&ac) > 1) {
        debug_trace::Trace(44, kTraceFile,
                           "SelectNextEngageManoeuvre() Equal to AEROBATIC_MEDIUM (JU87 or "
                           "DEFIANT or Tiger Moth) this= %x\n",
                           ShortUid(ac));
        SetUnfriendly(&ac, nullptr);
        AssignManoeuvre(ac, MANOEUVRE_DISENGAGED);
      } else if (d2 >= k8000m) {
        debug_trace::Trace(44, kTraceFile,
                           "SelectNextEngageManoeuvre() Default fall through) this= %x\n",
                           ShortUid(ac));
        AssignManoeuvre(ac, MANOEUVRE_DISENGAGED);
        SetUnfriendly(&ac, nullptr);
      } else {
        AssignManoeuvre(ac, MANOEUVRE_TURNTOHDGANDPITCH);
      }
      return;
    }
    aspect = AspectClass(ac, *t, TLX_Values.Novice_AI || ac.ai.combatskill < 75);
  }

  // Speed gives 0 for an item that cannot move, so fixed targets end here too.
  if (Speed(t) <= kStrafeSpeed) {
    AssignManoeuvre(ac, MANOEUVRE_STRAFFE);
    return;
  }

  if (ac.ai.combatskill == 0 && targetClass > 0 && !IsCampaignMode(mode) && !Terminator()) {
    AssignManoeuvre(ac, NoviceChoice(ac, *t, aspect, d2));
    return;
  }

  if (targetClass == 0 && ownClass == 2) {
    BomberAttackManoeuvre(ac);
    return;
  }
  // Drawn once and passed on, so the novice and the medium tables judge the same draw. It also
  // precedes the cap NoviceAiChoice puts on combatskill, and so reflects the value before it.
  const Draw draw = selection::SkillDraw(ac);
  if ((TLX_Values.Novice_AI && !IsCampaignMode(mode) && !Terminator()) ||
      (ac.ai.combatskill < 90 && !Terminator())) {
    const MANOEUVRE m = NoviceAiChoice(ac, *t, aspect, d2, draw);
    // MANOEUVRE_SELECT comes back for aspect 2, which here means a class 0 target. A class 1
    // aircraft then falls through to MediumChoice, which answers MANOEUVRE_BREAKTURN.
    if (m != MANOEUVRE_SELECT) {
      AssignManoeuvre(ac, m);
      return;
    }
  }
  // This must come before the next test, which would otherwise apply the hero rules to a class 2
  // pilot of any skill.
  if (Terminator() && IsCampaignMode(mode)) {
    // Kept off for the rest of the run.
    TLX_Values.Do_You_Want_To_Fight_The_Terminator_AI = false;
  }
  const SLong skill = ac.ai.combatskill;
  if ((skill > 179 || Terminator()) && ownClass == 2) {
    HeroRules(ac, mode);
    DetermineTypeOfManoeuvre(ac);
    return;
  }
  const int turning = TypeCode(ac, &VehicleInit::qavet_TurningPerformanceFighter,
                               "classtype->qavet_TurningPerformanceFighter");
  const int diveClimb =
      TypeCode(ac, &VehicleInit::qavet_DiveClimbFighters, "classtype->qavet_DiveClimbFighters");
  if ((InRange(skill, 90, 179) && (turning == kSpitfire || turning == kHurricane)) ||
      (InRange(skill, 90, 180) && (diveClimb == kBf109 || diveClimb == kBf110))) {
    DetermineTypeOfManoeuvre(ac);
    return;
  }
  // This exit assigns no manoeuvre; only class 1 goes on, since MediumChoice is its table.
  if (ownClass != 1) {
    debug_trace::ReportOnce(
        "SelectNextEngageManoeuvre: no choice",
        "%s SelectNextEngageManoeuvre () For debugging we are at end of "
        "SelectNextEngageManoeuvre should not get here (Please pass on to Tessak, NO MANEUVER "
        "SELECTED) this= %x ai.combatskill= %i classtype->AerobaticClass()= %x\n",
        PlaneLabel(ac), ShortUid(ac), static_cast<int>(skill), static_cast<unsigned>(ownClass));
    return;
  }
  AssignManoeuvre(ac, MediumChoice(ac, *t, aspect, draw));
}

}  // namespace ai
