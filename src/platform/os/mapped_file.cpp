/*
 * Maps a whole regular file read-only and unmaps it on Close, reopening, move assignment or
 * destruction. One object owns a mapping, and a move leaves its source closed. Being open is
 * tracked apart from the pointer, because an empty file is open with no data.
 */
#include "platform/os/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace platform::os {

MappedFile::~MappedFile() {
  Close();
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      open_(std::exchange(other.open_, false)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    Close();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    open_ = std::exchange(other.open_, false);
  }
  return *this;
}

bool MappedFile::Open(const std::string& nativePath) {
  // Releases any earlier view first, so reopening leaks nothing, but a failed Open also loses the
  // old view.
  Close();
  const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    ::close(fd);
    return false;
  }
  const auto size = static_cast<size_t>(st.st_size);
  // mmap rejects a length of zero, so an empty file skips it and Data() stays null.
  if (size > 0) {
    void* view = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED) {
      ::close(fd);
      return false;
    }
    data_ = static_cast<const uint8_t*>(view);
  }
  // The mapping keeps the file's pages; the descriptor is not needed any more.
  ::close(fd);
  size_ = size;
  open_ = true;
  return true;
}

void MappedFile::Close() {
  // munmap needs the mapped length, so size_ is cleared only afterwards.
  if (data_ != nullptr) ::munmap(const_cast<uint8_t*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
  open_ = false;
}

}  // namespace platform::os
