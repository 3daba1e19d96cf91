// Polygons per second through the 3D library's polygon pipeline (BeginPoly, fill, EndPoly):
// visible triangles, triangles crossing the near and left planes (clipped) and triangles wholly
// left of the view (rejected), at 1k, 10k and 100k a frame. "Pipeline" runs the library with no
// device (processing, clipping and emitting into the staging buffer; nothing is queued);
// "Drawn" runs whole frames on a device at 640 x 480 (queued in the render lists, drawn at
// EndScene and finished on the device).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "core/debug_log.h"
#include "core/math_lib_fast_sqrt.h"
#include "core/settings_file.h"
#include "core/tlx_values.h"
#include "platform/gfx/gl_display.h"
#include "platform/ui/message_box.h"
#include "render/lib3d_object.h"
#include "render/renderer.h"
#include "support/temp_folder.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

enum Kind { kVisible = 0, kClipped = 1, kRejected = 2 };
const char* const kKindNames[] = {"visible", "clipped", "rejected"};

gfx::DisplayDescription& Display() {
  static gfx::DisplayDescription display;
  return display;
}

gfx::Direct3D* DisplayFactory(gfx::UINT) {
  return gfx::CreateDirect3DForDisplay(Display());
}

// A library over the Renderer, with or without a device (a described display with one
// 640 x 480 X8R8G8B8 mode and a headless window of that size).
class Library {
 public:
  explicit Library(bool device) {
    SetSettingsFolder(dir_.path());
    DebugLog::StartSession(dir_.path());
    platform::ui::Headless().SetEcho(false);
    lib3d::ResetSharedForTests();
    CreateTheRenderer();
    lib_ = static_cast<Lib3D*>(CreateLib3D(IID_ILib3D));
    if (lib_ == nullptr || !device) return;
    gfx::AdapterDescription a;
    std::snprintf(a.identifier.Description, sizeof a.identifier.Description, "Bench card");
    a.desktop = {1024, 768, 60, gfx::D3DFMT_X8R8G8B8};
    a.modes = {{kWidth, kHeight, 60, gfx::D3DFMT_X8R8G8B8}};
    a.vertexProcessingCaps = gfx::D3DVTXPCAPS_DIRECTIONALLIGHTS;
    a.textureCaps = gfx::D3DPTEXTURECAPS_ALPHA;
    a.depthFormats = {gfx::D3DFMT_D24X8};
    a.fullScreenFormats = {gfx::D3DFMT_X8R8G8B8};
    Display() = gfx::DisplayDescription{{a}};
    SetDirect3DFactoryForTests(&DisplayFactory);
    TLX_Values.LANDSCAPE_TEXTURE_SIZE = 1024;
    window_ = gfx::CreateHeadlessWindow(kWidth, kHeight);
    if (lib_->Initialise(window_.get(), fast_sqrt::MantissaTable()) != CLib3D::kOk) return;
    const SLong driver = 0;
    const SLong mode = 0;
    void* window = window_.get();
    if (lib_->SetDriverAndMode(&driver, &mode, &window, 1) != CLib3D::kOk) return;
    if (lib_->CreateRenderTexture() != CLib3D::kOk) return;
    device_ = true;
  }
  ~Library() {
    if (lib_ != nullptr) {
      if (device_) lib_->RestoreDisplayMode();
      lib_->Release();
    }
    DestroyTheRenderer();
    SetDirect3DFactoryForTests(nullptr);
    lib3d::ResetSharedForTests();
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  bool Ready(bool device) const { return lib_ != nullptr && (!device || device_); }
  Lib3D& lib() { return *lib_; }

  // The state of a frame: identity object and viewer, a 90-degree view from 1 to 1000, an
  // untextured material lit through the ramp in its palette colour.
  void FrameState() {
    for (SLong s = 0; s < 3; ++s) lib_->LoadIdentity(&s);
    const UWord fov = 16384;
    const float nearZ = 1.0f;
    const float farZ = 1000.0f;
    lib_->SetViewer(&fov, &nearZ, &farZ, 0);
    palettes_.assign(768, 0x80);
    lib_->SetPalettes(palettes_.data());
    lib_->SetLighting(0x00202020, 0x00E0E0E0, 0x00808080, 0x00FFFFFF, -1.0f, 1.0f);
    SLong mode = 6;
    lib_->SetShadeMode(&mode);
    Material m;
    m.colourIndex = 9;
    m.colourWord = 9 | Material::kPaletteColour;
    lib_->SetMaterial(&m, 1);
  }

 private:
  testsupport::TempFolder dir_{"zv_poly_bench"};
  std::unique_ptr<gfx::Window> window_;
  Lib3D* lib_ = nullptr;
  bool device_ = false;
  std::vector<UByte> palettes_;
};

// Polygon i of a frame of one kind: small triangles spread over the view at depth 20 to 60.
bool Submit(Lib3D& lib, Kind kind, int i) {
  const float depth = 20.0f + static_cast<float>(i % 41);
  const float x = (static_cast<float>(i % 97) / 97.0f - 0.5f) * depth * 1.6f;
  const float y = (static_cast<float>(i % 89) / 89.0f - 0.5f) * depth * 1.2f;
  float p[3][3] = {{x, y, depth}, {x + 0.8f, y, depth}, {x + 0.3f, y + 0.7f, depth}};
  if (kind == kClipped) {
    p[1][0] = -depth * 3.0f;  // far left of the view
    p[1][2] = 0.5f;           // and behind the near plane
  } else if (kind == kRejected) {
    for (auto& v : p) v[0] -= depth * 4.0f;
  }
  const SLong n = 3;
  PolyVertex* v = lib.BeginPolyNoMat(&n);
  if (v == nullptr) return false;
  for (int k = 0; k < 3; ++k) {
    v[k] = PolyVertex{};
    v[k].x = p[k][0];
    v[k].y = p[k][1];
    v[k].z = p[k][2];
    v[k].ny = -1.0f;
  }
  return lib.EndPoly() == CLib3D::kOk;
}

void BM_Pipeline(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const int count = static_cast<int>(state.range(1));
  Library library(false);
  if (!library.Ready(false)) {
    state.SkipWithError("no library");
    return;
  }
  Lib3D& lib = library.lib();
  library.FrameState();
  for (auto _ : state) {
    if (lib.Arena() != nullptr) lib.Arena()->Reset();  // what BeginScene does for the arena
    for (int i = 0; i < count; ++i) {
      if (!Submit(lib, kind, i)) {
        state.SkipWithError("polygon refused");
        return;
      }
    }
    benchmark::DoNotOptimize(lib3d::g_staging[0]);
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.SetLabel(kKindNames[kind]);
}

void BM_Drawn(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const int count = static_cast<int>(state.range(1));
  Library library(true);
  if (!library.Ready(true)) {
    state.SkipWithError("no device");
    return;
  }
  Lib3D& lib = library.lib();
  for (auto _ : state) {
    lib.BeginScene(RenderTarget{});
    lib.ClearTarget(0);
    library.FrameState();
    for (int i = 0; i < count; ++i) {
      if (!Submit(lib, kind, i)) {
        state.SkipWithError("polygon refused");
        return;
      }
    }
    lib.EndScene();
    // Reading the back buffer waits for the frame's drawing to finish.
    gfx::D3DLOCKED_RECT locked{};
    if (TheRenderer()->BackBuffer()->LockRect(&locked, nullptr, gfx::D3DLOCK_READONLY) ==
        gfx::D3D_OK) {
      benchmark::DoNotOptimize(*static_cast<const UByte*>(locked.pBits));
      TheRenderer()->BackBuffer()->UnlockRect();
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.SetLabel(kKindNames[kind]);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int kind = kVisible; kind <= kRejected; ++kind) {
    for (int count : {1000, 10000, 100000}) b->Args({kind, count});
  }
}

BENCHMARK(BM_Pipeline)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Drawn)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace
