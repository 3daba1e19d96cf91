#include "map_run.h"

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/map_actions.h"
#include "campaign/map_movement.h"
#include "campaign/node_data.h"
#include "campaign/package_file.h"
#include "campaign/packages.h"
#include "campaign/squad_diary.h"
#include "core/math_lib.h"
#include "world/bf_stream.h"
#include "world/info_records.h"

#include "new_campaign.h"

namespace simtool {
namespace {

// The day's clock when the run starts, as the campaign's mission start has it.
constexpr SLong kMapRunStart = 40200;

// FNV-1a over the bytes: a short stable fingerprint of a part.
std::uint64_t MrHash(const UByte* data, std::size_t size) {
  std::uint64_t h = 14695981039346656037ull;
  for (std::size_t i = 0; i < size; ++i) {
    h ^= data[i];
    h *= 1099511628211ull;
  }
  return h;
}

std::uint64_t MrHash(const std::vector<UByte>& bytes) {
  return MrHash(bytes.data(), bytes.size());
}

void MrPutLong(std::vector<UByte>& out, SLong v) {
  const auto u = static_cast<ULong>(v);
  for (int s = 0; s < 32; s += 8) out.push_back(static_cast<UByte>(u >> s));
}

std::string MrClock(SLong t) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(t / 3600),
                static_cast<int>(t / 60 % 60), static_cast<int>(t % 60));
  return text;
}

// What a squad showed after the last step.
struct MrSquadView {
  SLong state = EXPR_UNSET;
  int status = -1;
  SLong waypoint = 0;
  SLong height = 0;
};

MrSquadView MrView(const PackageSquad& q) {
  MrSquadView v;
  v.status = q.status;
  if (const InfoAirGrp* f = MapFlight(q)) {
    v.state = MapState(*f);
    v.waypoint = f->route;
    v.height = f->World.Y;
  }
  return v;
}

// The lines of one step: states, statuses, waypoints reached, bombing and landing.
void MrReport(std::FILE* out, std::map<std::pair<int, int>, MrSquadView>& seen,
              std::map<int, int>& packageStatus) {
  const std::string now = MrClock(Campaign::CurrentTime);
  for (int n = 0; n < PACKAGE_COUNT; ++n) {
    const Package& p = Campaign_Packages.pack[static_cast<std::size_t>(n)];
    if (p.status == 0) continue;
    auto ps = packageStatus.find(n);
    if (ps == packageStatus.end() || ps->second != p.status) {
      std::fprintf(out, "%s package %d: status %d\n", now.c_str(), n, static_cast<int>(p.status));
      packageStatus[n] = static_cast<int>(p.status);
    }
    for (int s = 0; s < p.squads.Count(); ++s) {
      const PackageSquad& q = p.squads.Entry(s);
      const MrSquadView v = MrView(q);
      auto it = seen.find({n, s});
      const MrSquadView was = it == seen.end() ? MrSquadView{} : it->second;
      if (v.state != was.state && v.state == EXPR_UNSET) {
        // The package's end freed the leader's record.
        std::fprintf(out, "%s package %d squad %d: released\n", now.c_str(), n, s);
      } else if (v.state != was.state) {
        std::fprintf(out, "%s package %d squad %d: state %d", now.c_str(), n, s,
                     static_cast<int>(v.state));
        if (was.state == map_state::AUTO_BOMB) {
          const UWord target = p.TargetOfSquad(s);
          const ItemInfoRecord* node = Node_Data.ItemInfo(target);
          std::fprintf(out, ", bombed %04x: damage %d", static_cast<unsigned>(target),
                       node == nullptr ? -1 : static_cast<int>(node->damage));
        }
        if (v.state == map_state::AUTO_MAPREARM) std::fprintf(out, ", landed");
        std::fprintf(out, ", at %.0f m\n", v.height / 100.0);
      }
      if (v.status != was.status)
        std::fprintf(out, "%s package %d squad %d: status %d\n", now.c_str(), n, s, v.status);
      if (v.waypoint != was.waypoint && was.state != EXPR_UNSET)
        std::fprintf(out, "%s package %d squad %d: waypoint %04x\n", now.c_str(), n, s,
                     static_cast<unsigned>(v.waypoint));
      seen[{n, s}] = v;
    }
  }
}

}  // namespace

void PrintCampaignDigest(std::FILE* out) {
  BOStream packages;
  const bool written = WritePackages(Campaign_Packages, packages);
  std::vector<UByte> nodes;
  for (const ItemInfoRecord& r : Node_Data.items) {
    MrPutLong(nodes, static_cast<SLong>(r.uid));
    nodes.push_back(r.damage);
    nodes.push_back(r.damage2);
    MrPutLong(nodes, r.seenKind);
    MrPutLong(nodes, r.seenType);
  }
  std::vector<UByte> ring;
  Node_Data.intelMessages.Write(ring);
  UByte rnd[MathLib::RND_STATE_BYTES] = {};
  Math_Lib.StoreRndState(rnd);
  std::vector<UByte> generator(rnd, rnd + MathLib::RND_STATE_BYTES);
  MrPutLong(generator, Math_Lib.drawCount);
  const auto line = [out](const char* part, std::uint64_t h) {
    std::fprintf(out, "digest %s %016llx\n", part, static_cast<unsigned long long>(h));
  };
  if (written) {
    line("packages", MrHash(packages.Bytes()));
  } else {
    std::fprintf(out, "digest packages (not written)\n");
  }
  line("nodes", MrHash(nodes));
  line("diary", MrHash(SquadDiary::Write()));
  line("intelligence", MrHash(ring));
  line("generator", MrHash(generator));
}

bool RunMapSteps(long steps, std::FILE* out, std::FILE* err) {
  // The campaign's record gives the day its weather: without it the pressure would read 0 and
  // every raid above 2 km would turn back over its target.
  if (!StartNewCampaign(0, err) || !LoadTreeTables(err)) return false;
  SquadDiary::Create();
  Campaign::CurrentTime = kMapRunStart;
  LoadPackages(true, nullptr);
  // The routes measured as the planner leaves them, so that the fuel checks at take-off see them.
  for (Package& p : Campaign_Packages.pack) {
    if (p.status != 0 && p.route != 0) p.PrepareRoute();
  }
  std::fprintf(out, "campaign map: the packages of the day for %ld steps from %s\n", steps,
               MrClock(Campaign::CurrentTime).c_str());
  std::map<std::pair<int, int>, MrSquadView> seen;
  std::map<int, int> packageStatus;
  MrReport(out, seen, packageStatus);
  for (long n = 0; n < steps; ++n) {
    Campaign::CurrentTime += MAP_STEP_SECONDS;
    Campaign::SetField(campaign_field::TIME_OF_DAY, Campaign::CurrentTime);
    MapMoveTick();
    MrReport(out, seen, packageStatus);
  }
  PrintCampaignDigest(out);
  return true;
}

}  // namespace simtool
