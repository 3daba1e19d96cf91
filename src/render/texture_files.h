#pragma once
// Texture files into image maps: a file block of the texture folders (a chunk file, an SGI
// image, or a PCX file with its optional "<name>_trans.pcx" mask), or a DDS file read from disk
// by name, decoded into an ImageMap; and the numbering between image numbers and the texture
// folders' file numbers.
//
// A file that cannot be decoded leaves the map with width 0 and no texels, mask or palette,
// never half filled; the map then owns nothing. What it loads it owns (its *Store members).

#include <cstddef>
#include <string>

#include "core/file_num.h"
#include "core/types.h"
#include "render/lib3d_records.h"

class fileblock;

// Decodes the file's bytes into the map, telling the format by its first bytes: "FORM" with a
// "BMHD" chunk, the SGI magic, 'D' for a DDS file (read from disk as ddsName + ".dds", the
// dummy texture standing in for a missing one), else PCX (with pcxName + "_trans.pcx" as its
// mask when that exists). The map's sizeCode must be set before. A map left with width 0 is
// reported in a message box naming the file, the file number and the size. True when the map
// has texels.
bool LoadImageFile(ImageMap& map, const UByte* bytes, size_t size, const std::string& ddsName,
                   const std::string& pcxName, FileNum fileNumber = FIL_NULL);
bool LoadImageFile(ImageMap& map, const fileblock& block, const std::string& ddsName,
                   const std::string& pcxName);

// Frees the map's texels, mask and palette, nulls them and clears flag bits 0-4.
void ReleaseImageData(ImageMap& map);

// The dummy texture that stands in for a missing DDS file, under the data root (without
// extension).
inline constexpr char kDummyTextureName[] = "TextureMap\\Dummy";

// Image number <-> file number of the four texture folders and their 16-bit twins; the low
// byte is kept. A number outside them is reported and gives its low byte alone.
int TextureToGenericFileNum(int imageNumber);
int GenericToTextureFileNum(int fileNumber);
