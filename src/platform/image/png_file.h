#pragma once
// A small PNG writer (and the reader its tests and the screenshot checks use) over libpng.
// Pictures are 8-bit RGB, rows top first. The writer puts no time or text chunk in the file, so
// the same pixels always give the same bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace platform::image {

struct RgbImage {
  int width = 0;
  int height = 0;
  // width * height * 3 bytes, red first, the top row first.
  std::vector<uint8_t> pixels;

  // The pixel's colour as 0xRRGGBB (no bounds check beyond the image's own).
  uint32_t At(int x, int y) const;
};

// The largest side either function accepts: a screenshot is far below it, and a damaged file
// cannot ask for gigabytes.
constexpr int kMaxPngSide = 16384;

// Writes the picture; false (with a reason in *error when given) when the sizes do not match the
// pixels, a side is outside 1..kMaxPngSide or the file cannot be written.
bool WritePng(const std::string& path, const RgbImage& image, std::string* error = nullptr);

// Reads an 8-bit RGB or RGBA PNG (alpha dropped); false when the file is missing, damaged, of
// another format or larger than kMaxPngSide.
bool ReadPng(const std::string& path, RgbImage& image, std::string* error = nullptr);

}  // namespace platform::image
