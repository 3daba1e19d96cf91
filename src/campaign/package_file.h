#pragma once
// The package stream: the state block's 22 bytes, then for each of the 512 packages its text
// lines (its own fields, squads and raids: package_text.h), the bytes 26 and 0, and, when the
// package is in use, its battlefield. "Package.dat" holds it, written when a mission starts; a
// campaign save holds the same stream.
//
//   BOStream out("Package.dat");
//   WritePackages(Campaign_Packages, out);
//   ...
//   LoadPackages(true, nullptr);   // the records rebuilt from the common battlefield, the
//                                  // convoys of the day and "Package.dat"
//
// The stream is outside input: it is read through one 64 KiB window refilled from the middle,
// grown only for an entry that does not fit in its second half; a damaged entry is reported and
// left empty, and reading goes on at the next entry. The reader takes bytes from the stream a
// window ahead, so the package stream is the last thing a stream holds.

#include <cstddef>
#include <string>

#include "campaign/package_text.h"
#include "core/file_num.h"
#include "core/types.h"

class BIStream;
class BOStream;
class PackageList;

// The package file, opened by name in its directory.
constexpr char PACKAGE_FILE_NAME[] = "Package.dat";
constexpr FileNum PACKAGE_FILE_DIR = 0x3400;
// The common battlefield, loaded before the convoys and the packages.
constexpr FileNum COMMON_BATTLEFIELD = 0x8A05;
// The state block as stored.
constexpr size_t PACKAGE_STATE_BYTES = 22;
// The reading window, refilled once the cursor has passed its middle; an entry that does not fit
// in the second half grows it, up to the largest size.
constexpr size_t PACKAGE_WINDOW_BYTES = 64 * 1024;
constexpr size_t PACKAGE_WINDOW_MAX = 16 * 1024 * 1024;
// Battlefield indexes of the packages' battlefields: this plus the package number.
constexpr SLong PACKAGE_BATTLEFIELD_BASE = 256;

// The whole stream: the squads renumbered, the state block, then every package's entry
// (WritePackage of battlefield_writer.h). False, reported, when the stream is not open, the
// renumbering was refused (nothing written), a package's battlefield was refused (the others are
// still written) or a write failed.
bool WritePackages(PackageList& list, BOStream& out);
// Every package emptied, then the state block and the entries read; each package in use linked
// to its route and groups. A damaged entry is reported and left empty.
void ReadPackages(PackageList& list, BIStream& in);
// The stream checked whole without loading anything: the state block, all 512 entries with
// sound texts, a battlefield after each package in use (none after one that is not) that ends
// inside the stream, and nothing after the last entry. False with why saying what was wrong. A
// campaign save checks its package list so before it changes the campaign.
bool CheckPackageStream(const UByte* bytes, size_t size, std::string& why);

// The campaign's records rebuilt: the common battlefield (placing the nodes), the tracked convoys
// of the day, and with read the package file (name, or "Package.dat"), then the 3D results applied.
// A package file that cannot be opened, or a name that is not a plain file name of the package
// file's folder, is reported and leaves every package empty.
void LoadPackages(bool read, const char* name);

// Each node whose item the loaded battlefields hold takes that item's place on the map (the
// positions are kept in memory only).
void PlaceNodesFromWorld();

// The battlefields of the tracked convoys that sail today, into campaign records; each convoy's
// group placed where it starts or where the campaign last saw it.
void LoadTrackedConvoys();
