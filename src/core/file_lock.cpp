/*
 * Takes the lock by exchanging 1 into a flag, where an old value of 0 means success, and records
 * the holding thread.
 */
#include "core/file_lock.h"

#include <chrono>

bool FileLockFlag::HeldByThisThread() const {
  return flag_.load() == 1 && holder_.load() == std::this_thread::get_id();
}

FileLockGuard::FileLockGuard(FileLockFlag& lock, DebugPhrase waitPhrase, FileLock caller)
    : lock_(lock) {
  // owns_ stays false, so the destructor leaves the outer holder's lock in place.
  if (caller == FileLock::kHeld) return;
  if (caller == FileLock::kTakeUnlessHeld && lock_.HeldByThisThread()) return;
  while (lock_.flag_.exchange(1) == 1) {
    if (DebugBitSet(DebugBit::kFileWaits)) DebugOutputPhrase(waitPhrase);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  lock_.holder_ = std::this_thread::get_id();
  owns_ = true;
}

FileLockGuard::FileLockGuard(FileLockFlag& lock, std::try_to_lock_t) : lock_(lock) {
  if (lock_.flag_.exchange(1) == 1) return;
  lock_.holder_ = std::this_thread::get_id();
  owns_ = true;
}

FileLockGuard::~FileLockGuard() {
  Release();
}

void FileLockGuard::Release() {
  if (!owns_) return;
  owns_ = false;
  // Cleared before the flag drops; afterwards it could wipe the id of the next holder.
  lock_.holder_ = std::thread::id();
  lock_.flag_.exchange(0);
}
