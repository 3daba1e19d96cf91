/*
 * Checks that a FileLockGuard holds a FileLockFlag for its scope, that guards nested in a held
 * lock leave it alone, and that a wait is logged under the waiting operation's name. The lock
 * knows which thread holds it, so the tests use a second thread to find out whether it is free for
 * others. The last two tests switch the debug output for waits on and off and look at the phrase
 * cache.
 */
#include "core/file_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/debug_phrases.h"
#include "core/settings_file.h"
#include "core/tlx_values.h"
#include "support/temp_folder.h"

namespace {

// Whether another thread could take the lock now (it takes and gives it back at once).
bool FreeForOtherThreads(FileLockFlag& lock) {
  bool free = false;
  // Needs its own thread, because the caller may be the holder. The join below puts the write to
  // free before its reading.
  std::thread probe([&] {
    FileLockGuard guard(lock, std::try_to_lock);
    free = guard.Owns();
  });
  probe.join();
  return free;
}

TEST(FileLockTest, GuardTakesAndReleasesTheLock) {
  FileLockFlag lock;
  {
    FileLockGuard guard(lock, DebugPhrase::kSleepInFilesInDir);
    EXPECT_TRUE(guard.Owns());
    EXPECT_TRUE(lock.HeldByThisThread());
    EXPECT_FALSE(FreeForOtherThreads(lock));
  }
  EXPECT_FALSE(lock.HeldByThisThread());
  EXPECT_TRUE(FreeForOtherThreads(lock));
}

TEST(FileLockTest, GuardsInsideAHeldLockReleaseNothing) {
  FileLockFlag lock;
  FileLockGuard outer(lock, DebugPhrase::kSleepInMakeFileBlock);
  {
    // kHeld relies on the caller's word that the lock is held, while kTakeUnlessHeld looks for
    // itself; here neither may take it.
    FileLockGuard held(lock, DebugPhrase::kSleepInMakeFileBlock, FileLock::kHeld);
    FileLockGuard unlessHeld(lock, DebugPhrase::kSleepInMakeFileBlock, FileLock::kTakeUnlessHeld);
    EXPECT_FALSE(held.Owns());
    EXPECT_FALSE(unlessHeld.Owns());
  }
  // The inner guards are gone; the outer one still holds the lock.
  EXPECT_TRUE(lock.HeldByThisThread());
  EXPECT_FALSE(FreeForOtherThreads(lock));
}

TEST(FileLockTest, TakeUnlessHeldTakesAFreeLock) {
  FileLockFlag lock;
  {
    FileLockGuard guard(lock, DebugPhrase::kSleepInMakeFileBlock, FileLock::kTakeUnlessHeld);
    EXPECT_TRUE(guard.Owns());
    EXPECT_FALSE(FreeForOtherThreads(lock));
  }
  EXPECT_TRUE(FreeForOtherThreads(lock));
}

TEST(FileLockTest, EarlyReleaseIsNotRepeatedByTheDestructor) {
  FileLockFlag lock;
  std::atomic<bool> otherHolds{false};
  std::atomic<bool> letGo{false};
  // Declared outside the scope because it must outlive the first guard.
  std::thread other;
  {
    FileLockGuard first(lock, DebugPhrase::kSleepInMakeFileBlock);
    // If the destructor released again, it would end the hold that the other thread has taken by
    // then.
    first.Release();
    EXPECT_FALSE(first.Owns());
    other = std::thread([&] {
      FileLockGuard second(lock, DebugPhrase::kSleepInMakeFileBlock);
      otherHolds = true;
      while (!letGo) std::this_thread::yield();
    });
    while (!otherHolds) std::this_thread::yield();
  }
  // The first guard has ended: the other thread's hold must be intact.
  EXPECT_FALSE(FreeForOtherThreads(lock));
  // Must precede the join, since the other thread keeps the lock until it sees this.
  letGo = true;
  other.join();
  EXPECT_TRUE(FreeForOtherThreads(lock));
}

TEST(FileLockTest, TryToLockDoesNotWait) {
  FileLockFlag lock;
  FileLockGuard holder(lock, DebugPhrase::kSleepInMakeFileBlock);
  // Starts as true, so a false below can come only from the attempt.
  bool owned = true;
  std::thread other([&] {
    FileLockGuard attempt(lock, std::try_to_lock);
    owned = attempt.Owns();
  });
  other.join();
  EXPECT_FALSE(owned);
  EXPECT_TRUE(lock.HeldByThisThread());
}

class FileLockWaitTest : public ::testing::Test {
 protected:
  void SetUp() override { SetSettingsFolder(dir_.path()); }
  testsupport::TempFolder dir_;
};

// A second thread waits and names the operation it waits in.
TEST_F(FileLockWaitTest, AWaitingThreadLogsItsPhrase) {
  TLX_Values.DebugOutput = DebugBitMask(DebugBit::kFileWaits);
  // Keeps phrases in memory, so that a filled cache signals that the waiter has met the held lock.
  TLX_Values.TLX_OUT_CACHING = true;
  BuildDebugPhrases();
  FileLockFlag lock;
  std::atomic<bool> waited{false};
  std::thread waiter;
  {
    FileLockGuard holder(lock, DebugPhrase::kSleepInMakeFileBlock);
    waiter = std::thread([&] {
      FileLockGuard guard(lock, DebugPhrase::kSleepInFilesInDir);
      waited = guard.Owns();
    });
    while (PhraseCacheUsed() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(waited);
  }
  // Joined after the scope, because the waiter can finish only once the holder has let go.
  waiter.join();
  EXPECT_TRUE(waited);
  FlushPhraseCache();
  // The phrase is the waiter's own and not the holder's kSleepInMakeFileBlock.
  EXPECT_NE(dir_.Read("tlx_out.txt").find("SLEEP 20 in FileMan::filesindir!!!\n"),
            std::string::npos);
}

TEST_F(FileLockWaitTest, WaitsAreSilentWithoutTheGroup) {
  // Another group is on, so the silence comes from the missing file wait bit.
  TLX_Values.DebugOutput = DebugBitMask(DebugBit::kTimings);
  TLX_Values.TLX_OUT_CACHING = true;
  BuildDebugPhrases();
  FileLockFlag lock;
  std::thread waiter;
  {
    FileLockGuard holder(lock, DebugPhrase::kSleepInMakeFileBlock);
    waiter = std::thread([&] { FileLockGuard guard(lock, DebugPhrase::kSleepInFilesInDir); });
    // A silent wait gives no signal, so the waiter simply gets time to reach the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  waiter.join();
  EXPECT_EQ(PhraseCacheUsed(), 0u);
}

}  // namespace
