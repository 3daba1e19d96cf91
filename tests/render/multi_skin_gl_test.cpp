// Formula skins on a real OpenGL device: a quad whose texture number has a skin, drawn through
// SetMaterial, takes the texture its sub-skins choose for the item bytes of the draw's context.
// The quad's image comes from the image map table, as the program loads it: its file number
// (0x97xx) differs from the image number (0x00xx) the skin registers under.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/file_man.h"
#include "core/tlx_values.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "render/image_files.h"
#include "render/image_map_table.h"
#include "render/image_name_tables.h"
#include "render/lib3d_hooks.h"
#include "render/lib3d_object.h"
#include "render/multi_skin.h"
#include "render/renderer.h"
#include "render/support/lib3d_gl_fixture.h"
#include "render/support/palette_block.h"
#include "support/plenty_of_memory.h"
#include "render/texture_info_table.h"

namespace {

// A 4x4 BMP of one colour (0xRRGGBB).
std::string SolidBmp(uint32_t rgb) {
  render::DecodedImage image = render::MakeImage(gfx::D3DFMT_X8R8G8B8, 4, 4);
  std::vector<uint8_t>& bits = image.levels[0].bits;
  for (size_t i = 0; i + 3 < bits.size(); i += 4) std::memcpy(&bits[i], &rgb, 4);
  const std::vector<uint8_t> file = render::WriteBmp(image);
  return std::string(file.begin(), file.end());
}

// An 8 x 8 paletted picture of one palette entry.
std::string SkinGlPcx(uint8_t entry) {
  render::DecodedImage image = render::MakeImage(gfx::D3DFMT_P8, 8, 8);
  image.levels[0].bits.assign(64, entry);
  for (size_t i = 0; i < image.palette.size(); ++i) {
    image.palette[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x010101u);
  }
  const std::vector<uint8_t> bytes = render::WritePcx(image);
  return std::string(bytes.begin(), bytes.end());
}

class MultiSkinGlTest : public testsupport::Lib3DGlTest {
 protected:
  void SetUp() override {
    lib3d::ResetHooksForTests();
    multi_skin::ResetForTests();
    testsupport::Lib3DGlTest::SetUp();
    if (HasFatalFailure()) return;
    palettes_ = testsupport::PaletteBlock(32);
    ASSERT_EQ(lib_->SetPalettes(palettes_.data()), CLib3D::kOk);
    platform::os::SetDataRoot(dir_.path() + "/");
    platform::os::SetInstallRoot(dir_.path() + "/");
    // One texture directory (file directory 0x97, image directory 0) of three slots.
    File_Man.SetMemoryQuery(testsupport::PlentyOfMemory);
    dir_.Write("ROOTS.DIR", "7 7 .\n140 7 landscape\n151 7 imagemap\n");
    dir_.Write("DIR.DIR", "DIR.DIR ROOTS.DIR\n");
    dir_.Write("landscape/DIR.DIR", "DIR.DIR A B C D IMAGEDIR.BIN\n");
    const std::vector<UByte> list = MakeImageDirectoryList({{0x9700, 0x9A00, 3}});
    dir_.Write("landscape/IMAGEDIR.BIN", std::string(list.begin(), list.end()));
    dir_.Write("imagemap/DIR.DIR", "DIR.DIR\nPLAIN1.PCX\nPLAIN2.PCX\n");
    dir_.Write("imagemap/plain1.pcx", SkinGlPcx(3));
    dir_.Write("imagemap/plain2.pcx", SkinGlPcx(4));
    File_Man.ResetForTests();
    File_Man.setup();
    ResetImageNameTablesForTests();
    Image_Map_Table.ResetForTests();
    Image_Map_Table.LoadDirectories();
    InstallMultiSkinHooks();
  }
  void TearDown() override {
    multi_skin::ResetForTests();
    Image_Map_Table.UnLoadImageMaps();
    Image_Map_Table.ResetForTests();
    ResetImageNameTablesForTests();
    File_Man.ResetForTests();
    File_Man.SetMemoryQuery(nullptr);
    g_textureInfo.re_init(false, true);
    SetMultiSkinHooks(MultiSkinHooks{});
    testsupport::Lib3DGlTest::TearDown();
    lib3d::ResetHooksForTests();
  }

  // One frame: a quad over the whole view with the material, for the item bytes given.
  void DrawFrame(const Material& m, const std::vector<uint8_t>& item) {
    DrawQuads(m, {item}, 40.0f);
  }

  // A material over the image the table loads for the number.
  static Material ImageMaterial(ImageNumber number) {
    Material m;
    m.maps[0] = Image_Map_Table.GetImageMap(number);
    m.mapCount = 1;
    m.invWidth[0] = m.invHeight[0] = 1.0f / 8;
    return m;
  }

  // One frame of quads side by side across the view, one per item, in order from the left;
  // the 3D engine sets each item's context before it draws it.
  void DrawQuads(const Material& m, const std::vector<std::vector<uint8_t>>& items, float width) {
    ASSERT_EQ(lib_->BeginScene(RenderTarget{}), CLib3D::kOk);
    ASSERT_EQ(lib_->ClearTarget(0x000000FF), CLib3D::kOk);
    for (SLong s = 0; s < 3; ++s) lib_->LoadIdentity(&s);
    const UWord fov = 16384;
    const float nearZ = 1.0f;
    const float farZ = 1000.0f;
    ASSERT_EQ(lib_->SetViewer(&fov, &nearZ, &farZ, 0), CLib3D::kOk);
    SLong mode = 1;  // the texels as they are
    lib_->SetShadeMode(&mode);
    const float step = width / static_cast<float>(items.size());
    for (size_t q = 0; q < items.size(); ++q) {
      lib_->SetMultiSkinContext(items[q].data(), static_cast<SLong>(items[q].size()), 5);
      const float left = -width / 2 + step * static_cast<float>(q);
      const float right = left + step;
      const SLong n = 4;
      PolyVertex* v = lib_->BeginPoly(&m, &n);
      ASSERT_NE(v, nullptr) << lib3d::g_lastError;
      const float corners[4][5] = {
          {left, 20, 5, 0, 0}, {right, 20, 5, 4, 0}, {right, -20, 5, 4, 4}, {left, -20, 5, 0, 4}};
      for (int i = 0; i < 4; ++i) {
        v[i] = PolyVertex{};
        v[i].x = corners[i][0];
        v[i].y = corners[i][1];
        v[i].z = corners[i][2];
        v[i].u = static_cast<SLong>(corners[i][3]);
        v[i].v = static_cast<SLong>(corners[i][4]);
      }
      ASSERT_EQ(lib_->EndPoly(), CLib3D::kOk);
    }
    ASSERT_EQ(lib_->EndScene(), CLib3D::kOk);
  }

  std::vector<UByte> palettes_;
};

// Animation data whose unit bytes (102, 103) name a squadron code.
std::vector<uint8_t> Unit(char first, char second) {
  std::vector<uint8_t> data(120, 0);
  data[102] = static_cast<uint8_t>(first - 'A');
  data[103] = static_cast<uint8_t>(second - 'A');
  return data;
}

TEST_F(MultiSkinGlTest, TheQuadChangesTextureWithTheItemsUnit) {
  dir_.Write("TextureMap/red.bmp", SolidBmp(0xFF0000));
  dir_.Write("TextureMap/green.bmp", SolidBmp(0x00FF00));
  dir_.Write("MultiSkin/0001.ms",
             "# squadron codes by unit\n"
             "use TextureMap\\red.bmp if unit==sq\"QV\"\n"
             "use TextureMap\\green.bmp if unit==sq\"AB\"\n");
  LoadAllMultiSkins();
  ASSERT_NE(g_textureInfo.GetMultiSkin(0x0001), nullptr);
  const Material m = ImageMaterial(0x0001);
  ASSERT_EQ(m.maps[0]->identity & 0xFFFF, 0x9701u);

  struct Frame {
    char a, b;
    uint32_t colour;
  };
  const Frame frames[] = {{'Q', 'V', 0xFF0000},
                          {'A', 'B', 0x00FF00},
                          {'Q', 'V', 0xFF0000},
                          {'X', 'Y', 0xFF0000}};  // none holds: the first
  for (const Frame& f : frames) {
    DrawFrame(m, Unit(f.a, f.b));
    if (HasFatalFailure()) return;
    EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), f.colour) << f.a << f.b;
  }
  // Each file became one texture.
  const int textures = r_->TextureCount();
  DrawFrame(m, Unit('A', 'B'));
  EXPECT_EQ(r_->TextureCount(), textures);
}

// An array sub-skin keeps its index while its entry follows the unit: within one frame the
// library's change filter must still see the new texture.
TEST_F(MultiSkinGlTest, AnArraySubSkinFollowsTheUnitThroughTheChangeFilter) {
  dir_.Write("TextureMap/red.bmp", SolidBmp(0xFF0000));
  dir_.Write("TextureMap/green.bmp", SolidBmp(0x00FF00));
  dir_.Write("MultiSkin/0002.ms",
             "code[0] = TextureMap\\red.bmp\n"
             "code[1] = TextureMap\\green.bmp\n"
             "use code[i] where i = unit==sq\"AB\" if 1\n");
  LoadAllMultiSkins();
  ASSERT_NE(g_textureInfo.GetMultiSkin(0x0002), nullptr);
  const Material m = ImageMaterial(0x0002);
  // Two aircraft of different units in one frame, the same material and sub-skin.
  DrawQuads(m, {Unit('Q', 'V'), Unit('A', 'B')}, 40.0f);
  if (HasFatalFailure()) return;
  EXPECT_EQ(Pixel(kWidth / 4, kHeight / 2), 0xFF0000u);
  EXPECT_EQ(Pixel(kWidth * 3 / 4, kHeight / 2), 0x00FF00u);
  DrawQuads(m, {Unit('A', 'B'), Unit('Q', 'V')}, 40.0f);
  if (HasFatalFailure()) return;
  EXPECT_EQ(Pixel(kWidth / 4, kHeight / 2), 0x00FF00u);
  EXPECT_EQ(Pixel(kWidth * 3 / 4, kHeight / 2), 0xFF0000u);
}

}  // namespace
