// The war statistics in the campaign record: counters by type and kind, the balance that never
// goes negative, the day roll-over with its marks and decaying losses, and types out of range.

#include "campaign/war_stats.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "campaign/campaign.h"
#include "support/temp_folder.h"
#include "world/vehicle_manager.h"

namespace {
namespace ws = war_stats;
namespace cf = campaign_field;

std::array<UByte, ws::BYTES> StatsBytes() {
  std::array<UByte, ws::BYTES> out{};
  for (int i = 0; i < ws::BYTES; ++i) {
    out[static_cast<std::size_t>(i)] =
        Campaign::Record[static_cast<std::size_t>(cf::WAR_STATS + i)];
  }
  return out;
}

TEST(WarStatsTest, CountersLieInTheCampaignRecordByTypeAndKind) {
  EXPECT_EQ(WarStats::Add(0, ws::INITIAL, 20, true), 20);
  EXPECT_EQ(WarStats::Add(7, ws::DELIVERED, 3, true), 3);
  EXPECT_EQ(WarStats::Add(12, ws::DAY_IN_REPAIR_AFTER, 9, true), 9);
  // RAF types from byte 0, the Luftwaffe's from 156, 13 counters of 16 bits each.
  EXPECT_EQ(Campaign::Field16(cf::WAR_STATS + 2 * ws::INITIAL), 20);
  EXPECT_EQ(Campaign::Field16(cf::WAR_STATS + 156 + 2 * (13 * 1 + ws::DELIVERED)), 3);
  EXPECT_EQ(Campaign::Field16(cf::WAR_STATS + 156 + 2 * (13 * 6 + 12)), 9);
  EXPECT_EQ(WarStats::Balance(0), 20);
  EXPECT_EQ(WarStats::Balance(7), 3);
  // Nothing past the block.
  EXPECT_EQ(Campaign::Record[cf::WAR_STATS + ws::BYTES], 0);
}

TEST(WarStatsTest, AddingNothingOrOutsideTheTablesChangesNothing) {
  WarStats::Add(2, ws::INITIAL, 10, true);
  WarStats::Add(2, ws::LOST, 4, true);
  const auto before = StatsBytes();
  struct Case {
    SLong type;
    int kind;
    SLong count;
  };
  for (const Case c : {Case{2, ws::LOST, 0}, Case{2, ws::DAMAGED, 0}, Case{13, ws::LOST, 5},
                       Case{-1, ws::INITIAL, 5}, Case{2, 13, 5}, Case{2, -1, 5}}) {
    EXPECT_EQ(WarStats::Add(c.type, c.kind, c.count, true), 0)
        << c.type << " " << c.kind << " " << c.count;
  }
  EXPECT_EQ(StatsBytes(), before);
  EXPECT_EQ(WarStats::Counter(13, ws::LOST), 0);
  EXPECT_EQ(WarStats::Counter(2, 13), 0);
}

TEST(WarStatsTest, ALossCountsTodayInTheDecayingValueAndInAll) {
  WarStats::Add(1, ws::INITIAL, 12, true);
  WarStats::Add(1, ws::DELIVERED, 2, true);
  EXPECT_EQ(WarStats::Add(1, ws::LOST, 3, true), 3);
  EXPECT_EQ(WarStats::Counter(1, ws::LOST_ALL), 3);
  EXPECT_EQ(WarStats::LossesToday(1), 3);
  EXPECT_EQ(WarStats::LossesToday(2), 0);
  EXPECT_FLOAT_EQ(WarStats::LossFloatByIndex(1, 1), 3.0f);
  // Deliveries minus losses of the day for the first two RAF types.
  EXPECT_EQ(WarStats::DayBalance(1), -1);
  EXPECT_EQ(WarStats::Balance(1), 11);

  WarStats::Add(9, ws::LOST, 4, true);
  EXPECT_EQ(WarStats::LossesToday(2), 4);
  EXPECT_FLOAT_EQ(WarStats::LossFloatByIndex(3, 2), 4.0f);
  EXPECT_EQ(WarStats::DayBalance(1), -1);
}

TEST(WarStatsTest, ALossBeyondTheBalanceRaisesTheRepairedCount) {
  WarStats::Add(4, ws::INITIAL, 5, true);
  WarStats::Add(4, ws::DAMAGED, 3, true);
  EXPECT_EQ(WarStats::Counter(4, ws::REPAIRED), 0);
  WarStats::Add(4, ws::LOST, 6, true);
  // 5 - 3 - 6 = -4: four more counted repaired, the balance at 0.
  EXPECT_EQ(WarStats::Counter(4, ws::REPAIRED), 4);
  EXPECT_EQ(WarStats::Balance(4), 0);
  WarStats::Add(4, ws::DAMAGED, 2, true);
  EXPECT_EQ(WarStats::Counter(4, ws::REPAIRED), 6);
  EXPECT_EQ(WarStats::Balance(4), 0);
}

TEST(WarStatsTest, TheDayRollOverRaisesMarksCountsBadDaysAndDecays) {
  WarStats::Add(0, ws::INITIAL, 200, true);
  WarStats::Add(0, ws::LOST, 7, true);
  WarStats::Add(1, ws::DELIVERED, 2, true);
  WarStats::Add(8, ws::LOST, 100, true);
  WarStats::DayRollOver();
  EXPECT_EQ(WarStats::LossMark(1), 12);
  EXPECT_EQ(WarStats::LossMark(2), 105);
  EXPECT_EQ(WarStats::LossesToday(1), 0);
  EXPECT_EQ(WarStats::LossesToday(2), 0);
  EXPECT_EQ(WarStats::NegativeDays(0), 1);
  EXPECT_EQ(WarStats::NegativeDays(1), 0);
  EXPECT_EQ(WarStats::DayBalance(0), 0);
  EXPECT_EQ(WarStats::DayBalance(1), 0);

  // Fewer losses than the mark leave it; nine more quiet days bring 100 to about 34.87.
  WarStats::Add(0, ws::LOST, 3, true);
  for (int day = 0; day < 9; ++day) WarStats::DayRollOver();
  EXPECT_EQ(WarStats::LossMark(1), 12);
  EXPECT_NEAR(WarStats::LossFloatByIndex(2, 2), 100 * std::pow(0.9, 10), 0.01);
  EXPECT_NEAR(WarStats::LossFloatByIndex(2, 2), 34.87, 0.01);
  EXPECT_EQ(WarStats::NegativeDays(0), 2);
}

TEST(WarStatsTest, ServiceableAircraftReconcileTheCounters) {
  // No starting strength yet: it becomes what is counted.
  WarStats::SetServiceable(3, 14, true);
  EXPECT_EQ(WarStats::Counter(3, ws::INITIAL), 14);
  // Fewer than the balance: deliveries go first, then the starting strength.
  WarStats::Add(3, ws::DELIVERED, 5, true);
  WarStats::SetServiceable(3, 16, true);
  EXPECT_EQ(WarStats::Counter(3, ws::DELIVERED), 2);
  EXPECT_EQ(WarStats::Counter(3, ws::INITIAL), 14);
  WarStats::SetServiceable(3, 10, true);
  EXPECT_EQ(WarStats::Counter(3, ws::DELIVERED), 0);
  EXPECT_EQ(WarStats::Counter(3, ws::INITIAL), 10);
  EXPECT_EQ(WarStats::Balance(3), 10);
}

TEST(WarStatsTest, ResultsAndVehicleTypesFindTheirCounters) {
  testsupport::TempFolder folder{"zv_war_stats"};
  Vehicle_Manager.BuildDefaultVehicleTypes(folder.path());
  const SLong he111 = Vehicle_Manager.FindVehicleType("He111");
  ASSERT_GE(he111, 0);
  EXPECT_EQ(WarStats::IndexOfType(he111), 11);
  // Ground types and unknown indexes have no counters.
  EXPECT_EQ(WarStats::IndexOfType(Vehicle_Manager.FindVehicleType("Truck")), -1);
  EXPECT_EQ(WarStats::IndexOfType(99), -1);
  struct Case {
    int result;
    int kind;
  };
  for (const Case c : {Case{0, ws::KILLS_A}, Case{6, ws::KILLS_A}, Case{1, ws::KILLS_B},
                       Case{7, ws::KILLS_B}, Case{2, ws::KILLS_C}, Case{5, ws::KILLS_C}}) {
    const int before = WarStats::Counter(11, c.kind);
    WarStats::AddResult(he111, c.result, 2);
    EXPECT_EQ(WarStats::Counter(11, c.kind), before + 2) << "result " << c.result;
  }
  WarStats::Set(he111, ws::TOOK_OFF, 40);
  EXPECT_EQ(WarStats::Counter(11, ws::TOOK_OFF), 40);
  WarStats::Add(he111, ws::LOST, 1);
  EXPECT_FLOAT_EQ(WarStats::LossFloat(he111), 1.0f);
}

}  // namespace
