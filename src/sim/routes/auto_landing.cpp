// AUTO_LANDING (and AUTO_TRAININGLANDING, which the dispatch turns into it): an aircraft flies to
// its home airfield's circuit, circles it until it is its turn, lowers flaps and gear on the
// approach, lines up with the runway, flares, rolls out, taxis to its parking place, turns in and
// stops its engines. An RAF aircraft then refuels and re-arms and may take off again with its
// group; any other parks for good. The step is bits 0-4 of ai.ManStep.
//
// The airfield points come from AirfieldCircuitPoint: 0 and 2 the two runway reference points,
// 1 a point on the runway line, 3 to 6 taxi points, 7 the taxi end and 8 the parking place.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/math_lib.h"
#include "sim/routes/bombing_helpers.h"
#include "sim/movement/group_walk.h"
#include "sim/transients/later_effects.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "sim/movement/movecode_handlers.h"
#include "sim/movement/movement_primitives.h"
#include "sim/routes/routes.h"
#include "sim/common/sim_shared.h"
#include "sim/routes/takeoff_landing.h"
#include "sim/weapons/weapon_release.h"
#include "world/ai_hooks.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/flight_hooks.h"
#include "world/landscape_hooks.h"
#include "world/player_aircraft.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"
#include "world/waypoint.h"

namespace {

using namespace takeoff_landing;
using sim_shared::kTenDegrees;
using sim_shared::Signed;

enum LandingStep : UByte {
  TO_CIRCUIT = 0,
  CIRCUIT = 1,
  FLAPS = 2,
  GEAR = 3,
  FINAL = 4,
  FLARE = 5,
  ROLL_OUT = 6,
  TAXI_FIRST = 7,
  TAXI_LAST = 10,
  TAXI_END = 11,
  TO_PARKING = 12,
  TURN_IN = 13,
  ENGINE_STOP = 14,
  STOPPED = 15,
  REFUEL = 16,
  READY = 17,
  PARKED = 18,
};

enum Point : SLong {
  RUNWAY_START = 0,
  RUNWAY_LINE = 1,
  RUNWAY_END = 2,
  TAXI_POINT_FIRST = 3,
  TAXI_END_POINT = 7,
  PARKING = 8,
};

// The circuit: its height above the runway and its radius grow with the place in the group
// (height by the flight, radius by the place in the flight); doubled for bombers.
constexpr SLong kCircuitHeight = 30000, kCircuitHeightPerFlight = 750;
constexpr SLong kCircuitRadius = 150000, kCircuitRadiusPerPlace = 1600;
constexpr SLong kHeightBand = 1000;
// Bombers leave the circuit only near the player.
constexpr float kNearPlayerSquared = 200000.0f * 200000.0f;
// The turn onto the approach comes when the runway start lies 27.5 to 32.5 degrees right of
// the runway's heading.
constexpr UWord kTurnInFrom = 5007, kTurnInTo = 5915;
constexpr UWord kFlapsGroup = 3000, kFlapsFighter = 256, kFlapsBomber = 512;
constexpr UWord kGearTime = 256;
// The approach: banked 5 to 90 degrees while it turns; on the runway heading within 1 degree.
constexpr SLong kLeastBank = 909, kMostBank = 16384;
constexpr SLong kLinedUp = 182;
constexpr SLong kSlowDown = -1000;
// The final approach aims 750 above the runway point, at most 15 degrees up or down.
constexpr SLong kFinalAbove = 750;
constexpr SLong kFinalPitch = 2731;
constexpr SLong kFlareMargin = 250;
// The flare: nose up at 10 per centisecond to 10 degrees, sinking at 1 m/s.
constexpr SLong kFlareRate = 10;
constexpr SLong kSink = -10000;
constexpr double kFlareSpeedShare = 0.75;
// The roll-out: 15 seconds from the landing speed down to 10 m/s.
constexpr UWord kRollOut = 1500;
constexpr SLong kRollOutEnd = 100000;
constexpr UByte kEngineFailing = 170;
// Taxiing.
constexpr SLong kTaxiTurn = 61;
constexpr SLong kTaxiSpeed = 50000;
constexpr SLong kTaxiReached = 999;
constexpr SLong kTaxiEndSlowing = 500, kTaxiEndReached = 100, kParkReached = 50;
constexpr SLong kRollOutCut = 9500, kTaxiEndCut = 7500, kParkCut = 2500, kParkGain = 2000;
constexpr SWord kFullRudder = 0x7FFF;
constexpr double kPi = 3.14159265358979323846;
constexpr SLong kFullTurn = 65536;
// The engines stop over 255 cs; an RAF aircraft waits 1 s, waits 60 s for the bowser, refuels
// for 600 s and is ready again after 10 s.
constexpr UWord kEngineStop = 255;
constexpr UWord kBeforeRefuel = 100, kRefuelWait = 6000, kRefuelling = 60000, kReadyCheck = 1000;
constexpr SLong kRafSide = 1;
constexpr SLong kLandingBookkeeping = 1000;
// The patrol point moves on 10 km east and 10 km south each time the group takes off again.
constexpr SLong kPatrolShiftX = 1000000, kPatrolShiftZ = -1000000;

bool IsFighter(const VehicleInit& type) {
  return type.AerobaticClass() > 0;
}

struct Circuit {
  SLong height;
  SLong radius;
};

Circuit CircuitOf(const AirStruc& aircraft, const VehicleInit& type) {
  const SLong f = aircraft.formation;
  Circuit c{(f & 15) * kCircuitHeightPerFlight + kCircuitHeight,
            (f >> 4) * kCircuitRadiusPerPlace + kCircuitRadius};
  if (type.AerobaticClass() == 0) {
    c.height *= 2;
    c.radius *= 2;
  }
  return c;
}

// The runway's heading, from its start to its end point; false without an airfield.
bool RunwayHeading(AirStruc& aircraft, Angles& heading) {
  Coords3D start, end;
  if (!AirfieldCircuitPoint(aircraft, RUNWAY_START, start) ||
      !AirfieldCircuitPoint(aircraft, RUNWAY_END, end)) {
    return false;
  }
  SLong range = 0;
  Angles pitch = ANGLES_0Deg;
  Math_Lib.RangeHdgPitch(end.X - start.X, end.Y - start.Y, end.Z - start.Z, range, heading, pitch);
  return true;
}

// The landscape under the aircraft (not its flight model's cached level).
SLong LandscapeUnder(const AirStruc& aircraft) {
  return GetLandscapeHooks().groundLevelAt(aircraft.World);
}

SLong DeckShunt(const VehicleInit& type) {
  return type.DeckShunt();
}

void SlowBelow(AirStruc& aircraft, SLong speed) {
  if (aircraft.vel_ > speed) aircraft.Accelerate(kSlowDown);
}

void HorizontalVelocity(AirStruc& aircraft) {
  double sh, ch;
  Math_Lib.SinCos(aircraft.hdg, sh, ch);
  aircraft.vel_x = static_cast<SLong>(aircraft.vel_ * sh);
  aircraft.vel_y = 0;
  aircraft.vel_z = static_cast<SLong>(aircraft.vel_ * ch);
}

// Holds the circuit's height: 10 degrees down above it, up below it, level within 1000.
void CircuitPitch(const AirStruc& aircraft, const Coords3D& point, SLong height) {
  const SLong above = aircraft.World.Y - point.Y;
  if (above > height + kHeightBand) {
    Intercept().pitch = ANGLES(-kTenDegrees);
  } else if (above < height - kHeightBand) {
    Intercept().pitch = ANGLES(kTenDegrees);
  } else {
    Intercept().pitch = ANGLES_0Deg;
  }
}

// Flies on as it points, without steering.
void FlyOnUnsteered(AirStruc& aircraft) {
  aircraft.CalcVelXYZ();
  AdvanceAndGroundCheck(aircraft, true);
}

// The approach and the final approach aim at the runway at the airfield's height: the aircraft
// may come down to its wheels on the way there, never below them into the ground (the landing's
// own ground check reaches the model only).
void NotBelowTheGround(AirStruc& aircraft, const VehicleInit& type) {
  const SLong wheels = LandscapeUnder(aircraft) + DeckShunt(type);
  if (aircraft.World.Y >= wheels) return;
  aircraft.World.Y = wheels;
  if (Signed(aircraft.pitch) < 0) aircraft.pitch = ANGLES_0Deg;
  if (aircraft.vel_y < 0) aircraft.vel_y = 0;
}

// Without a home airfield (an aircraft expanded from a group keeps none) the circuit and the
// approach have nothing to aim at: the aircraft levels off and flies on, never into the ground.
// Flown on as it pointed, a descending aircraft would sink through the landscape for good, as
// nothing in the landing's own ground check stops it.
void NoAirfield(AirStruc& aircraft, const VehicleInit& type) {
  aircraft.pitch = ANGLES_0Deg;
  FlyOnUnsteered(aircraft);
  NotBelowTheGround(aircraft, type);
}

bool NearPlayer(const AirStruc& aircraft) {
  const AirStruc* ghost = Persons2::PlayerGhostAC;
  return ghost != nullptr && aircraft.DistanceSquared(ghost->World) < kNearPlayerSquared;
}

void ToCircuit(AirStruc& aircraft, const VehicleInit& type) {
  const Circuit circuit = CircuitOf(aircraft, type);
  Coords3D start;
  if (!AirfieldCircuitPoint(aircraft, RUNWAY_START, start)) {
    NoAirfield(aircraft, type);
    return;
  }
  CircleToPoint(aircraft, start, circuit.radius);
  // Inside twice the radius the aircraft circles (banked for good); there it is in the circuit
  // already and its bank no longer holds it back.
  const bool circling = Intercept().range < 2 * circuit.radius;
  CircuitPitch(aircraft, start, circuit.height);
  SteerToWaypoint(aircraft);
  const bool atSpeed = SpeedToward(aircraft, 2 * type.LandingSpeed());
  FlyOnUnsteered(aircraft);
  if ((IsFighter(type) || NearPlayer(aircraft)) && atSpeed && Intercept().pitch == ANGLES_0Deg &&
      (aircraft.roll == ANGLES_0Deg || circling)) {
    SetStep(aircraft, CIRCUIT);
    NoteEvent("circuit", aircraft);
  }
}

void InCircuit(AirStruc& aircraft, const VehicleInit& type) {
  const Circuit circuit = CircuitOf(aircraft, type);
  Coords3D start;
  Angles runway = ANGLES_0Deg;
  if (!AirfieldCircuitPoint(aircraft, RUNWAY_START, start) || !RunwayHeading(aircraft, runway)) {
    NoAirfield(aircraft, type);
    return;
  }
  CircleToPoint(aircraft, start, circuit.radius);
  const auto off = static_cast<UWord>(Intercept().hdg - runway);
  CircuitPitch(aircraft, start, circuit.height);
  SteerToWaypoint(aircraft);
  SpeedToward(aircraft, 2 * type.LandingSpeed());
  FlyOnUnsteered(aircraft);
  if (off >= kTurnInFrom && off <= kTurnInTo && !GroupHasStep(aircraft, FLAPS)) {
    SetStep(aircraft, FLAPS);
    aircraft.SetTimer(!IsSingle(aircraft) ? kFlapsGroup
                      : IsFighter(type)   ? kFlapsFighter
                                          : kFlapsBomber);
    NoteEvent("approach", aircraft);
  }
}

void FlapsAndGear(AirStruc& aircraft) {
  const FlightHooks& flight = GetFlightHooks();
  const bool players = IsPlayersRecord(aircraft);
  if (Step(aircraft) == FLAPS) {
    const bool ended = ManoeuvreTimeLeft(aircraft) <= 0;
    const SLong countdown = aircraft.manoeuvretime;
    if (MovesFlapByte(aircraft)) {
      if (IsSingle(aircraft)) {
        aircraft_anim::SetByte(aircraft, ANIM_FLAPS,
                               static_cast<UByte>(std::clamp<SLong>(256 - countdown, 0, 255)));
      }
      if (players) flight.lowerFlapsStep(aircraft);
    }
    if (HasRetractableGear(aircraft)) {
      if (IsSingle(aircraft)) {
        AnimByteToward(aircraft, ANIM_GEAR_LEFT, 0, FrameTime());
        AnimByteToward(aircraft, ANIM_GEAR_RIGHT, 0, FrameTime());
      }
      flight.extendGear(aircraft);
    }
    if (ended) {
      SetStep(aircraft, GEAR);
      aircraft.SetTimer(kGearTime);
    }
    return;
  }
  ManoeuvreTimeLeft(aircraft);
  if (IsSingle(aircraft) && HasRetractableGear(aircraft)) {
    const auto down = static_cast<UByte>(std::min<SLong>(aircraft.manoeuvretime, 255));
    aircraft_anim::SetByte(aircraft, ANIM_GEAR_LEFT, down);
    aircraft_anim::SetByte(aircraft, ANIM_GEAR_RIGHT, down);
  }
  if (players) flight.extendGear(aircraft);
}

void Approach(AirStruc& aircraft, const VehicleInit& type) {
  FlapsAndGear(aircraft);
  Coords3D line;
  Angles runway = ANGLES_0Deg;
  if (!AirfieldCircuitPoint(aircraft, RUNWAY_LINE, line) || !RunwayHeading(aircraft, runway)) {
    NoAirfield(aircraft, type);
    return;
  }
  aircraft.CalcRangeHdgPitch(line);
  if (!TurnToHdgIntercept(aircraft)) {
    // Turning, the bank stays between 5 and 90 degrees, into the turn.
    const SLong into = Signed(ANGLES(aircraft.hdg - Intercept().hdg)) >= 0 ? 1 : -1;
    const SLong bank = std::clamp<SLong>(std::abs(Signed(aircraft.roll)), kLeastBank, kMostBank);
    aircraft.roll = ANGLES(into * bank);
  }
  SteerToWaypoint(aircraft);
  SlowBelow(aircraft, type.LandingSpeed());
  FlyOnUnsteered(aircraft);
  NotBelowTheGround(aircraft, type);
  if (std::abs(Signed(ANGLES(aircraft.hdg - runway))) <= kLinedUp) {
    SetStep(aircraft, FINAL);
    NoteEvent("final", aircraft);
  }
}

void Final(AirStruc& aircraft, const VehicleInit& type) {
  SlowBelow(aircraft, type.LandingSpeed());
  Coords3D aim;
  if (!AirfieldCircuitPoint(aircraft, RUNWAY_LINE, aim)) {
    NoAirfield(aircraft, type);
    return;
  }
  aim.Y += kFinalAbove;
  aircraft.CalcRangeHdgPitch(aim);
  const SQuad below = static_cast<SQuad>(aim.Y) - aircraft.World.Y;
  // Over the point itself the slope is all height: the steepest pitch toward it.
  SQuad pitch = Intercept().range > 0 ? below * 0x8000 / Intercept().range
                : below > 0           ? kFinalPitch
                : below < 0           ? -kFinalPitch
                                      : 0;
  pitch = std::clamp<SQuad>(pitch, -kFinalPitch, kFinalPitch);
  aircraft.pitch = ANGLES(static_cast<SLong>(pitch));
  aircraft.CalcVelXYZ();
  if (aircraft.formation != 0) {
    aircraft.fly.rudder =
        static_cast<SWord>(std::clamp<SLong>(-3 * Signed(aircraft.roll), -0x7FFF, 0x7FFF));
  }
  AdvanceAndGroundCheck(aircraft, true);
  NotBelowTheGround(aircraft, type);
  const double height = static_cast<double>(aircraft.World.Y) - aim.Y;
  const double flareAt =
      pitch / 10.0 * aircraft.vel_y / 20000.0 * 11.0 / 10.0 + static_cast<double>(kFlareMargin);
  if (height < flareAt) SetStep(aircraft, FLARE);
}

void Flare(AirStruc& aircraft, const VehicleInit& type) {
  Intercept().pitch = ANGLES(kTenDegrees);
  const SLong pitch = Signed(aircraft.pitch);
  if (pitch < kTenDegrees) {
    aircraft.pitch = ANGLES(std::min(pitch + kFlareRate * FrameTime(), kTenDegrees));
  }
  SlowBelow(aircraft, static_cast<SLong>(kFlareSpeedShare * type.LandingSpeed()));
  aircraft.CalcVelXYZ();
  if (Signed(aircraft.pitch) > 0) aircraft.vel_y = kSink;
  AdvanceAndGroundCheck(aircraft, true);
  const SLong floor = LandscapeUnder(aircraft) + DeckShunt(type);
  if (aircraft.World.Y > floor) return;
  aircraft.World.Y = floor;
  aircraft.vel_y = 0;
  aircraft.roll = ANGLES_0Deg;
  SetStep(aircraft, ROLL_OUT);
  aircraft.SetTimer(kRollOut);
  if (&aircraft == Persons2::PlayerSeenAC) {
    GetAiHooks().setLandingBookkeeping(kLandingBookkeeping);
  }
  NoteEvent("landing", aircraft);
}

// Keeps the aircraft on its wheels: the ground's height plus its deck shunt.
void OnTheGround(AirStruc& aircraft, const VehicleInit& type) {
  aircraft.World.Y = LandscapeUnder(aircraft) + DeckShunt(type);
}

void RollOut(AirStruc& aircraft, const VehicleInit& type) {
  Angles slope = ANGLES_0Deg, bank = ANGLES_0Deg;
  GetLandscapeHooks().groundAttitude(aircraft.World, aircraft.hdg, slope, bank);
  Angles deck = ANGLES_0Deg;
  type.DeckAngle(deck);
  const SLong wanted = Signed(deck) + Signed(slope);
  const SLong pitch = Signed(aircraft.pitch);
  const SLong rate = kFlareRate * FrameTime();
  aircraft.pitch =
      ANGLES(pitch < wanted ? std::min(pitch + rate, wanted) : std::max(pitch - rate, wanted));
  const bool ended = ManoeuvreTimeLeft(aircraft) <= 0;
  const double k = static_cast<double>(aircraft.manoeuvretime) / kRollOut;
  aircraft.vel_ = static_cast<SLong>(type.LandingSpeed() * k + (1.0 - k) * kRollOutEnd);
  if (IsSingle(aircraft) &&
      aircraft_anim::Byte(aircraft, aircraft_anim::ENGINELEFT) < kEngineFailing) {
    SetEngineWords(aircraft, static_cast<SLong>(type.MaxRPM() * k + type.MinRPM() * (1.0 - k)));
  }
  HorizontalVelocity(aircraft);
  AdvanceAndGroundCheck(aircraft, false);
  OnTheGround(aircraft, type);
  if (!ended) return;
  SetStep(aircraft, TO_PARKING);
  if (aircraft.vel_ > kTaxiSpeed) aircraft.vel_ -= kRollOutCut;
  NoteEvent("taxi", aircraft);
}

// Turns the heading toward a heading by at most 61 a step, with the rudder over meanwhile; true
// when the heading is taken.
bool TaxiTurn(AirStruc& aircraft, Angles wanted) {
  const SLong diff = Signed(ANGLES(wanted - aircraft.hdg));
  if (std::abs(diff) <= kTaxiTurn) {
    aircraft.hdg = wanted;
    aircraft.fly.rudder = 0;
    return true;
  }
  aircraft.hdg = ANGLES(aircraft.hdg + (diff > 0 ? kTaxiTurn : -kTaxiTurn));
  aircraft.fly.rudder = diff > 0 ? kFullRudder : static_cast<SWord>(-kFullRudder);
  return false;
}

// Aims at the point at the aircraft's own height and turns toward it; Intercept().range holds the
// range. True when the heading is taken.
bool AimAndTurn(AirStruc& aircraft, const Coords3D& point) {
  aircraft.CalcRangeHdgPitch(Coords3D{point.X, aircraft.World.Y, point.Z});
  return TaxiTurn(aircraft, Intercept().hdg);
}

// While it turns for the point, the taxiing aircraft goes no faster than lets its turn reach the
// point: a point inside its turning circle (2 r sin(bearing) beyond the range) would have it
// circle round the point for ever. r is the circle at the taxi turn of 61 a frame.
void SlowForTheTurn(AirStruc& aircraft, bool aligned, SLong range) {
  if (aligned || aircraft.vel_ <= 0) return;
  const Angles off = ANGLES(Intercept().hdg - aircraft.hdg);
  double sine, cosine;
  Math_Lib.SinCos(off, sine, cosine);
  sine = std::fabs(sine);
  if (sine <= 0) return;
  // Radius (cm) per unit of speed (0.1 mm/s): the step of a frame over the turn of a frame.
  const double radiusPerSpeed =
      FrameTime() / 10000.0 / (kTaxiTurn * 2.0 * kPi / static_cast<double>(kFullTurn));
  const double most = range / (2.0 * sine * radiusPerSpeed);
  if (aircraft.vel_ > most) aircraft.vel_ = static_cast<SLong>(most);
}

void Roll(AirStruc& aircraft, const VehicleInit& type) {
  HorizontalVelocity(aircraft);
  AdvanceAndGroundCheck(aircraft, false);
  OnTheGround(aircraft, type);
}

void Taxi(AirStruc& aircraft, const VehicleInit& type, UByte step) {
  Coords3D point;
  if (!AirfieldCircuitPoint(aircraft, TAXI_POINT_FIRST + (step - TAXI_FIRST), point)) {
    Roll(aircraft, type);
    return;
  }
  const bool aligned = AimAndTurn(aircraft, point);
  const SLong range = Intercept().range;
  SlowForTheTurn(aircraft, aligned, range);
  Roll(aircraft, type);
  if (range <= kTaxiReached) SetStep(aircraft, static_cast<UByte>(step + 1));
}

void TaxiEnd(AirStruc& aircraft, const VehicleInit& type) {
  Coords3D point;
  if (!AirfieldCircuitPoint(aircraft, TAXI_END_POINT, point)) {
    Roll(aircraft, type);
    return;
  }
  const bool aligned = AimAndTurn(aircraft, point);
  const SLong range = Intercept().range;
  if (aircraft.vel_ > kTaxiSpeed) aircraft.vel_ -= kTaxiEndCut;
  if (range < kTaxiEndSlowing) aircraft.vel_ = range * 100;
  SlowForTheTurn(aircraft, aligned, range);
  Roll(aircraft, type);
  if (range < kTaxiEndReached) SetStep(aircraft, TO_PARKING);
}

void ToParking(AirStruc& aircraft, const VehicleInit& type) {
  Coords3D point;
  if (!AirfieldCircuitPoint(aircraft, PARKING, point)) {
    Roll(aircraft, type);
    return;
  }
  const bool aligned = AimAndTurn(aircraft, point);
  const SLong range = Intercept().range;
  if (aircraft.vel_ > kTaxiSpeed) {
    aircraft.vel_ -= kParkCut;
  } else if (aircraft.vel_ < kTaxiSpeed) {
    aircraft.vel_ += kParkGain;
    if (aligned) aircraft.vel_ += kParkGain;
  }
  SlowForTheTurn(aircraft, aligned, range);
  Roll(aircraft, type);
  if (range < kParkReached) SetStep(aircraft, TURN_IN);
}

void TurnIn(AirStruc& aircraft, const VehicleInit& type) {
  aircraft.vel_ = 0;
  Angles runway = ANGLES_0Deg;
  const bool aligned = !RunwayHeading(aircraft, runway) || TaxiTurn(aircraft, runway);
  Roll(aircraft, type);
  if (!aligned) return;
  SetStep(aircraft, ENGINE_STOP);
  aircraft.SetTimer(kEngineStop);
}

void EngineStop(AirStruc& aircraft, const VehicleInit& type) {
  const bool players = IsPlayersRecord(aircraft);
  const bool ended = ManoeuvreTimeLeft(aircraft) <= 0;
  if (IsSingle(aircraft)) {
    SetEngineWords(aircraft, type.MinRPM() * aircraft.manoeuvretime / kEngineStop);
  }
  if (players) GetFlightHooks().stopEngines(aircraft);
  if (!ended) return;
  SetEngineWords(aircraft, 0);
  if (players) GetSoundHooks().stopEngineSounds(&aircraft);
  if (aircraft.Nationality() == kRafSide) {
    SetStep(aircraft, STOPPED);
    aircraft.SetTimer(kBeforeRefuel);
  } else {
    SetStep(aircraft, PARKED);
  }
  NoteEvent("parked", aircraft);
}

void Refuel(AirStruc& aircraft, const VehicleInit& type) {
  if (ManoeuvreTimeLeft(aircraft) > 0) return;
  auto& tanks = aircraft.fly.fuel_content;
  if (tanks[0] < type.FuelTankCap(0) * 1000) {
    for (size_t i = 0; i < tanks.size(); ++i)
      tanks[i] = type.FuelTankCap(static_cast<int>(i)) * 1000;
    aircraft.SetTimer(kRefuelling);
    NoteEvent("refuelled", aircraft);
    return;
  }
  ReloadAircraft(aircraft);
  SetStep(aircraft, READY);
  aircraft.SetTimer(kReadyCheck);
}

item* WaypointTarget(const AirStruc& aircraft) {
  const item* wp = aircraft.waypoint;
  if (wp == nullptr || wp->Status.size != WAYPOINTSIZE) return nullptr;
  item* target = static_cast<const WayPoint*>(wp)->target;
  if (target == nullptr || target == WayPoint::PendingTarget()) return nullptr;
  return target;
}

// The aircraft's waypoint has a target that stands elsewhere than the waypoint itself. A
// waypoint with a target keeps only its offset from it: the place compared is the waypoint's
// place in the world.
bool TargetAwayFromWaypoint(const AirStruc& aircraft) {
  const item* target = WaypointTarget(aircraft);
  if (target == nullptr) return false;
  const Coords3D at = GetWaypointWorldPos(static_cast<WayPoint*>(aircraft.waypoint));
  return target->World.X != at.X || target->World.Z != at.Z;
}

void Ready(AirStruc& aircraft) {
  if (IsPlayersRecord(aircraft)) GetSoundHooks().resetSoundState();
  if ((aircraft.formation & 0xF0) != 0 || ManoeuvreTimeLeft(aircraft) > 0) return;
  bool allReady = true;
  group_walk::ForEachMember(aircraft, [&](AirStruc& m, SLong) {
    allReady = m.MoveCode() == AUTO_LANDING && Step(m) == READY;
    return allReady;
  });
  if (!allReady) {
    aircraft.SetTimer(kReadyCheck);
    return;
  }
  // The patrol point moves on: the waypoint's place beside its target, not the target itself
  // (often the group's own airfield, which stays where it stands). Members sharing a waypoint
  // move it once.
  std::vector<WayPoint*> moved;
  const AiHooks& ai = GetAiHooks();
  group_walk::ForEachMember(aircraft, [&](AirStruc& m, SLong) {
    if (ai.isBadlyDamaged(&m) || !TargetAwayFromWaypoint(m)) return true;
    m.SetMoveCode(AUTO_TAKEOFF);
    SetStep(m, 0);
    auto* wp = static_cast<WayPoint*>(m.waypoint);
    if (std::find(moved.begin(), moved.end(), wp) == moved.end()) {
      wp->World.X += kPatrolShiftX;
      wp->World.Z += kPatrolShiftZ;
      moved.push_back(wp);
    }
    return true;
  });
}

}  // namespace

void AutoLanding(MobileItem& item, World&) {
  if (item.Status.size != AIRSTRUCSIZE) return;
  auto& aircraft = static_cast<AirStruc&>(item);
  const VehicleInit* type = aircraft.classtype;
  if (type == nullptr) return;
  const UByte step = Step(aircraft);
  switch (step) {
    case TO_CIRCUIT:
      ToCircuit(aircraft, *type);
      break;
    case CIRCUIT:
      InCircuit(aircraft, *type);
      break;
    case FLAPS:
    case GEAR:
      Approach(aircraft, *type);
      break;
    case FINAL:
      Final(aircraft, *type);
      break;
    case FLARE:
      Flare(aircraft, *type);
      break;
    case ROLL_OUT:
      RollOut(aircraft, *type);
      break;
    case TAXI_END:
      TaxiEnd(aircraft, *type);
      break;
    case TO_PARKING:
      ToParking(aircraft, *type);
      break;
    case TURN_IN:
      TurnIn(aircraft, *type);
      break;
    case ENGINE_STOP:
      EngineStop(aircraft, *type);
      Roll(aircraft, *type);
      break;
    case STOPPED:
      if (ManoeuvreTimeLeft(aircraft) <= 0) {
        SetStep(aircraft, REFUEL);
        aircraft.SetTimer(kRefuelWait);
      }
      Roll(aircraft, *type);
      break;
    case REFUEL:
      Refuel(aircraft, *type);
      Roll(aircraft, *type);
      break;
    case READY:
      Ready(aircraft);
      Roll(aircraft, *type);
      break;
    default:
      if (step >= TAXI_FIRST && step <= TAXI_LAST) {
        Taxi(aircraft, *type, step);
      } else {
        // Parked for good.
        Roll(aircraft, *type);
      }
      break;
  }
  AutoThrottle(aircraft, true);
}
