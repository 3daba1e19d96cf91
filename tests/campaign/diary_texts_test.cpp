// The diary's texts: a pilot entry's verdict, a squad's mission line, and the display units.

#include "campaign/diary_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "campaign/campaign.h"
#include "campaign/game_settings.h"
#include "campaign/squad_diary.h"

namespace dtexts_test {

// One row of the verdict table: outcome and damage are copied into a DiaryText, and text is the
// exact sentence expected back, empty where the diary has nothing to say.
struct VerdictCase {
  const char* name;
  SLong outcome;
  std::array<UByte, 6> damage;
  const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// VerdictCase; a failing row then shows its name instead of a dump of its bytes.
void PrintTo(const VerdictCase& c, std::ostream* os) {
  *os << c.name;
}

class DiaryVerdictTest : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(DiaryVerdictTest, TheVerdictIsTheWorstDamageOrTheOutcome) {
  const VerdictCase& c = GetParam();
  DiaryText t;
  t.outcome = c.outcome;
  t.damage = c.damage;
  EXPECT_EQ(DiaryOutcomeText(t), c.text);
}

// The largest damage byte picks the part, the lower index on a tie, and 200 is the first heavy
// value. Outcomes 7 and 9 win even over heavy damage, while 1 and 6 give way: outcome 6 with 120
// at index 2 reads as engine damage, not as a death. Without damage that counts, the outcome
// speaks.
INSTANTIATE_TEST_SUITE_P(
    Verdicts, DiaryVerdictTest,
    ::testing::Values(
        VerdictCase{"killed with light engine damage",
                    6,
                    {0, 0, 120, 0, 0, 0},
                    "Engine just about had it."},
        VerdictCase{
            "outcome 7 over heavy damage", 7, {250, 0, 0, 0, 0, 0}, "Survived a bad crash."},
        VerdictCase{"outcome 9 over damage", 9, {0, 0, 0, 0, 0, 230}, "Baled out."},
        VerdictCase{"two equal heavy: the lower index",
                    1,
                    {0, 230, 0, 230, 0, 0},
                    "Right wing badly damaged."},
        VerdictCase{"the larger wins", 1, {60, 0, 0, 0, 0, 90}, "Fuselage holed."},
        VerdictCase{"50 is ignored", 2, {50, 50, 50, 50, 50, 50}, "Landed away from home."},
        VerdictCase{"200 is heavy", 0, {0, 0, 0, 200, 0, 0}, "Tail shredded."},
        VerdictCase{"199 is light", 0, {0, 0, 0, 0, 199, 0}, "Canopy holed."},
        VerdictCase{"outcome 0 and no damage", 0, {}, ""},
        VerdictCase{"outcome past 9", 10, {}, ""},
        VerdictCase{"written off", 5, {}, "Aircraft written off."}));

class DiarySquadTextTest : public ::testing::Test {
 protected:
  // The order is fixed, as each call needs the index made before it: day, raid group, intercept,
  // squad.
  void SetUp() override {
    Campaign::Date = Campaign::kFirstDay;
    group_ = SquadDiary::AddRaidGroup(SquadDiary::AddDay());
    const int i = SquadDiary::AddIntercept(group_, 0);
    ref_ = SquadDiary::AddRAFSquad(i, 64);
  }
  int group_ = -1;
  SLong ref_ = -1;
};

TEST_F(DiarySquadTextTest, ACampaignShowsTheRaidGroupsResult) {
  EXPECT_EQ(DiarySquadText(ref_, group_), "");
  // The line depends on the player's entry: without one it is empty, and with one a fresh group
  // result reads as ongoing.
  SquadDiary::AddPlayerEntry(ref_);
  EXPECT_EQ(DiarySquadText(ref_, group_), "This mission is ongoing ");
  SquadDiary::data.raidGroups.At(group_)->result = 11;
  EXPECT_EQ(DiarySquadText(ref_, group_),
            "We attacked the target in strength and caused some mayhem.");
  SquadDiary::data.raidGroups.At(group_)->result = 13;
  EXPECT_EQ(DiarySquadText(ref_, group_), "");
}

TEST_F(DiarySquadTextTest, ASingleBattleShowsTheEntrysOutcome) {
  // From here the text comes from the entry's own outcome, so the group's "ongoing" line no longer
  // appears for a fresh entry.
  SquadDiary::battleOnly = 1;
  DiaryText* t = SquadDiary::AddPlayerEntry(ref_);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(DiarySquadText(ref_, group_), "");
  t->outcome = 3;
  EXPECT_EQ(DiarySquadText(ref_, group_), "Landed in a field.");
}

SLong Int(const GameSettings& s, int at) {
  return s.Int32(at);
}

float Float(const GameSettings& s, int at) {
  float f = 0;
  // Copying the bytes reads the float without an alignment or aliasing problem.
  std::memcpy(&f, &s.bytes[static_cast<std::size_t>(at)], 4);
  return f;
}

TEST(DisplayUnitsTest, BitSixteenSwapsAllFourUnitBlocks) {
  GameSettings s;
  s.SetOptionBit(16, false);
  EXPECT_FALSE(s.SetDisplayUnits());
  EXPECT_EQ(Int(s, 36), 25440);
  EXPECT_EQ(Int(s, 36 + 8), 185300);
  EXPECT_EQ(Int(s, 36 + 32), 516);
  EXPECT_EQ(Int(s, 72 + 8), 30480);
  EXPECT_EQ(Int(s, 72 + 20), 523);
  EXPECT_EQ(Int(s, 72 + 44), 25);
  EXPECT_EQ(Int(s, 181), 454);
  EXPECT_EQ(Int(s, 181 + 4), 669);
  EXPECT_FLOAT_EQ(Float(s, 120), 0.2544f);
  EXPECT_EQ(Int(s, 120 + 12), 537);
  EXPECT_EQ(Int(s, 120 + 32), 542);

  // The same object is switched over, so the second call must overwrite what the first one stored,
  // as at 36, where 25440 becomes 10000.
  s.SetOptionBit(16, true);
  EXPECT_TRUE(s.SetDisplayUnits());
  EXPECT_EQ(Int(s, 36), 10000);
  EXPECT_EQ(Int(s, 36 + 32), 510);
  EXPECT_EQ(Int(s, 72 + 8), 100000);
  EXPECT_EQ(Int(s, 72 + 36), 500);
  EXPECT_EQ(Int(s, 72 + 44), 16);
  EXPECT_EQ(Int(s, 181), 1000);
  EXPECT_EQ(Int(s, 181 + 8), 668);
  EXPECT_FLOAT_EQ(Float(s, 120 + 8), 0.36f);
  EXPECT_EQ(Int(s, 120 + 32), 536);
}

}  // namespace dtexts_test
