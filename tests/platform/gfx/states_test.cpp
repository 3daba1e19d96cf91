// The device's state record: Direct3D 9's defaults, what Get gives back, and state blocks (the
// pixel and vertex split, recording, capture and apply).

#include <gtest/gtest.h>

#include "gfx_fixture.h"

namespace gfxtest {
namespace {

using StatesTest = DeviceTest;

// Pairs a render state with the raw DWORD that Get must return. Float states are therefore listed
// as their bit pattern, as 0x3F800000 is for 1.0f.
struct RenderDefault {
  D3DRENDERSTATETYPE state;
  DWORD value;
};

// Direct3D 9's values for a device made with an automatic depth surface.
const RenderDefault kRenderDefaults[] = {
    {D3DRS_ZENABLE, D3DZB_TRUE},
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_ZWRITEENABLE, 1},
    {D3DRS_ALPHATESTENABLE, 0},
    {D3DRS_SRCBLEND, D3DBLEND_ONE},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO},
    {D3DRS_CULLMODE, D3DCULL_CCW},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
    {D3DRS_ALPHAREF, 0},
    {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
    {D3DRS_ALPHABLENDENABLE, 0},
    {D3DRS_FOGENABLE, 0},
    {D3DRS_SPECULARENABLE, 0},
    {D3DRS_FOGEND, 0x3F800000},  // 1.0f
    {D3DRS_STENCILENABLE, 0},
    {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRS_STENCILMASK, 0xFFFFFFFF},
    {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
    {D3DRS_LIGHTING, 1},
    {D3DRS_AMBIENT, 0},
    {D3DRS_COLORVERTEX, 1},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
    {D3DRS_COLORWRITEENABLE, 0xF},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {D3DRS_POINTSIZE, 0x3F800000},
};

// Reads the state back through the public Get calls and compares it with Direct3D 9's start
// values. A new device and a device after Reset both go through here, so the two must agree. The
// size is passed in because the default viewport covers the whole back buffer. The checks are
// EXPECT, so one wrong state does not hide the ones after it.
void ExpectDefaults(Device* device, UINT width, UINT height) {
  for (const RenderDefault& d : kRenderDefaults) {
    // No entry in the table has this value, so a Get that returns D3D_OK without writing its
    // result still fails the comparison below.
    DWORD value = 0xDEADBEEF;
    EXPECT_EQ(device->GetRenderState(d.state, &value), D3D_OK);
    EXPECT_EQ(value, d.value) << "render state " << d.state;
  }
  for (DWORD stage = 0; stage < kTextureStageCount; ++stage) {
    // The index starts at 99 because stage 0 expects 0, and a start value of 0 would hide a call
    // that wrote nothing. The other four can start at 0, since none of their expected values is 0.
    DWORD colorOp = 0, alphaOp = 0, arg1 = 0, arg2 = 0, index = 99;
    device->GetTextureStageState(stage, D3DTSS_COLOROP, &colorOp);
    device->GetTextureStageState(stage, D3DTSS_ALPHAOP, &alphaOp);
    device->GetTextureStageState(stage, D3DTSS_COLORARG1, &arg1);
    device->GetTextureStageState(stage, D3DTSS_COLORARG2, &arg2);
    device->GetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, &index);
    // Only stage 0 works by default. Stage 1's D3DTOP_DISABLE ends the texture cascade there.
    EXPECT_EQ(colorOp, stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE) << "stage " << stage;
    EXPECT_EQ(alphaOp, stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE) << "stage " << stage;
    EXPECT_EQ(arg1, D3DTA_TEXTURE);
    EXPECT_EQ(arg2, D3DTA_CURRENT);
    // Each stage starts with the coordinate set of its own number: stage 3 reads set 3.
    EXPECT_EQ(index, stage);
    // A non-null marker that is never dereferenced. It shows that GetTexture writes null for an
    // empty stage instead of leaving the pointer alone.
    BaseTexture* texture = reinterpret_cast<BaseTexture*>(1);
    EXPECT_EQ(device->GetTexture(stage, &texture), D3D_OK);
    EXPECT_EQ(texture, nullptr);
  }
  for (DWORD sampler = 0; sampler < kSamplerCount; ++sampler) {
    const std::pair<D3DSAMPLERSTATETYPE, DWORD> expected[] = {
        {D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP},
        {D3DSAMP_MAGFILTER, D3DTEXF_POINT},   {D3DSAMP_MINFILTER, D3DTEXF_POINT},
        {D3DSAMP_MIPFILTER, D3DTEXF_NONE},    {D3DSAMP_MAXANISOTROPY, 1}};
    for (const auto& [type, value] : expected) {
      DWORD got = 0xDEADBEEF;
      EXPECT_EQ(device->GetSamplerState(sampler, type, &got), D3D_OK);
      EXPECT_EQ(got, value) << "sampler " << sampler << " state " << type;
    }
  }
  // The matrix starts as all zeros, which differs from identity, so a call that writes nothing
  // fails the byte comparison.
  D3DMATRIX world{};
  device->GetTransform(D3DTS_WORLD, &world);
  const D3DMATRIX identity = IdentityMatrix();
  EXPECT_EQ(std::memcmp(&world, &identity, sizeof(world)), 0);
  D3DVIEWPORT9 viewport{};
  device->GetViewport(&viewport);
  EXPECT_EQ(viewport.X, 0u);
  EXPECT_EQ(viewport.Width, width);
  EXPECT_EQ(viewport.Height, height);
  EXPECT_EQ(viewport.MaxZ, 1.0f);
  // Starts as enabled, so the 0 expected below has to come from the device.
  BOOL enabled = 1;
  device->GetLightEnable(0, &enabled);
  EXPECT_EQ(enabled, 0);
}

TEST_F(StatesTest, NewDeviceHasDirect3DDefaults) {
  ExpectDefaults(device_, kWidth, kHeight);
}

// Moves at least one value in each group that ExpectDefaults reads, then resets and runs the same
// check as for a new device. A new kind of state in the record needs a change here as well as a
// check there, or Reset could miss it unnoticed.
TEST_F(StatesTest, ResetBringsEveryStateBackToItsDefault) {
  Texture* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  device_->SetTexture(2, texture);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->SetRenderState(D3DRS_LIGHTING, 0);
  device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0x12345678);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
  // Stage 4's default index is 4, so 0 is a real change here; on stage 0 it would be none.
  device_->SetTextureStageState(4, D3DTSS_TEXCOORDINDEX, 0);
  device_->SetSamplerState(9, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  D3DMATRIX m = IdentityMatrix();
  m.m[0][0] = 2.0f;
  device_->SetTransform(D3DTS_WORLD, &m);
  device_->LightEnable(0, 1);
  const D3DVIEWPORT9 small{1, 1, 4, 4, 0.0f, 0.5f};
  device_->SetViewport(&small);
  // The count reaches 0 although stage 2 still binds the texture: a binding does not show in the
  // count the caller sees. Reset then has to drop that binding, and ExpectDefaults looks for null
  // on stage 2.
  EXPECT_EQ(texture->Release(), 0u);
  // Reset takes a non-const pointer, so it gets a copy and the fixture's own parameters stay as
  // they were.
  D3DPRESENT_PARAMETERS p = params_;
  ASSERT_EQ(device_->Reset(&p), D3D_OK);
  ExpectDefaults(device_, kWidth, kHeight);
}

// The default of D3DRS_ZENABLE depends on how the device was made, so this needs a second device
// created without the automatic depth surface.
TEST_F(StatesTest, WithoutAutomaticDepthZIsDisabled) {
  D3DPRESENT_PARAMETERS p = Params(8, 8);
  p.EnableAutoDepthStencil = 0;
  Device* other = nullptr;
  ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_.get(), 0, &p, &other), D3D_OK);
  // D3DZB_FALSE is 0, so the variable starts at another value to prove that it was written.
  DWORD z = 7;
  other->GetRenderState(D3DRS_ZENABLE, &z);
  EXPECT_EQ(z, static_cast<DWORD>(D3DZB_FALSE));
  Surface* depth = reinterpret_cast<Surface*>(1);
  EXPECT_EQ(other->GetDepthStencilSurface(&depth), D3DERR_NOTFOUND);
  EXPECT_EQ(depth, nullptr);
  EXPECT_EQ(other->Release(), 0u);
}

// All the sets come before the first get, so a set that overwrote another group's storage would
// show up as a wrong value below.
TEST_F(StatesTest, GetGivesWhatSetStored) {
  EXPECT_EQ(device_->SetRenderState(D3DRS_ALPHAREF, 0x7F), D3D_OK);
  EXPECT_EQ(device_->SetTextureStageState(3, D3DTSS_COLOROP, D3DTOP_ADD), D3D_OK);
  EXPECT_EQ(device_->SetSamplerState(15, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP), D3D_OK);
  D3DMATRIX m = IdentityMatrix();
  m.m[3][0] = 5.0f;
  EXPECT_EQ(device_->SetTransform(D3DTS_PROJECTION, &m), D3D_OK);
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_POINT;
  light.Range = 42.0f;
  EXPECT_EQ(device_->SetLight(7, &light), D3D_OK);
  // Any non-zero BOOL enables the light, but the record keeps only on or off: the 5 passed here
  // reads back as 1.
  EXPECT_EQ(device_->LightEnable(7, 5), D3D_OK);
  D3DMATERIAL9 material{};
  material.Power = 3.0f;
  EXPECT_EQ(device_->SetMaterial(&material), D3D_OK);

  DWORD value = 0;
  device_->GetRenderState(D3DRS_ALPHAREF, &value);
  EXPECT_EQ(value, 0x7Fu);
  device_->GetTextureStageState(3, D3DTSS_COLOROP, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_ADD));
  device_->GetSamplerState(15, D3DSAMP_ADDRESSU, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_CLAMP));
  D3DMATRIX got{};
  device_->GetTransform(D3DTS_PROJECTION, &got);
  EXPECT_EQ(got.m[3][0], 5.0f);
  D3DLIGHT9 gotLight{};
  device_->GetLight(7, &gotLight);
  EXPECT_EQ(gotLight.Range, 42.0f);
  BOOL enabled = 0;
  device_->GetLightEnable(7, &enabled);
  EXPECT_EQ(enabled, 1);
  D3DMATERIAL9 gotMaterial{};
  device_->GetMaterial(&gotMaterial);
  EXPECT_EQ(gotMaterial.Power, 3.0f);
}

// The counts are used as indexes, and as valid indexes run from 0 to count - 1, each one is the
// first value out of range.
TEST_F(StatesTest, StatesOutsideTheRecordAreRefused) {
  DWORD value = 0;
  EXPECT_EQ(device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(kRenderStateCount), 1),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetTextureStageState(kTextureStageCount, D3DTSS_COLOROP, 1),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->GetSamplerState(kSamplerCount, D3DSAMP_ADDRESSU, &value), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetLight(8, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(99), nullptr),
            D3DERR_INVALIDCALL);
  // Null is a legal texture, since it unbinds a stage, so this refusal can only come from the
  // stage number.
  EXPECT_EQ(device_->SetTexture(kTextureStageCount, nullptr), D3DERR_INVALIDCALL);
  // The right edge is (kWidth - 4) + 8 = kWidth + 4, four pixels past the target, while the left
  // edge and the height still fit.
  const D3DVIEWPORT9 tooWide{kWidth - 4, 0, 8, 4, 0, 1};
  EXPECT_EQ(device_->SetViewport(&tooWide), D3DERR_INVALIDCALL);
}

// The states the block tests move away from the defaults and back.
struct Probe {
  // kCaptured and kChanged fill these by position and all have the same type, so a reordering here
  // would silently move their values to other states.
  DWORD blend, srcBlend, zfunc, cull, colorOp, texCoordIndex, magFilter;
};

// Must read the same states, on the same stage and sampler 0, that SetProbe writes; a field
// handled by only one of them would make the block comparison meaningless.
Probe ReadProbe(Device* device) {
  Probe p{};
  device->GetRenderState(D3DRS_ALPHABLENDENABLE, &p.blend);
  device->GetRenderState(D3DRS_SRCBLEND, &p.srcBlend);
  device->GetRenderState(D3DRS_ZFUNC, &p.zfunc);
  device->GetRenderState(D3DRS_CULLMODE, &p.cull);
  device->GetTextureStageState(0, D3DTSS_COLOROP, &p.colorOp);
  device->GetTextureStageState(0, D3DTSS_TEXCOORDINDEX, &p.texCoordIndex);
  device->GetSamplerState(0, D3DSAMP_MAGFILTER, &p.magFilter);
  return p;
}

void SetProbe(Device* device, const Probe& p) {
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, p.blend);
  device->SetRenderState(D3DRS_SRCBLEND, p.srcBlend);
  device->SetRenderState(D3DRS_ZFUNC, p.zfunc);
  device->SetRenderState(D3DRS_CULLMODE, p.cull);
  device->SetTextureStageState(0, D3DTSS_COLOROP, p.colorOp);
  device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, p.texCoordIndex);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, p.magFilter);
}

// Every field differs from kChanged, so each state read after Apply shows which of the two sets it
// came from. Every field also differs from the device's default, so a block that brought back
// defaults instead of captured values would fail.
const Probe kCaptured{1, D3DBLEND_SRCALPHA, D3DCMP_LESS, D3DCULL_CW, D3DTOP_SELECTARG1,
                      1, D3DTEXF_LINEAR};
const Probe kChanged{0, D3DBLEND_ZERO, D3DCMP_ALWAYS, D3DCULL_NONE, D3DTOP_ADD, 2, D3DTEXF_POINT};

struct BlockCase {
  const char* name;
  D3DSTATEBLOCKTYPE type;
  // Which of the probe's states the block brings back (the rest keep the changed values).
  bool blend, zfunc, cull, colorOp, texCoordIndex, magFilter;
};

// Joins the device fixture with the parameter interface that TEST_P needs, so each case runs on
// the same set-up as the plain tests.
class BlockCases : public DeviceTest, public ::testing::WithParamInterface<BlockCase> {};

// Direct3D 9's split: blend, z and the stage ops and samplers are pixel states; the cull mode
// and the texture-coordinate index are vertex states.
TEST_P(BlockCases, AppliedBlockRestoresItsTypesStates) {
  const BlockCase& c = GetParam();
  // The order matters: CreateStateBlock captures the current values, so they must be in place
  // before it. The change that follows gives Apply something to undo.
  SetProbe(device_, kCaptured);
  StateBlock* block = nullptr;
  ASSERT_EQ(device_->CreateStateBlock(c.type, &block), D3D_OK);
  SetProbe(device_, kChanged);
  ASSERT_EQ(block->Apply(), D3D_OK);
  const Probe p = ReadProbe(device_);
  EXPECT_EQ(p.blend, c.blend ? kCaptured.blend : kChanged.blend);
  EXPECT_EQ(p.srcBlend, c.blend ? kCaptured.srcBlend : kChanged.srcBlend);
  EXPECT_EQ(p.zfunc, c.zfunc ? kCaptured.zfunc : kChanged.zfunc);
  EXPECT_EQ(p.cull, c.cull ? kCaptured.cull : kChanged.cull);
  EXPECT_EQ(p.colorOp, c.colorOp ? kCaptured.colorOp : kChanged.colorOp);
  EXPECT_EQ(p.texCoordIndex, c.texCoordIndex ? kCaptured.texCoordIndex : kChanged.texCoordIndex);
  EXPECT_EQ(p.magFilter, c.magFilter ? kCaptured.magFilter : kChanged.magFilter);
  EXPECT_EQ(block->Release(), 0u);
}

// For Pixel, cull is false, so after Apply the cull mode must still be kChanged's D3DCULL_NONE,
// while blend returns to kCaptured's 1. The lambda turns each case's name into the test name's
// suffix, so the names must be unique and hold only characters that GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    Blocks, BlockCases,
    ::testing::Values(BlockCase{"All", D3DSBT_ALL, true, true, true, true, true, true},
                      BlockCase{"Pixel", D3DSBT_PIXELSTATE, true, true, false, true, false, true},
                      BlockCase{"Vertex", D3DSBT_VERTEXSTATE, false, false, true, false, true,
                                false}),
    [](const auto& info) { return std::string(info.param.name); });

// The probe tests only read the record. This one draws, to show that Apply also reaches the state
// used for rendering.
TEST_F(StatesTest, AppliedAllBlockRestoresBlendDepthAndCullInThePixels) {
  // Colour and alpha both come from the vertex, so the quads need no texture and the expected
  // pixels follow from the vertex colours alone.
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  StateBlock* block = nullptr;
  ASSERT_EQ(device_->CreateStateBlock(D3DSBT_ALL, &block), D3D_OK);
  // Each of these would spoil one result if Apply left it in place: without blending pixel 5 stays
  // at 0x40, with ALWAYS the equal-depth quad adds at pixel 1, and without culling the white
  // triangle appears at pixel 11.
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  ASSERT_EQ(block->Apply(), D3D_OK);

  // Depth is cleared to 1.0, so the first quad at 0.5 passes LESS and becomes the depth that the
  // next two are tested against.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  DrawTQuad(0, 0, 8, 8, D3DCOLOR_XRGB(0x40, 0, 0), 0.5f);
  // Additive blend: a second red quad at the same depth fails LESS; a nearer one adds.
  DrawTQuad(0, 0, 4, 8, D3DCOLOR_XRGB(0x40, 0, 0), 0.5f);
  // 0.25 is less than the stored 0.5, so this quad passes and ONE + ONE blending gives 0x40 + 0x40
  // = 0x80 in red.
  DrawTQuad(4, 0, 8, 8, D3DCOLOR_XRGB(0x40, 0, 0), 0.25f);
  // Counter-clockwise: culled.
  const TVertex ccw[3] = {
      {10, 0, 0.1f, 1, 0xFFFFFFFF}, {10, 8, 0.1f, 1, 0xFFFFFFFF}, {18, 0, 0.1f, 1, 0xFFFFFFFF}};
  // At depth 0.1 over cleared depth the triangle would pass the depth test, and it covers pixel
  // (11, 1), so black there can only come from culling.
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof(TVertex)), D3D_OK);
  const auto pixels = ReadBack();
  EXPECT_EQ(Rgb(pixels, 1, 1), 0x400000u);
  EXPECT_EQ(Rgb(pixels, 5, 1), 0x800000u);
  EXPECT_EQ(Rgb(pixels, 11, 1), 0u);
  block->Release();
}

TEST_F(StatesTest, RecordedBlockHoldsOnlyWhatWasSetAndAppliesNothingWhileRecording) {
  ASSERT_EQ(device_->BeginStateBlock(), D3D_OK);
  // The refused second begin must not end the recording: the sets below still go into the first
  // block.
  EXPECT_EQ(device_->BeginStateBlock(), D3DERR_INVALIDCALL);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device_->SetSamplerState(2, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
  DWORD value = 0;
  device_->GetRenderState(D3DRS_SRCBLEND, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DBLEND_ONE)) << "recorded, not applied";
  StateBlock* block = nullptr;
  ASSERT_EQ(device_->EndStateBlock(&block), D3D_OK);
  ASSERT_NE(block, nullptr);

  // These two are set after the recording ended and differ from the defaults, so their survival
  // shows that Apply writes the recorded states and not a whole record.
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  ASSERT_EQ(block->Apply(), D3D_OK);
  device_->GetRenderState(D3DRS_SRCBLEND, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DBLEND_SRCALPHA));
  device_->GetTextureStageState(1, D3DTSS_COLOROP, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_MODULATE));
  device_->GetSamplerState(2, D3DSAMP_ADDRESSV, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_MIRROR));
  device_->GetRenderState(D3DRS_DESTBLEND, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DBLEND_INVSRCALPHA)) << "not in the block";
  device_->GetRenderState(D3DRS_CULLMODE, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_NONE)) << "not in the block";

  // Capture re-reads the states the block holds, and only those.
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
  // Destination blend is ZERO at the capture and ONE before Apply. Had Capture taken in states
  // that were not recorded, Apply would bring ZERO back and the last check would fail.
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  ASSERT_EQ(block->Capture(), D3D_OK);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  block->Apply();
  device_->GetRenderState(D3DRS_SRCBLEND, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DBLEND_DESTCOLOR));
  device_->GetRenderState(D3DRS_DESTBLEND, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DBLEND_ONE));
  EXPECT_EQ(block->Release(), 0u);
}

// Follows one texture through its holders: the caller, then the block, then the device's stage 0.
// Its GL object must live until the last of them lets go.
TEST_F(StatesTest, BlockHoldsItsTextureAfterTheCallerReleasedIt) {
  Texture* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  device_->BeginStateBlock();
  device_->SetTexture(0, texture);
  StateBlock* block = nullptr;
  ASSERT_EQ(device_->EndStateBlock(&block), D3D_OK);
  // Counted while the caller still holds the texture, so both later comparisons are against a
  // state in which its GL object surely exists.
  const size_t live = LiveGlObjectCount();
  EXPECT_EQ(texture->Release(), 0u);
  EXPECT_EQ(LiveGlObjectCount(), live) << "the block still binds it";
  // Binds the texture to stage 0, which gives it a second holder next to the block. During the
  // recording the SetTexture call had only gone into the block.
  block->Apply();
  BaseTexture* bound = nullptr;
  ASSERT_EQ(device_->GetTexture(0, &bound), D3D_OK);
  EXPECT_EQ(bound, static_cast<BaseTexture*>(texture));
  // GetTexture handed out a reference, which is given back here. The count returns to 0 but the
  // object stays, held by the block and the stage.
  EXPECT_EQ(bound->Release(), 0u);
  // With the block gone, the stage is the last holder. Clearing the stage next is what frees the
  // one GL object.
  block->Release();
  device_->SetTexture(0, nullptr);
  EXPECT_EQ(LiveGlObjectCount(), live - 1) << "the last binding went";
}

}  // namespace
}  // namespace gfxtest
