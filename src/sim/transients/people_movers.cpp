// The movers of men and falling wrecks. Each counts its timer down by the frame time and ends
// in the first tick that finds it at 0; ground queries run on alternate ticks (bit 2 of the
// timer clear).

#include "sim/transients/people_movers.h"

#include <cstdint>
#include <cstdlib>

#include "core/math_lib.h"
#include "sim/common/anim_block.h"
#include "sim/transients/bail_out.h"
#include "sim/transients/effect_launchers.h"
#include "sim/transients/effect_launcher_steps.h"
#include "sim/ground/ground_movement.h"
#include "sim/damage/hit_effects.h"
#include "sim/player/manual_pilot.h"
#include "sim/common/sim_item_helpers.h"
#include "sim/common/sim_shared.h"
#include "sim/common/sim_sounds.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_launch.h"
#include "sim/transients/transient_manager.h"
#include "sim/weapons/weapon_movers.h"
#include "sim/host/world_events.h"
#include "sim/host/world_tick.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/sound_hooks.h"
#include "world/surface_kind.h"

using namespace people_movers;
using anim_block::kAircraftAnimType;
using anim_block::kHiddenBit;
using effect_launchers::AnimSizeOf;
using effect_launchers::Finish;
using effect_launchers::OrAnimByte;
using effect_launchers::ShapeAnimType;
using sim_items::AsAircraft;
using sim_shared::Kill;
using sim_shared::MarkMoved;
using sim_sounds::kSampleVolume;
using sim_sounds::kSplashSample;
using sim_sounds::kThudSample;

namespace {

constexpr SWord kManAnimType = 12;
// The head byte: bit 6 hidden, bits 4-5 the state; a wreck takes over all three.
constexpr UByte kTakeOverBits = 0x70;
// The movecode of an item that no longer moves itself (its wreck or runner has its place).
constexpr UByte kMovecodeStill = 1;
// A running man of the world looks up the ground under him every other frame (bit 2 of the
// clock, a frame being 4 centiseconds).
constexpr SLong kGroundTestClockBit = 4;
constexpr UByte kInactiveMovecode = 9;
// Drags of the man's fall: free and without a chute, under an open chute, a loose chute.
constexpr SLong kFallDrag = 100;
constexpr SLong kChuteDrag = 2000;
constexpr SLong kLooseChuteDrag = 5000;
// The free-falling man turns head down and rolls level; without a chute he tumbles.
constexpr SLong kFallTurn = 256;
constexpr SWord kHeadDown = -0x4000;
constexpr SLong kTumblePitch = 909;
constexpr SLong kTumbleRoll = 183;
// Samples.
constexpr SLong kChuteOpensSample = 29600;
constexpr SLong kChuteOpensVolume = 64;
constexpr SLong kNoChuteSample = 29618;
constexpr SLong kChuteFlapSample = 29584;
constexpr SLong kChuteFlapVolume = 96;
constexpr SLong kLandedSample = 29603;  // or the one after it
constexpr SLong kLandedNoChuteSample = 29610;
constexpr SLong kShoutSample = 29606;
constexpr SLong kShoutVolume = 48;
// The man's block: bits 3-4 of the flags byte while under an open chute.
constexpr UByte kUnderChuteBits = 0x18;
// A landed man's life, and the collapsed chute's.
constexpr SLong kLandedLife = 500;
constexpr SLong kCollapsedChuteLife = 300;
// A dinghy is put out for a man in the water within this of the viewer.
constexpr SLong kDinghyRange = 1000000;
// Above this random value a man who fell without a chute lies along the slope.
constexpr UWord kLieOnSlopeAbove = 8192;
// RunBloke: the goal in the man's block (people_movers.h), the turns every 50 cs, the wandering
// turn of r(1820) - 909 (-909 to +910), the shout.
constexpr size_t kShoutByte = 26;
constexpr UByte kMayShout = 0x20;
constexpr UWord kRunTurnTime = 50;
constexpr SLong kWanderTurn = 1820;
constexpr SLong kWanderTurnBack = 909;
constexpr SLong kGoalReach = 100;
constexpr UWord kShoutAbove = 65000;
// FallingWreckStep: the damage bytes of the second aircraft layout.
constexpr int kSecondLeftWing = 24;
constexpr int kSecondRightWing = 26;
constexpr int kSecondTail = 32;

UByte Stage(const TransientItem& it) {
  return static_cast<UByte>(it.phase & 0xff);
}
UByte Fate(const TransientItem& it) {
  return static_cast<UByte>(it.phase >> 8);
}
void SetStage(TransientItem& it, UByte stage) {
  it.phase = static_cast<UWord>((it.phase & 0xff00) | stage);
}
void SetFate(TransientItem& it, UByte fate) {
  it.phase = static_cast<UWord>((it.phase & 0x00ff) | (fate << 8));
}

// The live transient an item is tied to, or null.
TransientItem* LiveTransient(item* it) {
  if (it == nullptr || it->Status.size != TRANSIENTSIZE) return nullptr;
  auto* t = static_cast<TransientItem*>(it);
  return t->IsDead() ? nullptr : t;
}

// The aircraft a man left, while it is an aircraft record (a dead aircraft transient is not).
AirStruc* LauncherAircraft(const TransientItem& man) {
  return AsAircraft(man.launcher);
}

// The man of the player's own aircraft.
bool IsPlayersMan(const TransientItem& man) {
  const item* from = man.launcher;
  return from != nullptr && (from == Manual_Pilot.ControlledAC2 || from == Persons2::PlayerSeenAC ||
                             from == Persons2::PlayerGhostAC);
}

// The crew state of the aircraft the man left.
void SetLauncherCrewState(TransientItem& man, SLong state) {
  if (AirStruc* air = LauncherAircraft(man); air != nullptr && air->fly.pModel != nullptr) {
    air->fly.pModel->CrewState = state;
  }
}

void PlaySampleOn(item* it, SLong sample, SLong volume = kSampleVolume) {
  GetSoundHooks().playItemSample(sample, it, volume);
}

void StopMoving(MovingItem& it) {
  it.vel_x = it.vel_y = it.vel_z = it.vel_ = 0;
}

// An angle moved towards a target by at most step, the short way round.
Angles TowardShortWay(Angles from, SLong target, SLong step) {
  const SLong diff = AngleSigned(ANGLES(target - from));
  if (std::abs(diff) <= step) return ANGLES(target);
  return ANGLES(from + (diff > 0 ? step : -step));
}

SLong TowardValue(SLong from, SLong target, SLong step) {
  if (from < target) return from + step < target ? from + step : target;
  return from - step > target ? from - step : target;
}

// Velocity along the heading and pitch at the item's speed (nothing of a launcher added).
void VelocityFromAngles(MovingItem& it, Angles hdg, Angles pitch) {
  double sp = 0, cp = 0, sh = 0, ch = 0;
  Math_Lib.SinCos(pitch, sp, cp);
  Math_Lib.SinCos(hdg, sh, ch);
  const double horizontal = it.vel_ * cp;
  it.vel_y = static_cast<SLong>(it.vel_ * sp);
  it.vel_x = static_cast<SLong>(horizontal * sh);
  it.vel_z = static_cast<SLong>(horizontal * ch);
}

SLong ReadLong(const UByte* p) {
  return static_cast<SLong>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                            (static_cast<uint32_t>(p[2]) << 16) |
                            (static_cast<uint32_t>(p[3]) << 24));
}

// ---- The man ----

// His chute opens, or fails: he hangs under it, falls with a loose one, or falls without.
void OpenChute(TransientItem& man, World& world) {
  const UByte fate = Fate(man);
  const Engine3dHooks& engine = GetEngine3dHooks();
  if ((fate & bail_out::FATE_LIVES) != 0) {
    PlaySampleOn(&man, kChuteOpensSample, kChuteOpensVolume);
    SetLauncherCrewState(man, bail_out::CREW_BAILED_OUT);
    TransientItem* chute =
        LaunchTransientWith(&man, &man, bail_out::PCHUT1, man.timer, MOBILE_PARACHUTE);
    if (chute != nullptr) {
      OrAnimByte(*chute, aircraft_anim::ANIM_HEAD, kHiddenBit);
      chute->SetFlag(TRANS_HELD, true);
      chute->partner = &man;
      man.partner = chute;
      man.SetFlag(TRANS_HELD, true);
      OrAnimByte(man, bail_out::MAN_FLAGS, kUnderChuteBits);
      man.pitch = ANGLES_0Deg;
      man.roll = ANGLES_0Deg;
      Finish(chute, world);
    }
    engine.setBlokeAnimation(&man, SEQ_HANGING);
  } else {
    PlaySampleOn(&man, kNoChuteSample);
    SetLauncherCrewState(man, bail_out::CREW_DEAD);
    if ((fate & (bail_out::FATE_CHUTE_FAILS & 0x0f)) != 0) {
      TransientItem* loose = LaunchTransientFrom(&man, bail_out::PCHUT1, 1000, MOBILE_PARACHUTE);
      if (loose != nullptr) {
        loose->phase = CHUTE_LOOSE;
        Finish(loose, world);
      }
    }
    engine.setBlokeAnimation(&man, SEQ_NO_CHUTE);
  }
  SetStage(man, STAGE_DESCENT);
}

// Still falling free this near the ground: no chute now. A man who was to live dies.
void TooLowToOpen(TransientItem& man) {
  const UByte fate = Fate(man);
  if (man.launcher != nullptr && fate < 16 && (fate & bail_out::FATE_LIVES) != 0) {
    SetLauncherCrewState(man, bail_out::CREW_DEAD);
    GetCampaignHooks().bookCrewFate(man.launcher, true);
    SetFate(man, static_cast<UByte>((fate & 0xf0) | (bail_out::FATE_NO_CHUTE & 0x0f)));
  }
  PlaySampleOn(&man, kNoChuteSample);
  GetEngine3dHooks().setBlokeAnimation(&man, SEQ_NO_CHUTE);
  SetStage(man, STAGE_DESCENT);
}

void Land(TransientItem& man, World& world, SLong ground, SLong surface) {
  const SoundHooks& sound = GetSoundHooks();
  const Engine3dHooks& engine = GetEngine3dHooks();
  const bool underChute = LiveTransient(man.partner) != nullptr;
  man.World.Y = ground;
  MarkMoved(man);
  if (underChute) {
    sound.stopItemSample(kChuteFlapSample, &man);
    engine.setBlokeAnimation(&man, SEQ_LANDED);
    PlaySampleOn(&man, kLandedSample + Math_Lib.rnd(2));
  } else {
    sound.stopItemSample(kNoChuteSample, &man);
    engine.setBlokeAnimation(&man, SEQ_LANDED_NO_CHUTE);
    PlaySampleOn(&man, kLandedNoChuteSample);
    if (Math_Lib.Rnd() > kLieOnSlopeAbove) {
      GetLandscapeHooks().groundAttitude(man.World, man.hdg, man.pitch, man.roll);
    }
  }
  const bool water = surface_kind::IsWater(surface);
  if (water) {
    if (underChute && WithinViewRange(man.World, kDinghyRange)) {
      LaunchDinghy(&man, world);
      man.timer = 0;
    } else {
      man.timer = kLandedLife;
    }
    PlaySampleOn(&man, kSplashSample);
    LaunchSplashSmall(&man, world);
  } else {
    PlaySampleOn(&man, kThudSample);
    LaunchDustRing(&man, world);
    man.timer = kLandedLife;
  }
  // The count remembers the water he sinks in.
  man.count = water ? 1 : 0;
  StopMoving(man);
  SetStage(man, STAGE_LANDED);
  // Men carry no UID of their own: the event names the aircraft he left (0 when it is gone),
  // his fate and whether he came down under his chute.
  world_events::Note("parachute", man.launcher != nullptr ? man.launcher->UID() : UniqueID{0},
                     Fate(man), underChute ? 1 : 0);
}

// His end: the chute lets go of him. The player's own man stays; any other goes, and as
// nothing holds him any more he is no longer held.
void EndMan(TransientItem& man) {
  if (TransientItem* chute = LiveTransient(man.partner)) {
    if (chute->partner == &man) chute->partner = nullptr;
    chute->SetFlag(TRANS_HELD, false);
    chute->timer = 0;
  }
  man.partner = nullptr;
  if (IsPlayersMan(man)) return;
  man.SetFlag(TRANS_HELD, false);
  Kill(man);
}

void MoveMan(TransientItem& man, World& world) {
  if (man.timer <= 0) {
    EndMan(man);
    return;
  }
  AgeTransient(man);
  const UByte stage = Stage(man);
  if (stage == STAGE_LANDED) {
    if (man.count != 0) {
      man.World.Y -= FrameTime();
      MarkMoved(man);
    }
    return;
  }
  const bool underChute = LiveTransient(man.partner) != nullptr;
  if (stage >= STAGE_FREE_FALL) {
    MoveBallistic(man, kFallDrag);
    man.pitch = TowardShortWay(man.pitch, kHeadDown, kFallTurn);
    man.roll = TowardShortWay(man.roll, 0, kFallTurn);
  } else if (stage == STAGE_OPENING) {
    MoveBallistic(man, kFallDrag);
    if (!GetEngine3dHooks().blokeAnimationRunning(&man, SEQ_OPENING)) OpenChute(man, world);
  } else if (underChute) {
    MoveBallistic(man, kChuteDrag);
    man.pitch = ANGLES(man.pitch - AngleSigned(man.pitch) / 10);
    GetSoundHooks().playLooped(kChuteFlapSample, &man, kChuteFlapVolume);
  } else {
    MoveBallistic(man, kFallDrag);
    man.pitch = ANGLES(man.pitch + kTumblePitch);
    man.roll = ANGLES(man.roll + kTumbleRoll);
  }
  DriftWithWind(man);
  if (!GroundTestTick(man)) return;
  SLong surface = 0;
  const SLong ground = GroundBelowWithSurface(man, surface);
  if (stage >= STAGE_FREE_FALL) {
    const SLong height = man.World.Y - ground;
    // A man fated to fall without a chute (fate bit 1) never pulls the ripcord.
    if (man.vel_y < -OPENING_SPEED && (Fate(man) & 0x02) == 0 && height > OPENING_HEIGHT) {
      GetEngine3dHooks().setBlokeAnimation(&man, SEQ_OPENING);
      man.roll = ANGLES_0Deg;
      SetStage(man, STAGE_OPENING);
    } else if (height <= NO_OPENING_HEIGHT) {
      TooLowToOpen(man);
    }
  }
  if (ground >= man.World.Y) Land(man, world, ground, surface);
}

// ---- The chute ----

void MoveChute(TransientItem& chute) {
  TransientItem* man = LiveTransient(chute.partner);
  if (chute.timer <= 0) {
    if (man != nullptr) {
      // Tied to a man: it lets go of him and stays, to go the tick after.
      if (man->partner == &chute) man->partner = nullptr;
      chute.partner = nullptr;
      return;
    }
    // Nothing holds it any more.
    chute.SetFlag(TRANS_HELD, false);
    Kill(chute);
    return;
  }
  AgeTransient(chute);
  const UByte stage = Stage(chute);
  if (man != nullptr) {
    // Over its man: shown from its first tick on, where he is, turned as he is.
    if (chute.Anim.Holds(aircraft_anim::ANIM_HEAD)) {
      *chute.Anim.At(aircraft_anim::ANIM_HEAD) &= ~kHiddenBit;
    }
    chute.hdg = man->hdg;
    chute.World = man->World;
    MarkMoved(chute);
    if (Stage(*man) == STAGE_LANDED && stage == STAGE_DESCENT) {
      GetEngine3dHooks().changeItemShape(&chute, bail_out::CHUTE2);
      SetStage(chute, CHUTE_COLLAPSED);
      chute.timer = kCollapsedChuteLife;
      if (man->partner == &chute) man->partner = nullptr;
      chute.partner = nullptr;
      StopMoving(chute);
    }
  } else if (stage == CHUTE_LOOSE) {
    MoveBallistic(chute, kLooseChuteDrag);
    GetSoundHooks().playLooped(kChuteFlapSample, &chute, kChuteFlapVolume);
  }
}

}  // namespace

void MobileParachute(TransientItem& it, World& world) {
  if (ShapeAnimType(it.shape) == kManAnimType) {
    MoveMan(it, world);
  } else {
    MoveChute(it);
  }
}

namespace {

// What both kinds of running man share before they move: every 50 cs (the countdown) he turns,
// towards his goal or wandering; he runs along his heading at his speed, now and then shouting.
// True when he has come within reach of his goal.
bool RunningManTurn(MobileItem& man, UWord& countdown) {
  UByte* block =
      man.Anim.IsNull() || AnimSizeOf(man) <= static_cast<SLong>(people_movers::MAN_GOAL_FLAGS)
          ? nullptr
          : man.Anim.Data();
  const bool hasGoal =
      block != nullptr && (block[people_movers::MAN_GOAL_FLAGS] & people_movers::MAN_HAS_GOAL) != 0;
  SLong dx = 0, dz = 0;
  if (hasGoal) {
    dx = ReadLong(block + people_movers::MAN_GOAL_X) - man.World.X;
    dz = ReadLong(block + people_movers::MAN_GOAL_X + 8) - man.World.Z;
  }
  const SLong dt = FrameTime();
  if (countdown > dt) {
    countdown = static_cast<UWord>(countdown - dt);
  } else if (hasGoal) {
    const Angles towards = Math_Lib.ArcTan2(dx, dz);
    const SLong diff = AngleSigned(ANGLES(towards - man.hdg));
    if (std::abs(diff) < 2) {
      man.hdg = towards;
      block[people_movers::MAN_GOAL_FLAGS] |= people_movers::MAN_FACES_GOAL;
    } else {
      man.hdg = ANGLES(man.hdg + diff / 2);
    }
    countdown = kRunTurnTime;
  } else {
    man.hdg = ANGLES(man.hdg + Math_Lib.rnd(kWanderTurn) - kWanderTurnBack);
    countdown = static_cast<UWord>(kRunTurnTime + Math_Lib.Rnd() * kRunTurnTime / 65536);
  }
  // The reach is tested every tick: between two turns he runs 2 to 5 m, and a test at the turns
  // alone would have him circle a goal he keeps running past.
  const double ddx = dx, ddz = dz;
  const bool arrived =
      hasGoal && ddx * ddx + ddz * ddz < static_cast<double>(kGoalReach) * kGoalReach;
  VelocityFromAngles(man, man.hdg, ANGLES_0Deg);
  man.vel_y = 0;
  const UWord r = Math_Lib.Rnd();
  if (r > kShoutAbove && !man.Anim.IsNull() && AnimSizeOf(man) > static_cast<SLong>(kShoutByte) &&
      (*man.Anim.At(kShoutByte) & kMayShout) != 0) {
    GetSoundHooks().playOnce3(kShoutSample + (0x30000 - 3 * SLong{r}) / 536, &man, kShoutVolume);
  }
  return arrived;
}

}  // namespace

void RunBloke(TransientItem& man, UWord& countdown) {
  // At his goal a running transient has done his part: he ends with the next tick.
  if (RunningManTurn(man, countdown)) man.timer = 0;
  MoveByVelocity(man);
  man.pitch = ANGLES_0Deg;
  if (GroundTestTick(man)) {
    man.World.Y = GroundBelow(man);
    MarkMoved(man);
  }
}

void RunBloke(MobileItem& man, UWord& countdown) {
  // A man of the world stops at his goal and stands there (movecode 1 moves nothing, and a
  // standing man keeps no speed).
  if (RunningManTurn(man, countdown)) {
    man.SetMoveCode(kMovecodeStill);
    man.vel_x = man.vel_y = man.vel_z = man.vel_ = 0;
  }
  ground_movement::MoveByVelocity(man);
  man.pitch = ANGLES_0Deg;
  if ((World_Tick.frameClock & kGroundTestClockBit) == 0) man.World.Y = GroundBelow(man);
}

void MobileTroop(TransientItem& it, World&) {
  if (it.timer <= 0) {
    Kill(it);
    return;
  }
  AgeTransient(it);
  if (item* group = it.partner) {
    // He leaves his group: the member he stood for is no longer drawn there.
    aircraft_anim::SetByte(
        *group, aircraft_anim::ANIM_HEAD,
        static_cast<UByte>(aircraft_anim::Byte(*group, aircraft_anim::ANIM_HEAD) | kHiddenBit));
    it.partner = nullptr;
  }
  RunBloke(it, it.phase);
}

void FallingWreckStep(TransientItem& it) {
  int left = kSecondLeftWing, right = kSecondRightWing, tail = kSecondTail;
  if (ShapeAnimType(it.shape) == kAircraftAnimType) {
    left = aircraft_anim::LEFTWINGOUT;
    right = aircraft_anim::RIGHTWINGOUT;
    tail = aircraft_anim::TAIL;
  }
  const SLong size = AnimSizeOf(it);
  auto byte = [&](int n) -> SLong {
    return it.Anim.IsNull() || n >= size ? 0 : *it.Anim.At(static_cast<size_t>(n));
  };
  const SLong d = byte(left);
  const SLong c = byte(right);
  const SLong b = byte(tail);
  const SLong dt = FrameTime();
  it.pitch = TowardShortWay(it.pitch, (d + 2 * b + c) * -15 - 2731, 20 * dt);
  it.roll = TowardShortWay(it.roll, (c - d) * 60, 50 * dt);
  SWord sinRoll = 0;
  SWord cosRoll = 0;
  Math_Lib.SinCosQ15(it.roll, sinRoll, cosRoll);
  const int64_t turn =
      -static_cast<int64_t>(AngleSigned(it.pitch)) * sinRoll * 2 * dt / int64_t{0x320000};
  it.hdg = ANGLES(it.hdg + static_cast<SLong>(turn));
  it.vel_ = TowardValue(it.vel_, WRECK_SPEED, 200 * dt);
  VelocityFromAngles(it, it.hdg, it.pitch);
  MoveByVelocity(it);
}

void MobileDeadAC(TransientItem& it, World& world) {
  if (it.timer <= 0) {
    if (it.IsHeld()) {
      // What held the wreck lets go first, so that the kill is not refused.
      if (TransientItem* other = LiveTransient(it.partner);
          other != nullptr && other->partner == &it) {
        other->partner = nullptr;
      }
      it.partner = nullptr;
      it.SetFlag(TRANS_HELD, false);
    }
    if (it.Status.deadtime == 0) {
      LaunchBigExplosion(&it, world, it.shape);
      if (LaunchFrameRate() >= 10) LaunchFingers(&it, world);
    }
    Kill(it);
    return;
  }
  AgeTransient(it);
  if (AirStruc* aircraft = AsAircraft(it.launcher)) {
    // The wreck takes the aircraft's place once: the aircraft is hidden, shown dead and still.
    aircraft_anim::SetByte(
        *aircraft, aircraft_anim::ANIM_HEAD,
        static_cast<UByte>(aircraft_anim::Byte(*aircraft, aircraft_anim::ANIM_HEAD) |
                           kTakeOverBits));
    aircraft->SetMoveCode(kMovecodeStill);
    it.launcher = nullptr;
  }
  if (GroundTestTick(it)) {
    SLong surface = 0;
    const SLong ground = GroundBelowWithSurface(it, surface);
    if (it.World.Y - ground < WRECK_IMPACT_HEIGHT) {
      it.SetDeadTime(1);
      const bool hidden = it.Anim.Holds(0) && (*it.Anim.At(0) & kHiddenBit) != 0;
      if (!hidden) {
        GroundImpact(&it, it.World.X, ground, it.World.Z, surface);
        LaunchBigExplosion(&it, world, it.shape);
      }
      it.timer = 0;
      return;
    }
  }
  FallingWreckStep(it);
}

bool IsActiveItem(const item* it) {
  if (it == nullptr || it->Status.size < MOBILESIZE) return false;
  // A killed transient waits in its place for the flush: it is gone already.
  if (it->Status.size == TRANSIENTSIZE && static_cast<const TransientItem*>(it)->IsDead()) {
    return false;
  }
  const UByte code = static_cast<const MobileItem*>(it)->MoveCode();
  if (code == kInactiveMovecode) return false;
  return !(code == 0 && GetNetHooks().isMultiplayer());
}
