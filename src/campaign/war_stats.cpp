/*
 * Keeps running counts of aircraft gained, damaged and lost, stored as raw bytes in the campaign
 * record rather than in variables of its own. Public calls turn a vehicle type or a side's index
 * into one row number, and small helpers turn that into an offset and read or write the value. Add
 * also feeds the day's losses, the day balances and the decaying averages when aircraft are lost
 * or delivered. DayRollOver closes those day figures, so it must run once for each day, after the
 * day's last Add.
 */
#include "campaign/war_stats.h"

#include <cstring>
#include <utility>

#include "campaign/campaign.h"
#include "world/vehicle_manager.h"

namespace {
namespace ws = war_stats;

// Offsets are in bytes from WAR_STATS. The 13 x 13 two-byte counters fill the first 338; pairs of
// four-byte values follow, then 13 floats from 370 to 422.
constexpr int kLwLossesToday = 338;
constexpr int kLwMark = 342;
constexpr int kRafLossesToday = 346;
constexpr int kRafMark = 350;
constexpr int kDayBalance = 354;
constexpr int kNegativeDays = 362;
constexpr int kDecayingLosses = 370;
static_assert(kDecayingLosses + 4 * ws::TYPES == ws::BYTES);

// Each index owns a row of 13 two-byte counters: index 6, kind 6 lies at 2 * (78 + 6) = 168.
int StatsCounterOffset(int index, int kind) {
  // The Luftwaffe's block follows the RAF's six, so one formula serves both sides.
  return campaign_field::WAR_STATS + 2 * (ws::KINDS * index + kind);
}

int StatsCounter(int index, int kind) {
  return Campaign::Field16(StatsCounterOffset(index, kind));
}

// Only the low 16 bits are kept, so callers must pass values that fit.
void SetStatsCounter(int index, int kind, SLong value) {
  Campaign::SetField16(StatsCounterOffset(index, kind), static_cast<UWord>(value));
}

SLong StatsLong(int at) {
  return Campaign::Field(campaign_field::WAR_STATS + at);
}

void SetStatsLong(int at, SLong value) {
  Campaign::SetField(campaign_field::WAR_STATS + at, value);
}

void AddStatsLong(int at, SLong add) {
  // Adding as unsigned avoids the undefined behaviour of signed overflow; negative amounts still
  // subtract correctly.
  SetStatsLong(at, static_cast<SLong>(static_cast<ULong>(StatsLong(at)) + static_cast<ULong>(add)));
}

float StatsFloat(int index) {
  // The bytes are copied because the floats start at an offset that is not a multiple of 4.
  float f;
  std::memcpy(&f, &Campaign::Record[campaign_field::WAR_STATS + kDecayingLosses + 4 * index],
              sizeof f);
  return f;
}

void SetStatsFloat(int index, float f) {
  std::memcpy(&Campaign::Record[campaign_field::WAR_STATS + kDecayingLosses + 4 * index], &f,
              sizeof f);
}

bool ValidIndex(int index) {
  return index >= 0 && index < ws::TYPES;
}

// Both ways of naming a type end in a row number, or -1 for the caller to reject.
int Resolve(SLong type, bool byIndex) {
  if (byIndex) return type >= 0 && type < ws::TYPES ? static_cast<int>(type) : -1;
  return WarStats::IndexOfType(type);
}

// initial + repaired + delivered - lost - damaged.
int StatsBalance(int index) {
  // LOST_ALL stays out of the sum, as Add raises it for the same aircraft as LOST.
  return StatsCounter(index, ws::INITIAL) + StatsCounter(index, ws::REPAIRED) +
         StatsCounter(index, ws::DELIVERED) - StatsCounter(index, ws::LOST) -
         StatsCounter(index, ws::DAMAGED);
}
}  // namespace

int WarStats::IndexOfType(SLong type) {
  const VehicleInit* t = Vehicle_Manager.GetType(type);
  if (t == nullptr) return -1;
  const SLong bin = Vehicle_Manager.GetSideStatbin(type);
  return bin >= 0 && bin < ws::TYPES ? static_cast<int>(bin) : -1;
}

int WarStats::Add(SLong type, int kind, SLong count, bool byIndex) {
  if (count == 0 || kind < 0 || kind >= ws::KINDS) return 0;
  const int index = Resolve(type, byIndex);
  if (index < 0) return 0;
  const bool raf = index < ws::RAF_TYPES;
  // The day balance exists only for RAF types 0 and 1: deliveries raise it here and losses lower
  // it below.
  if (kind == ws::DELIVERED && raf && index < 2) AddStatsLong(kDayBalance + 4 * index, count);
  if (kind == ws::LOST) {
    AddStatsLong(raf ? kRafLossesToday : kLwLossesToday, count);
    SetStatsFloat(index, StatsFloat(index) + static_cast<float>(count));
    // Only LOST_ALL is raised here; LOST itself goes up with the common update at the end.
    SetStatsCounter(index, ws::LOST_ALL, StatsCounter(index, ws::LOST_ALL) + count);
    if (raf && index < 2) AddStatsLong(kDayBalance + 4 * index, -count);
  }
  if (kind == ws::DAMAGED || kind == ws::LOST) {
    // The balance never goes negative: a loss beyond it counts as repaired first.
    const SLong d = StatsBalance(index) - count;
    // This must come before the counter is raised. With a balance of 3 and a loss of 5, d is -2,
    // so REPAIRED gains 2 and the balance ends at 0.
    if (d < 0) SetStatsCounter(index, ws::REPAIRED, StatsCounter(index, ws::REPAIRED) - d);
  }
  SetStatsCounter(index, kind, StatsCounter(index, kind) + count);
  return StatsCounter(index, kind);
}

void WarStats::AddResult(SLong type, int result, SLong count) {
  const int kind = result == 0 || result == 6   ? ws::KILLS_A
                   : result == 1 || result == 7 ? ws::KILLS_B
                                                : ws::KILLS_C;
  Add(type, kind, count, false);
}

// A bare write: unlike Add, it leaves the day's losses, the averages, LOST_ALL and the balance
// correction alone.
void WarStats::Set(SLong type, int kind, SLong value, bool byIndex) {
  const int index = Resolve(type, byIndex);
  if (index < 0 || kind < 0 || kind >= ws::KINDS) return;
  SetStatsCounter(index, kind, value);
}

void WarStats::SetServiceable(SLong type, SLong serviceable, bool byIndex) {
  const int index = Resolve(type, byIndex);
  if (index < 0) return;
  // d is how far the books exceed the counted aircraft; negative means the books are short.
  SLong d = StatsBalance(index) - serviceable;
  const SLong initial = StatsCounter(index, ws::INITIAL);
  const SLong delivered = StatsCounter(index, ws::DELIVERED);
  if (d < 0 && initial == 0) {
    // With no initial stock recorded, the shortage becomes that stock: balance 0 and 12
    // serviceable give INITIAL 12.
    SetStatsCounter(index, ws::INITIAL, -d);
  } else if (delivered > d) {
    // Also covers a shortage with initial stock present: DELIVERED 4 and d -3 give 7.
    SetStatsCounter(index, ws::DELIVERED, delivered - d);
  } else {
    // A surplus uses up DELIVERED first, then INITIAL, which stops at 0. With DELIVERED 4, INITIAL
    // 15 and d 10, they become 0 and 9.
    SetStatsCounter(index, ws::DELIVERED, 0);
    d -= delivered;
    SetStatsCounter(index, ws::INITIAL, initial > d ? initial - d : 0);
  }
}

void WarStats::DayRollOver() {
  for (const auto& [today, mark] :
       {std::pair{kLwLossesToday, kLwMark}, std::pair{kRafLossesToday, kRafMark}}) {
    // A day that reaches the mark lifts it to 5 above that day's losses: 40 against a mark of 38
    // sets 45. The test needs the total before it is cleared.
    if (StatsLong(today) >= StatsLong(mark)) SetStatsLong(mark, StatsLong(today) + 5);
    SetStatsLong(today, 0);
  }
  for (int t = 0; t < 2; ++t) {
    // A day that ends with more losses than deliveries is counted before its balance is cleared;
    // an even day is not.
    if (StatsLong(kDayBalance + 4 * t) < 0) AddStatsLong(kNegativeDays + 4 * t, 1);
    SetStatsLong(kDayBalance + 4 * t, 0);
  }
  // Older losses fade by a tenth a day: 10 becomes 9, then 8.1.
  for (int i = 0; i < ws::TYPES; ++i) SetStatsFloat(i, StatsFloat(i) * 0.9f);
}

float WarStats::LossFloat(SLong type) {
  const int index = Resolve(type, false);
  return index < 0 ? 0.0f : StatsFloat(index);
}

float WarStats::LossFloatByIndex(int index, int side) {
  const int i = side == 1 ? index : index + ws::RAF_TYPES;
  // An RAF index of 6 or more is refused, as it would otherwise read a Luftwaffe row. Any side but
  // 1 is taken as the Luftwaffe, so its index 2 reads row 8.
  if (index < 0 || (side == 1 && index >= ws::RAF_TYPES) || !ValidIndex(i)) return 0.0f;
  return StatsFloat(i);
}

void WarStats::SetLossFloatByIndex(int index, int side, float value) {
  const int i = side == 1 ? index : index + ws::RAF_TYPES;
  // Uses the same limits as the reader; a value for an index outside them is dropped.
  if (index < 0 || (side == 1 && index >= ws::RAF_TYPES) || !ValidIndex(i)) return;
  SetStatsFloat(i, value);
}

int WarStats::Counter(int index, int kind) {
  if (!ValidIndex(index) || kind < 0 || kind >= ws::KINDS) return 0;
  return StatsCounter(index, kind);
}

int WarStats::Balance(int index) {
  return ValidIndex(index) ? StatsBalance(index) : 0;
}

SLong WarStats::LossesToday(int side) {
  return StatsLong(side == 1 ? kRafLossesToday : kLwLossesToday);
}

SLong WarStats::LossMark(int side) {
  return StatsLong(side == 1 ? kRafMark : kLwMark);
}

SLong WarStats::DayBalance(int type) {
  // Only two balances are stored, so any other type gives 0 instead of reading the neighbouring
  // fields.
  return type == 0 || type == 1 ? StatsLong(kDayBalance + 4 * type) : 0;
}

SLong WarStats::NegativeDays(int type) {
  return type == 0 || type == 1 ? StatsLong(kNegativeDays + 4 * type) : 0;
}
