#pragma once
// Calls from the simulated world (world, flight, sim, ai) into the air-combat and decision AI. ai/
// lies above the world, so it installs these at start-up (app/wiring.cpp); until then each call
// does the safe nothing its default says. Tests install fakes and put the defaults back with
// world_hooks::ResetForTests().

#include "core/types.h"

class AirStruc;
class LiveList;
class item;
class ViewPoint;
class WayPoint;
class World;
namespace world_digest {
class Hasher;
}

// The AI's table of known aircraft.
constexpr int AI_KNOWN_AIRCRAFT = 128;

struct AiHooks {
  // ArtInt: the AI global back to its start.
  void (*resetArtInt)() = [] {};
  // LiveListNew: the anti-aircraft live list of a world with its sleep list; null for none.
  LiveList* (*liveListNew)(World* world) = [](World*) -> LiveList* { return nullptr; };
  void (*liveListDelete)(LiveList* list) = [](LiveList*) {};
  // The AI's global live-list pointer.
  void (*setLiveList)(LiveList* list) = [](LiveList*) {};
  // ArtIntInstanceStart, once the live list exists.
  void (*instanceStart)() = [] {};
  // When the player's aircraft has a flight, starts the flight's radio bookkeeping with the
  // loaded aircraft count.
  void (*flightRadioStart)(AirStruc* seen, SLong count) = [](AirStruc*, SLong) {};
  // Art_Int's per-world-tick step.
  void (*aiTick)() = [] {};
  // SleepList::Event: wakes at most one sleeping gun.
  void (*sleepListEvent)(LiveList* list) = [](LiveList*) {};
  // The view point that the AI's view checks use; null when none.
  void (*setViewPoint)(ViewPoint* viewPoint) = [](ViewPoint*) {};

  // The world tick's calls.
  // CheckCollisions: the collision avoidance over the aircraft near the player.
  void (*checkCollisions)() = [] {};
  // LiveList::Event: aims and fires every live gun of the list.
  void (*liveListEvent)(LiveList* list) = [](LiveList*) {};
  // Gun n (from 0) of the anti-aircraft live list, null past the last; the flak sighting
  // call walks it. Until the live list fills it there are no guns.
  item* (*liveGunAt)(SLong index) = [](SLong) -> item* { return nullptr; };

  // The movement code's calls.
  // AIGroupRelease: the group checks and the removal from the group that come before a
  // movecode change.
  void (*groupRelease)(AirStruc* aircraft) = [](AirStruc*) {};
  // RemoveAcFromGroup: unlinks the aircraft from its formation, handing its links, targets
  // and known-aircraft slots to its successor.
  void (*removeFromGroup)(AirStruc* aircraft) = [](AirStruc*) {};
  // SetUnfriendly: the aircraft's target and the target's attacker link; null breaks off.
  void (*setUnfriendly)(AirStruc* aircraft, item* target) = [](AirStruc*, item*) {};
  // AddKnownAircraft: the aircraft enters the known-aircraft table (the mobile lists register
  // every aircraft the AI should see).
  void (*addKnownAircraft)(AirStruc* aircraft) = [](AirStruc*) {};
  // ACArray: entry 0 to 127 of the known-aircraft table; null for a free entry.
  AirStruc* (*knownAircraft)(SLong index) = [](SLong) -> AirStruc* { return nullptr; };
  // FindBuddy: the first of leader, follower, next flight and lead flight; null for none.
  item* (*findBuddy)(AirStruc* aircraft) = [](AirStruc*) -> item* { return nullptr; };
  // PlayerInSquadron: the player's aircraft when it flies in the aircraft's squadron.
  AirStruc* (*playerInSquadron)(AirStruc* aircraft) = [](AirStruc*) -> AirStruc* {
    return nullptr;
  };
  // FindSAGLeader: the first aircraft of the item's group; null for none.
  AirStruc* (*findSAGLeader)(item* group) = [](item*) -> AirStruc* { return nullptr; };
  // CountSquadronSize: the aircraft of the item's squadron.
  SLong (*countSquadronSize)(item* group) = [](item*) { return SLong{1}; };
  // FindWaypointByName: the waypoint of the chain with the name, forward then backward from
  // the given one; the given one when none has it.
  WayPoint* (*findWaypointByName)(WayPoint* from, UByte name) = [](WayPoint* from, UByte) {
    return from;
  };
  // SetGroupWaypoint: the waypoint becomes current for every aircraft of the group.
  void (*setGroupWaypoint)(AirStruc* aircraft, WayPoint* waypoint) = [](AirStruc*, WayPoint*) {};
  // ResumeFollowWP: back on the route, the manoeuvre state and target cleared.
  void (*resumeFollowWP)(AirStruc* aircraft) = [](AirStruc*) {};
  // IsBadlyDamaged: a damage byte above 63 or a part destroyed.
  bool (*isBadlyDamaged)(AirStruc* aircraft) = [](AirStruc*) { return false; };
  // ShouldGoHome: non-zero when the AI has sent the aircraft home.
  SLong (*shouldGoHome)(AirStruc* aircraft) = [](AirStruc*) { return SLong{0}; };
  // SetEngage: the caller engages the target with a manoeuvre (0 lets the combat step choose)
  // and the manoeuvre's two parameters (the heading and pitch it holds); a null target breaks
  // off.
  void (*setEngage)(AirStruc* caller, item* target, SLong manoeuvre, SLong p1,
                    SLong p2) = [](AirStruc*, item*, SLong, SLong, SLong) {};
  // The new-target request of a closing aircraft: true when the AI gave it one.
  bool (*findNewTarget)(AirStruc* aircraft) = [](AirStruc*) { return false; };
  // The odds test of a flight leader against its target at a ratio: true when it should break
  // off.
  bool (*oddsAgainst)(AirStruc* aircraft, float ratio) = [](AirStruc*, float) { return false; };
  // The manoeuvre routine of a code (the training leader's manoeuvres).
  void (*flyManoeuvre)(AirStruc* aircraft, SLong code) = [](AirStruc*, SLong) {};

  // The 3D loader's calls.
  // ResetAI at the start of a load.
  void (*resetAI)() = [] {};
  // LinkGroupDecisions: the decision objects of a new air group, flight by flight.
  void (*linkGroupDecisions)(AirStruc* leader) = [](AirStruc*) {};
  // The landing code's call: the landing bookkeeping of the player's aircraft, set when it has
  // touched down.
  void (*setLandingBookkeeping)(SLong value) = [](SLong) {};
  // The collision code's calls.
  // Whether a hit that the draw gave a group record (an aircraft standing for several) counts;
  // true until the AI answers.
  bool (*groupHitCheck)(AirStruc* group, item* hitter) = [](AirStruc*, item*) { return true; };
  // A round of another aircraft passed the aircraft without hitting it (a near miss).
  void (*nearMiss)(AirStruc* aircraft, item* round) = [](AirStruc*, item*) {};
  // The weapon code's calls.
  // The AI's gun preparation before an aircraft fires its machine guns (aim, convergence).
  void (*prepareGuns)(AirStruc* aircraft) = [](AirStruc*) {};
  // An aircraft whose drop tank hung up leaves combat.
  void (*leaveCombat)(AirStruc* aircraft) = [](AirStruc*) {};
  // RemoveFromFlight: the item leaves its flight (a follower leads when it led) and gets
  // movecode AUTO_NOPPILOT.
  void (*removeFromFlight)(item* it) = [](item*) {};
  // The damage behaviour's call.
  // FighterDamaged: a fighter's damage passes the limits of its type.
  bool (*fighterDamaged)(AirStruc* aircraft) = [](AirStruc*) { return false; };
  // AirStruc::FireAtTarget: the AI's gun-firing step at the aircraft's target (nothing while
  // the refire countdown runs); the dive attack's strafing.
  void (*fireAtTarget)(AirStruc* aircraft) = [](AirStruc*) {};

  // The world digest's call.
  // The AI's own state (the known aircraft, the visibility sweep, the anti-aircraft rings)
  // hashed into the "ai" part after the aircraft's combat state; nothing until the AI answers.
  void (*hashAiState)(world_digest::Hasher& hash) = [](world_digest::Hasher&) {};
};

void SetAiHooks(const AiHooks& hooks);
const AiHooks& GetAiHooks();
