/*
 * Checks the file layer that lets game-style paths (backslashes, drive letters, any letter case)
 * reach files on a case-sensitive disk, along with the install root, memory figures and named
 * shared blocks. The path tests build a small tree in a temporary folder, make it the data root
 * and then ask for its files under other spellings. The install root and shared block tests work
 * on process-wide or system-wide state, so they restore or remove what they touch.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <fstream>
#include <optional>
#include <vector>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/os/file.h"
#include "platform/os/install_root.h"
#include "platform/os/memory.h"
#include "platform/os/paths.h"
#include "platform/os/shared_block.h"
#include "support/temp_folder.h"

namespace {

// Gives each path test its own tree of two files with mixed-case names. The data root is set
// before the files are written, and tests compare results with root_, which ends in a slash so
// that a relative path can be appended directly.
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::os::SetDataRoot(root_);
    Write("Maps/Tiles/A.Bin", "tile");
    Write("Maps/other.txt", "other");
  }
  void Write(const std::string& rel, const std::string& bytes) { folder_.Write(rel, bytes); }
  testsupport::TempFolder folder_{"zv_paths"};
  // Must stay below folder_: members are initialised in declaration order, and this one reads the
  // folder's path.
  const std::string root_ = folder_.path() + "/";
};

TEST_F(PathsTest, GamePathsResolveWithoutRegardToCase) {
  // Each pair is a game path and the expected path under the root. In the miss case "maps" is
  // still corrected to "Maps", but from "missing" on nothing on disk matches, so the rest,
  // including "A.BIN", keeps its spelling.
  const std::pair<const char*, const char*> cases[] = {
      {"maps\\tiles\\a.bin", "Maps/Tiles/A.Bin"},
      {".\\MAPS\\TILES\\A.BIN", "Maps/Tiles/A.Bin"},
      {"C:\\maps\\Other.TXT", "Maps/other.txt"},  // a drive means the data root
      {"\\maps\\tiles\\", "Maps/Tiles/"},         // a leading backslash too
      {"maps\\tiles\\..\\OTHER.txt", "Maps/other.txt"},
      {"maps\\missing\\A.BIN", "Maps/missing/A.BIN"},  // kept as written after a miss
      {"maps/tiles/a.bin", "Maps/Tiles/A.Bin"},
  };
  for (const auto& [game, disk] : cases) {
    EXPECT_EQ(platform::os::ResolveDataPath(game), root_ + disk) << game;
  }
  // A path that already starts with the root isn't placed under it a second time; only the part
  // after the root has its case and slashes corrected.
  EXPECT_EQ(platform::os::ResolveDataPath(root_ + "MAPS\\other.TXT"), root_ + "Maps/other.txt");
}

// A relative root is fixed against the working folder when it is set: resolved paths are
// absolute, so resolving one again (a folder resolved once, then a file name added to it) gives
// the same file rather than a copy nested under the root.
TEST_F(PathsTest, ARelativeRootResolvesToAbsolutePathsThatResolveToThemselves) {
  // The working folder belongs to the whole process, so it is saved here and put back before the
  // last check.
  const std::string cwd = std::filesystem::current_path().string();
  const std::string parent = std::filesystem::path(folder_.path()).parent_path().string();
  std::filesystem::current_path(parent);
  // Only the last folder name is passed, which means something solely because the working folder
  // is now its parent.
  platform::os::SetDataRoot(std::filesystem::path(folder_.path()).filename().string());
  const std::string folder = platform::os::ResolveDataPath("maps\\tiles");
  EXPECT_EQ(folder, root_ + "Maps/Tiles");
  EXPECT_EQ(platform::os::ResolveDataPath(folder + "/a.bin"), root_ + "Maps/Tiles/A.Bin");
  std::filesystem::current_path(cwd);
  EXPECT_EQ(platform::os::ResolveDataPath("maps\\other.txt"), root_ + "Maps/other.txt")
      << "the root stays where it was set";
}

TEST_F(PathsTest, NewFilesAreFoundAfterTheFolderWasCached) {
  // This miss comes first on purpose: it makes the layer look into Maps before New.dat exists, so
  // the second lookup fails if an old listing is trusted.
  EXPECT_FALSE(platform::os::FileReadable("maps\\NEW.DAT"));
  Write("Maps/New.dat", "n");
  EXPECT_TRUE(platform::os::FileReadable("maps\\NEW.DAT"));
}

TEST_F(PathsTest, PositionedReadsAndFolders) {
  platform::os::File f = platform::os::File::OpenForRead("MAPS\\TILES\\A.BIN");
  ASSERT_TRUE(f.IsOpen());
  EXPECT_EQ(f.Length(), 4);
  char buf[8] = {};
  // The file holds the four bytes "tile". Reading up to 8 from offset 1 gives the 3 that remain,
  // "ile", and an offset past the end gives 0 rather than an error.
  EXPECT_EQ(f.ReadAt(buf, 8, 1), 3);
  EXPECT_EQ(std::string(buf, 3), "ile");
  EXPECT_EQ(f.ReadAt(buf, 8, 10), 0);
  EXPECT_FALSE(platform::os::File::OpenForRead("maps\\tiles\\").IsOpen());
  EXPECT_FALSE(platform::os::File::OpenForRead("//").IsOpen());
  EXPECT_FALSE(platform::os::File::OpenForRead("").IsOpen());
}

TEST(InstallRootTest, CommandLineThenEnvironmentThenWorkingFolder) {
  const char* saved = std::getenv("ZARVENHOLD_ROOT");
  // Copied because the pointer from getenv may no longer be valid once setenv or unsetenv has run.
  // After that, saved is only compared with null.
  const std::string savedValue = saved != nullptr ? saved : "";
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  struct Case {
    const char* commandLine;
    const char* environment;  // null: unset
    std::string root;
  };
  // The rows run in order of precedence: command line, environment, working folder. An empty
  // command line counts as none given, and a root without a closing slash gets one, as "/opt/zv"
  // becomes "/opt/zv/".
  const Case cases[] = {
      {"/opt/zv", "/srv/kav/", "/opt/zv/"},
      {"", "/srv/kav", "/srv/kav/"},
      {nullptr, "/srv/kav/", "/srv/kav/"},
      {nullptr, nullptr, std::string(cwd) + "/"},
  };
  for (const Case& c : cases) {
    if (c.environment != nullptr) {
      setenv("ZARVENHOLD_ROOT", c.environment, 1);
    } else {
      unsetenv("ZARVENHOLD_ROOT");
    }
    platform::os::ResolveInstallRoot(c.commandLine);
    EXPECT_EQ(platform::os::InstallRoot(), c.root)
        << (c.commandLine ? c.commandLine : "-") << " " << (c.environment ? c.environment : "-");
  }
  if (saved != nullptr) {
    setenv("ZARVENHOLD_ROOT", savedValue.c_str(), 1);
  } else {
    unsetenv("ZARVENHOLD_ROOT");
  }
}

TEST(MemoryTest, FiguresAreConsistent) {
  const platform::os::MemoryStatus s = platform::os::QueryMemoryStatus();
  EXPECT_GT(s.totalPhysical, 0u);
  EXPECT_LE(s.availablePhysical, s.totalPhysical);
  EXPECT_LE(s.availablePageFile, s.totalPageFile);
}

TEST(SharedBlockTest, SecondCreatorSeesTheFirst) {
  // The process id keeps two test runs on the same machine from meeting under one name.
  const std::string name = "zv_test_block_" + std::to_string(getpid());
  platform::os::SharedBlock first;
  // Has to be an ASSERT, since the next line writes a float through Data(), which needs the 4
  // bytes asked for here.
  ASSERT_EQ(first.Create(name, 4), platform::os::SharedBlock::Result::kCreated);
  *static_cast<float*>(first.Data()) = 1.5f;
  platform::os::SharedBlock second;
  EXPECT_EQ(second.Create(name, 4), platform::os::SharedBlock::Result::kAlreadyExists);
  EXPECT_FALSE(second.IsOpen());
  first.Close();
  // The refused object can be used again: once the first holder has closed, the same call on it
  // succeeds.
  EXPECT_EQ(second.Create(name, 4), platform::os::SharedBlock::Result::kCreated);
  second.Close();
}

TEST(SharedBlockTest, BlockLeftByADeadInstanceIsTakenOver) {
  // A name that exists with nobody holding it, as a crashed instance leaves it.
  const std::string name = "zv_test_stale_" + std::to_string(getpid());
  // O_EXCL makes the setup fail if the name already exists. Closing the descriptor without
  // shm_unlink then leaves the name behind with no holder.
  const int fd = shm_open(("/" + name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  close(fd);
  platform::os::SharedBlock block;
  EXPECT_EQ(block.Create(name, 4), platform::os::SharedBlock::Result::kCreated);
  EXPECT_TRUE(block.IsOpen());
  block.Close();
  // Closing removed the name: nothing is left behind.
  EXPECT_LT(shm_open(("/" + name).c_str(), O_RDWR, 0600), 0);
}

}  // namespace

namespace {

TEST_F(PathsTest, WriteTimesAndFolderListingsByGamePath) {
  namespace fs = std::filesystem;
  // Explicit stamps make the difference exact without waiting for real time to pass.
  const fs::file_time_type stamp = fs::file_time_type::clock::now() - std::chrono::hours(5);
  fs::last_write_time(folder_.File("Maps/Tiles/A.Bin"), stamp);
  const std::optional<int64_t> before = platform::os::FileWriteTime("MAPS\\TILES\\a.bin");
  ASSERT_TRUE(before.has_value());
  fs::last_write_time(folder_.File("Maps/Tiles/A.Bin"), stamp + std::chrono::seconds(3));
  const std::optional<int64_t> after = platform::os::FileWriteTime("maps\\tiles\\A.BIN");
  ASSERT_TRUE(after.has_value());
  // Write times are in nanoseconds, so 3 seconds come to 3,000,000,000. Comparing the difference
  // leaves the clock's starting point out of the test.
  EXPECT_EQ(*after - *before, int64_t{3000000000});
  EXPECT_FALSE(platform::os::FileWriteTime("maps\\tiles\\none.bin").has_value());
  EXPECT_FALSE(platform::os::FileWriteTime("maps\\tiles").has_value());  // a folder

  Write("Maps/b.TXT", "b");
  fs::create_directories(folder_.File("Maps/Sub"));
  // The comparison is order-sensitive and expects names as spelled on disk. Maps also holds the
  // folders Tiles and Sub, which must not appear.
  EXPECT_EQ(platform::os::ListFolder("MAPS\\"),
            (std::vector<std::string>{"b.TXT", "other.txt"}));  // no folders
  EXPECT_TRUE(platform::os::ListFolder("nothing\\").empty());
}

}  // namespace
