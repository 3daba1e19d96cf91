// Phrase expansion: the goldens of numbers, bearings, heights, ranges, counts and places, the
// angle groups' left-hand halves, indexes past their group, and the texts of phrase lists.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "sound/phrases.h"
#include "sound/radio_scripts.h"
#include "sound/sound_engine.h"
#include "sound/speech_context.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/map_grid.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/shell_hooks.h"
#include "world/unique_id.h"

namespace {

using phrases::PhraseTextId;

// Keyed by text id, not phrase code. SetText fills the map and the stringText hook in SetUp reads
// it. The hook captures nothing and so needs this static to reach the texts.
std::map<SLong, std::string>& Texts() {
  static std::map<SLong, std::string> texts;
  return texts;
}

// Read by the optionBit hook whenever units are chosen. SetUp puts it back to false, or a metric
// case would leak into the next test.
bool& MetricUnits() {
  static bool metric = false;
  return metric;
}

// The hook is asked for text ids, so the code is turned into its id here before it is stored.
void SetText(UWord code, const std::string& text) {
  Texts()[PhraseTextId(code)] = text;
}

// A code without a stored text comes out as "?", so an unexpected phrase shows up in the compared
// string.
std::string TextOf(const PhraseList& list) {
  std::string out;
  phrases::PhrasesToText(list, out);
  return out;
}

// Entries from count onwards are not part of the list, so they are left out of the comparison.
std::vector<UWord> Codes(const PhraseList& list) {
  return std::vector<UWord>(list.codes.begin(), list.codes.begin() + list.count);
}

// 12040 - 12032 = 8, and phrases count from 1, which gives the 09 in the low byte of 0x1609.
constexpr UWord kPlace = 12040;  // phrase 9 of the first town group (band 12032)
constexpr UWord kPlacePhrase = 0x1609;

// Fixes the texts, units and squadron numbers through hooks, then expands single codes with three
// aircraft that are new for each test. Text gives what is shown and Spoken what is said; the two
// can differ for one code.
class PhraseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Texts().clear();
    MetricUnits() = false;
    // The words start at zero: 0x1101 is "0", 0x1102 is "1" and 0x1109 is "8". The last is 29, the
    // word to which great heights are clamped.
    for (int n = 0; n <= 29; ++n) SetText(static_cast<UWord>(0x1101 + n), std::to_string(n));
    const char* points[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    // The leading space separates the point from what stands before it, as in "2 miles" + " S".
    // 0x1301 is north, 0x1305 south and 0x1308 north-west.
    for (int i = 0; i < 8; ++i)
      SetText(static_cast<UWord>(0x1301 + i), std::string(" ") + points[i]);
    // Steps of 250 for short ranges in yards: 0x1005 is "1250".
    for (int i = 1; i <= 9; ++i) SetText(static_cast<UWord>(0x1000 + i), std::to_string(250 * i));
    SetText(0x3401, "+");
    SetText(0x3F01, " minutes");
    SetText(0x4201, "Range ");
    SetText(0x4202, " miles");
    SetText(0x4203, " km");
    SetText(0x4101, " yards");
    SetText(0x000C, " (");
    SetText(0x000D, ")");
    SetText(kPlacePhrase, " Dover");

    ShellHooks shell;
    shell.stringText = [](SLong id) {
      auto it = Texts().find(id);
      return it == Texts().end() ? std::string("?") : it->second;
    };
    SetShellHooks(shell);
    CampaignHooks campaign;
    // The size is checked before the cast because an item need not be an aircraft; place_ is a
    // plain item. A squadronbyte of 71 gives squadron 70.
    campaign.itemSquadNum = [](const item* it) -> SLong {
      if (it == nullptr || it->Status.size != AIRSTRUCSIZE) return 0;
      return static_cast<const AirStruc*>(it)->ai.squadronbyte - 1;
    };
    // Metric speech: bit 16 of the settings' option bits.
    campaign.optionBit = [](int bit) { return bit == 16 && MetricUnits(); };
    SetCampaignHooks(campaign);

    callee_.SetNationality(1);
    target_.SetNationality(1);
    caller_.SetNationality(1);
  }

  // PlaceAt registers the address of place_, which dies with the fixture, so the entry must not
  // outlive the test.
  void TearDown() override { ClearUIDEntry(kPlace); }

  // The text-only codes of one code.
  PhraseList Text(UWord code, const RadioExtra& extra = {}, SLong voice = 31, UWord random = 0) {
    // The list is handed over as the text list and collects the codes even when the voice is one
    // that speaks.
    PhraseList list;
    SpeechContext c =
        MakeSpeechContext(&caller_, &target_, &callee_, random, extra, voice, &list, 128, 0);
    phrases::ExpandPhrase(c, code);
    return list;
  }

  // The spoken codes of one code.
  std::vector<UWord> Spoken(UWord code, SLong voice = 4) {
    SpeechContext c =
        MakeSpeechContext(&caller_, &target_, &callee_, 0, RadioExtra{}, voice, nullptr, 128, 0);
    // With speech off, the spoken codes would say nothing about the phrase, so the flag is checked
    // before expanding.
    EXPECT_EQ(c.speak, 1);
    phrases::ExpandPhrase(c, code);
    return Codes(c.spoken);
  }

  // A place grid whose cells all name kPlace, and the place's item at (x, z).
  void PlaceAt(SLong x, SLong z) {
    // With the same place in each cell, the lookup finds it from any position, and the result
    // depends just on distance and direction.
    Grid_Word grid;
    for (int row = 0; row < GRID_CELLS; ++row) {
      for (int column = 0; column < GRID_CELLS; ++column) grid.Set(row, column, kPlace);
    }
    phrases::SetPlaceGrid(grid.Image());
    // The UID has to be set before SetUIDEntry, which receives nothing but the item.
    place_.uniqueID.count = kPlace;
    place_.World = {x, 0, z};
    ActivateUIDTable();
    ASSERT_TRUE(SetUIDEntry(&place_));
  }

  AirStruc caller_;
  AirStruc callee_;
  AirStruc target_;
  item place_;
};

// North is +z, so a negative z is due south. 180 is said as 1, 8, 0 with the pause 0x0002 between
// digits; the text list has no pauses.
TEST_F(PhraseTest, BearingDueSouthSaysDigitsWithPauses) {
  target_.World = {0, 0, -500000};
  EXPECT_EQ(Spoken(0x5800), (std::vector<UWord>{0x1102, 0x0002, 0x1109, 0x0002, 0x1101}));
  EXPECT_EQ(TextOf(Text(0x5800)), "180");
}

TEST_F(PhraseTest, HeightsClampToTheNumberWords) {
  // The height is Y, here 0, and the lowest word used is "1", not "0".
  target_.World = {0, 0, 100000};
  EXPECT_EQ(TextOf(Text(0x5900)), "1");
  EXPECT_EQ(Spoken(0x5900), (std::vector<UWord>{0x000B, 0x1102}));
  // 30480 cm are 1000 feet, so this is 40 thousand feet, beyond the last number word.
  target_.World.Y = 30480 * 40;
  EXPECT_EQ(TextOf(Text(0x5900)), "29");
  // 3000 m: (300000 + 125000) / 100000.
  target_.World.Y = 300000;
  EXPECT_EQ(TextOf(Text(0x5A00)), "4");
}

struct RangeCase {
  const char* name;
  // In centimetres, laid along z from the caller.
  SLong range;
  bool metric;
  // 4 is an aircraft's voice; 8 and 10 are ground voices, for which short ranges are raised.
  SLong voice;
  const char* text;
};

// Without this, gtest would print the struct as raw bytes in its messages.
void PrintTo(const RangeCase& c, std::ostream* os) {
  *os << c.name;
}

class Ranges : public PhraseTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(Ranges, SayRangeAndUnit) {
  const RangeCase& c = GetParam();
  MetricUnits() = c.metric;
  target_.World = {0, 0, c.range};
  EXPECT_EQ(TextOf(Text(0x5E00, {}, c.voice)), c.text);
}

// 3000 m are 1.86 miles, said as 2; 40 km are 24.9, said as 25. 1000 m are 1094 yards, which go up
// to the 1250 step. The same range from a ground voice is raised to 2 miles, and 500 m to 2 km.
INSTANTIATE_TEST_SUITE_P(
    Units, Ranges,
    ::testing::Values(RangeCase{"three_km_imperial", 300000, false, 4, "Range 2 miles"},
                      RangeCase{"three_km_metric", 300000, true, 4, "Range 3 km"},
                      RangeCase{"forty_km_imperial", 4000000, false, 4, "Range 25 miles"},
                      RangeCase{"short_yards_aircraft", 100000, false, 4, "Range 1250 yards"},
                      RangeCase{"short_raised_for_ground", 100000, false, 8, "Range 2 miles"},
                      RangeCase{"short_raised_metric_ground", 50000, true, 10, "Range 2 km"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhraseTest, GeschwaderOfTheExtraSquadron) {
  RadioExtra extra{};
  // The squadron comes from the message's extra data, not from an aircraft. The codes 0x000C and
  // 0x000D put brackets around 0x0701.
  radio_extra::SetWord(extra, radio_extra::SQUADRON, 163);
  EXPECT_EQ(Codes(Text(0x7E00, extra)),
            (std::vector<UWord>{0x0404, 0x0604, 0x000C, 0x0701, 0x000D}));
}

// Counts go down to the step below and get a "+": 37 becomes "10+". A small count such as 3 is
// said exactly, but 120 keeps the "+" although it is a step itself.
TEST_F(PhraseTest, CountsRoundToTheirSteps) {
  const std::pair<SLong, const char*> cases[] = {
      {3, "3"}, {7, "5+"}, {37, "10+"}, {75, "60+"}, {120, "120+"}};
  for (const auto& [count, text] : cases) {
    RadioExtra extra{};
    radio_extra::SetLong(extra, radio_extra::NUMBER, count);
    EXPECT_EQ(TextOf(Text(0x6A00, extra)), text) << count;
  }
}

TEST_F(PhraseTest, PlaceByBandAndFromTheNearestPlace) {
  target_.uniqueID.count = kPlace;
  EXPECT_EQ(Codes(Text(0x5400)), (std::vector<UWord>{kPlacePhrase}));
  EXPECT_EQ(Codes(Text(0x1900)), (std::vector<UWord>{kPlacePhrase}));

  // A UID in no place band, 4 km south of the nearest place.
  PlaceAt(2000000, 2000000);
  // 0x1300 is 4864, far from the town band at 12032, so the name has to come from the grid.
  target_.uniqueID.count = 0x1300;
  target_.World = {2000000, 0, 1600000};
  // 2000000 - 1600000 = 400000 cm, or 2.49 miles, said as 2.
  EXPECT_EQ(TextOf(Text(0x8100)), "2 miles S Dover");
  // Without distance nothing describes it.
  EXPECT_EQ(Text(0x5400).count, 0);
  std::string described;
  phrases::DescribePoint(described, Coords3D{2000000, 0, 1600000});
  EXPECT_EQ(described, "2 miles S Dover");
}

TEST_F(PhraseTest, PackedPositionSaysDistanceDirectionAndPlace) {
  std::string text;
  // Place, sector 4 (east), 5 km.
  phrases::PackedPositionText(text, kPlace | 4u << 16 | 5u << 20);
  // The UID fills the low 16 bits, the sector the next four and the kilometres start at bit 20. 5
  // km are 3.1 miles, said as 3.
  EXPECT_EQ(text, "3 miles E Dover");
}

// The left-hand halves of the angle groups, summed in 32 bits.
TEST_F(PhraseTest, NorthWestElevenOClockAndTheLeftQuarter) {
  // 0xE000 of a 0x10000 circle is 315 degrees, the eighth compass point.
  target_.hdg = static_cast<Angles>(0xE000);
  EXPECT_EQ(Codes(Text(0x6600)), (std::vector<UWord>{0x1308}));
  // 30 degrees left of ahead. The group starts at 12 o'clock with 0x1401, so 11 o'clock is its
  // twelfth phrase, 0x140C.
  target_.World = {-500000, 0, 866025};
  EXPECT_EQ(Codes(Text(0x1400)), (std::vector<UWord>{0x140C}));
  target_.World = {-1000000, 0, 0};
  EXPECT_EQ(Codes(Text(0x1500)), (std::vector<UWord>{0x1504}));
  // Just left of ahead: one past the group folds to 12 o'clock, said "Dead ahead" on a set bit.
  target_.World = {-100000, 0, 1000000};
  // The target is 5.7 degrees left: 354.3 / 30 = 11.8 rounds to 12, while the group's indexes end
  // at 11.
  EXPECT_EQ(Codes(Text(0x1400, {}, 31, 0)), (std::vector<UWord>{0x1401}));
  EXPECT_EQ(Codes(Text(0x1400, {}, 31, 1)), (std::vector<UWord>{0x1501}));
}

TEST_F(PhraseTest, IndexesPastTheirGroupSayNothing) {
  // A squadron beyond the call signs: only the position is said.
  callee_.SetNationality(2);
  callee_.ai.squadronbyte = 251;
  callee_.formation = 0;
  EXPECT_EQ(Codes(Text(0x4D00)), (std::vector<UWord>{0x0F01}));
  callee_.ai.squadronbyte = 71;
  EXPECT_EQ(Codes(Text(0x4D00)), (std::vector<UWord>{0x0107, 0x0F01}));

  // Quick messages 0..7 only.
  NetHooks net;
  // Makes the caller the player in slot 2. With eight messages a player, message 3 is 2 * 8 + 3 +
  // 1 = 20, the 0x14 in 0x2B14.
  net.playerAircraftUID = [](SLong slot) { return slot == 2 ? UWord{0x1234} : UWord{0}; };
  SetNetHooks(net);
  caller_.uniqueID.count = 0x1234;
  RadioExtra extra{};
  radio_extra::SetWord(extra, radio_extra::NAME_INDEX, 3);
  EXPECT_EQ(Codes(Text(0x2B00, extra)), (std::vector<UWord>{0x2B14}));
  // Unchecked, 8 would run on into the first message of slot 3.
  radio_extra::SetWord(extra, radio_extra::NAME_INDEX, 8);
  EXPECT_EQ(Text(0x2B00, extra).count, 0);
}

TEST_F(PhraseTest, FlightTimeNeedsAConsumption) {
  caller_.fly.fuel_content = {5000000, 5000000, 0, 0};
  EXPECT_EQ(TextOf(Text(0x5D00)), "29 minutes");
  // Another side's type without a class type has no consumption: nothing is said.
  caller_.SetNationality(2);
  EXPECT_EQ(Text(0x5D00).count, 0);
}

TEST_F(PhraseTest, ItemPhrasesNameTheCallSign) {
  caller_.ai.squadronbyte = 71;  // SquadNum 70, call sign 7
  caller_.formation = 0x10;      // first section, second place
  PhraseList list;
  phrases::ItemPhrases(list, &caller_, 0);
  EXPECT_EQ(Codes(list), (std::vector<UWord>{0x0207, 0x0E02}));
  // The list still holds the call sign, yet one code is expected: ItemPhrases starts the list
  // afresh. Without an item, the voice picks the name.
  phrases::ItemPhrases(list, nullptr, 10);
  EXPECT_EQ(Codes(list), (std::vector<UWord>{0x2F02}));
}

TEST_F(PhraseTest, LogTextNamesWhoSpeaks) {
  SetText(0x0207, "Tiger");
  SetText(0x0E01, " 1");
  SetText(0x0E02, " 2");
  // Stored under its text id directly, since this text is not reached through a phrase code here.
  Texts()[618] = "T/O ";
  caller_.ai.squadronbyte = 71;
  caller_.formation = 0x10;
  callee_.ai.squadronbyte = 71;
  RadioMessage m;
  m.caller = &caller_;
  m.callee = &callee_;
  std::string text;
  phrases::MessageLogText(text, m, true);
  EXPECT_EQ(text, "Tiger 2");
  // The player speaks: to whom.
  Persons2::PlayerSeenAC = &caller_;
  // Cleared before each call, or a string left untouched would pass for a new result.
  text.clear();
  phrases::MessageLogText(text, m, true);
  EXPECT_EQ(text, "T/O Tiger 1");
  // The pointer is global and caller_ belongs to the fixture, so it must not stay set after the
  // test.
  Persons2::PlayerSeenAC = nullptr;
  m.callee = &caller_;
  text.clear();
  phrases::MessageLogText(text, m, true);
  EXPECT_EQ(text, "");
  // A ground station has no caller: its voice names it.
  SetText(0x2F02, "Biggin");
  m.caller = nullptr;
  m.callee = &callee_;
  m.voice = 10;
  text.clear();
  phrases::MessageLogText(text, m, true);
  EXPECT_EQ(text, "Biggin");
}

TEST_F(PhraseTest, SpeechVolumeZeroMakesTextOnly) {
  SpeechContext c =
      MakeSpeechContext(&caller_, &target_, &callee_, 0, RadioExtra{}, 4, nullptr, 128, 0);
  EXPECT_EQ(c.speak, 1);
  SoundEngine::SetSetting(SET_SPEECH, 0);
  // Whether to speak is settled when the context is made, so a changed setting needs a new
  // context.
  c = MakeSpeechContext(&caller_, &target_, &callee_, 0, RadioExtra{}, 4, nullptr, 128, 0);
  EXPECT_EQ(c.speak, 0);
}

TEST_F(PhraseTest, TextIdsAndSessionTexts) {
  // Four codes apart but 1279 ids apart: this group's ids do not run on from one base.
  EXPECT_EQ(PhraseTextId(0xFF01), 1760);
  EXPECT_EQ(PhraseTextId(0xFF05), 3039);
  EXPECT_EQ(PhraseTextId(0x0000), phrases::kFirstTextBase);
  // Each group's texts begin where the previous group's end, so one wrong size shows at its own
  // index.
  for (int g = 0; g + 1 < phrases::kGroups; ++g) {
    EXPECT_EQ(phrases::PhraseGroup(g + 1).textBase,
              phrases::PhraseGroup(g).textBase + phrases::GroupSize(g))
        << g;
  }
  // Past its group: the group's placeholder.
  EXPECT_EQ(PhraseTextId(0x13F0), PhraseTextId(0x1300));

  NetHooks net;
  // The "out of range" text would appear in the output if a bad slot or message were ever asked
  // for.
  net.quickMessageText = [](SLong slot, SLong n) -> const char* {
    if (slot < 0 || slot > 7 || n < 0 || n > 7) return "out of range";
    return slot == 1 && n == 2 ? "Break!" : nullptr;
  };
  net.playerNameText = [](SLong slot) -> const char* {
    if (slot < 0 || slot > 7) return "out of range";
    return slot == 1 ? "Ginger" : nullptr;
  };
  SetNetHooks(net);
  PhraseList list;
  // 0x2C02 is the name of slot 1. In 0x2B0B, 11 - 1 = 10 = 1 * 8 + 2, so it is message 2 of slot
  // 1.
  list.Add(0x2C02);
  list.Add(0x2B0B);
  // Past the eight players: nothing is asked of the session.
  list.Add(0x2B41);
  // Index 9 is slot 8, one past the last player; 0x2B41 above is likewise 64 / 8 = slot 8.
  list.Add(0x2C09);
  list.Add(0x2CFF);
  EXPECT_EQ(TextOf(list), "GingerBreak!");
}

TEST_F(PhraseTest, ScriptPhrasesExpandTheTable) {
  Radio_Scripts.SetTables(radio_scripts::WriteScriptTable({{0x4500, 0x5800, 0x3401}}), {});
  // Due south, so that 0x5800 becomes 1, 8, 0 between the trimmed 0x4500 and 0x3401, which passes
  // through unchanged.
  target_.World = {0, 0, -500000};
  PhraseList list;
  phrases::ScriptPhrases(list, 0x10001, &caller_, &target_, &callee_, RadioExtra{});
  // Text only in a voice of 31: the caller's leader phrase is trimmed.
  EXPECT_EQ(Codes(list), (std::vector<UWord>{0x1102, 0x1109, 0x1101, 0x3401}));
}

}  // namespace
