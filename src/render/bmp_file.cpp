// BMP files: "BM", the 14-byte file header (file size, two reserved words, the offset of the
// pixels), an information header (12 bytes in the old core form, else 40 and its longer
// versions up to 124), colour masks or a palette, then the rows, each padded to 4 bytes,
// bottom row first unless the height is negative.
//
// Read: 8 bits with a palette of up to 256 colours, uncompressed or run-length encoded (RLE8);
// 16 bits (5-5-5, or 5-6-5 by masks), 24 bits, 32 bits (X8R8G8B8, or A8R8G8B8 when the masks
// give an alpha byte). 1- and 4-bit files and the other compressions are refused.

#include <algorithm>
#include <cstring>

#include "render/image_bytes.h"
#include "render/image_files.h"

namespace render {
namespace {

using image_bytes::Put16;
using image_bytes::Put32;

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kV4HeaderSize = 108;
constexpr uint32_t kV5HeaderSize = 124;
constexpr uint32_t kRgb = 0, kRle8 = 1, kBitFields = 3, kAlphaBitFields = 6;

ImageResult BmpFail(const char* why) {
  ImageResult result;
  result.error = std::string("BMP: ") + why;
  return result;
}

// RLE8: pairs of a count and an index (a run), or 0 and an escape: 0 ends the row, 1 the
// picture, 2 moves right and up by the next two bytes, 3 or more is that many indices as
// stored (padded to an even length). Rows run bottom up; pixels no code reaches keep index 0,
// and codes past the right edge or the top are dropped.
bool DecodeRle8(const image_bytes::Reader& in, size_t offset, ImageLevel& level) {
  const uint8_t* bytes = in.data();
  const size_t size = in.size();
  uint32_t x = 0, row = 0;  // row counts from the bottom
  auto put = [&](uint8_t index) {
    if (x < level.width && row < level.height) {
      level.bits[static_cast<size_t>(level.height - 1 - row) * level.pitch + x] = index;
    }
    ++x;
  };
  while (row < level.height) {
    if (offset > size || size - offset < 2) return false;
    const uint8_t count = bytes[offset], value = bytes[offset + 1];
    offset += 2;
    if (count != 0) {
      for (uint32_t i = 0; i < count; ++i) put(value);
    } else if (value == 0) {
      x = 0;
      ++row;
    } else if (value == 1) {
      return true;
    } else if (value == 2) {
      if (size - offset < 2) return false;
      x += bytes[offset];
      row += bytes[offset + 1];
      offset += 2;
    } else {
      if (size - offset < value) return false;
      for (uint32_t i = 0; i < value; ++i) put(bytes[offset + i]);
      offset += value + (value & 1u);
    }
  }
  return true;
}

}  // namespace

ImageResult DecodeBmp(const uint8_t* bytes, size_t size) {
  if (bytes == nullptr || size < kFileHeaderSize + 4)
    return BmpFail("file shorter than its header");
  image_bytes::Reader in(bytes, size);
  if (bytes[0] != 'B' || bytes[1] != 'M') return BmpFail("no \"BM\" signature");
  const uint32_t pixelOffset = in.U32(10);
  const uint32_t headerSize = in.U32(14);
  const bool core = headerSize == kCoreHeaderSize;
  if (!core && (headerSize < kInfoHeaderSize || headerSize > kV5HeaderSize)) {
    return BmpFail("unknown information header size");
  }
  if (!in.Has(kFileHeaderSize, headerSize)) return BmpFail("file shorter than its header");
  int64_t width, height;
  uint32_t bits, compression = kRgb, coloursUsed = 0;
  if (core) {
    width = in.U16(18);
    height = in.U16(20);
    bits = in.U16(24);
  } else {
    width = in.I32(18);
    height = in.I32(22);
    bits = in.U16(28);
    compression = in.U32(30);
    coloursUsed = in.U32(46);
  }
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0) return BmpFail("width or height 0 or negative");
  if (width > kMaxImageSide || height > kMaxImageSide) return BmpFail("image larger than 4096");

  // Colour masks follow a 40-byte header, or lie inside a longer one at the same place.
  uint32_t masks[4] = {0, 0, 0, 0};
  const bool hasMasks = compression == kBitFields || compression == kAlphaBitFields;
  if (hasMasks) {
    const uint32_t maskCount = compression == kAlphaBitFields || headerSize >= 56 ? 4 : 3;
    if (!in.Has(kFileHeaderSize + kInfoHeaderSize, maskCount * 4)) {
      return BmpFail("file shorter than its colour masks");
    }
    for (uint32_t i = 0; i < maskCount; ++i) masks[i] = in.U32(54 + 4 * i);
  } else if (compression != kRgb && !(compression == kRle8 && bits == 8)) {
    return BmpFail("compressed files are not read");
  }
  const bool rle = compression == kRle8;
  if (rle && topDown) return BmpFail("run-length rows cannot run top-down");

  gfx::D3DFORMAT format = gfx::D3DFMT_UNKNOWN;
  if (bits == 8 && !hasMasks) {
    format = gfx::D3DFMT_P8;
  } else if (bits == 24 && !hasMasks) {
    format = gfx::D3DFMT_R8G8B8;
  } else if (bits == 32) {
    if (!hasMasks) {
      format = gfx::D3DFMT_X8R8G8B8;
    } else if (masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF) {
      if (masks[3] == 0xFF000000u) format = gfx::D3DFMT_A8R8G8B8;
      if (masks[3] == 0) format = gfx::D3DFMT_X8R8G8B8;
    }
  } else if (bits == 16) {
    if (!hasMasks || (masks[0] == 0x7C00 && masks[1] == 0x3E0 && masks[2] == 0x1F)) {
      format = masks[3] == 0x8000 ? gfx::D3DFMT_A1R5G5B5 : gfx::D3DFMT_X1R5G5B5;
      if (masks[3] != 0 && masks[3] != 0x8000) format = gfx::D3DFMT_UNKNOWN;
    } else if (masks[0] == 0xF800 && masks[1] == 0x7E0 && masks[2] == 0x1F && masks[3] == 0) {
      format = gfx::D3DFMT_R5G6B5;
    }
  }
  if (format == gfx::D3DFMT_UNKNOWN) return BmpFail("unsupported bit depth or masks");

  ImageResult result;
  DecodedImage& image = result.image;
  image.kind = ImageFileKind::Bmp;
  image.format = format;
  image.width = static_cast<uint32_t>(width);
  image.height = static_cast<uint32_t>(height);

  if (format == gfx::D3DFMT_P8) {
    // The palette follows the information header: 3-byte entries in the core form, else 4.
    const uint32_t entryBytes = core ? 3 : 4;
    const size_t paletteOffset = kFileHeaderSize + headerSize;
    uint32_t count = coloursUsed == 0 ? 256 : coloursUsed;
    if (count > kPaletteEntries) return BmpFail("palette of more than 256 colours");
    if (core) {
      // The core form gives no count: as many entries as lie before the pixels, at most 256.
      const size_t room = pixelOffset > paletteOffset ? pixelOffset - paletteOffset : 0;
      count = static_cast<uint32_t>(std::min<size_t>(256, room / entryBytes));
    }
    if (!in.Has(paletteOffset, static_cast<size_t>(count) * entryBytes)) {
      return BmpFail("file shorter than its palette");
    }
    image.palette.assign(kPaletteEntries, 0xFF000000u);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* e = bytes + paletteOffset + static_cast<size_t>(i) * entryBytes;
      image.palette[i] = 0xFF000000u | (static_cast<uint32_t>(e[2]) << 16) |
                         (static_cast<uint32_t>(e[1]) << 8) | e[0];
    }
    image.filePalette = true;
  }

  ImageLevel level = MakeImageLevel(format, image.width, image.height);
  if (rle) {
    if (!DecodeRle8(in, pixelOffset, level)) {
      return BmpFail("run-length data end before the end-of-picture mark");
    }
    image.levels.push_back(std::move(level));
    return result;
  }
  const size_t stride = ((static_cast<size_t>(image.width) * bits + 31) / 32) * 4;
  if (!in.Has(pixelOffset, stride * image.height)) return BmpFail("file shorter than its pixels");
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint32_t fileRow = topDown ? y : image.height - 1 - y;
    std::memcpy(level.bits.data() + static_cast<size_t>(level.pitch) * y,
                bytes + pixelOffset + stride * fileRow, level.pitch);
  }
  image.levels.push_back(std::move(level));
  return result;
}

std::vector<uint8_t> WriteBmp(const DecodedImage& image, bool topDown, std::string* error) {
  auto refuse = [error](const char* why) {
    if (error != nullptr) *error = std::string("BMP: ") + why;
    return std::vector<uint8_t>();
  };
  uint32_t bits = 0;
  bool alphaMasks = false;
  switch (image.format) {
    case gfx::D3DFMT_P8:
      bits = 8;
      if (image.palette.size() != kPaletteEntries) return refuse("palette is not 256 colours");
      break;
    case gfx::D3DFMT_R8G8B8:
      bits = 24;
      break;
    case gfx::D3DFMT_X8R8G8B8:
      bits = 32;
      break;
    case gfx::D3DFMT_A8R8G8B8:
      bits = 32;
      alphaMasks = true;
      break;
    default:
      return refuse("format is not written as BMP");
  }
  if (image.levels.empty() || image.width == 0 || image.height == 0) return refuse("no pixels");
  const ImageLevel& level = image.levels[0];
  if (level.width != image.width || level.height != image.height ||
      level.pitch != image.width * (bits / 8) ||
      level.bits.size() != static_cast<size_t>(level.pitch) * image.height) {
    return refuse("level 0 does not match the image");
  }
  const uint32_t headerSize = alphaMasks ? kV4HeaderSize : kInfoHeaderSize;
  const uint32_t paletteBytes = bits == 8 ? 256 * 4 : 0;
  const uint32_t pixelOffset = static_cast<uint32_t>(kFileHeaderSize) + headerSize + paletteBytes;
  const uint32_t stride = ((image.width * bits + 31) / 32) * 4;
  const uint32_t fileSize = pixelOffset + stride * image.height;

  std::vector<uint8_t> out;
  out.reserve(fileSize);
  out.push_back('B');
  out.push_back('M');
  Put32(out, fileSize);
  Put32(out, 0);
  Put32(out, pixelOffset);
  Put32(out, headerSize);
  Put32(out, image.width);
  Put32(out, topDown ? static_cast<uint32_t>(-static_cast<int32_t>(image.height)) : image.height);
  Put16(out, 1);  // planes
  Put16(out, bits);
  Put32(out, alphaMasks ? kBitFields : kRgb);
  Put32(out, stride * image.height);
  Put32(out, 2835);  // 72 dots per inch, as pixels per metre
  Put32(out, 2835);
  Put32(out, bits == 8 ? 256 : 0);
  Put32(out, 0);  // important colours: all
  if (alphaMasks) {
    Put32(out, 0xFF0000);
    Put32(out, 0xFF00);
    Put32(out, 0xFF);
    Put32(out, 0xFF000000u);
    Put32(out, 0x73524742);                      // colour space "sRGB"
    for (int i = 0; i < 12; ++i) Put32(out, 0);  // end points and gamma, unused for sRGB
  }
  if (bits == 8) {
    for (uint32_t c : image.palette) Put32(out, c & 0x00FFFFFFu);
  }
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint32_t row = topDown ? y : image.height - 1 - y;
    const uint8_t* src = level.bits.data() + static_cast<size_t>(level.pitch) * row;
    out.insert(out.end(), src, src + level.pitch);
    out.insert(out.end(), stride - level.pitch, 0);
  }
  return out;
}

}  // namespace render
