/*
 * Decides whether and how the RAF answers a Luftwaffe raid, working from squad roles, aircraft
 * counts and the directive bytes in the campaign record. RAFRespondToRaid tests a raid's makeup
 * against the scramble rules, then either offers an intercept through the UI hooks or goes
 * straight to ScrambleAgainstRaid. That function classes the raid, uses the class to pick a
 * response record, and sizes the number of intercept packages from both. Patrol planning shares
 * the response table but takes its targets from a UI hook.
 */
#include "campaign/raf_response.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/campaign_calls.h"
#include "campaign/campaign_ui_hooks.h"
#include "campaign/directive_packages.h"
#include "campaign/map_combat.h"
#include "campaign/node_data.h"
#include "campaign/packages.h"
#include "core/math_lib.h"
#include "world/info_records.h"
#include "world/unique_id.h"
#include "world/vehicle_manager.h"
#include "world/vehicle_types.h"

namespace {

constexpr SLong kRrSquadronSize = 12;
constexpr SLong kRrHeavyRaid = 300;
constexpr UWord kRrConvoyBand = 10880;
constexpr ULong kRrNoSquadronScript = 0x300C2;
// The planning buffer ends exactly where the copied directive block does: 7556 + 43 = 7599.
constexpr int kRrPlanningBytes = 7599;
constexpr int kRrPlanningDirective = 7556;
constexpr int kRrResponseAtPoint = 16;
constexpr int kRrResponseAtDetection = 20;

bool RrIsBomber(const PackageSquad& s) {
  const Squadron* unit = Node_Data[s.squadNum];
  if (unit == nullptr) return false;
  // dynamic_cast passes a null type through as null, so an unknown type and one that is no plane
  // both count as no bomber.
  const auto* plane =
      dynamic_cast<const SimplePlaneInit*>(Vehicle_Manager.GetType(unit->aircraftType));
  return plane != nullptr && plane->IsRoleType1();
}

// The squads of raid r: first to last (inclusive); false for a raid outside the table.
bool RrRaidSquads(const Package& p, int r, int& first, int& last) {
  // Without a raid table every squad is raid 0's.
  if (r < 0 || (r >= p.RaidCount() && r != 0)) return false;
  // Raid 0 starts at squad 0 whatever its record says.
  first = r == 0 ? 0 : p.raids[static_cast<std::size_t>(r)].firstSquad;
  // A raid that starts where the next one does gets last = first - 1 and the result is still true,
  // so callers have to treat last < first as an empty raid.
  last = std::min(p.LastSquadOfRaid(r), p.squads.Count() - 1);
  return true;
}

// The clamp keeps any k inside the table: record 1 starts at 7501 + 15 = 7516, and record 5 at
// 7576 ends just before the scramble rules at 7591.
RafResponseRecord RrResponse(int k) {
  const int at = RAF_RESPONSE_TABLE + RafResponseRecord::BYTES * std::clamp(k, 1, 5);
  return RafResponseRecord::FromBytes(&Campaign::Record[static_cast<std::size_t>(at)],
                                      RafResponseRecord::BYTES);
}

// Copied bytewise because the float sits at an odd offset, where a direct float read would be
// misaligned.
float RrConvoyChance() {
  float chance = 0.0f;
  std::memcpy(&chance, &Campaign::Record[RAF_CONVOY_CHANCE], sizeof chance);
  return chance;
}

}  // namespace

namespace raf_response {

// For example, 6 stays 6 aircraft, while -2 means two squadrons and gives 24.
SLong CountAircraft(SByte count) {
  return count < 0 ? -static_cast<SLong>(count) * kRrSquadronSize : static_cast<SLong>(count);
}

// The class number is the bit number, so class 1 tests 0x2 and class 5 tests 0x20; bit 0 belongs
// to no class.
bool RuleOn(int raidClass) {
  if (raidClass < 1 || raidClass > 5) return false;
  return ((Campaign::Record[RAF_SCRAMBLE_RULES] >> raidClass) & 1u) != 0;
}

}  // namespace raf_response

int RaidSizeClass(const Package& package, int squad) {
  int first = 0;
  int last = -1;
  if (!RrRaidSquads(package, package.RaidOfSquad(squad), first, last) || last < first) {
    return RAID_FIGHTER_SWEEP;
  }
  SLong sum = 0;
  int bombers = 0;
  for (int i = first; i <= last; ++i) {
    const PackageSquad& s = package.squads.Entries()[static_cast<std::size_t>(i)];
    sum += s.AircraftCount();
    if (RrIsBomber(s)) ++bombers;
  }
  // The order of these tests matters: a lone bomber is reconnaissance rather than an unescorted
  // raid, and 301 aircraft are heavily escorted whatever their types. Exactly 300 still go on to
  // the bomber count.
  if (sum == 1) return RAID_RECONN;
  if (sum > kRrHeavyRaid) return RAID_HEAVILY_ESCORTED;
  if (bombers == 0) return RAID_FIGHTER_SWEEP;
  if (bombers == last - first + 1) return RAID_UNESCORTED;
  return RAID_ESCORTED;
}

// The sums overlap: a squad of role 32 adds to both freeFighters and escorts, and to main as well
// if 32 is the package's duty. A raid outside the table gives all zeros.
RaidMakeup RaidComposition(const Package& package, int raid) {
  RaidMakeup out;
  int first = 0;
  int last = package.squads.Count() - 1;
  if (raid != -1 && !RrRaidSquads(package, raid, first, last)) return out;
  for (int i = first; i <= last; ++i) {
    const PackageSquad& s = package.squads.Entries()[static_cast<std::size_t>(i)];
    const SLong n = s.AircraftCount();
    if (s.role == package.duty) out.main += n;
    if (s.role > 31) out.freeFighters += n;
    if (s.role > 23) out.escorts += n;
    if (s.role >= 16 && s.role <= 23) out.closeEscort = n;
  }
  return out;
}

void RAFRespondToRaid(int package, int raid, int flag) {
  Package* p = Campaign_Packages.At(package);
  if (p == nullptr || raid < 0 || raid >= p->RaidCount()) return;
  if (flag == Campaign::Record[RAF_RESPONSE_POINT]) return;
  const UByte rules = Campaign::Record[RAF_SCRAMBLE_RULES];
  const bool sweepRule = (rules & 0x2u) != 0;
  const RaidMakeup raidParts = RaidComposition(*p, raid);
  // With the sweep rule off, escorts are counted over the whole package, so escorts flying as a
  // raid of their own still count for the bombers' raid.
  const RaidMakeup escortParts = sweepRule ? raidParts : RaidComposition(*p, -1);
  const SLong m = raidParts.main;
  const SLong e = escortParts.escorts;
  // Free fighters are already in e, but s is only compared with zero, so counting them twice
  // changes nothing here.
  const SLong s = escortParts.freeFighters + e + escortParts.closeEscort;
  const bool answered =
      (sweepRule && m == 0 && s != 0) || ((rules & 0x4u) != 0 && m == 1 && s == 0) ||
      ((rules & 0x8u) != 0 && m > 1 && e == 0) || ((rules & 0x10u) != 0 && m > 1 && e != 0) ||
      ((rules & 0x20u) != 0 && m > 50 && e > 100);
  if (!answered) return;
  if (GetBandFromUID(p->targets[0].uid) == kRrConvoyBand) {
    // Chance 0 never answers, 1 always.
    const double chance = static_cast<double>(RrConvoyChance()) * 65536.0;
    // A chance of 0.25 makes the threshold 16384, and a draw below it lets the raid be answered.
    if (!(static_cast<double>(Math_Lib.rnd(65535)) < chance)) return;
  }
  if (Campaign_Packages.state.PlayerSide == 2 || Campaign::Record[RAF_AUTO_SCRAMBLE] != 0) {
    ScrambleAgainstRaid(package, raid);
    return;
  }
  const auto offer = GetCampaignUiHooks().offerIntercept;
  campaign_calls::Record(CampaignCall::INTERCEPT_OFFERED, package, raid);
  if (offer != nullptr) offer(package, raid);
}

int ScrambleAgainstRaid(int package, int raid) {
  Package* p = Campaign_Packages.At(package);
  int first = 0;
  int last = -1;
  if (p == nullptr || !RrRaidSquads(*p, raid, first, last) || last < first) return -1;
  campaign_calls::Record(CampaignCall::SCRAMBLE_AGAINST_RAID, package, raid);
  // The reference squad is the raid's first with aircraft bit 29 set, the bit SeenAircraftOfRaid
  // also tests, or the raid's first squad if none has it.
  int d = first;
  for (int i = first; i <= last; ++i) {
    if ((p->squads.Entries()[static_cast<std::size_t>(i)].aircraft & (1u << 29)) != 0) {
      d = i;
      break;
    }
  }
  // Both marks are set before the leader check, so a raid stays marked as answered even when no
  // package is made.
  p->lowWord |= PACKAGE_RESPONDED;
  // Raid 0 is accepted even without a raid table, and then there is no record to mark.
  if (raid < p->RaidCount()) p->raids[static_cast<std::size_t>(raid)].response[1] |= RAID_RESPONDED;
  const int k = RaidSizeClass(*p, d);
  const PackageSquad squadD = p->squads.Entries()[static_cast<std::size_t>(d)];
  if (squadD.leader == 0) return -1;

  const RaidMakeup own = RaidComposition(*p, raid);
  SLong n = own.main + own.closeEscort + own.escorts + own.freeFighters;
  if ((Campaign::Record[RAF_SCRAMBLE_RULES] & 0x2u) == 0) {
    const RaidMakeup all = RaidComposition(*p, -1);
    // A package without a main force shares out nothing: the raid counts by its own total.
    if (all.main != 0) {
      // The raid gets a share of all escorts in proportion to its main force. With 60 escorts, 100
      // main aircraft in the package and 40 in this raid, n = 60 * 40 / 100 + 40 = 64. Multiplying
      // first matters, since 60 / 100 would truncate to 0.
      n = (all.escorts + all.freeFighters + all.closeEscort) * own.main / all.main + own.main;
    }
  }
  const RafResponseRecord response = RrResponse(k);
  const SLong v = raf_response::CountAircraft(response.firstCount) +
                  raf_response::CountAircraft(response.secondCount);
  // A response of no aircraft scrambles nothing.
  const SLong q = v <= 0 ? 0 : std::max<SLong>(1, n / (2 * v));

  // The height is midway between the leader's last height and its waypoint's, so 10000 and 6000
  // give 8000. It stays 0 if the flight or the waypoint can't be found.
  SLong h = 0;
  if (const InfoAirGrp* f = map_flight::Of(squadD.leader)) {
    const UWord wp = map_flight::Waypoint(*f);
    if (const InfoWaypoint* w = wp == 0 ? nullptr : PackageWaypoint(wp)) {
      h = (f->lastY + w->World.Y) / 2;
    }
  }
  const int point =
      Campaign::Record[RAF_RESPONSE_POINT] != 0 ? kRrResponseAtPoint : kRrResponseAtDetection;
  int result = -1;
  for (SLong i = 0; i < q; ++i) {
    const int t = MakeInterceptPackage(squadD.leader, response, h);
    // A failed attempt doesn't end the loop, so each one posts its own message and the remaining
    // attempts still run.
    if (t < 0) {
      const SLong seen = p->SeenAircraftOfRaid(raid);
      campaign_calls::Record(CampaignCall::INTEL_MESSAGE, static_cast<SLong>(kRrNoSquadronScript),
                             squadD.leader, squadD.squadNum, seen);
      const RadioExtra args = intel_messages::UnitArguments(squadD.squadNum, seen);
      Node_Data.intelMessages.Post(3, 1, 4, 3, 0, kRrNoSquadronScript, squadD.leader, 0, &args);
      continue;
    }
    Campaign_Packages.pack[static_cast<std::size_t>(t)].Reschedule(0, point, true);
    if (result < 0) result = t;
    campaign_calls::Record(CampaignCall::ROUTE_REDRAWN, t);
    if (const auto redraw = GetCampaignUiHooks().invalidatePackageRoute) redraw(t);
  }
  return result;
}

void PlanRAFPatrols() {
  const auto plan = GetCampaignUiHooks().planRAFPatrols;
  if (plan == nullptr) return;  // no patrol until the command dialogs propose theirs
  std::vector<UByte> record(kRrPlanningBytes, 0);
  // The block lands 35 bytes lower than in the campaign record (7591 becomes 7556), so the hook
  // must read it at the shifted offsets.
  std::copy_n(&Campaign::Record[RAF_SCRAMBLE_RULES], RAF_DIRECTIVE_BYTES,
              record.begin() + kRrPlanningDirective);
  for (const CampaignUiHooks::PatrolProposal& entry : plan(record)) {
    // A zero target ends the list, and proposals after it are ignored.
    if (entry.target == 0) break;
    const int t = MakeInterceptPackage(entry.target, RrResponse(entry.directiveRow), 0);
    if (t < 0) continue;
    // Proposed start times are relative to the current campaign time.
    Campaign_Packages.pack[static_cast<std::size_t>(t)].Reschedule(
        entry.startTime + Campaign::CurrentTime, 0, true);
  }
}
