// The pilot object's modes and the world tick's step of the player's aircraft.

#include "sim/player/manual_pilot.h"

#include <algorithm>
#include <cmath>

#include "core/tlx_values.h"
#include "sim/movement/formation_keeping.h"
#include "sim/movement/manoeuvre_step.h"
#include "sim/movement/move_item.h"
#include "sim/movement/movecode.h"
#include "sim/common/sim_shared.h"
#include "sim/host/world_tick.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/flight_hooks.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/net_hooks.h"
#include "world/player_aircraft.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"
#include "world/views_hooks.h"
#include "world/world_sectors.h"

// GetKeyCommon reads the controls through this one object, whichever aircraft it is given, so its
// key ramps and axis memory carry over from one aircraft to the next until the object is reset.
ManualPilot Manual_Pilot;
SLong PlayerLandingState = 0;

namespace {

// Formation word: bits 0-1 the slow-down requests (bits 2-7 the reached bits).
using sim_shared::kSlowDownBits;
// ai.ManStep bits 0-4 and ai.manoeuvre bits 0-6.
using manoeuvre_step::kManoeuvreBits;
using manoeuvre_step::kStepBits;
// The slow-down call: once every 2048 cs, from a follower that is slower than the player
// while he runs above 85 % throttle and 200 mph.
constexpr SLong kSlowDownCallPeriodMask = 0x7ff;
constexpr SWord kSlowDownCallThrottle = 85;
constexpr double kSlowDownCallMph = 200.0;
constexpr double kMetresPerSecondPerMph = 0.44704;
constexpr SLong kSlowDownScript = 131730;
constexpr SLong kSlowDownKind = 576;
// The multiplayer accumulation kinds of the three ways the player's aircraft moves.
constexpr SLong kAccumulateByHand = 1;
constexpr SLong kAccumulateAccelerated = 2;
constexpr SLong kAccumulateByMovecode = 3;

// Only the masked low bits go: the top three bits of ManStep and the top bit of manoeuvre survive.
void ClearManoeuvre(AirStruc& aircraft) {
  aircraft.ai.ManStep &= static_cast<UByte>(~kStepBits);
  aircraft.ai.manoeuvre &= static_cast<UByte>(~kManoeuvreBits);
  aircraft.manoeuvretime = 0;
}

bool Accelerated(SLong mode) {
  return mode >= CONTROL_ACCELERATED && mode <= CONTROL_ACCELERATED_LAST;
}

// The first aircraft of the ghost's group, flight by flight (its own flight first), that
// follows the route without having reached its place and is slower than the ghost.
AirStruc* SlowerFollower(const AirStruc& ghost) {
  // The walk needs the head of the group: the ghost's leader, or the ghost itself when it leads.
  // The inner loop runs down one flight's followers, the outer one moves to the next flight and
  // ends at a head that is no aircraft.
  const FormationItem* first = ghost.leader != nullptr ? ghost.leader : &ghost;
  for (const FormationItem* flight = first; flight != nullptr;) {
    for (const FormationItem* it = flight; it != nullptr; it = it->follower) {
      if (it->Status.size != AIRSTRUCSIZE) continue;
      const AirStruc* ac = static_cast<const AirStruc*>(it);
      // The strict speed test also keeps the ghost from being picked as its own caller, since it
      // is never slower than itself.
      if (ac->MoveCode() == AUTO_FOLLOWWP && (ac->formationword & FORMATION_REACHED_BITS) == 0 &&
          ac->vel_ < ghost.vel_) {
        return const_cast<AirStruc*>(ac);
      }
    }
    flight = flight->Status.size == AIRSTRUCSIZE
                 ? static_cast<const AirStruc*>(flight)->fly.nextflight
                 : nullptr;
  }
  return nullptr;
}

// While the player outruns his formation, a slower member asks him to slow down.
void SlowDownCall(const AirStruc& controlled) {
  AirStruc* ghost = Persons2::PlayerGhostAC;
  // The mask lets a tick through only when the clock is a multiple of 2048: 4096 passes, 4100
  // leaves 4 and returns.
  if ((World_Tick.frameClock & kSlowDownCallPeriodMask) != 0 || ghost == nullptr ||
      (ghost->formationword & kSlowDownBits) == 0) {
    return;
  }
  // The request is used up before the remaining tests, so one that finds no model, no slower
  // follower or too low a speed is dropped, not kept for the next period.
  ghost->formationword &= static_cast<UWord>(~kSlowDownBits);
  const Model* model = controlled.fly.pModel;
  if (model == nullptr) return;
  AirStruc* caller = SlowerFollower(*ghost);
  if (caller == nullptr) return;
  // Speed is in metres per second, so the 200 mph limit is passed above about 89.4.
  const double mph = model->Speed / kMetresPerSecondPerMph;
  if (model->ModelThrottle > kSlowDownCallThrottle && mph > kSlowDownCallMph &&
      TLX_Values.Permit_Annoying_Radio_chatter) {
    RadioCall call;
    call.script = kSlowDownScript;
    call.kind = kSlowDownKind;
    call.caller = caller;
    call.callee = ghost;
    GetSoundHooks().queueRadioMessage(call);
  }
}

}  // namespace

void ManualPilot::SetMode(SLong mode) {
  // Only this entry holds the dying mode: SetControlMode and Assign do not test for it and can
  // leave it.
  if (controlmode == CONTROL_DYING) return;
  if (mode == CONTROL_DYING) {
    // Set directly, not through SetControlMode, so the control words, forces and manoeuvre stay as
    // they were at that moment.
    controlmode = CONTROL_DYING;
    return;
  }
  if (ControlledAC2 != nullptr) {
    ControlledAC2->formationword &= static_cast<UWord>(~(kSlowDownBits | FORMATION_REACHED_BITS));
  }
  if (mode == CONTROL_REASSIGN) {
    // Only mode 0 leads to hand flying; from 1, or from an accelerated mode such as 5, the request
    // gives the aircraft back to its movecode.
    Assign(ControlledAC2, controlmode == CONTROL_BY_MOVECODE ? 1 : 0);
  } else {
    SetControlMode(ControlledAC2, mode);
  }
}

void ManualPilot::SetControlMode(AirStruc* aircraft, SLong mode) {
  // A repeated request for the current mode must stop here, or it would zero the controls and cut
  // off the manoeuvre each time.
  if (mode == controlmode) return;
  if (aircraft != nullptr && aircraft->fly.pModel != nullptr) {
    aircraft->fly.pModel->Controlled = mode == CONTROL_BY_HAND ? 1 : 0;
  }
  // Stored before the null test, so the mode changes even while the player has no aircraft.
  controlmode = static_cast<UByte>(mode);
  if (aircraft == nullptr) return;
  ZeroControls(*aircraft);
  ClearManoeuvre(*aircraft);
  aircraft->formationword &= static_cast<UWord>(~FORMATION_REACHED_BITS);
}

void ManualPilot::Assign(AirStruc* aircraft, SLong flag) {
  const UByte wanted = flag != 0 ? CONTROL_BY_HAND : CONTROL_BY_MOVECODE;
  if (aircraft == ControlledAC2 && wanted == controlmode) return;
  // Set before Rebind, because InitAircraftModel compares against ControlledAC2 to tell initModel
  // whether this is the player's own aircraft. A null aircraft is accepted and leaves MovePlayer
  // with nothing to do.
  ControlledAC2 = aircraft;
  controlmode = wanted;
  Rebind(aircraft);
}

void ManualPilot::Rebind(AirStruc* aircraft) {
  if (aircraft == nullptr) return;
  InitAircraftModel(aircraft);
  ClearManoeuvre(*aircraft);
}

void ManualPilot::InitAircraftModel(AirStruc* aircraft) {
  if (aircraft == nullptr) return;
  ClearManoeuvreState(*aircraft);
  // With this cleared, a starter key still held down counts as a new hold at the next
  // EngineControls and sets StartFlag again.
  starterHeld = {};
  GetFlightHooks().initModel(*aircraft, aircraft == ControlledAC2);
}

void ManualPilot::ZeroControls(AirStruc& aircraft) {
  ClearManoeuvreState(aircraft);
  aircraft.fly.aileron = 0;
  aircraft.fly.elevator = 0;
  aircraft.fly.rudder = 0;
  if (Model* model = aircraft.fly.pModel) {
    model->Force = FVec3{};
    model->Moment = FVec3{};
    model->ExtraForce = FVec3{};
    model->ExtraMoment = FVec3{};
  }
  const FlightHooks& flight = GetFlightHooks();
  // The words and force sums are cleared first, as syncFromItem then reloads the model from the
  // item.
  flight.initEngineStates(aircraft);
  flight.syncFromItem(aircraft);
}

void ManualPilot::StepModel(AirStruc& aircraft) {
  analogueActive = 0;
  ResetModelToGround(*this, aircraft);
  CopyEngineSpeeds(aircraft);
}

void ManualPilot::MovePlayer() {
  AirStruc* controlled = ControlledAC2;
  if (controlled == nullptr) return;
  World* w = world != nullptr ? world : CurrentWorld();
  // Taken before anything moves: the relinking at the end needs the old sector to remove the
  // aircraft from.
  const UWord sector = SectorOfItem(controlled);
  const NetHooks& net = GetNetHooks();
  AirStruc* seen = Persons2::PlayerSeenAC;

  if (controlmode == CONTROL_BY_HAND) {
    SlowDownCall(*controlled);
    GetKeyCommon(*controlled);
    // The keys went to the controlled aircraft, but the flight model steps the seen one, and on a
    // guest neither is stepped here.
    if (!net.isGuest() && seen != nullptr) {
      // The calls with 0 and 1 bracket the step. A cheat move inside GetKeyCommon has closed its
      // own pair by now, so the pairs do not nest.
      net.accumulateACState(seen, 0, kAccumulateByHand);
      ResetModelToGround(*this, *seen);
      CopyEngineSpeeds(*seen);
      net.accumulateACState(seen, 1, kAccumulateByHand);
    }
    GetEngine3dHooks().vapourTrailCheck(controlled);
  } else if (Accelerated(controlmode)) {
    net.accumulateACState(seen, 0, kAccumulateAccelerated);
    // The movecode is lent to MoveItem for this one step and put back afterwards, so the
    // aircraft's own code outlasts the acceleration.
    const UByte code = controlled->MoveCode();
    controlled->SetMoveCode(AUTO_ACCELERATE);
    if (w != nullptr) MoveItem(*controlled, *w);
    controlled->SetMoveCode(code);
    net.accumulateACState(seen, 1, kAccumulateAccelerated);
  } else {
    // Modes 2 and 3 come here as well as 0. A guest skips the move but still gets the engine sound
    // and the HUD values.
    if (!net.isGuest()) {
      net.accumulateACState(controlled, 0, kAccumulateByMovecode);
      if (w != nullptr) MoveItem(*controlled, *w);
      net.accumulateACState(controlled, 1, kAccumulateByMovecode);
    }
    AiFlownEngineSound(*controlled);
    if (net.isMultiplayer() && seen != nullptr) {
      GetViewsHooks().setHudValues(seen->vel_, seen->World.Y, seen->hdg, seen->fly.thrustpercent);
    }
  }

  // The sector lists are touched only when loadflag is set, and then only if the move crossed into
  // another sector; the flag is cleared either way.
  if (controlled->uniqueID.loadflag != 0) {
    if (w != nullptr && SectorOfItem(controlled) != sector) {
      w->RemoveFromSector(controlled, sector);
      w->AddToSector(controlled);
    }
    controlled->uniqueID.loadflag = 0;
  }
}

void ResetModelToGround(ManualPilot& pilot, AirStruc& aircraft) {
  // Measured at the position before the step, so the level belongs to where the aircraft was, not
  // where frameStep leaves it.
  pilot.contactGroundLevel = GetLandscapeHooks().contactGroundLevel(aircraft) + 2;
  GetFlightHooks().frameStep(aircraft);
}

void AiFlownEngineSound(AirStruc& aircraft) {
  // The movecode's moves and the control laws' step give no engine sound: without this the
  // player hears no engine of his own while the AI flies him. A step of the player's flight
  // model in the same tick gives its fuller engine records, which the sound keeps.
  const SLong top = aircraft.classtype != nullptr ? aircraft.classtype->MaxRPM() : 0;
  const SLong rate = aircraft.fly.enginespeed;
  // Multiplying before dividing keeps the fraction: 1500 of 3000 gives 127, where dividing first
  // would give 0. A missing type or a top of 0 yields 0 and avoids the division.
  const SLong scaled = top > 0 ? std::clamp<SLong>(rate * 255 / top, 0, 255) : 0;
  GetSoundHooks().updateEngineSound(&aircraft, scaled, rate, aircraft.vel_);
}

void CopyEngineSpeeds(AirStruc& aircraft) {
  const Model* model = aircraft.fly.pModel;
  if (World_Tick.accelerated || model == nullptr) {
    aircraft.EngineRpmStep();
    return;
  }
  // Rounded to the nearest whole number, so 2399.6 becomes 2400 where a plain cast would give
  // 2399.
  aircraft.fly.enginespeed = static_cast<SWord>(std::lround(model->EngineSpeeds[0]));
  aircraft.fly.enginespeed2 = static_cast<SWord>(std::lround(model->EngineSpeeds[1]));
}

namespace manual_pilot {
void ResetForTests() {
  // A fresh object also drops the world and the controlled aircraft, so a test must set both again
  // before MovePlayer does anything with them.
  Manual_Pilot = ManualPilot();
  PlayerLandingState = 0;
}
}  // namespace manual_pilot
