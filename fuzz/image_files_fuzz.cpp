// Image files (DDS, BMP, TGA, PCX, SGI and chunk files): the input goes through every decoder,
// through the choice by header and name, and into an image map (as the file block, the DDS file
// and the PCX mask at once). A decoded image must be inside the bounds (sides, levels, faces,
// palette) with every level of its own size; each level expands to its pixel count; and the
// image written again by its format's writer (where that writer takes the format) reads back
// to the same levels and palette.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "render/image_files.h"
#include "render/texture_files.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckBounds(const render::DecodedImage& image) {
  Check(image.width >= 1 && image.width <= render::kMaxImageSide);
  Check(image.height >= 1 && image.height <= render::kMaxImageSide);
  Check(image.depth >= 1 && image.depth <= render::kMaxImageSide);
  Check(image.faces == 1 || image.faces == render::kCubeFaceCount);
  Check(image.mipLevels >= 1 && image.mipLevels <= render::kMaxImageLevels);
  Check(image.levels.size() == static_cast<size_t>(image.faces) * image.mipLevels);
  if (image.format == gfx::D3DFMT_P8) Check(image.palette.size() == render::kPaletteEntries);
  for (uint32_t f = 0; f < image.faces; ++f) {
    for (uint32_t l = 0; l < image.mipLevels; ++l) {
      const render::ImageLevel& level = image.Level(f, l);
      Check(level.bits.size() == static_cast<size_t>(level.slicePitch) * level.depth);
      const std::vector<uint32_t> argb = render::LevelToArgb(image, f, l);
      Check(argb.size() == static_cast<size_t>(level.width) * level.height * level.depth);
    }
  }
}

void CheckSame(const render::DecodedImage& a, const render::DecodedImage& b) {
  Check(a.format == b.format && a.width == b.width && a.height == b.height);
  Check(a.depth == b.depth && a.faces == b.faces && a.mipLevels == b.mipLevels);
  Check(a.levels.size() == b.levels.size());
  for (size_t i = 0; i < a.levels.size(); ++i) Check(a.levels[i].bits == b.levels[i].bits);
  if (a.format == gfx::D3DFMT_P8) Check(a.palette == b.palette);
}

// Decodes from a copy of exactly the bytes given.
render::ImageResult DecodeCopy(render::ImageResult (*decode)(const uint8_t*, size_t),
                               const std::vector<uint8_t>& bytes) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() + 1]);
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  return decode(copy.get(), bytes.size());
}

void WriteAndReadBack(const render::DecodedImage& image) {
  std::vector<uint8_t> file;
  render::ImageResult (*decode)(const uint8_t*, size_t) = nullptr;
  switch (image.kind) {
    case render::ImageFileKind::Dds:
      file = render::WriteDds(image);
      decode = render::DecodeDds;
      Check(!file.empty());  // every format the reader gives, the writer takes
      break;
    case render::ImageFileKind::Bmp:
      file = render::WriteBmp(image, image.height % 2 == 0);
      decode = render::DecodeBmp;
      break;
    case render::ImageFileKind::Tga:
      file = render::WriteTga(image, image.width % 2 == 0, image.height % 2 == 0);
      decode = render::DecodeTga;
      break;
    case render::ImageFileKind::Pcx:
      file = render::WritePcx(image);
      decode = render::DecodePcx;
      Check(!file.empty());
      break;
    case render::ImageFileKind::Unknown:
      __builtin_trap();
  }
  if (file.empty()) return;
  const render::ImageResult again = DecodeCopy(decode, file);
  Check(again.ok());
  CheckSame(image, again.image);
}

void CheckSgi(const std::vector<uint8_t>& bytes) {
  const render::SgiResult sgi = render::DecodeSgi(bytes.data(), bytes.size());
  if (!sgi.ok()) return;
  Check(sgi.image.width >= 1 && sgi.image.width <= render::kMaxImageSide);
  Check(sgi.image.height >= 1 && sgi.image.height <= render::kMaxImageSide);
  Check(sgi.image.bytes.size() == static_cast<size_t>(sgi.image.width) * sgi.image.height);
  const std::vector<uint8_t> again = render::WriteSgi(sgi.image);
  Check(render::DecodeSgi(again.data(), again.size()).image.bytes == sgi.image.bytes);
}

void CheckChunk(const std::vector<uint8_t>& bytes) {
  const render::ChunkResult chunk = render::DecodeChunkFile(bytes.data(), bytes.size());
  if (!chunk.ok()) {
    Check(chunk.image.body.empty() && chunk.image.alfa.empty());
    return;
  }
  const render::ChunkImage& image = chunk.image;
  const size_t count = static_cast<size_t>(image.width) * image.height;
  Check(chunk.chunkFile && image.hasBody && image.body.size() == count);
  Check(!image.hasAlfa || image.alfa.size() == count);
  const std::vector<uint8_t> again = render::WriteChunkFile(image);
  const render::ChunkResult back = render::DecodeChunkFile(again.data(), again.size());
  Check(back.ok() && back.image.body == image.body && back.image.alfa == image.alfa &&
        back.image.cmap == image.cmap && back.image.masking == image.masking);
}

// The input as a texture file block, its DDS file and its PCX mask: the map holds texels of
// its size, or nothing.
void CheckImageMap(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fuzz::ResetCommonState();
    return true;
  }();
  (void)ready;
  fuzz::WriteTemp("tex.dds", data, size);
  fuzz::WriteTemp("tex_trans.pcx", data, size);
  std::remove(fuzz::FreshTemp("tlx_out.txt").c_str());
  const std::string base = fuzz::TempDir() + "tex";
  ImageMap map;
  map.sizeCode = static_cast<UWord>(size & 0x200);
  const bool loaded = LoadImageFile(map, data, size, base, base);
  if (!loaded) {
    Check(map.width == 0 && map.pixels == nullptr && map.alphaMap == nullptr &&
          map.palette == nullptr);
    return;
  }
  Check(map.width >= 1 && map.height >= 1 && map.pixels != nullptr);
  const bool dds = std::memcmp(map.ddsMarker, "DDS ", 4) == 0;
  const size_t count =
      dds ? static_cast<size_t>(map.dataSize) : static_cast<size_t>(map.width) * map.height;
  volatile uint8_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + map.pixels[i]);
  if (map.alphaMap != nullptr) {
    for (size_t i = 0; i < static_cast<size_t>(map.width) * map.height; ++i)
      sum = static_cast<uint8_t>(sum + map.alphaMap[i]);
  }
  if (map.palette != nullptr) {
    for (size_t i = 0; i < 768; ++i) sum = static_cast<uint8_t>(sum + map.palette[i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  for (auto decode : {render::DecodeDds, render::DecodeBmp, render::DecodeTga, render::DecodePcx}) {
    const render::ImageResult result = DecodeCopy(decode, bytes);
    if (!result.ok()) {
      Check(result.image.levels.empty());
      continue;
    }
    CheckBounds(result.image);
    WriteAndReadBack(result.image);
  }
  for (const char* name : {"image.tga", "image.pcx", static_cast<const char*>(nullptr)}) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size + 1]);
    if (size != 0) std::memcpy(copy.get(), data, size);
    const render::ImageResult result = render::DecodeImageFile(copy.get(), size, name);
    if (result.ok()) CheckBounds(result.image);
  }
  CheckSgi(bytes);
  CheckChunk(bytes);
  CheckImageMap(data, size);
  return 0;
}
