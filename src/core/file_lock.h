#pragma once
// The file lock: one flag exchanged atomically and retried after 20 ms sleeps. It serialises the
// file manager's directory table, path area, cache lists, kept-open files and area files between
// the UI, timer and draw threads. It is not re-entrant: code that runs inside a file operation
// (converters, the naming during a load) tells the operations it calls that it holds the lock.
//
// Lock order, outermost first: a thread may take a lock further down the list while it holds
// one above it, never the other way round.
//   1. The file lock (FileMan's fileLock_).
//   2. A HeldBlocks table lock (core/held_blocks.h): the manager, holding the file lock, asks
//      the shape and image-map tables to hand their blocks back into the cache.
// So a thread that holds a table lock never takes the file lock: a table lets its blocks go only
// after it has released its own lock.

#include <atomic>
#include <mutex>
#include <thread>

#include "core/debug_phrases.h"

// Whether the caller holds the file lock when it calls an operation that needs it.
enum class FileLock {
  kTake,  // it does not: the operation takes the lock, waiting for it, and releases it
  kHeld,  // it does: the operation takes nothing and releases nothing
  // The operation is reached both from outside and from inside a file operation on the same
  // thread (a block released by a table the manager asked to let go, freeing memory, the
  // allocation-failure handler): it takes the lock unless this thread holds it.
  kTakeUnlessHeld,
};

class FileLockFlag {
 public:
  bool HeldByThisThread() const;

 private:
  friend class FileLockGuard;
  std::atomic<int> flag_{0};
  std::atomic<std::thread::id> holder_{};
};

// Holds the file lock for a scope and releases only what it took.
class FileLockGuard {
 public:
  // Every failed attempt sleeps 20 ms and, while DEBUG_STUTTER has DebugBit::kFileWaits, logs
  // waitPhrase (which names the waiting operation).
  FileLockGuard(FileLockFlag& lock, DebugPhrase waitPhrase, FileLock caller = FileLock::kTake);
  // One attempt without waiting; Owns() tells whether it took the lock.
  FileLockGuard(FileLockFlag& lock, std::try_to_lock_t);
  ~FileLockGuard();
  FileLockGuard(const FileLockGuard&) = delete;
  FileLockGuard& operator=(const FileLockGuard&) = delete;

  // Releases the lock early when this guard took it (a load reads its file outside the lock).
  void Release();
  bool Owns() const { return owns_; }

 private:
  FileLockFlag& lock_;
  bool owns_ = false;
};
