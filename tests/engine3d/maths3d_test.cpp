// The 3D engine's small maths (vector colours, integer distances, hypotenuse tables, the side
// test) and the materials built from colours and image maps.

#include "engine3d/maths3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "render/image_name_tables.h"
#include "render/lib3d_records.h"

namespace {

// FastDistance squares the three components, so signs drop out, and reads the root from a table:
// 2, 3, 6 sums to 4 + 9 + 36 = 49 and gives 7. Short vectors must come out exact to the nearest
// whole number; only the long one gets a tolerance.
TEST(FastDistanceTest, RoundsTheTableSquareRoot) {
  struct Case {
    SLong dx, dy, dz, length;
  };
  const Case cases[] = {
      {3, 4, 0, 5}, {-3, 0, -4, 5}, {0, 0, 0, 0}, {1, 1, 0, 1},  // 1.414 rounds down
      {1, 1, 1, 2},                                              // 1.732 rounds up
      {2, 3, 6, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FastDistance(c.dx, c.dy, c.dz), c.length) << c.dx << " " << c.dy << " " << c.dz;
  }
  // Long vectors to the table's 15 bits.
  EXPECT_NEAR(FastDistance(30000, 40000, 0), 50000, 2);
}

TEST(Vec3Test, ToARGBPacksFloorsOfTheChannels) {
  struct Case {
    float x, y, z;
    ULong argb;
  };
  // The expected bytes pin the scale to just under 256. 0.5 giving 0x7F rules out 256 itself, and
  // 0.999 giving 0xFF rules out 255, where 254.7 would floor to 254. x lands in the red byte, z in
  // the blue, and alpha is 0xFF in each case.
  const Case cases[] = {
      {1, 1, 1, 0xFFFFFFFFu}, {0, 0, 0, 0xFF000000u},      {0.5f, 0.25f, 1, 0xFF7F3FFFu},
      {1, 0, 0, 0xFFFF0000u}, {0, 0, 0.999f, 0xFF0000FFu},
  };
  for (const Case& c : cases) {
    Vec3 v;
    v.Set(c.x, c.y, c.z);
    EXPECT_EQ(v.ToARGB(), c.argb) << c.x << " " << c.y << " " << c.z;
  }
}

TEST(Vec3Test, AddIsComponentWise) {
  Vec3 a;
  a.Set(1, 2, 3);
  Vec3 b;
  b.Copy(a);
  // b starts as a copy of a, so adding a doubles each component, and three different values would
  // show up a swapped one.
  b.Add(a);
  EXPECT_EQ(b.x, 2.0f);
  EXPECT_EQ(b.y, 4.0f);
  EXPECT_EQ(b.z, 6.0f);
}

TEST(SqrtTablesTest, HypotenuseTablesHoldTruncatedLengths) {
  // The tables are filled here, before either pointer is read.
  BuildSqrtTables();
  // Entry i is the hypotenuse of sides 256 and i, cut to a whole number: 192 gives the root of
  // 65536 + 36864 = 102400, which is 320. Index 256 is read too, so the table needs at least 257
  // entries.
  const SWord* toSide = hypot_tables::ToSide256();
  EXPECT_EQ(toSide[0], 256);
  EXPECT_EQ(toSide[256], 362);  // 362.04
  EXPECT_EQ(toSide[192], 320);
  // The grid is indexed as one side times 256 plus the other, both from 0 to 255. Swapping the
  // sides gives the same length, as 3, 4 and 4, 3 show.
  const SWord* grid = hypot_tables::Grid();
  EXPECT_EQ(grid[0], 0);
  EXPECT_EQ(grid[3 * 256 + 4], 5);
  EXPECT_EQ(grid[4 * 256 + 3], 5);
  EXPECT_EQ(grid[255 * 256 + 255], 360);  // 360.62
  EXPECT_EQ(grid[1 * 256 + 1], 1);
  // Built once: the same tables on every call.
  EXPECT_EQ(hypot_tables::Grid(), grid);
}

TEST(FloatSqrtTest, IsTheRoundedSquareRoot) {
  // Exact equality is intended: the result has to be the double root narrowed to float, not a
  // nearby approximation.
  EXPECT_EQ(FloatSqrt(2.0f), static_cast<float>(std::sqrt(2.0)));
  EXPECT_EQ(FloatSqrt(16.0f), 4.0f);
  EXPECT_EQ(FloatSqrt(0.0f), 0.0f);
}

TEST(PointsOnSameSideTest, ComparesSidesOfTheLine) {
  struct Case {
    float ax, az, bx, bz;
    bool same;
  };
  // The line through P (0, 0) and Q (10, 0).
  const Case cases[] = {
      {1, 1, 5, 7, true},   {1, 1, 5, -7, false},
      {1, -1, 5, -7, true}, {1, 0, 5, -7, true},  // A on the line
      {-3, 2, 20, 0, true},                       // B on the line, beyond Q
  };
  for (const Case& c : cases) {
    // The arguments are A, B, then P and Q. The line runs on past both ends of the segment, and a
    // point lying on it counts as being on the same side as any other.
    EXPECT_EQ(PointsOnSameSide(c.ax, c.az, c.bx, c.bz, 0, 0, 10, 0), c.same)
        << c.ax << "," << c.az << " " << c.bx << "," << c.bz;
  }
}

// ---- Materials --------------------------------------------------------------------------------

TEST(MaterialTest, SetColourMakesAPlainMaterialOfTheIndex) {
  ImageMap map;
  Material m;
  // Maps are set first so that SetColour has something to clear: the count must fall back to 0 and
  // the pointers to null.
  m.SetImageMaps(&map, &map, nullptr);
  // 0x1FF is wider than a byte, which shows that only the low eight bits are kept as the index;
  // colourWord carries the same byte below 0xC0.
  m.SetColour(0x1FF);
  EXPECT_EQ(m.colourIndex, 0xFF);
  EXPECT_EQ(m.colourWord, 0xC0FF);
  EXPECT_EQ(m.mapCount, 0);
  EXPECT_EQ(m.textureKind, Material::kPlain);
  for (ImageMap* p : m.maps) EXPECT_EQ(p, nullptr);
}

// The image name tables are shared by the whole process, so they are emptied before and after each
// test; otherwise a size declared by one test could be found by the next.
class MaterialMapsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetImageNameTablesForTests(); }
  void TearDown() override { ResetImageNameTablesForTests(); }

  // A texture of folder 0x97, index `index`, declaring its size with the table's size code.
  static void Declare(int index, int width, int height) {
    GetImageNameTable(0x97)->SetEntry(index, "TEX",
                                      ImageNameTable::MakeSizeCode(width, height, false));
  }
  static ImageMap Map(int index, UWord width, UWord height, bool declared) {
    ImageMap map;
    map.width = width;
    map.height = height;
    // The folder sits above the low byte and the index in it, which ties the map to the entry
    // Declare made. An index above 255 would spill into the folder number.
    map.identity = (0x97u << 8) | static_cast<ULong>(index);
    // Without this flag the map's own width and height are used, whatever the table holds.
    map.sizeCode = declared ? ImageNameTable::kSizeDeclared : 0;
    map.textureHandle = 0x1234;
    return map;
  }
};

TEST_F(MaterialMapsTest, InverseSizesFromTheMapOrTheDeclaredSize) {
  Declare(1, 2, 256);
  Declare(2, 64, 32);
  ImageMap tall = Map(1, 8, 8, true);         // declared 2 x 256
  ImageMap declared = Map(2, 128, 64, true);  // declared 64 x 32
  ImageMap own = Map(3, 16, 4, false);        // its own size
  Material m;
  // The first two maps have sizes of their own that differ from the declared ones, so the results
  // show which was used. The 2 x 256 map ends up with one common value for both axes, neither 1/2
  // nor 1/256.
  m.SetImageMaps(&tall, &declared, &own);
  EXPECT_EQ(m.mapCount, 3);
  EXPECT_FLOAT_EQ(m.invWidth[0], 1.0f / 170.66667f);
  EXPECT_FLOAT_EQ(m.invHeight[0], 1.0f / 170.66667f);
  EXPECT_FLOAT_EQ(m.invWidth[1], 1.0f / 64);
  EXPECT_FLOAT_EQ(m.invHeight[1], 1.0f / 32);
  EXPECT_FLOAT_EQ(m.invWidth[2], 1.0f / 16);
  EXPECT_FLOAT_EQ(m.invHeight[2], 1.0f / 4);
  EXPECT_EQ(m.colourWord, 0x1234);
  EXPECT_EQ(m.colourIndex, 0);
  EXPECT_EQ(m.extra, nullptr);
}

TEST_F(MaterialMapsTest, ADeclaredSizeOfZeroFallsBackToTheMapsOwn) {
  ImageMap map = Map(9, 32, 16, true);  // nothing declared at index 9
  Material m;
  // The lone map sits in the second slot and stays there: mapCount is 1, yet its sizes are at
  // index 1 and slot 0 keeps 0. The fallback also keeps a zero size from being divided by.
  m.SetImageMaps(nullptr, &map, nullptr);
  EXPECT_EQ(m.mapCount, 1);
  EXPECT_FLOAT_EQ(m.invWidth[1], 1.0f / 32);
  EXPECT_FLOAT_EQ(m.invHeight[1], 1.0f / 16);
  EXPECT_EQ(m.invWidth[0], 0.0f);
}

TEST_F(MaterialMapsTest, TextureKindFromTheFirstMap) {
  static const UByte alphas[1] = {0};
  struct Case {
    const char* name;
    bool dds;
    bool oneBitAlpha;
    bool alphaMap;
    UByte kind;
  };
  // The one-bit flag decides before the alpha map on a paletted image. On a DDS image the same
  // flag means kAlpha, and an alpha map by itself changes nothing.
  const Case cases[] = {
      {"paletted", false, false, false, Material::kPlain},
      {"paletted with mask flag", false, true, true, Material::kOneBitAlpha},
      {"paletted with alpha map", false, false, true, Material::kAlpha},
      {"DDS", true, false, false, Material::kPlain},
      {"DDS with the flag", true, true, false, Material::kAlpha},
      {"DDS with an alpha map only", true, false, true, Material::kPlain},
  };
  for (const Case& c : cases) {
    ImageMap map = Map(1, 4, 4, false);
    if (c.dds) std::copy(ImageMap::kDdsMarker, ImageMap::kDdsMarker + 4, map.ddsMarker);
    if (c.oneBitAlpha) map.flags |= ImageMap::kOneBitAlpha;
    if (c.alphaMap) map.alphaMap = alphas;
    Material m;
    m.SetImageMaps(&map, nullptr, nullptr);
    EXPECT_EQ(m.textureKind, c.kind) << c.name;
  }
}

}  // namespace
