// The sample tree's lights: the aircraft shapes' navigation lights, the flare shapes and the
// windsock, loaded by the shape table and drawn on a recording library; the flame cells' image.

#include "sample_lights.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine3d/builtin_shapes.h"
#include "engine3d/shape_headers.h"
#include "engine3d/shape_stream_fixture.h"
#include "render/image_map_table.h"
#include "sample_textures.h"

namespace sample_lights_test {
namespace {

class GlowLib3D : public RecordingLib3D {
 public:
  struct Glow {
    float x, y, z, size;
    SLong v0;
  };
  std::vector<Glow> sprites, billboards;
  SLong DrawSprite(const Material*, const ShapeVertex* c, const float* size, SLong, SLong, SLong v0,
                   SLong, SLong) override {
    sprites.push_back({c->x, c->y, c->z, *size, v0});
    return 0;
  }
  SLong DrawBillboard2(const Material*, const ShapeVertex* c, const float* size, SLong, SLong,
                       SLong v0, SLong, SLong) override {
    billboards.push_back({c->x, c->y, c->z, *size, v0});
    return 0;
  }
};

class SampleLightsTest : public ShapeStreamTest {
 protected:
  void SetUp() override {
    ShapeStreamTest::SetUp();
    r.lib = &glows;
  }
  // Loads a file as shape `number` and runs its drawing stream.
  void Draw(ShapeNum number, const std::vector<UByte>& file) {
    ASSERT_FALSE(file.empty());
    Install({{number, file}});
    const ShapeData data = Shape_Table.Get(number);
    ASSERT_TRUE(data.Valid()) << _Error.CollectedText();
    drawable.shape = number;
    r.drawable = &drawable;
    r.shape = data;
    r.header = data.header;
    Common3d::InterpretShapeCode(r, data.header + DrawStreamOffset(data.header));
    ASSERT_FALSE(r.failed) << _Error.CollectedText();
  }
  GlowLib3D glows;
};

TEST_F(SampleLightsTest, AircraftShowTheirNavigationLightsAtTheTipsAndTail) {
  const ShapeNum aircraft = builtin_shapes::AIRCRAFT_SHAPE;
  const ShapeHeader& h = *builtin_shapes::GetShapeData(aircraft);
  Draw(1, mkdata::LightShapeFile(aircraft));
  ASSERT_EQ(glows.sprites.size(), 3u);
  const float s = h.halfX * 16.0f, l = h.halfZ * 16.0f;
  EXPECT_EQ(glows.sprites[0].x, -s);
  EXPECT_EQ(glows.sprites[1].x, s);
  EXPECT_EQ(glows.sprites[2].z, -l);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(glows.sprites[static_cast<size_t>(i)].size, mkdata::kNavLightSize);
    EXPECT_EQ(glows.sprites[static_cast<size_t>(i)].v0, i * mkdata::kNavLightCell);
  }
  // The aircraft keeps its launchers and header.
  const ShapeHeader* loaded = shape_headers::GetShapeData(1);
  EXPECT_EQ(loaded->launchers, h.launchers);
  EXPECT_EQ(loaded->AnimType, h.AnimType);
}

TEST_F(SampleLightsTest, FlaresAreGlowsTurnedToTheScreen) {
  // The test tree holds shape numbers 1-255: the five flares load as 1-5.
  std::map<ShapeNum, std::vector<UByte>> files;
  for (ShapeNum n = mkdata::kFirstFlareShape; n <= mkdata::kLastFlareShape; ++n) {
    files[static_cast<ShapeNum>(n - mkdata::kFirstFlareShape + 1)] = mkdata::LightShapeFile(n);
  }
  Install(files);
  // No image directories: the flares' image is the fallback map, sized as the glow.
  ImageMap* map = Image_Map_Table.FallbackMap();
  const UWord width = map->width, height = map->height;
  map->width = map->height = 64;
  for (ShapeNum n = 1; n <= 5; ++n) {
    const ShapeData data = Shape_Table.Get(n);
    ASSERT_TRUE(data.Valid()) << n;
    r.shape = data;
    r.header = data.header;
    Common3d::InterpretShapeCode(r, data.header + DrawStreamOffset(data.header));
  }
  map->width = width;
  map->height = height;
  ASSERT_EQ(glows.billboards.size(), 5u);
  EXPECT_GT(glows.billboards[0].size, glows.billboards[4].size);
  EXPECT_TRUE(mkdata::LightShapeFile(316).empty());
}

TEST_F(SampleLightsTest, WindsockStandsAtTheAirfield) {
  Draw(6, mkdata::LightShapeFile(mkdata::kWindsockShape));
  EXPECT_EQ(shape_headers::GetShapeData(6)->AnimType, 6);
  // The pole and the sock, each with both faces.
  size_t polygons = 0;
  for (const RecordingLib3D::Call& c : glows.calls)
    polygons += c.kind == RecordingLib3D::Kind::kPoly;
  EXPECT_EQ(polygons, 4u);
  const std::string text = mkdata::WindsockObjectAddsText();
  EXPECT_NE(text.find(std::to_string(mkdata::kWindsockShape)), std::string::npos) << text;
}

TEST(SampleLightTextures, FlameCellsLieAtImage33348) {
  // Image 33348: the 16-bit folder (bit 15) of image directory 2, index 0x44.
  EXPECT_EQ(mkdata::kFlameImage & 0xFF, filenum::IndexOf(mkdata::FIL_FLAME));
  EXPECT_EQ(mkdata::FIL_FLAME >> 8, mkdata::kMaskMap16Dir);
  EXPECT_EQ(mkdata::FIL_FLAME_NORMAL >> 8, mkdata::kMaskMapDir);
  EXPECT_EQ((mkdata::kFlameImage >> 8) & 0x7F, 2);
  EXPECT_GT(mkdata::TextureFolderList(mkdata::kMaskMapDir).size(), size_t{0x44});

  for (const mkdata::SampleTexture& t : mkdata::LightTextures()) {
    const mkdata::TexturePicture p = mkdata::SamplePicture(t);
    ASSERT_EQ(p.width, t.width) << t.name;
    ASSERT_EQ(p.argb.size(), size_t{t.width} * t.height) << t.name;
  }
  // Every one of the flame's sixteen 64 x 64 cells holds fire in its middle.
  const mkdata::TexturePicture flame = mkdata::SamplePicture(mkdata::LightTextures()[3]);
  for (int cell = 0; cell < 16; ++cell) {
    const int x = (cell % 4) * 64 + 32, y = (cell / 4) * 64 + 32;
    EXPECT_GT(flame.argb[static_cast<size_t>(y) * 256 + x] >> 24, 128u) << cell;
  }
}

}  // namespace
}  // namespace sample_lights_test
