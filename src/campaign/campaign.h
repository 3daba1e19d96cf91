#pragma once
// The campaign record, as far as the 3D world and the battlefield side of the campaign read it:
// the day's sunrise and sunset, the date and the time of day.

#include <array>
#include <vector>

#include "core/types.h"

struct Weather;

// The campaign record's byte offsets (the campaign file stores the record from byte 12 on).
namespace campaign_field {
constexpr int SIZE = 0;
constexpr int START_FILE = 4;
constexpr int CAMPAIGN_START = 21;
constexpr int PHASE_START = 25;
constexpr int DATE = 29;
constexpr int PHASE_END = 33;
constexpr int TIME_OF_DAY = 37;
constexpr int PERIOD_START = 41;
constexpr int SUNRISE = 45;
constexpr int SUNSET = 49;
constexpr int NEW_PILOT_SKILL = 62;
constexpr int COMMANDER_NAME = 72;  // 21 bytes
constexpr int TITLE = 93;           // 32 bytes
constexpr int LW_STRATEGY_STATE = 125;
constexpr int RAF_STRATEGY_STATE = 129;
constexpr int WAR_STATS = 10876;
constexpr int PLAYER_UID1 = 11316;
constexpr int PLAYER_UID2 = 11318;
constexpr int CLOCK_RATE = 11344;
constexpr int CLOCK_BUDGET = 11348;
constexpr int CLOCK_LEVEL = 11354;
constexpr int CLOCK_RATES = 11358;
constexpr int ALERTS_A = 11384;
constexpr int ALERTS_B = 11386;
constexpr int ALERTS_C = 11388;
constexpr int ALERT_FILTER = 11414;
constexpr int MAP_WEATHER = 11464;  // 95 bytes
constexpr int PLAYER_SHORT_NAME = 11559;
}  // namespace campaign_field

constexpr int CAMPAIGN_RECORD_SIZE = 11590;
constexpr int CAMPAIGN_TEMPLATE_FULL_SIZE = 8150;
constexpr int CAMPAIGN_TEMPLATE_HEADER_SIZE = 141;
constexpr int CAMPAIGN_TEMPLATES = 5;

// The weather of the day, kept in the campaign record at byte 11464: tempOffset (0), temperature
// in kelvin (4), pressure (8), the cloud layer's altitudes in cm (74, 78).
struct MapWeather {
  static constexpr int TEMP_OFFSET = 0;
  static constexpr int TEMPERATURE = 4;
  static constexpr int PRESSURE = 8;
  static constexpr int CLOUD_TOP = 74;
  static constexpr int CLOUD_BASE = 78;
  static float Get(int offset);
  static void Set(int offset, float value);
  // The weather of the day from the date and the time of day; then the sun times.
  static void NewDay();
  // The flight model's weather record as the day's weather gives it.
  static void ToWeather(Weather& weather);
  // The start-of-day weather test: no day is lost to the weather. Clears the outputs given.
  static bool IsDayLost(UByte* out1, UByte* out2) {
    if (out1 != nullptr) *out1 = 0;
    if (out2 != nullptr) *out2 = 0;
    return false;
  }
};

// Day, month (0 January) and year of seconds since 1 January 1901.
void SplitCampaignDate(ULong seconds, int& day, int& month, int& year);

class Campaign {
 public:
  // The record, 11590 bytes once initialised; little-endian fields at the offsets above.
  static std::array<UByte, CAMPAIGN_RECORD_SIZE> Record;
  static SLong Field(int offset);
  static void SetField(int offset, SLong value);
  static UWord Field16(int offset);
  static void SetField16(int offset, UWord value);

  // A start template is sound: its size word is its length, from the 141-byte header to the
  // full campaign's 8150 bytes, its clock within the day and its title ended.
  static bool ValidTemplate(const std::vector<UByte>& tpl);
  // The record from a template, the full campaign's template (0) filling the rest; zeros to the
  // end; then Initialise. False (nothing changed) when either template is not sound or the full
  // one is short.
  static bool InitFromTemplate(const std::vector<UByte>& tpl, const std::vector<UByte>& full);
  static void Initialise();
  static void NextDay();
  // 0 before 11:00, 1 to 16:00, 2 after.
  static int DayPeriod();
  // The clock fields copied out to the values the 3D world reads.
  static void SyncClock();
  // The commander's name (record byte 72).
  static const char* CommanderName() { return reinterpret_cast<const char*>(&Record[72]); }
  // The campaign's weather record, handed to the flight model.
  static Weather& FlightWeather();

  // Seconds of the day; set by the campaign for the day being flown.
  static SLong Sunrise;
  static SLong Sunset;
  // Seconds since 1 January 1901.
  static ULong Date;
  // The campaign's time of day in seconds.
  static SLong CurrentTime;
  // While set, the package loader reads "Package.dat" even when it is given another name.
  static UByte UsePackageDat;
  // The flight options of the game settings ("Flight Model", "Engine Management" ...), one bit
  // each as the flight model numbers them; all clear (novice, automatic) at start.
  static ULong FlightOptions;
  static bool FlightOption(int bit) { return bit >= 0 && bit < 32 && (FlightOptions >> bit) & 1u; }
  static void SetFlightOption(int bit, bool on) {
    if (bit < 0 || bit >= 32) return;
    FlightOptions = on ? FlightOptions | (1u << bit) : FlightOptions & ~(1u << bit);
  }

  // The skill levels of the RAF's and the Luftwaffe's pilots (0 the weakest); a level of 2
  // keeps the whole skill range of the battlefields.
  static SLong SkillLevel[2];

  // The flight the player flies: his squadron (or aircraft type below 64), his place in it
  // (-1: no place, no aircraft is his) and the package that holds it (-1: none, a quick
  // mission). SetPlayerFlight marks it as just set; a 3D load then keeps it as the saved
  // flight, which later loads (a reload, a replay) read while nothing new is set.
  struct PlayerFlightRecord {
    SLong squad = -1;
    SLong pos = -1;
    SLong package = -1;
  };
  static void SetPlayerFlight(const PlayerFlightRecord& flight) {
    NewPlayerFlight = flight;
    PlayerFlightJustSet = true;
  }
  // The saved flight, taken over from a flight just set.
  static const PlayerFlightRecord& PlayerFlight() {
    if (PlayerFlightJustSet) {
      SavedPlayerFlight = NewPlayerFlight;
      PlayerFlightJustSet = false;
    }
    return SavedPlayerFlight;
  }
  static PlayerFlightRecord NewPlayerFlight;
  static PlayerFlightRecord SavedPlayerFlight;
  static bool PlayerFlightJustSet;

  // The first day of the campaign, 10 July 1940, in seconds since 1 January 1901.
  static constexpr ULong kFirstDay = 1247184000u;
  // Days since 10 July 1940 (the first day is 0).
  static SLong Day() { return static_cast<SLong>((Date - kFirstDay) / 86400u); }

  // Days since the record's campaign start.
  static SLong RecordDay();

  // Back to the start-up values (tests).
  static void ResetForTests();
};
