#include "sim/damage/death_sequences.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "core/math_lib.h"
#include "sim/transients/effect_launchers.h"
#include "sim/damage/landed_effect.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "sim/movement/movecode_handlers.h"
#include "sim/movement/movement_primitives.h"
#include "sim/common/sim_item_helpers.h"
#include "sim/transients/tick_steps.h"
#include "sim/transients/transient_manager.h"
#include "sim/weapons/weapon_movers.h"
#include "sim/host/world_events.h"
#include "world/ai_hooks.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/player_aircraft.h"
#include "world/shape_header.h"
#include "world/sound_hooks.h"
#include "world/unique_id.h"
#include "world/vehicle_types.h"
#include "world/views_hooks.h"
#include "world/world_sectors.h"

namespace {

using namespace aircraft_anim;
using sim_items::AsAircraft;

// The map-only movecode: such an aircraft is never switched.
constexpr UByte kMapOnlyCode = 52;
// The player's death in a multiplayer game: extra packet 201, first byte the kind of death.
constexpr UByte kPacketPlayerDied = 201;
constexpr UByte kDeathKindOther = 0;
constexpr UByte kDeathKindSkid = 1;
constexpr UByte kDeathKindRoll = 2;
constexpr UByte kDeathKindSpiral = 3;
// The diary's player-event mark of the player's death.
constexpr SLong kPlayerDeathMark = 6;
// A loss of the player's own aircraft that is booked as any other.
constexpr SLong kLossBookedForPlayer = 9;
// itemstate (bits 4-5 of animation byte 0): shot down in the air, dead.
constexpr UByte kItemStateShotDown = 2;
constexpr UByte kItemStateDead = 3;
constexpr UByte kItemStateMask = 0x30;
constexpr UByte kHeadFlag = 0x40;
constexpr UByte kHeadWreck = 0x70;
// The animation type of the aircraft shapes, and the animation byte whose two low bits their
// death clears.
constexpr int kAircraftShapeAnimType = 1;
constexpr int kDeathClearedByte = 143;
// The offer to end the mission when no enemy is left near the player.
constexpr SLong kQuitScript = 0x3B01;
constexpr SLong kQuitKind = 15;
constexpr double kNoEnemyNearSquared = 2.56e12;
// Above this height over its ground an aircraft dies shot down in the air.
constexpr SLong kInAirHeight = 10000;
// An aircraft more than this above its resting height (the ground plus its gear) is in the air.
constexpr SLong kAirborneMargin = 300;
// The death timer: finished after a minute; 0x8000 or more marks it done.
constexpr UWord kDeathTimerDone = 0x8000;
constexpr UWord kDeathTimerLimit = 6000;
// The contact kind that a dying aircraft hands to the landing effects.
constexpr SLong kDeathLanding = 5;

// The level-off: pitch within 15 degrees and roll within 30.
constexpr SLong kLevelPitch = 2730;
constexpr SLong kLevelRoll = 5460;
// The player's aircraft is sped up toward 150 m/s while it dies.
constexpr SLong kPlayerDeathSpeed = 1500000;

// The spiral's pitches: -60, -70, -80 and -90 degrees.
constexpr UWord kPitch60 = 0xD555;
constexpr UWord kPitch70 = 0xCE39;
constexpr UWord kPitch80 = 0xC71C;
constexpr UWord kPitch90 = 0xC000;
struct Spiral {
  UWord pitch;
  SWord rollStep;
  SWord hdgStep;
};
// Fighters (aerobatic factor 1 or 2) spiral tighter than the rest.
constexpr std::array<Spiral, 4> kFighterSpirals = {
    {{kPitch60, 61, 36}, {kPitch70, 91, 61}, {kPitch80, 183, 91}, {kPitch90, 364, 183}}};
constexpr std::array<Spiral, 3> kOtherSpirals = {
    {{kPitch60, 36, 36}, {kPitch70, 61, 61}, {kPitch80, 91, 91}}};
// A bomber that lost an outer wing rolls fast.
constexpr SWord kWingLostRoll = 183;
constexpr SWord kWingLostHdg = 91;
constexpr UWord kSpiralCountdownShort = 50;
constexpr UWord kSpiralCountdownLong = 100;

// The death glide: 45 degrees down.
constexpr UWord kGlidePitch = 0xE000;

UByte ItemState(const AirStruc& aircraft) {
  return static_cast<UByte>((Byte(aircraft, ANIM_HEAD) & kItemStateMask) >> 4);
}
void SetItemState(AirStruc& aircraft, UByte state) {
  const UByte head = Byte(aircraft, ANIM_HEAD);
  SetByte(aircraft, ANIM_HEAD,
          static_cast<UByte>((head & ~kItemStateMask) | ((state << 4) & kItemStateMask)));
}

bool OuterWingGone(const AirStruc& aircraft, int part) {
  return Byte(aircraft, part) >= PART_GONE;
}
bool OuterWingAbove(const AirStruc& aircraft, int part) {
  return Byte(aircraft, part) > PART_GONE;
}

// Already dying or crashed: the death switch changes nothing.
bool Dying(UByte code) {
  return code == AUTO_NOPPILOT || code == AUTO_SPIRAL2GROUND || code == AUTO_DEATHSEQUENCE ||
         code == AUTO_HITWATER || (code >= AUTO_CRASHSKID && code <= AUTO_CRASHTUMBLE);
}

UByte DeathKind(SLong code) {
  switch (code) {
    case AUTO_SPIRAL2GROUND:
    case AUTO_DEATHSEQUENCE:
      return kDeathKindSpiral;
    case AUTO_CRASHSKID:
    case AUTO_HITWATER:
      return kDeathKindSkid;
    case AUTO_CRASHROLL:
      return kDeathKindRoll;
    default:
      return kDeathKindOther;
  }
}

// The player's own records: the controlled, seen and ghost aircraft.
bool PlayersOwn(const AirStruc& aircraft) {
  return &aircraft == Manual_Pilot.ControlledAC2 || &aircraft == Persons2::PlayerSeenAC ||
         &aircraft == Persons2::PlayerGhostAC;
}

// The new movecode (side kept); for the player's seen aircraft the mark, the control mode and
// the other players' packet.
void SwitchMovecode(AirStruc& aircraft, SLong movecode) {
  if (&aircraft == Persons2::PlayerSeenAC) {
    GetCampaignHooks().raiseEventMark(&aircraft, kPlayerDeathMark);
    Manual_Pilot.controlmode = CONTROL_DYING;
    const NetHooks& net = GetNetHooks();
    if (net.isMultiplayer()) {
      const UByte bytes[5] = {DeathKind(movecode), 0, 0, 0, 0};
      net.queueExtraPacket(kPacketPlayerDied, bytes);
    }
  }
  aircraft.SetMoveCode(static_cast<int>(movecode));
}

// The loss booked: the kill for the last hitter (the aircraft itself when unknown), the diary
// and the aircraft out of combat and formation.
void BookLoss(AirStruc& aircraft) {
  const CampaignHooks& campaign = GetCampaignHooks();
  item* hitter = nullptr;
  if (aircraft.ai.lasthitter != 0) hitter = ItemFromUID(aircraft.ai.lasthitter & 0x3fff);
  if (hitter == nullptr) hitter = &aircraft;
  campaign.addKill(&aircraft, hitter);
  world_events::Note("kill", aircraft.UID(), hitter->UID());
  // The killer's side comments on the kill (a self-kill goes to the last attacker).
  GetEngine3dHooks().hitReactionKillComment(hitter, &aircraft);
  Model* model = aircraft.fly.pModel;
  const bool playerBooked = model != nullptr && model->typeofloss == kLossBookedForPlayer;
  if (!PlayersOwn(aircraft) || playerBooked) {
    SetItemState(aircraft, kItemStateShotDown);
    BookDiaryLoss(aircraft);
  }
  const AiHooks& ai = GetAiHooks();
  ai.setUnfriendly(&aircraft, nullptr);
  ai.removeFromGroup(&aircraft);
}

// The dead state from the shape's death word onto an aircraft record.
void MarkDead(AirStruc& aircraft, const ShapeHeader* header) {
  if (header != nullptr) {
    aircraft.SetDeadTime(header->DeadTime());
    aircraft.SetStatusField13(header->DeadStatusField());
  } else {
    aircraft.SetDeadTime(0);
  }
  aircraft.Status.deaded = 1;
}

// In the air: above the ground and its gear by more than a bounce.
bool Airborne(const AirStruc& aircraft) {
  const SLong gear = aircraft.classtype != nullptr ? SLong{aircraft.classtype->DeckShunt()} : 0;
  return SQuad{aircraft.World.Y} > SQuad{GroundBelow(aircraft)} + gear + kAirborneMargin;
}

// An aircraft that loses its pilot or is blown apart in the air cannot stop where it is: it goes
// down by its death sequence, straight into the spiral (nobody levels it off), and keeps its
// speed. One already going down keeps the movecode that brings it to the ground.
void SendDownWhenInTheAir(AirStruc& aircraft, SLong& movecode) {
  if (movecode != AUTO_NOPPILOT || !Airborne(aircraft)) return;
  movecode = AUTO_DEATHSEQUENCE;
  if (Model* model = aircraft.fly.pModel) model->deathlevelled = 1;
}

void SingleAircraftDeath(AirStruc& aircraft, SLong movecode, SLong& result) {
  const UByte now = aircraft.MoveCode();
  // A kill is booked once: a second request on a dying aircraft (whose shape may give a dead
  // time of 0) must not count it again.
  const bool wasAlive = aircraft.Status.deaded == 0;
  aircraft.ai.ManStep = static_cast<UByte>(aircraft.ai.ManStep & ~0x1f);
  if (!Dying(now)) SendDownWhenInTheAir(aircraft, movecode);
  if (now == movecode || Dying(now)) {
    if (movecode == AUTO_NOPPILOT && !Airborne(aircraft)) aircraft.SetMoveCode(AUTO_NOPPILOT);
  } else {
    SwitchMovecode(aircraft, movecode);
    result = 1;
  }
  if (aircraft.Status.deadtime == 0 && wasAlive) BookLoss(aircraft);

  const ShapeHeader* header = GetEngine3dHooks().getShapeData(aircraft.shape);
  MarkDead(aircraft, header);
  if (&aircraft == Persons2::PlayerSeenAC && Persons2::PlayerGhostAC != nullptr &&
      Persons2::PlayerGhostAC != &aircraft) {
    AirStruc& ghost = *Persons2::PlayerGhostAC;
    MarkDead(ghost, header);
    ghost.movecodebyte = aircraft.movecodebyte;
  }
  SetItemState(aircraft, kItemStateDead);
  if (header != nullptr && header->AnimType == kAircraftShapeAnimType) {
    SetByte(aircraft, kDeathClearedByte,
            static_cast<UByte>(Byte(aircraft, kDeathClearedByte) & ~3));
  }
  if (aircraft.leader != nullptr || aircraft.follower != nullptr ||
      aircraft.fly.nextflight != nullptr || aircraft.fly.leadflight != nullptr ||
      aircraft.ai.unfriendly != nullptr || aircraft.ai.attacker != nullptr) {
    GetAiHooks().removeFromGroup(&aircraft);
  }
}

// With the enemy of the player's ghost gone from around it, the player is offered to end the
// mission.
void OfferQuitWhenAlone(const AirStruc& aircraft) {
  AirStruc* ghost = Persons2::PlayerGhostAC;
  if (ghost == nullptr || aircraft.Nationality() == ghost->Nationality() ||
      ghost->fly.expandedsag != nullptr) {
    return;
  }
  size_t guard = 0;
  for (MobileItem* m = MobileItem::ACList; m != nullptr && guard < UID_TABLE_SIZE;
       m = m->nextmobile, ++guard) {
    const AirStruc* other = AsAircraft(m);
    if (other == nullptr || other->Status.deaded != 0 ||
        other->Nationality() == ghost->Nationality()) {
      continue;
    }
    if (ghost->DistanceSquared(other->World) < kNoEnemyNearSquared) return;
  }
  RadioCall call;
  call.script = kQuitScript;
  call.kind = kQuitKind;
  call.caller = ghost;
  call.target = ghost;
  call.callee = ghost;
  call.decision = ItemPtr_SetupQuitContinue;
  GetSoundHooks().queueRadioMessage(call);
}

// The movement steps that end every airborne death frame: turn by the bank, the waypoint's
// speed, the velocity, the advance with wind and ground check and the automatic throttle.
void TurnByBank(AirStruc& aircraft) {
  aircraft.hdg = ANGLES(aircraft.hdg - aircraft.CalcRollTurnRate());
}
void FlyOn(AirStruc& aircraft) {
  TurnByBank(aircraft);
  SpeedToWaypoint(aircraft);
  aircraft.CalcVelXYZ();
  AdvanceAndGroundCheck(aircraft, true);
  AutoThrottle(aircraft, true);
}

// The aircraft has reached the ground: the landing effects take over.
void ReachGround(AirStruc& aircraft) {
  world_events::Note("crash", aircraft.UID(), kDeathLanding);
  LandedEffect(aircraft, kDeathLanding);
}

SLong ScaledSpeed(SLong speed, double factor) {
  return static_cast<SLong>(speed * factor);
}

bool KnownSpiralPitch(UWord pitch) {
  return pitch == kPitch60 || pitch == kPitch70 || pitch == kPitch80 || pitch == kPitch90;
}

void SetSpiral(Model& model, const Spiral& s) {
  model.deathpitch = s.pitch;
  model.deathrollstep = s.rollStep;
  model.deathhdgstep = s.hdgStep;
}
void NegateSpiral(Model& model) {
  model.deathrollstep = static_cast<SWord>(-model.deathrollstep);
  model.deathhdgstep = static_cast<SWord>(-model.deathhdgstep);
}
void MaybeNegate(Model& model) {
  if (Math_Lib.rnd(2) != 0) NegateSpiral(model);
}

// The spiral, chosen once: by the type's aerobatic factor, then turned by a lost outer wing.
void ChooseSpiral(AirStruc& aircraft, Model& model) {
  const SLong factor = sim_items::AerobaticFactor(aircraft);
  if (factor == 1 || factor == 2) {
    SetSpiral(model, kFighterSpirals[static_cast<size_t>(Math_Lib.rnd(4))]);
  } else {
    SetSpiral(model, kOtherSpirals[static_cast<size_t>(Math_Lib.rnd(3))]);
  }
  const bool leftGone = OuterWingGone(aircraft, LEFTWINGOUT);
  const bool rightGone = OuterWingGone(aircraft, RIGHTWINGOUT);
  const bool wingsOn =
      !OuterWingAbove(aircraft, LEFTWINGOUT) && !OuterWingAbove(aircraft, RIGHTWINGOUT);
  if (leftGone) {
    if (factor == 0) {
      model.deathrollstep = kWingLostRoll;
      model.deathhdgstep = kWingLostHdg;
    }
    NegateSpiral(model);
  }
  if (rightGone && factor == 0) {
    model.deathrollstep = kWingLostRoll;
    model.deathhdgstep = kWingLostHdg;
  }
  if (wingsOn) MaybeNegate(model);
  if (factor == 0 && wingsOn && Math_Lib.rnd(2) != 0) {
    SetSpiral(model, {kPitch60, 36, 61});
    MaybeNegate(model);
  }
  if (factor > 0 && wingsOn && Math_Lib.rnd(4) == 0) {
    SetSpiral(model, {kPitch60, 91, 61});
    MaybeNegate(model);
  }
  const bool bothBelow =
      Byte(aircraft, LEFTWINGOUT) < PART_GONE && Byte(aircraft, RIGHTWINGOUT) < PART_GONE;
  aircraft.SetTimer(bothBelow && &aircraft != Manual_Pilot.ControlledAC2 ? kSpiralCountdownShort
                                                                         : kSpiralCountdownLong);
  aircraft.vel_ = ScaledSpeed(aircraft.vel_, 0.8);
}

void SpiralSteer(AirStruc& aircraft, Model& model) {
  if (!KnownSpiralPitch(model.deathpitch)) {
    SetSpiral(model, {kPitch60, 36, 36});
    MaybeNegate(model);
  }
  Intercept().pitch = ANGLES(model.deathpitch);
  PitchToReqStep(aircraft);
  aircraft.hdg = ANGLES(aircraft.hdg + model.deathhdgstep);
  aircraft.roll = ANGLES(aircraft.roll + model.deathrollstep);
  // At the roll it already has the step is nothing: this only sets the aileron.
  aircraft.roll = ANGLES(aircraft.roll + RollStepToReq(aircraft, aircraft.roll));
}

// What the player sees and hears of his aircraft's spiral.
void PlayerSpiralReadouts(AirStruc& aircraft) {
  // The HUD takes the record's own units and converts them itself.
  GetViewsHooks().setHudValues(aircraft.vel_, aircraft.World.Y, aircraft.hdg,
                               aircraft.fly.thrustpercent);
  const SLong top = aircraft.classtype != nullptr ? aircraft.classtype->MaxRPM() : 0;
  const SLong rate = aircraft.fly.enginespeed;
  const SLong scaled = top > 0 ? std::min<SLong>(rate * 255 / top, 255) : 0;
  GetSoundHooks().updateEngineSound(&aircraft, scaled, rate, ScaledSpeed(aircraft.vel_, 0.75));
  aircraft.vel_ = ScaledSpeed(aircraft.vel_, 0.95);
}

}  // namespace

void BookDiaryLoss(AirStruc& aircraft) {
  const CampaignHooks& campaign = GetCampaignHooks();
  campaign.trackDamage(&aircraft);
  if (Model* model = aircraft.fly.pModel) model->donekillprocess = 1;
  campaign.processDamage(&aircraft);
}

SLong SetDeathMovecode(AirStruc& aircraft, SLong movecode) {
  if (aircraft.Status.size != AIRSTRUCSIZE) return 0;
  const UByte now = aircraft.MoveCode();
  if (now == AUTO_SPAREAC || now == kMapOnlyCode) return 1;
  SLong result = 0;
  if (aircraft.fly.numinsag == 0) SingleAircraftDeath(aircraft, movecode, result);
  if (aircraft.MoveCode() == AUTO_NOPPILOT && !GetNetHooks().keepDeadMoving()) {
    aircraft.vel_x = aircraft.vel_y = aircraft.vel_z = 0;
    aircraft.vel_ = 0;
  }
  OfferQuitWhenAlone(aircraft);
  GetCampaignHooks().doAllSAGChecks();
  return result;
}

bool KillAircraftAndLog(AirStruc& aircraft, UByte movecode) {
  const CampaignHooks& campaign = GetCampaignHooks();
  campaign.trackDamage(&aircraft);
  const SLong result = SetDeathMovecode(aircraft, movecode);
  const Model* model = aircraft.fly.pModel;
  if (result == 1 && aircraft.MoveCode() != AUTO_NOPPILOT && model != nullptr &&
      static_cast<SQuad>(aircraft.World.Y) >
          static_cast<SQuad>(model->GroundLevelCache) + kInAirHeight) {
    SetItemState(aircraft, kItemStateShotDown);
  }
  campaign.processDamage(&aircraft);
  return result == 1;
}

void DeathTimer(AirStruc& aircraft, bool inAir) {
  Model* model = aircraft.fly.pModel;
  if (model == nullptr || model->deathtimer >= kDeathTimerDone) return;
  model->deathtimer = static_cast<UWord>(model->deathtimer + FrameTime());
  // The player's aircraft is never finished here.
  if (&aircraft == Persons2::PlayerSeenAC) return;
  if (model->deathtimer <= kDeathTimerLimit) return;
  // Still coming down after a minute (a long glide from high up): stopped here, the aircraft
  // would hang in the air for good, its place taken by a wreck. The timer waits at its limit
  // while the airborne movecode brings the aircraft down; the impact hands it to the landing
  // effects, and it is finished where it lies.
  const UByte code = aircraft.MoveCode();
  if (inAir &&
      (code == AUTO_SPIRAL2GROUND || code == AUTO_DEATHSEQUENCE || code == AUTO_DEATHGLIDE)) {
    model->deathtimer = kDeathTimerLimit;
    return;
  }
  model->deathtimer = kDeathTimerDone;
  if (ItemState(aircraft) == kItemStateDead || (Byte(aircraft, ANIM_HEAD) & kHeadFlag) != 0) return;
  aircraft.SetMoveCode(AUTO_NOPPILOT);
  if (inAir) {
    World* world = CurrentWorld();
    if (world != nullptr && aircraft.classtype != nullptr) {
      LaunchDeadAC(&aircraft, *world, static_cast<ShapeNum>(aircraft.classtype->SAGsubshape()));
    }
    return;
  }
  aircraft.vel_x = aircraft.vel_y = aircraft.vel_z = 0;
  aircraft.vel_ = 0;
  SetByte(aircraft, ANIM_HEAD, static_cast<UByte>(Byte(aircraft, ANIM_HEAD) | kHeadWreck));
  const ViewsHooks& views = GetViewsHooks();
  ViewPoint* view = Transient_Manager.GetViewPoint();
  if (views.eventItem(view) == &aircraft) views.forgetEventItem(view, &aircraft);
}

void AutoDeathSequence(MobileItem& item, World&) {
  AirStruc* found = AsAircraft(&item);
  if (found == nullptr || found->fly.pModel == nullptr) return;
  AirStruc& aircraft = *found;
  Model& model = *aircraft.fly.pModel;
  model.Force = {};
  const SLong ground = GroundBelow(aircraft);
  if (aircraft.World.Y <= ground) {
    aircraft.World.Y = ground;
    ReachGround(aircraft);
    DeathTimer(aircraft, true);
    return;
  }
  if ((&aircraft == Persons2::PlayerGhostAC || &aircraft == Manual_Pilot.ControlledAC2) &&
      aircraft.vel_ < kPlayerDeathSpeed) {
    aircraft.vel_ = ScaledSpeed(aircraft.vel_, 1.2);
  }

  if (model.deathlevelled == 0 && !OuterWingAbove(aircraft, LEFTWINGOUT) &&
      !OuterWingAbove(aircraft, RIGHTWINGOUT)) {
    // Level off first: no death timer meanwhile.
    Intercept().pitch = ANGLES_0Deg;
    SteerToWaypoint(aircraft);
    aircraft.roll = ANGLES(aircraft.roll + RollStepToReq(aircraft, ANGLES_0Deg));
    if (std::abs(AngleSigned(aircraft.pitch)) <= kLevelPitch &&
        std::abs(AngleSigned(aircraft.roll)) <= kLevelRoll) {
      model.deathlevelled = 1;
      world_events::Note("levelled", aircraft.UID(), AngleSigned(aircraft.pitch),
                         AngleSigned(aircraft.roll));
    }
    FlyOn(aircraft);
    return;
  }

  if (aircraft.ai.spiralchosen == 0) {
    aircraft.ai.spiralchosen = 1;
    ChooseSpiral(aircraft, model);
    world_events::Note("spiral", aircraft.UID(), AngleSigned(ANGLES(model.deathpitch)),
                       model.deathrollstep);
  }
  if (ManoeuvreTimeLeft(aircraft) < 0) SpiralSteer(aircraft, model);
  if (&aircraft == Persons2::PlayerSeenAC) PlayerSpiralReadouts(aircraft);
  FlyOn(aircraft);
  DeathTimer(aircraft, true);
}

void AutoDeathGlide(MobileItem& item, World& world) {
  AirStruc* found = AsAircraft(&item);
  if (found == nullptr) return;
  AirStruc& aircraft = *found;
  const SLong ground = GroundBelow(aircraft);
  if (aircraft.ai.homebase != nullptr) {
    aircraft.CalcRangeHdgPitch(aircraft.ai.homebase->World);
  } else {
    // Without a home the aircraft glides straight on (the heading cell holds whatever the last
    // aircraft to steer left in it).
    Intercept().hdg = aircraft.hdg;
  }
  aircraft.roll = ANGLES(
      aircraft.roll + RollForTurn(aircraft, AngleSigned(ANGLES(aircraft.hdg - Intercept().hdg))));
  Intercept().pitch = ANGLES(kGlidePitch);
  SteerToWaypoint(aircraft);
  if (aircraft.World.Y > ground) {
    FlyOn(aircraft);
    if (aircraft.fly.numinsag == 0) DeathTimer(aircraft, true);
    return;
  }
  aircraft.World.Y = ground;
  if (aircraft.fly.numinsag != 0) {
    LaunchBigExplosion(&aircraft, world, aircraft.shape);
    GetCampaignHooks().killWholeFlight(&aircraft);
    // The flight is gone: the record must not blow up and book it again next frame.
    aircraft.SetMoveCode(AUTO_NOPPILOT);
    return;
  }
  ReachGround(aircraft);
}
