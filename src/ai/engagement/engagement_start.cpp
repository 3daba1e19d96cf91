// The reaction of an aircraft that is shot at: the refusals, the bomber's call to its escort,
// the call that it is under attack and the manoeuvre the engagement chooser gives.

#include "ai/combat/combat_tests.h"
#include "ai/engagement/engagement.h"
#include "ai/engagement/engagement_support.h"
#include "ai/groups/group_queries.h"
#include "ai/engagement/perception.h"
#include "ai/common/shared_constants.h"
#include "ai/tactics/tactics_support.h"
#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "world/flight_model_record.h"
#include "world/landscape_hooks.h"
#include "world/manoeuvre.h"
#include "world/player_aircraft.h"
#include "world/views_hooks.h"

namespace ai {

using namespace engagement_detail;

namespace {

// Slower than this (mph) or lower than this above the ground (cm), a shot starts no fight.
constexpr float kMinReactSpeedMph = 70.0f;
constexpr SLong kMinReactHeight = 3048;
// A fighter farther away than this (cm squared, about 707 m) is not answered.
constexpr float kFighterReactRange2 = 5e9f;

// The bomber leader's call to the escort, and the calls that an aircraft is under attack.
constexpr SLong kEscortHelpScript = 0x20003D1;
constexpr SLong kUnderAttackPriority = 41;
constexpr SLong kCallLeaderScript = 0x3000565;
constexpr SLong kCallLeaderPriority = 15;
constexpr SLong kUnderAttackScripts[3] = {0x10103C9, 0x40003CC, 0x20003D1};
// The player hears an aircraft without a buddy on a draw below this.
constexpr UWord kPlayerHearsDraw = 6553;

bool TooSlowOrLow(const AirStruc& aircraft) {
  const SLong ground = GetLandscapeHooks().groundLevelAt(aircraft.World);
  if (aircraft.World.Y <= ground) return true;
  if (const Model* model = aircraft.fly.pModel; model != nullptr && model->GearTouched != 0) {
    return true;
  }
  if (SpeedMs(aircraft) / kMetresPerSecondPerMph < kMinReactSpeedMph) return true;
  return aircraft.World.Y - ground < kMinReactHeight;
}

}  // namespace

bool StartEngagement(AirStruc* aircraft, AirStruc* shooter) {
  if (aircraft == nullptr || shooter == nullptr) return false;
  if (aircraft == Manual_Pilot.ControlledAC2) {
    GetViewsHooks().closeMenus();
    return false;
  }
  if (shooter == Manual_Pilot.ControlledAC2 && Persons2::PlayerGhostAC != nullptr) {
    shooter = Persons2::PlayerGhostAC;
  }
  if (sim_items::AsAircraft(aircraft) == nullptr || sim_items::AsAircraft(shooter) == nullptr) {
    return false;
  }
  if (aircraft->Nationality() == shooter->Nationality()) return false;
  if (!Alive(*aircraft) || !Alive(*shooter)) return false;
  if (shooter != Persons2::PlayerGhostAC && shooter->ai.unfriendly != aircraft) return false;

  if (TooSlowOrLow(*aircraft)) return false;
  if (shooter->MoveCode() == AUTO_COMBAT && shooter->ai.manoeuvre == MANOEUVRE_STRAFFE) {
    return false;
  }

  if (ClassOf(*aircraft) == 0) {
    // A bomber holds its course; its leader calls the escort.
    AirStruc* leader = FindFormpos0(*aircraft);
    if (AirStruc* escort = FindEscortOf(leader); escort != nullptr) {
      sim_items::Radio(kEscortHelpScript, kUnderAttackPriority, leader, leader, escort);
    }
    return false;
  }
  if (ClassOf(*shooter) != 0 && aircraft->DistanceSquared(shooter->World) > kFighterReactRange2) {
    return false;
  }

  CallUnderAttack(*aircraft, *shooter);

  AirStruc* enemy = shooter;
  if (ClassOf(*shooter) == 0) {
    // Shot at by a bomber while fighting: the fight goes on against the current target.
    AirStruc* current = sim_items::AsAircraft(aircraft->ai.unfriendly);
    if (current != nullptr && current->ai.attacker != nullptr) enemy = current;
  }

  if (EngagementChooser(*aircraft, *enemy) == aircraft->ai.manoeuvre ||
      aircraft->ai.engagestarted != 0) {
    return true;
  }

  if (Model* model = aircraft->fly.pModel; model != nullptr) {
    model->EngageAircraft = aircraft;
    model->EngageEnemy = enemy;
  }
  // The restart through the transition is for an aircraft already fighting: the step byte is
  // the movecode's own step in every other movecode, and clearing it would start (say) a
  // take-off's join-up again from its engine start, in the air. An aircraft that merely has
  // the enemy as its target goes through the engagement below.
  if (aircraft->ai.unfriendly == enemy && aircraft->MoveCode() == AUTO_COMBAT) {
    aircraft->ai.manoeuvre = MANOEUVRE_TRANSITION;
    aircraft->ai.ManStep = 0;
    aircraft->SetTimer(0);
  } else {
    if (!InCombat(*aircraft) && SightingReaction(aircraft, enemy) &&
        aircraft->MoveCode() != AUTO_FOLLOWWP) {
      return true;
    }
    if (ClassOf(*aircraft) < 1) return true;
    SetEngage(aircraft, enemy, MANOEUVRE_TRANSITION, 0, 0);
  }
  aircraft->ai.engagestarted = 1;
  return true;
}

void CallUnderAttack(AirStruc& aircraft, AirStruc& shooter) {
  AirStruc* leader = sim_items::AsAircraft(aircraft.leader);
  if (leader != nullptr && aircraft.ai.elementmode == 0 && aircraft.ai.unfriendly != nullptr &&
      sim_items::AsAircraft(aircraft.ai.unfriendly) != nullptr &&
      aircraft.ai.unfriendly == leader->ai.unfriendly) {
    sim_items::Radio(kCallLeaderScript, kCallLeaderPriority, &aircraft, nullptr, leader);
    return;
  }
  if (ai_groups::IsPlayerAC(&aircraft) != nullptr) return;
  (void)Rnd();  // the draw only advances the shared generator
  item* listener = ai_groups::FindBuddy(&aircraft);
  if (listener == nullptr) {
    AirStruc* player = Manual_Pilot.ControlledAC2;
    if (player == nullptr || player->Nationality() != aircraft.Nationality() ||
        Rnd() >= kPlayerHearsDraw) {
      return;
    }
    listener = player;
  }
  if (!TLX_Values.Permit_Annoying_Radio_chatter) return;
  const SLong script = kUnderAttackScripts[Math_Lib.rnd(3)];
  sim_items::Radio(script, kUnderAttackPriority, &aircraft, &shooter, listener);
}

}  // namespace ai
