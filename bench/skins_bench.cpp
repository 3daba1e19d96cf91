// Formula skins in the draw path: SetMaterial on skinned materials for 25, 100 and 400 aircraft a
// frame (100 the budget's case),
// each with three skinned textures (squadron codes by unit from an array, the aircraft letter
// by planeid from an array, the camouflage by date among three plain sub-skins). The skins are
// evaluated before SetMaterial's change filter, so every call costs its conditions. Counters:
// evaluations per frame, and the frame's share of a 30 ms frame. No device: textures are faked.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/debug_log.h"
#include "core/settings_file.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "render/lib3d_object.h"
#include "render/multi_skin.h"
#include "render/texture_info_table.h"
#include "support/temp_folder.h"

namespace {

constexpr double kFrameSeconds = 0.030;

int g_next = 1;
int FakeFile(const std::string&) {
  return g_next++;
}
int FakeMemory(const std::vector<uint8_t>&, const std::string&) {
  return g_next++;
}

struct Scene {
  std::unique_ptr<testsupport::TempFolder> dir;
  std::unique_ptr<Lib3D> lib;
  std::vector<ImageMap> images;
  std::vector<Material> materials;
  std::vector<std::vector<uint8_t>> items;
};

Scene MakeScene(int aircraft) {
  lib3d::ResetSharedForTests();
  multi_skin::ResetForTests();
  g_textureInfo.re_init(true, true);
  Scene s;
  s.dir = std::make_unique<testsupport::TempFolder>();
  SetSettingsFolder(s.dir->path());
  DebugLog::StartSession(s.dir->path());
  platform::os::SetDataRoot(s.dir->path() + "/");
  platform::ui::Headless().SetEcho(false);
  SetSkinTextureLoader({[] { return true; }, &FakeFile, &FakeMemory});
  InstallMultiSkinHooks();

  std::string codes;
  std::string letters;
  for (int i = 0; i < 10; ++i) {
    const std::string file = "TextureMap/code" + std::to_string(i) + ".dds";
    s.dir->Write(file, "DDS ");
    codes += "code[" + std::to_string(i) + "] = TextureMap\\code" + std::to_string(i) + ".dds\n";
    letters +=
        "letter[" + std::to_string(i) + "] = TextureMap\\code" + std::to_string(i) + ".dds\n";
  }
  for (const char* f : {"TextureMap/early.dds", "TextureMap/mid.dds", "TextureMap/late.dds"})
    s.dir->Write(f, "DDS ");
  s.dir->Write("MultiSkin/0101.ms", codes +
                                        "use code[i] where i = (unit % 10) if gear<0.5\n"
                                        "use code[i] where i = 0 if 1\n");
  s.dir->Write("MultiSkin/0102.ms", letters + "use letter[i] where i = planeid % 10 if 1\n");
  s.dir->Write("MultiSkin/0103.ms",
               "use TextureMap\\early.dds if date<Jul10th1940\n"
               "use TextureMap\\mid.dds if date>=Jul10th1940 && date<Sep15th1940\n"
               "use TextureMap\\late.dds if date>=Sep15th1940\n");
  LoadAllMultiSkins();

  s.lib = std::make_unique<Lib3D>();
  s.images.resize(3);
  for (int i = 0; i < 3; ++i) {
    s.images[i].width = s.images[i].height = 8;
    s.images[i].identity = 0x30000u | static_cast<ULong>(0x101 + i);
    s.images[i].imageNumber = static_cast<UWord>(0x101 + i);  // as the image map table sets it
    Material m;
    m.maps[0] = &s.images[i];
    m.mapCount = 1;
    m.invWidth[0] = m.invHeight[0] = 1.0f / 8;
    s.materials.push_back(m);
  }
  for (int a = 0; a < aircraft; ++a) {
    std::vector<uint8_t> item(120, 0);
    item[102] = static_cast<uint8_t>(a % 26);
    item[103] = static_cast<uint8_t>((a * 7) % 26);
    item[104] = static_cast<uint8_t>(a % 36);
    item[116] = static_cast<uint8_t>(a % 5 == 0);
    s.items.push_back(item);
  }
  return s;
}

void BM_SkinnedMaterials(benchmark::State& state) {
  Scene s = MakeScene(static_cast<int>(state.range(0)));
  long long evaluations = 0;
  long long frames = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const long long before = multi_skin::EvaluationCount();
    for (const std::vector<uint8_t>& item : s.items) {
      s.lib->SetMultiSkinContext(item.data(), static_cast<SLong>(item.size()), 5);
      for (const Material& m : s.materials) benchmark::DoNotOptimize(s.lib->SetMaterial(&m, 0));
    }
    evaluations += multi_skin::EvaluationCount() - before;
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++frames;
  }
  state.counters["evaluations_per_frame"] =
      benchmark::Counter(frames > 0 ? static_cast<double>(evaluations) / frames : 0);
  state.counters["share_of_30ms_frame"] =
      benchmark::Counter(frames > 0 ? seconds / frames / kFrameSeconds : 0);
  s.lib->SetMultiSkinContext(nullptr, 0, 0);  // the items go with the scene
  s.lib.reset();
  multi_skin::ResetForTests();
  g_textureInfo.re_init(true, true);
}
BENCHMARK(BM_SkinnedMaterials)->Arg(25)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);

}  // namespace
