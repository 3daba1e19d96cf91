// Ground vehicles and the people of the airfields: GROUND_CORNERTURN (a column vehicle turning
// its corner), GROUND_HALTTRUCK (braking to a stop and parking), GROUND_EMERGENCY (fire engines
// and ambulances driving their route), GROUND_BLOKE (a man walking his route or in a file behind
// his leader), GROUND_BLOKEFREAK (a man running, people_movers.h) and GROUND_TOGLOBREF (waiting for
// the battlefield's events to give a movecode). Straight driving is in ground_taxi.cpp.

#include <cstdlib>

#include "core/math_lib.h"
#include "sim/ground/ground_movement.h"
#include "sim/movement/movecode.h"
#include "sim/movement/movecode_handlers.h"
#include "sim/transients/people_movers.h"
#include "sim/routes/routes.h"
#include "sim/host/world_tick.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/global_vars.h"
#include "world/ground_item.h"
#include "world/item.h"
#include "world/landscape_hooks.h"
#include "world/vehicle_types.h"
#include "world/waypoint.h"

namespace {

// A halting truck brakes by 5 cm/s every centisecond.
constexpr SLong kBrakingPerCentisecond = 500;
// A walking man's sequence.
constexpr SLong kSequenceWalk = 2;
// A walking man stops for a while with chance 1/256 a frame, for 5 to 10 seconds.
constexpr SLong kPauseChance = 256;
constexpr SLong kShortestPause = 500;
constexpr SLong kPauseSpread = 500;
// The ground under a man is looked up every other frame (bit 2 of the clock, the frame being
// 4 centiseconds).
constexpr SLong kGroundCheckBit = 4;

bool InColumn(const FormationItem& it) {
  return it.leader != nullptr && it.leader->waypoint == it.waypoint;
}

// A vehicle in column copies its leader's motion.
void CopyLeader(FormationItem& vehicle) {
  const FormationItem& leader = *vehicle.leader;
  vehicle.vel_x = leader.vel_x;
  vehicle.vel_y = leader.vel_y;
  vehicle.vel_z = leader.vel_z;
  vehicle.vel_ = leader.vel_;
  vehicle.pitch = leader.pitch;
  vehicle.roll = leader.roll;
  vehicle.hdg = leader.hdg;
}

// The heading to the current waypoint at the item's own height, into Intercept().hdg; false when
// the item has no waypoint.
bool HeadingToWaypoint(FormationItem& it) {
  item* const current = it.waypoint;
  if (current == nullptr || current->Status.size != WAYPOINTSIZE) return false;
  Coords3D aim = GetWaypointWorldPos(static_cast<WayPoint*>(current));
  aim.Y = it.World.Y;
  it.CalcRangeHdgPitch(aim);
  return true;
}

// A man stands still: alone he just stands, with someone behind him he turns to talk.
void StandStill(GroundItem& man) {
  if (man.follower == nullptr) {
    man.Stop();
  } else {
    man.StopAndFace();
  }
}

void Walk(GroundItem& man) {
  GetEngine3dHooks().setBlokeAnimation(&man, kSequenceWalk);
}

}  // namespace

void GroundCornerTurn(MobileItem& item, World&) {
  auto& vehicle = static_cast<FormationItem&>(item);
  ground_movement::CalcVelocity(vehicle);
  ground_movement::MoveByVelocity(vehicle);
  Angles wanted = vehicle.hdg;
  if (vehicle.leader != nullptr) {
    wanted = vehicle.leader->hdg;
  } else if (HeadingToWaypoint(vehicle)) {
    wanted = Intercept().hdg;
  }
  SWord turnRate = 0;
  if (vehicle.classtype != nullptr) vehicle.classtype->TurnPercs(turnRate);
  const SLong step = std::abs(static_cast<SLong>(turnRate)) * FrameTime() / 100;
  const SLong error = AngleSigned(ANGLES(wanted - vehicle.hdg));
  if (std::abs(error) < step) {
    vehicle.hdg = wanted;
    vehicle.SetMoveCode(GROUND_TAXI);
  } else {
    vehicle.hdg = ANGLES(vehicle.hdg + (error > 0 ? step : -step));
  }
}

void GroundHaltTruck(MobileItem& item, World&) {
  auto& truck = static_cast<FormationItem&>(item);
  if (InColumn(truck)) {
    CopyLeader(truck);
  } else {
    const bool ended = ground_movement::CountdownEnded(truck);
    if (truck.roll != ANGLES_0Deg || ended) {
      truck.pitch = ANGLES_0Deg;
      truck.vel_ -= kBrakingPerCentisecond * FrameTime();
      ground_movement::CalcVelocity(truck);
      if (truck.vel_ <= 0) {
        truck.vel_ = 0;
        truck.vel_x = 0;
        truck.vel_z = 0;
        truck.SetMoveCode(AUTO_NOPPILOT);
      }
    }
  }
  truck.vel_y = 0;
  ground_movement::MoveByVelocity(truck);
}

void GroundEmergency(MobileItem& item, World&) {
  auto& vehicle = static_cast<FormationItem&>(item);
  if (InColumn(vehicle)) {
    CopyLeader(vehicle);
  } else {
    // A non-zero roll asks for steering at once.
    const bool ended = ground_movement::CountdownEnded(vehicle);
    if (vehicle.roll != ANGLES_0Deg || ended) ground_movement::SteerToWaypoint(vehicle);
  }
  vehicle.vel_y = 0;
  ground_movement::MoveByVelocity(vehicle);
}

// An item the battlefield gave no movecode of its own waits on the default-movecode global: each
// frame it takes that global's movecode, so it stays here while the global holds this code and
// moves off once the battlefield's events write another. Without a value to read (the slot
// names no word) it keeps waiting.
void GroundToGlobRef(MobileItem& item, World&) {
  if (GetGlobalVarSlot(GLOBAL_DEFAULT_MOVECODE).word == nullptr) return;
  item.SetMoveCode(static_cast<UByte>(GlobalVarValue(GLOBAL_DEFAULT_MOVECODE) & 0x3f));
}

// Person items are made as GroundItems and walk by GROUND_BLOKE. The alert sends any mobile item
// of the men's band running (GROUND_BLOKEFREAK); his countdown to the next turn is his manoeuvre
// timer, and one without a timer turns every frame.
void GroundBloke(MobileItem& item, World&) {
  if (item.MoveCode() == GROUND_BLOKEFREAK) {
    if (item.Status.size >= FORMATIONSIZE) {
      RunBloke(item, static_cast<FormationItem&>(item).manoeuvretime);
    } else {
      UWord turnNow = 0;
      RunBloke(item, turnNow);
    }
    return;
  }
  auto& man = static_cast<GroundItem&>(item);
  if ((World_Tick.frameClock & kGroundCheckBit) == 0)
    man.World.Y = GetLandscapeHooks().groundLevelAt(man.World);
  if (InColumn(man)) {
    const FormationItem& leader = *man.leader;
    if (leader.vel_ != 0) {
      man.vel_x = leader.vel_x;
      man.vel_z = leader.vel_z;
      man.vel_ = leader.vel_;
      man.pitch = leader.pitch;
      man.roll = leader.roll;
      man.hdg = leader.hdg;
      Walk(man);
    } else {
      StandStill(man);
    }
  } else {
    const bool ended = ground_movement::CountdownEnded(man);
    if (man.roll != ANGLES_0Deg || ended) {
      Walk(man);
      ground_movement::SteerToWaypoint(man);
      if (Math_Lib.rnd(kPauseChance) == 0) {
        man.manoeuvretime = static_cast<UWord>(kShortestPause + Math_Lib.rnd(kPauseSpread));
        StandStill(man);
      }
    } else if (man.vel_ == 0) {
      // Pausing: he stays where he stopped. A man walking on unsteered keeps walking.
      StandStill(man);
    }
  }
  man.vel_y = 0;
  ground_movement::MoveByVelocity(man);
}
