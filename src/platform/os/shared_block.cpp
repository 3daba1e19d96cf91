/*
 * Holds a named shared memory object together with an exclusive lock on its descriptor. The kernel
 * drops the lock when the holding process ends, which tells a live holder from a leftover name.
 * Create stores the name and descriptor before sizing and mapping, so that Close can undo a
 * half-made block.
 */
#include "platform/os/shared_block.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform::os {

SharedBlock::~SharedBlock() {
  Close();
}

SharedBlock::Result SharedBlock::Create(const std::string& name, size_t size) {
  Close();
  const std::string shmName = "/" + name;
  int fd = shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno != EEXIST) return Result::kCreateFailed;
    // The name exists: a live instance holds its lock; one that died left it free.
    fd = shm_open(shmName.c_str(), O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return Result::kAlreadyExists;
    // Does not wait: a held lock is the answer itself.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      return Result::kAlreadyExists;
    }
  } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    shm_unlink(shmName.c_str());
    return Result::kAlreadyExists;
  }
  name_ = shmName;
  fd_ = fd;
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    Close();
    return Result::kCreateFailed;
  }
  void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) {
    Close();
    return Result::kMapFailed;
  }
  data_ = data;
  size_ = size;
  return Result::kCreated;
}

void SharedBlock::Close() {
  if (data_ != nullptr) munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
  if (fd_ >= 0) {
    // fd_ is set only once the lock is held, so a refused Create leaves nothing to unlink here.
    shm_unlink(name_.c_str());
    close(fd_);
  }
  fd_ = -1;
  name_.clear();
}

}  // namespace platform::os
