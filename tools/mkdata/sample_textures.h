#pragma once
// The sample tree's textures: the landscape directory with the texture directory list (file
// 0x8C05), the eight texture folders with their lists, and a few small textures in every form
// the image maps read.
//
//   <folder>/landscape/DIR.DIR        slots 0x8C00 to 0x8C05 (1 to 4 are the landscape's, not
//                                     written here)
//   <folder>/landscape/IMAGEDIR.BIN   0x8C05, the four texture directories (base, 16-bit base,
//                                     slots)
//   <folder>/<texture folder>/DIR.DIR the folder's slots; a 16-bit folder has as many slots as its
//                                     normal twin, empty where it holds no file
//   <folder>/<texture folder>/...     the textures (SampleTextures below)
//
// Each texture's picture comes from SamplePicture, which the writer and the tests share: the
// tests decode the written files and compare them with it.

#include <cstdint>
#include <string>
#include <vector>

#include "core/file_num.h"
#include "core/types.h"

namespace mkdata {

constexpr UByte kLandscapeDir = 0x8C;
constexpr FileNum FIL_IMAGE_DIRECTORIES = 0x8C05;
constexpr const char* kImageDirectoriesName = "IMAGEDIR.BIN";

// The eight texture folders.
constexpr UByte kImageMapDir = 0x97;
constexpr UByte kMaskMapDir = 0x98;
constexpr UByte kCockpitDir = 0x99;
constexpr UByte kImageMap16Dir = 0x9A;
constexpr UByte kMaskMap16Dir = 0x9B;
constexpr UByte kCockpitMaskDir = 0x9C;
constexpr UByte kCockpit16Dir = 0x9D;
constexpr UByte kCockpitMask16Dir = 0x9E;

struct TextureFolder {
  UByte dir;
  const char* name;  // the folder under the data root
  UByte twin;        // the 16-bit folder of a normal one, the normal folder of a 16-bit one
  bool sixteenBit;
};
// In directory order, 0x97 to 0x9E.
const std::vector<TextureFolder>& TextureFolders();

// How a texture is stored.
enum class TextureForm {
  kPcx,          // 8-bit PCX with its 256-colour palette
  kPcxWithMask,  // the same, with "<name>_trans.pcx" beside it as its transparency
  kChunk,        // chunk file (.x8) with its own CMAP palette
  kChunkAlfa,    // chunk file with its own palette and an ALFA mask
  kSgi,          // SGI image (one 8-bit channel) under a .x8 name
  kDdsDxt1,      // DDS, DXT1
  kDdsArgb,      // DDS, A8R8G8B8 (with alpha)
  kDdsR5G6B5,    // DDS, R5G6B5
};

struct SampleTexture {
  FileNum file;
  const char* name;  // base name, no extension
  TextureForm form;
  UWord width;
  UWord height;
};
// Every texture of the tree, by file number.
const std::vector<SampleTexture>& SampleTextures();

// The file name a texture has in its folder's list ("PARA.pcx"), and of its mask file.
std::string TextureFileName(const SampleTexture& texture);
std::string TextureMaskFileName(const SampleTexture& texture);
// The folder of a file number's directory; null for a directory that is no texture folder.
const TextureFolder* TextureFolderOf(UByte dir);

// What a texture holds. Indexed forms (PCX, chunk, SGI): one palette index a texel, rows top
// first (the SGI image's rows as the file stores them); the palette as 768 bytes RGB (none for
// SGI, which uses the shared palette); the mask one byte a texel, or empty. DDS forms: one
// 0xAARRGGBB colour a texel, rows top first, each colour exact in the file's format.
struct TexturePicture {
  UWord width = 0;
  UWord height = 0;
  std::vector<UByte> texels;
  std::vector<UByte> palette;
  std::vector<UByte> mask;
  std::vector<uint32_t> argb;
};
TexturePicture SamplePicture(const SampleTexture& texture);

// The names of a texture folder's list, index 0 ("DIR.DIR") included.
std::vector<std::string> TextureFolderList(UByte dir);
// The landscape directory's list: DIR.DIR, the landscape's four files, the directory list.
std::vector<std::string> LandscapeDirList();

// A written file: its path relative to the tree, its number (FIL_NULL for a mask) and bytes.
struct TextureFile {
  std::string path;
  FileNum file = FIL_NULL;
  bool mask = false;
  std::vector<UByte> bytes;
};
// Every texture file and mask file, in file-number order; false (and the reason) when a writer
// refused a picture.
bool SampleTextureFiles(std::vector<TextureFile>& out, std::string& error);
// File 0x8C05: image maps (0x97, 0x9A), cockpit maps (0x99, 0x9D), mask maps (0x98, 0x9B),
// cockpit masks (0x9C, 0x9E), each with its folder's slot count.
std::vector<UByte> SampleImageDirectories();

}  // namespace mkdata
