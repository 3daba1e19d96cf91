/*
 * Keeps up the strength of both air forces, from factory output down to the aircraft and pilots of
 * each unit. UpdateProduction turns the output of the factory nodes into weekly figures and
 * delivery intervals in Production_Table, and DeliverAircraft spends them one aircraft at a time
 * on the unit SetDeliveryUnit has named for the type. At day start, repairs return aircraft to
 * service, and RAF losses among them are owed by production, which shortens the next delivery
 * gaps. Further steps bring in new Gruppen, merge weak bomber units, re-equip RAF squadrons and
 * exchange a tired squadron for a rested one.
 */
#include "campaign/unit_strength.h"

#include <algorithm>
#include <cstdint>

#include "campaign/campaign.h"
#include "campaign/campaign_calls.h"
#include "campaign/intel_messages.h"
#include "campaign/node_data.h"
#include "campaign/war_stats.h"
#include "core/math_lib.h"
#include "sound/speech_context.h"
#include "world/plane_type_flags.h"

// Indexed by aircraft type. A receiver of 0 means that no unit is chosen for the type's
// deliveries.
std::array<ProductionRecord, production::TYPES> Production_Table;

namespace {

// Indexed by aircraft count. Small units want spare pilots, 18 for 12 aircraft, while at 45
// aircraft the figures meet.
constexpr SLong kUsPilotsWanted[] = {0,  2,  4,  6,  7,  9,  10, 12, 13, 15, 16, 17, 18, 19, 20, 21,
                                     22, 22, 23, 24, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35,
                                     36, 37, 38, 38, 39, 40, 40, 41, 41, 42, 43, 44, 44, 45};
constexpr SLong kUsMaxWantedIndex = static_cast<SLong>(std::size(kUsPilotsWanted)) - 1;

// Initial weekly outputs by type.
constexpr SLong kUsInitialOutput[production::TYPES] = {33, 62, 0,  0,  0,  0, 23,
                                                       35, 0,  15, 35, 20, 0};

constexpr SLong kUsGruppeSkill = 90;
constexpr SLong kUsQuietSkillLoss = 30;
constexpr SLong kUsSkillStep = 5;
constexpr SLong kUsSkillFloor = 15;
constexpr int kUsPilotsPerDelivery = 2;

// Factory kinds of the node tables.
constexpr SLong kUsFactoryA0 = 9;
constexpr SLong kUsFactoryB0 = 7;
constexpr SLong kUsFactoryA1 = 10;
constexpr SLong kUsFactoryB1 = 8;
constexpr SLong kUsFactoryLimit = 17;
constexpr SLong kUsLimitBase = 75;
constexpr ULong kUsOutputScript = 0x3000F;
constexpr SLong kUsOutputText[2] = {9985, 9987};

constexpr SLong kUsRAFFullAircraft = 20;
constexpr SLong kUsGruppeFullAircraft = 44;
// Above any serviceable count a real candidate can have, as those hold fewer than 20 aircraft in
// all; a group without a candidate thus looks fully supplied.
constexpr SLong kUsNoCandidate = 100;
constexpr SLong kUsSlowCap = 6;

// Delivery timing, in intervals.
constexpr SLong kUsRetryIntervals = 15;
// The factors here multiply an interval in minutes, and 60 of them make one normal gap in seconds.
// So 180 is three gaps, 45 three quarters of one, and 300 five gaps behind schedule.
constexpr SLong kUsSlowNotFullIntervals = 180;
constexpr SLong kUsBehindIntervals = 300;
constexpr SLong kUsOwedIntervals = 45;
constexpr SLong kUsNormalIntervals = 60;
constexpr SLong kUsSlowNextIntervals = 120;
// A clock step never makes more deliveries of one type than this (a week's worth many times).
constexpr int kUsMaxDeliveriesPerStep = 4096;

constexpr UWord kUsSectorGroupOffset = 115;
constexpr int kUsAirfieldDamageByte = 99;
// Ends the walk along a sector's airfields should the links form a ring that does not lead back to
// the station.
constexpr int kUsMaxChain = 64;

constexpr SLong kUsMergeStrength = 30;
constexpr SLong kUsReequipFromDay = 12;
constexpr ULong kUsSecondGruppeScript = 0x400EC;

// Strengths are stored in bytes; without the limits a sum such as 260 would wrap to 4.
UByte UsSat(SLong v) {
  return static_cast<UByte>(std::clamp<SLong>(v, 0, 255));
}

SLong UsTotal(const Squadron& s) {
  return s.serviceable + s.repairShort + s.repairLong;
}

// Unused records have number 0, so 0 must be refused here or the first empty place would be taken
// for a unit.
Squadron* UsFind(SLong number) {
  if (number <= 0) return nullptr;
  for (Squadron& s : Node_Data.squadrons) {
    if (s.number == number) return &s;
  }
  return nullptr;
}

bool UsSlowSupply(const Squadron& s) {
  if (s.IsRAF()) return false;
  const Geschwader* g = Node_Data.GeschwaderOf(s);
  return g != nullptr && g->slowSupply != 0;
}

void UsPostUnit(bool raf, ULong script, const Squadron& s) {
  campaign_calls::Record(CampaignCall::INTEL_MESSAGE, static_cast<SLong>(script), s.airfield,
                         s.number, UsTotal(s));
  const RadioExtra args = intel_messages::UnitArguments(s.number, UsTotal(s));
  if (raf) {
    Node_Data.intelMessages.Post(3, 1, 4, 3, 0, script, s.airfield, 0, &args);
  } else {
    Node_Data.intelMessages.Post(3, 4, 4, 3, 0, script, s.airfield, 0, &args);
  }
}

// Returns count aircraft from repair into service, booking them.
void UsReturn(Squadron& s, SLong count) {
  if (count <= 0) return;
  s.serviceable = UsSat(s.serviceable + count);
  WarStats::Add(s.aircraftType, war_stats::REPAIRED, count, true);
  WarStats::Add(s.aircraftType, war_stats::DAY_REPAIRED, count, true);
}

// The repairs of the RAF squadrons based at one airfield of a sector's chain.
void UsRepairAtAirfield(const ItemInfoRecord& node, const ItemInfoRecord& station,
                        std::array<SLong, production::TYPES>& totals) {
  // Squadrons with nothing in repair, by class 0 and 1. They are counted before any repair is
  // done, because the second loop changes the repair counts this depends on.
  std::array<SLong, 2> idle{};
  for (const Squadron& s : Node_Data.squadrons) {
    if (s.number == 0 || !s.IsRAF() || s.airfield != node.uid) continue;
    const int cls = production::TypeClass(s.aircraftType);
    if (cls <= 1 && s.repairShort + s.repairLong == 0) ++idle[static_cast<std::size_t>(cls)];
  }
  // The sector station returns up to two aircraft a day from long repair, its other airfields one.
  const SLong a = &node == &station ? 2 : 1;
  const SLong damage = node.ByteAt(kUsAirfieldDamageByte);
  const SLong stationDamage = station.ByteAt(kUsAirfieldDamageByte);
  for (Squadron& s : Node_Data.squadrons) {
    if (s.number == 0 || !s.IsRAF() || s.airfield != node.uid) continue;
    if (s.repairShort + s.repairLong > 0) {
      SLong m = 3;
      const int cls = production::TypeClass(s.aircraftType);
      if (cls <= 1) {
        SLong& n = idle[static_cast<std::size_t>(cls)];
        --n;
        if (n > 0) m = 4;
      }
      // Damage slows short repairs: with m at 3 an undamaged field returns 3, damage 50 gives 100
      // * 3 / 150 = 2, and from 100 on it is 1.
      const SLong shortBack = damage >= 100 ? 1 : (150 - damage) * m / 150;
      SLong longBack = 0;
      // Long repairs depend on the damage of the sector station, not of the squadron's own field.
      // From 30 to 69 three of four draws return one aircraft fewer; from 70 to 99 one draw in
      // eight returns a - 1, which is none away from the station.
      if (stationDamage < 30) {
        longBack = a;
      } else if (stationDamage < 70) {
        longBack = a - ((Math_Lib.Rnd() & 3) != 0 ? 1 : 0);
      } else if (stationDamage < 100) {
        longBack = (Math_Lib.Rnd() & 7) == 0 ? a - 1 : 0;
      } else {
        // A station at 100 or more loses aircraft instead. They leave the long repairs before the
        // day's repair figure is booked, and production owes replacements.
        const SLong lost = std::min<SLong>(a, s.repairLong);
        s.repairLong = UsSat(s.repairLong - lost);
        production::OweAircraft(s.aircraftType, lost);
        WarStats::Add(s.aircraftType, war_stats::LOST, lost, true);
      }
      WarStats::Add(s.aircraftType, war_stats::DAY_IN_REPAIR, s.repairShort + s.repairLong, true);
      // The rates are only upper limits, so a squadron cannot get back more than it has in repair.
      const SLong sr = std::clamp<SLong>(shortBack, 0, s.repairShort);
      const SLong lr = std::clamp<SLong>(longBack, 0, s.repairLong);
      s.repairShort = UsSat(s.repairShort - sr);
      s.repairLong = UsSat(s.repairLong - lr);
      UsReturn(s, sr + lr);
      WarStats::Add(s.aircraftType, war_stats::DAY_IN_REPAIR_AFTER, s.repairShort + s.repairLong,
                    true);
    }
    // Outside the repair branch, so squadrons with nothing in repair count towards the serviceable
    // total too.
    if (s.aircraftType >= 0 && s.aircraftType < production::TYPES) {
      totals[static_cast<std::size_t>(s.aircraftType)] += s.serviceable;
    }
  }
}

}  // namespace

namespace production {

void ResetTable() {
  for (int t = 0; t < TYPES; ++t) {
    ProductionRecord r;
    r.weeklyOutput = kUsInitialOutput[t];
    r.baseOutput = kUsInitialOutput[t];
    r.interval = IntervalOf(r.weeklyOutput);
    r.nextDelivery = FIRST_DELIVERY;
    Production_Table[static_cast<std::size_t>(t)] = r;
  }
}

// Output, interval and owed aircraft are kept. With both fields at 0 the next DeliverAircraft
// finds the type due but without a receiver, and chooses one afresh.
void ClearOnLoad() {
  for (ProductionRecord& r : Production_Table) {
    r.receiver = 0;
    r.nextDelivery = 0;
  }
}

ProductionRecord* Record(SLong type) {
  if (type < 0 || type >= TYPES) return nullptr;
  return &Production_Table[static_cast<std::size_t>(type)];
}

void OweAircraft(SLong type, SLong count) {
  ProductionRecord* r = Record(type);
  if (r != nullptr && count > 0) r->owed += count;
}

// Class 0 is owed as type 0 and every other class as type 1, the two types whose output
// UpdateProduction sets.
void OweRAFAircraft(SLong type) {
  OweAircraft(TypeClass(type) == 0 ? 0 : 1, 1);
}

SLong PilotsWanted(SLong aircraft) {
  // Strength beyond the table's end wants what its end wants.
  return kUsPilotsWanted[std::clamp<SLong>(aircraft, 0, kUsMaxWantedIndex)];
}

// 0 only when nothing is produced. An output above the minutes of a week still gives 1, since an
// interval of 0 would not move the next delivery on.
SLong IntervalOf(SLong weeklyOutput) {
  if (weeklyOutput <= 0) return 0;
  return std::max<SLong>(1, WEEK_MINUTES / weeklyOutput);
}

int TypeSide(SLong type) {
  if (type >= 0 && type <= 5) return 1;
  if (type >= 6 && type <= 12) return 2;
  return 0;
}

bool TypeIsFighter(SLong type) {
  return (type >= 0 && type <= 3) || type == 6 || type == 7;
}

// Classes 0 and 1 are the fighters that the RAF repairs tell apart, 2 the bombers that
// GruppenDayStart may merge, and 3 everything else.
int TypeClass(SLong type) {
  switch (type) {
    case PT_Spitfire1A:
    case PT_Spitfire1B:
    case PT_Bf109E4:
      return 0;
    case PT_Hurricane1A:
    case PT_Hurricane1B:
    case PT_Bf110C4:
      return 1;
    case PT_Ju87B2:
    case PT_Do17:
    case PT_Ju88:
    case PT_He111:
      return 2;
    default:
      return 3;
  }
}

// An unknown airfield or group counts as the quiet group. ChooseDeliveryUnit indexes arrays of
// four with the result, so QUIET_GROUP has to stay within 0 to 3.
int RAFGroupIndex(const Squadron& squadron) {
  ItemInfoRecord* node = Node_Data.ItemInfo(squadron.airfield);
  if (node == nullptr) return QUIET_GROUP;
  const SLong group = node->Master()->IntAt(kUsSectorGroupOffset);
  for (int i = 0; i < 4; ++i) {
    if (RAF_GROUPS[i] == group) return i;
  }
  return QUIET_GROUP;
}

void ResetForTests() {
  ResetTable();
}

}  // namespace production

// ---- Pilots ----

void Squadron::AddReplacementPilots(Squadron& unit) {
  // Aircraft in long repair do not count. Twelve aircraft want 18 pilots, so a unit with 17 gets
  // one and a unit with 10 gets two; with enough pilots d is 0 or less and nothing happens.
  const SLong wanted = production::PilotsWanted(unit.serviceable + unit.repairShort);
  const SLong d = std::min<SLong>(wanted - unit.pilots, kUsPilotsPerDelivery);
  for (SLong i = 0; i < d; ++i) {
    SLong skill = unit.IsRAF() ? Campaign::Field(campaign_field::NEW_PILOT_SKILL) : kUsGruppeSkill;
    // The quiet group gets pilots 30 points weaker, without using up the campaign's figure: 80
    // gives 50, and 20 gives 0.
    if (unit.IsRAF() && production::RAFGroupIndex(unit) == production::QUIET_GROUP) {
      skill = std::max<SLong>(0, skill - kUsQuietSkillLoss);
    } else if (skill >= kUsSkillFloor) {
      Campaign::SetField(campaign_field::NEW_PILOT_SKILL, skill - kUsSkillStep);
    }
    if (unit.pilots > 0) {
      // The average of the leader, the new pilot and the remaining pilots at the present skill.
      // With 9 pilots at 60, a leader of 80 and a newcomer of 30 it is (80 + 30 + 480) / 10 = 59.
      // unit.pilots must still be the old count here.
      unit.skill =
          UsSat((unit.leaderSkill + skill + unit.skill * (unit.pilots - 1)) / (unit.pilots + 1));
    } else {
      unit.skill = UsSat(skill);
    }
    unit.pilots = UsSat(unit.pilots + 1);
  }
}

// ---- Production and deliveries ----

void NodeData::UpdateProduction() {
  SLong k7 = 0, k8 = 0, k9 = 0, k10 = 0, k17 = 0;
  for (const ItemInfoRecord& r : items) {
    if ((r.flags & NODE_PRODUCTION) == 0) continue;
    const SLong output = r.IntAt(78);
    switch (r.kind) {
      case kUsFactoryB0:
        k7 += output;
        break;
      case kUsFactoryB1:
        k8 += output;
        break;
      case kUsFactoryA0:
        k9 += output;
        break;
      case kUsFactoryA1:
        k10 += output;
        break;
      case kUsFactoryLimit:
        k17 += output;
        break;
      default:
        break;
    }
  }
  // A type needs both of its factory kinds, so the scarcer one sets the output: 40 from kind 9 and
  // 25 from kind 7 make 25.
  SLong out[2] = {std::min(k9, k7), std::min(k10, k8)};
  const SLong limit = k17 + kUsLimitBase;
  const SLong sum = out[0] + out[1];
  // Outputs 25 and 60 under a limit of 75 become 75 * 25 / 85 = 22 and 75 * 60 / 85 = 52. Rounding
  // down keeps the sum within the limit.
  if (limit < sum && sum > 0) {
    // Each share scaled to the limit: the product passes 32 bits for large outputs.
    for (SLong& o : out) o = static_cast<SLong>(static_cast<std::int64_t>(limit) * o / sum);
  }
  for (int t = 0; t < 2; ++t) {
    ProductionRecord& r = Production_Table[static_cast<std::size_t>(t)];
    const SLong now = std::max<SLong>(0, out[t]);
    // Reported only when the output falls into a lower ten: 33 to 30 passes silently, 33 to 29
    // does not. It must come before weeklyOutput is overwritten.
    if (now / 10 < r.weeklyOutput / 10) {
      campaign_calls::Record(CampaignCall::INTEL_MESSAGE, static_cast<SLong>(kUsOutputScript), 0,
                             kUsOutputText[t], now);
      RadioExtra args{};
      radio_extra::SetWord(args, radio_extra::CALL_SIGN, static_cast<UWord>(kUsOutputText[t]));
      radio_extra::SetLong(args, radio_extra::NUMBER, now);
      intelMessages.Post(3, 1, 4, 3, 0, kUsOutputScript, 0, 0, &args);
    }
    r.weeklyOutput = now;
    // At zero output the old interval stays; it is not used meanwhile, because DeliverAircraft
    // passes over types without output.
    if (now > 0) r.interval = production::IntervalOf(now);
  }
}

// Only proposes a unit: the record is left to SetDeliveryUnit. The result is 0 when no unit
// qualifies, and fillLevel then keeps the caller's value. changed tells whether the switch is to
// be announced.
SLong NodeData::ChooseDeliveryUnit(SLong type, bool quietGroup, bool& changed, SLong& fillLevel) {
  changed = false;
  ProductionRecord* rec = production::Record(type);
  if (rec == nullptr) return 0;
  const SLong current = rec->receiver;
  if (production::TypeSide(type) == 1) {
    SLong least[4] = {kUsNoCandidate, kUsNoCandidate, kUsNoCandidate, kUsNoCandidate};
    SLong total[4] = {};
    Squadron* cand[4] = {};
    for (Squadron& s : squadrons) {
      if (s.number == 0 || !s.IsRAF() || s.aircraftType != type) continue;
      const int g = production::RAFGroupIndex(s);
      // Each group puts forward the squadron with the fewest serviceable aircraft, provided its
      // total, repairs included, is below 20.
      if (s.serviceable < least[g] && UsTotal(s) < kUsRAFFullAircraft) {
        least[g] = s.serviceable;
        total[g] = UsTotal(s);
        cand[g] = &s;
      }
    }
    int group = 1;
    if (quietGroup) {
      group = production::QUIET_GROUP;
    } else {
      // Group 1 is served first while its weakest squadron has fewer than 12 serviceable. Beyond
      // that the comparison is in steps of four: with 13 in group 1, 9 in group 0 and 14 in group
      // 2, it is 3 against 2 and group 0 gets the aircraft.
      const SLong q1 = least[1] / 4;
      const SLong q0 = least[0] > least[2] ? least[2] / 4 : least[0] / 4;
      if (q1 > 2 && q1 > q0) {
        group = q0 > 16 ? 3 : least[0] > least[2] ? 2 : 0;
      }
    }
    Squadron* c = cand[group];
    if (c == nullptr) {
      changed = current != 0;
      return 0;
    }
    // Fills to the next multiple of four, at least 12: from 13 to 16, from 5 to 12. Aircraft in
    // repair count towards the 20, so 13 serviceable of 18 stop at 15.
    SLong fill = std::max<SLong>(least[group] / 4 * 4 + 4, 12);
    if (total[group] - least[group] + fill > kUsRAFFullAircraft) {
      fill = least[group] - total[group] + kUsRAFFullAircraft;
    }
    fillLevel = fill;
    if (c->number == current) {
      changed = false;
    } else if (current == 0) {
      changed = true;
    } else {
      Squadron* cur = UsFind(current);
      const int curGroup = cur != nullptr ? production::RAFGroupIndex(*cur) : -1;
      // Within a group other than 1, moving on to another squadron does not count as a change, so
      // it brings no message; the new number is returned all the same.
      changed = curGroup != group || curGroup == 1;
    }
    return c->number;
  }
  if (production::TypeSide(type) != 2) return 0;
  const bool fighter = production::TypeIsFighter(type);
  const SLong perGruppe = fighter ? 10 : 12;
  SLong best = -1000;
  Squadron* c = nullptr;
  for (Squadron& s : squadrons) {
    if (s.number == 0 || s.IsRAF() || s.notArrived == 100) continue;
    const Geschwader* g = GeschwaderOf(s);
    // The type wanted is that of the Geschwader, not the one the Gruppe itself is recorded with.
    if (g == nullptr || g->aircraftType != type) continue;
    const bool slow = g->slowSupply != 0;
    const SLong cap = slow ? kUsSlowCap : 3 * perGruppe;
    const SLong m = cap - UsTotal(s);
    // The unit closest to its cap wins, and slow supply costs less per missing aircraft: 4 short
    // of 6 scores 246 * 4 = 984, ahead of a normal Gruppe 3 short at 982. Units at or over their
    // cap score 0 or less and are taken only when no other is short.
    const SLong score = m > 0 ? (slow ? (250 - m) * 4 : 1000 - 6 * m) : (slow ? 8 * m : m);
    if (score > best) {
      best = score;
      c = &s;
    }
  }
  if (c == nullptr) {
    changed = current != 0;
    return 0;
  }
  SLong fill = kUsGruppeFullAircraft;
  if (UsSlowSupply(*c)) {
    // Slowly supplied units are topped up by a single aircraft, after which the receiver is chosen
    // anew.
    fill = c->serviceable + 1;
  } else {
    for (SLong step : {12, 24, 27, 30, 36, 40, 44}) {
      // Only fighters stop at 27 and 30: with 25 serviceable a fighter Gruppe fills to 27, any
      // other to 36.
      if (!fighter && (step == 27 || step == 30)) continue;
      if (c->serviceable < step) {
        fill = step;
        break;
      }
    }
    // Leaves room for aircraft coming back from repair: 36 serviceable and 6 in repair would aim
    // for 40, which makes 46, so the level drops to 38.
    if (fill + c->repairShort + c->repairLong > kUsGruppeFullAircraft) {
      fill = kUsGruppeFullAircraft - c->repairShort - c->repairLong;
    }
  }
  fillLevel = fill;
  changed = c->number != current;
  return c->number;
}

void NodeData::SetDeliveryUnit(SLong type, bool quietGroup) {
  ProductionRecord* rec = production::Record(type);
  if (rec == nullptr) return;
  bool changed = false;
  // Starts from the present level, so it survives when no unit is found.
  SLong fill = rec->fillTo;
  const SLong chosen = ChooseDeliveryUnit(type, quietGroup, changed, fill);
  if (changed) {
    const bool raf = production::TypeSide(type) == 1;
    Squadron* old = UsFind(rec->receiver);
    if (old != nullptr && rec->receiver != chosen) UsPostUnit(raf, raf ? 0x30007 : 0x300DA, *old);
    Squadron* fresh = UsFind(chosen);
    if (fresh != nullptr) UsPostUnit(raf, raf ? 0x3000B : 0x300DE, *fresh);
  }
  // Written whether or not changed is set, since changed governs only the messages.
  rec->receiver = chosen;
  rec->fillTo = fill;
}

void NodeData::DeliverAircraft(SLong seconds) {
  (void)seconds;  // the step only brings the time of day on; what is due is read from it
  const SLong now = Campaign::CurrentTime;
  for (SLong t = 0; t < production::TYPES; ++t) {
    ProductionRecord& r = Production_Table[static_cast<std::size_t>(t)];
    if (r.weeklyOutput == 0) continue;
    // A type delivering must step on, or the loop would never end.
    r.interval = std::max<SLong>(r.interval, 1);
    // Catches up on every delivery due since the last call, but no more than the fixed number, so
    // one large clock step cannot hold up the game.
    for (int n = 0; n < kUsMaxDeliveriesPerStep && r.nextDelivery < now; ++n) {
      Squadron* unit = UsFind(r.receiver);
      if (unit == nullptr) {
        // Moving the time past now ends the loop for this type, so a receiver found here gets its
        // first aircraft a quarter of a normal gap later.
        r.nextDelivery = now + kUsRetryIntervals * r.interval;
        SetDeliveryUnit(t, false);
        continue;
      }
      WarStats::Add(t, war_stats::DELIVERED, 1, true);
      unit->serviceable = UsSat(unit->serviceable + 1);
      // Comes after the new aircraft is added, because the number of pilots wanted depends on it.
      Squadron::AddReplacementPilots(*unit);
      const bool full =
          unit->serviceable >= r.fillTo ||
          UsTotal(*unit) >= (unit->IsRAF() ? kUsRAFFullAircraft : kUsGruppeFullAircraft);
      if (!full && UsSlowSupply(*unit)) {
        r.nextDelivery += kUsSlowNotFullIntervals * r.interval;
        continue;
      }
      if (now - r.nextDelivery < kUsBehindIntervals * r.interval) {
        // Each owed aircraft shortens one gap: at interval 100 the next delivery is due after 4500
        // seconds instead of 6000.
        if (r.owed > 0) {
          r.nextDelivery += kUsOwedIntervals * r.interval;
          --r.owed;
        } else {
          r.nextDelivery += kUsNormalIntervals * r.interval;
        }
      } else {
        // Five or more normal gaps behind, the backlog is dropped. The type is left just due, so
        // one more delivery follows in this call and the normal rhythm then resumes.
        r.nextDelivery = now - 1;
      }
      if (full) {
        SetDeliveryUnit(t, false);
        Squadron* next = UsFind(r.receiver);
        if (next != nullptr && UsSlowSupply(*next)) {
          // Added on top of the gap already set, so a slowly supplied unit waits two further
          // normal gaps.
          r.nextDelivery += kUsSlowNextIntervals * r.interval;
        }
      }
    }
  }
}

// ---- Day start ----

void NodeData::DayStartRepairs() {
  // The day's figures are cleared first, because the repairs below only add to them.
  for (int t = 0; t < production::TYPES; ++t) {
    WarStats::Set(t, war_stats::DAY_REPAIRED, 0, true);
    WarStats::Set(t, war_stats::DAY_IN_REPAIR, 0, true);
    WarStats::Set(t, war_stats::DAY_IN_REPAIR_AFTER, 0, true);
  }
  std::array<SLong, production::TYPES> totals{};
  for (const ItemInfoRecord& station : items) {
    if ((station.flags & NODE_SECTOR) == 0) continue;
    const ItemInfoRecord* node = &station;
    // Walks from the sector station along its linked airfields until the links end, return to the
    // station or reach the bound. RAF squadrons get repairs and are counted only where such a walk
    // reaches their field.
    for (int n = 0; node != nullptr && n < kUsMaxChain; ++n) {
      UsRepairAtAirfield(*node, station, totals);
      node = const_cast<ItemInfoRecord*>(node)->Linked();
      if (node == &station) break;
    }
  }
  const SLong days = Campaign::RecordDay();
  for (Squadron& s : squadrons) {
    if (s.number == 0 || s.IsRAF()) continue;
    WarStats::Add(s.aircraftType, war_stats::DAY_IN_REPAIR, 3, true);
    SLong back = 0;
    // A Gruppe gets three aircraft back from short repair if it has them; otherwise one from long
    // repair with one from short if there is any. With 2 short and 4 long, two return and 1 and 3
    // remain.
    if (s.repairShort >= 3) {
      back = 3;
      s.repairShort = UsSat(s.repairShort - 3);
    } else if (s.repairLong >= 1) {
      if (s.repairShort >= 1) {
        back = 2;
        s.repairShort = UsSat(s.repairShort - 1);
      } else {
        back = 1;
      }
      s.repairLong = UsSat(s.repairLong - 1);
    } else {
      back = s.repairShort;
      s.repairShort = 0;
    }
    UsReturn(s, back);
    WarStats::Add(s.aircraftType, war_stats::DAY_IN_REPAIR_AFTER, s.repairShort + s.repairLong,
                  true);
    const Geschwader* g = GeschwaderOf(s);
    // Gruppen that have not arrived are repaired as well but do not count as serviceable strength.
    if (s.notArrived == 0 && g != nullptr && g->arrivalDay <= days && s.aircraftType >= 0 &&
        s.aircraftType < production::TYPES) {
      totals[static_cast<std::size_t>(s.aircraftType)] += s.serviceable;
    }
  }
  for (int t = 0; t < production::TYPES; ++t) {
    WarStats::SetServiceable(t, totals[static_cast<std::size_t>(t)], true);
  }
}

void NodeData::GruppenDayStart() {
  const SLong days = Campaign::RecordDay();
  // Holds pointers into the squadron table, so nothing in this method may add or remove records.
  std::vector<Squadron*> arrivedNow;
  for (Squadron& s : squadrons) {
    if (s.number == 0 || s.IsRAF() || s.notArrived != 100) continue;
    const Geschwader* g = GeschwaderOf(s);
    if (g == nullptr || g->arrivalDay > days) continue;
    s.notArrived = 0;
    arrivedNow.push_back(&s);
    // Gruppe number 1, on the arrival day itself, is announced and its aircraft booked as
    // delivered; every other arrival is booked as initial strength.
    if (s.gruppeNumber == 1 && g->arrivalDay == days) {
      UsPostUnit(false, kUsSecondGruppeScript, s);
      WarStats::Add(s.aircraftType, war_stats::DELIVERED, s.serviceable, true);
    } else {
      WarStats::Add(s.aircraftType, war_stats::INITIAL, s.serviceable, true);
    }
  }

  // The bomber Gruppen: the weakest is broken up to fill the others when many are short.
  std::vector<Squadron*> bombers;
  for (Squadron& s : squadrons) {
    if (s.number == 0 || s.IsRAF() || s.notArrived != 0) continue;
    // Units that came in this morning neither give nor receive aircraft today.
    if (std::find(arrivedNow.begin(), arrivedNow.end(), &s) != arrivedNow.end()) continue;
    // Leaving out empty units keeps a Gruppe already broken up from being counted as weak again on
    // later days.
    if (production::TypeClass(s.aircraftType) != 2 || UsTotal(s) == 0) continue;
    bombers.push_back(&s);
  }
  SLong strong = 0, weak = 0, shortfall = 0;
  Squadron* weakest = nullptr;
  for (Squadron* s : bombers) {
    const SLong total = UsTotal(*s);
    if (total >= kUsMergeStrength) {
      ++strong;
      continue;
    }
    ++weak;
    shortfall += kUsMergeStrength - total;
    if (s->serviceable < kUsMergeStrength &&
        (weakest == nullptr || s->serviceable < weakest->serviceable)) {
      weakest = s;
    }
  }
  // Merging needs a total shortfall of 30 or more weak units than strong: totals of 35, 28 and 10
  // are short by only 22, but two weak against one strong is enough.
  if (weakest != nullptr && (shortfall >= kUsMergeStrength || strong < weak)) {
    for (Squadron* s : bombers) {
      if (s == weakest) continue;
      // Units are topped up in table order until the weakest has nothing left; a unit at 30 or
      // more needs none. Serviceable aircraft go first, then those in short repair, then long.
      SLong need = kUsMergeStrength - UsTotal(*s);
      UByte Squadron::*const categories[] = {&Squadron::serviceable, &Squadron::repairShort,
                                             &Squadron::repairLong};
      for (UByte Squadron::*cat : categories) {
        if (need <= 0) break;
        const SLong move = std::min<SLong>(need, weakest->*cat);
        if (move <= 0) continue;
        weakest->*cat = UsSat(weakest->*cat - move);
        s->*cat = UsSat(s->*cat + move);
        need -= move;
        // One pilot goes with each aircraft as far as the weakest unit still has pilots; the
        // aircraft move even without them.
        const SLong pilots = std::min<SLong>(move, weakest->pilots);
        weakest->pilots = UsSat(weakest->pilots - pilots);
        s->pilots = UsSat(s->pilots + pilots);
      }
    }
  }

  // From day 12 the RAF re-equips one squadron a day.
  if (days >= kUsReequipFromDay) {
    // Even days change a squadron from type 0 to 1, odd days one from type 2 to 3, taking the one
    // with the fewest serviceable aircraft. Without a candidate the day passes with no change.
    const SLong from = days % 2 == 0 ? 0 : 2;
    Squadron* pick = nullptr;
    for (Squadron& s : squadrons) {
      if (s.number == 0 || !s.IsRAF() || s.aircraftType != from || s.serviceable >= 100) continue;
      if (pick == nullptr || s.serviceable < pick->serviceable) pick = &s;
    }
    if (pick != nullptr) pick->aircraftType = from + 1;
  }
}

void NodeData::RotateThroughRestAirfield() {
  Squadron* rested = nullptr;
  Squadron* tired = nullptr;
  int restedLevel = 3;
  int tiredLevel = -1;
  for (Squadron& s : squadrons) {
    if (s.number == 0 || !s.IsRAF()) continue;
    const int level = s.ReadinessLevel();
    if (s.airfield == Squadron::REST_AIRFIELD) {
      if (level < restedLevel) {
        restedLevel = level;
        rested = &s;
      }
    } else if (level > tiredLevel) {
      tiredLevel = level;
      tired = &s;
    }
  }
  // The exchange needs a squadron at level 0 on the rest airfield and one at level 2 elsewhere.
  // Moving them only as a pair keeps the number at rest the same.
  if (rested == nullptr || tired == nullptr || restedLevel != 0 || tiredLevel != 2) return;
  // Only the destinations are set here; both squadrons keep their present airfield, which the
  // second line does not depend on.
  rested->moveToUID = tired->airfield;
  tired->moveToUID = Squadron::REST_AIRFIELD;
}
