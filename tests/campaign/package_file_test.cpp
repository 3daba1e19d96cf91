// The package stream: the word code, the text lines of a package's entry, the whole stream
// through its reading window, the package file's load and the tracked convoys of the day.

#include "campaign/package_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "campaign/battle_globals.h"
#include "campaign/battlefield_writer.h"
#include "campaign/campaign.h"
#include "campaign/campaign_calls.h"
#include "campaign/node_data.h"
#include "campaign/packages.h"
#include "core/error_reporter.h"
#include "core/file_man.h"
#include "support/file_test_tree.h"
#include "world/bf_codes.h"
#include "world/bf_level_writer.h"
#include "world/bf_stream.h"
#include "world/expr_classes.h"
#include "world/global_vars.h"
#include "world/info_records.h"
#include "world/persons2.h"
#include "world/unique_id.h"

namespace {

// ---- Building streams ----

std::vector<UByte> IntBytes(SLong v) {
  // The conversion to an unsigned value makes the shifts work on the plain bit pattern, so a
  // negative number is stored as its two's complement, least significant byte first after the type
  // tag.
  const auto u = static_cast<ULong>(v);
  return {BF_INT, static_cast<UByte>(u), static_cast<UByte>(u >> 8), static_cast<UByte>(u >> 16),
          static_cast<UByte>(u >> 24)};
}

// A top-level statement setting global g to v.
std::vector<UByte> SetVal(UByte g, SLong v) {
  // The list has two elements, a reference to the global and the value. The number of the global
  // is written as one byte, so g cannot go past 255.
  std::vector<UByte> out{BF_SETVAL, BF_LIST_PREFIX, 2, BF_GLOBREF, BF_UBYTE, g};
  const std::vector<UByte> value = IntBytes(v);
  out.insert(out.end(), value.begin(), value.end());
  return out;
}

// A package battlefield as the battlefield writer lays it out: an air group flying a route of
// two waypoints; and a statement that sets global g to v, which shows that the battlefield was
// read by the package's loader.
std::vector<UByte> PackageBattlefield(UByte g, SLong v) {
  InfoWaypoint first(0);
  first.position.MakeXyzPosition(1000);
  InfoWaypoint second(0);
  second.position.MakeXyzPosition(2000);
  second.action = ExprHolder(3);
  const InfoWaypoint route[] = {std::move(first), std::move(second)};
  InfoAirGrp group(0);
  group.count = ExprHolder(4);
  group.skillword = ExprHolder(0x105);
  group.position.MakeUIDPosition(0x3970);
  BfList top;
  bfwriter::AirGroup(top, group, route);
  BOStream body;
  top.WriteTo(body);
  std::vector<UByte> out = body.Bytes();
  // One more top-level element: the count byte goes up by one.
  out[1] = static_cast<UByte>(out[1] + 1);
  const std::vector<UByte> set = SetVal(g, v);
  out.insert(out.end(), set.begin(), set.end());
  out.insert(out.begin(), BFSAVE);
  return out;
}

// A battlefield far above half the window: 254 top-level texts and the statement.
std::vector<UByte> LargeBattlefield(UByte g, SLong v) {
  // 255 is the highest count that fits in the single byte. The statement comes last, so its global
  // is set only if the reader got past all the texts, which take 252 bytes each and 64008
  // together.
  std::vector<UByte> out{BFSAVE, BF_LIST_PREFIX, 255};
  for (int i = 0; i < 254; ++i) {
    out.push_back(BF_TEXT_A);
    out.push_back(250);
    out.insert(out.end(), 250, static_cast<UByte>('a' + i % 26));
  }
  const std::vector<UByte> set = SetVal(g, v);
  out.insert(out.end(), set.begin(), set.end());
  return out;
}

ULong Pattern(int p, int s, int k) {
  // Gives the same word for the same package, record and word number, so the expected data can be
  // rebuilt at any time. One word in four is taken from the top of the range to exercise values
  // with the highest bit set.
  const auto x = static_cast<ULong>(p * 7919 + s * 104729 + k * 15485863);
  return k % 4 == 3 ? 0xFFFFFFFFu - x : x * 2654435761u;
}

// The test's global for package p's battlefield.
UByte GlobalOf(int p) {
  // Packages 0 to 511 give globals 120 to 193. HasBattlefield picks one package out of each seven,
  // so no two battlefields share a global: package 10 sets 121 and package 17 sets 122.
  return static_cast<UByte>(120 + p / 7);
}

bool HasBattlefield(int p) {
  return p % 7 == 3;
}

// Package p of the test stream: every text field set, 0 to 4 squads, 0 to 3 raids; every
// seventh package in use, with a battlefield.
Package MakePackage(int p) {
  // All values follow from p alone, which lets ExpectReadBack make the expected package again
  // instead of keeping a copy. The fields cycle with different periods, so neighbouring packages
  // differ and an entry read into the wrong slot shows up.
  Package pk;
  pk.duty = p % 16;
  pk.status = (p * 5) % 24;
  pk.lowWord = static_cast<UWord>(p * 3);
  pk.numWaypoints = HasBattlefield(p) ? static_cast<UWord>(2 + p % 3) : 0;
  // The route must not be 0 for a package with a battlefield, since a package without a route is
  // written as not in use.
  pk.route = HasBattlefield(p) ? 0x100 : 0;
  // Words wider than their written width: an unset take-off, a negative dog-leg.
  pk.takeOff = p % 16 == 15 ? static_cast<SLong>(0x80000000u) : 0x3970 + p % 16;
  pk.dogleg = p % 16 == 14 ? -2 : 0x100 + p;
  pk.targetTime = p * 60;
  pk.timeOffset = -p;
  pk.targets[0].Set(static_cast<UWord>(0x2A80 + p));
  for (int t = 1; t < PACKAGE_TARGETS; ++t) {
    TargetRef& ref = pk.targets[static_cast<size_t>(t)];
    const auto place = static_cast<UniqueID>(0x1A00 + p + t);
    ref.group = static_cast<UWord>(0x2A00 + t);
    // A place is stored as the base of its UID band plus an index within it, so the two parts must
    // add up to the UID again.
    ref.band = Persons2::getbandfromUID(place);
    ref.index = static_cast<UWord>(place - ref.band);
  }
  const int squads = p % 5;
  for (int s = 0; s < squads; ++s) {
    ULong words[SQUAD_ENTRY_WORDS];
    for (int k = 0; k < SQUAD_ENTRY_WORDS; ++k) words[k] = Pattern(p, s, k);
    // The low 16 bits of word 0 are the squad's leader, which Add needs to make the entry.
    // FromWords then fills in all the words, the first one included.
    PackageSquad* e = pk.squads.Add(static_cast<UWord>(words[0]));
    e->FromWords(words);
  }
  // Only a package with exactly one squad has its mask written, on the line after the squad, so a
  // mask of its own is given just in that case.
  if (squads == 1) pk.squads.SetStoredMask(0x0F0u + static_cast<ULong>(p));
  const int raids = p % 4;
  if (raids > 0) {
    // The list is one record longer than the number of raids: the last record is the end mark,
    // with RAID_UNUSED as its first squad and the number of raids in its number field.
    pk.raids.resize(static_cast<size_t>(raids) + 1);
    for (int r = 0; r < raids; ++r) {
      ULong words[RAID_RECORD_WORDS];
      for (int k = 0; k < RAID_RECORD_WORDS; ++k) words[k] = Pattern(p, 100 + r, k);
      Raid& raid = pk.raids[static_cast<size_t>(r)];
      raid.FromWords(words);
      // Replaces the patterned byte by a small index, so that a real raid cannot look like the end
      // mark.
      raid.firstSquad = static_cast<UByte>(r);
    }
    pk.raids.back().firstSquad = RAID_UNUSED;
    pk.raids.back().number = static_cast<UWord>(raids);
  }
  return pk;
}

std::vector<UByte> TextOf(const Package& p) {
  BOStream out;
  WritePackageText(p, out);
  return out.Bytes();
}

std::vector<UByte> StateBytes() {
  // The state block in stored order, 22 bytes with the least significant byte first: two single
  // bytes, the player's side, the two raid counters as four bytes each, four single bytes, and the
  // selected package. The values all differ, so two swapped fields are noticed.
  return {1, 2, 0x11, 0x22, 0x33, 0x44, 5,  0,    0,    0,    6,
          0, 0, 0,    7,    8,    9,    10, 0x78, 0x56, 0x34, 0x12};
}

void Append(std::vector<UByte>& out, const std::vector<UByte>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

// The package whose battlefield does not fit in half the window.
constexpr int kLargePackage = 297;

// The test stream of 512 packages; damage(p, text) may change an entry's text.
template <class Damage>
std::vector<UByte> TestStream(Damage damage) {
  std::vector<UByte> out = StateBytes();
  for (int p = 0; p < PACKAGE_COUNT; ++p) {
    std::vector<UByte> text = TextOf(MakePackage(p));
    // The damage is done to the text before the battlefield is appended, so a damaged entry is
    // still followed by an intact battlefield.
    damage(p, text);
    Append(out, text);
    if (p == kLargePackage) {
      Append(out, LargeBattlefield(GlobalOf(p), p));
    } else if (HasBattlefield(p)) {
      Append(out, PackageBattlefield(GlobalOf(p), p));
    }
  }
  return out;
}

std::vector<UByte> TestStream() {
  return TestStream([](int, std::vector<UByte>&) {});
}

// The text fields of package p read back as written (fromText), or as made.
void ExpectReadBack(const Package& got, int p, bool fromText = true) {
  const Package want = MakePackage(p);
  SCOPED_TRACE("package " + std::to_string(p));
  EXPECT_EQ(got.duty, want.duty);
  EXPECT_EQ(got.status, want.status);
  EXPECT_EQ(got.WaypointWord(), want.WaypointWord());
  EXPECT_EQ(got.takeOff, want.takeOff);
  EXPECT_EQ(got.dogleg, want.dogleg);
  EXPECT_EQ(got.targetTime, want.targetTime);
  EXPECT_EQ(got.timeOffset, want.timeOffset);
  EXPECT_EQ(got.targets[0].uid, want.targets[0].uid);
  // The text carries only the UID of the main target, so its band and index read back as 0. The
  // secondaries are written as group and place and come back complete.
  EXPECT_EQ(got.targets[0].band, 0);
  EXPECT_EQ(got.targets[0].index, 0);
  for (int t = 1; t < PACKAGE_TARGETS; ++t) {
    const TargetRef& g = got.targets[static_cast<size_t>(t)];
    const TargetRef& w = want.targets[static_cast<size_t>(t)];
    EXPECT_EQ(g.group, w.group) << t;
    EXPECT_EQ(g.band, w.band) << t;
    EXPECT_EQ(g.index, w.index) << t;
  }
  // This has to be an ASSERT: with different counts the loop below would ask for entries that the
  // package read does not have.
  ASSERT_EQ(got.squads.Count(), want.squads.Count());
  for (int s = 0; s < want.squads.Count(); ++s) {
    ULong g[SQUAD_ENTRY_WORDS];
    ULong w[SQUAD_ENTRY_WORDS];
    got.squads.Entry(s).ToWords(g);
    want.squads.Entry(s).ToWords(w);
    // A finished package's squads go without their leaders.
    if (fromText && want.status == PACKAGE_FINISHED) w[0] &= 0xFFFF0000u;
    EXPECT_TRUE(std::equal(g, g + SQUAD_ENTRY_WORDS, w)) << "squad " << s;
  }
  EXPECT_EQ(got.squads.AircraftMask(), want.squads.AircraftMask());
  ASSERT_EQ(got.raids.size(), want.raids.size());
  for (size_t r = 0; r < want.raids.size(); ++r) {
    Raid w = want.raids[r];
    // Of byte 5 the stored record gives the low five bits.
    if (fromText) w.response[1] &= 0x1F;
    EXPECT_EQ(std::memcmp(&got.raids[r], &w, sizeof w), 0) << "raid " << r;
  }
}

class PackageFileTest : public ::testing::Test {
 protected:
  // A fresh table for each test keeps a global set by one test from passing as proof of a load in
  // another.
  void SetUp() override { InitGlobalVarTable(); }
  // The records the packages' battlefields made go as the next load would drop them.
  void TearDown() override { ClearUIDTable(); }

  // Reads the stream into the package list, the records going to a fresh table as when the
  // package file is loaded.
  static void Read(const std::vector<UByte>& bytes) {
    ActivateUIDTable();
    // Some tests read several streams, so the records of the previous one have to go before the
    // next stream makes its own.
    ClearUIDTable();
    ResetUIDBands();
    BIStream in(bytes);
    ReadPackages(Campaign_Packages, in);
  }
};

// ---- The word code ----

TEST_F(PackageFileTest, WordCodeWritesFiveCharactersLeastSignificantFirst) {
  struct Case {
    ULong word;
    const char* code;
  };
  // The code counts in base 90 with the characters 34 to 123 as digits. The third case is 89 + 2 *
  // 90, giving the digits 89 and 2, which are the characters 123 and 36. Five digits are needed
  // because 90 to the fourth is only 65610000, while 90 to the fifth exceeds 32 bits.
  const Case cases[] = {
      {0, "\"\"\"\"\""},
      {90, "\"#\"\"\""},
      {89 + 90 * 2, "{$\"\"\""},
  };
  for (const Case& c : cases) {
    char out[WORD_CODE_CHARS];
    EncodeWord(c.word, out);
    EXPECT_EQ(std::string(out, WORD_CODE_CHARS), c.code) << c.word;
    // Starts with a value other than the first expected word, so that a decoder which wrote
    // nothing would fail on the word 0.
    ULong back = 1;
    EXPECT_TRUE(DecodeWord(out, back));
    EXPECT_EQ(back, c.word);
  }
  // The last value is 90 cubed less one, 728999, whose three lowest digits are all 89, the highest
  // there is.
  for (ULong w : {0xFFFFFFFFu, 0x80000000u, 0x12345678u, 8100u * 90u - 1u}) {
    char out[WORD_CODE_CHARS];
    EncodeWord(w, out);
    for (char c : out) EXPECT_TRUE(c >= 34 && c <= 123) << w;
    ULong back = 0;
    EXPECT_TRUE(DecodeWord(out, back));
    EXPECT_EQ(back, w);
  }
}

TEST_F(PackageFileTest, WordCodeRefusesCharactersOutsideItsRangeAndValuesPast32Bits) {
  ULong w = 7;
  EXPECT_FALSE(DecodeWord("\"\"!\"\"", w));  // 33
  // A refusal also sets the word to 0, so the earlier 7 does not survive.
  EXPECT_EQ(w, 0u);
  EXPECT_FALSE(DecodeWord("\"\"\"\"|", w));  // 124
  EXPECT_FALSE(DecodeWord("\"\"\n\"\"", w));
  // All five characters are valid here, but the value is 90 to the fifth less one, 5904899999,
  // which does not fit in 32 bits.
  EXPECT_FALSE(DecodeWord("{{{{{", w));
  // One past 0xFFFFFFFF.
  char out[WORD_CODE_CHARS];
  EncodeWord(0xFFFFFFFFu, out);
  // The lowest digit must have room to go up by one. Otherwise the character would leave the
  // code's range, and the refusal would not show that the overflow is noticed.
  ASSERT_LT(out[0], 123);
  ++out[0];
  EXPECT_FALSE(DecodeWord(out, w));
  EXPECT_EQ(w, 0u);
}

// ---- The text of an entry ----

TEST_F(PackageFileTest, AnEmptyPackageWritesItsTwoLinesThen26And0) {
  const std::vector<UByte> bytes = TextOf(Package{});
  std::string want =
      "Package battlefield: Duty 0 0, Squads 0, Raids: 0, WPs 0, Takeoff,Target,Dogleg "
      "00000,00000,00000, Times 000000000,000000000\nSecondaries:";
  for (int t = 1; t < PACKAGE_TARGETS; ++t) want += " 00000+00000";
  want += "\n\x1a";
  // The zero is added as a character, because a zero inside a string literal would end the text
  // there.
  want += '\0';
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), want);
  // The whole entry: no battlefield after the text.
  Package empty;
  BOStream entry;
  EXPECT_TRUE(WritePackage(empty, entry));
  const std::vector<UByte> all = entry.Bytes();
  EXPECT_EQ(std::string(all.begin(), all.end()), want);
}

TEST_F(PackageFileTest, TheHeaderCarriesTheWordsAndASingleSquadItsMask) {
  Package p;
  p.duty = 9;
  p.status = 12;
  p.lowWord = 5;
  p.numWaypoints = 3;
  p.route = 0x123;
  p.takeOff = 0x3971;
  p.targets[0].Set(0x2A81);
  p.dogleg = 0x155;
  p.targetTime = 36000;
  p.timeOffset = -1;
  PackageSquad* e = p.squads.Add(0x1234);
  e->squadNum = 70;
  p.squads.SetStoredMask(0x7F);
  const std::vector<UByte> bytes = TextOf(p);
  const std::string text(bytes.begin(), bytes.end());
  // The word after WPs has the number of waypoints in its upper half and lowWord in the lower: 3 *
  // 65536 + 5 = 196613. The times are in hexadecimal, so 36000 is 8ca0 and -1 appears as its
  // 32-bit pattern.
  EXPECT_EQ(text.substr(0, text.find('\n') + 1),
            "Package battlefield: Duty 9 12, Squads 1, Raids: 0, WPs 196613, "
            "Takeoff,Target,Dogleg 03971,02a81,00155, Times 000008ca0,0ffffffff\n");
  EXPECT_NE(text.find("\nSq: "), std::string::npos);
  EXPECT_NE(text.find("\nLolly 0000007f\n\x1a"), std::string::npos);

  // Without a route the package is written as not in use.
  p.route = 0;
  const std::vector<UByte> again = TextOf(p);
  EXPECT_NE(std::string(again.begin(), again.end()).find("WPs 5,"), std::string::npos);
}

TEST_F(PackageFileTest, TextReadsBackToTheSamePackageFields) {
  // The choice covers the awkward fields: 0 has neither squads nor raids, 1 has a single squad
  // with its mask, 14 a negative dog-leg and 15 a take-off with the top bit set.
  for (int p : {0, 1, 3, 14, 15, 23, 46, 119, 511}) {
    const Package written = MakePackage(p);
    const std::vector<UByte> bytes = TextOf(written);
    // Exactly the text's bytes: nothing after them is there to read.
    const std::vector<char> text(bytes.begin(), bytes.end() - 2);
    Package got;
    const char* cursor = text.data();
    // The return value is the number of squads, and the cursor must stop right behind the last
    // line, since the caller goes on reading from there.
    EXPECT_EQ(ReadPackageHeader(got, cursor, text.data() + text.size(), true),
              written.squads.Count());
    EXPECT_EQ(cursor, text.data() + text.size());
    ExpectReadBack(got, p);
  }
}

TEST_F(PackageFileTest, ADamagedEntryLeavesThePackageAsItWas) {
  // Number 21 gives duty 5, main target 2a95, one squad and one raid. The replacements below
  // search for exactly these texts, so another number would need other strings.
  const Package written = MakePackage(4 * 5 + 1);  // one squad, one raid
  ASSERT_EQ(written.squads.Count(), 1);
  ASSERT_EQ(written.RaidCount(), 1);
  const std::vector<UByte> bytes = TextOf(written);
  const std::string good(bytes.begin(), bytes.end() - 2);
  // Swaps one piece of the good text for another. If the piece is missing the expectation fails,
  // and the unchanged text is returned so that the remaining cases still run.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    const size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? t : t.replace(at, from.size(), to);
  };
  // A squad line has 50 characters: the four of its tag, nine words of five characters and the
  // line end.
  const std::string sq = good.substr(good.find("Sq: "), 50);
  struct Case {
    const char* what;
    std::string text;
  };
  // Each case spoils one thing in text that is otherwise good. Some go just past a limit, such as
  // 33 raids or 4294967296, which is one more than 32 bits hold. The character ~ is 126, above the
  // highest code character 123.
  const Case cases[] = {
      {"nine numbers", replaced(", Times ", ", Times x")},
      {"squads past a list", replaced("Squads 1,", "Squads 97,")},
      {"negative squads", replaced("Squads 1,", "Squads -1,")},
      {"raids past 32", replaced("Raids: 1,", "Raids: 33,")},
      {"a number past 32 bits", replaced("Duty 5 ", "Duty 4294967296 ")},
      {"a main target past a UID", replaced(",02a95,", ",102a95,")},
      {"secondaries cut", replaced("Secondaries: ", "Secondaries: x")},
      {"a secondary past the table", replaced("Secondaries: 02a01+", "Secondaries: 02a01+fffff")},
      {"a squad line cut short", good.substr(0, good.find("Sq: ") + 30)},
      {"a squad word outside the code", replaced(sq, "Sq: " + std::string(44, '"') + "~\n")},
      {"a squad line too long", replaced(sq, sq.substr(0, 49) + "\"\n")},
      {"no squad line", replaced(sq, "Sx" + sq.substr(2))},
      {"no mask line", replaced("Lolly ", "Lolli ")},
      {"no raid line", replaced("Rd: ", "Rd:  ")},
      {"a text cut inside its header", good.substr(0, 40)},
      {"an empty text", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<char> text(c.text.begin(), c.text.end());
    // The package starts out filled with other data, two squads and two raids, so that any field
    // written before the damage was found would show.
    Package got = MakePackage(2);
    const char* cursor = text.data();
    EXPECT_EQ(ReadPackageHeader(got, cursor, text.data() + text.size(), true), 0);
    // After a refusal the cursor is back at the start of the text, and the caller has to find the
    // next entry itself.
    EXPECT_EQ(cursor, text.data());
    ExpectReadBack(got, 2, false);
  }
}

TEST_F(PackageFileTest, WithoutLoadTargetsTheMainTargetKeepsItsUIDAndLosesItsPlace) {
  const Package written = MakePackage(6);
  const std::vector<UByte> bytes = TextOf(written);
  Package got;
  got.targets[0] = TargetRef{0x55, 1, 0x66, 2, 3};
  const char* cursor = reinterpret_cast<const char*>(bytes.data());
  ReadPackageHeader(got, cursor, cursor + bytes.size(), false);
  // With the last argument false the UID in the text, 0x2a86, is not taken over. The UID and the
  // group stay, the other parts of the target are cleared, and fields such as the duty are read as
  // usual.
  EXPECT_EQ(got.targets[0], (TargetRef{0x55, 0, 0x66, 0, 0}));
  EXPECT_EQ(got.duty, written.duty);
}

// ---- The stream ----

TEST_F(PackageFileTest, FiveHundredTwelvePackagesReadBackAcrossTheWindow) {
  ASSERT_TRUE(HasBattlefield(kLargePackage));
  const std::vector<UByte> bytes = TestStream();
  // The stream must be longer than several windows, or the reader would not have to refill and
  // entries would not lie across a window's edge.
  ASSERT_GT(bytes.size(), 3 * PACKAGE_WINDOW_BYTES);
  Read(bytes);
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  const PackageStateBlock& s = Campaign_Packages.state;
  EXPECT_EQ(s.RAFCommanded, 1);
  EXPECT_EQ(s.LWCommanded, 2);
  EXPECT_EQ(s.PlayerSide, 0x44332211);
  EXPECT_EQ(s.LWRaidCounter, 5);
  EXPECT_EQ(s.RAFRaidCounter, 6);
  EXPECT_EQ(s.PrevPackage, 7);
  EXPECT_EQ(s.CurrPackage, 8);
  EXPECT_EQ(s.PrevRaid, 9);
  EXPECT_EQ(s.CurrRaid, 10);
  EXPECT_EQ(s.PackageSelected, 0x12345678);
  for (int p = 0; p < PACKAGE_COUNT; ++p) {
    ExpectReadBack(Campaign_Packages.pack[static_cast<size_t>(p)], p);
    // Each battlefield was read by the package's loader (the large one, which does not fit in
    // half the window, too).
    if (HasBattlefield(p)) {
      EXPECT_EQ(GlobalVarValue(GlobalOf(p)), p) << p;
    }
  }
  // The display flags are reset once for the whole load and not once for each package.
  EXPECT_EQ(campaign_calls::RecordedOf(CampaignCall::RESET_DISPLAY_FLAGS).size(), 1u);
}

TEST_F(PackageFileTest, ReadingEmptiesEveryPackageFirst) {
  for (Package& p : Campaign_Packages.pack) p = MakePackage(4);
  std::vector<UByte> bytes = StateBytes();
  // Entries carry no package number and are taken in order, so this one, made as number 1, lands
  // in slot 0.
  Append(bytes, TextOf(MakePackage(1)));
  Read(bytes);
  ExpectReadBack(Campaign_Packages.pack[0], 1);
  for (int p = 1; p < PACKAGE_COUNT; ++p) {
    const Package& pk = Campaign_Packages.pack[static_cast<size_t>(p)];
    EXPECT_TRUE(pk.squads.Empty() && pk.raids.empty() && pk.status == 0 && pk.numWaypoints == 0)
        << p;
  }
  // A stream of fewer packages is reported.
  EXPECT_NE(_Error.CollectedText().find("ends after 1 of 512"), std::string::npos);
}

TEST_F(PackageFileTest, ADamagedHeaderEmptiesOnlyItsPackage) {
  // Package 10 has a battlefield, package 12 none.
  ASSERT_TRUE(HasBattlefield(10));
  ASSERT_FALSE(HasBattlefield(12));
  const std::vector<UByte> bytes = TestStream([](int p, std::vector<UByte>& text) {
    // Index 10 lies inside the word battlefield that opens the entry, so the header is no longer
    // recognised. The reader must still find the start of the following entry.
    if (p == 10 || p == 12) text[10] = 'X';
  });
  Read(bytes);
  for (int p : {10, 12}) {
    const Package& pk = Campaign_Packages.pack[static_cast<size_t>(p)];
    EXPECT_TRUE(pk.squads.Empty() && pk.raids.empty() && pk.status == 0 && pk.numWaypoints == 0)
        << p;
    EXPECT_NE(_Error.CollectedText().find("package " + std::to_string(p) + " left empty"),
              std::string::npos)
        << _Error.CollectedText();
  }
  // The damaged package's battlefield was passed over, not loaded.
  EXPECT_NE(GlobalVarValue(GlobalOf(10)), 10);
  for (int p = 0; p < PACKAGE_COUNT; ++p) {
    if (p == 10 || p == 12) continue;
    ExpectReadBack(Campaign_Packages.pack[static_cast<size_t>(p)], p);
  }
  EXPECT_EQ(GlobalVarValue(GlobalOf(17)), 17);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST_F(PackageFileTest, ABattlefieldAfterAPackageNotInUseIsPassedOverAndTheNextOneRead) {
  // Package 10's in-use word damaged to 0: its battlefield still follows its text.
  ASSERT_TRUE(HasBattlefield(10));
  const Package ten = MakePackage(10);
  // For package 10 the written word is 3 * 65536 + 30 = 196638, and the damaged one is 30, which
  // reads as no waypoints.
  const std::string written = "WPs " + std::to_string(ten.WaypointWord()) + ",";
  const std::string damaged = "WPs " + std::to_string(ten.lowWord) + ",";
  const std::vector<UByte> bytes = TestStream([&](int p, std::vector<UByte>& text) {
    if (p != 10) return;
    std::string t(text.begin(), text.end());
    const size_t at = t.find(written);
    // The assertion leaves only the lambda, which has to return void for it. The test itself goes
    // on with the text undamaged.
    ASSERT_NE(at, std::string::npos);
    t.replace(at, written.size(), damaged);
    text.assign(t.begin(), t.end());
  });
  Read(bytes);
  const Package& got = Campaign_Packages.pack[10];
  EXPECT_EQ(got.numWaypoints, 0);
  // The text itself is sound, so its fields and squads are kept, and only the battlefield that
  // should not be there is dropped.
  EXPECT_EQ(got.duty, ten.duty);
  EXPECT_EQ(got.squads.Count(), ten.squads.Count());
  EXPECT_NE(GlobalVarValue(GlobalOf(10)), 10);
  EXPECT_NE(_Error.CollectedText().find("package 10 is not in use"), std::string::npos)
      << _Error.CollectedText();
  for (int p = 11; p < PACKAGE_COUNT; ++p) {
    ExpectReadBack(Campaign_Packages.pack[static_cast<size_t>(p)], p);
  }
  EXPECT_EQ(GlobalVarValue(GlobalOf(17)), 17);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST_F(PackageFileTest, APackageInUseWithoutItsBattlefieldIsEmptiedAndTheNextOneRead) {
  ASSERT_TRUE(HasBattlefield(3));
  std::vector<UByte> bytes = StateBytes();
  // The text of package 4 stands where the battlefield of package 3 should begin. The reader has
  // to recognise it as a new entry and not consume it as a battlefield.
  for (int p : {3, 4}) Append(bytes, TextOf(MakePackage(p)));
  Read(bytes);
  EXPECT_EQ(Campaign_Packages.pack[0].numWaypoints, 0);
  EXPECT_TRUE(Campaign_Packages.pack[0].squads.Empty());
  EXPECT_NE(_Error.CollectedText().find("package 0 left empty: its battlefield is missing"),
            std::string::npos)
      << _Error.CollectedText();
  ExpectReadBack(Campaign_Packages.pack[1], 4);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST_F(PackageFileTest, AStreamCutShortKeepsWhatCameWhole) {
  const std::vector<UByte> bytes = TestStream();
  // Where each entry starts.
  const std::string head = "Package battlefield";
  std::vector<std::ptrdiff_t> starts;
  for (auto it = bytes.begin();
       (it = std::search(it, bytes.end(), head.begin(), head.end())) != bytes.end(); ++it) {
    starts.push_back(it - bytes.begin());
  }
  ASSERT_EQ(starts.size(), static_cast<size_t>(PACKAGE_COUNT));

  // Cut inside the text of package 40.
  Read(std::vector<UByte>(bytes.begin(), bytes.begin() + starts[40] + 30));
  ExpectReadBack(Campaign_Packages.pack[39], 39);
  // An intact package 40 would have duty 8, so 0 shows that nothing of the cut text was kept.
  EXPECT_EQ(Campaign_Packages.pack[40].duty, 0);
  EXPECT_NE(_Error.CollectedText().find("package 40 left empty"), std::string::npos);

  // Cut inside the battlefield of package 38.
  _Error.ResetForTests();
  // The first read loaded the battlefield of package 38 and set its global to 38. Without this
  // reset the old value would still be there, and the check at the end could not tell a skipped
  // battlefield from a loaded one.
  battle_globals::ResetForTests();
  ASSERT_TRUE(HasBattlefield(38));
  // Entry 39 starts where the battlefield of package 38 ends, so stopping 20 bytes earlier cuts
  // off the end of that battlefield while its text remains whole.
  Read(std::vector<UByte>(bytes.begin(), bytes.begin() + starts[39] - 20));
  ExpectReadBack(Campaign_Packages.pack[37], 37);
  EXPECT_EQ(Campaign_Packages.pack[38].numWaypoints, 0);
  EXPECT_TRUE(Campaign_Packages.pack[38].squads.Empty());
  EXPECT_NE(_Error.CollectedText().find("package 38 left empty"), std::string::npos);
  // The cut battlefield was measured, not loaded: its reader had nothing to say.
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  EXPECT_NE(GlobalVarValue(GlobalOf(38)), 38);

  _Error.ResetForTests();
  // Ten bytes are less than the 22 of the state block, so the stream ends before the first
  // package.
  Read(std::vector<UByte>(bytes.begin(), bytes.begin() + 10));
  EXPECT_NE(_Error.CollectedText().find("inside its header"), std::string::npos);
}

TEST_F(PackageFileTest, WritingGivesTheStateBlockInItsStoredOrderThenTheEntries) {
  PackageList& list = Campaign_Packages;
  list.state.RAFCommanded = 1;
  list.state.LWCommanded = 2;
  list.state.PlayerSide = 0x44332211;
  list.state.LWRaidCounter = 5;
  list.state.RAFRaidCounter = 6;
  list.state.PrevPackage = 7;
  list.state.CurrPackage = 8;
  list.state.PrevRaid = 9;
  list.state.CurrRaid = 10;
  list.state.PackageSelected = 0x12345678;
  // As many as the squads' renumbering takes.
  constexpr int kWritten = 100;
  for (int p = 0; p < kWritten; ++p) list.pack[static_cast<size_t>(p)] = MakePackage(p);
  // Without battlefields, so that the text alone makes the stream; package 3 in use but
  // without a route: written, and kept, as not in use.
  for (Package& p : list.pack) p.numWaypoints = 0;
  list.pack[3].numWaypoints = 2;
  list.pack[3].route = 0;
  BOStream out;
  ASSERT_TRUE(WritePackages(list, out));
  // Writing changes the list itself: the package without a route loses its waypoint count in
  // memory too, so memory and file agree.
  EXPECT_EQ(list.pack[3].numWaypoints, 0);
  const std::vector<UByte> bytes = out.Bytes();
  ASSERT_GE(bytes.size(), PACKAGE_STATE_BYTES);
  EXPECT_EQ(std::vector<UByte>(bytes.begin(), bytes.begin() + PACKAGE_STATE_BYTES), StateBytes());
  EXPECT_EQ(bytes[PACKAGE_STATE_BYTES], 'P');

  // Empties the list, so what is checked afterwards comes from the stream and not from the
  // packages made above.
  packages::ResetForTests();
  Read(bytes);
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
  EXPECT_EQ(Campaign_Packages.state.PackageSelected, 0x12345678);
  for (int p = 0; p < kWritten; ++p) {
    const Package& got = Campaign_Packages.pack[static_cast<size_t>(p)];
    // Only fields that writing leaves alone are compared. ExpectReadBack would fail, because the
    // waypoint counts were cleared above and squads are renumbered on writing.
    EXPECT_EQ(got.duty, MakePackage(p).duty) << p;
    EXPECT_EQ(got.squads.Count(), MakePackage(p).squads.Count()) << p;
  }
}

TEST_F(PackageFileTest, AStreamThatDidNotOpenIsReported) {
  BOStream out("no_such_folder/deeper/Package.dat");
  // The folder does not exist, so the stream stays closed. The assertion makes sure of this before
  // the writer is asked to report it.
  ASSERT_FALSE(out.IsOpen());
  EXPECT_FALSE(WritePackages(Campaign_Packages, out));
  EXPECT_NE(_Error.CollectedText().find("could not be opened"), std::string::npos);
}

// ---- The package file and the convoys ----

class PackageFileTreeTest : public FileTreeTest {
 protected:
  void SetUp() override {
    FileTreeTest::SetUp();
    InitGlobalVarTable();
    Write("ROOTS.DIR", "9 convoys\n52 9 saves\n138 9 common\n");
    Write("convoys/DIR.DIR", "DIR.DIR C1.BF C2.BF C3.BF C4.BF C5.BF\n");
    for (int i = 1; i <= 5; ++i) Write("convoys/C" + std::to_string(i) + ".BF", EmptyFile());
    Write("convoys/saves/DIR.DIR", "DIR.DIR\n");
    Write("convoys/common/DIR.DIR", "DIR.DIR A.BF B.BF C.BF D.BF COMMON.BF\n");
    Write("convoys/common/COMMON.BF", EmptyFile());
    // The file manager reads the directory files in setup, so they must all be written by then.
    File_Man.setup();
    ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  }

  // The length is passed because the literal contains zero bytes. Without it the string would end
  // at the first of them.
  static std::string EmptyFile() { return std::string("t\0\x14\x50\0", 5); }

  static void SetDay(SLong day) {
    // The campaign date counts seconds, 86400 to a day. The extra hour puts the time inside the
    // day and not on its boundary.
    Campaign::Date = Campaign::kFirstDay + static_cast<ULong>(day) * 86400u + 3600u;
  }

  static ConvoyRecord Convoy(ULong uid, FileNum file, std::initializer_list<UByte> days) {
    ConvoyRecord c;
    c.uid = uid;
    c.file = file;
    std::copy(days.begin(), days.end(), c.days.begin());
    return c;
  }

  // The files of the loaded-battlefield list from slot 0 on, up to the first free slot.
  static std::vector<SLong> LoadedFiles() {
    // The list ends at the first slot holding 0, and the size limit stops the loop when no slot is
    // free.
    std::vector<SLong> files;
    for (int slot = 0; slot < UID_LIST_SIZE && BattlefieldInSlot(slot) != 0; ++slot) {
      files.push_back(BattlefieldInSlot(slot));
    }
    return files;
  }
};

TEST_F(PackageFileTreeTest, AConvoyIsLoadedOnTheDaysItSails) {
  struct Case {
    SLong day;
    std::vector<SLong> loaded;
  };
  // Records: days (0), (1, 2), (1, 3), (2, 4), (0, 3).
  const Case cases[] = {
      {0, {0x0901, 0x0905}}, {1, {0x0902, 0x0903}}, {3, {0x0903, 0x0905}}, {4, {0x0904}}, {5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    // Empties the list of loaded battlefields, so that a case does not find the files of the case
    // before it.
    ResetUIDBands();
    Node_Data.convoys = {Convoy(0x2A90, 0x0901, {0}),    Convoy(0x2A91, 0x0902, {1, 2}),
                         Convoy(0x2A92, 0x0903, {1, 3}), Convoy(0x2A93, 0x0904, {2, 4}),
                         Convoy(0x2A94, 0x0905, {0, 3}), Convoy(0, 0x0901, {5})};
    // All convoys begin as under way. One that sails today keeps its 2, and one that does not is
    // set to -1, so the change can be seen in either direction.
    for (ConvoyRecord& convoy : Node_Data.convoys) convoy.passed = 2;
    SetDay(c.day);
    LoadTrackedConvoys();
    // On day 5 only the last record sails, but its UID is 0, so nothing is loaded. The loop below
    // leaves that record out for the same reason.
    EXPECT_EQ(LoadedFiles(), c.loaded);
    // A convoy that does not sail today is not under way.
    for (size_t i = 0; i + 1 < Node_Data.convoys.size(); ++i) {
      const bool sails =
          std::find(c.loaded.begin(), c.loaded.end(), Node_Data.convoys[i].file) != c.loaded.end();
      EXPECT_EQ(Node_Data.convoys[i].passed, sails ? 2 : -1) << i;
    }
  }
}

TEST_F(PackageFileTreeTest, AConvoyUnderWayIsHandedToItsLoadThroughTheGlobals) {
  ConvoyRecord under = Convoy(0x2A91, 0x0902, {1});
  under.passed = 3;
  under.x = 5000;
  under.z = -7000;
  Node_Data.convoys = {under};
  SetDay(1);
  LoadTrackedConvoys();
  // The convoy's UID, its passed count and its X and Z position go over in globals 199 to 202,
  // where its battlefield can read them while loading.
  EXPECT_EQ(GlobalVarValue(199), 0x2A91);
  EXPECT_EQ(GlobalVarValue(200), 3);
  EXPECT_EQ(GlobalVarValue(201), 5000);
  EXPECT_EQ(GlobalVarValue(202), -7000);

  Node_Data.convoys = {Convoy(0x2A92, 0x0903, {1})};
  LoadTrackedConvoys();
  // A convoy not yet under way hands over 0 as the UID, which also clears what the convoy before
  // it left in the global.
  EXPECT_EQ(GlobalVarValue(199), 0);
}

TEST_F(PackageFileTreeTest, AConvoyIsPlacedWhereItStartsOrWhereItWasLastSeen) {
  // The convoys' records, as their battlefields would have made them.
  ActivateUIDTable();
  InfoGrndGrp starting(0);
  starting.uniqueID.count = 0x2A90;
  auto start = std::make_unique<WorldExpr>();
  XyzExpr& offset = start->MakeOffset();
  offset.X = ExprHolder(1234);
  offset.Y = ExprHolder(0);
  offset.Z = ExprHolder(5678);
  start->absolute = 1;
  starting.position = ExprHolder(std::move(start));
  InfoGrndGrp sailing(0);
  sailing.uniqueID.count = 0x2A91;
  // The record gets a position unlike the one in the convoy's data, so each coordinate checked
  // below must have been overwritten, including the height, which becomes 0.
  sailing.World = Coords3D{1, 2, 3};
  // The table keeps a pointer to these local records, which is how the load can change them. They
  // have to be taken out again at the end of the test, before they go out of scope.
  ASSERT_TRUE(SetUIDEntry(&starting));
  ASSERT_TRUE(SetUIDEntry(&sailing));

  ConvoyRecord under = Convoy(0x2A91, 0x0902, {2});
  under.passed = 3;
  under.x = 5000;
  under.z = -7000;
  Node_Data.convoys = {Convoy(0x2A90, 0x0901, {2}), under};
  SetDay(2);
  LoadTrackedConvoys();
  EXPECT_EQ(starting.World.X, 1234);
  EXPECT_EQ(starting.World.Z, 5678);
  // A convoy at its start has passed no point yet, so its count becomes 0, while the one under way
  // keeps its 3.
  EXPECT_EQ(Node_Data.convoys[0].passed, 0);
  EXPECT_EQ(sailing.World.X, 5000);
  EXPECT_EQ(sailing.World.Y, 0);
  EXPECT_EQ(sailing.World.Z, -7000);
  EXPECT_EQ(Node_Data.convoys[1].passed, 3);
  ClearUIDEntry(0x2A90);
  ClearUIDEntry(0x2A91);
}

TEST_F(PackageFileTreeTest, LoadPackagesReadsTheNamedFileOrPackageDat) {
  std::vector<UByte> mine = StateBytes();
  Append(mine, TextOf(MakePackage(5)));
  std::vector<UByte> standard = StateBytes();
  Append(standard, TextOf(MakePackage(6)));
  Write("convoys/saves/Mine.dat", std::string(mine.begin(), mine.end()));
  Write("convoys/saves/Package.dat", std::string(standard.begin(), standard.end()));

  // The two files hold packages made from different numbers, so the contents of slot 0 tell which
  // one was read: 5 for the named file and 6 for Package.dat.
  LoadPackages(true, "Mine.dat");
  EXPECT_EQ(BattlefieldInSlot(0), COMMON_BATTLEFIELD);
  ExpectReadBack(Campaign_Packages.pack[0], 5);

  // With this flag set the standard file is read even though a name is given. A null name, tried
  // further down, leads to the same file.
  Campaign::UsePackageDat = 1;
  LoadPackages(true, "Mine.dat");
  ExpectReadBack(Campaign_Packages.pack[0], 6);

  Campaign::UsePackageDat = 0;
  LoadPackages(true, nullptr);
  ExpectReadBack(Campaign_Packages.pack[0], 6);

  // Without read only the records are rebuilt.
  LoadPackages(false, "Mine.dat");
  ExpectReadBack(Campaign_Packages.pack[0], 6);
}

TEST_F(PackageFileTreeTest, AMissingPackageFileIsReportedAndEmptiesThePackages) {
  // Slot 4 is filled beforehand, so finding it empty shows that the old packages do not survive a
  // load that failed.
  Campaign_Packages.pack[4] = MakePackage(4);
  LoadPackages(true, "Gone.dat");
  EXPECT_TRUE(Campaign_Packages.pack[4].squads.Empty());
  EXPECT_EQ(Campaign_Packages.pack[4].status, 0);
  EXPECT_NE(_Error.CollectedText().find("\"Gone.dat\" cannot be opened"), std::string::npos)
      << _Error.CollectedText();
}

TEST_F(PackageFileTreeTest, ANamedPackageFileOutsideItsFolderIsRefused) {
  std::vector<UByte> outside = StateBytes();
  Append(outside, TextOf(MakePackage(5)));
  // A package file one folder up from the saves, and one in the saves folder.
  Write("convoys/Mine.dat", std::string(outside.begin(), outside.end()));
  Write("convoys/saves/Mine.dat", std::string(outside.begin(), outside.end()));
  const std::string tooLong(FileMan::kFakeNameMax + 1, 'a');
  // The names refused are those with a path in them, with either kind of slash, the two dot names,
  // the empty name and one a character longer than the limit.
  for (const char* name :
       {"../Mine.dat", "..\\Mine.dat", "/etc/passwd", "..", ".", "", tooLong.c_str()}) {
    SCOPED_TRACE(name);
    _Error.ResetForTests();
    // The package is filled again for each name, with status 20 and four squads, so that its being
    // empty afterwards is the work of this round.
    Campaign_Packages.pack[0] = MakePackage(4);
    LoadPackages(true, name);
    EXPECT_EQ(Campaign_Packages.pack[0].status, 0);
    EXPECT_TRUE(Campaign_Packages.pack[0].squads.Empty());
    EXPECT_NE(_Error.CollectedText().find("refused"), std::string::npos) << _Error.CollectedText();
  }
  // The same file inside the folder is read.
  _Error.ResetForTests();
  LoadPackages(true, "Mine.dat");
  ExpectReadBack(Campaign_Packages.pack[0], 5);
  EXPECT_EQ(_Error.CollectedText().find("refused"), std::string::npos) << _Error.CollectedText();
}

}  // namespace
