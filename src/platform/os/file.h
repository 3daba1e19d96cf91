#pragma once
// Read-only data files opened by game path, read with positioned reads (pread), so that a
// shared handle has no file position to race on.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <optional>
#include <vector>

namespace platform::os {

class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens a regular file for reading by game path (see paths.h); folders never open.
  static File OpenForRead(std::string_view gamePath);

  bool IsOpen() const { return fd_ >= 0; }
  // Length in bytes, or -1.
  int64_t Length() const;
  // Reads up to size bytes at offset; returns the bytes read (short only at the end of the
  // file) or -1 on a read error.
  int64_t ReadAt(void* buffer, size_t size, int64_t offset) const;
  void Close();

 private:
  explicit File(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// True when the game path names a regular file that opens for reading.
bool FileReadable(std::string_view gamePath);
// The last write time of the regular file a game path names (nanoseconds of the file system's
// clock), or nullopt when there is no such file.
std::optional<int64_t> FileWriteTime(std::string_view gamePath);
// The names of the regular files in the folder a game path names, sorted; empty when there is
// no such folder.
std::vector<std::string> ListFolder(std::string_view gamePath);

}  // namespace platform::os
