// TGA files: an 18-byte header (id length, colour-map type, image type, colour-map first
// index, length and entry bits, origin, width, height, bits per pixel, descriptor), the id,
// the colour map, then the pixels, raw or as run-length packets (a byte n: n & 0x7F plus one
// pixels, one pixel repeated when bit 7 is set, else that many pixels as stored). Rows run
// bottom up unless descriptor bit 5 is set; bit 4 mirrors them.
//
// Read: colour-mapped 8-bit (map entries of 15, 16, 24 or 32 bits), true colour of 15, 16, 24
// and 32 bits and 8-bit grey, each raw or run-length encoded. A run may go on into the next
// row; data past the last pixel are ignored.

#include <algorithm>
#include <cstring>

#include "render/image_bytes.h"
#include "render/image_files.h"

namespace render {
namespace {

using image_bytes::Put16;
using image_bytes::Put8;

constexpr size_t kTgaHeaderSize = 18;
constexpr uint8_t kMapped = 1, kTrueColour = 2, kGrey = 3, kRle = 8;
constexpr uint8_t kTopOrigin = 0x20, kRightOrigin = 0x10;

ImageResult TgaFail(const char* why) {
  ImageResult result;
  result.error = std::string("TGA: ") + why;
  return result;
}

uint32_t Expand5Bits(uint32_t v) {
  return (v << 3) | (v >> 2);
}

// A colour-map entry of 15, 16, 24 or 32 bits as 0xAARRGGBB.
uint32_t MapEntry(const uint8_t* e, uint32_t bits) {
  if (bits == 24) return 0xFF000000u | (e[2] << 16) | (e[1] << 8) | e[0];
  if (bits == 32) {
    return (static_cast<uint32_t>(e[3]) << 24) | (e[2] << 16) | (e[1] << 8) | e[0];
  }
  const uint32_t v = e[0] | (e[1] << 8);
  const uint32_t a = bits == 16 && (v & 0x8000) == 0 ? 0 : 0xFF;
  return (a << 24) | (Expand5Bits((v >> 10) & 31) << 16) | (Expand5Bits((v >> 5) & 31) << 8) |
         Expand5Bits(v & 31);
}

}  // namespace

ImageResult DecodeTga(const uint8_t* bytes, size_t size) {
  if (bytes == nullptr || size < kTgaHeaderSize) return TgaFail("file shorter than its header");
  image_bytes::Reader in(bytes, size);
  const uint8_t idLength = in.U8(0);
  const uint8_t mapType = in.U8(1);
  const uint8_t type = in.U8(2);
  const uint32_t mapFirst = in.U16(3), mapLength = in.U16(5), mapBits = in.U8(7);
  const uint32_t width = in.U16(12), height = in.U16(14), bits = in.U8(16);
  const uint8_t descriptor = in.U8(17);
  const uint8_t baseType = type & ~kRle;
  if (mapType > 1) return TgaFail("unknown colour-map type");
  if ((type & ~(kRle | 3)) != 0 || baseType == 0) return TgaFail("unsupported image type");
  if ((descriptor & 0xC0) != 0) return TgaFail("interleaved rows are not read");
  if (width == 0 || height == 0) return TgaFail("width or height 0");
  if (width > kMaxImageSide || height > kMaxImageSide) return TgaFail("image larger than 4096");

  gfx::D3DFORMAT format = gfx::D3DFMT_UNKNOWN;
  const uint32_t alphaBits = descriptor & 15;
  if (baseType == kMapped) {
    if (bits == 8 && mapType == 1) format = gfx::D3DFMT_P8;
  } else if (baseType == kGrey) {
    if (bits == 8) format = gfx::D3DFMT_L8;
  } else if (bits == 15 || bits == 16) {
    format = bits == 16 && alphaBits == 1 ? gfx::D3DFMT_A1R5G5B5 : gfx::D3DFMT_X1R5G5B5;
  } else if (bits == 24) {
    format = gfx::D3DFMT_R8G8B8;
  } else if (bits == 32) {
    format = alphaBits == 8 ? gfx::D3DFMT_A8R8G8B8 : gfx::D3DFMT_X8R8G8B8;
  }
  if (format == gfx::D3DFMT_UNKNOWN) return TgaFail("unsupported bits per pixel");

  size_t offset = kTgaHeaderSize + idLength;
  ImageResult result;
  DecodedImage& image = result.image;
  image.kind = ImageFileKind::Tga;
  image.format = format;
  image.width = width;
  image.height = height;
  if (mapType == 1) {
    if (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32) {
      return TgaFail("unsupported colour-map entry size");
    }
    const uint32_t entryBytes = (mapBits + 7) / 8;
    const size_t mapBytes = static_cast<size_t>(mapLength) * entryBytes;
    if (!in.Has(offset, mapBytes)) return TgaFail("file shorter than its colour map");
    if (format == gfx::D3DFMT_P8) {
      // An 8-bit index reaches 256 entries: a map past them names colours no pixel can use.
      if (mapFirst + mapLength > kPaletteEntries) return TgaFail("colour map past 256 entries");
      image.palette.assign(kPaletteEntries, 0xFF000000u);
      for (uint32_t i = 0; i < mapLength; ++i) {
        image.palette[mapFirst + i] = MapEntry(bytes + offset + i * entryBytes, mapBits);
      }
      image.filePalette = true;
    }
    offset += mapBytes;
  }

  const uint32_t pixelBytes = (bits + 7) / 8;
  const size_t pixels = static_cast<size_t>(width) * height;
  // A packet gives at most 128 pixels for 1 + pixelBytes bytes: a file too short for the
  // pixels it claims is refused before anything is allocated.
  const size_t leastBytes =
      (type & kRle) == 0 ? pixels * pixelBytes : (pixels + 127) / 128 * (1 + pixelBytes);
  if (!in.Has(offset, leastBytes)) return TgaFail("file shorter than its pixels");
  ImageLevel level = MakeImageLevel(format, width, height);
  // The pixels in file order (rows as stored), then placed by the origin.
  std::vector<uint8_t> stored(pixels * pixelBytes);
  if ((type & kRle) == 0) {
    if (!in.Has(offset, stored.size())) return TgaFail("file shorter than its pixels");
    std::memcpy(stored.data(), bytes + offset, stored.size());
  } else {
    size_t done = 0;
    while (done < pixels) {
      if (offset >= size) return TgaFail("run-length data end before the last pixel");
      const uint8_t packet = bytes[offset++];
      const size_t count = std::min<size_t>((packet & 0x7F) + 1u, pixels - done);
      const bool run = (packet & 0x80) != 0;
      const size_t need = run ? pixelBytes : count * pixelBytes;
      if (!in.Has(offset, need)) return TgaFail("run-length data end before the last pixel");
      for (size_t i = 0; i < count; ++i) {
        const uint8_t* src = bytes + offset + (run ? 0 : i * pixelBytes);
        std::memcpy(stored.data() + (done + i) * pixelBytes, src, pixelBytes);
      }
      offset += run ? pixelBytes : ((packet & 0x7F) + 1u) * static_cast<size_t>(pixelBytes);
      done += count;
    }
  }
  const bool topFirst = (descriptor & kTopOrigin) != 0;
  const bool mirrored = (descriptor & kRightOrigin) != 0;
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t fileRow = topFirst ? y : height - 1 - y;
    const uint8_t* src = stored.data() + static_cast<size_t>(fileRow) * width * pixelBytes;
    uint8_t* dst = level.bits.data() + static_cast<size_t>(level.pitch) * y;
    if (!mirrored) {
      std::memcpy(dst, src, static_cast<size_t>(width) * pixelBytes);
    } else {
      for (uint32_t x = 0; x < width; ++x) {
        std::memcpy(dst + static_cast<size_t>(x) * pixelBytes,
                    src + static_cast<size_t>(width - 1 - x) * pixelBytes, pixelBytes);
      }
    }
  }
  image.levels.push_back(std::move(level));
  return result;
}

std::vector<uint8_t> WriteTga(const DecodedImage& image, bool rle, bool topDown,
                              std::string* error) {
  auto refuse = [error](const char* why) {
    if (error != nullptr) *error = std::string("TGA: ") + why;
    return std::vector<uint8_t>();
  };
  uint8_t type = kTrueColour;
  uint32_t bits = FormatBitsPerPixel(image.format);
  uint8_t alphaBits = 0;
  switch (image.format) {
    case gfx::D3DFMT_P8:
      type = kMapped;
      if (image.palette.size() != kPaletteEntries) return refuse("palette is not 256 colours");
      break;
    case gfx::D3DFMT_L8:
      type = kGrey;
      break;
    case gfx::D3DFMT_A1R5G5B5:
      alphaBits = 1;
      break;
    case gfx::D3DFMT_A8R8G8B8:
      alphaBits = 8;
      break;
    case gfx::D3DFMT_X1R5G5B5:
    case gfx::D3DFMT_R8G8B8:
    case gfx::D3DFMT_X8R8G8B8:
      break;
    default:
      return refuse("format is not written as TGA");
  }
  if (image.levels.empty() || image.width == 0 || image.height == 0 || image.width > 0xFFFF ||
      image.height > 0xFFFF) {
    return refuse("no pixels, or sides past 65535");
  }
  const ImageLevel& level = image.levels[0];
  const uint32_t pixelBytes = bits / 8;
  if (level.width != image.width || level.height != image.height ||
      level.pitch != image.width * pixelBytes ||
      level.bits.size() != static_cast<size_t>(level.pitch) * image.height) {
    return refuse("level 0 does not match the image");
  }
  bool mapAlpha = false;
  if (type == kMapped) {
    for (uint32_t c : image.palette) mapAlpha = mapAlpha || (c >> 24) != 0xFF;
  }
  std::vector<uint8_t> out;
  Put8(out, 0);  // id length
  Put8(out, type == kMapped ? 1 : 0);
  Put8(out, type | (rle ? kRle : 0));
  Put16(out, 0);
  Put16(out, type == kMapped ? 256 : 0);
  Put8(out, type == kMapped ? (mapAlpha ? 32 : 24) : 0);
  Put16(out, 0);  // origin
  Put16(out, 0);
  Put16(out, image.width);
  Put16(out, image.height);
  Put8(out, bits);
  Put8(out, alphaBits | (topDown ? kTopOrigin : 0));
  if (type == kMapped) {
    for (uint32_t c : image.palette) {
      Put8(out, c);
      Put8(out, c >> 8);
      Put8(out, c >> 16);
      if (mapAlpha) Put8(out, c >> 24);
    }
  }
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint32_t row = topDown ? y : image.height - 1 - y;
    const uint8_t* src = level.bits.data() + static_cast<size_t>(level.pitch) * row;
    if (!rle) {
      out.insert(out.end(), src, src + level.pitch);
      continue;
    }
    // Packets stay within a row: a run of two or more equal pixels, else raw pixels up to the
    // next such run.
    auto same = [&](uint32_t a, uint32_t b) {
      return std::memcmp(src + a * pixelBytes, src + b * pixelBytes, pixelBytes) == 0;
    };
    uint32_t x = 0;
    while (x < image.width) {
      uint32_t run = 1;
      while (x + run < image.width && run < 128 && same(x, x + run)) ++run;
      if (run >= 2) {
        Put8(out, 0x80 | (run - 1));
        out.insert(out.end(), src + x * pixelBytes, src + (x + 1) * pixelBytes);
        x += run;
        continue;
      }
      uint32_t raw = 1;
      while (x + raw < image.width && raw < 128 &&
             !(x + raw + 1 < image.width && same(x + raw, x + raw + 1))) {
        ++raw;
      }
      Put8(out, raw - 1);
      out.insert(out.end(), src + x * pixelBytes, src + (x + raw) * pixelBytes);
      x += raw;
    }
  }
  return out;
}

}  // namespace render
