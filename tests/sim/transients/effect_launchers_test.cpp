// The effect launchers as one table: for every launcher, what it makes (shape, code, life, count)
// with the viewer near, below 10 frames per second and with the viewer far away; that the
// particle system's answer launches nothing; and the launchers whose behaviour the table cannot
// show (thinning, the turbulence of a flak burst, short spreads and sizeless shapes).

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "core/math_lib.h"
#include "sim/support/launch_test_support.h"
#include "sim/transients/effect_launchers.h"
#include "sim/transients/effect_launchers_data.h"
#include "sim/transients/transient_launch.h"
#include "world/sound_hooks.h"

namespace {

using namespace launchtest;
using namespace launch_shapes;

// Items of one kind: shapes shape..shapeMax, a code, a life within [lifeMin, lifeMax], and
// between countMin and countMax of them.
struct Kind {
  SLong shape;
  // Compared with MoveCode() for equality. An item of the right shape but with another code is not
  // claimed by this kind, and if no other kind takes it, it is reported as unexpected.
  UByte code;
  // Both life limits are inclusive and are held against the item's timer as the launcher left it,
  // since no tick runs between the launch and the check. Equal limits ask for an exact life; a
  // range such as 150 to 299 leaves room for a random draw.
  SLong lifeMin;
  SLong lifeMax;
  // Both counts are inclusive too. Where the launcher draws its number at random the pair spans
  // the possible results: the Debris row passes 4 and 8 and accepts 4 to 7 items.
  SLong countMin;
  SLong countMax;
  // Inclusive upper end of the shape range. Left at 0 it means the single shape above, so {BEXP,
  // 19, 100, 100, 1, 1} takes BEXP alone, while {261, 9, 250, 250, 4, 7, 264} takes 261, 262, 263
  // and 264 and counts them together.
  SLong shapeMax = 0;
};

// One row of the table, run through four tests. An empty list is a real expectation and not a gap:
// it says that nothing at all may be launched in that situation, because ExpectKinds fails on any
// item that no kind claims.
struct LauncherCase {
  const char* name;
  // The number that the particle test puts into ParticleEffect() before launching, so it must be
  // the one this launcher asks about. With a wrong number the launcher would go on to make its
  // items and the row would fail there.
  SLong effect;
  // A plain function pointer, so the lambdas in the table cannot capture anything: what a launcher
  // needs comes from the Scene or from constants. The result is checked near the viewer, where it
  // must be nonzero exactly when the near list has entries, and in the particle test.
  SLong (*launch)(Scene&);
  std::vector<Kind> near;
  std::vector<Kind> slow;  // below 10 frames per second
  std::vector<Kind> far;   // the viewer 450000 away
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in a
// failure message. It has to stay in the same namespace as LauncherCase to be found.
void PrintTo(const LauncherCase& c, std::ostream* os) {
  *os << c.name;
}

// The effect launchers as the game sets them off: what each launches at a normal frame rate with
// the viewer near, below 10 frames per second, and with the viewer far away.
const LauncherCase kLauncherCases[] = {
    {"Explosion", EFFECT_EXPLOSION, [](Scene& s) { return LaunchExplosion(s.Truck(), s.world); },
     {{BEXP, 19, 100, 100, 1, 1}, {DEB5, 9, 300, 300, 2, 5}, {SPARKY, 7, 200, 200, 8, 8}},
     {{BEXP, 19, 100, 100, 1, 1}},
     {{BEXP, 19, 100, 100, 1, 1}, {DEB5, 9, 300, 300, 2, 5}, {SPARKY, 7, 200, 200, 8, 8}}},
    {"Crater", EFFECT_CRATER, [](Scene& s) { return LaunchCrater(s.Truck(), s.world); },
     {{CRATER, 21, 3000, 3000, 1, 1}}, {{CRATER, 21, 3000, 3000, 1, 1}},
     {{CRATER, 21, 3000, 3000, 1, 1}}},
    {"DeadACPart", EFFECT_DEADACPART, [](Scene& s) { return DeadACPartEffect(s.Truck(), s.world); },
     {}, {}, {}},
    {"GunPuff", EFFECT_GUNPUFF, [](Scene& s) { return GunPuffEffect(s.Truck(), s.world); }, {}, {},
     {}},
    {"GuidedExplosion", EFFECT_GUIDEDEXPLOSION,
     [](Scene& s) { return GuidedExplosionEffect(s.Truck(), s.world); }, {}, {}, {}},
    {"DustTrail", EFFECT_DUSTTRAIL, [](Scene& s) { return DustTrailEffect(s.Truck(), s.world); },
     {}, {}, {}},
    {"GroundExplosion", EFFECT_GROUNDEXPLOSION,
     [](Scene& s) { return LaunchGroundExplosion(s.Truck(), s.world); },
     {{FIRE, 8, 4500, 4500, 1, 1}}, {{FIRE, 8, 4500, 4500, 1, 1}}, {{FIRE, 8, 4500, 4500, 1, 1}}},
    {"MiniExplosion", EFFECT_MINIEXPLOSION,
     [](Scene& s) { return LaunchMiniExplosion(s.Truck(), s.world); },
     {{SMOKE, 21, 100, 100, 1, 1}}, {{SMOKE, 21, 100, 100, 1, 1}}, {{SMOKE, 21, 100, 100, 1, 1}}},
    {"Debris", EFFECT_DEBRIS, [](Scene& s) { return LaunchDebris(s.Truck(), s.world, 261, 4, 8); },
     {{261, 9, 250, 250, 4, 7, 264}}, {}, {{261, 9, 250, 250, 4, 7, 264}}},
    {"Fire", EFFECT_FIRE, [](Scene& s) { return LaunchFire(s.Truck(), s.world); },
     {{FIRE, 8, 4500, 4500, 1, 1}}, {{FIRE, 8, 4500, 4500, 1, 1}}, {{FIRE, 8, 4500, 4500, 1, 1}}},
    {"DelayedExplosion", EFFECT_DELAYEDEXPLOSION,
     [](Scene& s) { return LaunchDelayedExplosion(s.Truck(), s.world); },
     {{EMPTY, 14, 150, 299, 1, 1}}, {{EMPTY, 14, 150, 299, 1, 1}}, {{EMPTY, 14, 150, 299, 1, 1}}},
    {"FlakBurst", EFFECT_FLAK, [](Scene& s) { return LaunchFlakBurst(s.Truck(), s.world); },
     {{TURB, 31, 54, 54, 1, 1}, {BFLAK, 15, 0, 8 * 79, 8, 8, BFLAK3}},
     {{TURB, 31, 54, 54, 1, 1}, {BFLAK, 15, 0, 8 * 79, 8, 8, BFLAK3}},
     {{TURB, 31, 54, 54, 1, 1}}},
    {"Ricochet", EFFECT_RICOCHET, [](Scene& s) { return LaunchRicochet(s.Truck(), s.world); },
     {{SDUST, 21, 16, 16, 1, 1}, {SPARKY, 16, 10, 10, 3, 3}}, {{SDUST, 21, 16, 16, 1, 1}},
     {{SDUST, 21, 16, 16, 1, 1}, {SPARKY, 16, 10, 10, 3, 3}}},
    {"GuidedFire", EFFECT_GUIDEDFIRE, [](Scene& s) { return LaunchGuidedFire(s.Truck(), s.world); },
     {{PLUME1, 21, 6000, 6000, 1, 1}}, {{PLUME1, 21, 6000, 6000, 1, 1}},
     {{PLUME1, 21, 6000, 6000, 1, 1}}},
    {"Spark", EFFECT_SPARK, [](Scene& s) { return LaunchSpark(s.Truck(), s.world); },
     {{SPARKY, 7, 40, 40, 2, 2}}, {}, {}},
    {"BigExplosion", EFFECT_BIGEXPLOSION,
     [](Scene& s) { return LaunchBigExplosion(s.Truck(), s.world, kBigShape); },
     {{BEXP, 14, 0, 99, 48, 95}, {SPARKY, 7, 200, 200, 8, 8}}, {{BEXP, 14, 0, 99, 48, 95}},
     {{BEXP, 14, 0, 99, 48, 95}, {SPARKY, 7, 200, 200, 8, 8}}},
    {"SparkDebris", EFFECT_SPARKDEBRIS,
     [](Scene& s) { return LaunchSparkDebris(s.Truck(), s.world); }, {{SPARKY, 7, 200, 200, 8, 8}},
     {}, {{SPARKY, 7, 200, 200, 8, 8}}},
    {"RealShockwave", EFFECT_REALSHOCKWAVE,
     [](Scene& s) { return LaunchRealShockwave(s.Truck(), s.world, 5); },
     {{SHCKWV, 31, 54, 54, 1, 1}}, {{SHCKWV, 31, 54, 54, 1, 1}}, {{SHCKWV, 31, 54, 54, 1, 1}}},
    {"DustRing", EFFECT_DUSTRING, [](Scene& s) { return LaunchDustRing(s.Truck(), s.world); },
     {{DRTSHK, 21, 300, 300, 1, 1}}, {{DRTSHK, 21, 300, 300, 1, 1}},
     {{DRTSHK, 21, 300, 300, 1, 1}}},
    {"Shockwave", EFFECT_SHOCKWAVE, [](Scene& s) { return LaunchShockwave(s.Truck(), s.world); },
     {{SWAVE, 21, 100, 100, 1, 1}}, {}, {{SWAVE, 21, 100, 100, 1, 1}}},
    {"MushroomCloud", EFFECT_MUSHROOMCLOUD,
     [](Scene& s) { return LaunchMushroomCloud(s.Cloud(), s.world, 16); },
     {{BDUST, 21, 500, 500, 4, 7}}, {{BDUST, 21, 500, 500, 1, 1}}, {{BDUST, 21, 500, 500, 4, 7}}},
    {"SmokePuff", EFFECT_SMOKEPUFF,
     [](Scene& s) { return LaunchSmokePuff(s.Truck(), s.world, SMOKE, 1, 2, 3); },
     {{SMOKE, 2, 134, 134, 1, 1}}, {{SMOKE, 2, 134, 134, 1, 1}}, {{SMOKE, 2, 134, 134, 1, 1}}},
    {"Smoulder", EFFECT_SMOULDER, [](Scene& s) { return LaunchSmoulder(s.Truck(), s.world); },
     {{VAPSHP, 21, 4500, 4500, 1, 1}}, {{VAPSHP, 21, 4500, 4500, 1, 1}},
     {{VAPSHP, 21, 4500, 4500, 1, 1}}},
    {"FuelBarrels", EFFECT_FUELBARRELS,
     [](Scene& s) { return LaunchFuelBarrels(s.Truck(), s.world); }, {{CLUSTF, 9, 500, 500, 4, 4}},
     {}, {{CLUSTF, 9, 500, 500, 4, 4}}},
    {"ScatteredFire", EFFECT_SCATTEREDFIRE,
     [](Scene& s) { return LaunchScatteredFire(s.Truck(), s.world, kFootprintShape); },
     {{CLSFIR, 21, 1500, 2999, 2, 2}, {PLUME1, 21, 6000, 6000, 1, 1}},
     {{CLSFIR, 21, 1500, 2999, 1, 1}, {PLUME1, 21, 6000, 6000, 1, 1}},
     {{CLSFIR, 21, 1500, 2999, 2, 2}, {PLUME1, 21, 6000, 6000, 1, 1}}},
    {"NapalmStrike", EFFECT_NAPALMSTRIKE,
     [](Scene& s) { return LaunchNapalmStrike(s.Truck(), s.world); },
     {{EXPLO, 21, 20, 20, 1, 1}, {EMPTY, 30, 0, 0, 1, 1}, {ROKSHP, 9, 1000, 1000, 3, 6},
      {SPARK, 7, 250, 250, 8, 8}},
     {{EXPLO, 21, 20, 20, 1, 1}, {EMPTY, 30, 0, 0, 1, 1}, {ROKSHP, 9, 1000, 1000, 2, 2}},
     {{EMPTY, 30, 0, 0, 1, 1}}},
    {"SmokeCloud", EFFECT_SMOKECLOUD,
     [](Scene& s) { return LaunchSmokeCloud(s.Truck(), s.world, SMOKE, 1, 2, 3); },
     {{SMOKE, 21, 6000, 6000, 1, 1}}, {{SMOKE, 21, 6000, 6000, 1, 1}},
     {{SMOKE, 21, 6000, 6000, 1, 1}}},
    {"DirtSmall", EFFECT_DIRTSMALL,
     [](Scene& s) { return LaunchDirtSmall(s.Truck(), s.world, true); },
     {{BULGND, 21, 170, 170, 1, 1}}, {{BULGND, 21, 170, 170, 1, 1}},
     {{BULGND, 21, 170, 170, 1, 1}}},
    {"DirtMedium", EFFECT_DIRTMEDIUM, [](Scene& s) { return LaunchDirtMedium(s.Truck(), s.world); },
     {{DRTYX, 21, 400, 400, 1, 1}}, {}, {}},
    {"DirtLarge", EFFECT_DIRTLARGE, [](Scene& s) { return LaunchDirtLarge(s.Truck(), s.world); },
     {{DRTYX, 21, 400, 400, 1, 1}, {SWAVE, 21, 100, 100, 1, 1}},
     {{DRTYX, 21, 400, 400, 1, 1}, {SWAVE, 21, 100, 100, 1, 1}}, {}},
    {"SplashSmall", EFFECT_SPLASHSMALL,
     [](Scene& s) { return LaunchSplashSmall(s.Truck(), s.world); },
     {{BULWAT, 21, 200, 200, 1, 1}}, {{BULWAT, 21, 200, 200, 1, 1}},
     {{BULWAT, 21, 200, 200, 1, 1}}},
    {"SplashMedium", EFFECT_SPLASHMEDIUM,
     [](Scene& s) { return LaunchSplashMedium(s.Truck(), s.world); },
     {{SPLASH, 21, 700, 700, 1, 1}}, {{SPLASH, 21, 700, 700, 1, 1}}, {}},
    {"SplashLarge", EFFECT_SPLASHLARGE,
     [](Scene& s) { return LaunchSplashLarge(s.Truck(), s.world); },
     {{GNDEXP, 21, 400, 400, 1, 1}}, {{GNDEXP, 21, 400, 400, 1, 1}}, {}},
    {"DustRingBig", EFFECT_DUSTRINGBIG,
     [](Scene& s) { return LaunchDustRingBig(s.Truck(), s.world); },
     {{DRTSHK, 21, 400, 400, 1, 1}}, {{DRTSHK, 21, 400, 400, 1, 1}}, {}},
    {"Fingers", EFFECT_FINGERS, [](Scene& s) { return LaunchFingers(s.Truck(), s.world); },
     {{FIREB, 9, 700, 700, 5, 5}}, {{FIREB, 9, 700, 700, 2, 2}}, {}},
    {"DirtyBuildingFingers", EFFECT_DIRTYBUILDINGFINGERS,
     [](Scene& s) { return LaunchDirtyBuildingFingers(s.Truck(), s.world, static_cast<Angles>(0x1000)); },
     {{PLUME2, 9, 350, 350, 3, 6}}, {}, {}},
    {"SmallFlash", EFFECT_SMALLFLASH,
     [](Scene& s) { return LaunchSmallFlash(s.Truck(), s.world, true); },
     {{EXPLO, 19, 20, 20, 1, 1}}, {{EXPLO, 19, 20, 20, 1, 1}}, {{EXPLO, 19, 20, 20, 1, 1}}},
    {"Junk", EFFECT_JUNK, [](Scene& s) { return LaunchJunk(s.Truck(), s.world, kJunkShape); },
     {{kJunkShape, 7, 50, 50, 1, 1}}, {{kJunkShape, 7, 50, 50, 1, 1}},
     {{kJunkShape, 7, 50, 50, 1, 1}}},
    {"NapalmImpacted", EFFECT_NAPALMIMPACTED,
     [](Scene& s) { return LaunchNapalmImpacted(s.Truck(), s.world); },
     {{EXPLO, 21, 20, 20, 1, 1}, {NAPBLB, 0, 240, 240, 1, 1}, {SPARK, 7, 500, 500, 8, 8}},
     {{EXPLO, 21, 20, 20, 1, 1}, {NAPBLB, 0, 240, 240, 1, 1}},
     {{EXPLO, 21, 20, 20, 1, 1}, {NAPBLB, 0, 240, 240, 1, 1}, {SPARK, 7, 500, 500, 8, 8}}},
    {"SnapFlash", EFFECT_SNAPFLASH, [](Scene& s) { return LaunchSnapFlash(s.Truck(), s.world); },
     {{SMFLSH, 19, 20, 20, 1, 1}, {SPARKY, 7, 200, 200, 8, 8}, {ACBTS0, 9, 250, 250, 4, 7, 367}},
     {{SMFLSH, 19, 20, 20, 1, 1}},
     {{SMFLSH, 19, 20, 20, 1, 1}, {SPARKY, 7, 200, 200, 8, 8}, {ACBTS0, 9, 250, 250, 4, 7, 367}}},
    {"DirtSpark", EFFECT_DIRTSPARK,
     [](Scene& s) { return LaunchDirtSpark(s.Truck(), s.world, true); },
     {{RSMOKE, 21, 30, 30, 1, 1}, {BULGND, 21, 170, 170, 1, 1}},
     {{RSMOKE, 21, 30, 30, 1, 1}, {BULGND, 21, 170, 170, 1, 1}},
     {{RSMOKE, 21, 30, 30, 1, 1}, {BULGND, 21, 170, 170, 1, 1}}},
    {"FireLick", EFFECT_FIRELICK,
     [](Scene& s) { return LaunchFireLick(s.Truck(), s.world, Coords3D{1, 2, 3}); },
     {{SMKBG4, 43, 20, 20, 1, 1}}, {{SMKBG4, 43, 20, 20, 1, 1}}, {{SMKBG4, 43, 20, 20, 1, 1}}},
    {"HitGrass", EFFECT_HITGRASS, [](Scene& s) { return LaunchHitGrass(s.Truck(), s.world, 50); },
     {{CLSFIR, 21, 6000, 6000, 1, 1}}, {{CLSFIR, 21, 6000, 6000, 1, 1}},
     {{CLSFIR, 21, 6000, 6000, 1, 1}}},
    {"Barage", EFFECT_BARAGE, [](Scene& s) { return LaunchBarage(s.Truck(), s.world, 3000); },
     {{SHCKWV, 13, 16, 100000, 15, 57}}, {{SHCKWV, 13, 16, 100000, 15, 57}},
     {{SHCKWV, 13, 16, 100000, 15, 57}}},
    {"SkinDebris", EFFECT_SKINDEBRIS, [](Scene& s) { return LaunchSkinDebris(s.Truck(), s.world); },
     {{DEB5, 9, 300, 300, 2, 5}}, {}, {{DEB5, 9, 300, 300, 2, 5}}},
    {"DustTrail2", EFFECT_DUSTTRAIL2,
     [](Scene& s) { return LaunchDustTrail2(s.Aircraft(), s.world); },
     {{DUSSHP, 6, 6000, 6000, 1, 1}}, {{DUSSHP, 6, 6000, 6000, 1, 1}},
     {{DUSSHP, 6, 6000, 6000, 1, 1}}},
    {"TrailTail", EFFECT_TRAILTAIL,
     [](Scene& s) { return LaunchTrailTail(s.Truck(), s.world, 1, 2, 3, kJunkShape); },
     {{kJunkShape, 7, 50, 50, 1, 1}}, {{kJunkShape, 7, 50, 50, 1, 1}},
     {{kJunkShape, 7, 50, 50, 1, 1}}},
    {"WaterTrail", EFFECT_WATERTRAIL,
     [](Scene& s) { return LaunchWaterTrail(s.Aircraft(), s.world); },
     {{WATSHP, 6, 6000, 6000, 1, 1}}, {{WATSHP, 6, 6000, 6000, 1, 1}},
     {{WATSHP, 6, 6000, 6000, 1, 1}}},
    {"SmokePuff2", EFFECT_SMOKEPUFF2,
     [](Scene& s) {
       return LaunchSmokePuff2(s.Truck(), s.world, Coords3D{1, 2, 3}, SMOKE,
                               static_cast<Angles>(0x100), 1000, 2000,
                               static_cast<Angles>(0x2000), 500, 40);
     },
     {{SMOKE, 20, 500, 500, 1, 1}}, {{SMOKE, 20, 500, 500, 1, 1}}, {{SMOKE, 20, 500, 500, 1, 1}}},
    {"DirtyFingers", EFFECT_DIRTYFINGERS,
     [](Scene& s) { return LaunchDirtyFingers(s.Truck(), s.world); }, {{PLUME2, 9, 350, 350, 3, 6}},
     {}, {{PLUME2, 9, 350, 350, 3, 6}}},
    {"Flash", EFFECT_FLASH, [](Scene& s) { return LaunchFlash(s.Truck(), s.world); },
     {{FLASH, 21, 30, 30, 1, 1}}, {{FLASH, 21, 30, 30, 1, 1}}, {{FLASH, 21, 30, 30, 1, 1}}},
    {"FingersFire", EFFECT_FINGERSFIRE,
     [](Scene& s) { return LaunchFingersFire(s.Truck(), s.world); },
     {{ROKSHP, 9, 1000, 1000, 3, 6}}, {{ROKSHP, 9, 1000, 1000, 2, 2}}, {}},
    {"FakeDelayedExplosion", EFFECT_FAKEDELAYEDEXPLOSION,
     [](Scene& s) { return LaunchFakeDelayedExplosion(s.Aircraft(), s.world); },
     {{EMPTY, 14, 150, 299, 1, 1}}, {{EMPTY, 14, 150, 299, 1, 1}}, {{EMPTY, 14, 150, 299, 1, 1}}},
    {"SuperBomb", EFFECT_SUPERBOMB,
     [](Scene& s) { return LaunchSuperBomb(s.Aircraft(), s.world, 0, Coords3D{0, -100, 0}); },
     {{kAircraftShape - 64, 40, 10000, 10000, 1, 1}},
     {{kAircraftShape - 64, 40, 10000, 10000, 1, 1}},
     {{kAircraftShape - 64, 40, 10000, 10000, 1, 1}}},
    {"BallonFire", EFFECT_BALLONFIRE, [](Scene& s) { return LaunchBallonFire(s.Truck(), s.world); },
     {{SHCKWV, 42, 0, 29, 1, 1}}, {{SHCKWV, 42, 0, 29, 1, 1}}, {{SHCKWV, 42, 0, 29, 1, 1}}},
    {"Turbulance", EFFECT_TURBULANCE,
     [](Scene& s) { return LaunchTurbulance(s.Truck(), s.world, 4); }, {{TURB, 31, 54, 54, 1, 1}},
     {{TURB, 31, 54, 54, 1, 1}}, {{TURB, 31, 54, 54, 1, 1}}},
    {"RicochetSmoke", EFFECT_RICOCHETSMOKE,
     [](Scene& s) { return LaunchRicochetSmoke(s.Truck(), s.world, SMOKE); },
     {{SMOKE, 21, 100, 100, 1, 1}}, {{SMOKE, 21, 100, 100, 1, 1}}, {{SMOKE, 21, 100, 100, 1, 1}}},
};

// Every live transient must belong to one of the kinds, each kind in its count.
void ExpectKinds(const Scene& scene, const std::vector<Kind>& kinds, const char* when) {
  // Taken once, so that the indices of live and matched stay in step for the whole check.
  const std::vector<TransientItem*> live = scene.Live();
  // One flag per live item. A claimed item is passed over by later kinds, so where two kinds
  // overlap the earlier one in the list takes it and it is not counted twice.
  std::vector<bool> matched(live.size(), false);
  for (const Kind& k : kinds) {
    // A shapeMax of 0 falls back to the first shape, which makes the range test below an equality
    // test for a single shape.
    const SLong last = k.shapeMax != 0 ? k.shapeMax : k.shape;
    SLong n = 0;
    for (size_t i = 0; i < live.size(); ++i) {
      const TransientItem* t = live[i];
      // Shape and code alone decide whether an item belongs to this kind. The life is left out on
      // purpose of this condition: an item with a wrong life is still claimed and counted, so it
      // fails on its life and not a second time as an unexpected item.
      if (matched[i] || t->shape < k.shape || t->shape > last || t->MoveCode() != k.code) {
        continue;
      }
      EXPECT_GE(t->timer, k.lifeMin) << when << " shape " << t->shape;
      EXPECT_LE(t->timer, k.lifeMax) << when << " shape " << t->shape;
      // Every launch ends in the world of the launch.
      EXPECT_EQ(t->sectorworld, &scene.world) << when << " shape " << t->shape;
      matched[i] = true;
      ++n;
    }
    // Runs for a kind that matched nothing as well: n is then 0, and a countMin of 1 reports the
    // missing item.
    EXPECT_GE(n, k.countMin) << when << " shape " << k.shape << " code " << int(k.code);
    EXPECT_LE(n, k.countMax) << when << " shape " << k.shape << " code " << int(k.code);
  }
  // Whatever is still unclaimed should not have been launched. With an empty kinds list the loop
  // above does nothing, and this one then demands that there are no live items at all.
  for (size_t i = 0; i < live.size(); ++i) {
    EXPECT_TRUE(matched[i]) << when << ": unexpected shape " << live[i]->shape << " code "
                            << int(live[i]->MoveCode()) << " life " << live[i]->timer;
  }
}

// Holds no state of its own. Each test builds its own Scene, then sets the frame rate, the viewer
// or the particle answer before it launches, as the items are counted straight after the launch.
class EffectLauncherTable : public ::testing::TestWithParam<LauncherCase> {};

TEST_P(EffectLauncherTable, LaunchesItsItemsNearTheViewer) {
  Scene scene;
  const LauncherCase& c = GetParam();
  const SLong result = c.launch(scene);
  ExpectKinds(scene, c.near, "near");
  // The result is tied to the near list: it must be 0 for the rows that launch nothing there, such
  // as GunPuff and DustTrail, and nonzero for the others. The slow and far tests leave the result
  // alone.
  EXPECT_EQ(result != 0, !c.near.empty());
}

TEST_P(EffectLauncherTable, ThinsBelowTenFramesASecond) {
  Scene scene;
  // 9 is the highest whole rate below the limit of 10. Thinning differs by launcher: Fingers drops
  // from five items to two, Debris to none, and Crater keeps its one.
  Transient_Manager.SetFrameRate(9);
  GetParam().launch(scene);
  ExpectKinds(scene, GetParam().slow, "slow");
}

TEST_P(EffectLauncherTable, CullsFarFromTheViewer) {
  Scene scene;
  // Has to come before the launch, because the cull shows only in what the launcher makes. It can
  // also be partial: the flak burst loses its eight puffs but keeps its turbulence, and the napalm
  // strike keeps only its EMPTY item.
  scene.FarViewer();
  GetParam().launch(scene);
  ExpectKinds(scene, GetParam().far, "far");
}

TEST_P(EffectLauncherTable, AParticleAnswerLaunchesNothing) {
  Scene scene;
  // Makes the particle system answer for this row's effect. The launcher is then expected to hand
  // that answer, 7, back to its caller.
  ParticleEffect() = GetParam().effect;
  const SLong result = GetParam().launch(scene);
  if (GetParam().effect == EFFECT_FLAK) {
    // The flak burst is the one launcher that the particle system does not stop.
    EXPECT_EQ(result, 7);
    // It still returns the 7, so the items have to be looked at to see that it went on launching.
    EXPECT_FALSE(scene.Live().empty());
  } else {
    // For the rows with empty lists, such as GunPuff, an empty scene proves little, since they
    // launch nothing anyway. There the 7 in place of their usual 0 is what shows that the particle
    // system was asked.
    EXPECT_EQ(result, 7);
    EXPECT_TRUE(scene.Live().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(AllLaunchers, EffectLauncherTable, ::testing::ValuesIn(kLauncherCases),
                         [](const ::testing::TestParamInfo<LauncherCase>& info) {
                           // The row's name becomes the last part of the test's name. GoogleTest
                           // needs these to be unique and made of letters and digits, so a new row
                           // must not repeat a name or put a space in it.
                           return std::string(info.param.name);
                         });

// Looks inside the burst that the table only counts. The turbulence must come from the launcher
// even when the particle system has answered for the burst.
TEST(EffectLaunchers, FlakBurstMakesItsTurbulenceWhenTheParticlesShowTheBurst) {
  Scene scene;
  ParticleEffect() = EFFECT_FLAK;
  LaunchFlakBurst(scene.Truck(), scene.world);
  SLong turbulence = 0, puffs = 0;
  for (TransientItem* t : scene.Live()) {
    // Everything that is not turbulence is taken for a puff, so a stray item of some other shape
    // would push the puffs past 8 and fail the count at the end.
    if (t->shape == TURB) {
      ++turbulence;
      EXPECT_TRUE(t->IsKept());
      EXPECT_EQ(*t->Anim.At(2), 4);  // the strength
    } else {
      ++puffs;
      EXPECT_EQ(t->phase, 1);
      // Only this bit of the first animation byte is asked for; the others may have any value.
      EXPECT_NE(*t->Anim.At(0) & 0x40, 0);
      // Within 15000 of the burst on each axis.
      EXPECT_LE(std::abs(t->World.X - scene.truck.World.X), 15000);
      EXPECT_LE(std::abs(t->World.Y - scene.truck.World.Y), 15000);
    }
  }
  EXPECT_EQ(turbulence, 1);
  EXPECT_EQ(puffs, 8);
}

TEST(EffectLaunchers, FingersFlingFireBallsUpwardsWithTrails) {
  Scene scene;
  // The result says that something was launched and is not a count: it is 1 although five items
  // follow.
  EXPECT_EQ(LaunchFingers(scene.Truck(), scene.world), 1);
  const auto live = scene.Live();
  // Five is the number at a normal frame rate; below ten frames per second the table expects two.
  ASSERT_EQ(live.size(), 5u);
  for (TransientItem* t : live) {
    EXPECT_EQ(t->shape, FIREB);
    EXPECT_EQ(t->MoveCode(), MOBILE_DEBRIS);
    EXPECT_LT(t->pitch, 13653);
    // The speed is a random draw from 150000 up to, but not including, 400000, so the test holds
    // the limits and not a value.
    EXPECT_GE(t->vel_, 150000);
    EXPECT_LT(t->vel_, 400000);
    // Zero is allowed, as an item thrown out level has no upward speed.
    EXPECT_GE(t->vel_y, 0);
    // The first launcher record became a trail launcher of type 128 for 32000.
    EXPECT_EQ(*t->Anim.At(1 + 5), 128);
  }
}

TEST(EffectLaunchers, ShortBarrageSpreadLaunchesNothing) {
  Scene scene;
  // A total time below 100 (spread/2 + r(spread/2)) gives no blast to share it between.
  for (SLong spread : {0, 1, 50, 100}) {
    // With a spread of 100 the total is 50 + r(50), at most 50 + 49 = 99, which is still below the
    // 100 that one blast needs. Spreads of 0 and 1 both halve to 0 in whole numbers, so the draw
    // has no range at all and the result must still be 0.
    EXPECT_EQ(LaunchBarage(scene.Truck(), scene.world, spread), 0) << spread;
  }
  EXPECT_TRUE(scene.Live().empty());
}

TEST(EffectLaunchers, BarrageLivesGrowFromBlastToBlast) {
  Scene scene;
  LaunchBarage(scene.Truck(), scene.world, 6000);
  const auto live = scene.Live();
  // A spread of 6000 gives a total time of at least 6000 / 2 = 3000, and at 100 for each blast
  // that makes no fewer than 30. The table's spread of 3000 has its minimum of 15 in the same way.
  ASSERT_GE(live.size(), 30u);
  // Relies on Live() returning the items in the order they were launched. Two neighbours may share
  // a time, hence the test for greater or equal.
  for (size_t i = 1; i < live.size(); ++i) EXPECT_GE(live[i]->timer, live[i - 1]->timer);
  for (TransientItem* t : live) {
    EXPECT_LE(std::abs(t->World.X - scene.truck.World.X), 20000);
    EXPECT_EQ(t->World.Y, 0);  // the ground under the item
  }
}

TEST(EffectLaunchers, SizelessShapesGiveOneCloudAndOneFire) {
  Scene scene;
  // Without their headers these two shapes have no size from which a number of items could be
  // worked out. Both launchers must then settle for one item, neither dividing by a missing size
  // nor launching nothing.
  Shapes().erase(BDUST);
  Shapes().erase(CLSFIR);
  EXPECT_EQ(LaunchMushroomCloud(scene.Cloud(), scene.world, 16), 1);
  // Checked before the second launch, because the scene keeps the cloud and the fires would be
  // added to it.
  EXPECT_EQ(scene.Live().size(), 1u);
  EXPECT_EQ(LaunchScatteredFire(scene.Truck(), scene.world, kFootprintShape), 1);
  SLong fires = 0;
  // Counted by shape, since the list also holds the cloud from the first launch and the PLUME1
  // item that a scattered fire brings with it.
  for (TransientItem* t : scene.Live()) fires += t->shape == CLSFIR ? 1 : 0;
  EXPECT_EQ(fires, 1);
}

TEST(EffectLaunchers, TheLargestSizeAndExtentWordsStillCountTheirClouds) {
  Scene scene;
  // The largest value of an unsigned 16-bit word. 16 x 65535 is 1048560; over 1600 that is 655,
  // and a sixteenth of it is 40. Doubled by the largest draw it is 2097120, which gives 1310 and
  // then 81. The steps in between do not fit in 16 bits.
  Shapes()[kCloudShape].size = 65535;
  // 16 x 65535 plus up to 16 x 65535 more, over 16 x 100, in sixteenths: 40 to 81 clouds, for
  // every random draw.
  for (int i = 0; i < 8; ++i) {
    // The clouds of earlier rounds stay in the scene, so each round counts only what it has added.
    const size_t before = scene.Live().size();
    EXPECT_EQ(LaunchMushroomCloud(scene.Cloud(), scene.world, 1), 1);
    const size_t made = scene.Live().size() - before;
    EXPECT_GE(made, 40u);
    EXPECT_LE(made, 81u);
  }
  ShapeHeader field;
  // The two extents multiply to 4294836225, more than a signed 32-bit number can hold. A product
  // that wrapped to a negative number would give too few fires.
  field.halfX = 65535;
  field.halfZ = 65535;
  Shapes()[701] = field;
  const size_t before = scene.Live().size();
  LaunchScatteredFire(scene.Truck(), scene.world, 701);
  SLong large = 0;
  for (TransientItem* t : scene.Live()) large += t->shape == CLLFIR ? 1 : 0;
  // An exact number despite the random draw: an eighth of so large a count is far above the limit
  // of 16 whatever is drawn.
  EXPECT_EQ(large, 16);
  EXPECT_EQ(scene.Live().size() - before, 17u);  // and the guided fire
}

TEST(EffectLaunchers, LargeFootprintBurnsWithLargeFires) {
  Scene scene;
  ShapeHeader hangar;
  hangar.halfX = 400;
  hangar.halfZ = 400;
  Shapes()[700] = hangar;
  // 1600 fire areas / 16 = 100, plus r(100) + 1: above 16, an eighth of it, at most 16.
  LaunchScatteredFire(scene.Truck(), scene.world, 700);
  SLong large = 0;
  for (TransientItem* t : scene.Live()) {
    // Counts the large fires alone and passes over the guided fire that comes with them.
    if (t->shape == CLLFIR) {
      ++large;
      // The half extents are scaled by 16 to reach world units, so a fire may lie up to 6400 from
      // the truck.
      EXPECT_LE(std::abs(t->World.X - scene.truck.World.X), 16 * 400);
    }
  }
  // The smallest count is 100 + 0 + 1 = 101, and 101 / 8 is 12. The largest is 100 + 99 + 1 = 200,
  // whose eighth of 25 is cut to 16.
  EXPECT_GE(large, 12);
  EXPECT_LE(large, 16);
}

TEST(EffectLaunchers, PlainEffectsStampTheirLaunchTimeAndPlayTheirSample) {
  Scene scene;
  // Static, so that the lambda below can use it without a capture. It therefore outlives the test
  // and has to be emptied first, or a repeated run would begin with the old samples.
  static std::vector<SLong> samples;
  samples.clear();
  SoundHooks sound;
  sound.playItemSample = [](SLong sample, item*, SLong volume) {
    EXPECT_EQ(volume, 128);
    samples.push_back(sample);
  };
  // Must be in place before the launches, which play their samples as they go.
  SetSoundHooks(sound);
  Transient_Manager.SetViewPoint(reinterpret_cast<ViewPoint*>(&scene));
  // A fixed clock makes the launch times exact: the crater's is 4000000 - 3000 = 3997000, older
  // than that of the fire launched after it.
  InstanceClock() = 4000000;
  LaunchCrater(scene.Truck(), scene.world);
  LaunchGroundExplosion(scene.Truck(), scene.world);
  const auto live = scene.Live();
  ASSERT_EQ(live.size(), 2u);
  EXPECT_EQ(live[0]->launchtime, 4000000 - 3000);  // craters go first when trimmed
  EXPECT_EQ(live[1]->launchtime, 4000000);
  EXPECT_EQ(live[1]->phase, 10);
  // Two launches but one sample, so one of the two effects must stay silent.
  ASSERT_EQ(samples.size(), 1u);
  // Any of the five samples 29509 to 29513 will do.
  EXPECT_GE(samples[0], 29509);
  EXPECT_LT(samples[0], 29514);
}

TEST(EffectLaunchers, SameRandomStateGivesTheSameBurst) {
  // The launchers draw only the shared random number, so a burst repeats exactly.
  std::vector<SLong> first, second;
  for (std::vector<SLong>* out : {&first, &second}) {
    // Puts the random numbers back to the same start for both passes. Without it the second pass
    // would go on from where the first stopped and draw other numbers. It comes before the Scene,
    // so anything drawn while that is built repeats as well.
    Math_Lib.ResetForTests();
    Scene scene;
    LaunchNapalmStrike(scene.Truck(), scene.world);
    for (TransientItem* t : scene.Live()) {
      // Six numbers per item go into one flat list, so the comparison at the end covers the number
      // of items and their order as well as their values.
      out->insert(out->end(), {t->shape, t->World.X, t->World.Z, t->vel_x, t->vel_y, t->timer});
    }
  }
  // Two empty lists would compare equal, so this makes sure that there was a burst to compare.
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, second);
}

}  // namespace
