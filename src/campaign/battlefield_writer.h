#pragma once
// The battlefield writer: every package in use becomes a battlefield, its air groups with their
// routes and waypoints as token streams, so that the reader that loads the game's battlefields
// loads the packages into the 3D world or back into the campaign. The writer reads the package
// and the records the campaign keeps in the UID table for its air groups and waypoints.
//
//   WritePackageBattlefields(Campaign_Packages);   // files 0x8401, 0x8402, ... in package order

#include "core/file_num.h"
#include "core/types.h"

class BOStream;
class InfoWaypoint;
class PackageList;
struct Package;
struct PackageSquad;

// The first package battlefield.
constexpr FileNum PACKAGE_FIRST_FILE = 0x8401;
constexpr FileNum PACKAGE_LAST_FILE = 0x84FF;

// The waypoints from the first along their next links: 24, 80, count, each waypoint. False when
// the route holds more than 255 waypoints (or runs in a ring): nothing is written.
bool WriteRoute(ULong firstWaypoint, BOStream& out);
// One waypoint: 28, 80, count, its elements.
void WriteWaypoint(const InfoWaypoint& waypoint, BOStream& out);
// The data of one squad's air group (the elements after its 23, 80, count).
void WriteAirGroup(Package& package, PackageSquad& squad, ULong firstWaypoint, BOStream& out);
// The package's text (WritePackageText), then its battlefield when the in-use word is not 0.
// False when the battlefield could not be written whole (more than 255 squads or waypoints).
bool WritePackage(Package& package, BOStream& out);
// Every active package to its own battlefield file, from 0x8401; false (reported) when a file
// did not open or more than 255 packages are active.
bool WritePackageBattlefields(PackageList& list);
