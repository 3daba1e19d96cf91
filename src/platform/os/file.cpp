/*
 * Opens regular files read-only by game path and answers questions about files and folders, each
 * path going through ResolveDataPath first. A File owns one descriptor, with -1 for closed, and
 * passes it on by move.
 */
#include "platform/os/file.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/paths.h"

namespace platform::os {

File::~File() {
  Close();
}

File::File(File&& other) noexcept : fd_(other.fd_) {
  // Without this both destructors would close the same number, which might by then belong to
  // another file.
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

File File::OpenForRead(std::string_view gamePath) {
  if (gamePath.empty()) return File();
  const std::string path = ResolveDataPath(gamePath);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return File();
  struct stat st;
  // A read-only open succeeds on a folder too. Checking the descriptor, not the path, tests the
  // very file that was opened.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return File();
  }
  return File(fd);
}

int64_t File::Length() const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

int64_t File::ReadAt(void* buffer, size_t size, int64_t offset) const {
  if (fd_ < 0 || offset < 0) return -1;
  size_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < size) {
    // pread may return less than asked: with 100 wanted and 60 read, the next pass asks for 40 at
    // offset + 60.
    ssize_t got = pread(fd_, out + done, size - done, offset + static_cast<int64_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      // An error after some bytes were read still gives -1, not the partial count.
      return -1;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

void File::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool FileReadable(std::string_view gamePath) {
  return File::OpenForRead(gamePath).IsOpen();
}

std::optional<int64_t> FileWriteTime(std::string_view gamePath) {
  struct stat st {};
  if (::stat(ResolveDataPath(gamePath).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return std::nullopt;
  }
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::vector<std::string> ListFolder(std::string_view gamePath) {
  std::vector<std::string> names;
  std::error_code ec;
  std::filesystem::directory_iterator it(ResolveDataPath(gamePath), ec);
  if (ec) return names;
  for (const std::filesystem::directory_entry& entry : it) {
    std::error_code typeError;
    // With an error code, an entry whose type cannot be read is skipped instead of throwing.
    if (entry.is_regular_file(typeError)) names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified; sorting makes the result repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace platform::os
