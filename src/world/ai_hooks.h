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
class World;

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

  // The movement code's calls.
  // AIGroupRelease: the group checks and the removal from the group that come before a
  // movecode change.
  void (*groupRelease)(AirStruc* aircraft) = [](AirStruc*) {};
  // RemoveAcFromGroup: unlinks the aircraft from its formation, handing its links, targets
  // and known-aircraft slots to its successor.
  void (*removeFromGroup)(AirStruc* aircraft) = [](AirStruc*) {};
  // SetUnfriendly: the aircraft's target and the target's attacker link; null breaks off.
  void (*setUnfriendly)(AirStruc* aircraft, item* target) = [](AirStruc*, item*) {};

  // The 3D loader's calls.
  // ResetAI at the start of a load.
  void (*resetAI)() = [] {};
  // LinkGroupDecisions: the decision objects of a new air group, flight by flight.
  void (*linkGroupDecisions)(AirStruc* leader) = [](AirStruc*) {};
  // ClearUpAI: the aircraft list cleaned of stale AI links at the end of a load.
  void (*clearUpAI)() = [] {};
};

void SetAiHooks(const AiHooks& hooks);
const AiHooks& GetAiHooks();
