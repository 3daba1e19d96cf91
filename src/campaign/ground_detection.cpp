/*
 * Decides, for one airborne squad at a time, whether the ground side has it in view, and records
 * the answer in the squad's bits and its raid. The four Detect methods share a path: GdAirborne
 * finds the squad and raid and turns away those on the ground, then a site lookup, an engaged
 * enemy, or both decide the marks. When a Luftwaffe raid is first detected it gets its number and
 * may draw an RAF response. The first sample's middle value, -1 until then, is the state that
 * keeps this from happening twice.
 */
#include "campaign/ground_detection.h"

#include "campaign/campaign_calls.h"
#include "campaign/map_actions.h"
#include "campaign/map_combat.h"
#include "campaign/node_data.h"
#include "campaign/packages.h"
#include "campaign/raf_response.h"
#include "campaign/routes.h"
#include "campaign/target_area.h"
#include "world/info_records.h"
#include "world/unique_id.h"

namespace {

// Squared distances, so that no square root is needed. World units are centimetres here: 80 km is
// 8,000,000, whose square is 6.4e13.
constexpr double kGdReportReachSq = 6.4e13;   // 80 km
constexpr double kGdPatrolReachSq = 2.25e12;  // 15 km
constexpr double kGdVectorReachSq = 2.5e13;   // 50 km
constexpr UWord kGdLowSiteLimit = 13424;
constexpr ULong kGdDetectedScript = 0x30013;
constexpr ULong kGdLaterRaidScript = 0x400C6;
constexpr int kGdStampedSamples = 3;

// The default behind GdVector: it passes the order straight on to the map's own function.
void GdNoVector(UWord area, UWord raidLeader, int package, int squad) {
  VectorPatrolToRaid(area, raidLeader, package, squad);
}

ground_detection::VectorPatrol& GdVector() {
  // A static inside the function is set up on first use, so it does not depend on the start-up
  // order of other files. The reference returned lets the setter replace it.
  static ground_detection::VectorPatrol vector = &GdNoVector;
  return vector;
}

PackageSquad* GdSquad(Package& p, int n) {
  if (n < 0 || n >= p.squads.Count()) return nullptr;
  return &p.squads.Entries()[static_cast<std::size_t>(n)];
}

Raid* GdRaid(Package& p, int r) {
  if (r < 0 || r >= p.RaidCount()) return nullptr;
  return &p.raids[static_cast<std::size_t>(r)];
}

bool GdInAir(const PackageSquad& s) {
  // In the air means any of bits 4 to 7 is set: 0x20 counts, 0x0F does not.
  return (s.aircraft & 0xF0u) != 0;
}

// The squad and raid a detection step works on, when both exist and the squad is in the air.
// A squad on the ground is neither seen nor detected: clearSeen drops both bits, otherwise only
// the detected bit of a raid that is still being tracked.
bool GdAirborne(Package& package, int squad, int raid, const item* flight, bool clearSeen,
                PackageSquad*& s, Raid*& r) {
  // Both pointers are filled in even when the result is false, and either may then be null;
  // callers use them only after true.
  s = GdSquad(package, squad);
  r = GdRaid(package, raid);
  if (s == nullptr || r == nullptr || flight == nullptr) return false;
  if (GdInAir(*s)) return true;
  if (clearSeen) {
    s->aircraft &= ~(SQUAD_SEEN_BIT | SQUAD_DETECTED_BIT);
  } else if (r->detection == RAID_TRACKED) {
    s->aircraft &= ~SQUAD_DETECTED_BIT;
  }
  return false;
}

// The flight's engaged enemy (its target holder set and non-zero); 0 for none.
UWord GdEngaged(const item* flight) {
  const InfoAirGrp* f = map_flight::As(flight);
  return f == nullptr ? 0 : map_flight::Target(*f);
}

double GdDistanceSq(const item& flight, UWord uid) {
  SLong x = 0;
  SLong z = 0;
  // A live item's position is preferred to the node record's. If neither exists the point stays 0,
  // 0, but callers use the distance only for an area with a mark, which needs a node record.
  if (const item* it = ItemFromUID(static_cast<UniqueID>(uid))) {
    x = it->World.X;
    z = it->World.Z;
  } else if (const ItemInfoRecord* r = Node_Data.ItemInfo(uid)) {
    x = r->x;
    z = r->z;
  }
  // Worked in double because the squares far exceed 32 bits. Height plays no part.
  const double dx = static_cast<double>(flight.World.X) - x;
  const double dz = static_cast<double>(flight.World.Z) - z;
  return dx * dx + dz * dz;
}

UByte GdAreaMark(UWord area, int offset) {
  const ItemInfoRecord* r = Node_Data.ItemInfo(area);
  return r == nullptr ? 0 : r->ByteAt(offset);
}

UByte GdSiteByte(UWord site) {
  if (site == UID_NULL) return RAID_SEEN_BY_CHAIN;
  // Builds the raid's detection byte from the site's low byte: site 13424 (0x3470) gives 112 + 32
  // = 144, site 13425 gives 113 + 16 = 129.
  const UByte low = static_cast<UByte>(site & 0xFF);
  return static_cast<UByte>(low + (site <= kGdLowSiteLimit ? 32 : 16));
}

// The squad waits at its rendezvous: bombers at theirs, fighters at theirs.
bool GdAtRendezvous(const PackageSquad& s, const item* flight) {
  const InfoAirGrp* f = map_flight::As(flight);
  if (f == nullptr) return false;
  const UWord wp = map_flight::Waypoint(*f);
  const InfoWaypoint* w = wp == 0 ? nullptr : PackageWaypoint(wp);
  if (w == nullptr) return false;
  return WaypointKind(*w) == (s.role < 16 ? WP_BOMBER_RENDEZVOUS : WP_FIGHTER_RENDEZVOUS);
}

void GdStampSamples(Raid& raid) {
  // Replacing the -1 here closes the first-detection branch for this raid.
  for (int i = 0; i < kGdStampedSamples; ++i) raid.samples[i][1] = 0;
}

void GdNumber(Raid& raid, bool luftwaffe) {
  // A raid keeps the number it first got, so this can be called again without using up another.
  if (raid.number == 0) {
    raid.number = static_cast<UWord>(Campaign_Packages.NextRaidNumber(luftwaffe));
  }
}

void GdPost(ULong script, const PackageSquad& s, SLong seen, SLong a, SLong b, SLong c, SLong d,
            SLong alert) {
  campaign_calls::Record(CampaignCall::INTEL_MESSAGE, static_cast<SLong>(script), s.leader,
                         s.squadNum, seen);
  const RadioExtra args = intel_messages::UnitArguments(s.squadNum, seen);
  Node_Data.intelMessages.Post(a, b, c, d, alert, script, s.leader, 0, &args);
}

// The enemy squad flight engages: its seen and detected bits and its raid's byte.
bool GdMarkEnemy(UWord enemyLeader) {
  // Used when a flight engages an enemy, which gives that enemy's squad away too. The result is
  // true once the squad is found, even if it belongs to no raid.
  int p = -1;
  int n = -1;
  if (!Campaign_Packages.FindUID(enemyLeader, p, &n)) return false;
  Package* enemy = Campaign_Packages.At(p);
  PackageSquad* s = enemy == nullptr ? nullptr : GdSquad(*enemy, n);
  if (s == nullptr) return false;
  s->aircraft |= SQUAD_SEEN_BIT | SQUAD_DETECTED_BIT;
  if (Raid* r = GdRaid(*enemy, enemy->RaidOfSquad(n))) r->detection = RAID_SEEN_DIRECT;
  return true;
}

// Site and area at the flight; the near-site rule may make the area the site.
UWord GdSite(const item& flight, UWord& area) {
  UWord site = FindTargetArea(flight.World, area);
  // The near-site rule is tried only when the lookup gave no site but did give a real area. A
  // non-zero result therefore means the flight is detected.
  if (site == 0 && area != 0 && area != UID_NULL && ground_detection::NearSite(area, flight)) {
    site = area;
  }
  return site;
}

}  // namespace

namespace ground_detection {

bool NearSite(UWord area, const item& flight) {
  const double d = GdDistanceSq(flight, area);
  // The report mark is tested first, so an area with both marks gets the wider reach. A flight 20
  // km away is seen by such an area, but not by one with only the patrol mark.
  if (GdAreaMark(area, AREA_REPORT_MARK) != 0) return d < kGdReportReachSq;
  if (GdAreaMark(area, AREA_PATROL_MARK) != 0) return d < kGdPatrolReachSq;
  return false;
}

void SetVectorPatrolToRaid(VectorPatrol vector) {
  // Null puts the default back, so the stored pointer can be called without a check.
  GdVector() = vector == nullptr ? &GdNoVector : vector;
}

void ResetForTests() {
  GdVector() = &GdNoVector;
}

}  // namespace ground_detection

bool RAFDetectLW::Detect(Package& package, int squad, int raid, item* flight) const {
  PackageSquad* s = nullptr;
  Raid* r = nullptr;
  if (!GdAirborne(package, squad, raid, flight, true, s, r)) return false;
  UWord area = 0;
  const UWord site = GdSite(*flight, area);
  const bool detected = site != 0;
  if (detected) {
    s->aircraft |= SQUAD_SEEN_BIT | SQUAD_DETECTED_BIT;
    // Inside the detected branch, so a patrol is turned only onto a raid that a site has found,
    // and only within 50 km of a marked area.
    if (GdAreaMark(area, AREA_PATROL_MARK) != 0 && GdDistanceSq(*flight, area) < kGdVectorReachSq) {
      GdVector()(area, s->leader, Campaign_Packages.IndexOf(package), squad);
    }
    r->detection = GdSiteByte(site);
  } else {
    // Out of cover only the detected bit goes; the seen bit stays while the squad is in the air,
    // and the raid's detection byte is left alone.
    s->aircraft &= ~SQUAD_DETECTED_BIT;
  }
  // Must follow the site test: an engaged flight is detected even without cover, and the direct
  // value replaces the site's byte.
  if (GdEngaged(flight) != 0) {
    s->aircraft |= SQUAD_SEEN_BIT | SQUAD_DETECTED_BIT;
    r->detection = RAID_SEEN_DIRECT;
  }
  if (r->detection != 0 && r->samples[0][1] == -1) {
    GdNumber(*r, true);
    const Raid& first = package.raids[0];
    // A raid leads if it is the package's first, if the first is still undetected, or if the first
    // one's opening sample lies over the continent. Otherwise it gets the later-raid message and
    // draws no response of its own.
    const bool leads = raid == 0 || first.samples[0][1] == -1 ||
                       IsOverContinent(first.samples[0][0], first.samples[0][2]);
    const SLong seen = package.SeenAircraftOfRaid(raid);
    if (leads) {
      // No response is ordered while the squad waits at its rendezvous or when the raid has had
      // one, but the message is posted either way.
      if (!GdAtRendezvous(*s, flight) && (r->response[1] & RAID_RESPONDED) == 0) {
        RAFRespondToRaid(Campaign_Packages.IndexOf(package), raid, 0);
      }
      GdPost(kGdDetectedScript, *s, seen, 4, 6, 2, 1, 1);
    } else {
      GdPost(kGdLaterRaidScript, *s, seen, 4, 6, 2, 1, 1);
    }
    GdStampSamples(*r);
  }
  // An area alone also counts, so true can mean in cover without being detected.
  return detected || area != 0;
}

bool LWDetectLW::Detect(Package& package, int squad, int raid, item* flight) const {
  PackageSquad* s = nullptr;
  Raid* r = nullptr;
  if (!GdAirborne(package, squad, raid, flight, true, s, r)) return false;
  // No site is needed for this: an airborne squad of the detecting side's own is in direct view.
  // The site matters only for the patrol and response steps below.
  r->detection = RAID_SEEN_DIRECT;
  UWord area = 0;
  const UWord site = GdSite(*flight, area);
  const bool result = area != 0;
  s->aircraft |= SQUAD_SEEN_BIT | SQUAD_DETECTED_BIT;
  if (const UWord enemy = GdEngaged(flight)) GdMarkEnemy(enemy);
  // Without a site the raid gets no number and draws no response, though the squad and any enemy
  // it engages are already marked.
  if (site == 0) return result;
  if (GdAreaMark(area, AREA_PATROL_MARK) != 0 && GdDistanceSq(*flight, area) < kGdVectorReachSq) {
    GdVector()(area, s->leader, Campaign_Packages.IndexOf(package), squad);
  }
  if (r->samples[0][1] == -1) {
    GdNumber(*r, true);
    GdStampSamples(*r);
    // Here the test is whether the first raid has a number, not its samples as in RAFDetectLW. No
    // message is posted from this method.
    const bool leads = raid == 0 || package.raids[0].number == 0;
    if (leads && !GdAtRendezvous(*s, flight) && (r->response[1] & RAID_RESPONDED) == 0) {
      RAFRespondToRaid(Campaign_Packages.IndexOf(package), raid, 0);
    }
  }
  return result;
}

bool RAFDetectRAF::Detect(Package& package, int squad, int raid, item* flight) const {
  PackageSquad* s = nullptr;
  Raid* r = nullptr;
  if (!GdAirborne(package, squad, raid, flight, true, s, r)) return false;
  s->aircraft |= SQUAD_SEEN_BIT | SQUAD_DETECTED_BIT;
  r->detection = RAID_SEEN_DIRECT;
  const UWord enemy = GdEngaged(flight);
  // The squad's own marks are set regardless; the result is true only if it engages an enemy whose
  // squad can be found.
  return enemy != 0 && GdMarkEnemy(enemy);
}

bool LWDetectRAF::Detect(Package& package, int squad, int raid, item* flight) const {
  PackageSquad* s = nullptr;
  Raid* r = nullptr;
  // Passing false lets a squad on the ground keep its seen bit.
  if (!GdAirborne(package, squad, raid, flight, false, s, r)) return false;
  // Engagement is the only thing that detects a squad here; no site or area is looked up. The
  // number is asked for with false, as the raid is not a Luftwaffe one.
  if (GdEngaged(flight) != 0) {
    s->aircraft |= SQUAD_SEEN_BIT | SQUAD_DETECTED_BIT;
    GdNumber(*r, false);
    r->detection = RAID_SEEN_DIRECT;
    return true;
  }
  // The same rule as on the ground: the detected bit is dropped only while the raid is merely
  // tracked, so a raid already seen directly keeps it.
  if (r->detection == RAID_TRACKED) s->aircraft &= ~SQUAD_DETECTED_BIT;
  return false;
}
