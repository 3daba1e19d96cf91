// Texture files into image maps: a 1024 x 1024 PCX file block (run-length rows and palette
// check) and a 1024 x 1024 DXT1 file read from disk by name.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/os/install_root.h"
#include "platform/ui/message_box.h"
#include "render/image_files.h"
#include "render/texture_files.h"
#include "support/temp_folder.h"

namespace {

constexpr uint32_t kSide = 1024;

void BM_LoadImageFilePcx(benchmark::State& state) {
  render::DecodedImage image = render::MakeImage(gfx::D3DFMT_P8, kSide, kSide);
  // Rows of short runs and single texels, as painted textures have.
  for (size_t i = 0; i < image.levels[0].bits.size(); ++i)
    image.levels[0].bits[i] = static_cast<uint8_t>((i / 3) * 7 + (i % 5 == 0));
  const std::vector<uint8_t> file = render::WritePcx(image);
  for (auto _ : state) {
    ImageMap map;
    benchmark::DoNotOptimize(LoadImageFile(map, file.data(), file.size(), {}, {}));
    benchmark::DoNotOptimize(map.pixels);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_LoadImageFilePcx)->Unit(benchmark::kMicrosecond);

void BM_LoadImageFileDxt1(benchmark::State& state) {
  testsupport::TempFolder dir("zv_texbench");
  platform::os::SetInstallRoot(dir.path());
  platform::ui::Headless().SetEcho(false);
  const std::vector<uint8_t> file =
      render::WriteDds(render::MakeImage(gfx::D3DFMT_DXT1, kSide, kSide));
  dir.Write("big.dds", std::string(file.begin(), file.end()));
  const std::string name = dir.File("big");
  for (auto _ : state) {
    ImageMap map;
    benchmark::DoNotOptimize(LoadImageFile(map, file.data(), 4, name, {}));
    benchmark::DoNotOptimize(map.pixels);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide / 2);
}
BENCHMARK(BM_LoadImageFileDxt1)->Unit(benchmark::kMicrosecond);

}  // namespace
