// A package's status from its squads, the release of squads whose task is over, the end and
// deletion of a package, and the Luftwaffe raids at the start of a mission.

#include "campaign/package_status.h"

#include <algorithm>

#include "campaign/campaign.h"
#include "campaign/campaign_calls.h"
#include "campaign/map_actions.h"
#include "campaign/node_data.h"
#include "campaign/packages.h"
#include "campaign/persons4.h"
#include "campaign/raf_response.h"
#include "campaign/routes.h"
#include "campaign/target_area.h"
#include "world/expr.h"
#include "world/info_records.h"
#include "world/unique_id.h"

namespace {

constexpr int kStatusFinished = 23;
constexpr int kStatusReleasedRAF = 4;
constexpr ULong kStatusLeaderBits = (1u << 29) | (1u << 30);
// Larger than any second of a day (86400), so std::min in MissionStartRaids lets a real cover time
// replace it.
constexpr SLong kNoCover = 0x1000000;
constexpr int kCampaignStartResult = 11298;
constexpr int kCampaignNoCoverCheck = 11353;
constexpr UWord kPkgResponded = 0x2;
// Halving stops when the segment's ends are closer than 500000 (squared 2.5e11).
constexpr double kCoverEndsSquared = 2.5e11;

// Raid 0 is answered from squad 0 without reading the raid table, so it works even when that table
// is empty. Any other raid outside the table has class 0.
int PsRaidSizeClass(const Package& package, int raid) {
  if (raid == 0) return RaidSizeClass(package, 0);
  if (raid < 0 || raid >= package.RaidCount()) return 0;
  return RaidSizeClass(package, package.raids[static_cast<std::size_t>(raid)].firstSquad);
}

bool PsRuleOn(int raidClass) {
  return raf_response::RuleOn(raidClass);
}

void PsScramble(int package, int raid) {
  ScrambleAgainstRaid(package, raid);
}

bool PsFindTargetAreaCover(const Coords3D& point) {
  UWord area = 0;
  const UWord site = FindTargetArea(point, area);
  return site != 0 || area == 0x3FFF;
}

// Built on first use, so it does not depend on the order in which static objects are initialised.
// The setter, the getter and the reset all work on this one object.
PackageStatusServices& PsServices() {
  static PackageStatusServices services = package_status::DefaultServices();
  return services;
}

int PackageIndexOf(const Package& p) {
  return Campaign_Packages.IndexOf(p);
}

// Frees a campaign record and its UID (the route's waypoints, the squads' leaders).
void PsFreeRecord(ULong uid) {
  if (uid == 0 || uid > 0x3FFF) return;
  item* record = ItemFromUID(static_cast<UniqueID>(uid));
  if (record == nullptr) return;
  // The UID entry is cleared before the record is deleted, so the table never points to a freed
  // record.
  Persons4::ClearUIDEntry(static_cast<UniqueID>(uid));
  Persons4::DeleteItem(record);
}

// Another squad entry of the unit in a package that is not finished (this one left out).
bool PsUnitFliesElsewhere(int squadNum, const Package* self, int selfSquad) {
  for (const Package& p : Campaign_Packages.pack) {
    if (p.status == 0 || p.status == kStatusFinished) continue;
    const auto& entries = p.squads.Entries();
    for (std::size_t k = 0; k < entries.size(); ++k) {
      if (&p == self && static_cast<int>(k) == selfSquad) continue;
      // An entry without a leader does not hold the unit. Finish sets the leaders to 0, so a
      // finished package's entries drop out by this test as well.
      if (entries[k].squadNum == squadNum && entries[k].leader != 0) return true;
    }
  }
  return false;
}

// The waypoint's time in seconds of the day; unset parts count 0.
SLong PsWaypointTime(const InfoWaypoint& w) {
  const auto part = [](const ExprHolder& e) {
    const SLong v = e.Value();
    return v == EXPR_UNSET ? SLong{0} : v;
  };
  return part(w.hours) * 3600 + part(w.mins) * 60 + part(w.secs);
}

// Squared horizontal distance, height left out. Doubles are used because the squares of map
// coordinates would overflow SLong.
double PsDist2(const Coords3D& a, const Coords3D& b) {
  const double dx = static_cast<double>(a.X) - b.X;
  const double dz = static_cast<double>(a.Z) - b.Z;
  return dx * dx + dz * dz;
}

// The earliest time the package's common route enters cover; kNoCover when it never does.
SLong PsCoverTime(const Package& package) {
  RouteLandmarkSet marks;
  if (!RouteLandmarks(package, marks) || marks.firstCommon == 0) return kNoCover;
  const auto covered = [](const Coords3D& c) { return PsServices().inCover(c); };
  InfoWaypoint* wp = PackageWaypoint(marks.firstCommon);
  InfoWaypoint* next = nullptr;
  // Walks until the next waypoint is covered, leaving wp as the last one before cover. The count
  // bounds the walk if the links form a ring.
  for (int walked = 0; wp != nullptr && walked < ALL_PACKAGES_MAX_WAYPOINTS; ++walked) {
    if (WaypointKind(*wp) == WP_INITIAL_POINT) {
      next = nullptr;
      break;
    }
    next = PackageWaypoint(Waypoint::FindInRoute(wp->UID(), -1, EXPR_UNSET));
    if (next == nullptr || covered(next->World)) break;
    wp = next;
  }
  if (wp == nullptr) return kNoCover;
  const SLong t0 = PsWaypointTime(*wp);
  // The initial point or the route's end was reached without cover ahead; that waypoint's own time
  // is the answer, not kNoCover.
  if (next == nullptr) return t0;
  const SLong t1 = PsWaypointTime(*next);
  // Equal times leave nothing to interpolate, and a covered start needs no search.
  if (t1 == t0 || covered(wp->World)) return t0;
  Coords3D a = wp->World;
  Coords3D b = next->World;
  // Halving keeps a outside cover and b inside it. A segment 4000000 long shrinks to 250000 in
  // four steps, since a length of exactly 500000 is still halved. The limit of 64 ends the loop in
  // any case.
  for (int step = 0; step < 64 && PsDist2(a, b) >= kCoverEndsSquared; ++step) {
    Coords3D mid;
    mid.X = static_cast<SLong>((static_cast<double>(a.X) + b.X) / 2);
    mid.Y = static_cast<SLong>((static_cast<double>(a.Y) + b.Y) / 2);
    mid.Z = static_cast<SLong>((static_cast<double>(a.Z) + b.Z) / 2);
    if (!covered(mid))
      a = mid;
    else
      b = mid;
  }
  const double dx = static_cast<double>(next->World.X) - wp->World.X;
  const double dz = static_cast<double>(next->World.Z) - wp->World.Z;
  // The share of the way is measured along x, or along z when x does not change. With times 36000
  // and 36600 and a share of 0.25 the result is 36150.
  double share = 0;
  if (dx != 0)
    share = (static_cast<double>(a.X) - wp->World.X) / dx;
  else if (dz != 0)
    share = (static_cast<double>(a.Z) - wp->World.Z) / dz;
  // A segment that changes neither x nor z has no way covered: the waypoint's own time.
  return t0 + static_cast<SLong>(static_cast<double>(t1 - t0) * share);
}

}  // namespace

void SetPackageStatusServices(const PackageStatusServices& services) {
  PsServices() = services;
}

const PackageStatusServices& GetPackageStatusServices() {
  return PsServices();
}

// Derives the package status from its squads in three stages: one common early status, then the
// ordered rules, then the release of units whose squads have finished. If no stage applies, the
// status stays as it was.
void Package::UpdateStatus() {
  const auto& e = squads.Entries();
  if (e.empty()) return;
  const int s = e[0].status;
  if (s <= 12) {
    const bool all = std::all_of(
        e.begin(), e.end(), [s](const PackageSquad& q) { return q.leader == 0 || q.status == s; });
    if (all) {
      status = s;
      return;
    }
  }
  struct Rule {
    int s;
    bool every;
  };
  // The order is the priority, and the first rule that holds wins. Statuses marked true need every
  // squad: with squads at 15 and 16, rule 15 fails and the package becomes 16.
  static constexpr Rule kRules[] = {{13, false}, {14, false}, {15, true},  {16, false}, {17, false},
                                    {18, false}, {19, true},  {21, false}, {22, false}};
  for (const Rule& r : kRules) {
    if (r.every ? AllSquadsInStatus(r.s) : AnySquadInStatus(r.s)) {
      status = r.s;
      return;
    }
  }
  if (!AnySquadInStatus(kStatusFinished)) return;
  const int p = PackageIndexOf(*this);
  for (int n = 0; n < squads.Count(); ++n) {
    PackageSquad& q = squads.Entries()[static_cast<std::size_t>(n)];
    ::Squadron* unit = Node_Data[q.squadNum];
    // A unit already released is passed over, so repeated updates do not book its return again.
    if (unit == nullptr || unit->status == kStatusFinished || unit->status == kStatusReleasedRAF)
      continue;
    const int r = RaidOfSquad(n);
    ReleaseSquad(n);
    ReplaceTarget(q.leader, PackageList::RaidCode(p, r));
    // ReleaseSquad leaves the unit's status alone while another entry still holds it, so the
    // return is booked only if the unit really was released.
    if (unit->status == kStatusFinished || unit->status == kStatusReleasedRAF) {
      campaign_calls::Record(CampaignCall::BOOK_SQUAD_RETURN, p, n,
                             static_cast<SLong>(squads.SquadMask(n)));
      BookSquadReturn(q, squads.SquadMask(n));
    }
  }
  // The status test keeps Finish from running a second time on a package that is already finished.
  if (AllSquadsInStatus(kStatusFinished) && status != kStatusFinished) Finish();
}

// Ends one squad's task but keeps its entry, leader and record; Finish frees those later. The unit
// itself is released only when no other entry with a leader holds it: an RAF unit goes to status
// 4, any other to 23.
void Package::ReleaseSquad(int n) {
  if (n < 0 || n >= squads.Count()) return;
  PackageSquad& q = squads.Entries()[static_cast<std::size_t>(n)];
  q.status = kStatusFinished;
  q.aircraft &= ~kStatusLeaderBits;
  ::Squadron* unit = Node_Data[q.squadNum];
  if (unit != nullptr && !PsUnitFliesElsewhere(q.squadNum, this, n))
    unit->status = static_cast<UByte>(unit->IsRAF() ? kStatusReleasedRAF : kStatusFinished);
  // Squads that kept station on this one's leader fly on their own.
  for (PackageSquad& other : squads.Entries()) {
    InfoAirGrp* rec = PackageLeaderRecord(other.leader);
    // The test for leader 0 matters: a follow value of 0 is what FormFlights gives a unit's first
    // squad, so a squad without a leader would otherwise match and unset those.
    if (rec != nullptr && q.leader != 0 && rec->leader.Value() == q.leader)
      rec->leader.SetValue(EXPR_UNSET);
  }
}

// Frees the route and the leaders' records while keeping the squad entries. References to a leader
// are replaced by its raid before the record goes, because the UID no longer names the squad
// afterwards.
void Package::Finish() {
  status = kStatusFinished;
  std::vector<ULong> waypoints;
  ULong uid = route;
  for (int walked = 0; uid != 0 && walked < ALL_PACKAGES_MAX_WAYPOINTS; ++walked) {
    InfoWaypoint* w = PackageWaypoint(uid);
    if (w == nullptr) break;
    // The UIDs are collected first and freed afterwards, because each record holds the link to the
    // next.
    waypoints.push_back(uid);
    uid = static_cast<ULong>(w->next);
  }
  for (ULong w : waypoints) PsFreeRecord(w);
  route = 0;
  numWaypoints = 0;
  const int p = PackageIndexOf(*this);
  for (int n = 0; n < squads.Count(); ++n) {
    PackageSquad& q = squads.Entries()[static_cast<std::size_t>(n)];
    const int r = RaidOfSquad(n);
    if (q.leader != 0) {
      ReplaceTarget(q.leader, PackageList::RaidCode(p, r));
      SLong label = 0;
      if (r >= 0 && static_cast<std::size_t>(r) < raids.size())
        label = raids[static_cast<std::size_t>(r)].number;
      // The base tells the sides apart: Luftwaffe raid 901 (0x385) becomes 0xC385, and the same
      // number for the RAF would be 0x8385.
      label += duty < LW_DUTY_FIRST ? 0x8000 : 0xC000;
      Node_Data.intelMessages.ReplaceUID(q.leader, label);
      PsFreeRecord(q.leader);
    }
    q.leader = 0;
    q.aircraft &= ~kStatusLeaderBits;
  }
  campaign_calls::Record(CampaignCall::BOOK_READINESS, p);
  BookSquadronReadiness(*this);
}

void PackageList::DeletePackage(int n) {
  Package* p = At(n);
  if (p == nullptr) return;
  if (state.CurrPackage == n) state.CurrPackage = -1;
  // The squads go first, each unit released when no other package holds it.
  for (int role : {0, 8, 16, 24, 32}) p->RemoveSquadsOfRole(role, 100);
  // Finish has to run before ClearPackage, since it needs the route to find the waypoint records
  // it frees.
  p->Finish();
  ClearPackage(n);
}

// Medium covers levels 26 to 99 and high starts at 100, so no level is both; below 26 neither
// holds.
bool PackageList::TargetLevelMedium(ULong low, ULong high) const {
  const UByte level = MaxTargetLevel(low, high);
  return level >= 26 && level <= 99;
}

bool PackageList::TargetLevelHigh(ULong low, ULong high) const {
  return MaxTargetLevel(low, high) > 99;
}

// Looks at packages of status 1 to 18 with a duty above 8 that are not yet marked as responded.
// Depending on the side and one campaign record, it either finds the earliest cover time or
// scrambles against each raid that passes the rule.
SLong PackageList::MissionStartRaids() {
  SLong result = kNoCover;
  const PackageStatusServices& s = PsServices();
  for (int n = 0; n < PACKAGE_COUNT; ++n) {
    Package& p = pack[static_cast<std::size_t>(n)];
    if (p.status < 1 || p.status > 18 || p.duty <= 8 || (p.lowWord & kPkgResponded) != 0) continue;
    if (state.PlayerSide == 1 && Campaign::Record[kCampaignNoCoverCheck] == 0) {
      // Only raid 0 is tested here and nothing is scrambled; the smallest cover time is kept.
      if (s.scrambleRuleOn(s.raidSizeClass(p, 0))) result = std::min(result, PsCoverTime(p));
    } else {
      for (int r = 0; r < p.RaidCount(); ++r) {
        if (p.raids[static_cast<std::size_t>(r)].firstSquad >= p.squads.Count()) continue;
        if (!s.scrambleRuleOn(s.raidSizeClass(p, r))) continue;
        s.scrambleAgainstRaid(n, r);
        // The count is added to the starting value kNoCover, so two scrambles give 0x1000002.
        ++result;
      }
    }
  }
  // Multiplied as unsigned, so a large result wraps instead of overflowing a signed value. A cover
  // time of 36000 is stored as 3600000.
  Campaign::SetField(kCampaignStartResult, static_cast<SLong>(static_cast<ULong>(result) * 100u));
  return result & 0x3FFFFFFF;
}

namespace package_status {
PackageStatusServices DefaultServices() {
  return PackageStatusServices{&PsRaidSizeClass, &PsRuleOn, &PsScramble, &PsFindTargetAreaCover};
}

void ResetForTests() {
  PsServices() = DefaultServices();
}
}  // namespace package_status
