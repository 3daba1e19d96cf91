#include "ai/ai_hooks_install.h"

#include "ai/ai_decisions.h"
#include "ai/air_combat.h"
#include "core/debug_trace.h"
#include "ai/combat_tests.h"
#include "ai/engagement.h"
#include "ai/group_queries.h"
#include "ai/group_removal.h"
#include "ai/known_aircraft.h"
#include "sim/sim_item_helpers.h"
#include "world/ai_hooks.h"

namespace ai {

void StartSession() {
  known_aircraft::Clear();
  air_combat::ClearSessionState();
  debug_trace::NewSession();
}

void FillAiHooks(AiHooks& hooks) {
  // The known aircraft start empty with every instance and end with it.
  hooks.resetArtInt = &StartSession;
  hooks.addKnownAircraft = [](AirStruc* aircraft) { known_aircraft::Add(aircraft); };
  hooks.knownAircraft = &known_aircraft::At;
  hooks.findBuddy = &ai_groups::FindBuddy;
  hooks.playerInSquadron = &ai_groups::PlayerInSquadron;
  hooks.findSAGLeader = &ai_groups::FindSAGLeader;
  hooks.countSquadronSize = &ai_groups::CountSquadronSize;
  hooks.findWaypointByName = &ai_groups::FindWaypointByName;
  hooks.setGroupWaypoint = &ai_groups::SetGroupWaypoint;
  hooks.isBadlyDamaged = &ai_groups::IsBadlyDamaged;
  // Formation links and group queries: the removals from a group or a flight, and the release
  // that a movecode change runs first.
  hooks.removeFromGroup = &ai_groups::RemoveAcFromGroup;
  hooks.groupRelease = &ai_groups::AIGroupRelease;
  hooks.removeFromFlight = [](item* it) { ai_groups::RemoveFromFlight(sim_items::AsAircraft(it)); };
  hooks.fighterDamaged = &ai::FighterDamaged;
  hooks.shouldGoHome = &ai::ShouldGoHome;
  hooks.setUnfriendly = &ai::SetUnfriendly;
  hooks.resumeFollowWP = &ai::ResumeFollowWP;
  hooks.setEngage = &ai::SetEngage;
  hooks.findNewTarget = &ai_decisions::FindNewTarget;
  hooks.oddsAgainst = &ai_decisions::OddsAgainst;
  hooks.flyManoeuvre = &ai_decisions::FlyManoeuvre;
}

void InstallMoveCodeHandlers() {
  air_combat::Install();
}

}  // namespace ai
