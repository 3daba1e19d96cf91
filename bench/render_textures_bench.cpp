// Texture files into image maps: a 1024 x 1024 PCX file block (run-length rows and palette
// check) and a 1024 x 1024 DXT1 file read from disk by name; and the image-map table's look-up of
// a loaded number, which every textured polygon makes.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/file_man.h"
#include "core/settings_file.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "render/image_files.h"
#include "render/image_map_table.h"
#include "render/texture_files.h"
#include "support/temp_folder.h"

namespace {

// Three benchmarks share the pattern of preparing files untimed and then looping over one call.
// The first decodes from memory, the second goes through the disk, and the third builds a small
// data tree and asks a table that is already filled. DoNotOptimize keeps the results alive so the
// compiler cannot drop the work.
constexpr uint32_t kSide = 1024;

void BM_LoadImageFilePcx(benchmark::State& state) {
  render::DecodedImage image = render::MakeImage(gfx::D3DFMT_P8, kSide, kSide);
  // Rows of short runs and single texels, as painted textures have.
  for (size_t i = 0; i < image.levels[0].bits.size(); ++i)
    image.levels[0].bits[i] = static_cast<uint8_t>((i / 3) * 7 + (i % 5 == 0));
  // The pattern starts 1, 0, 0, 7, 7, 8, 14, 14, 14: runs of three, broken at every fifth texel.
  const std::vector<uint8_t> file = render::WritePcx(image);
  for (auto _ : state) {
    // A new map per pass, so its construction and destruction are timed too.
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
    // Four bytes cannot hold the image, so the texels have to come from the file found by name.
    benchmark::DoNotOptimize(LoadImageFile(map, file.data(), 4, name, {}));
    benchmark::DoNotOptimize(map.pixels);
  }
  // DXT1 stores four bits a texel, hence half a byte: 524,288 bytes a pass.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide / 2);
}
BENCHMARK(BM_LoadImageFileDxt1)->Unit(benchmark::kMicrosecond);

// Eight loaded textures of the image maps' folder, asked for in turn.
void BM_GetImageMapLoaded(benchmark::State& state) {
  testsupport::TempFolder dir("zv_imagemapbench");
  const std::string root = dir.path() + "/";
  platform::os::SetDataRoot(root);
  platform::os::SetInstallRoot(root);
  SetSettingsFolder(root);
  platform::ui::Headless().SetEcho(false);
  dir.Write("ROOTS.DIR", "1 data\n140 1 lists\n151 1 maps\n");
  dir.Write("data/lists/DIR.DIR", "DIR.DIR A B C D IMAGES.LST\n");
  // The high byte of 0x9700 is 151, the number ROOTS.DIR gives the maps folder.
  const std::vector<UByte> list = MakeImageDirectoryList({{0x9700, 0x9A00, 9}});
  dir.Write("data/lists/IMAGES.LST", std::string(list.begin(), list.end()));
  // DIR.DIR takes position 0, so T1.SGI to T8.SGI stand at positions 1 to 8, the numbers asked for
  // below.
  std::string names = "DIR.DIR";
  for (int i = 1; i < 9; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "T%d.SGI", i);
    names += ' ';
    names += name;
    render::SgiImage image;
    image.width = image.height = 16;
    image.bytes.assign(256, static_cast<uint8_t>(i));
    const std::vector<uint8_t> file = render::WriteSgi(image);
    dir.Write(std::string("data/maps/") + name, std::string(file.begin(), file.end()));
  }
  dir.Write("data/maps/DIR.DIR", names + "\n");
  // Runs after the roots are set and the tree is written, since the directories are read from
  // those files.
  File_Man.setup();
  Image_Map_Table.LoadDirectories();
  // Loads all eight beforehand, leaving just the look-up in the timed loop.
  for (ImageNumber n = 1; n < 9; ++n) Image_Map_Table.GetImageMap(n);
  ImageNumber n = 0;
  for (auto _ : state) {
    // Cycles 1 to 8: 7 gives 8, and 8 & 7 is 0, which gives 1 again.
    n = static_cast<ImageNumber>((n & 7) + 1);
    benchmark::DoNotOptimize(Image_Map_Table.GetImageMap(n));
  }
  // The table and the file manager are globals that outlive this function, so both are put back
  // here.
  Image_Map_Table.ResetForTests();
  File_Man.ShutDown();
}
BENCHMARK(BM_GetImageMapLoaded);

}  // namespace
