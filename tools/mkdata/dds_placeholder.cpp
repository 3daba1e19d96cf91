/*
 * Builds a complete uncompressed DDS image in memory, header first and pixels after. Put32 writes
 * each field and pixel, so the order of the calls is the file layout.
 */
#include "dds_placeholder.h"

namespace mkdata {
namespace {

// Low byte first whatever the host's byte order: 0x00FF0000 becomes 00 00 FF 00.
void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> MakeCheckerDds(uint32_t width, uint32_t height, uint32_t cell,
                                    uint32_t colourA, uint32_t colourB) {
  // A zero cell would divide by zero below.
  if (cell == 0) cell = 1;
  std::vector<uint8_t> out;
  out.reserve(kDdsDataOffset + static_cast<size_t>(width) * height * 4);
  Put32(out, kDdsMagic);
  Put32(out, kDdsHeaderSize);
  Put32(out, kDdsdCaps | kDdsdHeight | kDdsdWidth | kDdsdPitch | kDdsdPixelFormat);
  Put32(out, height);
  Put32(out, width);
  Put32(out, width * 4);  // pitch: bytes per row
  Put32(out, 0);          // depth
  Put32(out, 0);          // mip-map count
  for (int i = 0; i < 11; ++i) Put32(out, 0);
  // Pixel format: 32-bit ARGB.
  Put32(out, kDdsPixelFormatSize);
  Put32(out, kDdpfRgb | kDdpfAlphaPixels);
  Put32(out, 0);  // four-cc
  Put32(out, 32);
  Put32(out, 0x00FF0000);
  Put32(out, 0x0000FF00);
  Put32(out, 0x000000FF);
  Put32(out, 0xFF000000);
  Put32(out, kDdsCapsTexture);
  for (int i = 0; i < 4; ++i) Put32(out, 0);  // caps 2 to 4, reserved
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // With cell 2, pixel (2, 0) gives 1 + 0, odd, so colourB; pixel (2, 2) gives 1 + 1, even, so
      // colourA.
      Put32(out, ((x / cell + y / cell) & 1) == 0 ? colourA : colourB);
    }
  }
  return out;
}

}  // namespace mkdata
