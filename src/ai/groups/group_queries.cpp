/*
 * Answers questions about the group an aircraft flies in, and in a few cases changes its state, by
 * following the links between aircraft. Walks over a whole group start at FindFormpos0 and run
 * through ForEachFrom, while questions that span groups loop over the known_aircraft table and see
 * nothing outside it. FindGroupLeader and its relatives take one step through LeaderOrSelf and
 * then go on along leadflight. No result is kept between calls, so an answer holds only until the
 * links change.
 */
#include "ai/groups/group_queries.h"

#include "ai/combat/combat_tests.h"
#include "ai/engagement/known_aircraft.h"
#include "sim/movement/formation_keeping.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "sim/routes/routes.h"
#include "sim/common/sim_item_helpers.h"
#include "world/aircraft_anim.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/player_aircraft.h"
#include "world/sound_hooks.h"
#include "world/waypoint.h"

namespace ai_groups {

namespace {

// Bounds each search direction separately, so a looped route costs at most 8192 steps.
constexpr int kMaxWaypoints = 4096;
// The test is strictly greater: a byte of 63 still passes and 64 is the first that counts as bad.
constexpr UByte kBadDamage = 63;
// The damage bytes of an aircraft, wings to wheels.
constexpr int kFirstDamageByte = aircraft_anim::LEFTWINGOUT;
constexpr int kLastDamageByte = aircraft_anim::RIGHTWHEEL;
// A lead flight further away than this (squared, 4 km) flies a formation of its own.
constexpr float kFormationReachSquared = 1.6e11f;
// Enemies nearer than this (squared, 8 km) count as near.
constexpr float kNearEnemySquared = 6.4e11f;
// A fight nearer than this (40 km) to the player is near.
constexpr SLong kCombatNearPlayer = 4000000;
// The music sequence's volume and fade time.
constexpr SLong kSequenceVolume = 127;
constexpr SLong kSequenceFade = 500;

using sim_items::AsAircraft;

// Calls visit(member) for every aircraft of the aircraft's group until it returns true; true
// when it did.
template <typename Visit>
bool AnyInGroup(AirStruc& aircraft, Visit visit) {
  bool found = false;
  ForEachFrom(FindFormpos0(aircraft), [&](AirStruc& member) {
    // ForEachFrom goes on while its visitor returns true, the reverse of the rule here, so the
    // result is negated.
    found = visit(member);
    return !found;
  });
  return found;
}

// A null link counts as unlinked, so a link can be passed without a test beforehand.
bool Linked(const FormationItem* it) {
  return it != nullptr && (it->formationword & FORMATION_REACHED_BITS) != 0;
}

AirStruc* LeaderOrSelf(AirStruc& aircraft) {
  AirStruc* leader = AsAircraft(aircraft.leader);
  return leader != nullptr ? leader : &aircraft;
}

// The head of the formation: lead flights climbed while each lies within 4 km.
item* FormationHead(item* start) {
  item* head = start;
  for (int i = 0; i < kMaxGroupChain; ++i) {
    AirStruc* a = AsAircraft(head);
    if (a == nullptr || a->fly.leadflight == nullptr || a->fly.leadflight == a) break;
    // Each step is measured from the aircraft just reached, not from the start, so two steps of 3
    // km can lead to a head 6 km away. Positions are in centimetres: 400,000 squared is 1.6e11.
    if (!(a->DistanceSquared(a->fly.leadflight->World) < kFormationReachSquared)) break;
    head = a->fly.leadflight;
  }
  return head;
}

}  // namespace

item* FindBuddy(AirStruc* aircraft) {
  if (aircraft == nullptr) return nullptr;
  if (aircraft->leader != nullptr) return aircraft->leader;
  if (aircraft->follower != nullptr) return aircraft->follower;
  if (aircraft->fly.nextflight != nullptr) return aircraft->fly.nextflight;
  return aircraft->fly.leadflight;
}

item* FindNonPlayerMember(AirStruc* aircraft) {
  if (aircraft == nullptr) return nullptr;
  // The casts give the braced list the single element type that the loop needs.
  for (item* link : {static_cast<item*>(aircraft->leader), static_cast<item*>(aircraft->follower),
                     static_cast<item*>(aircraft->fly.nextflight),
                     static_cast<item*>(aircraft->fly.leadflight)}) {
    // IsPlayerAC is called qualified here and below: for an aircraft argument, argument lookup
    // would prefer sim's IsPlayerAC(const MobileItem*) wherever sim/movement/move_item.h is seen.
    if (link != nullptr && ai_groups::IsPlayerAC(link) == nullptr) return link;
  }
  return nullptr;
}

AirStruc* PlayerInSquadron(AirStruc* aircraft) {
  if (aircraft == nullptr) return nullptr;
  AirStruc* found = nullptr;
  // Each visit overwrites found, but the walk ends at the first match, so a later null cannot
  // replace it.
  AnyInGroup(*aircraft, [&found](AirStruc& member) {
    found = ai_groups::IsPlayerAC(&member);
    return found != nullptr;
  });
  return found;
}

item* FindBuddyOrPlayer(AirStruc* aircraft) {
  if (aircraft == nullptr) return nullptr;
  // The player's own records skip this branch and get an ordinary buddy. Without a controlled
  // aircraft the others fall through to FindBuddy as well.
  if (PlayerInSquadron(aircraft) != nullptr && ai_groups::IsPlayerAC(aircraft) == nullptr &&
      Manual_Pilot.ControlledAC2 != nullptr) {
    return Manual_Pilot.ControlledAC2;
  }
  return FindBuddy(aircraft);
}

item* FindBuddyOrFlight(AirStruc* aircraft) {
  if (aircraft == nullptr) return nullptr;
  if (item* buddy = FindBuddy(aircraft)) return buddy;
  AirStruc* flight = LeaderOrSelf(*aircraft);
  if (flight->fly.nextflight != nullptr) return flight->fly.nextflight;
  return flight->fly.leadflight;
}

AirStruc* FindSAGLeader(item* group) {
  AirStruc* aircraft = AsAircraft(group);
  if (aircraft == nullptr) return nullptr;
  // numinsag must be tested first, because expandedsag points both ways: from a record to its
  // first aircraft, and from that aircraft back to the record.
  if (aircraft->fly.numinsag != 0) {
    return aircraft->fly.expandedsag != nullptr ? aircraft->fly.expandedsag : aircraft;
  }
  return FindFormpos0(*aircraft);
}

AirStruc* FindGroupLeader(AirStruc* aircraft) {
  if (aircraft == nullptr) return nullptr;
  AirStruc* p = LeaderOrSelf(*aircraft);
  // A wingman with formation byte 17 steps to its flight leader at place 1, then along leadflight
  // to the group's first aircraft. The test for place 0 stops the climb there, since that
  // aircraft's leadflight names another group.
  if (p->formation != 0 && p->fly.leadflight != nullptr) return FindSAGLeader(p->fly.leadflight);
  return p;
}

AirStruc* FindLinkedGroupLeader(AirStruc* aircraft) {
  if (aircraft == nullptr) return nullptr;
  // The bits are read on the aircraft whose outgoing link would be followed. An aircraft with
  // clear bits therefore gets itself back, even when it has a leader.
  AirStruc* p = Linked(aircraft) ? LeaderOrSelf(*aircraft) : aircraft;
  if (p->formation != 0 && p->fly.leadflight != nullptr && Linked(p)) {
    return FindSAGLeader(p->fly.leadflight);
  }
  return p;
}

AirStruc* FindSquadronLeader(AirStruc* aircraft) {
  if (aircraft == nullptr) return nullptr;
  AirStruc* p = LeaderOrSelf(*aircraft);
  // Unlike FindGroupLeader, this hands leadflight back as it stands: it can be null, and a group
  // record is not replaced by its expansion.
  return p->formation != 0 ? p->fly.leadflight : p;
}

bool IsUnexpandedSAG(const item* it) {
  // The size field marks the item as an AirStruc, which is what makes the cast below valid.
  if (it == nullptr || it->Status.size != AIRSTRUCSIZE) return false;
  const auto* aircraft = static_cast<const AirStruc*>(it);
  return aircraft->fly.numinsag != 0 && aircraft->fly.expandedsag == nullptr;
}

SLong CountSquadronSize(item* group) {
  AirStruc* aircraft = AsAircraft(group);
  if (aircraft == nullptr) return 0;
  AirStruc* first = FindFormpos0(*aircraft);
  if (IsUnexpandedSAG(first)) {
    const SLong shown = GetCampaignHooks().sagCountSquadronSize(first);
    // Only a negative answer from the hook falls back to numinsag; an answer of 0 is kept as the
    // count.
    return shown >= 0 ? shown : first->fly.numinsag;
  }
  SLong count = 0;
  ForEachFrom(first, [&count](AirStruc&) {
    ++count;
    return true;
  });
  return count;
}

SLong CountFormationSize(item* it) {
  AirStruc* aircraft = AsAircraft(it);
  if (aircraft == nullptr) return 0;
  item* start = aircraft;
  // An aircraft expanded from a group record counts as that record.
  if (aircraft->fly.expandedsag != nullptr && aircraft->fly.numinsag == 0) {
    start = aircraft->fly.expandedsag;
  }
  item* head = FormationHead(start);
  const AirStruc* headAircraft = AsAircraft(head);
  // The side comes from the head, not from the aircraft asked about.
  const UByte side = headAircraft != nullptr ? headAircraft->Nationality() : 0;
  SLong count = 0;
  for (SLong n = 0; n < known_aircraft::kEntries; ++n) {
    AirStruc* known = known_aircraft::At(n);
    if (known == nullptr || known->Nationality() != side) continue;
    // With a head group of 8 and an escort of 4 whose climb ends at the same head, the sum is 12.
    // It relies on one table entry per group, as two entries reaching the head would each add
    // their group's full size.
    if (FormationHead(known) == head) count += CountSquadronSize(known);
  }
  return count;
}

WayPoint* FindWaypointByName(WayPoint* from, UByte name) {
  WayPoint* w = from;
  for (int i = 0; w != nullptr && i < kMaxWaypoints; ++i, w = w->nextwp) {
    if (w->wpkind == name) return w;
  }
  // The starting waypoint was already tested by the forward search, so the backward one begins at
  // its predecessor.
  w = from != nullptr ? from->prevwp : nullptr;
  for (int i = 0; w != nullptr && i < kMaxWaypoints; ++i, w = w->prevwp) {
    if (w->wpkind == name) return w;
  }
  return from;
}

void SetGroupWaypoint(AirStruc* aircraft, WayPoint* waypoint) {
  AirStruc* leader = FindGroupLeader(aircraft);
  if (leader == nullptr) return;
  ForEachFrom(FindFormpos0(*leader), [waypoint](AirStruc& member) {
    // Members share the one waypoint object, and a null waypoint is stored like any other.
    member.waypoint = waypoint;
    return true;
  });
}

bool IsBadlyDamaged(AirStruc* aircraft) {
  if (aircraft == nullptr || aircraft->Anim.IsNull()) return false;
  for (int n = kFirstDamageByte; n <= kLastDamageByte; ++n) {
    const UByte damage = aircraft_anim::Byte(*aircraft, n);
    if (damage > kBadDamage) return true;
  }
  return false;
}

AirStruc* IsPlayerAC(item* it) {
  AirStruc* aircraft = AsAircraft(it);
  if (aircraft == nullptr) return nullptr;
  return aircraft == Persons2::PlayerGhostAC || aircraft == Persons2::PlayerSeenAC ? aircraft
                                                                                   : nullptr;
}

AirStruc* RearmostOf(item* it) {
  AirStruc* aircraft = AsAircraft(it);
  if (aircraft == nullptr) return nullptr;
  AirStruc* last = nullptr;
  AnyInGroup(*aircraft, [&last](AirStruc& member) {
    last = &member;
    // Returning false keeps the walk going to its end, so last holds the final aircraft visited.
    return false;
  });
  return last;
}

AirStruc* PlayerInFlight(AirStruc* aircraft) {
  if (aircraft == nullptr) return nullptr;
  AirStruc* top = aircraft;
  for (int i = 0; i < kMaxGroupChain; ++i) {
    AirStruc* up = AsAircraft(top->leader);
    // A leader link that names its own aircraft also ends the climb.
    if (up == nullptr || up == top) break;
    top = up;
  }
  FormationItem* m = top;
  for (int i = 0; m != nullptr && i < kMaxGroupChain; ++i, m = m->follower) {
    if (AirStruc* player = ai_groups::IsPlayerAC(m)) return player;
  }
  return nullptr;
}

AirStruc* PlayerInPairedFlight(AirStruc* aircraft) {
  if (aircraft == nullptr) return nullptr;
  if (AirStruc* player = PlayerInFlight(aircraft)) return player;
  AirStruc* leader = AsAircraft(aircraft->leader);
  AirStruc* paired = nullptr;
  // The high nibble is the place in the flight: byte 33 gives 2, the third place. Places 0 and 1
  // look to the next flight, places 2 and 3 to the previous one.
  switch (aircraft->formation >> 4) {
    case 0:
      paired = aircraft->fly.nextflight;
      break;
    case 1:
      // Having no follower means the flight ends with this aircraft.
      if (leader != nullptr && aircraft->follower == nullptr) paired = leader->fly.nextflight;
      break;
    case 2:
      if (aircraft->leader == nullptr) paired = FindPrevFlight(*aircraft);
      // With no leader link this aircraft heads its own chain, so the search for the previous
      // flight starts from it.
      break;
    case 3:
      if (leader != nullptr && leader->follower == aircraft) paired = FindPrevFlight(*leader);
      break;
    default:
      break;
  }
  return PlayerInFlight(paired);
}

bool SameGroup(item* a, item* b) {
  auto top = [](item* it) -> item* {
    AirStruc* aircraft = AsAircraft(it);
    // An item that is no aircraft stands for itself, so two nulls compare as the same group.
    if (aircraft == nullptr) return it;
    AirStruc* p = LeaderOrSelf(*aircraft);
    return p->fly.leadflight != nullptr ? p->fly.leadflight : p;
  };
  return top(a) == top(b);
}

bool NoCombatNearPlayer() {
  AirStruc* player = Manual_Pilot.ControlledAC2;
  if (player == nullptr || player->waypoint == nullptr || player->Status.deaded != 0) return false;
  for (SLong n = 0; n < known_aircraft::kEntries; ++n) {
    AirStruc* known = known_aircraft::At(n);
    if (known == nullptr || known == player) continue;
    if (known->MoveCode() != AUTO_COMBAT || known->ai.unfriendly == nullptr) continue;
    if (known->Distance(player->World) < kCombatNearPlayer) return false;
  }
  return true;
}

bool PlayLeaderSequence(AirStruc* aircraft, SLong sequence) {
  if (aircraft == nullptr) return false;
  // Keeps a sequence from being started by wingmen; the player's aircraft passes at any place in
  // the group.
  if (FindFormpos0(*aircraft) != aircraft && aircraft != Manual_Pilot.ControlledAC2) return false;
  GetSoundHooks().musicSequence(sequence, kSequenceVolume, kSequenceFade);
  return true;
}

AirStruc* FirstDamagedMember(AirStruc* aircraft) {
  AirStruc* leader = FindGroupLeader(aircraft);
  if (leader == nullptr) return nullptr;
  AirStruc* found = nullptr;
  ForEachFrom(FindFormpos0(*leader), [&found](AirStruc& member) {
    if (ai::AircraftDamaged(member)) found = &member;
    return found == nullptr;
  });
  return found;
}

void ClearGroupFormationState(AirStruc* flightLeader) {
  // The walk starts at the given aircraft and not at FindFormpos0, so flights ahead of it keep
  // their state.
  ForEachFrom(flightLeader, [](AirStruc& member) {
    ClearFormationReached(member);
    return true;
  });
}

SLong CountLinkedFlights(AirStruc* aircraft) {
  if (aircraft == nullptr) return 0;
  AirStruc* p = aircraft;
  if (AirStruc* leader = AsAircraft(p->leader); Linked(leader)) p = leader;
  // Here the bits are read on the aircraft at the far end of the link, unlike in
  // FindLinkedGroupLeader.
  if (Linked(p->fly.leadflight)) p = p->fly.leadflight;
  AirStruc* next = p->fly.nextflight;
  // The first flight's own bits are not looked at once the next flight is linked. A linked
  // follower matters only when it is not, and then gives 1.
  if (Linked(next)) return next != nullptr && Linked(next->fly.nextflight) ? 3 : 2;
  return Linked(p->follower) ? 1 : 0;
}

SLong CountNearEnemies(AirStruc* aircraft, AirStruc*& nearest) {
  // Cleared before the null test, so the caller gets a defined value on every path.
  nearest = nullptr;
  if (aircraft == nullptr) return 0;
  SLong count = 0;
  float best = 0.0f;
  for (SLong n = 0; n < known_aircraft::kEntries; ++n) {
    AirStruc* known = known_aircraft::At(n);
    if (known == nullptr || known == aircraft || known->Status.deaded != 0) continue;
    if (known->Nationality() == aircraft->Nationality()) continue;
    const float d = aircraft->DistanceSquared(known->World);
    if (!(d < kNearEnemySquared)) continue;
    ++count;
    // The null test lets the first enemy in whatever best holds; on equal distances the earlier
    // table entry stays.
    if (nearest == nullptr || d < best) {
      nearest = known;
      best = d;
    }
  }
  return count;
}

}  // namespace ai_groups
