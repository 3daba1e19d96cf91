// The adapter object: a described display's enumeration answers, and this machine's own
// display as the OpenGL device describes it.

#include <gtest/gtest.h>

#include <cstring>

#include "gfx_fixture.h"

namespace gfxtest {
namespace {

// Builds a display in memory, hands it to CreateDirect3DForDisplay and checks that the resulting
// object answers from that description. FakeAdapter supplies the modes, caps and formats, and the
// DescribedDisplayTest fixture puts two such adapters behind d3d_, which the plain tests, the
// kChecks table and the device test then query. The last test does without the fixture: it
// describes the machine's own display and compares that with what Direct3DCreate9 reports.
AdapterDescription FakeAdapter(const char* name, DWORD rasterCaps) {
  AdapterDescription a;
  std::strcpy(a.identifier.Description, name);
  std::strcpy(a.identifier.Driver, "fake.dll");
  a.identifier.VendorId = 0x10DE;
  a.desktop = D3DDISPLAYMODE{1280, 1024, 75, D3DFMT_X8R8G8B8};
  // As a driver lists them: a repeat, refresh-only differences, two formats interleaved.
  a.modes = {{640, 480, 60, D3DFMT_X8R8G8B8},  {640, 480, 60, D3DFMT_R5G6B5},
             {800, 600, 60, D3DFMT_X8R8G8B8},  {800, 600, 75, D3DFMT_X8R8G8B8},
             {800, 600, 60, D3DFMT_X8R8G8B8},  {1024, 768, 85, D3DFMT_R5G6B5},
             {1280, 1024, 75, D3DFMT_X8R8G8B8}};
  a.vertexProcessingCaps = D3DVTXPCAPS_DIRECTIONALLIGHTS;
  a.textureCaps = D3DPTEXTURECAPS_MIPMAP;
  a.rasterCaps = rasterCaps;
  a.maxVertexIndex = 0xFFFF;
  // The depth rows of kChecks rely on these two being listed and on D32 and D24S8 being absent.
  a.depthFormats = {D3DFMT_D16, D3DFMT_D24X8};
  // R5G6B5 has modes above but is left out here, which is why it passes the windowed check and
  // fails the full-screen one.
  a.fullScreenFormats = {D3DFMT_X8R8G8B8};
  return a;
}

class DescribedDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DisplayDescription display;
    // The adapters differ in name and raster caps, so an answer taken from the wrong ordinal shows
    // up in the tests.
    display.adapters.push_back(FakeAdapter("First card", D3DPRASTERCAPS_ANISOTROPY));
    display.adapters.push_back(FakeAdapter("Second card", D3DPRASTERCAPS_FOGTABLE));
    d3d_ = CreateDirect3DForDisplay(display);
    // A fatal failure here skips the test body, but TearDown still runs, hence its null check.
    ASSERT_NE(d3d_, nullptr);
  }
  void TearDown() override {
    if (d3d_ != nullptr) {
      // Release returns the references left, so a nonzero count means the test still holds
      // something that keeps the object alive.
      EXPECT_EQ(d3d_->Release(), 0u);
    }
  }
  Direct3D* d3d_ = nullptr;
};

TEST_F(DescribedDisplayTest, AdaptersAndIdentifiersAreTheDescription) {
  ASSERT_EQ(d3d_->GetAdapterCount(), 2u);
  D3DADAPTER_IDENTIFIER9 id{};
  ASSERT_EQ(d3d_->GetAdapterIdentifier(1, 0, &id), D3D_OK);
  EXPECT_STREQ(id.Description, "Second card");
  EXPECT_STREQ(id.Driver, "fake.dll");
  EXPECT_EQ(id.VendorId, 0x10DEu);
  EXPECT_EQ(d3d_->GetAdapterIdentifier(2, 0, &id), D3DERR_INVALIDCALL);
  D3DDISPLAYMODE desktop{};
  ASSERT_EQ(d3d_->GetAdapterDisplayMode(0, &desktop), D3D_OK);
  EXPECT_EQ(desktop.Width, 1280u);
  EXPECT_EQ(desktop.RefreshRate, 75u);
}

TEST_F(DescribedDisplayTest, ModesComePerFormatInTheDriversOrderWithRepeats) {
  // Of the seven modes, five are X8R8G8B8, with 800x600 at 60 Hz counted twice, and two are
  // R5G6B5.
  ASSERT_EQ(d3d_->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 5u);
  ASSERT_EQ(d3d_->GetAdapterModeCount(0, D3DFMT_R5G6B5), 2u);
  // A8R8G8B8 differs from a listed format by its alpha bits alone and still matches nothing. The
  // count has no error code, so a bad ordinal also gives 0.
  EXPECT_EQ(d3d_->GetAdapterModeCount(0, D3DFMT_A8R8G8B8), 0u);
  EXPECT_EQ(d3d_->GetAdapterModeCount(5, D3DFMT_X8R8G8B8), 0u);
  const UINT expected[5][3] = {
      {640, 480, 60}, {800, 600, 60}, {800, 600, 75}, {800, 600, 60}, {1280, 1024, 75}};
  for (UINT i = 0; i < 5; ++i) {
    D3DDISPLAYMODE mode{};
    // The index counts within the format, not the whole list: index 2 is 800x600 at 75 Hz, the
    // fourth entry of a.modes.
    ASSERT_EQ(d3d_->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, expected[i][0]) << i;
    EXPECT_EQ(mode.Height, expected[i][1]) << i;
    EXPECT_EQ(mode.RefreshRate, expected[i][2]) << i;
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
  }
  D3DDISPLAYMODE mode{};
  EXPECT_EQ(d3d_->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 5, &mode), D3DERR_INVALIDCALL);
  ASSERT_EQ(d3d_->EnumAdapterModes(0, D3DFMT_R5G6B5, 1, &mode), D3D_OK);
  EXPECT_EQ(mode.Width, 1024u);
}

TEST_F(DescribedDisplayTest, CapsComeFromTheDescriptionForHalAndRef) {
  D3DCAPS9 caps{};
  ASSERT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
  EXPECT_EQ(caps.RasterCaps, D3DPRASTERCAPS_ANISOTROPY);
  EXPECT_EQ(caps.VertexProcessingCaps, D3DVTXPCAPS_DIRECTIONALLIGHTS);
  EXPECT_EQ(caps.TextureCaps, D3DPTEXTURECAPS_MIPMAP);
  EXPECT_EQ(caps.MaxVertexIndex, 0xFFFFu);
  // FakeAdapter sets no anisotropy limit, so this one has to follow the raster cap: above 1 with
  // D3DPRASTERCAPS_ANISOTROPY, exactly 1 for the second adapter, which lacks it.
  EXPECT_GT(caps.MaxAnisotropy, 1u);
  // The struct still holds adapter 0's answer, so the checks below also show that type, ordinal
  // and caps are overwritten.
  ASSERT_EQ(d3d_->GetDeviceCaps(1, D3DDEVTYPE_REF, &caps), D3D_OK);
  EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_REF);
  EXPECT_EQ(caps.AdapterOrdinal, 1u);
  EXPECT_EQ(caps.RasterCaps, D3DPRASTERCAPS_FOGTABLE);
  EXPECT_EQ(caps.MaxAnisotropy, 1u);
  EXPECT_EQ(d3d_->GetDeviceCaps(2, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);
}

// One row of the table. A plain function pointer is enough because the lambdas capture nothing and
// take the object as their argument.
struct CheckCase {
  const char* name;
  HRESULT (*check)(Direct3D*);
  HRESULT expected;
};

const CheckCase kChecks[] = {
    {"WindowedX8",
     [](Direct3D* d) {
       // The last argument is the windowed flag: 1 in the two windowed rows, 0 in the two
       // full-screen rows.
       return d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, 1);
     },
     D3D_OK},
    {"WindowedR5G6B5",
     [](Direct3D* d) {
       return d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, 1);
     },
     D3D_OK},
    {"FullScreenListed",
     [](Direct3D* d) {
       return d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, 0);
     },
     D3D_OK},
    {"FullScreenNotListed",
     [](Direct3D* d) {
       return d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, 0);
     },
     D3DERR_NOTAVAILABLE},
    {"DepthListed",
     [](Direct3D* d) {
       return d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL,
                                   D3DRTYPE_SURFACE, D3DFMT_D24X8);
     },
     D3D_OK},
    {"DepthNotListed",
     [](Direct3D* d) {
       return d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL,
                                   D3DRTYPE_SURFACE, D3DFMT_D32);
     },
     D3DERR_NOTAVAILABLE},
    {"TextureFormat",
     [](Direct3D* d) {
       return d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE,
                                   D3DFMT_A4R4G4B4);
     },
     D3D_OK},
    {"CompressedTexture",
     [](Direct3D* d) {
       return d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE,
                                   D3DFMT_DXT1);
     },
     D3D_OK},
    {"PalettedTexture",
     [](Direct3D* d) {
       return d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE,
                                   D3DFMT_P8);
     },
     D3DERR_NOTAVAILABLE},
    {"CompressedRenderTarget",
     [](Direct3D* d) {
       // A compressed format is accepted as a plain texture above; asking to render into one is
       // refused.
       return d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET,
                                   D3DRTYPE_TEXTURE, D3DFMT_DXT5);
     },
     D3DERR_NOTAVAILABLE},
    {"DepthMatchListed",
     [](Direct3D* d) {
       return d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8,
                                        D3DFMT_D16);
     },
     D3D_OK},
    {"DepthMatchNotListed",
     [](Direct3D* d) {
       return d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8,
                                        D3DFMT_D24S8);
     },
     D3DERR_NOTAVAILABLE},
};

// Joins the fixture to the parameter, so a case runs against its own freshly created d3d_.
class DescribedChecks : public DescribedDisplayTest,
                        public ::testing::WithParamInterface<CheckCase> {};

TEST_P(DescribedChecks, AnswerAsDescribed) {
  EXPECT_EQ(GetParam().check(d3d_), GetParam().expected);
}

// The row's name becomes the test's suffix, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Checks, DescribedChecks, ::testing::ValuesIn(kChecks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DescribedDisplayTest, DeviceOnADescribedAdapterIsARealHeadlessDevice) {
  auto window = CreateHeadlessWindow(8, 8);
  D3DPRESENT_PARAMETERS p{};
  p.Windowed = 1;
  // The back buffer has to be lockable for the LockRect below. Its size stays 0, which makes
  // CreateDevice take it from the 8x8 window and write it back into p.
  p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  Device* device = nullptr;
  EXPECT_EQ(d3d_->CreateDevice(2, D3DDEVTYPE_HAL, window.get(), 0, &p, &device),
            D3DERR_INVALIDCALL);
  ASSERT_EQ(d3d_->CreateDevice(1, D3DDEVTYPE_HAL, window.get(), 0, &p, &device), D3D_OK);
  EXPECT_EQ(p.BackBufferWidth, 8u) << "a windowed device takes the window's size";
  D3DCAPS9 caps{};
  ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
  // Fog table belongs to the second adapter, so the device kept the caps of ordinal 1, the one it
  // was created on.
  EXPECT_EQ(caps.RasterCaps, D3DPRASTERCAPS_FOGTABLE);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(1, 2, 3), 1.0f, 0), D3D_OK);
  Surface* surface = nullptr;
  ASSERT_EQ(device->GetRenderTarget(0, &surface), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  // The pixel is stored little-endian as B, G, R, X, so the first byte is the blue value 3.
  EXPECT_EQ(static_cast<const uint8_t*>(locked.pBits)[0], 3);
  surface->UnlockRect();
  // GetRenderTarget added a reference; it has to go before the device's own count can reach 0.
  surface->Release();
  EXPECT_EQ(device->Release(), 0u);
}

TEST(ThisDisplay, OneAdapterNamedByTheGlRenderer) {
  const DisplayDescription display = DescribeThisDisplay();
  ASSERT_EQ(display.adapters.size(), 1u);
  const AdapterDescription& a = display.adapters[0];
  EXPECT_STREQ(a.identifier.Driver, "OpenGL");
  EXPECT_GT(std::strlen(a.identifier.Description), 0u);
  EXPECT_FALSE(a.modes.empty());
  EXPECT_FALSE(a.depthFormats.empty());
  // The device draws directional lights and both kinds of fog.
  EXPECT_EQ(a.vertexProcessingCaps & D3DVTXPCAPS_DIRECTIONALLIGHTS, D3DVTXPCAPS_DIRECTIONALLIGHTS);
  const DWORD fogCaps = D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE;
  // Compared with the whole mask, since a nonzero test would pass with one kind of fog missing.
  EXPECT_EQ(a.rasterCaps & fogCaps, fogCaps);
  Direct3D* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DADAPTER_IDENTIFIER9 id{};
  d3d->GetAdapterIdentifier(0, 0, &id);
  // The call's result is not checked, but id starts zeroed, so a failed call would leave an empty
  // name that differs from the one found non-empty above.
  EXPECT_STREQ(id.Description, a.identifier.Description);
  d3d->Release();
  // A caller built against another SDK version gets null instead of an object.
  EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION + 1), nullptr);
}

}  // namespace
}  // namespace gfxtest
