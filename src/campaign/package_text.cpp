/*
 * Turns a package into a block of text lines and back. The writer puts out a header with the
 * counts, a line of secondary targets, one coded line per squad, a "Lolly" line if there is
 * exactly one squad, and one coded line per raid, then an end mark. The reader takes the lines in
 * the same order and relies on the header's counts to know how many follow. It collects everything
 * in local values and changes the package and the caller's cursor only once the whole entry has
 * proved good.
 */
#include "campaign/package_text.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "campaign/package_refs.h"
#include "campaign/packages.h"
#include "world/bf_stream.h"
#include "world/persons2.h"
#include "world/unique_id.h"

namespace {

// The formats of the lines; the reader scans the same text with a count of the characters
// taken in place of the line feed.
constexpr char kHeaderFormat[] =
    "Package battlefield: Duty %i %i, Squads %i, Raids: %i, WPs %i, "
    "Takeoff,Target,Dogleg %05x,%05x,%05x, Times %09x,%09x\n";
constexpr char kHeaderScan[] =
    "Package battlefield: Duty %i %i, Squads %i, Raids: %i, WPs %i, "
    "Takeoff,Target,Dogleg %05x,%05x,%05x, Times %09x,%09x%n";
// Spells out nine pairs by hand, so it must change together with PACKAGE_TARGETS. If the two
// disagree, either the value count or the %n is missed and every entry is refused.
constexpr char kSecondariesScan[] =
    "Secondaries: %05x+%05x %05x+%05x %05x+%05x %05x+%05x %05x+%05x %05x+%05x %05x+%05x "
    "%05x+%05x %05x+%05x%n";
constexpr char kLollyScan[] = "Lolly %08x%n";
constexpr char kSquadPrefix[] = "Sq: ";
constexpr char kRaidPrefix[] = "Rd: ";
// The length of both prefixes without their closing zero; ReadCodedLine compares exactly this many
// characters.
constexpr int kPrefixChars = 4;
constexpr int kHeaderValues = 10;
constexpr int kSecondaryValues = 2 * (PACKAGE_TARGETS - 1);

// The first value that no longer fits a 32-bit word. Numbers are gathered in the wider SQuad so
// that passing this limit is noticed instead of wrapping round.
constexpr SQuad kWordLimit = SQuad{1} << 32;
// Hex digits of the widest number a line holds (a 32-bit word written with "%09x").
constexpr int kHexDigitsMax = 9;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// 99 is above both the octal, decimal and hex bases, so any other character ends a run of digits.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// Scans [p, end) with a format of literal characters, white space (any run, or none, of white
// space), "%i" (a whole number as C reads it: decimal, octal after 0, hex after 0x; from -2^31
// to 2^32 - 1), "%<width>x" (hex digits of a 32-bit word) and "%n" (the characters taken so
// far). Nothing is read at or past end. The number of values converted, stopping at the first
// mismatch; consumed is set when the format reaches its %n.
class LineScanner {
 public:
  LineScanner(const char* begin, const char* end) : begin_(begin), p_(begin), end_(end) {}

  // consumed is left alone unless %n is reached. Callers therefore set it to 0 first and test it
  // afterwards as well as the returned count.
  int Scan(const char* format, SQuad* values, int capacity, size_t& consumed) {
    int n = 0;
    for (const char* f = format; *f != '\0';) {
      // White space includes line feeds, so a blank in the format may also match a line end in the
      // text.
      if (IsSpace(*f)) {
        SkipSpace();
        ++f;
        continue;
      }
      if (*f != '%') {
        if (p_ >= end_ || *p_ != *f) return n;
        ++p_;
        ++f;
        continue;
      }
      ++f;
      // A width is only the least a number was written with: a 32-bit word written wider (an
      // unset take-off UID, say) is still read whole, the separators end it.
      while (*f >= '0' && *f <= '9') ++f;
      const char conversion = *f++;
      if (conversion == 'n') {
        consumed = static_cast<size_t>(p_ - begin_);
        continue;
      }
      // Keeps a format with more conversions than the caller's array from writing past it.
      if (n >= capacity) return n;
      SQuad v = 0;
      const bool ok = conversion == 'i' ? Int(v) : Hex(v);
      if (!ok) return n;
      values[n++] = v;
    }
    return n;
  }

 private:
  void SkipSpace() {
    while (p_ < end_ && IsSpace(*p_)) ++p_;
  }

  // Digits of a base, at most maxDigits of them; false for none or a value past 32 bits.
  bool Digits(int base, int maxDigits, SQuad& v) {
    v = 0;
    int taken = 0;
    while (p_ < end_ && taken < maxDigits && DigitValue(*p_) < base) {
      v = v * base + DigitValue(*p_++);
      ++taken;
      // Testing after each digit keeps v below 2^32 before the next multiplication, so even 64
      // digits cannot overflow it.
      if (v >= kWordLimit) return false;
    }
    return taken > 0;
  }

  // The prefix picks the base: "31" and "0x1F" both give 31, "017" gives 15. In "09" only the 0 is
  // taken, as 9 is no octal digit, and the 9 is left for the next part of the format to reject.
  bool Int(SQuad& v) {
    SkipSpace();
    bool negative = false;
    if (p_ < end_ && (*p_ == '-' || *p_ == '+')) negative = *p_++ == '-';
    int base = 10;
    if (p_ < end_ && *p_ == '0') {
      if (end_ - p_ >= 3 && (p_[1] == 'x' || p_[1] == 'X') && DigitValue(p_[2]) < 16) {
        p_ += 2;
        base = 16;
      } else {
        base = 8;
      }
    }
    if (!Digits(base, 64, v)) return false;
    if (negative) {
      // Negative numbers are needed because the writer prints the waypoint word as a signed int:
      // 0xFFFF0001 comes out as -65535, and the cast to ULong on reading restores the same bits.
      if (v > (SQuad{1} << 31)) return false;
      v = -v;
    }
    return true;
  }

  bool Hex(SQuad& v) {
    SkipSpace();
    return Digits(16, kHexDigitsMax, v);
  }

  const char* begin_;
  const char* p_;
  const char* end_;
};

// The cursor past the next line feed before end; false when there is none.
bool PassLine(const char*& cursor, const char* end) {
  const void* lf = std::memchr(cursor, '\n', static_cast<size_t>(end - cursor));
  if (lf == nullptr) return false;
  cursor = static_cast<const char*>(lf) + 1;
  return true;
}

// A line of a prefix and n coded words: the words, and the cursor past its line feed.
bool ReadCodedLine(const char*& cursor, const char* end, const char* prefix, ULong* words, int n,
                   std::string& why) {
  // Prefix, words and line feed have a fixed total length. Checking it first keeps the comparison,
  // the decoding and the final line feed test inside the buffer.
  const size_t length = kPrefixChars + static_cast<size_t>(n) * WORD_CODE_CHARS + 1;
  if (static_cast<size_t>(end - cursor) < length) {
    why = std::string("a \"") + prefix + "\" line is cut short";
    return false;
  }
  if (std::memcmp(cursor, prefix, kPrefixChars) != 0) {
    why = std::string("a \"") + prefix + "\" line is missing";
    return false;
  }
  const char* at = cursor + kPrefixChars;
  for (int k = 0; k < n; ++k, at += WORD_CODE_CHARS) {
    if (!DecodeWord(at, words[k])) {
      why = std::string("a \"") + prefix + "\" line holds a word outside the code";
      return false;
    }
  }
  if (*at != '\n') {
    why = std::string("a \"") + prefix + "\" line does not end after its words";
    return false;
  }
  // The cursor moves only for a good line; on failure words may already be partly filled.
  cursor = at + 1;
  return true;
}

void WriteLine(BOStream& out, const char* line) {
  out.WriteString(line);
}

void WriteCodedLine(BOStream& out, const char* prefix, const ULong* words, int n) {
  std::string line(prefix);
  for (int k = 0; k < n; ++k) {
    char code[WORD_CODE_CHARS];
    EncodeWord(words[k], code);
    line.append(code, WORD_CODE_CHARS);
  }
  line += '\n';
  out.WriteBytes(line.data(), line.size());
}

}  // namespace

// Writes the word as digits of base WORD_CODE_BASE, lowest first, each shifted up by
// WORD_CODE_FIRST. The count is fixed, so 0 becomes a run of WORD_CODE_FIRST. What is left of w
// after the last digit is dropped, so WORD_CODE_BASE to the power WORD_CODE_CHARS must reach 2^32.
void EncodeWord(ULong w, char (&out)[WORD_CODE_CHARS]) {
  for (char& c : out) {
    c = static_cast<char>(WORD_CODE_FIRST + w % WORD_CODE_BASE);
    w /= WORD_CODE_BASE;
  }
}

// Reverses EncodeWord by adding each digit times a growing scale. It reads WORD_CODE_CHARS
// characters without a length check, so the caller must know they are there. w is 0 after a
// failure.
bool DecodeWord(const char* in, ULong& w) {
  w = 0;
  SQuad value = 0;
  SQuad scale = 1;
  for (int k = 0; k < WORD_CODE_CHARS; ++k) {
    const char c = in[k];
    if (c < WORD_CODE_FIRST || c > WORD_CODE_LAST) return false;
    value += (c - WORD_CODE_FIRST) * scale;
    scale *= WORD_CODE_BASE;
  }
  // The digits can spell numbers beyond 32 bits, which EncodeWord never produces.
  if (value >= kWordLimit) return false;
  w = static_cast<ULong>(value);
  return true;
}

void WritePackageText(const Package& package, BOStream& out) {
  // A package without a route has no battlefield: it is written as not in use.
  ULong waypointWord = package.WaypointWord();
  if (package.route == 0) waypointWord &= 0xFFFF;
  const int squads = package.squads.Count();
  char line[256];
  std::snprintf(line, sizeof line, kHeaderFormat, static_cast<int>(package.duty),
                static_cast<int>(package.status), squads, package.RaidCount(),
                static_cast<int>(waypointWord), static_cast<unsigned>(package.takeOff),
                static_cast<unsigned>(RenumberedGroupUID(package.targets[0].uid)),
                static_cast<unsigned>(package.dogleg), static_cast<unsigned>(package.targetTime),
                static_cast<unsigned>(package.timeOffset));
  WriteLine(out, line);

  // No blank after the colon, since each pair below brings its own in front.
  std::string secondaries = "Secondaries:";
  for (int t = 1; t < PACKAGE_TARGETS; ++t) {
    const TargetRef& target = package.targets[static_cast<size_t>(t)];
    // Band and index go out as one sum; the reader finds the band from it and takes the difference
    // as the index.
    std::snprintf(line, sizeof line, " %05x+%05x",
                  static_cast<unsigned>(RenumberedGroupUID(target.group)),
                  static_cast<unsigned>(target.band + target.index));
    secondaries += line;
  }
  secondaries += '\n';
  WriteLine(out, secondaries.c_str());

  const bool finished = package.status == PACKAGE_FINISHED;
  for (const PackageSquad& squad : package.squads.Entries()) {
    ULong words[SQUAD_ENTRY_WORDS];
    squad.ToWords(words);
    // Only the low half of the first word is replaced. With words[0] 0x00051234 and a renumbered
    // leader 0x0456 the line holds 0x00050456; a finished package stores 0x00050000.
    const ULong leader = finished ? 0 : RenumberedGroupUID(squad.leader) & 0xFFFF;
    words[0] = (words[0] & 0xFFFF0000u) | leader;
    WriteCodedLine(out, kSquadPrefix, words, SQUAD_ENTRY_WORDS);
  }
  // The reader expects this line exactly when the header says one squad, so both conditions must
  // stay alike.
  if (squads == 1) {
    std::snprintf(line, sizeof line, "Lolly %08x\n",
                  static_cast<unsigned>(package.squads.AircraftMask()));
    WriteLine(out, line);
  }
  // Only the raids counted in the header are written; the closing record is rebuilt on reading.
  const int raids = package.RaidCount();
  for (int r = 0; r < raids; ++r) {
    ULong words[RAID_RECORD_WORDS];
    package.raids[static_cast<size_t>(r)].ToWords(words);
    WriteCodedLine(out, kRaidPrefix, words, RAID_RECORD_WORDS);
  }
  // ParsePackageText stops in front of these two bytes, leaving them to its caller.
  out.WriteByte(PACKAGE_TEXT_END);
  out.WriteByte(0);
}

// Returns the squad count, which may be 0, or -1 with the reason in why. After -1 the package and
// cursor are as they were.
int ParsePackageText(Package& package, const char*& cursor, const char* end, bool loadTargets,
                     std::string& why) {
  const char* at = cursor;
  // In header order: duty, status, squads, raids, waypoint word, take-off, main target, dogleg,
  // target time, time offset.
  SQuad head[kHeaderValues] = {};
  size_t consumed = 0;
  if (LineScanner(at, end).Scan(kHeaderScan, head, kHeaderValues, consumed) != kHeaderValues ||
      consumed == 0) {
    why = "the header line does not give its ten numbers";
    return -1;
  }
  at += consumed;
  const SQuad squadCount = head[2];
  const SQuad raidCount = head[3];
  // Both counts must be checked before they drive the loops and the size of the raid list below.
  if (squadCount < 0 || squadCount > PACKED_LIST_MAX) {
    why = "the squad count is out of bounds";
    return -1;
  }
  if (raidCount < 0 || raidCount > PACKAGE_MAX_RAIDS) {
    why = "the raid count is out of bounds";
    return -1;
  }
  if (head[6] > 0xFFFF) {
    why = "the main target is not a UID";
    return -1;
  }
  if (!PassLine(at, end)) {
    why = "the header line does not end";
    return -1;
  }

  SQuad second[kSecondaryValues] = {};
  consumed = 0;
  if (LineScanner(at, end).Scan(kSecondariesScan, second, kSecondaryValues, consumed) !=
          kSecondaryValues ||
      consumed == 0) {
    why = "the secondaries line does not give its eighteen numbers";
    return -1;
  }
  at += consumed;
  if (!PassLine(at, end)) {
    why = "the secondaries line does not end";
    return -1;
  }
  // Works on a copy, so a bad secondary further on leaves the package's targets alone, and the
  // main target's uid survives when loadTargets is false. The secondaries are loaded in either
  // case.
  std::array<TargetRef, PACKAGE_TARGETS> targets = package.targets;
  TargetRef& first = targets[0];
  if (loadTargets) {
    first.group = static_cast<UWord>(head[6]);
    first.Set(static_cast<UWord>(head[6]));
  }
  first.second = 0;
  first.band = 0;
  first.index = 0;
  for (int t = 1; t < PACKAGE_TARGETS; ++t) {
    const SQuad group = second[2 * (t - 1)];
    const SQuad place = second[2 * (t - 1) + 1];
    // The range test comes first so that the cast cannot cut a larger number down to a valid
    // looking UID. For a band starting at 0x0200, a place of 0x0205 gives index 5.
    const UniqueID band =
        place < UID_NULL ? Persons2::getbandfromUID(static_cast<UniqueID>(place)) : UID_NULL;
    if (group > 0xFFFF || band == UID_NULL) {
      why = "a secondary target is not a UID";
      return -1;
    }
    TargetRef& target = targets[static_cast<size_t>(t)];
    target.group = static_cast<UWord>(group);
    target.band = band;
    target.index = static_cast<UWord>(place - band);
    target.Resolve();
  }

  PackedList squads;
  for (SQuad s = 0; s < squadCount; ++s) {
    ULong words[SQUAD_ENTRY_WORDS];
    if (!ReadCodedLine(at, end, kSquadPrefix, words, SQUAD_ENTRY_WORDS, why)) return -1;
    PackageSquad* entry = squads.Add(static_cast<UWord>(words[0]));
    if (entry == nullptr) {
      why = "the squad list is full";
      return -1;
    }
    entry->FromWords(words);
  }
  if (squadCount == 1) {
    SQuad mask = 0;
    consumed = 0;
    if (LineScanner(at, end).Scan(kLollyScan, &mask, 1, consumed) != 1 || consumed == 0) {
      why = "the \"Lolly\" line of its single squad is missing";
      return -1;
    }
    at += consumed;
    if (!PassLine(at, end)) {
      why = "the \"Lolly\" line does not end";
      return -1;
    }
    squads.SetStoredMask(static_cast<ULong>(mask));
  }

  std::vector<Raid> raids;
  // One record more than the raids, as the list's end: 3 raids give 4 records, the last with
  // firstSquad RAID_UNUSED and number 3. With no raids the list stays empty, without an end
  // record.
  if (raidCount > 0) {
    // Value-initialised: the kept top bits of byte 5 start at 0.
    raids.resize(static_cast<size_t>(raidCount) + 1);
    for (SQuad r = 0; r < raidCount; ++r) {
      ULong words[RAID_RECORD_WORDS];
      if (!ReadCodedLine(at, end, kRaidPrefix, words, RAID_RECORD_WORDS, why)) return -1;
      Raid stored{};
      stored.FromWords(words);
      raids[static_cast<size_t>(r)].Assign(stored);
    }
    Raid& last = raids.back();
    last.firstSquad = RAID_UNUSED;
    last.number = static_cast<UWord>(raidCount);
  }

  // The whole entry was good: the package takes it.
  package.duty = static_cast<SLong>(head[0]);
  package.status = static_cast<SLong>(head[1]);
  package.SetWaypointWord(static_cast<ULong>(head[4]));
  package.takeOff = static_cast<SLong>(head[5]);
  package.dogleg = static_cast<SLong>(head[7]);
  package.targetTime = static_cast<SLong>(head[8]);
  package.timeOffset = static_cast<SLong>(head[9]);
  package.targets = targets;
  package.squads = std::move(squads);
  package.raids = std::move(raids);
  // Now just past the last line read, on the end mark if the writer made the text.
  cursor = at;
  return static_cast<int>(squadCount);
}

// Drops the reason and gives 0 for a bad entry as well as for one without squads. The cursor tells
// them apart, as it moves only for a good entry.
int ReadPackageHeader(Package& package, const char*& cursor, const char* end, bool loadTargets) {
  std::string why;
  const int squads = ParsePackageText(package, cursor, end, loadTargets, why);
  return squads < 0 ? 0 : squads;
}
