#pragma once
// Little helpers the image file readers and writers share: bounded little-endian reads from a
// file image and appends to a file being written.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace render::image_bytes {

// Reads from [bytes, bytes + size); a read out of range gives 0 and marks the reader bad, so
// a header can be read whole and checked once.
class Reader {
 public:
  Reader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}

  bool Has(size_t offset, size_t count) const { return offset <= size_ && count <= size_ - offset; }
  uint8_t U8(size_t offset) {
    if (!Has(offset, 1)) return Fail();
    return bytes_[offset];
  }
  uint16_t U16(size_t offset) {
    if (!Has(offset, 2)) return Fail();
    return static_cast<uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
  }
  uint32_t U32(size_t offset) {
    if (!Has(offset, 4)) return Fail();
    return static_cast<uint32_t>(bytes_[offset]) |
           (static_cast<uint32_t>(bytes_[offset + 1]) << 8) |
           (static_cast<uint32_t>(bytes_[offset + 2]) << 16) |
           (static_cast<uint32_t>(bytes_[offset + 3]) << 24);
  }
  int32_t I32(size_t offset) { return static_cast<int32_t>(U32(offset)); }
  bool bad() const { return bad_; }
  size_t size() const { return size_; }
  const uint8_t* data() const { return bytes_; }

 private:
  uint8_t Fail() {
    bad_ = true;
    return 0;
  }

  const uint8_t* bytes_;
  size_t size_;
  bool bad_ = false;
};

inline void Put8(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
}
inline void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Big-endian words (the chunk and SGI files); the caller has bounded the bytes.
inline uint16_t Be16(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t Be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
inline void SetBe32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}
inline void PutBe16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}
inline void PutBe32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (24 - 8 * i)));
}

}  // namespace render::image_bytes
