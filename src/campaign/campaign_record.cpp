// The campaign record: its start templates, initialisation, clock and the weather of the day.

#include <algorithm>
#include <cstring>

#include "campaign/campaign.h"
#include "campaign/campaign_calls.h"
#include "campaign/campaign_ui_hooks.h"
#include "campaign/damage_repair.h"
#include "campaign/directives.h"
#include "campaign/game_settings.h"
#include "campaign/node_data.h"
#include "campaign/packages.h"
#include "campaign/unit_strength.h"
#include "campaign/war_stats.h"
#include "core/math_lib.h"
#include "flight/weather.h"
#include "landscape/weather_model.h"

// The record is kept as raw bytes and its fields are reached by offset through Field and SetField,
// so the templates can be copied straight in.
std::array<UByte, CAMPAIGN_RECORD_SIZE> Campaign::Record{};

namespace {
namespace cf = campaign_field;

// The one weather object of the campaign: NewDay refills it, SyncClock makes it the current
// weather, and FlightWeather hands out a reference to it.
Weather campaign_weather;

// Low and high temperatures in degrees Celsius by month, January first.
constexpr std::array<int, 12> kLowC = {-10, -10, -5, 0, 2, 8, 10, 10, 8, 6, 0, -6};
constexpr std::array<int, 12> kHighC = {3, 5, 8, 12, 20, 25, 25, 25, 23, 15, 10, 5};

// Built byte by byte, so neither the alignment of the offset nor the byte order of the machine
// matters.
ULong GetLE32(const UByte* p) {
  return static_cast<ULong>(p[0]) | static_cast<ULong>(p[1]) << 8 | static_cast<ULong>(p[2]) << 16 |
         static_cast<ULong>(p[3]) << 24;
}

bool IsLeap(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}
}  // namespace

// Counts seconds from 1 January 1901. The month comes back from 0 and the day from 1: 2678400
// seconds are 31 days, which gives day 1 of month 1, the first of February.
void SplitCampaignDate(ULong seconds, int& day, int& month, int& year) {
  ULong days = seconds / 86400u;
  year = 1901;
  while (days >= (IsLeap(year) ? 366u : 365u)) {
    days -= IsLeap(year) ? 366u : 365u;
    ++year;
  }
  static constexpr std::array<int, 12> lengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  month = 0;
  // Stops at December without testing its length, because fewer days than a full year are left by
  // then.
  for (; month < 11; ++month) {
    const ULong len = static_cast<ULong>(lengths[static_cast<std::size_t>(month)] +
                                         (month == 1 && IsLeap(year) ? 1 : 0));
    if (days < len) break;
    days -= len;
  }
  day = static_cast<int>(days) + 1;
}

// An offset that does not leave room for four bytes reads as 0, and SetField ignores a write
// there.
SLong Campaign::Field(int offset) {
  if (offset < 0 || offset + 4 > CAMPAIGN_RECORD_SIZE) return 0;
  return static_cast<SLong>(GetLE32(&Record[static_cast<std::size_t>(offset)]));
}

void Campaign::SetField(int offset, SLong value) {
  if (offset < 0 || offset + 4 > CAMPAIGN_RECORD_SIZE) return;
  const ULong v = static_cast<ULong>(value);
  for (std::size_t i = 0; i < 4; ++i) {
    Record[static_cast<std::size_t>(offset) + i] = static_cast<UByte>(v >> (8 * i));
  }
}

UWord Campaign::Field16(int offset) {
  if (offset < 0 || offset + 2 > CAMPAIGN_RECORD_SIZE) return 0;
  const std::size_t o = static_cast<std::size_t>(offset);
  return static_cast<UWord>(Record[o] | Record[o + 1] << 8);
}

void Campaign::SetField16(int offset, UWord value) {
  if (offset < 0 || offset + 2 > CAMPAIGN_RECORD_SIZE) return;
  const std::size_t o = static_cast<std::size_t>(offset);
  Record[o] = static_cast<UByte>(value);
  Record[o + 1] = static_cast<UByte>(value >> 8);
}

// The float's bits are stored in an ordinary 32-bit field; copying them with memcpy avoids reading
// one type through a pointer to another.
float MapWeather::Get(int offset) {
  const ULong bits = static_cast<ULong>(Campaign::Field(cf::MAP_WEATHER + offset));
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

void MapWeather::Set(int offset, float value) {
  ULong bits;
  std::memcpy(&bits, &value, sizeof bits);
  Campaign::SetField(cf::MAP_WEATHER + offset, static_cast<SLong>(bits));
}

// Makes the weather for the record's date and time, then the sunrise and sunset that the clock
// steps go by. It runs at initialisation, at the day start and at period ends, so the date and
// time must be set before the call.
void MapWeather::NewDay() {
  int day, month, year;
  SplitCampaignDate(static_cast<ULong>(Campaign::Field(cf::DATE)), day, month, year);
  const std::size_t m = static_cast<std::size_t>(month);
  const SLong t = Campaign::Field(cf::TIME_OF_DAY);
  // Seconds away from noon. At noon the temperature reaches the month's high; at 23400 in July it
  // gains 23400 * 15 / 43200, or 8.125 degrees, over the low of 10.
  const SLong d = t > 43200 ? t - 43200 : 43200 - t;
  const float low = static_cast<float>(kLowC[m]);
  const float high = static_cast<float>(kHighC[m]);
  float temperature = static_cast<float>(43200 - d) * (high - low) / 43200.0f;
  float offset = Get(TEMP_OFFSET);
  if (!(offset >= -10.0f && offset <= 10.0f)) offset = 0.0f;  // a damaged record's NaN too
  // The offset is carried in the record from call to call, so the temperature drifts in small
  // steps within 10 degrees either way.
  offset += static_cast<float>(Math_Lib.rnd(7) - 3);
  offset = std::clamp(offset, -10.0f, 10.0f);
  Set(TEMP_OFFSET, offset);
  temperature += 273.0f + offset + low;
  Set(TEMPERATURE, temperature);
  const int fromJuly = month - 6;
  // May to September lie within two months of July and take the first form, where a warm offset
  // raises the pressure; in the other months it lowers it.
  Set(PRESSURE, (fromJuly < 0 ? -fromJuly : fromJuly) < 3 ? 1001.0f + offset : 999.0f - offset);
  Set(CLOUD_TOP, 975360.0f);
  Set(CLOUD_BASE, 121920.0f);
  const SLong dayIndex =
      (Campaign::Field(cf::DATE) - static_cast<SLong>(Campaign::kFirstDay)) / 86400;
  campaign_calls::Record(CampaignCall::WEATHER_DAILY, dayIndex, Campaign::DayPeriod());
  // The 3D weather's zones of the day and period (a day outside its table keeps the last).
  WeatherClass::SetCampaignDay(static_cast<int>(dayIndex), Campaign::DayPeriod());
  ToWeather(campaign_weather);
  // The month counts from 0 here, hence the added 1.
  campaign_weather.GenerateWinds(month + 1);
  SLong dawn = 0, dusk = 0;
  campaign_weather.GetSunTimes(51.0f, static_cast<ULong>(Campaign::Field(cf::DATE)), dawn, dusk);
  Campaign::SetField(cf::SUNRISE, dawn);
  Campaign::SetField(cf::SUNSET, dusk);
  Campaign::SyncClock();
}

void MapWeather::ToWeather(Weather& weather) {
  weather.seaLevelTemperature = Get(TEMPERATURE);
  weather.seaLevelPressure = Get(PRESSURE);
  const float top = Get(CLOUD_TOP), base = Get(CLOUD_BASE);
  // With a top of 975360 and a base of 121920 the layer is centred on 548640 and is 853440 thick.
  weather.cloudLayerCentre = (top + base) / 2.0f;
  weather.cloudLayerThickness = top - base;
  // Comes last because density follows from the temperature and pressure set above.
  weather.UpdateSeaLevelDensity();
}

Weather& Campaign::FlightWeather() {
  return campaign_weather;
}

// Checks a template before a byte of it is used. The length test comes first, since the later
// reads go to fixed offsets in the header.
bool Campaign::ValidTemplate(const std::vector<UByte>& tpl) {
  if (tpl.size() < CAMPAIGN_TEMPLATE_HEADER_SIZE || tpl.size() > CAMPAIGN_TEMPLATE_FULL_SIZE) {
    return false;
  }
  // The first four bytes hold the template's own size, so a file cut short or with bytes added is
  // refused.
  if (GetLE32(tpl.data()) != tpl.size()) return false;
  for (int f : {cf::TIME_OF_DAY, cf::PERIOD_START, cf::SUNRISE, cf::SUNSET}) {
    // The value is read as unsigned, so a negative time fails this test as well.
    if (GetLE32(tpl.data() + f) >= 86400u) return false;
  }
  if (GetLE32(tpl.data() + cf::DATE) < kFirstDay) return false;
  // The title and name texts end inside their fields.
  const auto ended = [&](int at, int len) {
    return std::memchr(tpl.data() + at, 0, static_cast<std::size_t>(len)) != nullptr;
  };
  return ended(cf::TITLE, 32) && ended(cf::COMMANDER_NAME, 21);
}

// Both templates are checked before the record is touched, so a refusal leaves the running
// campaign as it was. The chosen template covers the start of the record and the full one supplies
// the bytes beyond its end.
bool Campaign::InitFromTemplate(const std::vector<UByte>& tpl, const std::vector<UByte>& full) {
  if (!ValidTemplate(tpl) || !ValidTemplate(full) || full.size() != CAMPAIGN_TEMPLATE_FULL_SIZE) {
    return false;
  }
  Record.fill(0);
  std::copy(tpl.begin(), tpl.end(), Record.begin());
  std::copy(full.begin() + static_cast<std::ptrdiff_t>(tpl.size()), full.end(),
            Record.begin() + static_cast<std::ptrdiff_t>(tpl.size()));
  // The copied size was the template's; from here on it is the record's.
  SetField(cf::SIZE, CAMPAIGN_RECORD_SIZE);
  Initialise();
  return true;
}

void Campaign::Initialise() {
  campaign_calls::Record(CampaignCall::DISCARD_DIARY);
  // The commander's name from the player's name.
  char* name = reinterpret_cast<char*>(&Record[cf::COMMANDER_NAME]);
  std::memset(name, 0, 21);
  const char* player = Game_Settings.PlayerName();
  // Copies at most 20 of the 21 bytes cleared above, so the name keeps its closing zero.
  std::memcpy(name, player, strnlen(player, 20));
  const SLong side = GetCampaignUiHooks().playerSide();
  Campaign_Packages.state.PlayerSide = side == 2 ? 2 : 1;
  Campaign_Packages.state.RAFCommanded = side == 2 ? 0 : 1;
  Campaign_Packages.state.LWCommanded = side == 2 ? 1 : 0;
  LoadNodeTableCache();
  static constexpr std::array<SLong, 6> rates = {0, 1, 300, 40, 20, 1};
  for (std::size_t i = 0; i < rates.size(); ++i) {
    SetField(cf::CLOCK_RATES + static_cast<int>(4 * i), rates[i]);
  }
  SetField(cf::CLOCK_LEVEL, 4);
  // Level 4 is a rate of 20, one clock step a tick once the clock is running.
  SetField(cf::CLOCK_RATE, rates[4]);
  // Needs the squadrons from LoadNodeTableCache. RAF units count up to number 116, the others when
  // they have already arrived.
  for (const Squadron& s : Node_Data.squadrons) {
    if (s.number == 0) continue;
    if (s.IsRAF() ? s.number <= 116 : s.notArrived == 0) {
      WarStats::Add(s.aircraftType, war_stats::INITIAL, s.serviceable);
    }
  }
  SetField16(cf::ALERTS_A, 0);
  SetField16(cf::ALERTS_C, 0);
  // Sets four bits and keeps the rest as the template had them, while the other two alert fields
  // are cleared.
  SetField16(cf::ALERTS_B, static_cast<UWord>(Field16(cf::ALERTS_B) | 0xF0));
  SetField(cf::ALERT_FILTER, 4);
  campaign_calls::Record(CampaignCall::CLEAR_BLOCK_LIST);
  World_Damage.Clear();
  production::ResetTable();
  Campaign_Packages.ClearAll();
  campaign_calls::Record(CampaignCall::LOAD_LW_PRESET, Field(cf::LW_STRATEGY_STATE));
  LoadLWPreset(Field(cf::LW_STRATEGY_STATE));
  GetCampaignUiHooks().loadRAFPreset(Field(cf::RAF_STRATEGY_STATE));
  const bool raf = side != 2;
  for (int bit : {29, 30, 27}) Game_Settings.SetMapFilter(bit, raf);
  for (int bit : {32, 31}) Game_Settings.SetMapFilter(bit, !raf);
  for (int bit : {28, 33, 34}) Game_Settings.SetMapFilter(bit, true);
  MapWeather::NewDay();
  SetField16(cf::PLAYER_UID2, 0);
  SetField16(cf::PLAYER_UID1, 0);
  SyncClock();
}

// Moves the date alone; the time of day and the weather stay as they are.
void Campaign::NextDay() {
  SetField(cf::DATE, Field(cf::DATE) + 86400);
  SyncClock();
}

// A time of exactly 39600 already belongs to period 1, although the clock reports the period end
// with the step after it.
int Campaign::DayPeriod() {
  const SLong t = Field(cf::TIME_OF_DAY);
  return t < 39600 ? 0 : t < 57600 ? 1 : 2;
}

SLong Campaign::RecordDay() {
  return (Field(cf::DATE) - Field(cf::CAMPAIGN_START)) / 86400;
}

// Copies the clock fields from the record to the variables that other code reads. Call it after
// changing one of these fields, or those readers keep the old value.
void Campaign::SyncClock() {
  Date = static_cast<ULong>(Field(cf::DATE));
  CurrentTime = Field(cf::TIME_OF_DAY);
  Sunrise = Field(cf::SUNRISE);
  Sunset = Field(cf::SUNSET);
  SetCurrentWeather(&campaign_weather);
}
