// The directives of both sides and the Luftwaffe's strategy over the days.

#include "campaign/directives.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "campaign/campaign.h"
#include "campaign/campaign_ui_hooks.h"
#include "campaign/directive_packages.h"
#include "campaign/game_settings.h"
#include "campaign/node_data.h"
#include "campaign/raf_response.h"
#include "campaign/target_lists.h"
#include "campaign/unit_strength.h"
#include "campaign/war_stats.h"
#include "core/math_lib.h"
#include "world/vehicle_manager.h"
#include "world/vehicle_types.h"

namespace {
namespace lw = lw_directive;
namespace cf = campaign_field;

// The RAF's standing patrols of a period start (tests put a counter in its place).
void (*dv_plan_raf_patrols)() = &PlanRAFPatrols;
// MakeDirectivePackages raises this for the length of its loop and lowers it after;
// directives::MakingPackages lets other code ask.
bool dv_making = false;

// Times of day in seconds: 39600 is 11:00, 57600 is 16:00, and 14400 is a span of four hours.
constexpr SLong kDvMorningEnd = 39600;
constexpr SLong kDvAfternoonStart = 57600;
constexpr SLong kDvPeriodSpan = 14400;
constexpr int kDvOptionStrategy = 26;
constexpr UWord kDvRestAirfield = Squadron::REST_AIRFIELD;
constexpr UByte kDvFlying = 23;
constexpr ULong kDvRoleRecon = 0x400;  // role 18 alone
// Added before truncating, so that a float product that lands just under a whole number, such as
// 5.999995, still counts as 6.
constexpr float kDvNudge = 0.00001f;
constexpr float kDvTiny = 0.000001f;

// Midnight of a day of 1940 (month 6 July .. 8 September), seconds since 1901.
constexpr SLong DvDate(int month, int day) {
  // Days from 10 July: July's own, then 22 for 1 August, 53 for 1 September.
  const int from = month == 6 ? day - 10 : month == 7 ? 21 + day : 52 + day;
  // Day 0 is 10 July, so month 7, day 12 gives 21 + 12 = 33 days after it, which is 12 August.
  return static_cast<SLong>(Campaign::kFirstDay) + from * 86400;
}

float DvWhole(float v) {
  return std::trunc(v);
}

// Luftwaffe class (0 Bf 109 .. 6 He 59) of an aircraft type; -1 for none.
int DvClassOfType(SLong type) {
  // War statistics number the RAF types first, so the class is what is left after taking RAF_TYPES
  // off; a lower index gives -1.
  const int i = WarStats::IndexOfType(type);
  return i >= war_stats::RAF_TYPES ? i - war_stats::RAF_TYPES : -1;
}

// The role of a Luftwaffe class's type: 1 bombers, 0 fighters, 2 the rest.
int DvClassRole(int cls) {
  static constexpr std::array<int, lw::CLASSES> builtIn = {0, 0, 1, 1, 1, 1, 2};
  // The loaded aircraft data decides the role; the built-in table serves when no plane is found or
  // it is not a SimplePlaneInit. cls must lie in 0..6, as it indexes that table.
  const VehicleInit* t =
      Vehicle_Manager.FindPlaneBySideStatbin(war_stats::RAF_TYPES + cls, nullptr);
  if (const auto* p = dynamic_cast<const SimplePlaneInit*>(t)) {
    return static_cast<int>(p->PFields().RoleType);
  }
  return builtIn[static_cast<std::size_t>(cls)];
}

// The type number the class's budget counts under.
std::size_t DvTypeIndex(int cls) {
  return static_cast<std::size_t>(war_stats::RAF_TYPES + cls);
}

// Counts the periods left in the day, the current one included: 3 before 11:00, 2 before 16:00,
// then 1. LWAvailableStrength multiplies the reserve by it and matches it against the period mode.
SLong DvPeriodFactor(SLong t) {
  return t < kDvMorningEnd ? 3 : t < kDvAfternoonStart ? 2 : 1;
}

// Stores the low 16 bits, low byte first, at any alignment: -3 becomes FD FF. DvI16 reads it back
// with its sign.
void DvSetI16(UByte* b, int at, SLong v) {
  const UWord w = static_cast<UWord>(static_cast<SWord>(v));
  b[at] = static_cast<UByte>(w);
  b[at + 1] = static_cast<UByte>(w >> 8);
}

SWord DvI16(const UByte* b, int at) {
  return static_cast<SWord>(static_cast<UWord>(b[at] | b[at + 1] << 8));
}

void DvSetI32(UByte* b, int at, ULong v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<UByte>(v >> (8 * i));
}

bool DvGeschwaderArrived(const Geschwader& g) {
  return static_cast<SLong>(g.arrivalDay) <= Campaign::RecordDay();
}

}  // namespace

// ---- The record ----

SWord LWDirectiveView::RaidSize(int row) const {
  return DvI16(b_, row * lw::ROW_BYTES + lw::ROW_RAID_SIZE);
}

void LWDirectiveView::SetRaidSize(int row, SWord size) {
  DvSetI16(b_, row * lw::ROW_BYTES + lw::ROW_RAID_SIZE, size);
}

// Builds the value from the highest byte down, so the record stays little-endian whatever the
// host's byte order.
SLong LWDirectiveView::I(int at) const {
  ULong v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | b_[at + i];
  return static_cast<SLong>(v);
}

void LWDirectiveView::SetI(int at, SLong v) {
  DvSetI32(b_, at, static_cast<ULong>(v));
}

// Floats lie in the record as their 32 raw bits; memcpy moves them without an aliasing or
// alignment problem.
float LWDirectiveView::F(int at) const {
  const ULong bits = static_cast<ULong>(I(at));
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

void LWDirectiveView::SetF(int at, float v) {
  ULong bits;
  std::memcpy(&bits, &v, sizeof bits);
  SetI(at, static_cast<SLong>(bits));
}

LWDirectiveView CurrentLWDirective() {
  return LWDirectiveView(&Campaign::Record[lw::CURRENT]);
}

// The run works on this copy, so the weights that LWScaleToPeriod rewrites never reach the
// campaign's own record. Changes to the current record must be made before this call to count in
// the run.
void LWWorkingRecord::CopyCurrent() {
  std::copy_n(&Campaign::Record[lw::CURRENT], lw::BYTES, directive.begin());
}

void LoadLWPreset(SLong state) {
  // Only the sixteen presets exist; a damaged state loads nothing.
  if (state < 0 || state >= lw::PRESET_COUNT) return;
  // Preset k starts at 653 + 428 k; the last one, 15, fills bytes 7073 to 7500 and ends just
  // before the RAF response records at 7501.
  std::memmove(&Campaign::Record[lw::CURRENT],
               &Campaign::Record[static_cast<std::size_t>(lw::PRESETS + state * lw::BYTES)],
               lw::BYTES);
  LWDirectiveView d = CurrentLWDirective();
  // The bits below are added to those the preset already holds; none is cleared.
  RoleSet set{static_cast<ULong>(d.I(lw::ROLE_SET))};
  if (state == 2) {
    set.SetBit(13);
  } else if (state == 3) {
    set.SetBit(13);
    set.SetBit(21);
  } else if (state >= 12) {
    set.SetBit(10);
    set.SetBit(21);
    set.SetBit(19);
  } else {
    set.SetBit(10);
    set.SetBit(21);
  }
  d.SetI(lw::ROLE_SET, static_cast<SLong>(set.bits));
}

// ---- The strategy machine ----

void NodeData::LWStrategyStep() {
  // Runs on the date, the two damage percentages and one game option. A call moves at most one
  // step, so a late date is caught up over several calls.
  const SLong state = Campaign::Field(cf::LW_STRATEGY_STATE);
  const SLong date = Campaign::Field(cf::DATE);
  const bool option = Game_Settings.OptionBit(kDvOptionStrategy);
  const SLong airfields = PercentSeenDamaged(0x3300, 0x3460, 2, 5);
  const SLong sites = PercentSeenDamaged(0x3460, 0x3480, 8, 10);
  const auto from = [&](int month, int day) { return date >= DvDate(month, day); };
  SLong next = state;
  // Each state's rules in order; the first that holds decides.
  switch (state) {
    // With the option set, states 1 and 2 are skipped: from 15 July the machine goes straight to
    // 3.
    case 0:
      if (from(6, 15)) next = option ? 3 : 1;
      break;
    case 1:
      if (from(6, 20)) next = 2;
      break;
    case 2:
      if (from(6, 25)) next = 3;
      break;
    case 3:
      if (option ? from(6, 31) : from(7, 12)) next = option ? 5 : 4;
      break;
    case 4:
    case 5:
    case 6:
    case 7:
      // With the option, states 4, 6 and 7 fall back to 5 unless the site damage or 23 August
      // sends them to 10. Without it, the later date must be tested first, or from 23 August the
      // 15 August rule would win.
      if (option) {
        next = sites > 50 || from(7, 23) ? 10 : 5;
      } else if (from(7, 23)) {
        next = 8;
      } else if (from(7, 15)) {
        next = 5;
      }
      break;
    case 8:
      // The order matters: on 26 and 27 August both of the first two rules can hold, and low site
      // damage must win to reach state 9. From 30 August state 9 can no longer be entered, which
      // matches its own exit date below.
      if (option && sites < 40 && from(7, 26) && !from(7, 30)) {
        next = 9;
      } else if (option && !from(7, 28)) {
        next = 10;
      } else if (!option && from(8, 7)) {
        next = 12;
      } else if (airfields > 90 && from(7, 28)) {
        next = 10;
      }
      break;
    case 9:
      if (sites > 50 || from(7, 30)) next = 8;
      break;
    case 10:
    case 11:
      if (option) {
        if (from(8, 15)) {
          next = 13;
        } else if (airfields < 45 || from(7, 28)) {
          next = 8;
        }
      } else if (from(8, 7)) {
        next = 12;
      }
      break;
    // States 12 and up. From 15 September they settle in 13, where next equals state and nothing
    // more happens, unless the option and low airfield damage lead back to 8.
    default:
      if (option && airfields < 25) {
        next = 8;
      } else if (from(8, 15)) {
        next = 13;
      }
      break;
  }
  // Leaving here when the state stands keeps the current record as it is; loading the preset again
  // would wipe changes made since, such as the rows' last raid times.
  if (next == state) return;
  Campaign::Record[cf::ANNOUNCE_COUNTER] = 1;
  Campaign::SetField(cf::LW_STRATEGY_STATE, next);
  LoadLWPreset(next);
}

// ---- Availability and scaling ----

SLong LWAvailableStrength(LWWorkingRecord& w, SLong reserve) {
  // Counts whole Gruppen by class into w.avail. The returned total is in thirds of a Gruppe and is
  // lowered for a grounded class 2, but not for the fighter reserve.
  LWDirectiveView d = w.Directive();
  w.avail.fill(0.0f);
  SLong total = 0;
  for (const Squadron& g : Node_Data.squadrons) {
    if (g.number == 0 || g.IsRAF() || g.notArrived != 0) continue;
    const Geschwader* wader = Node_Data.GeschwaderOf(g);
    // Geschwader with slowSupply set are left out here; LWBuildRaidOrders draws the type flags of
    // row 0 from just those.
    if (wader == nullptr || wader->slowSupply != 0 || !DvGeschwaderArrived(*wader)) continue;
    // Fighters need 30 serviceable aircraft to count, other types 36.
    if (g.serviceable < 30) continue;
    if (!production::TypeIsFighter(g.aircraftType) && g.serviceable <= 35) continue;
    const int c = DvClassOfType(g.aircraftType);
    if (c < 0) continue;
    w.avail[static_cast<std::size_t>(c)] += 1.0f;
    total += 3;
  }
  const SLong t = Campaign::Field(cf::TIME_OF_DAY);
  const SLong mode = d.I(lw::PERIOD_MODE);
  const SLong factor = DvPeriodFactor(t);
  // Class 2 flies in one period unless the mode is 4: mode 1 pairs with factor 3 (before 11:00),
  // mode 2 with factor 2, mode 3 with factor 1. In the other periods its Gruppen are taken out
  // again.
  if (mode != 4 && factor + mode != 4) {
    total -= static_cast<SLong>(3.0f * w.avail[2]);
    w.avail[2] = 0.0f;
  }
  if (reserve > 0) {
    // Availability is still for the rest of the day here and is cut to the period later. With 12
    // Gruppen and a reserve of 2 in the morning, 6 are taken off, and a share of a third then
    // leaves 2 instead of 4.
    const SLong r = d.B(lw::ROW0_MORNING_ONLY) != 0 ? reserve : reserve * factor;
    const int c = DvClassOfType(d.I(lw::RESERVE_TYPE));
    if (c >= 0) {
      float& a = w.avail[static_cast<std::size_t>(c)];
      const SLong whole = static_cast<SLong>(a);
      if (whole >= r) {
        a -= static_cast<float>(r);
      } else {
        // When the chosen class is too small, the other of classes 0 and 1 pays the rest, down to
        // zero: with 3 Gruppen against a reserve of 5, the other gives 2.
        a = 0.0f;
        float& other = w.avail[c == 0 ? 1 : 0];
        other = std::max(0.0f, other - static_cast<float>(r - whole));
      }
    }
  }
  return total;
}

// Turns the day's Gruppen in w.avail into those of this period, at most about 32 in all, then
// makes sure a class that has aircraft can fill a raid row.
void LWScaleToPeriod(LWWorkingRecord& w) {
  LWDirectiveView d = w.Directive();
  const SLong t = Campaign::Field(cf::TIME_OF_DAY);
  const float morning = d.F(lw::MORNING_SHARE);
  float share;
  if (t < kDvMorningEnd) {
    // Shares near a third are set slightly above it, because 3 × 0.3334 truncates to 1 while 3 ×
    // 0.3333 would truncate to 0.
    share = morning > 0.29f && morning < 0.35f ? 0.3334f : morning;
  } else if (t < kDvAfternoonStart) {
    // The afternoon's share is of the whole day, so it is divided by what the morning left: 0.3333
    // / 0.6666 is about half of the remainder. A morning share of 1 is caught first, as it would
    // divide by zero.
    share = morning == 1.0f ? 1.0f : d.F(lw::AFTERNOON_SHARE) / (1.0f - morning);
  } else {
    share = 1.0f;
  }
  // Shares come from the campaign file: a negative or not-a-number share counts as none.
  share = share > 0.0f ? std::min(share, 1.0f) : 0.0f;
  // Class 2 flies whole in its own period: undo the scaling below (none with a share of 0).
  if (d.I(lw::PERIOD_MODE) != 4 && share > 0.0f) w.avail[2] /= share;
  float s = 0.0f;
  // Sums whole Gruppen; the limit then replaces the share, so 45 Gruppen with a share of 1 are
  // scaled by 32 / 45 = 0.711.
  for (float a : w.avail) s = DvWhole(s + a);
  if (s * share > 32.0f) share = 32.0f / s;
  for (float& a : w.avail) a *= share;
  if (s > 32.0f) {
    float scaled = 0.0f, whole = 0.0f;
    for (float a : w.avail) {
      scaled += a;
      whole = DvWhole(whole + a);
    }
    // Scaling can leave much of the limit in fractions. Three classes of 15 become 10.67 each, 32
    // together but just 30 whole, so one more Gruppe is handed out to reach 31.
    if (scaled > 31.5f && whole < 31.0f) {
      for (int missing = static_cast<int>(31.0f - whole); missing > 0; --missing) {
        std::size_t best = 0;
        float bestFrac = -1.0f;
        for (std::size_t c = 0; c < w.avail.size(); ++c) {
          const float frac = w.avail[c] - DvWhole(w.avail[c]);
          // The largest fraction wins and the first class wins a tie. A raised class is left with
          // almost no fraction, so the next round picks another.
          if (frac > bestFrac) {
            bestFrac = frac;
            best = c;
          }
        }
        w.avail[best] = DvWhole(w.avail[best]) + 1.00001f;
      }
    }
  }
  // Drops the fractions but leaves a tiny excess, so that a later weight times availability does
  // not truncate one too low.
  for (float& a : w.avail) a = DvWhole(a + kDvNudge) + kDvNudge;
  // A class with aircraft but no row that would take one whole: the strongest row gets one.
  for (int c = 0; c < lw::CLASSES; ++c) {
    const float a = w.avail[static_cast<std::size_t>(c)];
    // Row 8 yields no raid orders, so a class whose weight lies almost wholly there is left alone.
    if (DvWhole(a) == 0.0f || d.Weight(8, c) >= 0.99f) continue;
    float sum = 0.0f;
    int bestRow = 1;
    float best = -1.0f;
    for (int r = 1; r <= 7; ++r) {
      const float p = d.Weight(r, c) * a;
      // The sum is truncated at each step, so it stays zero unless some single row reaches a whole
      // Gruppe; small parts in several rows do not add up.
      sum = DvWhole(sum + p);
      if (p > best) {
        best = p;
        bestRow = r;
      }
    }
    if (sum != 0.0f) continue;
    // The weight that gives just over one Gruppe: with 4 available, 0.25 + 0.001 yields 1.004. It
    // is capped at 1 for a single Gruppe.
    const float u = std::min(1.0f, 1.0f / a + 0.001f);
    float v = u - d.Weight(bestRow, c);
    d.SetWeight(bestRow, c, u);
    // The rise is paid for by the other rows from row 0 up. A row is emptied completely even when
    // less was owed, so the class's weights never add up to more than before unless the others run
    // out.
    for (int r = 0; r <= 7 && v > 0.0f; ++r) {
      if (r == bestRow) continue;
      const float old = d.Weight(r, c);
      d.SetWeight(r, c, 0.0f);
      v = std::max(0.0f, v - old);
    }
  }
}

// Availability must come first, because the scaling works in place on w.avail. The total returned
// is the one from before the scaling.
SLong LWDirectiveScale(LWWorkingRecord& w, SLong reserve) {
  const SLong total = LWAvailableStrength(w, reserve);
  LWScaleToPeriod(w);
  return total;
}

// ---- Target lists and raid orders ----

void LWBuildRunLists(LWWorkingRecord& w) {
  LWDirectiveView d = w.Directive();
  BuildLWTargetLists(w.lists);
  // Rows 1, 2, 3 and 5, the one raided last first.
  std::array<int, 4> order{};
  int n = 0;
  for (int row : {1, 2, 3, 5}) {
    // Insertion sort on the rows' last raid times; the strict comparison keeps rows with equal
    // times in the order 1, 2, 3, 5.
    int at = n;
    while (at > 0 && d.LastRaid(row) > d.LastRaid(order[static_cast<std::size_t>(at - 1)])) --at;
    for (int i = n; i > at; --i)
      order[static_cast<std::size_t>(i)] = order[static_cast<std::size_t>(i - 1)];
    order[static_cast<std::size_t>(at)] = row;
    ++n;
  }
  w.rowOrder = order;
  LWTargetList& row0 = w.lists[0];
  // Whatever was collected for row 0 is dropped; it is refilled from the four lists in row order,
  // with targets that pass NodeTargetTest, until its 300 entries are full.
  row0.fill(LWTargetEntry{});
  std::size_t held = 0;
  for (int row : order) {
    for (const LWTargetEntry& e : w.lists[static_cast<std::size_t>(row)]) {
      if (held >= row0.size()) break;
      if (e.uid == lw::LIST_END) break;
      if (!campaign::NodeTargetTest(static_cast<UWord>(e.uid))) continue;
      row0[held++] = e;
    }
  }
}

namespace {

// The extra targets of a raid on the target: its first links whose picture is below 60 or
// unknown.
void DvExtraTargets(LWRaidOrder& o, int wanted) {
  const ItemInfoRecord* t = Node_Data.ItemInfo(o.target);
  o.extras.fill(0);
  if (t == nullptr) return;
  std::size_t n = 0;
  // wanted limits the links looked at, not those found: with wanted 2 and an empty first link, at
  // most one extra results. Five at most leaves the array of eight ended by zero.
  for (int i = 0; i < std::min(wanted, 5); ++i) {
    const UWord link = t->secondaries[static_cast<std::size_t>(i)];
    if (link == 0) continue;
    const ItemInfoRecord* l = Node_Data.ItemInfo(link);
    if (l == nullptr || !(l->damage2 < 60 || l->damage2 == 255)) continue;
    o.extras[n++] = link;
  }
}

std::size_t DvExtraCount(const LWRaidOrder& o) {
  std::size_t n = 0;
  while (n < o.extras.size() && o.extras[n] != 0) ++n;
  return n;
}

// Makes the orders of one row: its bombers, or failing them its role-2 classes, set how many raids
// fly, and the remaining fighters are spread over those as escort. next is the row's place in its
// target list and moves on by one per order.
void DvRowOrders(LWWorkingRecord& w, int row, std::size_t& next) {
  LWDirectiveView d = w.Directive();
  const std::size_t r = static_cast<std::size_t>(row);
  TypeBudget& counts = w.counts[r];
  counts.fill(0);
  ULong flags = 0;
  std::array<bool, lw::CLASSES> used{};
  const auto product = [&](int c) {
    // The Gruppen of class c that this row may use.
    return d.Weight(row, c) * w.avail[static_cast<std::size_t>(c)];
  };
  float attackers = 0.0f;
  static constexpr std::array<ULong, lw::CLASSES> bomberFlag = {0,      0,      0x800, 0x4000,
                                                                0x8000, 0x2000, 0};
  for (int c = 0; c < lw::CLASSES; ++c) {
    if (DvClassRole(c) != 1) continue;
    used[static_cast<std::size_t>(c)] = true;
    const float f = product(c) + kDvTiny;
    if (f >= 1.0f) {
      // Budgets count three units to a Gruppe, so 2.5 Gruppen give 7.
      counts[DvTypeIndex(c)] = static_cast<SLong>(3.0f * f);
      flags |= bomberFlag[static_cast<std::size_t>(c)];
      // Written into the campaign record's shared template, which orders of rows 1 to 6 copy
      // below. The last bomber class with a whole Gruppe decides, and the value stays for later
      // rows.
      Campaign::Record[lw::TEMPLATE_ROWS + lw::TEMPLATE_KIND] = c == 2 ? 11 : 12;
    }
    attackers = DvWhole(attackers + f);
  }
  if (attackers < 1.0f) {
    float m = 0.0f;
    for (int c = 0; c < lw::CLASSES; ++c) {
      if (DvClassRole(c) != 2) continue;
      // Marks the class as spent on the attack, so the escort pass below does not use it twice.
      used[static_cast<std::size_t>(c)] = true;
      m = DvWhole(product(c) + kDvTiny);
      flags |= 0x400;
      const VehicleInit* t =
          Vehicle_Manager.FindPlaneBySideStatbin(war_stats::RAF_TYPES + c, nullptr);
      const SLong at = t != nullptr ? t->SideStatbin() : static_cast<SLong>(DvTypeIndex(c));
      if (at >= 0 && at < TYPE_BUDGET_TYPES)
        counts[static_cast<std::size_t>(at)] = static_cast<SLong>(3.0f * m);
    }
    attackers = m;
    if (m >= 1.0f || product(0) >= 1.0f) w.rowResult[r] |= 0x20000;
  }
  const SLong size = d.RaidSize(row);
  // A raid needs one Gruppe for each 30 aircraft per target, and at least one. With 12 attacking
  // Gruppen, size 60 and one extra target, 12 / (2 × 2) gives 3 raids.
  const SLong unit = size < 30 ? 1 : size / 30;
  const SLong raids =
      static_cast<SLong>(attackers) / ((static_cast<SLong>(d.ExtraTargets(row)) + 1) * unit);
  if (raids <= 0) {
    w.rowResult[r] |= 0x10000;
    return;
  }
  if (product(0) < 0.999999f && product(1) < 0.999999f) w.rowResult[r] |= 0x40000;
  SLong escort = 0;
  for (int c = 0; c < lw::CLASSES; ++c) {
    const int role = DvClassRole(c);
    // Classes already attacking are passed over; role-2 classes can escort when bombers made the
    // attack.
    if (used[static_cast<std::size_t>(c)] || (role != 0 && role != 2)) continue;
    const SLong m = static_cast<SLong>(product(c) + kDvTiny);
    if (m == 0) continue;
    if (c == 0) {
      counts[DvTypeIndex(0)] = 3 * m;
      flags |= 0x10;
    } else {
      counts[DvTypeIndex(1)] = 3 * m;
      flags |= 0x20;
    }
    escort += m;
  }
  // The first rem raids get one escort Gruppe more: 7 over 3 raids gives 3, 2 and 2.
  const SLong per = escort / raids;
  const SLong rem = escort - per * raids;
  const float share0 = d.Share0(row);
  const float wShare = 1.0f - d.Share1(row) - share0;
  // Sets both rule bits, so the Attached and the Detached escorts get option 4.
  if ((d.RowFlags(row) & 1) != 0) flags |= 0xC0;
  const int tplAt = row == 7 ? lw::TEMPLATE_ROW7 : lw::TEMPLATE_ROWS;
  const LWTargetList& list = w.lists[r];
  // Stamped in the campaign's record so that the next run orders its rows by it, and in the copy
  // so both agree.
  CurrentLWDirective().SetLastRaid(row, Campaign::Field(cf::TIME_OF_DAY));
  d.SetLastRaid(row, Campaign::Field(cf::TIME_OF_DAY));
  for (SLong k = 0; k < raids && w.orders.size() < lw::MAX_ORDERS; ++k) {
    if (next >= list.size() || list[next].uid == lw::LIST_END) break;
    LWRaidOrder o;
    std::copy_n(&Campaign::Record[static_cast<std::size_t>(tplAt)], lw::TEMPLATE_BYTES,
                o.tpl.begin());
    o.target = static_cast<UWord>(list[next++].uid);
    DvExtraTargets(o, d.ExtraTargets(row));
    const SLong n = per + (k < rem ? 1 : 0);
    // Two parts are truncated and the middle one takes the remainder, so the three always add up
    // to n. For n = 3 with shares of a quarter and a half, they are 0 and 1, leaving 2.
    const SLong partW = static_cast<SLong>(static_cast<float>(n) * wShare);
    const SLong part0 = static_cast<SLong>(static_cast<float>(n) * share0);
    const SLong extra = static_cast<SLong>(DvExtraCount(o));
    DvSetI32(o.tpl.data(), 0, static_cast<ULong>(d.I(lw::ROLE_SET)));
    DvSetI16(o.tpl.data(), 4, static_cast<SLong>(flags & 0xFFFF));
    // A negative size means units instead of aircraft: size 60 with one extra target gives 2 × 60
    // / -10 = -12, the units of four Gruppen. Multiplying first keeps the rounding small.
    DvSetI16(o.tpl.data(), 15, (1 + extra) * size / -10);
    DvSetI16(o.tpl.data(), 17, part0);
    DvSetI16(o.tpl.data(), 19, n - partW - part0);
    DvSetI16(o.tpl.data(), 21, partW);
    // Orders of a row share one budget; row 0 keeps -1 and so gets none.
    o.countsRow = row;
    w.orders.push_back(o);
  }
}

}  // namespace

void LWBuildRaidOrders(LWWorkingRecord& w) {
  LWDirectiveView d = w.Directive();
  // Row 0 goes in first and counts towards the MAX_ORDERS limit that rows 1 to 7 check.
  w.orders.clear();
  w.rowResult.fill(0);
  const SLong t = Campaign::Field(cf::TIME_OF_DAY);
  SLong raids0 = d.B(lw::ROW0_RAIDS);
  if (d.B(lw::ROW0_MORNING_ONLY) != 0 && t >= kDvMorningEnd) raids0 = 0;
  ULong flags0 = 0;
  for (const Geschwader& g : Node_Data.geschwader) {
    if (g.slowSupply == 0 || !DvGeschwaderArrived(g)) continue;
    switch (DvClassOfType(g.aircraftType)) {
      case 1:
        flags0 |= 0x400;
        break;
      case 3:
        flags0 |= 0x4000;
        break;
      case 4:
        flags0 |= 0x8000;
        break;
      default:
        break;
    }
  }
  const LWTargetList& list0 = w.lists[0];
  for (SLong k = 0; k < raids0 && static_cast<std::size_t>(k) < list0.size(); ++k) {
    if (list0[static_cast<std::size_t>(k)].uid == lw::LIST_END) break;
    LWRaidOrder o;
    std::copy_n(&Campaign::Record[lw::TEMPLATE_ROW0], lw::TEMPLATE_BYTES, o.tpl.begin());
    o.target = static_cast<UWord>(list0[static_cast<std::size_t>(k)].uid);
    DvSetI32(o.tpl.data(), 0, kDvRoleRecon);
    DvSetI16(o.tpl.data(), 4, static_cast<SLong>(flags0));
    // A positive size asks for that many aircraft, unlike the units of the other rows.
    DvSetI16(o.tpl.data(), 15, d.B(lw::ROW0_SIZE));
    // The -1 also makes the escort sum negative, by which MakeDirectivePackages plans the raid
    // without inGruppen.
    DvSetI16(o.tpl.data(), 17, d.B(lw::ROW0_ESCORT) != 0 ? -1 : 0);
    DvSetI16(o.tpl.data(), 19, 0);
    DvSetI16(o.tpl.data(), 21, 0);
    w.orders.push_back(o);
  }
  for (int row = 1; row <= 7; ++row) {
    std::size_t next = 0;
    DvRowOrders(w, row, next);
  }
}

// ---- Packages ----

int MakeDirectivePackages(LWWorkingRecord& w, bool keepTarget) {
  // Plans the orders one by one and gives each package its time. Orders that yield no package are
  // skipped, but still move the clock on.
  dv_making = true;
  LWDirectiveView d = w.Directive();
  const SLong n = d.I(lw::INTENSITY);
  const SLong periodStart = Campaign::Field(cf::PERIOD_START);
  // At low intensity (2 or less) the first raid starts at least two hours into the period.
  const SLong first = Math_Lib.rnd(7200) + (n <= 2 ? 7200 : 0);
  SLong t = periodStart + first;
  const SLong raids = static_cast<SLong>(w.orders.size());
  // Spreads the raids over what is left of the four hours: a first start at 2400 s and 5 raids
  // give 12000 / 4 = 3000 s between them.
  const SLong spacing = n > 2 && raids >= 2 ? (kDvPeriodSpan - first) / (raids - 1) : 0;
  bool warning = false;
  int made = 0;
  for (LWRaidOrder& o : w.orders) {
    LwRaidRecord raid = LwRaidRecord::FromBytes(o.tpl.data(), o.tpl.size());
    const SLong escorts =
        DvI16(o.tpl.data(), 17) + DvI16(o.tpl.data(), 19) + DvI16(o.tpl.data(), 21);
    TypeBudget* budget =
        o.countsRow >= 0 ? &w.counts[static_cast<std::size_t>(o.countsRow)] : nullptr;
    const int p = MakeDirectivePackage(o.target, raid, o.extras.data(), escorts >= 0, budget);
    if (p >= 0) {
      ++made;
      Package& pk = Campaign_Packages.pack[static_cast<std::size_t>(p)];
      if (!keepTarget) {
        if (const ItemInfoRecord* node = Node_Data.ItemInfo(o.target)) {
          // Picks at random among the first three aim points, stopping at the first empty one, so
          // a node with none keeps the planner's dogleg.
          int lead = 0;
          while (lead < 3 && node->aimPoints[static_cast<std::size_t>(lead)] != 0) ++lead;
          if (lead > 0) pk.dogleg = node->aimPoints[static_cast<std::size_t>(Math_Lib.rnd(lead))];
        }
      }
      pk.Reschedule(t, 0, false);
      if (pk.RouteStatus() != 0) warning = true;
    }
    // From intensity 15 up, the raids step on by the spacing, shifted by up to half an hour either
    // way; below that they share the first time. The next line holds them inside the period.
    if (n >= 15) t += Math_Lib.rnd(3600) + spacing - 1800;
    t = std::min(t, periodStart + kDvPeriodSpan);
  }
  dv_making = false;
  if (warning && Campaign_Packages.state.PlayerSide != 1) campaign::DirectiveWarning();
  return made;
}

// The rolled settings go into the campaign record before CopyCurrent, since the order building
// reads the copy. Lists and availability must both be ready before LWBuildRaidOrders.
void RunLWDirectives() {
  DvSetI32(&Campaign::Record[0], lw::TEMPLATE_ROW0 + lw::TEMPLATE_ALTITUDE,
           static_cast<ULong>((Math_Lib.rnd(4) + 2) * 100000));
  DvSetI32(&Campaign::Record[0], lw::TEMPLATE_ROWS + lw::TEMPLATE_ALTITUDE,
           static_cast<ULong>((Math_Lib.rnd(4) + 3) * 100000));
  LWDirectiveView cur = CurrentLWDirective();
  cur.SetB(lw::ROW0_MORNING_ONLY, Math_Lib.Rnd() < 58982 ? 1 : 0);
  cur.SetB(lw::ROW0_SIZE, Math_Lib.Rnd() < 58982 ? 1 : 2);
  cur.SetB(lw::ROW0_RAIDS, Math_Lib.Rnd() < 0xC000 ? 2 : 1);
  cur.SetB(lw::ROW0_ESCORT, WarStats::LossFloatByIndex(3, 2) != 0.0f ? 1 : 0);
  LWWorkingRecord w;
  w.CopyCurrent();
  LWBuildRunLists(w);
  LWDirectiveScale(w, campaign::LWFighterReserve());
  LWBuildRaidOrders(w);
  MakeDirectivePackages(w, false);
}

// ---- The RAF ----

void NodeData::RAFAutoReadiness() {
  StrengthTotals totals;
  CountRAFStrength(totals, true);
  const bool automatic = Campaign_Packages.state.LWCommanded != 0;
  // Fixed thresholds apply when the Luftwaffe is commanded automatically; otherwise the RAF
  // directive's own fields do.
  const SLong p = automatic ? 6 : Campaign::Field(cf::RAF_READY_MIN);
  const SLong r = automatic ? 2 : Campaign::Field(cf::RAF_READY_LEVEL);
  // With 100 or fewer serviceable aircraft the thresholds are waived, though squadrons at the rest
  // airfield or on a badly damaged field still stand down.
  const bool everyOne = totals.serviceable < 101;
  for (Squadron& s : squadrons) {
    if (s.number == 0 || !s.IsRAF()) continue;
    // A squadron flying a package keeps its state until the package releases it.
    if (s.status == kDvFlying) continue;
    const bool wanted = (s.pilots >= p && s.serviceable >= p && s.ReadinessLevel() < r) || everyOne;
    const ItemInfoRecord* field = ItemInfo(s.airfield);
    // An airfield with no record counts as usable.
    const bool usable = field == nullptr || (field->damage < 90 && field->ByteAt(101) < 90);
    if (wanted && s.airfield != kDvRestAirfield && usable) {
      s.status = 3;
      s.statusTimer = 60;
    } else {
      s.status = 0;
    }
  }
  // Counted again because the loop changed the squadrons' states.
  CountRAFStrength(totals, true);
}

void RAFAutoPosture() {
  StrengthTotals totals;
  Node_Data.CountRAFStrength(totals, false);
  // Fewer than 15 ready units gives posture 2, 15 to 24 gives 1, and 25 or more gives 0 unless
  // over half the listed sites are destroyed.
  const SLong ready = totals.units[0];
  SLong posture = 0;
  if (ready < 15) {
    posture = 2;
  } else if (ready < 25 || Node_Data.PercentDestroyed(0x3460, 0x3480, 8, 10) > 50) {
    posture = 1;
  }
  if (posture != campaign::RAFPosture()) campaign::SetRAFPosture(posture);
  Node_Data.RotateThroughRestAirfield();
}

void RunDirectives() {
  // Type 6 or 7 is drawn at about even odds. This must precede RunLWDirectives, which copies the
  // record and takes the fighter reserve from that type first.
  CurrentLWDirective().SetI(lw::RESERVE_TYPE, Math_Lib.rnd(65535) >= 32768 ? 7 : 6);
  const PackageStateBlock& st = Campaign_Packages.state;
  const bool noDialog = Campaign::Record[cf::NO_DIRECTIVES_DIALOG] != 0;
  if (st.PlayerSide == 1) {
    // For a Luftwaffe player the raids are planned before the dialog opens. For an RAF player,
    // below, they are planned here just when RAFCommanded is set, and after the RAF's own
    // readiness, posture and patrols.
    RunLWDirectives();
    if (st.LWCommanded != 0) {
      Node_Data.RAFAutoReadiness();
      RAFAutoPosture();
      directives::PlanRAFPatrolsNow();
      campaign::DirectiveFollowUp();
    } else if (!noDialog) {
      campaign::DirectivesDialog(1);
    }
    return;
  }
  Node_Data.RAFAutoReadiness();
  RAFAutoPosture();
  directives::PlanRAFPatrolsNow();
  if (st.RAFCommanded != 0) {
    RunLWDirectives();
    campaign::DirectiveFollowUp();
  } else if (!noDialog) {
    campaign::DirectivesDialog(2);
  }
}

namespace directives {
void SetPlanRAFPatrols(void (*plan)()) {
  dv_plan_raf_patrols = plan != nullptr ? plan : &PlanRAFPatrols;
}

void PlanRAFPatrolsNow() {
  dv_plan_raf_patrols();
}

bool MakingPackages() {
  return dv_making;
}

// Puts back both pieces of module state: the real patrol planner and a lowered flag.
void ResetForTests() {
  dv_plan_raf_patrols = &PlanRAFPatrols;
  dv_making = false;
}
}  // namespace directives
