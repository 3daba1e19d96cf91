// DDS files: "DDS ", a 124-byte header (size, flags, height, width, pitch or linear size,
// depth, mip count, 11 reserved words, a 32-byte pixel format, four caps words, one reserved
// word), then the levels: face by face (a cube map's present faces in the order +X, -X, +Y,
// -Y, +Z, -Z), each face's mip chain from the largest level down, each level packed rows (a
// volume's slices one after another; DXT levels as rows of 4x4 blocks).

#include <algorithm>
#include <cstring>

#include "render/image_bytes.h"
#include "render/image_files.h"

namespace render {
namespace {

using image_bytes::Put32;

constexpr uint32_t kMagic = 0x20534444;  // "DDS "
constexpr uint32_t kDdsHeaderSize = 124;
constexpr uint32_t kPixelFormatSize = 32;
// 4 + 124 = 128. The offsets passed to U32 below also count from the start of the file, signature
// included.
constexpr size_t kDataOffset = 4 + kDdsHeaderSize;

// Header flags.
constexpr uint32_t kFlagCaps = 0x1, kFlagHeight = 0x2, kFlagWidth = 0x4, kFlagPitch = 0x8,
                   kFlagPixelFormat = 0x1000, kFlagMipCount = 0x20000, kFlagLinearSize = 0x80000,
                   kFlagDepth = 0x800000;
// Pixel format flags.
constexpr uint32_t kPfAlphaPixels = 0x1, kPfAlpha = 0x2, kPfFourCc = 0x4, kPfRgb = 0x40,
                   kPfLuminance = 0x20000;
// Caps.
constexpr uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipMap = 0x400000;
// The six face bits, 0x400 to 0x8000, together make 0xFC00.
constexpr uint32_t kCaps2CubeMap = 0x200, kCaps2AllFaces = 0xFC00, kCaps2Volume = 0x200000;

// One row serves both ways: FormatOf searches by flags, bit count and masks, WriteDds by format. A
// mask of 0 means the channel is absent.
struct PixelFormat {
  gfx::D3DFORMAT format;
  uint32_t flags;
  uint32_t bits;
  uint32_t r, g, b, a;
};

// The uncompressed formats a DDS file names by its masks.
constexpr PixelFormat kPixelFormats[] = {
    {gfx::D3DFMT_A8R8G8B8, kPfRgb | kPfAlphaPixels, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {gfx::D3DFMT_X8R8G8B8, kPfRgb, 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {gfx::D3DFMT_A8B8G8R8, kPfRgb | kPfAlphaPixels, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
    {gfx::D3DFMT_X8B8G8R8, kPfRgb, 32, 0xFF, 0xFF00, 0xFF0000, 0},
    {gfx::D3DFMT_R8G8B8, kPfRgb, 24, 0xFF0000, 0xFF00, 0xFF, 0},
    {gfx::D3DFMT_R5G6B5, kPfRgb, 16, 0xF800, 0x7E0, 0x1F, 0},
    {gfx::D3DFMT_X1R5G5B5, kPfRgb, 16, 0x7C00, 0x3E0, 0x1F, 0},
    {gfx::D3DFMT_A1R5G5B5, kPfRgb | kPfAlphaPixels, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {gfx::D3DFMT_A4R4G4B4, kPfRgb | kPfAlphaPixels, 16, 0xF00, 0xF0, 0xF, 0xF000},
    {gfx::D3DFMT_X4R4G4B4, kPfRgb, 16, 0xF00, 0xF0, 0xF, 0},
    {gfx::D3DFMT_A8, kPfAlpha, 8, 0, 0, 0, 0xFF},
    {gfx::D3DFMT_L8, kPfLuminance, 8, 0xFF, 0, 0, 0},
    {gfx::D3DFMT_A8L8, kPfLuminance | kPfAlphaPixels, 16, 0xFF, 0, 0, 0xFF00},
};

ImageResult DdsFail(const char* why) {
  ImageResult result;
  result.error = std::string("DDS: ") + why;
  return result;
}

// Reads the pixel format block, which starts at byte 76: flags at 80, four-character code at 84,
// bit count at 88, masks from 92 to 104. Anything without an exact match gives D3DFMT_UNKNOWN,
// which the caller turns into an error.
gfx::D3DFORMAT FormatOf(image_bytes::Reader& in) {
  const uint32_t flags = in.U32(80);
  if ((flags & kPfFourCc) != 0) {
    const uint32_t fourCc = in.U32(84);
    // The D3DFMT_DXT values are themselves the four-character codes, so the file's number compares
    // directly.
    for (gfx::D3DFORMAT f : {gfx::D3DFMT_DXT1, gfx::D3DFMT_DXT2, gfx::D3DFMT_DXT3, gfx::D3DFMT_DXT4,
                             gfx::D3DFMT_DXT5}) {
      if (fourCc == static_cast<uint32_t>(f)) return f;
    }
    return gfx::D3DFMT_UNKNOWN;
  }
  const uint32_t bits = in.U32(88);
  const uint32_t r = in.U32(92), g = in.U32(96), b = in.U32(100);
  // The alpha mask counts only when a flag announces alpha. A 32-bit file with mask 0xFF000000 but
  // no alpha flag therefore matches X8R8G8B8, not A8R8G8B8.
  const uint32_t a = (flags & (kPfAlphaPixels | kPfAlpha)) != 0 ? in.U32(104) : 0;
  const uint32_t kind = flags & (kPfRgb | kPfAlpha | kPfLuminance);
  for (const PixelFormat& pf : kPixelFormats) {
    // The alpha-pixels flag is left out of the comparison, since the alpha mask already separates
    // such rows.
    const uint32_t pfKind = pf.flags & (kPfRgb | kPfAlpha | kPfLuminance);
    if (pfKind == kind && pf.bits == bits && pf.r == r && pf.g == g && pf.b == b && pf.a == a) {
      return pf.format;
    }
  }
  return gfx::D3DFMT_UNKNOWN;
}

// Levels until the largest side has been halved to 1, rounding down: 256 x 64 gives 9, and a side
// of 5 goes 5, 2, 1 and gives 3.
uint32_t FullChainLength(uint32_t w, uint32_t h, uint32_t d) {
  uint32_t side = std::max({w, h, d});
  uint32_t levels = 1;
  while (side > 1) side >>= 1, ++levels;
  return levels;
}

}  // namespace

namespace {

// Checks the header completely, then copies the levels in file order. With topLevelOnly the image
// is treated as one flat picture: only the first face's largest level, and of a volume only its
// first slice, is copied.
ImageResult DecodeDdsLevels(const uint8_t* bytes, size_t size, bool topLevelOnly) {
  if (bytes == nullptr || size < kDataOffset) return DdsFail("file shorter than its header");
  image_bytes::Reader in(bytes, size);
  if (in.U32(0) != kMagic) return DdsFail("no \"DDS \" signature");
  if (in.U32(4) != kDdsHeaderSize) return DdsFail("header size is not 124");
  if (in.U32(76) != kPixelFormatSize) return DdsFail("pixel format size is not 32");
  const uint32_t flags = in.U32(8);
  const uint32_t height = in.U32(12), width = in.U32(16);
  if (width == 0 || height == 0) return DdsFail("width or height 0");
  if (width > kMaxImageSide || height > kMaxImageSide) return DdsFail("image larger than 4096");
  const uint32_t caps2 = in.U32(112);
  const bool cube = (caps2 & kCaps2CubeMap) != 0;
  const bool volume = (caps2 & kCaps2Volume) != 0;
  if (cube && volume) return DdsFail("both a cube map and a volume");
  uint32_t depth = 1;
  // Depth is read only when both the volume cap and the depth flag are set; a stored 0 becomes 1.
  if (volume && (flags & kFlagDepth) != 0) depth = std::max(1u, in.U32(24));
  if (depth > kMaxImageSide) return DdsFail("depth larger than 4096");
  // Placed after the limit check, so a volume that is too deep is refused in either mode.
  if (topLevelOnly) depth = 1;
  uint32_t faces = 1;
  // A top-level read takes just the first stored face, so a cube map with missing faces or oblong
  // ones is still accepted there.
  if (cube && !topLevelOnly) {
    if ((caps2 & kCaps2AllFaces) != kCaps2AllFaces)
      return DdsFail("cube map without all six faces");
    if (width != height) return DdsFail("cube map faces are not square");
    faces = kCubeFaceCount;
  }
  // A stored 0 means one level. The field is used whether or not the mip count flag is set.
  uint32_t mipCount = std::max(1u, in.U32(28));
  // This also bounds the shifts below: a side of 4096 has 13 levels, so no shift exceeds 12.
  if (mipCount > FullChainLength(width, height, depth)) {
    return DdsFail("more mip levels than the chain has");
  }
  if (topLevelOnly) mipCount = 1;
  const gfx::D3DFORMAT format = FormatOf(in);
  if (format == gfx::D3DFMT_UNKNOWN) return DdsFail("unsupported pixel format");

  ImageResult result;
  DecodedImage& image = result.image;
  image.kind = ImageFileKind::Dds;
  image.format = format;
  image.width = width;
  image.height = height;
  image.depth = depth;
  image.faces = faces;
  image.mipLevels = mipCount;
  size_t offset = kDataOffset;
  for (uint32_t f = 0; f < faces; ++f) {
    for (uint32_t l = 0; l < mipCount; ++l) {
      // Each side halves separately and stops at 1: level 7 of a 256 x 64 image is 2 x 1.
      const uint32_t w = std::max(1u, width >> l), h = std::max(1u, height >> l),
                     d = std::max(1u, depth >> l);
      // Sizes up to 4096 cubed times 4 bytes fit 64 bits; the file bounds them before any
      // allocation.
      const uint64_t pitch =
          IsDxtFormat(format)
              ? static_cast<uint64_t>(std::max(1u, (w + 3) / 4)) * DxtBlockBytes(format)
              : static_cast<uint64_t>(w) * (FormatBitsPerPixel(format) / 8);
      // DXT rows are rows of blocks, with a partial block counted whole: a height of 10 gives (10
      // + 3) / 4 = 3.
      const uint64_t rows = IsDxtFormat(format) ? std::max(1u, (h + 3) / 4) : h;
      const uint64_t bytesNeeded = pitch * rows * d;
      // offset grows only by amounts that passed this test, so it never exceeds size and the
      // subtraction cannot wrap.
      if (bytesNeeded > size - offset) return DdsFail("file shorter than its levels");
      ImageLevel level;
      level.width = w;
      level.height = h;
      level.depth = d;
      level.pitch = static_cast<uint32_t>(pitch);
      level.slicePitch = static_cast<uint32_t>(pitch * rows);
      level.bits.assign(bytes + offset, bytes + offset + bytesNeeded);
      offset += bytesNeeded;
      // Levels are stored face by face, so level l of face f is at f * mipCount + l. WriteDds
      // depends on the same order.
      image.levels.push_back(std::move(level));
    }
  }
  return result;
}

}  // namespace

ImageResult DecodeDds(const uint8_t* bytes, size_t size) {
  return DecodeDdsLevels(bytes, size, false);
}

// Data behind the first level need not be present, but the header must still pass its checks,
// including the mip count.
ImageResult DecodeDdsTopLevel(const uint8_t* bytes, size_t size) {
  return DecodeDdsLevels(bytes, size, true);
}

// Checks the whole image before writing a byte, then emits the header fields in the order
// DecodeDdsLevels reads them. A refusal returns an empty vector and sets error when one is given.
std::vector<uint8_t> WriteDds(const DecodedImage& image, std::string* error) {
  auto refuse = [error](const char* why) {
    if (error != nullptr) *error = std::string("DDS: ") + why;
    return std::vector<uint8_t>();
  };
  const bool dxt = IsDxtFormat(image.format);
  const PixelFormat* pf = nullptr;
  for (const PixelFormat& candidate : kPixelFormats) {
    // pf stays null for DXT formats, which have no row in the table; it is used below only when
    // dxt is false.
    if (candidate.format == image.format) pf = &candidate;
  }
  if (!dxt && pf == nullptr) return refuse("format has no DDS pixel format");
  if (image.width == 0 || image.height == 0 || image.mipLevels == 0 || image.depth == 0) {
    return refuse("empty image");
  }
  if (image.faces != 1 && image.faces != kCubeFaceCount) return refuse("faces are not 1 or 6");
  if (image.IsCube() && image.IsVolume()) return refuse("both a cube map and a volume");
  if (image.levels.size() != static_cast<size_t>(image.faces) * image.mipLevels) {
    return refuse("level count does not match faces and mip levels");
  }
  for (size_t i = 0; i < image.levels.size(); ++i) {
    // The reader finds each level by the sizes the header gives: every level must be packed
    // and of its place's size.
    const ImageLevel& level = image.levels[i];
    // The remainder is the mip level within its face: with three levels per face, entry 7 is level
    // 1 of face 2.
    const uint32_t l = static_cast<uint32_t>(i % image.mipLevels);
    // Built only to compare sizes; its texels are not used.
    const ImageLevel expected =
        MakeImageLevel(image.format, std::max(1u, image.width >> l),
                       std::max(1u, image.height >> l), std::max(1u, image.depth >> l));
    if (level.width != expected.width || level.height != expected.height ||
        level.depth != expected.depth || level.pitch != expected.pitch ||
        level.slicePitch != expected.slicePitch || level.bits.size() != expected.bits.size()) {
      return refuse("a level's size does not match its place in the chain");
    }
  }
  // Entry 0 exists, since faces and mip levels were checked to be at least 1 and the level count
  // equals their product.
  const ImageLevel& top = image.levels[0];
  uint32_t flags = kFlagCaps | kFlagHeight | kFlagWidth | kFlagPixelFormat;
  // The flag tells how to read the size field written below: bytes of the whole top level for DXT,
  // bytes of one row otherwise.
  flags |= dxt ? kFlagLinearSize : kFlagPitch;
  if (image.mipLevels > 1) flags |= kFlagMipCount;
  if (image.IsVolume()) flags |= kFlagDepth;
  uint32_t caps = kCapsTexture;
  if (image.mipLevels > 1) caps |= kCapsComplex | kCapsMipMap;
  if (image.IsCube() || image.IsVolume()) caps |= kCapsComplex;
  uint32_t caps2 = 0;
  if (image.IsCube()) caps2 = kCaps2CubeMap | kCaps2AllFaces;
  if (image.IsVolume()) caps2 = kCaps2Volume;

  std::vector<uint8_t> out;
  size_t total = kDataOffset;
  for (const ImageLevel& level : image.levels) total += level.bits.size();
  out.reserve(total);
  Put32(out, kMagic);
  Put32(out, kDdsHeaderSize);
  Put32(out, flags);
  Put32(out, image.height);
  Put32(out, image.width);
  Put32(out, dxt ? top.slicePitch : top.pitch);
  // Depth and mip count are written as 0 where they do not apply; the reader takes both as 1.
  Put32(out, image.IsVolume() ? image.depth : 0);
  Put32(out, image.mipLevels > 1 ? image.mipLevels : 0);
  // These words fill bytes 32 to 75, so that the pixel format starts at 76, where the reader looks
  // for it.
  for (int i = 0; i < 11; ++i) Put32(out, 0);
  Put32(out, kPixelFormatSize);
  if (dxt) {
    Put32(out, kPfFourCc);
    Put32(out, static_cast<uint32_t>(image.format));
    // Bit count and masks mean nothing for DXT, but their five words must be there to keep the
    // caps at byte 108.
    for (int i = 0; i < 5; ++i) Put32(out, 0);
  } else {
    Put32(out, pf->flags);
    // The four-character code's place, unused when masks describe the format.
    Put32(out, 0);
    Put32(out, pf->bits);
    Put32(out, pf->r);
    Put32(out, pf->g);
    Put32(out, pf->b);
    Put32(out, pf->a);
  }
  Put32(out, caps);
  Put32(out, caps2);
  for (int i = 0; i < 3; ++i) Put32(out, 0);  // caps 3 and 4, reserved
  for (const ImageLevel& level : image.levels) {
    out.insert(out.end(), level.bits.begin(), level.bits.end());
  }
  return out;
}

}  // namespace render
