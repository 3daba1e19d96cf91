// The Renderer on real OpenGL devices: the adapter table from described displays, device
// creation in its modes, the state blocks read back from the device, device loss and reset,
// the thread handover and the release of everything a device made.

#include "render/renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/debug_log.h"
#include "core/error_reporter.h"
#include "core/settings_file.h"
#include "core/tlx_values.h"
#include "platform/gfx/gl_display.h"
#include "platform/ui/message_box.h"
#include "render/render_hooks.h"
#include "render/support/failing_device.h"
#include "support/temp_folder.h"

namespace {

using gfx::D3DFORMAT;

// The display the test factory describes.
gfx::DisplayDescription g_display;
// Reads g_display at the moment it is called, so a test may replace or edit the description after
// SetUp as long as it does so before CreateDirect3D. The argument is ignored.
gfx::Direct3D* DescribedFactory(gfx::UINT) {
  return gfx::CreateDirect3DForDisplay(g_display);
}

// The one vertex processing bit these tests switch. With it a mode record holds 64 and the vertex
// processing word is 0x40; without it they are 32 and 0x80.
constexpr gfx::DWORD kAllCaps = gfx::D3DVTXPCAPS_DIRECTIONALLIGHTS;
// Without this bit an adapter is left out of the table altogether, as the "no texture alpha" case
// shows.
constexpr gfx::DWORD kTextureAlpha = gfx::D3DPTEXTURECAPS_ALPHA;

gfx::D3DDISPLAYMODE Mode(gfx::UINT w, gfx::UINT h, gfx::UINT hz, D3DFORMAT f) {
  return {w, h, hz, f};
}

// Builds an adapter that passes every check of the enumeration, so a case only has to spoil the
// one property it is about. Both vectors are taken by value and moved into the description. The
// default depth list gives a 24-bit depth buffer.
gfx::AdapterDescription Adapter(const char* name, std::vector<gfx::D3DDISPLAYMODE> modes,
                                std::vector<D3DFORMAT> depths = {gfx::D3DFMT_D24X8}) {
  gfx::AdapterDescription a;
  std::snprintf(a.identifier.Description, sizeof a.identifier.Description, "%s", name);
  std::snprintf(a.identifier.Driver, sizeof a.identifier.Driver, "test");
  // The desktop mode differs from the listed modes and from the window size, so a device that took
  // its size from the desktop would fail the size checks.
  a.desktop = Mode(1024, 768, 60, gfx::D3DFMT_X8R8G8B8);
  a.modes = std::move(modes);
  a.vertexProcessingCaps = kAllCaps;
  a.textureCaps = kTextureAlpha;
  a.depthFormats = std::move(depths);
  // Modes in both colour depths are accepted by default; the "16-bit display refused" case narrows
  // this list to show a mode being dropped.
  a.fullScreenFormats = {gfx::D3DFMT_R5G6B5, gfx::D3DFMT_X8R8G8B8};
  return a;
}

// The order matters: mode 0 is 640 x 480 and mode 1 is 320 x 240, and the tests choose modes by
// these indexes. Two entries also make index 2 the first one out of range.
std::vector<gfx::D3DDISPLAYMODE> SmallModes() {
  return {Mode(640, 480, 60, gfx::D3DFMT_X8R8G8B8), Mode(320, 240, 60, gfx::D3DFMT_X8R8G8B8)};
}

// Gives each test a temporary folder for settings and logs, a described display with one adapter
// and a small headless window. Tests share the globals g_display, TLX_Values and the installed
// factory, so SetUp puts these back to known values before each test.
class RendererGlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder and the log session come first, so that whatever a renderer writes later lands in
    // this test's own folder, where TraceLog and dir_.Read look for it.
    SetSettingsFolder(dir_.path());
    DebugLog::StartSession(dir_.path());
    platform::ui::Headless().SetEcho(false);
    // Installed again for every test because some tests replace the factory with one that returns
    // null or wraps the adapter object.
    SetDirect3DFactoryForTests(&DescribedFactory);
    g_display = gfx::DisplayDescription{{Adapter("Test card", SmallModes())}};
    // These two values decide the sizes of the depth surfaces, and one test changes them, so they
    // are set back here.
    TLX_Values.LANDSCAPE_TEXTURE_SIZE = 1024;
    TLX_Values.USE_HIRES_LANDSCAPE_TILES = false;
    // The size is smaller than any mode in SmallModes, which lets a test tell a back buffer sized
    // from the window from one sized from the mode.
    window_ = gfx::CreateHeadlessWindow(64, 48);
  }

  // Returns a renderer with its device made on adapter 0. The checks are EXPECT and not ASSERT
  // because ASSERT needs a function returning void; a failed set-up is therefore reported, but the
  // renderer is still handed back.
  std::unique_ptr<Renderer> Open(bool windowed = true, int mode = 0) {
    auto renderer = std::make_unique<Renderer>();
    EXPECT_EQ(renderer->CreateDirect3D(), 0);
    EXPECT_EQ(renderer->SetDriverAndMode(0, mode, window_.get(), windowed), 0);
    return renderer;
  }

  std::string TraceLog() const { return dir_.Read("debuglog.txt"); }

  // The back buffer's pixel (BGRA word as ARGB).
  static gfx::DWORD Pixel(Renderer& r, int x, int y) {
    // The lock is read-only and must be paired with UnlockRect before the surface is drawn to
    // again. The calling thread has to own the device.
    gfx::D3DLOCKED_RECT locked{};
    EXPECT_EQ(r.BackBuffer()->LockRect(&locked, nullptr, gfx::D3DLOCK_READONLY), gfx::D3D_OK);
    gfx::DWORD value = 0;
    // Rows are Pitch bytes apart, which can be more than width times 4, so the offset uses Pitch:
    // pixel (10, 10) starts at 10 * Pitch + 40. Copying with memcpy avoids reading bytes through a
    // pointer of another type.
    std::memcpy(&value, static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    r.BackBuffer()->UnlockRect();
    return value;
  }

  // One frame: a blue clear and a red pre-transformed quad over (8,8)-(24,24) drawn with the
  // untextured block.
  static void DrawFrame(Renderer& r) {
    // The field order must match the format set by SetFVF below: four floats for the transformed
    // position, then the diffuse colour, 20 bytes in all. The draw call takes this size as its
    // stride.
    struct Vertex {
      float x, y, z, rhw;
      gfx::D3DCOLOR colour;
    };
    const gfx::D3DCOLOR red = gfx::D3DCOLOR_XRGB(255, 0, 0);
    // In strip order, top left, top right, bottom left, bottom right, so the two triangles share
    // the diagonal. Positions are already in pixels, and rhw is 1 because no perspective is
    // wanted.
    const Vertex quad[4] = {
        {8, 8, 0.5f, 1, red}, {24, 8, 0.5f, 1, red}, {8, 24, 0.5f, 1, red}, {24, 24, 0.5f, 1, red}};
    r.ResetRenderer();
    r.BeginScene();
    r.Clear(gfx::D3DCLEAR_TARGET, gfx::D3DCOLOR_XRGB(0, 0, 255));
    // Block 6 selects the diffuse argument for colour, so the quad comes out red with no texture
    // bound. The blocks must have been recorded first: the tests call SetupRenderBlocks before
    // DrawFrame, and after a loss the restart hook does.
    r.GetStateBlock(6)->Apply();
    // Set after the block is applied, so nothing the block holds can undo it. With culling off the
    // winding of the quad does not matter.
    r.Device()->SetRenderState(gfx::D3DRS_CULLMODE, gfx::D3DCULL_NONE);
    r.Device()->SetFVF(gfx::D3DFVF_XYZRHW | gfx::D3DFVF_DIFFUSE);
    EXPECT_EQ(r.Device()->DrawPrimitiveUP(gfx::D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)),
              gfx::D3D_OK);
    r.EndScene();
  }

  // The folder holds debuglog.txt and tlx_out.txt, which the tests search for the traces a
  // renderer leaves.
  testsupport::TempFolder dir_;
  std::unique_ptr<gfx::Window> window_;
};

// --- Enumeration -------------------------------------------------------------------------

struct EnumerationCase {
  // Shown by PrintTo when a case fails, so it should say what is special about the display.
  const char* name;
  std::vector<gfx::AdapterDescription> adapters;
  // Counts only adapters that got a record. With 0 here the test stops before it looks at the
  // fields that describe the first adapter.
  int adapterCount;
  // The value EnumerateAdapters returns: 0 when at least one adapter was recorded, 1 when none
  // was.
  int result;
  std::vector<DisplayModeRecord> modes;  // of the first counted adapter
  std::string firstDescription;
  // The adapter's number in the display, which is not its slot in the table once an earlier
  // adapter has been skipped.
  gfx::UINT firstOrdinal;
};

// GoogleTest finds this overload by argument lookup and prints the case's name; without it a
// failure would show the struct as raw bytes.
void PrintTo(const EnumerationCase& c, std::ostream* os) {
  *os << c.name;
}

// Compares the whole record byte by byte, so a field added later is covered at once. Padding would
// be compared as well, so a field that brings padding into the record could make equal values
// differ.
bool operator==(const DisplayModeRecord& a, const DisplayModeRecord& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The cases are built in a function because several start from the ordinary adapter and change one
// field before it is stored. The six numbers of an expected mode are width, height, refresh rate,
// colour format, the value that depends on directional lights, and the chosen depth format.
std::vector<EnumerationCase> EnumerationCases() {
  using gfx::D3DFMT_R5G6B5;
  using gfx::D3DFMT_X8R8G8B8;
  constexpr D3DFORMAT X8 = D3DFMT_X8R8G8B8;
  constexpr D3DFORMAT R5 = D3DFMT_R5G6B5;
  std::vector<EnumerationCase> cases;

  // Repeats dropped, refresh-only differences kept; 16-bit modes come first.
  cases.push_back({"repeats",
                   {Adapter("A",
                            {Mode(640, 480, 60, X8), Mode(640, 480, 60, X8), Mode(640, 480, 75, X8),
                             Mode(800, 600, 60, R5), Mode(640, 480, 60, X8)},
                            {gfx::D3DFMT_D16, gfx::D3DFMT_D24X8, gfx::D3DFMT_D32})},
                   1,
                   0,
                   {{800, 600, 60, R5, 64, gfx::D3DFMT_D32},
                    {640, 480, 60, X8, 64, gfx::D3DFMT_D32},
                    {640, 480, 75, X8, 64, gfx::D3DFMT_D32}},
                   "A",
                   0});
  // D16 is listed first but D24X8 is expected, so the choice follows a fixed preference and not
  // the adapter's order. Together with the case above, where D32 wins over both, the preference is
  // D32, D24X8, D16.
  cases.push_back({"depth D24X8 before D16",
                   {Adapter("A", {Mode(640, 480, 60, X8)}, {gfx::D3DFMT_D16, gfx::D3DFMT_D24X8})},
                   1,
                   0,
                   {{640, 480, 60, X8, 64, gfx::D3DFMT_D24X8}},
                   "A",
                   0});
  // D16 is the last choice but still enough for the mode to be recorded.
  cases.push_back({"depth D16 alone",
                   {Adapter("A", {Mode(640, 480, 60, X8)}, {gfx::D3DFMT_D16})},
                   1,
                   0,
                   {{640, 480, 60, X8, 64, gfx::D3DFMT_D16}},
                   "A",
                   0});
  // A mode that finds no depth format is dropped. It was the only mode, so the adapter goes too,
  // the count is 0 and the result is 1.
  cases.push_back(
      {"no depth format", {Adapter("A", {Mode(640, 480, 60, X8)}, {})}, 0, 1, {}, "", 0});
  {
    gfx::AdapterDescription noLights = Adapter("A", {Mode(640, 480, 60, X8)});
    // Missing lights do not cost the adapter its record: the mode stays and only its fifth value
    // changes, from 64 to 32.
    noLights.vertexProcessingCaps = 0;
    cases.push_back({"no directional lights",
                     {noLights},
                     1,
                     0,
                     {{640, 480, 60, X8, 32, gfx::D3DFMT_D24X8}},
                     "A",
                     0});
  }
  {
    gfx::AdapterDescription noAlpha = Adapter("A", {Mode(640, 480, 60, X8)});
    // Texture alpha, unlike directional lights, is a requirement, so the whole adapter disappears
    // from the table.
    noAlpha.textureCaps = 0;
    cases.push_back({"no texture alpha", {noAlpha}, 0, 1, {}, "", 0});
  }
  {
    gfx::AdapterDescription only32 = Adapter("A", {Mode(640, 480, 60, X8), Mode(800, 600, 60, R5)});
    // The 16-bit mode is still listed by the adapter but can't be used full screen, so only the
    // 32-bit mode is left. The adapter itself is kept.
    only32.fullScreenFormats = {X8};
    cases.push_back({"16-bit display refused",
                     {only32},
                     1,
                     0,
                     {{640, 480, 60, X8, 64, gfx::D3DFMT_D24X8}},
                     "A",
                     0});
  }
  // An adapter without modes leaves no record; the next takes its slot with its own number.
  cases.push_back({"adapter without modes",
                   {Adapter("Empty", {}), Adapter("Second", {Mode(640, 480, 60, X8)})},
                   1,
                   0,
                   {{640, 480, 60, X8, 64, gfx::D3DFMT_D24X8}},
                   "Second",
                   1});
  {
    std::vector<gfx::AdapterDescription> eleven;
    // Two more adapters than the table takes. Cards 0 to 8 are expected in their own order and
    // cards 9 and 10 are left out, without the result turning into an error.
    for (int i = 0; i < 11; ++i) {
      eleven.push_back(Adapter(("Card " + std::to_string(i)).c_str(), {Mode(640, 480, 60, X8)}));
    }
    cases.push_back({"at most nine adapters",
                     eleven,
                     9,
                     0,
                     {{640, 480, 60, X8, 64, gfx::D3DFMT_D24X8}},
                     "Card 0",
                     0});
  }
  return cases;
}

// Takes SetUp from the fixture and the case from the parameter interface, so each case starts with
// a fresh folder, display and window.
class EnumerationTest : public RendererGlTest,
                        public ::testing::WithParamInterface<EnumerationCase> {};

TEST_P(EnumerationTest, FillsTheAdapterTable) {
  const EnumerationCase& c = GetParam();
  // Must come before CreateDirect3D, which calls the factory and so fixes the display this
  // renderer sees.
  g_display.adapters = c.adapters;
  Renderer renderer;
  // Returns 0 even for displays on which the enumeration finds nothing; the object exists, only
  // the table is empty.
  ASSERT_EQ(renderer.CreateDirect3D(), 0);
  // CreateDirect3D has already filled the table once, as the tests that read AdapterCount straight
  // after it show. This second run must therefore rebuild the table; if it appended, a display
  // with one adapter would count 2.
  EXPECT_EQ(renderer.EnumerateAdapters(), c.result);
  ASSERT_EQ(renderer.AdapterCount(), c.adapterCount);
  if (c.adapterCount == 0) return;
  const AdapterRecord& first = renderer.Adapters()[0];
  EXPECT_EQ(std::string(first.identifier.Description), c.firstDescription);
  EXPECT_EQ(first.ordinal, c.firstOrdinal);
  // Each adapter record carries two devices, hardware first and reference second. The reference
  // device is listed by name but gets no modes, so the modes below are read from device 0.
  EXPECT_EQ(first.deviceCount, 2);
  EXPECT_STREQ(first.devices[0].name, "HAL");
  EXPECT_STREQ(first.devices[1].name, "REF");
  EXPECT_EQ(first.devices[1].modeCount, 0);
  EXPECT_EQ(first.devices[0].usable, 1);
  const DeviceRecord& hal = first.devices[0];
  // ASSERT and not EXPECT, because the loop below indexes the recorded modes by the expected
  // count.
  ASSERT_EQ(hal.modeCount, static_cast<int>(c.modes.size()));
  for (size_t i = 0; i < c.modes.size(); ++i) EXPECT_TRUE(hal.modes[i] == c.modes[i]) << i;
  // Only the case with eleven cards gets here with more than one record. No card is skipped in it,
  // so slot and ordinal agree.
  for (int i = 1; i < c.adapterCount; ++i) {
    EXPECT_EQ(renderer.Adapters()[i].ordinal, static_cast<gfx::UINT>(i));
  }
}

INSTANTIATE_TEST_SUITE_P(Displays, EnumerationTest, ::testing::ValuesIn(EnumerationCases()));

TEST_F(RendererGlTest, AFormatWithoutDepthIsTraced) {
  // The empty last argument replaces the default depth list, so the adapter's only mode finds no
  // depth format.
  g_display.adapters = {Adapter("A", {Mode(640, 480, 60, gfx::D3DFMT_X8R8G8B8)}, {})};
  Renderer renderer;
  ASSERT_EQ(renderer.CreateDirect3D(), 0);
  // EnumerateAdapters is not called here, so the trace must come from the enumeration inside
  // CreateDirect3D.
  EXPECT_NE(TraceLog().find("Device does not support a 16 or 32-bit Z-Buffer! in RenderD3D9"),
            std::string::npos);
}

TEST_F(RendererGlTest, NoAdapterObjectShowsTheBoxAndEnumeratesNothing) {
  // The lambda captures nothing and so converts to the plain function pointer the hook takes. The
  // return type is spelled out because a bare nullptr would give it another type.
  SetDirect3DFactoryForTests([](gfx::UINT) -> gfx::Direct3D* { return nullptr; });
  Renderer renderer;
  // A missing adapter object is an error return, not a crash: the renderer stays usable for
  // queries and reports no adapters. The headless message box records its text and title, so no
  // one has to close it.
  EXPECT_EQ(renderer.CreateDirect3D(), 1);
  EXPECT_EQ(renderer.AdapterCount(), 0);
  EXPECT_EQ(platform::ui::Headless().LastText(), "Are you sure you have DirectX9 c (!) installed?");
  EXPECT_EQ(platform::ui::Headless().LastTitle(), "Direct3DCreate9 Failure!");
  EXPECT_NE(TraceLog().find("Direct3DCreate9 Failure! in RenderD3D9"), std::string::npos);
}

// --- Device creation ---------------------------------------------------------------------

TEST_F(RendererGlTest, WindowedTakesTheWindowSizeAndNoRefreshRate) {
  // Mode 0 is 640 x 480 at 60 Hz, yet none of those numbers may appear below: the size comes from
  // the 64 x 48 window, and Direct3D 9 requires a refresh rate of 0 for windowed devices.
  auto r = Open(true, 0);
  const gfx::D3DPRESENT_PARAMETERS& pp = r->PresentParameters();
  EXPECT_EQ(pp.BackBufferWidth, 64u);
  EXPECT_EQ(pp.BackBufferHeight, 48u);
  EXPECT_EQ(pp.FullScreen_RefreshRateInHz, 0u);
  EXPECT_EQ(pp.Windowed, 1);
  EXPECT_EQ(pp.AutoDepthStencilFormat, gfx::D3DFMT_D24X8);
  EXPECT_EQ(r->ViewportWidth(), 64u);
  // 64 / 48 is about 1.333, which 640 x 480 would give as well; it is the width check that tells
  // the window from the mode.
  EXPECT_FLOAT_EQ(r->AspectRatio(), 64.0f / 48.0f);
  EXPECT_EQ(r->DepthBits(), 24);
  // The parameters only say what was asked for. The surface and the viewport are read back from
  // the device to show that it was really made at that size.
  gfx::D3DSURFACE_DESC desc{};
  ASSERT_EQ(r->BackBuffer()->GetDesc(&desc), gfx::D3D_OK);
  EXPECT_EQ(desc.Width, 64u);
  EXPECT_EQ(desc.Height, 48u);
  gfx::D3DVIEWPORT9 viewport{};
  r->Device()->GetViewport(&viewport);
  EXPECT_EQ(viewport.Width, 64u);
  EXPECT_EQ(viewport.Height, 48u);
  // With false the device itself goes too; with true, as the device loss tests use it, the device
  // is kept for a reset.
  r->ReleaseDevice(false);
}

TEST_F(RendererGlTest, FullScreenTakesTheModesSizeAndRate) {
  // Mode 1 and not mode 0, so that a renderer ignoring the mode index would show up as 640 x 480.
  auto r = Open(false, 1);
  const gfx::D3DPRESENT_PARAMETERS& pp = r->PresentParameters();
  EXPECT_EQ(pp.BackBufferWidth, 320u);
  EXPECT_EQ(pp.BackBufferHeight, 240u);
  EXPECT_EQ(pp.FullScreen_RefreshRateInHz, 60u);
  EXPECT_EQ(pp.Windowed, 0);
  EXPECT_EQ(r->CurrentMode().width, 320u);
  r->ReleaseDevice(false);
}

TEST_F(RendererGlTest, VertexProcessingWordFollowsDirectionalLights) {
  for (bool lights : {true, false}) {
    // Changed before Open, because each Open makes a new renderer that asks the factory for the
    // display again. The word is a global, so the second pass must overwrite what the first one
    // left.
    g_display.adapters[0].vertexProcessingCaps = lights ? kAllCaps : 0;
    auto r = Open();
    EXPECT_EQ(g_vertexProcessing.load(), lights ? 0x40u : 0x80u);
    r->ReleaseDevice(false);
  }
}

TEST_F(RendererGlTest, DepthSurfacesFollowTheLandscapeTextureSize) {
  struct Case {
    SLong size;
    bool hires;
    // Width of surface 0. In these cases it is the texture size divided by 64, halved with high
    // resolution tiles: 1024 / 64 = 16, then 8 with the tiles on, and 2048 / 64 = 32.
    gfx::UINT first;
  } cases[] = {{1024, false, 16}, {1024, true, 8}, {2048, false, 32}};
  for (const Case& c : cases) {
    // Both values are read while the device is created, so they must be in place before Open;
    // changing them later would not resize the surfaces of this renderer.
    TLX_Values.LANDSCAPE_TEXTURE_SIZE = c.size;
    TLX_Values.USE_HIRES_LANDSCAPE_TILES = c.hires;
    auto r = Open();
    for (int i = 0; i < Renderer::kDepthSurfaceCount; ++i) {
      gfx::D3DSURFACE_DESC desc{};
      ASSERT_NE(r->RenderTargetDepthSurface(i), nullptr);
      r->RenderTargetDepthSurface(i)->GetDesc(&desc);
      // The surfaces are square and each is twice as wide as the one before. With a first width of
      // 16, surfaces 0, 1 and 2 are 16, 32 and 64 wide.
      EXPECT_EQ(desc.Width, c.first << i) << c.size << " " << i;
      EXPECT_EQ(desc.Height, c.first << i);
      // These surfaces are D16 even though the back buffer's own depth format is D24X8 here.
      EXPECT_EQ(desc.Format, gfx::D3DFMT_D16);
    }
    r->ReleaseDevice(false);
  }
}

TEST_F(RendererGlTest, TheDeviceStartsWithTheFixedStatesLightAndMaterial) {
  auto r = Open();
  gfx::Device* d = r->Device();
  const struct {
    gfx::D3DRENDERSTATETYPE state;
    gfx::DWORD value;
  } states[] = {{gfx::D3DRS_TEXTUREFACTOR, 0},
                {gfx::D3DRS_NORMALIZENORMALS, 1},
                {gfx::D3DRS_LOCALVIEWER, 0},
                {gfx::D3DRS_CLIPPING, 0},
                {gfx::D3DRS_DITHERENABLE, 1},
                {gfx::D3DRS_FOGTABLEMODE, gfx::D3DFOG_NONE},
                {gfx::D3DRS_CULLMODE, gfx::D3DCULL_CCW},
                {gfx::D3DRS_FOGENABLE, 0},
                {gfx::D3DRS_SPECULARENABLE, 0},
                {gfx::D3DRS_AMBIENT, 0xFF7F7F7Fu}};
  for (const auto& s : states) {
    // Filled with a value no state in the table expects, so a getter that leaves it untouched
    // fails the comparison.
    gfx::DWORD value = 0xDEAD;
    d->GetRenderState(s.state, &value);
    EXPECT_EQ(value, s.value) << s.state;
  }
  gfx::D3DLIGHT9 light{};
  d->GetLight(0, &light);
  EXPECT_EQ(light.Type, gfx::D3DLIGHT_DIRECTIONAL);
  // The direction has length 1 with equal parts on each axis, about 0.577 in size. One component
  // of each light vector is sampled, not the whole light.
  EXPECT_FLOAT_EQ(light.Direction.x, -1.0f / std::sqrt(3.0f));
  EXPECT_FLOAT_EQ(light.Position.y, 100.0f);
  EXPECT_FLOAT_EQ(light.Diffuse.g, 0.5f);
  EXPECT_FLOAT_EQ(light.Specular.b, 1.0f);
  for (gfx::DWORD i = 0; i < 8; ++i) {
    // Starts as -1, which counts as on, so a call that writes nothing is noticed for lights 1 to
    // 7. Only light 0 may be enabled.
    gfx::BOOL on = -1;
    d->GetLightEnable(i, &on);
    EXPECT_EQ(on != 0, i == 0) << i;
  }
  gfx::D3DMATERIAL9 material{};
  d->GetMaterial(&material);
  EXPECT_EQ(std::memcmp(&material, &kDefaultMaterial, sizeof material), 0);
  // The three vertex layouts: 5, 6 and 4 elements before the end marker.
  const gfx::UINT elements[kDeclarationCount] = {6, 7, 5};
  for (int i = 0; i < kDeclarationCount; ++i) {
    // The declarations are globals filled by device creation, not members of the renderer, so each
    // is checked before it is used.
    ASSERT_NE(g_vertexDeclarations[i], nullptr);
    gfx::D3DVERTEXELEMENT9 list[16];
    gfx::UINT count = 0;
    // The count it returns includes the end marker, hence 6, 7 and 5 for layouts of 5, 6 and 4
    // elements.
    g_vertexDeclarations[i]->GetDeclaration(list, &count);
    EXPECT_EQ(count, elements[i]) << i;
  }
  r->ReleaseDevice(false);
}

// An adapter object that refuses compressed textures, or whose devices fail one creation call
// half-way (FailingDevice).
const char* g_failCall = "";
// Passed to FailingDevice along with g_failCall each time a device is created. The
// CheckDeviceFormat failure is decided in FailingDirect3D and does not look at this number.
int g_failAt = 0;
// The adapter and device type of the last device creation.
gfx::UINT g_createdAdapter = 0;
// Both records are written by FailingDirect3D::CreateDevice, so they only change in tests that
// install that class through the factory.
gfx::D3DDEVTYPE g_createdType = gfx::D3DDEVTYPE_HAL;

// Wraps a real adapter object and passes calls through, with two exceptions: CheckDeviceFormat can
// refuse DXT1, and CreateDevice records its arguments and wraps the device it gets. Tests reach it
// only through the factory, so the renderer handles it like any other adapter object.
class FailingDirect3D : public gfx::Direct3D {
 public:
  // Takes over the caller's reference to the inner object and gives it back when its own count
  // falls to 0.
  explicit FailingDirect3D(gfx::Direct3D* inner) : inner_(inner) {}
  gfx::DWORD AddRef() override { return ++refs_; }
  gfx::DWORD Release() override {
    // The count is kept in a local because refs_ no longer exists once the object has deleted
    // itself, while the caller still expects the remaining count.
    const gfx::DWORD left = --refs_;
    if (left == 0) {
      inner_->Release();
      delete this;
    }
    return left;
  }
  gfx::UINT GetAdapterCount() override { return inner_->GetAdapterCount(); }
  gfx::HRESULT GetAdapterIdentifier(gfx::UINT a, gfx::DWORD f,
                                    gfx::D3DADAPTER_IDENTIFIER9* id) override {
    return inner_->GetAdapterIdentifier(a, f, id);
  }
  gfx::HRESULT GetAdapterDisplayMode(gfx::UINT a, gfx::D3DDISPLAYMODE* m) override {
    return inner_->GetAdapterDisplayMode(a, m);
  }
  gfx::UINT GetAdapterModeCount(gfx::UINT a, D3DFORMAT f) override {
    return inner_->GetAdapterModeCount(a, f);
  }
  gfx::HRESULT EnumAdapterModes(gfx::UINT a, D3DFORMAT f, gfx::UINT i,
                                gfx::D3DDISPLAYMODE* m) override {
    return inner_->EnumAdapterModes(a, f, i, m);
  }
  gfx::HRESULT GetDeviceCaps(gfx::UINT a, gfx::D3DDEVTYPE t, gfx::D3DCAPS9* c) override {
    return inner_->GetDeviceCaps(a, t, c);
  }
  gfx::HRESULT CheckDeviceType(gfx::UINT a, gfx::D3DDEVTYPE t, D3DFORMAT d, D3DFORMAT b,
                               gfx::BOOL w) override {
    return inner_->CheckDeviceType(a, t, d, b, w);
  }
  gfx::HRESULT CheckDeviceFormat(gfx::UINT a, gfx::D3DDEVTYPE t, D3DFORMAT af, gfx::DWORD u,
                                 gfx::D3DRESOURCETYPE r, D3DFORMAT f) override {
    // The compressed-texture probe of device creation.
    if (std::string(g_failCall) == "CheckDeviceFormat" && f == gfx::D3DFMT_DXT1) {
      // The same error the test looks for in the log in its other cases. Other formats still go to
      // the inner object, so this failure touches the compressed-texture probe alone.
      return gfx::D3DERR_OUTOFVIDEOMEMORY;
    }
    return inner_->CheckDeviceFormat(a, t, af, u, r, f);
  }
  gfx::HRESULT CheckDepthStencilMatch(gfx::UINT a, gfx::D3DDEVTYPE t, D3DFORMAT af, D3DFORMAT rf,
                                      D3DFORMAT df) override {
    return inner_->CheckDepthStencilMatch(a, t, af, rf, df);
  }
  gfx::HRESULT CreateDevice(gfx::UINT a, gfx::D3DDEVTYPE t, gfx::Window* w, gfx::DWORD f,
                            gfx::D3DPRESENT_PARAMETERS* p, gfx::Device** d) override {
    // Recorded before the real call, so the values are there even when the creation fails.
    g_createdAdapter = a;
    g_createdType = t;
    gfx::Device* real = nullptr;
    // A failed creation leaves real null, and the caller then gets null and not a wrapper around
    // nothing. The result code is passed on unchanged.
    const gfx::HRESULT result = inner_->CreateDevice(a, t, w, f, p, &real);
    *d = real != nullptr ? new testsupport::FailingDevice(real, g_failCall, g_failAt) : nullptr;
    return result;
  }

 private:
  gfx::Direct3D* inner_;
  // Starts at 1 for whoever created the object, as COM objects do, so a single Release ends it.
  gfx::DWORD refs_ = 1;
};

// Breaks device creation at four different points. Each time the call must fail, stop at that
// step, undo what was already made, set the fatal flag and trace the error.
TEST_F(RendererGlTest, AFailedCreationStopsReleasesEverythingAndSaysSo) {
  SetDirect3DFactoryForTests([](gfx::UINT) -> gfx::Direct3D* {
    return new FailingDirect3D(gfx::CreateDirect3DForDisplay(g_display));
  });
  struct Case {
    const char* call;
    int at;
    // The leading line break ties the number to the start of a line, so that looking for step 2
    // can't match the end of a larger number.
    const char* lastStep;  // the last progress trace written
    // Must be missing from the log, which shows that creation stopped at the failure and did not
    // run on with a half-made device.
    const char* firstSkipped;
  } cases[] = {{"CreateTexture", 1, "\n2 in RenderD3D9", "\n3 in RenderD3D9"},
               {"CheckDeviceFormat", 1, "\n2 in RenderD3D9", "\n3 in RenderD3D9"},
               {"CreateDepthStencilSurface", 4, "\n3 in RenderD3D9", "\n4 in RenderD3D9"},
               {"CreateVertexDeclaration", 2, "\n5 in RenderD3D9", "\n6 in RenderD3D9"}};
  // Taken before any renderer exists in this test. The comparison is against this number and not
  // 0, because other objects may be alive already.
  const size_t before = gfx::LiveGlObjectCount();
  for (const Case& c : cases) {
    // The flag is global and the log is shared, so both start afresh for each case. Otherwise the
    // fatal flag and the step 2 trace of the first case could satisfy the checks of the second.
    _Error.ResetForTests();
    DebugLog::StartSession(dir_.path());
    // Set before the renderer asks for its device, since CreateDevice reads both globals at that
    // moment.
    g_failCall = c.call;
    g_failAt = c.at;
    {
      Renderer renderer;
      ASSERT_EQ(renderer.CreateDirect3D(), 0);
      EXPECT_NE(renderer.SetDriverAndMode(0, 0, window_.get(), true), 0) << c.call;
      // These checks run while the renderer is still alive, so the failed call has to clean up
      // itself and can't leave it to the destructor. The global vertex declarations must be
      // cleared too, or they would point at released objects.
      EXPECT_EQ(renderer.Device(), nullptr);
      EXPECT_EQ(renderer.BackBuffer(), nullptr);
      EXPECT_EQ(renderer.DepthSurface(), nullptr);
      for (int i = 0; i < Renderer::kDepthSurfaceCount; ++i) {
        EXPECT_EQ(renderer.RenderTargetDepthSurface(i), nullptr);
      }
      for (gfx::VertexDeclaration* declaration : g_vertexDeclarations) {
        EXPECT_EQ(declaration, nullptr);
      }
      EXPECT_EQ(gfx::LiveGlObjectCount(), before) << c.call;
      EXPECT_TRUE(_Error.FatalFlag());
      const std::string log = TraceLog();
      EXPECT_NE(log.find("D3DERR_OUTOFVIDEOMEMORY in RenderD3D9"), std::string::npos) << log;
      EXPECT_NE(log.find(c.lastStep), std::string::npos) << c.call << "\n" << log;
      EXPECT_EQ(log.find(c.firstSkipped), std::string::npos) << c.call << "\n" << log;
    }
    // Checked again after the destructor has run at the end of the inner block, which must leave
    // the count as it was after the failed creation.
    EXPECT_EQ(gfx::LiveGlObjectCount(), before);
  }
}

TEST_F(RendererGlTest, TheDeviceIsMadeOnTheChosenAdapterWhateverTheOthersAreCalled) {
  // No adapter is a performance-analysis stand-in here: a card that calls itself one is an
  // adapter like any other, and the chosen adapter gets a hardware device.
  SetDirect3DFactoryForTests([](gfx::UINT) -> gfx::Direct3D* {
    // The wrapper is used here for its records of the adapter and device type, not for its
    // failures.
    return new FailingDirect3D(gfx::CreateDirect3DForDisplay(g_display));
  });
  // The test above leaves its last failing call in this global, so it is reset here to let the
  // devices be created.
  g_failCall = "";
  // The specially named card sits between the two chosen ones. A renderer that preferred it would
  // create on adapter 1, which neither pass expects.
  g_display.adapters = {Adapter("First", SmallModes()), Adapter("NVIDIA NVPerfHUD", SmallModes()),
                        Adapter("Third", SmallModes())};
  for (int chosen : {0, 2}) {
    // Both records start with values the checks reject, so a creation that never reached the
    // wrapper, or a record left by the previous pass, can't pass for a correct one.
    g_createdAdapter = 99;
    g_createdType = gfx::D3DDEVTYPE_REF;
    Renderer renderer;
    ASSERT_EQ(renderer.CreateDirect3D(), 0);
    ASSERT_EQ(renderer.AdapterCount(), 3);
    ASSERT_EQ(renderer.SetDriverAndMode(chosen, 0, window_.get(), true), 0);
    EXPECT_EQ(g_createdAdapter, static_cast<gfx::UINT>(chosen));
    EXPECT_EQ(g_createdType, gfx::D3DDEVTYPE_HAL);
    renderer.ReleaseDevice(false);
  }
}

TEST_F(RendererGlTest, AnAdapterOrModeOutsideTheTablesIsRefused) {
  Renderer renderer;
  ASSERT_EQ(renderer.CreateDirect3D(), 0);
  // The display has one adapter with two modes, so adapter 0 with modes 0 and 1 is the valid
  // range. The pairs try the first index past each end and -1 on each side.
  for (auto [adapter, mode] :
       {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 2}, std::pair{0, -1}}) {
    // The same renderer is used for all four pairs, so a refusal must leave no device behind for
    // the next attempt.
    EXPECT_NE(renderer.SetDriverAndMode(adapter, mode, window_.get(), true), 0);
    EXPECT_EQ(renderer.Device(), nullptr);
  }
}

TEST_F(RendererGlTest, ViewportsAreSetUnlessLockedAndMarkTheChange) {
  auto r = Open();  // 64 x 48
  struct Case {
    const char* name;
    // A plain function pointer, so that three setters with different parameters can run through
    // one loop; the lambdas capture nothing and take the renderer as argument.
    void (*set)(Renderer&);
    // For the fractions case on 64 x 48: x = 0.5 * 64 = 32, y = 0.25 * 48 = 12, width 32 and
    // height 24. The depth range is not given there, so 0 to 1 is expected.
    gfx::D3DVIEWPORT9 expected;
  } cases[] = {
      {"fractions",
       [](Renderer& x) { x.SetViewport(0.5f, 0.25f, 0.5f, 0.5f); },
       {32, 12, 32, 24, 0.0f, 1.0f}},
      {"full", [](Renderer& x) { x.SetFullViewport(); }, {0, 0, 64, 48, 0.0f, 1.0f}},
      {"pixels",
       [](Renderer& x) { x.SetViewportEx(4, 6, 20, 10, 0.25f, 0.75f); },
       {4, 6, 20, 10, 0.25f, 0.75f}},
  };
  for (const Case& c : cases) {
    // Locked: nothing changes.
    const gfx::D3DVIEWPORT9 start{1, 1, 2, 2, 0.0f, 1.0f};
    // Goes straight to the device, past the renderer's lock and its change flag. The flag is
    // cleared next, so only the setter under test can raise it.
    r->Device()->SetViewport(&start);
    g_viewportChanged = false;
    g_viewportLocked = true;
    c.set(*r);
    gfx::D3DVIEWPORT9 now{};
    r->Device()->GetViewport(&now);
    // A width of 2 is enough to show the viewport is untouched, since no case in the table sets
    // that width.
    EXPECT_EQ(now.Width, 2u) << c.name;
    EXPECT_FALSE(g_viewportChanged.load()) << c.name;

    // Unlocking is needed for the second half, and it also leaves the global unlocked for the
    // tests that follow.
    g_viewportLocked = false;
    c.set(*r);
    r->Device()->GetViewport(&now);
    EXPECT_EQ(now.X, c.expected.X) << c.name;
    EXPECT_EQ(now.Y, c.expected.Y) << c.name;
    EXPECT_EQ(now.Width, c.expected.Width) << c.name;
    EXPECT_EQ(now.Height, c.expected.Height) << c.name;
    EXPECT_FLOAT_EQ(now.MinZ, c.expected.MinZ) << c.name;
    EXPECT_FLOAT_EQ(now.MaxZ, c.expected.MaxZ) << c.name;
    EXPECT_TRUE(g_viewportChanged.load()) << c.name;
  }
  // The last four numbers are x, y, width and height of the fractions case, which shows that the
  // trace holds pixels and not the fractions passed in.
  EXPECT_NE(dir_.Read("tlx_out.txt").find("pD3DDevice9->SetViewport: 0 32 12 32 24"),
            std::string::npos);
  r->ReleaseDevice(false);
}

TEST_F(RendererGlTest, TheStaticVertexLimitFallsToTheDevicesMaximumIndex) {
  struct Case {
    gfx::DWORD maxIndex;
    // The smaller of the starting limit and the device's maximum index: 65535 pulls the limit
    // down, while 0xFFFFFF lies above it and leaves it alone.
    gfx::DWORD limit;
  } cases[] = {{65535, 65535}, {0xFFFFFF, kStaticVertexLimitAtStart}};
  for (const Case& c : cases) {
    // The limit is a global that the first case lowers. Without this line the second case would
    // start from 65535 and could not come back up.
    g_staticVertexLimit = kStaticVertexLimitAtStart;
    g_display.adapters[0].maxVertexIndex = c.maxIndex;
    auto r = Open();
    r->SetMaxVertexIndex();
    EXPECT_EQ(g_maxVertexIndex, c.maxIndex);
    EXPECT_EQ(g_staticVertexLimit, c.limit);
    r->ReleaseDevice(false);
  }
}

// --- State blocks ------------------------------------------------------------------------

// The states a block holds, as the device reports them after the block is applied.
struct BlockField {
  // Selects which of the three device getters Read uses, and keeps equal type numbers of different
  // groups apart when fields are compared.
  enum Kind { kRender, kStage, kSampler } kind;
  // Always 0 for render states, which have no stage or sampler; Read ignores it for them.
  gfx::DWORD unit;  // stage or sampler
  gfx::DWORD type;
};

using FieldValues = std::vector<std::pair<BlockField, gfx::DWORD>>;

// A list of expected device states with one entry per field. Setting a field again replaces its
// value, so a block can be described as the base state plus its changes, just as it is recorded.
class ExpectedStates {
 public:
  void Render(gfx::DWORD type, gfx::DWORD v) { Set({BlockField::kRender, 0, type}, v); }
  void Stage(gfx::DWORD s, gfx::DWORD type, gfx::DWORD v) { Set({BlockField::kStage, s, type}, v); }
  void Sampler(gfx::DWORD s, gfx::DWORD type, gfx::DWORD v) {
    Set({BlockField::kSampler, s, type}, v);
  }
  void Filters(gfx::DWORD s, gfx::DWORD mip, gfx::DWORD mag, gfx::DWORD min) {
    Sampler(s, gfx::D3DSAMP_MIPFILTER, mip);
    Sampler(s, gfx::D3DSAMP_MAGFILTER, mag);
    Sampler(s, gfx::D3DSAMP_MINFILTER, min);
  }
  void Address(gfx::DWORD s, gfx::DWORD mode) {
    Sampler(s, gfx::D3DSAMP_ADDRESSU, mode);
    Sampler(s, gfx::D3DSAMP_ADDRESSV, mode);
  }
  // Alpha test and blending shared by the transparent blocks. The test drops pixels whose alpha is
  // 0. By default the source covers the target by its alpha; with D3DBLEND_ONE as destination it
  // is added to it instead.
  void CommonAlpha(gfx::DWORD destination = gfx::D3DBLEND_INVSRCALPHA) {
    Render(gfx::D3DRS_ALPHAREF, 0);
    Render(gfx::D3DRS_ALPHATESTENABLE, 1);
    Render(gfx::D3DRS_ALPHAFUNC, gfx::D3DCMP_GREATER);
    Render(gfx::D3DRS_ALPHABLENDENABLE, 1);
    Render(gfx::D3DRS_SRCBLEND, gfx::D3DBLEND_SRCALPHA);
    Render(gfx::D3DRS_DESTBLEND, destination);
  }
  const FieldValues& Values() const { return values_; }

 private:
  // Replaces the value if the field is already listed and appends it otherwise. Without the
  // search, alpha testing would be listed as 0 from Base and as 1 from CommonAlpha, and one of the
  // two checks would have to fail.
  void Set(BlockField f, gfx::DWORD v) {
    for (auto& [field, value] : values_) {
      if (field.kind == f.kind && field.unit == f.unit && field.type == f.type) {
        value = v;
        return;
      }
    }
    values_.push_back({f, v});
  }
  FieldValues values_;
};

// The base state of a filter mode, with every field the blocks change at its start value.
ExpectedStates Base(int mode, gfx::DWORD degree) {
  using namespace gfx;
  ExpectedStates e;
  // Only samplers 0 and 1 follow the filter mode: 0 is point, 1 is bilinear, and 2 is trilinear,
  // or anisotropic when a degree is given.
  for (DWORD s = 0; s < 2; ++s) {
    if (mode == 0) {
      e.Filters(s, D3DTEXF_NONE, D3DTEXF_POINT, D3DTEXF_POINT);
    } else if (mode == 1) {
      e.Filters(s, D3DTEXF_NONE, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
    } else if (degree == 0) {
      e.Filters(s, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
    } else {
      e.Filters(s, D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC, D3DTEXF_ANISOTROPIC);
      // Listed only when a degree is in use, so in the other modes the device's maximum anisotropy
      // is not checked at all.
      e.Sampler(s, D3DSAMP_MAXANISOTROPY, degree);
    }
    e.Address(s, D3DTADDRESS_WRAP);
  }
  // Samplers 2 to 5 are bilinear without mipmaps whatever the mode is.
  for (DWORD s = 2; s <= 5; ++s) e.Filters(s, D3DTEXF_NONE, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  // Depth testing and writing are on and blending is off, which suits opaque drawing. The
  // transparent blocks below switch depth writing off.
  e.Render(D3DRS_ZENABLE, D3DZB_TRUE);
  e.Render(D3DRS_ZWRITEENABLE, 1);
  e.Render(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  e.Render(D3DRS_ALPHATESTENABLE, 0);
  e.Render(D3DRS_ALPHABLENDENABLE, 0);
  e.Render(D3DRS_SRCBLEND, D3DBLEND_ONE);
  e.Render(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  e.Stage(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  e.Stage(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  e.Stage(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  e.Stage(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  e.Stage(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  e.Stage(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  e.Stage(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  e.Stage(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  // Stage 1 is off in the base state, so its arguments have no effect until a block turns its
  // operation on.
  e.Stage(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  e.Stage(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  e.Stage(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
  e.Stage(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  e.Stage(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
  e.Stage(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  return e;
}

// The twelve blocks of a filter mode as the recording steps build them.
std::vector<ExpectedStates> ExpectedBlocks(int mode, gfx::DWORD degree) {
  using namespace gfx;
  // The index is the block number used with GetStateBlock. The blocks are filled in recording
  // order and not by number, because some are built on the one before.
  std::vector<ExpectedStates> blocks(12);
  ExpectedStates e = Base(mode, degree);
  e.Address(0, D3DTADDRESS_MIRROR);
  // Only mode 2 has mipmapping in its base state; in modes 0 and 1 this filter is already off.
  // Sampler 1 keeps its mipmaps.
  if (mode == 2) e.Sampler(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
  e.CommonAlpha();
  e.Stage(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  // Blocks 2, 0 and 1 are one chain: each stores a copy, then e is changed further. A change made
  // here to block 2 therefore reaches the other two.
  blocks[2] = e;
  // Differs from block 2 only in the second alpha factor: the texture's alpha is now multiplied by
  // the specular alpha and not the diffuse one.
  e.Stage(0, D3DTSS_ALPHAARG2, D3DTA_SPECULAR);
  blocks[0] = e;
  e.Stage(1, D3DTSS_COLOROP, D3DTOP_ADDSIGNED);
  blocks[1] = e;

  // Starts again from the base state, dropping the mirrored addressing and blending of the chain
  // above. Block 3 is that base state unchanged, and block 4 goes on from it.
  e = Base(mode, degree);
  blocks[3] = e;
  e.Sampler(1, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
  e.Stage(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  // Lays the second texture over the first by the second texture's own alpha: where that alpha is
  // 0 the colour of stage 0 stays.
  e.Stage(1, D3DTSS_COLOROP, D3DTOP_BLENDTEXTUREALPHA);
  blocks[4] = e;

  e = Base(mode, degree);
  e.CommonAlpha();
  // Depth is still tested but no longer written, so surfaces drawn later behind a transparent one
  // are not hidden by it.
  e.Render(D3DRS_ZWRITEENABLE, 0);
  e.Stage(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  blocks[7] = e;

  e = Base(mode, degree);
  e.CommonAlpha();
  e.Render(D3DRS_ZWRITEENABLE, 0);
  e.Stage(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  // The part that sets block 9 apart from block 7: a second texture multiplies both colour and
  // alpha of the first, with its mipmaps off.
  e.Stage(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  e.Stage(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  e.Sampler(1, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
  blocks[9] = e;

  e = Base(mode, degree);
  // Additive: the source is scaled by its alpha and the target is kept in full, so alpha 0.5 adds
  // half the texture's colour. Colour and alpha come from the texture alone.
  e.CommonAlpha(D3DBLEND_ONE);
  e.Render(D3DRS_ZWRITEENABLE, 0);
  e.Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  e.Stage(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  blocks[8] = e;

  e = Base(mode, degree);
  // The second argument is the diffuse colour, so no texture takes part; this is the block
  // DrawFrame relies on.
  e.Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  blocks[6] = e;

  e = Base(mode, degree);
  e.CommonAlpha();
  e.Render(D3DRS_ZWRITEENABLE, 0);
  // With the colour operation off, the diffuse colour passes through untextured, and the alpha for
  // blending is taken from the second argument, also diffuse.
  e.Stage(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
  e.Stage(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  blocks[10] = e;

  e = Base(mode, degree);
  // Does not use CommonAlpha, so the alpha test stays off. Both factors are one, so source and
  // target are simply added, without regard to alpha.
  e.Render(D3DRS_ALPHABLENDENABLE, 1);
  e.Render(D3DRS_SRCBLEND, D3DBLEND_ONE);
  e.Render(D3DRS_DESTBLEND, D3DBLEND_ONE);
  e.Render(D3DRS_ZWRITEENABLE, 0);
  e.Address(0, D3DTADDRESS_CLAMP);
  blocks[5] = e;

  e = Base(mode, degree);
  e.CommonAlpha();
  e.Render(D3DRS_ZWRITEENABLE, 0);
  e.Stage(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  e.Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  e.Stage(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  e.Stage(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  // Alpha is the texture's minus the diffuse one: 0.75 and 0.25 give 0.5. Stages 1 and 2 hand this
  // alpha on unchanged.
  e.Stage(0, D3DTSS_ALPHAOP, D3DTOP_SUBTRACT);
  e.Stage(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  // Replaces the colour from stage 0 with that of the second texture, so the first texture
  // contributes only its alpha to the result.
  e.Stage(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  e.Stage(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
  e.Stage(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  e.Stage(2, D3DTSS_COLORARG1, D3DTA_CURRENT);
  e.Stage(2, D3DTSS_COLORARG2, D3DTA_TEXTURE);
  // Mixes by diffuse alpha between the colour so far, the second texture, and the third texture:
  // alpha 1 shows the second, alpha 0 the third.
  e.Stage(2, D3DTSS_COLOROP, D3DTOP_BLENDDIFFUSEALPHA);
  e.Stage(2, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
  e.Stage(2, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  // Sampler 2 has no mipmapping in the base state either; samplers 0 and 1 lose theirs in mode 2.
  for (DWORD s = 0; s <= 2; ++s) e.Sampler(s, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
  blocks[11] = e;
  return blocks;
}

gfx::DWORD Read(gfx::Device* d, const BlockField& f) {
  // The getters' results are not looked at. If one writes nothing, this filler comes back and the
  // comparison in the test fails.
  gfx::DWORD value = 0xDEADBEEF;
  switch (f.kind) {
    case BlockField::kRender:
      d->GetRenderState(static_cast<gfx::D3DRENDERSTATETYPE>(f.type), &value);
      break;
    case BlockField::kStage:
      d->GetTextureStageState(f.unit, static_cast<gfx::D3DTEXTURESTAGESTATETYPE>(f.type), &value);
      break;
    case BlockField::kSampler:
      d->GetSamplerState(f.unit, static_cast<gfx::D3DSAMPLERSTATETYPE>(f.type), &value);
      break;
  }
  return value;
}

struct FilterCase {
  int mode;
  // Whether the described adapter reports the anisotropy raster cap; it is turned into rasterCaps
  // before the device is made.
  bool anisotropyCap;
  int expectedMode;  // the mode the blocks are built as
  // Maximum anisotropy expected on samplers 0 and 1; 0 means plain filtering.
  gfx::DWORD degree;
};

void PrintTo(const FilterCase& c, std::ostream* os) {
  *os << "mode " << c.mode << (c.anisotropyCap ? " with" : " without") << " anisotropy";
}

class StateBlockTest : public RendererGlTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(StateBlockTest, EachBlockHoldsItsStatesFieldByField) {
  const FilterCase& c = GetParam();
  // Must be set before Open, since the factory hands the description over when the renderer is
  // created.
  g_display.adapters[0].rasterCaps = c.anisotropyCap ? gfx::D3DPRASTERCAPS_ANISOTROPY : 0;
  auto r = Open();
  EXPECT_EQ(r->SetupRenderBlocks(c.mode), gfx::D3D_OK);
  const std::vector<ExpectedStates> blocks = ExpectedBlocks(c.expectedMode, c.degree);
  // Applied in an order where each block follows one that differs from it.
  for (int index : {3, 11, 0, 5, 1, 10, 2, 9, 4, 8, 6, 7, 3}) {
    // A missing block would be dereferenced on the next line, so the test ends here.
    ASSERT_NE(r->GetStateBlock(index), nullptr);
    ASSERT_EQ(r->GetStateBlock(index)->Apply(), gfx::D3D_OK);
    // Reads the fields back one by one from the device. A state the block fails to hold keeps the
    // value of the block applied before it and so differs from the expected one.
    for (const auto& [field, value] : blocks[index].Values()) {
      EXPECT_EQ(Read(r->Device(), field), value)
          << "block " << index << " kind " << field.kind << " unit " << field.unit << " type "
          << field.type;
    }
  }
  // Indexes outside 0 to 11 are pulled to the nearest end, so -3 gives block 0 and 12 gives block
  // 11.
  EXPECT_EQ(r->GetStateBlock(-3), r->GetStateBlock(0));
  EXPECT_EQ(r->GetStateBlock(12), r->GetStateBlock(11));
  // The trace is expected here although no device was lost: SetupRenderBlocks writes it on a
  // successful run too.
  EXPECT_NE(TraceLog().find("DeviceLost (possibly): SetupRenderBlocks()! in RenderD3D9"),
            std::string::npos);
  r->ReleaseDevice(false);
}

// Modes 3 to 6 are anisotropic with degree 2, 4, 8 and 16, doubling with each step, and are built
// on mode 2. Mode 7, past that range, comes out as plain trilinear.
INSTANTIATE_TEST_SUITE_P(
    FilterModes, StateBlockTest,
    ::testing::Values(FilterCase{0, true, 0, 0}, FilterCase{1, true, 1, 0},
                      FilterCase{2, true, 2, 0}, FilterCase{3, true, 2, 2},
                      FilterCase{4, true, 2, 4}, FilterCase{5, true, 2, 8},
                      FilterCase{6, true, 2, 16}, FilterCase{7, true, 2, 0},
                      // Without the raster cap anisotropic modes are trilinear.
                      FilterCase{4, false, 2, 0}, FilterCase{6, false, 2, 0}));

TEST_F(RendererGlTest, AnAppliedBlockDrawsAsItSays) {
  // Block 6 draws the diffuse colour; block 10 blends it by its alpha over what is there.
  auto r = Open();
  ASSERT_EQ(r->SetupRenderBlocks(2), gfx::D3D_OK);
  DrawFrame(*r);
  // The quad covers 8 to 24 in both directions, so (10, 10) lies inside and (2, 2) shows the clear
  // colour. The mask leaves out the top byte, which has no meaning in an X8R8G8B8 back buffer.
  EXPECT_EQ(Pixel(*r, 10, 10) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(Pixel(*r, 2, 2) & 0xFFFFFF, 0x0000FFu);
  r->ReleaseDevice(false);
}

// --- Loss, reset, threads, release --------------------------------------------------------

TEST_F(RendererGlTest, ALostDeviceIsResetAndDrawsTheSameFrame) {
  struct Calls {
    int pause = 0, landscape = 0, weather = 0, restart = 0;
  };
  // Static because the hooks are lambdas without captures and can only reach static or global
  // variables. The counts are reset on the next line, since a static would keep them if the test
  // ran again.
  static Calls calls;
  calls = Calls{};
  static Renderer* current = nullptr;
  RenderHooks hooks;
  hooks.pause3DDrawing = [] { ++calls.pause; };
  hooks.releaseLandscapeDeviceObjects = [] { ++calls.landscape; };
  hooks.releaseWeatherDeviceObjects = [] { ++calls.weather; };
  // The 3D library's render texture records the blocks again.
  hooks.restartRendering = [] {
    ++calls.restart;
    // Uses the same filter mode as the first set-up. ReleaseDevice(true) drops the blocks, so
    // without this call the second DrawFrame would have no block 6 to apply.
    current->SetupRenderBlocks(2);
  };
  SetRenderHooks(hooks);

  auto r = Open();
  current = r.get();
  ASSERT_EQ(r->SetupRenderBlocks(2), gfx::D3D_OK);
  DrawFrame(*r);
  // Reference pixels for the comparison after the reset: the first lies in the quad and the second
  // on the cleared background.
  const gfx::DWORD inside = Pixel(*r, 10, 10);
  const gfx::DWORD outside = Pixel(*r, 40, 40);

  // Only arranges the failure; the loss becomes visible through the return value and
  // DeviceLostFlag when Present is called.
  gfx::FailNextPresent(r->Device());
  EXPECT_EQ(r->Present(), gfx::D3DERR_DEVICELOST);
  EXPECT_TRUE(DeviceLostFlag.load());

  // Frees what would stand in the way of a reset and calls the three release hooks once each, but
  // keeps the device. The state blocks are among what is freed.
  r->ReleaseDevice(true);
  EXPECT_EQ(calls.pause, 1);
  EXPECT_EQ(calls.landscape, 1);
  EXPECT_EQ(calls.weather, 1);
  EXPECT_NE(r->Device(), nullptr);
  EXPECT_EQ(r->GetStateBlock(3), nullptr);
  // The device reports that it can be reset now, the state HandleDeviceLost needs in order to go
  // ahead.
  EXPECT_EQ(r->Device()->TestCooperativeLevel(), gfx::D3DERR_DEVICENOTRESET);

  EXPECT_EQ(r->HandleDeviceLost(), 0);
  EXPECT_EQ(calls.restart, 1);
  // The recovering thread let go of the device for the draw thread; here that is this thread.
  EXPECT_FALSE(r->Device()->OwnedByThisThread());
  // Ownership has to be taken back before anything else is done with the device, including the
  // frame drawn below.
  ASSERT_TRUE(r->AcquireDeviceThread());
  EXPECT_EQ(r->Device()->TestCooperativeLevel(), gfx::D3D_OK);
  const std::string log = TraceLog();
  const size_t reset = log.find("DeviceLost: Reset succeeeded!");
  const size_t mini = log.find("Entered Renderer::MiniSetDriverAndMode");
  ASSERT_NE(reset, std::string::npos);
  ASSERT_NE(mini, std::string::npos);
  // The order of the traces stands for the order of the work: the device is reset first and only
  // then set up again. The search texts must match the log letter for letter, unusual spelling
  // included.
  EXPECT_LT(reset, mini);
  EXPECT_NE(log.find("Device Lost: After RESETTting !!!!) the device"), std::string::npos);

  // Draws without recording the blocks here, so equal pixels also show that the restart hook has
  // done it.
  DrawFrame(*r);
  EXPECT_EQ(Pixel(*r, 10, 10), inside);
  EXPECT_EQ(Pixel(*r, 40, 40), outside);
  EXPECT_EQ(r->Present(), gfx::D3D_OK);
  r->ReleaseDevice(false);
  // The renderer is destroyed at the end of the test, and the static pointer must not go on
  // pointing at it.
  current = nullptr;
}

TEST_F(RendererGlTest, AResetThatNeverSucceedsEndsInAFatalError) {
  auto r = Open();
  // The first argument is the number of tries, which the count of traces below confirms; it also
  // keeps the test from waiting long.
  r->SetResetRetry(3, 1);
  // A default-pool texture still held makes every reset fail.
  gfx::Texture* held = nullptr;
  // Direct3D 9 refuses a reset while a default-pool resource exists. The renderer did not make
  // this texture, so its ReleaseDevice can't free it.
  ASSERT_EQ(r->Device()->CreateTexture(8, 8, 1, gfx::D3DUSAGE_RENDERTARGET, gfx::D3DFMT_A8R8G8B8,
                                       gfx::D3DPOOL_DEFAULT, &held),
            gfx::D3D_OK);
  gfx::FailNextPresent(r->Device());
  r->Present();
  r->ReleaseDevice(true);
  EXPECT_EQ(r->HandleDeviceLost(), 1);
  EXPECT_TRUE(_Error.FatalFlag());
  const std::string log = TraceLog();
  size_t tries = 0;
  // Each search starts one character after the last hit, so every try is counted once.
  for (size_t at = log.find("DeviceLost: before reset of the device"); at != std::string::npos;
       at = log.find("DeviceLost: before reset of the device", at + 1)) {
    ++tries;
  }
  EXPECT_EQ(tries, 3u);
  EXPECT_EQ(log.find("DeviceLost: Reset succeeeded!"), std::string::npos);
  const std::string phrases = dir_.Read("tlx_out.txt");
  EXPECT_NE(phrases.find("*** Problem with pD3DDevice9->Reset, probably bad D3DPresentParams"),
            std::string::npos);
  EXPECT_NE(phrases.find("D3DERR_INVALIDCALL"), std::string::npos);
  // Given back by the test, which owns it, before the renderer lets go of the device it was made
  // on.
  held->Release();
  r->ReleaseDevice(false);
}

TEST_F(RendererGlTest, MadeOnOneThreadDrawnOnAnother) {
  auto r = Open();
  ASSERT_EQ(r->SetupRenderBlocks(1), gfx::D3D_OK);
  // The device belongs to one thread at a time, so this thread must let go before the other can
  // acquire it.
  r->ReleaseDeviceThread();
  EXPECT_FALSE(r->Device()->OwnedByThisThread());

  bool drew = false;
  std::thread draw([&] {
    // A plain return and not an ASSERT: drew then stays false and the main thread reports the
    // failure after the join.
    if (!r->AcquireDeviceThread()) return;
    DrawFrame(*r);
    drew = r->Present() == gfx::D3D_OK;
    // Hands the device back; without it the main thread could not acquire it again to read the
    // pixel and release the device.
    r->ReleaseDeviceThread();
  });
  // Joining comes before drew is read, so the flag needs no lock, and the captured locals outlive
  // the thread.
  draw.join();
  ASSERT_TRUE(drew);
  ASSERT_TRUE(r->AcquireDeviceThread());
  // Read after the other thread's Present, so this also relies on the back buffer keeping its
  // picture.
  EXPECT_EQ(Pixel(*r, 10, 10) & 0xFFFFFF, 0xFF0000u);
  r->ReleaseDevice(false);
}

TEST_F(RendererGlTest, FiftyCyclesLeaveNoGlObject) {
  const size_t before = gfx::LiveGlObjectCount();
  for (int cycle = 0; cycle < 50; ++cycle) {
    auto r = Open();
    ASSERT_NE(r->Device(), nullptr);
    // Runs through the eight filter modes 0 to 7 in turn, so objects made in only one of them are
    // caught as well.
    r->SetupRenderBlocks(cycle % 8);
    DrawFrame(*r);
    r->ReleaseDevice(false);
    // The renderer is destroyed before counting, so anything it still held would have been
    // released by now. Checking in every cycle names the first one that leaves an object behind.
    r.reset();
    ASSERT_EQ(gfx::LiveGlObjectCount(), before) << "cycle " << cycle;
  }
}

}  // namespace
