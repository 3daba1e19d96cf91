// The image-map table over a small data tree: the directory list, numbers to files, the shared
// slot of both folders, marks, releases and the session, wrong numbers, effect files and the
// declared size.

#include "render/image_map_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/file_man.h"
#include "core/tlx_values.h"
#include "render/image_files.h"
#include "render/image_name_tables.h"
#include "render/lib3d_hooks.h"
#include "render/texture_info_table.h"
#include "support/file_test_tree.h"

namespace {

using Bytes = std::vector<UByte>;

// The texture folders of the tree: file directory, folder name, files (slot 0 is the list).
struct Folder {
  // The high byte of each file number in the folder: directory 0x97 and index 0x23 make file
  // 0x9723.
  int directory;
  const char* name;
  // Counts the list in slot 0, so 40 means texture files 1 to 39 and 12 means 1 to 11.
  int files;
};
// The mask folders hold 12 files although kRecords gives them a count of 10. Indices 10 and 11
// therefore exist on disk, which lets a test raise the count to 11 and still find a real file.
constexpr Folder kFolders[] = {
    {0x97, "maps", 40},  {0x9A, "maps16", 40},  {0x99, "cockpit", 40}, {0x9D, "cockpit16", 40},
    {0x98, "masks", 12}, {0x9B, "masks16", 12}, {0x9C, "cmasks", 4},   {0x9E, "cmasks16", 4},
};

// The four records in their fixed order; the mask maps hold 10 files.
const std::vector<ImageDirectoryRecord> kRecords = {
    {0x9700, 0x9A00, 40}, {0x9900, 0x9D00, 40}, {0x9800, 0x9B00, 10}, {0x9C00, 0x9E00, 4}};

// Each texture is a 4 x 2 SGI image whose first texels name its file.
Bytes TexelsOf(int fileNumber) {
  // High byte first, then low byte: file 0x9A23 gives 0x9A, 0x23, 1, 2, 3, 4, 5, 6. Those are the
  // eight one-byte texels of a 4 x 2 image, so comparing texels shows which folder and index a map
  // came from.
  return {
      static_cast<UByte>(fileNumber >> 8), static_cast<UByte>(fileNumber & 0xFF), 1, 2, 3, 4, 5, 6};
}

std::string AsString(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Gives an empty vector for a null map or one without pixels, so a comparison fails cleanly
// instead of crashing. Otherwise it copies width times height bytes, one per texel.
Bytes Texels(const ImageMap* map) {
  if (map == nullptr || map->pixels == nullptr) return {};
  return Bytes(map->pixels, map->pixels + static_cast<size_t>(map->width) * map->height);
}

class ImageMapTableTest : public FileTreeTest {
 protected:
  // The table, texture info, hooks and name tables are globals that outlive a test, so they are
  // reset before the tree is written. The two settings are saved here because the size tests
  // change them.
  void SetUp() override {
    FileTreeTest::SetUp();
    Image_Map_Table.ResetForTests();
    g_textureInfo.re_init(false, true);
    lib3d::ResetHooksForTests();
    ResetImageNameTablesForTests();
    autoRes_ = TLX_Values.ENABLE_AUTO_TEXTURE_RES;
    skinners_ = TLX_Values.SKINNERS_MODE;

    // A line holds a directory number, its parent and its name. Directory 140 is 0x8C, the one
    // WriteList flushes as 0x8C00.
    std::string roots = "1 data\n140 1 lists\n";
    for (const Folder& f : kFolders) {
      roots += std::to_string(f.directory) + " 1 " + f.name + "\n";
      std::string list = "DIR.DIR";
      for (int i = 1; i < f.files; ++i) {
        char name[16];
        // The name carries the index in hex, and files are listed in index order. With i = 35 the
        // file is t23.x8, stands at position 0x23 of DIR.DIR and so gets number 0x9723 in the maps
        // folder.
        std::snprintf(name, sizeof name, "t%02x.x8", i);
        list += std::string(" ") + name;
        render::SgiImage image;
        image.width = 4;
        image.height = 2;
        image.bytes = TexelsOf((f.directory << 8) | i);
        Write(std::string("data/") + f.name + "/" + name, AsString(render::WriteSgi(image)));
      }
      Write(std::string("data/") + f.name + "/DIR.DIR", list + "\n");
    }
    Write("ROOTS.DIR", roots);
    // The position in this list gives the file its index, so A to D keep IMAGES.LST at index 5.
    Write("data/lists/DIR.DIR", "DIR.DIR A B C D IMAGES.LST\n");
    WriteList(MakeImageDirectoryList(kRecords));
    File_Man.setup();
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a tree that
    // failed to set up. TearDown still runs.
    ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  }

  // Puts the settings back and empties the globals, so the next test does not see this one's maps,
  // marks or hooks. The base class comes last, after everything built on its tree has been reset.
  void TearDown() override {
    Image_Map_Table.ResetForTests();
    g_textureInfo.re_init(false, true);
    lib3d::ResetHooksForTests();
    ResetImageNameTablesForTests();
    TLX_Values.ENABLE_AUTO_TEXTURE_RES = autoRes_;
    TLX_Values.SKINNERS_MODE = skinners_;
    FileTreeTest::TearDown();
  }

  // Replaces the directory list on disk and drops the cached files of directory 0x8C, since the
  // old list could otherwise be served from the cache. The table itself changes only at the next
  // LoadDirectories.
  void WriteList(const Bytes& bytes) {
    Write("data/lists/IMAGES.LST", AsString(bytes));
    File_Man.flushdirfiles(0x8C00);
  }

  // Takes the file number from the low 16 bits of the identity. The map must not be null.
  static int FileOf(const ImageMap* map) { return static_cast<int>(map->identity & 0xFFFF); }

  // The search goes on one character after each hit, so overlapping hits count too. The piece must
  // not be empty.
  static int Occurrences(const std::string& text, const std::string& piece) {
    int n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
  }

  bool autoRes_ = true;
  bool skinners_ = false;
};

// --- the directory list ---

TEST_F(ImageMapTableTest, TheListGivesItsRecordsAndTheGeneratedOne) {
  Image_Map_Table.LoadDirectories();
  // Four records from the file and the generated one, which follows them at index 4.
  ASSERT_EQ(Image_Map_Table.DirectoryCount(), 5);
  for (size_t r = 0; r < kRecords.size(); ++r) {
    const ImageMapDirectory* dir = Image_Map_Table.Directory(static_cast<int>(r));
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(dir->base, kRecords[r].base);
    EXPECT_EQ(dir->base16, kRecords[r].base16);
    EXPECT_EQ(dir->count, kRecords[r].count);
    EXPECT_NE(dir->maps, nullptr);
  }
  const ImageMapDirectory* generated = Image_Map_Table.Directory(4);
  EXPECT_EQ(generated->base, 0xE000);
  EXPECT_EQ(generated->base16, 0xE000);
  EXPECT_EQ(generated->count, 255);
  EXPECT_EQ(Image_Map_Table.Directory(5), nullptr);
  EXPECT_EQ(Image_Map_Table.Directory(-1), nullptr);
}

TEST_F(ImageMapTableTest, BadListsGiveOnlyWhatFitsTheTable) {
  // Five records more than the 15 that are taken from a file; with the generated one the table
  // then holds 16.
  std::vector<ImageDirectoryRecord> many;
  for (int i = 0; i < 20; ++i) many.push_back({static_cast<UWord>(0x9700 + i), 0x9A00, 3});
  // The list is a two-byte n followed by six bytes a record, here 2 + 4 * 6 = 26 bytes. Cutting 3
  // leaves 23, enough for three whole records (20 bytes), and the incomplete fourth is dropped.
  Bytes cut = MakeImageDirectoryList(kRecords);
  cut.resize(cut.size() - 3);  // the last triple cut in half
  Bytes longerThanSaid = MakeImageDirectoryList(kRecords);
  // The low byte of n comes first, and n is the record count less one: four records are written as
  // 3, and 1 stands for two.
  longerThanSaid[0] = 1;  // n = 1: two records, though four follow
  const struct {
    const char* what;
    Bytes list;
    std::vector<int> counts;  // of the records taken from the file
  } cases[] = {
      {"20 records", MakeImageDirectoryList(many), std::vector<int>(15, 3)},
      {"a cut triple", cut, {40, 40, 10}},
      {"n below the records", longerThanSaid, {40, 40}},
      {"counts held to 256",
       MakeImageDirectoryList({{0x9700, 0x9A00, 300}, {0x9900, 0x9D00, 0x8001}, {0x9800, 0, 0}}),
       {256, 0, 0}},
      {"one byte", Bytes{3}, {}},
      {"n alone", Bytes{3, 0}, {}},
      {"empty", Bytes{}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteList(c.list);
    Image_Map_Table.LoadDirectories();
    const int records = static_cast<int>(c.counts.size());
    // The generated record is added even when the file gives none, so the count is at least 1.
    ASSERT_EQ(Image_Map_Table.DirectoryCount(), records + 1);
    for (int r = 0; r < records; ++r) {
      const ImageMapDirectory* dir = Image_Map_Table.Directory(r);
      EXPECT_EQ(dir->count, c.counts[r]) << r;
      EXPECT_EQ(dir->maps != nullptr, c.counts[r] > 0) << r;
    }
    EXPECT_EQ(Image_Map_Table.Directory(records)->base, 0xE000);
    EXPECT_EQ(Image_Map_Table.Directory(records)->count, 255);
  }
  // The last index of a 256-file directory is an index like any other.
  WriteList(MakeImageDirectoryList({{0x9700, 0x9A00, 300}}));
  Image_Map_Table.LoadDirectories();
  // True although the maps folder has only 40 files: the result says that an empty slot within the
  // count was filled, not that a file was found. Index 256 is refused because the count was held
  // to 256.
  EXPECT_TRUE(Image_Map_Table.LoadImageMap(0, 255, false));
  EXPECT_FALSE(Image_Map_Table.LoadImageMap(0, 256, false));
}

TEST_F(ImageMapTableTest, ATreeWithoutTheListHasTheGeneratedRecordAlone) {
  // IMAGES.LST stays on disk and only its entry in the folder's list goes. The cache is flushed
  // because the earlier DIR.DIR may still be held there.
  Write("data/lists/DIR.DIR", "DIR.DIR A B C D\n");
  File_Man.flushcachedfiles();
  Image_Map_Table.LoadDirectories();
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  ASSERT_EQ(Image_Map_Table.DirectoryCount(), 1);
  EXPECT_EQ(Image_Map_Table.Directory(0)->base, 0xE000);
  // A missing list is reported in the output file and is not a fatal error.
  EXPECT_NE(Read("tlx_out.txt").find("no image directory list"), std::string::npos);
}

TEST_F(ImageMapTableTest, ReadingTheListAgainDropsTheMapsHeldBefore) {
  Image_Map_Table.LoadDirectories();
  ASSERT_NE(Image_Map_Table.GetImageMap(0x0023), nullptr);
  Image_Map_Table.LoadDirectories();
  EXPECT_EQ(Image_Map_Table.GetLoaded(0x0023), nullptr);
  // MarkUsed sets the bit and returns whether it was set before. GetImageMap had marked this
  // number when it loaded the map, so false here shows that the marks were cleared along with the
  // maps.
  EXPECT_FALSE(Image_Map_Table.MarkUsed(0x0023));
  EXPECT_EQ(FileOf(Image_Map_Table.GetImageMap(0x0023)), 0x9723);
}

// --- numbers to files ---

TEST_F(ImageMapTableTest, NumbersLoadTheirFoldersFiles) {
  // Bit 15 picks the folder, the bits below it the directory record and the low byte the index.
  // 0x8205 is record 2, 16-bit folder, index 5: 0x9B00 + 5 = 0x9B05.
  const struct {
    ImageNumber number;
    int file;
  } cases[] = {{0x0023, 0x9723}, {0x8023, 0x9A23}, {0x0123, 0x9923}, {0x8123, 0x9D23},
               {0x0205, 0x9805}, {0x8205, 0x9B05}, {0x0302, 0x9C02}, {0x8302, 0x9E02}};
  Image_Map_Table.LoadDirectories();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    // The two numbers of a pair share one slot. Without this release 0x8023 would be answered with
    // file 0x9723, left there by 0x0023.
    Image_Map_Table.ReleaseAll();
    ImageMap* map = Image_Map_Table.GetImageMap(c.number);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->identity, static_cast<ULong>(c.file));
    EXPECT_EQ(map->width, 4);
    EXPECT_EQ(map->height, 2);
    EXPECT_EQ(Texels(map), TexelsOf(c.file));
    EXPECT_EQ(Image_Map_Table.GetImageMap(c.number), map) << "loaded once";
    EXPECT_EQ(Image_Map_Table.GetLoaded(c.number), map);
    EXPECT_EQ(Image_Map_Table.GetLoaded(c.number ^ 0x8000), map) << "bit 15 ignored";
  }
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST_F(ImageMapTableTest, BothFoldersOfAnIndexShareOneSlotFilledByTheFirstAsked) {
  Image_Map_Table.LoadDirectories();
  ImageMap* first = Image_Map_Table.GetImageMap(0x8023);
  EXPECT_EQ(FileOf(first), 0x9A23);
  // This look-up finds the slot filled, so it neither loads nor marks. That is why the normal
  // folder's bit is still clear below.
  EXPECT_EQ(Image_Map_Table.GetImageMap(0x0023), first);
  // Only the 16-bit folder's bit was set by the load.
  EXPECT_TRUE(Image_Map_Table.MarkUsed(0x8023));
  EXPECT_FALSE(Image_Map_Table.MarkUsed(0x0023));

  // Empties the slot so that the other folder can be asked first.
  Image_Map_Table.ReleaseAll();
  ImageMap* normal = Image_Map_Table.GetImageMap(0x0023);
  EXPECT_EQ(FileOf(normal), 0x9723);
  EXPECT_EQ(Image_Map_Table.GetImageMap(0x8023), normal);
}

TEST_F(ImageMapTableTest, TheForceNormalFlagServesA16BitNumberFromTheNormalFolder) {
  Image_Map_Table.LoadDirectories();
  // A global read by both GetImageMap and MarkUsed. It has to be 0 again before the checks below,
  // or 0x8202 would once more be turned into 0x0202.
  ForceNormalImageFolder = 1;
  EXPECT_EQ(FileOf(Image_Map_Table.GetImageMap(0x8209)), 0x9809);
  EXPECT_FALSE(Image_Map_Table.MarkUsed(0x8202));
  ForceNormalImageFolder = 0;
  // The marks went to the normal folder's bits.
  EXPECT_TRUE(Image_Map_Table.MarkUsed(0x0209));
  EXPECT_TRUE(Image_Map_Table.MarkUsed(0x0202));
  // The earlier MarkUsed(0x8202) set the bit of 0x0202, so the 16-bit folder's own bit is still
  // clear.
  EXPECT_FALSE(Image_Map_Table.MarkUsed(0x8202));
}

TEST_F(ImageMapTableTest, ForceNormalOnAnIndexBeyondTheMaskCount) {
  // 0x820A is index 10 of the mask maps: with a count of 11 it is file 0x980A, not 0x9B0A.
  std::vector<ImageDirectoryRecord> records = kRecords;
  // Index 10 becomes the last valid one. Both mask folders have a file there, so a wrong choice of
  // folder would show as 0x9B0A rather than as a missing file.
  records[2].count = 11;
  WriteList(MakeImageDirectoryList(records));
  Image_Map_Table.LoadDirectories();
  ForceNormalImageFolder = 1;
  EXPECT_EQ(FileOf(Image_Map_Table.GetImageMap(0x820A)), 0x980A);
  ForceNormalImageFolder = 0;
  EXPECT_EQ(FileOf(Image_Map_Table.GetImageMap(0x820A)), 0x980A) << "the slot is shared";
}

// --- wrong numbers ---

TEST_F(ImageMapTableTest, AnIndexAtTheCountIsFatalAndServesDirectoryZerosFirstMap) {
  Image_Map_Table.LoadDirectories();
  // Slot 0 of directory 0 still empty: the built-in map, never null.
  ImageMap* fallback = Image_Map_Table.GetImageMap(0x020A);
  EXPECT_EQ(fallback, ImageMapTable::FallbackMap());
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(fallback->width, 2);
  EXPECT_EQ(fallback->height, 2);
  EXPECT_EQ(Texels(fallback), Bytes(4, 0));
  EXPECT_TRUE(_Error.FatalFlag());
  const std::string text = _Error.CollectedText();
  EXPECT_NE(text.find("In directory 2, I am trying to get the 10. file, but there are only 10"),
            std::string::npos)
      << text;
  EXPECT_EQ(Occurrences(text, "Wrong imagemap_number\n"), 1) << text;
  // GetLoaded answers a wrong number with null; the substitute map comes from GetImageMap alone.
  EXPECT_EQ(Image_Map_Table.GetLoaded(0x020A), nullptr);

  // With slot 0 filled, that map. (Index 0 is the folder's list, which decodes to width 0.)
  ImageMap* zero = Image_Map_Table.GetImageMap(0x0000);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(Image_Map_Table.GetImageMap(0x020A), zero);
  EXPECT_EQ(Occurrences(_Error.CollectedText(), "Wrong imagemap_number\n"), 1) << "warned once";
}

TEST_F(ImageMapTableTest, DirectoriesBeyondTheTableAreWrongNumbersNotReadsPastIt) {
  Image_Map_Table.LoadDirectories();
  ImageMap* zero = Image_Map_Table.GetImageMap(0x0001);
  // Leaves directory 0 without a loaded map, so every wrong number below has to get the built-in
  // one.
  Image_Map_Table.UnloadImageMap(0, 1);
  // With five directories, 5 is the first past the last one. 0x0F05 asks for 15, the last place of
  // a 16-entry table, and 0x1005 for 16, the first place beyond it. 0x7FFF and 0xFFFF both ask for
  // directory 127, index 255.
  for (ImageNumber number : {ImageNumber{0x0500}, ImageNumber{0x0F05}, ImageNumber{0x1005},
                             ImageNumber{0x7FFF}, ImageNumber{0xFFFF}}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(Image_Map_Table.GetImageMap(number), ImageMapTable::FallbackMap());
    EXPECT_EQ(Image_Map_Table.GetLoaded(number), nullptr);
    EXPECT_FALSE(Image_Map_Table.MarkUsed(number));
    // For a valid number the second call would return true, as the first sets the bit.
    EXPECT_FALSE(Image_Map_Table.MarkUsed(number)) << "and nothing was marked";
  }
  (void)zero;
  EXPECT_EQ(Occurrences(_Error.CollectedText(), "Wrong imagemap_number\n"), 1);
  // Before the list is read every number is wrong.
  Image_Map_Table.ResetForTests();
  EXPECT_EQ(Image_Map_Table.GetImageMap(0x0023), ImageMapTable::FallbackMap());
}

// --- marks, releases and the session ---

TEST_F(ImageMapTableTest, ReleaseUsedFreesTheMarkedSlotsAndClearsTheirBits) {
  Image_Map_Table.LoadDirectories();
  // Count 10: bit 3 is index 3 of the normal folder, bit 10 index 0 of the 16-bit folder.
  ASSERT_EQ(FileOf(Image_Map_Table.GetImageMap(0x0203)), 0x9803);
  ASSERT_EQ(FileOf(Image_Map_Table.GetImageMap(0x8200)), 0x9B00);
  ASSERT_NE(Image_Map_Table.GetImageMap(0x0105), nullptr);
  // LoadImageMap fills the slot but sets no bit, so ReleaseUsed has no reason to free it.
  ASSERT_TRUE(Image_Map_Table.LoadImageMap(0, 7, false));  // loaded without a mark

  Image_Map_Table.ReleaseUsed();
  EXPECT_EQ(Image_Map_Table.GetLoaded(0x0203), nullptr);
  // 0x0200 names the same slot as 0x8200, so this shows that a bit of the 16-bit folder frees the
  // shared slot.
  EXPECT_EQ(Image_Map_Table.GetLoaded(0x0200), nullptr);
  EXPECT_EQ(Image_Map_Table.GetLoaded(0x0105), nullptr);
  EXPECT_NE(Image_Map_Table.GetLoaded(0x0007), nullptr) << "not marked, kept";
  EXPECT_FALSE(Image_Map_Table.MarkUsed(0x0203));
  EXPECT_FALSE(Image_Map_Table.MarkUsed(0x8200));
  EXPECT_FALSE(Image_Map_Table.MarkUsed(0x0105));
}

TEST_F(ImageMapTableTest, LoadMarkedLoadsTheMarksAndDropsTheMainFoldersCachedBlocks) {
  Image_Map_Table.LoadDirectories();
  EXPECT_FALSE(Image_Map_Table.MarkUsed(0x0003));
  EXPECT_TRUE(Image_Map_Table.MarkUsed(0x0003));
  Image_Map_Table.MarkUsed(0x8204);
  Image_Map_Table.MarkUsed(0x0105);
  EXPECT_EQ(Image_Map_Table.GetLoaded(0x0003), nullptr) << "marking loads nothing";

  // Loads each marked slot from the folder its bit belongs to, so the mark on 0x8204 brings file
  // 0x9B04. It also starts the session.
  Image_Map_Table.LoadMarked();
  EXPECT_TRUE(Image_Map_Table.SessionRunning());
  EXPECT_EQ(FileOf(Image_Map_Table.GetLoaded(0x0003)), 0x9703);
  EXPECT_EQ(FileOf(Image_Map_Table.GetLoaded(0x0204)), 0x9B04);
  EXPECT_EQ(FileOf(Image_Map_Table.GetLoaded(0x0105)), 0x9905);
  EXPECT_EQ(Texels(Image_Map_Table.GetLoaded(0x0204)), TexelsOf(0x9B04));
  EXPECT_EQ(Image_Map_Table.GetLoaded(0x0004), nullptr);
  // The loaded maps have their own texels, as the check on 0x0204 shows, so the cached blocks of
  // the map and mask folders can go.
  EXPECT_FALSE(File_Man.iscached(0x9703, 0));
  EXPECT_FALSE(File_Man.iscached(0x9B04, 0));
  EXPECT_TRUE(File_Man.iscached(0x9905, 0)) << "the cockpit folder keeps its blocks";
}

TEST_F(ImageMapTableTest, NothingIsReleasedForMemoryWhileASessionRuns) {
  Image_Map_Table.LoadDirectories();
  Image_Map_Table.MarkUsed(0x0003);
  Image_Map_Table.LoadMarked();
  // Loaded and marked during the session, so it would be freed by the calls below if the session
  // did not hold them back.
  ImageMap* onDemand = Image_Map_Table.GetImageMap(0x0006);

  Image_Map_Table.ReleaseUsed();
  // The static form, which works on the global table and obeys the session just as the method
  // does.
  ImageMapTable::ReleaseUsedHook();
  EXPECT_NE(Image_Map_Table.GetLoaded(0x0003), nullptr);
  EXPECT_EQ(Image_Map_Table.GetLoaded(0x0006), onDemand);
  EXPECT_EQ(Texels(onDemand), TexelsOf(0x9706));

  // Ends the session and frees the maps whether they came from LoadMarked or were loaded on
  // demand.
  UnLoadImageMaps();
  EXPECT_FALSE(Image_Map_Table.SessionRunning());
  EXPECT_EQ(Image_Map_Table.GetLoaded(0x0003), nullptr);
  EXPECT_EQ(Image_Map_Table.GetLoaded(0x0006), nullptr);
  EXPECT_FALSE(Image_Map_Table.MarkUsed(0x0003)) << "every bit cleared";

  // After the session the file manager's reclaim releases again.
  Image_Map_Table.GetImageMap(0x0003);
  ImageMapTable::ReleaseUsedHook();
  EXPECT_EQ(Image_Map_Table.GetLoaded(0x0003), nullptr);
}

TEST_F(ImageMapTableTest, TheViewsConstructionStartsTheSessionAndARebuildKeepsIt) {
  // The view is built (ReleaseAll) and draws with maps loaded on demand, without LoadMarked.
  Image_Map_Table.LoadDirectories();
  // ReleaseAll starts the session as well as freeing the maps, so it protects maps loaded later
  // even if LoadMarked is not called.
  Image_Map_Table.ReleaseAll();
  EXPECT_TRUE(Image_Map_Table.SessionRunning());
  ImageMap* drawn = Image_Map_Table.GetImageMap(0x0006);
  ImageMapTable::ReleaseUsedHook();
  EXPECT_EQ(Image_Map_Table.GetLoaded(0x0006), drawn) << "no release while frames draw";

  // A lost device rebuilds the table: the maps go, the session stays.
  Image_Map_Table.ReleaseAll();
  Image_Map_Table.LoadDirectories();
  EXPECT_TRUE(Image_Map_Table.SessionRunning());
  // The map has to be fetched again, because ReleaseAll freed the one the old pointer named.
  drawn = Image_Map_Table.GetImageMap(0x0006);
  EXPECT_EQ(Texels(drawn), TexelsOf(0x9706));
  ImageMapTable::ReleaseUsedHook();
  EXPECT_EQ(Image_Map_Table.GetLoaded(0x0006), drawn);

  UnLoadImageMaps();
  EXPECT_FALSE(Image_Map_Table.SessionRunning());
}

TEST_F(ImageMapTableTest, OneSlotLoadsOnceAndUnloadsAlone) {
  Image_Map_Table.LoadDirectories();
  // True means that this call filled the slot. A filled slot, an index at the count (40) and a
  // directory outside the table (9) all give false.
  EXPECT_TRUE(Image_Map_Table.LoadImageMap(1, 4, true));
  EXPECT_FALSE(Image_Map_Table.LoadImageMap(1, 4, false)) << "filled already";
  EXPECT_EQ(FileOf(Image_Map_Table.GetLoaded(0x0104)), 0x9D04);
  EXPECT_FALSE(Image_Map_Table.LoadImageMap(1, 40, false));
  EXPECT_FALSE(Image_Map_Table.LoadImageMap(9, 0, false));
  Image_Map_Table.GetImageMap(0x0105);
  // The generation moves when a map is freed, and only then.
  const uint32_t loaded = Image_Map_Table.Generation();
  Image_Map_Table.UnloadImageMap(1, 4);
  const uint32_t freed = Image_Map_Table.Generation();
  EXPECT_NE(freed, loaded);
  // The slot is already empty, and index 400 lies outside the directory. Neither call frees
  // anything, so the generation stays.
  Image_Map_Table.UnloadImageMap(1, 4);
  Image_Map_Table.UnloadImageMap(1, 400);
  EXPECT_EQ(Image_Map_Table.Generation(), freed);
  EXPECT_EQ(Image_Map_Table.GetLoaded(0x0104), nullptr);
  EXPECT_NE(Image_Map_Table.GetLoaded(0x0105), nullptr);
  // Map 0x0105 is still loaded, so this frees something and the generation moves.
  UnLoadImageMaps();
  EXPECT_NE(Image_Map_Table.Generation(), freed);
}

// --- effect files, skins, bad files ---

TEST_F(ImageMapTableTest, AnEffectFileNumberIsServedAsNumberOne) {
  Image_Map_Table.LoadDirectories();
  // The flag is set on the number without bit 15, yet it also applies to the request for 0x8023.
  // The answer is file 1 of the normal folder, and slot 0x23 stays empty.
  g_textureInfo.SetFlags(0x0023, TextureInfoFlags::kEffect);
  ImageMap* map = Image_Map_Table.GetImageMap(0x8023);
  EXPECT_EQ(FileOf(map), 0x9701);
  EXPECT_EQ(Image_Map_Table.GetLoaded(0x0023), nullptr);
  const std::string out = Read("tlx_out.txt");
  // The message gives the number that was asked for, bit 15 included and in decimal: 0x8023 is
  // 32803.
  EXPECT_NE(out.find("Error: An *.ASC object uses a effect file (*.fx), Imagemap (!) Id is " +
                     std::to_string(0x8023) + ", approximate(!) name is '"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("t23.x8'.\n"), std::string::npos) << out;
}

// Outside the test because the hook's lambda captures nothing and needs somewhere to record the
// skin it was given.
OneMultiSkin* g_chosenSkin = nullptr;

TEST_F(ImageMapTableTest, AMultiSkinChoosesItsSubSkinOnEachLookUp) {
  Image_Map_Table.LoadDirectories();
  Lib3DHooks hooks;
  hooks.selectSubSkin = [](OneMultiSkin* skin) -> SLong {
    g_chosenSkin = skin;
    return 0;
  };
  SetLib3DHooks(hooks);
  int token = 0;
  // Only the address matters: the hook stores and compares the pointer and does not read through
  // it.
  auto* skin = reinterpret_cast<OneMultiSkin*>(&token);
  g_textureInfo.SetMultiSkin(0x8023, skin);
  g_chosenSkin = nullptr;
  Image_Map_Table.GetImageMap(0x0023);
  EXPECT_EQ(g_chosenSkin, nullptr) << "the skin is the 16-bit number's";
  // The slot was filled by the look-up of 0x0023, yet the hook still runs. The sub-skin is chosen
  // on each look-up, not just when a file is loaded.
  Image_Map_Table.GetImageMap(0x8023);
  EXPECT_EQ(g_chosenSkin, skin);
  // Takes the pointer out of the global table before token goes out of scope.
  g_textureInfo.SetMultiSkin(0x8023, nullptr);
}

TEST_F(ImageMapTableTest, AFileThatDecodesToWidthZeroStaysInItsSlot) {
  Write("data/maps/t09.x8", "not an image at all");
  Image_Map_Table.LoadDirectories();
  ImageMap* map = Image_Map_Table.GetImageMap(0x0009);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->width, 0);
  EXPECT_EQ(map->pixels, nullptr);
  EXPECT_EQ(FileOf(map), 0x9709);
  // Counted after the first load. An empty picture still counts as a filled slot, so a bad file is
  // not read again each time it is asked for.
  const int reads = File_Man.ReadCount();
  EXPECT_EQ(Image_Map_Table.GetImageMap(0x0009), map);
  EXPECT_EQ(File_Man.ReadCount(), reads) << "not read again";
}

// --- the declared size ---

TEST_F(ImageMapTableTest, TheSizeCodeIsKeptOnlyForAFileOfAnotherSizeWithAutoResolution) {
  // A texture's declared size is that of the name table's entry for its file; this one
  // declares 4 x 2 (the size of the tree's files), the other 8 x 4.
  const UWord declaredSame = ImageNameTable::MakeSizeCode(4, 2, false);
  const UWord declaredHalf = ImageNameTable::MakeSizeCode(8, 4, false);
  // The code is 0 when the file has its declared size, whatever the settings. For another size it
  // is kept whole if either setting is on, and loses bit 0x100 if both are off.
  const struct {
    bool autoRes;
    bool skinners;
    UWord declared;
    UWord expected;
  } cases[] = {
      {true, false, declaredSame, 0},
      {false, false, declaredSame, 0},
      {true, false, declaredHalf, declaredHalf},
      {false, true, declaredHalf, declaredHalf},
      {false, false, declaredHalf, static_cast<UWord>(declaredHalf & ~0x100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.autoRes << c.skinners << " " << c.declared);
    TLX_Values.ENABLE_AUTO_TEXTURE_RES = c.autoRes;
    TLX_Values.SKINNERS_MODE = c.skinners;
    // Drops the map of the case before. The size code is worked out when a file is loaded, so a
    // map left in the slot would keep the result of the old settings.
    Image_Map_Table.LoadDirectories();
    BuildImageNameTables();
    ImageNameTable* names = GetImageNameTable(0x97);
    ASSERT_NE(names, nullptr);
    // Overrides the entry just built from the tree: index 0x11 in the table of directory 0x97
    // belongs to file 0x9711, which is number 0x0011. It must follow BuildImageNameTables and
    // precede the load.
    names->SetEntry(0x11, std::string("t11"), c.declared);
    ImageMap* map = Image_Map_Table.GetImageMap(0x0011);
    EXPECT_EQ(map->width, 4);
    EXPECT_EQ(map->sizeCode, c.expected);
  }
}

TEST_F(ImageMapTableTest, ATextureReplacedByALargerFileKeepsItsDeclaredSize) {
  TLX_Values.ENABLE_AUTO_TEXTURE_RES = true;
  Image_Map_Table.LoadDirectories();
  // The first load builds the name tables from the tree: every file declares 4 x 2.
  EXPECT_EQ(Image_Map_Table.GetImageMap(0x0011)->sizeCode, 0);
  const UWord declared = ImageNameTable::MakeSizeCode(4, 2, false);
  // Shows that the entry for t12 was made while the file was still 4 x 2. The later replacement
  // does not change it, so the declared and the real size differ.
  ASSERT_EQ(GetImageNameTable(0x97)->SizeCode(0x12), declared);

  // A painter puts a file of twice the size in its place while the program runs.
  render::SgiImage image;
  image.width = 8;
  image.height = 4;
  // 8 x 4 texels of one byte each make 32 bytes.
  image.bytes.assign(32, 9);
  Write("data/maps/t12.x8", AsString(render::WriteSgi(image)));
  ImageMap* map = Image_Map_Table.GetImageMap(0x0012);
  EXPECT_EQ(map->width, 8);
  EXPECT_EQ(map->height, 4);
  EXPECT_EQ(map->sizeCode, declared);
  EXPECT_NE(map->sizeCode & ImageNameTable::kSizeDeclared, 0);

  TLX_Values.ENABLE_AUTO_TEXTURE_RES = false;
  // Forces a new load; otherwise the slot would return the map whose code was made with auto
  // resolution on.
  Image_Map_Table.ReleaseAll();
  map = Image_Map_Table.GetImageMap(0x0012);
  EXPECT_EQ(map->width, 8);
  // The declared 4 x 2 stays in the code and only the flag bit goes. As in the cases above, this
  // needs skinners mode to be off too.
  EXPECT_EQ(map->sizeCode, declared & ~ImageNameTable::kSizeDeclared);
}

}  // namespace
