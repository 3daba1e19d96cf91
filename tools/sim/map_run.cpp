#include "map_run.h"

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/campaign_calls.h"
#include "campaign/ground_detection.h"
#include "campaign/map_actions.h"
#include "campaign/map_movement.h"
#include "campaign/node_data.h"
#include "campaign/package_file.h"
#include "campaign/packages.h"
#include "campaign/raf_response.h"
#include "campaign/squad_diary.h"
#include "core/math_lib.h"
#include "world/bf_stream.h"
#include "world/info_records.h"
#include "world/map_grid_files.h"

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
  ULong aircraft = 0;
  int rounds = 0;
  UWord target = 0;
  bool brokenOff = false;
};

// What a raid showed: its number and its last detection other than "tracked".
struct MrRaidView {
  UWord number = 0;
  UByte detection = 0;
};

// The calls of the RAF's response made since the last step.
std::size_t mrCallsSeen = 0;

MrSquadView MrView(const PackageSquad& q) {
  MrSquadView v;
  v.status = q.status;
  if (const InfoAirGrp* f = MapFlight(q)) {
    v.state = MapState(*f);
    v.waypoint = f->route;
    v.height = f->World.Y;
    v.target = map_flight::Target(*f);
  }
  v.aircraft = q.aircraft;
  v.rounds = q.state2;
  v.brokenOff = (q.options & SQUAD_BROKEN_OFF) != 0;
  return v;
}

// Detection, numbering and the RAF's answers of one step.
void MrReportRaids(std::FILE* out, const std::string& now,
                   std::map<std::pair<int, int>, MrRaidView>& raids) {
  for (int n = 0; n < PACKAGE_COUNT; ++n) {
    const Package& p = Campaign_Packages.pack[static_cast<std::size_t>(n)];
    if (p.status == 0) continue;
    for (int r = 0; r < p.RaidCount(); ++r) {
      const Raid& raid = p.raids[static_cast<std::size_t>(r)];
      MrRaidView& was = raids[{n, r}];
      if (raid.detection != 0 && raid.detection != RAID_TRACKED &&
          raid.detection != was.detection) {
        std::fprintf(out, "%s package %d raid %d: detected, byte %d\n", now.c_str(), n, r,
                     raid.detection);
        was.detection = raid.detection;
      }
      if (raid.number != was.number) {
        std::fprintf(out, "%s package %d raid %d: raid number %d\n", now.c_str(), n, r,
                     raid.number);
        was.number = raid.number;
      }
    }
  }
  const std::vector<CampaignCall>& calls = campaign_calls::Recorded();
  for (; mrCallsSeen < calls.size(); ++mrCallsSeen) {
    const CampaignCall& c = calls[mrCallsSeen];
    if (c.kind == CampaignCall::SCRAMBLE_AGAINST_RAID) {
      std::fprintf(out, "%s RAF scrambles against package %d raid %d\n", now.c_str(),
                   static_cast<int>(c.a), static_cast<int>(c.b));
    } else if (c.kind == CampaignCall::INTERCEPT_OFFERED) {
      std::fprintf(out, "%s intercept offered against package %d raid %d\n", now.c_str(),
                   static_cast<int>(c.a), static_cast<int>(c.b));
    }
  }
}

// A fight's lines of one squad: its target, its rounds with their losses, its break-off.
void MrReportFight(std::FILE* out, const std::string& now, int n, int s, const MrSquadView& v,
                   const MrSquadView& was) {
  if (v.target != was.target && v.target != 0) {
    std::fprintf(out, "%s package %d squad %d: engages %04x\n", now.c_str(), n, s,
                 static_cast<unsigned>(v.target));
  }
  const bool losses = ((v.aircraft ^ was.aircraft) & 0x0FFFFFF0u) != 0;
  if (v.rounds != was.rounds || (losses && was.status >= 0)) {
    std::fprintf(out,
                 "%s package %d squad %d: round %d, in the air %d, out %d, damaged %d, "
                 "crew lost %d\n",
                 now.c_str(), n, s, v.rounds, squad_word::Get(v.aircraft, 4),
                 squad_word::Get(v.aircraft, AC_OUT_SHIFT),
                 squad_word::Get(v.aircraft, AC_DAMAGED_SHIFT),
                 squad_word::Get(v.aircraft, AC_AIRCREW_SHIFT));
  }
  if (v.brokenOff && !was.brokenOff) {
    std::fprintf(out, "%s package %d squad %d: breaks off\n", now.c_str(), n, s);
  }
}

// The lines of one step: states, statuses, waypoints reached, bombing and landing.
void MrReport(std::FILE* out, std::map<std::pair<int, int>, MrSquadView>& seen,
              std::map<int, int>& packageStatus, std::map<std::pair<int, int>, MrRaidView>& raids) {
  const std::string now = MrClock(Campaign::CurrentTime);
  MrReportRaids(out, now, raids);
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
      MrReportFight(out, now, n, s, v, was);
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
  // Scrambles go at once: no one is there to accept an offer.
  Campaign::Record[RAF_AUTO_SCRAMBLE] = 1;
  // The day's RAF directive when the tree gives none: every kind of raid answered on first
  // detection.
  if (Campaign::Record[RAF_SCRAMBLE_RULES] == 0) {
    Campaign::Record[RAF_SCRAMBLE_RULES] = 0x3E;
    Campaign::Record[RAF_RESPONSE_POINT] = 1;
    // Each class answered by an intercept of one squadron.
    for (int k = 1; k <= 5; ++k) {
      UByte* response = &Campaign::Record[static_cast<std::size_t>(RAF_RESPONSE_TABLE + 15 * k)];
      response[2] = 1;
      response[7] = 12;
    }
  }
  // A fair day when the tree gives no weather: the interception ranges follow the pressure.
  if (MapWeather::Get(MapWeather::PRESSURE) < 900.0f)
    MapWeather::Set(MapWeather::PRESSURE, 1015.0f);
  // The radar chain and observer areas of the area grid see the raids.
  LoadGridsFromFiles();
  mrCallsSeen = campaign_calls::Recorded().size();
  std::map<std::pair<int, int>, MrSquadView> seen;
  std::map<int, int> packageStatus;
  std::map<std::pair<int, int>, MrRaidView> raids;
  MrReport(out, seen, packageStatus, raids);
  for (long n = 0; n < steps; ++n) {
    Campaign::CurrentTime += MAP_STEP_SECONDS;
    Campaign::SetField(campaign_field::TIME_OF_DAY, Campaign::CurrentTime);
    MapMoveTick();
    MrReport(out, seen, packageStatus, raids);
  }
  PrintCampaignDigest(out);
  return true;
}

}  // namespace simtool
