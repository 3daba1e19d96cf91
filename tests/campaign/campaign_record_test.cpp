// The campaign record: templates, initialisation, the day's period and its weather.

#include <gtest/gtest.h>

#include <array>

#include "campaign/campaign.h"
#include "campaign/campaign_calls.h"
#include "campaign/game_settings.h"
#include "campaign/node_data.h"
#include "landscape/weather_model.h"
#include "campaign/war_stats.h"
#include "sample_tables.h"
#include "support/temp_folder.h"
#include "world/vehicle_manager.h"

namespace {
namespace cf = campaign_field;

// Runs the campaign's static state through its calls and reads the results back from the record's
// fields, from the copies kept beside it and from the weather. The fixture points the settings at
// a temporary folder and loads sample tables, then its tests build a record from a short template
// and a full one. The period and weather tests use no fixture: they write the date and time
// straight into the record and then call DayPeriod or MapWeather::NewDay. The record, the map
// weather and the 3D weather's selection are shared by the whole process, so each test sets the
// fields it depends on first.
class CampaignRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_settings::SetSettingsFolder(folder_.path());
    game_settings::SetBuiltInTables(mkdata::SampleTablesBytes());
    Game_Settings.Defaults();
    Game_Settings.SetPlayerName("Wing Co Harrow");
  }
  testsupport::TempFolder folder_{"zv_campaign_record"};
};

TEST_F(CampaignRecordTest, AShortTemplateTakesTheRestFromTheFullOne) {
  const std::vector<UByte> full = mkdata::SampleCampaignTemplate(0);
  const std::vector<UByte> tpl = mkdata::SampleCampaignTemplate(1);
  ASSERT_TRUE(Campaign::InitFromTemplate(tpl, full));
  EXPECT_EQ(Campaign::Field(cf::SIZE), CAMPAIGN_RECORD_SIZE);
  // The header is template 1's, the directive blocks template 0's, the rest zero (the fields
  // Initialise sets aside).
  EXPECT_EQ(Campaign::Field(cf::LW_STRATEGY_STATE), 4);
  EXPECT_EQ(Campaign::Field(cf::RAF_STRATEGY_STATE), 1);
  // Day 33 counted from 10 July 1940 is 12 August.
  EXPECT_EQ(Campaign::Field(cf::PHASE_START), static_cast<SLong>(Campaign::kFirstDay + 33 * 86400));
  // The current Luftwaffe directive is the preset of the start state (4), with its escort
  // positions (roles 18 and 29) added.
  constexpr std::size_t current = 225, preset4 = 653 + 4 * 428, roleSet = 412;
  // Two sources are compared byte by byte: 225 to 652 must match the preset at 653 + 4 * 428 =
  // 2365, and the rest must match the same offset in the full template. The four bytes at 412
  // within the directive are skipped because the role bits are added there.
  for (std::size_t i = CAMPAIGN_TEMPLATE_HEADER_SIZE; i < CAMPAIGN_TEMPLATE_FULL_SIZE; ++i) {
    if (i >= current && i < current + 428) {
      if (i - current >= roleSet && i - current < roleSet + 4) continue;
      ASSERT_EQ(Campaign::Record[i], full[preset4 + i - current]) << "byte " << i;
      continue;
    }
    ASSERT_EQ(Campaign::Record[i], full[i]) << "byte " << i;
  }
  // The word lies at 225 + 412 = 637. 0x200400 has bits 10 and 21 set, which are roles 18 and 29
  // less 8.
  EXPECT_EQ(Campaign::Field(static_cast<int>(current + roleSet)), 0x200400);
  for (std::size_t i = CAMPAIGN_TEMPLATE_FULL_SIZE; i < static_cast<std::size_t>(cf::WAR_STATS);
       ++i) {
    ASSERT_EQ(Campaign::Record[i], 0) << "byte " << i;
  }
  EXPECT_STREQ(Campaign::CommanderName(), "Wing Co Harrow");
}

TEST_F(CampaignRecordTest, InitialiseSetsTheClockAndAlerts) {
  ASSERT_TRUE(Campaign::InitFromTemplate(mkdata::SampleCampaignTemplate(2),
                                         mkdata::SampleCampaignTemplate(0)));
  const SLong rates[6] = {0, 1, 300, 40, 20, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Campaign::Field(cf::CLOCK_RATES + 4 * i), rates[i]);
  EXPECT_EQ(Campaign::Field(cf::CLOCK_LEVEL), 4);
  EXPECT_EQ(Campaign::Field16(cf::ALERTS_B), 0xF0);
  EXPECT_EQ(Campaign::Field(cf::ALERT_FILTER), 4);
  // 23400 seconds after midnight is 06:30. The time and date are held twice, in the record and in
  // CurrentTime and Date, and the two must agree after a start.
  EXPECT_EQ(Campaign::Field(cf::TIME_OF_DAY), 23400);
  EXPECT_EQ(Campaign::CurrentTime, 23400);
  EXPECT_EQ(Campaign::Date, static_cast<ULong>(Campaign::Field(cf::DATE)));
  EXPECT_FLOAT_EQ(MapWeather::Get(MapWeather::CLOUD_TOP), 975360.0f);
  EXPECT_FLOAT_EQ(MapWeather::Get(MapWeather::CLOUD_BASE), 121920.0f);
  // An RAF player's map filters.
  EXPECT_TRUE(Game_Settings.MapFilter(29));
  EXPECT_FALSE(Game_Settings.MapFilter(31));
  EXPECT_TRUE(Game_Settings.MapFilter(34));
  EXPECT_EQ(Node_Data.squadrons.size(), 55u + 72u);
}

// The starting strength of each type is its present units' serviceable aircraft (squadrons up to
// 116, Gruppen that have joined), so that every type's balance starts there.
TEST_F(CampaignRecordTest, InitialiseBooksTheStartingStrengths) {
  Vehicle_Manager.BuildDefaultVehicleTypes(folder_.path());
  ASSERT_TRUE(Campaign::InitFromTemplate(mkdata::SampleCampaignTemplate(1),
                                         mkdata::SampleCampaignTemplate(0)));
  std::array<int, war_stats::TYPES> serviceable{};
  for (const Squadron& s : Node_Data.squadrons) {
    // Number 0 marks an entry that is not counted. A RAF squadron numbered 117 is left out, while
    // a Gruppe counts only when notArrived is 0.
    if (s.number == 0 || !(s.IsRAF() ? s.number <= 116 : s.notArrived == 0)) continue;
    serviceable[static_cast<std::size_t>(s.aircraftType)] += s.serviceable;
  }
  int all = 0;
  for (int t = 0; t < war_stats::TYPES; ++t) {
    EXPECT_EQ(WarStats::Counter(t, war_stats::INITIAL), serviceable[static_cast<std::size_t>(t)])
        << "type " << t;
    EXPECT_EQ(WarStats::Balance(t), serviceable[static_cast<std::size_t>(t)]) << "type " << t;
    all += serviceable[static_cast<std::size_t>(t)];
  }
  // Without this, tables with no serviceable aircraft would pass the loop as zero equal to zero.
  EXPECT_GT(all, 0);
}

TEST_F(CampaignRecordTest, ADamagedTemplateChangesNothing) {
  std::vector<UByte> tpl = mkdata::SampleCampaignTemplate(1);
  const std::vector<UByte> full = mkdata::SampleCampaignTemplate(0);
  // Byte 500 lies inside the current directive (225 to 652), which a successful start overwrites,
  // so the marker survives only if a refused template writes nothing there.
  Campaign::Record[500] = 0x5A;
  std::vector<UByte> wrongSize = tpl;
  // Each copy has one fault, so a refusal can be traced to it. Here the size word at the front no
  // longer matches the data.
  wrongSize[0] = 200;
  std::vector<UByte> clock = tpl;
  // 0xFF in the third byte adds 16711680 seconds, far past the 86400 of a day.
  clock[cf::TIME_OF_DAY + 2] = 0xFF;
  std::vector<UByte> title = tpl;
  // Fills 32 bytes of the title, leaving no terminating zero among them.
  for (int i = 0; i < 32; ++i) title[static_cast<std::size_t>(cf::TITLE + i)] = 'x';
  std::vector<UByte> shortFull = full;
  shortFull.resize(8000);
  // 0x1F40 is 8000, so the size word agrees with the shortened length and the template must be
  // refused for being too short.
  shortFull[0] = 0x40;
  shortFull[1] = 0x1F;
  EXPECT_FALSE(Campaign::InitFromTemplate(wrongSize, full));
  EXPECT_FALSE(Campaign::InitFromTemplate(clock, full));
  EXPECT_FALSE(Campaign::InitFromTemplate(title, full));
  EXPECT_FALSE(Campaign::InitFromTemplate(tpl, shortFull));
  EXPECT_EQ(Campaign::Record[500], 0x5A);
  EXPECT_TRUE(Node_Data.squadrons.empty());
}

struct PeriodCase {
  SLong time;
  int period;
};
class DayPeriodTest : public ::testing::TestWithParam<PeriodCase> {};
TEST_P(DayPeriodTest, FollowsThePeriodStarts) {
  Campaign::SetField(cf::TIME_OF_DAY, GetParam().time);
  EXPECT_EQ(Campaign::DayPeriod(), GetParam().period);
}
// The periods change at 11:00 (39600) and 16:00 (57600). Each start belongs to the new period, and
// the second before it to the old one.
INSTANTIATE_TEST_SUITE_P(Edges, DayPeriodTest,
                         ::testing::Values(PeriodCase{39599, 0}, PeriodCase{39600, 1},
                                           PeriodCase{57599, 1}, PeriodCase{57600, 2},
                                           PeriodCase{23400, 0}));

TEST(MapWeatherTest, TheOffsetStaysWithinTenDegreesOverAThousandDays) {
  Campaign::SetField(cf::DATE, static_cast<SLong>(Campaign::kFirstDay));
  Campaign::SetField(cf::TIME_OF_DAY, 23400);
  float lowest = 0, highest = 0;
  for (int d = 0; d < 1000; ++d) {
    // Each call moves the offset on from the value the last one left, so the limits are checked
    // after every step and not just at the end.
    MapWeather::NewDay();
    const float off = MapWeather::Get(MapWeather::TEMP_OFFSET);
    ASSERT_GE(off, -10.0f);
    ASSERT_LE(off, 10.0f);
    lowest = std::min(lowest, off);
    highest = std::max(highest, off);
    Campaign::NextDay();
  }
  // The walk does move.
  EXPECT_LT(lowest, -3.0f);
  EXPECT_GT(highest, 3.0f);
}

TEST(MapWeatherTest, PressureFollowsTheSeasonAndTemperatureTheMonth) {
  Campaign::SetField(cf::TIME_OF_DAY, 43200);
  // 1 March 1941: the winter rule.
  int day, month, year;
  // The sum is 22 days to 1 August, then whole months, 234 days in all.
  const ULong march = Campaign::kFirstDay + (31 - 9 + 31 + 30 + 31 + 30 + 31 + 31 + 28) * 86400u;
  SplitCampaignDate(march, day, month, year);
  ASSERT_EQ(day, 1);
  // Months count from 0, so 2 is March.
  ASSERT_EQ(month, 2);
  ASSERT_EQ(year, 1941);
  Campaign::SetField(cf::DATE, static_cast<SLong>(march));
  MapWeather::NewDay();
  float off = MapWeather::Get(MapWeather::TEMP_OFFSET);
  // Winter subtracts the offset and summer adds it: an offset of 2 gives 997 here and 1003 in
  // July.
  EXPECT_FLOAT_EQ(MapWeather::Get(MapWeather::PRESSURE), 999.0f - off);
  // Noon in March: the month's high, 8 C.
  EXPECT_FLOAT_EQ(MapWeather::Get(MapWeather::TEMPERATURE), 273.0f + 8.0f + off);
  // 10 July 1940: the summer rule; 06:30 lies between low and high.
  Campaign::SetField(cf::DATE, static_cast<SLong>(Campaign::kFirstDay));
  Campaign::SetField(cf::TIME_OF_DAY, 23400);
  MapWeather::NewDay();
  // NewDay has moved the offset again, so the value read for March no longer applies.
  off = MapWeather::Get(MapWeather::TEMP_OFFSET);
  EXPECT_FLOAT_EQ(MapWeather::Get(MapWeather::PRESSURE), 1001.0f + off);
  // The rise is linear: 23400 * 15 / 43200 = 8.125 degrees above the low of 10, or 291.125 plus
  // the offset.
  EXPECT_FLOAT_EQ(MapWeather::Get(MapWeather::TEMPERATURE),
                  23400.0f * 15.0f / 43200.0f + 273.0f + off + 10.0f);
}

TEST(MapWeatherTest, ADamagedOffsetStartsAgainFromZero) {
  Campaign::SetField(cf::DATE, static_cast<SLong>(Campaign::kFirstDay));
  // A NaN would carry through every later sum, and it fails both comparisons below.
  MapWeather::Set(MapWeather::TEMP_OFFSET, std::numeric_limits<float>::quiet_NaN());
  MapWeather::NewDay();
  const float off = MapWeather::Get(MapWeather::TEMP_OFFSET);
  // One day's step from zero stays within 3 degrees.
  EXPECT_GE(off, -3.0f);
  EXPECT_LE(off, 3.0f);
}

// The day's weather picks the 3D weather's zones of its day and period; a day past the weather's
// table keeps the last choice.
TEST(MapWeatherTest, TheDaySelectsTheWeatherZonesOfItsPeriod) {
  WeatherClass::ResetForTests();
  Campaign::SetField(cf::DATE, static_cast<SLong>(Campaign::kFirstDay + 5 * 86400u));
  Campaign::SetField(cf::TIME_OF_DAY, 43200);
  MapWeather::NewDay();
  EXPECT_TRUE(WeatherClass::ZoneWeather);
  // A day has 15 zones, five for each of three periods. Noon is period 1, so day 5 gives 80, and
  // 16:00 gives 85.
  EXPECT_EQ(WeatherClass::ZoneSelection, 5 * 15 + 1 * 5);
  Campaign::SetField(cf::TIME_OF_DAY, 57600);
  MapWeather::NewDay();
  EXPECT_EQ(WeatherClass::ZoneSelection, 5 * 15 + 2 * 5);
  Campaign::SetField(cf::DATE, static_cast<SLong>(Campaign::kFirstDay + 68 * 86400u));
  MapWeather::NewDay();
  // Day 68 leaves the 85 in place, where the formula would have given 1030.
  EXPECT_EQ(WeatherClass::ZoneSelection, 5 * 15 + 2 * 5);
  // The selection is static and would otherwise carry over into later tests.
  WeatherClass::ResetForTests();
}

}  // namespace
