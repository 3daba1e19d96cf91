#pragma once
// The package stream: the state block's 22 bytes, then for each of the 512 packages its text
// lines (its own fields, squads and raids), the bytes 26 and 0, and, when the package is in use,
// its battlefield. "Package.dat" holds it, written when a mission starts; a campaign save holds the
// same stream.
//
//   BOStream out("Package.dat");
//   WritePackages(Campaign_Packages, out);
//   ...
//   LoadPackages(true, nullptr);   // the records rebuilt from the common battlefield, the
//                                  // convoys of the day and "Package.dat"
//
// The stream is outside input: it is read through one 64 KiB window refilled from the middle, a
// damaged entry is reported and left empty, and reading goes on at the next entry.

#include <cstddef>
#include <string>

#include "core/types.h"

class BIStream;
class BOStream;
class PackageList;
struct Package;

// The word code: a 32-bit word as five characters from 34 to 123, least significant first.
constexpr int WORD_CODE_CHARS = 5;
void EncodeWord(ULong w, char (&out)[WORD_CODE_CHARS]);
// False for a character outside 34..123 or a value past 32 bits.
bool DecodeWord(const char* in, ULong& w);

// The text half of a package's entry: the header, secondaries, squad, "Lolly" and raid lines,
// then 26 and 0.
void WritePackageText(const Package& package, BOStream& out);

// Parses the text lines of one entry from the cursor into the package, which ends past the last
// line read. The squad count, or 0 when the header line does not give its ten numbers (or a count
// is out of bounds). loadTargets: target 0 is set from its UID and encoded.
int ReadPackageHeader(Package& package, const char*& cursor, const char* end, bool loadTargets);

// The whole stream; false when the stream failed (reported).
bool WritePackages(PackageList& list, BOStream& out);
void ReadPackages(PackageList& list, BIStream& in);

// The campaign's records rebuilt: the common battlefield, the tracked convoys of the day, and with
// read the package file (name, or "Package.dat"), then the 3D results applied.
void LoadPackages(bool read, const char* name);

// The battlefields of the tracked convoys that sail today, into campaign records.
void LoadTrackedConvoys();
