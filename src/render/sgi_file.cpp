// SGI images: a 512-byte big-endian header (magic 474, storage 0 = uncompressed, bytes per
// channel, dimension, x size, y size, channel count, min and max values, an 80-byte name, a
// colour-map kind) and then the channels one after another, each width x height bytes, rows
// from the bottom up. The texture folders use the first channel as palette indices.

#include <algorithm>
#include <cstring>

#include "render/image_bytes.h"
#include "render/image_files.h"

namespace render {
namespace {

using image_bytes::Be16;

constexpr size_t kNameOffset = 24;
constexpr size_t kNameBytes = 80;

SgiResult SgiFail(const char* why) {
  SgiResult result;
  result.error = std::string("SGI: ") + why;
  return result;
}

}  // namespace

SgiResult DecodeSgi(const uint8_t* bytes, size_t size) {
  if (bytes == nullptr || size < kSgiHeaderSize) return SgiFail("file shorter than its header");
  if (Be16(bytes) != kSgiMagic) return SgiFail("magic is not 474");
  if (bytes[2] != 0) return SgiFail("only uncompressed images are read");
  if (bytes[3] != 1) return SgiFail("only one byte per channel is read");
  const uint32_t width = Be16(bytes + 6), height = Be16(bytes + 8);
  if (width == 0 || height == 0) return SgiFail("width or height 0");
  if (width > kMaxImageSide || height > kMaxImageSide) return SgiFail("image larger than 4096");
  const size_t count = static_cast<size_t>(width) * height;
  if (size - kSgiHeaderSize < count) return SgiFail("file shorter than its first channel");
  SgiResult result;
  result.image.width = width;
  result.image.height = height;
  const char* name = reinterpret_cast<const char*>(bytes + kNameOffset);
  result.image.name.assign(name, strnlen(name, kNameBytes - 1));
  result.image.bytes.assign(bytes + kSgiHeaderSize, bytes + kSgiHeaderSize + count);
  return result;
}

std::vector<uint8_t> WriteSgi(const SgiImage& image, std::string* error) {
  auto refuse = [error](const char* why) {
    if (error != nullptr) *error = std::string("SGI: ") + why;
    return std::vector<uint8_t>();
  };
  if (image.width == 0 || image.height == 0 || image.width > kMaxImageSide ||
      image.height > kMaxImageSide) {
    return refuse("sides of 0 or past 4096");
  }
  if (image.bytes.size() != static_cast<size_t>(image.width) * image.height) {
    return refuse("bytes are not width x height");
  }
  std::vector<uint8_t> out;
  image_bytes::PutBe16(out, kSgiMagic);
  out.push_back(0);  // uncompressed
  out.push_back(1);  // one byte per channel
  image_bytes::PutBe16(out, image.height > 1 ? 2 : 1);
  image_bytes::PutBe16(out, image.width);
  image_bytes::PutBe16(out, image.height);
  image_bytes::PutBe16(out, 1);    // channels
  image_bytes::PutBe32(out, 0);    // least value
  image_bytes::PutBe32(out, 255);  // largest value
  out.resize(kSgiHeaderSize, 0);
  std::memcpy(out.data() + kNameOffset, image.name.data(),
              std::min(image.name.size(), kNameBytes - 1));
  out.insert(out.end(), image.bytes.begin(), image.bytes.end());
  return out;
}

}  // namespace render
