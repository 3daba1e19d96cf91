#pragma once
// The sample data tree: a small tree in the program's own formats, written with the writers
// that live beside the readers in src/, so that the program runs end to end without original
// data.
//
//   <folder>/ROOTS.DIR                directories 0x8A "bfields" and 0x8F "mapgrids" under the
//                                     current directory
//   <folder>/DIR.DIR                  DIR.DIR, ROOTS.DIR
//   <folder>/bfields/DIR.DIR          the battlefield slots 0x8A00 to 0x8A49
//   <folder>/bfields/quick.dat        0x8A01, the quick missions
//   <folder>/bfields/BF8Axx.BF        0x8Axx, the battlefields (sample_missions.h)
//   <folder>/mapgrids/DIR.DIR         the grid slots 0x8F00 to 0x8F0B
//   <folder>/mapgrids/AREA.GRD        0x8F04, target areas (byte grid)
//   <folder>/mapgrids/HEIGHT.GRD      0x8F0B, a height per landscape cell (word grid)
//   <folder>/landscape/AREAROWS.DAT   0x8C01-0x8C04, the landscape's tile files by rows and by
//   ... AREACOLS.DAT, TILES3.DAT,     columns and their directories (sample_landscape.h)
//       TILES4.DAT
//   <folder>/tlx.txt                  every setting at its default
//   <folder>/models/model.idx, *.acd  the built-in vehicle types (and their .acm models)
//   <folder>/models/qavet_doc.txt     the plane-type flag documentation
//   <folder>/TextureMap/Dummy.dds     stands in for a texture that cannot be opened
//   <folder>/landmap2/blank.dds       the blank ground texture
//   <folder>/landscape/...            the texture directory list (0x8C05), and the eight
//   <folder>/imagemap/ ... cockpm16/  texture folders 0x97-0x9E with their lists and textures
//                                     (sample_textures.h)
//   <folder>/landmap/ landmap2/       the ground textures, directories 0x96 and 0xA0, and
//   <folder>/landscap/landscape.ini   the sea strips' settings (sample_land_textures.h)
//   <folder>/ObjectAdds/airfield.txt  huts beside Northfold (sample_object_adds.h)
//   <folder>/Weather/...              Weather.cfg, Campaign.ini and the sky's textures
//                                     (sample_weather.h)
//   <folder>/KEYBOARD/default.txt     the default key bindings and the binary key map made
//   ... keyb3d.bin                    from them (sample_keys.h)
//   <folder>/manifest.txt             what was written, one file a line (below)
//
// The manifest lists every other file in the order written, one line each: its kind, its file
// number as four hex digits ("-" for a file not named by number) and its path relative to the
// folder, with '/' between folders:
//
//   battlefield 8A05 bfields/BF8A05.BF

#include <string>
#include <vector>

#include "core/file_num.h"

namespace mkdata {

// Directory number of the map grids and the numbered files the tree holds.
constexpr UByte kGridDir = 0x8F;
constexpr FileNum FIL_SAMPLE_AREA_GRID = 0x8F04;
constexpr FileNum FIL_SAMPLE_HEIGHT_GRID = 0x8F0B;

// The grids' sample contents: every cell of the area grid is 1 (no target area) except one
// block of low-level area 2; the height grid holds each landscape cell's highest altitude
// (sample_landscape.h).
constexpr int kAreaBlockRow = 200, kAreaBlockColumn = 300, kAreaBlockSize = 16;
constexpr ULong kAreaOutside = 1, kAreaInside = 2;
// The radar chain over the sample raid's route, from its airfield to the works, and over the
// campaign's fields and the Channel (x 200 to 400 km, z 217 to 404 km): the cells of station
// 13433 (value 0x80: the station's number 8 above 13425, floor 4000 ft).
constexpr int kRadarBlockRow = 217, kRadarBlockColumn = 230;
constexpr int kRadarBlockRows = 154, kRadarBlockColumns = 143;
constexpr ULong kRadarCell = 0x80;
constexpr UWord kRadarStation = 13433;

// Names the install root must hold: the dummy texture and the blank ground texture.
constexpr const char* kDummyTexture = "TextureMap\\Dummy.dds";
constexpr const char* kBlankTexture = "landmap2\\blank.dds";
// The picture shown while the 3D world loads (64 x 48, 24 bits).
constexpr const char* kLoadingPicture = "artwork/DIAL1024/loading.bmp";
// Its folder, name and file number (the loader screen's background picture).
constexpr const char* kLoadingPictureFolder = "artwork/DIAL1024";
constexpr const char* kLoadingPictureName = "loading.bmp";
constexpr FileNum FIL_LOADING_PICTURE = 0x6D1D;
constexpr UWord kLoadingPictureWidth = 64;
constexpr UWord kLoadingPictureHeight = 48;

// Kinds of file in the manifest.
constexpr const char* kKindRoots = "roots";
constexpr const char* kKindDirList = "dirlist";
constexpr const char* kKindGrid = "grid";
constexpr const char* kKindSettings = "settings";
constexpr const char* kKindTypeIndex = "typeindex";
constexpr const char* kKindType = "type";
constexpr const char* kKindFlightModel = "flightmodel";
constexpr const char* kKindCurves = "curves";
constexpr const char* kKindDoc = "doc";
constexpr const char* kKindTexture = "texture";
constexpr const char* kKindSkin = "skin";
// A ground texture of directories 0x96 and 0xA0 (sample_land_textures.h): by number, but no
// image map.
constexpr const char* kKindLandTexture = "landtexture";
// A PCX texture's "<name>_trans.pcx" transparency, found by name beside its texture.
constexpr const char* kKindTextureMask = "texturemask";
// The texture directory list, file 0x8C05.
constexpr const char* kKindImageDirectories = "imagedirs";
constexpr const char* kKindPicture = "picture";
constexpr const char* kKindQuickMissions = "quickmissions";
constexpr const char* kKindBattlefield = "battlefield";
constexpr const char* kKindPackages = "packages";
constexpr const char* kKindCampaignTables = "campaigntables";
constexpr const char* kKindCampaignTemplate = "campaigntemplate";
constexpr const char* kKindManifest = "manifest";
constexpr const char* kKindShape = "shape";
constexpr const char* kKindObjectAdds = "objectadds";
// An effect file or a texture it names (sample_effects.h).
constexpr const char* kKindEffect = "effect";
// The weather's text files (sample_weather.h).
constexpr const char* kKindWeather = "weather";
constexpr const char* kKindSound = "sound";
constexpr const char* kKindMusic = "music";
// The landscape tile files and their directories, files 0x8C01 to 0x8C04.
constexpr const char* kKindTiles = "tiles";
constexpr const char* kManifestName = "manifest.txt";

struct TreeFile {
  std::string kind;
  FileNum file = FIL_NULL;  // FIL_NULL: not named by number
  std::string path;         // relative to the folder
  bool operator==(const TreeFile&) const = default;
};

struct TreeResult {
  bool ok = false;
  std::string error;              // why nothing more was written
  std::vector<TreeFile> written;  // in the order written, the manifest last
};

// The manifest's text for the files given (the manifest itself is not listed).
std::string ManifestText(const std::vector<TreeFile>& files);
// The files a manifest lists; false at the first line that is not a manifest line.
bool ParseManifest(const std::string& text, std::vector<TreeFile>& out);

// Writes the tree into folder (created when missing). Writing it again gives the same bytes.
// Refuses, before writing anything, a folder that is empty or names a file, and refuses any
// file that would land outside the folder (through a link). The vehicle manager, the settings
// and the grid table are left empty and at their defaults.
TreeResult WriteSampleTree(const std::string& folder);

}  // namespace mkdata
