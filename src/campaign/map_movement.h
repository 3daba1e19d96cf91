#pragma once
// Flights on the campaign map: every planned squad of both sides moves in 20-second clock steps by
// its map state (the movecode holder of its leader's air-group record), takes off, follows its
// route or keeps station on its leader, runs in on its target and lands. The waypoint actions,
// bombing, landing and the booking of returns live in map_actions.h.
//
// The flight record is the leader's InfoAirGrp in the UID table: World is its position, `route`
// its current waypoint (wpUID), `leader` the flight it escorts or follows, `target` the enemy it
// is set on, `heading` its angles (a RotExpr: bearing, pitch), `speed` centimetres a second,
// `type` an aircraft type or a SquadNum.
//
// UI thread only, inside the map's timer; no locks. The trigonometry is Math_Lib's.

#include "core/angles.h"
#include "core/types.h"
#include "campaign/map_combat.h"
#include "campaign/routes.h"

class InfoAirGrp;
class InfoGrndGrp;
class VehicleInit;
struct Package;
struct PackageSquad;

// The map states: movecode numbers so that a flight carries its state into a 3D mission; some
// exist only on the map.
namespace map_state {
constexpr SLong AUTO_FOLLOWWP = 0;
constexpr SLong AUTO_WAIT4TIME = 2;
constexpr SLong AUTO_TAKEOFF = 4;
constexpr SLong AUTO_BOMB = 23;
constexpr SLong AUTO_PRECOMBAT = 32;
constexpr SLong AUTO_LANDING = 33;
constexpr SLong AUTO_MAPHOMEWARD = 47;
constexpr SLong AUTO_MAPREARM = 48;
constexpr SLong AUTO_MAPENGAGE = 49;
constexpr SLong AUTO_MAPHOLD = 50;
constexpr SLong AUTO_MAPATTACKRUN = 51;
constexpr SLong AUTO_MAPDESTROYED = 52;
constexpr SLong AUTO_SAGFOLLOW = 60;
constexpr SLong AUTO_SAGFOLLOWCOMBAT = 61;
constexpr SLong AUTO_MAPREMOVED = 62;
constexpr SLong AUTO_COMBAT = 63;
}  // namespace map_state

// Squad and package statuses along the map's road.
namespace map_status {
constexpr UByte TAKING_OFF = 13;
constexpr UByte AIRBORNE = 14;
constexpr UByte RENDEZVOUS = 15;
constexpr UByte PAST_IP = 16;
constexpr UByte VECTORED = 17;
constexpr UByte ENGAGED = 18;
constexpr UByte TASK_DONE = 19;
constexpr UByte NO_WAYPOINTS = 21;
constexpr UByte LANDED = 22;
constexpr UByte FINISHED = 23;
}  // namespace map_status

// Seconds of one clock step.
constexpr SLong MAP_STEP_SECONDS = 20;

// The phase word of the step that runs: the state during the pre-step, minus the state during
// the main step, then these.
constexpr SLong MAP_PROGRESS_AFTER_PRE = 256;
constexpr SLong MAP_PROGRESS_AFTER_MAIN = 257;
constexpr SLong MAP_PROGRESS_DETECTION = 258;
constexpr SLong MAP_PROGRESS_SAMPLING = 259;
extern SLong Map_Progress;
// The package and squad the walk is at, for code called from the step.
extern int Map_Package;
extern int Map_Squad;

// The clock step: the draw counter reset, the raids and the convoys moved.
void MapMoveTick();
void MoveRaidsOnMap();
void MoveConvoysOnMap();

// The state machine of one squad (package index, squad index); nothing for a squad without a
// flight record.
void MapPreStep(int package, int squad);
void MapStep(int package, int squad);

// Fuel a state burns in one clock step for the flight's type (0 without a type).
SLong MapFuelUse(const InfoGrndGrp& flight, SLong state);
// The flight's type: the type holder's type, or for an air group its unit's above 63; null when
// it names none.
const VehicleInit* MapFlightType(const InfoGrndGrp& flight);
// Map speed in centimetres a second; a climbing pitch (184 and up) becomes the best climb pitch
// for the height and the speed the climb speed.
SLong MapCruiseSpeed(const InfoGrndGrp& flight, Angles* pitch);
// The slowest speed for cruise speed h; maxOut the fastest.
SLong MapSpeedLimits(const InfoGrndGrp& flight, SLong h, SLong& maxOut);

// What a move toward the current waypoint found. The moves serve convoys (ground groups) too.
struct MapMoveInfo {
  InfoWaypoint* waypoint = nullptr;
  StationOffset offset;
  SLong range = 0;     // to the goal, less the radius and offsets
  SLong speed = 0;     // centimetres a second
  SLong distance = 0;  // what the step would cover
  Angles heading = ANGLES_0Deg;
  Angles pitch = ANGLES_0Deg;
  SLong goalY = 0;
};
// 0 when the flight reaches its waypoint within the seconds, else 1 (also without a waypoint or
// type: such a flight does not move).
int MapMoveStep(InfoGrndGrp& flight, SLong seconds, bool offsetFlag, bool noRadius,
                MapMoveInfo& out);
struct MapMoveArgs {
  SLong seconds = 0;
  bool offsetFlag = false;
  bool noRadius = false;
};
// The seconds left after reaching the waypoint; 0 when it was not reached (the whole step
// flown) or there is none.
SLong MapMoveStepAndAdvance(InfoGrndGrp& flight, const MapMoveArgs& args);

void FollowRoute(int package, int squad, SLong seconds);
InfoAirGrp* FindFormationLeader(int package, int squad);
void KeepFormation(const InfoAirGrp& leader, int package, int squad);

// The steps by state.
void MapRouteCheck(int package, int squad);
void MapTakeOff(int package, int squad);
void MapAirborne(int package, int squad);
void MapAttackRun(int package, int squad);
void MapAttackArrival(int package, int squad);

// Seconds from landing until the unit is ready again.
SLong TurnaroundTime(SLong squadNum);

// The flight record of a squad (null for an empty entry or a UID that names no air group).
InfoAirGrp* MapFlight(const PackageSquad& squad);
// The map state of a flight (its movecode holder).
SLong MapState(const InfoAirGrp& flight);
void SetMapState(InfoAirGrp& flight, SLong state);
// Writes the flight's X, Y and Z into its position holder.
void MapWritePosition(InfoGrndGrp& flight);

// The steps of interception and combat on the map (states 32, 49 and 63): map combat's own
// (map_combat.h) unless a test installs others.
struct MapCombatSteps {
  void (*approachTarget)(int package, int squad) = &MapApproachTarget;
  void (*precombat)(int package, int squad) = &MapPrecombat;
  void (*engage)(int package, int squad) = &MapEngage;
  void (*combatPosition)(int package, int squad) = &MapCombatPosition;
  void (*combat)(int package, int squad) = &MapCombat;
};
void SetMapCombatSteps(const MapCombatSteps& steps);
const MapCombatSteps& GetMapCombatSteps();

namespace map_movement {
void ResetForTests();
}  // namespace map_movement
