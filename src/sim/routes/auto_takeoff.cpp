// AUTO_TAKEOFF (and AUTO_TRAININGTAKEOFF, which the dispatch turns into it): an aircraft standing
// on its airfield starts its engines with the rest of its flight, rolls half a second after the
// one before it, lifts off, climbs out with its gear coming up and joins its leader or its route;
// then it flies on by AUTO_FOLLOWWP. The step is bits 0-4 of ai.ManStep.
//
//   0 start: engines run up, the tower's radio calls
//   1 engines warming (the countdown), then the engine-start effect
//   2 waiting for its place in the group (50 cs a place)
//   3 take-off run: tail up, up to 1.25 x the landing speed
//   4 lift-off: nose up to the deck angle, climbing away
//   5 climb-out: gear and flaps up
//   6 join up: formation on the leader, or the route at a limited speed

#include <algorithm>

#include "core/math_lib.h"
#include "sim/movement/formation_keeping.h"
#include "sim/movement/group_walk.h"
#include "sim/transients/later_effects.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "sim/movement/movecode_handlers.h"
#include "sim/movement/movement_primitives.h"
#include "sim/routes/takeoff_landing.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/flight_hooks.h"
#include "world/flight_model_record.h"
#include "world/landscape_hooks.h"
#include "world/player_aircraft.h"
#include "world/vehicle_types.h"

namespace {

using namespace takeoff_landing;

// Game options: a longer engine warm-up, the wind calls of the tower and their gusty form.
constexpr int kOptionLongWarmUp = 2;
constexpr int kOptionWindCalls = 5;
constexpr int kOptionGustCalls = 6;
constexpr UWord kWarmUp = 1000;
constexpr UWord kLongWarmUp = 3000;
// Over the last 2 seconds of the warm-up the engines run up to full speed.
constexpr SLong kRunUp = 200;
// Aircraft of a group roll half a second apart.
constexpr SLong kRollInterval = 50;
// The tower's calls to a flight leader about to start.
constexpr SLong kRadioStart = 66842, kRadioStartPriority = 105;
constexpr SLong kRadioWindGusty = 66849, kRadioWind = 66847, kRadioWindPriority = 106;
constexpr SLong kRadioRunway = 66843, kRadioRunwayPriority = 105;
constexpr SLong kRadioClearGusty = 66850, kRadioClear = 66848, kRadioClearPriority = 107;
constexpr SLong kRadioCleared = 66851, kRadioClearedPriority = 1804;
constexpr SLong kRadioDeparted = 262821, kRadioDepartedPriority = 102;
// The take-off run ends at 1.25 x the landing speed; the tail comes up between half and three
// quarters of it.
constexpr double kLiftOffShare = 1.25;
constexpr double kTailUpFrom = 0.5, kTailUpTo = 0.75;
// Rotation: the pitch grows by 0.0025 x the deck angle per centisecond.
constexpr double kRotateRate = 0.0025;
// Climb-out: the pitch moves 18 per centisecond; it lasts 10 seconds.
constexpr SLong kClimbPitchRate = 18;
constexpr UWord kClimbOut = 1000;
// Joining up lasts 60 seconds, banked 30 degrees at most, at 0.9 x the best climbing speed on the
// route.
constexpr UWord kJoinUp = 6000;
constexpr SLong kJoinUpBank = 5461;
constexpr double kJoinUpSpeedShare = 0.9;

enum TakeOffStep : UByte {
  START = 0,
  WARM_UP = 1,
  WAIT_PLACE = 2,
  TAKE_OFF_RUN = 3,
  LIFT_OFF = 4,
  CLIMB_OUT = 5,
  JOIN_UP = 6,
};

SLong DeckAngleOf(const VehicleInit& type) {
  Angles deck = ANGLES_0Deg;
  type.DeckAngle(deck);
  return AngleSigned(deck);
}

bool Expired(AirStruc& aircraft) {
  return ManoeuvreTimeLeft(aircraft) <= 0;
}

void StartCalls(AirStruc& aircraft) {
  const CampaignHooks& options = GetCampaignHooks();
  item* home = aircraft.ai.homebase;
  takeoff_landing::Radio(aircraft, kRadioStart, kRadioStartPriority, home, nullptr);
  if (options.optionBit(kOptionWindCalls)) {
    const bool gusty = options.optionBit(kOptionGustCalls);
    takeoff_landing::Radio(aircraft, gusty ? kRadioWindGusty : kRadioWind, kRadioWindPriority, home,
                           nullptr);
    takeoff_landing::Radio(aircraft, kRadioRunway, kRadioRunwayPriority, home, nullptr);
    takeoff_landing::Radio(aircraft, gusty ? kRadioClearGusty : kRadioClear, kRadioClearPriority,
                           home, nullptr);
  } else {
    takeoff_landing::Radio(aircraft, kRadioCleared, kRadioClearedPriority, home, nullptr);
  }
}

// The aircraft's place in its group, counted from the group's first aircraft.
SLong PlaceInGroup(AirStruc& aircraft) {
  SLong found = 0;
  group_walk::ForEachMember(aircraft, [&](AirStruc& m, SLong place) {
    if (&m != &aircraft) return true;
    found = place;
    return false;
  });
  return found;
}

// Steps 0 and 1: the countdown of the warm-up runs the engines up; at its end they start.
void WarmUp(AirStruc& aircraft, const VehicleInit& type) {
  const SLong left = std::max<SLong>(ManoeuvreTimeLeft(aircraft), 0);
  if (left < kRunUp) {
    const SLong runUp = type.MaxRPM() * (kRunUp - left) / kRunUp;
    if (aircraft.fly.enginespeed < runUp) SetEngineWords(aircraft, runUp);
  }
  if (left > 0) return;
  SetStep(aircraft, WAIT_PLACE);
  LaunchEngineStartEffect(aircraft);
  NoteEvent("engines", aircraft);
  if (IsSingle(aircraft)) {
    aircraft.SetTimer(static_cast<UWord>(kRollInterval * PlaceInGroup(aircraft)));
  }
}

void GroundVelocity(AirStruc& aircraft) {
  double sh, ch;
  Math_Lib.SinCos(aircraft.hdg, sh, ch);
  aircraft.vel_x = static_cast<SLong>(aircraft.vel_ * sh);
  aircraft.vel_y = 0;
  aircraft.vel_z = static_cast<SLong>(aircraft.vel_ * ch);
}

void TakeOffRun(AirStruc& aircraft, const VehicleInit& type) {
  const SLong target = static_cast<SLong>(kLiftOffShare * type.LandingSpeed());
  aircraft.Accelerate(aircraft.CalcClimbRate(target));
  // A type without a landing speed has no run to make: it lifts off at once.
  const double r = target > 0 ? static_cast<double>(aircraft.vel_) / target : 1.0;
  if (r > kTailUpFrom && r < kTailUpTo) {
    aircraft.pitch = ANGLES(static_cast<SLong>((kTailUpTo - r) * 4 * DeckAngleOf(type)));
  }
  GroundVelocity(aircraft);
  AdvanceAndGroundCheck(aircraft, false);
  if (r >= 1.0) {
    SetStep(aircraft, LIFT_OFF);
    NoteEvent("take-off", aircraft);
  }
}

void LiftOff(AirStruc& aircraft, const VehicleInit& type) {
  SpeedToWaypoint(aircraft);
  const SLong deck = DeckAngleOf(type);
  SLong pitch = AngleSigned(aircraft.pitch);
  pitch += static_cast<SLong>(FrameTime() * deck * kRotateRate);
  aircraft.pitch = ANGLES(pitch);
  // The climb blends in over the second half of the rotation; a type without a deck angle has
  // nothing to rotate through and climbs away at once (at its deck angle of 0).
  const double t = deck > 0 ? std::max(0.0, 2.0 * pitch / deck - 1.0) : 1.0;
  double sc, cc, sh, ch;
  Math_Lib.SinCos(ANGLES(static_cast<SLong>(deck * t)), sc, cc);
  Math_Lib.SinCos(aircraft.hdg, sh, ch);
  SLong wx = 0, wy = 0, wz = 0;
  GetLandscapeHooks().getWindAtAlt(aircraft.World.Y, wx, wy, wz);
  const double horizontal = aircraft.vel_ * cc;
  aircraft.vel_x = static_cast<SLong>(horizontal * sh + wx * t);
  aircraft.vel_y = static_cast<SLong>(aircraft.vel_ * sc + wy * t);
  aircraft.vel_z = static_cast<SLong>(horizontal * ch + wz * t);
  AdvanceAndGroundCheck(aircraft, false);
  if (pitch > deck || deck <= 0) {
    SetStep(aircraft, CLIMB_OUT);
    aircraft.SetTimer(kClimbOut);
    NoteEvent("climb-out", aircraft);
  }
}

void GearAndFlapsUp(AirStruc& aircraft) {
  const SLong ft = FrameTime();
  const bool players = IsPlayersRecord(aircraft);
  if (HasRetractableGear(aircraft)) {
    if (IsSingle(aircraft)) {
      // The two legs come up at different rates, which leg is faster by the place in the flight.
      const bool leftFaster = (aircraft.formation & 0x10) != 0;
      AnimByteToward(aircraft, ANIM_GEAR_LEFT, 255, leftFaster ? ft : ft / 2);
      AnimByteToward(aircraft, ANIM_GEAR_RIGHT, 255, leftFaster ? ft / 2 : ft);
    }
    if (&aircraft == Persons2::PlayerGhostAC ||
        (&aircraft == Manual_Pilot.ControlledAC2 && Manual_Pilot.controlmode == 0)) {
      GetFlightHooks().retractGear(aircraft);
    }
  }
  if (MovesFlapByte(aircraft)) {
    if (IsSingle(aircraft)) AnimByteToward(aircraft, ANIM_FLAPS, 0, ft);
    if (players) GetFlightHooks().flapsUp(aircraft);
  }
}

void ClimbOut(AirStruc& aircraft, const VehicleInit& type) {
  const SLong minvel = type.Minvel();
  const SLong span = aircraft.BestClimbSpeed() - minvel;
  // A type whose best climbing speed is not above its stalling speed climbs at its best pitch.
  const double s = span > 0 ? static_cast<double>(aircraft.vel_ - minvel) / span : 1.0;
  const SLong wanted = static_cast<SLong>(AngleSigned(CalcBestClimbPitch(aircraft)) * s);
  const SLong pitch = AngleSigned(aircraft.pitch);
  const SLong rate = kClimbPitchRate * FrameTime();
  aircraft.pitch =
      ANGLES(pitch < wanted ? std::min(pitch + rate, wanted) : std::max(pitch - rate, wanted));
  SpeedToWaypoint(aircraft);
  aircraft.CalcVelXYZ();
  AdvanceAndGroundCheck(aircraft, true);
  GearAndFlapsUp(aircraft);
  if (!Expired(aircraft)) return;
  SetStep(aircraft, JOIN_UP);
  aircraft.SetTimer(kJoinUp);
  if (aircraft.formation == 0 && aircraft.ai.unfriendly != nullptr) {
    takeoff_landing::Radio(aircraft, kRadioDeparted, kRadioDepartedPriority, nullptr,
                           aircraft.ai.unfriendly);
  }
  aircraft.fly.aileron = aircraft.fly.elevator = aircraft.fly.rudder = 0;
  if (Model* model = aircraft.fly.pModel) model->Aileron = model->Elevator = model->Rudder = 0;
  if (IsSingle(aircraft)) {
    aircraft_anim::SetByte(aircraft, ANIM_FLAPS, 0);
    aircraft_anim::SetByte(aircraft, ANIM_GEAR_LEFT, 255);
    aircraft_anim::SetByte(aircraft, ANIM_GEAR_RIGHT, 255);
  }
  NoteEvent("join-up", aircraft);
}

// Whom the aircraft keeps formation on while it joins up: its leader, or, leading a later flight
// of the group, the flight it follows.
AirStruc* JoinUpReference(AirStruc& aircraft) {
  FormationItem* ref = aircraft.leader;
  if (ref == nullptr && aircraft.formation != 0) ref = aircraft.fly.leadflight;
  if (ref == nullptr || ref->Status.size != AIRSTRUCSIZE || ref == &aircraft) return nullptr;
  return static_cast<AirStruc*>(ref);
}

void JoinUp(AirStruc& aircraft, const VehicleInit& type, World& world) {
  // The join-up's countdown is held aside while the formation or route step runs: those keep
  // countdowns of their own in the same field, which here always find it run out (they steer
  // every frame) and whatever they set is dropped.
  const UWord countdown = aircraft.manoeuvretime;
  aircraft.manoeuvretime = 0;
  if (AirStruc* ref = JoinUpReference(aircraft)) {
    FormationKeep(aircraft, *ref);
  } else {
    AutoFollowWp(aircraft, world);
    const auto limit = static_cast<SLong>(kJoinUpSpeedShare * type.BestClimbVel());
    aircraft.vel_ = std::min(aircraft.vel_, limit);
  }
  aircraft.roll = ANGLES(std::clamp<SLong>(AngleSigned(aircraft.roll), -kJoinUpBank, kJoinUpBank));
  // The route may have ended the take-off already (a waypoint's action gave another movecode).
  if (aircraft.MoveCode() != AUTO_TAKEOFF) return;
  aircraft.manoeuvretime = countdown;
  if (!Expired(aircraft)) return;
  aircraft.SetMoveCode(AUTO_FOLLOWWP);
  aircraft.formationword &= static_cast<UWord>(~FORMATION_REACHED_BITS);
  SetStep(aircraft, START);
  aircraft.SetTimer(0);
  NoteEvent("on-route", aircraft);
}

}  // namespace

void AutoTakeOff(MobileItem& item, World& world) {
  if (item.Status.size != AIRSTRUCSIZE) return;
  auto& aircraft = static_cast<AirStruc&>(item);
  const VehicleInit* type = aircraft.classtype;
  if (type == nullptr) return;
  switch (Step(aircraft)) {
    case START:
      aircraft.vel_ = aircraft.vel_x = aircraft.vel_y = aircraft.vel_z = 0;
      if (type->AerobaticClass() == 0) SetEngineWords(aircraft, type->MaxRPM() / 2);
      aircraft.SetTimer(GetCampaignHooks().optionBit(kOptionLongWarmUp) ? kLongWarmUp : kWarmUp);
      SetStep(aircraft, WARM_UP);
      if (aircraft.formation == 0) StartCalls(aircraft);
      WarmUp(aircraft, *type);
      AdvanceAndGroundCheck(aircraft, false);
      break;
    case WARM_UP:
      WarmUp(aircraft, *type);
      AdvanceAndGroundCheck(aircraft, false);
      break;
    case WAIT_PLACE:
      if (Expired(aircraft)) {
        SetStep(aircraft, TAKE_OFF_RUN);
        NoteEvent("rolling", aircraft);
      }
      AdvanceAndGroundCheck(aircraft, false);
      break;
    case TAKE_OFF_RUN:
      TakeOffRun(aircraft, *type);
      break;
    case LIFT_OFF:
      LiftOff(aircraft, *type);
      break;
    case CLIMB_OUT:
      ClimbOut(aircraft, *type);
      break;
    case JOIN_UP:
      // The formation and route steps end with their own advance and throttle.
      JoinUp(aircraft, *type, world);
      return;
    default:
      // A step that take-off does not know starts it again.
      SetStep(aircraft, START);
      break;
  }
  AutoThrottle(aircraft, true);
}
