// The 3D library's screen utilities: grabs of the back buffer and their pixel conversion, saved
// screens, the loading picture and the display gamma.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/debug_log.h"
#include "render/lib3d_object.h"
#include "render/renderer.h"

namespace {

constexpr const char* kScreenSource = "LIB3D";

// The loading picture, drawn straight into the back buffer.
constexpr const char* kLoadingPicture = "./artwork/DIAL1024/loading.bmp";

// A Renderer call that must not fail: a failure is fatal.
void ScreenFatal(int result, int line) {
  if (result != 0) ReportDeviceFailure(kScreenSource, line);
}

// The position of a mask's highest set bit (-1 for an empty mask).
int HighestBit(ULong mask) {
  int bit = -1;
  while (mask != 0) {
    ++bit;
    mask >>= 1;
  }
  return bit;
}

ULong ReadPixel(const UByte* p, int bits) {
  switch (bits) {
    case 16:
      return static_cast<ULong>(p[0] | (p[1] << 8));
    case 24:
      return static_cast<ULong>(p[0] | (p[1] << 8) | (p[2] << 16));
    default: {
      ULong v = 0;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

void WritePixel(UByte* p, int bits, ULong v) {
  p[0] = static_cast<UByte>(v);
  p[1] = static_cast<UByte>(v >> 8);
  if (bits >= 24) p[2] = static_cast<UByte>(v >> 16);
  if (bits == 32) p[3] = static_cast<UByte>(v >> 24);
}

bool GrabBitsSupported(int bits) {
  return bits == 16 || bits == 24 || bits == 32;
}

// Bytes of one destination row of a grab, rounded up to a multiple of 4.
SLong GrabRowBytes(int bits, int width) {
  return ((bits * width / 8) + 3) & ~3;
}

}  // namespace

void Lib3D::ConvertPixels(const void* source, int sourcePitch, int sourceBits,
                          const ULong sourceMasks[3], void* destination, int destinationPitch,
                          int destinationBits, const ULong destinationMasks[3], int width,
                          int height) {
  if (source == nullptr || destination == nullptr || width <= 0 || height == 0) return;
  if (!GrabBitsSupported(sourceBits) || !GrabBitsSupported(destinationBits)) return;
  int shift[3];
  for (int c = 0; c < 3; ++c) {
    shift[c] = HighestBit(destinationMasks[c]) - HighestBit(sourceMasks[c]);
  }
  const int rows = std::abs(height);
  const int sourceBytes = sourceBits / 8;
  const int destinationBytes = destinationBits / 8;
  // A negative height starts at the last source row and walks upwards.
  const auto* sourceRow = static_cast<const UByte*>(source);
  std::ptrdiff_t sourceStep = sourcePitch;
  if (height < 0) {
    sourceRow += static_cast<std::ptrdiff_t>(rows - 1) * sourcePitch;
    sourceStep = -sourceStep;
  }
  auto* destinationRow = static_cast<UByte*>(destination);
  for (int y = 0; y < rows; ++y) {
    const UByte* s = sourceRow;
    UByte* d = destinationRow;
    for (int x = 0; x < width; ++x) {
      const ULong pixel = ReadPixel(s, sourceBits);
      ULong out = 0;
      for (int c = 0; c < 3; ++c) {
        // Each channel alone, so that no neighbour's bits move into it.
        const ULong value = pixel & sourceMasks[c];
        const ULong moved = shift[c] >= 0 ? value << shift[c] : value >> -shift[c];
        out |= moved & destinationMasks[c];
      }
      WritePixel(d, destinationBits, out);
      s += sourceBytes;
      d += destinationBytes;
    }
    sourceRow += sourceStep;
    destinationRow += destinationPitch;
  }
}

SLong Lib3D::GrabScreen(GrabBitmapInfo* info, void* pixels) {
  // A picture takes two calls, header then pixels: the tile counter drops once per picture.
  lib3d::g_grabStarted = true;
  if (lib3d::g_grabPhase) {
    lib3d::g_grabPhase = false;
    if (lib3d::g_tileCounter >= 0) --lib3d::g_tileCounter;
  } else {
    lib3d::g_grabPhase = true;
  }

  Renderer* r = TheRenderer();
  if (r == nullptr || info == nullptr) return 0;
  int width = 0;
  int height = 0;
  int bits = 0;
  ScreenFatal(r->GetBackBufferInfo(&width, &height, &bits), __LINE__);

  BitmapInfoHeader& header = info->header;
  if (pixels == nullptr) {
    header.width = width;
    header.height = height;
    header.bitCount = 24;
    info->masks[0] = 0xFF;
    info->masks[1] = 0xFF00;
    info->masks[2] = 0xFF0000;
    return static_cast<SLong>(header.size) + 12;
  }

  // The caller's buffer was sized by the header of the first call: a back buffer of another
  // size, or a depth the conversion does not know, would write past it.
  // A header narrower than the screen asks for a strip: its width of the middle columns, rows
  // as wide as the header says (frame capture builds a picture a column at a time).
  const int destinationBits = header.bitCount;
  if (header.width <= 0 || header.width > width || header.height != height ||
      !GrabBitsSupported(destinationBits) || (bits != 16 && bits != 32) || width <= 0 ||
      height <= 0) {
    lib3d::g_lastError = kFail;
    return 0;
  }

  static constexpr ULong kMasks16[3] = {0xF800, 0x07E0, 0x001F};
  static constexpr ULong kMasks32[3] = {0xFF0000, 0xFF00, 0xFF};
  int pitch = 0;
  void* surface = nullptr;
  ScreenFatal(r->LockBackBuffer(&pitch, &surface), __LINE__);
  if (surface == nullptr) return 0;
  const int columns = header.width;
  const SLong rowBytes = GrabRowBytes(destinationBits, columns);
  const auto* first = static_cast<const uint8_t*>(surface) +
                      static_cast<size_t>((width - columns) / 2) * (bits / 8);
  // Bitmap rows run from the bottom up.
  ConvertPixels(first, pitch, bits, bits == 16 ? kMasks16 : kMasks32, pixels, rowBytes,
                destinationBits, kMasks32, columns, -height);
  ScreenFatal(r->UnlockBackBuffer(), __LINE__);
  return rowBytes * height;
}

SLong Lib3D::ShowLoadingScreen(SLong) {
  if (Renderer* r = TheRenderer(); r != nullptr) {
    ScreenFatal(r->LoadBackBufferFromFile(kLoadingPicture), __LINE__);
  }
  return lib3d::g_lastError;
}

SLong Lib3D::SaveScreen() {
  if (Renderer* r = TheRenderer(); r != nullptr) ScreenFatal(r->SaveScreen(), __LINE__);
  return lib3d::g_lastError;
}

SLong Lib3D::RestoreScreen(const ScreenRect* rect) {
  Renderer* r = TheRenderer();
  if (r != nullptr && rect != nullptr) {
    const gfx::RECT area{rect->left, rect->top, rect->right, rect->bottom};
    ScreenFatal(r->RestoreScreen(area), __LINE__);
  }
  return lib3d::g_lastError;
}

SLong Lib3D::FreeSavedScreen() {
  if (Renderer* r = TheRenderer(); r != nullptr) ScreenFatal(r->FreeSavedScreen(), __LINE__);
  return lib3d::g_lastError;
}

SLong Lib3D::SetGamma(double gamma) {
  if (Renderer* r = TheRenderer(); r != nullptr) r->SetGamma(gamma);
  return lib3d::g_lastError;
}

SLong Lib3D::SetGammaPreset(SLong preset) {
  static constexpr double kPresets[5] = {0.5, 2.0 / 3.0, 1.0, 1.5, 2.0};
  if (preset < 0 || preset >= 5) return kInvalidArg;
  return SetGamma(kPresets[preset]);
}
