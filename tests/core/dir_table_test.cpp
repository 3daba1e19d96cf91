#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/dir_table.h"
#include "core/file_man.h"
#include "core/file_man_hooks.h"
#include "support/file_test_tree.h"

namespace {

class DirTableTest : public FileTreeTest {};

struct PathCase {
  FileNum n;
  const char* path;
};

TEST_F(DirTableTest, PathsAreBuiltFromRootsAndLists) {
  WriteStandardTree();
  File_Man.setup();
  ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  ASSERT_EQ(File_Man.fakefile(0x0500, "saves\\My Game.sav"), 0x0532);
  const PathCase cases[] = {
      {0x0001, ".\\ROOTS.DIR"},        // the current directory
      {0x0501, "maps\\M1.TXT"},        // base directory
      {0x0602, "maps\\tiles\\A.BIN"},  // subdirectory of a base directory
      {0x0603, "maps\\tiles\\B.BIN"},
      {0x0700, "DIR.DIR"},                   // "." as a base directory: the current directory
      {0x0801, "maps\\M1.TXT"},              // "." as a subdirectory: its parent's path
      {0x0600, "maps\\tiles\\DIR.DIR"},      // index 0 is the list itself
      {0x0532, "maps\\saves\\My Game.sav"},  // the slot of the file opened by name
      {0x0632, "//"},                        // another directory's slot 0x32 is past its list
  };
  for (const PathCase& c : cases) {
    std::string path;
    File_Man.namenumberedfile(c.n, path);
    EXPECT_EQ(path, c.path) << std::hex << c.n;
  }
  EXPECT_EQ(_Error.CollectedText().find("Directory"), std::string::npos) << _Error.CollectedText();
}

TEST_F(DirTableTest, FakeFileNamesTheDirectoryPathAndTheStoredName) {
  WriteStandardTree();
  Write("Maps/Tiles/Saved Game.sav", "save");
  File_Man.setup();
  // A cached block of the slot from the previous name must not be reused.
  Write("Maps/Tiles/old.sav", "old");
  EXPECT_EQ(File_Man.fakefile(0x0600, "old.sav"), 0x0632);
  {
    fileblock old(0x0632);
    ASSERT_TRUE(old.loaded());
  }
  EXPECT_EQ(File_Man.fakefile(0x0600, "Saved Game.sav"), 0x0632);
  EXPECT_STREQ(File_Man.namenumberedfile(0x0632), "maps\\tiles\\Saved Game.sav");
  fileblock save(0x0632);
  ASSERT_TRUE(save.loaded());
  EXPECT_EQ(std::string(static_cast<const char*>(save.getdata()), save.getsize()), "save");
  // The directory's other files are still named by its list.
  EXPECT_STREQ(File_Man.namenumberedfile(0x0602), "maps\\tiles\\A.BIN");
}

TEST_F(DirTableTest, TextAndBinaryListsNameTheSameFiles) {
  WriteStandardTree();
  Write("bin/DIR.DIR", BinaryList({"DIR.DIR", "ROOTS.DIR", "A.BIN", "LONGNAME1234.BIN"}));
  Write("txt/DIR.DIR", "DIR.DIR\r\nROOTS.DIR\tA.BIN LONGNAME1234.BIN\n");
  Write("ROOTS.DIR", "5 maps\n6 5 tiles\n9 bin\n10 txt\n");
  File_Man.setup();
  EXPECT_EQ(File_Man.filesindir(0x0900), 4);
  EXPECT_EQ(File_Man.filesindir(0x0A00), 4);
  EXPECT_EQ(File_Man.filesindir(0x0600), 4);
  for (UByte i = 1; i < 4; ++i) {
    std::string bin, txt;
    File_Man.namenumberedfile(filenum::Make(9, i), bin);
    File_Man.namenumberedfile(filenum::Make(10, i), txt);
    EXPECT_EQ(bin.substr(4), txt.substr(4));
  }
  // Names are used in their 8.3 length: 12 characters.
  EXPECT_STREQ(File_Man.namenumberedfile(0x0A03), "txt\\LONGNAME1234");
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST_F(DirTableTest, ExistReportsMissingAndPastEndWithoutErrors) {
  WriteStandardTree();
  File_Man.setup();
  EXPECT_TRUE(File_Man.existnumberedfile(0x0602));
  EXPECT_TRUE(File_Man.existnumberedfile(0x0600));  // the list itself
  Write("Maps/Tiles/DIR.DIR", "DIR.DIR ROOTS.DIR A.BIN B.BIN C.BIN\n");
  File_Man.flushcachedfiles();
  EXPECT_FALSE(File_Man.existnumberedfile(0x0604));  // listed, not on disk
  EXPECT_FALSE(File_Man.existnumberedfile(0x0640));  // past the end of the list
  EXPECT_FALSE(File_Man.existnumberedfile(0x2001));  // undefined directory
  EXPECT_FALSE(File_Man.existnumberedfile(0x0B01));  // defined nowhere, no list on disk
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 0);
}

struct FatalCase {
  const char* roots;
  FileNum named;
  const char* message;
};

TEST_F(DirTableTest, BadDefinitionsAndNumbersGiveTheirFatalErrors) {
  const FatalCase cases[] = {
      {"5 maps\n20 far\n", 0x0501, "Base directory over 16"},
      {"5 maps\n6 9 tiles\n", 0x0501, "parent directory number not yet loaded"},
      {"5 maps\n6 5 \\tiles\n", 0x0501, "Non-base directory starts with root path"},
      {"5 maps\n6 5 c:tiles\n", 0x0501, "Non-base directory starts with root path"},
      {"300 maps\n", 0x0001, "Dir num 300 too high!"},
      {"5 maps\n", 0x2001, "Directory 20 not known!"},
      {"5 maps\n", 0x0540, "File number (0540) past end of Dir.Dir file!"},
      {"5 maps\n6 5 nowhere\n6 6 .\n", 0x0501, nullptr},
      {"", 0x0501, "Directory 05 not known! ROOTS.DIR does not define it."},
      {"5 maps\n6 5 a\n6 5 tiles\n", 0x0601, nullptr},  // a later line redefines a directory
      {"5 maps\n6 5 a\n5 6 b\n", 0x0501, "Pathname limit exceeded!"},  // a loop
  };
  for (const FatalCase& c : cases) {
    StartAgain();
    WriteStandardTree();
    Write("ROOTS.DIR", c.roots);
    File_Man.setup();
    std::string path;
    File_Man.namenumberedfile(c.named, path);
    if (c.message == nullptr) {
      EXPECT_FALSE(_Error.FatalFlag()) << c.roots << _Error.CollectedText();
      continue;
    }
    EXPECT_TRUE(_Error.FatalFlag()) << c.roots;
    EXPECT_NE(_Error.CollectedText().find(c.message), std::string::npos)
        << c.roots << " gave " << _Error.CollectedText();
  }
}

TEST_F(DirTableTest, OverlongPathsAreFatal) {
  const std::string step(127, 'x');
  const std::string fifty(50, 'y');
  const std::string sixty(60, 'z');  // four steps of 61 pass the 240-byte path area
  const FatalCase cases[] = {
      {nullptr, 0x0601, "Path step too big: (xxxx"},
      {nullptr, 0x0901, "Pathname limit exceeded!"},
  };
  const std::string roots[] = {
      "5 maps\n6 5 " + step + "\n",
      "5 maps\n6 5 " + sixty + "\n7 6 " + sixty + "\n8 7 " + sixty + "\n9 8 " + sixty + "\n",
  };
  for (int i = 0; i < 2; ++i) {
    StartAgain();
    WriteStandardTree();
    Write("ROOTS.DIR", roots[i]);
    File_Man.setup();
    ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
    EXPECT_STREQ(File_Man.namenumberedfile(cases[i].named), "//");
    EXPECT_NE(_Error.CollectedText().find(cases[i].message), std::string::npos)
        << _Error.CollectedText();
  }
  // A long path that still fits is built whole.
  StartAgain();
  WriteStandardTree();
  Write("ROOTS.DIR", "5 maps\n6 5 " + fifty + "\n7 6 " + fifty + "\n");
  Write("maps/" + fifty + "/" + fifty + "/DIR.DIR", "DIR.DIR F.DAT\n");
  File_Man.setup();
  EXPECT_EQ(std::string(File_Man.namenumberedfile(0x0701)),
            "maps\\" + fifty + "\\" + fifty + "\\F.DAT");
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST_F(DirTableTest, UnreadableCompanionNameReportsTheDirectory) {
  // Paths read only the first 2048 bytes of a roots file: a definition beyond them has no name.
  WriteStandardTree();
  Write("ROOTS.DIR", "5 maps\n15 roots\n");
  Write("roots/DIR.DIR", "DIR.DIR ROOTS.DIR COMP.DIR\n");
  Write("roots/comp.dir", "19 5 near" + std::string(2100, ' ') + "ignored\n20 5 far\n");
  Write("maps/near/DIR.DIR", "DIR.DIR N.DAT\n");
  File_Man.setup();
  ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  EXPECT_STREQ(File_Man.namenumberedfile(0x1301), "maps\\near\\N.DAT");
  EXPECT_STREQ(File_Man.namenumberedfile(0x1401), "//");
  EXPECT_NE(_Error.CollectedText().find("Directory 14 not known!"), std::string::npos)
      << _Error.CollectedText();
}

TEST_F(DirTableTest, FailedPathsOpenNothing) {
  WriteStandardTree();
  File_Man.setup();
  EXPECT_STREQ(File_Man.namenumberedfile(0x2001), "//");
  fileblock block(0x2001);
  EXPECT_FALSE(block.loaded());
  EXPECT_EQ(File_Man.BlocksInUse(), 0);
  EXPECT_STREQ(File_Man.namenumberedfile(0x0640), "//");
  fileblock past(0x0640);
  EXPECT_FALSE(past.loaded());
  // No retry can open a file that has no path: the user is not asked about it.
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 0);
  EXPECT_NE(_Error.CollectedText().find("File does not exist for reading(640=//)."),
            std::string::npos)
      << _Error.CollectedText();
}

TEST_F(DirTableTest, DamagedListsAndRootsGiveErrorsNotCrashes) {
  WriteStandardTree();
  // Truncated binary list: two and a half slots.
  Write("bin/DIR.DIR", BinaryList({"DIR.DIR", "ROOTS.DIR", "A.BIN"}).substr(0, 40));
  Write("bin/A.BIN", "a");
  // An empty list names nothing.
  Write("empty/DIR.DIR", "");
  Write("ROOTS.DIR", "5 maps\n6 5 tiles\n9 bin\n10 empty\n11 missingfolder\n12 11 sub\n");
  File_Man.setup();
  EXPECT_EQ(File_Man.filesindir(0x0900), 2);
  EXPECT_FALSE(_Error.FatalFlag());
  EXPECT_STREQ(File_Man.namenumberedfile(0x0902), "//");
  // The message names the list that is too short.
  EXPECT_NE(_Error.CollectedText().find("past end of Dir.Dir file! (bin\\DIR.DIR)"),
            std::string::npos)
      << _Error.CollectedText();
  _Error.ResetForTests();

  EXPECT_STREQ(File_Man.namenumberedfile(0x0A01), "//");
  EXPECT_EQ(File_Man.filesindir(0x0A00), 0);
  // An empty list is named, as a warning: nothing is read from it.
  EXPECT_FALSE(_Error.FatalFlag());
  EXPECT_NE(
      _Error.CollectedText().find("empty\\DIR.DIR is empty or unreadable: file 0A01 has no name\n"),
      std::string::npos)
      << _Error.CollectedText();

  // A folder that does not exist: its list is missing, which is asked about and then given up.
  EXPECT_FALSE(File_Man.existnumberedfile(0x0C01));
  fileblock none(0x0C01);
  EXPECT_FALSE(none.loaded());
  EXPECT_TRUE(_Error.FatalFlag());
  EXPECT_NE(_Error.CollectedText().find("File does not exist for reading"), std::string::npos);
  // The list that cannot be opened is told as the folder's DIR.DIR that ROOTS.DIR names.
  EXPECT_NE(_Error.CollectedText().find("It is the DIR.DIR of a folder that ROOTS.DIR names."),
            std::string::npos)
      << _Error.CollectedText();
}

TEST_F(DirTableTest, MissingRootsIsFatalAndNamesNothing) {
  File_Man.setup();
  EXPECT_NE(_Error.CollectedText().find("Can't find ROOTS.DIR"), std::string::npos);
  EXPECT_STREQ(File_Man.namenumberedfile(0x0501), "//");
}

TEST_F(DirTableTest, UnconvertedListIsReportedNotAnExit) {
  WriteStandardTree();
  File_Man.setup();
  // A caller that loads a list with the list's own key but no converter leaves text in the
  // cache; the naming code must not take it for a converted list.
  { fileblock raw(0x0600, nullptr, FileMan::kDirReadMax, 0); }
  EXPECT_STREQ(File_Man.namenumberedfile(0x0602), "maps\\tiles\\A.BIN");
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST_F(DirTableTest, CompanionRootsDefineMoreDirectories) {
  WriteStandardTree();
  Write("ROOTS.DIR", "5 maps\n15 roots\n");
  Write("roots/DIR.DIR", "DIR.DIR ROOTS.DIR COMP.DIR\n");
  Write("roots/comp.dir", "20 5 extra\n21 20 deeper\n");
  Write("maps/extra/deeper/DIR.DIR", "DIR.DIR X.DAT\n");
  File_Man.setup();
  ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  EXPECT_STREQ(File_Man.namenumberedfile(0x1501), "maps\\extra\\deeper\\X.DAT");
}

TEST_F(DirTableTest, DirectoryNamedThroughItselfIsFatalNotEndless) {
  // A companion redefines the directory that holds it: its name would have to be read from a
  // file that only that name can find.
  WriteStandardTree();
  Write("ROOTS.DIR", "5 maps\n15 roots\n");
  Write("roots/DIR.DIR", "DIR.DIR ROOTS.DIR COMP.DIR\n");
  Write("roots/comp.dir", "15 5 roots\n");
  File_Man.setup();
  EXPECT_STREQ(File_Man.namenumberedfile(0x0F01), "//");
  EXPECT_TRUE(_Error.FatalFlag());
  EXPECT_NE(_Error.CollectedText().find("Directory 0f not known!"), std::string::npos)
      << _Error.CollectedText();
  // The manager is still usable.
  EXPECT_STREQ(File_Man.namenumberedfile(0x0501), "maps\\M1.TXT");
}

// The overlay's registered gauge textures, as its table would answer.
const char* const kGaugeNames[] = {"2Dgauges\\ALT.dds", "2Dgauges\\SPD.dds"};

TEST_F(DirTableTest, GaugeDirectoryNamesRegisteredTextures) {
  FileManHooks hooks;
  hooks.gaugeTextureCount = [] { return 2; };
  hooks.gaugeTextureName = [](int index) {
    return index >= 0 && index < 2 ? kGaugeNames[index] : nullptr;
  };
  SetFileManHooks(hooks);
  EXPECT_STREQ(File_Man.namenumberedfile(0xE000), "2Dgauges\\ALT.dds");
  EXPECT_STREQ(File_Man.namenumberedfile(0xE001), "2Dgauges\\SPD.dds");
  EXPECT_STREQ(File_Man.namenumberedfile(0xE002), ".\\2Dgauges\\CPT1D42.dds");
}

}  // namespace

namespace {

class DirTableWriterTest : public FileTreeTest {};

TEST_F(DirTableWriterTest, WrittenTreeReadsBack) {
  const std::vector<UByte> list =
      MakeBinaryDirList({"DIR.DIR", "ROOTS.DIR", "SOUND.WAV", "A_VERY_LONG_NAME.BIN"});
  ASSERT_EQ(list.size(), 64u);
  Write("DIR.DIR", "DIR.DIR ROOTS.DIR\n");
  Write("ROOTS.DIR",
        MakeRootsLine(5, -1, "game data") + MakeRootsLine(6, 5, "sfx") + MakeRootsLine(7, 6, "."));
  Write("game data/sfx/DIR.DIR", std::string(list.begin(), list.end()));
  Write("game data/sfx/sound.wav", "RIFF");
  File_Man.setup();
  ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  EXPECT_EQ(File_Man.filesindir(0x0700), 4);
  EXPECT_STREQ(File_Man.namenumberedfile(0x0702), "game data\\sfx\\SOUND.WAV");
  EXPECT_STREQ(File_Man.namenumberedfile(0x0603), "game data\\sfx\\A_VERY_LONG_");
  fileblock sound(0x0702);
  EXPECT_EQ(sound.getsize(), 4u);
}

}  // namespace
