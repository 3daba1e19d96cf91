#pragma once
// Small helpers shared by the perception files: the group record behind an aircraft, the
// reporting and reported heads of two groups, and the pointer words of the traces.

#include <cstdint>

#include "core/types.h"
#include "sim/common/sim_item_helpers.h"
#include "world/item_air_struc.h"
#include "world/player_aircraft.h"

namespace ai::perception_detail {

// Links followed at most along one chain (a guard against a looped chain).
constexpr int kMaxClimb = 256;

inline SLong ClassOf(const AirStruc* ac) {
  return ac != nullptr ? sim_items::AerobaticFactor(*ac) : 0;
}

// The group record an aircraft was expanded from; the item itself otherwise.
inline AirStruc* SagItemOf(AirStruc* ac) {
  if (ac != nullptr && ac->fly.numinsag == 0 && ac->fly.expandedsag != nullptr) {
    return ac->fly.expandedsag;
  }
  return ac;
}

// The group that reports: the top of the lead-flight chain, as its group record.
inline AirStruc* ReporterGroup(AirStruc* ac) {
  for (int i = 0; ac != nullptr && ac->fly.leadflight != nullptr && i < kMaxClimb; ++i) {
    ac = ac->fly.leadflight;
  }
  return SagItemOf(ac);
}

// The group reported: up the lead flights while they are of the same aerobatic class.
inline AirStruc* ReportedGroup(AirStruc* ac) {
  for (int i = 0; ac != nullptr && ac->fly.leadflight != nullptr && i < kMaxClimb; ++i) {
    if (ClassOf(ac->fly.leadflight) != ClassOf(ac)) break;
    ac = ac->fly.leadflight;
  }
  return SagItemOf(ac);
}

inline bool IsPlayerGhostOrSeen(const item* it) {
  return it != nullptr && (it == Persons2::PlayerGhostAC || it == Persons2::PlayerSeenAC);
}

// A pointer as the 32-bit word the traces print.
inline unsigned TraceWord(const void* p) {
  return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p));
}

}  // namespace ai::perception_detail
