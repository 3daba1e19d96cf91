/*
 * Takes pictures of the screen through CLib3D::GrabScreen and writes them as numbered BMP files.
 * Setup picks the mode; CaptureFrame then fills a ring of pictures in memory, either a whole frame
 * per call or a narrow strip per call. OnScreenshotKey writes the ring out once CaptureFrame has
 * started it, and otherwise grabs and writes a single picture. Both ways share the header check,
 * the file builder and the search for a free name, and the state lives in one global FrameCapture.
 */
#include "views/frame_capture.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <new>

#include "core/error_reporter.h"
#include "core/tlx_values.h"
#include "platform/os/install_root.h"

namespace frame_capture {
namespace {

FrameCapture g_capture;
std::string g_folder;
UWord g_counter = 0;

constexpr SLong kFileHeaderSize = 14;
constexpr int kModeRing = 1;
constexpr int kModeStrips = 2;
constexpr int kRingFrameMilliseconds = 80;
constexpr int kStripTurnStep = -10;

// Writes byte by byte, so the result doesn't depend on the machine's byte order. The vector must
// already reach past the last byte written.
void PutLe16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void PutLe32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The information header and its colour masks as the file stores them, little-endian.
std::vector<uint8_t> InfoHeaderBytes(const GrabBitmapInfo& info) {
  std::vector<uint8_t> out(sizeof(BitmapInfoHeader) + sizeof(info.masks), 0);
  const BitmapInfoHeader& h = info.header;
  PutLe32(out, 0, h.size);
  PutLe32(out, 4, static_cast<uint32_t>(h.width));
  PutLe32(out, 8, static_cast<uint32_t>(h.height));
  PutLe16(out, 12, h.planes);
  PutLe16(out, 14, h.bitCount);
  PutLe32(out, 16, h.compression);
  PutLe32(out, 20, h.sizeImage);
  PutLe32(out, 24, static_cast<uint32_t>(h.xPelsPerMeter));
  PutLe32(out, 28, static_cast<uint32_t>(h.yPelsPerMeter));
  PutLe32(out, 32, h.clrUsed);
  PutLe32(out, 36, h.clrImportant);
  // The masks follow the last header field directly: it occupies bytes 36 to 39.
  for (int i = 0; i < 3; ++i) PutLe32(out, 40 + 4 * i, info.masks[i]);
  return out;
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    _Error.SetErrorLocation("VIEWS\\framecapture", __LINE__);
    _Error.AppendErrorText("Could not open %s for writing\n", path.c_str());
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The file is closed whether or not the write succeeded, and a failed close also counts as
  // failure.
  return std::fclose(f) == 0 && ok;
}

bool FileExists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

// The picture's bytes as a file under the next free name.
bool WritePicture(const GrabBitmapInfo& info, SLong headerSize, const uint8_t* pixels,
                  size_t imageSize) {
  const std::string path = NextScreenshotPath();
  if (path.empty()) return false;
  return WriteWholeFile(path, BuildBmpFile(info, headerSize, pixels, imageSize));
}

// A sane header the renderer filled: a size the file can hold and a picture of real extent.
bool HeaderUsable(const GrabBitmapInfo& info, SLong headerSize) {
  // Guards the size arithmetic that follows: at the largest extent and 32 bits, a picture takes
  // 65536 * 16384 bytes, which is 1 GB and still fits a signed 32-bit size. Zero and negative
  // heights are refused, so ImageBytes can multiply without a sign check.
  const BitmapInfoHeader& h = info.header;
  return headerSize >= static_cast<SLong>(sizeof(BitmapInfoHeader)) &&
         headerSize <= static_cast<SLong>(sizeof(GrabBitmapInfo)) && h.width > 0 && h.height > 0 &&
         h.width <= 16384 && h.height <= 16384 &&
         (h.bitCount == 16 || h.bitCount == 24 || h.bitCount == 32);
}

size_t ImageBytes(const BitmapInfoHeader& h) {
  return static_cast<size_t>(RowBytes(h.bitCount, h.width)) * static_cast<size_t>(h.height);
}

}  // namespace

// Starts from a fresh FrameCapture, so pictures already in the ring are lost. A mode other than
// the two known ones keeps the default fields but still counts as configured, which makes a later
// SetupOnce do nothing.
void Setup(SLong mode) {
  g_capture = FrameCapture{};
  if (mode == kModeRing) {
    g_capture.ringSize = kRingSize;
    g_capture.minFrameMilliseconds = kRingFrameMilliseconds;
    g_capture.secondFrameTime = kRingFrameMilliseconds;
  } else if (mode == kModeStrips) {
    g_capture.ringSize = kRingSize;
    g_capture.cameraTurnStep = kStripTurnStep;
    // One column per capture: a picture 640 pixels wide takes 640 calls to fill.
    g_capture.stripWidth = 1;
  }
  g_capture.configured = true;
}

void SetupOnce(SLong mode) {
  if (!g_capture.configured) Setup(mode);
}

// Setup assigns into this same object, so a kept reference stays valid but sees its contents
// reset.
FrameCapture& Current() {
  return g_capture;
}

GrabBitmapInfo TemplateHeader() {
  GrabBitmapInfo info{};
  info.header = BitmapInfoHeader{};
  info.header.planes = 1;
  info.header.xPelsPerMeter = kPixelsPerMetre;
  info.header.yPelsPerMeter = kPixelsPerMetre;
  return info;
}

SLong RowBytes(int bitCount, int width) {
  // BMP rows are padded to a multiple of four bytes. Five pixels at 24 bits take 15 bytes, and (15
  // + 3) & ~3 gives 16.
  return ((static_cast<SLong>(bitCount) * width / 8) + 3) & ~SLong{3};
}

// Lays out the 14-byte file header, the information header and the pixels. headerSize decides how
// much of the information header goes in: 40 leaves the colour masks out and puts the pixels at
// offset 54. It is limited to the bytes available, and null pixels leave the picture zeroed.
std::vector<uint8_t> BuildBmpFile(const GrabBitmapInfo& info, SLong headerSize,
                                  const uint8_t* pixels, size_t imageSize) {
  std::vector<uint8_t> infoBytes = InfoHeaderBytes(info);
  const size_t head =
      headerSize < 0 ? 0 : std::min(static_cast<size_t>(headerSize), infoBytes.size());
  std::vector<uint8_t> out(kFileHeaderSize + head + imageSize, 0);
  out[0] = 'B';
  out[1] = 'M';
  PutLe32(out, 2, static_cast<uint32_t>(out.size()));
  PutLe32(out, 10, static_cast<uint32_t>(kFileHeaderSize + head));
  std::copy(infoBytes.begin(), infoBytes.begin() + static_cast<std::ptrdiff_t>(head),
            out.begin() + kFileHeaderSize);
  if (pixels != nullptr && imageSize > 0) {
    std::copy(pixels, pixels + imageSize,
              out.begin() + static_cast<std::ptrdiff_t>(kFileHeaderSize + head));
  }
  return out;
}

std::string ScreenshotFileName(int number) {
  char name[16];
  // The second modulo brings negative numbers into range: -1 becomes 999, and 1000 becomes 0.
  const int n = ((number % kNameCount) + kNameCount) % kNameCount;
  std::snprintf(name, sizeof name, "shot_%03d.bmp", n);
  return name;
}

void SetScreenshotFolder(const std::string& folder) {
  g_folder = folder;
}

std::string ScreenshotFolder() {
  return g_folder.empty() ? platform::os::InstallRoot() : g_folder;
}

UWord ScreenshotCounter() {
  return g_counter;
}

void SetScreenshotCounter(UWord counter) {
  g_counter = counter;
}

std::string NextScreenshotPath() {
  std::string folder = ScreenshotFolder();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  // The counter wraps at 1000 names: one already there is an older shot and is kept.
  for (int tries = 0; tries < kNameCount; ++tries) {
    const std::string path = folder + ScreenshotFileName(g_counter);
    // Advances for taken names too, so the next search goes on from here instead of testing them
    // again.
    ++g_counter;
    if (!FileExists(path)) return path;
  }
  _Error.SetErrorLocation("VIEWS\\framecapture", __LINE__);
  _Error.AppendErrorText(
      "All screenshot names from shot_000.bmp to shot_999.bmp are taken in %s:"
      " no screenshot written\n",
      folder.c_str());
  return {};
}

bool SaveScreenShot(CLib3D* lib) {
  if (lib == nullptr) return false;
  GrabBitmapInfo info = TemplateHeader();
  // The first call passes no pixel buffer and gets the header, from which the buffer is sized; the
  // second call fills it.
  const SLong headerSize = lib->GrabScreen(&info, nullptr);
  if (!HeaderUsable(info, headerSize)) return false;
  std::vector<uint8_t> pixels;
  try {
    pixels.resize(ImageBytes(info.header));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const SLong imageSize = lib->GrabScreen(&info, pixels.data());
  // The returned size becomes the length read from the buffer, so it must not exceed it.
  if (imageSize <= 0 || static_cast<size_t>(imageSize) > pixels.size()) return false;
  info.header.sizeImage = static_cast<ULong>(imageSize);
  return WritePicture(info, headerSize, pixels.data(), static_cast<size_t>(imageSize));
}

bool CaptureFrame(CLib3D* lib) {
  FrameCapture& c = g_capture;
  if (c.ringSize == 0) return false;
  if (lib == nullptr) return false;
  // The header is asked for once and kept, so the ring's pictures share one size and format.
  if (!c.ringInUse) {
    c.ring.assign(static_cast<size_t>(c.ringSize), {});
    c.header = TemplateHeader();
    c.headerSize = lib->GrabScreen(&c.header, nullptr);
    c.ringInUse = true;
  }
  if (!HeaderUsable(c.header, c.headerSize)) return false;
  std::vector<uint8_t>& picture = c.ring[static_cast<size_t>(c.position)];
  // Memory is taken when a position is first reached. A reused picture isn't cleared, so in strip
  // mode old columns remain until new ones replace them.
  if (picture.empty()) picture.assign(ImageBytes(c.header.header), 0);
  const SLong width = c.header.header.width;
  if (c.stripWidth == 0) {
    lib->GrabScreen(&c.header, picture.data());
  } else {
    // The strip is grabbed on its own and copied into its columns of every row.
    const int strip = std::min<int>(c.stripWidth, width - c.filled);
    // The header's width is narrowed for this grab only; the full width is put back below, since
    // the next call computes its rows from it.
    c.header.header.width = strip;
    const int bytesPerPixel = c.header.header.bitCount / 8;
    const size_t stripRow = static_cast<size_t>(RowBytes(c.header.header.bitCount, strip));
    const size_t pictureRow = static_cast<size_t>(RowBytes(c.header.header.bitCount, width));
    const size_t height = static_cast<size_t>(c.header.header.height);
    std::vector<uint8_t> column(stripRow * height);
    if (lib->GrabScreen(&c.header, column.data()) > 0) {
      const size_t at = static_cast<size_t>(c.filled) * bytesPerPixel;
      const size_t bytes = static_cast<size_t>(strip) * bytesPerPixel;
      for (size_t y = 0; y < height; ++y) {
        // Strip rows carry their own padding, which is left behind. At 24 bits a one-pixel strip
        // has 4-byte rows of which 3 bytes are copied, and with 10 columns filled they land at
        // offset 30.
        std::copy_n(column.data() + y * stripRow, bytes, picture.data() + y * pictureRow + at);
      }
    }
  }
  c.filled += c.stripWidth;
  // A whole frame moves on at each call, strips only when the last column is in.
  if (c.stripWidth == 0 || c.filled >= width) {
    ++c.position;
    c.filled = 0;
  }
  c.header.header.width = width;
  if (c.position >= c.ringSize) c.position = 0;
  return true;
}

bool SaveCapturedFrames(CLib3D* lib) {
  FrameCapture& c = g_capture;
  if (!c.ringInUse) return SaveScreenShot(lib);
  if (!HeaderUsable(c.header, c.headerSize)) return false;
  const size_t imageSize = ImageBytes(c.header.header);
  c.header.header.sizeImage = static_cast<ULong>(imageSize);
  bool ok = true;
  // Oldest first. The current position holds the oldest picture, the next to be replaced,
  // unless strips are filling it: then it is the newest and goes last.
  const int first = c.filled > 0 ? c.position + 1 : c.position;
  for (int k = 0; k < c.ringSize; ++k) {
    // In a ring of four at position 2, whole frames go out as 2, 3, 0, 1; with strips partly
    // filling position 2, the order is 3, 0, 1, 2.
    const auto& picture = c.ring[static_cast<size_t>((first + k) % c.ringSize)];
    // Positions not reached yet are empty and are skipped.
    if (picture.size() != imageSize) continue;
    // The write stands before "&& ok" so that one failure doesn't stop the remaining pictures. The
    // ring is kept, and another save writes its pictures again under new names.
    ok = WritePicture(c.header, c.headerSize, picture.data(), imageSize) && ok;
  }
  return ok;
}

void OnScreenshotKey(CLib3D* lib) {
  if (g_capture.ringInUse) {
    SaveCapturedFrames(lib);
  } else {
    SaveScreenShot(lib);
  }
}

void ResetForTests() {
  g_capture = FrameCapture{};
  g_folder.clear();
  g_counter = 0;
}

}  // namespace frame_capture
