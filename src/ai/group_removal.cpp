#include "ai/group_removal.h"

#include "ai/known_aircraft.h"
#include "sim/formation_keeping.h"
#include "sim/routes.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/player_aircraft.h"
#include "sim/sim_item_helpers.h"

namespace ai_groups {

namespace {

constexpr int kMaxChain = 256;
// Places (the formation byte) from which an aircraft is a wingman: the high nibble numbers the
// place in the flight, the low nibble the flight in the group.
constexpr UByte kFollowerPlaces = 16;

using sim_items::AsAircraft;

void ClearState(AirStruc& aircraft) {
  aircraft.formationword = static_cast<UWord>(aircraft.formationword & ~FORMATION_REACHED_BITS);
}

// The target links of the aircraft broken on both sides.
void BreakTargetLinks(AirStruc& x) {
  if (AirStruc* target = AsAircraft(x.ai.unfriendly);
      target != nullptr && target->ai.attacker == &x) {
    target->ai.attacker = nullptr;
  }
  x.ai.unfriendly = nullptr;
  if (AirStruc* attacker = AsAircraft(x.ai.attacker)) {
    if (attacker->ai.unfriendly == &x) attacker->ai.unfriendly = nullptr;
  }
  x.ai.attacker = nullptr;
}

// Every aircraft of the group from its first one, flight by flight.
template <class Visit>
void ForEachInGroup(AirStruc& first, Visit visit) {
  int flights = 0;
  for (AirStruc* flight = &first; flight != nullptr && flights < kMaxChain;
       flight = flight->fly.nextflight, ++flights) {
    int members = 0;
    for (FormationItem* m = flight; m != nullptr && members < kMaxChain;
         m = m->follower, ++members) {
      if (AirStruc* a = AsAircraft(m)) visit(*a);
    }
  }
}

}  // namespace

void RemoveAcFromGroup(AirStruc* x) {
  if (x == nullptr) return;
  const CampaignHooks& campaign = GetCampaignHooks();
  campaign.doAllSAGChecks();
  if (x->fly.numinsag != 0) {
    BreakTargetLinks(*x);
    campaign.doAllSAGChecks();
    return;
  }
  if (x == Persons2::PlayerSeenAC && Persons2::PlayerGhostAC != nullptr &&
      Persons2::PlayerGhostAC != x) {
    RemoveAcFromGroup(Persons2::PlayerGhostAC);
  }

  AirStruc* const first = FindFormpos0(*x);
  const bool leadsFlight = x->formation < kFollowerPlaces;
  const bool wasGroupLeader = x->formation == 0;
  AirStruc* s = AsAircraft(x->follower);
  if (s == nullptr) s = x->fly.nextflight;
  if (s != nullptr) {
    if (s->leader == x) s->leader = nullptr;
    // A flight's new leader keeps to the flight the old one kept to.
    if (s->fly.leadflight == x || leadsFlight) {
      s->fly.leadflight = x->fly.leadflight != s ? x->fly.leadflight : nullptr;
    }
    // The successor takes the place of a leader (of the group or of its flight); a wingman's
    // successor keeps its own place. The group's formation layout (formpos) stays as it is.
    if (wasGroupLeader) {
      s->formation = 0;
    } else if (leadsFlight && s->formation >= kFollowerPlaces) {
      s->formation = x->formation;
    }
    if (s->fly.nextflight == nullptr && x->fly.nextflight != s)
      s->fly.nextflight = x->fly.nextflight;
    ClearState(*s);
  }

  if (first != nullptr) {
    ForEachInGroup(*first, [x, s](AirStruc& m) {
      if (&m == x) return;
      if (m.leader == x) {
        m.leader = s;
        ClearState(m);
      }
      if (m.fly.leadflight == x) {
        m.fly.leadflight = s;
        ClearState(m);
      }
      if (m.follower == x) m.follower = s;
      if (m.fly.nextflight == x) m.fly.nextflight = s;
    });
  }
  x->leader = nullptr;
  x->follower = nullptr;
  x->fly.leadflight = nullptr;
  x->fly.nextflight = nullptr;
  BreakTargetLinks(*x);

  if (wasGroupLeader) known_aircraft::Replace(x, s);
  x->fly.expandedsag = nullptr;
  // Alone now, it leads itself.
  x->formation = 0;
  campaign.doAllSAGChecks();
}

}  // namespace ai_groups

// Stand-ins until the link surgery is built.
namespace ai_groups {
void RemoveSAGFromGroup(AirStruc* group) { RemoveAcFromGroup(group); }
AirStruc* RemoveFromFlight(AirStruc*) { return nullptr; }
void RemoveFlightFromGroup(AirStruc*) {}
void AIGroupRelease(AirStruc*) {}
}  // namespace ai_groups
