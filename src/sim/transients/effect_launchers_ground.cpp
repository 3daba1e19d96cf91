// Effect launchers 30 to 73: napalm, dirt and splashes, fire balls, flashes, ricochets, ground
// blasts, trails, puffs and the heavy bomb.

#include <algorithm>

#include "sim/transients/effect_launchers.h"
#include "sim/transients/effect_launcher_steps.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_launch.h"
#include "sim/transients/transient_manager.h"
#include "world/aircraft_anim.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/vehicle_types.h"

using namespace effect_launchers;
using namespace launch_shapes;

namespace {

// The type whose heavy bomb falls nose up at first (its type answers this phrase name).
constexpr SLong kHeavyBombPhrase = 9993;

// Only items of at least MOVINGSIZE have the speed field, so the size is tested before the cast.
// Null and smaller items count as standing still.
SLong SpeedOf(const item* it) {
  return it != nullptr && it->Status.size >= MOVINGSIZE ? static_cast<const MovingItem*>(it)->vel_
                                                        : 0;
}

// Velocity from a horizontal speed on a heading and a vertical speed.
void SetVelocity(TransientItem& t, Angles hdg, SLong horizontal, SLong vertical) {
  // X takes the sine and Z the cosine, so heading 0 points along Z. The total speed vel_ is left
  // alone; a caller that needs it sets it separately, as LaunchSmokePuff2 does.
  double s, c;
  Math_Lib.SinCos(hdg, s, c);
  t.hdg = hdg;
  t.vel_x = static_cast<SLong>(horizontal * s);
  t.vel_z = static_cast<SLong>(horizontal * c);
  t.vel_y = vertical;
}

// Copies velocity and speed from a moving item.
void CopyVelocity(TransientItem& t, const item* it) {
  // For null or an item too small to have a velocity, the transient keeps what its launch gave it.
  if (it == nullptr || it->Status.size < MOVINGSIZE) return;
  const auto* moving = static_cast<const MovingItem*>(it);
  t.vel_x = moving->vel_x;
  t.vel_y = moving->vel_y;
  t.vel_z = moving->vel_z;
  t.vel_ = moving->vel_;
}

// Sparks thrown out of a napalm blast.
void NapalmSparks(item* it, World& world, SLong life) {
  for (int i = 0; i < 8; ++i) {
    TransientItem* t = LaunchTransient(it, SPARK, life, MOBILE_GANDF);
    if (t == nullptr) continue;
    // The two speeds share a fixed 300000, so a steep spark travels less far outwards. A roll of
    // 100 gives 250000 upwards and 50000 along the ground.
    const SLong vertical = 150000 + R(150) * 1000;
    SetVelocity(*t, static_cast<Angles>(Random()), 300000 - vertical, vertical);
    Finish(t, world);
  }
}

// Fire balls and plumes flung from a blast with a smoke trail each.
SLong Plumes(item* it, World& world, SLong count, ShapeNum shape, SLong life, UByte trailType,
             SLong trailDuration, Angles baseHdg, SLong hdgRange, SLong hdgOffset,
             SLong verticalBase, SLong verticalRange, SLong horizontalBase, SLong horizontalRange) {
  // A failed launch loses that one plume and the loop goes on. The result is 1 as soon as one
  // plume was made, and 0 otherwise.
  SLong made = 0;
  for (SLong i = 0; i < count; ++i) {
    TransientItem* t = LaunchTransient(it, shape, life, MOBILE_DEBRIS);
    if (t == nullptr) continue;
    StartTrail(*t, trailType, trailDuration, 0, 0, 100);
    // The heading is drawn from a span of hdgRange that starts hdgOffset before baseHdg. A range
    // of 0x8000 with an offset of 0x4000 centres the fan on baseHdg, as for building fingers.
    const auto hdg = static_cast<Angles>(baseHdg + R(hdgRange) - hdgOffset);
    const SLong vertical = verticalBase + R(verticalRange) * 1000;
    SetVelocity(*t, hdg, horizontalBase + R(horizontalRange) * 1000, vertical);
    Finish(t, world);
    ++made;
  }
  return made > 0 ? 1 : 0;
}

}  // namespace

SLong LaunchNapalmStrike(item* it, World& world) {
  if (SLong answer = OfferEffect(EFFECT_NAPALMSTRIKE, it)) return answer;
  if (it == nullptr) return 0;
  bool exploded = false;
  if (WithinViewRange(it->World, 400000)) {
    TransientItem* flash = LaunchTransient(it, EXPLO, 20, MOBILE_STATIONARY);
    // Remembers whether the flash was really made. It is false both beyond 400000 and when the
    // launch fails, and the napalm items below are then marked.
    exploded = flash != nullptr;
    Finish(flash, world);
  }
  // Faster items lay a longer strip. Speed 500000 gives 3 + 1 = 4 items, a standing item gives 1,
  // and from 1120000 on the count stays at 8.
  SLong n = std::min<SLong>(SpeedOf(it) / 160000 + 1, 8);
  // Comes after the speed rule so that a low frame rate overrides it.
  if (BelowFrameRate(10)) n = 1;
  item* owner = OwnerOf(it);
  const Angles hdg = HeadingOf(it);
  double s, c;
  Math_Lib.SinCos(hdg, s, c);
  for (SLong i = 0; i < n; ++i) {
    // Item i lives 20 * i and lies 750 * i along the heading, so the strip is staggered in time as
    // well as in space. The third item (i = 2) has life 40, offset 1500, and pitch and phase 210.
    TransientItem* t = LaunchTransient(it, EMPTY, 20 * i, MOBILE_NAPALM);
    if (t == nullptr) continue;
    t->pitch = static_cast<Angles>(250 - 20 * i);
    t->phase = static_cast<UWord>(250 - 20 * i);
    t->hdg = hdg;
    t->World.X += static_cast<SLong>(750 * i * s);
    t->World.Z += static_cast<SLong>(750 * i * c);
    t->launcher = owner;
    // Only the first item of the strip gets the owner as its partner, while each one gets it as
    // its launcher.
    if (i == 0) t->partner = owner;
    if (i & 1) t->SetDeadTime(1);
    // Bit 0x40 of the first animation byte records that no flash was made for this strike.
    if (!exploded) OrAnimByte(*t, 0, 0x40);
    Finish(t, world);
  }
  // The fingers make their own offer to the hook and their own range test, and their result is
  // ignored. Once past the null test the strike answers 1, even if no item could be made.
  LaunchFingersFire(it, world);
  if (WithinViewRange(it->World, 100000) && !BelowFrameRate(10)) NapalmSparks(it, world, 250);
  return 1;
}

SLong LaunchSmokeCloud(item* it, World& world, ShapeNum shape, SLong x, SLong y, SLong z) {
  if (SLong answer = OfferEffect(EFFECT_SMOKECLOUD, it)) return answer;
  TransientItem* t = LaunchTransient(it, shape, 6000, MOBILE_STATIONARY);
  if (t == nullptr) return 0;
  // The item only serves to launch the transient; the position is then replaced by the given
  // point.
  t->World = Coords3D{x, y, z};
  Finish(t, world);
  return 1;
}

SLong LaunchDirtSmall(item* it, World& world, bool sound) {
  if (SLong answer = OfferEffect(EFFECT_DIRTSMALL, it)) return answer;
  TransientItem* t = LaunchTransient(it, BULGND, 170, MOBILE_STATIONARY);
  if (t == nullptr) return 0;
  Finish(t, world);
  if (sound) PlayOn(t, launch_samples::DIRT, 2);
  return 1;
}

SLong LaunchDirtMedium(item* it, World& world) {
  return LaunchPlain(PLAIN_DIRTMEDIUM, it, world);
}

SLong LaunchDirtLarge(item* it, World& world) {
  if (SLong answer = OfferEffect(EFFECT_DIRTLARGE, it)) return answer;
  if (Culled(it, 400000, 0)) return 0;
  TransientItem* dirt = LaunchTransient(it, DRTYX, 400, MOBILE_STATIONARY);
  Finish(dirt, world);
  TransientItem* wave = LaunchTransient(it, SWAVE, 100, MOBILE_STATIONARY);
  if (wave != nullptr) {
    // The heading is stored first because groundAttitude receives it together with the pitch and
    // roll. The wave is lifted by 100 only afterwards, so the attitude is taken at the launch
    // position.
    wave->hdg = HeadingOf(it);
    GetLandscapeHooks().groundAttitude(wave->World, wave->hdg, wave->pitch, wave->roll);
    wave->World.Y += 100;
    Finish(wave, world);
  }
  // Dirt and wave are independent: either one alone counts as success.
  return dirt != nullptr || wave != nullptr ? 1 : 0;
}

SLong LaunchSplashSmall(item* it, World& world) {
  return LaunchPlain(PLAIN_SPLASHSMALL, it, world);
}
SLong LaunchSplashMedium(item* it, World& world) {
  return LaunchPlain(PLAIN_SPLASHMEDIUM, it, world);
}
SLong LaunchSplashLarge(item* it, World& world) {
  return LaunchPlain(PLAIN_SPLASHLARGE, it, world);
}
SLong LaunchDustRingBig(item* it, World& world) {
  return LaunchPlain(PLAIN_DUSTRINGBIG, it, world);
}

SLong LaunchBubbles(item* it, World& world, SLong spread) {
  if (SLong answer = OfferEffect(EFFECT_BUBBLES, it)) return answer;
  // The random gate lets only values above 32000 through, so many calls in range make no bubbles.
  // Culled also rejects null, which the launch below relies on.
  if (Culled(it, 200000, 0) || Random() <= 32000) return 0;
  TransientItem* t = LaunchTransient(it, SDUST, 100, MOBILE_STATIONARY);
  if (t == nullptr) return 0;
  // The product is formed in 64 bits because spread times a random value can overflow 32 bits.
  // With spread 10000 and a random value of 32768 the distance is 5000.
  const SLong distance = static_cast<SLong>(int64_t{spread} * Random() / 65536);
  double s, c;
  Math_Lib.SinCos(static_cast<Angles>(Random()), s, c);
  t->World.X += static_cast<SLong>(distance * s);
  t->World.Z += static_cast<SLong>(distance * c);
  // Bubbles appear at height 0, whatever the height of the item that sets them off.
  t->World.Y = 0;
  Finish(t, world);
  PlayOnceOn(t, launch_samples::BUBBLES);
  return 1;
}

SLong LaunchFingers(item* it, World& world) {
  if (SLong answer = OfferEffect(EFFECT_FINGERS, it)) return answer;
  if (Culled(it, 100000, 0)) return 0;
  // A low frame rate reduces the number of fingers but does not drop the effect.
  const SLong count = BelowFrameRate(10) ? 2 : 5;
  SLong made = 0;
  for (SLong i = 0; i < count; ++i) {
    TransientItem* t = LaunchTransient(it, FIREB, 700, MOBILE_DEBRIS);
    if (t == nullptr) continue;
    StartTrail(*t, 128, 32000, 0, 0, 100);
    const auto hdg = static_cast<Angles>(Random());
    const auto pitch = static_cast<Angles>(R(13653));
    Fling(*t, hdg, pitch, 150000 + R(250) * 1000);
    t->phase = static_cast<UWord>(Random() >> 8);
    Finish(t, world);
    ++made;
  }
  return made > 0 ? 1 : 0;
}

SLong LaunchDirtyBuildingFingers(item* it, World& world, Angles heading) {
  if (SLong answer = OfferEffect(EFFECT_DIRTYBUILDINGFINGERS, it)) return answer;
  if (Culled(it, 300000, 10)) return 0;
  // Makes 3 + R(4) plumes in a fan 0x8000 wide centred on the heading. The upward speed starts at
  // 100000 and the outward speed at 150000.
  return Plumes(it, world, 3 + R(4), PLUME2, 350, 133, -1, heading, 0x8000, 0x4000, 100000, 100,
                150000, 70);
}

SLong LaunchSmallFlash(item* it, World& world, bool raise) {
  if (SLong answer = OfferEffect(EFFECT_SMALLFLASH, it)) return answer;
  TransientItem* t = LaunchTransientLinked(it, EXPLO, 20, MOBILE_BIGEXP);
  if (t == nullptr) return 0;
  if (raise) t->World.Y += 200;
  Finish(t, world);
  PlayOn(t, launch_samples::EXPLOSION, 5);
  return 1;
}

SLong LaunchJunk(item* it, World& world, ShapeNum shape) {
  if (SLong answer = OfferEffect(EFFECT_JUNK, it)) return answer;
  TransientItem* t = LaunchTransient(it, shape, 50, MOBILE_GANDF);
  if (t == nullptr) return 0;
  // Subtracting 2731, half the random range, centres the scatter on the item's heading: a roll of
  // 0 turns it by -2731, and a roll of 2731 leaves it straight.
  t->hdg = static_cast<Angles>(HeadingOf(it) + R(5461) - 2731);
  t->pitch = static_cast<Angles>(Random());
  CopyVelocity(*t, it);
  Finish(t, world);
  return 1;
}

SLong LaunchNapalmImpacted(item* it, World& world) {
  if (SLong answer = OfferEffect(EFFECT_NAPALMIMPACTED, it)) return answer;
  TransientItem* flash = LaunchTransient(it, EXPLO, 20, MOBILE_STATIONARY);
  Finish(flash, world);
  TransientItem* blob = LaunchTransient(it, NAPBLB, 240, MOBILE_BURNIT);
  if (blob != nullptr) {
    blob->hdg = HeadingOf(it);
    GetLandscapeHooks().groundAttitude(blob->World, blob->hdg, blob->pitch, blob->roll);
    blob->SetDeadTime(1);
    blob->phase = 13040;
    // When the napalm is itself a transient, the blob is credited to that transient's launcher
    // instead of the transient.
    blob->launcher = OwnerOf(it);
    Finish(blob, world);
  }
  if (!BelowFrameRate(10)) NapalmSparks(it, world, 500);
  return flash != nullptr || blob != nullptr ? 1 : 0;
}

SLong LaunchSnapFlash(item* it, World& world) {
  if (SLong answer = OfferEffect(EFFECT_SNAPFLASH, it)) return answer;
  TransientItem* t = LaunchTransientLinked(it, SMFLSH, 20, MOBILE_BIGEXP);
  Finish(t, world);
  if (t != nullptr) PlayOn(t, launch_samples::EXPLOSION, 5);
  // Both debris launches run even if the flash could not be made, and the result speaks for the
  // flash alone.
  LaunchSparkDebris(it, world);
  LaunchDebris(it, world, ACBTS0, 4, 8);
  return t != nullptr ? 1 : 0;
}

SLong LaunchDirtSpark(item* it, World& world, bool sound) {
  if (SLong answer = OfferEffect(EFFECT_DIRTSPARK, it)) return answer;
  TransientItem* smoke = LaunchTransient(it, RSMOKE, 30, MOBILE_STATIONARY);
  Finish(smoke, world);
  TransientItem* dirt = LaunchTransient(it, BULGND, 170, MOBILE_STATIONARY);
  Finish(dirt, world);
  // The sample is played on the dirt item, so without that item there is no sound, even if the
  // smoke was made.
  if (sound && dirt != nullptr) PlayOn(dirt, launch_samples::DIRTSPARK, 4);
  return smoke != nullptr || dirt != nullptr ? 1 : 0;
}

SLong LaunchFireLick(item* it, World& world, const Coords3D& point) {
  if (SLong answer = OfferEffect(EFFECT_FIRELICK, it)) return answer;
  TransientItem* t = LaunchTransient(it, SMKBG4, 20, MOBILE_FIRESMOKE);
  if (t == nullptr) return 0;
  t->World = point;
  CopyVelocity(*t, it);
  // Moving the launch time back makes the lick look old, so trimming removes it early.
  t->launchtime -= 6000;
  Finish(t, world);
  return 1;
}

SLong LaunchACRicochet(item* it, World& world) {
  if (SLong answer = OfferEffect(EFFECT_ACRICOCHET, it)) return answer;
  TransientItem* spark = LaunchTransient(it, SPARK, 4, MOBILE_STATIONARY);
  Finish(spark, world);
  if (R(2) != 0) {
    // One signed 16-bit value decides the rest. Below -0x4000, a quarter of the range, gives a
    // smoke puff; the other values give a ricochet spark.
    const auto r = static_cast<SWord>(Random());
    if (r < -0x4000) {
      Finish(LaunchTransient(it, SMKPFF, 100, MOBILE_STATIONARY), world);
      if (r < -30720) {
        // The cast wraps 6 * r to 16 bits before the shift, which gives counts from 0 to 5 in this
        // range. For r = -32000, -192000 wraps to 4608, and 4608 >> 11 is 2.
        const auto count = static_cast<UWord>(6 * r) >> 11;
        LaunchDebris(it, world, ACBTS0, 4, count);
      }
    } else {
      TransientItem* t = LaunchTransient(it, RICSPK, 4, MOBILE_STATIONARY);
      // Bits 12 and 13 of the same value choose one of four settings for animation byte 1. For r =
      // 8192 that is 2.
      if (t != nullptr) SetAnimByte(*t, 1, static_cast<UByte>((r >> 12) & 3));
      Finish(t, world);
    }
  }
  return spark != nullptr ? 1 : 0;
}

SLong LaunchHitGrass(item* it, World& world, SLong height) {
  if (SLong answer = OfferEffect(EFFECT_HITGRASS, it)) return answer;
  TransientItem* t = LaunchTransient(it, CLSFIR, 6000, MOBILE_STATIONARY);
  if (t == nullptr) return 0;
  t->World.Y = height;
  Finish(t, world);
  return 1;
}

SLong LaunchBarage(item* it, World& world, SLong spread) {
  if (SLong answer = OfferEffect(EFFECT_BARAGE, it)) return answer;
  if (it == nullptr || !GetEngine3dHooks().inView(it->World)) return 0;
  // For spread 600 and a roll of 0, total is 300 and d is 3. A second roll of 1 makes count 4,
  // each 75 and step 583.
  const SLong total = spread / 2 + R(spread / 2);
  const SLong d = 3 * total / 300;
  const SLong count = d + R(d);
  // A short spread gives no blasts (and nothing to share the time between).
  if (count <= 0) return 0;
  const SLong each = total / count;
  const SLong step = std::max<SLong>(10 * each - 167, 0);
  // The ground is read once under the item, so all blasts share that height although they are
  // scattered up to about 20000 each way in X and Z.
  const SLong ground = GroundAt(it->World);
  SLong sum = 0;
  SLong made = 0;
  for (SLong k = 1; k <= count; ++k) {
    // The sum keeps growing, so each blast lives longer than the one before and they end in
    // sequence. It runs in thousandths of a second and is divided by 10 for the life; the gap is
    // at least 167.
    sum += 167 + R(step);
    TransientItem* t = LaunchTransient(it, SHCKWV, sum / 10, MOBILE_BARAGE);
    if (t == nullptr) continue;
    t->World.X += R(40000) - 20000;
    t->World.Z += R(40000) - 20000;
    t->World.Y = ground;
    Finish(t, world);
    ++made;
  }
  return made > 0 ? 1 : 0;
}

SLong LaunchSkinDebris(item* it, World& world) {
  if (SLong answer = OfferEffect(EFFECT_SKINDEBRIS, it)) return answer;
  if (it == nullptr || BelowFrameRate(10)) return 0;
  const SLong count = 2 + R(4);
  SLong made = 0;
  for (SLong i = 0; i < count; ++i) {
    TransientItem* t = LaunchTransientFrom(it, DEB5, 300, MOBILE_DEBRIS);
    if (t == nullptr) continue;
    Fling(*t, static_cast<Angles>(Random()), static_cast<Angles>(R(0x4000) - 8192),
          100000 + R(200) * 1000);
    // Has to follow Fling, which sets the roll to 0.
    t->roll = static_cast<Angles>(Random());
    SetAnimByte(*t, 1, static_cast<UByte>(R(4)));
    Finish(t, world);
    ++made;
  }
  return made > 0 ? 1 : 0;
}

namespace {

// A trail that rides on an aircraft (dust or water thrown up near the ground).
SLong RidingTrail(SLong effect, ShapeNum shape, AirStruc* aircraft, World& world) {
  // The offer is made before the null test, so the hook may be handed a null aircraft.
  if (SLong answer = OfferEffect(effect, aircraft)) return answer;
  if (aircraft == nullptr) return 0;
  TransientItem* t = LaunchTransientWith(aircraft, aircraft, shape, 6000, MOBILE_SMOKETRAIL);
  if (t == nullptr) return 0;
  StartTrail(*t, 132, 32000, 0, 0, 100);
  Finish(t, world);
  return 1;
}

}  // namespace

SLong LaunchDustTrail2(AirStruc* aircraft, World& world) {
  const SLong result = RidingTrail(EFFECT_DUSTTRAIL2, DUSSHP, aircraft, world);
  if (result == 1 && ShapeAnimType(aircraft->shape) == 1) {
    // The bit is merged into the byte, so the other bits kept in ANIM_HEAD survive. Only shapes
    // whose animation type is 1 are marked.
    aircraft_anim::SetByte(*aircraft, aircraft_anim::ANIM_HEAD,
                           aircraft_anim::Byte(*aircraft, aircraft_anim::ANIM_HEAD) | 0x40);
  }
  return result;
}

SLong LaunchTrailTail(item* it, World& world, SLong x, SLong y, SLong z, ShapeNum shape) {
  if (SLong answer = OfferEffect(EFFECT_TRAILTAIL, it)) return answer;
  TransientItem* t = LaunchTransient(it, shape, 50, MOBILE_GANDF);
  if (t == nullptr) return 0;
  t->World = Coords3D{x, y, z};
  Finish(t, world);
  return 1;
}

SLong LaunchWaterTrail(AirStruc* aircraft, World& world) {
  return RidingTrail(EFFECT_WATERTRAIL, WATSHP, aircraft, world);
}

SLong LaunchSmokePuff2(item* it, World& world, const Coords3D& point, ShapeNum shape, Angles pitch,
                       SLong speed, SLong verticalSpeed, Angles heading, SLong life, SLong age) {
  if (SLong answer = OfferEffect(EFFECT_SMOKEPUFF2, it)) return answer;
  TransientItem* t = LaunchTransient(it, shape, life, MOBILE_MOVSMK);
  if (t == nullptr) return 0;
  t->World = point;
  t->World.Y += 200;
  // SetVelocity fills the heading and the three components but not vel_, which is why the speed is
  // stored again below.
  SetVelocity(*t, heading, speed, verticalSpeed);
  t->pitch = pitch;
  // The roll field carries the life here, cut to the width of an angle, and not a rotation.
  t->roll = static_cast<Angles>(life);
  t->vel_ = speed;
  // The phase starts at three quarters of the age, so an age of 100 gives 75.
  t->phase = static_cast<UWord>(age * 3 / 4);
  Finish(t, world);
  return 1;
}

SLong LaunchDirtyFingers(item* it, World& world) {
  if (SLong answer = OfferEffect(EFFECT_DIRTYFINGERS, it)) return answer;
  if (Culled(it, 0, 10)) return 0;
  // A range of 0x10000 with no offset spreads the plumes all round instead of in a fan.
  return Plumes(it, world, 3 + R(4), PLUME2, 350, 133, -1, ANGLES_0Deg, 0x10000, 0, 100000, 200,
                50000, 70);
}

SLong LaunchFlash(item* it, World& world) {
  return LaunchPlain(PLAIN_FLASH, it, world);
}

SLong LaunchFingersFire(item* it, World& world) {
  if (SLong answer = OfferEffect(EFFECT_FINGERSFIRE, it)) return answer;
  if (Culled(it, 200000, 0)) return 0;
  const SLong count = BelowFrameRate(10) ? 2 : 3 + R(4);
  const SLong ground = GroundAt(it->World);
  SLong made = 0;
  for (SLong i = 0; i < count; ++i) {
    TransientItem* t = LaunchTransientFrom(it, ROKSHP, 1000, MOBILE_DEBRIS);
    if (t == nullptr) continue;
    StartTrail(*t, 128, 32000, 0, 0, 100);
    // The start height comes from the ground under the item, not from the item, so fire from a
    // blast in the air still begins near the ground.
    t->World.Y = ground + 250;
    const SLong horizontal = 200000 + R(150) * 1000;
    // Outward and upward speed add up to 350000. A roll of 50 gives 250000 outwards and 100000
    // upwards.
    SetVelocity(*t, static_cast<Angles>(Random()), horizontal, 350000 - horizontal);
    Finish(t, world);
    ++made;
  }
  return made > 0 ? 1 : 0;
}

SLong LaunchFakeDelayedExplosion(AirStruc* aircraft, World& world) {
  return LaunchPlain(PLAIN_FAKEDELAYEDEXPLOSION, aircraft, world);
}

SLong LaunchSuperBomb(AirStruc* aircraft, World& world, SLong member, const Coords3D& offset) {
  if (SLong answer = OfferEffect(EFFECT_SUPERBOMB, aircraft)) return answer;
  // The bomb's shape number is the aircraft's less 64, so shapes up to 64 are refused to keep the
  // result above 0. Shape 100 would drop shape 36.
  if (aircraft == nullptr || aircraft->shape <= 64) return 0;
  const SLong life = 10000;
  TransientItem* t = LaunchTransientFrom(aircraft, static_cast<ShapeNum>(aircraft->shape - 64),
                                         life, MOBILE_SUPERBOMB);
  if (t == nullptr) return 0;
  t->World.X += offset.X;
  t->World.Y += offset.Y;
  t->World.Z += offset.Z;
  t->launcher = OwnerOf(aircraft);
  GetEngine3dHooks().fillStoreBayAnim(aircraft, member, t);
  // The heavy bomb of its own type falls nose up at first, and for its whole life.
  if (aircraft->classtype != nullptr && aircraft->classtype->PhraseName() == kHeavyBombPhrase) {
    // The delay equals the whole life of 10000, which fits the 16-bit field. A longer life would
    // have to be checked against that width.
    t->delay = static_cast<UWord>(life);
    t->pitch = static_cast<Angles>(10923 + R(5461));
  } else {
    t->delay = 0;
  }
  t->SetFlag(TRANS_KEPT, true);
  Finish(t, world);
  return 1;
}

SLong LaunchBallonFire(item* it, World& world) {
  if (SLong answer = OfferEffect(EFFECT_BALLONFIRE, it)) return answer;
  if (it == nullptr) return 0;
  TransientItem* t = LaunchTransientWith(it, it, SHCKWV, R(30), MOBILE_FUELFIRE);
  if (t == nullptr) return 0;
  // A burning transient passes on its remaining timer less 10, so 510 becomes 500. Other items get
  // a fixed 6000.
  t->delay = IsTransient(it) ? static_cast<UWord>(static_cast<TransientItem*>(it)->timer - 10)
                             : UWord{6000};
  t->phase = 10;
  // The heading field holds the shape's launcher count here, not a direction.
  t->hdg = static_cast<Angles>(ShapeLauncherCount(it->shape));
  t->pitch = static_cast<Angles>(250);
  Finish(t, world);
  // The loop is attached to the burning item itself, not to the fire transient, whose life is only
  // R(30).
  PlayLoopedOn(it, launch_samples::FUELFIRE);
  return 1;
}

SLong LaunchExplodePuff(item* it, World& world, SLong height, ShapeNum shape, SLong life,
                        SLong age) {
  if (SLong answer = OfferEffect(EFFECT_EXPLODEPUFF, it)) return answer;
  // Even at a sufficient frame rate, the R(2) roll drops some of the puffs.
  if (it == nullptr || BelowFrameRate(11) || R(2) == 0) return 0;
  Coords3D point = it->World;
  point.Y += height;
  // The puff is offered to the hook a second time, as EFFECT_SMOKEPUFF2. LaunchSmokePuff2 also
  // adds 200 to the height, so a height of 300 starts it 500 above the item.
  return LaunchSmokePuff2(it, world, point, shape, ANGLES_0Deg, 0, 50000, ANGLES_0Deg, life, age);
}

SLong LaunchRicochetSmoke(item* it, World& world, ShapeNum shape) {
  if (SLong answer = OfferEffect(EFFECT_RICOCHETSMOKE, it)) return answer;
  TransientItem* t = LaunchTransient(it, shape, 100, MOBILE_STATIONARY);
  if (t == nullptr) return 0;
  // Items without velocity fields leave both the launch velocity and the launch heading as they
  // are.
  if (it->Status.size >= MOVINGSIZE) {
    CopyVelocity(*t, it);
    t->hdg = HeadingOf(it);
  }
  t->pitch = static_cast<Angles>(1);
  t->roll = ANGLES_0Deg;
  Finish(t, world);
  return 1;
}
