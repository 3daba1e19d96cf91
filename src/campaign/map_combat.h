#pragma once
// Interception and combat between flights on the campaign map, fought without the 3D world: an
// RAF package vectored onto a raid closes with it, may intercept it, picks a squad to attack, and
// both sides fight rounds that shoot down, damage or force out aircraft and kill aircrew. The map
// step calls these in its states 32 (closing), 49 (between rounds) and 63 (fighting).
//
// A flight is the air-group record the campaign keeps for a squad's leader. UI thread only.

#include "core/types.h"

#include "core/angles.h"

struct Coords3D;
struct Package;
struct PackageSquad;
class InfoAirGrp;
class item;

// Map states of a flight (its movecode holder) that the fight uses.
inline constexpr SLong MAP_FOLLOWWP = 0;
inline constexpr SLong MAP_PRECOMBAT = 32;
inline constexpr SLong MAP_HOMEWARD = 47;
inline constexpr SLong MAP_ENGAGE = 49;
inline constexpr SLong MAP_DESTROYED = 52;
inline constexpr SLong MAP_COMBAT = 63;
// Reserve a flight keeps over the fuel it needs to fly home.
inline constexpr SLong MAP_HOME_RESERVE = 1000000;
// Aircraft-word nibbles beyond the squad's count and those in the air.
inline constexpr int AC_OUT_SHIFT = 8;
inline constexpr int AC_DAMAGED_SHIFT = 12;
inline constexpr int AC_HOME_SHIFT = 16;
inline constexpr int AC_WRITTEN_OFF_SHIFT = 20;
inline constexpr int AC_AIRCREW_SHIFT = 24;
inline constexpr ULong AC_LEADER_LOST = 1u << 28;
inline constexpr UByte SQUAD_BROKEN_OFF = 0x80;

// ---- The flight record as the map keeps it ----
namespace map_flight {
// The map record of a leader UID; null when the UID names none.
InfoAirGrp* Of(UWord leader);
// The item as a map record; null for anything else (an aircraft of the 3D world among them).
const InfoAirGrp* As(const item* it);
SLong State(const InfoAirGrp& f);
void SetState(InfoAirGrp& f, SLong state);
// The UID of the enemy leader engaged; 0 when unset or none.
UWord Target(const InfoAirGrp& f);
// Sets the target; 0 unsets it.
void SetTarget(InfoAirGrp& f, UWord uid);
// The flight this one escorts or follows; 0 for none.
UWord Escortee(const InfoAirGrp& f);
// The current waypoint; 0 when the route is exhausted.
UWord Waypoint(const InfoAirGrp& f);
void SetWaypoint(InfoAirGrp& f, UWord uid);
// X, Y and Z written back into the position holder.
void StorePosition(InfoAirGrp& f);
}  // namespace map_flight

// X - Z above 100 km.
bool IsOverContinent(const Coords3D& point);
bool IsOverContinent(SLong x, SLong z);

// The interception's base range for the map weather's pressure, in cm.
SLong MapInterceptBaseRange(float pressure);
// The whole interception range D of a vectored package against an enemy package.
SLong MapInterceptRange(const Package& own, const Package& enemy, float pressure);

// The fuel squad n needs to fly home from its flight's position (0 when it cannot be told).
SLong MapFuelHome(const Package& package, int n);

void MapApproachTarget(int package, int squad);
void MapPrecombat(int package, int squad);
void MapCombatPosition(int package, int squad);
void MapCombat(int package, int squad);
// The leader of the squad of raid r of package p to attack; 0 when none.
UWord PickEngageTarget(int p, int r, UByte options, int* candidates = nullptr);
// Positive when the enemy squad is stronger.
SLong MapRelativeStrength(int enemyPackage, int ownPackage, int ownSquad, int enemySquad);
// One attack of the attacker's squad on the victim's (package, squad pairs); 1 when an aircraft
// was shot down outright.
int MapAttrition(int victimPackage, int victimSquad, SLong chance, int attackerPackage,
                 int attackerSquad);
void MapBreakOff(int package, int squad);
// True when the squad was wiped out and has left its package.
bool MapSquadCasualties(int package, int squad, bool forced);

// The main step of state 49: the next round is fought in the next step.
void MapEngage(int package, int squad);

namespace map_combat {
// Campaign services the fight books through: by default the map's return booking, the fuel
// checks' fuel home (LegFuelHome), the shared generator and the map's cruise speed; tests put
// their own in their place.
struct Services {
  void (*bookSquadReturn)(int package, int squad);
  // The fuel of the leg from the point home for the unit's type.
  SLong (*legFuelHome)(const Coords3D& from, SLong squadNum);
  // A raw 16-bit draw of the shared generator.
  UWord (*draw)();
  // The flight's map speed in cm/s; a climbing pitch may be replaced by the type's best climb.
  SLong (*cruiseSpeed)(const InfoAirGrp& flight, Angles& pitch);
};
void SetServices(const Services& services);
const Services& GetServices();
void ResetForTests();
}  // namespace map_combat
