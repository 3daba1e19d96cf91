/*
 * Converts between an RgbImage and a PNG file through libpng. Both functions check what they can
 * before creating libpng's structs, then set a jump point: PngErrorHandler stores the message and
 * jumps back there, where the structs are destroyed and false is returned. FilePtr closes the file
 * on each way out. ReadPng fills its own result and moves it into the caller's image at the very
 * end, so a failed read leaves that image unchanged.
 */
#include "platform/image/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

namespace platform::image {
namespace {

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// libpng reports through longjmp; the message is kept for the caller.
void PngErrorHandler(png_structp png, png_const_charp message) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  if (text) *text = message ? message : "libpng error";
  // libpng requires that an error handler does not return, so control goes to the setjmp in
  // WritePng or ReadPng.
  png_longjmp(png, 1);
}

void PngWarningHandler(png_structp, png_const_charp) {}

bool SideOk(long side) {
  return side >= 1 && side <= kMaxPngSide;
}

}  // namespace

// A pixel's offset is (y * width + x) * 3: at width 4, x 1 and y 2 start at byte 27. Past the end
// of the pixels at() throws, but x equal to width reads the first pixel of the next row.
uint32_t RgbImage::At(int x, int y) const {
  const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 3;
  return static_cast<uint32_t>(pixels.at(at)) << 16 |
         static_cast<uint32_t>(pixels.at(at + 1)) << 8 | pixels.at(at + 2);
}

bool WritePng(const std::string& path, const RgbImage& image, std::string* error) {
  if (!SideOk(image.width) || !SideOk(image.height)) {
    SetError(error, "image size out of range");
    return false;
  }
  const size_t rowBytes = static_cast<size_t>(image.width) * 3;
  // libpng is handed bare row pointers and cannot see the vector's end, so the buffer must fit
  // exactly: 2 by 2 pixels need 12 bytes.
  if (image.pixels.size() != rowBytes * static_cast<size_t>(image.height)) {
    SetError(error, "pixel count does not match the size");
    return false;
  }
  // Opening for writing empties an existing file, so the checks on the image come first.
  FilePtr file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    SetError(error, "cannot open " + path + " for writing");
    return false;
  }
  std::string message;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, PngErrorHandler, PngWarningHandler);
  if (!png) {
    SetError(error, "libpng: out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    SetError(error, "libpng: out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    SetError(error, "libpng: " + message);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Fixed settings rather than libpng's defaults, so that the bytes do not move between builds
  // of the library that choose differently.
  png_set_compression_level(png, 6);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    png_write_row(png, image.pixels.data() + rowBytes * static_cast<size_t>(y));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Flushing here brings out errors such as a full disk while they can still be reported;
  // FileCloser does not look at the result of fclose.
  if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
    SetError(error, "write failed: " + path);
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, RgbImage& image, std::string* error) {
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    SetError(error, "cannot open " + path);
    return false;
  }
  unsigned char signature[8] = {};
  if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature ||
      png_sig_cmp(signature, 0, sizeof signature) != 0) {
    SetError(error, "not a PNG file: " + path);
    return false;
  }
  std::string message;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, PngErrorHandler, PngWarningHandler);
  if (!png) {
    SetError(error, "libpng: out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    SetError(error, "libpng: out of memory");
    return false;
  }
  // Held behind a pointer set before setjmp: what a longjmp returns to then stays well defined.
  struct Buffers {
    std::vector<uint8_t> row;
    RgbImage result;
  };
  const auto buffers = std::make_unique<Buffers>();
  std::vector<uint8_t>& row = buffers->row;
  RgbImage& result = buffers->result;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    SetError(error, "libpng: " + message);
    return false;
  }
  png_init_io(png, file.get());
  // The eight signature bytes are already consumed; unless told so, libpng would look for them at
  // the current position and fail.
  png_set_sig_bytes(png, sizeof signature);
  png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int depth = png_get_bit_depth(png, info);
  const int colourType = png_get_color_type(png, info);
  const int interlace = png_get_interlace_type(png, info);
  // No libpng conversions are set up, so a row arrives as stored. Only 8-bit RGB or RGBA without
  // interlacing gives the width * channels bytes that row is sized for, in one pass from top to
  // bottom.
  if (!SideOk(width) || !SideOk(height) || depth != 8 || interlace != PNG_INTERLACE_NONE ||
      (colourType != PNG_COLOR_TYPE_RGB && colourType != PNG_COLOR_TYPE_RGB_ALPHA)) {
    png_destroy_read_struct(&png, &info, nullptr);
    SetError(error, "unsupported PNG format: " + path);
    return false;
  }
  const size_t channels = colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3;
  row.resize(static_cast<size_t>(width) * channels);
  result.width = static_cast<int>(width);
  result.height = static_cast<int>(height);
  result.pixels.resize(static_cast<size_t>(width) * height * 3);
  for (png_uint_32 y = 0; y < height; ++y) {
    png_read_row(png, row.data(), nullptr);
    uint8_t* out = result.pixels.data() + static_cast<size_t>(y) * width * 3;
    for (png_uint_32 x = 0; x < width; ++x) {
      // For RGBA, pixel 2 is read from row bytes 8 to 10 and written to 6 to 8; byte 11, its
      // alpha, is skipped.
      out[x * 3 + 0] = row[x * channels + 0];
      out[x * 3 + 1] = row[x * channels + 1];
      out[x * 3 + 2] = row[x * channels + 2];
    }
  }
  // Reads on to the end chunk, so damage found after the pixel data still jumps to the failure
  // path above.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  image = std::move(result);
  return true;
}

}  // namespace platform::image
