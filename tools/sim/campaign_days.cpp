/*
 * Plays a new campaign for a number of days with no user interface, by calling the campaign clock
 * until each day has ended. RunCampaignDays sets up the campaign and installs two callbacks:
 * CdSummariseDay reports as the day-end page opens, and CdDayEnd tests the save and takes a
 * digest. The callbacks have no context argument, so they share cd_state with the day loop, which
 * watches its day count and flags. That state is global, so only one run can be under way at a
 * time.
 */
#include "campaign_days.h"

#include <array>
#include <chrono>
#include <cinttypes>
#include <cstring>

#include "campaign/campaign.h"
#include "campaign/campaign_clock.h"
#include "campaign/campaign_save.h"
#include "campaign/campaign_ui_hooks.h"
#include "campaign/node_data.h"
#include "campaign/package_file.h"
#include "campaign/packages.h"
#include "campaign/target_lists.h"
#include "campaign/unit_strength.h"
#include "campaign/war_stats.h"
#include "core/math_lib.h"
#include "map_run.h"
#include "new_campaign.h"
#include "world/bf_stream.h"
#include "world/map_grid_files.h"

namespace simtool {
namespace {
namespace cf = campaign_field;

// The automatic-scramble switch of the campaign record.
constexpr int kCdAutoScramble = 11353;
constexpr int kCdNoDirectivesDialog = 11352;
constexpr SLong kCdRate = 300;
// A day has fewer than 200 ticks at rate 300; a clock that never reaches sunset is a fault.
constexpr long kCdTickLimit = 1000;

struct CdTally {
  std::array<long, 3> packages{};  // by side 1, 2
  std::array<long, 3> lost{};
  std::array<long, 3> damaged{};
};

// The side arrays are indexed by side number, leaving slot 0 unused. lostBefore and damagedBefore
// hold the running totals at the previous summary. The file and the digest list belong to the
// caller, and saveFailed is not cleared between days.
struct CdState {
  std::FILE* out = nullptr;
  int dayEnds = 0;
  bool summarised = false;
  std::array<long, 3> lostBefore{};
  std::array<long, 3> damagedBefore{};
  std::vector<CampaignDayDigest>* digests = nullptr;
  bool saveFailed = false;
  std::string saveWhy;
};
CdState cd_state;

// FNV-1a in 32 bits. Passing an earlier result as h continues the hash over several blocks; with n
// = 0 the start value comes back unchanged and data is not read.
std::uint32_t CdHash(const void* data, std::size_t n, std::uint32_t h = 2166136261u) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

// The hash is padded to eight digits, so equal states give equal text.
std::string CdLine(const char* part, std::uint32_t h) {
  char text[64];
  std::snprintf(text, sizeof text, "%s %08" PRIx32, part, h);
  return text;
}

// Relies on the statistics listing the RAF types first, with all others counted as Luftwaffe.
int CdSideOfType(int index) {
  return index < war_stats::RAF_TYPES ? 1 : 2;
}

// These are totals since the counters began; a day's figures come from subtracting the previous
// totals.
void CdCounters(std::array<long, 3>& lost, std::array<long, 3>& damaged) {
  lost.fill(0);
  damaged.fill(0);
  for (int t = 0; t < war_stats::TYPES; ++t) {
    const auto s = static_cast<std::size_t>(CdSideOfType(t));
    lost[s] += WarStats::Counter(t, war_stats::LOST);
    damaged[s] += WarStats::Counter(t, war_stats::DAMAGED);
  }
}

// The day's summary, taken as the day-end page opens: the packages are finished, not yet
// cleared.
void CdSummariseDay(SLong open) {
  // Returning here leaves summarised false, which the day loop treats as a day that did not end
  // properly.
  if (open == 0 || cd_state.out == nullptr) return;
  CdTally tally;
  for (const Package& p : Campaign_Packages.pack) {
    if (p.status != 0) ++tally.packages[p.IsLuftwaffe() ? 2 : 1];
  }
  std::array<long, 3> lost{}, damaged{};
  CdCounters(lost, damaged);
  std::FILE* out = cd_state.out;
  int day = 0, month = 0, year = 0;
  SplitCampaignDate(static_cast<ULong>(Campaign::Field(cf::DATE)), day, month, year);
  // CdDayEnd has not yet counted this day, hence the + 1.
  std::fprintf(out, "day %d: %02d.%02d.%d\n", cd_state.dayEnds + 1, day, month + 1, year);
  for (int side : {1, 2}) {
    const auto s = static_cast<std::size_t>(side);
    std::fprintf(out, "  %s: packages flown %ld, aircraft lost %ld, damaged %ld\n",
                 side == 1 ? "RAF" : "Luftwaffe", tally.packages[s],
                 lost[s] - cd_state.lostBefore[s], damaged[s] - cd_state.damagedBefore[s]);
  }
  // The new baseline: if 9 aircraft were lost before and the total is now 12, today's line says 3
  // and tomorrow counts from 12.
  cd_state.lostBefore = lost;
  cd_state.damagedBefore = damaged;
  std::fprintf(out, "  targets damaged:");
  int any = 0;
  // Lists all damage standing at this moment, not just what was done today.
  for (const ItemInfoRecord& r : Node_Data.items) {
    if (r.damage == 0) continue;
    std::fprintf(out, " %04x:%d", static_cast<unsigned>(r.uid), static_cast<int>(r.damage));
    ++any;
  }
  for (const ConvoyRecord& c : Node_Data.convoys) {
    if (c.damage == 0) continue;
    std::fprintf(out, " %04x:%d", static_cast<unsigned>(c.uid), static_cast<int>(c.damage));
    ++any;
  }
  std::fprintf(out, any == 0 ? " none\n" : "\n");
  cd_state.summarised = true;
}

// After the day end: the campaign saved, read back and saved again, which must give the same
// bytes; then the digest of the new morning.
void CdDayEnd() {
  // This count is what ends the tick loop in RunCampaignDays.
  ++cd_state.dayEnds;
  bool whole = false;
  const std::vector<UByte> first = campaign_save::WriteCampaignBytes(&whole);
  std::string why;
  // The read takes no target object, so it fills the live campaign; the second write shows what it
  // restored, and the campaign plays on from there.
  const bool read = campaign_save::ReadCampaignBytes(first, &why);
  const std::vector<UByte> second = campaign_save::WriteCampaignBytes();
  const bool same = read && whole && first == second;
  if (cd_state.out != nullptr) {
    std::fprintf(cd_state.out, "  save: %zu bytes written, read back, written again: %s\n",
                 first.size(),
                 same     ? "identical"
                 : !read  ? "refused"
                 : !whole ? "not whole"
                          : "different");
  }
  if (!same) {
    cd_state.saveFailed = true;
    cd_state.saveWhy = read
                           ? (whole ? "the second save differs" : "a package was not written whole")
                           : "the save was refused: " + why;
  }
  // Taken after the read-back, so anything the save loses shows up in the digest as well.
  const CampaignDayDigest d = DigestCampaign();
  if (cd_state.out != nullptr) {
    std::fprintf(cd_state.out, "  digest:");
    const char* sep = " ";
    for (const std::string& line : d.lines) {
      std::fprintf(cd_state.out, "%s%s", sep, line.c_str());
      sep = ", ";
    }
    std::fprintf(cd_state.out, "\n");
  }
  if (cd_state.out != nullptr) PrintCampaignDigest(cd_state.out);
  if (cd_state.digests != nullptr) cd_state.digests->push_back(d);
}

}  // namespace

// Hashes each part of the campaign on its own line, so that when two runs differ the line tells
// which part to look at.
CampaignDayDigest DigestCampaign() {
  CampaignDayDigest d;
  d.lines.push_back(CdLine("record", CdHash(Campaign::Record.data(), Campaign::Record.size())));
  std::vector<UByte> tables;
  Node_Data.WriteTables(tables);
  d.lines.push_back(CdLine("nodes", CdHash(tables.data(), tables.size())));
  BOStream packages;
  const bool written = WritePackages(Campaign_Packages, packages);
  // If the packages cannot be written, the line shows the hash of no bytes, 811c9dc5.
  const std::vector<UByte> bytes = written ? packages.Bytes() : std::vector<UByte>{};
  d.lines.push_back(CdLine("packages", CdHash(bytes.data(), bytes.size())));
  std::uint32_t h = 2166136261u;
  for (const ProductionRecord& r : Production_Table) {
    // Copying the fields into a plain array keeps any padding in the record out of the hash. h is
    // carried from record to record, so their order counts too.
    const SLong v[] = {r.receiver, r.weeklyOutput, r.interval, r.nextDelivery, r.fillTo, r.owed};
    h = CdHash(v, sizeof v, h);
  }
  d.lines.push_back(CdLine("production", h));
  UByte rnd[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(rnd);
  // The draws since the last sync pick from the table without changing it: counted too.
  const UWord draws = Math_Lib.drawCount;
  d.lines.push_back(CdLine("random", CdHash(&draws, sizeof draws, CdHash(rnd, sizeof rnd))));
  return d;
}

// True only if every day asked for ended, was summarised and passed the save test; the first bad
// day stops the run. out and err must be open files, while the watch's two lists may be null.
bool RunCampaignDays(int n, int days, std::FILE* out, std::FILE* err,
                     const CampaignDaysWatch& watch) {
  if (!RunNewCampaign(n, out, err)) return false;
  // The campaign's records as a load of the day leaves them.
  LoadPackages(false, nullptr);
  Campaign_Packages.ClearAll();
  // Both sides played by the computer; no dialog waits for anyone.
  Campaign_Packages.state.PlayerSide = 1;
  Campaign_Packages.state.LWCommanded = 1;
  Campaign_Packages.state.RAFCommanded = 1;
  Campaign::Record[kCdNoDirectivesDialog] = 1;
  Campaign::Record[kCdAutoScramble] = 1;
  // The entries are four bytes each: level 2 is at CLOCK_RATES + 8 and level 5 at + 20.
  for (int level = 2; level <= 5; ++level) Campaign::SetField(cf::CLOCK_RATES + 4 * level, kCdRate);
  Campaign::SetField(cf::CLOCK_RATE, kCdRate);
  // The radar chain and observer areas of the area grid see the raids.
  LoadGridsFromFiles();
  // What the Luftwaffe can aim at: the nodes the campaign and the loaded world both know.
  std::array<LWTargetList, 8> lists{};
  BuildLWTargetLists(lists);
  std::fprintf(out, "target lists:");
  for (int row = 1; row <= 7; ++row) {
    int count = 0;
    for (const LWTargetEntry& e : lists[static_cast<std::size_t>(row)]) {
      if (e.uid != lw_directive::LIST_END) ++count;
    }
    std::fprintf(out, "%s row %d: %d", row == 1 ? "" : ",", row, count);
  }
  std::fprintf(out, "\n");

  cd_state = CdState{};
  cd_state.out = out;
  cd_state.digests = watch.digests;
  if (watch.fullStrength) {
    // Slots with number 0 are skipped, and RAF squadrons keep their strength.
    for (Squadron& s : Node_Data.squadrons) {
      if (s.number == 0 || s.IsRAF()) continue;
      s.notArrived = 0;
      s.serviceable = 40;
      s.pilots = 40;
    }
  }
  // Taken after the campaign is set up, so losses already in the counters are not charged to the
  // first day.
  CdCounters(cd_state.lostBefore, cd_state.damagedBefore);
  // The current set is fetched, changed and put back, so the other hooks stay as they were; the
  // clock services below are handled the same way.
  CampaignUiHooks hooks = GetCampaignUiHooks();
  hooks.dayEndPage = &CdSummariseDay;
  SetCampaignUiHooks(hooks);
  CampaignClockServices services = GetCampaignClockServices();
  services.mapMoveTick = nullptr;  // the map's own movement
  services.dayEndSave = &CdDayEnd;
  SetCampaignClockServices(services);

  bool ok = true;
  for (int day = 0; day < days && ok; ++day) {
    const int before = cd_state.dayEnds;
    long ticks = 0;
    while (cd_state.dayEnds == before && ticks < kCdTickLimit) {
      // One entry per tick; the tick that ends a day also includes the save test and the printing.
      const auto start = std::chrono::steady_clock::now();
      CampaignClockTick();
      if (watch.tickSeconds != nullptr) {
        watch.tickSeconds->push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      }
      ++ticks;
    }
    if (cd_state.dayEnds == before || !cd_state.summarised) {
      std::fprintf(err, "zarvenhold-sim: day %d did not end after %ld ticks\n", day + 1, ticks);
      ok = false;
    }
    if (cd_state.saveFailed) {
      std::fprintf(err, "zarvenhold-sim: day %d's save: %s\n", day + 1, cd_state.saveWhy.c_str());
      ok = false;
    }
    // The next day must produce its own summary.
    cd_state.summarised = false;
  }
  std::fprintf(out, "campaign days: %d run\n", cd_state.dayEnds);
  // The callbacks stay installed, but now hold no pointer to the caller's file or digest list.
  cd_state = CdState{};
  return ok;
}

}  // namespace simtool
