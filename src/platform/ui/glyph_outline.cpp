/*
 * Opens a font file at a pixel size and renders single characters from it through FreeType. Open
 * builds the library and face inside Impl, whose destructor also cleans up when a step fails;
 * Outline then reuses that face for each call.
 */
#include "platform/ui/glyph_outline.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace platform::ui {

struct GlyphFace::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Impl() {
    // The face goes first, as it belongs to the library. Either is null when Open stopped early.
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

GlyphFace::GlyphFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GlyphFace::~GlyphFace() = default;

std::string GlyphFace::DefaultPath() {
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

std::unique_ptr<GlyphFace> GlyphFace::Open(const std::string& path, int pixelHeight) {
  auto impl = std::make_unique<Impl>();
  if (pixelHeight <= 0 || FT_Init_FreeType(&impl->library) != 0) return nullptr;
  if (FT_New_Face(impl->library, path.c_str(), 0, &impl->face) != 0) return nullptr;
  if (FT_Set_Pixel_Sizes(impl->face, 0, static_cast<FT_UInt>(pixelHeight)) != 0) return nullptr;
  return std::unique_ptr<GlyphFace>(new GlyphFace(std::move(impl)));
}

bool GlyphFace::Outline(uint32_t code, int32_t scale, GlyphBitmap& out) {
  FT_Face face = impl_->face;
  const FT_UInt index = FT_Get_Char_Index(face, code);
  // Index 0 is the font's missing-glyph shape. On a false return out is left as it was.
  if (index == 0 || scale <= 0) return false;
  FT_Matrix matrix{scale, 0, 0, scale};
  FT_Set_Transform(face, &matrix, nullptr);
  const bool ok = FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0 &&
                  FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0;
  // The transform stays with the face, so it is cleared on failure too.
  FT_Set_Transform(face, nullptr, nullptr);
  if (!ok) return false;
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  out.width = static_cast<int>(bitmap.width);
  out.height = static_cast<int>(bitmap.rows);
  out.originX = face->glyph->bitmap_left;
  out.ascent = face->glyph->bitmap_top;
  // The advance counts 1/64 pixels, rounded by adding 32: 608 (9.5 pixels) gives 640 >> 6 = 10.
  out.cellIncrement = static_cast<int>((face->glyph->advance.x + 32) >> 6);
  out.levels.assign(static_cast<size_t>(out.width) * out.height, 0);
  for (int y = 0; y < out.height; ++y) {
    // Source rows lie pitch bytes apart, which may be more than the width.
    const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
    for (int x = 0; x < out.width; ++x) {
      // 256 grey levels down to the 65 of the grey mode.
      out.levels[static_cast<size_t>(y) * out.width + x] =
          static_cast<uint8_t>((row[x] * 64 + 127) / 255);
    }
  }
  return true;
}

}  // namespace platform::ui
