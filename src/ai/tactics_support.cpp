#include "ai/tactics_support.h"

#include "ai/engagement_internal.h"
#include "ai/group_queries.h"
#include "ai/known_aircraft.h"
#include "sim/movecode.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"

namespace ai {

using namespace engagement_detail;

namespace {

// An escort farther than this (cm squared, 4 km) from its group does not count.
constexpr float kEscortRange2 = 1.6e11f;
constexpr int kRaf = 1;
constexpr int kLuftwaffe = 2;
// The RAF leader keeps two flights with him and may split the third; the Luftwaffe leader
// keeps four and may split the fifth.
constexpr int kRafFlights = 3;
constexpr int kLuftwaffeFlights = 5;

// A flight or follower that flies forced top cover is not there for the split.
AirStruc* Present(AirStruc* ac) {
  return ac != nullptr && ac->ai.manoeuvre != MANOEUVRE_FORCETOPCOVER ? ac : nullptr;
}

}  // namespace

AirStruc* FindEscortOf(AirStruc* group) {
  AirStruc* head = group != nullptr ? ai_groups::FindSAGLeader(group) : nullptr;
  if (head == nullptr) return nullptr;
  for (SLong n = 0; n < known_aircraft::kEntries; ++n) {
    AirStruc* k = known_aircraft::At(n);
    AirStruc* escort = k != nullptr ? ai_groups::FindSAGLeader(k) : nullptr;
    if (escort == nullptr || escort == head || ClassOf(*escort) != 2) continue;
    AirStruc* lead = escort->fly.leadflight;
    if (lead == nullptr || ai_groups::FindSAGLeader(lead) != head) continue;
    // A charge that is itself fighting has no escort to call on.
    if (InCombat(*lead)) continue;
    if (escort->DistanceSquared(head->World) >= kEscortRange2) continue;
    return escort;
  }
  return nullptr;
}

SplitFlight ChooseSplitFlight(AirStruc* leader) {
  if (leader == nullptr) return {};
  const int side = leader->Nationality();
  if (side != kRaf && side != kLuftwaffe) return {};
  const bool raf = side == kRaf;
  AirStruc* follower = Present(sim_items::AsAircraft(leader->follower));
  if (follower == nullptr) return {nullptr, raf ? 5 : 11};
  // flights[i] is flight i + 1 of the group (the leader's own is the first).
  const int wanted = raf ? kRafFlights : kLuftwaffeFlights;
  AirStruc* flights[kLuftwaffeFlights] = {leader};
  int count = 1;
  while (count < wanted) {
    AirStruc* next = Present(flights[count - 1]->fly.nextflight);
    if (next == nullptr) break;
    flights[count++] = next;
  }
  if (count == 1) return {follower, raf ? 4 : 10};
  if (count < wanted) return {flights[count - 1], raf ? 3 : 9};
  if (AirStruc* escort = Present(FindEscortOf(leader)); escort != nullptr) {
    return {escort, raf ? 1 : 7};
  }
  return {flights[wanted - 1], raf ? 2 : 8};
}

bool CallForCover(AirStruc*, AirStruc*, AirStruc*) {
  return false;
}

}  // namespace ai
