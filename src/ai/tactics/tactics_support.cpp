#include "ai/tactics/tactics_support.h"

#include "ai/decisions/decisions.h"
#include "ai/engagement/engagement.h"
#include "ai/engagement/engagement_support.h"
#include "ai/groups/group_queries.h"
#include "ai/engagement/known_aircraft.h"
#include "ai/common/shared_constants.h"
#include "ai/tactics/tactics_scripts.h"
#include "sim/movement/movecode.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"

namespace ai {

using namespace engagement_detail;

namespace {

// An escort farther than this (cm squared, 4 km) from its group does not count.
constexpr float kEscortRange2 = 1.6e11f;
// The RAF leader keeps two flights with him and may split the third; the Luftwaffe leader
// keeps four and may split the fifth.
constexpr int kRafFlights = 3;
constexpr int kLuftwaffeFlights = 5;
// The aircraft list is walked no farther than this (a guard against a looped list).
constexpr int kMaxAircraftScan = 65536;

// A group that calls for cover looks no farther than this for it (cm squared, 8 km), and
// starts its search of the fighter leaders below this bound when it has no escort.
constexpr float kCoverRange2 = 6.4e11f;
constexpr float kCoverSearch2 = 3.429756e14f;
constexpr float kGoHomeRatio = 0.5f;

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

bool GroupCanFight(AirStruc* group) {
  if (group == nullptr) return false;
  SLong members = 0;
  SLong goingHome = 0;
  WalkGroup(*group, [&](AirStruc& member) {
    ++members;
    if (member.ai.manoeuvre == MANOEUVRE_SCREWYOUGUYSIMGOINGHOME) ++goingHome;
    return true;
  });
  if (members <= 1) return true;
  if (static_cast<float>(goingHome) >= static_cast<float>(members) * kGoHomeRatio) return false;
  return !ShouldGroupGoHome(*group, kGoHomeRatio);
}

bool CallForCover(AirStruc* speaker, AirStruc* enemy, AirStruc* group) {
  if (group == nullptr) return false;
  AirStruc* g = FindFormpos0(*group);
  if (g == nullptr) return false;
  float bound = kCoverSearch2;
  AirStruc* candidate = FindEscortOf(g);
  if (candidate != nullptr &&
      (candidate->ai.unfriendly != nullptr || ShouldGroupGoHome(*candidate, kGoHomeRatio))) {
    candidate = nullptr;
  }
  if (candidate != nullptr) {
    bound = candidate->DistanceSquared(g->World);
  } else {
    const SLong side = g->Nationality();
    int guard = 0;
    for (MobileItem* m = MobileItem::ACList; m != nullptr && guard < kMaxAircraftScan;
         m = m->nextmobile, ++guard) {
      AirStruc* ac = sim_items::AsAircraft(m);
      if (ac == nullptr || ac == g || ac->formation != 0 || !Alive(*ac)) continue;
      if (ac->Nationality() != side || ClassOf(*ac) != 2 || ac->ai.unfriendly != nullptr) continue;
      if (ac->ai.manoeuvre == MANOEUVRE_SCREWYOUGUYSIMGOINGHOME) continue;
      const float d = ac->DistanceSquared(g->World);
      if (d >= bound || ShouldGroupGoHome(*ac, kGoHomeRatio)) continue;
      candidate = ac;
      bound = d;
    }
  }
  if (candidate == nullptr || bound >= kCoverRange2) return false;
  RadioCall call;
  call.script = tactics_scripts::kCoverCall;
  call.kind = 35;
  call.target = enemy;
  if (ai_groups::IsPlayerAC(candidate) == nullptr) {
    call.caller = candidate;
    call.callee = candidate;
    SendDecisionMessage(call, &Decide(Decision::DecideTopCover));
    return true;
  }
  call.caller = speaker;
  call.callee = candidate;
  GetSoundHooks().queueRadioMessage(call);
  return true;
}

}  // namespace ai
