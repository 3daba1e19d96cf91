#pragma once
// The war statistics: for each of the 13 aircraft types of both sides (RAF 0..5, Luftwaffe
// 6..12) how many aircraft started, were damaged, repaired, lost and delivered, the day's losses
// of each side with their marks, and decaying loss averages. They live inside the campaign record
// (422 bytes at byte 10876), so a save carries them.
//
// No lock: the campaign's thread only. Type and kind numbers outside the tables are ignored.

#include "core/types.h"

namespace war_stats {
constexpr int TYPES = 13;
constexpr int RAF_TYPES = 6;
constexpr int KINDS = 13;
constexpr int BYTES = 422;

// Counter kinds.
enum Kind : int {
  KILLS_A = 0,  // combat results, by AddResult
  KILLS_B = 1,
  KILLS_C = 2,
  INITIAL = 3,
  DAMAGED = 4,
  REPAIRED = 5,
  LOST = 6,
  DELIVERED = 7,
  LOST_ALL = 8,  // raised together with LOST
  TOOK_OFF = 9,
  DAY_REPAIRED = 10,
  DAY_IN_REPAIR = 11,
  DAY_IN_REPAIR_AFTER = 12,
};
}  // namespace war_stats

class WarStats {
 public:
  // Adds count to a counter; type is a vehicle type index, or with byIndex an index 0..12. A
  // count of 0, or a type or kind outside the tables, does nothing and gives 0; else the new
  // counter value.
  static int Add(SLong type, int kind, SLong count, bool byIndex = false);
  // Results 0 and 6 go to kind 0, 1 and 7 to kind 1, the rest to kind 2 (by vehicle type).
  static void AddResult(SLong type, int result, SLong count);
  static void Set(SLong type, int kind, SLong value, bool byIndex = false);
  // Reconciles a type's counters with its counted serviceable aircraft.
  static void SetServiceable(SLong type, SLong serviceable, bool byIndex = false);
  // The day start: marks raised, day losses and balances cleared, decaying losses x 0.9.
  static void DayRollOver();

  // The decaying loss of a type, and of an index within a side (1 RAF 0..5, 2 Luftwaffe 0..6).
  // Values, not addresses: the record's floats are not aligned for direct access.
  static float LossFloat(SLong type);
  static float LossFloatByIndex(int index, int side);
  static void SetLossFloatByIndex(int index, int side, float value);

  // Reading (index 0..12; 0 outside).
  static int Counter(int index, int kind);
  // initial + repaired + delivered - damaged - lost.
  static int Balance(int index);
  // Side 1 RAF, 2 Luftwaffe.
  static SLong LossesToday(int side);
  static SLong LossMark(int side);
  // RAF types 0 and 1.
  static SLong DayBalance(int type);
  static SLong NegativeDays(int type);

  // The index 0..12 of a vehicle type; -1 when it names no aircraft type of the tables.
  static int IndexOfType(SLong type);
};
