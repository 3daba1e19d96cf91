#pragma once
// The battlefield writer: every package in use becomes a battlefield, its air groups with their
// routes and waypoints as token streams, so that the reader that loads the game's battlefields
// loads the packages into the 3D world or back into the campaign. The writer reads the package
// and the records the campaign keeps in the UID table for its air groups and waypoints.
//
//   WritePackageBattlefields(Campaign_Packages);   // files 0x8401, 0x8402, ... in package order
//
// Every list of the stream counts its elements in one byte. A battlefield that would need more
// (more than 255 squads, a route of more than 255 waypoints, or a route whose next links run in
// a ring) is refused: it is reported and the package gets an empty battlefield in its place, so
// that the stream around it stays readable.

#include "core/file_num.h"
#include "core/types.h"

class BOStream;
class InfoWaypoint;
class PackageList;
struct Package;
struct PackageSquad;

// The first package battlefield, and the last the package directory holds.
constexpr FileNum PACKAGE_FIRST_FILE = 0x8401;
constexpr FileNum PACKAGE_LAST_FILE = 0x84FF;

// The waypoints from the first along their next links: 24, 80, count, each waypoint. False
// (reported) when the route holds more than 255 waypoints or runs in a ring: nothing is written.
bool WriteRoute(ULong firstWaypoint, BOStream& out);
// One waypoint: 28, 80, count, its elements.
void WriteWaypoint(const InfoWaypoint& waypoint, BOStream& out);
// The data of one squad's air group (the elements after its 23, 80, count). False (reported)
// when the squad's air group has no record in the UID table: nothing is written.
bool WriteAirGroup(Package& package, PackageSquad& squad, ULong firstWaypoint, BOStream& out);
// The battlefield half of a package's entry: 20 (BFSAVE), 80, one air group per squad; the first
// carries the route, the others share it. False (reported) when it cannot be written whole; what
// was written before the refusal is not a battlefield.
bool WritePackageBattlefield(Package& package, BOStream& out);
// The package's text (WritePackageText), then its battlefield when the in-use word is not 0.
// False (reported) when the stream is not open (nothing written) or the battlefield could not be
// written whole (an empty battlefield is written in its place).
bool WritePackage(Package& package, BOStream& out);
// Every active package to its own battlefield file, from 0x8401; false (reported) when a file did
// not open or was not written whole, when the squads could not be renumbered (nothing written),
// or when more than 255 packages are active (the packages past file 0x84FF are not written).
bool WritePackageBattlefields(PackageList& list);
