// The falling and object movers. Each ends with the tick that finds its timer at 0 (its life
// plus one tick), counts its timer down otherwise and asks the ground only on alternate ticks
// (the crater every tick).

#include "sim/transients/object_movers.h"

#include <algorithm>

#include "core/math_lib.h"
#include "sim/common/anim_block.h"
#include "sim/weapons/collisions.h"
#include "sim/transients/effect_launchers.h"
#include "sim/transients/effect_launchers_data.h"
#include "sim/transients/effect_launcher_steps.h"
#include "sim/damage/hit_effects.h"
#include "sim/common/sim_shared.h"
#include "sim/common/sim_sounds.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_manager.h"
#include "sim/weapons/weapon_movers.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/sound_hooks.h"
#include "world/surface_kind.h"

namespace {

using namespace object_movers;
using effect_launchers::AnimSizeOf;
using effect_launchers::ShapeAnimType;
using effect_launchers::ShapeSizeWord;
// The head byte of a block: bit 6 hidden (shown again when cleared), bits 4-5 the item state.
using anim_block::kHiddenBit;
using anim_block::kStateBits;
// Aircraft of this animation type carry the riding-trail flag (bit 6 of their head byte).
using anim_block::kAircraftAnimType;
using sim_shared::kAboveGround;
using sim_shared::Kill;
using sim_sounds::kSplashSample;
using sim_sounds::kThudSample;

constexpr SLong kVolume = 128;

// Samples.
constexpr SLong kBlastSample = 29508;  // + r(3)
constexpr SLong kRockSample = 29619;   // + r(4)
constexpr SLong kAmmoSample = 29623;   // + r(4)
constexpr SLong kBirdSample = 29641;

// The ammunition crate (AMMOC) that debris may be.
constexpr ShapeNum kAmmoCrateShape = 273;

// The riding-trail flag of an aircraft's head byte.
constexpr UByte kRidingTrailFlag = 0x40;

// The common start of every mover: true when the life has run out (the caller ends the item);
// otherwise the timer counts down, never below 0.
bool LifeOver(TransientItem& it) {
  if (it.timer <= 0) return true;
  AgeTransient(it);
  return false;
}

void Play(TransientItem& it, SLong sample) {
  GetSoundHooks().playItemSample(sample, &it, kVolume);
}

Angles TurnedBy(Angles a, SLong by) {
  return static_cast<Angles>(static_cast<UWord>(static_cast<SLong>(a) + by));
}

SLong SignedAngle(Angles a) {
  return static_cast<SWord>(static_cast<UWord>(a));
}

// Byte n of an item's block when the block has it; null otherwise.
UByte* BlockByte(const item* it, SLong n) {
  if (it == nullptr || n < 0 || n >= AnimSizeOf(*it)) return nullptr;
  return anim_block::ByteAt(*it, n);
}

UWord GetUWord(const UByte* p) {
  return static_cast<UWord>(p[0] | (p[1] << 8));
}

void PutUWord(UByte* p, UWord value) {
  p[0] = static_cast<UByte>(value & 0xff);
  p[1] = static_cast<UByte>(value >> 8);
}

SLong GetLong(const UByte* p) {
  ULong v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return static_cast<SLong>(v);
}

// Whether the item's block holds bytes [0, size).
bool HasBlock(const TransientItem& it, size_t size) {
  return it.Anim.Holds(0, size) && AnimSizeOf(it) >= static_cast<SLong>(size);
}

// A falling part spins by rates chosen at its launch: bit 12 of phase picks the small or the
// large roll rate, bit 13 its sign, bits 14-15 the pitch rate in steps of pitchStep.
void SpinFalling(TransientItem& it, SLong smallRoll, SLong pitchStep) {
  const SLong roll = (it.phase & 0x1000) != 0 ? 2 * smallRoll : smallRoll;
  it.roll = TurnedBy(it.roll, (it.phase & 0x2000) != 0 ? -roll : roll);
  it.pitch = TurnedBy(it.pitch, pitchStep * (((it.phase >> 14) & 3) + 1));
}

// Member n of a group shape is destroyed (or gone): the members are found by their part bytes;
// a destroyed member is not found, so its index is passed over.
bool MemberDestroyed(item* partner, SLong index) {
  if (partner == nullptr || partner->Anim.IsNull()) return true;
  const Engine3dHooks& engine = GetEngine3dHooks();
  const SLong size = AnimSizeOf(*partner);
  SLong at = 0;
  while (at < size) {
    GroupMemberInfo member;
    if (!engine.findGroupMember(partner, at, member)) {
      ++at;
      continue;
    }
    if (member.index == index) return false;
    if (member.index > index) return true;
    // The next record starts after this member's block and its state byte.
    at = std::max(at + 1, member.offset + engine.shapeAnimSize(member.shape) + 1);
  }
  return true;
}

}  // namespace

void MobileCrater(TransientItem& it, World&) {
  if (LifeOver(it)) {
    Kill(it);
    return;
  }
  MoveByVelocity(it);
  // A crater sits on the ground every tick, not on alternate ones: the ground under a moving
  // crater changes between ticks.
  const SLong ground = GroundBelow(it);
  if (it.World.Y < ground) {
    it.World.Y = ground;
    it.uniqueID.loadflag = 1;
  }
}

void MobilePac(TransientItem& it, World& world) {
  if (LifeOver(it)) {
    if (it.phase != PAC_FIRST_LIFE) {
      Kill(it);
      return;
    }
    // The burst is over: the shell falls on for a second life.
    if (UByte* head = BlockByte(&it, 0)) *head &= static_cast<UByte>(~kStateBits);
    it.pitch = ANGLES_0Deg;
    it.timer = PAC_SECOND_LIFE_TIMER;
    it.phase = PAC_SECOND_LIFE;
    return;
  }
  if (GroundTestTick(it)) {
    if (it.World.Y <= GroundBelow(it)) {
      if (it.phase == PAC_FIRST_LIFE) {
        LaunchSmallFlash(&it, world, true);
      } else {
        LaunchDustRing(&it, world);
      }
      it.timer = 0;
    } else if (it.phase == PAC_SECOND_LIFE) {
      FindHitAircraft(&it);
    }
  }
  if (it.timer > 0) MoveBallistic(it, it.phase == PAC_SECOND_LIFE ? 2000 : 0);
}

void MobileSmokeTrail(TransientItem& it, World&) {
  if (LifeOver(it)) {
    Kill(it);
    return;
  }
  item* partner = it.partner;
  const UByte* head = BlockByte(partner, aircraft_anim::ANIM_HEAD);
  if (partner == nullptr || partner->Status.size != AIRSTRUCSIZE ||
      ShapeAnimType(partner->shape) != kAircraftAnimType || head == nullptr ||
      (*head & kRidingTrailFlag) == 0) {
    Kill(it);
    return;
  }
  it.World = partner->World;
  it.uniqueID.loadflag = 1;
}

void MobileGandF(TransientItem& it, World&) {
  if (LifeOver(it)) {
    Kill(it);
    return;
  }
  MoveBallistic(it, 100);
  if (it.phase == 1) it.pitch = ANGLES_0Deg;
  if (GroundTestTick(it) && it.World.Y <= GroundBelow(it)) it.timer = 0;
}

void MobileDebris(TransientItem& it, World& world) {
  if (LifeOver(it)) {
    Kill(it);
    return;
  }
  const SLong rising = it.vel_y;
  MoveBallistic(it, 100);
  // A plume spreads less once it starts to fall.
  if (it.shape == launch_shapes::PLUME2 && rising > 0 && it.vel_y <= 0) {
    it.vel_x /= 2;
    it.vel_z /= 2;
  }
  if (!GroundTestTick(it)) return;
  const SLong ground = GroundBelow(it);
  if (it.World.Y > ground) {
    if (it.phase == 0) {
      const SLong level = Math_Lib.Distance3D(it.vel_x, it.vel_z, 0);
      it.pitch = Math_Lib.ArcTan2(it.vel_y, level);
    } else {
      it.roll = TurnedBy(it.roll, 16 * (it.phase >> 8));
      it.pitch = TurnedBy(it.pitch, 16 * static_cast<SByte>(it.phase & 0xff));
    }
    return;
  }
  it.World.Y = ground;
  it.uniqueID.loadflag = 1;
  if (it.shape == launch_shapes::ROKSHP) {
    LaunchSmallFire(&it, world);
  } else if (it.shape == kAmmoCrateShape) {
    Play(it, kAmmoSample + Math_Lib.rnd(4));
  } else {
    Play(it, kRockSample + Math_Lib.rnd(4));
  }
  Kill(it);
}

void MobileBarage(TransientItem& it, World& world) {
  if (!LifeOver(it)) return;
  it.World.Y = GroundBelow(it) + kAboveGround;
  it.uniqueID.loadflag = 1;
  Play(it, kBlastSample + Math_Lib.rnd(3));
  if ((it.Status.flags & 4) != 0) {
    if (Math_Lib.rnd(2) == 0) {
      LaunchFlash(&it, world);
      LaunchDirtMedium(&it, world);
    } else {
      LaunchSmallFlash(&it, world, true);
    }
  }
  Kill(it);
}

void MobileSink(TransientItem& it, World& world) {
  if (LifeOver(it)) {
    Kill(it);
    return;
  }
  const SLong dt = FrameTime();
  it.World.Y -= dt * 4960 / 1000;
  it.uniqueID.loadflag = 1;
  // It goes down bow first, up to 80 degrees.
  if (SignedAngle(it.pitch) < 14564) it.pitch = TurnedBy(it.pitch, dt * 0x4000 / 400);
  LaunchBubbles(&it, world, 16 * ShapeSizeWord(it.shape));
}

void MobileBird(TransientItem& it, World&) {
  if (LifeOver(it)) {
    Kill(it);
    return;
  }
  if (GroundTestTick(it)) {
    const SLong ground = GroundBelow(it);
    if (it.World.Y < ground) {
      it.World.Y = ground + 50;
      it.uniqueID.loadflag = 1;
      it.vel_y = 50000 + Math_Lib.rnd(100) * 1000;
    } else if (it.vel_y < -50000) {
      it.vel_y = 50000 + Math_Lib.rnd(100) * 1000;
    }
    if (Math_Lib.Rnd() > 62000) GetSoundHooks().playOnce3(kBirdSample, &it, kVolume);
  }
  MoveBallistic(it, 100);
}

void MobileMushroom(TransientItem& it, World&) {
  const SLong before = it.timer;
  if (LifeOver(it)) {
    Kill(it);
    return;
  }
  if (before >= it.phase && it.timer < it.phase) Play(it, weapon_movers::FALLING_SAMPLE);
  if (GroundTestTick(it)) {
    const SLong ground = GroundBelow(it);
    if (it.World.Y <= ground) {
      it.World.Y = ground;
      it.uniqueID.loadflag = 1;
      Play(it, kBlastSample + Math_Lib.rnd(3));
      it.timer = 0;
    }
  }
  if (it.timer <= 0) return;
  MoveBallistic(it, 50);
  DriftWithWind(it);
  FollowFlightPath(it);
}

void MobileDoDamage(TransientItem& it, World&) {
  if (LifeOver(it)) {
    Kill(it);
    return;
  }
  const SLong dt = FrameTime();
  const bool blast = ShapeAnimType(it.shape) == DAMAGE_SOURCE_ANIM_TYPE;
  UByte* strength = BlockByte(&it, DAMAGE_STRENGTH_BYTE);
  if (GroundTestTick(it) && it.Status.deadtime == 0) {
    item* hit = FindHitItem(&it);
    // Every item the blast reaches is kept once, so that its end can tell what it damaged.
    if (hit != nullptr && blast && strength != nullptr && *strength != 0 &&
        std::find(it.hitchain.begin(), it.hitchain.end(), hit) == it.hitchain.end()) {
      it.hitchain.push_back(hit);
    }
  }
  // After its first tick the blast weakens to three quarters, and never to nothing.
  if (blast && strength != nullptr && *strength != 0 && it.phase == dt) {
    *strength = static_cast<UByte>(std::max(1, *strength * 3 / 4));
  }
  it.phase = static_cast<UWord>(it.phase + dt);
}

namespace {

// A thug takes stored state k (0 or 1): its height and its state word; then it tests its
// partner unless the state shows it destroyed.
void TakeThugState(TransientItem& it, int k) {
  const UByte* block = it.Anim.Data();
  it.World.Y = GetLong(block + THUG_POSITIONS + 4 * k);
  it.uniqueID.loadflag = 1;
  const UWord state = GetUWord(block + THUG_STATES + 2 * k);
  it.Anim.Data()[0] = static_cast<UByte>(state & 0xff);
  it.phase = static_cast<UWord>(k);
  if ((state & kStateBits) != kStateBits) FindHitTarget(&it, it.partner);
}

// Counts the 15-bit countdown at byte offset down by dt (bit 15 kept); its new value.
SLong CountThugTime(UByte* p, SLong dt) {
  const UWord word = GetUWord(p);
  const SLong left = std::max<SLong>(SLong{word & 0x7fff} - dt, 0);
  PutUWord(p, static_cast<UWord>((word & 0x8000) | left));
  return left;
}

}  // namespace

void MobileThug(TransientItem& it, World&) {
  if (LifeOver(it)) {
    Kill(it);
    return;
  }
  if (!HasBlock(it, THUG_BLOCK)) return;
  const SLong dt = FrameTime();
  UByte* block = it.Anim.Data();
  const SLong first = CountThugTime(block + THUG_TIMES, dt);
  const SLong second = CountThugTime(block + THUG_TIMES + 2, dt);
  // Each state is taken once in turn: the second from phase 0, the first from phase 1.
  if (first < 16 && it.phase == 1) {
    TakeThugState(it, 0);
  } else if (second <= 15 && it.phase == 0) {
    TakeThugState(it, 1);
  }
}

void MobileSmallThug(TransientItem& it, World&) {
  if (LifeOver(it)) {
    Kill(it);
    return;
  }
  if (!GroundTestTick(it)) return;
  const UByte* member =
      BlockByte(&it, SMALLTHUG_MEMBER + 1) != nullptr ? it.Anim.At(SMALLTHUG_MEMBER) : nullptr;
  const SLong index = member != nullptr ? GetUWord(member) : 0;
  if (it.partner == nullptr || MemberDestroyed(it.partner, index)) {
    it.timer = 0;
    return;
  }
  FindHitTarget(&it, it.partner);
}

void MobileDeadBridge(TransientItem& it, World& world) {
  if (LifeOver(it)) {
    // The section shows on its bridge again.
    if (UByte* part = BlockByte(it.launcher, it.phase & 0x0fff)) {
      *part &= static_cast<UByte>(~kHiddenBit);
    }
    Kill(it);
    return;
  }
  SpinFalling(it, 40, 30);
  MoveBallisticFloat(it, 500);
  if (GroundTestTick(it) && it.World.Y <= GroundBelow(it)) {
    LaunchSplashLarge(&it, world);
    it.timer = 0;
  }
}

void MobileCollapse(TransientItem& it, World&) {
  if (LifeOver(it)) {
    Kill(it);
    return;
  }
  SpinFalling(it, 81, 60);
  MoveBallisticFloat(it, 0);
  if (!GroundTestTick(it)) return;
  SLong surface = 0;
  const SLong ground = GroundBelowWithSurface(it, surface);
  if (it.World.Y <= ground) {
    GroundImpact(&it, it.World.X, ground, it.World.Z, surface);
    it.timer = 0;
  }
}

void MobileScaleFist(TransientItem& it, World&) {
  UByte* part = BlockByte(it.launcher, it.phase);
  const Engine3dHooks& engine = GetEngine3dHooks();
  constexpr SLong kDisplayKind = 32;
  if (LifeOver(it)) {
    if (part != nullptr) engine.updateDamageState(it.launcher, nullptr, part, 255, kDisplayKind, 0);
    Kill(it);
    return;
  }
  // Without its aircraft part there is nothing to show.
  if (part == nullptr) {
    Kill(it);
    return;
  }
  if (it.timer > it.count) return;
  const SLong level = std::min<SLong>(SLong{*part} + 42, 255);
  engine.updateDamageState(it.launcher, nullptr, part, level, kDisplayKind, 0);
  it.count = 0;
}

void MobileFlare(TransientItem& it, World& world) {
  if (LifeOver(it)) {
    Kill(it);
    return;
  }
  if (GroundTestTick(it)) {
    SLong surface = 0;
    if (it.World.Y <= GroundBelowWithSurface(it, surface)) {
      LaunchSmallFlash(&it, world, true);
      LaunchSmoulder(&it, world);
      it.timer = 0;
      return;
    }
  }
  MoveBallistic(it, 0);
}

void MobileDeadBalloon(TransientItem& it, World& world) {
  if (LifeOver(it)) {
    it.SetFlag(TRANS_HELD, false);
    Kill(it);
    return;
  }
  if (it.phase == BALLOON_LANDED) return;
  const SLong dt = FrameTime();
  it.vel_y -= 250 * dt;
  MoveByVelocity(it);
  DriftWithWind(it);
  it.pitch =
      static_cast<Angles>(static_cast<UWord>(std::max<SLong>(SignedAngle(it.pitch) - 183, -8192)));
  if (!GroundTestTick(it)) return;
  SLong surface = 0;
  const SLong ground = GroundBelowWithSurface(it, surface);
  if (it.World.Y > ground) return;
  it.World.Y = ground;
  it.uniqueID.loadflag = 1;
  // Words 1-3 of the block: the envelope lies flat.
  for (SLong n = 2; n < 8; ++n) {
    if (UByte* b = BlockByte(&it, n)) *b = 0;
  }
  it.timer += BALLOON_LANDED_TIME;
  it.phase = BALLOON_LANDED;
  if (surface_kind::IsWater(surface & surface_kind::TYPE_BITS)) {
    Play(it, kSplashSample);
    LaunchSplashSmall(&it, world);
  } else {
    Play(it, kThudSample);
    LaunchDustRing(&it, world);
  }
}
