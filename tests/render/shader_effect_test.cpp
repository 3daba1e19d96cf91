// The effect loader's parameter walk over effects made without a device (they reflect and hold
// values, nothing draws): the binders each parameter gets, the gunsight set, decal slots, the
// tweak tables, the coordinate matrix, compile failures, and the plain textures taken for
// formula skins when those are off.

#include "render/shader_effect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/debug_phrases.h"
#include "core/settings_file.h"
#include "core/tlx_values.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "render/effect_skin_calls.h"
#include "render/multi_skin.h"
#include "support/temp_folder.h"

namespace shader_effect_test {
namespace {

// A formula skin as the fakes below see it.
struct FakeSkin {
  // The sub-skin index that the selection callback returns; a test changes it to imitate a skin
  // switching.
  int selected = 0;
  int texture = -1;
  float placement[6] = {0, 0, 0, 0, 0, 0};
  // Counts selection calls, so a test can tell how often a binder asked.
  int selections = 0;
};

// One entry for each successful lookup. The loader and its binders keep pointers to the entries,
// so this must not be cleared or grown past its reserve while they are in use.
std::vector<FakeSkin> g_skins;
// Every name looked up, in order, including those that found no skin. An unchanged size shows that
// the loader did not ask for a skin.
std::vector<std::string> g_skinNames;

// Passes a fake off as the loader's opaque skin type. The pointer is good only for handing back to
// the callbacks in kFakeSkins, which undo the cast with Fake.
OneMultiSkin* AsSkin(FakeSkin* s) {
  return reinterpret_cast<OneMultiSkin*>(s);
}
// Valid only for a pointer that AsSkin made.
FakeSkin* Fake(OneMultiSkin* s) {
  return reinterpret_cast<FakeSkin*>(s);
}

// The callbacks are, in order: find a skin by name, select its sub-skin, give that one's texture,
// give its placement. A name containing "empty" finds nothing; any other name gets a new FakeSkin,
// even when it was asked for before.
const EffectSkinCalls kFakeSkins{[](const std::string& name) -> OneMultiSkin* {
                                   g_skinNames.push_back(name);
                                   if (name.find("empty") != std::string::npos) return nullptr;
                                   // Earlier entries stay put only within the capacity of 64 that
                                   // SetUp reserves; a 65th skin in one test would move them all.
                                   g_skins.emplace_back();
                                   return AsSkin(&g_skins.back());
                                 },
                                 [](OneMultiSkin* s) {
                                   // Counted here and not in the texture or placement callbacks,
                                   // so the number reflects selections alone.
                                   ++Fake(s)->selections;
                                   return Fake(s)->selected;
                                 },
                                 [](OneMultiSkin* s, int) { return Fake(s)->texture; },
                                 [](OneMultiSkin* s, int, float placement[6]) {
                                   std::memcpy(placement, Fake(s)->placement, sizeof(float) * 6);
                                   return true;
                                 }};

// Works without a device. Effects made by Make are owned by effects_ and released in TearDown, by
// which time the ShaderEffect records local to a test body are already gone.
class ShaderEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings folder and the data root are the same place, so Log finds the log file and the
    // loader finds what Write stored.
    SetSettingsFolder(dir_.path());
    platform::os::SetDataRoot(dir_.path());
    platform::ui::Headless().SetEcho(false);
    // The fakes are globals shared by all tests, so what the last test left is dropped before the
    // callbacks are installed.
    g_skins.clear();
    g_skins.reserve(64);  // the fakes hand out pointers into it
    g_skinNames.clear();
    SetEffectSkinCalls(kFakeSkins);
  }
  void TearDown() override {
    // Gives back the one reference that Make kept for each effect.
    for (gfx::Effect* e : effects_) e->Release();
  }

  // Compiles effect text with a null device. The pointer returned is borrowed: effects_ keeps the
  // reference, so callers must not release it. A failed compile is recorded as a test failure, and
  // the result may then be null.
  gfx::Effect* Make(const std::string& text) {
    gfx::Effect* effect = nullptr;
    gfx::Blob* errors = nullptr;
    EXPECT_EQ(gfx::D3DXCreateEffect(nullptr, text.data(), static_cast<gfx::UINT>(text.size()),
                                    nullptr, nullptr, 0, nullptr, &effect, &errors),
              gfx::D3D_OK);
    // Looked at whatever the return code was, so any message from the compiler fails the test and
    // shows its text.
    if (errors != nullptr) {
      ADD_FAILURE() << static_cast<const char*>(errors->GetBufferPointer());
      errors->Release();
    }
    if (effect != nullptr) effects_.push_back(effect);
    return effect;
  }

  // Scans an effect made from the text into `out`.
  gfx::Effect* Scan(ShaderEffect& out, const std::string& text, const char* path = "fx\\a.fx") {
    gfx::Effect* effect = Make(text);
    // The format that comes back is dropped; tests that care about it go through LoadEffect.
    gfx::D3DFORMAT format = gfx::D3DFMT_A8R8G8B8;
    EXPECT_EQ(ScanEffectParameters(out, effect, nullptr, path, &format), gfx::D3D_OK);
    return effect;
  }

  // If the read stores nothing, -99 comes back, a value that no test expects, so a misspelt
  // parameter name shows up as a failure.
  float FloatValue(gfx::Effect* e, const char* name) {
    float f = -99;
    e->GetFloat(e->GetParameterByName(nullptr, name), &f);
    return f;
  }
  // Starts at zero, so a read that stores nothing gives an all-zero matrix.
  gfx::D3DMATRIX MatrixValue(gfx::Effect* e, const char* name) {
    gfx::D3DMATRIX m{};
    e->GetMatrix(e->GetParameterByName(nullptr, name), &m);
    return m;
  }
  // Log phrases are cached, so they are flushed to the file before it is read. The text covers
  // everything logged so far in the test, not only the last step.
  std::string Log() {
    FlushPhraseCache();
    return testsupport::ReadFile(SettingsPath("tlx_out.txt"));
  }
  void Write(const std::string& rel, const std::string& text) { dir_.Write(rel, text); }

  testsupport::TempFolder dir_;
  std::vector<gfx::Effect*> effects_;
};

// Five parameters are declared but only two qualify. A matrix semantic needs a matrix, and a
// gunsight name needs a scalar, so the other three get nothing. Semantics match without regard to
// case.
TEST_F(ShaderEffectTest, SemanticsBindMatricesOnlyAndGunsightNamesScalarsOnly) {
  ShaderEffect fx;
  gfx::Effect* e = Scan(fx, R"(
      float4x4 a : WorldViewProjection;
      float4x4 b : WORLDVIEW;
      float c : worldview;            // a scalar: no binder
      float4x4 uoffset;               // a matrix: not the gunsight
      float4 d : Decal_Texture_Coord_Matrix;  // a vector: the semantic counts for nothing
  )");
  ASSERT_EQ(fx.params.size(), 2u);
  // The two globals get different values in different off-diagonal cells, so swapped or transposed
  // matrices would be noticed. They are set after the scan because binders read them in Apply.
  worldViewProjMat = {};
  worldViewProjMat.m[2][1] = 5;
  worldViewMat = {};
  worldViewMat.m[0][3] = 7;
  for (auto& p : fx.params) p->Apply();
  EXPECT_FLOAT_EQ(MatrixValue(e, "a").m[2][1], 5.0f);
  EXPECT_FLOAT_EQ(MatrixValue(e, "b").m[0][3], 7.0f);
  EXPECT_FALSE(shader_effect::GunSightWanted());
  EXPECT_EQ(fx.hasGunSight, 0);
}

// The four gunsight names match in any mix of upper and lower case and share one binder, which is
// why five floats give a single entry in params. The unrelated x gets none.
TEST_F(ShaderEffectTest, CompleteGunsightDrawsWithThePilotViewsValues) {
  ShaderEffect fx;
  gfx::Effect* e = Scan(fx, "float UOFFSET; float voffset; float uscale; float VScale; float x;");
  EXPECT_TRUE(shader_effect::GunSightWanted());
  EXPECT_EQ(fx.hasGunSight, 1);
  ASSERT_EQ(fx.params.size(), 1u);
  // The arguments are u offset, v offset, u scale, v scale, as the four checks below show.
  shader_effect::SetGunSightValues(1.5f, 0.5f, 2.0f, 3.0f);
  fx.params[0]->Apply();
  EXPECT_FLOAT_EQ(FloatValue(e, "UOFFSET"), 1.5f);
  EXPECT_FLOAT_EQ(FloatValue(e, "voffset"), 0.5f);
  EXPECT_FLOAT_EQ(FloatValue(e, "uscale"), 2.0f);
  EXPECT_FLOAT_EQ(FloatValue(e, "VScale"), 3.0f);
  // A complete set raises no message box, unlike the incomplete one in the next test.
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 0);

  // A second gunsight effect drives its own parameters, not the first one's.
  ShaderEffect second;
  gfx::Effect* e2 = Scan(second, "float uoffset; float voffset; float UScale; float vscale;");
  ASSERT_EQ(second.hasGunSight, 1);
  shader_effect::SetGunSightValues(4, 4, 4, 4);
  // Only the second effect's binder runs, so the first effect must keep the 1.5 it was given
  // earlier.
  second.params.back()->Apply();
  EXPECT_FLOAT_EQ(FloatValue(e2, "uoffset"), 4.0f);
  EXPECT_FLOAT_EQ(FloatValue(e, "UOFFSET"), 1.5f);

  // The reset also withdraws the gunsight request, not just the slider and vector tables.
  ResetTweakTables();
  EXPECT_FALSE(shader_effect::GunSightWanted());
}

// Two of the four names are not enough: the user gets a message box, and the effect is left with
// neither a binder nor the gunsight flag.
TEST_F(ShaderEffectTest, IncompleteGunsightIsReportedAndNotApplied) {
  ShaderEffect fx;
  Scan(fx, "float uoffset; float vscale;");
  EXPECT_EQ(fx.hasGunSight, 0);
  EXPECT_TRUE(fx.params.empty());
  EXPECT_EQ(platform::ui::Headless().LastText(), "Incomplete gunsight shader found and ignored!");
  EXPECT_EQ(platform::ui::Headless().LastTitle(), "");
}

// A decal needs a texture with a skin and a matrix, both with the same decal_index, and either may
// be declared first. Complete slots are appended after the other binders, highest slot first, so 9
// comes before 2 although 2 is declared first.
TEST_F(ShaderEffectTest, DecalsPairTheirTextureAndMatrixAndAppendFromTheTopSlotDown) {
  ShaderEffect fx;
  gfx::Effect* e = Scan(fx, R"(
      texture d2 < string name = "two.ms"; int decal_index = 2; >;
      float4x4 m2 : Decal_Texture_Coord_Matrix < int decal_index = 2; >;
      float4x4 m9 < float placement[6] = {1, 1, 1, 1, 0, 0}; int decal_index = 9; >;
      texture d9 < string name = "nine.ms"; int decal_index = 9; >;
      texture d5 < string name = "five.ms"; int decal_index = 5; >;   // no matrix: left out
      texture d7 < string name = "empty.ms"; int decal_index = 7; >;  // no skin: left out
      float4x4 m7 < int decal_index = 7; float placement[6] = {1, 1, 1, 1, 0, 0}; >;
      texture bad < string name = "x.ms"; int decal_index = 16; >;
  )");
  // Index 16 is one past the last slot, so it raises the message and that texture is not treated
  // as a decal.
  EXPECT_EQ(platform::ui::Headless().LastText(), "decal_index out of range! Must be 0..15");
  // Slot 9 then slot 2; the out-of-range one became a plain skin binder.
  ASSERT_EQ(fx.params.size(), 3u);
  auto* first = dynamic_cast<CDecalParam*>(fx.params[1].get());
  auto* second = dynamic_cast<CDecalParam*>(fx.params[2].get());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // This cast and the next together pin down a plain skin binder and rule out a decal one.
  EXPECT_NE(dynamic_cast<CMSTextureParam*>(fx.params[0].get()), nullptr);
  EXPECT_EQ(dynamic_cast<CDecalParam*>(fx.params[0].get()), nullptr);
  EXPECT_EQ(first->handle, e->GetParameterByName(nullptr, "d9"));
  EXPECT_EQ(first->matrixHandle, e->GetParameterByName(nullptr, "m9"));
  EXPECT_EQ(second->handle, e->GetParameterByName(nullptr, "d2"));
  EXPECT_EQ(second->matrixHandle, e->GetParameterByName(nullptr, "m2"));
  EXPECT_EQ(first->flags, 3);

  // Applying chooses the sub-skin and sets the decal matrix from its placement.
  FakeSkin* skin = Fake(second->skin);
  // Changed after the scan, so the checks below pass only if Apply asks the skin again instead of
  // reusing what it knew at load time.
  skin->selected = 1;
  // By hand: m00 = 1/0.5 = 2 and m11 = 1/0.25 = 4, with offsets -1/(2 * 0.5) = -1 and -1/(4 *
  // 0.25) = -1.
  const float placement[6] = {2, 4, 0.5f, 0.25f, 1, 1};
  std::memcpy(skin->placement, placement, sizeof placement);
  second->Apply();
  EXPECT_EQ(second->selected, 1);
  // One call in total means that Apply selects once and the scan does not select at all.
  EXPECT_EQ(skin->selections, 1);
  const gfx::D3DMATRIX m = MatrixValue(e, "m2");
  EXPECT_FLOAT_EQ(m.m[0][0], 2.0f);
  EXPECT_FLOAT_EQ(m.m[0][2], -1.0f);  // -p4 / (p0 p2)
  EXPECT_FLOAT_EQ(m.m[1][1], 4.0f);
  EXPECT_FLOAT_EQ(m.m[1][2], -1.0f);  // -p5 / (p1 p3)
}

// The two halves of slot 4 come from different effects on purpose. If slots survived from one scan
// to the next, the second effect would pair its matrix with the first one's texture and gain a
// binder.
TEST_F(ShaderEffectTest, DecalSlotsClearedForEachEffect) {
  ShaderEffect a;
  Scan(a, R"(texture d < string name = "a.ms"; int decal_index = 4; >;)");
  ShaderEffect b;
  Scan(b, R"(float4x4 m : Decal_Texture_Coord_Matrix < int decal_index = 4; >;)");
  EXPECT_TRUE(b.params.empty()) << "the first effect's half of slot 4 is gone";
}

TEST_F(ShaderEffectTest, PlacementMakesACoordinateMatrixBinderEvenOffAMatrix) {
  ShaderEffect fx;
  gfx::Effect* e = Scan(fx, R"(
      float4x4 m < float placement[6] = {2, 2, 0.5, 0.5, 1, 1}; >;
      float4x4 low < float placement[6] = {0.25, 2, 0.5, 0.5, 1, 1}; >;
      float4x4 semanticOnly : Decal_Texture_Coord_Matrix;
      float4 v < float placement[6] = {1, 1, 1, 1, 0, 0}; >;
  )");
  // All four get a binder: a placement annotation is enough by itself, even on a vector, and so is
  // the semantic on a matrix.
  ASSERT_EQ(fx.params.size(), 4u);
  auto* vector = dynamic_cast<CNonMSTCMatrixParam*>(fx.params[3].get());
  ASSERT_NE(vector, nullptr);
  EXPECT_EQ(vector->handle, e->GetParameterByName(nullptr, "v"));
  // A placement fills only the first six values, so the seventh stays zero.
  EXPECT_FLOAT_EQ(vector->values[6], 0.0f);
  for (auto& p : fx.params) p->Apply();
  // 1/0.5 = 2, and the offset in the next line is -1/(2 * 0.5) = -1.
  EXPECT_FLOAT_EQ(MatrixValue(e, "m").m[0][0], 2.0f);
  EXPECT_FLOAT_EQ(MatrixValue(e, "m").m[0][2], -1.0f);
  // A first value of 0.5 or less reads the seventh, unfilled value: the identity mapping.
  for (const char* name : {"low", "semanticOnly"}) {
    // "low" starts with 0.25 but has 0.5 as its third value, so using its placement would give 2
    // in m00, not the 1 expected here.
    const gfx::D3DMATRIX id = MatrixValue(e, name);
    EXPECT_FLOAT_EQ(id.m[0][0], 1.0f) << name;
    EXPECT_FLOAT_EQ(id.m[1][1], 1.0f) << name;
    EXPECT_FLOAT_EQ(id.m[0][2], 0.0f) << name;
    EXPECT_FLOAT_EQ(id.m[1][2], 0.0f) << name;
  }
}

// One placement, a coordinate to send through its matrix, and the coordinate that should come out.
struct MatrixCase {
  float p[6];
  float u, v;
  float expectU, expectV;
};

class TexCoordMatrixCases : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(TexCoordMatrixCases, MapsTheCoordinate) {
  const MatrixCase& c = GetParam();
  // The matrix is meant for a column (u, v, 1): scale on the diagonal, offset in the third column.
  const gfx::D3DMATRIX m = TexCoordMatrix(c.p);
  // (u, v, 1) through the rows.
  const float u = m.m[0][0] * c.u + m.m[0][1] * c.v + m.m[0][2];
  const float v = m.m[1][0] * c.u + m.m[1][1] * c.v + m.m[1][2];
  // Compared with a tolerance, because the divisions need not come out exactly in float.
  EXPECT_NEAR(u, c.expectU, 1e-5f);
  EXPECT_NEAR(v, c.expectV, 1e-5f);
  for (int col = 0; col < 4; ++col) {
    // The last two rows stay empty, so only u and v come out of the transform.
    EXPECT_EQ(m.m[2][col], 0.0f);
    EXPECT_EQ(m.m[3][col], 0.0f);
  }
}

// Second case by hand: (1 - 1/2)/0.25 = 2 and (1 - 2/4)/2 = 0.25. The last three cases would
// divide by zero in that formula, so they expect the coordinate back unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, TexCoordMatrixCases,
                         ::testing::Values(
                             // ((u - p4/p0)/p2, (v - p5/p1)/p3)
                             MatrixCase{{1, 1, 0.5f, 0.5f, 0.25f, 0.25f}, 0.5f, 0.75f, 0.5f, 1.0f},
                             MatrixCase{{2, 4, 0.25f, 2, 1, 2}, 1.0f, 1.0f, 2.0f, 0.25f},
                             // A zero among the first four maps the coordinate unchanged.
                             MatrixCase{{0, 1, 1, 1, 3, 3}, 0.3f, 0.6f, 0.3f, 0.6f},
                             MatrixCase{{1, 1, 1, 0, 3, 3}, 0.3f, 0.6f, 0.3f, 0.6f},
                             MatrixCase{{1, 1, 0, 1, 3, 3}, 0.3f, 0.6f, 0.3f, 0.6f}));

// First a file that is not the one named in SHADER2TWEAK, then the one that is. Widgets of the
// first get neither a binder nor a table slot.
TEST_F(ShaderEffectTest, TweakWidgetsOnlyForTheNamedFileAndUpToThirty) {
  TLX_Values.SHADER2TWEAK = "FX\\Other.fx";
  ShaderEffect none;
  Scan(none, R"(float s < string UIWidget = "slider"; > = 2;)", "fx\\a.fx");
  EXPECT_TRUE(none.params.empty());
  EXPECT_EQ(shader_effect::SliderCount(), 0);

  // Differs from the scanned path only in upper and lower case, and must still match.
  TLX_Values.SHADER2TWEAK = "fx\\other.FX";
  ShaderEffect named;
  gfx::Effect* e = Scan(named, R"(
      float s < string UIWidget = "slider"; string UIName = "Shine"; float UIMax = 5; > = 2;
      float4 c < string UIWidget = "color"; string UIName = "Tint"; > = {0.1, 0.2, 0.3, 0.4};
      float4 v < string UIWidget = "vector"; string UIName = "Dir"; > = {9, 9, 9, 9};
      float w < string UIWidget = "knob"; >;
  )",
                        "FX\\Other.fx");
  // Slider, color and vector widgets each get a binder; the unknown "knob" is passed over.
  ASSERT_EQ(named.params.size(), 3u);
  EXPECT_EQ(shader_effect::TweakedEffect(), &named);
  EXPECT_EQ(shader_effect::SliderCount(), 1);
  // Color and vector widgets share one table in order of declaration, so slot 0 is c and slot 1 is
  // v.
  EXPECT_EQ(shader_effect::VectorCount(), 2);
  EXPECT_FLOAT_EQ(*shader_effect::SliderSlot(0), 2.0f) << "starts at the file's value";
  EXPECT_FLOAT_EQ(shader_effect::VectorSlot(0)[2], 0.3f) << "a colour starts at the file's";
  EXPECT_FLOAT_EQ(shader_effect::VectorSlot(1)[0], 0.0f) << "a vector starts at zero";
  // Moving a slider reaches the effect when it is applied.
  *shader_effect::SliderSlot(0) = 4.5f;
  // The slots are live storage: the binder copies what they hold into the effect at Apply, so
  // writing here is enough to change the colour.
  shader_effect::VectorSlot(0)[0] = 0.9f;
  for (auto& p : named.params) p->Apply();
  EXPECT_FLOAT_EQ(FloatValue(e, "s"), 4.5f);
  gfx::D3DXVECTOR4 colour{};
  e->GetVector(e->GetParameterByName(nullptr, "c"), &colour);
  EXPECT_FLOAT_EQ(colour.x, 0.9f);

  // Writes each tweaked value to the log under its UIName, with six decimals. The dump shows the
  // values as moved, 4.5 and 0.9, not those from the file.
  DumpTweakParams();
  const std::string log = Log();
  EXPECT_NE(log.find("Shine : 4.500000\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Tint : 0.900000, 0.200000, 0.300000, 0.400000\n"), std::string::npos);
  EXPECT_NE(log.find("Dir : 0.000000, 0.000000, 0.000000, 0.000000\n"), std::string::npos);

  // Forgets the counts and also the pointer to the tweaked effect, which here is the local
  // `named`.
  ResetTweakTables();
  EXPECT_EQ(shader_effect::SliderCount(), 0);
  EXPECT_EQ(shader_effect::TweakedEffect(), nullptr);
}

// Three files with 12 sliders each ask for 36 slots. The first two take 24, which leaves 6 of the
// 30 for the third.
TEST_F(ShaderEffectTest, EveryFileTweakedUntilThirtySliders) {
  // The star matches any path, so each of the differently named files below is tweaked.
  TLX_Values.SHADER2TWEAK = "*";
  std::string text;
  for (int i = 0; i < 12; ++i) {
    text += "float s" + std::to_string(i) + " < string UIWidget = \"slider\"; >;\n";
  }
  // Held by pointer so that the records keep their addresses while the vector grows; the tweak
  // code remembers the address of an effect, as TweakedEffect shows.
  std::vector<std::unique_ptr<ShaderEffect>> loaded;
  size_t bound = 0;
  for (int file = 0; file < 3; ++file) {
    loaded.push_back(std::make_unique<ShaderEffect>());
    Scan(*loaded.back(), text, ("fx\\f" + std::to_string(file) + ".fx").c_str());
    // Adds up the binders over all files, to show that a widget without a slot gets no binder
    // either.
    bound += loaded.back()->params.size();
  }
  EXPECT_EQ(shader_effect::SliderCount(), shader_effect::kTweakSlots);
  EXPECT_EQ(bound, 30u) << "the 31st widget binds nothing";
  EXPECT_EQ(loaded[2]->params.size(), 6u);
}

// Neither file exists. A failed load is remembered in a flag and logged under the name exactly as
// the effect gives it, with separate wording for cube textures.
TEST_F(ShaderEffectTest, MissingTextureIsLoggedAndRemembered) {
  ShaderEffect fx;
  Scan(fx, R"(
      texture MainTexture < string name = "TextureMap\\Gone.dds"; >;
      textureCUBE sky < string name = "gone_cube.dds"; string type = "cube"; >;
  )");
  EXPECT_TRUE(shader_effect::ShaderTextureFailed());
  const std::string log = Log();
  EXPECT_NE(log.find("Could not load texture TextureMap\\Gone.dds !!!"), std::string::npos) << log;
  EXPECT_NE(log.find("Could not load cube texture gone_cube.dds"), std::string::npos);
}

TEST_F(ShaderEffectTest, CubeWithoutANameSamplesTheEnvironment) {
  ShaderEffect fx;
  Scan(fx, R"(textureCUBE env < string type = "cube"; >;)");
  ASSERT_EQ(fx.params.size(), 1u);
  auto* env = dynamic_cast<CEnvMapParam*>(fx.params[0].get());
  ASSERT_NE(env, nullptr);
  // Compares addresses: the binder points at the global variable itself, not at the texture it
  // held during the scan.
  EXPECT_EQ(env->cube, &g_environmentCubeTexture);
}

TEST_F(ShaderEffectTest, CompileFailureLeavesTheRecordEmptyAndSaysWhy) {
  // The brace is never closed, so the compiler has to reject the text.
  Write("fx/broken.fx", "float4 x = {1, 2;");
  ShaderEffect fx;
  // The record and the format start with leftover values, so the checks below show that a failed
  // load resets them.
  fx.hasGunSight = 1;
  gfx::D3DFORMAT format = gfx::D3DFMT_A8R8G8B8;
  LoadEffect(fx, "fx\\broken.fx", nullptr, &format);
  EXPECT_EQ(fx.effect, nullptr);
  EXPECT_EQ(fx.compiled, nullptr);
  EXPECT_EQ(fx.hasGunSight, 0);
  EXPECT_EQ(format, gfx::D3DFMT_UNKNOWN);
  const std::string caption = platform::ui::Headless().LastTitle();
  // Finding the text at position 0 tests the beginning of the caption only; the error code after
  // it is left open.
  EXPECT_EQ(caption.rfind("Fx Compile Error in file 'fx\\broken.fx', hr = ", 0), 0u) << caption;
  EXPECT_NE(platform::ui::Headless().LastText().find("line 1"), std::string::npos);
  EXPECT_NE(Log().find("I can not create the effect from the file fx\\broken.fx, error message is"),
            std::string::npos);
}

TEST_F(ShaderEffectTest, MissingFileOrAFolderTakesTheCompileErrorPath) {
  // Writing a file beneath it makes fx/folder.fx a directory, so the path exists but cannot be
  // read as an effect.
  Write("fx/folder.fx/inside.txt", "x");
  for (const char* path : {"fx\\missing.fx", "fx\\folder.fx"}) {
    ShaderEffect fx;
    LoadEffect(fx, path, nullptr, nullptr);
    EXPECT_EQ(fx.compiled, nullptr) << path;
    EXPECT_EQ(platform::ui::Headless().LastText(), std::string("cannot open ") + path);
  }
}

// The compiled effect and its binders are kept, but `effect`, the pointer that drawing goes by, is
// set only when a technique validates. Code that draws must therefore test `effect`, not
// `compiled`.
TEST_F(ShaderEffectTest, NoValidTechniqueKeepsTheBindersButNoEffect) {
  Write("fx/plain.fx", R"(
      float4x4 wvp : WorldViewProjection;
      technique T { pass P { VertexShader = """ void main() {} """;
                             PixelShader = """ void main() {} """; } }
  )");
  ShaderEffect fx;
  // Loaded in capitals and with a backslash although written as fx/plain.fx, so the lookup must
  // ignore case and accept either separator.
  LoadEffect(fx, "FX\\PLAIN.FX", nullptr, nullptr);
  EXPECT_EQ(fx.effect, nullptr);
  EXPECT_EQ(fx.technique, nullptr);
  EXPECT_NE(fx.compiled, nullptr);
  EXPECT_EQ(fx.params.size(), 1u);
  BeginEffect(fx);  // draws without the effect: nothing to begin
  EndEffect(fx);
}

TEST_F(ShaderEffectTest, SkinModesChooseBetweenSkinAndPlainTexture) {
  const char* text = R"(texture t < string name = "Codes.ms"; >;)";
  // Exists but cannot be decoded. The failure to load it, found in the log, is the proof that the
  // plain file was chosen.
  Write("Codes.pcx", "not really a picture");

  TLX_Values.MULTI_SKIN_MODE = 1;  // ENABLE: the skin
  ShaderEffect enabled;
  Scan(enabled, text);
  ASSERT_EQ(enabled.params.size(), 1u);
  EXPECT_NE(dynamic_cast<CMSTextureParam*>(enabled.params[0].get()), nullptr);
  // In this mode the skin is looked up even though Codes.pcx exists.
  EXPECT_EQ(g_skinNames, std::vector<std::string>{"Codes.ms"});

  TLX_Values.MULTI_SKIN_MODE = 2;  // FX_FILES_ONLY: the plain texture that exists
  ShaderEffect plain;
  Scan(plain, text);
  // A plain texture needs no binder, and the unchanged name count below shows that no skin was
  // looked up.
  EXPECT_TRUE(plain.params.empty());
  EXPECT_EQ(g_skinNames.size(), 1u);
  EXPECT_NE(Log().find("Could not load texture Codes.pcx !!!"), std::string::npos);

  TLX_Values.MULTI_SKIN_MODE = 0;  // DISABLE, nothing plain: the skin after all, with a note
  ShaderEffect kept;
  // A name with no plain file beside it, unlike Codes.ms, which forces the fallback to the skin.
  Scan(kept, R"(texture t < string name = "Other.ms"; >;)");
  ASSERT_EQ(kept.params.size(), 1u);
  EXPECT_NE(Log().find("The Multiskin file 'Other.ms' was called by a shader (*.fx) and is used "
                       "since no texture of a matching name exists."),
            std::string::npos);
}

// `what` becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. An empty `expected` means that no plain texture is found.
struct PlainCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;
  const char* expected;
};

// Takes the parameter through WithParamInterface because ShaderEffectTest already derives from the
// framework's Test class; TestWithParam would bring in a second copy of it.
class PlainTextureCases : public ShaderEffectTest,
                          public ::testing::WithParamInterface<PlainCase> {};

TEST_P(PlainTextureCases, FirstThatExists) {
  // Paths are relative to the data root, and the contents matter only for the .ms files, since the
  // function is asked just for a name.
  for (const auto& [name, text] : GetParam().files) Write(name, text);
  EXPECT_EQ(PlainTextureForMultiSkin("Skin.ms"), GetParam().expected);
}

// Only the last line that is neither blank nor a comment counts. In last_use_line it names
// Late_Tex.tga,2: the part after the comma is dropped and the existing .bmp is found, although
// first.dds exists too. In last_line_not_use the final line is an array, so the result is empty
// even though a.dds exists.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlainTextureCases,
    ::testing::Values(
        PlainCase{"dds_before_pcx", {{"Skin.pcx", "x"}, {"Skin.dds", "x"}}, "Skin.dds"},
        PlainCase{"x8_last", {{"Skin.x8", "x"}}, "Skin.x8"},
        PlainCase{"last_use_line",
                  {{"MultiSkin/Skin.ms",
                    "use first.dds if unit==1\n  USE Late_Tex.tga,2 if unit==2  # note\n"
                    "# trailing comment\n\n"},
                   {"Late_Tex.bmp", "x"},
                   {"first.dds", "x"}},
                  "Late_Tex.bmp"},
        PlainCase{"use_without_extension",
                  {{"MultiSkin/Skin.ms", "use bare if 1\n"}, {"bare.pcx", "x"}},
                  "bare.pcx"},
        PlainCase{"last_line_not_use",
                  {{"MultiSkin/Skin.ms", "use a.dds if 1\narray x 2\n"}, {"a.dds", "x"}},
                  ""},
        PlainCase{"use_without_if", {{"MultiSkin/Skin.ms", "use a.dds\n"}, {"a.dds", "x"}}, ""},
        PlainCase{"nothing", {}, ""}),
    [](const ::testing::TestParamInfo<PlainCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace shader_effect_test
