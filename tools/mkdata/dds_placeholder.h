#pragma once
// Placeholder textures for the sample data tree: an uncompressed 32-bit DDS file of a few
// pixels. The game only needs these files to exist and open (the dummy texture that stands in
// for a missing one, the blank ground texture); no DDS reader exists yet, so the writer lives
// with the tool rather than beside a reader.
//
// Layout (little-endian): "DDS ", a 124-byte header (size, flags, height, width, pitch, depth,
// mip count, 11 reserved words, a 32-byte pixel format, four caps words, one reserved word),
// then height rows of width pixels, 4 bytes each in B, G, R, A order.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mkdata {

constexpr uint32_t kDdsMagic = 0x20534444;  // "DDS "
constexpr uint32_t kDdsHeaderSize = 124;
constexpr uint32_t kDdsPixelFormatSize = 32;
constexpr size_t kDdsDataOffset = 4 + kDdsHeaderSize;

// Header flags: caps, height, width, pitch and pixel format are valid.
constexpr uint32_t kDdsdCaps = 0x1, kDdsdHeight = 0x2, kDdsdWidth = 0x4, kDdsdPitch = 0x8,
                   kDdsdPixelFormat = 0x1000;
// Pixel format flags: alpha present, RGB data.
constexpr uint32_t kDdpfAlphaPixels = 0x1, kDdpfRgb = 0x40;
constexpr uint32_t kDdsCapsTexture = 0x1000;

// A width x height texture in two colours laid out as a checker of cells of `cell` pixels
// (one colour when both are equal). Colours are 0xAARRGGBB.
std::vector<uint8_t> MakeCheckerDds(uint32_t width, uint32_t height, uint32_t cell,
                                    uint32_t colourA, uint32_t colourB);

}  // namespace mkdata
