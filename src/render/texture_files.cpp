// Texture files into image maps. The decoders are the image files library's; this adds what
// the image maps need on top: the choice by first bytes, the flags and the palette selector,
// the PCX masks and palette checks, the DDS dummy, and the failure report.

#include "render/texture_files.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/debug_phrases.h"
#include "core/file_block.h"
#include "core/texture_open.h"
#include "platform/os/file.h"
#include "platform/ui/message_box.h"
#include "render/image_files.h"

namespace {

constexpr UByte kPaletteSelector = ImageMap::kPaletteMask;
constexpr UByte kAlphaFlag = ImageMap::kOneBitAlpha;
constexpr UByte kSelector2 = 0x02;
constexpr size_t kPaletteBytes = 768;
constexpr uint8_t kPcxPaletteMarker = 12;
constexpr size_t kPcxHeaderSize = 128;
// The largest DDS read: its header and a top level of 4096 x 4096 at 128 bits a texel.
constexpr int64_t kMaxDdsRead = 128 + int64_t{render::kMaxImageSide} * render::kMaxImageSide * 16;
// The largest mask file read: a 4096 x 4096 image at its loosest packing (two bytes a texel)
// with header and palette.
constexpr int64_t kMaxMaskRead =
    kPcxHeaderSize + int64_t{render::kMaxImageSide} * render::kMaxImageSide * 2 + 1 + kPaletteBytes;

// Replaces the store's buffer with a copy and returns the pointer for the map's raw field, valid
// until that store is next reset. The buffer is zeroed and at least `least` bytes long: 300 bytes
// with a least of 768 give 300 copied and 468 zeros. A count of 0 skips the memcpy, whose source
// may then be null.
const UByte* Own(std::unique_ptr<UByte[]>& store, const uint8_t* bytes, size_t count,
                 size_t least = 0) {
  store.reset(new UByte[std::max(count, least)]());
  if (count != 0) std::memcpy(store.get(), bytes, count);
  return store.get();
}

// A file longer than `most` is cut there and still counts as read, so the decoder gets the
// shortened bytes. An unknown length or a short read fails.
bool ReadWhole(const platform::os::File& file, int64_t most, std::vector<uint8_t>& bytes) {
  const int64_t length = file.Length();
  if (length < 0) return false;
  bytes.resize(static_cast<size_t>(std::min(length, most)));
  return file.ReadAt(bytes.data(), bytes.size(), 0) == static_cast<int64_t>(bytes.size());
}

// LoadDds is the one loader that writes the marker; the others clear it, so a map reused after a
// DDS image does not keep the old one.
void ClearMagic(ImageMap& map) {
  std::memset(map.ddsMarker, 0, sizeof map.ddsMarker);
}

// Takes level 0 alone and reads it without a check, so callers must first see that decoding
// succeeded.
void TakeLevel(ImageMap& map, const render::DecodedImage& image) {
  const render::ImageLevel& level = image.levels[0];
  map.pixels = Own(map.pixelStore, level.bits.data(), level.bits.size());
  map.width = static_cast<UWord>(image.width);
  map.height = static_cast<UWord>(image.height);
}

// The size is zeroed before the result is examined, so a failed decode leaves nothing of an
// earlier image's dimensions.
bool LoadChunk(ImageMap& map, const render::ChunkResult& file) {
  map.flags &= static_cast<UByte>(~kAlphaFlag);
  ClearMagic(map);
  map.width = map.height = 0;
  map.textureHandle = map.rendererWord = 0;
  if (!file.ok()) return false;
  const render::ChunkImage& image = file.image;
  if (image.masking != 0) map.flags |= kAlphaFlag;
  if (image.hasCmap) {
    // The size counts bytes, not colours. A map under 256 bytes stores no palette; the low four
    // bits of its size go into the selector instead, so 20 bytes give 4.
    if (image.cmap.size() >= 256) {
      // The 3D library reads 256 RGB triples: a shorter map is padded with black.
      map.palette = Own(map.paletteStore, image.cmap.data(), image.cmap.size(), kPaletteBytes);
    } else {
      map.flags = static_cast<UByte>((map.flags & ~kPaletteSelector) | (image.cmap.size() & 0x0F));
    }
  }
  // Must follow the masking test: a separate alpha map replaces one-bit alpha, so the flag set
  // there is taken off again.
  if (image.hasAlfa) {
    map.alphaMap = Own(map.alphaStore, image.alfa.data(), image.alfa.size());
    map.flags &= static_cast<UByte>(~kAlphaFlag);
  }
  map.pixels = Own(map.pixelStore, image.body.data(), image.body.size());
  map.width = static_cast<UWord>(image.width);
  map.height = static_cast<UWord>(image.height);
  return true;
}

bool LoadSgi(ImageMap& map, const UByte* bytes, size_t size) {
  if ((map.sizeCode & ImageMap::kSizeCodeTransparent) != 0) {
    map.flags |= kAlphaFlag;
  } else {
    map.flags &= static_cast<UByte>(~kAlphaFlag);
  }
  map.flags = static_cast<UByte>((map.flags & ~kPaletteSelector) | kSelector2);
  ClearMagic(map);
  const render::SgiResult file = render::DecodeSgi(bytes, size);
  if (!file.ok()) return false;
  map.pixels = Own(map.pixelStore, file.image.bytes.data(), file.image.bytes.size());
  map.width = static_cast<UWord>(file.image.width);
  map.height = static_cast<UWord>(file.image.height);
  return true;
}

// Pairs a decoded format with the number kept in ddsFormat and the effect on the one-bit alpha
// flag. The plain numbers are Direct3D's own format codes, except that X8R8G8B8 is kept as -1. Its
// "unchanged" means clear in practice, because LoadImageFile releases the map, flag included,
// before any loader runs.
struct DdsFormat {
  gfx::D3DFORMAT decoded;
  SLong stored;
  int alpha;  // 1 set, 0 cleared, -1 unchanged
};
constexpr DdsFormat kDdsFormats[] = {
    {gfx::D3DFMT_DXT1, static_cast<SLong>(gfx::D3DFMT_DXT1), 0},
    {gfx::D3DFMT_DXT3, static_cast<SLong>(gfx::D3DFMT_DXT3), 1},
    {gfx::D3DFMT_DXT5, static_cast<SLong>(gfx::D3DFMT_DXT5), 1},
    {gfx::D3DFMT_A8R8G8B8, 21, 1},
    {gfx::D3DFMT_A1R5G5B5, 25, 1},
    {gfx::D3DFMT_A4R4G4B4, 26, 1},
    {gfx::D3DFMT_R8G8B8, 20, 0},
    {gfx::D3DFMT_R5G6B5, 23, 0},
    {gfx::D3DFMT_X8R8G8B8, -1, -1},
};

// The bytes handed to LoadImageFile only select this loader; the texels come from disk. The dummy
// is tried when the name is empty, the file is not readable, or opening it fails. A file that
// opens but cannot be read or decoded returns false without a second try.
bool LoadDds(ImageMap& map, const std::string& ddsName) {
  const std::string dummy = ThePathToKav() + kDummyTextureName;
  std::string name = ddsName;
  if (name.empty()) {
    DebugOutputText(
        "** 0==pDDSFileName->GetLength(), trying to use dummy texture instead !!!! ****");
    name = dummy;
  }
  std::string path = name + ".dds";
  if (!platform::os::FileReadable(path)) {
    DebugOutputText("** File '%s' does not exist, trying to use dummy texture instead  !!!! ****",
                    path.c_str());
    path = dummy + ".dds";
    if (!platform::os::FileReadable(path)) {
      DebugOutputText("** File '%s' does not exist !!!! ****", path.c_str());
      return false;
    }
  }
  platform::os::File file = platform::os::File::OpenForRead(path);
  if (!file.IsOpen()) {
    DebugOutputText(
        "** File '%s': fopen returns NULL, trying to use dummy texture instead  !!!! ****",
        path.c_str());
    file = platform::os::File::OpenForRead(dummy + ".dds");
    if (!file.IsOpen()) return false;
  }
  std::vector<uint8_t> bytes;
  if (!ReadWhole(file, kMaxDdsRead, bytes)) return false;
  const render::ImageResult decoded = render::DecodeDdsTopLevel(bytes.data(), bytes.size());
  if (!decoded.ok()) return false;
  const DdsFormat* format = nullptr;
  for (const DdsFormat& f : kDdsFormats) {
    if (f.decoded == decoded.image.format) format = &f;
  }
  if (format == nullptr) return false;  // a format the image maps do not take
  // The map is first touched here, after reading, decoding and the format lookup have all
  // succeeded.
  std::memcpy(map.ddsMarker, bytes.data(), sizeof map.ddsMarker);
  map.ddsFormat = format->stored;
  if (format->alpha == 1) map.flags |= kAlphaFlag;
  if (format->alpha == 0) map.flags &= static_cast<UByte>(~kAlphaFlag);
  TakeLevel(map, decoded.image);
  map.dataSize = static_cast<SLong>(decoded.image.levels[0].bits.size());
  map.textureHandle = map.rendererWord = 0;
  map.flags &= static_cast<UByte>(~kPaletteSelector);
  return true;
}

// The PCX header's size, when the header is there and sane.
bool PcxSize(const UByte* bytes, size_t size, uint32_t& width, uint32_t& height) {
  if (size < kPcxHeaderSize) return false;
  auto word = [bytes](size_t at) {
    return static_cast<uint32_t>(bytes[at] | (bytes[at + 1] << 8));
  };
  // The bounds are inclusive, hence the + 1 below: xmin 0 and xmax 255 give a width of 256.
  // Reversed bounds are refused before the unsigned subtraction could wrap.
  const uint32_t xmin = word(4), ymin = word(6), xmax = word(8), ymax = word(10);
  if (xmax < xmin || ymax < ymin) return false;
  width = xmax - xmin + 1;
  height = ymax - ymin + 1;
  return true;
}

// The mask is optional: each failure returns with the map unchanged, and the image then loads
// without it. The sizes are compared from the headers, so a mismatch is found before any decoding.
// The mask's decoded texels become the alpha bytes; its palette is not used.
void LoadPcxMask(ImageMap& map, const std::string& pcxName, uint32_t width, uint32_t height) {
  const std::string path = pcxName + "_trans.pcx";
  if (!platform::os::FileReadable(path)) return;
  platform::os::File file = platform::os::File::OpenForRead(path);
  if (!file.IsOpen()) {
    DebugOutputText("Can't open PCX-transparency file '%s'\n", path.c_str());
    return;
  }
  std::vector<uint8_t> bytes;
  uint32_t maskWidth = 0, maskHeight = 0;
  if (!ReadWhole(file, kMaxMaskRead, bytes) ||
      !PcxSize(bytes.data(), bytes.size(), maskWidth, maskHeight)) {
    DebugOutputText("Broken/unsupported PCX file '%s'\n", path.c_str());
    return;
  }
  if (maskWidth != width) {
    DebugOutputText("'orig' texture width and trans texture width do not match in file '%s\n",
                    path.c_str());
    return;
  }
  if (maskHeight != height) {
    DebugOutputText("'orig' texture height and trans texture height do not match in file '%s\n",
                    path.c_str());
    return;
  }
  const render::ImageResult mask = render::DecodePcx(bytes.data(), bytes.size());
  if (!mask.ok()) {
    DebugOutputText("Broken/unsupported PCX file '%s'\n", path.c_str());
    return;
  }
  map.alphaMap =
      Own(map.alphaStore, mask.image.levels[0].bits.data(), mask.image.levels[0].bits.size());
  // The alpha map takes the place of the one-bit flag that LoadPcx may have set from sizeCode.
  map.flags &= static_cast<UByte>(~kAlphaFlag);
}

bool LoadPcx(ImageMap& map, const UByte* bytes, size_t size, const std::string& pcxName) {
  ClearMagic(map);
  map.flags &= static_cast<UByte>(~(kPaletteSelector | kAlphaFlag));
  // Set before the mask is looked for, because a loaded mask clears the alpha flag again; the
  // other order would leave both active.
  map.flags |=
      (map.sizeCode & ImageMap::kSizeCodeTransparent) != 0 ? kAlphaFlag | kSelector2 : kSelector2;
  uint32_t width = 0, height = 0;
  // The name serves only to find the mask; the image itself comes from the bytes.
  if (!pcxName.empty() && PcxSize(bytes, size, width, height)) {
    LoadPcxMask(map, pcxName, width, height);
  }
  const render::ImageResult image = render::DecodePcx(bytes, size);
  if (!image.ok()) {
    DebugOutputText("Broken/unspported PCX file\n");
    return false;
  }
  TakeLevel(map, image.image);
  const size_t end = image.image.pcxImageEnd;
  // -1 stands for image data that runs to the end of the file, leaving no marker byte.
  const int marker = end < size ? bytes[end] : -1;
  if (marker != kPcxPaletteMarker) DebugOutputText("buffer contents should be 12, is %d", marker);
  // Where the palette starts if it fills the last 768 bytes: in a 10000-byte file that is 9232, so
  // the marker is expected at 9231. This check and the marker check only report; neither stops the
  // load.
  const size_t paletteAt = size >= kPaletteBytes ? size - kPaletteBytes : 0;
  if (end + 1 != paletteAt) {
    DebugOutputText("bufferorig =%lx, buffer=%lx", static_cast<unsigned long>(paletteAt),
                    static_cast<unsigned long>(end + 1));
  }
  // The palette is taken from just behind the marker position, not from the file's end. Testing
  // end < size first keeps the unsigned subtraction from wrapping when no byte follows the image.
  if (image.image.pcxVersion >= 5 && end < size && size - end - 1 >= kPaletteBytes) {
    map.palette = Own(map.paletteStore, bytes + end + 1, kPaletteBytes);
  }
  return true;
}

struct TextureFolder {
  int imageHigh;
  int folder;
};
constexpr TextureFolder kTextureFolders[] = {
    {0x00, 0x97}, {0x01, 0x99}, {0x02, 0x98}, {0x03, 0x9C},
    {0x80, 0x9A}, {0x81, 0x9D}, {0x82, 0x9B}, {0x83, 0x9E},
};

}  // namespace

// The raw pointers point into the stores, so both go together. Width, height and the DDS marker
// stay as they are; callers that need them cleared do it themselves.
void ReleaseImageData(ImageMap& map) {
  map.pixels = map.alphaMap = map.palette = nullptr;
  map.pixelStore.reset();
  map.alphaStore.reset();
  map.paletteStore.reset();
  map.flags &= static_cast<UByte>(~(kPaletteSelector | kAlphaFlag));
}

// The map is released before the bytes are read, so they must not lie in the map's own stores.
bool LoadImageFile(ImageMap& map, const UByte* bytes, size_t size, const std::string& ddsName,
                   const std::string& pcxName, FileNum fileNumber) {
  ReleaseImageData(map);
  // With size 0 every signature test below fails and null bytes end up in the PCX branch.
  if (bytes == nullptr) size = 0;
  bool loaded = false;
  render::ChunkResult chunk;
  if (size >= 4 && std::memcmp(bytes, "FORM", 4) == 0) chunk = render::DecodeChunkFile(bytes, size);
  // A "FORM" file the chunk decoder does not recognise leaves chunkFile false and goes on to the
  // later tests.
  if (chunk.chunkFile) {
    loaded = LoadChunk(map, chunk);
  } else if (size >= 2 && ((bytes[0] << 8) | bytes[1]) == render::kSgiMagic) {
    loaded = LoadSgi(map, bytes, size);
  } else if (size >= 1 && bytes[0] == 'D') {
    loaded = LoadDds(map, ddsName);
  } else {
    loaded = LoadPcx(map, bytes, size, pcxName);
  }
  // The size is tested as well, since a loader can return true for an image with a zero dimension.
  // Releasing again drops whatever the loader had stored before it failed.
  if (!loaded || map.width == 0 || map.height == 0) {
    ReleaseImageData(map);
    map.width = map.height = 0;
    map.dataSize = 0;
    // The DDS name is preferred whenever one was given, even if the bytes were of another format.
    const std::string name = !ddsName.empty()   ? ddsName + ".dds"
                             : !pcxName.empty() ? pcxName + ".pcx"
                                                : std::string();
    char text[1024];
    std::snprintf(text, sizeof text,
                  "Invalid texture (width == 0), filename ='%s' filenum = %lx, size = %ld",
                  name.c_str(), static_cast<unsigned long>(fileNumber), static_cast<long>(size));
    platform::ui::ShowMessageBox(text, "");
    return false;
  }
  return true;
}

bool LoadImageFile(ImageMap& map, const fileblock& block, const std::string& ddsName,
                   const std::string& pcxName) {
  return LoadImageFile(map, static_cast<const UByte*>(block.getdata()), block.getsize(), ddsName,
                       pcxName, block.filenum());
}

// Swaps the high byte through the table: 0x0112 becomes 0x9912 and 0x8005 becomes 0x9A05.
int TextureToGenericFileNum(int imageNumber) {
  if ((imageNumber & ~0xFFFF) == 0) {
    for (const TextureFolder& f : kTextureFolders) {
      if (f.imageHigh == imageNumber >> 8) return (f.folder << 8) | (imageNumber & 0xFF);
    }
  }
  DebugOutputText("I can not convert %x from TEXTURE to generic filenumber\n", imageNumber);
  return imageNumber & 0xFF;
}

// The inverse lookup: 0x9912 becomes 0x0112. An unlisted 0x0512 gives 0x12, the same result as
// 0x9712, so the return value alone does not tell a caller that the number was refused.
int GenericToTextureFileNum(int fileNumber) {
  if ((fileNumber & ~0xFFFF) == 0) {
    for (const TextureFolder& f : kTextureFolders) {
      if (f.folder == fileNumber >> 8) return (f.imageHigh << 8) | (fileNumber & 0xFF);
    }
  }
  DebugOutputText("I can not convert %x from generic to texture filenumber\n", fileNumber);
  return fileNumber & 0xFF;
}
