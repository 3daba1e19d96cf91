/*
 * Flies the simple executor's climbs, dives, breaks, rolls and weaves as small phase machines,
 * advanced a little on every call. A figure's setup at ai.ManStep 0 runs on into its first flying
 * step within the same call, so the order of setup and flying matters. What must outlast a call is
 * kept on the aircraft: the step, the countdown and the desired roll, heading and pitch. Steering
 * goes through PitchTo and TurnToHdg, though a few steps write the attitude outright. Angles count
 * 65536 to the turn (8192 is 45 degrees), heights are in centimetres and countdowns in
 * centiseconds.
 */
#include <algorithm>
#include <cstdlib>

#include "ai/common/angle_units.h"
#include "ai/routines/flight_path.h"
#include "ai/routines/routine_support.h"
#include "ai/common/shared_constants.h"
#include "ai/common/shared_helpers.h"
#include "ai/routines/simple_routines.h"
#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/manoeuvre.h"
#include "world/player_aircraft.h"
#include "world/sim_thread.h"
#include "world/vehicle_types.h"

namespace ai {

namespace {

// The intercept to the aircraft's target, read at once (the movers overwrite the cells). With
// no target the aim is straight ahead and level at no range (so counts as dead ahead).
struct Aim {
  bool target = false;
  SLong range = 0;
  SLong hdg = 0;
  SLong pitch = 0;
};

// Without a target the own heading is returned, so HdgError gives 0 and the side choices, which
// count dead ahead as left, go left. Callers that need a real target must test the target flag.
Aim AimAtTarget(AirStruc& ac) {
  if (ac.ai.unfriendly == nullptr) return {false, 0, AngleSigned(ac.hdg), 0};
  ac.CalcRangeHdgPitch(ac.ai.unfriendly->World);
  return {true, Intercept().range, AngleSigned(Intercept().hdg), AngleSigned(Intercept().pitch)};
}

// The heading error toward the aim (positive: the target is to the right).
SLong HdgError(const AirStruc& ac, const Aim& aim) {
  return AngleDiff(aim.hdg, ac.hdg);
}

SLong Pitch(const AirStruc& ac) {
  return AngleSigned(ac.pitch);
}

SLong Roll(const AirStruc& ac) {
  return AngleSigned(ac.roll);
}

// The step shared by the two scissors: a weave between headings to either side. Each time the
// wanted heading is reached a new one is set at an offset from the present heading, the first
// leg's offset from step 1 and the second's from step 2, and the step alternates.
void Weave(AirStruc& ac, SLong pitch, SLong tolerance, SLong fromFirst, SLong fromSecond) {
  PitchTo(ac, pitch);
  // Arrival is judged by the tolerance, not by an exact match, and the next heading is measured
  // from the heading actually flown at that moment. A tolerance close to the offset therefore
  // gives short, quick reversals.
  if (RollForHeadingWithin(ac, ac.ai.desiredhdg, tolerance)) {
    const bool first = ac.ai.ManStep == 1;
    ac.ai.desiredhdg = static_cast<SWord>(ANGLES(ac.hdg + (first ? fromFirst : fromSecond)));
    ac.ai.ManStep = first ? 2 : 1;
  }
  TimedEnd(ac);
}

// The pursuit climb or descent of the intercept figures: pitch the intercept pitch plus or
// minus a quarter of the heading error, bank by the bank table.
void InterceptFigure(AirStruc& ac, SLong sign) {
  const Aim aim = AimAtTarget(ac);
  if (!aim.target) {
    EndToSelect(ac);
    return;
  }
  if (ac.ai.ManStep == 0) {
    ThrustFracPercent(ac);
    ac.SetTimer(1500);
    ac.ai.ManStep = 1;
  }
  // The error is positive with the target to the right, while the bank tables take own heading
  // less wanted heading, hence the minus sign below.
  const SLong error = HdgError(ac, aim);
  // A target abeam (error 16384) at pitch 0 gives 4096, or 22.5 degrees, up for sign 1 and down
  // for sign -1. The offset shrinks to nothing as the nose comes round, leaving the plain
  // intercept pitch.
  PitchTo(ac, aim.pitch + sign * std::abs(error) / 4);
  TurnToHdg(ac, BankTable(-error));
  TimedEnd(ac);
}

}  // namespace

void SimpleScissors(AirStruc& ac) {
  // A weave 120 degrees to either side that reverses after about 20 degrees of turn.
  constexpr SLong kOffset = 21845;
  if (ac.ai.ManStep == 0) {
    if (BelowSpeedGuard(ac, 0.6)) return;
    ThrustFracPercent(ac);
    ac.SetTimer(1500);
    ac.ai.desiredhdg = static_cast<SWord>(ANGLES(ac.hdg + kOffset));
    ac.ai.ManStep = 1;
  }
  // The wanted heading lies 21845 away and counts as reached within 18204, so the weave reverses
  // after 3641 of turn. The first leg goes right, so step 1 must hand over the negative offset.
  Weave(ac, 364, 18204, -kOffset, kOffset);
}

void SimpleMildScissors(AirStruc& ac) {
  constexpr SLong kFirst = 2731;
  constexpr SLong kOffset = 5461;
  if (ac.ai.ManStep == 0) {
    if (BelowSpeedGuard(ac, 0.45)) return;
    ThrustFracPercent(ac);
    ac.SetTimer(1500);
    ac.ai.desiredhdg = static_cast<SWord>(ANGLES(ac.hdg - kFirst));
    ac.ai.ManStep = 1;
  }
  // The first leg is only half as wide, which keeps the weave about the original course: 15
  // degrees left is wanted and taken at 10 left, 30 degrees from there wants 20 right and is taken
  // at 15 right, and the next leg again wants 15 left.
  Weave(ac, 0, 909, kOffset, -kOffset);
}

void SimpleSplits(AirStruc& ac) {
  constexpr SLong kLeastHeight = 149999;
  if (ac.ai.ManStep == 0) {
    const SLong ground = GetLandscapeHooks().groundLevelAt(ac.World);
    // The half loop down needs room, so with less than 1500 m above the ground the break turn is
    // chosen instead, with step and countdown cleared so that it starts from its beginning.
    if (ac.World.Y - ground <= kLeastHeight) {
      ac.ai.manoeuvre = MANOEUVRE_BREAKTURN;
      ac.ai.ManStep = 0;
      ac.SetTimer(0);
      return;
    }
    ac.ai.desiredroll = static_cast<SWord>(kHalfTurn);
    SetThrustPercent(ac, 100);
    if (!IsPlayerPair(ac)) ac.fly.elevator = 0;
    ac.ai.ManStep = 1;
  }
  // The roll to inverted has no time limit; the 15 s countdown is set only when the roll is within
  // 10 degrees and the pull begins.
  if (ac.ai.ManStep == 1) {
    TurnToHdg(ac, ac.ai.desiredroll);
    if (RollWithin(ac, ac.ai.desiredroll, 1819)) {
      SetThrustPercent(ac, 0);
      ac.SetTimer(1500);
      ac.ai.ManStep = 2;
    }
    return;
  }
  // Pulled through toward 80 degrees down.
  PitchTo(ac, 50972);
  // The countdown is looked at first because each look counts it down; behind the pitch test it
  // could be skipped. The pitch test passes within 20 degrees of straight down, so the 80 degrees
  // aimed for satisfies it.
  if (ManoeuvreTimeLeft(ac) <= 0 || PitchRefWithin(ac, -kQuarterTurn, 3641)) {
    EndToTransition(ac);
    SetThrustPercent(ac, 100);
  }
}

void SimpleStraightAndLevel(AirStruc& ac) {
  constexpr SLong kThrottleBackSpeed = 1117599;
  if (ac.ai.ManStep == 0) {
    ac.SetTimer(3000);
    ac.ai.desiredroll = 0;
    ac.ai.ManStep = 1;
  }
  const bool high = ac.World.Y > kLowHeight;
  if (ac.ai.ManStep == 1) {
    ThrustFracPercent(ac);
    PitchTo(ac, high ? 0 : 728);
    TurnToHdg(ac, ac.ai.desiredroll);
    if (RollWithin(ac, ac.ai.desiredroll, 364)) ac.ai.ManStep = 2;
  } else {
    // A velocity of 10000 is 1 m/s, so the throttle closes above about 112 m/s and otherwise stays
    // at 80 per cent. Low down, the figure climbs gently at 4 degrees in step 1 and 10 degrees in
    // step 2 instead of flying level.
    SetThrustPercent(ac, ac.vel_ > kThrottleBackSpeed ? 0 : 80);
    PitchTo(ac, high ? 0 : 1820);
  }
  TimedEnd(ac);
}

void SimpleAccidentalSpinOut(AirStruc&) {}

void SimpleImmelmannTurn(AirStruc& ac) {
  constexpr SLong kVertical = 16384;
  if (ac.ai.ManStep == 0) {
    if (BelowSpeedGuard(ac, 0.7)) return;
    ac.ai.ManStep = 1;
  }
  SetThrustPercent(ac, 100);
  const Aim aim = AimAtTarget(ac);
  switch (ac.ai.ManStep) {
    case 1:
      TurnToHdg(ac, 0);
      if (PitchTo(ac, kVertical)) {
        // Over the top: the same attitude, now read as inverted on the reverse heading.
        ac.roll = ANGLES(ac.roll - kHalfTurn);
        ac.hdg = ANGLES(ac.hdg - kHalfTurn);
        ac.ai.ManStep = 2;
      }
      break;
    case 2: {
      TurnToHdg(ac, -kHalfTurn);
      const SLong rate =
          ac.classtype != nullptr ? ac.classtype->MaxRollRate() * FrameTime() / 100 : 0;
      const SLong error = HdgError(ac, aim);
      // The heading is swung outright by one frame's share of the roll rate. Once the error fits
      // within that share it snaps to the aim, as a full share would overshoot and swing back and
      // forth. With no target the error is 0 and the step passes at once.
      if (std::abs(error) <= rate) {
        ac.hdg = ANGLES(aim.hdg);
        ac.ai.ManStep = 3;
      } else {
        ac.hdg = ANGLES(ac.hdg + (error > 0 ? rate : -rate));
      }
      break;
    }
    default:
      PitchTo(ac, 0);
      // The fight is taken up as soon as the nose is below 45 degrees, without waiting for level
      // flight.
      if (Pitch(ac) <= 8191) {
        ac.ai.manoeuvre = MANOEUVRE_TURNINGFIGHT;
        ac.ai.ManStep = 0;
      }
      break;
  }
}

void SimpleStraightDive(AirStruc& ac) {
  constexpr SLong kLevelOff = 30480;
  if (ac.ai.ManStep == 0) {
    ac.SetTimer(2000);
    SetThrustPercent(ac, 90);
    ac.ai.ManStep = 1;
  }
  TurnToHdg(ac, 0);
  // The unsigned angle 56434 is 9102 below a full turn, a dive of 50 degrees. The floor tested
  // next is world height, about 305 m, not height above the ground.
  PitchTo(ac, 56434);
  if (ac.World.Y < kLevelOff) {
    EndToTransition(ac);
    return;
  }
  TimedEnd(ac);
}

void SimpleGainHeight(AirStruc& ac) {
  if (ac.ai.ManStep == 0) {
    const item* target = ac.ai.unfriendly;
    const bool attacking = target != nullptr && target->Status.size == AIRSTRUCSIZE &&
                           static_cast<const AirStruc*>(target)->ai.attacker == &ac;
    const VehicleInit* type = ac.classtype;
    const bool aboveCeiling =
        type != nullptr && type->IsPlane() &&
        static_cast<const SimplePlaneInit*>(type)->FightCeiling() < ac.World.Y;
    // There is no point in climbing when the target already has this aircraft as its attacker, or
    // above the type's fighting ceiling. The turning fight is flown in this same call, with
    // ManStep still 0 so that it does its own setup.
    if (attacking || aboveCeiling) {
      ac.ai.manoeuvre = MANOEUVRE_TURNINGFIGHT;
      SimpleTurningFight(ac);
      return;
    }
    ac.SetTimer(1500);
    ThrustFracPercent(ac);
    ac.ai.ManStep = 1;
  }
  const Aim aim = AimAtTarget(ac);
  PitchTo(ac, 1820);
  TurnToHdg(ac, routine::BearingLeftOrAhead(ac, aim.hdg) ? -5461 : 5461);
  TimedEnd(ac);
}

void SimpleDivingRoll(AirStruc& ac) {
  constexpr SLong kBank = 13653;
  if (ac.ai.ManStep == 0) {
    ThrustFracPercent(ac);
    ac.SetTimer(1000);
    ac.ai.ManStep = 1;
  }
  const SLong pitch = Pitch(ac);
  // The bank stays on the side already rolled to and steepens as the nose drops: 75 degrees in
  // level flight, and 13653 + 2731 = 16384, exactly 90 degrees, at the 15 degree dive wanted
  // below.
  TurnToHdg(ac, Roll(ac) >= 0 ? kBank - pitch : pitch - kBank);
  PitchTo(ac, -2731);
  TimedEnd(ac);
}

void SimpleBreakLow(AirStruc& ac) {
  if (ac.ai.ManStep == 0) {
    const Aim aim = AimAtTarget(ac);
    SetThrustPercent(ac, 100);
    // As a signed word 40960 is -24576, so the roll is 135 degrees to the target's side, past the
    // vertical.
    ac.ai.desiredroll =
        static_cast<SWord>(routine::BearingLeftOrAhead(ac, aim.hdg) ? 40960 : 24576);
    ac.SetTimer(500);
    ac.ai.ManStep = 1;
  }
  TurnToHdg(ac, ac.ai.desiredroll);
  PitchTo(ac, -8192);
  TimedEnd(ac);
}

void SimpleBreakHigh(AirStruc& ac) {
  if (ac.ai.ManStep == 0) {
    const Aim aim = AimAtTarget(ac);
    SetThrustPercent(ac, 100);
    // Here 57344 is -8192 as a signed word, a bank of 45 degrees to the target's side.
    ac.ai.desiredroll = static_cast<SWord>(routine::BearingLeftOrAhead(ac, aim.hdg) ? 57344 : 8192);
    ac.SetTimer(500);
    ac.ai.ManStep = 1;
  }
  TurnToHdg(ac, ac.ai.desiredroll);
  PitchTo(ac, 8192);
  TimedEnd(ac);
}

void SimpleHiGBarrelRoll(AirStruc& ac) {
  constexpr SLong kTop = 8192;
  if (ac.ai.ManStep == 0) ac.ai.ManStep = 1;
  SetThrustPercent(ac, 0);
  // Each step pitches toward its pitch with the roll following the pitch by the step's law,
  // and moves on once both are exactly taken.
  SLong wantedPitch = 0;
  bool reversed = false;
  switch (ac.ai.ManStep) {
    case 1:
      wantedPitch = 0;
      break;
    case 2:
      wantedPitch = kTop;
      break;
    case 3:
      wantedPitch = 0;
      reversed = true;
      break;
    case 4:
      wantedPitch = -kTop;
      break;
    default:
      wantedPitch = 0;
      break;
  }
  // The pitch is moved before it is read, so the roll law follows the pitch just taken.
  const bool pitched = PitchTo(ac, wantedPitch);
  const SLong pitch = Pitch(ac);
  SLong wantedRoll = 0;
  switch (ac.ai.ManStep) {
    case 1:
      wantedRoll = -kTop;
      break;
    case 3:
    case 4:
      // This law joins the 2 * pitch law without a jump. At the top, pitch 8192 gives -49152,
      // which wraps to 16384, the same 90 degrees that step 2 ends on. It passes inverted at pitch
      // 0 and reaches -16384 at pitch -8192, where step 5 takes over.
      wantedRoll = AngleSigned(ANGLES(-2 * pitch - kHalfTurn));
      break;
    default:
      wantedRoll = 2 * pitch;
      break;
  }
  const bool rolled = TurnToHdg(ac, wantedRoll) == wantedRoll;
  if (reversed) ac.hdg = ANGLES(ac.hdg - 2 * ac.CalcRollTurnRate());
  if (!pitched || !rolled) return;
  if (ac.ai.ManStep >= 5) {
    SetThrustPercent(ac, 100);
    EndToTransition(ac);
    return;
  }
  ac.ai.ManStep = ac.ai.ManStep + 1;
}

void SimpleTurnAndRun(AirStruc& ac) {
  SimpleInterceptHigh(ac);
}

void SimpleLowAlt(AirStruc& ac) {
  constexpr SLong kTime = 1000;
  if (ac.ai.ManStep == 0) {
    ThrustFracPercent(ac);
    ac.SetTimer(kTime);
    ac.ai.ManStep = 1;
  }
  const Aim aim = AimAtTarget(ac);
  // The floor of 1 keeps the division below from dividing by zero. At the best climbing speed the
  // wanted pitch is the best climb pitch itself, and at half that speed it is half of it.
  const SLong climbSpeed = std::max<SLong>(ac.BestClimbSpeed(), 1);
  const SLong climbPitch = AngleSigned(CalcBestClimbPitch(ac));
  // Never beyond the vertical, however fast the aircraft is.
  PitchTo(ac, static_cast<SLong>(std::clamp<SQuad>(SQuad{climbPitch} * ac.vel_ / climbSpeed,
                                                   -kQuarterTurn, kQuarterTurn)));
  // The bank grows from level to the gentle table's bank as the countdown runs.
  const SLong elapsed = kTime - std::min<SLong>(ac.manoeuvretime, kTime);
  TurnToHdg(ac, GentleBankTable(-HdgError(ac, aim)) * elapsed / kTime);
  TimedEnd(ac);
}

void SimpleTurnToHdgAndPitch(AirStruc& ac) {
  const Aim aim = AimAtTarget(ac);
  if (!aim.target) {
    EndToSelect(ac);
    return;
  }
  if (ac.ai.ManStep == 0) {
    SetThrustPercent(ac, 100);
    ac.SetTimer(2000);
    ac.ai.ManStep = 1;
  }
  PitchTo(ac, aim.pitch);
  // Five times the error reaches the 60 degree limit at about 12 degrees off the target's bearing,
  // and eases the bank out inside that.
  TurnToHdg(ac, std::clamp<SLong>(5 * HdgError(ac, aim), -10923, 10923));
  TimedEnd(ac);
}

void SimpleZoom(AirStruc& ac) {
  constexpr SLong kAboveTarget = 30480;
  if (ac.ai.ManStep == 0) {
    if (BelowSpeedGuard(ac, 0.55)) return;
    SetThrustPercent(ac, 100);
    ac.SetTimer(1500);
    ac.ai.ManStep = 1;
  }
  const Aim aim = AimAtTarget(ac);
  PitchTo(ac, 8192);
  TurnToHdg(ac, aim.target ? std::clamp<SLong>(HdgError(ac, aim), -8192, 8192) : 0);
  const bool high = aim.target && ac.World.Y - ac.ai.unfriendly->World.Y >= kAboveTarget;
  // The zoom ends on time, at about 305 m above the target, or when speed falls below one and a
  // half times the minimum. The countdown stands first so that it is looked at on every call.
  if (ManoeuvreTimeLeft(ac) <= 0 || high || ac.vel_ < 1.5 * routine::Minvel(ac))
    EndToTransition(ac);
}

void SimpleInterceptHigh(AirStruc& ac) {
  InterceptFigure(ac, 1);
}

void SimpleInterceptLow(AirStruc& ac) {
  InterceptFigure(ac, -1);
}

void SimpleGainSpeed(AirStruc& ac) {
  if (ac.ai.ManStep == 0) {
    ThrustFracPercent(ac);
    ac.SetTimer(500);
    ac.ai.ManStep = 1;
  }
  TurnToHdg(ac, 0);
  // The angle 63716 is 1820 short of a full turn, a 10 degree descent; at or below the low height
  // the aircraft gains its speed in level flight.
  PitchTo(ac, ac.World.Y > kLowHeight ? 63716 : 0);
  TimedEnd(ac);
}

void SimpleSteepDive(AirStruc& ac) {
  if (ac.ai.ManStep == 0) {
    SetThrustPercent(ac, 100);
    ac.SetTimer(1000);
    ac.ai.ManStep = 1;
  }
  // Upright or inverted, whichever is nearer.
  TurnToHdg(ac, std::abs(Roll(ac)) > 16383 ? kHalfTurn : 0);
  PitchTo(ac, 52793);
  TimedEnd(ac);
}

void SimpleStallTurn(AirStruc& ac) {
  if (ac.ai.ManStep == 0) {
    if (BelowSpeedGuard(ac, 0.7)) return;
    SetThrustPercent(ac, 0);
    ac.SetTimer(1300);
    ac.ai.ManStep = 1;
  }
  const Aim aim = AimAtTarget(ac);
  const SLong dt = FrameTime();
  switch (ac.ai.ManStep) {
    case 1:
      PitchTo(ac, 10923);
      TurnToHdg(ac, 0);
      // The climb with closed throttle is what bleeds the speed off, and only speed ends this
      // step. The countdown is first looked at in step 3, so it cannot cut the climb or the fall
      // short.
      if (ac.vel_ < 1.5 * routine::Minvel(ac)) {
        ac.ai.desiredroll =
            static_cast<SWord>(routine::BearingLeftOrAhead(ac, aim.hdg) ? -8192 : 8192);
        ac.ai.desiredhdg = static_cast<SWord>(aim.hdg);
        ac.ai.ManStep = 2;
      }
      break;
    case 2: {
      // Direct: the wing drops toward the side, the nose falls through and the heading swings.
      const SLong wanted = Pitch(ac) > 0 ? ac.ai.desiredroll : 0;
      // The roll moves at most 45 degrees in 2 s, while the nose falls 30 degrees a second. The
      // heading swings in proportion to the bank, 90 degrees a second at 45 degrees of bank.
      const SLong step = dt * 8192 / 200;
      const SLong error = AngleDiff(wanted, ac.roll);
      const SLong move = std::clamp<SLong>(error, -step, step);
      ac.roll = ANGLES(ac.roll + move);
      ac.pitch = ANGLES(ac.pitch - dt * 5461 / 100);
      // The pitch was written outright, so its reference is set to match.
      ac.fly.cpitch = ac.pitch;
      ac.hdg = ANGLES(ac.hdg + Roll(ac) * dt * 2 / 100);
      if (Pitch(ac) < -8192) {
        SetThrustPercent(ac, 100);
        ac.ai.ManStep = 3;
      }
      break;
    }
    default:
      PitchTo(ac, aim.pitch);
      RollForHeading(ac, aim.hdg);
      TimedEnd(ac);
      break;
  }
}

void SimpleClimbTurn(AirStruc& ac) {
  if (ac.ai.ManStep == 0) {
    ThrustFracPercent(ac);
    ac.SetTimer(2000);
    ac.ai.ManStep = 1;
  }
  PitchTo(ac, 5461);
  // An existing bank keeps its side; wings level counts as right.
  TurnToHdg(ac, Roll(ac) < 0 ? -8192 : 8192);
  TimedEnd(ac);
}

void SimpleRoll360(AirStruc& ac) {
  constexpr SLong kTime = 1000;
  if (ac.ai.ManStep == 0) ac.ai.ManStep = 1;
  SetThrustPercent(ac, 100);
  if (ac.ai.ManStep == 1) {
    PitchTo(ac, 5461);
    TurnToHdg(ac, 0);
    CancelHeadingTurn(ac);
    const SLong pitch = Pitch(ac);
    if (std::abs(Roll(ac)) <= 908 && pitch >= 4552 && pitch <= 6371) {
      ac.SetTimer(kTime);
      ac.ai.ManStep = 2;
    }
    return;
  }
  // One full roll as the countdown runs from 1000 to 0.
  const SLong left = ManoeuvreTimeLeft(ac);
  // The roll is set from the time left, not added up, so it does not depend on the frame rate:
  // 1000 gives 65536, which is level, 750 a quarter turn to the left, 500 inverted and 0 level
  // again. A countdown run past zero is held at 0.
  ac.roll = ANGLES(static_cast<SLong>(std::max<SLong>(left, 0) * 65.536));
  CancelHeadingTurn(ac);
  if (left <= 0) EndToTransition(ac);
}

void SimpleCollisionAvoidance(AirStruc& ac) {
  constexpr SLong kLeastHeight = 6096;
  if (ac.World.Y < kLeastHeight) {
    EndToTransition(ac);
    return;
  }
  if (ac.ai.ManStep == 0) {
    ThrustFracPercent(ac);
    ac.SetTimer(400);
    ac.ai.ManStep = 1;
  }
  // The escape pitch and heading are only read here, so whatever starts this manoeuvre must have
  // stored them in the ai fields first.
  const SLong escapePitch = ac.ai.desiredpitch;
  PitchTo(ac, escapePitch);
  // The steeper the pitch still to go, the less bank.
  const SLong limit =
      std::max<SLong>(kQuarterTurn - 2 * std::abs(AngleDiff(escapePitch, ac.pitch)), 0);
  TurnToHdg(ac, std::clamp<SLong>(BankTable(AngleDiff(ac.hdg, ac.ai.desiredhdg)), -limit, limit));
  TimedEnd(ac);
}

}  // namespace ai
