#include "ai/hooks/ai_hooks_install.h"

#include "ai/aa/aa_hooks.h"
#include "ai/hooks/ai_digest.h"
#include "ai/combat/air_combat.h"
#include "ai/decisions/art_int.h"
#include "core/debug_trace.h"
#include "ai/combat/combat_tests.h"
#include "ai/decisions/decisions.h"
#include "ai/engagement/engagement.h"
#include "ai/groups/group_queries.h"
#include "ai/groups/group_removal.h"
#include "ai/engagement/known_aircraft.h"
#include "ai/routines/manual_routines.h"
#include "sim/common/sim_item_helpers.h"
#include "sim/transients/transient_item.h"
#include "world/ai_hooks.h"

namespace ai {

void StartSession() {
  ResetAI();
  air_combat::ClearSessionState();
  debug_trace::NewSession();
  // The decision flow: each refused packet cause may be reported once more.
  NewDecisionSession();
  // The saturation counts name aircraft of the session that ends.
  InvalidateTargetGroupCounts();
  // The anti-aircraft table's warnings may come once more.
  aa::NewSession();
}

void FillAiHooks(AiHooks& hooks) {
  // The AI global: its reset at the start and end of an instance and before a battlefield
  // load, the instance's start, the per-tick work, the collision sweep, the view point, the
  // quit prompt after the player's landing, and the known aircraft.
  hooks.resetArtInt = &StartSession;
  hooks.resetAI = &StartSession;
  hooks.instanceStart = &InstanceStart;
  hooks.aiTick = &AITick;
  hooks.checkCollisions = &CheckCollisions;
  hooks.setViewPoint = &SetViewPoint;
  hooks.setLandingBookkeeping = &SetQuitPromptDelay;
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

  // The engagement: a near miss starts the shot-at reaction against the round's launcher, a
  // closing aircraft without a target finds work for its group, and the pre-combat odds test
  // sends an outnumbered squadron home.
  hooks.nearMiss = [](AirStruc* aircraft, item* round) {
    if (round == nullptr || round->Status.size != TRANSIENTSIZE) return;
    StartEngagement(aircraft, sim_items::AsAircraft(static_cast<TransientItem*>(round)->launcher));
  };
  hooks.findNewTarget = &ai::FindWorkForGroup;
  hooks.oddsAgainst = [](AirStruc* aircraft, float ratio) {
    return aircraft != nullptr && ShouldGroupGoHome(*aircraft, ratio);
  };

  // The follow-the-leader movecode flies its manoeuvres through the manual routines.
  hooks.flyManoeuvre = &manual::FlyFollowTheLeaderManoeuvre;

  // The anti-aircraft lists: built at the instance's start, settled, visited by the world tick,
  // and read by the flak sighting.
  hooks.liveListNew = &aa::NewLiveList;
  hooks.liveListDelete = &aa::DeleteLiveList;
  hooks.setLiveList = &aa::SetCurrentLiveList;
  hooks.sleepListEvent = &aa::SleepListEvent;
  hooks.liveListEvent = &aa::LiveListEvent;
  hooks.liveGunAt = &aa::LiveGunAt;

  // The world digest's "ai" part reads the AI's own state.
  hooks.hashAiState = &HashAiState;
}

void InstallMoveCodeHandlers() {
  air_combat::Install();
}

}  // namespace ai
