// The overlay's start-up and session work: the display language, the HUD's label texts copied
// at session start and the fixed images marked at the view's construction.

#include <gtest/gtest.h>

#include <string>

#include "core/file_man.h"
#include "core/string_table.h"
#include "core/tlx_values.h"
#include "render/image_map_table.h"
#include "overlay_recording_lib.h"
#include "support/file_test_tree.h"
#include "views/overlay.h"
#include "views/overlay_frame.h"
#include "views/overlay_hooks.h"
#include "views/overlay_loader.h"
#include "views/overlay_state.h"
#include "world/views_hooks.h"

namespace {

TEST(Language, FolderAboveTheLast18Characters) {
  // 18 characters: the part of the path that is cut.
  const std::string tail = "\\radio\\scriptA.bin";
  ASSERT_EQ(tail.size(), 18u);
  const struct {
    std::string path;
    SLong index;
  } cases[] = {
      {"C:\\Game\\English" + tail, 0},
      {"C:\\Game\\FRENCH" + tail, 1},
      {"/data/german" + tail, 2},
      {"D:spanish" + tail, 3},
      {"Italian" + tail, 4},
      {"x:/russian" + tail, 5},
      {"/data/Japanese" + tail, 6},
      {"/data/klingon" + tail, -1},
      {"/data/englishx" + tail, -1},
      {"C:\\Game\\English\\radio" + tail, -1},
      {tail, -1},
      {"//", -1},
      {"", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(overlay_frame::LanguageFromPath(c.path), c.index) << c.path;
  }
}

TEST(Language, WithoutTheResourceTheRadioScriptsFolderDecides) {
  // The table holds no string 19 and the file manager no tree: English.
  ASSERT_EQ(string_table::Text(19), nullptr);
  overlay_state::S().language = 4;
  OverLay::SelectLanguage();
  EXPECT_EQ(OverLay::Language(), 0);
  EXPECT_EQ(OverLay::LanguageOffset(0), 0);
  EXPECT_EQ(OverLay::LanguageOffset(7), 0);
}

// A tree whose radio scripts (file 0x7104) lie in a language folder.
class LanguageTree : public FileTreeTest {
 protected:
  void SetUp() override {
    FileTreeTest::SetUp();
    File_Man.ResetForTests();
  }
  void UseFolder(const std::string& language) {
    Write("ROOTS.DIR", "1 data\n112 1 " + language + "\n113 112 radio\n");
    Write("data/" + language + "/radio/DIR.DIR", "DIR.DIR A B C scriptA.bin\n");
    Write("data/" + language + "/radio/scriptA.bin", "scripts");
    File_Man.setup();
  }
};

TEST_F(LanguageTree, TheRadioScriptsFolderNamesTheLanguage) {
  UseFolder("German");
  ASSERT_TRUE(File_Man.existnumberedfile(0x7104));
  OverLay::SelectLanguage();
  EXPECT_EQ(OverLay::Language(), 2);
}

TEST_F(LanguageTree, AnUnknownFolderIsEnglish) {
  UseFolder("Welsh");
  overlay_state::S().language = 3;
  OverLay::SelectLanguage();
  EXPECT_EQ(OverLay::Language(), 0);
}

TEST_F(LanguageTree, TheLoaderHoldsItsBackgroundFromSetUpToEnd) {
  std::string list = "DIR.DIR";
  for (int i = 1; i < 0x1D; ++i) list += " F" + std::to_string(i);
  Write("ROOTS.DIR", "1 data\n109 1 art\n");
  Write("data/art/DIR.DIR", list + " LOADING.BMP\n");
  Write("data/art/loading.bmp", std::string(100, 'p'));
  File_Man.setup();
  OverlayRecordingLib lib(640, 480);
  OverLay::SetScreen(&lib, nullptr);
  OverLay::LoaderScreen(0);
  EXPECT_EQ(overlay_loader::State().picture.getsize(), 100u);
  EXPECT_EQ(lib.loadingScreens, 1);
  OverLay::LoaderScreen(0x0240);
  EXPECT_EQ(overlay_loader::State().picture.getsize(), 100u);
  OverLay::LoaderScreen(0xFFFF);
  EXPECT_EQ(overlay_loader::State().picture.getdata(), nullptr);
  OverLay::SetScreen(nullptr, nullptr);
}

TEST(HudLabels, CopiedAtSessionStartAndLetGoAtItsEnd) {
  auto& s = overlay_state::S();
  EXPECT_STREQ(overlay_state::HudLabel(715), "Alt");
  OverLay::SessionStart();
  ASSERT_TRUE(s.sessionTexts);
  // Every one of the 31 ids, in order, the table's text.
  for (size_t i = 0; i < std::size(overlay_state::kHudLabelIds); ++i) {
    EXPECT_EQ(s.hudLabels[i], string_table::TextOrEmpty(overlay_state::kHudLabelIds[i]));
  }
  EXPECT_EQ(s.hudLabels[28], "Gun Ammo.");
  EXPECT_EQ(s.hudLabels[30], "ft");
  // The HUD reads the copies while the session runs.
  s.hudLabels[1] = "Hoehe";
  EXPECT_STREQ(overlay_state::HudLabel(715), "Hoehe");
  EXPECT_STREQ(overlay_state::HudLabel(912), "Recording");
  OverLay::SessionEnd();
  EXPECT_TRUE(s.hudLabels[1].empty());
  EXPECT_STREQ(overlay_state::HudLabel(715), "Alt");
}

// The image table's four directories over a list file; no texture file is needed to mark.
class OverlayImages : public FileTreeTest {
 protected:
  void SetUp() override {
    FileTreeTest::SetUp();
    Image_Map_Table.ResetForTests();
    Write("ROOTS.DIR", "1 data\n140 1 lists\n");
    Write("data/lists/DIR.DIR", "DIR.DIR A B C D IMAGES.LST\n");
    const std::vector<UByte> list = MakeImageDirectoryList(
        {{0x9700, 0x9A00, 40}, {0x9900, 0x9D00, 8}, {0x9800, 0x9B00, 0x40}, {0x9C00, 0x9E00, 4}});
    Write("data/lists/IMAGES.LST", std::string(list.begin(), list.end()));
    // The folder's tree of builtin shapes gives way to this one.
    File_Man.ResetForTests();
    File_Man.setup();
    Image_Map_Table.LoadDirectories();
    ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
    ASSERT_EQ(Image_Map_Table.DirectoryCount(), 5);
  }
  void TearDown() override {
    Image_Map_Table.ResetForTests();
    TLX_Values.ADD_X8 = AddFileList{};
    FileTreeTest::TearDown();
  }
  // The normal folder's bit of an index of a directory.
  static bool Marked(int directory, int index) {
    const ImageMapDirectory* d = Image_Map_Table.Directory(directory);
    return d != nullptr && ((d->loaded[index / 32] >> (index % 32)) & 1) != 0;
  }
  static bool Marked16(int directory, int index) {
    const ImageMapDirectory* d = Image_Map_Table.Directory(directory);
    if (d == nullptr) return false;
    const int bit = d->count + index;
    return ((d->loaded[bit / 32] >> (bit % 32)) & 1) != 0;
  }
};

TEST_F(OverlayImages, FixedImagesInTheNormalFolderAndTheAddList) {
  TLX_Values.ADD_X8.numbers[0] = 0x0105;
  TLX_Values.ADD_X8.numbers[1] = 0x70000;  // no image number: left alone
  TLX_Values.ADD_X8.count = 2;
  OverLay::MarkOverlayImages();
  for (int index = 0x36; index <= 0x3D; ++index) {
    EXPECT_EQ(Marked(2, index), index >= 0x37 && index <= 0x3C) << std::hex << index;
    EXPECT_FALSE(Marked16(2, index)) << std::hex << index;
  }
  EXPECT_TRUE(Marked(1, 5));
  EXPECT_EQ(ForceNormalImageFolder.load(), 0);
}

TEST_F(OverlayImages, TheViewsConstructionCallsThroughItsHook) {
  overlay_hooks::Install();
  GetViewsHooks().markOverlayImages();
  EXPECT_TRUE(Marked(2, 0x37));
  EXPECT_TRUE(Marked(2, 0x3C));
}

}  // namespace
