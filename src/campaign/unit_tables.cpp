// The units' behaviour: readiness, timed states, events, recovery, names and the counts the
// command dialogs show.

#include <algorithm>

#include "campaign/campaign_calls.h"
#include "campaign/campaign_ui_hooks.h"
#include "campaign/node_data.h"
#include "core/math_lib.h"

namespace {
// The sum is made in int and clamped before the cast, so a byte cannot wrap: 250 + 13 gives 255,
// not 7.
UByte SatAdd(int value, int add) {
  return static_cast<UByte>(std::clamp(value + add, 0, 255));
}
}  // namespace

// Gives 0 for the readiest squadron and 2 for the least ready; a grounded one is 2 whatever its
// numbers. The score x starts at zero for an aivalue of 200 and grows by 1 for each 50 below it.
// Example: aivalue 150, skills summing to 270, 12 serviceable and 16 pilots give 1.0 + 0.5 = 1.5,
// so level 1.
int Squadron::ReadinessLevel() const {
  if (status == STATUS_GROUNDED) return 2;
  double x = (200.0 - aivalue) / 50.0;
  // An aivalue above 200 earns only 30% credit, so it can hide little of a shortage elsewhere: 250
  // gives -0.3, not -1.
  if (x < 0) x = x * 0.3;
  const int y = leaderSkill + skill - 270;
  // Skill above the 270 total counts double what is missing below it: 40 over takes 0.4 off x, 40
  // under adds 0.2.
  x -= y < 0 ? y / 200.0 : y / 100.0;
  if (serviceable < 12) x += (12 - serviceable) * 0.1;
  if (pilots < 16) x += (16 - pilots) * 0.1;
  // Half a point turns the cuts at 1 and 2 into rounding to the nearest level.
  x += 0.5;
  return x >= 2 ? 2 : x >= 1 ? 1 : 0;
}

// Counts a timed state down. When the timer runs out, states 1, 3 and 5 move on to 2, 4 and 6 and
// send a message; any other state just loses its timer. Steps left over are dropped, and the new
// state starts with timer 0, so one call advances at most one state.
void Squadron::TickStatus(SLong steps) {
  if (statusTimer == 0) return;
  if (statusTimer > steps) {
    // The timer is greater than steps here, so the difference stays above 0 and cannot be mistaken
    // for a stopped timer.
    statusTimer = static_cast<UByte>(statusTimer - steps);
    return;
  }
  SLong script = 0;
  if (status == 1) {
    status = 2;
    script = 0x3002A;
  } else if (status == 3) {
    status = 4;
    script = 0x30038;
  } else if (status == 5) {
    status = 6;
    script = 0x30042;
  }
  if (script != 0) {
    campaign_calls::Record(CampaignCall::INTEL_MESSAGE, script, airfield, number,
                           serviceable + repairShort + repairLong);
    // RAF unit news: the squadron and its aircraft.
    const RadioExtra args =
        intel_messages::UnitArguments(number, serviceable + repairShort + repairLong);
    Node_Data.intelMessages.Post(3, 1, 4, 3, 0, static_cast<ULong>(script), airfield, 0, &args);
  }
  statusTimer = 0;
}

// Applies the event count times in turn, each pass working on the values the last one left.
// Unknown kinds and a count of 0 or less change nothing.
void Squadron::ApplyEvent(int kind, int count) {
  for (int i = 0; i < count; ++i) {
    switch (kind) {
      case 0:
        aivalue = static_cast<UByte>(aivalue > 40 ? aivalue - 40 : 0);
        // The successor must move up before the next statement draws a new name over his.
        leaderName = successorName;
        successorName =
            static_cast<UWord>(IsRAF() ? 1901 + Math_Lib.rnd(100) : 2007 + Math_Lib.rnd(144));
        // The new leader's skill is two thirds the old leader's and one third the squadron's: 180
        // and 120 give 160.
        leaderSkill = static_cast<UByte>((skill + 2 * leaderSkill) / 3);
        break;
      case 1:
        // The limit of 248 is the highest value to which 7 can be added within a byte.
        if (leaderSkill <= 248) leaderSkill = SatAdd(leaderSkill, 7);
        break;
      case 2:
        if (skill < 240 && skill < leaderSkill) {
          // Moves skill a twentieth of the way to the leader's: 100 under a leader of 200 gives
          // 105.7, cut to 105. With a gap of 5 the sum is only 0.95 above skill, so the cut leaves
          // it unchanged.
          const int v = static_cast<int>(0.05 * leaderSkill + 0.95 * skill + 0.7);
          skill = static_cast<UByte>(std::clamp(v, 1, 255));
        }
        break;
      case 3:
        // Stops near 40: 41 drops to 37, and 40 stays. Only kind 0 can take it further down.
        if (aivalue > 40) aivalue = static_cast<UByte>(aivalue - 4);
        break;
      default:
        break;
    }
  }
}

// Pays out the effect of the activity held until now, then picks the next one, so the activity
// must be set before this call to count.
void Squadron::DailyRecovery() {
  switch (activity) {
    case 4:
      // The test comes before the addition, so skill may end up to 2 above the leader's.
      if (skill < 240 && skill < leaderSkill) skill = SatAdd(skill, 3);
      if (leaderSkill <= 224) leaderSkill = SatAdd(leaderSkill, 3);
      break;
    // Skill drifts a thirtieth towards the leader's and gains 1: 140 under a leader of 200 gives
    // 142 + 1 = 143. A leader 30 points below the squadron just holds its skill level.
    case 5:
      // Skills of 255 would give 256.
      skill = SatAdd((leaderSkill + 29 * skill) / 30, 1);
      break;
    case 6:
      if (aivalue < 240) aivalue = SatAdd(aivalue, 4);
      break;
    case 7:
    case 8:
      if (aivalue < 240) aivalue = SatAdd(aivalue, 8);
      break;
    case 9:
      if (aivalue < 240) aivalue = SatAdd(aivalue, 13);
      // Closes a fifth of the gap to the leader's skill, in either direction: 100 under 150 gives
      // 110, while a weaker leader pulls it down.
      skill = static_cast<UByte>((leaderSkill + 4 * skill) / 5);
      break;
    default:
      break;
  }
  // The rest airfield wins over status. Activities 4, 5 and 8 are never chosen here, so they last
  // for one recovery unless set again.
  activity = airfield == REST_AIRFIELD ? 9 : status == 0 ? 7 : 6;
}

std::string Squadron::CallSign() const {
  return campaign::CampaignText(21859 + number + (IsRAF() ? 169 : 0));
}

std::string Squadron::RAFNumberText() const {
  return campaign::CampaignText(3887 + number);
}

std::string Squadron::NumberText() const {
  return IsRAF() ? RAFNumberText() : campaign::CampaignText(3153 + gruppeNumber);
}

// A Gruppe whose wader has no Geschwader gets an empty name.
std::string Squadron::ShortName() const {
  if (IsRAF()) return RAFNumberText();
  const Geschwader* g = Node_Data.GeschwaderOf(*this);
  if (g == nullptr) return std::string();
  return campaign::CampaignText(3047 + g->waderKind) + std::to_string(g->waderNumber);
}

std::string Squadron::FullName() const {
  if (IsRAF()) return RAFNumberText() + " " + campaign::CampaignText(421);
  const Geschwader* g = Node_Data.GeschwaderOf(*this);
  if (g == nullptr) return std::string();
  return campaign::CampaignText(2829 + g->waderKind) + " " + std::to_string(g->waderNumber) + " " +
         campaign::CampaignText(3153 + gruppeNumber);
}

// wader is an index into geschwader; one out of range gives null, which callers must test. The
// pointer refers to the table's own entry, so the caller does not own it.
const Geschwader* NodeData::GeschwaderOf(const Squadron& gruppe) const {
  if (gruppe.wader >= geschwader.size()) return nullptr;
  return &geschwader[gruppe.wader];
}

void NodeData::TickAllSquadrons(SLong seconds) {
  for (Squadron& s : squadrons) {
    // A step is 20 seconds and the division drops the rest: 59 seconds count as 2 steps, and fewer
    // than 20 as none.
    if (s.number != 0 && s.IsRAF()) s.TickStatus(seconds / 20);
  }
}

// Overwrites the activity of squadrons at the rest airfield too; their next DailyRecovery then
// acts on this value before choosing again.
void NodeData::SetAllActivity(UByte value) {
  for (Squadron& s : squadrons) {
    if (s.number != 0 && s.IsRAF()) s.activity = value;
  }
}

SLong NodeData::CountSquadronsAt(UWord uid) {
  SLong n = 0;
  for (const Squadron& s : squadrons) {
    if (s.number == 0 || !s.IsRAF()) continue;
    // A squadron under way counts at its destination and no longer where it stands.
    if ((s.airfield == uid && s.moveToUID == 0) || s.moveToUID == uid) ++n;
  }
  return n;
}

// Sums CountSquadronsAt along the Linked() chain, so squadrons moving to one of its nodes are
// included. A null node gives 0.
SLong NodeData::CountSquadronsAtChain(ItemInfoRecord* node) {
  SLong n = 0;
  // A chain that loops back is counted once round.
  for (std::size_t guard = 0; node != nullptr && guard <= items.size(); ++guard) {
    n += CountSquadronsAt(static_cast<UWord>(node->uid));
    node = node->Linked();
  }
  return n;
}

// Goes by the present airfield alone: a squadron moving from A to B counts at A here, but at B in
// CountSquadronsAt.
SLong NodeData::CountSquadronsBasedAt(UWord uid) {
  SLong n = 0;
  for (const Squadron& s : squadrons) {
    if (s.number != 0 && s.IsRAF() && s.airfield == uid) ++n;
  }
  return n;
}

namespace {
// Vehicle class 0 (fighters) or any other: the RAF's fighters are types 0..3, the
// Luftwaffe's 6 and 7.
int ClassOf(SLong type) {
  return (type >= 0 && type <= 3) || type == 6 || type == 7 ? 0 : 1;
}
}  // namespace

// Clears totals first, so results of several calls do not add up.
void NodeData::CountRAFStrength(StrengthTotals& totals, bool includeRest) {
  totals = StrengthTotals{};
  for (const Squadron& s : squadrons) {
    if (s.number == 0 || !s.IsRAF()) continue;
    if (!includeRest && s.airfield == Squadron::REST_AIRFIELD) continue;
    const std::size_t cls = static_cast<std::size_t>(ClassOf(s.aircraftType));
    // Squadrons of status 0 add their aircraft below but no unit or pilots, so the unit counts can
    // be lower than the number of squadrons.
    if (s.status != 0) {
      const std::size_t level = static_cast<std::size_t>(s.ReadinessLevel());
      ++totals.units[level];
      ++totals.unitsByClass[cls][level];
      totals.pilots += s.pilots;
    }
    const SLong aircraft = s.serviceable + s.repairShort + s.repairLong;
    totals.aircraft += aircraft;
    totals.aircraftByClass[cls] += aircraft;
    totals.serviceable += s.serviceable;
    totals.serviceableByClass[cls] += s.serviceable;
  }
}

// Counts only Gruppen that have arrived and whose Geschwader is due by the given day. Unlike the
// RAF count, it ignores status and does not add up pilots.
void NodeData::CountGruppenStrength(StrengthTotals& totals, SLong day) {
  totals = StrengthTotals{};
  for (const Squadron& s : squadrons) {
    if (s.number == 0 || s.IsRAF() || s.notArrived != 0) continue;
    const Geschwader* g = GeschwaderOf(s);
    if (g == nullptr || g->arrivalDay > day || s.aircraftType > 12) continue;
    const std::size_t cls = static_cast<std::size_t>(ClassOf(s.aircraftType));
    const std::size_t level = static_cast<std::size_t>(s.ReadinessLevel());
    ++totals.units[level];
    ++totals.unitsByClass[cls][level];
    const SLong aircraft = s.serviceable + s.repairShort + s.repairLong;
    totals.aircraft += aircraft;
    totals.aircraftByClass[cls] += aircraft;
    totals.serviceable += s.serviceable;
    totals.serviceableByClass[cls] += s.serviceable;
  }
}
