#pragma once
// The sample tree's ground textures: what the tile textures are composed of and what the ground
// pass draws with.
//
//   <folder>/landmap/DIR.DIR          directory 0x96, the landscape textures 38400 on
//   <folder>/landmap/LT38438.dds      the colour ramp (256 x 8: eight rows of 256 colours)
//   <folder>/landmap/LT38445.dds ...  tree rings 38445-38448, ground types 38452-38457 and the
//                                     composite sets' parts up to 38497
//   <folder>/landmap2/DIR.DIR         directory 0xA0, the surface textures
//   <folder>/landmap2/SURF00.dds ...  surface type t as file 0xA006 + t, one plain colour each
//   <folder>/landscap/landscape.ini   the sea strips' parameters
//   image maps 28 (forest rim), 164 (wall), 523 (ground markers), 616 (line wall) and 0x8095
//   (the strip bands), written with the other image-map textures (sample_textures.h)
//
// Every picture is A8R8G8B8, so that a test can compare the decoded file with it exactly.
// No far-tile file is written: the program reads nothing without one.

#include <cstdint>
#include <string>
#include <vector>

#include "core/file_num.h"
#include "core/types.h"
#include "sample_textures.h"

namespace mkdata {

constexpr UByte kLandMapDir = 0x96;
constexpr UByte kLandMap2Dir = 0xA0;
constexpr const char* kLandMapFolder = "landmap";
constexpr const char* kLandMap2Folder = "landmap2";

constexpr FileNum FIL_SURFACE_TEXTURE_0 = 0xA006;
constexpr int kSurfaceTextureCount = 32;
constexpr FileNum FIL_COLOUR_RAMP = 38438;
constexpr FileNum FIL_TREE_RING_FIRST = 38445;
constexpr FileNum FIL_LAND_TEXTURE_LAST = 38497;
constexpr const char* kLandscapeIni = "landscap/landscape.ini";

// The image maps of the ground pass, by image number.
constexpr UWord kWallImage = 164;
constexpr UWord kMarkerImage = 523;
constexpr UWord kLineWallImage = 616;
constexpr UWord kStripImage = 0x8095;

// The plain colour of surface type t (0xAARRGGBB): fields green, forest dark green, downs
// chalk, sea blue, towns grey, beach sand.
uint32_t SurfaceColour(int type);

struct LandTexture {
  FileNum file;
  std::string name;  // without extension
  UWord width;
  UWord height;
};
// The surface textures and the landscape textures, by file number.
std::vector<LandTexture> SampleLandTextures();
// The texture's pixels, rows top first.
std::vector<uint32_t> LandTexturePicture(const LandTexture& texture);

// The image-map textures of the ground pass (their entries in SampleTextures) and their
// pictures; an empty picture for any other texture.
const std::vector<SampleTexture>& LandImageTextures();
TexturePicture LandImagePicture(const SampleTexture& texture);

// The two folders' ROOTS.DIR lines and lists.
std::string LandTextureRootsLines();
std::vector<std::string> LandTextureDirList(UByte dir);

// "landscap\landscape.ini": the beach and coast strips.
std::string LandscapeIniText();

// Every ground texture file, in file-number order; false (and the reason) when a writer
// refused a picture.
bool SampleLandTextureFiles(std::vector<TextureFile>& out, std::string& error);

}  // namespace mkdata
