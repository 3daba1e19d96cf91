/*
 * Loads the campaign tables and templates from the data tree, starts a numbered campaign and
 * prints its first day as text. RunNewCampaign goes through StartNewCampaign and then reads the
 * global Campaign, Node_Data and MapWeather state, so nothing is printed to out unless the start
 * succeeded. LoadTreeTables is a separate path that parses the same table file straight into
 * Node_Data, with no template. A failed load or start puts one message on err and returns false,
 * so callers need not report it again.
 */
#include "new_campaign.h"

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/game_settings.h"
#include "campaign/node_data.h"
#include "campaign/war_stats.h"
#include "core/file_man.h"
#include "platform/os/paths.h"
#include "world/vehicle_manager.h"
#include "sample_tables.h"

namespace simtool {
namespace {

// An empty file still counts as read and gives true with no bytes; judging the content is left to
// the caller. When the file is missing or won't open, out keeps what it held.
bool ReadTreeFile(FileNum n, std::vector<UByte>& out) {
  if (!File_Man.existnumberedfile(n)) return false;
  std::ifstream in(platform::os::ResolveDataPath(File_Man.namenumberedfile(n)), std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

const char* CacheText(game_settings::CacheResult r) {
  switch (r) {
    case game_settings::CacheResult::READ:
      return "read";
    case game_settings::CacheResult::WRITTEN:
      return "written";
    case game_settings::CacheResult::WRITE_FAILED:
      return "could not be written";
    case game_settings::CacheResult::NO_TABLES:
      break;
  }
  // NO_TABLES breaks out of the switch to here, as would a value outside the enum.
  return "not made (no tables)";
}

void PrintClock(std::FILE* out, const char* what, long seconds) {
  // Leftover seconds are dropped, not rounded: 19859 gives 5 hours and 330 % 60 = 30 minutes,
  // printed as 05:30.
  std::fprintf(out, "%s %02ld:%02ld", what, seconds / 3600, seconds / 60 % 60);
}

const char* StatsTypeName(int index) {
  const VehicleInit* t = Vehicle_Manager.FindPlaneBySideStatbin(index, nullptr);
  return t != nullptr ? t->Name().c_str() : "?";
}

}  // namespace

void PrintWarStats(std::FILE* out, bool units) {
  namespace ws = war_stats;
  std::array<long, ws::TYPES> serviceable{};
  for (const Squadron& s : Node_Data.squadrons) {
    // Number 0 is skipped rather than ending the loop, so later entries still count. An RAF
    // squadron is judged by its number alone, whatever its notArrived says; the others need
    // notArrived to be 0.
    if (s.number == 0 || !(s.IsRAF() ? s.number <= 116 : s.notArrived == 0)) continue;
    const int t = WarStats::IndexOfType(s.aircraftType);
    // A negative index cast to size_t would land far outside the array, so such aircraft are left
    // out of the sums.
    if (t >= 0) serviceable[static_cast<std::size_t>(t)] += s.serviceable;
  }
  std::fprintf(out, "war statistics:\n");
  for (int t = 0; t < ws::TYPES; ++t) {
    bool any = false;
    for (int k = 0; k < ws::KINDS; ++k) any = any || WarStats::Counter(t, k) != 0;
    // Only the counters decide this: a type with all of them zero gets no line, even if its units
    // have serviceable aircraft.
    if (!any) continue;
    std::fprintf(out, "  type %2d %-10s", t, StatsTypeName(t));
    if (units) {
      std::fprintf(out, " balance %d, units' serviceable %ld\n", WarStats::Balance(t),
                   serviceable[static_cast<std::size_t>(t)]);
    } else {
      std::fprintf(out, " took off %d, damaged %d, lost %d, balance %d\n",
                   WarStats::Counter(t, ws::TOOK_OFF), WarStats::Counter(t, ws::DAMAGED),
                   WarStats::Counter(t, ws::LOST), WarStats::Balance(t));
    }
  }
}

bool LoadTreeTables(std::FILE* err) {
  std::vector<UByte> tables;
  std::size_t pos = 0;
  if (!ReadTreeFile(mkdata::FIL_NODE_TABLES, tables) || !Node_Data.ReadTables(tables, pos)) {
    std::fprintf(err, "zarvenhold-sim: the data tree's campaign tables are missing or damaged\n");
    return false;
  }
  // Reached only after the whole read succeeded, so a damaged file is never registered.
  Node_Data.RegisterTables();
  return true;
}

bool StartNewCampaign(int n, std::FILE* err) {
  game_settings::LoadSettings();
  std::vector<UByte> tables, tpl, full;
  // Campaign 0's template is read as well as campaign n's, since InitFromTemplate takes both; for
  // n = 0 they are the same file. n isn't range-checked here.
  if (!ReadTreeFile(mkdata::FIL_NODE_TABLES, tables) ||
      !ReadTreeFile(static_cast<FileNum>(mkdata::FIL_CAMPAIGN_TEMPLATE0 + n), tpl) ||
      !ReadTreeFile(mkdata::FIL_CAMPAIGN_TEMPLATE0, full)) {
    std::fprintf(err, "zarvenhold-sim: the data tree lacks campaign %d's template or tables\n", n);
    return false;
  }
  // The bytes are moved out, so tables must not be read below this line.
  game_settings::SetBuiltInTables(std::move(tables));
  if (!Campaign::InitFromTemplate(tpl, full)) {
    std::fprintf(err, "zarvenhold-sim: campaign %d's template is damaged\n", n);
    return false;
  }
  // Only NO_TABLES is fatal. After WRITE_FAILED the campaign still starts, and RunNewCampaign just
  // mentions it in its first line.
  if (game_settings::LastCacheResult() == game_settings::CacheResult::NO_TABLES) {
    std::fprintf(err, "zarvenhold-sim: the data tree's campaign tables are damaged\n");
    return false;
  }
  return true;
}

bool RunNewCampaign(int n, std::FILE* out, std::FILE* err) {
  if (!StartNewCampaign(n, err)) return false;
  namespace cf = campaign_field;
  int day = 0, month = 0, year = 0;
  SplitCampaignDate(static_cast<ULong>(Campaign::Field(cf::DATE)), day, month, year);
  static constexpr const char* months[] = {"January",   "February", "March",    "April",
                                           "May",       "June",     "July",     "August",
                                           "September", "October",  "November", "December"};
  std::fprintf(out, "campaign %d: \"%s\", node-table cache %s\n", n,
               reinterpret_cast<const char*>(&Campaign::Record[cf::TITLE]),
               CacheText(game_settings::LastCacheResult()));
  // Months count from 0 here, so 7 prints August.
  std::fprintf(out, "date: %d %s %d, day %ld, ", day, months[month], year,
               static_cast<long>(Campaign::RecordDay()));
  PrintClock(out, "time", Campaign::Field(cf::TIME_OF_DAY));
  std::fprintf(out, "\nsun: ");
  PrintClock(out, "rise", Campaign::Field(cf::SUNRISE));
  PrintClock(out, ", set", Campaign::Field(cf::SUNSET));
  // Temperature is held in kelvin and cloud heights in centimetres: 288 prints as 15.0 C, and
  // 152400 / 30.48 as 5000 ft.
  std::fprintf(out, "\nweather: %.1f C (offset %+.0f), pressure %.0f mb, cloud %.0f-%.0f ft\n",
               static_cast<double>(MapWeather::Get(MapWeather::TEMPERATURE) - 273.0f),
               static_cast<double>(MapWeather::Get(MapWeather::TEMP_OFFSET)),
               static_cast<double>(MapWeather::Get(MapWeather::PRESSURE)),
               static_cast<double>(MapWeather::Get(MapWeather::CLOUD_BASE) / 30.48f),
               static_cast<double>(MapWeather::Get(MapWeather::CLOUD_TOP) / 30.48f));
  StrengthTotals raf, lw;
  Node_Data.CountRAFStrength(raf, false);
  Node_Data.CountGruppenStrength(lw, Campaign::RecordDay());
  std::fprintf(out,
               "RAF: squadrons %ld ready, %ld fair, %ld poor; pilots %ld; aircraft %ld, "
               "serviceable %ld\n",
               static_cast<long>(raf.units[0]), static_cast<long>(raf.units[1]),
               static_cast<long>(raf.units[2]), static_cast<long>(raf.pilots),
               static_cast<long>(raf.aircraft), static_cast<long>(raf.serviceable));
  std::fprintf(out,
               "Luftwaffe: Gruppen %ld ready, %ld fair, %ld poor; aircraft %ld, serviceable %ld\n",
               static_cast<long>(lw.units[0]), static_cast<long>(lw.units[1]),
               static_cast<long>(lw.units[2]), static_cast<long>(lw.aircraft),
               static_cast<long>(lw.serviceable));
  PrintWarStats(out, true);
  return true;
}

}  // namespace simtool
