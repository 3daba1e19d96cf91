// PCX files as the textures use them: 8 bits per pixel in one plane, a 128-byte header (maker
// byte 10, version, encoding, bits per pixel, xmin, ymin, xmax, ymax, resolutions, a 48-byte
// 16-colour palette, a reserved byte, the plane count, bytes per line, palette kind), the
// rows of bytes-per-line bytes each (run-length encoded: a byte of 192 or more is a run of
// its low six bits copies of the next byte), then the byte 12 and a 768-byte RGB palette.
//
// A run is cut at the end of its row. A file without the trailing palette decodes with a grey
// ramp and filePalette false (the image maps then use their shared palette).

#include <algorithm>
#include <cstring>

#include "render/image_bytes.h"
#include "render/image_files.h"

namespace render {
namespace {

using image_bytes::Put16;
using image_bytes::Put8;

constexpr size_t kPcxHeaderSize = 128;
constexpr uint8_t kMaker = 10;
constexpr uint8_t kPaletteMarker = 12;
constexpr size_t kPaletteBytes = 768;

ImageResult PcxFail(const char* why) {
  ImageResult result;
  result.error = std::string("PCX: ") + why;
  return result;
}

}  // namespace

ImageResult DecodePcx(const uint8_t* bytes, size_t size) {
  if (bytes == nullptr || size < kPcxHeaderSize) return PcxFail("file shorter than its header");
  image_bytes::Reader in(bytes, size);
  if (in.U8(0) != kMaker) return PcxFail("maker byte is not 10");
  const uint8_t version = in.U8(1), encoding = in.U8(2), bits = in.U8(3);
  if (encoding > 1) return PcxFail("unknown encoding");
  if (bits != 8 || in.U8(65) != 1) return PcxFail("only 8 bits per pixel in one plane are read");
  const uint32_t xmin = in.U16(4), ymin = in.U16(6), xmax = in.U16(8), ymax = in.U16(10);
  if (xmax < xmin || ymax < ymin) return PcxFail("window ends before it starts");
  const uint32_t width = xmax - xmin + 1, height = ymax - ymin + 1;
  if (width > kMaxImageSide || height > kMaxImageSide) return PcxFail("image larger than 4096");
  const uint32_t bytesPerLine = in.U16(66);
  if (bytesPerLine < width) return PcxFail("rows shorter than the width");

  ImageResult result;
  DecodedImage& image = result.image;
  image.kind = ImageFileKind::Pcx;
  image.format = gfx::D3DFMT_P8;
  image.width = width;
  image.height = height;
  image.pcxVersion = version;
  image.palette.resize(kPaletteEntries);
  size_t dataEnd = size;
  if (size >= kPcxHeaderSize + 1 + kPaletteBytes &&
      bytes[size - kPaletteBytes - 1] == kPaletteMarker) {
    dataEnd = size - kPaletteBytes - 1;
    const uint8_t* p = bytes + dataEnd + 1;
    for (size_t i = 0; i < kPaletteEntries; ++i, p += 3) {
      image.palette[i] = 0xFF000000u | (static_cast<uint32_t>(p[0]) << 16) |
                         (static_cast<uint32_t>(p[1]) << 8) | p[2];
    }
    image.filePalette = true;
  } else {
    for (uint32_t i = 0; i < kPaletteEntries; ++i) image.palette[i] = 0xFF000000u | i * 0x010101u;
  }

  // A code (at least one byte) gives at most 63 bytes of one row: a file too short for the
  // rows it claims is refused before anything is allocated.
  const uint64_t leastBytes =
      static_cast<uint64_t>(encoding == 0 ? bytesPerLine : (bytesPerLine + 62) / 63) * height;
  if (dataEnd - kPcxHeaderSize < leastBytes) return PcxFail("image data end before the last row");
  ImageLevel level = MakeImageLevel(gfx::D3DFMT_P8, width, height);
  std::vector<uint8_t> row(bytesPerLine);
  size_t offset = kPcxHeaderSize;
  for (uint32_t y = 0; y < height; ++y) {
    if (encoding == 0) {
      if (dataEnd - offset < bytesPerLine) return PcxFail("image data end before the last row");
      std::memcpy(row.data(), bytes + offset, bytesPerLine);
      offset += bytesPerLine;
    } else {
      uint32_t x = 0;
      while (x < bytesPerLine) {
        if (offset >= dataEnd) return PcxFail("image data end before the last row");
        const uint8_t b = bytes[offset++];
        if (b < 0xC0) {
          row[x++] = b;
          continue;
        }
        if (offset >= dataEnd) return PcxFail("image data end before the last row");
        const uint8_t value = bytes[offset++];
        const uint32_t count = std::min<uint32_t>(b & 0x3F, bytesPerLine - x);
        std::memset(row.data() + x, value, count);
        x += count;
      }
    }
    std::memcpy(level.bits.data() + static_cast<size_t>(level.pitch) * y, row.data(), width);
  }
  image.levels.push_back(std::move(level));
  image.pcxImageEnd = offset;
  return result;
}

std::vector<uint8_t> WritePcx(const DecodedImage& image, std::string* error) {
  auto refuse = [error](const char* why) {
    if (error != nullptr) *error = std::string("PCX: ") + why;
    return std::vector<uint8_t>();
  };
  if (image.format != gfx::D3DFMT_P8 || image.palette.size() != kPaletteEntries) {
    return refuse("only 8-bit images with a 256-colour palette are written");
  }
  if (image.levels.empty() || image.width == 0 || image.height == 0 || image.width > 0xFFFE ||
      image.height > 0xFFFF) {
    return refuse("no pixels, or sides past 65535");
  }
  const ImageLevel& level = image.levels[0];
  if (level.width != image.width || level.height != image.height || level.pitch != image.width ||
      level.bits.size() != static_cast<size_t>(image.width) * image.height) {
    return refuse("level 0 does not match the image");
  }
  // Rows hold an even number of bytes.
  const uint32_t bytesPerLine = (image.width + 1) & ~1u;
  std::vector<uint8_t> out;
  Put8(out, kMaker);
  Put8(out, 5);  // version: with a 256-colour palette
  Put8(out, 1);  // run-length encoded
  Put8(out, 8);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, image.width - 1);
  Put16(out, image.height - 1);
  Put16(out, 72);
  Put16(out, 72);
  out.insert(out.end(), 48, 0);  // 16-colour palette, unused
  Put8(out, 0);
  Put8(out, 1);  // planes
  Put16(out, bytesPerLine);
  Put16(out, 1);  // palette kind: colour
  out.resize(kPcxHeaderSize, 0);
  std::vector<uint8_t> row(bytesPerLine, 0);
  for (uint32_t y = 0; y < image.height; ++y) {
    std::memcpy(row.data(), level.bits.data() + static_cast<size_t>(level.pitch) * y, image.width);
    uint32_t x = 0;
    while (x < bytesPerLine) {
      uint32_t run = 1;
      while (x + run < bytesPerLine && run < 63 && row[x + run] == row[x]) ++run;
      if (run > 1 || row[x] >= 0xC0) Put8(out, 0xC0 | run);
      Put8(out, row[x]);
      x += run;
    }
  }
  Put8(out, kPaletteMarker);
  for (uint32_t c : image.palette) {
    Put8(out, c >> 16);
    Put8(out, c >> 8);
    Put8(out, c);
  }
  return out;
}

}  // namespace render
