// The render lists' cost: 10,000 small textured triangles queued over 8 or 64 textures and
// drawn at the end of the scene, on the renderer over the OpenGL device (Mesa's software
// renderer). Items per second are polygons per second. Counters per frame: the device draws
// the lists made, and the device-state cache's calls asked and sent (its hit rate is
// 1 - sent / asked).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/debug_log.h"
#include "core/settings_file.h"
#include "core/tlx_values.h"
#include "platform/gfx/gl_display.h"
#include "platform/ui/message_box.h"
#include "render/render_list.h"
#include "render/renderer.h"
#include "render/state_cache.h"
#include "support/temp_folder.h"

namespace {

// Setup builds a described display, a headless 256 x 256 window, a renderer and its textures, none
// of it timed. A timed frame then resets the renderer, sets the camera, queues the triangles, ends
// the scene and presents. The figures come from two global running totals, read before the loop
// and subtracted afterwards, so setup work stays out of them.
constexpr int kPolygons = 10000;

gfx::DisplayDescription g_display;

// A plain function pointer cannot carry the display with it, so the description is passed through
// g_display, which must be filled before CreateDirect3D runs.
gfx::Direct3D* DescribedFactory(gfx::UINT) {
  return gfx::CreateDirect3DForDisplay(g_display);
}

void QueueAndFlush(benchmark::State& state) {
  const int textureCount = static_cast<int>(state.range(0));
  testsupport::TempFolder dir;
  SetSettingsFolder(dir.path());
  DebugLog::StartSession(dir.path());
  platform::ui::Headless().SetEcho(false);
  gfx::AdapterDescription a;
  a.desktop = {1024, 768, 60, gfx::D3DFMT_X8R8G8B8};
  a.modes = {{640, 480, 60, gfx::D3DFMT_X8R8G8B8}};
  a.vertexProcessingCaps = gfx::D3DVTXPCAPS_DIRECTIONALLIGHTS;
  a.textureCaps = gfx::D3DPTEXTURECAPS_ALPHA;
  a.depthFormats = {gfx::D3DFMT_D24X8};
  a.fullScreenFormats = {gfx::D3DFMT_X8R8G8B8};
  g_display = gfx::DisplayDescription{{a}};
  SetDirect3DFactoryForTests(&DescribedFactory);
  TLX_Values.LANDSCAPE_TEXTURE_SIZE = 1024;
  // Declared before the renderer, so it is destroyed after it.
  std::unique_ptr<gfx::Window> window = gfx::CreateHeadlessWindow(256, 256);
  auto renderer = std::make_unique<Renderer>();
  // The || stops at the first call that fails, so a later step runs on a device the earlier ones
  // have set up.
  if (renderer->CreateDirect3D() != 0 ||
      renderer->SetDriverAndMode(0, 0, window.get(), true) != 0 ||
      renderer->SetupRenderBlocks(1) != gfx::D3D_OK) {
    state.SkipWithError("no renderer");
    return;
  }
  std::vector<int> textures;
  std::vector<uint32_t> texels(16 * 16);
  for (int t = 0; t < textureCount; ++t) {
    gfx::UINT w = 16, h = 16, levels = 1;
    textures.push_back(
        renderer->NewTexture(gfx::D3DFMT_A8R8G8B8, &w, &h, &levels, gfx::D3DPOOL_MANAGED, 1));
    // The OR sets full alpha. The largest sum, at t = 63 and i = 255, is 2,800,824, which fits in
    // 24 bits and leaves the alpha byte alone.
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000u | (t * 40503u + i * 977u);
    renderer->UploadTexture(textures.back(), gfx::D3DFMT_A8R8G8B8, 0, texels.data(), 0, 0);
  }
  RenderCamera camera;
  camera.SetPerspective(1.2f, 1.0f, 1.0f, 1000.0f);
  camera.SetFromAngles(0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f});

  const RenderListStats listsBefore = g_renderListStats;
  const StateCacheStats cacheBefore = g_stateCacheStats;
  for (auto _ : state) {
    renderer->ResetRenderer();
    renderer->SetCamera(&camera);
    renderer->BeginScene();
    renderer->SetVertexFlags(VertexFlags::kNoFog);
    for (int i = 0; i < kPolygons; ++i) {
      // Neighbouring polygons differ in texture, the worst order for drawing directly. With 8
      // textures each gets 1,250 triangles; with 64, 156 or 157.
      renderer->SetStageTexture(textures[static_cast<size_t>(i % textureCount)], 0);
      auto* v = static_cast<WorldVertex*>(renderer->BeginPrimitive(3, kListOpaque, 0));
      // A grid of 100 by 100: i = 1234 is column 34, row 12, so x = -3.2 and y = -7.6. Sides of
      // 0.15 on a 0.2 step keep the triangles apart.
      const float x = static_cast<float>(i % 100) * 0.2f - 10.0f;
      const float y = static_cast<float>(i / 100) * 0.2f - 10.0f;
      v[0] = WorldVertex{x, y, 20.0f, 0, 0, -1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 0, 0};
      v[1] = WorldVertex{x + 0.15f, y, 20.0f, 0, 0, -1, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, 0, 0, 0};
      v[2] = WorldVertex{x, y + 0.15f, 20.0f, 0, 0, -1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 1, 0, 0};
    }
    renderer->EndScene();
    renderer->Present();
  }
  const double frames = static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * kPolygons);
  state.counters["draws/frame"] =
      static_cast<double>(g_renderListStats.deviceDraws - listsBefore.deviceDraws) / frames;
  const double asked = static_cast<double>(g_stateCacheStats.asked - cacheBefore.asked);
  const double sent = static_cast<double>(g_stateCacheStats.sent - cacheBefore.sent);
  state.counters["cache_asked/frame"] = asked / frames;
  state.counters["cache_sent/frame"] = sent / frames;
  // Guards the division when the cache was asked nothing.
  state.counters["cache_hit"] = asked > 0 ? 1.0 - sent / asked : 0.0;
  renderer->ReleaseDevice(false);
  SetDirect3DFactoryForTests(nullptr);
}
BENCHMARK(QueueAndFlush)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
