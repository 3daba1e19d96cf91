#pragma once
// Image files as the textures, the image maps, the cockpits and the loading picture read them:
// DDS, BMP, TGA and PCX, decoded from a file image in memory into a plain record, and written
// back from one. Nothing here touches the graphics device: the renderer uploads a decoded
// image's levels itself.
//
// Every length, count and index in a file is bounded by the file before it is used: a bad file
// is a failed decode with a reason, never a read past the buffer. Sides are at most
// kMaxImageSide (the largest texture the device makes); nothing is allocated before the file
// is known to be long enough for what its header claims (for run-length data, at the densest
// packing; an 8-bit RLE BMP may leave most of a picture to moves, up to 4096 x 4096 bytes).
//
// Pixel layouts are the device's (gfx::D3DFORMAT, little-endian words: A8R8G8B8 is B, G, R, A
// in memory, R8G8B8 is B, G, R). Rows are stored top row first, packed (pitch = row bytes); DXT
// levels are kept as their 4x4 blocks, rows of blocks top first.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/d3d9_types.h"

namespace render {

// The largest width, height or depth of an image the decoders accept.
inline constexpr uint32_t kMaxImageSide = 4096;
// A full chain of a kMaxImageSide image: 4096 down to 1.
inline constexpr uint32_t kMaxImageLevels = 13;
inline constexpr uint32_t kCubeFaceCount = 6;
// The palette of an 8-bit (P8) image always has this many entries; entries a file does not
// give are opaque black, so every index names one.
inline constexpr size_t kPaletteEntries = 256;

enum class ImageFileKind { Unknown, Dds, Bmp, Tga, Pcx };

// One mip level of one face: width x height x depth pixels (or blocks of them for DXT).
struct ImageLevel {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 1;
  uint32_t pitch = 0;       // bytes from one row (DXT: one row of blocks) to the next
  uint32_t slicePitch = 0;  // bytes of one depth slice
  std::vector<uint8_t> bits;
};

struct DecodedImage {
  ImageFileKind kind = ImageFileKind::Unknown;
  gfx::D3DFORMAT format = gfx::D3DFMT_UNKNOWN;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 1;      // above 1 for a volume texture
  uint32_t faces = 1;      // 6 for a cube map (+X, -X, +Y, -Y, +Z, -Z)
  uint32_t mipLevels = 1;  // levels of each face
  // faces x mipLevels levels, face by face: level l of face f is levels[f * mipLevels + l].
  std::vector<ImageLevel> levels;
  // For D3DFMT_P8: kPaletteEntries colours as 0xAARRGGBB.
  std::vector<uint32_t> palette;
  // The palette came from the file (a PCX file without one gets a grey ramp, and the image
  // maps use their shared palette for it).
  bool filePalette = false;
  // The PCX file's version byte (its palette is the image's own from version 5 on).
  uint8_t pcxVersion = 0;
  // For PCX: the offset just past the last row's codes (where the byte 12 and the palette
  // should follow).
  size_t pcxImageEnd = 0;

  bool IsCube() const { return faces == kCubeFaceCount; }
  bool IsVolume() const { return depth > 1; }
  const ImageLevel& Level(uint32_t face, uint32_t level) const {
    return levels[static_cast<size_t>(face) * mipLevels + level];
  }
};

// A decode's outcome: the image, or why the file was refused.
struct ImageResult {
  DecodedImage image;
  std::string error;  // empty on success

  bool ok() const { return error.empty(); }
};

ImageResult DecodeDds(const uint8_t* bytes, size_t size);
ImageResult DecodeBmp(const uint8_t* bytes, size_t size);
ImageResult DecodeTga(const uint8_t* bytes, size_t size);
ImageResult DecodePcx(const uint8_t* bytes, size_t size);
// Only the top level of the first face (the first slice of a volume): the file needs to hold
// no more than the header and that level.
ImageResult DecodeDdsTopLevel(const uint8_t* bytes, size_t size);

// Tells the format by the file's first bytes ("DDS ", "BM", a PCX header), then by the name's
// extension when one is given (TGA files have no signature), and decodes it.
ImageFileKind DetectImageFileKind(const uint8_t* bytes, size_t size, const char* name = nullptr);
ImageResult DecodeImageFile(const uint8_t* bytes, size_t size, const char* name = nullptr);

// Writers. Each returns the file's bytes, or an empty vector (and the reason in *error when
// given) for an image its format cannot hold.
// DDS: every format of FormatBitsPerPixel / DXT1-5, mip chains, cube maps and volumes.
std::vector<uint8_t> WriteDds(const DecodedImage& image, std::string* error = nullptr);
// BMP: P8 (8 bits with its palette), R8G8B8 (24), X8R8G8B8 (32), A8R8G8B8 (32 with an alpha
// mask); rows bottom-up as usual, or top-down.
std::vector<uint8_t> WriteBmp(const DecodedImage& image, bool topDown = false,
                              std::string* error = nullptr);
// TGA: P8 (colour-mapped, 24-bit map, 32-bit when a colour is not opaque), L8, X1R5G5B5 /
// A1R5G5B5 (16), R8G8B8 (24), X8R8G8B8 / A8R8G8B8 (32); raw or run-length encoded.
std::vector<uint8_t> WriteTga(const DecodedImage& image, bool rle = false, bool topDown = true,
                              std::string* error = nullptr);
// PCX: P8 only, version 5, run-length encoded, with its 768-byte palette.
std::vector<uint8_t> WritePcx(const DecodedImage& image, std::string* error = nullptr);

// SGI images as the texture folders hold them: magic 474 (big-endian), uncompressed, one byte
// per channel, width and height big-endian at offsets 6 and 8, an 80-byte name at 24, and the
// first channel's width x height bytes from offset 512. Rows are kept as the file stores them
// (the bottom row first, as SGI files do).
inline constexpr uint16_t kSgiMagic = 474;
inline constexpr size_t kSgiHeaderSize = 512;
struct SgiImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::string name;            // the image name of the header, up to 79 characters
  std::vector<uint8_t> bytes;  // width x height, rows as stored
};
struct SgiResult {
  SgiImage image;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};
SgiResult DecodeSgi(const uint8_t* bytes, size_t size);
// One 8-bit channel, uncompressed; empty (and the reason in *error) for sides of 0 or past
// kMaxImageSide, or bytes that are not width x height.
std::vector<uint8_t> WriteSgi(const SgiImage& image, std::string* error = nullptr);

// Chunk files (".x8"): "FORM", a big-endian length, a form type, then chunks (4-byte id,
// big-endian length, data, no padding). "BMHD" gives the size (big-endian words at 0 and 2)
// and the masking byte (9); "CMAP" a palette, or in a short one a palette number (its length's
// low four bits); "ALFA" and "BODY" a mask and the texels, width bytes a row, packed with
// control bytes n: 0..127 copies n + 1 bytes, -1..-127 repeats the next byte 1 - n times,
// -128 skips the next byte + 1 texels (left 0). A run is cut at the end of its row.
struct ChunkImage {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t masking = 0;
  bool hasCmap = false;
  std::vector<uint8_t> cmap;  // the CMAP chunk's bytes as stored
  bool hasAlfa = false;
  std::vector<uint8_t> alfa;  // width x height
  bool hasBody = false;
  std::vector<uint8_t> body;  // width x height
};
struct ChunkResult {
  ChunkImage image;
  // The file starts with "FORM" and holds a "BMHD" chunk; other files are no chunk files.
  bool chunkFile = false;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};
// Each of the four chunks is taken at its first occurrence; the walk ends after "BODY", when
// all four are found, or at a chunk that would pass the end of the file.
ChunkResult DecodeChunkFile(const uint8_t* bytes, size_t size);
// Writes BMHD, CMAP (when hasCmap), ALFA (when hasAlfa) and BODY, packed by rows.
std::vector<uint8_t> WriteChunkFile(const ChunkImage& image, std::string* error = nullptr);

// Bits per pixel of an uncompressed format (0 for DXT and for unknown formats).
uint32_t FormatBitsPerPixel(gfx::D3DFORMAT format);
bool IsDxtFormat(gfx::D3DFORMAT format);
// Bytes of one 4x4 block: 8 for DXT1, 16 for DXT2-5, 0 otherwise.
uint32_t DxtBlockBytes(gfx::D3DFORMAT format);
// A level of width x height (x depth) in that format, with its pitches and zeroed bits; an
// unknown format gives a level without bits.
ImageLevel MakeImageLevel(gfx::D3DFORMAT format, uint32_t width, uint32_t height,
                          uint32_t depth = 1);
// A one-level 2D image with zeroed pixels (P8 images get an all-black palette).
DecodedImage MakeImage(gfx::D3DFORMAT format, uint32_t width, uint32_t height);

// One level as 0xAARRGGBB pixels, slice by slice, rows top first: palettes looked up, DXT
// blocks decoded, formats without alpha opaque. Empty for an unknown format.
std::vector<uint32_t> LevelToArgb(const DecodedImage& image, uint32_t face = 0, uint32_t level = 0);
// Stores 0xAARRGGBB pixels (width x height x depth of the level) into a level of the image,
// in its format: DXT blocks encoded, P8 by the nearest palette colour.
bool ArgbToLevel(DecodedImage& image, uint32_t face, uint32_t level,
                 const std::vector<uint32_t>& argb);

// The DXT block codecs on one level's blocks (width x height pixels, rows top first).
std::vector<uint32_t> DecodeDxt(gfx::D3DFORMAT format, const uint8_t* blocks, uint32_t width,
                                uint32_t height);
std::vector<uint8_t> EncodeDxt(gfx::D3DFORMAT format, const uint32_t* argb, uint32_t width,
                               uint32_t height);

// A width x height A8R8G8B8 image in two colours laid out as a checker of cells of `cell`
// pixels (one colour when both are equal); colours are 0xAARRGGBB. The sample tree's
// placeholder textures are these, written as DDS.
DecodedImage MakeCheckerImage(uint32_t width, uint32_t height, uint32_t cell, uint32_t colourA,
                              uint32_t colourB);

}  // namespace render
