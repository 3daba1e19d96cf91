// The simple executor's look-round, top cover, formation attacks and Lufberry circle. Each is a
// phase machine on ai.ManStep that flies with the simple movers of flight_path.h.

#include <algorithm>
#include <cstdlib>

#include "ai/common/angle_units.h"
#include "ai/routines/control_requests.h"
#include "ai/engagement/engagement.h"
#include "ai/routines/flight_path.h"
#include "ai/routines/routine_support.h"
#include "sim/common/sim_item_helpers.h"
#include "ai/groups/group_queries.h"
#include "ai/routines/group_threat.h"
#include "ai/guns/gun_step.h"
#include "ai/common/shared_constants.h"
#include "ai/common/shared_helpers.h"
#include "ai/routines/simple_routines.h"
#include "core/math_lib.h"
#include "sim/movement/formation_keeping.h"
#include "sim/movement/movecode.h"
#include "sim/routes/routes.h"
#include "world/aircraft_helpers.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"
#include "world/persons2.h"
#include "world/sim_thread.h"

namespace ai {

namespace {

// The spacing of a line attack: the place in the flight (formation / 16) x this.
constexpr SLong kLineSpacing = 2048;
constexpr SLong kAbeam = 16384;
constexpr SLong kAstern = 32768;

// ---- Small shared pieces ----

item* Target(const AirStruc& ac) {
  return ac.ai.unfriendly;
}

using routine::CoinFlip;
using routine::Sight;
using routine::SightTo;

// The leader fights in one of the given manoeuvres.
bool LeaderFightsIn(const AirStruc& leader, std::initializer_list<int> manoeuvres) {
  if (leader.MoveCode() != AUTO_COMBAT) return false;
  return std::find(manoeuvres.begin(), manoeuvres.end(), int{leader.ai.manoeuvre}) !=
         manoeuvres.end();
}

SLong LineDistance(const AirStruc& ac) {
  return SLong{ac.formation} / 16 * kLineSpacing;
}

// Bank and best-climb pitch of an aircraft with nobody to turn to.
void CircleAtBestClimb(AirStruc& ac, SLong roll) {
  TurnToHdg(ac, roll);
  PitchTo(ac, Signed(CalcBestClimbPitch(ac)));
}

}  // namespace

// Look round: a wingman turns to the group's first aircraft, the group's first aircraft to its
// lead flight or buddy; with nobody it circles at the best-climb pitch.
void SimpleLookRound(AirStruc& ac) {
  const bool wingman = ac.formation != 0;
  if (ac.ai.ManStep == 0) {
    SetThrustPercent(ac, 100);
    ac.SetTimer(wingman ? 1500 : 3000);
    ac.ai.desiredroll = static_cast<SWord>(CoinFlip() ? -8192 : 8192);
    ac.ai.ManStep = 1;
  }
  item* reference = nullptr;
  if (wingman) {
    reference = FindFormpos0(ac);
  } else {
    reference = ac.fly.leadflight != nullptr ? ac.fly.leadflight : ai_groups::FindBuddy(&ac);
  }
  if (reference != nullptr && reference != &ac) {
    const Sight s = SightTo(ac, reference->World);
    TurnToHdg(ac, std::clamp<SLong>(BankTable(AngleDiff(ac.hdg, s.hdg)), -8192, 8192));
    PitchTo(ac, s.pitch);
  } else {
    CircleAtBestClimb(ac, ac.ai.desiredroll);
  }
  if (ManoeuvreTimeLeft(ac) > 0) return;
  if (!wingman) {
    routine::StartManoeuvre(ac, GroupIdle(ac) ? MANOEUVRE_TOPCOVER : MANOEUVRE_LOOKROUND);
    return;
  }
  const AirStruc* first = FindFormpos0(ac);
  if (first != nullptr && first->ai.manoeuvre == MANOEUVRE_TOPCOVER) {
    routine::StartManoeuvre(ac, MANOEUVRE_TOPCOVER);
    return;
  }
  // Still looking round after the search (nothing found for this aircraft): once more, rather
  // than search again every step.
  FindWorkForGroup(&ac);
  if (ac.ai.manoeuvre == MANOEUVRE_LOOKROUND) ac.ai.ManStep = 0;
}

// Top cover: a wingman keeps station on its own leader; the group's first aircraft circles above
// the fight and takes the group home once no friend fights near.
void SimpleTopCover(AirStruc& ac) {
  if (ac.formation != 0) {
    if (ai_groups::FindGroupLeader(&ac) == Persons2::PlayerGhostAC &&
        Persons2::PlayerGhostAC != nullptr) {
      ResumeFollowWP(&ac);
      return;
    }
    if (AirStruc* leader = sim_items::AsAircraft(GetTargetOrLeader(ac));
        leader != nullptr && leader != &ac) {
      SimpleFormationFollow(ac, *leader, 0, 2500);
      return;
    }
    // A wingman with nobody to follow circles as the first aircraft does.
  }
  if (ac.ai.ManStep == 0) {
    SetThrustPercent(ac, 90);
    ac.SetTimer(3000);
    ac.ai.desiredroll = static_cast<SWord>(CoinFlip() ? 5461 : -5461);
    ac.ai.ManStep = 1;
  }
  CircleAtBestClimb(ac, ac.ai.desiredroll);
  if (ManoeuvreTimeLeft(ac) > 0) return;
  if (NoFriendFightingNear(ac)) {
    GroupResumeRoute(ac);
  } else {
    ac.SetTimer(1500);
  }
}

// Forced top cover has no routine of its own on this executor: the aircraft flies on.
void SimpleForceTopCover(AirStruc&) {}

// Line abreast: the flights keep station abeam of their leader and fire when close.
void SimpleLineAbreast(AirStruc& ac) {
  AirStruc* leader = sim_items::AsAircraft(ac.leader);
  if (leader == nullptr) {
    routine::StartManoeuvre(ac, MANOEUVRE_DIVEANDZOOM);
    return;
  }
  if (item* target = Target(ac)) {
    const bool inFormation = (ac.formationword & FORMATION_REACHED_BITS) >= FORMATION_CLOSE;
    if (SightTo(ac, target->World).range < 50000 && inFormation) FireGuns(ac, 100, 1);
  }
  if (ac.ai.ManStep == 0) {
    SetThrustPercent(ac, 100);
    ac.ai.ManStep = 1;
  }
  if (LeaderFightsIn(*leader, {MANOEUVRE_LINEABREAST, MANOEUVRE_DIVEANDZOOM, MANOEUVRE_ZOOM,
                               MANOEUVRE_COLLISIONAVOIDANCE})) {
    SimpleFormationFollow(ac, *leader, kAbeam, LineDistance(ac));
    return;
  }
  ac.ai.attackform = 0;
  EndToTransition(ac);
}

// Pincer: the aircraft flies to a point 1.2 km from the target on the side set by the decision
// (ai.desiredhdg off the target's heading) and 152 m above it, while the target stays ahead.
void SimplePincer(AirStruc& ac) {
  item* target = Target(ac);
  if (target == nullptr) {
    EndToTransition(ac);
    return;
  }
  if (ac.ai.ManStep == 0) {
    SetThrustPercent(ac, 100);
    ac.SetTimer(2000);
    ac.ai.ManStep = 1;
  }
  const SLong bearing = SightTo(ac, target->World).hdg;
  const Coords3D aim = PointAlong(
      target->World, SLong{ac.ai.desiredhdg} + routine::HeadingOf(*target), 120000, 15240);
  const Sight s = SightTo(ac, aim);
  PitchTo(ac, s.pitch);
  RollForHeading(ac, s.hdg);
  const bool running = ManoeuvreTimeLeft(ac) > 0;
  const bool ahead = std::abs(AngleDiff(bearing, ac.hdg)) < 14564;
  if (!((running || s.range > 249999) && ahead)) EndToTransition(ac);
}

// Multi-wave: one step of a 10-degree climb toward the target, then the transition takes over
// from the step this one is in.
void SimpleMultiWave(AirStruc& ac) {
  item* target = Target(ac);
  if (target == nullptr) {
    EndToTransition(ac);
    return;
  }
  if (ac.ai.ManStep == 0) {
    ZeroRudder(ac);
    RequestThrust(ac, 100);
    ac.SetTimer(3000);
    ac.ai.ManStep = 1;
  }
  const Sight s = SightTo(ac, target->World);
  PitchTo(ac, 1820);
  RollForHeading(ac, s.hdg);
  ac.ai.manoeuvre = MANOEUVRE_TRANSITION;
  if (ManoeuvreTimeLeft(ac) <= 0 && s.range <= 149999) ac.ai.ManStep = 0;
}

// Dive and zoom: a far target not well below is zoomed at; else the aircraft turns toward it,
// dives half the pitch to it, then all of it, and zooms away once close.
void SimpleDiveAndZoom(AirStruc& ac) {
  item* target = Target(ac);
  // Without a target, near the ground or on the timer the dive ends (the least speed and
  // ground rules of the manual dive).
  if (target == nullptr || ac.World.Y < 30480) {
    EndToTransition(ac);
    return;
  }
  Sight s = SightTo(ac, target->World);
  if (ac.ai.ManStep == 0) {
    if (s.range > 100000 && ac.World.Y - target->World.Y < 30480) {
      ac.ai.manoeuvre = MANOEUVRE_ZOOM;
      return;
    }
    SetThrustPercent(ac, 100);
    ac.SetTimer(2000);
    ac.ai.ManStep = 1;
  }
  const SLong error = AngleDiff(s.hdg, ac.hdg);
  const SLong roll = std::abs(error) > 2748 ? (error > 0 ? 13744 : -13744) : 5 * error;
  TurnToHdg(ac, roll);
  if (ac.ai.ManStep == 1) {
    PitchTo(ac, std::abs(error) > 8192 ? 0 : s.pitch / 2);
    if (s.range <= 49999) ac.ai.ManStep = 2;
  } else {
    PitchTo(ac, s.pitch);
    if (s.range <= 9999) {
      routine::StartManoeuvre(ac, MANOEUVRE_ZOOM);
      return;
    }
  }
  if (ManoeuvreTimeLeft(ac) <= 0) EndToTransition(ac);
}

// The split ordered by a decision: heading and pitch set by it, then a transition or an
// extension.
void SimpleSplitManoeuvre(AirStruc& ac) {
  if (ac.ai.ManStep == 0) {
    SetThrustPercent(ac, 100);
    ac.SetTimer(1500);
    ac.ai.ManStep = 1;
  }
  PitchTo(ac, ac.ai.desiredpitch);
  const bool reached = RollForHeadingWithin(ac, ac.ai.desiredhdg, 7282);
  const bool timeUp = ManoeuvreTimeLeft(ac) <= 0;
  if (!reached && !timeUp) return;
  if (CoinFlip() || ac.ai.morale >= 120) {
    EndToTransition(ac);
  } else {
    routine::StartManoeuvre(ac, MANOEUVRE_EXTENSION);
  }
}

// Line astern: the flights keep station behind their leader until the target is near.
void SimpleLineAstern(AirStruc& ac) {
  AirStruc* leader = sim_items::AsAircraft(ac.leader);
  if (leader == nullptr) {
    routine::StartManoeuvre(ac, MANOEUVRE_TURNINGFIGHT);
    return;
  }
  if (ac.ai.ManStep == 0) {
    SetThrustPercent(ac, ThrustFrac());
    ac.ai.ManStep = 1;
  }
  if (item* target = Target(ac); target != nullptr && SightTo(ac, target->World).range < 100000) {
    ac.ai.attackform = 0;
    routine::StartManoeuvre(ac, MANOEUVRE_DIVEANDZOOM);
    return;
  }
  if (LeaderFightsIn(*leader,
                     {MANOEUVRE_DIVEANDZOOM, MANOEUVRE_LINEASTERN, MANOEUVRE_COLLISIONAVOIDANCE})) {
    SimpleFormationFollow(ac, *leader, kAstern, LineDistance(ac));
    return;
  }
  ac.ai.attackform = 0;
  EndToTransition(ac);
}

// Vic attack: the leaders of the flights wait their flight's turn level (250 cs a flight), the
// wingmen start at once (following the lead flight while it flies the same attack); the run-in
// banks gently, the attack hard, and the break away dives at 45 degrees.
void SimpleVicAttack(AirStruc& ac) {
  item* target = Target(ac);
  if (target == nullptr) {
    ac.ai.attackform = 0;
    EndToTransition(ac);
    return;
  }
  if (ac.ai.ManStep == 0) {
    SetThrustPercent(ac, 90);
    if (ac.formation >= kWingPlace) {
      ac.ai.ManStep = 2;
    } else {
      ac.SetTimer(static_cast<UWord>(ac.formation * 250));
      ac.ai.ManStep = 1;
    }
  }
  if (ac.ai.ManStep == 1) {
    TurnToHdg(ac, 0);
    PitchTo(ac, 0);
    if (ManoeuvreTimeLeft(ac) <= 0) ac.ai.ManStep = 2;
    return;
  }
  const Sight s = SightTo(ac, target->World);
  switch (ac.ai.ManStep) {
    case 2: {
      AirStruc* lead = ac.formation >= kWingPlace ? ac.fly.leadflight : nullptr;
      if (lead != nullptr && lead != &ac && lead->ai.manoeuvre == MANOEUVRE_VICATTACK) {
        SimpleFormationFollow(ac, *lead, 0, 2500);
      } else {
        PitchTo(ac, s.pitch);
        TurnToHdg(ac, GentleBankTable(AngleDiff(ac.hdg, s.hdg)));
      }
      if (s.range < 50000) {
        SetThrustPercent(ac, 100);
        ac.ai.ManStep = 3;
      }
      return;
    }
    case 3:
      TurnToHdg(ac, BankTable(AngleDiff(ac.hdg, s.hdg)));
      PitchTo(ac, s.pitch);
      if (s.range < 5000) {
        ac.SetTimer(500);
        ac.ai.ManStep = 4;
      }
      return;
    default:
      TurnToHdg(ac, 0);
      PitchTo(ac, -8192);
      if (ManoeuvreTimeLeft(ac) <= 0) {
        ac.ai.attackform = 0;
        EndToTransition(ac);
      }
      return;
  }
}

// The Lufberry circle: the group circles its mean position, each aircraft keeping up with the
// one ahead of it in the circle.
void SimpleLufberry(AirStruc& ac) {
  if (ac.leader == nullptr && ac.follower == nullptr) {
    EndToSelect(ac);
    return;
  }
  if (ac.ai.ManStep == 0) {
    ac.SetTimer(3000);
    ac.ai.ManStep = 1;
  }
  double sx = 0.0, sy = 0.0, sz = 0.0;
  SLong count = 0;
  AirStruc* predecessor = nullptr;
  AirStruc* last = nullptr;
  ai_groups::ForEachFrom(ai_groups::FindGroupLeader(&ac), [&](AirStruc& m) {
    sx += m.World.X;
    sy += m.World.Y;
    sz += m.World.Z;
    ++count;
    if (m.follower == &ac || m.fly.nextflight == &ac) predecessor = &m;
    last = &m;
    return true;
  });
  if (count == 0) {
    EndToSelect(ac);
    return;
  }
  if (predecessor == nullptr && last != &ac) predecessor = last;
  const bool farBehind = predecessor != nullptr && ac.DistanceSquared(predecessor->World) > 2.5e9f;
  ac.fly.thrustpercent = static_cast<SWord>(predecessor == nullptr || farBehind ? 100 : 50);
  const Coords3D centre{static_cast<SLong>(sx / count), static_cast<SLong>(sy / count),
                        static_cast<SLong>(sz / count)};
  const Sight s = SightTo(ac, centre);
  const double radius = 4400.0 * count;
  SLong wanted = s.hdg;
  if (s.range <= 3.0 * radius) {
    wanted += static_cast<SLong>((3.0 - s.range / radius) * 8192.0);
  }
  TurnToHdg(ac, BankTable(AngleDiff(ac.hdg, wanted)));
  PitchTo(ac, s.pitch / 2);
  TimedEnd(ac);
}

}  // namespace ai
