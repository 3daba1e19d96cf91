#include "sim/movement/movement_primitives.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "sim/damage/death_sequences.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/move_item.h"
#include "sim/routes/route_check.h"
#include "sim/movement/movecode.h"
#include "sim/damage/landed_effect.h"
#include "sim/common/sim_shared.h"
#include "sim/transients/tick_steps.h"
#include "sim/host/world_events.h"
#include "sim/host/world_tick.h"
#include "world/ai_hooks.h"
#include "world/aircraft_anim.h"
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
#include "world/waypoint.h"
#include "world/manoeuvre.h"

namespace {

using namespace aircraft_anim;
using sim_shared::GroundUnder;
using sim_shared::kEvery64;
using sim_shared::Signed;

constexpr std::array<SignedTablePoint, 6> kBankTable = {
    {{0, 0}, {61, 455}, {183, 3641}, {909, 6372}, {5461, 12743}, {32767, 12743}}};

// Within this many units the pitch is simply taken.
constexpr SLong kPitchSnap = 35;
// Elevator and aileron deflections: a leader flying its route steers gently.
constexpr SLong kElevatorFull = 0x4000;
constexpr SLong kElevatorGentle = 0x1000;
constexpr SLong kAileronFull = 0x7FFF;
constexpr SLong kAileronGentle = 0x1FFF;
// Below this heading difference an aircraft with level wings turns straight onto the heading.
constexpr SLong kDirectTurn = 60;
// The rudder for a heading difference: full at 20 degrees.
constexpr SLong kRudderFullTurn = 3641;
constexpr SLong kUpsideDown = 0x4000;
// The ground height below goes into the model every 8th model step while taking off, landing
// or dying, and in steps 6 to 10 of the landing.
constexpr UWord kEvery8 = 7;
constexpr UByte kLandingStepFirst = 6;
constexpr UByte kLandingStepLast = 10;
constexpr SLong kContactTouching = 1;
constexpr SLong kPlayerLandingHit = 6;
// The automatic throttle.
constexpr SLong kThrottleClimb = 454;
constexpr SLong kSagClimb = 184;
constexpr SLong kSagDive = -182;
// Radio scripts of the fuel decisions.
constexpr SLong kRadioGlideHome = 131768;
constexpr SLong kRadioGlideHomeSelf = 66836;
constexpr SLong kRadioGlideHomeBase = 66837;
// The call about the home base speaks in the ground controller's voice.
constexpr SLong kRadioGlideHomeBaseKind = 8;
constexpr SLong kRadioGlideHomeBaseVoice = 11;
constexpr SLong kRadioOutOfFuel = 131765;
constexpr SLong kRadioLowFuelRaf = 131758;
constexpr SLong kRadioLowFuelLw = 131761;
constexpr SLong kLowFuelReserve = 60000;
constexpr SLong kDeathOverrideGlide = 17;

SLong Diff(Angles a, Angles b) {
  return AngleSigned(ANGLES(a - b));
}

// A leader flying its route (no lead flight; not bombing, landing or fighting) steers gently.
bool GentleLeader(const AirStruc& aircraft) {
  const UByte code = aircraft.MoveCode();
  return aircraft.fly.leadflight == nullptr && code != AUTO_BOMB && code != AUTO_LANDING &&
         code != AUTO_COMBAT;
}

// A rate in angle units per second over one frame time.
SLong FrameRate(SLong perSecond) {
  return perSecond * FrameTime() / 100;
}

SWord ClampWord(SLong v) {
  return static_cast<SWord>(std::clamp<SLong>(v, -0x7FFF, 0x7FFF));
}

SLong AerobaticFactorOf(const AirStruc& aircraft) {
  return aircraft.classtype != nullptr ? aircraft.classtype->AerobaticClass() : 0;
}

// One of the player's records.
bool IsPlayersAircraft(const AirStruc& aircraft) {
  return IsPlayerAC(&aircraft) != nullptr;
}

// The first of leader, follower, next flight and lead flight (who hears the aircraft's calls).
item* FindBuddy(const AirStruc& aircraft) {
  if (aircraft.leader != nullptr) return aircraft.leader;
  if (aircraft.follower != nullptr) return aircraft.follower;
  if (aircraft.fly.nextflight != nullptr) return aircraft.fly.nextflight;
  return aircraft.fly.leadflight;
}

// Queues a radio message: script, who speaks, about what, to whom, kind word and voice (0 the
// caller's own).
void QueueRadio(SLong script, item* caller, item* target, item* callee, SLong kind = 0,
                SLong voice = 0) {
  RadioCall call;
  call.script = script;
  call.kind = kind;
  call.voice = voice;
  call.caller = caller;
  call.target = target;
  call.callee = callee;
  GetSoundHooks().queueRadioMessage(call);
}

// Moves a signed animation byte toward a target by at most step.
void ByteToward(AirStruc& aircraft, int n, SLong target, SLong step) {
  const SLong now = static_cast<SByte>(Byte(aircraft, n));
  target = std::clamp<SLong>(target, -128, 127);
  const SLong next = now < target ? std::min(now + step, target) : std::max(now - step, target);
  SetByte(aircraft, n, static_cast<UByte>(static_cast<SByte>(next)));
}

SLong WordForNegation(SLong word) {
  return word == -0x8000 ? -0x7FFF : word;
}

void EngineStep(AirStruc& aircraft) {
  const VehicleInit& type = *aircraft.classtype;
  const double speedShare = type.Maxvel() > 0 ? 0.5 * aircraft.vel_ / type.Maxvel() : 0.0;
  const SLong target =
      static_cast<SLong>(type.MaxRPM() * (speedShare + 0.005 * aircraft.fly.thrustpercent));
  const SLong step = 10 * FrameTime();
  const SLong now = aircraft.fly.enginespeed;
  const SLong next = now < target ? std::min(now + step, target) : std::max(now - step, target);
  aircraft.fly.enginespeed = ClampWord(next);
}

void AnimateEngineAndControls(AirStruc& aircraft) {
  if (aircraft.Anim.IsNull()) return;
  const UWord shown = static_cast<UWord>(aircraft.fly.enginespeed * 3 / 5);
  if (aircraft.fly.numinsag != 0) {
    SetWord(aircraft, SAG_ANIM_ENGINE, shown);
    return;
  }
  SetWord(aircraft, ANIM_PROPELLER_A, shown);
  SetWord(aircraft, ANIM_PROPELLER_B, shown);
  const SLong step = 2 * FrameTime();
  SLong aileron = WordForNegation(aircraft.fly.aileron);
  const SLong bank = std::abs(Signed(aircraft.roll));
  // Nearly level, the ailerons show no more than the bank.
  if (bank < kUpsideDown) aileron = std::clamp(aileron, -bank, bank);
  ByteToward(aircraft, ANIM_AILERON, -(aileron >> 8), step);
  const SLong elevator = WordForNegation(aircraft.fly.elevator);
  ByteToward(aircraft, ANIM_ELEVATOR_A, -(elevator >> 8), step);
  ByteToward(aircraft, ANIM_ELEVATOR_B, elevator >> 8, step);
  ByteToward(aircraft, ANIM_RUDDER, aircraft.fly.rudder >> 8, step);
}

// A bomber's throttle by its pitch: climbing, diving or level.
SLong ByPitch(const AirStruc& aircraft, SLong climbing, SLong diving, SLong level) {
  const SLong pitch = Signed(aircraft.pitch);
  return pitch >= kSagClimb ? climbing : pitch < kSagDive ? diving : level;
}

void ThrottleAndFuel(AirStruc& aircraft) {
  const VehicleInit& type = *aircraft.classtype;
  const UByte code = aircraft.MoveCode();
  SWord& throttle = aircraft.fly.thrustpercent;
  if (type.AerobaticClass() > 0) {
    if (code == AUTO_COMBAT) return;
    if (Signed(aircraft.pitch) > kThrottleClimb) {
      throttle = 90;
    } else {
      const double level = aircraft.MaxVelAtHeight();
      const double share = level > 0 ? 0.95 * aircraft.vel_ / level : 1.0;
      throttle = static_cast<SWord>(std::clamp(share * share * share * 100.0, 0.0, 90.0));
    }
    const double burnt = type.FuelConsumption() * throttle * 0.01;
    GetFlightHooks().selectFuelTanks(aircraft, IsPlayersAircraft(aircraft));
    UseFuel(aircraft, burnt);
    return;
  }
  const bool stopped = aircraft.vel_ == 0;
  if (code == AUTO_TAKEOFF) {
    throttle = stopped ? 10 : 100;
  } else if (code == AUTO_LANDING) {
    throttle = stopped ? 0 : 10;
  } else if (aircraft.fly.numinsag != 0) {
    throttle = static_cast<SWord>(ByPitch(aircraft, 90, 10, 75));
  } else {
    // A single bomber: (90, 75) climbing, (10, 0) diving, (75, 60) level, the first of each
    // pair while it is slower than its cruising speed.
    const bool slow = aircraft.vel_ < type.Cruisevel();
    throttle = static_cast<SWord>(ByPitch(aircraft, slow ? 90 : 75, slow ? 10 : 0, slow ? 75 : 60));
  }
}

void AllTanksEmpty(AirStruc& aircraft, bool wasEmpty) {
  const AiHooks& ai = GetAiHooks();
  if (IsPlayersAircraft(aircraft)) {
    GetViewsHooks().closeMenus();
    // The player's fighter glides on.
    if (AerobaticFactorOf(aircraft) > 0) return;
  }
  aircraft.fly.thrustpercent = 0;
  if (aircraft.MoveCode() == AUTO_LANDING || wasEmpty) return;
  item* buddy = FindBuddy(aircraft);
  item* base = aircraft.ai.homebase;
  const bool single = aircraft.fly.numinsag == 0;
  if (base != nullptr && static_cast<SQuad>(aircraft.Distance(base->World)) <
                             10 * (static_cast<SQuad>(aircraft.World.Y) - base->World.Y)) {
    // Home is within gliding range.
    if (single) ai.removeFromGroup(&aircraft);
    QueueRadio(kRadioGlideHome, &aircraft, nullptr, buddy);
    QueueRadio(kRadioGlideHomeSelf, &aircraft, nullptr, &aircraft);
    QueueRadio(kRadioGlideHomeBase, &aircraft, base, nullptr, kRadioGlideHomeBaseKind,
               kRadioGlideHomeBaseVoice);
    ai.setUnfriendly(&aircraft, nullptr);
    aircraft.SetMoveCode(AUTO_LANDING);
    aircraft.ai.ManStep = 0;
  } else if (!single) {
    aircraft.SetMoveCode(AUTO_DEATHGLIDE);
  } else {
    ai.removeFromGroup(&aircraft);
    if (Model* model = aircraft.fly.pModel) model->AutoDeathSequenceOverride = kDeathOverrideGlide;
    KillAircraftAndLog(aircraft, AUTO_DEATHGLIDE);
    QueueRadio(kRadioOutOfFuel, &aircraft, nullptr, buddy);
  }
}

void LowFuelCheck(AirStruc& aircraft) {
  if (!FuelLowForRoute(aircraft, kLowFuelReserve) ||
      aircraft.ai.manoeuvre == MANOEUVRE_SCREWYOUGUYSIMGOINGHOME) {
    return;
  }
  // The group's records are the world's to change.
  AirStruc* leader = const_cast<AirStruc*>(FindGroupLeader(aircraft));
  QueueRadio(aircraft.Nationality() == 0 ? kRadioLowFuelRaf : kRadioLowFuelLw, &aircraft, nullptr,
             leader);
  if (!IsPlayersAircraft(*leader)) BreakOffForHome(*leader);
}

}  // namespace

SLong BankForTurn(SLong hdgDiff) {
  return InterpSignedTable(hdgDiff, kBankTable);
}

// ---- Pitch, roll and heading ----

bool PitchToReqStep(AirStruc& aircraft) {
  const SLong diff = Diff(Intercept().pitch, aircraft.pitch);
  const SLong distance = std::abs(diff);
  if (distance <= kPitchSnap) {
    aircraft.pitch = Intercept().pitch;
    return true;
  }
  SLong rate = aircraft.classtype != nullptr ? FrameRate(aircraft.classtype->MaxPitchRate()) : 0;
  SLong deflection = kElevatorFull;
  if (GentleLeader(aircraft)) {
    rate /= 4;
    deflection = kElevatorGentle;
  }
  if (distance < rate) {
    aircraft.pitch = Intercept().pitch;
    aircraft.fly.elevator = 0;
    return true;
  }
  const SLong step = diff > 0 ? rate : -rate;
  aircraft.pitch = ANGLES(aircraft.pitch + step);
  // The displayed elevator is negative (stick back) while the pitch rises.
  SLong elevator = step > 0 ? -deflection : deflection;
  if (std::abs(Signed(aircraft.roll)) > kUpsideDown) elevator = -elevator;
  aircraft.fly.elevator = ClampWord(elevator);
  return false;
}

bool SteerToWaypoint(AirStruc& aircraft) {
  const bool reached = PitchToReqStep(aircraft);
  aircraft.fly.cpitch = aircraft.pitch;
  return reached;
}

SLong RollStepToReq(AirStruc& aircraft, Angles requested) {
  SLong rate = aircraft.classtype != nullptr ? FrameRate(aircraft.classtype->MaxRollRate()) : 0;
  SLong deflection = kAileronFull;
  if (GentleLeader(aircraft)) {
    rate /= 4;
    deflection = kAileronGentle;
  } else if (aircraft.MoveCode() == AUTO_COMBAT && aircraft.fly.numinsag == 0) {
    const SLong wings = Byte(aircraft, LEFTWINGOUT) + Byte(aircraft, LEFTWINGIN) +
                        Byte(aircraft, RIGHTWINGOUT) + Byte(aircraft, RIGHTWINGIN);
    rate = static_cast<SLong>(rate * (1.0 - wings / 1024.0));
  }
  const SLong diff = Diff(requested, aircraft.roll);
  if (std::abs(diff) < rate) {
    aircraft.fly.aileron = 0;
    return diff;
  }
  aircraft.fly.aileron = static_cast<SWord>(diff > 0 ? deflection : -deflection);
  return diff > 0 ? rate : -rate;
}

SLong RollForTurn(AirStruc& aircraft, SLong hdgDiff) {
  return RollStepToReq(aircraft, ANGLES(BankForTurn(hdgDiff)));
}

void BankStep(AirStruc& aircraft, SLong hdgDiff) {
  aircraft.roll = ANGLES(aircraft.roll + RollForTurn(aircraft, hdgDiff));
  if (!IsPlayersAircraft(aircraft)) {
    aircraft.fly.aileron = 0;
    // Past 20 degrees of difference the rudder stays full over.
    aircraft.fly.rudder = ClampWord(-0x7FFF * hdgDiff / kRudderFullTurn);
  }
}

bool TurnByHdgDelta(AirStruc& aircraft, SLong delta) {
  delta = AngleSigned(ANGLES(delta));
  if (std::abs(delta) > kDirectTurn || aircraft.roll != ANGLES_0Deg) {
    BankStep(aircraft, delta);
    const SLong rate = aircraft.CalcRollTurnRate();
    // The full bank for a small difference can be too shallow to turn at all, which would hold
    // the aircraft a few units off its heading for ever; once it has that bank it takes the
    // heading directly. While it is still rolling in, a turn of 0 is kept (a fast aircraft
    // rolling slowly into a large turn must not swing onto the new heading at once).
    const bool fullBank = aircraft.roll == ANGLES(BankForTurn(delta));
    if (std::abs(rate) < std::abs(delta) && (rate != 0 || !fullBank)) {
      aircraft.hdg = ANGLES(aircraft.hdg - rate);
      return false;
    }
  }
  return aircraft.TurnStep(delta);
}

bool TurnToHdgIntercept(AirStruc& aircraft) {
  return TurnByHdgDelta(aircraft, Diff(aircraft.hdg, Intercept().hdg));
}

// ---- Speed ----

bool SpeedToward(AirStruc& aircraft, SLong wanted) {
  const VehicleInit* type = aircraft.classtype;
  if (type == nullptr) return aircraft.vel_ == wanted;
  const double level = aircraft.MaxVelAtHeight();
  if (wanted == 0) wanted = static_cast<SLong>(0.85 * level);
  double reachable = level;
  const SLong pitch = Signed(aircraft.pitch);
  if (pitch > 0) {
    Angles best = ANGLES_0Deg;
    type->BestClimbPitch(best);
    const double share =
        AngleSigned(best) > 0 ? static_cast<double>(pitch) / AngleSigned(best) : 1.0;
    reachable += (type->BestClimbVel() - reachable) * std::min(1.0, share * share);
  } else if (pitch < 0) {
    const double rest = 1.0 - static_cast<double>(-pitch) / 16384.0;
    reachable += (aircraft.MaxDiveVel() - reachable) * (1.0 - rest * rest * rest);
  }
  if ((aircraft.formationword & 3) != 0) {
    // The followers asked for a little less.
    reachable = reachable * (aircraft.formation >= 16 ? 95 : 90) / 100;
    aircraft.formationword &= static_cast<UWord>(~3u);
  }
  const SLong target = std::max(std::min(wanted, static_cast<SLong>(reachable)), type->Minvel());
  const SLong before = aircraft.vel_;
  if (before != target) {
    aircraft.Accelerate(aircraft.CalcClimbRate(target));
    if ((before < target && aircraft.vel_ > target) ||
        (before > target && aircraft.vel_ < target)) {
      aircraft.vel_ = target;
    }
  }
  return aircraft.vel_ == target;
}

bool SpeedToWaypoint(AirStruc& aircraft) {
  const item* waypoint = aircraft.waypoint;
  if (waypoint == nullptr) return SpeedToward(aircraft, 0);
  const WayPoint& wp = *static_cast<const WayPoint*>(waypoint);
  if (wp.wptime != 0 && wp.wptime == aircraft.ai.rendezvoustime) {
    return SpeedToward(aircraft, aircraft.ai.rendezvousspeed);
  }
  return SpeedToward(aircraft, wp.wpspeed);
}

// ---- Advance ----

void MoveWithWind(AirStruc& aircraft, bool wind) {
  const SQuad ft = FrameTime();
  aircraft.World.X += static_cast<SLong>(aircraft.vel_x * ft / 10000);
  aircraft.World.Y += static_cast<SLong>(aircraft.vel_y * ft / 10000);
  aircraft.World.Z += static_cast<SLong>(aircraft.vel_z * ft / 10000);
  if (wind) {
    SLong x = 0, y = 0, z = 0;
    GetLandscapeHooks().getWindAtAlt(aircraft.World.Y, x, y, z);
    aircraft.World.X += static_cast<SLong>(x * ft / 10000);
    aircraft.World.Y += static_cast<SLong>(y * ft / 10000);
    aircraft.World.Z += static_cast<SLong>(z * ft / 10000);
  }
  aircraft.uniqueID.loadflag = 1;
}

void MoveByVelocity(AirStruc& aircraft) {
  MoveWithWind(aircraft, false);
}

void AdvanceAndGroundCheck(AirStruc& aircraft, bool wind) {
  MoveWithWind(aircraft, wind);
  if (World_Tick.accelerated || aircraft.fly.numinsag != 0) return;
  const LandscapeHooks& landscape = GetLandscapeHooks();
  const UByte code = aircraft.MoveCode();
  if (code == AUTO_TAKEOFF || code == AUTO_LANDING || code == AUTO_DEATHSEQUENCE) {
    Model* model = aircraft.fly.pModel;
    if (model == nullptr) return;
    const UByte step = aircraft.ai.ManStep & 0x1f;
    if ((model->StepCount & kEvery8) == 0 ||
        (code == AUTO_LANDING && step >= kLandingStepFirst && step <= kLandingStepLast)) {
      model->GroundLevelCache = landscape.groundLevelAt(aircraft.World);
    }
    return;
  }
  const SLong contact = GetEngine3dHooks().groundContact(&aircraft);
  if (contact == 0) return;
  const bool controlled = &aircraft == Manual_Pilot.ControlledAC2;
  // A guest leaves the other aircraft's contacts to their own machines.
  if (!controlled && GetNetHooks().isGuest()) return;
  Angles pitch = ANGLES_0Deg;
  Angles roll = ANGLES_0Deg;
  landscape.groundAttitude(aircraft.World, aircraft.hdg, pitch, roll);
  if (contact == kContactTouching) {
    GroundAttitudeStep(aircraft, roll, pitch);
    return;
  }
  aircraft.World.Y = GroundUnder(aircraft);
  aircraft.pitch = pitch;
  aircraft.roll = roll;
  LandedEffect(aircraft, contact);
  // Flown into the ground: the world's log books the crash as a death sequence's landing does.
  const UByte now = aircraft.MoveCode();
  if ((now >= AUTO_CRASHSKID && now <= AUTO_CRASHTUMBLE) || now == AUTO_HITWATER) {
    world_events::Note("crash", aircraft.UID(), contact);
  }
  if (controlled) PlayerLandingState = kPlayerLandingHit;
}

// ---- Throttle and fuel ----

void AutoThrottle(AirStruc& aircraft, bool run) {
  if (!run) return;
  if (aircraft.classtype != nullptr) EngineStep(aircraft);
  AnimateEngineAndControls(aircraft);
  Model* model = aircraft.fly.pModel;
  if (model == nullptr) return;
  if ((model->StepCount & kEvery64) == 0) {
    GetFlightHooks().getAtmosphere(aircraft.World.Y, model->AmbTemp, model->AmbPressure,
                                   model->AmbDensity);
    if (aircraft.classtype != nullptr) ThrottleAndFuel(aircraft);
  }
  ++model->StepCount;
}

void UseFuel(AirStruc& aircraft, double burnt) {
  const VehicleInit* type = aircraft.classtype;
  if (type == nullptr) return;
  auto& tanks = aircraft.fly.fuel_content;
  SQuad before = 0;
  for (SLong tank : tanks) before += tank;

  const SLong flow = static_cast<SLong>(type->FuelAboff() * burnt * 256);
  if (Model* model = aircraft.fly.pModel) model->FuelFlow = flow;
  int drawn = 0;
  for (size_t i = 0; i < tanks.size(); ++i) {
    if (aircraft.fly.use_this_tank[i] != 0 && tanks[i] > 0) ++drawn;
  }
  if (drawn > 0) {
    const SLong share = flow / drawn;
    for (size_t i = 0; i < tanks.size(); ++i) {
      if (aircraft.fly.use_this_tank[i] != 0 && tanks[i] > 0) {
        tanks[i] = std::max<SLong>(tanks[i] - share, 0);
      }
    }
  }

  SQuad after = 0;
  for (SLong tank : tanks) after += tank;
  if (after <= 0) {
    AllTanksEmpty(aircraft, before <= 0);
    return;
  }
  // The player's own aircraft is spared only when it is both of his records at once.
  if (!(&aircraft == Persons2::PlayerGhostAC && &aircraft == Persons2::PlayerSeenAC)) {
    LowFuelCheck(aircraft);
  }
}
