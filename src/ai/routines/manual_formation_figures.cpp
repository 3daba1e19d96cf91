// The manual executor's look-round, formation and formation-attack routines, the first figures
// and the homeward dives: each a phase machine on ai.ManStep that steers the flight model
// through control requests.

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "ai/routines/acm_routines.h"
#include "ai/common/angle_units.h"
#include "ai/combat/combat_tests.h"
#include "ai/routines/control_requests.h"
#include "ai/engagement/engagement.h"
#include "ai/routines/flight_path.h"
#include "ai/routines/routine_support.h"
#include "ai/groups/group_queries.h"
#include "ai/routines/group_threat.h"
#include "ai/guns/gun_step.h"
#include "ai/combat/manoeuvre_selection.h"
#include "ai/routines/manual_routines.h"
#include "ai/combat/selection_support.h"
#include "ai/common/shared_constants.h"
#include "ai/routines/steering_laws.h"
#include "core/math_lib.h"
#include "core/rotation.h"
#include "flight/fm_maths.h"
#include "sim/movement/formation_keeping.h"
#include "sim/damage/loss_hooks.h"
#include "sim/movement/movecode.h"
#include "sim/routes/routes.h"
#include "sim/common/sim_item_helpers.h"
#include "world/aircraft_helpers.h"
#include "world/flight_model_record.h"
#include "world/flying_factor.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"
#include "world/player_aircraft.h"
#include "world/vehicle_types.h"
#include "world/waypoint.h"
#include "world/world_sectors.h"

namespace ai::manual {

namespace {

using routine::AtOrBelowSpeedGuard;
using routine::Minvel;
using sim_items::AsAircraft;

// The height hold-off: at or below its height the figure ends at once.
bool HeldOffTooLow(AirStruc& aircraft) {
  if (AboveHoldOff(aircraft)) return false;
  // Once this runs the figure has been handed over, so a caller that gets true must return without
  // requesting anything more or touching ManStep.
  EndToTransition(aircraft);
  return true;
}

// An aircraft without a control record drops the value. Closework then reads 0 for it, the same as
// after a reset, and SteerOnIntercept works with its narrower limit.
void SetClosework(AirStruc& aircraft, float value) {
  if (ACMRecord* record = ControlRecord(aircraft)) record->maxdeltaforclosework = value;
}

float Closework(AirStruc& aircraft) {
  const ACMRecord* record = ControlRecord(aircraft);
  return record != nullptr ? record->maxdeltaforclosework : 0.0f;
}

// The aircraft's leader: its flight leader, or for a flight leader its lead flight.
AirStruc* LeaderOf(AirStruc& aircraft) {
  // A null leader, or one that is not an aircraft, falls through to the lead flight. That may be
  // null too, so callers test the result.
  if (AirStruc* leader = AsAircraft(aircraft.leader)) return leader;
  return aircraft.fly.leadflight;
}

// A point at a distance from a position along a heading.
Coords3D Along(const Coords3D& from, SLong heading, SLong distance, SLong rise) {
  // The cast to UWord wraps the heading into one turn of 65536 units, so callers may pass the sum
  // of a heading and an offset. Heading 0 points along +Z and 16384 (90 degrees) along +X: a
  // distance of 3000 at 16384 adds 3000 to X and nothing to Z. The rise goes straight onto Y and
  // does not shorten the ground distance.
  const double a = static_cast<double>(static_cast<UWord>(heading)) * M_PI / 32768.0;
  Coords3D p = from;
  p.X += static_cast<SLong>(std::lround(distance * std::sin(a)));
  p.Z += static_cast<SLong>(std::lround(distance * std::cos(a)));
  p.Y += rise;
  return p;
}

// The route resumed: movecode AUTO_FOLLOWWP, formation reached bits and countdown cleared, the
// route's waypoint named 9 taken unless the aircraft is the group's first.
void ResumeRouteAt9(AirStruc& aircraft, const AirStruc* first) {
  aircraft.SetMoveCode(AUTO_FOLLOWWP);
  ClearFormationReached(aircraft);
  aircraft.SetTimer(0);
  // Whatever manoeuvre the aircraft is given next has to begin at its step 0, where its timer and
  // thrust are set.
  aircraft.ai.ManStep = 0;
  if (&aircraft != first && aircraft.waypoint != nullptr) {
    aircraft.waypoint = ai_groups::FindWaypointByName(static_cast<WayPoint*>(aircraft.waypoint),
                                                      kResumeWaypointName);
  }
}

// The formation attacks flown beside or behind the leader: which of the leader's manoeuvres
// they follow.
bool LeaderFlies(const AirStruc& leader, std::initializer_list<int> manoeuvres) {
  // The manoeuvre field counts only while the leader is in AUTO_COMBAT; under another movecode the
  // wingman must not follow it.
  if (leader.MoveCode() != AUTO_COMBAT) return false;
  return std::find(manoeuvres.begin(), manoeuvres.end(), leader.ai.manoeuvre) != manoeuvres.end();
}

// The hard turn or the bank law toward a point's intercept (WeldedWingMan).
void SteerOnIntercept(AirStruc& aircraft) {
  // The caller must have run CalcRangeHdgPitch on the point first. The two differences take their
  // arguments in opposite orders, and the roll helpers receive them that way, so swapping one of
  // them reverses the turn or the pull.
  const SLong dh = AngleDiff(aircraft.hdg, Intercept().hdg);
  const SLong dp = AngleDiff(Intercept().pitch, aircraft.pitch);
  // With closework at 0, as WeldedWingMan and FormationAttack set it, the gentler law ends at 40
  // degrees of heading error; with another value it reaches to 45. At or beyond the limit the
  // limited bank turn takes over with the rudder centred.
  const SLong limit = Closework(aircraft) != 0.0f ? ANGLES_45Deg : ANGLES_40Deg;
  if (std::abs(dh) < limit) {
    RequestModRoll(aircraft, RollforTurn(aircraft, dp, dh));
  } else {
    BankForTurnLimited(aircraft, dh, static_cast<UWord>(dp), dp);
    ZeroRudder(aircraft);
  }
}

}  // namespace

// Turns toward a friend, or circles in a climb when there is none, until the countdown ends. An
// aircraft with formation 0 gets 3000 cs and then decides between top cover and another look
// round; a wingman gets 1500 cs and copies its group's first aircraft into top cover, or else asks
// for work.
void LookRound(AirStruc& aircraft) {
  const bool wingman = aircraft.formation != 0;
  if (aircraft.ai.ManStep == 0) {
    RequestThrust(aircraft, 100);
    aircraft.SetTimer(wingman ? 1500 : 3000);
    // The side is tossed once in step 0 and stored, because a toss on each call would make the 45
    // degree bank flip back and forth.
    aircraft.ai.desiredroll = static_cast<SWord>(routine::Heads() ? -8192 : 8192);
    aircraft.ai.ManStep = 1;
  }
  AirStruc* first = FindFormpos0(aircraft);
  item* toward = nullptr;
  if (wingman) {
    // A wingman that is itself the first aircraft keeps toward null and so flies the banked climb
    // below.
    if (first != &aircraft) toward = first;
  } else {
    toward = aircraft.fly.leadflight != nullptr ? aircraft.fly.leadflight
                                                : ai_groups::FindBuddy(&aircraft);
  }
  if (toward != nullptr) {
    aircraft.CalcRangeHdgPitch(toward->World);
    routine::ManualTurnTo(aircraft, Intercept().hdg);
    RequestModVelPitch(aircraft, Intercept().pitch);
  } else {
    RequestModFastRoll(aircraft, aircraft.ai.desiredroll);
    RequestModVelPitch(aircraft, CalcBestClimbPitch(aircraft));
  }
  if (!routine::TimeUp(aircraft)) return;
  if (!wingman) {
    routine::StartManoeuvre(aircraft,
                            GroupIdle(aircraft) ? MANOEUVRE_TOPCOVER : MANOEUVRE_LOOKROUND);
  } else if (first != nullptr && first->ai.manoeuvre == MANOEUVRE_TOPCOVER) {
    routine::StartManoeuvre(aircraft, MANOEUVRE_TOPCOVER);
  } else {
    // Cleared before the search for work, so that a manoeuvre given to the aircraft by that search
    // starts from its own step 0.
    aircraft.ai.ManStep = 0;
    FindWorkForGroup(&aircraft);
  }
}

// Holds a point above the leader by steering on its intercept and switching the thrust between
// none and full. It gives up when there is no leader, or when the lead flight has gone over to top
// cover and there is no attack left to support.
void WeldedWingMan(AirStruc& aircraft) {
  AirStruc* leader = LeaderOf(aircraft);
  if (leader == nullptr || (aircraft.fly.leadflight != nullptr &&
                            aircraft.fly.leadflight->ai.manoeuvre == MANOEUVRE_TOPCOVER)) {
    EndToSelect(aircraft);
    return;
  }
  if (aircraft.ai.ManStep == 0) {
    ZeroRudder(aircraft);
    RequestThrust(aircraft, 100);
    SetClosework(aircraft, 0.0f);
    aircraft.SetTimer(3000);
    aircraft.ai.ManStep = 1;
  }
  // Tested before any steering, so that on false this call lays no formation requests over what
  // the threat check did.
  if (!WingmanThreatCheck(aircraft)) return;
  Coords3D above = leader->World;
  // 15240 cm is 500 ft, which keeps the wingman off the leader's own path.
  above.Y += 15240;
  aircraft.CalcRangeHdgPitch(above);
  const SLong range = Intercept().range;
  SteerOnIntercept(aircraft);
  // Morale widens the spacing by 256 cm a point, but only from 196 up: 196 gives 50176 and 200
  // gives 51200. At 195 the product would be 49920, just under the 50000 cm floor, so the two
  // branches meet almost without a jump.
  const SLong spacing = aircraft.ai.morale > 195 ? SLong{aircraft.ai.morale} * 256 : 50000;
  RequestThrust(aircraft, range < spacing ? 0 : 100);
}

// Rolls the aircraft onto its back, holds it there under elevator for 100 cs, lets the pilot go,
// and from step 3 on requests nothing more.
void ManualBailOut(AirStruc& aircraft) {
  switch (aircraft.ai.ManStep) {
    case 0:
      if (aircraft.fly.pModel != nullptr) aircraft.fly.pModel->BailOut = 1;
      RequestThrust(aircraft, 0);
      RequestFlag(aircraft, kFlagCanopyOpen);
      // This clears the target that the enemy holds, not this aircraft's own, so the enemy stops
      // pursuing an aircraft that is being abandoned.
      if (AirStruc* target = AsAircraft(aircraft.ai.unfriendly)) SetUnfriendly(target, nullptr);
      aircraft.ai.ManStep = 1;
      [[fallthrough]];
    case 1:
      RequestModRoll(aircraft, 32768);
      RequestModPitch(aircraft, 0);
      // 32768 is half a turn, and 24576 is 135 degrees. Taking the absolute signed roll accepts
      // the near-inverted attitude from either side, such as 25000 or -25000. The countdown starts
      // here and not in step 0, so a slow roll does not eat into the inverted time.
      if (std::abs(Signed(aircraft.roll)) > 24576) {
        aircraft.SetTimer(100);
        aircraft.ai.ManStep = 2;
      }
      return;
    case 2: {
      RequestModRoll(aircraft, 32768);
      RequestElevator(aircraft, 16384);
      if (!routine::TimeUp(aircraft)) return;
      // The pilot leaves once; the aircraft flies on abandoned.
      aircraft.ai.ManStep = 3;
      if (World* world = CurrentWorld()) GetLossHooks().bailOut(aircraft, *world);
      // The radio calls are for a RAF aircraft with no player in its squadron, and then only when
      // the draw gives 0. The loss hook above has already run, so these returns skip nothing but
      // the messages.
      if (aircraft.Nationality() != kRaf || ai_groups::PlayerInSquadron(&aircraft) != nullptr ||
          Math_Lib.rnd(20) != 0) {
        return;
      }
      item* buddy = ai_groups::FindBuddy(&aircraft);
      AirStruc* leader = ai_groups::FindGroupLeader(&aircraft);
      // Both messages name the buddy and the leader, one as speaker and the other as listener, so
      // neither can be sent with one of them absent.
      if (buddy == nullptr || leader == nullptr) return;
      sim_items::Radio(66600, 53, buddy, &aircraft, leader);
      sim_items::Radio(66601, 55, leader, &aircraft, buddy);
      return;
    }
    default:
      return;
  }
}

// A wingman formates on its group leader, while the leader circles in a climb and decides when the
// cover ends. A wingman that finds no leader other than itself flies the leader's part.
void TopCover(AirStruc& aircraft) {
  if (aircraft.formation != 0) {
    AirStruc* leader = ai_groups::FindGroupLeader(&aircraft);
    if (leader != nullptr && leader != &aircraft) {
      // The player's ghost is not formated on; the wingman goes back to its route instead.
      if (leader == Persons2::PlayerGhostAC) {
        ResumeFollowWP(&aircraft);
        return;
      }
      FormationFollow(aircraft, *leader, 0, 2500);
      return;
    }
  }
  if (aircraft.ai.ManStep == 0) {
    RequestThrust(aircraft, 90);
    aircraft.SetTimer(3000);
    aircraft.ai.desiredroll = static_cast<SWord>(routine::Heads() ? -5461 : 5461);
    aircraft.ai.ManStep = 1;
  }
  RequestModFastRoll(aircraft, aircraft.ai.desiredroll);
  RequestModVelPitch(aircraft, CalcBestClimbPitch(aircraft));
  if (!routine::TimeUp(aircraft)) return;
  if (NoFriendFightingNear(aircraft)) {
    GroupResumeRoute(aircraft);
  } else {
    // ManStep stays at 1, so the circle goes on with the same bank and the fight is looked at
    // again after 1500 cs, half the first wait.
    aircraft.SetTimer(1500);
  }
}

// Covers a fighting member of the group from above. When no such member is left it releases the
// group to its route; otherwise it climbs over that member, and at the end of each countdown
// compares numbers to decide whether to stay up or look for work.
void ForceTopCover(AirStruc& aircraft) {
  AirStruc* r = nullptr;
  ai_groups::ForEachFrom(FindFormpos0(aircraft), [&](AirStruc& member) {
    if (member.ai.manoeuvre == MANOEUVRE_FORCETOPCOVER || member.ai.unfriendly == nullptr) {
      // Returning true carries the walk on and false stops it, so r is the first member that has a
      // target and is not itself on forced top cover.
      return true;
    }
    r = &member;
    return false;
  });
  if (r == nullptr) {
    if (aircraft.follower != nullptr) {
      sim_items::Radio(263545, 1796, &aircraft, nullptr, aircraft.follower);
    }
    // This walk begins at the aircraft itself, unlike the search above, which begins at the
    // group's first aircraft.
    ai_groups::ForEachFrom(&aircraft, [](AirStruc& member) {
      SetUnfriendly(&member, nullptr);
      member.SetMoveCode(AUTO_FOLLOWWP);
      member.SetTimer(0);
      // Each member is restarted at selection after its target, movecode and countdown are reset,
      // so nothing of the old fight carries into the next choice.
      routine::StartManoeuvre(member, MANOEUVRE_SELECT);
      return true;
    });
    return;
  }
  if (aircraft.ai.ManStep == 0) {
    RequestThrust(aircraft, 90);
    // The height is 2,500 ft above the covered member but at least 6,000 ft: a member at 90000 cm
    // would give 166200, which is raised to 182880, while one at 200000 gives 276200. It is fixed
    // for the whole countdown and picked afresh when ManStep returns to 0.
    aircraft.ai.desiredalt = std::max<SLong>(r->World.Y + 76200, 182880);
    aircraft.SetTimer(3000);
    aircraft.ai.ManStep = 1;
  }
  aircraft.CalcRangeHdgPitch(r->World);
  routine::ManualTurnTo(aircraft, Intercept().hdg);
  const SLong y = aircraft.World.Y;
  const SLong alt = aircraft.ai.desiredalt;
  // The later tests override the earlier ones, so their order matters. 1820 is 10 degrees, and
  // within 100 ft of the wanted height the aircraft flies level. The last test beats that band:
  // with 182880 wanted and the aircraft at 181000, the band gives 0 but the climb of 1820 is what
  // is requested.
  SLong pitch = 0;
  if (y > alt) pitch = -1820;
  if (y < alt) pitch = 1820;
  if (std::abs(y - alt) <= 3048) pitch = 0;
  if (y < 182880) pitch = 1820;
  RequestModPitch(aircraft, pitch);
  if (!routine::TimeUp(aircraft)) return;
  AirStruc* first = FindFormpos0(*r);
  SLong ours = 0;
  ai_groups::ForEachFrom(first, [&](AirStruc& member) {
    const UByte code = member.MoveCode();
    // Members on forced top cover are left out, since they add nothing to the fight whose odds are
    // being weighed.
    if ((code == AUTO_PRECOMBAT || code == AUTO_COMBAT) &&
        member.ai.manoeuvre != MANOEUVRE_FORCETOPCOVER) {
      ++ours;
    }
    return true;
  });
  const SLong theirs = ai_groups::CountSquadronSize(r->ai.unfriendly);
  // With 6 fighting against 5 the cover is not needed below and starts another stretch; with 4
  // against 5 the aircraft looks for work, and returns to its route if there is none.
  if (ours >= theirs) {
    aircraft.ai.ManStep = 0;
    return;
  }
  aircraft.ai.ManStep = 0;
  // Passing the first aircraft lets it keep its own waypoint while other members take the one
  // named 9.
  if (!FindWorkForGroup(&aircraft)) ResumeRouteAt9(aircraft, first);
}

namespace {

// LineAbreast and LineAstern: formation on the leader while it flies one of the manoeuvres.
// Returns false when the routine has ended.
bool FormationAttack(AirStruc& aircraft, std::initializer_list<int> following, int noLeader) {
  AirStruc* leader = LeaderOf(aircraft);
  if (leader == nullptr) {
    // What an aircraft with no leader does instead differs between the two callers, so each passes
    // its own manoeuvre.
    routine::StartManoeuvre(aircraft, noLeader);
    return false;
  }
  if (aircraft.ai.ManStep == 0) {
    ZeroRudder(aircraft);
    RequestThrust(aircraft, 100);
    SetClosework(aircraft, 0.0f);
    aircraft.ai.ManStep = 1;
  }
  // Checked on each call, so the wingman leaves the formation as soon as the leader turns to a
  // manoeuvre outside the list.
  if (!LeaderFlies(*leader, following)) {
    EndToSelect(aircraft);
    aircraft.ai.attackform = 0;
    return false;
  }
  // The integer division comes first and drops the low four bits of formation: 35 gives 2 * 2048 =
  // 4096, and values from 1 to 15 give 0. Multiplying first would change the spacing.
  FormationFollow(aircraft, *leader, 16384, aircraft.formation / 16 * 2048);
  return true;
}

// 500 m: inside it LineAbreast opens fire from formation, while LineAstern leaves formation to
// dive in.
constexpr SLong kFormationFireRange = 50000;

}  // namespace

void LineAbreast(AirStruc& aircraft) {
  // The target and its range are read before FormationAttack, which may end the manoeuvre or steer
  // on the leader. The intercept cells must hold the target on entry.
  const bool target = aircraft.ai.unfriendly != nullptr;
  const SLong range = Intercept().range;
  if (!FormationAttack(aircraft,
                       {MANOEUVRE_LINEABREAST, MANOEUVRE_DIVEANDZOOM, MANOEUVRE_ZOOM,
                        MANOEUVRE_COLLISIONAVOIDANCE},
                       MANOEUVRE_DIVEANDZOOM)) {
    return;
  }
  if (target && range < kFormationFireRange) FireGuns(aircraft, 100, 1);
}

void LineAstern(AirStruc& aircraft) {
  const bool target = aircraft.ai.unfriendly != nullptr;
  const SLong range = Intercept().range;
  // The leader test keeps an aircraft without one out of this branch, so that FormationAttack
  // sends it to a turning fight instead of a dive.
  if (target && range < kFormationFireRange && LeaderOf(aircraft) != nullptr) {
    routine::StartManoeuvre(aircraft, MANOEUVRE_DIVEANDZOOM);
    return;
  }
  // MANOEUVRE_ZOOM is not in this list, so a leader that zooms sends an astern wingman back to
  // selection, whereas one in line abreast stays with it.
  FormationAttack(aircraft,
                  {MANOEUVRE_LINEABREAST, MANOEUVRE_DIVEANDZOOM, MANOEUVRE_COLLISIONAVOIDANCE},
                  MANOEUVRE_TURNINGFIGHT);
}

// Flies to a point 1.2 km from the target and 500 ft above it, on the side given by desiredhdg.
// That offset is not set here, so it must be in place before the manoeuvre starts.
void Pincer(AirStruc& aircraft) {
  item* target = aircraft.ai.unfriendly;
  if (target == nullptr) {
    EndToSelect(aircraft);
    return;
  }
  if (aircraft.ai.ManStep == 0) {
    ZeroRudder(aircraft);
    RequestThrust(aircraft, 100);
    aircraft.SetTimer(2000);
    aircraft.ai.ManStep = 1;
  }
  // The range and the side must be read now, while the intercept cells still describe the target;
  // the CalcRangeHdgPitch below replaces them with the offset point.
  const SLong range = Intercept().range;
  const bool ahead = std::abs(routine::TargetSide(aircraft)) < 14564;
  const AirStruc* flying = AsAircraft(target);
  // The offset is relative to a flying target's heading, so the point turns with it. For a target
  // that is not an aircraft it is used as a heading by itself.
  const SLong bearing = aircraft.ai.desiredhdg + (flying != nullptr ? SLong{flying->hdg} : 0);
  aircraft.CalcRangeHdgPitch(Along(target->World, bearing, 120000, 15240));
  SteerToHdgPitchWithin(aircraft, Intercept().hdg, Intercept().pitch, 909);
  const bool running = !routine::TimeUp(aircraft);
  // Losing the target from within 80 degrees of the nose ends the run at once. With it ahead, both
  // the countdown and the range must be done: with time up, a range of 300000 flies on and one of
  // 200000 ends.
  if ((running || range > 249999) && ahead) return;
  EndToTransition(aircraft);
}

void MultiWave(AirStruc& aircraft) {
  if (aircraft.ai.unfriendly == nullptr) {
    EndToSelect(aircraft);
    return;
  }
  if (aircraft.ai.ManStep == 0) {
    ZeroRudder(aircraft);
    RequestThrust(aircraft, 100);
    aircraft.SetTimer(3000);
    aircraft.ai.ManStep = 1;
  }
  const SLong range = Intercept().range;
  SteerToHdgPitchWithin(aircraft, Intercept().hdg, 1820, 909);
  if (!routine::TimeUp(aircraft) || range > 149999) return;
  EndToTransition(aircraft);
}

void DiveAndZoom(AirStruc& aircraft) {
  constexpr SLong kLowest = 30480;
  constexpr SLong kBankLimit = 13744;
  // Tested before anything else on each call, so both steps break off below 1,000 ft.
  if (aircraft.World.Y < kLowest) {
    EndToTransition(aircraft);
    return;
  }
  if (aircraft.ai.ManStep == 0) {
    RequestThrust(aircraft, 100);
    aircraft.SetTimer(2000);
    aircraft.ai.ManStep = 1;
  }
  const SLong error = routine::TargetSide(aircraft);
  const SLong range = Intercept().range;
  const SLong pitch = Signed(Intercept().pitch);
  if (aircraft.ai.ManStep == 1) {
    RequestModFastRoll(aircraft, std::clamp(error, -kBankLimit, kBankLimit));
    // More than 45 degrees off, the aircraft first turns level; inside that it takes half the
    // target's pitch, and from 750 m in step 2 the whole of it. The aim also sharpens there: an
    // error of 4000 asks for 4000 of roll in step 1, but 5 * 4000 in step 2, which is clamped to
    // 13744.
    RequestModPitch(aircraft, std::abs(error) > ANGLES_45Deg ? 0 : pitch / 2);
    if (range < 75000) aircraft.ai.ManStep = 2;
  } else {
    RequestModPitch(aircraft, pitch);
    RequestModFastRoll(aircraft, std::clamp(5 * error, -kBankLimit, kBankLimit));
    if (range < 10000) {
      routine::StartManoeuvre(aircraft, MANOEUVRE_ZOOM);
      return;
    }
  }
  // The 2000 cs from step 0 cover both steps, because the change to step 2 does not set a new
  // countdown.
  TimedEnd(aircraft);
}

void InsideLoop(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    // The speed is tested before the start only; once the loop has begun, height alone can cut it
    // short.
    if (AtOrBelowSpeedGuard(aircraft, 110)) return;
    ZeroRudder(aircraft);
    aircraft.SetTimer(1500);
    RequestThrust(aircraft, 100);
    aircraft.ai.ManStep = 1;
  }
  if (HeldOffTooLow(aircraft)) return;
  if (aircraft.ai.ManStep == 1) {
    RequestElevator(aircraft, 16383);
    RequestLevelWings(aircraft);
    // No new countdown is set here, so step 2 centres the controls and reaches TimedEnd with the
    // 1500 cs already spent.
    if (routine::TimeUp(aircraft)) aircraft.ai.ManStep = 2;
    return;
  }
  RequestElevator(aircraft, 0);
  RequestAileron(aircraft, 0);
  RequestRudder(aircraft, 0);
  TimedEnd(aircraft);
}

// Follows a point 200 m to one side of the target instead of the target itself, for as long as the
// aircraft stays behind it and the target keeps its bank to the same side.
void LagPursuit(AirStruc& aircraft) {
  AirStruc* target = AsAircraft(aircraft.ai.unfriendly);
  if (target == nullptr) {
    EndToSelect(aircraft);
    return;
  }
  const SLong targetRoll = Signed(target->roll);
  if (aircraft.ai.ManStep == 0) {
    ZeroRudder(aircraft);
    RequestThrust(aircraft, 100);
    aircraft.SetTimer(3000);
    aircraft.ai.desiredroll = static_cast<SWord>(targetRoll);
    // An offset to the target's heading: 90 degrees to its right when its roll is negative,
    // otherwise 90 degrees to its left. A roll of 0 counts as not negative, here and in the test
    // for a changed side.
    aircraft.ai.desiredhdg = static_cast<SWord>(targetRoll < 0 ? 16384 : -16384);
    aircraft.ai.ManStep = 1;
  }
  const bool sideChanged = (targetRoll < 0) != (aircraft.ai.desiredroll < 0);
  const bool behind = InTargetsRearCone(aircraft, 16384);
  // The aim side was chosen for the bank stored in step 0, so once the target reverses, the point
  // would lie on the wrong side and the pursuit is dropped.
  if (routine::TimeUp(aircraft) || !behind || sideChanged) {
    EndToTransition(aircraft);
    return;
  }
  item aim;
  aim.World = Along(target->World, target->hdg + aircraft.ai.desiredhdg, 20000, 0);
  aircraft.CalcRangeHdgPitch(aim.World);
  PursuitSteer(aircraft, Intercept().hdg, false, &aim);
}

// Turns toward a heading and pitch that were stored before it started, until within 40 degrees of
// them or until 800 cs are over, then has the next manoeuvre chosen.
void SplitManoeuvre(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    ZeroRudder(aircraft);
    RequestThrust(aircraft, 100);
    aircraft.SetTimer(800);
    aircraft.ai.ManStep = 1;
  }
  const bool within =
      SteerToHdgPitchWithin(aircraft, aircraft.ai.desiredhdg, aircraft.ai.desiredpitch, 7282);
  const bool up = routine::TimeUp(aircraft);
  if (!within && !up) return;
  // Must come before the choice, so that the chosen manoeuvre does not begin in the middle of its
  // steps.
  aircraft.ai.ManStep = 0;
  DetermineTypeOfManoeuvre(aircraft);
}

// Step 1 flies at a point just beside the target and, at close range, either breaks at once or
// goes to step 2. Step 2 waits for the two to pass, which shows as the aircraft lying in the
// target's rear cone, and then picks the follow-up.
void HeadOn(AirStruc& aircraft) {
  AirStruc* target = AsAircraft(aircraft.ai.unfriendly);
  if (target == nullptr) {
    EndToSelect(aircraft);
    return;
  }
  if (aircraft.ai.ManStep == 0) {
    ZeroRudder(aircraft);
    RequestThrust(aircraft, 100);
    aircraft.SetTimer(2000);
    aircraft.ai.desiredhdg =
        static_cast<SWord>(routine::TargetLeftOrAhead(aircraft) ? -16384 : 16384);
    aircraft.ai.ManStep = 1;
  }
  // Running out of time after the pass decision leads to a new selection, while in step 1 it leads
  // to a transition at the end of the routine.
  if (aircraft.ai.ManStep == 2 && routine::TimeUp(aircraft)) {
    EndToSelect(aircraft);
    return;
  }
  if (aircraft.ai.ManStep == 2) {
    // The cells are brought up to date with the target itself before the cone test, since step 1
    // and the code below aim them at the offset point.
    aircraft.CalcRangeHdgPitch(target->World);
    if (InTargetsRearCone(aircraft, 14564)) {
      if (AirStruc* player = ai_groups::IsPlayerAC(target)) {
        if (player->follower != nullptr) {
          sim_items::Radio(197683, 65, player->follower, &aircraft, player);
        }
      }
      const bool first = routine::Heads();
      if (FlyingFactor(aircraft) >= 90) {
        routine::StartManoeuvre(aircraft, first ? MANOEUVRE_TURNINGFIGHT : MANOEUVRE_BREAKTURN);
      } else {
        routine::StartManoeuvre(aircraft, first ? MANOEUVRE_JINK : MANOEUVRE_MILDSCISSORS);
      }
      return;
    }
  }
  // The offset of 30 m, 90 degrees to one side of the target's heading, keeps the aircraft from
  // flying straight into it.
  aircraft.CalcRangeHdgPitch(Along(target->World, aircraft.ai.desiredhdg + target->hdg, 3000, 0));
  const SLong climb = CalcBestClimbPitch(aircraft);
  if (AngleDiff(climb, Intercept().pitch) < 0) {
    RequestModVelPitch(aircraft, climb);
  } else {
    RequestModPitch(aircraft, Intercept().pitch);
  }
  if (aircraft.ai.ManStep == 2) {
    const SLong bank = BankTable(AngleDiff(aircraft.hdg, aircraft.ai.desiredhdg));
    // In step 2 the bank is capped at 45 degrees, and the return keeps the close-range decisions
    // below for step 1.
    RequestModRoll(aircraft, std::clamp<SLong>(bank, -8192, 8192));
    return;
  }
  RequestModRoll(aircraft, BankTable(AngleDiff(aircraft.hdg, Intercept().hdg)));
  // The two close tests in their order: a pilot below the flying factor of 200 decides at
  // 600 m, so only the better ones come to the choice at 300 m.
  const SLong range = Intercept().range;
  if (range < 60000 && FlyingFactor(aircraft) < 200) {
    if (routine::Heads()) {
      routine::StartManoeuvre(
          aircraft, FlyingFactor(aircraft) >= 90 ? MANOEUVRE_BREAKTURN : MANOEUVRE_PANICTURN);
    } else {
      aircraft.ai.ManStep = 2;
    }
    return;
  }
  if (range < 30000) {
    if (routine::Heads()) {
      routine::StartManoeuvre(aircraft, MANOEUVRE_BREAKTURN);
    } else {
      // Adding half a turn swaps the side, and the cast brings it back into range: 16384 becomes
      // 49152, stored as -16384.
      aircraft.ai.desiredhdg = static_cast<SWord>(aircraft.ai.desiredhdg + 32768);
      aircraft.ai.ManStep = 2;
    }
    return;
  }
  if (routine::TimeUp(aircraft)) EndToTransition(aircraft);
}

void VicAttack(AirStruc& aircraft) {
  if (aircraft.ai.unfriendly == nullptr) {
    EndToSelect(aircraft);
    return;
  }
  if (aircraft.ai.ManStep == 0) {
    RequestThrust(aircraft, 90);
    if (aircraft.formation <= 15) {
      // The attackers go in one after another: formation 0 waits no time, 3 waits 750 cs and 15
      // waits 3750 cs. Above 15 the wait is skipped.
      aircraft.SetTimer(static_cast<UWord>(aircraft.formation * 250));
      aircraft.ai.ManStep = 1;
    } else {
      aircraft.ai.ManStep = 2;
    }
  }
  // Both values are taken before FormationFollow may steer on the lead flight, so the range tests
  // below still measure the distance to the target.
  const SLong range = Intercept().range;
  const SLong error = AngleDiff(aircraft.hdg, Intercept().hdg);
  switch (aircraft.ai.ManStep) {
    case 1:
      routine::ManualLevel(aircraft);
      if (routine::TimeUp(aircraft)) aircraft.ai.ManStep = 2;
      return;
    case 2: {
      // Only an aircraft without a leader of its own can formate on the lead flight here, and only
      // while that flight is on the same attack; others steer for the target themselves.
      AirStruc* lead = aircraft.leader == nullptr ? aircraft.fly.leadflight : nullptr;
      if (lead != nullptr && lead->ai.manoeuvre == MANOEUVRE_VICATTACK) {
        FormationFollow(aircraft, *lead, 0, 2500);
      } else {
        RequestModPitch(aircraft, Intercept().pitch);
        RequestModFastRoll(aircraft, GentleBankTable(error));
      }
      if (range < 50000) {
        RequestThrust(aircraft, 100);
        aircraft.ai.ManStep = 3;
      }
      return;
    }
    case 3:
      RequestModFastRoll(aircraft, BankTable(error));
      // Inside 50 m the aircraft stops aiming and gets a fresh 500 cs for the dive away.
      if (range < 5000) {
        aircraft.SetTimer(500);
        aircraft.ai.ManStep = 4;
      }
      return;
    default:
      // 57344 is -8192 as a signed angle, so this is a 45 degree dive with wings level, taking the
      // aircraft under the target.
      RequestModPitch(aircraft, 57344);
      RequestModFastRoll(aircraft, 0);
      if (!routine::TimeUp(aircraft)) return;
      aircraft.ai.attackform = 0;
      EndToSelect(aircraft);
      return;
  }
}

// Closes on the target normally until within 600 m and behind it, then rolls so that the target
// lies above the canopy and pulls toward it.
void BarrelRollAttack(AirStruc& aircraft) {
  item* target = aircraft.ai.unfriendly;
  if (target == nullptr) {
    EndToSelect(aircraft);
    return;
  }
  if (aircraft.ai.ManStep == 0) {
    RequestThrust(aircraft, 100);
    aircraft.SetTimer(3500);
    aircraft.ai.desiredroll = 0;
    aircraft.ai.ManStep = 1;
  }
  const SLong range = Intercept().range;
  const bool behind = InTargetsRearCone(aircraft, 16384);
  if (aircraft.ai.ManStep == 1) {
    RequestModPitch(aircraft, Intercept().pitch);
    routine::ManualTurnTo(aircraft, Intercept().hdg);
    if (range < 60000 && behind) {
      // The 700 cs replace what is left of the approach's 3500. The wings are levelled and 728 (4
      // degrees) of angle of attack is set as the start of the pull.
      aircraft.SetTimer(700);
      RequestModRoll(aircraft, aircraft.ai.desiredroll);
      RequestAoA(aircraft, 728);
      aircraft.ai.ManStep = 2;
      return;
    }
    TimedEnd(aircraft);
    return;
  }
  if (routine::TimeUp(aircraft) || !behind || range < 20010) {
    EndToTransition(aircraft);
    return;
  }
  // The target in the aircraft's frame: x to the right, y up, z along the nose.
  double m[9];
  // The negated angles turn a world offset into the aircraft's own axes, where the roll and the
  // pull are worked out.
  Matrix_Lib.MatrixFromAnglesF(-SLong{aircraft.hdg}, -SLong{aircraft.pitch}, -SLong{aircraft.roll},
                               m);
  float x = 0, y = 0, z = 0;
  Matrix_Lib.MulMatrixVectorF(m, target->World.X - aircraft.World.X,
                              target->World.Y - aircraft.World.Y,
                              target->World.Z - aircraft.World.Z, x, y, z);
  // Abeam of the target (no forward component) there is no direction to roll or pull to.
  if (z == 0.0f) return;
  // Dividing by the size of z keeps the signs of x and y when the target is behind. With x = 100,
  // y = 100 and z = 1000 both slopes are 0.1: atan2 gives 45 degrees, so 8192 is added to the
  // present roll and the pull is 0.1. A target straight above asks for no roll.
  const float lateral = x / std::fabs(z);
  const float up = y / std::fabs(z);
  RequestModRoll(aircraft, SLong{aircraft.roll} + RadiansToAngle(std::atan2(lateral, up)));
  RequestPull(aircraft, up);
}

// Weaves 15 degrees to one side, back, and out again, with each new heading measured from where
// the last was reached. From 10000 the headings are about 7269, 10000 and 7269; step 4 then ends
// in a break turn.
void Scissors(AirStruc& aircraft) {
  constexpr SLong kWeave = 2731;
  if (aircraft.ai.ManStep == 0) {
    if (AtOrBelowSpeedGuard(aircraft, 70)) return;
    ZeroRudder(aircraft);
    RequestThrust(aircraft, ThrustFrac());
    aircraft.SetTimer(800);
    aircraft.ai.desiredhdg = static_cast<SWord>(aircraft.hdg - kWeave);
    aircraft.ai.ManStep = 1;
  }
  const bool slow = aircraft.vel_ < 1.6 * Minvel(aircraft);
  if (aircraft.ai.ManStep >= 4) {
    if (!routine::TimeUp(aircraft) && !slow) return;
    routine::StartManoeuvre(aircraft, MANOEUVRE_BREAK90);
    return;
  }
  const bool reached = SteerToHdgPitchWithin(aircraft, aircraft.ai.desiredhdg, 909, 909);
  if (reached) {
    // This works on the step just finished, since ManStep is raised further down. On step 3 the
    // countdown is zeroed, so the test below it moves on to step 4 and the next call can break at
    // once.
    switch (aircraft.ai.ManStep) {
      case 1:
        aircraft.ai.desiredhdg = static_cast<SWord>(aircraft.hdg + kWeave);
        break;
      case 2:
        aircraft.ai.desiredhdg = static_cast<SWord>(aircraft.hdg - kWeave);
        break;
      default:
        aircraft.SetTimer(0);
        break;
    }
  }
  const bool up = routine::TimeUp(aircraft);
  if (reached && aircraft.ai.ManStep < 3) {
    ++aircraft.ai.ManStep;
    // Returning here leaves low speed to the next call, so a leg just completed is counted before
    // the weave can be cut short.
    return;
  }
  if (up || slow) aircraft.ai.ManStep = 4;
}

void MildScissors(AirStruc& aircraft) {
  Scissors(aircraft);
}

// Rolls onto its back and pulls through, which costs height; below 2,000 ft it is therefore
// refused, or broken off in either step.
void Splits(AirStruc& aircraft) {
  if (aircraft.World.Y <= 60959) {
    EndToTransition(aircraft);
    return;
  }
  if (aircraft.ai.ManStep == 0) {
    ZeroRudder(aircraft);
    RequestThrust(aircraft, 100);
    // Half a turn. The positive 32768 is the same angle but does not fit an SWord.
    aircraft.ai.desiredroll = static_cast<SWord>(-32768);
    aircraft.SetTimer(1000);
    aircraft.ai.ManStep = 1;
  }
  if (aircraft.ai.ManStep == 1) {
    RequestModFastRoll(aircraft, aircraft.ai.desiredroll);
    if (RollWithin(aircraft, aircraft.ai.desiredroll, 363)) {
      aircraft.SetTimer(500);
      aircraft.ai.ManStep = 2;
      // The return leaves the new 500 cs to the pull; if the roll is not reached within 1000 cs,
      // TimedEnd below handles it.
      return;
    }
  } else {
    // The aileron is centred so that the aircraft does not roll out of the vertical plane while it
    // pulls.
    if (aircraft.fly.pModel != nullptr) aircraft.fly.pModel->Aileron = 0;
    RequestMaxPull(aircraft);
  }
  TimedEnd(aircraft);
}

// Pulls up toward the vertical, turns about its own axis until it lines up on the target's
// bearing, then rolls over and comes down on it.
void ZoomAndDrop(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    if (BelowSpeedGuard(aircraft, 0.75)) return;
    RequestThrust(aircraft, 100);
    RequestRudder(aircraft, 0);
    aircraft.SetTimer(routine::TwinFighter(aircraft) ? 800 : 600);
    aircraft.ai.ManStep = 1;
  }
  switch (aircraft.ai.ManStep) {
    case 1:
      RequestModPitch(aircraft, 16384);
      RequestLevelWings(aircraft);
      // Step 2 needs at least 60 degrees of climb and still 1.5 times the minimum speed; without
      // both, the climb goes on until its time is over.
      if (Signed(aircraft.pitch) >= 10924 && aircraft.vel_ > 1.5 * Minvel(aircraft)) {
        aircraft.ai.ManStep = 2;
        return;
      }
      TimedEnd(aircraft);
      return;
    case 2: {
      RequestModPitch(aircraft, 16384);
      // Near the vertical, heading and roll turn about the same axis, so their difference is what
      // can be lined up. The cast wraps it to 0..65535, and 32768 means half a turn from the
      // target's bearing; the window 32405 to 33131 is 363, or 2 degrees, to either side.
      const SLong off = static_cast<UWord>(aircraft.hdg - aircraft.roll - Intercept().hdg);
      if (off >= 32405 && off <= 33131) {
        aircraft.SetTimer(256);
        aircraft.ai.ManStep = 3;
        return;
      }
      // Full aileron, its side chosen by which half the error lies in: 20000 gives -32767 and
      // 40000 gives 32767.
      RequestAileron(aircraft, off < 32769 ? -32767 : 32767);
      TimedEnd(aircraft);
      return;
    }
    case 3:
      RequestModFastRoll(aircraft, 32768);
      RequestMaxPull(aircraft);
      aircraft.SetTimer(800);
      // Step 3 lasts a single call, and 5 has no case of its own, so the drop is flown by the
      // default branch.
      aircraft.ai.ManStep = 5;
      return;
    default:
      if (aircraft.fly.pModel != nullptr) aircraft.fly.pModel->Aileron = 0;
      RequestElevator(aircraft, -9830);
      if (HeldOffTooLow(aircraft)) return;
      TimedEnd(aircraft);
      return;
  }
}

void StraightAndLevel(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    aircraft.SetTimer(2000);
    ZeroRudder(aircraft);
    RequestThrust(aircraft, ThrustFrac());
    aircraft.ai.ManStep = 1;
  }
  // 183 is about 1 degree nose up.
  RequestModPitch(aircraft, 183);
  RequestLevelWings(aircraft);
  if (!routine::TimeUp(aircraft)) return;
  EndToSelect(aircraft);
  aircraft.ai.ManStep = 0;
}

void SpinOut(AirStruc& aircraft) {
  // A deliberate spin needs the height to recover from it: at or below 2,000 ft the pilot
  // starts none, and one spun down to it centres the stick and recovers at once. The combat
  // step's too-low rule leaves a spin-out alone, so nothing else would stop it at the ground.
  if (!AboveHoldOff(aircraft)) {
    if (aircraft.ai.ManStep == 0) {
      EndToTransition(aircraft);
      return;
    }
    if (Model* model = aircraft.fly.pModel; model != nullptr) {
      model->Elevator = model->Aileron = model->Rudder = 0;
    }
    routine::StartManoeuvre(aircraft, MANOEUVRE_SPINRECOVERY);
    return;
  }
  if (aircraft.ai.ManStep == 0) {
    RequestThrust(aircraft, 0);
    aircraft.SetTimer(1250);
    aircraft.ai.ManStep = 1;
  }
  Model* model = aircraft.fly.pModel;
  if (routine::TimeUp(aircraft)) {
    // SpinRecovery first sits out a delay without touching the control surfaces, so the
    // deflections that drive the spin have to be taken off here or they would act all through that
    // delay.
    if (model != nullptr) model->Elevator = model->Aileron = model->Rudder = 0;
    routine::StartManoeuvre(aircraft, MANOEUVRE_SPINRECOVERY);
    return;
  }
  const SLong s = aircraft.ai.combatskill;
  // Later tests win: skill 60 gives 0.55, 80 gives 0.47, 100 gives 0.5 and 170 gives 0.47 again,
  // while Terminator sets 0.45 whatever the skill. At 0.5 the deflection is 16383.
  double f = 0.47;
  if (s < 75) f = 0.55;
  if (s >= 90 && s <= 164) f = 0.5;
  if (selection::Terminator()) f = 0.45;
  const SLong full = static_cast<SLong>(32767 * f);
  if (model != nullptr) {
    // The sign is the reverse of the rudder SpinRecovery uses against the same rotation, so here
    // it feeds the spin. With no rotation yet the positive side starts one.
    const SLong pro = model->RotVel.y > 0 ? -full : full;
    model->Aileron = pro;
    model->Rudder = pro;
  }
  RequestElevator(aircraft, -full);
}

namespace {

// The bearing from the aircraft to its home base into the intercept cells; false without one.
bool AimAtHomeBase(AirStruc& aircraft) {
  if (aircraft.ai.homebase == nullptr) return false;
  // This overwrites the range and bearing to the target, so a caller that needs them must read
  // them first.
  aircraft.CalcRangeHdgPitch(aircraft.ai.homebase->World);
  return true;
}

}  // namespace

void DiveForHome(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0 && !routine::StartForHome(aircraft)) return;
  // 62805 is 15 degrees down; below 1,000 ft the dive is levelled out.
  RequestModPitch(aircraft, aircraft.World.Y < 30480 ? 0 : 62805);
  routine::ManualTurnTo(aircraft, aircraft.ai.desiredhdg);
  TimedEnd(aircraft);
}

void GoHome(AirStruc& aircraft) {
  // Read before the cells are turned to the home base; -1 stands for no target and keeps the range
  // test at the end from firing.
  const SLong targetRange = aircraft.ai.unfriendly != nullptr ? Intercept().range : -1;
  // Skill 90 and up notices a target within 1 km and 10 degrees of dead astern.
  const bool chased = aircraft.ai.unfriendly != nullptr && TargetBehind(aircraft, 1820) &&
                      targetRange < 100000 && aircraft.ai.combatskill >= 90;
  if (!AimAtHomeBase(aircraft)) {
    EndToSelect(aircraft);
    return;
  }
  if (aircraft.ai.ManStep == 0) {
    ZeroRudder(aircraft);
    RequestThrust(aircraft, ThrustFrac());
    aircraft.SetTimer(2000);
    aircraft.ai.ManStep = 1;
  }
  // When chased, the course is laid 20 degrees off the direct line home, so the pursuer does not
  // get a straight run.
  aircraft.ai.desiredhdg = static_cast<SWord>(Intercept().hdg + (chased ? 3641 : 0));
  const double mach = aircraft.fly.pModel != nullptr ? aircraft.fly.pModel->Inst.Mach : 0.0;
  // A Mach number that is not finite counts as 0.3, because neither the clamp nor the conversion
  // to an integer can deal with NaN.
  const double c = std::isfinite(mach) ? std::clamp(mach, 0.3, 0.9) : 0.3;
  // The faster the aircraft, the shallower the descent: Mach 0.3 gives -910 (5 degrees down), 0.6
  // about half that and 0.9 gives -1, almost level.
  const SLong pitch = static_cast<SLong>(std::lround(-910 + (c - 0.3) / 0.6 * 909));
  SteerToHdgPitch(aircraft, aircraft.ai.desiredhdg, pitch);
  const bool up = routine::TimeUp(aircraft);
  if (up || (targetRange >= 0 && targetRange < 50000)) EndToTransition(aircraft);
}

void MoveAway(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    ZeroRudder(aircraft);
    RequestThrust(aircraft, ThrustFrac());
    aircraft.SetTimer(1000);
    aircraft.ai.ManStep = 1;
  }
  RequestModVelPitch(aircraft, 62805);
  // Half a turn added to the target's bearing points the aircraft directly away from it; without a
  // target it descends at 15 degrees without a turn request.
  if (aircraft.ai.unfriendly != nullptr) routine::ManualTurnTo(aircraft, Intercept().hdg + 32768);
  if (routine::TimeUp(aircraft)) EndToSelect(aircraft);
}

// Dives at 60 degrees with wings level for 400 cs to gain speed, then turns hard toward the
// target's side until time or speed runs out, and finishes in a break turn.
void AccidentalSpinOut(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    ZeroRudder(aircraft);
    aircraft.SetTimer(400);
    RequestThrust(aircraft, 100);
    aircraft.ai.ManStep = 1;
  }
  if (aircraft.ai.ManStep == 1) {
    RequestLevelWings(aircraft);
    RequestModPitch(aircraft, 54613);
    // The height test may already have ended the manoeuvre, so its result has to return before
    // step 2 is set up.
    if (HeldOffTooLow(aircraft) || !routine::TimeUp(aircraft)) return;
    RequestRudder(aircraft, 0);
    // The side of the 50 degree bank is settled here once, so the hard turn does not reverse if
    // the target crosses the nose.
    aircraft.ai.desiredroll =
        static_cast<SWord>(routine::TargetStrictlyLeft(aircraft) ? -9102 : 9102);
    aircraft.SetTimer(1200);
    aircraft.ai.ManStep = 2;
    return;
  }
  RequestModFastRoll(aircraft, aircraft.ai.desiredroll);
  RequestMaxPull(aircraft);
  if (routine::TimeUp(aircraft) || aircraft.vel_ < 1.8 * Minvel(aircraft)) {
    routine::StartManoeuvre(aircraft, MANOEUVRE_BREAK90);
  }
}

}  // namespace ai::manual
