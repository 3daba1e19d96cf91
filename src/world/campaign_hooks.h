#pragma once
// Calls from the simulated world (world, flight, sim, ai) into the campaign model. campaign/ lies
// above the world, so it installs these at start-up (app/wiring.cpp); until then each call does the
// safe nothing its default says. Tests install fakes and put the defaults back with
// world_hooks::ResetForTests().

#include "core/types.h"

class AirStruc;
class ViewPoint;
class World;
class item;
struct Coords3D;

// The words of the game settings record that the 3D host reads.
struct GameSettingsWords {
  SLong driver = 0;
  SLong mode = 0;  // 0xffff: choose the desktop's mode
  SLong detail = 0;
  SLong quality = 0;
  SLong filtering = 0;
  SLong zoom = 0;
  SWord volumes[3] = {};
};

// The formation layouts that stand in for the campaign's: a vic, places alternating right and
// left, 50 m apart and 50 m back.
void StandInFormationLayout(int kind, int layout, int place, Coords3D& offset);

struct CampaignHooks {
  // The game settings record: its words, a bit of the first or second option array, and
  // the three sound-volume words.
  GameSettingsWords (*gameSettings)() = [] { return GameSettingsWords{}; };
  bool (*optionBit)(int bit) = [](int) { return false; };
  bool (*optionBit2)(int bit) = [](int) { return false; };
  void (*setSoundVolumes)(const SWord (&volumes)[3]) = [](const SWord (&)[3]) {};
  // The flight options (1 realistic flight model, 2 manual engine management, 3 manual
  // propeller pitch, 4 power boost, 5 wind effects, 6 wind gusts, 7 airframe stress,
  // 8 torque and slipstream, 9 realistic 109 fuel capacity): read, and set by the first step.
  bool (*flightOption)(int bit) = [](int) { return false; };
  void (*setFlightOption)(int bit, bool on) = [](int, bool) {};
  // The UID of the player's flight's take-off airfield; 0 when not known.
  SLong (*takeOffAirfield)() = [] { return SLong{0}; };

  // World damage kept across flights.
  void (*applyWorldDamage)(World* world) = [](World*) {};
  void (*storeWorldDamage)(World* world) = [](World*) {};
  void (*clearBlockList)() = [] {};
  // The snapshot table of the 3D results, freed at exit when one is left.
  void (*freeSnapshotTable)() = [] {};

  // Squadron diaries.
  void (*diaryStartFlight)() = [] {};
  void (*matchPlayerEntry)(AirStruc* aircraft) = [](AirStruc*) {};
  void (*diarySetView)(ViewPoint* viewPoint) = [](ViewPoint*) {};

  // A start-record instance releases the start-record loader's state.
  void (*releaseStartRecordState)() = [] {};

  // The campaign map's movement code in the 3D world.
  // CampaignAircraftCheck: the periodic check of a dead or dying aircraft in a campaign game.
  void (*campaignAircraftCheck)(AirStruc* aircraft) = [](AirStruc*) {};
  // MapMoveStep and MapPeriodicUpdate of a grouped-aircraft record.
  void (*mapMoveStep)(item* group) = [](item*) {};
  void (*mapPeriodicUpdate)(item* group) = [](item*) {};
  // The day being flown: sunrise and sunset in seconds of the day. Both 0 (a day without
  // daylight, which keeps the morning sun) until the campaign answers.
  SLong (*sunrise)() = [] { return SLong{0}; };
  SLong (*sunset)() = [] { return SLong{0}; };

  // The offset of place `place` of formation layout `layout` (kind 0 the group's layouts, 1 a
  // flight's), before it is turned by the reference heading: the campaign's layout tables.
  void (*formationLayout)(int kind, int layout, int place,
                          Coords3D& offset) = &StandInFormationLayout;
};

void SetCampaignHooks(const CampaignHooks& hooks);
const CampaignHooks& GetCampaignHooks();
