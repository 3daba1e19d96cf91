// Day and period processing: the day start, the period ends, the day end and the day's success
// counters.

#include <algorithm>

#include "campaign/campaign.h"
#include "campaign/campaign_calls.h"
#include "campaign/campaign_clock.h"
#include "campaign/campaign_ui_hooks.h"
#include "campaign/damage_repair.h"
#include "campaign/directives.h"
#include "campaign/intel_messages.h"
#include "campaign/map_actions.h"
#include "campaign/node_data.h"
#include "campaign/packages.h"
#include "campaign/squad_diary.h"
#include "campaign/unit_strength.h"
#include "campaign/war_stats.h"
#include "world/unique_id.h"

namespace {
namespace cf = campaign_field;

constexpr UByte kDayAirfieldOut = 90;
constexpr UWord kDayGroundedMark = 0x0FFF;
constexpr UByte kDaySquadFinished = 23;
constexpr SLong kDayForever = 0x7FFFFFFF;

// Either damage value at 90 or more puts the airfield out. A squadron whose airfield has no node
// record counts as not out.
bool DayAirfieldOut(const Squadron& s) {
  const ItemInfoRecord* a = Node_Data.ItemInfo(s.airfield);
  return a != nullptr && (a->damage >= kDayAirfieldOut || a->ByteAt(101) >= kDayAirfieldOut);
}

// Reports the serviceable count as it stands at the call. PeriodEnd therefore posts before
// DailyRecovery has worked on the unit.
void DayPostUnit(SLong h1, ULong script, UWord uid1, UWord uid2, const Squadron& s) {
  const SLong total = s.serviceable;
  campaign_calls::Record(CampaignCall::INTEL_MESSAGE, static_cast<SLong>(script), uid1, s.number,
                         total);
  const RadioExtra args = intel_messages::UnitArguments(s.number, total);
  Node_Data.intelMessages.Post(3, h1, 4, 3, 0, script, uid1, uid2, &args);
}

// The target node of a package's first slot, as the success counters read it.
struct DayTarget {
  UByte* damage = nullptr;
  ULong flags = 0;
  SLong kind = 0;
  bool convoy = false;
};

// Looks among the nodes first, then among the convoys. The damage pointer leads to the live
// record, so CountSuccesses can clear a bit through it; it stays null when neither list knows the
// UID.
DayTarget DayTargetOf(UWord uid) {
  DayTarget t;
  if (ItemInfoRecord* r = Node_Data.ItemInfo(uid)) {
    t.damage = &r->damage;
    t.flags = r->flags;
    t.kind = r->kind;
    t.convoy = (r->flags & NODE_CONVOY) != 0;
    return t;
  }
  for (ConvoyRecord& c : Node_Data.convoys) {
    if (c.uid != uid) continue;
    t.damage = &c.damage;
    t.flags = c.flags;
    t.kind = c.kind;
    t.convoy = true;
  }
  return t;
}

// A single squad with a bit set in the high byte of its aircraft word makes the package opposed. A
// package without squads counts as unopposed.
bool DayUnopposed(const Package& p) {
  for (const PackageSquad& q : p.squads.Entries()) {
    if ((q.aircraft & 0xFF00u) != 0) return false;
  }
  return true;
}

// The counter is a signed 16-bit value: a success adds 1, a failure takes 2, and a negative result
// is halved towards zero. So 5 falls to 3, 1 gives -1 and ends at 0, and 0 gives -2 and ends at
// -1, which keeps a run of failures from piling up.
void DayCount(int field, bool success) {
  SLong v = static_cast<SWord>(Campaign::Field16(field));
  v += success ? 1 : -2;
  if (v < 0) v /= 2;
  Campaign::SetField16(field, static_cast<UWord>(static_cast<SWord>(v)));
}

}  // namespace

// Grounds RAF squadrons on airfields that are out, except those with status 0, and gives grounded
// ones status 2 once the airfield is usable. The mark outlasts that release until a day start
// finds the airfield in use. Both callers run this before DayStartRepairs, so it judges the damage
// as it was before those repairs.
void NodeData::AirfieldOutRule(bool dayStart) {
  for (Squadron& s : squadrons) {
    if (s.number == 0 || !s.IsRAF()) continue;
    const bool out = DayAirfieldOut(s);
    if (out && s.status != 0) {
      s.status = Squadron::STATUS_GROUNDED;
      s.groundedMark = kDayGroundedMark;
    } else if (!out && s.status == Squadron::STATUS_GROUNDED) {
      s.status = 2;
    }
    if (dayStart && !out) s.groundedMark = 0;
  }
}

void NodeData::StartOfDay() {
  Campaign::SetField(cf::PERIOD_START, CLOCK_DAY_START);
  AirfieldOutRule(true);
  DayStartRepairs();
  WarStats::DayRollOver();
  MapWeather::NewDay();
  // One aircraft per RAF type goes to the unit ChooseDeliveryUnit picks; a type without a unit
  // gets nothing. At 255 serviceable the count stays put, though the pilots and the delivery are
  // still booked.
  for (SLong type = 0; type < war_stats::RAF_TYPES; ++type) {
    bool changed = false;
    SLong fill = 0;
    const SLong unit = ChooseDeliveryUnit(type, true, changed, fill);
    Squadron* s = unit != 0 ? (*this)[unit] : nullptr;
    if (s == nullptr || s->number == 0) continue;
    if (s->serviceable < 255) ++s->serviceable;
    Squadron::AddReplacementPilots(*s);
    WarStats::Add(type, war_stats::DELIVERED, 1, true);
  }
  SquadDiary::AddEmptyRaid(static_cast<ULong>(Campaign::Field(cf::DATE)));
  GruppenDayStart();
  NodeDamageReport();
  // Directives come last so that they work with the day's repairs, weather and new aircraft in
  // place.
  RunDirectives();
}

void NodeData::PeriodEnd(bool endOfDay) {
  // EndOfDay calls this with the time already back at 23400, which gives CLOCK_PERIOD1 until
  // StartOfDay writes the day start.
  Campaign::SetField(cf::PERIOD_START, Campaign::Field(cf::TIME_OF_DAY) < CLOCK_PERIOD2
                                           ? CLOCK_PERIOD1
                                           : CLOCK_PERIOD2);
  MapWeather::NewDay();
  World_Damage.Repair(1, 0);
  UpdateTargetDamage(World_Damage);
  for (Squadron& g : squadrons) {
    if (g.number == 0 || g.IsRAF() || g.notArrived == 0 || g.notArrived == 100) continue;
    // Read as signed, a negative count climbs to 0 without a message (254 is -2 and becomes 255),
    // while a positive one falls and posts a message on reaching 0. A count of 100 stands still.
    const auto v = static_cast<SByte>(g.notArrived);
    if (v < 0) {
      g.notArrived = static_cast<UByte>(v + 1);
    } else if (--g.notArrived == 0) {
      DayPostUnit(4, 0x300DA, g.airfield, 0, g);
    }
  }
  // A separate pass, so that a unit whose count has just reached 0 above recovers in this same
  // period end.
  for (Squadron& g : squadrons) {
    if (g.number == 0 || g.IsRAF() || g.notArrived != 0) continue;
    g.DailyRecovery();
    Squadron::AddReplacementPilots(g);
  }
  for (Squadron& s : squadrons) {
    if (s.number == 0 || !s.IsRAF()) continue;
    if (s.moveToUID != 0) {
      // The diary and the message need the airfield being left, so both come before it is
      // overwritten.
      SquadDiary::AddMovedSquadron(s, s.serviceable, s.repairShort, s.repairLong);
      DayPostUnit(1, s.moveToUID == Squadron::REST_AIRFIELD ? 0x4005C : 0x50061, s.airfield,
                  s.moveToUID, s);
      s.airfield = s.moveToUID;
      s.moveToUID = 0;
    }
    if (s.status == 1) s.TickStatus(kDayForever);
    s.DailyRecovery();
    Squadron::AddReplacementPilots(s);
  }
  AirfieldOutRule(false);
  DayStartRepairs();
  // At a day end the directives wait for StartOfDay.
  if (endOfDay) return;
  if (Campaign::Record[cf::ANNOUNCE_COUNTER] != 0) ++Campaign::Record[cf::ANNOUNCE_COUNTER];
  RunDirectives();
}

void NodeData::EndOfDay() {
  for (int n = 0; n < PACKAGE_COUNT; ++n) {
    Package& p = Campaign_Packages.pack[static_cast<std::size_t>(n)];
    if (p.status == 0 || p.status == PACKAGE_FINISHED) continue;
    for (int q = 0; q < p.squads.Count(); ++q) {
      // A finished squad is passed over so that its return is not booked a second time.
      if (p.squads.Entry(q).status == kDaySquadFinished) continue;
      campaign_calls::Record(CampaignCall::BOOK_SQUAD_RETURN, n, q,
                             static_cast<SLong>(p.squads.SquadMask(q)));
      // The squad's aircraft out or damaged are booked before its unit is freed.
      BookSquadReturn(p.squads.Entry(q), p.squads.SquadMask(q));
      p.ReleaseSquad(q);
    }
    p.Finish();
  }
  World_Damage.Repair(3, 2);
  UpdateTargetDamage(World_Damage);
  // Sunrise less sunset is negative: 18000 less 72000 gives -54000, and a delivery due at 75000
  // moves to 21000, in step with a clock that is set back to the morning. It has to be worked out
  // before PeriodEnd, whose NewDay rewrites both times.
  const SLong night = Campaign::Field(cf::SUNRISE) - Campaign::Field(cf::SUNSET);
  for (ProductionRecord& r : Production_Table) {
    if (r.weeklyOutput != 0) r.nextDelivery += night;
  }
  const SLong skill = Campaign::Field(cf::NEW_PILOT_SKILL);
  if (skill < 90) Campaign::SetField(cf::NEW_PILOT_SKILL, skill + 30);
  campaign::DayEndPage(true);
  Campaign::SetField(cf::DATE, Campaign::Field(cf::DATE) + 86400);
  Campaign::SetField(cf::TIME_OF_DAY, CLOCK_DAY_START);
  Campaign::SyncClock();
  // The date and time are already the new day's here, so the weather is made for that day.
  PeriodEnd(true);
  // Reads the packages' targets, so it must come before ClearAll.
  CountSuccesses();
  Campaign_Packages.ClearAll();
  campaign::DayEndPage(false);
}

void NodeData::CountSuccesses() {
  // The strategy step belongs to the side the player does not command, and it runs before today's
  // results reach the counters.
  if (Campaign_Packages.state.PlayerSide == 1) {
    LWStrategyStep();
  } else {
    campaign::RAFStrategyStep();
  }
  bool convoys = false, industry = false;
  for (Package& p : Campaign_Packages.pack) {
    if (p.status == 0 || p.duty < LW_DUTY_FIRST) continue;
    const bool unopposed = DayUnopposed(p);
    const UWord uid = p.targets[0].uid;
    DayTarget t = DayTargetOf(uid);
    if (t.damage == nullptr) continue;
    if (t.convoy || (t.flags & 0x01000000u) != 0 || t.kind == 21 || t.kind == 22) {
      // A success needs damage above 5 with its low bit set: 7 counts and is left as 6, while 5
      // does not count. Clearing the bit keeps a second package on the same target from finding it
      // again.
      if (*t.damage > 5 && (*t.damage & 1) != 0 && unopposed) convoys = true;
      *t.damage = static_cast<UByte>(*t.damage & ~1u);
    }
    const UWord group = p.targets[0].group != 0 ? p.targets[0].group : uid;
    const UniqueID band = GetBandFromUID(static_cast<UniqueID>(group));
    if (band == 0x2D80 || band == 0x2C80) {
      if (*t.damage > 20 && (*t.damage & 1) != 0 && unopposed) industry = true;
      *t.damage = static_cast<UByte>(*t.damage & ~1u);
    }
  }
  // Each counter moves once a day, however many packages succeeded.
  DayCount(cf::SUCCESS_CONVOYS, convoys);
  DayCount(cf::SUCCESS_INDUSTRY, industry);
}
