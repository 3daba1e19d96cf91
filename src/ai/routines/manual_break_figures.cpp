// The manual executor's breaks and the remaining figures (rolls, loops, dives, zooms, the stall
// turn), the slashing attack, strafing and the peel-off, flying through cloud, the homeward
// routines and collision avoidance, and the follow-the-leader movecode's variant of the high-g
// barrel roll: each a phase machine on ai.ManStep that steers the flight model through control
// requests.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "ai/routines/acm_routines.h"
#include "ai/common/angle_units.h"
#include "ai/combat/combat_tests.h"
#include "ai/routines/control_requests.h"
#include "ai/engagement/engagement.h"
#include "ai/routines/flight_path.h"
#include "ai/routines/routine_support.h"
#include "ai/groups/group_queries.h"
#include "ai/guns/gun_step.h"
#include "ai/routines/manual_routines.h"
#include "ai/common/shared_helpers.h"
#include "ai/routines/steering_laws.h"
#include "core/math_lib.h"
#include "sim/movement/movecode.h"
#include "sim/routes/routes.h"
#include "world/aircraft_helpers.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/manoeuvre.h"
#include "world/sim_thread.h"
#include "world/vehicle_types.h"
#include "world/waypoint.h"

namespace ai::manual {

namespace {

using routine::AtOrBelowSpeedGuard;
using routine::Minvel;
using routine::TargetLeftOrAhead;
using routine::TwinFighter;

// Angles used by several figures.
constexpr SLong kDive60 = 54613;   // 60 degrees nose down
// A full circle is 65536 units, so nose-down angles are written as 65536 minus the angle: 65536 -
// 64626 = 910, about 5 degrees down.
constexpr SLong kDive5 = 64626;    // 5 degrees nose down
constexpr SLong kClimb10 = 1820;   // 10 degrees nose up
constexpr SLong kClimb20 = 3641;   // 20 degrees nose up
constexpr SLong kClimb30 = 5461;   // 30 degrees nose up
constexpr SLong kClimb70 = 12743;  // 70 degrees nose up
// The banks are plain magnitudes and the callers negate them for a left bank. kBank45 also serves
// LowAlt as a heading tolerance.
constexpr SLong kBank30 = 5461;
constexpr SLong kBank45 = 8192;
constexpr SLong kBank60 = 10923;
constexpr SLong kWithin5 = 909;

// Heights (centimetres).
constexpr SLong kLowLevel = 121921;        // about 4,000 ft
// One centimetre over 457,200, so the "less than" test in the homeward routine still counts
// exactly 15,000 ft as below the level. kLowLevel is built the same way.
constexpr SLong kHomeClimbLevel = 457201;  // 15,000 ft
constexpr SLong kBaitFloor = 60960;        // 2,000 ft
constexpr SLong kPeelOffFloor = 15240;     // 500 ft
constexpr SLong kStrafeLevel = 9144;       // 300 ft
constexpr SLong kAvoidFloor = 6096;        // 200 ft

// The name of the route's waypoint where a fight is left.
constexpr UByte kBreakOffWaypoint = 9;

// ---- Small pieces shared by the routines ----

// The height hold-off: at or below its height the figure ends at once, above it on the timer.
void HoldOffEnd(AirStruc& aircraft) {
  // The height is tested first, so a dive is cut short at the hold-off height however much of its
  // countdown is left.
  if (!AboveHoldOff(aircraft) || routine::TimeUp(aircraft)) EndToTransition(aircraft);
}

void ThrustFracRequest(AirStruc& aircraft) {
  RequestThrust(aircraft, ThrustFrac());
}

// Both angles are wrapped to signed values first, so a pitch of 65000 counts as -536 and passes a
// tolerance of 908. The tests are strict, and the heading plays no part.
bool LevelWithin(const AirStruc& aircraft, SLong tolerance) {
  return std::abs(WrapSigned(aircraft.pitch)) < tolerance &&
         std::abs(WrapSigned(aircraft.roll)) < tolerance;
}

// Thrust is left as it was last requested; only the three control surfaces go to neutral.
void StickCentred(AirStruc& aircraft) {
  RequestElevator(aircraft, 0);
  RequestAileron(aircraft, 0);
  RequestRudder(aircraft, 0);
}

// The heading of the model's flight path (its velocity over the ground); the nose without a
// model or while the model stands still.
SLong GroundTrackHeading(const AirStruc& aircraft) {
  const Model* model = aircraft.fly.pModel;
  // Without the zero test atan2(0, 0) would yield heading 0, and a standing aircraft would seem to
  // track along +Z whatever way its nose points.
  if (model == nullptr || (model->Vel.x == 0.0f && model->Vel.z == 0.0f)) return aircraft.hdg;
  // With x as the first argument, heading 0 lies along +Z and grows toward +X. Equal x and z give
  // pi/4, which becomes 8192, or 45 degrees.
  const double turn = std::atan2(static_cast<double>(model->Vel.x), model->Vel.z);
  return WrapSigned(static_cast<SLong>(std::lround(turn * 32768.0 / std::numbers::pi)));
}

// A point on the target's track: its position plus its velocity times scale (centimetres per
// unit of vel_). Targets that are no aircraft count as standing still.
Coords3D AlongTrack(const item& target, double scale) {
  Coords3D p = target.World;
  // The size test must come before the cast below, since only an item of that size is read as an
  // AirStruc. A scale that is infinite or not a number leaves the point on the target.
  if (target.Status.size != AIRSTRUCSIZE || !std::isfinite(scale)) return p;
  const auto& moving = static_cast<const AirStruc&>(target);
  auto step = [scale](SLong v) {
    // Bounding the step to a thousand million keeps the conversion to SLong within range even for
    // a very long lead time.
    const double d = std::clamp(v * scale, -1.0e9, 1.0e9);
    return static_cast<SLong>(d);
  };
  p.X += step(moving.vel_x);
  p.Y += step(moving.vel_y);
  p.Z += step(moving.vel_z);
  return p;
}

// The aircraft's 1-based place in its group, walked from the group's first aircraft.
SLong PlaceInGroup(AirStruc& aircraft) {
  AirStruc* first = FindFormpos0(aircraft);
  if (first == nullptr) return 1;
  SLong place = 0;
  bool found = false;
  ai_groups::ForEachFrom(first, [&](AirStruc& member) {
    ++place;
    // found is overwritten for each member, so the result relies on the walk stopping when the
    // callback returns false. At that moment place holds the aircraft's own number.
    found = &member == &aircraft;
    return !found;
  });
  // An aircraft that the walk does not meet counts as first, so the waits PeelOff multiplies by
  // this place are never zero.
  return found ? place : 1;
}

// The break family's body: the bank of ai.desiredroll, fast, with the full pull.
void RollAndPull(AirStruc& aircraft) {
  // Both requests go out on the same step; the pull does not wait for the bank to be reached,
  // unlike in ReverseTurn. desiredroll must be set before the first call.
  RequestModFastRoll(aircraft, aircraft.ai.desiredroll);
  RequestMaxPull(aircraft);
}

// The first step of the rows that start with rudder request 0 and full thrust: their countdown
// and the step they go on with.
void StartFullThrottle(AirStruc& aircraft, UWord countdown, UByte step = 1) {
  RequestRudder(aircraft, 0);
  RequestThrust(aircraft, 100);
  aircraft.SetTimer(countdown);
  // The step must not be 0, or the caller's entry block would run again and restart the countdown
  // on every call.
  aircraft.ai.ManStep = step;
}

// A break's first step as well: the bank for the target's side, and the twin-engined fighter's
// own countdown.
struct BreakEntry {
  // Left banks may be given as unsigned angles: 40960 turns into -24576 when EnterBreak casts it
  // to SWord, 135 degrees left, the mirror image of 24576. Code that tests the sign of
  // ai.desiredroll depends on that cast.
  SLong leftOrAhead;  // ai.desiredroll with the target to the left or dead ahead
  SLong right;        // and to the right
  UWord countdown;
  UWord twinCountdown;
};
// The side is chosen once, here, and then kept in ai.desiredroll, so the figure does not swap
// sides when the target crosses the nose.
void EnterBreak(AirStruc& aircraft, const BreakEntry& entry, UByte step = 1) {
  aircraft.ai.desiredroll =
      static_cast<SWord>(TargetLeftOrAhead(aircraft) ? entry.leftOrAhead : entry.right);
  StartFullThrottle(aircraft, TwinFighter(aircraft) ? entry.twinCountdown : entry.countdown, step);
}

// Break180 and TurnAndRun: back at the target for the countdown.
void TurnAtTarget(AirStruc& aircraft, UWord countdown) {
  if (aircraft.ai.ManStep == 0) {
    ThrustFracRequest(aircraft);
    aircraft.SetTimer(countdown);
    aircraft.ai.ManStep = 1;
  }
  // Pitch and heading come from the shared intercept cells as they stand. Nothing here
  // recalculates them, so they must already describe the target when the routine is called.
  RequestModPitch(aircraft, Intercept().pitch);
  routine::ManualTurnTo(aircraft, Intercept().hdg);
  TimedEnd(aircraft);
}

// PanicTurn and Jink: a random hard break, then the other way.
void PanicBreak(AirStruc& aircraft, UWord first, UWord second) {
  if (aircraft.ai.ManStep == 0) {
    aircraft.SetTimer(first);
    // The side is drawn at random and takes no account of where the target is.
    const bool left = routine::Heads();
    aircraft.ai.desiredroll = static_cast<SWord>(left ? -kQuarterTurn : kQuarterTurn);
    RequestAileron(aircraft, left ? -30000 : 30000);
    ThrustFracRequest(aircraft);
    aircraft.ai.ManStep = 1;
  }
  RollAndPull(aircraft);
  if (!routine::TimeUp(aircraft)) return;
  if (aircraft.ai.ManStep == 1) {
    // Only the sign changes, so -16384 (90 degrees left) becomes 16384 (90 degrees right), and the
    // second countdown starts with the reversal.
    aircraft.ai.desiredroll = static_cast<SWord>(-aircraft.ai.desiredroll);
    aircraft.SetTimer(second);
    aircraft.ai.ManStep = 2;
  } else {
    EndToTransition(aircraft);
  }
}

// BreakHigh and Zoom: a rolled pull until the timer or the speed is spent, then level; level
// enough (or out of time) they go on with Break90.
void PullThenLevel(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 1) {
    RollAndPull(aircraft);
    // The countdown is read into a local before the speed is looked at, so TimeUp is called on
    // each step whatever the speed test says.
    const bool timeUp = routine::TimeUp(aircraft);
    if (timeUp || aircraft.vel_ < 1.8 * Minvel(aircraft)) aircraft.ai.ManStep = 2;
    return;
  }
  // Levelling gets no countdown of its own. When the pull ended on low speed, the rest of the
  // first countdown limits this phase too.
  routine::ManualLevel(aircraft);
  const bool timeUp = routine::TimeUp(aircraft);
  if (timeUp || LevelWithin(aircraft, 908)) routine::StartManoeuvre(aircraft, MANOEUVRE_BREAK90);
}

// ShootToFrighten and ShootTooEarly: pursuit with a short lead and early fire.
enum class EarlyShot { Frighten, TooEarly };
// One pursuit serves both kinds. They differ in the length of the lead, in the condition for
// firing and in the effect on the target.
void ShootEarly(AirStruc& aircraft, EarlyShot kind) {
  item* target = aircraft.ai.unfriendly;
  if (target == nullptr) {
    EndToSelect(aircraft);
    return;
  }
  if (aircraft.ai.ManStep == 0) {
    ClearRequests(aircraft);
    aircraft.SetTimer(1000);
    if (ACMRecord* record = ControlRecord(aircraft)) record->maxdeltaforclosework = 0.0f;
    aircraft.ai.ManStep = 1;
  }
  aircraft.CalcRangeHdgPitch(target->World);
  // The range is copied now because the cells are overwritten below with the values for the aim
  // point. The firing tests must use the distance to the target itself.
  const SLong range = Intercept().range;
  item aim;
  aim.World = target->World;
  const SLong muzzle = aircraft.classtype != nullptr ? aircraft.classtype->MuzzleVelocity() : 0;
  // A lead is added only within 400 m and with the flight path inside 30 degrees of the target.
  // The muzzle test also protects the division by a zero velocity; otherwise the aim stays on the
  // target.
  if (range < 40000 && muzzle > 0 &&
      std::abs(AngleDiff(GroundTrackHeading(aircraft), Intercept().hdg)) < 5460) {
    const double flight = static_cast<double>(range) / muzzle;
    // The frightening shot uses a thousandth of the lead: a quotient of 0.5 gives a scale of
    // 0.0005 here, against 0.5 for the shot fired too early.
    aim.World = AlongTrack(*target, kind == EarlyShot::Frighten ? flight / 1000.0 : flight);
  }
  aircraft.CalcRangeHdgPitch(aim.World);
  PursuitSteer(aircraft, Intercept().hdg, true, &aim);
  AirStruc* t = TargetAircraft(aircraft);
  // A target that is no aircraft counts as having speed 0. The frightening shot is then never
  // fired, while the early one needs only a moving shooter within range.
  const SLong targetVel = t != nullptr ? t->vel_ : 0;
  if (kind == EarlyShot::Frighten) {
    // Fires only at a faster target whose wings are within about 10 degrees of level, one that is
    // drawing away and not already turning.
    if (t != nullptr && range < 149999 && targetVel > aircraft.vel_ &&
        std::abs(WrapSigned(t->roll)) <= 1819) {
      FireGuns(aircraft, 100, 1);
      // Both values must be high for the target to hold its nerve: morale 200 with skill 134 still
      // panics. A player's aircraft is never forced into a manoeuvre.
      const bool steady = t->ai.morale > 159 && t->ai.combatskill > 134;
      if (!steady && ai_groups::IsPlayerAC(t) == nullptr) {
        // This starts a manoeuvre on the target, not on the shooter, which goes on with its own
        // pursuit until its countdown ends.
        routine::StartManoeuvre(*t, MANOEUVRE_PANICTURN);
      }
    }
  } else if (range < 150000 && targetVel < aircraft.vel_) {
    FireGuns(aircraft, 100, 1);
  }
  TimedEnd(aircraft);
}

// Back on the route at its break-off waypoint.
void BackOnRoute(AirStruc& aircraft) {
  // The order matters: the search by name starts from the waypoint that is in place once route
  // following has been resumed.
  ResumeFollowWP(&aircraft);
  if (aircraft.waypoint != nullptr) {
    aircraft.waypoint =
        ai_groups::FindWaypointByName(static_cast<WayPoint*>(aircraft.waypoint), kBreakOffWaypoint);
  }
}

}  // namespace

void QuickRoll(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    // When the guard applies the routine leaves with ManStep still 0, so no countdown or thrust
    // has been set. The other guarded figures use the same pattern.
    if (BelowSpeedGuard(aircraft, 0.65)) return;
    aircraft.SetTimer(475);
    RequestThrust(aircraft, 100);
    aircraft.ai.ManStep = 1;
  }
  // No bank is aimed for; the aileron is simply held over, and the countdown alone decides how far
  // the aircraft rolls.
  RequestAileron(aircraft, 32767);
  TimedEnd(aircraft);
}

void Immelmann(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    if (AtOrBelowSpeedGuard(aircraft, 80)) return;
    ZeroRudder(aircraft);
    aircraft.SetTimer(TwinFighter(aircraft) ? 800 : 650);
    RequestThrust(aircraft, 100);
    aircraft.ai.ManStep = 1;
  }
  if (aircraft.ai.ManStep == 1) {
    RequestElevator(aircraft, -13106);
    RequestLevelWings(aircraft);
    if (routine::TimeUp(aircraft)) aircraft.ai.ManStep = 2;
    return;
  }
  // The countdown is not set again for this phase, so the stick is centred and the figure ends on
  // the countdown that has already run out.
  StickCentred(aircraft);
  TimedEnd(aircraft);
}

void ClimbForHome(AirStruc& aircraft) {
  // As the dive for home: the home bearing is taken once, and without a home base no climb.
  if (aircraft.ai.ManStep == 0 && !routine::StartForHome(aircraft)) return;
  RequestModVelPitch(aircraft, kClimb10);
  // ai.desiredhdg is a signed field. The cast turns a stored -16384 back into the heading 49152
  // that it stands for.
  routine::ManualTurnTo(aircraft, static_cast<UWord>(aircraft.ai.desiredhdg));
  TimedEnd(aircraft);
}

void StraightDive(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    ZeroRudder(aircraft);
    aircraft.SetTimer(600);
    RequestThrust(aircraft, 100);
    aircraft.ai.ManStep = 1;
  }
  RequestLevelWings(aircraft);
  RequestModPitch(aircraft, kDive60);
  HoldOffEnd(aircraft);
}

void OutsideLoop(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    if (AtOrBelowSpeedGuard(aircraft, 80)) return;
    ZeroRudder(aircraft);
    aircraft.SetTimer(TwinFighter(aircraft) ? 1500 : 1300);
    RequestThrust(aircraft, 100);
    aircraft.ai.ManStep = 1;
  }
  if (aircraft.ai.ManStep == 1) {
    // The same elevator as in the Immelmann, held for longer: 1300 against 650, or 1500 against
    // 800 for a twin-engined fighter.
    RequestElevator(aircraft, -13106);
    RequestLevelWings(aircraft);
    if (routine::TimeUp(aircraft)) {
      aircraft.SetTimer(100);
      aircraft.ai.ManStep = 2;
    }
    return;
  }
  StickCentred(aircraft);
  // The hold-off height is looked at only in this last phase; during the pull above, the timer
  // alone counts.
  HoldOffEnd(aircraft);
}

void ShootToFrighten(AirStruc& aircraft) {
  ShootEarly(aircraft, EarlyShot::Frighten);
}

void ShootTooEarly(AirStruc& aircraft) {
  ShootEarly(aircraft, EarlyShot::TooEarly);
}

void GainHeight(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    ThrustFracRequest(aircraft);
    aircraft.SetTimer(1500);
    aircraft.ai.ManStep = 1;
  }
  const SLong best = AngleSigned(CalcBestClimbPitch(aircraft));
  const SLong reach = std::abs(best);
  // The product is formed in 64 bits so it cannot overflow. With a best climb pitch of 1500 and a
  // speed 250000 above the best, the excess is 500 and the requested pitch 2000.
  const SLong excess =
      static_cast<SLong>((SQuad{aircraft.vel_} - aircraft.BestClimbSpeed()) * 2 / 1000);
  // Limiting the correction to the size of the best pitch keeps a positive climb between level and
  // twice that pitch, so a slow aircraft flattens out but is not sent into a dive. Taking reach as
  // an absolute value keeps the clamp's bounds in order.
  RequestModPitch(aircraft, best + std::clamp(excess, -reach, reach));
  // The side is chosen again on every step, and a target dead ahead counts as right.
  RequestModFastRoll(aircraft, routine::TargetStrictlyLeft(aircraft) ? -kBank30 : kBank30);
  TimedEnd(aircraft);
}

void Extension(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    ZeroRudder(aircraft);
    ThrustFracRequest(aircraft);
    if (aircraft.ai.combatskill == 0) SetThrustPercent(aircraft, 80);
    // The starting bank is the reference for the unwinding: 5000 asks for 7000 at a countdown of
    // 700, 5000 at 500, 2500 at 250 and level at 0.
    aircraft.ai.desiredroll = static_cast<SWord>(aircraft.roll);
    // The opposite of the target's pitch, taken once: with the target 10 degrees above, the flight
    // path is held 10 degrees down for the whole extension.
    aircraft.ai.desiredpitch = static_cast<SWord>(-WrapSigned(Intercept().pitch));
    aircraft.SetTimer(700);
    aircraft.ai.ManStep = 1;
  }
  // The bank unwinds with the countdown.
  RequestModFastRoll(aircraft, SLong{aircraft.manoeuvretime} * aircraft.ai.desiredroll / 500);
  RequestModVelPitch(aircraft, aircraft.ai.desiredpitch);
  TimedEnd(aircraft);
}

void DivingRoll(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    EnterBreak(aircraft, {40960, 24576, 200, 400});
    if (aircraft.ai.combatskill == 0) SetThrustPercent(aircraft, 80);
  }
  if (aircraft.ai.ManStep == 1) {
    RollAndPull(aircraft);
    if (routine::TimeUp(aircraft)) {
      aircraft.SetTimer(800);
      // A further 30 degrees toward the side of the break.
      const SLong further = aircraft.ai.desiredroll < 0 ? -kBank30 : kBank30;
      // A left break goes from -24576 to -30037, about 165 degrees, and a right one to 30037. Both
      // still fit the signed 16-bit field.
      aircraft.ai.desiredroll = static_cast<SWord>(aircraft.ai.desiredroll + further);
      aircraft.ai.ManStep = 2;
    }
    return;
  }
  RequestModFastRoll(aircraft, aircraft.ai.desiredroll);
  // The request is 3 degrees below the present nose and is formed afresh on each step, so the nose
  // keeps dropping instead of settling at a fixed angle.
  RequestModPitch(aircraft, WrapSigned(aircraft.pitch) - 546);
  HoldOffEnd(aircraft);
}

void ReverseTurn(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    ZeroRudder(aircraft);
    RequestThrust(aircraft, 100);
    RequestElevator(aircraft, 0);
    // 85 degrees right only from wings exactly level; else 85 degrees left.
    aircraft.ai.desiredroll = static_cast<SWord>(aircraft.roll == 0 ? 15474 : 50062);
    aircraft.SetTimer(TwinFighter(aircraft) ? 600 : 500);
    aircraft.ai.ManStep = 1;
  }
  switch (aircraft.ai.ManStep) {
    case 1:
      RequestModFastRoll(aircraft, aircraft.ai.desiredroll);
      // The pull waits until the bank is within 10 degrees of the 85 wanted, so the aircraft does
      // not pull in the wrong direction while it is still rolling.
      if (RollWithin(aircraft, aircraft.ai.desiredroll, 1820)) RequestMaxPull(aircraft);
      if (!AboveHoldOff(aircraft)) {
        EndToTransition(aircraft);
      } else if (routine::TimeUp(aircraft)) {
        aircraft.SetTimer(0);
        aircraft.ai.ManStep = 2;
      }
      return;
    case 2: {
      routine::ManualLevel(aircraft);
      const bool timeUp = routine::TimeUp(aircraft);
      if (timeUp || LevelWithin(aircraft, 1092)) {
        // The target's side is judged again at this point, so the second turn is aimed afresh.
        // Step 3 is passed because the default of 1 would send the figure back to its first turn.
        EnterBreak(aircraft, {-kQuarterTurn, kQuarterTurn, 500, 500}, 3);
      }
      return;
    }
    default:
      RollAndPull(aircraft);
      TimedEnd(aircraft);
  }
}

void SelfAsBait(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    ZeroRudder(aircraft);
    RequestThrust(aircraft, 50);
    aircraft.SetTimer(1500);
    // The unsigned comparison makes level wings and right banks below 90 degrees lean 30 degrees
    // right. Everything else goes left: 60075 becomes -5461.
    aircraft.ai.desiredroll =
        static_cast<SWord>(static_cast<UWord>(aircraft.roll) < 16384 ? 5461 : 60075);
    aircraft.ai.ManStep = 1;
  }
  RequestModRoll(aircraft, aircraft.ai.desiredroll);
  // The gentle climb is asked for only once the bank is within 5 degrees of the one wanted.
  if (RollWithin(aircraft, aircraft.ai.desiredroll, kWithin5)) RequestModPitch(aircraft, kClimb10);
  RequestMinHeight(aircraft, static_cast<float>(kBaitFloor));
  // The range is the one already in the intercept cells; it is not recalculated here. Without a
  // target only the countdown can end the wait.
  const bool close = aircraft.ai.unfriendly != nullptr && Intercept().range <= 49999;
  const bool timeUp = routine::TimeUp(aircraft);
  if (close || timeUp) routine::StartManoeuvre(aircraft, MANOEUVRE_TURNINGFIGHT);
}

void Jink(AirStruc& aircraft) {
  PanicBreak(aircraft, 500, 600);
}

void LazyTurn(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    ZeroRudder(aircraft);
    ThrustFracRequest(aircraft);
    aircraft.SetTimer(1000);
    aircraft.ai.desiredroll = static_cast<SWord>(routine::Heads() ? -kBank60 : kBank60);
    aircraft.ai.ManStep = 1;
  }
  RequestModRoll(aircraft, aircraft.ai.desiredroll);
  // The climb stays between 2 and 10 degrees: a target far below at -3000 still gives 364, so the
  // turn does not follow it down.
  RequestModPitch(aircraft, std::clamp<SLong>(WrapSigned(Intercept().pitch), 364, 1820));
  RequestMinHeight(aircraft, static_cast<float>(kBaitFloor));
  TimedEnd(aircraft);
}

void Break180(AirStruc& aircraft) {
  TurnAtTarget(aircraft, 900);
}

void BreakLow(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    EnterBreak(aircraft, {40960, 24576, 630, 800});
  }
  RollAndPull(aircraft);
  // At 135 degrees of bank the full pull carries the aircraft downward, so this break needs the
  // height limit as well as the timer.
  HoldOffEnd(aircraft);
}

void BreakHigh(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    if (AtOrBelowSpeedGuard(aircraft, 70)) return;
    // 57344 is 45 degrees of left bank, so part of the pull still lifts the aircraft.
    // PullThenLevel later hands over to Break90 and not to the transition.
    EnterBreak(aircraft, {57344, 8192, 500, 500});
  }
  PullThenLevel(aircraft);
}

void Break90(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    // 47332 becomes -18204, a bank of 100 degrees, slightly past the vertical.
    EnterBreak(aircraft, {47332, 18204, 500, 600});
  }
  RollAndPull(aircraft);
  TimedEnd(aircraft);
}

void HiGBarrelRoll(AirStruc& aircraft) {
  constexpr UWord kRollTime = 1000;
  if (aircraft.ai.ManStep == 0) {
    if (BelowSpeedGuard(aircraft, 0.6)) return;
    // The row gives the settling no limit of its own: 10 s, as long as the roll itself, so
    // that an aircraft that never settles into the window does not hold the figure for good.
    StartFullThrottle(aircraft, kRollTime);
  }
  if (aircraft.ai.ManStep == 1) {
    RequestLevelWings(aircraft);
    RequestModPitch(aircraft, kClimb20);
    const SLong pitch = WrapSigned(aircraft.pitch);
    // The window is 5 degrees either side of level wings and about 15 to 25 degrees nose up,
    // centred on the 20 degrees requested above.
    if (std::abs(WrapSigned(aircraft.roll)) < kWithin5 && pitch >= 2732 && pitch <= 4550) {
      // The countdown is started again because it now drives the roll angle. What is left of the
      // settling time would make the roll begin part of the way round.
      aircraft.SetTimer(kRollTime);
      aircraft.ai.ManStep = 2;
      return;
    }
    TimedEnd(aircraft);
    return;
  }
  // One full roll as the countdown runs from 1000 to 0.
  const SLong left = ManoeuvreTimeLeft(aircraft);
  if (left <= 0) {
    EndToTransition(aircraft);
    return;
  }
  // The angle falls from 65536, which is level, through about 49152 (90 degrees left) at 750,
  // inverted at 500 and 90 degrees right at 250, back to level at 0.
  RequestModFastRoll(aircraft, static_cast<SLong>(left * 65.536));
}

void PanicTurn(AirStruc& aircraft) {
  PanicBreak(aircraft, 800, 800);
}

void TurnAndRun(AirStruc& aircraft) {
  TurnAtTarget(aircraft, 1500);
}

void LowAlt(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    RequestThrust(aircraft, 100);
    aircraft.SetTimer(1000);
    aircraft.ai.ManStep = 1;
  }
  const SLong best = AngleSigned(CalcBestClimbPitch(aircraft));
  const SLong bestSpeed = aircraft.BestClimbSpeed();
  // The best climb pitch is scaled by speed: at twice the best climb speed the aircraft climbs
  // twice as steeply. The test avoids a division by zero, and the product is formed in 64 bits.
  SLong e = bestSpeed > 0 ? static_cast<SLong>(SQuad{best} * aircraft.vel_ / bestSpeed) : best;
  const AirStruc* target = TargetAircraft(aircraft);
  // Turning the bearing to the target by half a circle gives the direction from the target back to
  // the aircraft, which is then compared with the target's heading within 45 degrees.
  if (target != nullptr &&
      std::abs(AngleDiff(Intercept().hdg + kHalfTurn, target->hdg)) < kBank45) {
    e /= 2;  // the target heads this way
  }
  // The climb is never asked to be less than 15 degrees; a slow aircraft, or one whose value was
  // halved above, gets this floor as a nose pitch.
  if (e <= 2731) {
    RequestModPitch(aircraft, 2731);
  } else {
    RequestModVelPitch(aircraft, e);
  }
  const SLong bank = GentleBankTable(AngleDiff(aircraft.hdg, Intercept().hdg));
  // The bank grows as the countdown runs: none at 1000, a quarter of the table's value at 750, all
  // of it at 0.
  RequestModFastRoll(aircraft, bank * (1000 - SLong{aircraft.manoeuvretime}) / 1000);
  if (!routine::TimeUp(aircraft)) return;
  const item* t = aircraft.ai.unfriendly;
  // Only a target that is strictly lower leads to the tail chase. One at the same height, or no
  // target at all, leads to the climbing turn.
  const bool lower = t != nullptr && t->World.Y < aircraft.World.Y;
  routine::StartManoeuvre(aircraft, lower ? MANOEUVRE_STAYONTAIL : MANOEUVRE_CLIMBTURN);
}

void Zoom(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    if (AtOrBelowSpeedGuard(aircraft, 70)) return;
    aircraft.SetTimer(500);
    // 60075 becomes -5461, so the zoom leans 30 degrees toward the target, against 45 in
    // BreakHigh, and then shares that figure's pull and levelling.
    aircraft.ai.desiredroll = static_cast<SWord>(TargetLeftOrAhead(aircraft) ? 60075 : 5461);
    ThrustFracRequest(aircraft);
    aircraft.ai.ManStep = 1;
  }
  PullThenLevel(aircraft);
}

void GainSpeed(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    ZeroRudder(aircraft);
    ThrustFracRequest(aircraft);
    aircraft.ai.desiredroll =
        static_cast<SWord>(routine::TargetStrictlyLeft(aircraft) ? 60075 : 5461);
    aircraft.SetTimer(500);
    RequestFlag(aircraft, kFlagGearUp);
    aircraft.ai.ManStep = 1;
  }
  RequestModPitch(aircraft, kDive5);
  RequestModFastRoll(aircraft, aircraft.ai.desiredroll);
  TimedEnd(aircraft);
}

void SteepDive(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    StartFullThrottle(aircraft, 600);
  }
  RequestLevelWings(aircraft);
  RequestModPitch(aircraft, kDive60);
  HoldOffEnd(aircraft);
}

void StallTurn(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    if (AtOrBelowSpeedGuard(aircraft, 75)) return;
    StartFullThrottle(aircraft, 1500);
  }
  const double minvel = Minvel(aircraft);
  switch (aircraft.ai.ManStep) {
    case 1: {
      RequestModPitch(aircraft, kClimb70);
      RequestLevelWings(aircraft);
      const bool timeUp = routine::TimeUp(aircraft);
      // The climb is held until the speed has dropped below one and a half times Minvel, or until
      // the countdown ends if it never drops that far.
      if (timeUp || aircraft.vel_ < 1.5 * minvel) {
        aircraft.SetTimer(200);
        aircraft.ai.ManStep = 2;
      }
      return;
    }
    case 2: {
      RequestRudder(aircraft, -26213);  // the kick
      const bool timeUp = routine::TimeUp(aircraft);
      // The rudder is released once the speed is back above 2.1 times Minvel. That is well over
      // the 1.5 that started the kick, so the rudder is not let go at once.
      if (timeUp || aircraft.vel_ > 2.1 * minvel) {
        aircraft.SetTimer(400);
        aircraft.ai.ManStep = 3;
      }
      return;
    }
    default:
      StickCentred(aircraft);
      if (routine::TimeUp(aircraft)) routine::StartManoeuvre(aircraft, MANOEUVRE_BREAK90);
  }
}

void SlashingAttack(AirStruc& aircraft) {
  item* target = aircraft.ai.unfriendly;
  if (target == nullptr) {
    EndToSelect(aircraft);
    return;
  }
  if (aircraft.ai.ManStep == 0) {
    StartFullThrottle(aircraft, 2000);
  }
  if (aircraft.ai.ManStep == 1) {
    aircraft.CalcRangeHdgPitch(target->World);
    RequestModPitch(aircraft, Intercept().pitch);
    routine::ManualTurnTo(aircraft, Intercept().hdg);
    // The attack proper begins within 1.5 km, with the target less than 40 degrees off in heading
    // and 30 in pitch. It gets a fresh countdown of 1000, whatever was left of the approach.
    if (Intercept().range < 150000 && std::abs(AngleDiff(aircraft.hdg, Intercept().hdg)) < 7282 &&
        std::abs(AngleDiff(aircraft.pitch, Intercept().pitch)) < 5461) {
      aircraft.SetTimer(1000);
      aircraft.ai.ManStep = 2;
    }
    TimedEnd(aircraft);
    return;
  }
  aircraft.CalcRangeHdgPitch(target->World);
  const Coords3D lead = LeadOffset(aircraft, *target);
  Coords3D aim = target->World;
  aim.X += lead.X;
  aim.Y += lead.Y;
  aim.Z += lead.Z;
  // From here on the cells describe the lead point, so the range and angles used below are
  // measured to it and not to the target.
  aircraft.CalcRangeHdgPitch(aim);
  const SLong roll = WrapSigned(aircraft.roll);
  // The heading is shifted by range: nothing at 55000, 30 degrees at 25000 and 30 degrees the
  // other way at 85000. The sign then follows the present bank.
  SLong x = static_cast<SLong>((55000.0 - Intercept().range) / 30000.0 * 5461.0);
  if (roll < 0) x = -x;
  SLong b = AngleDiff(Intercept().hdg + x, aircraft.hdg) < 0 ? -kBank60 : kBank60;
  // Until the bank is within 20 degrees of the one wanted there is no full pull, only a pitch 3
  // degrees below the lead point.
  if (std::abs(AngleDiff(b, roll)) > 3640) {
    RequestModPitch(aircraft, WrapSigned(Intercept().pitch) - 546);
  } else {
    RequestMaxPull(aircraft);
    RequestRudder(aircraft, 0);
    const SLong dp = AngleDiff(aircraft.pitch, Intercept().pitch);
    // The bank corrects the nose during the pull. With the nose 200 units above the lead point,
    // 10923 becomes 11923 and steepens the turn; 200 below gives 9923. Left banks mirror this.
    b = b < 0 ? b - 5 * dp : b + 5 * dp;
  }
  RequestModFastRoll(aircraft, b);
  TimedEnd(aircraft);
}

void ClimbTurn(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    ThrustFracRequest(aircraft);
    RequestRudder(aircraft, 0);
    aircraft.SetTimer(1500);
    aircraft.ai.ManStep = 1;
  }
  RequestModPitch(aircraft, kClimb30);
  // The turn goes to the side the wings already lean to, and level wings count as right.
  RequestModFastRoll(aircraft, WrapSigned(aircraft.roll) < 0 ? -kBank45 : kBank45);
  TimedEnd(aircraft);
}

void Straffe(AirStruc& aircraft) {
  const AirStruc* target = TargetAircraft(aircraft);
  // The target's speed is tested only on entry, so a target that speeds up later does not stop a
  // run that has begun.
  if (target == nullptr || (aircraft.ai.ManStep == 0 && target->vel_ >= 100000)) {
    EndToSelect(aircraft);
    return;
  }
  if (aircraft.ai.ManStep == 0) {
    StartFullThrottle(aircraft, 1000);
  }
  aircraft.CalcRangeHdgPitch(target->World);
  const SLong range = Intercept().range;
  const SLong dh = AngleDiff(Intercept().hdg, aircraft.hdg);
  const SLong dp = AngleDiff(Intercept().pitch, aircraft.pitch);
  // Ten units of bank for each unit of heading error: an error of 500 gives 5000, and from about
  // 7.5 degrees the bank stays at its limit of 75.5 degrees.
  const SLong bank = std::clamp<SLong>(10 * dh, -13744, 13744);
  switch (aircraft.ai.ManStep) {
    case 1:
      // Already within 750 m without having lined up: the run is given up and the aircraft goes
      // straight to the climb away.
      if (range < 75000) {
        RequestModFastRoll(aircraft, 0);
        aircraft.SetTimer(2000);
        aircraft.ai.ManStep = 3;
      } else {
        RequestModFastRoll(aircraft, bank);
        if (std::abs(dh) < 1820 && range < 500000) aircraft.ai.ManStep = 2;
      }
      RequestModVelPitch(aircraft, 0);
      return;
    case 2:
      RequestModPitch(aircraft, Intercept().pitch);
      RequestModFastRoll(aircraft, bank);
      // The permitted aiming error grows as the range shrinks: under 200 units at 50000, under 400
      // at 25000. Either way that is a miss of roughly 10 m.
      if (range < 75000 &&
          static_cast<double>(range) * std::max(std::abs(dh), std::abs(dp)) * 0.0001 < 1000.0) {
        for (int burst = 0; burst < 3; ++burst) FireGuns(aircraft, 100, 1);
      }
      // The pull-out depends on World.Y and not on the range or the countdown, so the dive goes on
      // after the target has been passed until this height is reached.
      if (aircraft.World.Y < kStrafeLevel) {
        aircraft.SetTimer(1500);
        aircraft.ai.ManStep = 3;
      }
      return;
    default:
      RequestModFastRoll(aircraft, 0);
      RequestModVelPitch(aircraft, kClimb20);
      TimedEnd(aircraft);
  }
}

void PeelOff(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    if (BelowSpeedGuard(aircraft, 0.6)) return;
    // Too low to roll to 90 degrees and pull, so another manoeuvre is selected before anything has
    // been set.
    if (aircraft.World.Y < kPeelOffFloor) {
      EndToSelect(aircraft);
      return;
    }
    ThrustFracRequest(aircraft);
    aircraft.ai.desiredroll =
        static_cast<SWord>(TargetLeftOrAhead(aircraft) ? -kQuarterTurn : kQuarterTurn);
    // Each aircraft waits for its place in the group, so they leave one after another: the first
    // after 100, the third after 300.
    aircraft.SetTimer(static_cast<UWord>(100 * PlaceInGroup(aircraft)));
    aircraft.ai.ManStep = 1;
  }
  switch (aircraft.ai.ManStep) {
    case 1:
      routine::ManualLevel(aircraft);
      if (routine::TimeUp(aircraft)) {
        // Later aircraft also pull for longer: 100 for the first, 200 for the third. The place is
        // worked out again because the group may have changed during the wait.
        aircraft.SetTimer(static_cast<UWord>(50 * (PlaceInGroup(aircraft) + 1)));
        aircraft.ai.ManStep = 2;
      }
      return;
    case 2:
      RollAndPull(aircraft);
      if (routine::TimeUp(aircraft)) {
        aircraft.SetTimer(500);
        aircraft.ai.ManStep = 3;
      }
      return;
    default:
      if (aircraft.ai.unfriendly != nullptr) {
        aircraft.CalcRangeHdgPitch(aircraft.ai.unfriendly->World);
      }
      RequestModPitch(aircraft, Intercept().pitch);
      routine::ManualTurnTo(aircraft, Intercept().hdg);
      TimedEnd(aircraft);
  }
}

void FlyThroughCloud(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    if (item* target = aircraft.ai.unfriendly) {
      const bool clear = GetLandscapeHooks().lineOfSightClear(aircraft.World, target->World);
      // With the line of sight blocked the aim point lies three times as far along the target's
      // track, at a scale of 0.3 instead of 0.1.
      const SLong t = clear ? 1000 : 3000;
      aircraft.CalcRangeHdgPitch(AlongTrack(*target, t / 10000.0));
      aircraft.ai.desiredhdg = static_cast<SWord>(Intercept().hdg);
      aircraft.ai.desiredpitch = static_cast<SWord>(Intercept().pitch);
      // The course must be stored before the target is dropped, since the later steps have only
      // ai.desiredhdg and ai.desiredpitch to fly by.
      SetUnfriendly(&aircraft, nullptr);
    } else {
      aircraft.ai.desiredhdg = static_cast<SWord>(aircraft.hdg);
      aircraft.ai.desiredpitch = static_cast<SWord>(aircraft.pitch);
    }
    aircraft.SetTimer(300);
    aircraft.ai.ManStep = 1;
  }
  aircraft.ai.desiredroll = static_cast<SWord>(
      BankTable(AngleDiff(aircraft.hdg, static_cast<UWord>(aircraft.ai.desiredhdg))));
  RequestModVelPitch(aircraft, aircraft.ai.desiredpitch);
  RequestModFastRoll(aircraft, aircraft.ai.desiredroll);
  if (!routine::TimeUp(aircraft)) return;
  // 300 cs slices, counted by the step, up to ten.
  if (aircraft.ai.ManStep < 10) {
    // ManStep doubles as the slice counter, so steps 1 to 10 all fly the same course, for a total
    // of 3000, or 30 s.
    aircraft.ai.ManStep = static_cast<UByte>(aircraft.ai.ManStep + 1);
    aircraft.SetTimer(300);
  } else {
    EndToSelect(aircraft);
  }
}

void ScrewYouGuysImGoingHome(AirStruc& aircraft) {
  // Repeated on every step, so a target picked up on the way home is dropped again as well.
  if (aircraft.ai.unfriendly != nullptr) SetUnfriendly(&aircraft, nullptr);
  if (aircraft.ai.ManStep == 0) {
    aircraft.SetTimer(1500);
    ThrustFracRequest(aircraft);
    aircraft.ai.ManStep = 1;
  }
  switch (aircraft.ai.ManStep) {
    case 1: {
      routine::ManualLevel(aircraft);
      const bool timeUp = routine::TimeUp(aircraft);
      if (timeUp || LevelWithin(aircraft, 545)) {
        aircraft.SetTimer(200);
        aircraft.ai.ManStep = 2;
      }
      return;
    }
    case 2:
      routine::ManualLevel(aircraft);
      if (routine::TimeUp(aircraft)) {
        // The same height test picks the countdown here and the flying in step 3: a short level
        // stretch when low, a longer dive when high.
        aircraft.SetTimer(aircraft.World.Y < kLowLevel ? 400 : 1000);
        aircraft.ai.ManStep = 3;
      }
      return;
    case 3:
      // Tested again on each step, so a dive that comes below this height turns into levelling
      // without waiting for its countdown.
      if (aircraft.World.Y < kLowLevel) {
        routine::ManualLevel(aircraft);
      } else {
        ZeroRudder(aircraft);
        RequestThrust(aircraft, 100);
        RequestModFastRoll(aircraft, 0);
        RequestModPitch(aircraft, kDive60);
      }
      if (routine::TimeUp(aircraft)) {
        aircraft.SetTimer(30000);
        aircraft.ai.ManStep = 4;
      }
      return;
    default: {
      RequestModPitch(aircraft, aircraft.World.Y < kHomeClimbLevel ? kClimb10 : 0);
      if (aircraft.ai.homebase != nullptr) {
        aircraft.CalcRangeHdgPitch(aircraft.ai.homebase->World);
        const SLong bank = BankTable(AngleDiff(aircraft.hdg, Intercept().hdg));
        // The table's bank is held to 30 degrees for a gentle turn toward the home base. Without a
        // base the wings are kept level.
        RequestModFastRoll(aircraft, std::clamp<SLong>(bank, -kBank30, kBank30));
      } else {
        RequestModFastRoll(aircraft, 0);
      }
      // The routine finishes by going back to route following and not through the transition.
      if (routine::TimeUp(aircraft)) BackOnRoute(aircraft);
    }
  }
}

void CollisionAvoidance(AirStruc& aircraft) {
  if (aircraft.World.Y < kAvoidFloor) {
    EndToTransition(aircraft);
    return;
  }
  if (aircraft.ai.ManStep == 0) {
    RequestThrust(aircraft, 100);
    aircraft.SetTimer(400);
    aircraft.ai.ManStep = 1;
  }
  // The desired pitch and heading are not set anywhere in this routine; whoever starts the
  // manoeuvre must store them first.
  RequestModVelPitch(aircraft, aircraft.ai.desiredpitch);
  // Less bank the more pitch there is still to change; never a limit below level.
  const SLong limit = std::max<SLong>(
      0, kQuarterTurn - 2 * std::abs(AngleDiff(aircraft.ai.desiredpitch, aircraft.pitch)));
  const SLong bank = BankTable(AngleDiff(aircraft.hdg, static_cast<UWord>(aircraft.ai.desiredhdg)));
  // With 2000 units of pitch still to change the limit is 16384 - 4000 = 12384, and from 45
  // degrees on it is 0, so the wings stay level. A negative limit would give std::clamp bounds in
  // the wrong order, which is undefined.
  RequestModFastRoll(aircraft, std::clamp(bank, -limit, limit));
  TimedEnd(aircraft);
}

void FollowTheLeaderBarrelRoll(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    if (BelowSpeedGuard(aircraft, 0.7)) return;
    RequestAileron(aircraft, 0);
    ZeroRudder(aircraft);
    RequestThrust(aircraft, 100);
    aircraft.SetTimer(1500);
    aircraft.ai.ManStep = 1;
  }
  // One countdown of 1500 covers all the phases and is tested before them, so a roll that never
  // reaches its end angle still stops.
  if (routine::TimeUp(aircraft)) {
    EndToTransition(aircraft);
    return;
  }
  const SLong roll = WrapSigned(aircraft.roll);
  if (aircraft.ai.ManStep == 1) {
    // Bank 60 degrees to the side already rolled to, then roll back against it.
    const SLong e = roll < 0 ? -kBank60 : kBank60;
    RequestModPitch(aircraft, 0);
    RequestModFastRoll(aircraft, e);
    if (RollWithin(aircraft, e, kWithin5)) {
      aircraft.ai.desiredroll = static_cast<SWord>(e);
      // The aileron goes against the bank just reached: after 60 degrees left it is pushed to the
      // right.
      RequestAileron(aircraft, e < 0 ? 30000 : -30000);
      aircraft.ai.ManStep = 2;
    }
    return;
  }
  // The aileron held as the model has it (against the first bank until the model says).
  const Model* model = aircraft.fly.pModel;
  // Following the sign of the model's own aileron keeps the roll going in the direction it has.
  // The stored first bank decides only when there is no model or its aileron is zero.
  const SLong held = model != nullptr && model->Aileron != 0 ? model->Aileron
                     : aircraft.ai.desiredroll < 0           ? 1
                                                             : -1;
  RequestMaxPull(aircraft);
  RequestAileron(aircraft, held < 0 ? -30000 : 30000);
  if (aircraft.ai.ManStep == 2) {
    // Step 3 starts only past 90 degrees. Rolling right from 60 left passes 60 right after just
    // 120 degrees, and without this step the figure would end there.
    if (std::abs(roll) > kQuarterTurn) aircraft.ai.ManStep = 3;
    return;
  }
  // The end is the opposite of the first bank, met for the second time: from 60 left to 60 right
  // by way of inverted, 480 degrees in all if the direction holds.
  if (RollWithin(aircraft, -aircraft.ai.desiredroll, kWithin5)) EndToTransition(aircraft);
}

void FlyFollowTheLeaderManoeuvre(AirStruc* aircraft, SLong code) {
  if (aircraft == nullptr) return;
  // Only this code has a variant of its own for following the leader. The others use the ordinary
  // manual routine, and a code without one does nothing.
  if (code == MANOEUVRE_HIGBARRELROLL) {
    FollowTheLeaderBarrelRoll(*aircraft);
    return;
  }
  if (AcmRoutine routine = ManualRoutine(static_cast<int>(code))) routine(*aircraft);
}

}  // namespace ai::manual
