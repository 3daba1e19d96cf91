#pragma once
// A whole file mapped read-only into memory (the replay's playback file). The view stays valid
// while the object lives; a file changed or truncated underneath is the caller's risk, so readers
// copy what they need and bound every length by Size().

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::os {

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Maps the file at a native path; false (and nothing mapped) when it does not open or map.
  // An empty file maps as an open view of size 0.
  bool Open(const std::string& nativePath);
  void Close();
  bool IsOpen() const { return open_; }
  const uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  bool open_ = false;
};

}  // namespace platform::os
