#pragma once
// The text half of a package's entry in the package stream: the header line (the package's own
// words and counts), the secondary targets, one "Sq: " line per squad, the "Lolly" line of a
// single squad and one "Rd: " line per raid, then the bytes 26 and 0. Squad and raid records
// travel as 32-bit words in the word code: five characters from 34 to 123, least significant
// first, so that a line never holds a zero byte or a line feed.
//
// The text is outside input (it comes from "Package.dat" and from saves): the reader scans only
// between the cursor and the end it is given, bounds every count and refuses a damaged entry
// whole.

#include <string>

#include "core/types.h"

class BOStream;
struct Package;

// The word code: a 32-bit word as five characters from 34 to 123, least significant first.
constexpr int WORD_CODE_CHARS = 5;
constexpr char WORD_CODE_FIRST = 34;
constexpr char WORD_CODE_LAST = 123;
constexpr ULong WORD_CODE_BASE = 90;
void EncodeWord(ULong w, char (&out)[WORD_CODE_CHARS]);
// Reads five characters; false for a character outside 34..123 or a value past 32 bits (w is
// then 0).
bool DecodeWord(const char* in, ULong& w);

// The bytes that close an entry's text.
constexpr UByte PACKAGE_TEXT_END = 26;

// The text half of a package's entry: the header, secondaries, squad, "Lolly" and raid lines,
// then 26 and 0. UIDs of the package band go through the group renumbering; a finished package's
// squads are written without leaders; a package without a route is written as not in use.
void WritePackageText(const Package& package, BOStream& out);

// Parses the text lines of one entry from the cursor, which ends past the last line read. The
// squad count, or 0 when the header line does not give its ten numbers (or the entry is damaged:
// a count out of bounds, a line cut short or a character outside the word code); the package is
// then left as it was. loadTargets: target 0 is set from its UID and encoded.
int ReadPackageHeader(Package& package, const char*& cursor, const char* end, bool loadTargets);

// ReadPackageHeader with the verdict: the squad count, or -1 for a damaged entry with why saying
// what was wrong (the package left as it was).
int ParsePackageText(Package& package, const char*& cursor, const char* end, bool loadTargets,
                     std::string& why);
