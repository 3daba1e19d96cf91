// The overlay's passes of one frame drawn for real: 128 aircraft labels queued and drawn, two
// info lines and a status line, a box of menu-sized text and a target's damage diagram, on a
// headless 640 x 480 device of Mesa's software renderer with the sample tree's font image. Also:
// building the font image once (the glyph rasteriser over 224 codes). Each frame ends by reading
// the back buffer back, which waits for the rasteriser.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "back_buffer_read.h"
#include "gl_sample_device.h"
#include "core/file_man.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "render/image_map_table.h"
#include "render/lib3d.h"
#include "render/renderer.h"
#include "sample_overlay.h"
#include "sample_tree.h"
#include "screenshot.h"
#include "support/plenty_of_memory.h"
#include "support/temp_folder.h"
#include "views/overlay.h"
#include "views/overlay_aids.h"
#include "views/overlay_state.h"

namespace {

class OverlaySession {
 public:
  bool Open(std::string& error) {
    lib_ = benchsupport::OpenSampleDeviceWithImages(dir_.path(), device_, error);
    if (lib_ == nullptr) return false;
    return true;
  }
  ~OverlaySession() {
    OverLay::SetScreen(nullptr, nullptr);
    Image_Map_Table.UnLoadImageMaps();
    if (lib_ != nullptr) {
      lib_->RestoreDisplayMode();
      lib_->Release();
    }
    device_.Close();
  }

  // The overlay's passes: the labels, the HUD's bottom lines and a menu's worth of text.
  bool Frame() {
    if (lib_->BeginScene(RenderTarget{}) != CLib3D::kOk) return false;
    lib_->ClearTarget(0x203040);
    OverLay::SetScreen(lib_, nullptr);
    SLong mode = 11;
    lib_->SetRenderMode(&mode);
    for (int i = 0; i < 128; ++i) {
      OverLay::QueueText(40 + (i % 16) * 36, 40 + (i / 16) * 40, "Me109", 0xAA7777, 200);
    }
    OverLay::DrawTextQueue();
    OverLay::DrawBox(0, 444, 640, 36, 0x404040, 200);
    OverLay::DrawString(0, 445, "Alt  3050m    Hdg 270    Speed 360km/h    Gun Ammo. 1000", 0);
    OverLay::DrawString(0, 463, "Viewee Enemy  View Padlock  Range: 1.2km  Rel Brg: 045", 0);
    OverLay::DrawBox(100, 100, 300, 9 * 18, 0x000000, 128);
    for (int row = 0; row < 9; ++row) {
      OverLay::DrawString(110, 104 + row * 18, "1. Attack my target", 0);
    }
    // The pilot aids' damage diagram of a twin-engine target, half its parts hit.
    UByte damage[overlay_aids::kDamageBytes] = {};
    for (int i = 0; i < overlay_aids::kDamageBytes; i += 2) damage[i] = 200;
    for (const auto& p : overlay_aids::DamageDiagram(640, 480, 20, damage, 800)) {
      OverLay::DrawPaletteLine(p.seg.x0, p.seg.y0, p.seg.x1, p.seg.y1, p.colour);
    }
    return lib_->EndScene() == CLib3D::kOk;
  }

 private:
  testsupport::TempFolder dir_{"zv_overlay_bench"};
  simtool::ScreenshotDevice device_;
  CLib3D* lib_ = nullptr;
};

void BM_OverlayFrame(benchmark::State& state) {
  OverlaySession session;
  std::string error;
  if (!session.Open(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  overlay_state::S().largeFont = true;
  for (auto _ : state) {
    if (!session.Frame()) {
      state.SkipWithError("the frame failed");
      return;
    }
    benchmark::DoNotOptimize(benchsupport::ReadBackBuffer());
  }
}
BENCHMARK(BM_OverlayFrame)->Unit(benchmark::kMicrosecond);

void BM_BuildFontImage(benchmark::State& state) {
  for (auto _ : state) {
    const mkdata::TexturePicture p = mkdata::FontPicture();
    benchmark::DoNotOptimize(p.mask.data());
  }
}
BENCHMARK(BM_BuildFontImage)->Unit(benchmark::kMillisecond);

}  // namespace
