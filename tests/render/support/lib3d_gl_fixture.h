#pragma once
// A Lib3D on a real OpenGL device (Mesa's software renderer, headless): a described display with
// one adapter ("Test card") whose modes are 640 x 480 in X8R8G8B8 and R5G6B5, a headless window
// of kWidth x kHeight, the Renderer, and the library made, initialised and set to the
// X8R8G8B8 mode (mode_) windowed, with its render texture made. Tests read the back buffer's
// pixels.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/debug_log.h"
#include "core/math_lib_fast_sqrt.h"
#include "core/settings_file.h"
#include "core/tlx_values.h"
#include "platform/gfx/gl_display.h"
#include "platform/ui/message_box.h"
#include "render/lib3d_object.h"
#include "render/renderer.h"
#include "support/temp_folder.h"

namespace testsupport {

inline gfx::DisplayDescription& Lib3DTestDisplay() {
  static gfx::DisplayDescription display;
  return display;
}

inline gfx::Direct3D* Lib3DTestDisplayFactory(gfx::UINT) {
  return gfx::CreateDirect3DForDisplay(Lib3DTestDisplay());
}

class Lib3DGlTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 64;
  static constexpr int kHeight = 48;

  // The described card; a derived fixture changes card_ in its constructor.
  static gfx::AdapterDescription TestCard() {
    gfx::AdapterDescription a;
    std::snprintf(a.identifier.Description, sizeof a.identifier.Description, "Test card");
    a.desktop = {1024, 768, 60, gfx::D3DFMT_X8R8G8B8};
    a.modes = {{640, 480, 60, gfx::D3DFMT_X8R8G8B8}, {640, 480, 60, gfx::D3DFMT_R5G6B5}};
    a.vertexProcessingCaps = gfx::D3DVTXPCAPS_DIRECTIONALLIGHTS;
    a.textureCaps = gfx::D3DPTEXTURECAPS_ALPHA;
    a.depthFormats = {gfx::D3DFMT_D24X8, gfx::D3DFMT_D16};
    a.fullScreenFormats = {gfx::D3DFMT_X8R8G8B8, gfx::D3DFMT_R5G6B5};
    return a;
  }

  void SetUp() override {
    SetSettingsFolder(dir_.path());
    DebugLog::StartSession(dir_.path());
    platform::ui::Headless().SetEcho(false);
    lib3d::ResetSharedForTests();
    SetDirect3DFactoryForTests(&Lib3DTestDisplayFactory);
    Lib3DTestDisplay() = gfx::DisplayDescription{{card_}};
    TLX_Values.LANDSCAPE_TEXTURE_SIZE = 1024;
    TLX_Values.USE_HIRES_LANDSCAPE_TILES = false;
    window_ = gfx::CreateHeadlessWindow(width_, height_);
    CreateTheRenderer();
    r_ = TheRenderer();
    lib_ = static_cast<Lib3D*>(CreateLib3D(IID_ILib3D));
    ASSERT_NE(lib_, nullptr);
    ASSERT_EQ(lib_->Initialise(window_.get(), fast_sqrt::MantissaTable()), CLib3D::kOk);
    const SLong driver = 0;
    // The Renderer lists the 16-bit modes first: take the 32-bit one, which Pixel reads.
    SLong mode = 0;
    const DeviceRecord& device = r_->Adapters()[0].devices[0];
    for (int m = 0; m < device.modeCount; ++m) {
      if (device.modes[m].format == gfx::D3DFMT_X8R8G8B8) {
        mode = m;
        break;
      }
    }
    mode_ = mode;
    void* window = window_.get();
    ASSERT_EQ(lib_->SetDriverAndMode(&driver, &mode, &window, 1), CLib3D::kOk);
    ASSERT_EQ(lib_->CreateRenderTexture(), CLib3D::kOk);
  }

  void TearDown() override {
    if (lib_ != nullptr) {
      lib_->RestoreDisplayMode();
      lib_->Release();
      lib_ = nullptr;
    }
    DestroyTheRenderer();
    SetDirect3DFactoryForTests(nullptr);
    lib3d::ResetSharedForTests();
  }

  // The back buffer's pixel as 0xRRGGBB (after EndScene; 32-bit back buffers).
  uint32_t Pixel(int x, int y) {
    gfx::D3DLOCKED_RECT locked{};
    EXPECT_EQ(r_->BackBuffer()->LockRect(&locked, nullptr, gfx::D3DLOCK_READONLY), gfx::D3D_OK);
    uint32_t value = 0;
    std::memcpy(&value, static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    r_->BackBuffer()->UnlockRect();
    return value & 0xFFFFFF;
  }

  gfx::AdapterDescription card_ = TestCard();
  // The window's size; a derived fixture that draws a whole screen sets them in its constructor.
  int width_ = kWidth;
  int height_ = kHeight;
  TempFolder dir_;
  std::unique_ptr<gfx::Window> window_;
  Renderer* r_ = nullptr;
  Lib3D* lib_ = nullptr;
  SLong mode_ = 0;
};

}  // namespace testsupport
