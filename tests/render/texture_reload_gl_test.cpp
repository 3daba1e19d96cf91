// The texture reload on a real device: a texture file changed on disk while its image map and
// device texture are in use is read again, the map holds the new texels, and the texture-info
// entry names the new device texture and its class.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file_man.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "render/image_files.h"
#include "render/image_map_table.h"
#include "render/image_name_tables.h"
#include "render/texture_info_table.h"
#include "render/texture_reload.h"
#include "support/lib3d_gl_fixture.h"
#include "support/plenty_of_memory.h"

namespace {

namespace fs = std::filesystem;

// The show hook set in SetUp appends each message text here instead of opening a box, so an
// unexpected error fails an expectation rather than waiting for a click.
std::vector<std::string> g_boxes;

// An 8 x 8 paletted picture of one palette entry.
std::string PcxOf(uint8_t entry) {
  render::DecodedImage image = render::MakeImage(gfx::D3DFMT_P8, 8, 8);
  // P8 has one byte per texel, so 8 x 8 texels need 64 bytes.
  image.levels[0].bits.assign(64, entry);
  for (size_t i = 0; i < image.palette.size(); ++i) {
    // The multiplication repeats i in the three colour bytes, which makes a grey ramp: entry 3 is
    // 0xFF030303, entry 9 is 0xFF090909.
    image.palette[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x010101u);
  }
  const std::vector<uint8_t> bytes = render::WritePcx(image);
  return std::string(bytes.begin(), bytes.end());
}

class TextureReloadGlTest : public testsupport::Lib3DGlTest {
 protected:
  void SetUp() override {
    Lib3DGlTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // here before going on.
    if (HasFatalFailure()) return;
    g_boxes.clear();
    platform::ui::MessageBoxHooks hooks = platform::ui::GetMessageBoxHooks();
    hooks.show = [](const std::string& text, const std::string&, platform::ui::MessageButtons) {
      g_boxes.push_back(text);
      return platform::ui::MessageResult::kOk;
    };
    platform::ui::SetMessageBoxHooks(hooks);
    // The trailing slash is needed because Touch appends relative names directly to root_.
    root_ = tree_.path() + "/";
    platform::os::SetDataRoot(root_);
    platform::os::SetInstallRoot(root_);
    File_Man.SetMemoryQuery(testsupport::PlentyOfMemory);
    // The texture directory list (one record: directory 0x97 of two slots) and the folder.
    tree_.Write("ROOTS.DIR", "7 7 .\n140 7 landscape\n151 7 imagemap\n");
    tree_.Write("DIR.DIR", "DIR.DIR ROOTS.DIR\n");
    tree_.Write("landscape/DIR.DIR", "DIR.DIR A B C D IMAGEDIR.BIN\n");
    // Directory 0x97 is decimal 151, the number ROOTS.DIR gives to imagemap, so the two have to
    // stay in step.
    const std::vector<UByte> list = MakeImageDirectoryList({{0x9700, 0x9A00, 2}});
    tree_.Write("landscape/IMAGEDIR.BIN", std::string(list.begin(), list.end()));
    tree_.Write("imagemap/DIR.DIR", "DIR.DIR\nPLAIN.PCX\n");
    tree_.Write("imagemap/plain.pcx", PcxOf(3));
    Touch(0);
    File_Man.ResetForTests();
    File_Man.setup();
    ResetImageNameTablesForTests();
    Image_Map_Table.ResetForTests();
    Image_Map_Table.LoadDirectories();
    g_textureInfo.re_init(true, true);
  }
  void TearDown() override {
    // The maps and the texture-info entries are dropped before the base TearDown runs.
    // SKINNERS_MODE outlives the fixture, so it is cleared here, which also covers a test that an
    // ASSERT ended early.
    Image_Map_Table.UnLoadImageMaps();
    Image_Map_Table.ResetForTests();
    ResetImageNameTablesForTests();
    ResetTextureReloadForTests();
    g_textureInfo.re_init(true, true);
    TLX_Values.SKINNERS_MODE = false;
    File_Man.ResetForTests();
    File_Man.SetMemoryQuery(nullptr);
    platform::ui::message_box::ResetForTests();
    Lib3DGlTest::TearDown();
  }
  void Touch(int seconds) {
    fs::last_write_time(root_ + "imagemap/plain.pcx", base_ + std::chrono::seconds(seconds));
  }

  testsupport::TempFolder tree_{"zv_reload"};
  std::string root_;
  // Ten hours back keeps base_ plus a few seconds in the past, and stamps set from it differ
  // however quickly the test runs.
  const fs::file_time_type base_ = fs::file_time_type::clock::now() - std::chrono::hours(10);
};

TEST_F(TextureReloadGlTest, AChangedTextureFileGivesTheMapAndItsEntryTheNewTexture) {
  // PLAIN.PCX is the first name after DIR.DIR itself in the folder's list, hence number 1.
  ImageMap* map = Image_Map_Table.GetImageMap(0x0001);
  ASSERT_EQ(map->width, 8);
  ASSERT_EQ(map->pixels[0], 3);
  ASSERT_EQ(lib_->LoadObjectTexture(map), CLib3D::kOk);
  ASSERT_NE(map->textureHandle, 0);
  const int oldHandle = map->textureHandle;
  // The entry is filled with the old texture by hand, so the reload has something stale to
  // replace.
  g_textureInfo.SetTextureAndIndex(0x0001, r_->GetTexture(oldHandle), oldHandle);

  // Write stamps the file with the current time, so Touch must follow it.
  tree_.Write("imagemap/plain.pcx", PcxOf(9));
  Touch(5);
  TLX_Values.SKINNERS_MODE = true;
  RequestTextureReload();
  ASSERT_TRUE(TextureReloadPending());
  // The draw thread runs it between frames.
  RunPendingTextureReload();
  EXPECT_FALSE(TextureReloadPending());

  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
  // The map is fetched again because the reload may have replaced the object behind the earlier
  // pointer.
  ImageMap* again = Image_Map_Table.GetLoaded(0x0001);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->width, 8);
  EXPECT_EQ(again->pixels[0], 9);
  ASSERT_NE(again->textureHandle, 0);
  gfx::Texture* texture = r_->GetTexture(again->textureHandle);
  ASSERT_NE(texture, nullptr);
  const TextureInfo* entry = g_textureInfo.Find(0x0001);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->index, again->textureHandle);
  EXPECT_EQ(entry->texture, texture);
  gfx::D3DSURFACE_DESC desc{};
  ASSERT_FALSE(gfx::Failed(texture->GetLevelDesc(0, &desc)));
  // The expected class comes from the format the device texture really has. Class 0 is the one for
  // an unknown format, so it is ruled out separately.
  EXPECT_EQ(entry->flags, TextureFormatClass(desc.Format));
  EXPECT_NE(entry->flags, 0);
  // The queue is empty: a second check finds nothing new.
  EXPECT_EQ(texture_changes::Count(), 0);
  CheckChangedTextureFiles();
  EXPECT_EQ(texture_changes::Count(), 0);
}

}  // namespace
