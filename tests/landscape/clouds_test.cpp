// The cloud layers: the hash noise, the cumulus maps and their lighting, the slices a patch
// draws, the cloud at a point, the cirrus grid and the nimbus puffs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "landscape/cloud_noise.h"
#include "landscape/clouds.h"

namespace {

using weather::CloudLayers;
using weather::CloudWeather;
using weather::CumulusLayer;
using weather::NoiseLattice;
using weather::Vec3f;

constexpr float kH = weather::kCloudHalfExtent;
constexpr float kT = weather::kCirrusTile;

// The "Inclement" record's cumulus fields.
CloudWeather Inclement() {
  CloudWeather w;
  w.cloudAltitude = 487680.0f;
  w.cloudCover = 220.0f;
  w.cloudDensity = 254.0f;
  w.cloudSliceHeight = 3048.0f;
  // This is 124 / 126, about 0.984.
  w.cloudDarkness = (254.0f - 130.0f) / 126.0f;
  w.cirrusAltitude = 1097280.0f;
  w.cirrusCover = 1.0f;
  w.nimbusAltitude = 152400.0f;
  w.nimbusCover = 200.0f;
  return w;
}

// One cumulus map of the "Inclement" cover, built once for the tests that read a map.
const CumulusLayer& SharedMap() {
  // The layer is allocated once and never deleted, so it outlives each test and no destructor runs
  // at exit. The reference handed out is const: a test that needs a layer it can change copies
  // this one, as CloudPointTest does.
  static const CumulusLayer* layer = [] {
    auto* l = new CumulusLayer;
    l->BuildMaps(7, 220.0f);
    return l;
  }();
  return *layer;
}

// With all inputs zero the value can be worked out by hand: 1376312589 / 1073741824 is about
// 1.2818, so the noise is about -0.2818.
TEST(CloudNoise, KnownValueAndRangeWithWrappingProducts) {
  // n = 0: (0 - 771171059) wraps to 3523796237, masked 1376312589.
  EXPECT_NEAR(weather::CloudNoise(0, 0, 0), 1.0f - 1376312589.0f / 1073741824.0f, 1e-6f);
  // Large seeds and coordinates overflow every product; the value stays in range.
  for (uint32_t s : {1u, 4999u, 0x7fffffffu, 0xffffffffu}) {
    // Here a takes the values 0, 7, 14 and so on up to 63. The arguments are unsigned, and
    // unsigned overflow wraps by the rules of the language, where signed overflow would be
    // undefined.
    for (uint32_t a = 0; a < 64; a += 7) {
      const float v = weather::CloudNoise(s, a * 1000003u, a);
      EXPECT_GE(v, -1.0f);
      EXPECT_LE(v, 1.0f);
    }
  }
}

TEST(CloudNoise, LatticeTilesWithPeriod32AndInterpolates) {
  const NoiseLattice lattice(1234);
  for (float u : {0.0f, 3.25f, 17.5f, 31.75f}) {
    for (float v : {0.0f, 9.5f, 30.125f}) {
      EXPECT_FLOAT_EQ(lattice.Noise(u, v), lattice.Noise(u + 32.0f, v));
      // Two periods back makes the coordinate negative. For v = 9.5 it is -54.5, which has to
      // round down to -55 (lattice row 9) with a fraction of 0.5; truncating toward zero would
      // pick row 10.
      EXPECT_FLOAT_EQ(lattice.Noise(u, v), lattice.Noise(u, v - 64.0f));
    }
  }
  EXPECT_FLOAT_EQ(lattice.Noise(5.0f, 6.0f), lattice.At(5, 6));
  // At whole coordinates the fraction is zero and the lattice value comes back unchanged; halfway
  // between two points the result is their mean.
  EXPECT_FLOAT_EQ(lattice.Noise(5.5f, 6.0f), (lattice.At(5, 6) + lattice.At(6, 6)) / 2.0f);
  // The smoothing wraps across the edge: its border copies the opposite side.
  EXPECT_FLOAT_EQ(lattice.Noise(31.5f, 0.0f), (lattice.At(31, 0) + lattice.At(0, 0)) / 2.0f);
}

// Two streams with one seed must agree draw by draw. Seeding again after 100 draws restarts the
// sequence: draw k, counted from 0, equals CloudNoise(seed, 0, k), so the draw counter has to
// return to zero along with the seed.
TEST(CloudNoise, WeatherRandomFollowsItsSeed) {
  weather::WeatherRandomStream a;
  weather::WeatherRandomStream b;
  a.Seed(99);
  b.Seed(99);
  for (int i = 0; i < 100; ++i) {
    const float v = a.Next();
    EXPECT_EQ(v, b.Next());
    EXPECT_GE(v, -1.0f);
    EXPECT_LE(v, 1.0f);
  }
  a.Seed(99);
  EXPECT_FLOAT_EQ(a.Next(), weather::CloudNoise(99, 0, 0));
  EXPECT_FLOAT_EQ(a.Next(), weather::CloudNoise(99, 0, 1));
}

TEST(CumulusMaps, NoCoverMeansNoCloudForEverySeed) {
  // The shifted sum tops zero for many seeds even with no cover; such texels must stay clear.
  int seedsOverZero = 0;
  for (uint32_t seed = 0; seed < 20; ++seed) {
    const NoiseLattice lattice(seed);
    // Starts below any sum the noise should give, so the first sample replaces it.
    float highest = -10.0f;
    for (int r = 0; r < weather::kCloudMapSize; r += 16) {
      for (int c = 0; c < weather::kCloudMapSize; c += 16) {
        highest = std::max(highest, CumulusLayer::NoiseSum(lattice, r, c));
      }
    }
    // This is the cover formula at cover 0. It passes zero once the sum is above 127.01 / 127.99,
    // about 0.992, so CloudCoverFromSum needs its own rule for no cover.
    if (highest * 127.99f + 127.99f - 255.0f > 0.0f) ++seedsOverZero;
    EXPECT_EQ(weather::CloudCoverFromSum(highest, 0.0f), 0.0f) << "seed " << seed;
  }
  // Keeps the loop meaningful: if none of the 20 seeds passed zero, the checks above would hold
  // even without the special rule for no cover.
  EXPECT_GT(seedsOverZero, 0);

  CumulusLayer layer;
  // A map built without cover still counts as built; its texels are simply all zero.
  layer.BuildMaps(3, 0.0f);
  ASSERT_TRUE(layer.Built());
  const std::vector<uint8_t> texels = layer.DensityTexels();
  EXPECT_TRUE(std::all_of(texels.begin(), texels.end(), [](uint8_t v) { return v == 0; }));
}

// The cover is sum * 127.99 + 127.99 - (255 - 140), held at zero from below. A sum of -0.10 gives
// 115.19 - 115 = 0.19, while -0.11 gives 113.91 - 115, which is negative and becomes 0.
TEST(CumulusMaps, FairCoverStartsAtASumOfMinusPointOne) {
  // (255 - 140) / 127.99 - 1 = -0.1015
  EXPECT_GT(weather::CloudCoverFromSum(-0.10f, 140.0f), 0.0f);
  EXPECT_EQ(weather::CloudCoverFromSum(-0.11f, 140.0f), 0.0f);
  EXPECT_EQ(weather::CloudDensityFromCover(0.0f), 0.0f);
  // Density rises toward 255 but does not reach it: 0.96 to the power 200 is about 0.000285, so a
  // cover of 200 gives about 254.93.
  EXPECT_NEAR(weather::CloudDensityFromCover(200.0f), 255.0f - std::pow(0.96f, 200.0f) * 255.0f,
              1e-3f);
}

// Seed and cover are the ones SharedMap uses, so a second build must give the same texels. The
// check for a density above 100 keeps two empty maps from passing as equal.
TEST(CumulusMaps, OneSeedGivesEqualMapsAndTheMapTiles) {
  const CumulusLayer& shared = SharedMap();
  CumulusLayer again;
  again.BuildMaps(7, 220.0f);
  EXPECT_EQ(shared.DensityTexels(), again.DensityTexels());
  float most = 0.0f;
  for (int r = 0; r < weather::kCloudMapSize; r += 8) {
    for (int c = 0; c < weather::kCloudMapSize; c += 8) most = std::max(most, shared.Density(r, c));
  }
  EXPECT_GT(most, 100.0f);
  // The noise sum at the map's edge continues at the opposite edge.
  const NoiseLattice lattice(7);
  // Column 2048 is one full period past column 0. The sums are compared with a small tolerance
  // because the two columns reach the lattice through different float coordinates.
  EXPECT_NEAR(CumulusLayer::NoiseSum(lattice, 5, 2048), CumulusLayer::NoiseSum(lattice, 5, 0),
              1e-5f);
  EXPECT_NE(NoiseLattice(7).At(3, 3), NoiseLattice(8).At(3, 3));
}

// UpdateLighting returns true only from the call that finishes the last row. It returns false both
// before that and afterwards, so a caller that needs to know whether the light is ready has to ask
// LightingComplete.
TEST(CumulusLighting, BandsFinishOnlyWithTheLastRow) {
  CumulusLayer layer;
  layer.BuildMaps(11, 160.0f);
  CloudWeather w = Inclement();
  w.cloudDensity = 0.0f;  // short marches: the rays stop once above the map
  EXPECT_FALSE(layer.UpdateLighting(w, 200));
  EXPECT_EQ(layer.NextLightingRow(), 200);
  EXPECT_FALSE(layer.LightingComplete());
  EXPECT_FALSE(layer.UpdateLighting(w, 200));
  EXPECT_TRUE(layer.UpdateLighting(w, 200));
  EXPECT_TRUE(layer.LightingComplete());
  // Two bands of 200 reach row 400 and the third is cut at the map's edge, so the next row stops
  // at the map size and not at 600.
  EXPECT_EQ(layer.NextLightingRow(), weather::kCloudLightSize);
  EXPECT_FALSE(layer.UpdateLighting(w, 200));  // nothing more until restarted
}

TEST(CumulusLighting, ClearTexelsTakeTheSunlitAlbedoAndCloudDarkensTowardTheSky) {
  CumulusLayer clear;
  clear.BuildMaps(5, 0.0f);
  CloudWeather w = Inclement();
  // The sun stands straight overhead, the albedo is white, and the disc and sky colours differ in
  // each channel, so a result shows which of them it came from.
  w.sun = {0.0f, 1.0f, 0.0f};
  w.albedo = {1.0f, 1.0f, 1.0f};
  w.disc = {1.0f, 0.8f, 0.4f};
  w.skyUp = {0.2f, 0.3f, 0.6f};
  weather::Rgb c;
  EXPECT_EQ(clear.LightTopTexel(w, 256, 256, c), 0);
  // Straight below the sun at the middle of the map the texel faces it fully: the disc colour.
  EXPECT_NEAR(c.r, 1.0f, 1e-4f);
  EXPECT_NEAR(c.g, 0.8f, 1e-4f);
  EXPECT_NEAR(c.b, 0.4f, 1e-4f);
  // Inside: the ray starts 48 under the (empty) map and counts its way up to it.
  const int below = clear.LightInsideTexel(w, 10, 10, c);
  EXPECT_GE(below, 48);
  EXPECT_LE(below, 50);
  // Each step of the ray moves the colour 1/256 of the way from the albedo to skyUp. With 48 steps
  // blue is 1 - 0.4 * 48 / 256 = 0.925. The start is the white albedo, not the disc colour that
  // the top texel took.
  EXPECT_NEAR(c.b, 1.0f + (0.6f - 1.0f) * below / 256.0f, 1e-5f);

  // Somewhere in a thick cloud the rays meet cloud: toward the sky colour.
  const CumulusLayer& map = SharedMap();
  int bestA = 0, bestB = 0;
  float best = -1.0f;
  for (int b = 0; b < weather::kCloudLightSize; b += 8) {
    for (int a = 0; a < weather::kCloudLightSize; a += 8) {
      // One lighting texel spans four density texels each way, hence the factor 4. Mind the
      // argument order: Density takes the row first, while LightInsideTexel is given the column
      // (a) first.
      if (map.Density(b * 4, a * 4) > best) {
        best = map.Density(b * 4, a * 4);
        bestA = a;
        bestB = b;
      }
    }
  }
  const int count = map.LightInsideTexel(w, bestA, bestB, c);
  EXPECT_GT(count, 0);
  EXPECT_LT(c.r, 1.0f);
  // Past 256 steps the blend stays at the full sky colour, so the count is capped here in the same
  // way.
  EXPECT_NEAR(c.r, 1.0f + (0.2f - 1.0f) * std::min(1.0f, count / 256.0f), 1e-4f);
}

// CloudSliceCount gives half of the slices: a patch draws indices -n to n - 1, which is ten for n
// = 5 and two for n = 1. Between the near and far cases the count falls with distance: 0.65 lies
// midway between 0.4 and 0.9, and 3 midway between 5 and 1.
TEST(CumulusSlices, NearPatchesDrawTenSlicesFarOnesTwo) {
  struct Case {
    float distance;
    int n;
  };
  for (const Case& c : {Case{0.0f, 5}, Case{0.4f * kH, 5}, Case{0.9f * kH, 1}, Case{2.0f * kH, 1},
                        Case{0.65f * kH, 3}}) {
    EXPECT_EQ(weather::CloudSliceCount(c.distance), c.n) << c.distance / kH;
  }
  // The threshold is 0 at the middle of the cloud and 1 at its outermost slices. On the upper side
  // index 2 of 5 gives 2 / 4 = 0.5. With n = 1 that divisor would be zero, so the single upper
  // slice has to be handled apart and stays at 0.
  EXPECT_FLOAT_EQ(weather::CloudSliceThreshold(-5, 5), 1.0f);
  EXPECT_FLOAT_EQ(weather::CloudSliceThreshold(0, 5), 0.0f);
  EXPECT_FLOAT_EQ(weather::CloudSliceThreshold(4, 5), 1.0f);
  EXPECT_FLOAT_EQ(weather::CloudSliceThreshold(2, 5), 0.5f);
  EXPECT_FLOAT_EQ(weather::CloudSliceThreshold(-1, 1), 1.0f);
  EXPECT_FLOAT_EQ(weather::CloudSliceThreshold(0, 1), 0.0f);
}

TEST(CumulusSlices, CameraAtTheLayerSeesItFlatAndBelowItBends) {
  CloudLayers layers;
  const CloudWeather w = Inclement();
  std::vector<CloudLayers::Slice> slices;
  // With nullptr as the third argument no patch is left out, which is why the expected count below
  // sums over the whole patch grid.
  layers.BuildCloudSlices(w, {0.0f, w.cloudAltitude, 0.0f}, nullptr, slices);
  ASSERT_FALSE(slices.empty());
  size_t expected = 0;
  for (int pz = 0; pz < weather::kCloudPatches; ++pz) {
    for (int px = 0; px < weather::kCloudPatches; ++px) {
      // The centre of the patch relative to the camera, which stands at x = z = 0. Its flat
      // distance picks the slice count, and each count stands for two slices.
      const float cx = -kH + (px + 0.5f) * weather::kCloudPatchSize;
      const float cz = -kH + (pz + 0.5f) * weather::kCloudPatchSize;
      expected += 2 * weather::CloudSliceCount(std::sqrt(cx * cx + cz * cz));
    }
  }
  EXPECT_EQ(slices.size(), expected);
  for (const auto& s : slices) {
    for (const auto& v : s.v) EXPECT_FLOAT_EQ(v.y, w.cloudAltitude + s.offset);
    EXPECT_TRUE(s.secondTop == false);  // at or above: the inside texture on stage 2
  }
  layers.BuildCloudSlices(w, {0.0f, 0.0f, 0.0f}, nullptr, slices);
  float lowest = w.cloudAltitude;
  for (const auto& s : slices) {
    // Taking off the slice's own offset leaves just the bend of the layer, so a low slice cannot
    // pass for a bent one.
    for (const auto& v : s.v) lowest = std::min(lowest, v.y - s.offset);
  }
  EXPECT_LT(lowest, w.cloudAltitude * 0.5f);  // the far corners bend toward the horizon

  // The vector still holds the slices of the previous call, so an empty result also shows that
  // BuildCloudSlices clears its output before it returns early. No cover and a sky detail of 0
  // each suppress the layer.
  CloudWeather sunny = w;
  sunny.cloudCover = 0.0f;
  layers.BuildCloudSlices(sunny, {0.0f, 0.0f, 0.0f}, nullptr, slices);
  EXPECT_TRUE(slices.empty());
  CloudWeather low = w;
  low.skyDetail = 0;
  layers.BuildCloudSlices(low, {0.0f, 0.0f, 0.0f}, nullptr, slices);
  EXPECT_TRUE(slices.empty());
}

// Gives each test its own CloudLayers with a copy of the shared map, and a world point (x, z) over
// thick cloud with the half thickness there. The tests can then place their heights relative to
// the cloud's base and top.
class CloudPointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    layers.cumulus = SharedMap();
    // With the drift origin at x = z = 0 the map's centre lies over the world's origin, which the
    // conversion from texel to world below relies on.
    layers.driftOrigin = {0.0f, w.cloudAltitude, 0.0f};
    layers.driftStarted = true;
    // A world point over the thickest sampled texel.
    float best = -1.0f;
    constexpr float cell = weather::kCloudExtent / weather::kCloudMapSize;
    for (int r = 0; r < weather::kCloudMapSize; r += 16) {
      for (int c = 0; c < weather::kCloudMapSize; c += 16) {
        if (layers.cumulus.Density(r, c) > best) {
          best = layers.cumulus.Density(r, c);
          x = (c + 0.5f) * cell - kH;
          // Columns grow with x but rows grow against z: row 0 lies at the +kH edge. The 0.5 aims
          // at the middle of the texel, clear of its border.
          z = kH - (r + 0.5f) * cell;
        }
      }
    }
    // Has to come after the search, since it measures the cloud at the x and z found there.
    half = layers.HalfThicknessAt(w, x, z);
  }

  CloudWeather w = Inclement();
  CloudLayers layers;
  float x = 0.0f, z = 0.0f, half = 0.0f;
};

TEST_F(CloudPointTest, OpacityIsZeroOutsideAndOneAt1500Inside) {
  // Opacity ramps over 1500 units from the base and again from the top. A half thickness above
  // 3000 keeps the two ramps apart, so each height below tests one of them.
  ASSERT_GT(half, 3000.0f);
  const Vec3f camera{0.0f, 0.0f, 0.0f};
  const float base = w.cloudAltitude - half;
  const float top = w.cloudAltitude + half;
  // The height comes first in this call, ahead of x and z, unlike the order inside Vec3f. At 750
  // units above the base the ramp is half way, 750 / 1500 = 0.5.
  EXPECT_EQ(layers.CloudOpacityAt(w, camera, base - 10.0f, x, z), 0.0f);
  EXPECT_NEAR(layers.CloudOpacityAt(w, camera, base + 750.0f, x, z), 0.5f, 1e-3f);
  EXPECT_EQ(layers.CloudOpacityAt(w, camera, base + 1500.0f, x, z), 1.0f);
  EXPECT_EQ(layers.CloudOpacityAt(w, camera, top - 1500.0f, x, z), 1.0f);
  EXPECT_EQ(layers.CloudOpacityAt(w, camera, top + 1.0f, x, z), 0.0f);
  // The factors of the rain: below the base 1, above the top 1.
  EXPECT_EQ(layers.CloudBelowFactor(w, camera, base - 1.0f, x, z), 1.0f);
  EXPECT_EQ(layers.CloudBelowFactor(w, camera, base + 1500.0f, x, z), 0.0f);
  EXPECT_EQ(layers.CloudAboveFactor(w, camera, top + 1.0f, x, z), 1.0f);
  EXPECT_EQ(layers.CloudAboveFactor(w, camera, top - 1500.0f, x, z), 0.0f);
  // -1 takes the camera's component.
  const Vec3f there{x, base + 1500.0f, z};
  EXPECT_EQ(layers.CloudOpacityAt(w, there, -1.0f, -1.0f, -1.0f), 1.0f);
}

// The layer still holds the map built for a cover of 220. The answers must follow the cover of the
// weather passed in, or the old clouds would linger after a change to clear sky.
TEST_F(CloudPointTest, ASunnySkyHasNoCloudAnywhereEvenWithAnOldMap) {
  CloudWeather sunny = w;
  sunny.cloudCover = 0.0f;
  const Vec3f camera{};
  EXPECT_EQ(layers.CloudOpacityAt(sunny, camera, sunny.cloudAltitude, x, z), 0.0f);
  EXPECT_EQ(layers.CloudBelowFactor(sunny, camera, sunny.cloudAltitude - 1.0f, x, z), 1.0f);
}

// Moving the point and the drift origin by the same 5000 units lands on the same texel, so the
// density must not change.
TEST_F(CloudPointTest, TheMapMovesWithTheDrift) {
  const float before = layers.cumulus.DensityAt(x, z, layers.driftOrigin);
  const Vec3f moved{layers.driftOrigin.x, layers.driftOrigin.y, layers.driftOrigin.z + 5000.0f};
  EXPECT_EQ(layers.cumulus.DensityAt(x, z + 5000.0f, moved), before);
  EXPECT_EQ(CumulusLayer().DensityAt(x, z, moved), 0.0f);  // no map yet
}

TEST(Cirrus, TwoTilesInOneFrameShiftOneColumnThenTheNextFrameAnother) {
  // The cirrus tiles draw their jitter from this shared source, so the seed has to be set before
  // Init for the layout to repeat.
  weather::WeatherRandomSource().Seed(17);
  weather::CirrusLayer cirrus;
  cirrus.Init({0.0f, 0.0f, 0.0f});
  std::vector<weather::CirrusTile> before;
  for (int g = 0; g < weather::kCirrusTiles; ++g) before.push_back(cirrus.Tile(4, g));
  const Vec3f still{};
  // The camera is 2.5 tiles from the origin, yet one update moves the grid by a single column. Old
  // column g + 1 becomes column g, and the last column gets a new tile.
  cirrus.Update({2.5f * kT, 0.0f, 0.0f}, still);
  for (int g = 0; g + 1 < weather::kCirrusTiles; ++g) {
    EXPECT_EQ(cirrus.Tile(4, g).jitterX, before[g + 1].jitterX) << g;
  }
  EXPECT_GT(cirrus.Tile(4, weather::kCirrusTiles - 1).jitterX, 0.0f);  // the new column
  EXPECT_FLOAT_EQ(cirrus.Origin().x, kT);
  cirrus.Update({2.5f * kT, 0.0f, 0.0f}, still);
  EXPECT_FLOAT_EQ(cirrus.Origin().x, 2.0f * kT);
  // After two shifts the first column holds what began as column 2.
  EXPECT_EQ(cirrus.Tile(4, 0).jitterX, before[2].jitterX);
  cirrus.Update({2.5f * kT, 0.0f, 0.0f}, still);
  EXPECT_FLOAT_EQ(cirrus.Origin().x, 2.0f * kT);  // within a tile: stays
}

TEST(Cirrus, OnlyTilesWithPositiveJitterAreDrawnAndFadeWithCover) {
  weather::WeatherRandomSource().Seed(5);
  weather::CirrusLayer cirrus;
  cirrus.Init({});
  CloudWeather w = Inclement();
  std::vector<RenderVertex> quads;
  cirrus.BuildQuads(w, {}, nullptr, quads);
  int positive = 0;
  for (int r = 0; r < weather::kCirrusTiles; ++r) {
    for (int g = 0; g < weather::kCirrusTiles; ++g) {
      // Both jitters must be positive for a tile to be drawn. Each drawn tile adds four vertices,
      // and the count is taken from the tiles themselves, so it does not depend on the seed.
      positive += cirrus.Tile(r, g).jitterX > 0.0f && cirrus.Tile(r, g).jitterZ > 0.0f;
    }
  }
  EXPECT_EQ(quads.size(), static_cast<size_t>(positive) * 4);
  ASSERT_FALSE(quads.empty());
  for (const RenderVertex& v : quads) {
    EXPECT_FLOAT_EQ(v.y, w.cirrusAltitude);
    EXPECT_GE(v.a, 0.0f);
    EXPECT_LE(v.a, 1.0f);
  }
  w.cirrusCover = 0.0f;
  cirrus.BuildQuads(w, {}, nullptr, quads);
  EXPECT_TRUE(quads.empty());
}

// Drawn puffs and kept records are different numbers. A cell at 62 draws none but still keeps two
// records, and at 255 the nine records asked for are cut to the size of the array.
TEST(Nimbus, PuffCountsFollowTheCellValueAndNeverPassEight) {
  EXPECT_EQ(weather::NimbusPuffsDrawn(62.0f), 0);
  EXPECT_EQ(weather::NimbusPuffsDrawn(63.0f), 2);
  EXPECT_EQ(weather::NimbusPuffsDrawn(0.0f), 0);
  EXPECT_EQ(weather::NimbusPuffsDrawn(255.0f), 8);
  EXPECT_EQ(weather::NimbusPuffsDrawn(400.0f), 8);
  EXPECT_EQ(weather::NimbusPuffRecords(62.0f), 2);
  EXPECT_EQ(weather::NimbusPuffRecords(255.0f), weather::kNimbusMaxPuffs);  // asks for nine
}

TEST(Nimbus, NoCoverRaisesNoPuffAnywhere) {
  CloudLayers layers;
  CloudWeather w = Inclement();
  w.nimbusCover = 0.0f;
  layers.UpdateNimbus(w, {}, {});
  for (int i = 0; i < weather::kNimbusCells; ++i) {
    for (int j = 0; j < weather::kNimbusCells; ++j) {
      EXPECT_EQ(layers.nimbus.CellValue(w, i, j), 0.0f);
      EXPECT_EQ(layers.nimbus.Cell(i, j).coverage, 0);
    }
  }
}

// The first update centres the grid at once: the camera's cell (10, -3) less 32 gives the origin
// (-22, -35). Later updates move it one cell at a time, so a jump of three cells shows as -21 and
// then -20.
TEST(Nimbus, GridFillsItsCellsAndRecentresOneCellAFrame) {
  CloudLayers layers;
  CloudWeather w = Inclement();
  const Vec3f camera{10.0f * weather::kNimbusCell, 0.0f, -3.0f * weather::kNimbusCell};
  layers.UpdateNimbus(w, camera, {});
  ASSERT_TRUE(layers.nimbus.Initialised());
  EXPECT_EQ(layers.nimbus.OriginCellX(), 10 - 32);
  EXPECT_EQ(layers.nimbus.OriginCellZ(), -3 - 32);
  int withPuffs = 0;
  for (int i = 0; i < weather::kNimbusCells; ++i) {
    for (int j = 0; j < weather::kNimbusCells; ++j) {
      const weather::NimbusCell& c = layers.nimbus.Cell(i, j);
      // Cells that draw nothing still hold at least one puff record.
      EXPECT_GE(c.puffCount, 1);
      EXPECT_LE(c.puffCount, weather::kNimbusMaxPuffs);
      withPuffs += weather::NimbusPuffsDrawn(c.coverage) > 0;
    }
  }
  EXPECT_GT(withPuffs, 0);
  const Vec3f far{camera.x + 3.0f * weather::kNimbusCell, 0.0f, camera.z};
  layers.UpdateNimbus(w, far, {});
  EXPECT_EQ(layers.nimbus.OriginCellX(), 10 - 32 + 1);
  layers.UpdateNimbus(w, far, {});
  EXPECT_EQ(layers.nimbus.OriginCellX(), 10 - 32 + 2);
  // Lit puffs: colours within range and marked.
  layers.nimbus.LightPuff(w, 32, 32, 0);
  const weather::NimbusPuff& p =
      layers.nimbus.Cell(layers.nimbus.OriginCellX() + 32, layers.nimbus.OriginCellZ() + 32)
          .puffs[0];
  EXPECT_TRUE(p.lit);
  EXPECT_GE(p.top.r, 0.0f);
  EXPECT_LE(p.top.r, 1.0f);
  layers.nimbus.LightPuff(w, 99, 0, 0);  // outside the grid: ignored
  // The cell is valid here but puff 9 lies past the eight records, so the call must change
  // nothing.
  layers.nimbus.LightPuff(w, 0, 0, 9);
}

}  // namespace
