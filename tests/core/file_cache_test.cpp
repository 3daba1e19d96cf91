/*
 * Checks how File_Man loads numbered files into fileblocks, keeps released blocks as a cache and
 * gives that memory back. A file number has the directory in its high byte and the position in
 * that directory's DIR.DIR list in its low byte. A block counts as in use while a fileblock holds
 * it; after release its bytes still count against the budget until they are freed. The tests
 * observe this through counters for reads, opens, bytes and blocks, and the later ones add
 * threads, start-up and shutdown. File_Man is shared, so a test that changes a switch or gate on
 * it sets it back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core/file_man.h"
#include "core/file_man_hooks.h"
#include "core/held_blocks.h"
#include "support/file_test_tree.h"

namespace {

// Stand-ins for the shape table and the image maps in use, which hold their blocks the same way
// and give them back when the file manager asks.
HeldBlocks g_shapes;
HeldBlocks g_imageMaps;

// Connects the tables to the manager, which calls these hooks when it must free memory and its
// cache is empty. Releasing a table's blocks only moves them into the cache, where they can then
// be freed.
void InstallFakeTables() {
  FileManHooks hooks;
  hooks.unloadAllShapes = [] { g_shapes.ReleaseAll(); };
  hooks.releaseUsedImageMaps = [] { g_imageMaps.ReleaseAll(); };
  SetFileManHooks(hooks);
}

class FileCacheTest : public FileTreeTest {
 protected:
  // The tables are globals and would carry their blocks into the next test, so they let go before
  // the base class cleans up.
  void TearDown() override {
    g_shapes.ReleaseAll();
    g_imageMaps.ReleaseAll();
    FileTreeTest::TearDown();
  }

  void SetUp() override {
    FileTreeTest::SetUp();
    WriteStandardTree();
    std::string hundred;
    // Byte k holds the value k, so a read at an offset shows where it began.
    for (int i = 0; i < 100; ++i) hundred.push_back(static_cast<char>(i));
    // The place in this list gives the low byte of the number: DIR.DIR is 0x0900, S100.BIN 0x0901,
    // S10000.BIN 0x0902, and so on up to EMPTY.BIN at 0x0907.
    Write("Data/DIR.DIR", "DIR.DIR S100.BIN S10000.BIN OTHER.BIN S1200 S1000 S3000 EMPTY.BIN\n");
    Write("Data/S100.BIN", hundred);
    std::string big;
    // Byte k holds k * 7 cut to 8 bits, which lets the part loads check their offsets.
    for (int i = 0; i < 10000; ++i) big.push_back(static_cast<char>(i * 7));
    Write("Data/S10000.BIN", big);
    Write("Data/OTHER.BIN", "other");
    Write("Data/S1200", std::string(1200, 'x'));
    Write("Data/S1000", std::string(1000, 'y'));
    Write("Data/S3000", std::string(3000, 'z'));
    Write("Data/EMPTY.BIN", "");
    // Written before setup() so that number 9 already leads to the data folder when the list is
    // primed below.
    Write("ROOTS.DIR", "5 maps\n6 5 tiles\n9 data\n");
    File_Man.setup();
    ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
    // Far more than the test files add up to, so the budget plays no part unless a test lowers it.
    File_Man.SetBudget(100000000);
    // Prime the list of directory 9 so that reads of the list do not blur the counts.
    ASSERT_EQ(File_Man.filesindir(0x0900), 8);
  }

  // Released block sizes without directory 9's cached list (8 slots, 128 bytes), which every
  // naming of its files brings back.
  static std::vector<ULong> DataSizes() {
    std::vector<ULong> sizes;
    for (ULong s : File_Man.ReleasedSizes()) {
      // Drops any block of 128 bytes, so a test file of that size would vanish from the result.
      if (s != 128) sizes.push_back(s);
    }
    return sizes;
  }

  static std::string Bytes(const fileblock& b) {
    // The size is passed because the data may contain zero bytes; S100.BIN even starts with one.
    return std::string(static_cast<const char*>(b.getdata()), b.getsize());
  }
};

TEST_F(FileCacheTest, SecondLoadComesFromTheCache) {
  // Setup has already read files, so the counters are compared with a starting value and not with
  // 0.
  const int reads = File_Man.ReadCount();
  std::string first;
  {
    fileblock b(0x0901);
    ASSERT_TRUE(b.loaded());
    first = Bytes(b);
  }
  EXPECT_EQ(File_Man.ReadCount(), reads + 1);
  EXPECT_TRUE(File_Man.iscached(0x0901, 0));
  fileblock again(0x0901);
  EXPECT_EQ(File_Man.ReadCount(), reads + 1);
  EXPECT_EQ(Bytes(again), first);
  EXPECT_EQ(again.getsize(), 100u);
  EXPECT_FALSE(File_Man.iscached(0x0901, 0));  // in use now
}

TEST_F(FileCacheTest, KeptOpenFileServesFurtherParts) {
  const int opens = File_Man.OpenCount();
  fileblock part1(0x0902, nullptr, 4096, 0);
  ASSERT_EQ(part1.getsize(), 4096u);
  fileblock part2(0x0902, nullptr, 4096, 4096);
  ASSERT_EQ(part2.getsize(), 4096u);
  EXPECT_EQ(File_Man.OpenCount(), opens + 1);  // the second part did not open the file
  for (int i = 0; i < 4096; ++i) {
    ASSERT_EQ(static_cast<const UByte*>(part2.getdata())[i], static_cast<UByte>((4096 + i) * 7));
  }
  // Asks for 4096 bytes where only 10000 - 8192 = 1808 remain; the block is cut to what the file
  // has.
  fileblock tail(0x0902, nullptr, 4096, 8192);
  EXPECT_EQ(tail.getsize(), 10000u - 8192u);
  // Another file of the directory closes the kept one: the next part opens the file again.
  fileblock other(0x0903);
  fileblock part3(0x0902, nullptr, 100, 200);
  // One open for part1, one for the other file and one for part3, whose size and offset match no
  // earlier block.
  EXPECT_EQ(File_Man.OpenCount(), opens + 3);
  EXPECT_EQ(static_cast<const UByte*>(part3.getdata())[0], static_cast<UByte>(200 * 7));
}

TEST_F(FileCacheTest, OffsetIsAppliedAndSizeIsPartOfTheKey) {
  fileblock whole(0x0901);
  EXPECT_EQ(whole.getsize(), 100u);
  fileblock tail(0x0901, nullptr, 1000, 50);
  ASSERT_EQ(tail.getsize(), 50u);
  EXPECT_EQ(static_cast<const UByte*>(tail.getdata())[0], 50);
  whole.release();
  tail.release();
  {
    // Goes back to the cache at the end of this scope, which makes it a tempting wrong match for
    // the next request.
    fileblock small(0x0902, nullptr, 16, 0);
    EXPECT_EQ(small.getsize(), 16u);
  }
  // A larger request at the same offset must not get the 16-byte block.
  fileblock larger(0x0902, nullptr, 4096, 0);
  EXPECT_EQ(larger.getsize(), 4096u);
  // Starting past the end is an error, unlike the request above that starts inside the file and
  // runs over its end.
  fileblock beyond(0x0901, nullptr, 10, 500);
  EXPECT_FALSE(beyond.loaded());
  EXPECT_NE(_Error.CollectedText().find("Index past end of file"), std::string::npos);
}

TEST_F(FileCacheTest, EmptyFileGivesAnEmptyBlock) {
  fileblock empty(0x0907);
  // loaded() is about success and not about size, so callers must not take a size of 0 for a
  // failed load.
  EXPECT_TRUE(empty.loaded());
  EXPECT_EQ(empty.getsize(), 0u);
  EXPECT_FALSE(_Error.FatalFlag());
}

TEST_F(FileCacheTest, ScratchBlocksAreCountedAndComeBack) {
  const SQuad before = File_Man.BytesInUse();
  void* first = nullptr;
  {
    // Directory 0xFF has no files behind it: such a number yields plain memory of the requested
    // size, counted like any other block.
    fileblock scratch(0xFF01, nullptr, 256, 0);
    ASSERT_TRUE(scratch.loaded());
    EXPECT_EQ(scratch.getsize(), 256u);
    EXPECT_EQ(File_Man.BytesInUse(), before + 256);
    std::memset(scratch.getdata(), 0x5A, 256);
    first = scratch.getdata();
  }
  // The same number, size and offset bring back the same memory uncleared, so a user of scratch
  // blocks must not expect zeros.
  fileblock again(0xFF01, nullptr, 256, 0);
  EXPECT_EQ(again.getdata(), first);
  EXPECT_EQ(static_cast<const UByte*>(again.getdata())[255], 0x5A);
}

// A converter may replace the vector and change its length; an odd length is rounded down here.
void Halve(std::vector<UByte>& data) {
  std::vector<UByte> half(data.begin(), data.begin() + data.size() / 2);
  data.swap(half);
}

TEST_F(FileCacheTest, ConverterResultIsWhatTheBudgetCounts) {
  const SQuad before = File_Man.BytesInUse();
  fileblock b(0x0901, Halve);
  EXPECT_EQ(b.getsize(), 50u);
  // The budget sees the 50 bytes left after conversion and not the 100 read from the file.
  EXPECT_EQ(File_Man.BytesInUse(), before + 50);
}

TEST_F(FileCacheTest, ReleasedBlocksAreFreedInSizeOrder) {
  File_Man.flushcachedfiles();
  for (FileNum n : {FileNum(0x0904), FileNum(0x0905), FileNum(0x0906)}) {
    fileblock b(n);
    ASSERT_TRUE(b.loaded());
  }
  EXPECT_EQ(DataSizes(), (std::vector<ULong>{1200, 1000, 3000}));
  // 1200 is the first listed block of at least 1100 bytes, so it goes and the smaller 1000 stays.
  // The -1 below empties the cache instead.
  EXPECT_TRUE(File_Man.freememory(1100));
  EXPECT_EQ(DataSizes(), (std::vector<ULong>{1000, 3000}));
  EXPECT_TRUE(File_Man.freememory(-1));
  EXPECT_TRUE(File_Man.ReleasedSizes().empty());
}

int g_shapeUnloads = 0;
void CountingUnload() {
  ++g_shapeUnloads;
}

TEST_F(FileCacheTest, FreeingAnEmptyCacheAsksTheShapesAndImageMaps) {
  File_Man.flushcachedfiles();
  g_shapeUnloads = 0;
  FileManHooks counting;
  counting.unloadAllShapes = CountingUnload;
  SetFileManHooks(counting);
  // With -2 an empty cache simply gives false, without calling the hooks; the positive requests
  // below do call them.
  EXPECT_FALSE(File_Man.freememory(-2));
  EXPECT_EQ(g_shapeUnloads, 0);

  InstallFakeTables();
  ASSERT_TRUE(g_shapes.Load(7, 0x0904));
  ASSERT_TRUE(g_imageMaps.Load(3, 0x0905));
  // Removes what is merely cached, so the bytes counted next belong to blocks in use.
  File_Man.flushcachedfiles();
  const SQuad held = File_Man.BytesInUse();
  // The shapes alone refill the cache; the image maps stay in use.
  EXPECT_TRUE(File_Man.freememory(100));
  EXPECT_FALSE(g_shapes.Holds(7));
  EXPECT_TRUE(g_imageMaps.Holds(3));
  EXPECT_EQ(File_Man.BytesInUse(), held - 1200);
  // The cache is empty again and the shapes have nothing left, so now the image maps give up their
  // 1000 bytes. The third call finds no source at all and returns false.
  EXPECT_TRUE(File_Man.freememory(100));
  EXPECT_FALSE(g_imageMaps.Holds(3));
  EXPECT_FALSE(File_Man.freememory(100));
}

TEST_F(FileCacheTest, CrossingTheBudgetFreesCachedBlocks) {
  File_Man.flushcachedfiles();
  { fileblock b(0x0906); }
  { fileblock b(0x0904); }
  // Includes the released 3000 and 1200 byte blocks, since cached bytes count as well.
  const SQuad used = File_Man.BytesInUse();
  // The 1000 byte load goes over by only 500, but the block freed for it must cover the full 1000.
  // That is the 1200 one, although 3000 was released first.
  File_Man.SetBudget(used + 500);
  fileblock load(0x0905);  // 1000 bytes: crosses the budget, frees a block of at least 1000
  EXPECT_EQ(DataSizes(), (std::vector<ULong>{3000}));
  // Reports bytes held outside the cache. Ten million over the budget empties it, and the equal
  // negative call takes them out of the count again.
  File_Man.AdjustCacheUse(10000000);
  EXPECT_TRUE(File_Man.ReleasedSizes().empty());
  File_Man.AdjustCacheUse(-10000000);
}

TEST_F(FileCacheTest, RefusedLoadsOpenNothing) {
  const int opens = File_Man.OpenCount();
  File_Man.SetLoadRefused(true);
  fileblock b(0x0901);
  EXPECT_FALSE(b.loaded());
  EXPECT_EQ(File_Man.OpenCount(), opens);
  File_Man.SetLoadRefused(false);
}

TEST_F(FileCacheTest, MovedAndWrappedBlocks) {
  fileblock a(0x0903);
  fileblock b(std::move(a));
  EXPECT_FALSE(a.loaded());
  EXPECT_EQ(Bytes(b), "other");
  static const char kText[] = "fixed";
  fileblock wrapped(kText, 5);
  EXPECT_EQ(Bytes(wrapped), "fixed");
  // Taken while the wrapped block is alive: releasing it changes nothing, so wrapped memory is not
  // among the manager's counted blocks.
  const int inUse = File_Man.BlocksInUse();
  wrapped.release();
  EXPECT_EQ(File_Man.BlocksInUse(), inUse);
}

TEST_F(FileCacheTest, AllocationFailureFreesCacheThenGivesUp) {
  { fileblock b(0x0904); }
  std::new_handler mine = std::get_new_handler();
  ASSERT_NE(mine, nullptr);
  // True tells the caller to try its allocation again.
  EXPECT_TRUE(File_Man.HandleAllocationFailure(100));  // frees a cached block
  EXPECT_FALSE(_Error.FatalFlag());
  File_Man.flushcachedfiles();
  // 3 * 1048576 + 5 * 1024 + 7 = 3150855, which the message splits back into 3M, 5K and 7B.
  EXPECT_FALSE(File_Man.HandleAllocationFailure(3 * 1024 * 1024 + 5 * 1024 + 7));
  EXPECT_NE(_Error.CollectedText().find("Memory request failed for 3150855bytes ( 3M   5K   7B)"),
            std::string::npos)
      << _Error.CollectedText();
}

// A fake memory for the manager's own allocations of one size: full until the bytes in use
// have dropped to the limit.
size_t g_gatedSize = 0;
SQuad g_memoryLimit = 0;
// Counts the failed attempts, which shows how many times the load had to free something before it
// got its memory.
int g_gateRefusals = 0;
bool FakeMemory(size_t bytes) {
  // Requests of other sizes pass, so only the tested allocation is held back.
  if (bytes != g_gatedSize || File_Man.BytesInUse() <= g_memoryLimit) return true;
  ++g_gateRefusals;
  return false;
}

TEST_F(FileCacheTest, FailedLoadAllocationFreesCachedBlocksUntilItSucceeds) {
  File_Man.flushcachedfiles();
  for (FileNum n : {FileNum(0x0904), FileNum(0x0905), FileNum(0x0906)}) {
    fileblock b(n);
  }
  ASSERT_EQ(DataSizes(), (std::vector<ULong>{1200, 1000, 3000}));
  // Loading 100 bytes needs 2000 cached bytes to go: the list's 128, then 1200, then 1000.
  g_gatedSize = 100;
  // Freeing 128 + 1200 = 1328 bytes is not enough, while adding 1000 makes 2328, which is. That
  // gives three refusals and leaves the 3000 byte block alone.
  g_memoryLimit = File_Man.BytesInUse() + 100 - 2000;
  g_gateRefusals = 0;
  File_Man.SetAllocationGate(FakeMemory);
  fileblock b(0x0901);
  // Taken out before the checks, because a failing ASSERT leaves the test at once and would keep
  // the gate installed.
  File_Man.SetAllocationGate(nullptr);
  ASSERT_TRUE(b.loaded());
  EXPECT_EQ(b.getsize(), 100u);
  EXPECT_EQ(g_gateRefusals, 3);
  // Looks at the unfiltered sizes, so that the directory list is seen to be gone too.
  EXPECT_TRUE(File_Man.ReleasedSizes() == (std::vector<ULong>{3000}));
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST_F(FileCacheTest, FailedLoadAllocationNamesItsSize) {
  File_Man.flushcachedfiles();
  g_gatedSize = 100;
  g_memoryLimit = -1;  // never enough
  File_Man.SetAllocationGate(FakeMemory);
  const SQuad before = File_Man.BytesInUse();
  fileblock b(0x0901);
  File_Man.SetAllocationGate(nullptr);
  EXPECT_FALSE(b.loaded());
  // The bytes of the failed load must not stay in the count.
  EXPECT_EQ(File_Man.BytesInUse(), before);
  EXPECT_EQ(File_Man.BlocksInUse(), 0);
  const std::string text = _Error.CollectedText();
  EXPECT_NE(text.find("Memory request failed for 100bytes ( 0M   0K 100B)"), std::string::npos)
      << text;
  // The file number is printed in hexadecimal, so 0x0901 appears as 901.
  EXPECT_NE(text.find("Failed to allocate memory for file load (file 901, size 100)"),
            std::string::npos)
      << text;
}

TEST_F(FileCacheTest, AllocatorsHandlerFreesOneBlockPerRetryAndSaysWhenTheSizeIsUnknown) {
  File_Man.flushcachedfiles();
  for (FileNum n : {FileNum(0x0904), FileNum(0x0905)}) {
    fileblock b(n);
  }
  const std::new_handler handler = std::get_new_handler();
  ASSERT_NE(handler, nullptr);
  // Each call is one retry of the allocator: the smallest cached block goes first.
  ASSERT_EQ(File_Man.ReleasedSizes(), (std::vector<ULong>{128, 1200, 1000}));
  handler();
  // Each call takes the first entry of the list, so 1200 leaves before 1000.
  EXPECT_EQ(File_Man.ReleasedSizes(), (std::vector<ULong>{1200, 1000}));
  handler();
  EXPECT_EQ(File_Man.ReleasedSizes(), (std::vector<ULong>{1000}));
  handler();
  EXPECT_TRUE(File_Man.ReleasedSizes().empty());
  EXPECT_FALSE(_Error.FatalFlag());
  // Returning would make operator new try again for ever, so with nothing left to free the handler
  // has to throw. It is called without a size, hence the wording of the message.
  EXPECT_THROW(handler(), std::bad_alloc);
  const std::string text = _Error.CollectedText();
  EXPECT_NE(text.find("Memory request failed for an unknown number of bytes"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("0bytes"), std::string::npos) << text;
}

TEST_F(FileCacheTest, ThreadsLoadingAndReleasingLeaveNoLeakAndNoTornBlocks) {
  // Freeing an empty cache calls the shape and image-map tables back from whichever thread
  // needs the memory, while other threads load into them.
  InstallFakeTables();
  std::atomic<int> bad{0};
  auto worker = [&](int seed) {
    for (int i = 0; i < 60; ++i) {
      // The seed shifts the choice, so at the same step the three threads do different kinds of
      // work.
      const int pick = (seed + i) % 5;
      if (pick == 0) {
        fileblock b(0x0901);
        const auto* d = static_cast<const UByte*>(b.getdata());
        if (d == nullptr || b.getsize() != 100) {
          ++bad;
          continue;
        }
        for (int k = 0; k < 100; ++k) {
          if (d[k] != k) ++bad;
        }
      } else if (pick == 1) {
        // Offsets 0, 1024 and 2048 make the threads compete for parts of one file.
        const ULong offset = static_cast<ULong>((i % 3) * 1024);
        fileblock b(0x0902, nullptr, 1024, offset);
        const auto* d = static_cast<const UByte*>(b.getdata());
        if (d == nullptr || b.getsize() != 1024) {
          ++bad;
          continue;
        }
        for (ULong k = 0; k < 1024; ++k) {
          if (d[k] != static_cast<UByte>((offset + k) * 7)) ++bad;
        }
      } else if (pick == 2) {
        // Each thread has its own scratch number.
        fileblock b(0xFF10 + static_cast<FileNum>(seed), nullptr, 64, 0);
        if (b.getsize() != 64) ++bad;
      } else if (pick == 3) {
        // i stays below 100, so the keys of different threads never meet: seed 2 uses 200 to 259.
        if (!g_shapes.Load(seed * 100 + i, 0x0904)) ++bad;
        if (!g_imageMaps.Load(seed * 100 + i, 0x0905)) ++bad;
        if (i % 3 == 0) {
          // The second call usually finds the cache empty and asks the tables.
          File_Man.freememory(-1);
          File_Man.freememory(-1);
        }
      } else {
        fileblock b(0x0906);
        if (b.getsize() != 3000) ++bad;
      }
    }
  };
  std::thread t1(worker, 0), t2(worker, 1), t3(worker, 2);
  t1.join();
  t2.join();
  t3.join();
  EXPECT_EQ(bad.load(), 0);
  // The tables may still hold blocks from the last loads; these must go before the blocks in use
  // can be 0.
  g_shapes.ReleaseAll();
  g_imageMaps.ReleaseAll();
  EXPECT_EQ(File_Man.BlocksInUse(), 0);
  // Every byte counted was either freed or is in a cached block: flushing leaves nothing.
  File_Man.flushcachedfiles();
  EXPECT_EQ(File_Man.BytesInUse(), 0);
}

TEST_F(FileCacheTest, TablesUnloadedFromAnotherThreadWhileLoading) {
  InstallFakeTables();
  std::atomic<bool> loading{true};
  std::atomic<int> bad{0};
  std::thread loader([&] {
    for (int i = 0; i < 300; ++i) {
      if (!g_shapes.Load(i, 0x0904) || !g_imageMaps.Load(i, 0x0905)) ++bad;
    }
    // Set after the last load, so the loop below keeps freeing for as long as loads are running.
    loading = false;
  });
  int asked = 0;
  while (loading) {
    // An empty cache makes freeing ask the tables to give their blocks back.
    File_Man.flushcachedfiles();
    // The cache was just flushed, so this usually reaches the hooks and empties the tables from
    // this thread while the other one is loading into them.
    File_Man.freememory(100);
    ++asked;
  }
  loader.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_GT(asked, 0);
  g_shapes.ReleaseAll();
  g_imageMaps.ReleaseAll();
  EXPECT_EQ(File_Man.BlocksInUse(), 0);
  File_Man.flushcachedfiles();
  EXPECT_EQ(File_Man.BytesInUse(), 0);
}

}  // namespace

namespace {

TEST(DataFileMappingTest, CreatedOnceAndClosed) {
  // This test has no fixture, so it clears a fatal flag left by an earlier test itself.
  _Error.ResetForTests();
  CreateDataFileMapping();
  EXPECT_TRUE(HasDataFileMapping());
  EXPECT_FALSE(_Error.FatalFlag());
  CloseDataFileMapping();
  EXPECT_FALSE(HasDataFileMapping());
}

}  // namespace

namespace {

// Leaves setup() to each test, so that a memory query or an allocation handler can be put in place
// first.
class FileManSetupTest : public FileTreeTest {};

platform::os::MemoryStatus SmallMachine() {
  platform::os::MemoryStatus s;
  s.totalPhysical = 16000000;
  s.availablePhysical = 12000000;
  s.availablePageFile = 20000000;
  return s;
}

// 4 << 20 bytes are the 4096K in the expected message; even physical and page file memory together
// stay below the 32768K wanted.
platform::os::MemoryStatus StarvedMachine() {
  platform::os::MemoryStatus s;
  s.totalPhysical = 64ull << 20;
  s.availablePhysical = 4ull << 20;
  s.availablePageFile = 4ull << 20;
  return s;
}

TEST_F(FileManSetupTest, BudgetFollowsInstalledMemory) {
  WriteStandardTree();
  File_Man.setup();
  // The memory reported here is 1 << 20 K, or 1 << 30 bytes, and the budget is half of it.
  EXPECT_EQ(File_Man.Budget(), SQuad(1) << 29);
  EXPECT_EQ(File_Man.memoryK(), 1u << 20);
  File_Man.ResetForTests();
  // Must be in place before setup(), which sets the budget from the reported memory.
  File_Man.SetMemoryQuery(SmallMachine);
  File_Man.setup();
  EXPECT_EQ(File_Man.Budget(), 5000000);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

// The handler comes with setup(). A manager that was never set up must also leave the current one
// alone when it is destroyed.
TEST(FileManLifeTest, ConstructionInstallsNoHandler) {
  const std::new_handler before = std::get_new_handler();
  auto manager = std::make_unique<FileMan>();
  EXPECT_EQ(std::get_new_handler(), before);
  manager.reset();
  EXPECT_EQ(std::get_new_handler(), before);
}

int g_previousHandlerCalls = 0;
// Returning normally means "try again" for a new handler.
void PreviousHandler() {
  ++g_previousHandlerCalls;
}

TEST_F(FileManSetupTest, StartUpKeepsThePreviousHandlerAndShutDownPutsItBack) {
  WriteStandardTree();
  g_previousHandlerCalls = 0;
  // Installed before setup(), so that File_Man finds a handler to keep and later restore.
  std::set_new_handler(PreviousHandler);
  File_Man.setup();
  const std::new_handler mine = std::get_new_handler();
  EXPECT_NE(mine, PreviousHandler);
  File_Man.setup();  // a second start-up installs nothing more
  EXPECT_EQ(std::get_new_handler(), mine);
  // The handler installed before is asked first, and its answer is to try again.
  EXPECT_TRUE(File_Man.HandleAllocationFailure(100));
  EXPECT_EQ(g_previousHandlerCalls, 1);
  File_Man.ShutDown();
  EXPECT_EQ(std::get_new_handler(), PreviousHandler);
  // The handler is global to the process and would otherwise remain for later tests.
  std::set_new_handler(nullptr);
}

TEST_F(FileManSetupTest, ShutDownFreesTheCacheAndResetForgetsTheRoots) {
  WriteStandardTree();
  File_Man.setup();
  ASSERT_TRUE(File_Man.existnumberedfile(0x0602));
  // Stays in use across the shutdown, while the block from 0x0602 is only cached and gets freed.
  fileblock held(0x0603);
  ASSERT_TRUE(held.loaded());
  { fileblock cached(0x0602); }
  ASSERT_FALSE(File_Man.ReleasedSizes().empty());
  File_Man.ShutDown();
  EXPECT_TRUE(File_Man.ReleasedSizes().empty());
  EXPECT_EQ(File_Man.BlocksInUse(), 1);  // a block in use stays with its user
  EXPECT_EQ(File_Man.BytesInUse(), 10000);
  // Given back before the reset, so no block is held while the manager returns to its initial
  // state.
  held.release();
  File_Man.ResetForTests();
  EXPECT_EQ(std::get_new_handler(), nullptr);
  EXPECT_FALSE(File_Man.existnumberedfile(0x0602));  // no directory is defined any more
  EXPECT_FALSE(File_Man.existnumberedfile(FIL_ROOTS_DIR));
  EXPECT_EQ(File_Man.OpenCount(), 0);
  EXPECT_EQ(File_Man.Budget(), SQuad(FileMan::kMinBudget));
}

TEST_F(FileManSetupTest, TooLittleVirtualMemoryIsFatal) {
  WriteStandardTree();
  File_Man.SetMemoryQuery(StarvedMachine);
  File_Man.setup();
  EXPECT_NE(_Error.CollectedText().find(
                "Not Enough Virtual memory.\nWanted 32768K, Got 4096K phys and 4096K virtual"),
            std::string::npos)
      << _Error.CollectedText();
}

}  // namespace
