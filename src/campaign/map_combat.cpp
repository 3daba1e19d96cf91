// Interception and combat between flights on the campaign map.

#include "campaign/map_combat.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "campaign/campaign.h"
#include "campaign/campaign_calls.h"
#include "campaign/diary_accounting.h"
#include "campaign/map_actions.h"
#include "campaign/map_movement.h"
#include "campaign/node_data.h"
#include "campaign/package_timing.h"
#include "campaign/packages.h"
#include "campaign/persons4.h"
#include "campaign/routes.h"
#include "campaign/squad_diary.h"
#include "core/math_lib.h"
#include "world/info_records.h"
#include "world/unique_id.h"
#include "world/vehicle_manager.h"
#include "world/vehicle_types.h"

namespace {

// 100 km in world units, compared with X minus Z.
constexpr SLong kMcContinentLine = 10000000;
constexpr SLong kMcCloseRange = 1000000;  // 10 km
constexpr SLong kMcClimbRange = 500000;   // 5 km
constexpr SLong kMcHigher = 60960;        // 2000 ft
constexpr SLong kMcClimbStep = 24384;     // 800 ft
constexpr SLong kMcInterceptReach = 1500000;
constexpr SLong kMcEngageRange = 250000;
// The three limits below are squared distances, so McDistSq can be compared without a root.
constexpr double kMcStationSq = 9e10;  // 3 km
constexpr double kMcNearSq = 1e12;     // 10 km
constexpr double kMcFarSq = 4e12;      // 20 km
// Squad and package status share these numbers. McActive takes 14 to 19, which covers 15 and 17 to
// 19 but not 23.
constexpr UByte kMcVectored = 17;
constexpr UByte kMcEngaged = 18;
constexpr UByte kMcHomeward = 19;
constexpr UByte kMcRejoined = 15;
constexpr UByte kMcFinished = 23;
constexpr SLong kMcActionHome = 4;
constexpr int kMcStepSeconds = 20;
constexpr UWord kMcBetween = 21843;  // a third of the draws lie above

// The default booking service. It checks the indices itself because it is called through the table
// with bare numbers.
void McRecordReturn(int package, int squad) {
  const Package* pk = Campaign_Packages.At(package);
  if (pk == nullptr || squad < 0 || squad >= pk->squads.Count()) return;
  BookSquadReturn(pk->squads.Entries()[static_cast<std::size_t>(squad)],
                  pk->squads.SquadMask(squad));
}

UWord McDraw() {
  return Math_Lib.Rnd();
}

SLong McCruise(const InfoAirGrp& f, Angles& pitch) {
  return MapCruiseSpeed(f, &pitch);
}

map_combat::Services McDefaults() {
  return map_combat::Services{&McRecordReturn, &LegFuelHome, &McDraw, &McCruise};
}

// The leader of the flight that asked PickEngageTarget; escorts of the raid turn on it.
UWord mcAttacker = 0;

map_combat::Services& McServices() {
  // Built on first use, so it does not depend on the order in which files are initialised.
  static map_combat::Services services = McDefaults();
  return services;
}

UWord McRaw() {
  return McServices().draw();
}

// A random number below n.
SLong McBelow(SLong n) {
  // Scales a 16-bit draw: 32768 with n = 75 gives 37. The product is taken in 64 bits, and n of 0
  // or less gives 0 without using up a draw.
  return n <= 0 ? 0 : static_cast<SLong>((static_cast<int64_t>(McRaw()) * n) >> 16);
}

// Raid 0 starts at squad 0 whatever its record says.
int McFirstOfRaid(const Package& pk, int r) {
  return r <= 0 ? 0 : pk.raids[static_cast<std::size_t>(r)].firstSquad;
}

Package* McPackage(int p) {
  return Campaign_Packages.At(p);
}

PackageSquad* McSquad(int p, int n) {
  Package* pk = McPackage(p);
  if (pk == nullptr || n < 0 || n >= pk->squads.Count()) return nullptr;
  return &pk->squads.Entries()[static_cast<std::size_t>(n)];
}

InfoAirGrp* McFlight(int p, int n) {
  const PackageSquad* s = McSquad(p, n);
  // A squad whose leader is 0 has no flight, so callers check for null.
  return s == nullptr || s->leader == 0 ? nullptr : map_flight::Of(s->leader);
}

int McInAir(const PackageSquad& s) {
  return static_cast<int>(squad_word::Get(s.aircraft, squad_word::IN_AIR));
}

int McCount(const PackageSquad& s) {
  return static_cast<int>(squad_word::Get(s.aircraft, squad_word::IN_SQUAD));
}

bool McActive(const PackageSquad& s) {
  return s.status >= 14 && s.status <= 19;
}

bool McBrokenOff(const PackageSquad& s) {
  return (s.options & SQUAD_BROKEN_OFF) != 0;
}

const VehicleInit* McType(const PackageSquad& s) {
  const Squadron* unit = Node_Data[s.squadNum];
  return unit == nullptr ? nullptr : Vehicle_Manager.GetType(unit->aircraftType);
}

SLong McRoleType(const PackageSquad& s) {
  const auto* plane = dynamic_cast<const SimplePlaneInit*>(McType(s));
  return plane == nullptr ? 0 : plane->PFields().RoleType;
}

SLong McSideStatbin(const PackageSquad& s) {
  const Squadron* unit = Node_Data[s.squadNum];
  return unit == nullptr ? -1 : Vehicle_Manager.GetSideStatbin(unit->aircraftType);
}

SLong McStatbin(const PackageSquad& s) {
  const Squadron* unit = Node_Data[s.squadNum];
  return unit == nullptr ? -1 : Vehicle_Manager.GetStatbin(unit->aircraftType);
}

double McDistSq(const item& a, const item& b) {
  const double dx = static_cast<double>(a.World.X) - b.World.X;
  const double dy = static_cast<double>(a.World.Y) - b.World.Y;
  const double dz = static_cast<double>(a.World.Z) - b.World.Z;
  return dx * dx + dy * dy + dz * dz;
}

SLong McRange(const item& a, const item& b) {
  return static_cast<SLong>(std::sqrt(McDistSq(a, b)));
}

// The squad a leader UID names.
bool McFind(UWord leader, int& p, int& n) {
  // Cleared first, so a failed search leaves n at -1; MapPrecombat relies on that to see whether
  // the squad is known.
  n = -1;
  return leader != 0 && Campaign_Packages.FindUID(leader, p, &n) && n >= 0 &&
         McSquad(p, n) != nullptr;
}

RaidGroup* McRaidGroup(const PackageSquad& s) {
  return SquadDiary::data.raidGroups.At(SquadDiary::RaidGroupOf(s.diaryLink));
}

void McFaceTarget(InfoAirGrp& f, const item& t) {
  SLong range = 0;
  Angles hdg{};
  Angles pitch{};
  Math_Lib.RangeHdgPitch(t.World.X - f.World.X, t.World.Y - f.World.Y, t.World.Z - f.World.Z, range,
                         hdg, pitch);
  f.hdg = hdg;
  MapWriteAngles(f, hdg, pitch);
}

// The first waypoint from the flight's current one on that passes the test; 0 when none.
template <class Test>
UWord McFindWaypoint(const InfoAirGrp& f, Test test) {
  // The current waypoint is tested too. The count ends the walk even on a closed chain.
  ULong uid = map_flight::Waypoint(f);
  for (int i = 0; uid != 0 && i < ALL_PACKAGES_MAX_WAYPOINTS; ++i) {
    const InfoWaypoint* w = PackageWaypoint(uid);
    if (w == nullptr) return 0;
    if (test(*w)) return static_cast<UWord>(uid);
    uid = static_cast<ULong>(w->next);
  }
  return 0;
}

void McHomeWaypoint(InfoAirGrp& f) {
  const UWord wp =
      McFindWaypoint(f, [](const InfoWaypoint& w) { return w.action.Value() == kMcActionHome; });
  // Without a home waypoint ahead, the flight keeps the one it has.
  if (wp != 0) map_flight::SetWaypoint(f, wp);
}

// The state 32 or 63 sent onto the enemy leader with status 18.
void McSendOnto(int p, int n, SLong state, UWord enemyLeader) {
  PackageSquad* s = McSquad(p, n);
  InfoAirGrp* f = McFlight(p, n);
  if (s == nullptr || f == nullptr) return;
  map_flight::SetState(*f, state);
  s->status = kMcEngaged;
  map_flight::SetTarget(*f, enemyLeader);
}

bool McAllFinished(const Package& pk) {
  for (const PackageSquad& s : pk.squads.Entries()) {
    if (s.status != kMcFinished) return false;
  }
  return true;
}

// MapSquadCasualties with what follows a wiped-out squad: its leader named by the raid code in
// every package, its return booked, its package finished when every squad is.
void McCasualties(int p, int n, bool forced) {
  const PackageSquad* s = McSquad(p, n);
  Package* pk = McPackage(p);
  if (s == nullptr || pk == nullptr) return;
  // Leader and raid are read before the call, because a wiped-out squad is released inside it.
  const UWord leader = s->leader;
  const int raid = pk->RaidOfSquad(n);
  if (!MapSquadCasualties(p, n, forced)) return;
  ReplaceTarget(leader, PackageList::RaidCode(p, raid));
  McServices().bookSquadReturn(p, n);
  // Comes last, since finishing may free the list that s points into.
  if (McAllFinished(*pk)) pk->Finish();
}

SLong McHomeFuel(int p, int n) {
  const Package* pk = McPackage(p);
  return pk == nullptr ? 0 : MapFuelHome(*pk, n);
}

void McPost(SLong a, SLong b, SLong c, SLong d, SLong alert, ULong script, UWord uid1, UWord uid2) {
  campaign_calls::Record(CampaignCall::INTEL_MESSAGE, static_cast<SLong>(script), uid1, uid2);
  Node_Data.intelMessages.Post(a, b, c, d, alert, script, uid1, uid2);
}

DiaryAircraft McDiaryAircraft(const InfoAirGrp& f, const PackageSquad& s, bool luftwaffe) {
  DiaryAircraft a;
  a.id = &f;
  a.isAircraft = true;
  a.mobile = true;
  a.ref = s.diaryLink;
  a.side = luftwaffe ? 1 : 0;
  a.killClass = static_cast<int>(McStatbin(s));
  a.uid = f.UID();
  a.worldX = f.World.X;
  a.worldY = f.World.Y;
  a.worldZ = f.World.Z;
  return a;
}

// A supporter of the enemy flight: near wins over far.
struct McSupporters {
  int nearSquad = -1;
  int farSquad = -1;
  // A far helper is used only when no near one was found.
  int Best() const { return nearSquad >= 0 ? nearSquad : farSquad; }
};

}  // namespace

// ---- The flight record ----
namespace map_flight {

InfoAirGrp* Of(UWord leader) {
  return leader == 0 ? nullptr : PackageLeaderRecord(leader);
}

const InfoAirGrp* As(const item* it) {
  // The size is compared before the cast, so other kinds of record give null instead of being read
  // as a flight.
  if (!persons4::IsInfoRecord(it) || it->Status.size != AIRSTRUCSIZE) return nullptr;
  return static_cast<const InfoAirGrp*>(it);
}

SLong State(const InfoAirGrp& f) {
  const SLong v = f.movecode.Value();
  return v == EXPR_UNSET ? 0 : v;
}

void SetState(InfoAirGrp& f, SLong state) {
  f.movecode.SetValue(state);
}

// An unset value, and one outside 1 to 65535, reads as 0. SetTarget stores 0 as unset, so clearing
// a target and reading it back agree.
UWord Target(const InfoAirGrp& f) {
  const SLong v = f.target.Value();
  return v == EXPR_UNSET || v <= 0 || v > 0xFFFF ? 0 : static_cast<UWord>(v);
}

void SetTarget(InfoAirGrp& f, UWord uid) {
  f.target.SetValue(uid == 0 ? EXPR_UNSET : uid);
}

UWord Escortee(const InfoAirGrp& f) {
  const SLong v = f.leader.Value();
  return v == EXPR_UNSET || v <= 0 || v > 0xFFFF ? 0 : static_cast<UWord>(v);
}

UWord Waypoint(const InfoAirGrp& f) {
  return f.route <= 0 || f.route > 0xFFFF ? 0 : static_cast<UWord>(f.route);
}

void SetWaypoint(InfoAirGrp& f, UWord uid) {
  f.route = uid;
}

void StorePosition(InfoAirGrp& f) {
  // A flight without a position expression first gets one, so the write below has something to
  // fill.
  if (!f.position.HasExpr()) f.position.MakeXyzPosition(f.World.Y);
  f.position.SetWorldPosition(f.World.X, f.World.Y, f.World.Z);
}

}  // namespace map_flight

bool IsOverContinent(SLong x, SLong z) {
  // The border is a diagonal: X 30000000 with Z 15000000 differs by 15000000 and lies over the
  // continent, with Z 25000000 it does not. The 64-bit difference cannot overflow.
  return static_cast<int64_t>(x) - z > kMcContinentLine;
}

bool IsOverContinent(const Coords3D& point) {
  return IsOverContinent(point.X, point.Z);
}

// Low pressure shortens the reach: below 960 it is 150000, then it rises in a line from 234375 at
// 960 through 750000 at 982 to the full 1500000 at 1014.
SLong MapInterceptBaseRange(float pressure) {
  if (pressure < 960.0f) return kMcInterceptReach / 10;
  if (pressure < 1014.0f) {
    return static_cast<SLong>((static_cast<double>(pressure) - 950.0) * kMcInterceptReach / 64.0);
  }
  return kMcInterceptReach;
}

// Scales the weather's range by the size of both sides and the skill of the first squad's leader.
// At full range, one squad with 12 in the air makes 1500000 into 3375000; an enemy of one squad
// with 9 in the air makes that 1125000; leader skill 78 halves it to 562500.
SLong MapInterceptRange(const Package& own, const Package& enemy, float pressure) {
  int64_t b = MapInterceptBaseRange(pressure);
  const int squads = own.squads.Count();
  if (squads > 1) {
    b *= squads + 1;
  } else if (squads == 1) {
    const int inAir = McInAir(own.squads.Entries()[0]);
    if (inAir >= 3) b = (inAir + 6) * b / 8;
  }
  const int e = enemy.squads.Count();
  int64_t c = 0;
  if (e == 1) {
    c = (McInAir(enemy.squads.Entries()[0]) + 1) * b / 30;
  } else if (e > 4) {
    // Larger raids are found from farther away: 8 squads give 8/5 of the range, while 2 to 4
    // squads give 5/8 to 7/8.
    c = e * b / 5;
  } else {
    c = (e + 3) * b / 8;
  }
  const Squadron* unit = own.squads.Empty() ? nullptr : Node_Data[own.squads.Entries()[0].squadNum];
  const int skill = unit == nullptr ? 0 : unit->leaderSkill;
  return static_cast<SLong>(c * (skill + 50) / 256);
}

SLong MapFuelHome(const Package& package, int n) {
  if (n < 0 || n >= package.squads.Count()) return 0;
  const PackageSquad& s = package.squads.Entries()[static_cast<std::size_t>(n)];
  const InfoAirGrp* f = map_flight::Of(s.leader);
  if (f == nullptr) return 0;
  // The need from the present place to the squad's home, through the service table. A missing
  // flight gives 0, so no fuel limit then applies.
  return McServices().legFuelHome(f->World, s.squadNum);
}

void MapApproachTarget(int package, int squad) {
  Package* pk = McPackage(package);
  InfoAirGrp* f = McFlight(package, squad);
  if (pk == nullptr || f == nullptr) return;
  const InfoAirGrp* t = map_flight::Of(map_flight::Target(*f));
  if (t == nullptr) return;
  SLong range = 0;
  Angles hdg{};
  Angles pitch{};
  Math_Lib.RangeHdgPitch(t->World.X - f->World.X, t->World.Y - f->World.Y, t->World.Z - f->World.Z,
                         range, hdg, pitch);
  // A vectored package holds at 10 km until MapPrecombat's interception test succeeds and changes
  // its status; without this the flights would close in on a raid they have not found.
  if (pk->status == kMcVectored && range <= kMcCloseRange) return;
  // Close under a much higher target the flight only climbs, 800 ft a step, and gains no ground.
  if (range <= kMcClimbRange && t->World.Y - f->World.Y >= kMcHigher) {
    f->World.Y += kMcClimbStep;
    map_flight::StorePosition(*f);
    return;
  }
  // The pitch goes in by reference and may come back changed, so its sine and cosine are taken
  // after this call.
  const SLong speed = McServices().cruiseSpeed(*f, pitch);
  // One step covers 20 seconds at 1.3 times cruising speed: 10000 units a second make 260000, or
  // 2.6 km.
  const double distance = static_cast<double>(static_cast<SLong>(1.3 * speed)) * kMcStepSeconds;
  double sp = 0.0;
  double cp = 1.0;
  Math_Lib.SinCos(static_cast<SLong>(pitch), sp, cp);
  double sh = 0.0;
  double ch = 1.0;
  Math_Lib.SinCos(static_cast<SLong>(hdg), sh, ch);
  f->hdg = hdg;
  MapWriteAngles(*f, hdg, pitch);
  // Heading 0 runs along +Z, so the sine moves X and the cosine moves Z.
  const double horizontal = distance * cp;
  f->World.Y += static_cast<SLong>(distance * sp);
  f->World.Z += static_cast<SLong>(horizontal * ch);
  f->World.X += static_cast<SLong>(horizontal * sh);
  map_flight::StorePosition(*f);
}

// Leads a flight from the chase into the fight: it checks that the target may still be followed,
// tests whether the raid is found, then picks the flight to attack and goes over to combat once
// near enough.
void MapPrecombat(int package, int squad) {
  Package* pk = McPackage(package);
  PackageSquad* s = McSquad(package, squad);
  InfoAirGrp* f = McFlight(package, squad);
  if (pk == nullptr || s == nullptr || f == nullptr) return;
  InfoAirGrp* t = map_flight::Of(map_flight::Target(*f));
  int tp = -1;
  int tn = -1;
  // RAF flights do not pursue over the continent, so one that has crossed the line loses its
  // target and breaks off below.
  if (t != nullptr && !pk->IsLuftwaffe() && IsOverContinent(f->World)) t = nullptr;
  if (t != nullptr && McFind(map_flight::Target(*f), tp, tn) && McPackage(tp)->IsLuftwaffe() &&
      IsOverContinent(t->World)) {
    // Another flight of the raid over England, or none.
    Package& enemy = *McPackage(tp);
    const int raid = enemy.RaidOfSquad(tn);
    t = nullptr;
    for (int i = McFirstOfRaid(enemy, raid);
         i <= enemy.LastSquadOfRaid(raid) && i < enemy.squads.Count(); ++i) {
      InfoAirGrp* other = McFlight(tp, i);
      // The replacement must have a flight and still be on this side of the line. The search stays
      // in the same raid.
      if (i == tn || other == nullptr || IsOverContinent(other->World)) continue;
      t = other;
      tn = i;
      map_flight::SetTarget(*f, enemy.squads.Entries()[static_cast<std::size_t>(i)].leader);
      break;
    }
  }
  // Nobody is left to attack, so the forced call sends the squad home, or clears it away if it has
  // no aircraft in the air.
  if (t == nullptr) {
    map_flight::SetTarget(*f, 0);
    McCasualties(package, squad, true);
    return;
  }
  if (tn < 0 && !McFind(map_flight::Target(*f), tp, tn)) {
    McCasualties(package, squad, true);
    return;
  }
  Package& enemy = *McPackage(tp);
  const SLong range = McRange(*f, *t);

  // Only the first squad tests, on behalf of the package, and only until its status changes.
  if (squad == 0 && pk->status == kMcVectored && range < kMcInterceptReach) {
    const SLong d = MapInterceptRange(*pk, enemy, MapWeather::Get(MapWeather::PRESSURE));
    const double dd = static_cast<double>(d);
    const double rr = static_cast<double>(range);
    // Inside d the raid is found for certain; beyond it the chance is the square of d over range.
    // For d 500000 at range 1000000, a draw below about 100000 must fall under 25000, one in four.
    // The factor 1e-7 keeps the squares within SLong.
    const bool success = range < d || McBelow(static_cast<SLong>(rr * rr * 1e-7)) <
                                          static_cast<SLong>(dd * dd * 1e-7);
    // A copy: a raid that scatters may finish its package and free its list.
    const PackageSquad enemyLead = enemy.squads.Entries()[static_cast<std::size_t>(tn)];
    if (success) {
      pk->status = kMcEngaged;
      diary_accounting::NoteMapContact(s->diaryLink, McDiaryAircraft(*t, enemyLead, true),
                                       enemyLead.diaryLink, Campaign::CurrentTime);
      bool escorted = false;
      bool scatters = false;
      // Looks through the whole package: a role above 16 counts as escort, and roles 9 to 16 with
      // side bin 7 or 8 are the ones that may scatter.
      for (const PackageSquad& e : enemy.squads.Entries()) {
        if (e.role > 16) escorted = true;
        const SLong bin = McSideStatbin(e);
        if (e.role >= 9 && e.role <= 16 && (bin == 7 || bin == 8)) scatters = true;
      }
      // An unescorted raid of that kind scatters nine times in ten. The count is read anew in each
      // round because the list can be emptied on the way.
      if (!escorted && scatters && McRaw() > 6553) {
        for (int i = 0; i < enemy.squads.Count(); ++i) McCasualties(tp, i, true);
      }
      const SLong w = enemy.squads.Count() <= 2 ? 4 : 5;
      McPost(4, 2, 1, 0, w, 0x5006B, s->leader, enemyLead.leader);
      McPost(4, 4, 1, 0, w, 0x300F5, enemyLead.leader, s->leader);
    } else {
      const int ownRaid = pk->RaidOfSquad(squad);
      if (ownRaid < pk->RaidCount()) {
        UByte& response = pk->raids[static_cast<std::size_t>(ownRaid)].response[1];
        // Bits 1 to 4 of the response byte count failed tests. At 0 the message goes out and the
        // count restarts at 15, so it comes with every sixteenth failure; the byte's other bits
        // are kept.
        const int countdown = (response >> 1) & 0xF;
        const int next = countdown != 0 ? countdown - 1 : 15;
        if (countdown == 0) McPost(4, 2, 1, 0, 0, 0x20004, s->leader, enemyLead.leader);
        response = static_cast<UByte>((response & ~0x1Eu) | static_cast<unsigned>(next) << 1);
      }
    }
  }
  if (pk->status == kMcVectored || range >= kMcClimbRange) return;
  // A squad short of fuel for home plus reserve goes home, as does one with more than 17 rounds of
  // combat, which MapCombat counts in state2.
  if (McHomeFuel(package, squad) + MAP_HOME_RESERVE > s->range || s->state2 > 17) {
    McCasualties(package, squad, true);
    return;
  }
  // Runs on first closing in, and again after MapSquadCasualties has put the squad back to status
  // 17. A pick of 0 clears the target, and the next step then breaks off.
  if (s->status == kMcVectored) {
    mcAttacker = s->leader;
    const UWord pick = PickEngageTarget(tp, enemy.RaidOfSquad(tn), s->options);
    mcAttacker = 0;
    map_flight::SetTarget(*f, pick);
    s->status = kMcEngaged;
  }
  // Range and height are those to the flight followed so far, not to the new pick. A target 2000
  // ft or more above is climbed to first.
  if (range < kMcEngageRange && t->World.Y - f->World.Y < kMcHigher) {
    map_flight::SetState(*f, MAP_COMBAT);
  }
}

// Sorts the raid's flights into six slots in one walk and returns the leader from the best filled
// one, 0 when nobody qualifies. On the way it may also send escorts against the attacker.
UWord PickEngageTarget(int p, int r, UByte options, int* candidates) {
  Package* pk = McPackage(p);
  if (candidates != nullptr) *candidates = 0;
  if (pk == nullptr || r < 0 || r >= pk->RaidCount() || pk->squads.Empty()) return 0;
  // Escorts 0..2, bombers 3..5: fresh, reduced, engaged.
  std::array<int, 6> slot;
  slot.fill(-1);
  int found = 0;
  const int first = McFirstOfRaid(*pk, r);
  const int last = std::min(pk->LastSquadOfRaid(r), pk->squads.Count() - 1);
  // The attacker: the flight vectored onto this raid that asked.
  for (int i = last; i >= first; --i) {
    const PackageSquad& s = pk->squads.Entries()[static_cast<std::size_t>(i)];
    const InfoAirGrp* f = map_flight::Of(s.leader);
    if (McActive(s) && McInAir(s) > 0 && f != nullptr && !IsOverContinent(f->World)) {
      ++found;
      const int group = s.role >= 16 ? 0 : 3;
      // A flight with a target of its own counts as engaged, even at full strength.
      const int kind = map_flight::Target(*f) != 0 ? 2 : (McInAir(s) < McCount(s) ? 1 : 0);
      int& place = slot[static_cast<std::size_t>(group + kind)];
      // A later flight of the same kind takes the slot when the draw is above 21843, about two
      // times in three, so the choice varies between calls.
      if (place < 0 || McRaw() > kMcBetween) place = i;
    }
    // An escort of the raid's package may turn on the attacker.
    const int k = static_cast<int>(McBelow(pk->squads.Count()));
    PackageSquad& escort = pk->squads.Entries()[static_cast<std::size_t>(k)];
    InfoAirGrp* ef = map_flight::Of(escort.leader);
    // Drawn from the whole package once per squad walked, so a bigger raid turns more escorts.
    // Only free ones of role 16 to 23 go, and only while an attacker is named.
    if (escort.role >= 16 && escort.role <= 23 && !McBrokenOff(escort) && McActive(escort) &&
        ef != nullptr && map_flight::Target(*ef) == 0 && mcAttacker != 0) {
      McSendOnto(p, k, MAP_PRECOMBAT, mcAttacker);
    }
  }
  if (candidates != nullptr) *candidates = found;
  if (found == 0) return 0;
  // Option bit 2 asks for bombers and wins over bit 1, which asks for escorts. With neither,
  // bombers come first about two times in three.
  const bool bombersFirst = (options & 2u) != 0 || ((options & 1u) == 0 && McRaw() > kMcBetween);
  const int firstGroup = bombersFirst ? 3 : 0;
  const int secondGroup = bombersFirst ? 0 : 3;
  for (int group : {firstGroup, secondGroup}) {
    // The group outweighs the kind: with bombers first, an engaged bomber is taken before a fresh
    // escort.
    for (int kind = 0; kind < 3; ++kind) {
      const int i = slot[static_cast<std::size_t>(group + kind)];
      if (i >= 0) return pk->squads.Entries()[static_cast<std::size_t>(i)].leader;
    }
  }
  return 0;
}

void MapCombatPosition(int package, int squad) {
  Package* pk = McPackage(package);
  InfoAirGrp* f = McFlight(package, squad);
  if (pk == nullptr || f == nullptr) return;
  const InfoAirGrp* t = map_flight::Of(map_flight::Target(*f));
  // Only a flight more than 3 km away is moved. Its new place is at most 2 km off on each axis,
  // about 2.8 km in all, so it is not moved again while the target stays put.
  if (t != nullptr && McDistSq(*f, *t) > kMcStationSq) {
    // Package and squad give each flight its own place, in steps of 100 m along Z and 200 m along
    // X. The two sides use mirrored offsets and so do not overlap.
    const SLong fi = package % 16;
    const SLong gi = squad % 8;
    if (pk->IsLuftwaffe()) {
      f->World.Z = t->World.Z + fi * 10000 - 200000;
      f->World.X = t->World.X - gi * 20000 + 200000;
    } else {
      f->World.Z = t->World.Z - fi * 10000 + 200000;
      f->World.X = t->World.X + gi * 20000 - 200000;
    }
    f->World.Y = t->World.Y;
    McFaceTarget(*f, *t);
  }
  map_flight::StorePosition(*f);
}

// A positive result favours the enemy, and callers subtract it from their chance to hit. The enemy
// package comes first in the arguments but its squad last.
SLong MapRelativeStrength(int enemyPackage, int ownPackage, int ownSquad, int enemySquad) {
  const PackageSquad* own = McSquad(ownPackage, ownSquad);
  const PackageSquad* enemy = McSquad(enemyPackage, enemySquad);
  if (own == nullptr || enemy == nullptr) return 0;
  const Squadron* ou = Node_Data[own->squadNum];
  const Squadron* eu = Node_Data[enemy->squadNum];
  const SLong ownSkill = ou == nullptr ? 0 : ou->skill;
  const SLong enemySkill = eu == nullptr ? 0 : eu->skill;
  SLong x = (enemySkill - ownSkill) * 2 / 45;
  const SLong er = McRoleType(*enemy);
  const SLong orole = McRoleType(*own);
  x -= er == 1 ? 4 : (er == 2 ? 2 : 0);
  x += orole == 1 ? 4 : (orole == 2 ? 2 : 0);
  // Differences in the own side's favour weigh double. Enemy skill 145 against 100 gives 2, an
  // enemy of role type 1 takes off 4, and -2 becomes -4; with 10 in the air against 12 the result
  // is -5.
  const double sum =
      0.5 * (McInAir(*enemy) - McInAir(*own)) + static_cast<double>(x < 0 ? 2 * x : x);
  return static_cast<SLong>(sum);
}

// One shot at the victim, hitting with a chance in 75. Squad word and diary are changed together,
// so both sides need a diary record. It returns 1 only for an aircraft shot down, not for one that
// is hit and gets away.
int MapAttrition(int victimPackage, int victimSquad, SLong chance, int attackerPackage,
                 int attackerSquad) {
  PackageSquad* v = McSquad(victimPackage, victimSquad);
  PackageSquad* k = McSquad(attackerPackage, attackerSquad);
  if (v == nullptr || k == nullptr) return 0;
  SquadronBase* vd = SquadDiary::SquadOfRef(v->diaryLink);
  if (vd == nullptr || SquadDiary::SquadOfRef(k->diaryLink) == nullptr) return 0;
  if (McBelow(75) >= chance || McInAir(*v) == 0) return 0;
  // This one draw decides the outcome: above 40960 shot down, above 20480 out of the fight, above
  // 8192 damaged but flying, and otherwise unhurt.
  SLong c = McRaw();
  // Decides whether the aircraft hit was one of the damaged, with a chance of damaged to flying.
  // If so it leaves that nibble, as it is about to be counted elsewhere.
  const auto loseOne = [&] {
    if (McBelow(McInAir(*v)) < squad_word::Get(v->aircraft, AC_DAMAGED_SHIFT)) {
      squad_word::Add(v->aircraft, AC_DAMAGED_SHIFT, -1);
      return true;
    }
    return false;
  };
  const auto credit = [&] {
    diary_accounting::AddKillOfClass(k->diaryLink, static_cast<int>(McStatbin(*v)), 1);
  };
  const auto addTo = [](UByte& field, int n) {
    field = static_cast<UByte>(std::clamp(field + n, 0, 255));
  };
  if (c > 40960) {
    // An aircraft already in the diary as damaged is now a loss, so it must not stand in both
    // counts.
    if (loseOne()) addTo(vd->numacdamaged, -1);
    squad_word::Add(v->aircraft, 4, -1);
    squad_word::Add(v->aircraft, AC_OUT_SHIFT, 1);
    addTo(vd->numlosses, 1);
    credit();
    const InfoAirGrp* f = map_flight::Of(v->leader);
    if (v->role >= 8 && f != nullptr && !IsOverContinent(f->World)) {
      // For roles from 8, the farther from the continent, the likelier the crew is lost. With X
      // minus Z at 5000000 the draw gains 5000, so 50000 passes the limit of 53248.
      c += (static_cast<int64_t>(f->World.Z) - f->World.X + kMcContinentLine) / 1000;
    }
    if (c > 53248) {
      squad_word::Add(v->aircraft, AC_AIRCREW_SHIFT, 1);
      const auto* plane = dynamic_cast<const SimplePlaneInit*>(McType(*v));
      // The diary takes every man aboard, the word a single crew; DistributeSquadDamage divides by
      // the same number of pilots.
      addTo(vd->numpilotslost, plane == nullptr ? 1 : plane->PFields().NumPilots);
      if (c > 65280) {
        vd->leaderLost = 1;
        v->aircraft |= AC_LEADER_LOST;
      }
    }
    return 1;
  }
  if (c > 20480) {
    // The diary counts it as damaged either way, so it is added only if it was not there already.
    if (!loseOne()) addTo(vd->numacdamaged, 1);
    squad_word::Add(v->aircraft, 4, -1);
    squad_word::Add(v->aircraft, AC_OUT_SHIFT, 1);
    // Four in five of these get home, and draws above 36864 are written off.
    squad_word::Add(v->aircraft, c <= 36864 ? AC_HOME_SHIFT : AC_WRITTEN_OFF_SHIFT, 1);
    credit();
    return 0;
  }
  // With every flying aircraft damaged already, the hit changes nothing.
  if (c > 8192 && McInAir(*v) != squad_word::Get(v->aircraft, AC_DAMAGED_SHIFT)) {
    squad_word::Add(v->aircraft, AC_DAMAGED_SHIFT, 1);
    addTo(vd->numacdamaged, 1);
  }
  return 0;
}

void MapBreakOff(int package, int squad) {
  PackageSquad* s = McSquad(package, squad);
  if (s == nullptr) return;
  // Set even without a flight record; from now on the squad is not chosen as a helper or turned
  // onto an attacker.
  s->options |= SQUAD_BROKEN_OFF;
  s->SetStatus(kMcHomeward);
  InfoAirGrp* f = map_flight::Of(s->leader);
  if (f == nullptr) return;
  map_flight::SetState(*f, MAP_HOMEWARD);
  map_flight::SetTarget(*f, 0);
  McHomeWaypoint(*f);
}

// Settles what a squad does after a fight, and returns true only when none of its aircraft is left
// in the air and it was released. The caller then owes the booking, which McCasualties does.
bool MapSquadCasualties(int package, int squad, bool forced) {
  Package* pk = McPackage(package);
  PackageSquad* s = McSquad(package, squad);
  if (pk == nullptr || s == nullptr) return false;
  InfoAirGrp* f = map_flight::Of(s->leader);
  RaidGroup* group = s->role > 8 ? McRaidGroup(*s) : nullptr;
  if (McInAir(*s) > 0) {
    // Half the squad gone is enough: 12 with 6 in the air break off, with 7 they stay unless
    // forced.
    if (forced || McCount(*s) >= 2 * McInAir(*s)) {
      MapBreakOff(package, squad);
      // Half the time up to three neighbours on each side follow, as far as the same unit reaches
      // without a gap.
      if (s->role >= 9 && s->role <= 15 && McRaw() > 32768) {
        // Neighbours of the same unit go too; the walk stays inside the list.
        const UByte unit = s->squadNum;
        for (int dir : {-1, 1}) {
          for (int j = squad + dir, steps = 0; steps < 3 && j >= 0 && j < pk->squads.Count();
               j += dir, ++steps) {
            if (pk->squads.Entries()[static_cast<std::size_t>(j)].squadNum != unit) break;
            MapBreakOff(package, j);
          }
        }
      }
      // Raises the result to 8 at least and leaves a higher one alone.
      if (group != nullptr) group->result = std::max<SLong>(group->result, 8);
    } else if (f != nullptr &&
               (map_flight::State(*f) == MAP_COMBAT || map_flight::State(*f) == MAP_ENGAGE)) {
      if (s->role >= 8) {
        int ep = -1;
        int en = -1;
        RaidGroup* g = McRaidGroup(*s);
        if (g != nullptr && g->result <= 8 && McFind(map_flight::Target(*f), ep, en)) {
          const PackageSquad& enemy = *McSquad(ep, en);
          // The enemy must have lost clearly more, over one and a half times the own aircraft out:
          // 4 against 2 gives 3, while 4 against 3 gives 5.
          g->result = squad_word::Get(enemy.aircraft, AC_OUT_SHIFT) * 2 >
                              squad_word::Get(s->aircraft, AC_OUT_SHIFT) * 3
                          ? 3
                          : 5;
        }
        bool attackWaiting = false;
        for (const PackageSquad& o : pk->squads.Entries()) {
          // Statuses 15 and 16 mark a squad of role 8 to 15 whose attack is still to come; then
          // this one returns to its route instead of going home.
          if ((o.role & 0xF8) == 8 && (o.status == 15 || o.status == 16)) attackWaiting = true;
        }
        if (attackWaiting) {
          map_flight::SetState(*f, MAP_FOLLOWWP);
          s->status = kMcRejoined;
        } else {
          map_flight::SetState(*f, MAP_HOMEWARD);
          s->status = kMcHomeward;
          const UWord wp = McFindWaypoint(*f, [](const InfoWaypoint& w) {
            const SLong kind = WaypointKind(w);
            return kind == WP_FIGHTER_DISPERSAL || kind == WP_BOMBER_DISPERSAL;
          });
          if (wp != 0) map_flight::SetWaypoint(*f, wp);
        }
        map_flight::SetTarget(*f, 0);
      } else {
        // The target is kept, and status 17 makes MapPrecombat pick anew within the same raid.
        map_flight::SetState(*f, MAP_PRECOMBAT);
        s->status = kMcVectored;
      }
    }
    return false;
  }
  // A group already above 6 ends at 7, any other at 6.
  if (group != nullptr) group->result = group->result > 6 ? 7 : 6;
  if (f != nullptr) {
    map_flight::SetState(*f, MAP_DESTROYED);
    map_flight::SetTarget(*f, 0);
  }
  pk->ReleaseSquad(squad);
  return true;
}

namespace {

// A squad of the enemy package that may come to e's help: role 16 or above, in the fight, not
// broken off, and free (its flight has no target).
bool McFreeHelper(const PackageSquad& o, const InfoAirGrp* fo) {
  return o.role >= 16 && McActive(o) && !McBrokenOff(o) && fo != nullptr &&
         map_flight::Target(*fo) == 0;
}

// The supporters of e among its whole package, walked from the last squad down.
McSupporters McPackageSupporters(int ep, const PackageSquad& e, const InfoAirGrp& ef,
                                 UWord attackerLeader, bool endOnEngaged) {
  McSupporters out;
  const Package& pk = *McPackage(ep);
  for (int i = pk.squads.Count() - 1; i >= 0; --i) {
    const PackageSquad& o = pk.squads.Entries()[static_cast<std::size_t>(i)];
    const InfoAirGrp* fo = map_flight::Of(o.leader);
    if (o.role < 16 || !McActive(o) || McBrokenOff(o) || fo == nullptr) continue;
    // An escort is already on the attacker, so no further one is sent; whatever was found before
    // it is dropped.
    if (endOnEngaged && map_flight::Target(*fo) == attackerLeader) return McSupporters{};
    if (!McFreeHelper(o, fo)) continue;
    if (McDistSq(*fo, ef) < kMcNearSq) {
      const UWord esc = map_flight::Escortee(*fo);
      const UWord eEsc = map_flight::Escortee(ef);
      // Tied means escorting e itself. When the walk may end early, sharing e's charge or being
      // e's charge counts as well.
      const bool tied =
          esc == e.leader || (endOnEngaged && ((esc != 0 && esc == eEsc) || eEsc == o.leader));
      // A tied squad replaces an earlier near one; an untied one needs a role below 24 and an
      // empty place.
      if (tied || (out.nearSquad < 0 && o.role < 24)) {
        out.nearSquad = i;
      } else {
        out.farSquad = i;
      }
    } else if (out.farSquad < 0) {
      out.farSquad = i;
    }
  }
  return out;
}

// The supporters of e among the squads of its raid.
McSupporters McRaidSupporters(int ep, int en, const InfoAirGrp& ef) {
  McSupporters out;
  const Package& pk = *McPackage(ep);
  const int raid = pk.RaidOfSquad(en);
  const int first = McFirstOfRaid(pk, raid);
  const int last = std::min(pk.LastSquadOfRaid(raid), pk.squads.Count() - 1);
  const UWord eLeader = pk.squads.Entries()[static_cast<std::size_t>(en)].leader;
  for (int i = last; i >= first; --i) {
    const PackageSquad& o = pk.squads.Entries()[static_cast<std::size_t>(i)];
    const InfoAirGrp* fo = map_flight::Of(o.leader);
    if (!McFreeHelper(o, fo)) continue;
    const double d = McDistSq(*fo, ef);
    if (d < kMcNearSq) {
      // A squad above role 32 still on its route does not count as near, even when it escorts e.
      const bool roving = o.role > 32 && map_flight::State(*fo) == MAP_FOLLOWWP;
      if (map_flight::Escortee(*fo) == eLeader && !roving) {
        out.nearSquad = i;
      } else {
        out.farSquad = i;
      }
    } else if (d < kMcFarSq && out.farSquad < 0) {
      out.farSquad = i;
    }
  }
  return out;
}

// A side of the fight beaten: few left in the air, or its morale gone.
bool McBeaten(const PackageSquad& s) {
  const int inAir = McInAir(s);
  const int count = McCount(s);
  if (inAir >= count) return false;
  if (inAir < 3) return true;
  const Squadron* unit = Node_Data[s.squadNum];
  const SLong morale = unit == nullptr ? 0 : unit->aivalue;
  // Low numbers need morale to hold: of 12 aircraft, 7 left weigh 2100 against 2400 and stand only
  // with a morale of 300, while 8 hold without any.
  return morale + 300 * inAir < 200 * count;
}

}  // namespace

// Fights one round against the current target: it settles who turns on whom, shoots, calls helpers
// for the enemy, and then decides whether the fight ends for both sides.
void MapCombat(int package, int squad) {
  Package* pk = McPackage(package);
  PackageSquad* s = McSquad(package, squad);
  InfoAirGrp* f = McFlight(package, squad);
  if (pk == nullptr || s == nullptr || f == nullptr) return;
  s->state2 = static_cast<UByte>(std::min(255, s->state2 + 1));
  map_flight::SetState(*f, MAP_ENGAGE);
  bool end = IsOverContinent(f->World);
  bool forced = false;
  bool bombers = false;
  // The term changes every 40 seconds and differs between neighbouring squads, so each has its
  // fuel looked at in one quarter of the time and not all at once.
  if ((((package + squad) ^ (Campaign::CurrentTime / 40)) & 3) == 0 &&
      s->range < McHomeFuel(package, squad) + MAP_HOME_RESERVE) {
    end = true;
    forced = true;
    s->options |= SQUAD_BROKEN_OFF;
  }
  int ep = -1;
  int en = -1;
  InfoAirGrp* e = map_flight::Of(map_flight::Target(*f));
  if (e == nullptr || !McFind(map_flight::Target(*f), ep, en)) {
    McCasualties(package, squad, true);
    return;
  }
  PackageSquad& enemy = *McSquad(ep, en);
  // The enemy has left the fight by its status, so the squad is settled unforced and may go on
  // with its route.
  if (enemy.status >= 21) {
    McCasualties(package, squad, false);
    return;
  }
  const UWord ownLeader = s->leader;
  const int ownCount = McCount(*s);
  if (map_flight::Target(*e) != 0) {
    if (map_flight::Target(*e) != ownLeader) {
      // Two draws decide. At full strength the first falls under the squad's number one time in
      // three, and then the enemy turns on it two times in three. Otherwise a helper comes for the
      // enemy, or the enemy turns itself.
      const SLong u = McBelow(3 * ownCount);
      const SLong v = McBelow(3 * ownCount);
      if (u < McInAir(*s)) {
        if (v >= McInAir(*s)) map_flight::SetTarget(*e, ownLeader);
      } else {
        const int helper = McPackageSupporters(ep, enemy, *e, ownLeader, true).Best();
        if (helper >= 0) {
          McSendOnto(ep, helper, MAP_PRECOMBAT, ownLeader);
        } else {
          map_flight::SetTarget(*e, ownLeader);
        }
      }
    }
    const SLong strength = MapRelativeStrength(ep, package, squad, en);
    // The enemy is already fighting, so the chance starts from 10 and not 15. Squads of side bin 8
    // do not shoot here. An enemy of that bin that loses an aircraft usually ends the fight.
    if (McSideStatbin(*s) != 8 && MapAttrition(ep, en, 10 - strength, package, squad) == 1 &&
        McSideStatbin(enemy) == 8 && McRaw() > 20480) {
      end = true;
    }
  } else {
    const SLong strength = MapRelativeStrength(ep, package, squad, en);
    MapAttrition(ep, en, 15 - strength, package, squad);
    // Roles 8 to 15 except 9 fly on under attack and need others to defend them; the rest turn to
    // fight or, short of fuel, break off.
    const bool attack = (enemy.role & 0xF8) == 8 && enemy.role != 9;
    bool helped = false;
    if (!attack) {
      helped = true;
      if (!McBrokenOff(enemy)) {
        if (enemy.range > McHomeFuel(ep, en) + MAP_HOME_RESERVE) {
          McSendOnto(ep, en, MAP_COMBAT, ownLeader);
        } else {
          MapBreakOff(ep, en);
        }
      }
    } else {
      // Makes the enemy's settlement at the end a forced one, so bombers break off when the fight
      // is over.
      bombers = true;
      if (McBelow(3) == 0) MapAttrition(package, squad, 1, ep, en);
      const Package& ek = *McPackage(ep);
      const int raid = ek.RaidOfSquad(en);
      const int first = McFirstOfRaid(ek, raid);
      for (int i = std::min(ek.LastSquadOfRaid(raid), ek.squads.Count() - 1); i > first; --i) {
        const PackageSquad& o = ek.squads.Entries()[static_cast<std::size_t>(i)];
        const InfoAirGrp* fo = map_flight::Of(o.leader);
        if (fo == nullptr || map_flight::Target(*fo) != ownLeader) continue;
        const SLong st = map_flight::State(*fo);
        // The defender draws the attacker off the bombers only when it is itself in combat, and
        // the more easily the fewer the attacker has left.
        if ((st == MAP_COMBAT || st == MAP_ENGAGE) && McBelow(3 * ownCount) >= McInAir(*s)) {
          map_flight::SetTarget(*f, o.leader);
        }
        helped = true;
        break;
      }
    }
    if (!helped) {
      McSupporters found = McRaidSupporters(ep, en, *e);
      // A near helper joins the fight directly, others have to close in first. When the raid has
      // nobody free, the whole package is searched.
      SLong state = found.nearSquad >= 0 ? MAP_COMBAT : MAP_PRECOMBAT;
      if (found.Best() < 0) {
        found = McPackageSupporters(ep, enemy, *e, ownLeader, false);
        state = MAP_PRECOMBAT;
      }
      if (found.Best() >= 0) {
        McSendOnto(ep, found.Best(), state, ownLeader);
      } else if (McSideStatbin(enemy) == 8) {
        // A fighter-bomber turns to fight, and later goes home by its next home waypoint.
        McSendOnto(ep, en, MAP_COMBAT, ownLeader);
        const UWord at = map_flight::Waypoint(*e);
        const InfoWaypoint* w = at == 0 ? nullptr : PackageWaypoint(at);
        ULong uid = w == nullptr ? 0 : static_cast<ULong>(w->next);
        for (int i = 0; uid != 0 && i < ALL_PACKAGES_MAX_WAYPOINTS; ++i) {
          const InfoWaypoint* n = PackageWaypoint(uid);
          if (n == nullptr) break;
          if (n->action.Value() == kMcActionHome) {
            map_flight::SetWaypoint(*e, static_cast<UWord>(uid));
            break;
          }
          uid = static_cast<ULong>(n->next);
        }
      }
    }
  }
  if (McBeaten(*s) || McBeaten(enemy)) end = true;
  // The fight cannot go on for ever: at round 17 it ends one time in five, at round 20 four times
  // in five, and at 21 for certain.
  if (McBelow(5) + s->state2 > 20) {
    end = true;
    forced = true;
  }
  if (!end) return;
  // Settling a squad can finish its package, so no entry pointer is used after this. The enemy
  // goes by its numbers, which are looked up again.
  McCasualties(package, squad, forced);
  McCasualties(ep, en, bombers);
}

void MapEngage(int package, int squad) {
  // Undoes the state MapCombat sets, so a round of fighting alternates with a step of this kind.
  if (InfoAirGrp* f = McFlight(package, squad)) map_flight::SetState(*f, MAP_COMBAT);
}

namespace map_combat {

// Null entries are filled with the defaults, so a caller may replace one service alone and no call
// goes through a null pointer.
void SetServices(const Services& services) {
  Services& s = McServices();
  s = services;
  const Services d = McDefaults();
  if (s.bookSquadReturn == nullptr) s.bookSquadReturn = d.bookSquadReturn;
  if (s.legFuelHome == nullptr) s.legFuelHome = d.legFuelHome;
  if (s.draw == nullptr) s.draw = d.draw;
  if (s.cruiseSpeed == nullptr) s.cruiseSpeed = d.cruiseSpeed;
}

const Services& GetServices() {
  return McServices();
}

void ResetForTests() {
  McServices() = McDefaults();
}

}  // namespace map_combat
