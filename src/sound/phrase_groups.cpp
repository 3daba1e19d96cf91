#include "sound/phrases.h"

#include <utility>

// The phrase-group table: each group's speech bank, its measuring columns and the string id of
// its phrase 0. The group sizes fix the text bases, which follow one another from 22002.

namespace phrases {

namespace {

struct Measure {
  int group;
  SLong addend;
  SLong divisor;
};

// Phrases per group, phrase 0 (the group's placeholder text) included.
constexpr std::array<int, kGroups> kSizes = [] {
  std::array<int, kGroups> s{};
  for (int& n : s) n = 1;  // groups 0x45 on: one placeholder text
  const std::pair<int, int> sizes[] = {
      {0x00, 16}, {0x01, 73}, {0x02, 52}, {0x03, 73}, {0x04, 73}, {0x05, 73}, {0x06, 73},
      {0x07, 4},  {0x08, 57}, {0x09, 73}, {0x0A, 73}, {0x0B, 73}, {0x0C, 16}, {0x0D, 16},
      {0x0E, 26}, {0x0F, 26}, {0x10, 10}, {0x11, 31}, {0x12, 19}, {0x13, 9},  {0x14, 13},
      {0x15, 5},  {0x25, 8},  {0x26, 8},  {0x27, 16}, {0x28, 16}, {0x29, 16}, {0x2A, 16},
      {0x2B, 65}, {0x2C, 9},  {0x2D, 40}, {0x2E, 64}, {0x2F, 8},  {0x30, 32}, {0x31, 32},
      {0x32, 32}, {0x33, 8},  {0x34, 8},  {0x35, 16}, {0x36, 16}, {0x37, 16}, {0x38, 16},
      {0x39, 16}, {0x3A, 16}, {0x3B, 16}, {0x3C, 16}, {0x3D, 16}, {0x3E, 16}, {0x3F, 4},
      {0x40, 16}, {0x41, 4},  {0x42, 8},  {0x43, 12}, {0x44, 16},
  };
  for (const auto& [g, n] : sizes) s[static_cast<std::size_t>(g)] = n;
  // Places: cities, towns, coast, airfields of both sides, docks, radar, works, landmarks, ships.
  for (int g = 0x16; g <= 0x24; ++g) s[static_cast<std::size_t>(g)] = 64;
  // The landmarks' band holds the place named outside the grid (16110).
  s[0x18] = 128;
  return s;
}();

// The first UID of each place band and the group its places are named in.
struct PlaceBand {
  UWord band;
  int group;
};
constexpr PlaceBand kPlaceBands[] = {
    {10880, 0x20}, {11136, 0x21}, {11392, 0x22}, {11520, 0x23}, {11648, 0x1D},
    {12032, 0x16}, {12288, 0x17}, {13056, 0x1B}, {13184, 0x1C}, {13408, 0x1E},
    {13424, 0x1F}, {13440, 0x1A}, {14544, 0x19}, {16000, 0x18},
};

constexpr Measure kMeasures[] = {
    {0x12, 0, 50},        {0x13, 12288, 8192},    {0x14, 8192, 5461},    {0x15, 24576, 16384},
    {0x59, 38100, 30480}, {0x5A, 125000, 100000}, {0x62, 50000, 100000}, {0x63, 80465, 160930},
    {0x64, 25000, 25000}, {0x65, 22860, 22860},
};

const std::array<GroupRow, kGroups> kRows = [] {
  std::array<GroupRow, kGroups> rows{};
  SLong base = kFirstTextBase;
  for (int g = 0; g < kGroups; ++g) {
    GroupRow& r = rows[static_cast<std::size_t>(g)];
    r.speechFile = 0xAE01 + g;
    r.addend = 0;
    r.divisor = 1;
    r.textBase = base;
    base += kSizes[static_cast<std::size_t>(g)];
  }
  for (const Measure& m : kMeasures) {
    rows[static_cast<std::size_t>(m.group)].addend = m.addend;
    rows[static_cast<std::size_t>(m.group)].divisor = m.divisor;
  }
  // Phrase 1 of a place group names the band's first UID.
  for (const PlaceBand& p : kPlaceBands) {
    rows[static_cast<std::size_t>(p.group)].addend = p.band - 1;
  }
  return rows;
}();

}  // namespace

const GroupRow& PhraseGroup(int group) {
  static const GroupRow none{};
  if (group < 0 || group >= kGroups) return none;
  return kRows[static_cast<std::size_t>(group)];
}

int GroupSize(int group) {
  if (group < 0 || group >= kGroups) return 0;
  return kSizes[static_cast<std::size_t>(group)];
}

SLong MeasuredIndex(int group, SLong value) {
  const GroupRow& r = PhraseGroup(group);
  if (r.divisor == 0) return 0;
  return (value + r.addend) / r.divisor;
}

int PlaceGroupOfBand(UWord band) {
  for (const PlaceBand& p : kPlaceBands) {
    if (p.band == band) return p.group;
  }
  return -1;
}

}  // namespace phrases
