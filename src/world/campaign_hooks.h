#pragma once
// Calls from the simulated world (world, flight, sim, ai) into the campaign model. campaign/ lies
// above the world, so it installs these at start-up (app/wiring.cpp); until then each call does the
// safe nothing its default says. Tests install fakes and put the defaults back with
// world_hooks::ResetForTests().

#include "core/types.h"

class AirStruc;
class Inst3d;
class SquadDiaryEntry;
class ViewPoint;
class World;
class item;
struct Coords3D;
// The campaign's record of a target node that the damage walker reports to (opaque here).
struct DamageNode;

// The words of the game settings record that the 3D host reads.
struct GameSettingsWords {
  SLong driver = 0;
  SLong mode = 0;  // 0xffff: choose the desktop's mode
  SLong detail = 0;
  SLong quality = 0;
  SLong filtering = 0;
  SLong zoom = 0;
  SWord volumes[3] = {};
  // The graphics option flags (bit 16: mirrors).
  ULong graphicsOptions = 0;
  // The preferences word: bit 1 "Padlock When Visible", bit 8 "Auto External", bit 15
  // "Restricted Views".
  ULong options = 0;
  // A 16-bit angle that the overlay reads; the field-of-view sweep key advances it while the
  // view widens (advanceJibAngle).
  UWord jibAngle = 0;
};

// The formation layouts that stand in for the campaign's: a vic, places alternating right and
// left, 50 m apart and 50 m back.
void StandInFormationLayout(int kind, int layout, int place, Coords3D& offset);
// The first entry of the stand-in layouts' tables: 1.
SLong StandInFormationTableFirst(int kind, int layout);
// What the 3D loader reads of a squadron record (the campaign's NodeData). A squadron that the
// campaign does not know leaves the record as it is.
struct SquadronRecord {
  SLong number = -1;        // the squadron number
  SLong aircraftType = -1;  // the type its aircraft fly
  UWord airfield = 0;       // UID of its airfield, 0 when none
  UWord codebase = 0;       // base of its aircraft's marking codes
  UByte aivalue = 0;        // byte 7: the default morale of its aircraft
  UByte skill = 0;          // byte 8: the default skill of its aircraft
  ULong flags = 0;
};

// The player's flight, as the campaign or the quick-mission screen set it: the squadron number
// and the place in it; a place of -1 chooses no aircraft.
struct PlayerFlightValues {
  SLong squad = -1;
  SLong pos = -1;
};

// An entry of the campaign's table of tracked convoys (and damaged targets) that the battlefield
// sequence loads: the group's UID, how many waypoints it has passed (-1: none to load), where it
// stands, its damage percentage and its battlefield.
struct TrackedConvoy {
  UWord uid = 0;
  SLong passed = 0;
  SLong x = 0;
  SLong z = 0;
  SLong damage = 0;
  UWord file = 0;
};

struct CampaignHooks {
  // The game settings record: its words, a bit of the first or second option array, and
  // the three sound-volume words.
  GameSettingsWords (*gameSettings)() = [] { return GameSettingsWords{}; };
  bool (*optionBit)(int bit) = [](int) { return false; };
  bool (*optionBit2)(int bit) = [](int) { return false; };
  // The campaign's weather override of the windsocks: -1 none; else bit 7 set: heading 0 and
  // strength (c & 0x7F) x 2, clear: heading c << 9 at full strength.
  SLong (*windsockOverride)() = [] { return SLong{-1}; };
  // Sets or clears a bit of the first option array (the group tactics clear bit 19).
  void (*setOptionBit)(int bit, bool on) = [](int, bool) {};
  void (*setSoundVolumes)(const SWord (&volumes)[3]) = [](const SWord (&)[3]) {};
  // Advances the game settings' jibAngle (modulo a turn).
  void (*advanceJibAngle)(UWord step) = [](UWord) {};
  // The flight options (1 realistic flight model, 2 manual engine management, 3 manual
  // propeller pitch, 4 power boost, 5 wind effects, 6 wind gusts, 7 airframe stress,
  // 8 torque and slipstream, 9 realistic 109 fuel capacity): read, and set by the first step.
  bool (*flightOption)(int bit) = [](int) { return false; };
  void (*setFlightOption)(int bit, bool on) = [](int, bool) {};
  // The game settings record's bytes (the sound engine reads and writes its sound fields);
  // null until the campaign installs it.
  UByte* (*gameSettingsBytes)() = []() -> UByte* { return nullptr; };
  // The effects volume of the game settings (0-128).
  SLong (*effectsVolume)() = [] { return SLong{128}; };
  // The game option Auto Canopy: the hood opens and shuts by itself (with the gear, at a
  // stop).
  bool (*autoCanopy)() = [] { return false; };
  // The UID of the player's flight's take-off airfield; 0 when not known.
  SLong (*takeOffAirfield)() = [] { return SLong{0}; };

  // World damage kept across flights.
  void (*applyWorldDamage)(World* world) = [](World*) {};
  void (*storeWorldDamage)(World* world) = [](World*) {};
  void (*clearBlockList)() = [] {};
  // The snapshot table of the 3D results, freed at exit when one is left.
  void (*freeSnapshotTable)() = [] {};
  // The 3D results taken for the campaign as the instance closes (where each package group
  // stands, its route, fuel, target and movecode; the tracked ground groups).
  void (*takeSnapshot)(Inst3d* instance) = [](Inst3d*) {};

  // Squadron diaries.
  void (*diaryStartFlight)() = [] {};
  void (*matchPlayerEntry)(AirStruc* aircraft) = [](AirStruc*) {};
  void (*diarySetView)(ViewPoint* viewPoint) = [](ViewPoint*) {};
  // SquadDiary::EntryOf: the entry of a key (a squadron number, or a type's Statbin with bit 30
  // set for the Luftwaffe), found or made; with countAircraft it counts one more aircraft. Null
  // when the campaign keeps no diary.
  SquadDiaryEntry* (*diaryEntry)(SLong key, bool countAircraft) =
      [](SLong, bool) -> SquadDiaryEntry* { return nullptr; };
  // SquadDiary::FirstInterceptOfDay: the first intercept of the player's raid group.
  void (*noteFirstIntercept)(AirStruc* player) = [](AirStruc*) {};
  // What the route code books in the aircraft's diary: a landing (SquadDiary::NoteLanding),
  // an event (NoteEvent) and the event mark raised to a level (RaiseEventMark).
  void (*noteLanding)(AirStruc* aircraft) = [](AirStruc*) {};
  void (*noteEvent)(AirStruc* aircraft) = [](AirStruc*) {};
  void (*raiseEventMark)(AirStruc* aircraft, SLong level) = [](AirStruc*, SLong) {};
  // Losses and kills. AddKill: the victim's loss and the hitter's kill booked (the hitter is
  // the victim itself when it is unknown). TrackDamage and ProcessDamage bracket a change of
  // an aircraft's damage in its squadron diary (the state remembered, then turned into a
  // loss or damage count). BookDestroyed: an item (or a part of it) destroyed by the hitter.
  // DestroyedCountDown: the campaign's count of items to be destroyed lowered by one.
  void (*addKill)(item* victim, item* hitter) = [](item*, item*) {};
  void (*trackDamage)(AirStruc* aircraft) = [](AirStruc*) {};
  void (*processDamage)(AirStruc* aircraft) = [](AirStruc*) {};
  void (*bookDestroyed)(item* it, item* hitter) = [](item*, item*) {};
  void (*destroyedCountDown)() = [] {};
  // KillWholeFlight: every aircraft of a grouped-aircraft record's flight is lost.
  void (*killWholeFlight)(AirStruc* group) = [](AirStruc*) {};
  // DoAllSAGChecks: the consistency checks of the grouped-aircraft records after a loss.
  void (*doAllSAGChecks)() = [] {};
  // SAGCountSquadronSize: the aircraft an unexpanded grouped-aircraft record still shows (its
  // group shape's visible elements); -1 until the campaign answers (the AI then takes the
  // record's own count).
  SLong (*sagCountSquadronSize)(AirStruc* group) = [](AirStruc*) { return SLong{-1}; };
  // The grouped-aircraft records of the 3D world. SetSAGSize: a new record of the load stands
  // for count aircraft drawn with the element shape. InitialSAGExpansion: the records near the
  // player expanded as the instance starts (firstShape the first free shape number, 0 none).
  // ClearUpAI: stale combat links cleared at the end of a load. ReturnToPool: an expanded
  // aircraft that left the world goes back to its spare pool.
  void (*setSAGSize)(AirStruc* group, UWord elementShape, SLong count) = [](AirStruc*, UWord,
                                                                            SLong) {};
  void (*initialSAGExpansion)(SLong firstShape) = [](SLong) {};
  void (*clearUpAI)() = [] {};
  void (*returnToPool)(AirStruc* aircraft) = [](AirStruc*) {};
  // The player flies in a grouped-aircraft record: the record is expanded and the aircraft at
  // the player's place (from 0) is handed back for the player; null leaves the record as it is.
  AirStruc* (*expandPlayerSAG)(AirStruc* group, SLong place) = [](AirStruc*, SLong) -> AirStruc* {
    return nullptr;
  };
  // The player's fate (KeepMaximum: a lower value leaves a higher fate as it is).
  void (*raisePlayerFate)(SLong fate) = [](SLong) {};

  // A start-record instance releases the start-record loader's state.
  void (*releaseStartRecordState)() = [] {};

  // The campaign map's movement code in the 3D world.
  // CampaignAircraftCheck: the periodic check of a dead or dying aircraft in a campaign game.
  void (*campaignAircraftCheck)(AirStruc* aircraft) = [](AirStruc*) {};
  // MapMoveStep and MapPeriodicUpdate of a grouped-aircraft record.
  void (*mapMoveStep)(item* group) = [](item*) {};
  void (*mapPeriodicUpdate)(item* group) = [](item*) {};
  // CampaignGroupRouteStep: the route step of a grouped-aircraft record standing for more than
  // one aircraft at a waypoint.
  void (*groupRouteStep)(AirStruc* group) = [](AirStruc*) {};
  // The day being flown: sunrise and sunset in seconds of the day. Both 0 (a day without
  // daylight, which keeps the morning sun) until the campaign answers.
  SLong (*sunrise)() = [] { return SLong{0}; };
  SLong (*sunset)() = [] { return SLong{0}; };

  // The offset of place `place` of formation layout `layout` (kind 0 the group's layouts, 1 a
  // flight's), before it is turned by the reference heading: the campaign's layout tables.
  void (*formationLayout)(int kind, int layout, int place,
                          Coords3D& offset) = &StandInFormationLayout;
  // The first entry of a layout's table (its count word). A follower that keeps station on the
  // follower just ahead of it, rather than on its leader, takes the places from there on.
  SLong (*formationTableFirst)(int kind, int layout) = &StandInFormationTableFirst;

  // The 3D loader's reads of the campaign.
  // The squadron that a squadron number or an aircraft type (below 64) names; false when none.
  bool (*squadronRecord)(SLong squadOrType, SquadronRecord& out) = [](SLong, SquadronRecord&) {
    return false;
  };
  // The player's flight for the load.
  PlayerFlightValues (*playerFlight)() = [] { return PlayerFlightValues{}; };
  // The campaign's tables that a 3D load starts from clear (the four 256-byte tables and the
  // 388-byte area) and its packages, cleared at the end of the load.
  void (*clearLoadTables)() = [] {};
  void (*clearPackages)() = [] {};
  // What the battlefield sequence reads of the campaign (outside a campaign none of it is asked).
  // The battlefield of an item record, variant 0 or 1; 0 when it has none.
  UWord (*battlefieldOf)(UWord uid, SLong variant) = [](UWord, SLong) { return UWord{0}; };
  // The airfield of a squadron (a number or an aircraft type below 64); 0 when none.
  UWord (*squadronAirfield)(SLong squadOrType) = [](SLong) { return UWord{0}; };
  // The player's target and home airfield in the player's package.
  UWord (*playerTarget)() = [] { return UWord{0}; };
  UWord (*playerAirfield)() = [] { return UWord{0}; };
  // The five secondary targets of an item record (0 for none).
  UWord (*secondaryTarget)(UWord uid, SLong n) = [](UWord, SLong) { return UWord{0}; };
  // The campaign's current time (seconds of the day; without a campaign 11:00, the instance's
  // own start) and its two skill levels.
  SLong (*currentTime)() = [] { return SLong{39600}; };
  SLong (*skillLevel)(SLong side) = [](SLong) { return SLong{0}; };
  // Whether the flight belongs to a campaign game (the skill levels then shift AI skills).
  bool (*campaignGame)() = [] { return false; };
  // Entry n of the tracked-convoy table; false when it holds no UID or lies past the table.
  bool (*trackedConvoy)(SLong n, TrackedConvoy& out) = [](SLong, TrackedConvoy&) { return false; };
  // The packages: the first in use after index (-1 when none), its squadron number (for the
  // side), its time, the UID of target slot n and the airfield battlefield of squad n (0 when
  // the slot or squad is empty; -1 past the last).
  SLong (*nextPackageInUse)(SLong after) = [](SLong) { return SLong{-1}; };
  SLong (*packageSquadron)(SLong package) = [](SLong) { return SLong{0}; };
  SLong (*packageTime)(SLong package) = [](SLong) { return SLong{0}; };
  SLong (*packageTarget)(SLong package, SLong slot) = [](SLong, SLong) { return SLong{-1}; };
  SLong (*packageSquadAirfield)(SLong package, SLong squad) = [](SLong, SLong) {
    return SLong{-1};
  };
  // The last steps before a package's own battlefield: its target references found again
  // (TargetRef), its battle globals set, globals 3 to 12 renumbered (RenumberedGroupUID) and
  // globals 13 to 39 cleared (ClearSpecialGlobals).
  void (*packageBattleSteps)(SLong package) = [](SLong) {};
  // The landing outcome's call: a landing that damaged the aircraft (a belly landing, a
  // collapsed wheel, a nose-over) booked for the campaign.
  void (*bookLandingDamage)(AirStruc* aircraft) = [](AirStruc*) {};

  // The bombing runs' and the damage walker's calls.
  // SquadDiary::NoteContact: the first contact of a raid with its target.
  void (*noteContact)(AirStruc* aircraft, item* target) = [](AirStruc*, item*) {};
  // The damage walker's node record (NodeData): one made for the source item with its two
  // report cells filled (null when the campaign keeps none); an element's state byte reported
  // to it; the record released.
  DamageNode* (*createDamageNode)(item* source, SLong& cell0, SLong& cell1) =
      [](item*, SLong&, SLong&) -> DamageNode* { return nullptr; };
  void (*reportElementDamage)(DamageNode* node, UByte state) = [](DamageNode*, UByte) {};
  void (*freeDamageNode)(DamageNode* node) = [](DamageNode*) {};

  // The bail-out's diary bookings. CountBailOut: crew members of the aircraft who bailed out;
  // BookCrewFate: one of them was killed, or came down alive.
  void (*countBailOut)(item* aircraft, SLong crew) = [](item*, SLong) {};
  void (*bookCrewFate)(item* aircraft, bool killed) = [](item*, bool) {};

  // Model services.
  // SquadDiary::StoreModelValue: a value of the flight model (the landing record, the
  // training flights' results) booked in the squadron diary.
  void (*storeModelValue)(SLong value) = [](SLong) {};
  // The player's flight's briefing flag: set, a training flight starts without the wind
  // report.
  bool (*flightBriefed)() = [] { return false; };
  // ---- Pilot view effects ----
  // The game option that shows the pilot's g effects (blackout and redout).
  bool (*pilotGEffects)() = [] { return false; };
  // A bit of the game settings' first flag word (the wind and airborne radio calls read bits 5
  // and 6).
  bool (*settingsFlagBit)(int bit) = [](int) { return false; };

  // ---- Radio phrases ----
  // The raid number of a package UID (a squad leader or a raid code); -1 when it names none.
  SLong (*raidNumberOf)(UWord uid) = [](UWord) { return SLong{-1}; };
  // The side the player commands in the campaign: 1 RAF, 2 Luftwaffe.
  SLong (*playerSide)() = [] { return SLong{1}; };
  // The map weather's wind at height or at the surface: direction (16-bit angle), speed and
  // gust value; all 0 until the campaign answers.
  void (*mapWind)(bool upper, SLong& direction, SLong& speed,
                  SLong& gust) = [](bool, SLong& d, SLong& s, SLong& g) { d = s = g = 0; };
  // The SquadNum of an item (an aircraft type's first unit for a type byte); 0 for none.
  SLong (*itemSquadNum)(const item* it) = [](const item*) { return SLong{0}; };
};

void SetCampaignHooks(const CampaignHooks& hooks);
const CampaignHooks& GetCampaignHooks();
