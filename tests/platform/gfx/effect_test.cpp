// The effect object: files parsed and reflected (parameters, semantics, annotations, initial
// values, techniques), bad files refused with a reason, techniques validated by compiling them,
// and effect passes drawing on the device: the same pixels as the device's own path, values
// and textures reaching the shader.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "platform/gfx/effect.h"
#include "platform/gfx/effect_file.h"

namespace gfxtest::effects {
namespace {

// A transparent pass-through: position through the matrix, a flat colour out.
const char* const kFlatEffect = R"(
// the matrix the renderer keeps transposed
float4x4 wvp : WORLDVIEWPROJECTION;
float4 colour = {0, 1, 0, 1};
float uoffset < string UIWidget = "slider"; float UIMin = -1; float UIMax = 1; > = 0.25;
texture MainTexture < string name = "TextureMap\\Main.dds"; float placement[6] = {1, 1, 0.5, 0.5, 0, 0};
                      int decal_index = 3; >;
technique Broken {
  pass P0 {
    VertexShader = """ void main() { gl_Position = undeclared_thing; } """;
    PixelShader = """ void main() { o_colour = colour; } """;
  }
}
technique Flat < string note = "second"; > {
  pass P0 {
    VertexShader = """
      void main() { gl_Position = wvp * vec4(a_position.xyz, 1.0); }
    """;
    PixelShader = """ void main() { o_colour = colour; } """;
  }
}
)";

// Creates an effect from text and returns it with one reference, which the caller releases. Any
// error buffer is turned into a test failure carrying its message, so a shader or syntax mistake
// can be read in the log. These checks are not fatal here, so callers assert that the result is
// not null. A null device is enough for tests that look at parameters without drawing.
gfx::Effect* MakeEffect(Device* device, const char* text) {
  Effect* effect = nullptr;
  Blob* errors = nullptr;
  const HRESULT r = D3DXCreateEffect(device, text, static_cast<UINT>(std::strlen(text)), nullptr,
                                     nullptr, 0, nullptr, &effect, &errors);
  if (errors != nullptr) {
    ADD_FAILURE() << static_cast<const char*>(errors->GetBufferPointer());
    errors->Release();
  }
  EXPECT_EQ(r, D3D_OK);
  return effect;
}

TEST(EffectReflection, ParametersSemanticsAnnotationsAndValues) {
  Effect* effect = MakeEffect(nullptr, kFlatEffect);
  ASSERT_NE(effect, nullptr);
  D3DXEFFECT_DESC desc{};
  ASSERT_EQ(effect->GetDesc(&desc), D3D_OK);
  // The four are wvp, colour, uoffset and MainTexture; annotations are not counted among them.
  EXPECT_EQ(desc.Parameters, 4u);
  EXPECT_EQ(desc.Techniques, 2u);

  D3DXPARAMETER_DESC p{};
  ASSERT_EQ(effect->GetParameterDesc(effect->GetParameter(nullptr, 0), &p), D3D_OK);
  EXPECT_STREQ(p.Name, "wvp");
  EXPECT_STREQ(p.Semantic, "WORLDVIEWPROJECTION");
  // A float4x4 declared without a row or column keyword is reported as column-major.
  EXPECT_EQ(p.Class, D3DXPC_MATRIX_COLUMNS);
  EXPECT_EQ(p.Rows, 4u);

  const D3DXHANDLE sight = effect->GetParameterByName(nullptr, "uoffset");
  ASSERT_EQ(effect->GetParameterDesc(sight, &p), D3D_OK);
  EXPECT_EQ(p.Class, D3DXPC_SCALAR);
  // A parameter without a semantic reports null, not an empty string.
  EXPECT_EQ(p.Semantic, nullptr);
  EXPECT_EQ(p.Annotations, 3u);
  float f = 0;
  ASSERT_EQ(effect->GetFloat(sight, &f), D3D_OK);
  EXPECT_FLOAT_EQ(f, 0.25f);
  const char* widget = nullptr;
  // Annotations are numbered in the order they are written, so index 0 is UIWidget.
  ASSERT_EQ(effect->GetString(effect->GetAnnotation(sight, 0), &widget), D3D_OK);
  EXPECT_STREQ(widget, "slider");
  ASSERT_EQ(effect->GetFloat(effect->GetAnnotationByName(sight, "UIMin"), &f), D3D_OK);
  EXPECT_FLOAT_EQ(f, -1.0f);

  const D3DXHANDLE main = effect->GetParameterByName(nullptr, "MainTexture");
  ASSERT_EQ(effect->GetParameterDesc(main, &p), D3D_OK);
  EXPECT_EQ(p.Class, D3DXPC_OBJECT);
  EXPECT_EQ(p.Type, D3DXPT_TEXTURE2D);
  const D3DXHANDLE placement = effect->GetAnnotationByName(main, "placement");
  ASSERT_EQ(effect->GetParameterDesc(placement, &p), D3D_OK);
  EXPECT_EQ(p.Elements, 6u);
  float six[6] = {};
  ASSERT_EQ(effect->GetFloatArray(placement, six, 6), D3D_OK);
  EXPECT_FLOAT_EQ(six[2], 0.5f);
  EXPECT_NE(effect->GetFloatArray(placement, six, 7), D3D_OK) << "more than the array holds";
  int32_t slot = 0;
  ASSERT_EQ(effect->GetInt(effect->GetAnnotationByName(main, "decal_index"), &slot), D3D_OK);
  EXPECT_EQ(slot, 3);

  // Technique annotations and names.
  const D3DXHANDLE flat = effect->GetTechniqueByName("Flat");
  ASSERT_NE(flat, nullptr);
  // Broken is written first and keeps index 0: a technique is listed whether or not its shaders
  // would compile.
  EXPECT_EQ(flat, effect->GetTechnique(1));
  const char* note = nullptr;
  ASSERT_EQ(effect->GetString(effect->GetAnnotation(flat, 0), &note), D3D_OK);
  EXPECT_STREQ(note, "second");

  // Without a GL device nothing validates.
  D3DXHANDLE next = reinterpret_cast<D3DXHANDLE>(1);
  // next starts as a non-null dummy, so the null check below proves that the call wrote to it.
  // S_FALSE is a success code, so SUCCEEDED() would not notice that nothing was found.
  EXPECT_EQ(effect->FindNextValidTechnique(nullptr, &next), S_FALSE);
  EXPECT_EQ(next, nullptr);
  EXPECT_EQ(effect->Release(), 0u);
}

TEST(EffectReflection, ValuesConvertAndRefuseWrongKinds) {
  Effect* effect = MakeEffect(nullptr, "int count = 3; float3 v = {1, 2, 3}; float4x4 m;");
  ASSERT_NE(effect, nullptr);
  const D3DXHANDLE count = effect->GetParameterByName(nullptr, "count");
  const D3DXHANDLE v = effect->GetParameterByName(nullptr, "v");
  const D3DXHANDLE m = effect->GetParameterByName(nullptr, "m");
  // The value is cut, not rounded: 7.9 becomes 7, where rounding would give 8.
  ASSERT_EQ(effect->SetFloat(count, 7.9f), D3D_OK);
  int32_t i = 0;
  ASSERT_EQ(effect->GetInt(count, &i), D3D_OK);
  EXPECT_EQ(i, 7) << "an int parameter keeps whole numbers";
  const D3DXVECTOR4 four{4, 5, 6, 7};
  // Three of the four components are stored. Reading back gives 6 in z and 0 in w, not the 7 that
  // was passed in.
  ASSERT_EQ(effect->SetVector(v, &four), D3D_OK);
  D3DXVECTOR4 back{};
  ASSERT_EQ(effect->GetVector(v, &back), D3D_OK);
  EXPECT_FLOAT_EQ(back.z, 6.0f);
  EXPECT_FLOAT_EQ(back.w, 0.0f) << "a float3 has no fourth component";
  D3DMATRIX matrix = IdentityMatrix();
  // An entry off the diagonal makes the matrix asymmetric. Were it transposed on the way in or
  // out, the 9 would be at m[3][0] and the read of m[0][3] would give 0.
  matrix.m[0][3] = 9;
  EXPECT_NE(effect->SetMatrix(v, &matrix), D3D_OK);
  ASSERT_EQ(effect->SetMatrix(m, &matrix), D3D_OK);
  D3DMATRIX got{};
  ASSERT_EQ(effect->GetMatrix(m, &got), D3D_OK);
  EXPECT_FLOAT_EQ(got.m[0][3], 9.0f);
  // The parameter's kind decides, so even a null texture is refused on a float3.
  EXPECT_NE(effect->SetTexture(v, nullptr), D3D_OK);
  EXPECT_NE(effect->SetFloat(nullptr, 1.0f), D3D_OK);
  EXPECT_EQ(effect->GetParameterByName(nullptr, "absent"), nullptr);
  // Three parameters take indices 0 to 2; one past the end gives null.
  EXPECT_EQ(effect->GetParameter(nullptr, 3), nullptr);
  effect->Release();
}

// A text the parser must refuse. It is a std::string because some cases are put together at run
// time by Repeat and ManyParameters.
struct BadFile {
  const char* what;
  std::string text;
};

class EffectFileRefused : public ::testing::TestWithParam<BadFile> {};

// Runs the text through the parser and then through D3DXCreateEffect, and expects the same message
// from both.
TEST_P(EffectFileRefused, WithAReason) {
  fx::EffectFile file;
  std::string error;
  EXPECT_FALSE(fx::ParseEffectFile(GetParam().text, file, error));
  EXPECT_NE(error.find("line "), std::string::npos) << error;
  // A refused file leaves nothing half-parsed behind. In "float x; float x;" the first declaration
  // is good by itself, yet it must not remain in the list.
  EXPECT_TRUE(file.parameters.empty());
  // The object refuses it the same way, with the reason in the error buffer.
  Effect* effect = nullptr;
  Blob* errors = nullptr;
  EXPECT_EQ(
      D3DXCreateEffect(nullptr, GetParam().text.data(), static_cast<UINT>(GetParam().text.size()),
                       nullptr, nullptr, 0, nullptr, &effect, &errors),
      E_FAIL);
  EXPECT_EQ(effect, nullptr);
  // Fatal, because the next line dereferences the buffer.
  ASSERT_NE(errors, nullptr);
  // The std::string is built from a bare pointer, so the buffer's text has to end in a null
  // character.
  EXPECT_EQ(std::string(static_cast<const char*>(errors->GetBufferPointer())), error);
  errors->Release();
}

// Sixteen times "1," followed by a last "1" makes 17 values, which agrees with placement[17]. The
// count therefore matches the declaration, and the array's length is what gets refused.
std::string Repeat(const std::string& chunk, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += chunk;
  return s;
}

// The names p0, p1, p2 and so on are distinct, so the file is refused for its number of parameters
// and not for a repeated name, which has its own case.
std::string ManyParameters(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "float p" + std::to_string(i) + ";\n";
  return s;
}

// For the overflowing number, 1e39 is above the largest float, about 3.4e38. A new case needs a
// description that stays unique once its punctuation and spaces are replaced below, since it
// becomes the test's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, EffectFileRefused,
    ::testing::Values(
        BadFile{"unknown type", "double x;"}, BadFile{"no semicolon", "float x"},
        BadFile{"too few values", "float4 x = {1, 2};"},
        BadFile{"too many values", "float2 x = {1, 2, 3};"},
        BadFile{"fraction for an int", "int x = 1.5;"},
        BadFile{"overflowing number", "float x = 1e39;"},
        BadFile{"string not closed", "texture t < string name = \"abc; >;"},
        BadFile{"annotation array too long",
                "texture t < float placement[17] = {" + Repeat("1,", 16) + "1}; >;"},
        BadFile{"placement of fewer values than declared",
                "texture t < float placement[6] = {1, 2, 3}; >;"},
        BadFile{"annotations nested", "float x < float y < int z = 1; >; >;"},
        BadFile{"name too long", "float " + std::string(200, 'a') + ";"},
        BadFile{"parameter twice", "float x; float x;"},
        BadFile{"too many parameters", ManyParameters(257)},
        BadFile{"shader not closed",
                "technique T { pass P { VertexShader = \"\"\" void main() {} ; } }"},
        BadFile{"pass with one stage",
                "technique T { pass P { VertexShader = \"\"\" void main() {} \"\"\"; } }"},
        BadFile{"state assignment", "technique T { pass P { ZEnable = true; } }"},
        BadFile{"technique without passes", "technique T { }"},
        BadFile{"unclosed technique", "technique T { pass P {"}),
    [](const ::testing::TestParamInfo<BadFile>& info) {
      std::string name = info.param.what;
      for (char& c : name) {
        // Test names cannot contain spaces, so "unknown type" becomes "unknown_type". The cast
        // matters because isalnum is undefined for negative char values.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(EffectFileBounds, LargeFileRefusedAndCommentsSkipped) {
  fx::EffectFile file;
  std::string error;
  // One byte over the limit. The same file and error objects are then used for a good text, which
  // must parse in spite of the earlier refusal.
  EXPECT_FALSE(fx::ParseEffectFile(std::string(fx::kMaxFileBytes + 1, ' '), file, error));
  ASSERT_TRUE(
      fx::ParseEffectFile("/* a\n block */ float x = -2.5f; // tail\nbool b = true;", file, error))
      << error;
  ASSERT_EQ(file.parameters.size(), 2u);
  EXPECT_FLOAT_EQ(file.parameters[0].value.numbers[0], -2.5f);
  // A bool is kept in the same numbers array as the floats, with true as 1.
  EXPECT_FLOAT_EQ(file.parameters[1].value.numbers[0], 1.0f);
}

// ---- on the device ----

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  // Must start zeroed, because the inner loop adds to it. With row vectors, Multiply(a, b) applies
  // a first and then b.
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    }
  }
  return r;
}

D3DMATRIX Transposed(const D3DMATRIX& a) {
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) r.m[i][j] = a.m[j][i];
  }
  return r;
}

// A left-handed perspective projection as the renderer makes it (z 0..w).
D3DMATRIX Perspective(float fovY, float aspect, float zn, float zf) {
  // Laid out for row vectors: m[2][3] copies the view-space z into w. With zn 1 and zf 100,
  // m[2][2] is 100/99 and m[3][2] is -100/99, so z = 1 gives 0 and z = 100 gives 100 / 100 = 1
  // after the divide.
  D3DMATRIX m{};
  const float ys = 1.0f / std::tan(fovY / 2);
  m.m[0][0] = ys / aspect;
  m.m[1][1] = ys;
  m.m[2][2] = zf / (zf - zn);
  m.m[2][3] = 1.0f;
  m.m[3][2] = -zn * zf / (zf - zn);
  return m;
}

class EffectDraw : public DeviceTest {
 protected:
  // Marks the pixels that are not black, ignoring the alpha byte. This lets a red and a green
  // triangle be compared by the area they cover, provided the target was cleared to black.
  std::vector<bool> Lit(const std::vector<uint32_t>& pixels) {
    std::vector<bool> lit(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) lit[i] = (pixels[i] & 0xFFFFFF) != 0;
    return lit;
  }
};

TEST_F(EffectDraw, BrokenTechniqueSkippedAndWorldViewProjectionLightsTheDevicesPixels) {
  Effect* effect = MakeEffect(device_, kFlatEffect);
  ASSERT_NE(effect, nullptr);
  // Broken uses an undeclared name in its vertex shader. Parsing accepted that; the fault appears
  // when validation compiles it.
  EXPECT_NE(effect->ValidateTechnique(effect->GetTechnique(0)), D3D_OK);
  D3DXHANDLE technique = nullptr;
  // A null start searches from the first technique, so this passes over Broken and stops at Flat.
  // Searching on from Flat then finds nothing.
  ASSERT_EQ(effect->FindNextValidTechnique(nullptr, &technique), D3D_OK);
  EXPECT_EQ(technique, effect->GetTechniqueByName("Flat"));
  D3DXHANDLE after = nullptr;
  EXPECT_EQ(effect->FindNextValidTechnique(technique, &after), S_FALSE);

  // A slanted triangle through a world, view and projection, on the device's own path.
  D3DMATRIX world = IdentityMatrix();
  // Scales x by 0.8, adds 0.3 of y to x and moves the triangle 4 away. Its z values then run from
  // 3.7 to 4.2, well inside the near and far planes of 1 and 100.
  world.m[0][0] = 0.8f;
  world.m[1][0] = 0.3f;
  world.m[3][2] = 4.0f;
  D3DMATRIX view = IdentityMatrix();
  view.m[3][0] = 0.37f;
  const D3DMATRIX projection = Perspective(1.0f, static_cast<float>(kWidth) / kHeight, 1, 100);
  const Vertex3 triangle[3] = {{-1.3f, -1.1f, 0.2f, 0xFFFF0000},
                               {0.2f, 1.4f, -0.3f, 0xFFFF0000},
                               {1.1f, -0.7f, 0.1f, 0xFFFF0000}};
  device_->SetRenderState(D3DRS_LIGHTING, 0);
  // Culling is off so that the triangle's winding has no say in whether it is drawn.
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->SetTransform(D3DTS_WORLD, &world);
  device_->SetTransform(D3DTS_VIEW, &view);
  device_->SetTransform(D3DTS_PROJECTION, &projection);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  ASSERT_EQ(device_->SetFVF(kVertex3Fvf), D3D_OK);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(Vertex3)), D3D_OK);
  // Has to be read before the next clear wipes the target.
  const std::vector<uint32_t> fixed = ReadBack();

  // The same through the effect, its matrix kept transposed as the renderer keeps it.
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  // The product takes a row vector through world, view and projection in that order. The shader
  // multiplies the matrix by a column vector instead, and the transposed product gives it the same
  // position.
  const D3DMATRIX wvp = Transposed(Multiply(Multiply(world, view), projection));
  ASSERT_EQ(effect->SetMatrix(effect->GetParameterByName(nullptr, "wvp"), &wvp), D3D_OK);
  ASSERT_EQ(effect->SetTechnique(technique), D3D_OK);
  UINT passes = 0;
  ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
  EXPECT_EQ(passes, 1u);
  // The draw has to sit between BeginPass and EndPass, themselves inside Begin and End, to use the
  // effect's shaders.
  ASSERT_EQ(effect->BeginPass(0), D3D_OK);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(Vertex3)), D3D_OK);
  ASSERT_EQ(effect->EndPass(), D3D_OK);
  ASSERT_EQ(effect->End(), D3D_OK);
  const std::vector<uint32_t> shaded = ReadBack();

  const std::vector<bool> a = Lit(fixed);
  const std::vector<bool> b = Lit(shaded);
  int count = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    count += a[i] ? 1 : 0;
    EXPECT_EQ(a[i], b[i]) << "pixel " << i % kWidth << ", " << i / kWidth;
    if (b[i]) {
      // Green is the initial value of colour in the file, which this test does not set, so the
      // file's own value must have reached the shader.
      EXPECT_EQ(shaded[i] & 0xFFFFFF, 0x00FF00u);
    }
  }
  // Without this, two black images would agree on every pixel and the test would pass with nothing
  // drawn.
  EXPECT_GT(count, 40) << "the triangle covers a good part of the target";

  // After the pass the device draws with its own program again.
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(Vertex3)), D3D_OK);
  // Whole pixels are compared this time, not just coverage: the device's red must be back, with no
  // trace of the effect's green.
  EXPECT_EQ(ReadBack(), fixed);
  device_->EndScene();
  EXPECT_EQ(effect->Release(), 0u);
}

TEST_F(EffectDraw, TexturesAndValuesReachThePass) {
  const char* text = R"(
    texture picture;
    float4 tint = {1, 1, 1, 1};
    technique T { pass P {
      VertexShader = """ out vec2 uv;
        void main() { gl_Position = vec4(a_position.x, a_position.y, 0.5, 1.0); uv = a_tex0.xy; } """;
      PixelShader = """ in vec2 uv;
        void main() { o_colour = texture(picture, uv) * tint; } """;
    } }
  )";
  Effect* effect = MakeEffect(device_, text);
  ASSERT_NE(effect, nullptr);
  // Left half red, right half blue.
  Texture* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  for (int y = 0; y < 4; ++y) {
    // Rows are stepped by Pitch, which may exceed the 16 bytes that four texels take.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
    for (int x = 0; x < 4; ++x) row[x] = x < 2 ? 0xFFFF0000u : 0xFF0000FFu;
  }
  texture->UnlockRect(0);
  const D3DXHANDLE picture = effect->GetParameterByName(nullptr, "picture");
  ASSERT_EQ(effect->SetTexture(picture, texture), D3D_OK);
  // Release returns 1, the reference SetTexture took. From here on the effect alone keeps the
  // texture alive, so the pointer must not be used after the effect is released.
  EXPECT_EQ(texture->Release(), 1u) << "the effect holds its own reference";
  // All ones, so the first draw shows the texture's colours unchanged.
  const D3DXVECTOR4 half{1, 1, 1, 1};
  ASSERT_EQ(effect->SetVector(effect->GetParameterByName(nullptr, "tint"), &half), D3D_OK);

  // Five floats in the order the FVF below declares: a position, then one pair of texture
  // coordinates.
  struct V {
    float x, y, z;
    float u, v;
  };
  // Positions are already in clip space, because the shader passes x and y through and sets z to
  // 0.5. The two triangles fill the target, with the texture's first row at the top.
  const V quad[6] = {{-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0},  {-1, -1, 0, 0, 1},
                     {1, 1, 0, 1, 0},  {1, -1, 0, 1, 1}, {-1, -1, 0, 0, 1}};
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  ASSERT_EQ(device_->SetFVF(D3DFVF_XYZ | D3DFVF_TEX(1)), D3D_OK);
  D3DXHANDLE technique = nullptr;
  ASSERT_EQ(effect->FindNextValidTechnique(nullptr, &technique), D3D_OK);
  effect->SetTechnique(technique);
  // A null pass count is accepted when the caller has no use for it.
  effect->Begin(nullptr, 0);
  ASSERT_EQ(effect->BeginPass(0), D3D_OK);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(V)), D3D_OK);
  // A value changed inside the pass reaches the next draw.
  const D3DXVECTOR4 greenOnly{0, 1, 0, 1};
  effect->SetVector(effect->GetParameterByName(nullptr, "tint"), &greenOnly);
  // A value set while a pass is open needs this call before the next draw.
  effect->CommitChanges();
  // Taken between the two draws, since the second covers the same pixels.
  const std::vector<uint32_t> first = ReadBack();
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(V)), D3D_OK);
  effect->EndPass();
  effect->End();
  device_->EndScene();
  const std::vector<uint32_t> second = ReadBack();
  // A quarter of the way across, u is about 0.25, the border of texels 0 and 1. Both are red, so
  // filtering cannot mix in blue; the same holds for the two blue texels at three quarters.
  EXPECT_EQ(Rgb(first, kWidth / 4, kHeight / 2), 0xFF0000u);
  EXPECT_EQ(Rgb(first, 3 * kWidth / 4, kHeight / 2), 0x0000FFu);
  // Red (1, 0, 0) times the tint (0, 1, 0) is black, which shows that the changed value was used.
  EXPECT_EQ(Rgb(second, kWidth / 4, kHeight / 2), 0x000000u);
  EXPECT_EQ(effect->Release(), 0u);
}

TEST_F(EffectDraw, PassOutsideBeginAndBeyondTheCountRefused) {
  Effect* effect = MakeEffect(device_, kFlatEffect);
  ASSERT_NE(effect, nullptr);
  EXPECT_NE(effect->BeginPass(0), D3D_OK) << "before Begin";
  effect->SetTechnique(effect->GetTechnique(1));
  ASSERT_EQ(effect->Begin(nullptr, 0), D3D_OK);
  // Flat has a single pass, so index 1 is the first one out of range. End still closes the Begin,
  // with no EndPass after a refused BeginPass.
  EXPECT_NE(effect->BeginPass(1), D3D_OK);
  effect->End();
  effect->SetTechnique(effect->GetTechnique(0));
  effect->Begin(nullptr, 0);
  // The result of Begin is not checked for Broken; what counts is that its pass cannot be entered.
  EXPECT_NE(effect->BeginPass(0), D3D_OK) << "a technique that did not compile";
  effect->End();
  effect->Release();
}

}  // namespace
}  // namespace gfxtest::effects
