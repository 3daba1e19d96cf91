#include "ai/groups/group_removal.h"

#include "ai/engagement/engagement.h"
#include "ai/groups/group_queries.h"
#include "ai/engagement/known_aircraft.h"
#include "sim/movement/formation_keeping.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/move_item.h"
#include "sim/movement/movecode.h"
#include "sim/routes/routes.h"
#include "sim/common/sim_item_helpers.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/player_aircraft.h"
#include "world/views_hooks.h"

namespace ai_groups {

namespace {

// Formation bytes from 16 on are places behind a flight leader.
constexpr UByte kFollowerPlaces = 16;

using sim_items::AsAircraft;

// The formation state starts again: reached bits and manoeuvre countdown cleared.
void ClearState(AirStruc& aircraft) {
  ClearFormationReached(aircraft);
  aircraft.SetTimer(0);
}

void SAGChecks() {
  GetCampaignHooks().doAllSAGChecks();
}

// Links and targets change below: the engagement's per-tick target counts are stale.
void LinksChanging() {
  ai::InvalidateTargetGroupCounts();
}

// The target links of the aircraft broken on both sides.
void BreakTargetLinks(AirStruc& x) {
  if (AirStruc* target = AsAircraft(x.ai.unfriendly);
      target != nullptr && target->ai.attacker == &x) {
    target->ai.attacker = nullptr;
  }
  x.ai.unfriendly = nullptr;
  // The attacker targets x (the back link's rule); one that does not keeps its own target.
  if (AirStruc* attacker = AsAircraft(x.ai.attacker)) {
    if (attacker->ai.unfriendly == &x) attacker->ai.unfriendly = nullptr;
  }
  x.ai.attacker = nullptr;
}

// Calls visit(member) for the known-aircraft entry's item and every aircraft of the group it
// stands for: an expanded group record's expansion, else the flights from the item on.
template <class Visit>
void ForKnownGroup(AirStruc& known, Visit visit) {
  visit(known);
  AirStruc* first =
      known.fly.numinsag != 0 && known.fly.expandedsag != nullptr ? known.fly.expandedsag : &known;
  ForEachFrom(first, [&](AirStruc& member) {
    if (&member != &known) visit(member);
    return true;
  });
}

template <class Visit>
void ForEachKnown(Visit visit) {
  for (SLong n = 0; n < known_aircraft::kEntries; ++n) {
    if (AirStruc* known = known_aircraft::At(n)) visit(*known);
  }
}

}  // namespace

void RemoveAcFromGroup(AirStruc* x) {
  if (x == nullptr) return;
  LinksChanging();
  SAGChecks();
  if (x->fly.numinsag != 0) {
    RemoveSAGFromGroup(x);
    SAGChecks();
    return;
  }
  if (x == Manual_Pilot.ControlledAC2) GetViewsHooks().closeMenus();
  // The group's links name the ghost of the player's aircraft: it leaves first.
  if (x == Persons2::PlayerSeenAC && Persons2::PlayerGhostAC != nullptr &&
      Persons2::PlayerGhostAC != x) {
    RemoveAcFromGroup(Persons2::PlayerGhostAC);
  }

  AirStruc* const first = FindFormpos0(*x);
  const UByte place = x->formation;
  AirStruc* s = AsAircraft(x->follower);
  if (s == nullptr) s = x->fly.nextflight;
  if (s == x) s = nullptr;

  if (s != nullptr) {
    if (s->leader == x) s->leader = nullptr;
    if (s->fly.leadflight == x) s->fly.leadflight = nullptr;
    if (place == 0) {
      s->formation = 0;
    } else if (place < kFollowerPlaces && s->formation >= kFollowerPlaces) {
      s->formation = place;
    }
    if (s->fly.nextflight == nullptr && x->fly.nextflight != s) {
      s->fly.nextflight = x->fly.nextflight;
    }
    // A new flight leader keeps to the flight the old one kept to (for the group's first
    // aircraft, the group it follows or escorts), as when a whole flight leaves.
    AirStruc* lead = x->fly.leadflight;
    if (place < kFollowerPlaces && s->fly.leadflight == nullptr && lead != x && lead != s) {
      s->fly.leadflight = lead;
    }
    ClearState(*s);
  }

  if (first != nullptr) {
    ForEachFrom(first, [x, s](AirStruc& m) {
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
      return true;
    });
  }
  x->leader = nullptr;
  x->follower = nullptr;
  x->fly.leadflight = nullptr;
  x->fly.nextflight = nullptr;

  BreakTargetLinks(*x);

  // The groups the AI knows (and the group records standing for them) follow the successor
  // and lose x as a target.
  ForEachKnown([x, s](AirStruc& known) {
    ForKnownGroup(known, [x, s](AirStruc& m) {
      if (m.fly.leadflight == x) {
        m.fly.leadflight = s != &m ? s : nullptr;
        ClearState(m);
      }
      if (m.ai.unfriendly == x) m.ai.unfriendly = nullptr;
      if (m.ai.attacker == x) m.ai.attacker = nullptr;
    });
  });

  if (place == 0) {
    ForEachKnown([x, s](AirStruc& known) {
      if (known.fly.numinsag == 0 || known.fly.expandedsag != x) return;
      known.fly.expandedsag = s;
      ClearState(known);
      if (s != nullptr) {
        // The new first aircraft of the expansion names the record it came from.
        if (s->fly.expandedsag == nullptr) s->fly.expandedsag = &known;
      } else {
        x->fly.expandedsag = nullptr;
        ::SetMoveCode(known, static_cast<UByte>(kMoveCodeGroupGone));
      }
    });
    known_aircraft::Replace(x, s);
  }

  x->fly.expandedsag = nullptr;
  x->formation = 0;
  SAGChecks();
}

void RemoveSAGFromGroup(AirStruc* g) {
  if (g == nullptr) return;
  LinksChanging();
  SAGChecks();
  if (g->fly.numinsag == 0) {
    RemoveAcFromGroup(g);
    SAGChecks();
    return;
  }
  AirStruc* const up = g->fly.leadflight;
  ForEachKnown([g, up](AirStruc& q) {
    if (q.ai.unfriendly == g) {
      q.ai.unfriendly = nullptr;
      if (q.fly.expandedsag == nullptr) {
        q.SetMoveCode(AUTO_FOLLOWWP);
        ClearState(q);
      }
    }
    if (q.ai.attacker == g) q.ai.attacker = nullptr;
    // The known item, and every aircraft of the group it stands for (not only the first
    // aircraft of a group record's expansion), follows g's own lead flight instead of g, and
    // drops g as a target and as an attacker.
    ForKnownGroup(q, [g, up](AirStruc& m) {
      if (m.fly.leadflight == g && &m != g) {
        m.fly.leadflight = up != &m ? up : nullptr;
        ClearFormationReached(m);
      }
      if (m.ai.unfriendly == g) m.ai.unfriendly = nullptr;
      if (m.ai.attacker == g) m.ai.attacker = nullptr;
    });
    // A known aircraft expanded from a group record: the record it came from follows g's lead
    // flight too (the walk above covers a record's aircraft, not an aircraft's record).
    if (AirStruc* e = q.fly.expandedsag;
        q.fly.numinsag == 0 && e != nullptr && e != g && e->fly.leadflight == g) {
      e->fly.leadflight = up != e ? up : nullptr;
      ClearFormationReached(*e);
    }
  });
  g->ai.unfriendly = nullptr;
  for (auto& seen : g->ai.spotted) seen = nullptr;
  g->ai.attacker = nullptr;
  g->fly.leadflight = nullptr;
  g->fly.nextflight = nullptr;
  SAGChecks();
}

AirStruc* RemoveFromFlight(AirStruc* x) {
  if (x == nullptr) return nullptr;
  LinksChanging();
  AirStruc* r = AsAircraft(x->follower);
  if (x->leader != nullptr) {
    FormationItem* m = x->leader;
    for (int i = 0; m != nullptr && i < kMaxGroupChain; ++i, m = m->follower) {
      if (m->follower == x) {
        m->follower = r;
        break;
      }
    }
  } else if (r != nullptr) {
    r->leader = nullptr;
    r->formation = x->formation;
    x->leader = r;
    FormationItem* m = r->follower;
    for (int i = 0; m != nullptr && i < kMaxGroupChain; ++i, m = m->follower) {
      if (m->leader == x) m->leader = r;
    }
  }
  x->SetMoveCode(AUTO_NOPPILOT);
  return r;
}

void RemoveFlightFromGroup(AirStruc* f) {
  if (f == nullptr) return;
  LinksChanging();
  AirStruc* next = f->fly.nextflight;
  if (next == f) next = nullptr;
  AirStruc* flight = f->fly.leadflight;
  for (int i = 0; flight != nullptr && i < kMaxGroupChain; ++i, flight = flight->fly.nextflight) {
    if (flight->fly.nextflight == f) {
      flight->fly.nextflight = next;
      break;
    }
  }
  if (next != nullptr) {
    if (f->formation < kFollowerPlaces && next->formation >= kFollowerPlaces) {
      next->formation = f->formation;
    }
    if (f->formation == 0) {
      next->formation = 0;
      ForEachFrom(next, [next](AirStruc& m) {
        if (&m != next) m.fly.leadflight = next;
        return true;
      });
      next->fly.leadflight = f->fly.leadflight != f ? f->fly.leadflight : nullptr;
    }
  }
  f->fly.leadflight = nullptr;
  f->fly.nextflight = nullptr;
  f->formation = 0;
}

void AIGroupRelease(AirStruc* aircraft) {
  if (aircraft == nullptr) return;
  SAGChecks();
  if (aircraft->fly.numinsag != 0) RemoveSAGFromGroup(aircraft);
}

}  // namespace ai_groups
