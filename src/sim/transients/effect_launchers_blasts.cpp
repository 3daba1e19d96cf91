// Effect launchers 1 to 28: explosions, debris, fires, flak, sparks, shock waves and clouds.

#include <algorithm>

#include "sim/transients/effect_launchers.h"
#include "sim/transients/effect_launcher_steps.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_launch.h"
#include "sim/transients/transient_manager.h"
#include "world/engine3d_hooks.h"
#include "world/landscape_hooks.h"

using namespace effect_launchers;
using namespace launch_shapes;

namespace {

// A random point of the rectangle of half widths hx, hz around the item.
void PlaceInRectangle(TransientItem& t, const item& it, SLong hx, SLong hz) {
  // The draw spans -hx to hx - 1: with hx 160, R(320) gives 0 to 319 and the offset runs from -160
  // to 159. A half width of 0 keeps the item's own coordinate and draws no random number. Y is
  // left alone, so callers set the height themselves.
  t.World.X = it.World.X + (hx > 0 ? R(2 * hx) - hx : 0);
  t.World.Z = it.World.Z + (hz > 0 ? R(2 * hz) - hz : 0);
}

}  // namespace

// The skin and spark debris are launched whether or not the blast item was made, and each offers
// its own effect to the particle system. The return value reports the blast alone.
SLong LaunchExplosion(item* it, World& world) {
  if (SLong answer = OfferEffect(EFFECT_EXPLOSION, it)) return answer;
  TransientItem* t = LaunchTransientLinked(it, BEXP, 100, MOBILE_BIGEXP);
  Finish(t, world);
  LaunchSkinDebris(it, world);
  LaunchSparkDebris(it, world);
  return t != nullptr ? 1 : 0;
}

// LaunchPlain takes what it launches from the row of the plain effect table that the index
// selects, so a change to this effect belongs in the table. The other one-line launchers below
// that call it work the same way.
SLong LaunchCrater(item* it, World& world) {
  return LaunchPlain(PLAIN_CRATER, it, world);
}

// This and the next three have no fallback items: the answer of the particle system is the whole
// result, and the world goes unused.
SLong DeadACPartEffect(item* it, World&) {
  return OfferEffect(EFFECT_DEADACPART, it);
}
SLong GunPuffEffect(item* it, World&) {
  return OfferEffect(EFFECT_GUNPUFF, it);
}
SLong GuidedExplosionEffect(item* it, World&) {
  return OfferEffect(EFFECT_GUIDEDEXPLOSION, it);
}
SLong DustTrailEffect(item* it, World&) {
  return OfferEffect(EFFECT_DUSTTRAIL, it);
}

SLong LaunchGroundExplosion(item* it, World& world) {
  return LaunchPlain(PLAIN_GROUNDEXPLOSION, it, world);
}

SLong LaunchMiniExplosion(item* it, World& world) {
  return LaunchPlain(PLAIN_MINIEXPLOSION, it, world);
}

SLong LaunchDebris(item* it, World& world, ShapeNum first, SLong range, SLong count,
                   bool randomPhase) {
  if (SLong answer = OfferEffect(EFFECT_DEBRIS, it)) return answer;
  if (it == nullptr || BelowFrameRate(10)) return 0;
  // Integer halving, then a random extra: count 10 gives half 5 and 5 to 9 pieces, so the full
  // count is not reached.
  const SLong half = count / 2;
  const SLong pieces = half + R(half);
  // Status byte 96-103: the launcher is an aircraft, whose debris flies higher.
  const bool fromAircraft = it->Status.size == AIRSTRUCSIZE;
  SLong made = 0;
  for (SLong i = 0; i < pieces; ++i) {
    const auto shape = static_cast<ShapeNum>(first + R(range));
    TransientItem* t = LaunchTransient(it, shape, 250, MOBILE_DEBRIS);
    if (t == nullptr) continue;
    // Shapes DEB0 to DEB7 take a random value 0 to 3 in animation byte 1. Other shapes are offered
    // to the engine as a man, and only when it accepts is the coin tossed for bit 5 of byte 26,
    // the "may shout" bit of the man's block in bail_out.h.
    if (shape >= DEB0 && shape <= DEB7) {
      SetAnimByte(*t, 1, static_cast<UByte>(R(4)));
    } else if (GetEngine3dHooks().setBlokeAnimation(t, 7) && R(2) != 0) {
      OrAnimByte(*t, 26, 0x20);
    }
    // Pieces of an aircraft get a pitch of 5461 to 10921, those of other items exactly 5461.
    const auto pitch = static_cast<Angles>(fromAircraft ? 5461 + R(5461) : 5461);
    Fling(*t, static_cast<Angles>(Random()), pitch, R(300) * 1000);
    if (randomPhase) t->phase = static_cast<UWord>(Random());
    Finish(t, world);
    ++made;
  }
  return made > 0 ? 1 : 0;
}

SLong LaunchFire(item* it, World& world) {
  if (SLong answer = OfferEffect(EFFECT_FIRE, it)) return answer;
  TransientItem* t = LaunchTransient(it, FIRE, 4500, MOBILE_GROUNDEXP);
  if (t == nullptr) return 0;
  // The trail is set up on the item's own launcher record before Finish hands the item to the
  // world.
  StartTrail(*t, 128, 32000, 0, 1000, 64);
  t->phase = 10;
  Finish(t, world);
  return 1;
}

SLong LaunchDelayedExplosion(item* it, World& world) {
  return LaunchPlain(PLAIN_DELAYEDEXPLOSION, it, world);
}

SLong LaunchFlakBurst(item* it, World& world) {
  // The turbulence shakes nearby aircraft whatever shows the burst.
  LaunchTurbulance(it, world, 4);
  // Unlike in the other launchers the answer is kept, not returned at once, so the puffs are still
  // made. It is the result when the item is null or out of view range, and at the end it takes
  // precedence over the count of puffs.
  const SLong answer = OfferEffect(EFFECT_FLAK, it);
  if (it == nullptr || !WithinViewRange(it->World, 300000)) return answer;
  // Far out on the map the puffs spread wider.
  const SLong spread = it->World.X - it->World.Z > 10000000 ? 30000 : 15000;
  static constexpr ShapeNum kPuffs[3] = {BFLAK, BFLAK2, BFLAK3};
  SLong life = 0;
  SLong made = 0;
  for (int i = 0; i < 8; ++i) {
    // Lives add up from puff to puff, so the burst thins out gradually: draws of 30, 50 and 10
    // give lives of 30, 80 and 90. The sum grows even when a launch fails.
    life += R(80);
    TransientItem* t = LaunchTransient(it, kPuffs[R(3)], life, MOBILE_FLAK);
    if (t == nullptr) continue;
    OrAnimByte(*t, 0, 0x40);
    // Each axis is drawn on its own, so the puffs fill a cube around the item: with spread 15000
    // the offsets run from -15000 to 14999.
    t->World.X += R(2 * spread) - spread;
    t->World.Y += R(2 * spread) - spread;
    t->World.Z += R(2 * spread) - spread;
    t->phase = 1;
    Finish(t, world);
    ++made;
  }
  return answer != 0 ? answer : (made > 0 ? 1 : 0);
}

SLong LaunchRicochet(item* it, World& world) {
  if (SLong answer = OfferEffect(EFFECT_RICOCHET, it)) return answer;
  TransientItem* t = LaunchTransient(it, SDUST, 16, MOBILE_STATIONARY);
  if (t == nullptr) return 0;
  Finish(t, world);
  PlayOn(t, launch_samples::DIRT, 5);
  // The sparks are decoration: the dust is already in the world, so the result is 1 whether they
  // are skipped, fail or appear.
  if (!BelowFrameRate(10)) {
    for (int i = 0; i < 3; ++i) {
      TransientItem* spark = LaunchTransient(it, SPARKY, 10, MOBILE_RICOCHET);
      if (spark == nullptr) continue;
      Fling(*spark, static_cast<Angles>(Random()), static_cast<Angles>(R(16000)),
            100000 + R(100) * 1000);
      Finish(spark, world);
    }
  }
  return 1;
}

SLong LaunchGuidedFire(item* it, World& world) {
  return LaunchPlain(PLAIN_GUIDEDFIRE, it, world);
}

SLong LaunchSpark(item* it, World& world) {
  if (SLong answer = OfferEffect(EFFECT_SPARK, it)) return answer;
  if (Culled(it, 100000, 10)) return 0;
  SLong made = 0;
  for (int i = 0; i < 2; ++i) {
    TransientItem* t = LaunchTransient(it, SPARKY, 40, MOBILE_GANDF);
    if (t == nullptr) continue;
    // 21845 is a third of 65536, the full turn, so the sparks leave within the third of the circle
    // opposite the item's heading.
    const auto hdg = static_cast<Angles>(HeadingOf(it) - 21845 - R(21845));
    Fling(*t, hdg, static_cast<Angles>(R(0x4000) - 8192), R(100) * 1000);
    Finish(t, world);
    ++made;
  }
  return made > 0 ? 1 : 0;
}

SLong LaunchBigExplosion(item* it, World& world, ShapeNum shape) {
  if (SLong answer = OfferEffect(EFFECT_BIGEXPLOSION, it)) return answer;
  if (it == nullptr) return 0;
  PlayOn(it, launch_samples::BIGEXPLOSION, 5);
  const SLong size = 16 * ShapeSizeWord(shape);
  // The number of blasts grows with the shape. A size word of 104 gives size 1664, d = 9984 / 832
  // = 12 and n = 6 to 11. A word of 9 gives d = 1 and n = 0: no blast items and a result of 0,
  // though the sound and the spark debris still come.
  const SLong d = 6 * size / 832;
  const SLong n = (d + R(d)) / 2;
  SLong made = 0;
  for (SLong i = 0; i < n; ++i) {
    TransientItem* t = LaunchTransientLinked(it, BEXP, R(100), MOBILE_DELEXP);
    if (t == nullptr) continue;
    OrAnimByte(*t, 0, 0x40);
    const auto angle = static_cast<Angles>(Random());
    // The distance is drawn evenly along the radius, not over the area, so the blasts crowd
    // towards the middle.
    const SLong distance = R(size);
    double s, c;
    Math_Lib.SinCos(angle, s, c);
    t->World.X += static_cast<SLong>(distance * s);
    t->World.Z += static_cast<SLong>(distance * c);
    t->World.Y += R(250) - 125;
    Finish(t, world);
    ++made;
  }
  LaunchSparkDebris(it, world);
  return made > 0 ? 1 : 0;
}

SLong LaunchSparkDebris(item* it, World& world) {
  if (SLong answer = OfferEffect(EFFECT_SPARKDEBRIS, it)) return answer;
  if (it == nullptr || BelowFrameRate(10)) return 0;
  SLong made = 0;
  for (int i = 0; i < 8; ++i) {
    TransientItem* t = LaunchTransientFrom(it, SPARKY, 200, MOBILE_GANDF);
    if (t == nullptr) continue;
    Fling(*t, static_cast<Angles>(Random()), static_cast<Angles>(R(0x4000) - 8192),
          100000 + R(200) * 1000);
    Finish(t, world);
    ++made;
  }
  return made > 0 ? 1 : 0;
}

namespace {

// The real shock wave and the turbulence: a damage source that keeps testing collisions, credited
// to whoever launched the item.
SLong LaunchDamageSource(SLong effect, ShapeNum shape, item* it, World& world, SLong strength) {
  if (SLong answer = OfferEffect(effect, it)) return answer;
  TransientItem* t = LaunchTransient(it, shape, 54, MOBILE_DODAMAGE);
  if (t == nullptr) return 0;
  // When the item is itself a transient, its launcher is credited in its place, so damage is
  // traced back past the projectile to whoever launched it.
  t->launcher = OwnerOf(it);
  // The strength is stored in one byte, so it has to lie within 0 to 255.
  SetAnimByte(*t, 2, static_cast<UByte>(strength));
  t->SetFlag(TRANS_KEPT, true);
  Finish(t, world);
  return 1;
}

}  // namespace

SLong LaunchRealShockwave(item* it, World& world, SLong strength) {
  return LaunchDamageSource(EFFECT_REALSHOCKWAVE, SHCKWV, it, world, strength);
}

SLong LaunchTurbulance(item* it, World& world, SLong strength) {
  return LaunchDamageSource(EFFECT_TURBULANCE, TURB, it, world, strength);
}

SLong LaunchDustRing(item* it, World& world) {
  return LaunchPlain(PLAIN_DUSTRING, it, world);
}

SLong LaunchShockwave(item* it, World& world) {
  if (SLong answer = OfferEffect(EFFECT_SHOCKWAVE, it)) return answer;
  if (BelowFrameRate(10)) return 0;
  TransientItem* t = LaunchTransient(it, SWAVE, 100, MOBILE_STATIONARY);
  if (t == nullptr) return 0;
  // Laid on the ground slope under the item's heading.
  t->hdg = HeadingOf(it);
  // The heading is set first because the hook takes it together with the position to work out the
  // attitude. The lift comes afterwards and leaves that attitude unchanged.
  GetLandscapeHooks().groundAttitude(t->World, t->hdg, t->pitch, t->roll);
  t->World.Y += 300;
  Finish(t, world);
  return 1;
}

SLong LaunchMushroomCloud(item* it, World& world, SLong density) {
  if (SLong answer = OfferEffect(EFFECT_MUSHROOMCLOUD, it)) return answer;
  if (it == nullptr) return 0;
  const SLong size = ShapeSizeWord(it->shape);
  const SLong cloudSize = 16 * ShapeSizeWord(BDUST);
  SLong count = 1;
  // Without a size for the cloud shape there is nothing to measure the spread by: one cloud.
  // Size words run to 65535: the product with a random word needs 64 bits.
  if (!BelowFrameRate(10) && cloudSize > 0) {
    // The random term adds up to about the same again as the first. With size word 400, cloud word
    // 100 (cloudSize 1600) and a draw of 32768 this is (6400 + 3200) / 1600 = 6 clouds.
    const SQuad clouds = (16 * SQuad{size} + SQuad{Random()} * size / 4096) / cloudSize;
    // Density counts in sixteenths: 6 clouds stay 6 at density 16 and become 3 at density 8. A low
    // density can round down to 0, and then nothing is launched.
    count = static_cast<SLong>(density * clouds / 16);
  }
  SLong ex = 0, ez = 0;
  ShapeExtents(it->shape, ex, ez);
  SLong made = 0;
  for (SLong i = 0; i < count; ++i) {
    TransientItem* t = LaunchTransientLinked(it, BDUST, 500, MOBILE_STATIONARY);
    if (t == nullptr) continue;
    PlaceInRectangle(*t, *it, 16 * ex, 16 * ez);
    t->World.Y += R(500) - 250;
    Finish(t, world);
    ++made;
  }
  return made > 0 ? 1 : 0;
}

SLong LaunchSmokePuff(item* it, World& world, ShapeNum shape, SLong x, SLong y, SLong z) {
  if (SLong answer = OfferEffect(EFFECT_SMOKEPUFF, it)) return answer;
  TransientItem* t = LaunchTransient(it, shape, 134, MOBILE_CRATER);
  if (t == nullptr) return 0;
  // The given point is absolute and replaces the item's position; the item still supplies the
  // heading.
  t->World = Coords3D{x, y, z};
  const auto hdg = static_cast<Angles>(HeadingOf(it) + Random() / 8 + 0x7000);
  Fling(*t, hdg, static_cast<Angles>(0x4000), (Random() >> 12) * 1000);
  Finish(t, world);
  return 1;
}

SLong LaunchSmoulder(item* it, World& world) {
  return LaunchPlain(PLAIN_SMOULDER, it, world);
}

SLong LaunchFuelBarrels(item* it, World& world) {
  if (SLong answer = OfferEffect(EFFECT_FUELBARRELS, it)) return answer;
  if (BelowFrameRate(10)) return 0;
  SLong made = 0;
  for (int i = 0; i < 4; ++i) {
    TransientItem* t = LaunchTransient(it, CLUSTF, 500, MOBILE_DEBRIS);
    if (t == nullptr) continue;
    const SLong speed = 100000 + R(150) * 1000;
    // The pitch runs from 0 to 10922, so no barrel starts downwards.
    Fling(*t, static_cast<Angles>(Random()), static_cast<Angles>(R(10923)), speed);
    t->World.Y += 100;
    t->phase = static_cast<UWord>(Random());
    Finish(t, world);
    ++made;
  }
  return made > 0 ? 1 : 0;
}

SLong LaunchScatteredFire(item* it, World& world, ShapeNum shape) {
  if (SLong answer = OfferEffect(EFFECT_SCATTEREDFIRE, it)) return answer;
  if (it == nullptr) return 0;
  SLong ex = 0, ez = 0, fx = 0, fz = 0;
  ShapeExtents(shape, ex, ez);
  ShapeExtents(CLSFIR, fx, fz);
  // Extent words run to 65535: the areas need 64 bits.
  const SQuad fireArea = SQuad{fx} * fz;
  // A fire shape without a footprint gives one fire rather than a division by zero.
  const auto share = static_cast<SLong>(fireArea > 0 ? SQuad{ex} * ez / fireArea / 16 : 0);
  SLong count = share + R(share) + 1;
  ShapeNum fire = CLSFIR;
  if (BelowFrameRate(10)) {
    count = 1;
  } else if (count > 16) {
    // Above 16 fires, CLLFIR replaces CLSFIR at an eighth of the number: 51 to 100 become 6 to 12.
    // The cap of 16 takes effect from a count of 136 and bounds the transients used.
    count = std::min<SLong>(count / 8, 16);
    fire = CLLFIR;
  }
  SLong made = 0;
  for (SLong i = 0; i < count; ++i) {
    TransientItem* t = LaunchTransient(it, fire, 1500 + R(1500), MOBILE_STATIONARY);
    if (t == nullptr) continue;
    PlaceInRectangle(*t, *it, 16 * ex, 16 * ez);
    // The height is read after the move, since the ground at the new point may differ from that
    // under the item.
    t->World.Y = GroundAt(t->World);
    Finish(t, world);
    ++made;
  }
  // The guided fire is launched in addition, even at a low frame rate, and is not counted in the
  // result.
  LaunchGuidedFire(it, world);
  return made > 0 ? 1 : 0;
}
