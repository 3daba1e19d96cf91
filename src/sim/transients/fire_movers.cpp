// The explosion, fire and smoke movers. Each runs on the move-cycle thread inside the transient
// walk; every random number comes from the shared generator, in a fixed order per mover.

#include "sim/transients/fire_movers.h"

#include <cmath>

#include "core/math_lib.h"
#include "sim/common/anim_block.h"
#include "sim/weapons/collisions.h"
#include "sim/transients/effect_launchers.h"
#include "sim/transients/effect_launchers_data.h"
#include "sim/transients/effect_launcher_steps.h"
#include "sim/damage/hit_effects.h"
#include "sim/transients/people_movers.h"
#include "sim/common/sim_item_helpers.h"
#include "sim/common/sim_shared.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_launch.h"
#include "sim/transients/transient_manager.h"
#include "sim/weapons/weapon_movers.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/net_hooks.h"
#include "world/sound_hooks.h"

namespace {

using namespace fire_movers;
using effect_launchers::AnimSizeOf;
using effect_launchers::BelowFrameRate;
using effect_launchers::Finish;
using effect_launchers::Fling;
using effect_launchers::IsTransient;
using effect_launchers::PlayOn;
using effect_launchers::R;
using effect_launchers::Random;
// The head byte's hidden bit (on an aircraft: broken up).
using anim_block::kHiddenBit;
using sim_items::AsAircraft;
using sim_shared::Kill;
using sim_shared::MarkMoved;

// Bits 4-5 of a part byte: destroyed.
constexpr UByte kDestroyedBits = 0x30;
constexpr SLong kFullVolume = 128;
constexpr SLong kFireVolume = 96;
// Movecodes of a partner that is gone: killed (1) and out of play (9).
constexpr UByte kMovecodeKilled = 1;
constexpr UByte kMovecodeGone = 9;
// Sparks and pieces are thinned below this frame rate.
constexpr SWord kThinFrameRate = 10;
// An item burns above the ground's height.
constexpr SLong kFlameAboveGround = 250;
// A MobileMovSmk puff with no follow-up slows its climb from this: at a frame time of 10 it goes
// 50000, 45000, 40000, and stays there.
constexpr SLong kFlameRise = 50000;
constexpr SLong kFlameLife = 550;
constexpr SLong kBurnOutFires = 3;
constexpr SLong kBurnOutLife = 1500;
constexpr SLong kScorchLife = 6000;
constexpr SLong kFlamePace = 40;
// A fire's footprint scale: the pitch field runs 0-240.
constexpr SLong kFootprintFull = 240;
// Delayed explosions.
constexpr SLong kDelExpSecondLife = 100;
// The smoke sources of a damaged aircraft: e = 447040 less its speed in mm/s.
constexpr SLong kRicochetPace = 447040;
constexpr UWord kRicochetRisingBit = 0x8000;
constexpr SLong kRicochetRise = 200;
// Smoke puffs: a follow-up lives 8 s.
constexpr SLong kFollowUpLife = 800;
// Exploding ammunition.
constexpr SLong kAmmoSparkLife = 300;
constexpr SLong kAmmoPieceLife = 500;
// Napalm.
constexpr SLong kNapalmBlobLife = 240;
// MobileBurnIt splits this into two bytes: 13040 = 50 * 256 + 240, so the first flame waits 50 and
// the strength is 240. The strength equals kNapalmBlobLife, which lets the fire spread from its
// first tick.
constexpr UWord kNapalmBlobPhase = 13040;
// Fuel fires.
constexpr SLong kFuelFlameLaunchShift = 6000;
constexpr SLong kFuelFireGroundReach = 1000;
// The engine start's exhaust puffs.
constexpr SLong kExhaustLife = 50;
constexpr SLong kExhaustSpeed = 1000;

// A delay that counts down unless it is 0 or "none".
void CountDelay(TransientItem& it) {
  // Zero must stay zero, because the callers read it as a source that has run out. The subtraction
  // is done in SLong: 6 left at a frame time of 10 ends at 0 instead of wrapping the UWord.
  if (it.delay == 0 || it.delay == TRANSIENT_NO_DELAY) return;
  const SLong left = SLong{it.delay} - FrameTime();
  it.delay = static_cast<UWord>(left > 0 ? left : 0);
}

void Follow(TransientItem& it, const item& target) {
  it.World = target.World;
  MarkMoved(it);
}

UByte* FirstAnimByte(item* it) {
  return it != nullptr ? anim_block::ByteAt(*it, 0) : nullptr;
}

SLong ItemSpeed(const item& it) {
  // The size field tells which class the item really is, so it has to be tested before the cast.
  // Smaller items have no velocity and count as standing still.
  return it.Status.size >= MOVINGSIZE ? static_cast<const MovingItem&>(it).vel_ : 0;
}

Angles ItemHeading(const item& it) {
  return it.Status.size >= HEADINGSIZE ? static_cast<const HeadingItem&>(it).hdg : ANGLES_0Deg;
}

// The squared straight distance to the viewer; no viewer counts as infinitely far.
double ViewerDistanceSquared(const Coords3D& p) {
  const Coords3D* viewer = Transient_Manager.ViewerPosition();
  if (viewer == nullptr) return HUGE_VAL;
  // One operand of each difference is made a double first, so two far-apart positions cannot
  // overflow SLong.
  const double dx = double(p.X) - viewer->X, dy = double(p.Y) - viewer->Y,
               dz = double(p.Z) - viewer->Z;
  return dx * dx + dy * dy + dz * dz;
}

// A random offset within +-extent (world units).
SLong Spread(SLong extent) {
  // With an extent of 100 this is R(201) - 100, from -100 to 100. An extent of zero or less
  // returns 0 without drawing from the shared generator.
  return extent > 0 ? R(2 * extent + 1) - extent : 0;
}

// A random point of the item's footprint (its shape's half extents), scaled by num / den.
Coords3D FootprintPoint(const TransientItem& it, SLong num, SLong den) {
  SLong halfX = 0, halfZ = 0;
  effect_launchers::ShapeExtents(it.shape, halfX, halfZ);
  // The product comes before the division to keep the fraction: a half extent of 10 scaled by 120
  // / 240 gives 80, not 0. A zero den shrinks the area to the item's own point.
  const SLong ex = den > 0 ? halfX * 16 * num / den : 0;
  const SLong ez = den > 0 ? halfZ * 16 * num / den : 0;
  Coords3D p = it.World;
  // Only X and Z move, X being drawn first. Y is still the item's, so a caller that wants the
  // ground must look it up at the new point.
  p.X += Spread(ex);
  p.Z += Spread(ez);
  return p;
}

// Clears the partner link (both ways when the partner points back).
void ReleasePartner(TransientItem& it) {
  if (IsTransient(it.partner)) {
    auto* other = static_cast<TransientItem*>(it.partner);
    // A partner that has since been linked to another item keeps that link.
    if (other->partner == &it) other->partner = nullptr;
  }
  it.partner = nullptr;
}

}  // namespace

namespace fire_movers {

// Bounds the random wait between fuel flames, so distant fires cost less: 10 at the viewer, 85 at
// a squared distance of 1e10. The cap is tested before the cast because ViewerDistanceSquared may
// return infinity, which has no SLong value.
SLong FuelFirePaceBound(double squaredDistance) {
  constexpr double kMaxBound = 0xffff;
  const double bound = 75.0 * squaredDistance / 1e10 + 10.0;
  return bound >= kMaxBound ? static_cast<SLong>(kMaxBound) : static_cast<SLong>(bound);
}

}  // namespace fire_movers

// Burns on the ground until the timer ends, then leaves small fires and perhaps a scorch mark. The
// low byte of phase is the strength and stays fixed; the high byte counts down to the next flame.
// The pitch field is the size of the burnt area, not an angle.
void MobileBurnIt(TransientItem& it, World& world) {
  const UByte strength = static_cast<UByte>(it.phase & 0xff);
  if (it.timer == 0) {
    if (WithinViewRange(it.World, BLAST_RANGE)) {
      // Pitch is read unsigned and capped, so the closing fires stay inside the footprint: 120
      // spreads them over half of it, 240 or more over all of it.
      const SLong scale = SLong{static_cast<UWord>(it.pitch)} > kFootprintFull
                              ? kFootprintFull
                              : SLong{static_cast<UWord>(it.pitch)};
      for (SLong n = 0; n < kBurnOutFires; ++n) {
        TransientItem* fire =
            LaunchTransient(&it, launch_shapes::CLLFIR, kBurnOutLife, MOBILE_STATIONARY);
        if (fire == nullptr) continue;
        fire->World = FootprintPoint(it, scale, kFootprintFull);
        fire->World.Y = GroundBelow(*fire);
        Finish(fire, world);
      }
    }
    // A scorch needs both a zero deadtime and a partner. MobileNapalm hands both fields on to its
    // blob, so they decide this for napalm too.
    if (it.Status.deadtime == 0 && it.partner != nullptr) {
      if (TransientItem* scorch = LaunchTransient(&it, SCORCH, kScorchLife, MOBILE_STATIONARY)) {
        scorch->hdg = it.hdg;
        scorch->pitch = it.pitch;
        scorch->roll = it.roll;
        Finish(scorch, world);
      }
    }
    Kill(it);
    return;
  }
  AgeTransient(it);
  if (GroundTestTick(it)) {
    GetSoundHooks().playLooped(BURNIT_SAMPLE, &it, kFullVolume);
    if (it.Status.deadtime == 0) {
      if (item* hit = FindHitItem(&it)) {
        // The collision state is shared, so it is read straight after the search that found this
        // hit. Without a damage byte the fire goes to part byte 0.
        const collisions::HitterState& state = collisions::State();
        const SLong partByte = state.damageByte != nullptr ? state.damageOffset : 0;
        LaunchPartFire(&it, hit, FIRTHG, partByte, 2 * it.timer, world);
      }
    }
  }
  // The flame countdown in the high byte of phase.
  SLong countdown = it.phase >> 8;
  countdown -= FrameTime();
  if (countdown > 0) {
    // Both halves are written back together; storing the countdown alone would lose the strength.
    it.phase = static_cast<UWord>((countdown << 8) | strength);
    return;
  }
  // Burnt runs from 0 to strength as the timer falls. With strength 240 and timer 180 it is 60, so
  // the next wait is 40 - 40 * 60 / 240 = 30. A timer still above the strength counts as 0, and
  // flames quicken towards the end.
  SLong burnt = strength - it.timer;
  if (burnt < 0) burnt = 0;
  if (burnt > strength) burnt = strength;
  SLong next = strength != 0 ? kFlamePace - kFlamePace * burnt / strength : 0;
  if (next > 0xff) next = 0xff;
  it.phase = static_cast<UWord>((next << 8) | strength);
  // The countdown has already been renewed, so a fire that may not show a flame now still keeps
  // its pace.
  if (strength == 0 || (it.Status.flags & 4) == 0) return;
  if (TransientItem* flame = LaunchTransient(&it, SMKBIG, kFlameLife, MOBILE_MOVSMK)) {
    // The share already burnt scales the area, so flames start at the centre and spread outwards:
    // 60 of 240 reaches a quarter of the footprint.
    flame->World = FootprintPoint(it, burnt, strength);
    flame->World.Y = GroundBelow(*flame) + kFlameAboveGround;
    flame->vel_y = kFlameRise;
    Finish(flame, world);
  }
}

void MobileGroundExp(TransientItem& it, World&) {
  if (it.timer == 0) {
    Kill(it);
    return;
  }
  AgeTransient(it);
  GetSoundHooks().playLooped(GROUNDEXP_SAMPLE, &it, kFullVolume);
}

void MobileFire(TransientItem& it, World&) {
  if (it.timer == 0) {
    Kill(it);
    return;
  }
  AgeTransient(it);
  GetSoundHooks().playLooped(GROUNDEXP_SAMPLE, &it, kFireVolume);
  if (it.partner != nullptr) {
    it.World = it.partner->World;
    // The three angle fields serve as signed offsets from the partner, so a stored 0xffce means
    // -50. They are added to a fresh copy of the partner's position each tick and do not pile up.
    // LaunchSmallFire sets pitch to 50, which holds the fire 50 units above its item.
    it.World.X += static_cast<SWord>(it.hdg);
    it.World.Y += static_cast<SWord>(it.pitch);
    it.World.Z += static_cast<SWord>(it.roll);
    MarkMoved(it);
  }
}

namespace {

// Stage 4 of a delayed explosion: the partner is destroyed.
void DestroyPartner(TransientItem& it, World& world) {
  // The caller has checked that the partner is not null. In playback only the visible effects are
  // launched, with no booking and no call to ExplodeAircraft.
  item* partner = it.partner;
  if (GetNetHooks().isPlayback()) {
    LaunchBigExplosion(partner, world, partner->shape);
    LaunchFingers(partner, world);
  } else {
    GetCampaignHooks().bookDestroyed(partner, it.launcher);
    if (partner->Status.size >= MOVINGSIZE) {
      auto& moving = static_cast<MovingItem&>(*partner);
      moving.vel_x = moving.vel_y = moving.vel_z = moving.vel_ = 0;
    }
    // ExplodeAircraft stops the player's looped effect sound itself.
    if (AirStruc* aircraft = AsAircraft(partner)) {
      ExplodeAircraft(aircraft, it.launcher, &world, true);
    }
  }
  // Runs on both paths, but LaunchFuelLeak gives nothing unless the partner still counts as active
  // at this point.
  LaunchFuelLeak(partner, world, partner->World);
}

}  // namespace

// While the timer runs, the explosion rides on its partner. At zero, phase picks one action, and
// every case but the short second life ends in Kill.
void MobileDelExp(TransientItem& it, World& world) {
  if (it.timer > 0) {
    AgeTransient(it);
    if (it.partner != nullptr) Follow(it, *it.partner);
    if (!IsActiveItem(it.partner)) {
      it.timer = 0;
      // The second-life phase has no action of its own, so an explosion whose partner has gone is
      // just removed on its next run, without blast or hit test.
      it.phase = DELEXP_SECOND_LIFE;
    }
    return;
  }
  switch (it.phase) {
    case DELEXP_FIRST_BLAST:
      // A life of 0 sends the new item straight to the switch on its first run, where its phase
      // selects the hit test. The partner goes along because that test needs it.
      if (TransientItem* blast = LaunchTransient(&it, EXPFST, 0, MOBILE_DELEXP)) {
        blast->phase = DELEXP_HIT_TEST;
        blast->partner = it.partner;
        Finish(blast, world);
      }
      break;
    case DELEXP_HIT_TEST:
      if (it.partner != nullptr) FindHitTarget(&it, it.partner);
      break;
    case DELEXP_DESTROY:
      if (it.partner != nullptr) DestroyPartner(it, world);
      break;
    case DELEXP_SECOND_LIFE:
      break;
    default:
      // The first expiry near the viewer: a bang, sparks and a short second life.
      if (WithinViewRange(it.World, BLAST_RANGE)) {
        if (UByte* head = FirstAnimByte(&it)) *head &= static_cast<UByte>(~kHiddenBit);
        PlayOn(&it, DELEXP_SAMPLE, 5);
        it.timer = kDelExpSecondLife;
        it.phase = DELEXP_SECOND_LIFE;
        LaunchSparkDebris(&it, world);
        // Returning here skips the Kill below. The item lives on for kDelExpSecondLife and is
        // removed when that runs out.
        return;
      }
      break;
  }
  Kill(it);
}

namespace {

// One puff of a smoke or fire source on the partner.
void ShedPuff(TransientItem& it, item& partner, World& world) {
  // The faster the partner, the shorter the gap between puffs. Standing still, e is 447040 and the
  // wait is R(100) + 50; at half the pace it is about half that.
  const SLong e = kRicochetPace - ItemSpeed(partner) / 1000;
  if (e < 0) {
    // Above the pace e is negative and the formula would give a negative wait, so a short random
    // one is used.
    it.timer = R(30);
  } else {
    // Two draws in this order: the random part first.
    const SLong part = e * R(100) / kRicochetPace;
    it.timer = part + e * 50 / kRicochetPace;
  }
  const SLong pitch = static_cast<UWord>(it.pitch);
  // Half the life is fixed and half random: a pitch of 300 gives 150 + R(150).
  const SLong life = pitch / 2 + R(pitch / 2);
  // Phase packs two things, as LaunchDamageSmoke stores them: the shape in the low 15 bits and the
  // rising choice in the top bit. The mask keeps that bit out of the shape number.
  const auto shape = static_cast<ShapeNum>(it.phase & 0x7fff);
  TransientItem* puff = LaunchTransient(&partner, shape, life, MOBILE_GANDF);
  if (puff == nullptr) return;
  const Angles partnerHdg = ItemHeading(partner);
  if ((it.phase & kRicochetRisingBit) != 0) {
    puff->SetMoveCode(MOBILE_STATIONARY);
    puff->World.Y += kRicochetRise;
  } else if (it.hdg != ANGLES_0Deg) {
    puff->pitch = static_cast<Angles>(R(2731));
    puff->vel_ = 100 + R(100);
    puff->hdg = static_cast<Angles>(R(0x8000) - partnerHdg);
  } else {
    puff->vel_ = 100000 + R(100) * 1000;
    // The 8192 centres the draw, so the heading swings from -8192 to 8191 about the partner's
    // negated heading.
    puff->hdg = static_cast<Angles>(R(0x4000) - partnerHdg - 8192);
    puff->SetMoveCode(MOBILE_STATIONARY);
  }
  // Heading, pitch and speed must all be set before this call.
  SetVelocityFromAngles(*puff);
  Finish(puff, world);
}

}  // namespace

// A source that sheds puffs from its partner. The timer is the wait until the next puff, and delay
// is how long the source itself has left.
void MobileRicochet(TransientItem& it, World& world) {
  if (it.timer > 0) {
    AgeTransient(it);
    // Delay runs down only while the timer does, so a source waiting far from the viewer at timer
    // 0 uses up none of it.
    CountDelay(it);
    if (!IsActiveItem(it.partner)) {
      // Clearing both fields makes the next run pass over the shedding and reach Kill.
      it.delay = 0;
      it.timer = 0;
    }
    return;
  }
  item* partner = it.partner;
  // The size test has to come before the cast that reads the move code.
  if (partner != nullptr && partner->Status.size >= MOBILESIZE && it.delay != 0) {
    const UByte code = static_cast<MobileItem*>(partner)->MoveCode();
    const UByte* head = FirstAnimByte(partner);
    const bool broken = head != nullptr && (*head & kHiddenBit) != 0;
    if (code != kMovecodeKilled && code != kMovecodeGone && !broken) {
      // Far from the viewer the source waits, neither shedding nor ending.
      if (WithinViewRange(partner->World, SOURCE_RANGE)) ShedPuff(it, *partner, world);
      return;
    }
  }
  Kill(it);
}

void MobileBigExp(TransientItem& it, World&) {
  if (it.timer == 0) {
    Kill(it);
    return;
  }
  AgeTransient(it);
  if (it.partner != nullptr) Follow(it, *it.partner);
}

void MobileMovSmk(TransientItem& it, World& world) {
  if (it.timer == 0) {
    Kill(it);
    return;
  }
  const SLong dt = FrameTime();
  // The timer from before ageing is kept for the tests below. The next one passes only when bits 1
  // and 2 are clear, as at 448 or 449, so most timer values skip this work.
  const SLong old = it.timer;
  AgeTransient(it);
  if ((old & 6) == 0) {
    const SLong life = static_cast<UWord>(it.roll);
    if (life != 0) {
      const auto followUp = static_cast<ShapeNum>(static_cast<UWord>(it.pitch));
      // Roll is the full life, phase the age at which the puff changes and pitch the shape it
      // changes into. With roll 550 and phase 100, a timer of 448 means age 102, so the change
      // happens.
      if (followUp != 0 && life - old > SLong{it.phase}) {
        if (TransientItem* next =
                LaunchTransientFrom(&it, followUp, kFollowUpLife, MOBILE_MOVSMK)) {
          // The follow-up must not inherit these: a zero roll stops it from changing again and a
          // zero pitch turns on the drag below.
          next->pitch = ANGLES_0Deg;
          next->roll = ANGLES_0Deg;
          Finish(next, world);
        }
        // Ends this puff on its next run, even when the follow-up could not be launched.
        it.timer = 0;
      }
    } else if (it.vel_y / 1000 > 4 * dt) {
      it.vel_y -= 500 * dt;
    }
  }
  if (it.pitch == ANGLES_0Deg) {
    it.vel_x -= it.vel_x * dt / 4096;
    it.vel_z -= it.vel_z * dt / 4096;
    it.vel_ -= it.vel_ * dt / 4096;
  }
  MoveByVelocity(it);
  DriftWithWind(it);
}

void MobileStationary(TransientItem& it, World&) {
  if (it.timer == 0) {
    Kill(it);
    return;
  }
  AgeTransient(it);
  // An item with a speed still flies under this mover; ShedPuff relies on that for its fast puffs.
  if (it.vel_ != 0) MoveBallistic(it, 0);
  if (it.phase == 0xffff) {
    Coords3D mark = it.World;
    mark.Y += 8000 + R(1000);
    GetLandscapeHooks().addMarkPoint(mark, 0);
  }
}

void MobilePuffTravel(TransientItem& it, World& world) {
  if (it.timer == 0) {
    // The item is put on the ground first because the burst is launched from it.
    it.World.Y = GroundBelow(it);
    MarkMoved(it);
    LaunchFlakBurst(&it, world);
    Kill(it);
    return;
  }
  AgeTransient(it);
  MoveBallistic(it, 0);
}

namespace {

// A spark or piece flung from exploding ammunition.
TransientItem* FlingPiece(TransientItem& it, ShapeNum shape, SLong life, World& world) {
  TransientItem* piece = LaunchTransient(&it, shape, life, MOBILE_DEBRIS);
  if (piece == nullptr) return nullptr;
  // Each draw has its own statement, since C++ leaves the order of evaluating call arguments open
  // and the shared generator needs a fixed one.
  const auto hdg = static_cast<Angles>(Random());
  const auto pitch = static_cast<Angles>(R(8192));
  const SLong speed = 100000 + R(100) * 1000;
  Fling(*piece, hdg, pitch, speed);
  Finish(piece, world);
  return piece;
}

}  // namespace

void MobileAmmoDeath(TransientItem& it, World& world) {
  if (it.timer == 0) {
    // Phase is the offset of a part byte in the launcher's block, so it is checked against that
    // block before the byte is marked. Pitch holds the shape of the blast and roll that of the
    // pieces.
    if (it.launcher != nullptr && it.launcher->Anim.Holds(it.phase) &&
        SLong{it.phase} < AnimSizeOf(*it.launcher)) {
      *it.launcher->Anim.At(it.phase) |= kDestroyedBits;
    }
    LaunchBigExplosion(&it, world, static_cast<ShapeNum>(static_cast<UWord>(it.pitch)));
    PlayOn(&it, AMMO_BLAST_SAMPLE, 3);
    // At a low frame rate one piece is flung and R(4) is not drawn; otherwise there are 2 to 5.
    const SLong pieces = BelowFrameRate(kThinFrameRate) ? 1 : 2 + R(4);
    const auto shape = static_cast<ShapeNum>(static_cast<UWord>(it.roll));
    for (SLong n = 0; n < pieces; ++n) {
      TransientItem* piece = FlingPiece(it, shape, kAmmoPieceLife, world);
      if (piece == nullptr) continue;
      piece->roll = static_cast<Angles>(Random());
      piece->phase = Random();
    }
    Kill(it);
    return;
  }
  AgeTransient(it);
  if (BelowFrameRate(kThinFrameRate)) return;
  if (TransientItem* spark = FlingPiece(it, launch_shapes::SPARKY, kAmmoSparkLife, world)) {
    spark->phase = 0;
    PlayOn(spark, AMMO_SPARK_SAMPLE, 4);
  }
}

void MobileTimerExplosion(TransientItem& it, World& world) {
  if (it.timer == 0) {
    LaunchMiniExplosion(&it, world);
    Kill(it);
    return;
  }
  AgeTransient(it);
}

void MobileNapalm(TransientItem& it, World& world) {
  if (it.timer != 0) {
    AgeTransient(it);
    return;
  }
  if (TransientItem* blob =
          LaunchTransient(&it, launch_shapes::NAPBLB, kNapalmBlobLife, MOBILE_BURNIT)) {
    blob->World.Y = GroundBelow(*blob);
    Angles pitch = ANGLES_0Deg, roll = ANGLES_0Deg;
    GetLandscapeHooks().groundAttitude(blob->World, it.hdg, pitch, roll);
    blob->roll = roll;
    // The pitch field carries the fire's size, not an attitude.
    blob->hdg = it.hdg;
    blob->pitch = it.pitch;
    // MobileBurnIt looks for items to set alight only when deadtime is zero, so the blob has to
    // carry the bomb's value.
    blob->SetDeadTime(it.Status.deadtime);
    blob->launcher = it.launcher;
    blob->partner = it.partner;
    blob->phase = kNapalmBlobPhase;
    Finish(blob, world);
  }
  Kill(it);
}

namespace {

// One flame of a fuel fire from the launcher's fuel launcher.
void LaunchFuelFlame(TransientItem& it, item& launcher, World& world) {
  // Aircraft burn with one fixed shape; other items draw one of three consecutive shapes, which
  // costs them an extra random number.
  const ShapeNum shape =
      AsAircraft(&launcher) != nullptr ? SMKBIG : static_cast<ShapeNum>(SMKBIG + R(3));
  const SLong pitch = static_cast<UWord>(it.pitch);
  const SLong life = pitch / 2 + R(pitch / 2);
  // A nonzero hdg is a count of fuel launchers to pick from at random; zero means the single index
  // in roll. LaunchFuelLeak uses the second form, with the launcher nearest the hit.
  const SLong index =
      it.hdg != ANGLES_0Deg ? R(static_cast<UWord>(it.hdg)) : SLong{static_cast<UWord>(it.roll)};
  TransientItem* flame = LaunchTransient(&launcher, shape, life, MOBILE_FIRESMOKE);
  if (flame == nullptr) return;
  Coords3D at;
  if (GetEngine3dHooks().fuelLauncherPoint(&launcher, index, at)) flame->World = at;
  const auto flamePitch = static_cast<Angles>(5461 + R(5461));
  const SLong speed = 150000 + R(150) * 1000;
  const auto hdg = static_cast<Angles>(ItemHeading(launcher) + R(0x8000));
  Fling(*flame, hdg, flamePitch, speed);
  flame->launchtime -= kFuelFlameLaunchShift;
  Finish(flame, world);
}

}  // namespace

// The timer is the wait between flames and delay the burning time left, 6000 from LaunchFuelLeak.
// When the time is up or the item is gone, the looped sound stops and the fire is removed.
void MobileFuelFire(TransientItem& it, World& world) {
  item* launcher = it.launcher;
  if (it.timer > 0) {
    AgeTransient(it);
    CountDelay(it);
    if (!IsActiveItem(launcher)) {
      if (launcher != nullptr) GetSoundHooks().stopItemSample(FUELFIRE_SAMPLE, launcher);
      it.delay = 0;
      it.timer = 0;
    }
    return;
  }
  if (IsActiveItem(launcher) && it.delay != 0) {
    const double d = ViewerDistanceSquared(launcher->World);
    if (WithinViewRange(launcher->World, SOURCE_RANGE)) LaunchFuelFlame(it, *launcher, world);
    // The wait is drawn even when no flame was launched, so a fire out of view keeps ticking and
    // its delay keeps running down.
    it.timer = R(FuelFirePaceBound(d));
    return;
  }
  if (launcher != nullptr) {
    const SLong height = launcher->World.Y - GetLandscapeHooks().groundLevelAt(launcher->World);
    // An item less than kFuelFireGroundReach above the ground leaves a ground fire behind when its
    // leak ends.
    if (height < kFuelFireGroundReach) LaunchFire(launcher, world);
    GetSoundHooks().stopItemSample(FUELFIRE_SAMPLE, launcher);
  }
  ReleasePartner(it);
  Kill(it);
}

namespace {

// A smoke puff's velocity after drag: v - sign(v) v^2 1e-8 dt, rounded to the nearest.
SLong SmokeDragged(SLong v, SLong dt) {
  const double x = static_cast<double>(v);
  // The drag grows with the square of the speed: 100000 at a frame time of 10 loses 1000 and
  // becomes 99000. Squaring loses the sign, so the return line picks add or subtract to pull
  // towards zero.
  const double drag = x * x * 1e-8 * static_cast<double>(dt);
  return static_cast<SLong>(std::llround(v >= 0 ? x - drag : x + drag));
}

// A smoke puff's move along one axis in dt.
SLong SmokeStep(SLong v, SLong dt) {
  return static_cast<SLong>(
      std::llround(static_cast<double>(v) * 0.0001 * static_cast<double>(dt)));
}

}  // namespace

void MobileFireSmoke(TransientItem& it, World&) {
  // The timer is lowered below by the plain frame time and can step past zero, hence the test for
  // zero or less.
  if (it.timer <= 0) {
    Kill(it);
    return;
  }
  const SLong dt = FrameTime();
  it.vel_x = SmokeDragged(it.vel_x, dt);
  it.vel_y = SmokeDragged(it.vel_y, dt);
  it.vel_z = SmokeDragged(it.vel_z, dt);
  const Coords3D before = it.World;
  it.World.X += SmokeStep(it.vel_x, dt);
  it.World.Y += SmokeStep(it.vel_y, dt);
  it.World.Z += SmokeStep(it.vel_z, dt);
  // Slow puffs may round to no step at all: a velocity of 400 at a frame time of 10 gives 0.4,
  // which becomes 0.
  if (it.World.X != before.X || it.World.Y != before.Y || it.World.Z != before.Z) MarkMoved(it);
  it.timer -= dt;
  DriftWithWind(it);
}

void MobileEngineStart(TransientItem& it, World& world) {
  item* launcher = it.launcher;
  UByte* flags = FirstAnimByte(launcher);
  if (it.timer == 0 || launcher == nullptr) {
    // The flag is set again on every live run, so it has to be cleared here or the launcher would
    // keep it after the start is over.
    if (flags != nullptr) *flags &= static_cast<UByte>(~ENGINE_START_FLAG);
    Kill(it);
    return;
  }
  AgeTransient(it);
  if (flags != nullptr) *flags |= ENGINE_START_FLAG;
  const SLong age = SLong{it.phase} + FrameTime();
  // The age stops at 0xffff; wrapping round would put it back under the warm-up and halt the
  // puffs.
  it.phase = static_cast<UWord>(age > 0xffff ? 0xffff : age);
  if (it.phase <= ENGINE_START_WARMUP) return;
  const Engine3dHooks& engine = GetEngine3dHooks();
  const Angles launcherHdg = ItemHeading(*launcher);
  Coords3D at;
  SLong side = 0;
  // Walks the exhausts until the hook reports no more. A failed launch skips just that exhaust.
  for (SLong n = 0; engine.exhaustLauncher(launcher, n, at, side); ++n) {
    TransientItem* puff =
        LaunchTransient(launcher, launch_shapes::SMKENG, kExhaustLife, MOBILE_GANDF);
    if (puff == nullptr) continue;
    puff->World = at;
    const auto pitch = static_cast<Angles>(R(1820));
    // The sign of side turns the puff to its own side of the launcher, by less than 5461.
    const SLong swing = side < 0 ? -R(5461) : R(5461);
    puff->hdg = static_cast<Angles>(swing - launcherHdg);
    puff->pitch = pitch;
    puff->vel_ = kExhaustSpeed;
    SetVelocityFromAngles(*puff);
    Finish(puff, world);
  }
}
