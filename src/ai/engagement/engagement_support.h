#pragma once
// What the engagement's source files share: the side of an item, whether an aircraft is alive,
// the walk over an aircraft's group, the rounds it has left, its speed and the target-count
// cache's invalidation.

#include "core/types.h"
#include "sim/movement/movecode.h"
#include "sim/routes/routes.h"
#include "sim/common/sim_item_helpers.h"
#include "world/item_air_struc.h"

namespace ai::engagement_detail {

// Flights of one group and aircraft of one flight, at most (a guard against a looped chain).
constexpr int kMaxChain = 256;

// The side byte of a mobile item; -1 for anything else.
inline SLong Side(const item* it) {
  return it != nullptr && it->Status.size >= MOBILESIZE
             ? static_cast<const MobileItem*>(it)->Nationality()
             : -1;
}

// Neither destroyed nor counting down its death.
inline bool Alive(const item& it) {
  return it.Status.deadtime == 0 && it.Status.deaded == 0;
}

inline SLong ClassOf(const AirStruc& aircraft) {
  return sim_items::AerobaticFactor(aircraft);
}

inline bool InCombat(const AirStruc& aircraft) {
  const UByte code = aircraft.MoveCode();
  return code == AUTO_COMBAT || code == AUTO_PRECOMBAT;
}

// Every aircraft of the group of the aircraft's first aircraft (FindFormpos0): each flight
// along fly.nextflight, each flight from its leader along the follower links. visit returns
// false to stop.
template <typename Visit>
void WalkGroup(AirStruc& aircraft, Visit visit) {
  AirStruc* flight = FindFormpos0(aircraft);
  for (int f = 0; flight != nullptr && f < kMaxChain; ++f, flight = flight->fly.nextflight) {
    FormationItem* m = flight;
    for (int n = 0; m != nullptr && n < kMaxChain; ++n, m = m->follower) {
      if (AirStruc* member = sim_items::AsAircraft(m); member != nullptr && !visit(*member)) {
        return;
      }
    }
  }
}

// The positive round counts of the aircraft's guns, cannon and movable guns, summed.
SLong RoundsLeft(const AirStruc& aircraft);

// The aircraft's speed in metres per second. Its flight model's speed is kept only while the
// model flies it (manual air combat, the training leader, the player's own aircraft); on its
// route or in the simple executor's combat the model's record is stale (0 from its creation),
// and the aircraft's own speed holds.
float SpeedMs(const AirStruc& aircraft);

// The target counts of TargetGroupSaturated are rebuilt at the next query.
void InvalidateTargetCounts();

}  // namespace ai::engagement_detail
