/*
 * Watches aircraft that fly a route and decides when they move on, keep station or turn for home.
 * RouteCheck picks its check by movecode: a route follower either measures itself against its
 * formation reference or, with no usable one, tests its own arrival and advances the waypoint.
 * Take-off hands over to route flying once the aircraft has climbed, and a leader at the start of
 * a bomb run holds its whole formation at the run-in step. The fuel test, the going-home call and
 * the break-off are separate entry points that share the aircraft's home base, lead flight and
 * target links.
 */
#include "sim/routes/route_check.h"

#include <cmath>

#include "core/tlx_values.h"
#include "sim/movement/formation_keeping.h"
#include "sim/movement/manoeuvre_step.h"
#include "sim/movement/move_item.h"
#include "sim/movement/movecode.h"
#include "sim/routes/routes.h"
#include "sim/common/sim_item_helpers.h"
#include "sim/common/sim_shared.h"
#include "world/ai_hooks.h"
#include "world/aircraft_helpers.h"
#include "world/flight_model_record.h"
#include "world/frontend_hooks.h"
#include "world/item_air_struc.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"
#include "world/waypoint.h"
#include "world/manoeuvre.h"

namespace {

using manoeuvre_step::SetStep;
using sim_items::AerobaticFactor;
using sim_items::AsAircraft;
using sim_items::Radio;
using sim_shared::kMaxFlightChain;
using sim_shared::kSameRouteSquared;

constexpr UWord kReachedClose = 0x0004;
// Beyond this from its slot an aircraft straggles.
constexpr SLong kInSlot = 9999;
constexpr double kStragglerStep = 50000.0;
constexpr SLong kRadioStragglerNear = 197240;
constexpr SLong kRadioStragglerBehind = 262780;
constexpr SLong kRadioStragglerFar = 66177;
constexpr SLong kRadioStragglerLost = 721538;
constexpr SLong kRadioStragglerPriority = 576;
constexpr SLong kRadioTooClose = 197262;
// The square of 1500 cm, so the call is for aircraft within 15 m of each other.
constexpr float kTooCloseSquared = 2250000.0f;
// Arrival without a range of its own.
constexpr SLong kArrivalWithLead = 1000000;
constexpr double kLastWaypointReach = 100000.0;
// Applied to squared lengths, so it means about 0.22 of the leg: on a 10 km leg, arrival counts
// within some 2.2 km.
constexpr double kLegShare = 0.05;
// Climbed out: 100 ft above the base.
constexpr SLong kClimbedOut = 3048;
// The way home: a tenth more than the straight flight at cruising speed.
constexpr double kHomeMargin = 11000.0;
constexpr SLong kRadioGoingHome = 66235;
constexpr SLong kRadioGoingHomePriority = 52;
constexpr SLong kRadioBreakingOff = 66228;
constexpr SLong kRadioBreakingOffPriority = 22;
// The side whose stay a mission's time limit bounds: the Luftwaffe, as the setting names it (the
// side number 3 that was written for it names no side here, and the setting did nothing).
constexpr UByte kTimeLimitedSide = 2;
constexpr double kCentisecondsPerMinute = 6000.0;

// The formation reference that flies the same route: same waypoint and movecode, near.
AirStruc* ReferenceOnRoute(AirStruc& aircraft) {
  // Any failed test here sends the caller to the arrival test, so a wingman that is far off or on
  // another waypoint navigates for itself.
  AirStruc* ref = AsAircraft(GetTargetOrLeader(aircraft));
  if (ref == nullptr || ref == &aircraft || ref->waypoint != aircraft.waypoint ||
      ref->MoveCode() != aircraft.MoveCode()) {
    return nullptr;
  }
  if (aircraft.DistanceSquared(ref->World) >= kSameRouteSquared) return nullptr;
  return ref;
}

// With the step taken as sqrt(range / 50000), step 2 starts at 2 km, step 4 at 8 km and step 8 at
// 32 km.
SLong StragglerCall(SLong step) {
  if (step <= 1) return kRadioStragglerNear;
  if (step <= 3) return kRadioStragglerBehind;
  if (step <= 7) return kRadioStragglerFar;
  return kRadioStragglerLost;
}

// Judges the aircraft by its distance from its own slot, not from the reference, and records the
// result in the formation words of both.
void KeepingStation(AirStruc& aircraft, AirStruc& ref) {
  const Coords3D slot = FormationSlotAt(aircraft, &ref);
  const SLong range = aircraft.Distance(slot);
  if (range > kInSlot) {
    aircraft.formationword &= static_cast<UWord>(~FORMATION_REACHED_BITS);
    // The straggling is also marked on the reference and its lead flight, through bit 0 of their
    // formation words.
    ref.formationword |= 1;
    if (ref.fly.leadflight != nullptr) ref.fly.leadflight->formationword |= 1;
    // The square root widens the bands with distance: 450000 cm gives step 3, while 10000 cm gives
    // step 0.
    const SLong step = static_cast<SLong>(std::sqrt(range / kStragglerStep));
    const SLong stored = aircraft.ai.stragglerstep;
    // Only a growing gap is reported, and a stored step of 0 keeps the first rise silent. Going
    // from 2 to 3 calls; staying at 3 or closing up does not.
    if (stored != 0 && stored < step && TLX_Values.Permit_Annoying_Radio_chatter) {
      Radio(StragglerCall(step), kRadioStragglerPriority, &ref, nullptr, &aircraft);
    }
    aircraft.ai.stragglerstep = step;
  } else {
    aircraft.formationword =
        static_cast<UWord>((aircraft.formationword & ~FORMATION_REACHED_BITS) | kReachedClose);
  }
  const Model* model = ref.fly.pModel;
  // Looking only when the low byte of the step count is zero keeps the call from repeating at
  // every check while the two stay close.
  if (model != nullptr && (model->StepCount & 0xff) == 0 &&
      aircraft.DistanceSquared(ref.World) < kTooCloseSquared) {
    Radio(kRadioTooClose, kRadioStragglerPriority, &ref, nullptr, &aircraft);
  }
}

double SquaredBetween(const Coords3D& a, const Coords3D& b) {
  return world::SquareSum(static_cast<double>(b.X) - a.X, static_cast<double>(b.Y) - a.Y,
                          static_cast<double>(b.Z) - a.Z);
}

// With a lead flight on the same waypoint a wide fixed range applies; otherwise the waypoint's own
// range, then a fixed reach at the last waypoint, then a share of the leg to the next one.
bool ArrivedAlone(AirStruc& aircraft) {
  WayPoint* wp = static_cast<WayPoint*>(aircraft.waypoint);
  if (wp == nullptr) return false;
  const AirStruc* lead = aircraft.fly.leadflight;
  if (lead != nullptr && lead->waypoint == wp) {
    const Coords3D desired = GetWaypointWorldPos(wp);
    return aircraft.Distance(desired) < WaypointRange + kArrivalWithLead;
  }
  Coords3D here = GetWaypointWorldPos(wp);
  // Taking the aircraft's own height makes the distance horizontal, so flying high or low over the
  // waypoint doesn't prevent arrival.
  here.Y = aircraft.World.Y;
  const double squared = aircraft.DistanceSquared(here);
  // The product is formed in double, because the square of a range in centimetres can overflow a
  // 32-bit integer.
  if (wp->wprange != 0) return squared < static_cast<double>(wp->wprange) * wp->wprange;
  WayPoint* next = FindUIDBandNode(wp, aircraft);
  if (next == nullptr) return squared < kLastWaypointReach * kLastWaypointReach;
  Coords3D there = GetWaypointWorldPos(next);
  there.Y = aircraft.World.Y;
  const double leg = SquaredBetween(here, there);
  // The second condition wants the aircraft nearer to the next waypoint than this one is, so it
  // must have come round to the onward side before it turns.
  return squared < kLegShare * leg && aircraft.DistanceSquared(there) < leg;
}

void FollowWpCheck(AirStruc& aircraft) {
  if (AirStruc* ref = ReferenceOnRoute(aircraft)) {
    KeepingStation(aircraft, *ref);
    return;
  }
  if (ArrivedAlone(aircraft)) NextWaypointAndAct(aircraft);
}

// Acts only for the aircraft at the head of everything, and only in steps 0 and 1. Once it is past
// them, the members' steps and timers are left to run.
void BombCheck(AirStruc& aircraft) {
  const UByte step = aircraft.ai.ManStep & 0x1f;
  if (aircraft.formation != 0 || aircraft.fly.leadflight != nullptr || step > 1) return;
  AirStruc* flight = &aircraft;
  // Both walks are capped, so a link that loops back can't hang the simulation. The outer one goes
  // through flights, the inner one through the followers in each.
  for (int f = 0; flight != nullptr && f < kMaxFlightChain; ++f, flight = flight->fly.nextflight) {
    FormationItem* member = flight;
    for (int m = 0; member != nullptr && m < kMaxFlightChain; ++m, member = member->follower) {
      AirStruc* ac = AsAircraft(member);
      if (ac == nullptr) continue;
      SetStep(*ac, 1);
      ac->SetTimer(0);
      ac->formationword &= static_cast<UWord>(~FORMATION_REACHED_BITS);
    }
  }
}

}  // namespace

// Dead aircraft are skipped, and movecodes not listed here are left unchanged.
void RouteCheck(AirStruc& aircraft) {
  if (aircraft.Status.deaded != 0) return;
  switch (aircraft.MoveCode()) {
    case AUTO_FOLLOWWP:
      FollowWpCheck(aircraft);
      break;
    case AUTO_TAKEOFF:
    case AUTO_TRAININGTAKEOFF: {
      const item* base = aircraft.ai.homebase;
      if (base != nullptr && aircraft.World.Y > base->World.Y + kClimbedOut) {
        aircraft.SetMoveCode(AUTO_FOLLOWWP);
      }
      break;
    }
    case AUTO_BOMB:
      BombCheck(aircraft);
      break;
    default:
      break;
  }
}

// Compares the fuel in all tanks with the burn for the way home plus the reserve, which is a time
// in centiseconds. Without a home base, or for aerobatic class 0 such as the horizontal bombers,
// the answer is always no.
bool FuelLowForRoute(AirStruc& aircraft, SLong reserve) {
  const item* base = aircraft.ai.homebase;
  const VehicleInit* type = aircraft.classtype;
  if (base == nullptr || type == nullptr || type->AerobaticClass() <= 0) return false;
  // A type without a cruising speed is judged at its top speed; without either, not at all.
  SLong cruise = type->Cruisevel();
  if (cruise <= 0) cruise = type->Maxvel();
  if (cruise <= 0) return false;
  double sum = 0;
  for (SLong tank : aircraft.fly.fuel_content) sum += tank;
  // Outside a campaign a mission may limit how long the Luftwaffe stays: the fuel it may burn in
  // that time, from what it held at the first look.
  const SLong minutes = TLX_Values.Time_In_IA_Missions_Until_LUF_Returns_Home;
  Model* model = aircraft.fly.pModel;
  // When the time limit applies it replaces the distance test altogether, so neither the way home
  // nor the reserve counts.
  if (aircraft.Nationality() == kTimeLimitedSide && minutes > 0 && model != nullptr &&
      IsPlayerAC(&aircraft) == nullptr && !IsCampaignMode(GetFrontendHooks().gameMode())) {
    // A negative value means no reading yet; the first look stores the present fuel, and later
    // looks measure the burn from it.
    if (model->FuelAtTimeLimitStart < 0) model->FuelAtTimeLimitStart = static_cast<SLong>(sum);
    return sum < model->FuelAtTimeLimitStart -
                     static_cast<double>(type->FuelAboff()) * minutes * kCentisecondsPerMinute;
  }
  const double home = aircraft.Distance(base->World);
  // Centimetres over 0.1 mm/s need a factor of 10000 to give centiseconds, and 11000 adds the
  // margin. For 100 km at 100 m/s that is 110000, or 1100 s instead of 1000 s.
  const double need =
      static_cast<double>(type->FuelAboff()) * (home * kHomeMargin / cruise + reserve);
  return sum < need;
}

void GoHomeCall(AirStruc& aircraft) {
  if (aircraft.formation > 15) return;
  item* to = const_cast<AirStruc*>(FindGroupLeader(aircraft));
  // A group leader would otherwise be calling itself, so it addresses its buddy.
  if (to == &aircraft) to = GetAiHooks().findBuddy(&aircraft);
  Radio(kRadioGoingHome, kRadioGoingHomePriority, &aircraft, nullptr, to);
}

// Cuts the ties that would hold the aircraft back: first to a lead flight of aerobatic factor 0,
// then, in combat, to its opponent.
void BreakOffForHome(AirStruc& aircraft) {
  const AiHooks& ai = GetAiHooks();
  item* buddy = ai.playerInSquadron(&aircraft);
  if (buddy == nullptr) buddy = ai.findBuddy(&aircraft);
  AirStruc* lead = aircraft.fly.leadflight;
  if (lead != nullptr && AerobaticFactor(*lead) == 0) {
    aircraft.fly.leadflight = nullptr;
    Radio(kRadioBreakingOff, kRadioBreakingOffPriority, &aircraft, nullptr, buddy);
  }
  if (aircraft.MoveCode() == AUTO_COMBAT) {
    // With numinsag at zero the aircraft stays in combat and keeps its target.
    if (aircraft.fly.numinsag == 0) return;
    aircraft.SetMoveCode(AUTO_FOLLOWWP);
    aircraft.ai.manoeuvre = MANOEUVRE_SCREWYOUGUYSIMGOINGHOME;
    if (AirStruc* target = AsAircraft(aircraft.ai.unfriendly)) {
      // The target's back link is cleared only if it names this aircraft, since another may have
      // taken over as attacker. This has to come before unfriendly is cleared, as the target is
      // found through it.
      if (target->ai.attacker == &aircraft) target->ai.attacker = nullptr;
    }
    aircraft.ai.unfriendly = nullptr;
    return;
  }
  const AirStruc* target = AsAircraft(aircraft.ai.unfriendly);
  if (target != nullptr && AerobaticFactor(*target) == 0) {
    Radio(kRadioBreakingOff, kRadioBreakingOffPriority, &aircraft, nullptr, buddy);
  }
}
