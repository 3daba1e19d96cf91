// The unit searches of the planner.

#include "campaign/unit_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "campaign/game_settings.h"
#include "campaign/node_data.h"
#include "campaign/packages.h"
#include "core/math_lib.h"
#include "world/info_records.h"
#include "world/item.h"
#include "world/unique_id.h"
#include "world/vehicle_manager.h"

namespace {

// Indexed by aircraft type number. Type 7 carries two bits, 0x20 and 0x400, so a rule naming
// either one accepts it; a type with 0 here matches no rule.
constexpr std::array<Profile::BetterRule, 13> kTypeRuleBits = {
    0x1, 0x2, 0, 0, 0, 0, 0x10, 0x420, 0x800, 0x4000, 0x8000, 0x2000, 0};

// Distance units added by a squadron's state 0..22.
constexpr std::array<SLong, 23> kReadinessPenalty = {
    185196000, 185196000, 18519600, 18519600, 2775000, 1850000, 0,       3700000,
    3700000,   18519600,  1850000,  0,        7400000, 7400000, 7400000, 7400000,
    7400000,   7400000,   7400000,  7400000,  7400000, 7400000, 7400000};

// Serves both as the starting best and as the distance of a unit whose position is unknown. The
// comparisons are strict, so such a unit cannot win a search that starts from this value. Scores
// are 64-bit, so adding a penalty to it does not overflow.
constexpr std::int64_t kNoBest = std::numeric_limits<std::int32_t>::max();
// The margin, 30 km, taken off the best so far when a unit of bin 0 is compared with it.
constexpr std::int64_t kMe109Bonus = 3000000;
// A single search accepts only scores below this, penalty included: a squadron in state 2, with
// penalty 18519600, must be nearer than 166676400.
constexpr SLong kSingleBest = 185196000;
// Compared with the sum of the two bins' largest scores, not with the score of one squadron.
constexpr std::int64_t kWingLimit = 740784000;
// The game option that drops the ME 109 bonus.
constexpr int kOptionNoMe109Bonus = 9;
constexpr int kFullSquadron = 12;

// known stays false when neither a record nor an item gives a position; UsDistance then answers
// kNoBest for each unit.
struct UsPoint {
  bool known = false;
  SLong x = 0;
  SLong z = 0;
};

// The search point: the target's node record, else the item in the world.
UsPoint UsTargetPoint(UWord uid) {
  if (const ItemInfoRecord* r = Node_Data.ItemInfo(uid)) return {true, r->x, r->z};
  if (uid != 0 && uid < UID_NULL) {
    if (const item* it = ItemFromUID(static_cast<UniqueID>(uid))) {
      return {true, it->World.X, it->World.Z};
    }
  }
  return {};
}

// The defended box's edges: raids beyond them are met on the edge, on their way in.
constexpr double kBoxEastX = 0x2300000;
constexpr double kBoxSouthZ = 0x1B00000;

// Converting a double beyond the 32-bit range to an integer is undefined, and where a course runs
// almost parallel to an edge the crossing can lie that far out.
SLong UsClamp(double v) {
  return static_cast<SLong>(std::clamp(v, -2147483647.0, 2147483647.0));
}

// A raid outside the box: its point ten times its height ahead along its heading, then moved
// along the line to its next waypoint onto the edge of the box.
UsPoint UsRaidPoint(UWord uid, UsPoint p) {
  if (uid < PACKAGE_UID_BAND || GetBandFromUID(uid) != PACKAGE_UID_BAND) return p;
  if (!(p.x > kBoxEastX || p.z < kBoxSouthZ)) return p;
  const InfoAirGrp* raid = PackageLeaderRecord(uid);
  if (raid == nullptr) return p;
  double sn, cs;
  Math_Lib.SinCosF(static_cast<UWord>(raid->hdg), sn, cs);
  // Sine goes to x and cosine to z, so heading 0 points along +z. A raid at height 500000 is
  // projected 5000000 ahead, and the line to its waypoint starts from there.
  const double ahead = 10.0 * raid->World.Y;
  double px = p.x + sn * ahead;
  double pz = p.z + cs * ahead;
  const InfoWaypoint* w = PackageWaypoint(static_cast<ULong>(raid->route));
  if (w != nullptr) {
    const double wx = w->World.X;
    const double wz = w->World.Z;
    // Where the line reaches the south edge. From (0x1000000, 0x1900000) to a waypoint at
    // (0x1400000, 0x1D00000) the edge is half way along, so x is 0x1200000. A line parallel to the
    // edge keeps its own coordinate, which avoids a division by zero.
    const double xAtEdge = wz == pz ? px : px + (wx - px) / (wz - pz) * (kBoxSouthZ - pz);
    const double zAtEdge = wx == px ? pz : pz + (wz - pz) / (wx - px) * (kBoxEastX - px);
    // The south edge is taken when it is crossed west of the box's corner; otherwise the raid is
    // met on the east edge, no further south than that corner.
    if (xAtEdge < kBoxEastX) {
      px = xAtEdge;
      pz = kBoxSouthZ;
    } else {
      px = kBoxEastX;
      pz = zAtEdge > kBoxSouthZ ? zAtEdge : kBoxSouthZ;
    }
  }
  return UsPoint{true, UsClamp(px), UsClamp(pz)};
}

// Works from the airfield record the unit is based at, so a unit without one gets kNoBest and
// loses to any unit with a known position.
std::int64_t UsDistance(const UsPoint& t, const Squadron& unit) {
  const ItemInfoRecord* a = Node_Data.ItemInfo(unit.airfield);
  if (a == nullptr || !t.known) return kNoBest;
  const double dx = static_cast<double>(a->x) - t.x;
  const double dz = static_cast<double>(a->z) - t.z;
  // Distance3D works on 32-bit offsets; the map fits, a damaged record may not.
  if (std::abs(dx) > 1e9 || std::abs(dz) > 1e9) return kNoBest;
  return Math_Lib.Distance3D(static_cast<SLong>(dx), 0, static_cast<SLong>(dz));
}

// A unit of unknown type has number -1, for which TypeRuleBit gives 0, so it matches no rule.
bool UsMatches(const Squadron& unit, Profile::BetterRule rule) {
  return (TypeRuleBit(UnitTypeNumber(unit)) & rule) != 0;
}

SLong UsBin(const Squadron& unit) {
  return Vehicle_Manager.GetStatbin(unit.aircraftType);
}

// Rule bits 0x30 belong to types 6 and 7, whose Gruppen count as full at 36 serviceable aircraft;
// under any other rule 30 are enough.
SLong UsFullGruppe(Profile::BetterRule rule) {
  return (rule & 0x30) != 0 ? 36 : 30;
}

// ---- Gruppen ----

struct UsGruppeTest {
  WaderName wader;
  Profile::BetterRule rule;
  bool operator()(const Squadron& g) const {
    // The rule matters only for WADER_BY_TYPE. With a kind given, the Geschwader alone decides,
    // and a Gruppe without one fails.
    if (wader == WADER_BY_TYPE) return UsMatches(g, rule);
    const Geschwader* w = Node_Data.GeschwaderOf(g);
    return w != nullptr && w->waderKind == wader;
  }
};

bool UsFree(const Squadron& g) {
  return g.notArrived == 0;
}

// ---- Squadrons ----

ItemInfoRecord* UsMasterOf(const Squadron& s) {
  ItemInfoRecord* a = Node_Data.ItemInfo(s.airfield);
  return a != nullptr ? a->Master() : nullptr;
}

// 0 stands for an airfield without a record, which is why UsPartnerSearch does not accept 0 as a
// common sector.
ULong UsSectorOf(const Squadron& s) {
  const ItemInfoRecord* a = Node_Data.ItemInfo(s.airfield);
  return a != nullptr ? a->MasterUID() : 0;
}

// The group is read from the sector's record, not from the squadron. A squadron whose sector
// record cannot be found is not excluded.
bool UsExcluded(const Squadron& s, SLong excludedGroup) {
  if (excludedGroup == 0) return false;
  const ItemInfoRecord* m = UsMasterOf(s);
  return m != nullptr && m->IntAt(115) == excludedGroup;
}

// Usable at all: a squadron record, not resting, in a state above 1 that the penalty covers.
bool UsUsable(const Squadron& s) {
  return s.number != 0 && s.IsRAF() && s.airfield != Squadron::REST_AIRFIELD && s.status > 1 &&
         ReadinessPenaltyOf(s.status) >= 0;
}

bool UsWhollyFree(const Squadron& s) {
  return s.groundedMark == 0;
}

// The penalty is in distance units, so readiness trades against nearness: state 5 at 4000000
// scores 5850000 and beats state 7 at 3000000, which scores 6700000. Call it only after UsUsable,
// since an uncovered state would add -1.
std::int64_t UsScore(const UsPoint& p, const Squadron& s) {
  return UsDistance(p, s) + ReadinessPenaltyOf(s.status);
}

// Drops the type rule and the readiness penalty but keeps the excluded group. A wing request is
// cut to one squadron here, so 36 aircraft become 12.
Squadron* UsLastResort(const UsPoint& p, SLong strength, SLong excludedGroup) {
  if (strength > kFullSquadron) strength = kFullSquadron;
  Squadron* result = nullptr;
  std::int64_t best = kNoBest;
  for (Squadron& s : Node_Data.squadrons) {
    if (!UsUsable(s) || !UsWhollyFree(s) || s.serviceable < strength) continue;
    if (UsExcluded(s, excludedGroup)) continue;
    const std::int64_t d = UsDistance(p, s);
    if (d < best) {
      best = d;
      result = &s;
    }
  }
  return result;
}

Squadron* UsPartnerSearch(const UsPoint& p, Profile::BetterRule rule, const Squadron& partner) {
  // With both types allowed the partner's own is struck out, so that the pair is mixed: rule 3 and
  // a partner of type 0 leave only bit 2.
  if ((rule & 3) == 3) rule &= ~TypeRuleBit(UnitTypeNumber(partner));
  const ULong home = partner.airfield;
  const ULong sector = UsSectorOf(partner);
  Squadron* result = nullptr;
  bool sectorFound = false;
  std::int64_t best = 0;
  for (Squadron& s : Node_Data.squadrons) {
    if (&s == &partner || !UsUsable(s) || !UsWhollyFree(s) || s.serviceable < kFullSquadron)
      continue;
    const bool matches = UsMatches(s, rule);
    // A matching squadron on the partner's own airfield ends the search at once, whatever its
    // score or state penalty.
    if (matches && s.airfield == home) return &s;
    const std::int64_t score = UsScore(p, s);
    if (matches && sector != 0 && UsSectorOf(s) == sector) {
      // The first match in the partner's sector replaces any candidate from elsewhere, even one
      // with a better score; after that only sector matches compete.
      if (!sectorFound || score < best) {
        sectorFound = true;
        best = score;
        result = &s;
      }
    } else if (!sectorFound && (result == nullptr || score < best)) {
      // Until a sector match turns up the best of the others is held, even one of a type the rule
      // does not name.
      best = score;
      result = &s;
    }
  }
  return result;
}

Squadron* UsSingleSearch(const UsPoint& p, SLong strength, Profile::BetterRule rule,
                         SLong excludedGroup) {
  if (strength == -1) strength = kFullSquadron;
  Squadron* result = nullptr;
  std::int64_t best = kSingleBest;
  for (Squadron& s : Node_Data.squadrons) {
    if (!UsUsable(s) || !UsMatches(s, rule) || UsExcluded(s, excludedGroup)) continue;
    if ((rule & RULE_PART_SQUADRON) != 0) {
      if (FreeAircraft(s) < strength) continue;
    } else if (!UsWhollyFree(s) || s.serviceable <= strength) {
      continue;
    }
    const std::int64_t score = UsScore(p, s);
    if (score < best) {
      best = score;
      result = &s;
    }
  }
  return result;
}

// The quota's nearest of one bin: the largest kept score once the quota is filled.
struct UsBinKeep {
  int quota = 0;
  int kept = 0;
  std::array<std::int64_t, 64> scores{};
  void Offer(std::int64_t score) {
    // A bin with quota 0 takes nothing, counts as filled and has a largest score of 0, so it
    // neither blocks a wing nor adds to its score.
    if (quota <= 0) return;
    if (kept < quota) {
      scores[static_cast<std::size_t>(kept++)] = score;
      return;
    }
    // Replace the largest kept when this one is nearer.
    auto worst = std::max_element(scores.begin(), scores.begin() + kept);
    // With quota 2 the offers 5, 9 and 7 leave 5 and 7, and the largest is then 7.
    if (score < *worst) *worst = score;
  }
  bool Filled() const { return kept >= quota; }
  std::int64_t Largest() const {
    return kept == 0 ? 0 : *std::max_element(scores.begin(), scores.begin() + kept);
  }
};

Squadron* UsWingSearch(const UsPoint& p, SLong strength, Profile::BetterRule rule,
                       SLong excludedGroup) {
  // Turns either form of the request into squadrons: -3 gives 3, and 36 aircraft give 36 / 10 = 3.
  const SLong n = strength < -1 ? -strength : strength / 10;
  // The upper limit matches the 64 places of UsBinKeep::scores; a higher one would let Offer write
  // past the array.
  const int total = static_cast<int>(std::clamp<SLong>(n, 0, 64));
  int quota1 = 0;
  // When both types are allowed the wing is split, and an odd squadron falls to bin 0: three
  // squadrons make two of bin 0 and one of bin 1.
  if ((rule & 3) == 3) {
    quota1 = total / 2;
  } else if ((rule & 2) != 0) {
    quota1 = total;
  }
  const int quota0 = total - quota1;
  Squadron* result = nullptr;
  std::int64_t best = kWingLimit;
  auto& table = Node_Data.squadrons;
  for (std::size_t i = 0; i < table.size(); ++i) {
    Squadron& lead = table[i];
    if (!UsUsable(lead) || !UsWhollyFree(lead) || lead.serviceable < kFullSquadron ||
        !UsMatches(lead, rule) || UsExcluded(lead, excludedGroup))
      continue;
    const ULong sector = UsSectorOf(lead);
    UsBinKeep bins[2];
    bins[0].quota = quota0;
    bins[1].quota = quota1;
    // Starts at the lead itself, so a later lead of the same sector chooses from fewer squadrons
    // and cannot score lower. The wing's leader is therefore the sector's first eligible squadron
    // in table order, not the nearest.
    for (std::size_t j = i; j < table.size(); ++j) {
      const Squadron& s = table[j];
      if (j != i && (!UsUsable(s) || !UsWhollyFree(s) || s.serviceable < kFullSquadron ||
                     !UsMatches(s, rule) || UsSectorOf(s) != sector))
        continue;
      const SLong bin = UsBin(s);
      if (bin == 0 || bin == 1) bins[bin].Offer(UsScore(p, s));
    }
    if (!bins[0].Filled() || !bins[1].Filled()) continue;
    // Each bin counts by its farthest kept squadron: scores 5000000 and 8000000 in bin 0 and
    // 6000000 in bin 1 give 14000000.
    const std::int64_t score = bins[0].Largest() + bins[1].Largest();
    if (score < best) {
      best = score;
      result = &lead;
    }
  }
  return result;
}

}  // namespace

Profile::BetterRule TypeRuleBit(SLong typeNumber) {
  if (typeNumber < 0 || typeNumber >= static_cast<SLong>(kTypeRuleBits.size())) return 0;
  return kTypeRuleBits[static_cast<std::size_t>(typeNumber)];
}

SLong UnitTypeNumber(const Squadron& unit) {
  return Vehicle_Manager.GetSideStatbin(unit.aircraftType);
}

// UsUsable relies on the -1 to turn away states beyond the table, so a real penalty must not be
// negative.
SLong ReadinessPenaltyOf(SLong status) {
  if (status < 0 || status >= static_cast<SLong>(kReadinessPenalty.size())) return -1;
  return kReadinessPenalty[static_cast<std::size_t>(status)];
}

int FreeAircraft(const Squadron& squadron) {
  const ULong mask = squadron.serviceable >= 12 ? 0xFFFu : (2u << squadron.serviceable) - 1u;
  return std::popcount(static_cast<ULong>(mask & ~static_cast<ULong>(squadron.groundedMark)));
}

Squadron* NodeDataSearch::FindNearestGruppen(UWord targetUID, WaderName wader, SLong strength,
                                             Profile::BetterRule rule) {
  const UsPoint t = UsTargetPoint(targetUID);
  const std::int64_t bonus = Game_Settings.OptionBit(kOptionNoMe109Bonus) ? 0 : kMe109Bonus;
  const SLong full = UsFullGruppe(rule);
  const UsGruppeTest test{wader, rule};
  // The Gruppen in table order (the RAF squadrons come first).
  auto& table = Node_Data.squadrons;
  // The loop stops at the first record that is not RAF, so the table must keep all RAF squadrons
  // ahead of the Gruppen.
  std::size_t first = 0;
  while (first < table.size() && table[first].IsRAF()) ++first;
  const std::size_t count = table.size() - first;
  auto at = [&](std::size_t k) -> Squadron& { return table[first + k]; };
  auto usable = [](const Squadron& g) { return g.number != 0 && !g.IsRAF(); };

  std::int64_t best = kNoBest;
  Squadron* result = nullptr;
  // A Gruppe of bin 0 must beat the best by more than the bonus: with a best of 10000000 it has to
  // be nearer than 7000000. The lambda reads best by reference, so it follows each new find.
  auto limitFor = [&](const Squadron& g) { return UsBin(g) == 0 ? best - bonus : best; };

  if (strength >= 90) {
    // Steps by whole threes from the first Gruppe, so the three of a Geschwader must stand
    // together in the table, and an unused place among them must stay in it.
    for (std::size_t k = 0; k + 2 < count; k += 3) {
      Squadron& g1 = at(k);
      Squadron& g2 = at(k + 1);
      Squadron& g3 = at(k + 2);
      if (!usable(g1) || !usable(g2) || !usable(g3) || !test(g1)) continue;
      bool ok = true;
      for (const Squadron* g : {&g1, &g2, &g3}) ok = ok && UsFree(*g) && g->serviceable >= full;
      if (!ok) continue;
      const std::int64_t limit = limitFor(g1);
      // The farthest of the three decides, since all of them have to make the flight.
      const std::int64_t h = std::max({UsDistance(t, g1), UsDistance(t, g2), UsDistance(t, g3)});
      if (h < limit) {
        // Puts the bonus back, so that between two bin 0 Geschwader plain distance decides: one at
        // 10000000 stores 13000000, and the next is measured against 10000000 again.
        best = h + (UsBin(g1) == 0 ? bonus : 0);
        result = &g1;
      }
    }
  } else if (strength >= 60) {
    // Steps by one, so any two neighbours of the same Geschwader can form the pair, the second and
    // third as well as the first and second.
    for (std::size_t k = 0; k + 1 < count; ++k) {
      Squadron& g1 = at(k);
      Squadron& g2 = at(k + 1);
      if (!usable(g1) || !usable(g2) || !test(g1) || g1.wader != g2.wader) continue;
      if (!UsFree(g1) || !UsFree(g2) || g1.serviceable < full || g2.serviceable < full) continue;
      const std::int64_t limit = limitFor(g1);
      const std::int64_t h1 = UsDistance(t, g1);
      const std::int64_t h2 = UsDistance(t, g2);
      if (h1 < limit && h2 < limit) {
        best = std::min(h1, h2);
        result = &g1;
      }
    }
  } else if (strength >= 6) {
    // From 6 to 29 aircraft the Gruppe needs just that many; from 30 to 59 it must be full, which
    // can mean 36.
    const SLong threshold = strength < 30 ? strength : full;
    for (std::size_t k = 0; k < count; ++k) {
      Squadron& g = at(k);
      if (!usable(g) || !test(g) || !UsFree(g) || g.serviceable < threshold) continue;
      const std::int64_t h = UsDistance(t, g);
      if (h < limitFor(g)) {
        best = h;
        result = &g;
      }
    }
  } else {
    for (std::size_t k = 0; k < count; ++k) {
      Squadron& g = at(k);
      if (!usable(g) || !UsFree(g) || g.serviceable < strength || !test(g)) continue;
      std::int64_t score = UsDistance(t, g);
      const Geschwader* w = Node_Data.GeschwaderOf(g);
      // Small requests go first to slowly supplied units, then to depleted ones: a normal Gruppe
      // with 25 aircraft at 5000000 scores 25000000 and loses to a slowly supplied one of the same
      // bin at 20000000.
      if (w != nullptr && w->slowSupply == 0) score += g.serviceable <= 10 ? 10000000 : 20000000;
      if (score < limitFor(g)) {
        best = score;
        result = &g;
      }
    }
  }
  return result;
}

Squadron* NodeDataSearch::FindNearestSquadron(UWord targetUID, SLong strength,
                                              Profile::BetterRule rule, SLong partner) {
  const UsPoint p = UsRaidPoint(targetUID, UsTargetPoint(targetUID));
  const SLong excluded = (rule & RULE_ALLOW_11_GROUP) != 0 ? 0 : GROUP_11_SE;
  Squadron* found = nullptr;
  // A partner takes precedence over strength. If its record is missing or unused, nothing is found
  // here and the last resort below answers.
  if (partner != 0) {
    const Squadron* mate = Node_Data[partner];
    if (mate != nullptr && mate->number != 0) found = UsPartnerSearch(p, rule, *mate);
  } else if (strength >= -1 && strength <= kFullSquadron) {
    found = UsSingleSearch(p, strength, rule, excluded);
  } else {
    found = UsWingSearch(p, strength, rule, excluded);
  }
  return found != nullptr ? found : UsLastResort(p, strength, excluded);
}

SLong FindUnitForPackage(SLong kind, UWord searchUID, UWord targetUID, SLong strength,
                         Profile::BetterRule rule, SLong partner) {
  if (kind < 8) {
    // RAF kinds search around the target itself; searchUID is used only for the Luftwaffe.
    const Squadron* s = NodeDataSearch::FindNearestSquadron(targetUID, strength, rule, partner);
    return s != nullptr ? s->number : 0;
  }
  // The types a kind may use at all. The default covers types 7, 9, 10 and 11, kind 11 covers
  // types 7 and 8, and kind 9 and those above 15 cover types 6 and 7.
  Profile::BetterRule allowed = 0xF400;
  if (kind == 9 || kind > 15) {
    allowed = 0x30;
  } else if (kind == 11) {
    allowed = 0xC00;
  }
  // The caller's types come first, the rest of the kind's types second: rule 0x4000 for kind 8
  // gives first 0x4000 and others 0xB000.
  const Profile::BetterRule first = rule & allowed;
  // The ME 110 bit never joins the second try.
  const Profile::BetterRule others = allowed & ~(first | 0x400);
  const SLong full = UsFullGruppe(first);
  for (const Profile::BetterRule r : {first, others}) {
    const Squadron* g = NodeDataSearch::FindNearestGruppen(searchUID, WADER_BY_TYPE, strength, r);
    // A request for several Gruppen falls back to one full Gruppe of the same types before other
    // types are tried, so 90 aircraft may shrink to 30.
    if (g == nullptr && strength > 36) {
      g = NodeDataSearch::FindNearestGruppen(searchUID, WADER_BY_TYPE, full, r);
    }
    if (g != nullptr) return g->number;
  }
  return 0;
}
