#pragma once
// File blocks held by number (the shapes, the image maps in use) until their owner lets them all
// go. The file manager asks the owners to let go from whichever thread needs memory, while it
// holds the file lock; so the table has its own lock, the table lock, which comes after the file
// lock in the lock order (core/file_lock.h): a thread holding the table lock never takes the
// file lock, so blocks are loaded and released only outside it.

#include <map>
#include <mutex>
#include <utility>

#include "core/file_block.h"

class HeldBlocks {
 public:
  // Loads the file unless a block is held under key; false when the file gave nothing.
  bool Load(int key, FileNum file) {
    if (Holds(key)) return true;
    fileblock block(file);
    if (!block.loaded()) return false;
    std::lock_guard<std::mutex> hold(tableLock_);
    // When another thread was first, try_emplace leaves the block alone and it is released
    // after the table's lock.
    blocks_.try_emplace(key, std::move(block));
    return true;
  }

  bool Holds(int key) const {
    std::lock_guard<std::mutex> hold(tableLock_);
    return blocks_.count(key) != 0;
  }

  int Count() const {
    std::lock_guard<std::mutex> hold(tableLock_);
    return static_cast<int>(blocks_.size());
  }

  // Releases every block into the file manager's cache.
  void ReleaseAll() {
    std::map<int, fileblock> releasing;
    {
      std::lock_guard<std::mutex> hold(tableLock_);
      releasing.swap(blocks_);
    }
  }

 private:
  mutable std::mutex tableLock_;
  std::map<int, fileblock> blocks_;
};
