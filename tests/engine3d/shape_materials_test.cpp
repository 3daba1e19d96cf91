// Material and render-state instructions, as streams written by the shape writer, fixed up by
// the shape table and run by the interpreter, with a 3D library that records the render state
// it was given.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine3d/shape_stream_fixture.h"
#include "render/image_map_table.h"
#include "world/campaign_hooks.h"
#include "world/world_hooks.h"

namespace shape_materials_test {
namespace {

// Opcodes of this family.
namespace op = shape_code;

// The recording library, with the lighting calls, shade modes and renderer values recorded too.
class StateLib3D : public RecordingLib3D {
 public:
  struct Lighting {
    ULong c0, c1, c2, sky;
    float start, end;
    bool operator==(const Lighting&) const = default;
  };
  struct Value {
    SLong id, value;
    bool operator==(const Value&) const = default;
  };

  std::vector<Lighting> lightings;
  std::vector<SLong> shadeModes;
  std::vector<Value> values;  // SetGlobalValue and SetGlobal, in order
  SLong alpha = 255;          // the renderer's global alpha now
  int endPolys = 0;

  SLong SetLighting(ULong c0, ULong c1, ULong c2, ULong sky, float start, float end) override {
    lightings.push_back({c0, c1, c2, sky, start, end});
    return 0;
  }
  SLong SetShadeMode(SLong* mode) override {
    shadeModes.push_back(*mode);
    return 0;
  }
  SLong SetGlobalValue(SLong id, SLong value) override {
    values.push_back({id, value});
    if (id == kGlobalAlpha) alpha = value;
    return 0;
  }
  SLong SetGlobal(const SLong* id, SLong* value) override {
    values.push_back({*id, *value});
    if (*id == kGlobalAlpha) std::swap(alpha, *value);
    return 0;
  }
  SLong EndPoly() override {
    ++endPolys;
    return RecordingLib3D::EndPoly();
  }

  void Reset() {
    calls.clear();
    lightings.clear();
    shadeModes.clear();
    values.clear();
    alpha = 255;
    endPolys = 0;
  }

  std::vector<SLong> AlphaValues() const {
    std::vector<SLong> out;
    for (const Value& v : values) {
      if (v.id == kGlobalAlpha) out.push_back(v.value);
    }
    return out;
  }
};

class MaterialsTest : public ShapeStreamTest {
 protected:
  void SetUp() override {
    ShapeStreamTest::SetUp();
    world_hooks::ResetForTests();
    // No image directories: every image number is served the table's fallback map.
    Image_Map_Table.ResetForTests();
    state.Reset();
    r.lib = &state;
    r.lightColours[0] = 0x804020;
    r.lightColours[1] = 0x102030;
    r.lightColours[2] = 0x405060;
    r.skyColour = 0x7090B0;
  }
  void TearDown() override {
    world_hooks::ResetForTests();
    Image_Map_Table.ResetForTests();
    ShapeStreamTest::TearDown();
  }

  // Runs a drawing stream built by `build` (its doretno added).
  template <typename Build>
  void Run(Build build, int animType = 0) {
    ShapeWriter w;
    w.HeaderWord(shape_header::kAnimType, animType);
    StartDrawing(w);
    build(w);
    w.Op(op::doretno);
    // Each run draws a shape of its own number (the file manager keeps the files it read).
    const std::vector<UByte> file = w.Finish();
    ASSERT_FALSE(file.empty()) << w.Error();
    shapeNumber = static_cast<ShapeNum>(shapeNumber % 255 + 1);
    Install({{shapeNumber, file}});
    const ShapeData data = Shape_Table.Get(shapeNumber);
    ASSERT_TRUE(data.Valid()) << _Error.CollectedText();
    drawable.shape = shapeNumber;
    r.drawable = &drawable;
    r.shape = data;
    r.header = data.header;
    Common3d::InterpretShapeCode(r, data.header + DrawStreamOffset(data.header));
  }

  ShapeNum shapeNumber = 0;

  StateLib3D state;
};

TEST_F(MaterialsTest, CreateIPolyBuildsTheMaterialOnlyForANewImage) {
  Run([](ShapeWriter& w) { w.Op(op::docreateipolyno).U16(5); });
  ASSERT_FALSE(r.failed);
  EXPECT_EQ(r.materialImage, 5);
  ASSERT_NE(r.material.maps[0], nullptr);

  // The same image again: the material is not built again (what a build would set stays off).
  r.material.maps[0] = nullptr;
  const ShapeData data = Shape_Table.Get(shapeNumber);
  Common3d::InterpretShapeCode(r, data.header + DrawStreamOffset(data.header));
  EXPECT_EQ(r.material.maps[0], nullptr);
  EXPECT_EQ(r.materialImage, 5);

  // A material of a colour in between: the image is built again.
  r.materialImage = -1;
  Common3d::InterpretShapeCode(r, data.header + DrawStreamOffset(data.header));
  EXPECT_NE(r.material.maps[0], nullptr);
  EXPECT_EQ(r.materialImage, 5);
}

TEST_F(MaterialsTest, AMaterialIsBuiltAgainOnceTheImageMapsWereReleased) {
  // The registers outlive a 3D session; the maps they point to do not.
  Run([](ShapeWriter& w) { w.Op(op::docreateipolyno).U16(5); });
  ASSERT_FALSE(r.failed);
  ASSERT_NE(r.material.maps[0], nullptr);
  // Every map freed, as a new data tree's directories free them.
  Image_Map_Table.ResetForTests();

  // Marked as not built: the same image after the release builds the material again, with the
  // map the table holds now.
  r.material.maps[0] = nullptr;
  const ShapeData data = Shape_Table.Get(shapeNumber);
  Common3d::InterpretShapeCode(r, data.header + DrawStreamOffset(data.header));
  EXPECT_EQ(r.materialImage, 5);
  ASSERT_NE(r.material.maps[0], nullptr);
  EXPECT_EQ(r.material.maps[0], Image_Map_Table.GetImageMap(5));
}

TEST_F(MaterialsTest, AnimatedTextureChoosesTheFrameImageOrAPlainColourFarAway) {
  struct Case {
    std::string name;
    int divisor;
    int animType;
    int lodCounter;
    SLong image;  // materialImage after
    bool plain;   // material a plain colour
  };
  const std::vector<Case> cases = {
      {"near aircraft: image of the frame", 4, 1, 1, 0x20 + 9 / 4, false},
      {"other item far away: image of the frame", 4, 0, 3, 0x20 + 9 / 4, false},
      {"far aircraft: plain colour", 4, 1, 2, -1, true},
      {"divisor 0: material unchanged", 0, 1, 1, 77, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    anim[10] = 9;
    r.lodCounter = static_cast<UByte>(c.lodCounter);
    r.materialImage = 77;
    Run([&](ShapeWriter& w) { w.Op(op::dosetaniipolyno).U8(c.divisor).U16(10).S16(0x20); },
        c.animType);
    ASSERT_FALSE(r.failed);
    EXPECT_EQ(r.materialImage, c.image);
    if (c.plain) {
      // The fallback map's texels are palette entry 0.
      EXPECT_EQ(r.material.colourWord, Material::kPaletteColour | 0);
      EXPECT_EQ(r.material.maps[0], nullptr);
    }
  }
}

TEST_F(MaterialsTest, ColoursFromOperands) {
  anim[10] = 3;
  Run([](ShapeWriter& w) { w.Op(op::dosetcolourno).U16(10).S16(0x0102); });
  const ImageMap* map = Image_Map_Table.GetImageMap(0x0102);
  EXPECT_EQ(r.colour, 3 * 64 * map->width + map->pixels[0]);

  Run([](ShapeWriter& w) { w.Op(op::dosetcolour256no).U16(0x1FF).U8(7).U8(8); });
  EXPECT_EQ(r.colour, 0xFF);
}

TEST_F(MaterialsTest, AlphaAndRendererValues) {
  struct Case {
    std::string name;
    void (*build)(ShapeWriter&);
    SLong savedAlpha;
    std::vector<StateLib3D::Value> values;
    SLong savedAfter;
  };
  const std::vector<Case> cases = {
      {"transparent on",
       [](ShapeWriter& w) { w.Op(op::dotransparentonno).U8(77); },
       -1,
       {{kGlobalAlpha, 77}},
       -1},
      {"transparent off without a saved alpha ends opaque",
       [](ShapeWriter& w) { w.Op(op::dotransparentoffno); },
       -1,
       {{kGlobalAlpha, 0}, {kGlobalAlpha, 255}},
       -1},
      {"transparent off with a saved alpha uses it once",
       [](ShapeWriter& w) { w.Op(op::dotransparentoffno); },
       100,
       {{kGlobalAlpha, 0}, {kGlobalAlpha, 255}, {kGlobalAlpha, 100}},
       -1},
      {"smoked on and off",
       [](ShapeWriter& w) { w.Op(op::dosmokedonno).Op(op::dosmokedoffno); },
       -1,
       {{kGlobalAlpha, 0}, {kGlobalAlpha, 0}},
       -1},
      {"open polygon closed half transparent",
       [](ShapeWriter& w) { w.Op(op::dodrawopoly); },
       -1,
       {{kGlobalAlpha, 127}, {kGlobalAlpha, 255}},
       -1},
      {"luminosity literal 20 is held to 8",
       [](ShapeWriter& w) { w.Op(op::dosetluminosityno).U8(0).U8(20).U8(0); },
       -1,
       {{kGlobalAlpha, 8}},
       -1},
      {"luminosity from an animation byte",
       [](ShapeWriter& w) { w.Op(op::dosetluminosityno).U8(10).U8(20).U8(4); },
       -1,
       {{kGlobalAlpha, 13 / 4}},
       -1},
      {"luminosity divisor 0 leaves the value",
       [](ShapeWriter& w) { w.Op(op::dosetluminosityno).U8(10).U8(20).U8(0); },
       -1,
       {},
       -1},
      {"global value 3",
       [](ShapeWriter& w) { w.Op(op::dosetglobalno).U8(3); },
       -1,
       {{kGlobalSortBias, 96}},
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    anim[10] = 13;
    r.savedAlpha = c.savedAlpha;
    Run(c.build);
    ASSERT_FALSE(r.failed);
    EXPECT_EQ(state.values, c.values);
    EXPECT_EQ(r.savedAlpha, c.savedAfter);
  }
  TearDown();
  SetUp();
  Run([](ShapeWriter& w) { w.Op(op::dodrawopoly); });
  EXPECT_EQ(state.endPolys, 1);
}

TEST_F(MaterialsTest, PushThenPopRestoresTheAlpha) {
  state.alpha = 200;
  anim[10] = 50;
  Run([](ShapeWriter& w) { w.Op(op::dopushalphano).U8(10); });
  EXPECT_EQ(state.alpha, 50);
  EXPECT_EQ(r.alphaDepth, 1);
  Run([](ShapeWriter& w) { w.Op(op::dopopalphano).U8(0); });
  EXPECT_EQ(state.alpha, 200);
  EXPECT_EQ(r.alphaDepth, 0);
}

TEST_F(MaterialsTest, PopOnEmptyChangesNothingAndAPushOnAFullStackOnlySetsTheAlpha) {
  state.alpha = 200;
  Run([](ShapeWriter& w) { w.Op(op::dopopalphano).U8(0); });
  EXPECT_TRUE(state.values.empty());
  EXPECT_EQ(r.alphaDepth, 0);

  // One push more than the stack holds: the alpha of each push is 1, 2, ...
  const int pushes = ShapeRegisters::kAlphaStack + 1;
  for (int i = 0; i < pushes; ++i) anim[20 + i] = static_cast<UByte>(i + 1);
  Run([&](ShapeWriter& w) {
    for (int i = 0; i < pushes; ++i) w.Op(op::dopushalphano).U8(20 + i);
  });
  ASSERT_FALSE(r.failed);
  EXPECT_EQ(state.alpha, pushes);
  EXPECT_EQ(r.alphaDepth, ShapeRegisters::kAlphaStack);

  // The pops give back what the stack kept, the alpha before the first push last.
  state.values.clear();
  Run([&](ShapeWriter& w) {
    for (int i = 0; i < pushes; ++i) w.Op(op::dopopalphano).U8(0);
  });
  std::vector<SLong> expected;
  for (int i = ShapeRegisters::kAlphaStack - 1; i >= 1; --i) expected.push_back(i);
  expected.push_back(200);
  EXPECT_EQ(state.AlphaValues(), expected);
  EXPECT_EQ(r.alphaDepth, 0);
}

TEST_F(MaterialsTest, LightingCallsAndShadeModes) {
  using L = StateLib3D::Lighting;
  const L view{0x804020, 0x102030, 0x405060, 0x7090B0, 0.0f, 1.0f};
  const L white{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x7090B0, 0.0f, 1.0f};
  struct Case {
    int code;
    L lighting;
    SLong mode;
  };
  for (const Case& c : std::vector<Case>{
           {1, view, 6}, {2, view, 7}, {3, view, 0}, {4, white, 1}, {0, view, 5}, {9, view, 5}}) {
    SCOPED_TRACE(c.code);
    TearDown();
    SetUp();
    Run([&](ShapeWriter& w) { w.Op(op::dolshadeonno).U8(c.code); });
    EXPECT_EQ(state.lightings, std::vector<L>{c.lighting});
    EXPECT_EQ(state.shadeModes, std::vector<SLong>{c.mode});
    EXPECT_FALSE(r.lighting);
  }
}

TEST_F(MaterialsTest, TransformLightKeepsTheLightAndSetsTheLightingFlag) {
  using L = StateLib3D::Lighting;
  const L view{0x804020, 0x102030, 0x405060, 0x7090B0, 0.0f, 1.0f};
  Run([](ShapeWriter& w) {
    w.Op(op::dotransformlightno).U8(2);
    w.Op(op::dosetlightcolourno).U8(128).U8(64).U8(255);
    w.Op(op::doresetlightno).U8(0);
  });
  ASSERT_FALSE(r.failed);
  EXPECT_TRUE(r.lighting);
  EXPECT_EQ(r.savedLight[0], 0x804020u);
  EXPECT_EQ(state.shadeModes, std::vector<SLong>{7});
  // The light colours scaled by 128/256, 64/256 and 255/256, then the kept light again.
  const L scaled{0x40101F, 0x08082F, 0x20145F, 0x7090B0, 0.0f, 1.0f};
  EXPECT_EQ(state.lightings, (std::vector<L>{view, scaled, view}));

  // A nested shape only sets the flag.
  TearDown();
  SetUp();
  r.nested = true;
  r.savedLight[0] = 0x111111;
  Run([](ShapeWriter& w) { w.Op(op::dotransformlightno).U8(2); });
  EXPECT_TRUE(r.lighting);
  EXPECT_TRUE(state.lightings.empty());
  EXPECT_TRUE(state.shadeModes.empty());
  EXPECT_EQ(r.savedLight[0], 0x111111u);
}

TEST_F(MaterialsTest, ShadeModeCode3NeedsTheMirrorOptionOrRunsTheEmbeddedInstruction) {
  struct Case {
    int code;
    bool mirror;
    std::vector<SLong> modes;
    std::vector<StateLib3D::Value> values;  // dosmokedonno embedded: alpha 0
  };
  const std::vector<Case> cases = {
      {1, false, {6}, {}},
      {3, true, {0}, {}},
      {3, false, {}, {{kGlobalAlpha, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << (c.mirror ? " mirror on" : " mirror off"));
    TearDown();
    SetUp();
    if (c.mirror) {
      CampaignHooks hooks = GetCampaignHooks();
      hooks.gameSettings = [] {
        GameSettingsWords settings;
        settings.graphicsOptions = 1u << 16;
        return settings;
      };
      SetCampaignHooks(hooks);
    }
    Run([&](ShapeWriter& w) {
      w.Op(op::dosetshademodeno).U8(c.code).U8(0).U8(op::dosmokedonno);
      w.Op(op::dotransparentonno).U8(33);
    });
    ASSERT_FALSE(r.failed);
    EXPECT_EQ(state.shadeModes, c.modes);
    std::vector<StateLib3D::Value> values = c.values;
    values.push_back({kGlobalAlpha, 33});  // the stream goes on after the instruction
    EXPECT_EQ(state.values, values);
  }
}

TEST_F(MaterialsTest, MipMapFlagAndImageFlags) {
  r.mipMap = true;
  Run([](ShapeWriter& w) { w.Op(op::dosetmipmapno).U8(1); });
  EXPECT_TRUE(r.mipMap);
  Run([](ShapeWriter& w) { w.Op(op::dosetmipmapno).U8(0).Op(op::dosetmipmapno).U8(1); });
  EXPECT_FALSE(r.mipMap);

  ImageMap* map = Image_Map_Table.GetImageMap(0x0003);
  const UByte before = map->flags;
  map->flags = 0x1F | 0x40;
  Run([](ShapeWriter& w) { w.Op(op::dosetimageflagsno).U8(0x0D).S16(0x0003); });
  EXPECT_EQ(map->flags, 0x1F | (5 << 5));
  map->flags = before;
}

}  // namespace
}  // namespace shape_materials_test
