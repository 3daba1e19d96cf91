#include "sim/damage/landed_effect.h"

#include <cstdio>

#include "flight/device_aero.h"
#include "input/analogue.h"
#include "sim/common/anim_block.h"
#include "sim/damage/damage_behaviour.h"
#include "sim/transients/effect_launchers.h"
#include "sim/transients/effect_launchers_data.h"
#include "sim/damage/loss_hooks.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "sim/common/sim_shared.h"
#include "sim/common/sim_sounds.h"
#include "sim/weapons/weapon_movers.h"
#include "world/aircraft_anim.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/flight_hooks.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/player_aircraft.h"
#include "world/shape_header.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"
#include "world/views_hooks.h"
#include "world/world_sectors.h"
#include "world/surface_kind.h"

namespace {

using namespace aircraft_anim;
using anim_block::kAircraftAnimType;
using anim_block::kStateBits;
using sim_shared::kSprayAge;
using sim_shared::kSprayHeight;
using sim_sounds::kSampleVolume;

bool g_busy = false;

// Set for the outcome's duration; every way out clears it.
class BusyScope {
 public:
  BusyScope() { g_busy = true; }
  ~BusyScope() { g_busy = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};

// The other aircraft layout shows only its two engine bytes.
constexpr int kSimpleEngineLeft = 28;
constexpr int kSimpleEngineRight = 29;
// Bytes of the aircraft block: the undercarriage's four, the two gear-damage bytes, the
// sliding-wreck flags and the first propeller-speed word.
constexpr int kGearBytes[] = {115, 116, LEFTWHEEL, RIGHTWHEEL};
constexpr int kGearDamageLeft = 119;
constexpr int kGearDamageRight = 120;
constexpr int kSlideFlags = 142;
constexpr UByte kSlideBit = 0x40;
constexpr UWord kPropellerStopped = 1000;
// The head byte's bit of an item shown destroyed.
constexpr UByte kShownDestroyed = 0x40;
// The damage display's levels and its damage kind.
constexpr UByte kDamaged = 254;
constexpr UByte kDestroyed = 255;
constexpr SLong kDisplayKind = 4;
// Speeds: 100 m/s and 100 mph.
constexpr SLong kFastImpact = 1000000;
constexpr SLong kHundredMph = 447039;
// The share of the landing speed below which a gear-up touch-down slides in: 12/10.
constexpr SLong kBellySpeedNumerator = 12;
constexpr SLong kBellySpeedDenominator = 10;
// Samples and shapes.
constexpr SLong kBigSplashSample = 29474;
constexpr SLong kSlideSample = 29472;
constexpr SLong kCrashSample = 29471;
constexpr ShapeNum kWreckShape = 143;
constexpr ShapeNum kFireSmoke = 298;  // FIRSMK
constexpr ShapeNum kCrashSpray = 387;
constexpr SLong kCloudDensity = 10;
constexpr SLong kNoDelay = 0xffff;
constexpr SLong kSmokeDelay = 200;
// The force-feedback slot of a touch-down.
constexpr int kTouchDownEffect = 5;
// The extra packet that reports the player's touch-down.
constexpr UByte kTouchDownPacket = 198;
// The flight model's crash state of an aircraft that sank into the ground too fast.
constexpr SLong kSankInState = 8;
// The player's view mode once he has bailed out.
constexpr SLong kViewBailedOut = 2;

// Crash codes (for the debriefing).
enum CrashCode : SLong {
  SANK_IN = 23,
  TOO_FAST = 24,
  DEAD_ON_LAND = 25,
  DEAD_ON_WATER = 26,
  DITCHED = 27,
  DITCHED_FAST = 28,
  WATER_KIND5 = 29,
  WATER_KIND7 = 30,
  WATER_KIND6 = 31,
  WATER_OTHER = 32,
  BELLY_KIND4 = 33,
  BELLY_KIND4_FAST = 34,
  NOSE_OVER = 35,
  FLIP = 36,
  GEAR_DOWN_FAST = 37,
  KIND5_TO_7 = 38,
  ONE_WHEEL = 39,
  ONE_WHEEL_FAST = 40,
  BELLY_LANDING = 41,
  BELLY_FAST = 42,
  SKID = 43,
};

bool GearUp(const AirStruc& aircraft) {
  const Model* model = aircraft.fly.pModel;
  if (model == nullptr) return false;
  for (const ModelPart* p = model->parts[Model::DEVICES]; p != nullptr; p = p->next) {
    const auto* device = static_cast<const AeroDevice*>(p);
    if (device->type == AeroDevice::LEG && device->extendKey == device_keys::NONE &&
        device->position == 0) {
      return true;
    }
  }
  return false;
}

SLong LandingSpeed(const AirStruc& aircraft) {
  return aircraft.classtype != nullptr ? aircraft.classtype->LandingSpeed() : 0;
}

// speed x 10 below 12 x the landing speed.
bool SlowEnoughToSlide(const AirStruc& aircraft) {
  return static_cast<SQuad>(aircraft.vel_) * kBellySpeedDenominator <
         static_cast<SQuad>(LandingSpeed(aircraft)) * kBellySpeedNumerator;
}

// One landing outcome: the aircraft, whether it counts as the player's, and the world its
// effects go into.
class Landing {
 public:
  Landing(AirStruc& aircraft, bool forced) : a_(aircraft), forced_(forced), world_(CurrentWorld()) {
    aircraftLayout_ =
        GetEngine3dHooks().getShapeData(aircraft.shape)->AnimType == kAircraftAnimType;
  }

  AirStruc& a_;
  bool forced_;
  World* world_;
  bool aircraftLayout_ = true;
  bool player_ = false;

  // An effect launched into the world (nothing without one).
  template <class Launch>
  void Effect(Launch launch) {
    if (world_ != nullptr) launch(*world_);
  }

  // A damage byte of the aircraft layout shown at a level through the shape's damage stream;
  // the other layout shows only its engine bytes.
  void Show(int byte, UByte level) {
    if (a_.Anim.IsNull()) return;
    int n = byte;
    if (!aircraftLayout_) {
      if (byte == ENGINELEFT) {
        n = kSimpleEngineLeft;
      } else if (byte == ENGINERIGHT) {
        n = kSimpleEngineRight;
      } else {
        return;
      }
      if (GetEngine3dHooks().shapeAnimSize(a_.shape) <= n) return;
    }
    if (UByte* at = anim_block::ByteAt(a_, n)) {
      GetEngine3dHooks().updateDamageState(&a_, nullptr, at, level, kDisplayKind, 0);
    }
  }
  void ShowEngines(UByte level) {
    Show(ENGINELEFT, level);
    Show(ENGINERIGHT, level);
  }

  void Crash(SLong code) {
    if (Model* model = a_.fly.pModel) model->CrashCode = code;
  }
  void Move(SLong movecode) { GetLossHooks().setDeathMovecode(a_, movecode); }
  void Sample(SLong sample) { GetSoundHooks().playItemSample(sample, &a_, kSampleVolume); }
  void Book() { GetCampaignHooks().bookLandingDamage(&a_); }
  void SetModelFlag(UByte Model::*flag) {
    if (Model* model = a_.fly.pModel) model->*flag = 1;
  }
  void SetSliding() { SetByte(a_, kSlideFlags, Byte(a_, kSlideFlags) | kSlideBit); }
  void ClearVelocity() {
    a_.vel_x = a_.vel_y = a_.vel_z = 0;
    a_.vel_ = 0;
  }
  bool PilotFlag() const { return a_.fly.pModel != nullptr && a_.fly.pModel->Controlled != 0; }

  // The player's side of an outcome: his fate (kept at its maximum), his event camera and the
  // looped effect sound.
  void Fate(SLong fate) {
    if (player_) GetCampaignHooks().raisePlayerFate(fate);
  }
  void View(SLong kind) {
    if (player_) GetViewsHooks().eventCameraCut(kind);
  }
  void LoopedOff() {
    if (player_) GetSoundHooks().stopLoopedEffect();
  }
  // The outcome ends in the crash tumble; codes 38 and 42 also show both engines damaged.
  void Tumble(SLong code) {
    Crash(code);
    Move(AUTO_CRASHTUMBLE);
    if (code == KIND5_TO_7 || code == BELLY_FAST) ShowEngines(kDamaged);
    Effect([this](World& w) { LaunchDirtLarge(&a_, w); });
    LoopedOff();
    Fate(7);
    View(6);
  }

  void FinalImpact(bool water, SLong ground, SLong oldMovecode, bool gearUp);
  void Ditching(SLong kind, bool gearUp);
  void OnLand(SLong kind, SLong ground, bool hard, bool gearUp);
  void LandByKind(SLong kind, bool hard, bool gearUp);
  void GearDownTouch(bool gearUp);
  void Skid(bool hard);
};

// An aircraft already going down meets the ground or the water.
void Landing::FinalImpact(bool water, SLong ground, SLong oldMovecode, bool gearUp) {
  const bool playerAircraft = &a_ == Persons2::PlayerSeenAC || &a_ == Persons2::PlayerGhostAC;
  if (forced_ && GetNetHooks().isPlayback()) {
    if (water) {
      ShowEngines(kDestroyed);
      Effect([this](World& w) { LaunchSplashMedium(&a_, w); });
    } else {
      GetLossHooks().destroyHitPart(&a_, &a_, world_, -1);
      Effect([this](World& w) { LaunchFire(&a_, w); });
    }
    return;
  }
  if (forced_) {
    if (oldMovecode != AUTO_NOPPILOT) {
      a_.pitch = ANGLES_0Deg;
      a_.roll = ANGLES_0Deg;
      if (water) {
        ShowEngines(kDestroyed);
        Effect([this](World& w) { LaunchSplashMedium(&a_, w); });
      } else {
        GetLossHooks().destroyHitPart(&a_, &a_, world_, -1);
        Effect([this](World& w) { LaunchDirtMedium(&a_, w); });
        if (&a_ == Manual_Pilot.ControlledAC2) GetViewsHooks().eventCameraCut(3);
      }
      if (playerAircraft) GetSoundHooks().stopLoopedEffect();
    }
  } else if (oldMovecode != AUTO_NOPPILOT) {
    a_.pitch = ANGLES_0Deg;
    a_.roll = ANGLES_0Deg;
    if (water) {
      ShowEngines(kDestroyed);
      Fate(5);
      Fate(8);
      Crash(DEAD_ON_WATER);
      Move(AUTO_HITWATER);
      Sample(kBigSplashSample);
      Effect([this](World& w) { LaunchSplashMedium(&a_, w); });
    } else {
      // Shown destroyed is bit 6 of the head byte (as the explosion reads it), not itemstate
      // 3: the death switch gives every dying aircraft itemstate 3, and none of them would then
      // blow up or burn where it struck.
      if ((Byte(a_, ANIM_HEAD) & kShownDestroyed) != 0) {
        Effect([this](World& w) { LaunchDustRingBig(&a_, w); });
      } else {
        // The player who has bailed out may leave his aircraft standing on its wheels.
        const SLong shunt = a_.classtype != nullptr ? a_.classtype->DeckShunt() : 0;
        const bool parked = playerAircraft && GetViewsHooks().playerViewMode() == kViewBailedOut &&
                            !gearUp && a_.World.Y <= ground + shunt;
        if (parked) {
          ClearVelocity();
        } else {
          GetLossHooks().explodeAircraft(&a_, &a_, world_, true);
          Effect([this](World& w) { LaunchFire(&a_, w); });
        }
      }
      Crash(DEAD_ON_LAND);
      Move(AUTO_NOPPILOT);
      View(3);
      LoopedOff();
      Fate(5);
      Fate(8);
      GetEngine3dHooks().changeItemShape(&a_, kWreckShape);
      SetByte(a_, ANIM_HEAD, Byte(a_, ANIM_HEAD) | kStateBits);
    }
  }
  SetModelFlag(&Model::landed);
  GetCampaignHooks().destroyedCountDown();
  if (oldMovecode != -1) {
    a_.vel_ = 0;
    a_.SetMoveCode(water ? AUTO_HITWATER : AUTO_NOPPILOT);
  }
}

// A flying aircraft comes down on the water.
void Landing::Ditching(SLong kind, bool gearUp) {
  SetSliding();
  Sample(kBigSplashSample);
  auto waterTrail = [this] { Effect([this](World& w) { LaunchWaterTrail(&a_, w); }); };
  switch (kind) {
    case 4:
      if (gearUp && SlowEnoughToSlide(a_)) {
        Crash(DITCHED);
        Move(AUTO_HITWATER);
        ShowEngines(kDamaged);
        waterTrail();
        SetModelFlag(&Model::ditched);
        if (PilotFlag()) {
          Fate(7);
        } else {
          LoopedOff();
        }
        Fate(4);
        View(6);
      } else {
        Crash(DITCHED_FAST);
        Move(AUTO_CRASHTUMBLE);
        waterTrail();
        ShowEngines(kDamaged);
        View(1);
        Fate(7);
      }
      break;
    case 5:
      Crash(WATER_KIND5);
      Move(AUTO_CRASHTUMBLE);
      ShowEngines(kDamaged);
      GetLossHooks().destroyHitPart(&a_, &a_, world_, -1);
      LoopedOff();
      View(1);
      Fate(5);
      if (!forced_) ClearVelocity();
      break;
    case 6:
    case 7:
      Crash(kind == 6 ? WATER_KIND6 : WATER_KIND7);
      Move(AUTO_CRASHTUMBLE);
      if (kind == 7) Show(RIGHTWINGIN, kDestroyed);
      ShowEngines(kDamaged);
      if (kind == 6) Show(LEFTWINGIN, kDestroyed);
      waterTrail();
      LoopedOff();
      View(1);
      Fate(7);
      break;
    default:
      Crash(WATER_OTHER);
      Move(AUTO_HITWATER);
      ShowEngines(kDamaged);
      waterTrail();
      LoopedOff();
      Fate(PilotFlag() ? 7 : 4);
      View(1);
      break;
  }
  Effect([this](World& w) { LaunchSplashMedium(&a_, w); });
}

// Kind 4 with the gear down: a collapsed gear noses over, a stopped propeller rolls out, a fast
// one flips or tumbles.
void Landing::GearDownTouch(bool /*gearUp*/) {
  const SLong landing = LandingSpeed(a_);
  const bool gearDamaged = Byte(a_, kGearDamageLeft) != 0 || Byte(a_, kGearDamageRight) != 0;
  if (gearDamaged && a_.vel_ < landing / 2) {
    Crash(NOSE_OVER);
    Move(AUTO_CRASHNOSE);
    Book();
  } else if (Word(a_, ANIM_PROPELLER_A) < kPropellerStopped) {
    Show(FRONT, kDamaged);
  } else if (a_.vel_ >= landing) {
    Tumble(GEAR_DOWN_FAST);
    return;
  } else {
    Move(AUTO_CRASHFLIP);
    Crash(FLIP);
    Book();
    Effect([this](World& w) {
      LaunchExplodePuff(&a_, w, kSprayHeight, kCrashSpray, kSprayAge, kSprayAge);
    });
  }
  LoopedOff();
  Fate(4);
  View(1);
}

// The other kinds on land: the wreck skids to a stop.
void Landing::Skid(bool hard) {
  if (a_.vel_ > kHundredMph) {
    Fate(7);
    LoopedOff();
    Sample(kCrashSample);
    Effect([this](World& w) { LaunchFakeDelayedExplosion(&a_, w); });
    GetEngine3dHooks().stopItemTrails(&a_, 0, false);
    if (!hard) {
      SetSliding();
      Effect([this](World& w) { LaunchDustTrail2(&a_, w); });
    }
    Effect([this](World& w) {
      LaunchDamageSmoke(&a_, w, kFireSmoke, static_cast<Angles>(300), ANGLES_0Deg, kNoDelay, false);
    });
    Effect([this](World& w) { LaunchCrater(&a_, w); });
  } else {
    Sample(kSlideSample);
    if (hard) {
      Effect([this](World& w) {
        LaunchDamageSmoke(&a_, w, launch_shapes::SPARKY, static_cast<Angles>(4),
                          static_cast<Angles>(1), 0, true);
      });
    } else {
      SetSliding();
      Effect([this](World& w) { LaunchDustTrail2(&a_, w); });
    }
    LoopedOff();
    Fate(PilotFlag() ? 7 : 4);
    View(1);
  }
  ShowEngines(kDamaged);
  Crash(SKID);
  Move(AUTO_CRASHSKID);
  View(1);
}

void Landing::LandByKind(SLong kind, bool hard, bool gearUp) {
  const SLong landing = LandingSpeed(a_);
  auto dustTrail = [this] { Effect([this](World& w) { LaunchDustTrail2(&a_, w); }); };
  switch (kind) {
    case 2:
      if (a_.vel_ >= landing) {
        Tumble(ONE_WHEEL_FAST);
        return;
      }
      Crash(ONE_WHEEL);
      Move(AUTO_CRASHONEWHEEL);
      Book();
      dustTrail();
      LoopedOff();
      Fate(4);
      View(6);
      return;
    case 3:
      if (!gearUp || !SlowEnoughToSlide(a_)) {
        Tumble(BELLY_FAST);
        return;
      }
      SetModelFlag(&Model::belly);
      Move(AUTO_CRASHSKID);
      Crash(BELLY_LANDING);
      ShowEngines(kDamaged);
      Book();
      dustTrail();
      Fate(4);
      View(6);
      LoopedOff();
      return;
    case 4:
      if (!gearUp) {
        GearDownTouch(gearUp);
        return;
      }
      if (!SlowEnoughToSlide(a_)) {
        Tumble(BELLY_KIND4_FAST);
        return;
      }
      Sample(kSlideSample);
      SetModelFlag(&Model::belly);
      Crash(BELLY_KIND4);
      Move(AUTO_CRASHSKID);
      ShowEngines(kDamaged);
      Book();
      dustTrail();
      Fate(4);
      LoopedOff();
      View(6);
      return;
    case 5:
    case 6:
    case 7:
      Tumble(KIND5_TO_7);
      return;
    default:
      Skid(hard);
      return;
  }
}

// A flying aircraft comes down on land (kind 1 is handled before).
void Landing::OnLand(SLong kind, SLong ground, bool hard, bool gearUp) {
  Effect([this](World& w) {
    LaunchExplodePuff(&a_, w, kSprayHeight, kCrashSpray, kSprayAge, kSprayAge);
  });
  if (a_.vel_y < -LandingSpeed(a_)) {
    Crash(SANK_IN);
    if (Model* model = a_.fly.pModel) model->CrashState = kSankInState;
    Move(AUTO_NOPPILOT);
    if (!forced_) {
      a_.World.Y = ground;
      ClearVelocity();
    }
    GetLossHooks().explodeAircraft(&a_, &a_, world_, true);
    Effect([this](World& w) { LaunchMushroomCloud(&a_, w, kCloudDensity); });
    LoopedOff();
    Fate(8);
    View(6);
  } else if (a_.vel_ <= kFastImpact) {
    LandByKind(kind, hard, gearUp);
  } else {
    Sample(kCrashSample);
    Effect([this](World& w) { LaunchFakeDelayedExplosion(&a_, w); });
    Effect([this](World& w) {
      LaunchDamageSmoke(&a_, w, kCrashSpray, static_cast<Angles>(300), ANGLES_0Deg, kSmokeDelay,
                        false);
    });
    Crash(TOO_FAST);
    Move(AUTO_NOPPILOT);
    LoopedOff();
    Fate(8);
    View(6);
  }
  SetModelFlag(&Model::landed);
  GetCampaignHooks().destroyedCountDown();
}

// The player's flying aircraft is put down on its gear (or its belly) unharmed.
void PutOnGround(AirStruc& aircraft, SLong ground) {
  const VehicleInit* type = aircraft.classtype;
  bool wheels = false;
  for (int n : kGearBytes) wheels = wheels || Byte(aircraft, n) != 0;
  if (wheels) {
    aircraft.World.Y = ground + (type != nullptr ? static_cast<SLong>(type->DeckShunt()) : 0);
  } else {
    aircraft.World.Y = ground - GetFlightHooks().lowestPoint(aircraft);
  }
  Angles pitch = ANGLES_0Deg;
  if (type != nullptr) type->DeckAngle(pitch);
  aircraft.pitch = pitch;
  aircraft.roll = ANGLES_0Deg;
  GetFlightHooks().syncFromItem(aircraft);
}

void ReportNeedlessTouch(AirStruc& aircraft, SLong oldMovecode) {
  if (aircraft.ai.landingerrorreported != 0) return;
  aircraft.ai.landingerrorreported = 1;
  std::FILE* log = std::fopen("test29.txt", "a");
  if (log == nullptr) return;
  const AirStruc* seen = Persons2::PlayerSeenAC;
  std::fprintf(log,
               " LandedEffect An Error has occurred. Please post for Tessak ac= %x this= %x "
               "ac->movecode= %i oldmovecode= %i Persons2::PlayerSeenAC= %x\n",
               static_cast<unsigned>(aircraft.UID()), static_cast<unsigned>(aircraft.UID()),
               static_cast<int>(aircraft.MoveCode()), static_cast<int>(oldMovecode),
               static_cast<unsigned>(seen != nullptr ? seen->UID() : 0));
  std::fclose(log);
}

SLong TouchDownDirection(SLong kind) {
  switch (kind) {
    case 5:
      return 18000;
    case 6:
      return 9000;
    case 7:
      return 27000;
    case 8:
      return 0;
    default:
      return -1;
  }
}

}  // namespace

void LandedEffect(AirStruc& aircraft, SLong kind, bool send, bool forced) {
  const bool gearUp = GearUp(aircraft);
  GetSoundHooks().stopLoopedEffect();
  Landing landing(aircraft, forced);

  // A group record not yet broken into aircraft is lost with its whole flight.
  if (aircraft.fly.numinsag != 0 && aircraft.fly.expandedsag == nullptr) {
    landing.Effect([&aircraft](World& w) { LaunchDirtLarge(&aircraft, w); });
    GetCampaignHooks().killWholeFlight(&aircraft);
    aircraft.SetDeadTime(1);
    return;
  }

  if (&aircraft == Persons2::PlayerSeenAC && pInput != nullptr && pInput->ForceFeedbackOn()) {
    const SLong direction = TouchDownDirection(kind);
    if (direction >= 0) pInput->SetEffectDirection(kTouchDownEffect, direction);
    pInput->StartEffect(kTouchDownEffect);
  }

  const BusyScope busy;
  SLong surface = 0;
  const SLong ground = GroundBelowWithSurface(aircraft, surface);
  SLong oldMovecode = -1;
  bool dead = !IsFlyingState(aircraft, oldMovecode);
  aircraft.fly.enginespeed = static_cast<SWord>(aircraft.fly.enginespeed / 2);
  aircraft.fly.thrustpercent = static_cast<SWord>(aircraft.fly.thrustpercent / 2);

  // The player's own aircraft; without crashes (game option 6 clear) it is set down unharmed.
  AirStruc* seen = Persons2::PlayerSeenAC;
  landing.player_ = !forced && (&aircraft == seen || &aircraft == Persons2::PlayerGhostAC);
  if (landing.player_ && GetViewsHooks().playerViewMode() == kViewBailedOut) dead = true;
  constexpr int kCrashesOption = 6;
  if (landing.player_ && !dead && !GetCampaignHooks().optionBit(kCrashesOption)) {
    PutOnGround(aircraft, ground);
    return;
  }

  const NetHooks& net = GetNetHooks();
  if (send && &aircraft == seen && (net.isMultiplayer() || net.isRecording())) {
    const UByte bytes[5] = {static_cast<UByte>(kind), static_cast<UByte>(surface), 0, 0, 0};
    net.queueExtraPacket(kTouchDownPacket, bytes);
  }

  const bool water = surface_kind::IsWater(surface);
  const bool hard = surface_kind::IsHard(surface);
  GetCampaignHooks().noteLanding(&aircraft);

  if (dead) {
    landing.FinalImpact(water, ground, oldMovecode, gearUp);
  } else if (water) {
    landing.Ditching(kind, gearUp);
  } else if (kind == 1) {
    ReportNeedlessTouch(aircraft, oldMovecode);
    return;
  } else {
    landing.OnLand(kind, ground, hard, gearUp);
  }

  if (!forced) {
    aircraft.vel_y = 0;
    const UByte code = aircraft.MoveCode();
    const bool crashing =
        (code >= AUTO_CRASHSKID && code <= AUTO_CRASHTUMBLE) || code == AUTO_HITWATER;
    if (!crashing) {
      aircraft.vel_x = aircraft.vel_z = 0;
      aircraft.vel_ = 0;
    }
  }
  GetCampaignHooks().doAllSAGChecks();
}

void LandedEffectForced(AirStruc& aircraft, SLong kind) {
  LandedEffect(aircraft, kind, false, true);
}

namespace landed_effect {
bool Busy() {
  return g_busy;
}
void ResetForTests() {
  g_busy = false;
}
}  // namespace landed_effect
