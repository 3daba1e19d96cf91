// The campaign clock: priming, clock steps, period and day ends, the day's processing and the
// success counters.

#include "campaign/campaign_clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "campaign/campaign.h"
#include "campaign/campaign_calls.h"
#include "campaign/campaign_ui_hooks.h"
#include "campaign/directives.h"
#include "campaign/game_settings.h"
#include "campaign/node_data.h"
#include "campaign/packages.h"
#include "campaign/war_stats.h"
#include "sample_tables.h"
#include "support/temp_folder.h"
#include "world/vehicle_manager.h"

namespace {
namespace cf = campaign_field;

// The installed services and hooks are captureless lambdas, so what they see is recorded in these
// namespace-level variables. A test drives the clock by whole ticks, by single steps or by calling
// the day's processing directly, then compares these records with the campaign fields. They
// outlive a fixture object, so SetUp must reset them before each test.
int clock_moves = 0;
std::vector<SLong> dialog_times;
int day_end_saves = 0;
// Starts at -1 so that a 0 found later proves the nested step call was really made and returned 0.
SLong inner_step_result = -1;

// Gives each test a new campaign from the sample template, with counting callbacks in place of the
// real map movement, day-end save and directives dialog.
class CampaignClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_moves = 0;
    dialog_times.clear();
    day_end_saves = 0;
    inner_step_result = -1;
    Vehicle_Manager.BuildDefaultVehicleTypes(folder_.path());
    game_settings::SetSettingsFolder(folder_.path());
    game_settings::SetBuiltInTables(mkdata::SampleTablesBytes());
    Game_Settings.Defaults();
    ASSERT_TRUE(Campaign::InitFromTemplate(mkdata::SampleCampaignTemplate(1),
                                           mkdata::SampleCampaignTemplate(0)));
    CampaignClockServices services;
    services.mapMoveTick = [] { ++clock_moves; };
    services.dayEndSave = [] { ++day_end_saves; };
    SetCampaignClockServices(services);
    // The current hooks are read, changed in one member and set again, so the other hooks stay as
    // they were.
    CampaignUiHooks hooks = GetCampaignUiHooks();
    hooks.directivesDialog = [](SLong) {
      // Stores the time of day at which the dialog was asked for, which shows whether it ran
      // between the steps of a tick or after them.
      dialog_times.push_back(Campaign::Field(cf::TIME_OF_DAY));
    };
    SetCampaignUiHooks(hooks);
  }

  // Brings a new campaign past its day start: the first tick leaves the time at 23400 and the
  // second moves it one step of 20 to 23420. A failed ASSERT here returns from this helper alone,
  // so the calling test would still go on.
  static void StartDay() {
    CampaignClockTick();
    CampaignClockTick();
    ASSERT_EQ(Campaign::Field(cf::TIME_OF_DAY), 23420);
  }
  // Sets up the next tick or step exactly. A tick adds the rate to the budget and steps while the
  // budget is not negative, each step taking 20 from it and adding 20 to the time.
  static void SetClock(SLong time, SLong budget, SLong rate) {
    Campaign::SetField(cf::TIME_OF_DAY, time);
    Campaign::SetField(cf::CLOCK_BUDGET, budget);
    Campaign::SetField(cf::CLOCK_RATE, rate);
  }

  testsupport::TempFolder folder_{"zv_campaign_clock"};
};

TEST_F(CampaignClockTest, ANewCampaignStartsItsDayOnTheSecondTick) {
  ASSERT_EQ(Campaign::Field(cf::TIME_OF_DAY), 23400);
  ASSERT_EQ(Campaign::Field(cf::CLOCK_BUDGET), 0);
  CampaignClockTick();
  EXPECT_EQ(Campaign::Field(cf::TIME_OF_DAY), 23400);
  EXPECT_EQ(Campaign::Field(cf::CLOCK_BUDGET), 1);
  EXPECT_TRUE(dialog_times.empty());
  CampaignClockTick();
  EXPECT_EQ(Campaign::Field(cf::TIME_OF_DAY), 23420);
  EXPECT_EQ(Campaign::Field(cf::CLOCK_BUDGET), 0);
  EXPECT_EQ(Campaign::Field(cf::PERIOD_START), 23400);
  // The day start ends with the directives: the RAF player's dialog, no clock step.
  EXPECT_EQ(dialog_times, std::vector<SLong>{23420});
  EXPECT_EQ(clock_moves, 0);
}

TEST_F(CampaignClockTest, Rate300MakesFifteenStepsATick) {
  StartDay();
  Campaign::SetField(cf::CLOCK_RATE, 300);
  CampaignClockTick();  // from a budget of 0: 300 .. 0 is sixteen steps, leaving -20
  EXPECT_EQ(clock_moves, 16);
  EXPECT_EQ(Campaign::Field(cf::CLOCK_BUDGET), -20);
  clock_moves = 0;
  const SLong before = Campaign::Field(cf::TIME_OF_DAY);
  // The 20 still owed from the last tick makes the budget -20 + 300 = 280, and 280 down to 0 in
  // twenties is fifteen steps, ending at -20 again. From here on the rate gives a steady 300 of
  // clock time per tick.
  CampaignClockTick();
  EXPECT_EQ(clock_moves, 15);
  EXPECT_EQ(Campaign::Field(cf::TIME_OF_DAY), before + 15 * 20);
  EXPECT_EQ(Campaign::Field(cf::CLOCK_BUDGET), -20);
}

TEST_F(CampaignClockTest, APeriodEndMetMidTickRunsOnceAfterTheSteps) {
  StartDay();
  dialog_times.clear();
  // Fifteen steps take the time from 39500 to 39800, and the sixth, to 39620, is the first past
  // 39600. The dialog time of 39800 shows that the period end waited for the remaining steps,
  // while the period start is the boundary itself and not the time reached.
  SetClock(39500, -20, 300);
  CampaignClockTick();
  EXPECT_EQ(Campaign::Field(cf::TIME_OF_DAY), 39500 + 15 * 20);
  EXPECT_EQ(dialog_times, std::vector<SLong>{39500 + 15 * 20});
  EXPECT_EQ(Campaign::Field(cf::PERIOD_START), 39600);
  // The second period end likewise.
  dialog_times.clear();
  SetClock(57400, -20, 300);
  CampaignClockTick();
  EXPECT_EQ(dialog_times.size(), 1u);
  EXPECT_EQ(Campaign::Field(cf::PERIOD_START), 57600);
}

TEST_F(CampaignClockTest, ThePeriodEndIsDueOnlyPast39600) {
  StartDay();
  SetClock(23420, 0, 20);
  // From 23420, 809 steps of 20 add 16180 and land exactly on 39600. Setting the budget back to 0
  // before each call limits that call to one step.
  for (int i = 0; i < 809; ++i) {
    Campaign::SetField(cf::CLOCK_BUDGET, 0);
    ASSERT_EQ(CampaignClockStep(), 0) << "step " << i;
  }
  EXPECT_EQ(Campaign::Field(cf::TIME_OF_DAY), 39600);
  Campaign::SetField(cf::CLOCK_BUDGET, 0);
  // The return value of 1 reports that a period end is due; landing on 39600 itself still returned
  // 0.
  EXPECT_EQ(CampaignClockStep(), 1);
  EXPECT_EQ(Campaign::Field(cf::TIME_OF_DAY), 39620);
}

TEST_F(CampaignClockTest, TheDayEndsOnceAndTheNextTickStartsTheNewDay) {
  StartDay();
  const SLong date = Campaign::Field(cf::DATE);
  const SLong sunset = Campaign::Field(cf::SUNSET);
  dialog_times.clear();
  // Fifteen steps, most of them past sunset.
  SetClock(sunset - 40, -20, 300);
  CampaignClockTick();
  EXPECT_EQ(Campaign::Field(cf::DATE), date + 86400);
  EXPECT_EQ(Campaign::Field(cf::TIME_OF_DAY), 23400);
  EXPECT_EQ(day_end_saves, 1);
  EXPECT_LT(Campaign::Field(cf::CLOCK_BUDGET), 0);
  // The day end's period end does not run the directives; the page opened and closed.
  EXPECT_TRUE(dialog_times.empty());
  const auto pages = campaign_calls::RecordedOf(CampaignCall::DAY_END_PAGE);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].a, 1);
  EXPECT_EQ(pages[1].a, 0);
  // One tick is enough to start this day, unlike a new campaign, which needs two.
  CampaignClockTick();
  EXPECT_EQ(Campaign::Field(cf::TIME_OF_DAY), 23420);
  EXPECT_EQ(dialog_times.size(), 1u);
}

TEST_F(CampaignClockTest, TheDayEndFinishesEveryPackageAndClearsTheList) {
  StartDay();
  Package& p = Campaign_Packages.pack[3];
  p.duty = 12;
  p.status = 15;
  // Every unit has all the pilots it wants: none joins to use up the new pilots' skill.
  for (Squadron& s : Node_Data.squadrons) s.pilots = 60;
  Campaign::SetField(cf::NEW_PILOT_SKILL, 80);
  Node_Data.EndOfDay();
  // Package 3 was given status 15 above, so a status of 0 shows that the day end cleared it.
  EXPECT_EQ(Campaign_Packages.pack[3].status, 0);
  // With no pilot joining to draw on it, the skill value goes from 80 to 110.
  EXPECT_EQ(Campaign::Field(cf::NEW_PILOT_SKILL), 110);
}

// A squad still out at nightfall: what it lost is booked against its unit before the unit is
// freed.
TEST_F(CampaignClockTest, TheDayEndBooksTheLossesOfSquadsStillOut) {
  StartDay();
  Squadron& unit = *Node_Data[80];
  // The counters are kept per aircraft type, so the unit's type must be found first; a negative
  // index would mean there is no counter to read.
  const int type = WarStats::IndexOfType(unit.aircraftType);
  ASSERT_GE(type, 0);
  // The counters are read before the day end so that the checks below measure the change and don't
  // depend on their starting values.
  const SLong lost = WarStats::Counter(type, war_stats::LOST);
  const SLong damaged = WarStats::Counter(type, war_stats::DAMAGED);
  Package& p = Campaign_Packages.pack[2];
  p.duty = 1;
  p.status = 15;
  PackageSquad* q = p.squads.Add(0x1201);
  ASSERT_NE(q, nullptr);
  q->squadNum = 80;
  q->status = 15;
  // Read as hex digits, the low part 06 is the number of aircraft, the next digit 2 those out of
  // the fight and the top digit 2 those damaged.
  q->aircraft = 0x2206;  // six aircraft: two out of the fight, two damaged
  unit.status = 23;
  Node_Data.EndOfDay();
  EXPECT_EQ(WarStats::Counter(type, war_stats::LOST), lost + 2);
  EXPECT_EQ(WarStats::Counter(type, war_stats::DAMAGED), damaged + 2);
  EXPECT_NE(unit.status, 23);
  EXPECT_EQ(Campaign_Packages.pack[2].status, 0);
}

TEST_F(CampaignClockTest, AStepInsideAStepIsRefused) {
  StartDay();
  CampaignClockServices services;
  services.mapMoveTick = [] {
    ++clock_moves;
    // Without the refusal this call would enter the callback again and recurse; with it the outer
    // step finishes normally, giving one move and a time of 30020.
    inner_step_result = CampaignClockStep();
  };
  SetCampaignClockServices(services);
  SetClock(30000, 0, 20);
  EXPECT_EQ(CampaignClockStep(), 0);
  EXPECT_EQ(inner_step_result, 0);
  EXPECT_EQ(clock_moves, 1);
  EXPECT_EQ(Campaign::Field(cf::TIME_OF_DAY), 30020);
}

TEST_F(CampaignClockTest, TheQuickSaveCountsDownAndRestartsAtThreeIntervals) {
  StartDay();
  Game_Settings.SetInt32(GAME_SETTINGS_QUICKSAVE_INTERVAL, 2);
  Game_Settings.SetInt32(GAME_SETTINGS_QUICKSAVE_COUNT, 2);
  // The two steps take the count from 2 to 0, which makes one quick save and restarts the count at
  // 3 * 2 = 6.
  SetClock(30000, 20, 20);  // two steps
  CampaignClockStep();
  EXPECT_EQ(campaign_calls::RecordedOf(CampaignCall::QUICK_SAVE).size(), 1u);
  EXPECT_EQ(Game_Settings.Int32(GAME_SETTINGS_QUICKSAVE_COUNT), 6);
}

// ---- The day's processing ----

TEST_F(CampaignClockTest, AnAirfieldOutOfActionGroundsItsSquadronsUntilRepaired) {
  Squadron& s = *Node_Data[70];
  ItemInfoRecord* field = Node_Data.ItemInfo(s.airfield);
  ASSERT_NE(field, nullptr);
  s.status = 2;
  field->damage = 95;
  Node_Data.AirfieldOutRule(false);
  EXPECT_EQ(s.status, Squadron::STATUS_GROUNDED);
  EXPECT_EQ(s.groundedMark, 0x0FFF);
  // Second damage alone also closes it; a released squadron stays released.
  field->damage = 0;
  field->SetByteAt(101, 90);
  Squadron& released = *Node_Data[72];
  released.airfield = s.airfield;
  released.status = 0;
  Node_Data.AirfieldOutRule(false);
  EXPECT_EQ(s.status, Squadron::STATUS_GROUNDED);
  EXPECT_EQ(released.status, 0);
  field->SetByteAt(101, 10);
  Node_Data.AirfieldOutRule(false);
  // The repair gives the squadron back the status of 2 it had before it was grounded.
  EXPECT_EQ(s.status, 2);
  EXPECT_EQ(s.groundedMark, 0x0FFF);  // the period form keeps the mark
  Node_Data.AirfieldOutRule(true);
  EXPECT_EQ(s.groundedMark, 0);
}

// Calls the period end directly, without ticking the clock. The move order is carried out by
// copying its airfield to the squadron and is then reset to 0, so it can't be carried out twice.
TEST_F(CampaignClockTest, APeriodEndMovesASquadronToItsNewAirfield) {
  Squadron& s = *Node_Data[66];
  s.moveToUID = Squadron::REST_AIRFIELD;
  Campaign::SetField(cf::TIME_OF_DAY, 39620);
  Node_Data.PeriodEnd(false);
  EXPECT_EQ(s.airfield, Squadron::REST_AIRFIELD);
  EXPECT_EQ(s.moveToUID, 0);
  bool told = false;
  // Other messages may have been recorded too, so the list is searched for the one with this
  // number and squadron 66.
  for (const CampaignCall& c : campaign_calls::RecordedOf(CampaignCall::INTEL_MESSAGE)) {
    told = told || (c.a == 0x4005C && c.c == 66);
  }
  EXPECT_TRUE(told);
  EXPECT_EQ(Campaign::Field(cf::PERIOD_START), 39600);
}

TEST_F(CampaignClockTest, GruppenAwayComeBackOnePeriodAtATime) {
  struct {
    SLong unit;
    UByte before, after;
    bool told;
  } const cases[] = {
      {161, 2, 1, false}, {162, 1, 0, true}, {163, 0xFF, 0, false}, {164, 100, 100, false}};
  for (const auto& c : cases) Node_Data[c.unit]->notArrived = c.before;
  Campaign::SetField(cf::TIME_OF_DAY, 39620);
  Node_Data.PeriodEnd(false);
  for (const auto& c : cases) {
    EXPECT_EQ(Node_Data[c.unit]->notArrived, c.after) << c.unit;
    bool told = false;
    for (const CampaignCall& m : campaign_calls::RecordedOf(CampaignCall::INTEL_MESSAGE)) {
      told = told || (m.a == 0x300DA && m.c == c.unit);
    }
    EXPECT_EQ(told, c.told) << c.unit;
  }
}

// One day's outcome for the convoy counter: its value before, whether the raid succeeded, and the
// value expected afterwards.
struct SuccessCase {
  const char* name;
  SWord before;
  bool success;
  SWord after;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of the raw bytes, so it must stay in the same namespace as SuccessCase.
void PrintTo(const SuccessCase& c, std::ostream* os) {
  *os << c.name;
}

class SuccessCounterTest : public CampaignClockTest,
                           public ::testing::WithParamInterface<SuccessCase> {};

// A raid on a marked target that was hit (damage above 5 with its bit 0) and met no fighters.
TEST_P(SuccessCounterTest, CountsTheDaysSuccesses) {
  const SuccessCase& c = GetParam();
  const UWord target = 0x3005;
  ItemInfoRecord* node = Node_Data.ItemInfo(target);
  ASSERT_NE(node, nullptr);
  node->flags |= 0x01000000u;
  // 31 is above 5 and has bit 0 set, so it counts as a hit; 0 meets neither condition.
  node->damage = c.success ? 31 : 0;
  Package& p = Campaign_Packages.pack[0];
  p.duty = 12;
  p.status = 23;
  p.targets[0].uid = target;
  // The counter is signed but its field is an unsigned 16-bit word, so -4 is stored as 0xFFFC and
  // the check below casts it back.
  Campaign::SetField16(cf::SUCCESS_CONVOYS, static_cast<UWord>(c.before));
  Node_Data.CountSuccesses();
  EXPECT_EQ(static_cast<SWord>(Campaign::Field16(cf::SUCCESS_CONVOYS)), c.after);
  // Counting clears bit 0, so the same damage no longer meets the condition for a hit.
  EXPECT_EQ(node->damage & 1, 0);
}
// A day without success lowers 0 and 1 by one but raises -4 to -3, while a success adds one to 0
// and two to -3.
INSTANTIATE_TEST_SUITE_P(Days, SuccessCounterTest,
                         ::testing::Values(SuccessCase{"zero_none", 0, false, -1},
                                           SuccessCase{"one_none", 1, false, 0},
                                           SuccessCase{"minus_four_none", -4, false, -3},
                                           SuccessCase{"zero_success", 0, true, 1},
                                           SuccessCase{"minus_three_success", -3, true, -1}),
                         [](const ::testing::TestParamInfo<SuccessCase>& i) {
                           // The names become part of the test names, so they must be unique and
                           // use just letters, digits and underscores.
                           return std::string(i.param.name);
                         });

TEST_F(CampaignClockTest, AnOpposedRaidIsNoSuccess) {
  const UWord target = 0x3005;
  ItemInfoRecord* node = Node_Data.ItemInfo(target);
  ASSERT_NE(node, nullptr);
  node->flags |= 0x01000000u;
  node->damage = 31;
  Package& p = Campaign_Packages.pack[0];
  p.duty = 12;
  p.status = 23;
  p.targets[0].uid = target;
  PackageSquad* q = p.squads.Add(0x1201);
  ASSERT_NE(q, nullptr);
  // The raid is otherwise the same as a successful one, so this single loss is what turns the
  // result from a success into -1, as on a day with no hit.
  q->aircraft = 0x0103;  // one aircraft out of the fight
  Node_Data.CountSuccesses();
  EXPECT_EQ(static_cast<SWord>(Campaign::Field16(cf::SUCCESS_CONVOYS)), -1);
}

}  // namespace
