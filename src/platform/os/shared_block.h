#pragma once
// A small named block of shared memory (POSIX shm). The game uses it only to notice that
// another instance is running: creating a name that a live process holds fails with
// kAlreadyExists. A block left behind by a process that died is taken over.

#include <cstddef>
#include <string>

namespace platform::os {

class SharedBlock {
 public:
  enum class Result { kCreated, kAlreadyExists, kCreateFailed, kMapFailed };

  SharedBlock() = default;
  ~SharedBlock();
  SharedBlock(const SharedBlock&) = delete;
  SharedBlock& operator=(const SharedBlock&) = delete;

  Result Create(const std::string& name, size_t size);
  // Unmaps, and removes the name when this block created it.
  void Close();
  bool IsOpen() const { return data_ != nullptr; }
  void* Data() const { return data_; }

 private:
  std::string name_;
  int fd_ = -1;
  void* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace platform::os
