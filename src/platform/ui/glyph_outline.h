#pragma once
// Glyph bitmaps in the form of the Windows glyph-outline call's 8-bit grey mode: one byte a
// pixel with 65 levels (0-64), rows top first, with the glyph's cell increment. Backed by
// FreeType; the default face is DejaVu Sans.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

struct GlyphBitmap {
  int width = 0;
  int height = 0;
  int originX = 0;              // the bitmap's left edge from the pen position
  int ascent = 0;               // the bitmap's top row above the baseline
  int cellIncrement = 0;        // the pen's advance in whole pixels
  std::vector<uint8_t> levels;  // width x height, 0-64
};

class GlyphFace {
 public:
  ~GlyphFace();
  GlyphFace(const GlyphFace&) = delete;
  GlyphFace& operator=(const GlyphFace&) = delete;

  // The face of a font file at a pixel size; null when the file cannot be read.
  static std::unique_ptr<GlyphFace> Open(const std::string& path, int pixelHeight);
  // DejaVu Sans as Debian installs it.
  static std::string DefaultPath();

  // The glyph of a character code (Latin-1), scaled by scale (16.16, 65536 = 1) in both
  // directions; false when the face has no such glyph or rendering failed.
  bool Outline(uint32_t code, int32_t scale, GlyphBitmap& out);

 private:
  struct Impl;
  explicit GlyphFace(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::ui
