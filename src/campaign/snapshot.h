#pragma once
// The 3D results handed back to the campaign: when the 3D world closes, where every package group
// stood, how far along its route, its fuel, its target and movecode, and the state of the ground
// groups the campaign tracks; applied to the package records once they are read again.

#include <array>
#include <memory>

#include "core/types.h"

class Inst3d;
class InfoAirGrp;
class PackageList;
struct Package;

// Battlefield global that carries the campaign time (seconds of the day) out of the 3D world.
constexpr ULong GLOBAL_CAMPAIGN_TIME = 194;

// One group of the band 0x1200 to 0x12FF.
struct SnapshotEntry {
  SLong x = 0;
  SLong y = 0;
  SLong z = 0;
  UWord waypointIndex = 0xFFFF;  // waypoints before the current one; 1000 none; 0xFFFF not there
  UWord fuel = 0;                // tanks / 100000
  UWord target = 0;
  UWord spare = 0;
  UWord movecode = 0;
};
constexpr UWord SNAPSHOT_NOT_THERE = 0xFFFF;
// The waypoint index of a group without a waypoint, and the passed count of a ground group
// without one.
constexpr UWord SNAPSHOT_NO_WAYPOINT = 1000;
constexpr SLong SNAPSHOT_GROUND_NO_WAYPOINT = 100;
constexpr int SNAPSHOT_ENTRIES = 256;
using SnapshotTable = std::array<SnapshotEntry, SNAPSHOT_ENTRIES>;

// Taken by the 3D instance when it closes (campaign games): SnapshotOfWorld with the instance's
// clock; nothing without an instance.
void SnapshotForCampaign(Inst3d* instance);
// The snapshot of the items of the active UID table, taken at the instance clock given
// (centiseconds of the day; battlefield global 194 gets it in seconds). Replaces any snapshot
// left.
void SnapshotOfWorld(SLong instanceClock);
// Keeps a snapshot as if a 3D world had left it (replacing any left).
void KeepSnapshot(const SnapshotTable& table);
// The snapshot left by the last 3D world, or null.
const SnapshotTable* CurrentSnapshot();
void FreeSnapshot();
// Applied to the reloaded packages, then freed; nothing without one.
void ApplySnapshot(PackageList& list);
// One squad's air-group record: the squad's aircraft count, 0 when the entry was never in the 3D
// world or the squad is home, minus the count when its loss was split.
SLong ApplySnapshotEntry(const SnapshotEntry& entry, InfoAirGrp& group, Package& package, int squad,
                         ULong routeStart);

namespace snapshot {
// No snapshot left.
void ResetForTests();
}  // namespace snapshot
