#pragma once
// What a flight on the campaign map does at its waypoints, over its target, on landing and when
// it is ready again; and how the aircraft counts of a squad entry are booked into its unit, the
// diary and the war statistics when it leaves the map or its package is finished.
//
// The squad's aircraft word: bits 0-3 aircraft in the squad, 4-7 still in the air, 8-11 out of
// the fight, 12-15 damaged in the air, 16-19 out damaged but home, 20-23 out and written off,
// 24-27 aircrew lost, bit 28 the unit's leader lost, 29 seen, 30 detected.
//
// UI thread only, like the map's step (map_movement.h).

#include "campaign/package_build.h"
#include "core/types.h"

struct Package;
struct PackageSquad;

// The nibbles of the aircraft word, by their low bit.
namespace squad_word {
constexpr int IN_SQUAD = 0;
constexpr int IN_AIR = 4;
constexpr int OUT = 8;
constexpr int DAMAGED = 12;
constexpr int OUT_DAMAGED = 16;
constexpr int WRITTEN_OFF = 20;
constexpr int CREW_LOST = 24;
constexpr ULong LEADER_LOST = 1u << 28;
constexpr ULong SEEN = 1u << 29;
constexpr ULong DETECTED = 1u << 30;
// The nibble at shift.
SLong Get(ULong word, int shift);
// The nibble moved by delta, held within 0..15 so that it never runs into its neighbours; the
// change made.
SLong Add(ULong& word, int shift, SLong delta);
}  // namespace squad_word

// The Bf 109s' break-off point, which the fuel checks place (the patrol kinds are
// package_build.h's).
constexpr SLong WP_109_BREAK_OFF = -29;

// Raid-group results written here.
constexpr SLong RESULT_NOT_ATTACKED = 8;
constexpr SLong RESULT_LIGHT = 9;
constexpr SLong RESULT_MEDIUM = 10;
constexpr SLong RESULT_HEAVY = 11;
constexpr SLong RESULT_RECONNAISSANCE = 12;

// Run when the flight reaches its current waypoint.
void MapWaypointAction(int package, int squad);
// The main steps of states 23, 33, and 48 and 62.
void MapBomb(int package, int squad);
void MapLanding(int package, int squad);
void MapRearm(int package, int squad);
// The target's damage as the player's intelligence shows it after the attack; 50 when the target
// has no node record.
SLong MapBombDamage(UWord target, SLong aircraft, SLong type, UWord reporter);
// A waiting patrol over the site turned onto the raid; false when none waits there.
bool VectorPatrolToRaid(UWord site, UWord raidLeader, int raidPackage, int raidSquad);
// A squad's counts into its unit and the war statistics as it leaves the map.
void BookSquadReturn(const PackageSquad& squad, ULong aircraftMask);
// The diary's claims and losses of every squad, once per diary record, when a package finishes.
void BookSquadronReadiness(Package& package);
// The diary's losses spread over the squads when the packages are reloaded after a mission.
void DistributePackageDamage(Package& package);
void DistributeSquadDamage(Package& package, int firstSquad, int count);
