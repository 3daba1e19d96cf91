// The directives: the Luftwaffe's strategy machine and presets, its availability and period
// scaling, raid orders and their packages, the target lists, and the RAF's automatic steps.

#include "campaign/directives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/campaign_calls.h"
#include "campaign/campaign_ui_hooks.h"
#include "campaign/directive_packages.h"
#include "campaign/game_settings.h"
#include "campaign/node_data.h"
#include "campaign/packages.h"
#include "campaign/target_lists.h"
#include "package_fixture.h"
#include "sample_tables.h"

namespace {
namespace cf = campaign_field;
namespace lw = lw_directive;
using campaigntest::kKm;
using campaigntest::kPlanTarget;

// Turns a date in July, August or September into the campaign's date value, in seconds, with 10
// July as day 0. Each branch adds the days already passed, so 12 August is 21 + 12 = 33 days, or
// 2851200 seconds, after kFirstDay. A month other than 7 or 8 is counted as September.
constexpr SLong Day1940(int month, int day) {
  const int from = month == 7 ? day - 10 : month == 8 ? 21 + day : 52 + day;
  return static_cast<SLong>(Campaign::kFirstDay) + from * 86400;
}

// The sample tables and the full template's directive blocks, as a campaign has them.
class DirectivesTest : public campaigntest::PackageBuildBase {
 protected:
  void SetUp() override {
    PackageBuildBase::SetUp();
    const std::vector<UByte> full = mkdata::SampleCampaignTemplate(0);
    // The copy replaces the front of the record, so the date and time are written after it;
    // written before, they would give way to the template's values. SyncClock follows once both
    // fields are final.
    std::copy(full.begin(), full.end(), Campaign::Record.begin());
    Campaign::SetField(cf::DATE, Day1940(8, 12));
    Campaign::SetField(cf::TIME_OF_DAY, 30000);
    Campaign::SyncClock();
    // The settings are global and StrategyTest changes option bit 26, so each test starts again
    // from the defaults.
    Game_Settings.Defaults();
    // The Luftwaffe's picture of every node, as the node-table cache leaves it.
    for (ItemInfoRecord& r : Node_Data.items) r.InitSeen();
  }

  // Seen damage of 70 on the first percent of the band's nodes of the types, 0 on the rest.
  static void SeeDamage(UWord from, UWord to, SLong low, SLong high, int percent) {
    std::vector<ItemInfoRecord*> band;
    for (ItemInfoRecord& r : Node_Data.items) {
      if (r.uid >= from && r.uid < to && r.seenType >= low && r.seenType <= high) {
        band.push_back(&r);
      }
    }
    // A percentage of an empty band would prove nothing. The assertion leaves only this helper:
    // the calling test is marked as failed but runs on.
    ASSERT_FALSE(band.empty());
    // The division rounds down, so 60 percent of a band of 7 nodes marks 4 of them. The rest are
    // set to 0 explicitly, because InitSeen does not leave the seen damage at 0.
    const std::size_t damaged = band.size() * static_cast<std::size_t>(percent) / 100;
    for (std::size_t i = 0; i < band.size(); ++i) band[i]->damage2 = i < damaged ? 70 : 0;
  }
};

// ---- The strategy machine ----

struct StrategyCase {
  const char* name;
  SLong state;
  SLong date;
  // Value given to option bit 26. It can change the path as well as the date: on 15 July state 0
  // goes to state 1 without it and to state 3 with it.
  bool option;
  // This and the next field are percentages of a node band, not counts of nodes.
  int airfieldsSeen;
  int sitesSeen;
  SLong next;
};
// googletest finds this overload through the argument's namespace and shows a failing case by its
// name instead of its raw bytes.
void PrintTo(const StrategyCase& c, std::ostream* os) {
  *os << c.name;
}

// DirectivesTest already brings in ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would add a second Test base.
class StrategyTest : public DirectivesTest, public ::testing::WithParamInterface<StrategyCase> {};

TEST_P(StrategyTest, MovesByDateOptionAndSeenDamage) {
  const StrategyCase& c = GetParam();
  Campaign::SetField(cf::LW_STRATEGY_STATE, c.state);
  Campaign::SetField(cf::DATE, c.date);
  Game_Settings.SetOptionBit(26, c.option);
  // Airfields and sites are marked through separate uid and type bands, so a case can wreck one
  // group and leave the other whole.
  SeeDamage(0x3300, 0x3460, 2, 5, c.airfieldsSeen);
  SeeDamage(0x3460, 0x3480, 8, 10, c.sitesSeen);
  // Starting from 0 makes the byte show how many announcements this single step made: one for a
  // change of state, none for staying put.
  Campaign::Record[cf::ANNOUNCE_COUNTER] = 0;
  Node_Data.LWStrategyStep();
  EXPECT_EQ(Campaign::Field(cf::LW_STRATEGY_STATE), c.next);
  const bool changed = c.next != c.state;
  EXPECT_EQ(Campaign::Record[cf::ANNOUNCE_COUNTER], changed ? 1 : 0);
  if (changed) {
    // The new state's preset, but for its escort positions.
    const std::size_t preset = static_cast<std::size_t>(lw::PRESETS + c.next * lw::BYTES);
    for (int i = 0; i < lw::ROLE_SET; ++i) {
      // An ASSERT ends the loop at the first differing byte, so a wrong preset does not print a
      // failure for each byte after it.
      ASSERT_EQ(Campaign::Record[static_cast<std::size_t>(lw::CURRENT + i)],
                Campaign::Record[preset + static_cast<std::size_t>(i)])
          << "byte " << i;
    }
  }
}

// Neighbouring rows often differ in one input, which pins the condition that moves the state.
// State 3 stays on 11 August and goes to 4 on 12 August; state 4 with the option goes to 10 when
// 60 percent of the sites are seen hit and to 5 when none are. Keep such pairs together when a
// date or threshold changes.
INSTANTIATE_TEST_SUITE_P(
    Table, StrategyTest,
    ::testing::Values(StrategyCase{"channel_waits", 0, Day1940(7, 14), false, 0, 0, 0},
                      StrategyCase{"channel_15_july", 0, Day1940(7, 15), false, 0, 0, 1},
                      StrategyCase{"channel_option", 0, Day1940(7, 15), true, 0, 0, 3},
                      StrategyCase{"state1_20_july", 1, Day1940(7, 20), false, 0, 0, 2},
                      StrategyCase{"state3_11_august", 3, Day1940(8, 11), false, 0, 0, 3},
                      StrategyCase{"state3_12_august", 3, Day1940(8, 12), false, 0, 0, 4},
                      StrategyCase{"state3_option_31_july", 3, Day1940(7, 31), true, 0, 0, 5},
                      StrategyCase{"airfields_wait", 4, Day1940(8, 14), false, 0, 0, 4},
                      StrategyCase{"airfields_15_august", 4, Day1940(8, 15), false, 0, 0, 5},
                      StrategyCase{"airfields_23_august", 5, Day1940(8, 23), false, 0, 0, 8},
                      StrategyCase{"option_sites_hit", 4, Day1940(8, 1), true, 0, 60, 10},
                      StrategyCase{"option_sites_whole", 4, Day1940(8, 1), true, 0, 0, 5},
                      StrategyCase{"sectors_to_london", 8, Day1940(9, 7), false, 0, 0, 12},
                      StrategyCase{"sectors_wrecked", 8, Day1940(8, 30), false, 95, 0, 10},
                      StrategyCase{"state9_sites_hit", 9, Day1940(8, 27), true, 0, 60, 8},
                      StrategyCase{"state9_waits", 9, Day1940(8, 27), true, 0, 0, 9},
                      StrategyCase{"london_waits", 12, Day1940(9, 14), false, 0, 0, 12},
                      StrategyCase{"london_15_september", 12, Day1940(9, 15), false, 0, 0, 13},
                      StrategyCase{"london_airfields_recovered", 12, Day1940(9, 10), true, 10, 0,
                                   8},
                      StrategyCase{"state10_7_september", 10, Day1940(9, 7), false, 0, 0, 12}),
    [](const ::testing::TestParamInfo<StrategyCase>& i) { return std::string(i.param.name); });

// The whole word is compared, so a stray bit fails as well as a missing one. State 5 must give
// bits 10 and 21, that is 0x400 | 0x200000 = 0x200400, the same value the raid order test sets by
// hand.
TEST_F(DirectivesTest, PresetsAddTheirEscortPositions) {
  struct {
    SLong state;
    ULong bits;
  } const cases[] = {{2, 1u << 13},
                     {3, 1u << 13 | 1u << 21},
                     {12, 1u << 10 | 1u << 21 | 1u << 19},
                     {5, 1u << 10 | 1u << 21}};
  for (const auto& c : cases) {
    LoadLWPreset(c.state);
    EXPECT_EQ(static_cast<ULong>(CurrentLWDirective().I(lw::ROLE_SET)), c.bits) << c.state;
  }
  // A damaged state loads nothing.
  Campaign::Record[lw::CURRENT] = 0x77;
  // One index is too high and the other negative. The marker byte 0x77 would be overwritten if
  // either were used to copy a preset.
  LoadLWPreset(16);
  LoadLWPreset(-1);
  EXPECT_EQ(Campaign::Record[lw::CURRENT], 0x77);
}

// ---- Availability and period scaling ----

class AvailabilityTest : public DirectivesTest {
 protected:
  void SetUp() override {
    DirectivesTest::SetUp();
    // Holding back the whole Luftwaffe first means that only the Gruppen a test names through
    // Arrive can add to the strength.
    for (Squadron& s : Node_Data.squadrons) {
      if (!s.IsRAF()) s.notArrived = 1;
    }
  }
  // Makes one Gruppe present with the given number of serviceable aircraft. The unit must exist in
  // the tables, since the looked-up pointer is used at once, and the count must fit in a byte.
  static void Arrive(SLong unit, int serviceable) {
    Squadron& g = *Node_Data[unit];
    g.notArrived = 0;
    g.serviceable = static_cast<UByte>(serviceable);
  }
};

TEST_F(AvailabilityTest, CountsTheGruppenFitToFly) {
  Arrive(160, 30);  // Bf 109: a fighter needs 30
  Arrive(161, 29);  // too few
  Arrive(184, 35);  // Do 17: a bomber needs more than 35
  Arrive(185, 36);
  Arrive(181, 40);  // He 111 of a Geschwader that has not come yet
  // Gruppe 181 has its own notArrived cleared and 40 aircraft, so only the Geschwader's later
  // arrival day can keep it out of the count.
  Node_Data.geschwader[7].arrivalDay = 200;
  Arrive(187, 40);  // Do 17 of a slow-supply (reconnaissance) Geschwader
  Node_Data.geschwader[9].slowSupply = 1;
  LWWorkingRecord w;
  w.CopyCurrent();
  w.Directive().SetI(lw::PERIOD_MODE, 0);
  // Two Gruppen pass, 160 and 185. The total counts three for each, giving 6, while avail holds
  // whole Gruppen, 1.0 in each of the two classes.
  EXPECT_EQ(LWAvailableStrength(w, 0), 6);
  EXPECT_FLOAT_EQ(w.avail[0], 1.0f);
  EXPECT_FLOAT_EQ(w.avail[3], 1.0f);
  EXPECT_FLOAT_EQ(w.avail[5], 0.0f);
}

TEST_F(AvailabilityTest, TheDiveBombersAreSetAsideOutsideTheirPeriod) {
  Arrive(208, 40);  // Ju 87
  Arrive(209, 40);
  LWWorkingRecord w;
  // One working copy serves the whole loop. The count has to be made afresh on each call, since
  // class 2 goes 2, 0, 2, 2, 0 through the cases.
  w.CopyCurrent();
  struct {
    // The times are 08:20, 12:30 and 16:40. Modes 1, 2 and 4 each match one of these periods;
    // 45000 with mode 1 is the wrong period, and mode 0 matches none, so both give 0.
    SLong time, mode, total;
  } const cases[] = {{30000, 1, 6}, {45000, 1, 0}, {45000, 2, 6}, {60000, 4, 6}, {60000, 0, 0}};
  for (const auto& c : cases) {
    Campaign::SetField(cf::TIME_OF_DAY, c.time);
    w.Directive().SetI(lw::PERIOD_MODE, c.mode);
    EXPECT_EQ(LWAvailableStrength(w, 0), c.total) << c.time << " mode " << c.mode;
    EXPECT_FLOAT_EQ(w.avail[2], static_cast<float>(c.total / 3));
  }
}

TEST_F(AvailabilityTest, TheFighterReserveComesFromItsTypeThenTheOtherFighters) {
  Arrive(160, 30);
  Arrive(161, 30);
  Arrive(175, 30);  // Bf 110
  LWWorkingRecord w;
  w.CopyCurrent();
  LWDirectiveView d = w.Directive();
  d.SetI(lw::RESERVE_TYPE, 6);
  // With this flag set the reserve of 1 is taken once. It comes from type 6, so the Bf 109s fall
  // from 2 Gruppen to 1 and the Bf 110 Gruppe is untouched.
  d.SetB(lw::ROW0_MORNING_ONLY, 1);
  LWAvailableStrength(w, 1);
  EXPECT_FLOAT_EQ(w.avail[0], 1.0f);
  EXPECT_FLOAT_EQ(w.avail[1], 1.0f);
  // In the morning the reserve counts three times: two Bf 109 Gruppen and one more Bf 110.
  d.SetB(lw::ROW0_MORNING_ONLY, 0);
  LWAvailableStrength(w, 1);
  EXPECT_FLOAT_EQ(w.avail[0], 0.0f);
  EXPECT_FLOAT_EQ(w.avail[1], 0.0f);
}

struct ScaleCase {
  const char* name;
  SLong time;
  float morning;
  float afternoon;
  SLong mode;
  // Gruppen available in each class before scaling.
  std::array<float, 7> in;
  // Expected Gruppen after scaling, with the fraction cut off: 10.67 is written as 10.
  std::array<int, 7> out;
};
void PrintTo(const ScaleCase& c, std::ostream* os) {
  *os << c.name;
}
class ScaleTest : public DirectivesTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ScaleTest, ScalesTheClassesToThePeriod) {
  const ScaleCase& c = GetParam();
  Campaign::SetField(cf::TIME_OF_DAY, c.time);
  LWWorkingRecord w;
  w.CopyCurrent();
  LWDirectiveView d = w.Directive();
  d.SetF(lw::MORNING_SHARE, c.morning);
  d.SetF(lw::AFTERNOON_SHARE, c.afternoon);
  d.SetI(lw::PERIOD_MODE, c.mode);
  // Every class keeps all back, so that no weight fix-up runs.
  for (int k = 0; k < lw::CLASSES; ++k) d.SetWeight(8, k, 1.0f);
  w.avail = c.in;
  LWScaleToPeriod(w);
  for (std::size_t k = 0; k < 7; ++k) {
    // This comes before the cast because converting an infinity or NaN to int is undefined; a
    // division by a share of 0 would show up here.
    ASSERT_TRUE(std::isfinite(w.avail[k])) << "class " << k;
    EXPECT_EQ(static_cast<int>(w.avail[k]), c.out[k]) << "class " << k;
  }
}

// In the midday case the morning left 0.5, and the afternoon's 0.25 is half of that, so 8 becomes
// 4. In cap_32 the classes add up to 40, so each is multiplied by 32 / 40: 20 becomes 16 and 10
// becomes 8. The shares of 0.4 play no part at 60000.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScaleTest,
    ::testing::Values(
        // A morning share near a third counts as one.
        ScaleCase{
            "morning_third", 30000, 0.3f, 0.3f, 0, {9, 3, 0, 6, 0, 0, 0}, {3, 1, 0, 2, 0, 0, 0}},
        // The dive bombers of their own period fly whole.
        ScaleCase{
            "class2_whole", 30000, 0.5f, 0.3f, 1, {4, 0, 6, 0, 0, 0, 0}, {2, 0, 6, 0, 0, 0, 0}},
        // The afternoon's share of what the morning left.
        ScaleCase{"midday", 45000, 0.5f, 0.25f, 0, {8, 4, 0, 0, 0, 0, 0}, {4, 2, 0, 0, 0, 0, 0}},
        // No morning raids: nothing flies, and class 2 is not divided by the share of 0.
        ScaleCase{"no_morning", 30000, 0.0f, 0.5f, 1, {4, 0, 6, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
        ScaleCase{"cap_32", 60000, 0.4f, 0.4f, 0, {20, 10, 0, 10, 0, 0, 0}, {16, 8, 0, 8, 0, 0, 0}},
        // 33 scaled to 32 leaves 10.67 each: one class is raised so that 31 fly.
        ScaleCase{"cap_fix_up",
                  60000,
                  0.4f,
                  0.4f,
                  0,
                  {11, 11, 11, 0, 0, 0, 0},
                  {11, 10, 10, 0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<ScaleCase>& i) { return std::string(i.param.name); });

TEST_F(DirectivesTest, AClassNoRowWouldUseGivesItsStrongestRowOneAircraft) {
  // Late in the day only the cap of 32 applies, so the 2 Gruppen of class 3 reach the weight step
  // unchanged.
  Campaign::SetField(cf::TIME_OF_DAY, 60000);
  LWWorkingRecord w;
  w.CopyCurrent();
  LWDirectiveView d = w.Directive();
  for (int r = 0; r <= 8; ++r) d.SetWeight(r, 3, 0.0f);
  d.SetWeight(1, 3, 0.2f);
  // Row 4 is the strongest but yields only 2 * 0.3 = 0.6, so no row reaches 1. Raising it to 0.501
  // gives 2 * 0.501 = 1.002, just enough to survive rounding down.
  d.SetWeight(4, 3, 0.3f);
  d.SetWeight(6, 3, 0.1f);
  d.SetWeight(7, 3, 0.1f);
  w.avail = {0, 0, 0, 2, 0, 0, 0};
  const float stored = CurrentLWDirective().Weight(4, 3);
  LWScaleToPeriod(w);
  EXPECT_NEAR(d.Weight(4, 3), 0.501f, 1e-5f);
  // The increase is taken from the other rows in order until covered.
  EXPECT_FLOAT_EQ(d.Weight(1, 3), 0.0f);
  // Row 4 gained 0.201. Row 1 covers 0.2 of it, and row 6 is then emptied whole for the last
  // 0.001, so row 7 is not reached and keeps its 0.1.
  EXPECT_FLOAT_EQ(d.Weight(6, 3), 0.0f);
  EXPECT_FLOAT_EQ(d.Weight(7, 3), 0.1f);
  // The campaign's own record is not touched.
  EXPECT_EQ(CurrentLWDirective().Weight(4, 3), stored);
}

// ---- Raid orders ----

TEST_F(DirectivesTest, ARowsRaidsShareItsBombersAndEscorts) {
  LWWorkingRecord w;
  w.CopyCurrent();
  LWDirectiveView d = w.Directive();
  // With the other weights at 0, row 1 is the only row that can send bombers or escorts.
  for (int r = 0; r <= 8; ++r) {
    for (int k = 0; k < lw::CLASSES; ++k) d.SetWeight(r, k, 0.0f);
  }
  d.SetB(lw::ROW0_RAIDS, 0);
  d.SetWeight(1, 3, 1.0f);  // every Do 17 Gruppe at the airfields
  d.SetWeight(1, 0, 1.0f);  // and every Bf 109 Gruppe with them
  // Row fields are reached by adding the row's start to the field's offset; a single ROW_BYTES is
  // the start of row 1.
  d.SetF(lw::ROW_BYTES + lw::ROW_SHARE0, 0.3f);
  d.SetF(lw::ROW_BYTES + lw::ROW_SHARE1, 0.3f);
  d.SetB(lw::ROW_BYTES + lw::ROW_EXTRA_TARGETS, 0);
  d.SetRaidSize(1, 30);
  d.SetB(lw::ROW_BYTES + lw::ROW_FLAGS, 1);
  d.SetI(lw::ROLE_SET, 0x200400);
  // The small excess over 5 and 4 keeps a float product from landing just below the whole number
  // and losing a Gruppe when it is cut.
  w.avail = {5.00001f, 0, 0, 4.00001f, 0, 0, 0};
  // Six targets for four Do 17 Gruppen: each raid uses up one Gruppe, so the bombers run out first
  // and the last two targets stay unused.
  const std::array<UWord, 6> targets = {0x3301, 0x3302, 0x3303, 0x3304, 0x3305, 0x3306};
  for (std::size_t i = 0; i < targets.size(); ++i) w.lists[1][i] = LWTargetEntry{targets[i], 2};
  LWBuildRaidOrders(w);
  ASSERT_EQ(w.orders.size(), 4u);
  // Twelve Do 17 Staffeln and fifteen Bf 109 Staffeln are the row's budget.
  EXPECT_EQ(w.counts[1][9], 12);
  EXPECT_EQ(w.counts[1][6], 15);
  EXPECT_EQ(Campaign::Record[lw::TEMPLATE_ROWS + lw::TEMPLATE_KIND], 12);
  // Joins two template bytes, low byte first, and casts to a signed word so that 0xFFFD reads as
  // -3.
  const auto i16 = [](const LWRaidOrder& o, int at) {
    return static_cast<SWord>(o.tpl[static_cast<std::size_t>(at)] |
                              o.tpl[static_cast<std::size_t>(at) + 1] << 8);
  };
  // Five escort Gruppen over four raids: the first gets two, too few to split.
  for (std::size_t k = 0; k < 4; ++k) {
    const LWRaidOrder& o = w.orders[k];
    EXPECT_EQ(o.target, targets[k]);
    EXPECT_EQ(o.countsRow, 1);
    EXPECT_EQ(i16(o, 15), -3);
    EXPECT_EQ(i16(o, 4), static_cast<SWord>(0x4000 | 0x10 | 0xC0));
    // The escort positions of one raid add up to 2 for the first and 1 for the others, 5 in all.
    // As 17 and 21 must both be 0, the whole escort sits at offset 19.
    EXPECT_EQ(i16(o, 21) + i16(o, 17) + i16(o, 19), k == 0 ? 2 : 1);
    EXPECT_EQ(i16(o, 17), 0);
    EXPECT_EQ(i16(o, 21), 0);
  }
  // The raid time goes into the campaign's own record, not just the working copy. It is the 30000
  // that SetUp put in TIME_OF_DAY.
  EXPECT_EQ(CurrentLWDirective().LastRaid(1), 30000);
}

TEST_F(DirectivesTest, RowZeroSendsItsReconnaissanceFlights) {
  LWWorkingRecord w;
  w.CopyCurrent();
  LWDirectiveView d = w.Directive();
  for (int r = 0; r <= 8; ++r) {
    for (int k = 0; k < lw::CLASSES; ++k) d.SetWeight(r, k, 0.0f);
  }
  // Two raids are asked for and three targets offered, so the raid count, not the list, sets the
  // number of orders.
  d.SetB(lw::ROW0_RAIDS, 2);
  d.SetB(lw::ROW0_SIZE, 1);
  d.SetB(lw::ROW0_ESCORT, 1);
  d.SetB(lw::ROW0_MORNING_ONLY, 1);
  Node_Data.geschwader[8].slowSupply = 1;  // Do 17
  w.lists[0][0] = LWTargetEntry{0x3470, 9};
  w.lists[0][1] = LWTargetEntry{0x3471, 9};
  w.lists[0][2] = LWTargetEntry{0x3472, 9};
  LWBuildRaidOrders(w);
  ASSERT_EQ(w.orders.size(), 2u);
  const LWRaidOrder& o = w.orders[0];
  EXPECT_EQ(o.target, 0x3470);
  // A raid of row 1 carries 1 here; the reconnaissance flight carries -1, which is no row's index.
  EXPECT_EQ(o.countsRow, -1);
  EXPECT_EQ(o.tpl[0] | o.tpl[1] << 8, 0x400);
  EXPECT_EQ(o.tpl[4] | o.tpl[5] << 8, 0x4000);
  EXPECT_EQ(o.tpl[15], 1);
  EXPECT_EQ(static_cast<SWord>(o.tpl[17] | o.tpl[18] << 8), -1);
  // Morning only: none from 11:00.
  Campaign::SetField(cf::TIME_OF_DAY, 40000);
  // The same working record still holds two orders, so an empty result also shows that building
  // clears the earlier ones.
  LWBuildRaidOrders(w);
  EXPECT_TRUE(w.orders.empty());
}

// ---- Packages and their times ----

class DirectivePackagesTest : public DirectivesTest {
 protected:
  void SetUp() override {
    DirectivesTest::SetUp();
    // The period starts at 11:00 and the clock stands 20 seconds into it. CurrentTime is set by
    // hand to agree with the changed field.
    Campaign::SetField(cf::PERIOD_START, 39600);
    Campaign::SetField(cf::TIME_OF_DAY, 39620);
    Campaign::CurrentTime = 39620;
    // Frees six Gruppen, one more than the five raids of the largest test need.
    for (SLong g = 181; g <= 186; ++g) Free(g, 60, 36);
    Place(kPlanTarget, 0, 0, 0);
  }
  // n raid orders of one He 111 or Do 17 Gruppe each against the plan target.
  static void Orders(LWWorkingRecord& w, int n) {
    w.orders.clear();
    for (int k = 0; k < n; ++k) {
      LWRaidOrder o;
      LwRaidRecord r;
      r.duty = 12;
      r.rule = 0x6000;
      r.attack = -3;
      // The template takes the record as bytes, so the fields must be filled before this call;
      // later changes to r would not reach the order.
      r.ToBytes(o.tpl.data());
      o.target = kPlanTarget;
      w.orders.push_back(o);
    }
  }
};

TEST_F(DirectivePackagesTest, AtIntensityTwoTheFirstRaidIsTwoToFourHoursOn) {
  for (int trial = 0; trial < 4; ++trial) {
    // Without clearing, slot 0 would still hold the package of the trial before, and the later
    // trials would check nothing new.
    Campaign_Packages.ClearAll();
    LWWorkingRecord w;
    w.CopyCurrent();
    w.Directive().SetI(lw::INTENSITY, 2);
    Orders(w, 1);
    ASSERT_EQ(MakeDirectivePackages(w, true), 1);
    const Package& p = Campaign_Packages.pack[0];
    // The window is measured from the start of the period, not from the clock: 46800 to 54000, or
    // 13:00 to 15:00.
    EXPECT_GE(p.targetTime, 39600 + 7200);
    EXPECT_LE(p.targetTime, 39600 + 14400);
  }
  // The flag must be down again once the call has returned.
  EXPECT_FALSE(directives::MakingPackages());
}

TEST_F(DirectivePackagesTest, AtIntensityFifteenTheRaidsSpreadOverAtMostFourHours) {
  LWWorkingRecord w;
  w.CopyCurrent();
  w.Directive().SetI(lw::INTENSITY, 15);
  Orders(w, 5);
  ASSERT_EQ(MakeDirectivePackages(w, true), 5);
  // The two start at opposite extremes so that the first package replaces both.
  SLong first = 0x7FFFFFFF, last = 0;
  for (int n = 0; n < 5; ++n) {
    const Package& p = Campaign_Packages.pack[static_cast<std::size_t>(n)];
    ASSERT_NE(p.status, 0) << n;
    first = std::min(first, p.targetTime);
    last = std::max(last, p.targetTime);
  }
  EXPECT_GE(first, 39600);
  EXPECT_LE(last, 39600 + 14400);
  // Equal times would pass both limits above; this requires a real spread.
  EXPECT_GT(last, first);
}

// ---- Target lists ----

TEST_F(DirectivesTest, TargetListsHoldKnownNodesInOrderOfTheirPicture) {
  // Three radar stations in the world; the middle one seen as badly damaged.
  Place(0x3470, 0, 0, 0);
  Place(0x3471, 0, 0, 0);
  Place(0x3472, 0, 0, 0);
  Node(0x3471).damage2 = 95;
  LWTargetList list;
  CollectLWTargetList(list, LWRowBandOf(3));
  EXPECT_EQ(list[0].uid, 0x3472);
  EXPECT_EQ(list[1].uid, 0x3470);
  EXPECT_EQ(list[2].uid, 0x3471);
  // The list runs by rising key, so adding 32 for the heavy damage sends this station behind the
  // two others.
  EXPECT_EQ(list[2].key, Node(0x3471).seenType + 32);
  EXPECT_EQ(list[3].uid, lw::LIST_END);
  EXPECT_EQ(list[3].key, 30000);
  // Row 0 takes those the target test passes (shown below 90, or unknown).
  LWWorkingRecord w;
  w.CopyCurrent();
  LWBuildRunLists(w);
  EXPECT_EQ(w.lists[0][0].uid, 0x3472);
  EXPECT_EQ(w.lists[0][1].uid, 0x3470);
  // The damaged station is dropped here, not just placed last, so the end mark moves up from index
  // 3 to index 2.
  EXPECT_EQ(w.lists[0][2].uid, lw::LIST_END);
}

// Convoys of one key run from east to west, whichever was met first.
TEST_F(DirectivesTest, ConvoysOfEqualKeyGoInOrderAlongTheCoast) {
  // The uids do not follow the positions: 0x2A81 lies farthest along x and 0x2A82 in the middle.
  // Sorting by uid, in either direction, would therefore fail.
  Place(0x2A80, 100 * kKm, 0, 0);
  Place(0x2A81, 300 * kKm, 0, 0);
  Place(0x2A82, 200 * kKm, 0, 0);
  LWTargetList list;
  CollectLWTargetList(list, LWRowBandOf(4));
  EXPECT_EQ(list[0].uid, 0x2A81);
  EXPECT_EQ(list[1].uid, 0x2A82);
  EXPECT_EQ(list[2].uid, 0x2A80);
  EXPECT_EQ(list[3].uid, lw::LIST_END);
}

TEST_F(DirectivesTest, RowsRaidedLaterComeFirstForRowZero) {
  LWWorkingRecord w;
  w.CopyCurrent();
  LWDirectiveView d = w.Directive();
  d.SetLastRaid(1, 100);
  d.SetLastRaid(2, 300);
  d.SetLastRaid(3, 300);
  d.SetLastRaid(5, 200);
  LWBuildRunLists(w);
  // The latest raid time comes first. Rows 2 and 3 tie at 300 and the lower row number leads. Row
  // 4 has no place among the four.
  EXPECT_EQ(w.rowOrder, (std::array<int, 4>{2, 3, 5, 1}));
}

// ---- The RAF ----

TEST_F(DirectivesTest, BelowAHundredAndOneServiceableTheRAFReadiesEverySquadron) {
  Campaign_Packages.state.LWCommanded = 1;
  for (Squadron& s : Node_Data.squadrons) {
    if (!s.IsRAF()) continue;
    // One aircraft in each squadron keeps the total low, where strength no longer decides who is
    // readied.
    s.serviceable = 1;
    s.status = 2;
  }
  // Two separate reasons to be left out: one squadron is resting, and another has a home field
  // whose true damage is 90, the first value that counts as unusable.
  Node_Data[70]->airfield = Squadron::REST_AIRFIELD;
  Node(Node_Data[72]->airfield).damage = 90;
  Node_Data.RAFAutoReadiness();
  for (const Squadron& s : Node_Data.squadrons) {
    if (!s.IsRAF()) continue;
    // The resting mark is tested first so that it is not looked up as a node. Squadrons sharing
    // the damaged field are covered too, as the expectation follows the airfield and not the
    // squadron number.
    const bool usable = s.airfield != Squadron::REST_AIRFIELD && Node(s.airfield).damage < 90;
    EXPECT_EQ(s.status, usable ? 3 : 0) << static_cast<int>(s.number);
    if (usable) {
      EXPECT_EQ(s.statusTimer, 60);
    }
  }
}

TEST_F(DirectivesTest, TheRAFReadiesOnlyStrongSquadronsWhenItHasAircraft) {
  Campaign_Packages.state.LWCommanded = 1;
  for (Squadron& s : Node_Data.squadrons) {
    if (!s.IsRAF()) continue;
    s.serviceable = 12;
    s.status = 2;
  }
  Squadron& weak = *Node_Data[66];
  // It has the same 12 aircraft as the others, so only the shortage of pilots can cause its
  // release.
  weak.pilots = 5;
  Squadron& flying = *Node_Data[68];
  flying.status = 23;
  Node_Data.RAFAutoReadiness();
  EXPECT_EQ(weak.status, 0);
  // A squadron in the air keeps its status; overwriting it with 3 or 0 would break off its flight
  // state.
  EXPECT_EQ(flying.status, 23);
  EXPECT_EQ(Node_Data[64]->status, Node_Data[64]->ReadinessLevel() < 2 ? 3 : 0);
}

TEST_F(DirectivesTest, ThePostureFollowsTheReadySquadrons) {
  for (Squadron& s : Node_Data.squadrons) {
    if (s.IsRAF()) s.status = 0;  // released squadrons count at no level
  }
  RAFAutoPosture();
  EXPECT_EQ(campaign::RAFPosture(), 2);
  const auto calls = campaign_calls::RecordedOf(CampaignCall::RAF_POSTURE);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].a, 2);
  RAFAutoPosture();
  // The second run finds the posture already at 2 and must not report it again.
  EXPECT_EQ(campaign_calls::RecordedOf(CampaignCall::RAF_POSTURE).size(), 1u);
}

TEST_F(DirectivesTest, TheComputerSidePlaysAndThePlayersDialogOpens) {
  int patrols = 0;
  // The hook's lambda captures nothing, so it reaches the local count through a static pointer,
  // which is assigned separately so that it is set on each run.
  static int* counter = nullptr;
  counter = &patrols;
  directives::SetPlanRAFPatrols([] { ++*counter; });
  Campaign_Packages.state.PlayerSide = 1;
  Campaign_Packages.state.LWCommanded = 0;
  RunDirectives();
  auto dialogs = campaign_calls::RecordedOf(CampaignCall::DIRECTIVES_DIALOG);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].a, 1);
  // With the RAF in the player's hands, its automatic patrol planning must not run.
  EXPECT_EQ(patrols, 0);
  const SLong reserve = CurrentLWDirective().I(lw::RESERVE_TYPE);
  EXPECT_TRUE(reserve == 6 || reserve == 7);
  // Both sides automatic: the RAF's steps and the follow-up, no dialog.
  Campaign_Packages.state.LWCommanded = 1;
  RunDirectives();
  EXPECT_EQ(campaign_calls::RecordedOf(CampaignCall::DIRECTIVES_DIALOG).size(), 1u);
  EXPECT_EQ(patrols, 1);
  EXPECT_EQ(campaign_calls::RecordedOf(CampaignCall::DIRECTIVE_FOLLOW_UP).size(), 1u);
  // A Luftwaffe player with the dialog switched off.
  Campaign_Packages.state.PlayerSide = 2;
  Campaign_Packages.state.RAFCommanded = 0;
  Campaign::Record[cf::NO_DIRECTIVES_DIALOG] = 1;
  RunDirectives();
  // The recorded calls add up over the whole test, so a count still at 1 means that this run
  // opened no dialog, while the patrols rise from 1 to 2.
  EXPECT_EQ(campaign_calls::RecordedOf(CampaignCall::DIRECTIVES_DIALOG).size(), 1u);
  EXPECT_EQ(patrols, 2);
}

}  // namespace
