/*
 * Loads files by number from a temporary install tree and checks which bytes, names, warnings and
 * message boxes come out. A number such as 0x0901 selects directory 9 with its high byte and entry
 * 1 of that directory's list with its low byte. The fixture writes the tree before it sets up
 * File_Man, and the tests then steer loads through TLX_Values, the File_Man hooks and the headless
 * message box. The tests share these globals, so the order of flushing, switching and loading
 * matters. The last tests check the image lists, first as raw bytes and then through
 * File_Man.dirname.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file_man.h"
#include "core/file_man_hooks.h"
#include "core/preload.h"
#include "core/texture_open.h"
#include "support/file_test_tree.h"

namespace {

// What the landscape's ground-map option and the frame drawer's drawn flag would answer.
SLong g_groundMapOption = 0;
// The hook lambda reads this at call time, so a test can flip it between two loads without
// installing the hooks again.
bool g_threeDDrawn = false;

class TextureOpenTest : public FileTreeTest {
 protected:
  void SetUp() override {
    FileTreeTest::SetUp();
    WriteStandardTree();
    // The line "9 tex" makes Tex the directory behind the 0x09xx numbers used below.
    Write("ROOTS.DIR", "5 maps\n6 5 tiles\n9 tex\n");
    // A name's position is the low byte of its file number: DIR.DIR is 0, SKY.X8 is 1, GONE.DAT is
    // 9. Inserting a name shifts the numbers after it. SHAPE.FX, MISSING.PCX, MISSING.BIN and
    // GONE.DAT are listed but not written, which is what their tests rely on.
    Write("Tex/DIR.DIR",
          "DIR.DIR SKY.X8 CLOUD.X8 SHAPE.FX MISSING.PCX MISSING.BIN PARA.X8 VSROCK.BIN "
          "NOTABLE.X8 GONE.DAT\n");
    // Each file's content names its source, so the loaded text tells which file was opened.
    Write("Tex/SKY.X8", "x8 sky");
    Write("Tex/SKY.DDS", "dds sky");
    Write("Tex/CLOUD.X8", "x8 cloud");
    Write("Tex/Cloud.pcx", "pcx cloud");
    Write("Tex/PARA.X8", "x8 para");
    Write("Tex/VSROCK.BIN", "shape");
    Write("Tex/NOTABLE.X8", "x8 unknown");
    Write("TextureMap/Dummy.dds", "dummy");
    Write("landmap2/blank.dds", "blank");
    File_Man.setup();
    ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
    // Tests switch these on and leave them on, so each one starts with both off and gets the plain
    // X8 files.
    TLX_Values.USE_PCX_OR_DDS = false;
    TLX_Values.SKINNERS_MODE = false;
  }

  static std::string Load(FileNum n, std::string* dds = nullptr, std::string* pcx = nullptr) {
    fileblock b(n, dds, pcx);
    if (!b.loaded()) return "<none>";
    return std::string(static_cast<const char*>(b.getdata()), b.getsize());
  }
};

TEST_F(TextureOpenTest, EightBitTexturesAreReplacedWhenAsked) {
  std::string dds, pcx;
  EXPECT_EQ(Load(0x0901, &dds, &pcx), "x8 sky");
  EXPECT_TRUE(dds.empty());
  // Drops the cached X8 block, so that the next load opens a file under the new setting.
  File_Man.flushcachedfiles();
  TLX_Values.USE_PCX_OR_DDS = true;
  EXPECT_EQ(Load(0x0901, &dds, &pcx), "dds sky");
  EXPECT_EQ(dds, "tex\\SKY");
  EXPECT_TRUE(pcx.empty());
  // The names come back with a cached block too.
  dds.clear();
  EXPECT_EQ(Load(0x0901, &dds, &pcx), "dds sky");
  EXPECT_EQ(dds, "tex\\SKY");
  File_Man.flushcachedfiles();
  TLX_Values.USE_PCX_OR_DDS = false;
  // This setting alone also turns replacement on. CLOUD has no DDS file in the tree, so its PCX is
  // taken and the name comes back in the other string.
  TLX_Values.SKINNERS_MODE = true;
  EXPECT_EQ(Load(0x0902, &dds, &pcx), "pcx cloud");
  EXPECT_EQ(pcx, "tex\\CLOUD");
}

TEST_F(TextureOpenTest, ACachedBlockGivesItsNamesToALoadThatAsksAfterOneThatDidNot) {
  TLX_Values.SKINNERS_MODE = true;
  // These two loads pass no strings, yet the names must be kept with the cached blocks for the
  // loads below.
  EXPECT_EQ(Load(0x0901), "dds sky");
  EXPECT_EQ(Load(0x0902), "pcx cloud");
  std::string dds, pcx;
  EXPECT_EQ(Load(0x0901, &dds, &pcx), "dds sky");
  EXPECT_EQ(dds, "tex\\SKY");
  EXPECT_TRUE(pcx.empty());
  // Cleared by hand, so that an empty string after the next load shows that a PCX replacement
  // reports no DDS name.
  dds.clear();
  EXPECT_EQ(Load(0x0902, &dds, &pcx), "pcx cloud");
  EXPECT_TRUE(dds.empty());
  EXPECT_EQ(pcx, "tex\\CLOUD");
}

TEST_F(TextureOpenTest, EffectFileInATextureSlotOpensTheBlankTexture) {
  // 0x0903 is 9 * 256 + 3 = 2307, the decimal number in the logged message.
  EXPECT_EQ(Load(0x0903), "blank");
  EXPECT_NE(Read("tlx_out.txt")
                .find("An *.ASC object uses a effect file (*.fx), filenum (!) Id "
                      "is 2307, approximate(!) name is 'tex\\SHAPE.FX'."),
            std::string::npos);
}

TEST_F(TextureOpenTest, GroundMapOptionBlanksTheGroundMapsAndBypassesTheCache) {
  FileManHooks hooks;
  hooks.groundMapOption = [] { return g_groundMapOption; };
  SetFileManHooks(hooks);
  g_groundMapOption = 1;
  const int reads = File_Man.ReadCount();
  EXPECT_EQ(Load(FIL_GROUNDMAP_1), "blank");
  EXPECT_EQ(Load(FIL_GROUNDMAP_1), "blank");
  // Two loads must cost two reads. A cached blank would leave the count one lower, and would still
  // be served after the option changes.
  EXPECT_EQ(File_Man.ReadCount(), reads + 2);
  g_groundMapOption = 0;
}

TEST_F(TextureOpenTest, MissingTextureFallsBackToTheDummyWithOneWarning) {
  std::string dds;
  EXPECT_EQ(Load(0x0904, &dds), "dummy");
  // The reported name is the dummy's full path without its extension, not the name of the texture
  // that was asked for.
  EXPECT_EQ(dds, Root() + "TextureMap\\dummy");
  EXPECT_TRUE(_Error.WarningFlag());
  EXPECT_FALSE(_Error.FatalFlag());
  const std::string text = _Error.CollectedText();
  EXPECT_NE(text.find("Can not open texture 'tex\\MISSING.PCX', using a dummy instead."),
            std::string::npos)
      << text;
  // Searches again from one character past the first match, so a second warning would be found.
  EXPECT_EQ(text.find("Can not open", text.find("Can not open") + 1), std::string::npos);
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 0);
}

TEST_F(TextureOpenTest, MissingFileAsksAndCancelGivesNoFile) {
  // The answer has to be in place before the load, which asks from inside the fileblock
  // constructor.
  platform::ui::Headless().SetAnswer(platform::ui::MessageResult::kCancel);
  EXPECT_EQ(Load(0x0905), "<none>");
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 1);
  EXPECT_EQ(platform::ui::Headless().LastTitle(), "tex\\MISSING.BIN");
  EXPECT_EQ(platform::ui::Headless().LastText(), kMissingFileText);
  // The message prints the number in hexadecimal without a leading zero: 0x0905 appears as 905.
  EXPECT_NE(_Error.CollectedText().find("File does not exist for reading(905=tex\\MISSING.BIN)."),
            std::string::npos)
      << _Error.CollectedText();
  EXPECT_FALSE(File_Man.LoadRefused());
  // The lock was released: another operation goes through.
  EXPECT_EQ(Load(0x0901), "x8 sky");
}

// Message boxes that answer Retry and supply the file on the third question.
class SupplyingBoxes {
 public:
  SupplyingBoxes(FileTreeTest* test, std::string rel) : test_(test), rel_(std::move(rel)) {}
  platform::ui::MessageResult Show() {
    // Stays true only while every box shown so far found loads refused; one box that did not turns
    // it off for good.
    loadsRefused_ = loadsRefused_ && File_Man.LoadRefused();
    if (++shown_ == 3) WriteFile();
    return platform::ui::MessageResult::kRetry;
  }
  // Defined below TextureOpenRetryTest, because the cast in its body needs that class to be
  // complete.
  void WriteFile();
  int shown_ = 0;
  // Starts true, so it proves nothing unless shown_ is checked as well.
  bool loadsRefused_ = true;

 private:
  FileTreeTest* test_;
  std::string rel_;
};

// The boxes the installed hook answers through.
SupplyingBoxes* g_boxes = nullptr;

class TextureOpenRetryTest : public TextureOpenTest {
 public:
  // A public way to the fixture's Write for SupplyingBoxes, which is not derived from the fixture.
  void Supply(const std::string& rel) { Write(rel, "arrived"); }
};

void SupplyingBoxes::WriteFile() {
  // The cast holds only because the one test that builds a SupplyingBoxes is a
  // TextureOpenRetryTest.
  static_cast<TextureOpenRetryTest*>(test_)->Supply(rel_);
}

TEST_F(TextureOpenRetryTest, MissingFileIsAskedForUntilItArrives) {
  SupplyingBoxes boxes(this, "Tex/GONE.DAT");
  g_boxes = &boxes;
  platform::ui::MessageBoxHooks hooks;
  hooks.show = [](const std::string&, const std::string&, platform::ui::MessageButtons) {
    return g_boxes->Show();
  };
  platform::ui::SetMessageBoxHooks(hooks);
  EXPECT_EQ(Load(0x0909), "arrived");
  EXPECT_EQ(boxes.shown_, 3);
  EXPECT_TRUE(boxes.loadsRefused_);
  EXPECT_FALSE(File_Man.LoadRefused());
  EXPECT_FALSE(_Error.FatalFlag());
  // Puts the default boxes back before the local object that g_boxes points to goes out of scope.
  platform::ui::SetMessageBoxHooks(platform::ui::MessageBoxHooks{});
  g_boxes = nullptr;
}

TEST_F(TextureOpenTest, HeadlessRetryGivesUpInsteadOfHanging) {
  platform::ui::Headless().SetAnswer(platform::ui::MessageResult::kRetry);
  // The same missing file as in the retry test, but nobody supplies it, so the load must end by
  // itself with a fatal error.
  EXPECT_EQ(Load(0x0909), "<none>");
  EXPECT_TRUE(_Error.FatalFlag());
}

TEST_F(TextureOpenTest, FilesOpenedDuringFlightAreRecordedForPreload) {
  FileManHooks hooks;
  hooks.threeDDrawn = [] { return g_threeDDrawn; };
  SetFileManHooks(hooks);
  TLX_Values.AutomaticPreload = true;
  g_threeDDrawn = false;
  Load(0x0906);  // before the first frame: not recorded
  EXPECT_EQ(PreloadTextureList.count, 0);
  // Without the flush the next load of 0x0906 could be answered from the cache and open no file to
  // record.
  File_Man.flushcachedfiles();
  g_threeDDrawn = true;
  Load(0x0906);  // PARA.X8
  Load(0x0907);  // VSROCK.BIN
  Load(0x0908);  // NOTABLE.X8: not in the table
  TLX_Values.USE_PCX_OR_DDS = true;
  Load(0x0901);  // SKY.X8 replaced by SKY.DDS: not recorded
  ASSERT_EQ(PreloadTextureList.count, 1);
  EXPECT_EQ(PreloadTextureList.entries[0].number, 0x0001);
  EXPECT_EQ(PreloadTextureList.entries[0].name, "PARA");
  ASSERT_EQ(PreloadShapeList.count, 1);
  EXPECT_EQ(PreloadShapeList.entries[0].number, 2);
  EXPECT_EQ(PreloadShapeList.entries[0].name, "VSROCK");
  g_threeDDrawn = false;
}

TEST_F(TextureOpenTest, RecordingListsHoldAtMost512Entries) {
  // Of 600 entries the first 512 are stored and the other 88 are refused.
  for (int i = 0; i < 600; ++i) AppendPreloadEntry(PreloadShapeList, i + 1, "X");
  EXPECT_EQ(PreloadShapeList.count, 512);
  EXPECT_FALSE(AppendPreloadEntry(PreloadShapeList, 1, "X"));
}

TEST_F(TextureOpenTest, ImageNamesByExtension) {
  // Only the last extension counts, in either case, and a name is needed before it: a.x8.bin and
  // .x8 are both refused.
  const std::pair<const char*, bool> cases[] = {
      {"a.dds", true},     {"A.DDS", true}, {"x.X8", true}, {"p.pcx", true}, {"b.Bmp", true},
      {"a.x8.bin", false}, {".x8", false},  {"sky", false}, {"s.tga", false}};
  for (const auto& [name, image] : cases) EXPECT_EQ(IsImageName(name), image) << name;
}

TEST(ImageDirListTest, TextAndSlotListsAndTheirLimits) {
  auto lines = [](int count) {
    std::string text;
    // Appended piece by piece: g++ 12 at -O3 warns falsely on "N" + std::to_string(i).
    for (int i = 0; i < count; ++i) text.append("N").append(std::to_string(i)).append(".dds\n");
    return text;
  };
  auto slots = [](int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
      std::string slot = "S";
      slot += std::to_string(i);
      // Pads the name with zeros to the fixed 16 bytes of a slot.
      slot.resize(16, '\0');
      bytes += slot;
    }
    return bytes;
  };
  // A slot whose name fills it has no terminating zero (byte 12 of the first slot is still
  // zero, which tells slots from text).
  const std::string full16 = std::string("A.pcx\0\0\0\0\0\0\0\0\0\0\0", 16) + "ABCDEFGHIJKLMNOP";
  struct Case {
    const char* what;
    std::string bytes;
    bool valid;
    std::vector<std::string> first;  // the first names (all of them when few)
    size_t count;
  } cases[] = {
      {"empty", "", true, {}, 0},
      {"short text", "A.dds", true, {"A.dds"}, 1},
      {"line ends", "A\r\n\r\nB\n\rC\r\rD", true, {"A", "", "B", "C", "", "D"}, 6},
      {"256 lines", lines(256), true, {"N0.dds", "N1.dds"}, 256},
      {"257 lines", lines(257), false, {}, 0},
      {"slots", slots(3), true, {"S0", "S1", "S2"}, 3},
      {"full slot", full16, true, {"A.pcx", "ABCDEFGHIJKLMNOP"}, 2},
      {"256 slots", slots(256), true, {"S0"}, 256},
      {"257 slots", slots(257), false, {}, 0},
      {"slots and a tail", slots(2) + "tail", false, {}, 0},
  };
  // The "line ends" row shows the pairing: \r\n and \n\r each end one line, while \r\r ends two
  // and gives an empty name. Lists over 256 names are refused whole, not cut. Two slots and a tail
  // make 36 bytes, which is no multiple of 16.
  for (const Case& c : cases) {
    std::vector<std::string> names;
    EXPECT_EQ(ParseImageDirList(c.bytes.data(), c.bytes.size(), names), c.valid) << c.what;
    if (!c.valid) continue;
    EXPECT_EQ(names.size(), c.count) << c.what;
    for (size_t i = 0; i < c.first.size() && i < names.size(); ++i) {
      EXPECT_EQ(names[i], c.first[i]) << c.what << " " << i;
    }
  }
  // Only the first kImageListReadMax bytes count.
  const std::string huge = "A\n" + std::string(kImageListReadMax, 'x');
  std::vector<std::string> names;
  ASSERT_TRUE(ParseImageDirList(huge.data(), huge.size(), names));
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[1].size(), kImageListReadMax - 2);
}

TEST_F(TextureOpenTest, ImageFolderPaths) {
  Write("cockpits/dir.dir", "C0.dds\r\nC1.dds\r\nC2.dds\nC3.dds\rC4.dds\nC5.dds\n");
  // The low byte counts names from 0, so 0x0105 is the sixth line, whichever line ends come before
  // it.
  EXPECT_EQ(File_Man.dirname(0x0105), Root() + "cockpits\\C5.dds");
  EXPECT_EQ(File_Man.dirname(0x0103), Root() + "cockpits\\C3.dds");
  Write("maskmap/dir.dir", BinaryList({"M0.pcx", "M1.pcx"}));
  EXPECT_EQ(File_Man.dirname(0x0201), Root() + "maskmap\\M1.pcx");
  // Index 9 in a list of two names gives an error text in place of a path.
  EXPECT_EQ(File_Man.dirname(0x0209), "error: NotListed");
  Write("cockmask/dir.dir", BinaryList({"M0.pcx", "M1.pcx"}) + "tail");
  EXPECT_EQ(File_Man.dirname(0x0300), "error: Invalid dir.dir");
  EXPECT_EQ(File_Man.dirname(0x8100), "error: NotThere");
  // No list was written for this folder, and the box shown for it carries the path that was looked
  // for.
  EXPECT_EQ(platform::ui::Headless().LastTitle(), Root() + "cockpt16\\dir.dir");
}

}  // namespace
