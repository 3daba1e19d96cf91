#include "plan_run.h"

#include <string>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/directive_packages.h"
#include "campaign/node_data.h"
#include "campaign/package_build.h"
#include "campaign/package_file.h"
#include "campaign/package_timing.h"
#include "campaign/packages.h"
#include "campaign/routes.h"
#include "campaign/unit_search.h"
#include "core/error_reporter.h"
#include "core/file_man.h"
#include "core/file_num.h"
#include "new_campaign.h"
#include "sample_campaign.h"
#include "sample_missions.h"
#include "world/bf_stream.h"
#include "world/expr.h"
#include "world/info_records.h"

namespace simtool {
namespace {

// The campaign the plan is made on: 12 August 1940.
constexpr int kPlanCampaign = 1;
// The raid's target: the RAF's sample airfield; the patrol flies over the same.
constexpr UWord kPlanTarget = mkdata::kRafAirfield;
// Level bombers (He 111, Do 17, Ju 88); escorts of Bf 109 and Bf 110, the Attached ones tied to
// the bombers; the RAF's two fighter families, 11 Group and part squadrons allowed.
constexpr Profile::BetterRule kBomberRule = 0xE000;
constexpr Profile::BetterRule kEscortFlags = 0x10 | 0x20 | 0x40;
constexpr SLong kEscortAircraft = 24;
constexpr Profile::BetterRule kPatrolRule = 0x3 | RULE_ALLOW_11_GROUP | RULE_PART_SQUADRON;

std::string PlanPackageFilePath() {
  return File_Man.namenumberedfile(
      File_Man.fakefile(filenum::Make(mkdata::kSaveDir, 0), PACKAGE_FILE_NAME));
}

// A time of day as hh:mm:ss; "--:--:--" when unset.
std::string Clock(SLong t) {
  if (t == EXPR_UNSET) return "--:--:--";
  char text[32];
  const char* sign = t < 0 ? "-" : "";
  const SLong a = t < 0 ? -t : t;
  std::snprintf(text, sizeof text, "%s%02d:%02d:%02d", sign, static_cast<int>(a / 3600),
                static_cast<int>(a / 60 % 60), static_cast<int>(a % 60));
  return text;
}

void PrintPlan(std::FILE* out) {
  for (int n = 0; n < PACKAGE_COUNT; ++n) {
    const Package& p = Campaign_Packages.pack[static_cast<std::size_t>(n)];
    if (p.status == 0) continue;
    std::fprintf(out,
                 "package %d: duty %d, status %d, target %04x, dogleg %04x, take-off %04x, "
                 "target time %s, route status %d\n",
                 n, static_cast<int>(p.duty), static_cast<int>(p.status),
                 static_cast<unsigned>(p.targets[0].uid), static_cast<unsigned>(p.dogleg),
                 static_cast<unsigned>(p.takeOff), Clock(p.targetTime).c_str(),
                 static_cast<int>(p.RouteStatus()));
    for (int q = 0; q < p.squads.Count(); ++q) {
      const PackageSquad& e = p.squads.Entry(q);
      const InfoAirGrp* lead = PackageLeaderRecord(e.leader);
      const SLong follows = lead == nullptr ? EXPR_UNSET : lead->leader.Value();
      std::fprintf(out,
                   "  squad %d: unit %d, role %d, target %d, aircraft %d, formation %04x, "
                   "options %d, take-off %s",
                   q, static_cast<int>(e.squadNum), static_cast<int>(e.role),
                   static_cast<int>(e.target), static_cast<int>(e.AircraftCount()),
                   static_cast<unsigned>(e.formation), static_cast<int>(e.options),
                   Clock(e.takeOffTime).c_str());
      if (follows != EXPR_UNSET) {
        int followed = -1;
        if (follows != 0) p.FindSquadByLeader(static_cast<ULong>(follows), followed);
        std::fprintf(out, ", follows %s", follows == 0 ? "its unit" : "squad ");
        if (follows != 0) std::fprintf(out, "%d", followed);
      }
      std::fprintf(out, "\n");
    }
    for (int r = 0; r < p.RaidCount(); ++r) {
      const Raid& raid = p.raids[static_cast<std::size_t>(r)];
      std::fprintf(out, "  raid %d: squads %d-%d, number %d, detection %02x\n", r,
                   r == 0 ? 0 : static_cast<int>(raid.firstSquad), p.LastSquadOfRaid(r),
                   static_cast<int>(raid.number), static_cast<unsigned>(raid.detection));
    }
    std::fprintf(out, "  route (%d waypoints):\n", static_cast<int>(p.numWaypoints));
    ULong uid = p.route;
    for (int i = 0; i < ALL_PACKAGES_MAX_WAYPOINTS && uid != 0; ++i) {
      const InfoWaypoint* w = PackageWaypoint(uid);
      if (w == nullptr) break;
      const SLong kind = WaypointKind(*w);
      const SLong squad = WaypointSquadIndex(*w);
      const SLong target = WaypointTargetIndex(*w);
      std::fprintf(out, "    kind %d, name %d", kind == EXPR_UNSET ? 0 : static_cast<int>(kind),
                   WaypointName(uid));
      if (squad != EXPR_UNSET) std::fprintf(out, ", squad %d", static_cast<int>(squad));
      if (target != EXPR_UNSET) std::fprintf(out, ", target %d", static_cast<int>(target));
      std::fprintf(out, ", time %s\n", Clock(WaypointTime(*w)).c_str());
      uid = static_cast<ULong>(w->next);
    }
  }
}

// The package stream as the campaign writes it; empty when it could not be written.
std::vector<UByte> PackageBytes() {
  BOStream out;
  if (!WritePackages(Campaign_Packages, out)) return {};
  return out.Bytes();
}

bool WritePackageFile() {
  BOStream file(PlanPackageFilePath());
  return WritePackages(Campaign_Packages, file) && file.Close();
}

}  // namespace

bool RunPlan(std::FILE* out, std::FILE* err) {
  if (!RunNewCampaign(kPlanCampaign, out, err)) return false;
  // The campaign's records as a load of the day leaves them, before any package is made.
  LoadPackages(false, nullptr);
  Campaign_Packages.ClearAll();

  // A Level Bomb raid of three Gruppen with Attached and Detached escorts of 24 aircraft each
  // (two Staffeln from Gruppen that have that many serviceable), timed to its earliest.
  LwRaidRecord raidRecord;
  raidRecord.duty = 12;
  raidRecord.rule = static_cast<UWord>(kBomberRule | kEscortFlags);
  raidRecord.attack = -3;
  raidRecord.attached = kEscortAircraft;
  raidRecord.detached = kEscortAircraft;
  const int raid = MakeDirectivePackage(kPlanTarget, raidRecord, nullptr, false, nullptr);
  if (raid < 0) {
    std::fprintf(err, "zarvenhold-sim: no bomber Gruppe could be had for the raid\n");
    return false;
  }
  Package& bombers = Campaign_Packages.pack[static_cast<std::size_t>(raid)];

  // The RAF's answer: two squadrons to intercept the raid's lead squad, timed by the caller as
  // the map's dialogs time them.
  RafResponseRecord response;
  response.duty = 1;
  response.rule = static_cast<UWord>(kPatrolRule);
  response.altitude = PACKAGE_DEFAULT_ALTITUDE;
  response.firstCount = -2;
  const int intercept =
      MakeInterceptPackage(bombers.squads.Entry(0).leader, response, PACKAGE_DEFAULT_ALTITUDE);
  if (intercept < 0) {
    std::fprintf(err, "zarvenhold-sim: no squadron could be had for the intercept\n");
    return false;
  }
  Package& fighters = Campaign_Packages.pack[static_cast<std::size_t>(intercept)];
  fighters.Reschedule(0, 16, true);

  std::fprintf(out, "plan:\n");
  PrintPlan(out);

  // The mission start writes "Package.dat" and the mission reads it; from then on what is read
  // is written back as it was.
  if (!WritePackageFile()) {
    std::fprintf(err, "zarvenhold-sim: \"Package.dat\" could not be written:\n%s\n",
                 _Error.CollectedText().c_str());
    return false;
  }
  LoadPackages(true, nullptr);
  const std::vector<UByte> first = PackageBytes();
  if (first.empty() || !WritePackageFile()) {
    std::fprintf(err, "zarvenhold-sim: \"Package.dat\" could not be written again:\n%s\n",
                 _Error.CollectedText().c_str());
    return false;
  }
  LoadPackages(true, nullptr);
  const std::vector<UByte> second = PackageBytes();
  const bool same = first == second;
  std::fprintf(out, "read back:\n");
  PrintPlan(out);
  std::fprintf(out, "\"Package.dat\": %zu bytes written, read, written again: %s\n", first.size(),
               same ? "identical" : "different");
  if (!same) std::fprintf(err, "zarvenhold-sim: \"Package.dat\" read back differs\n");
  return same;
}

}  // namespace simtool
