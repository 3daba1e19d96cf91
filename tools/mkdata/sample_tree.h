#pragma once
// The sample data tree: a small tree in the program's own formats, written with the writers
// that live beside the readers in src/, so that the program runs end to end without original
// data.
//
//   <folder>/ROOTS.DIR                directory 0x8F "mapgrids" under the current directory
//   <folder>/DIR.DIR                  DIR.DIR, ROOTS.DIR
//   <folder>/mapgrids/DIR.DIR         the grid slots 0x8F00 to 0x8F0B
//   <folder>/mapgrids/AREA.GRD        0x8F04, target areas (byte grid)
//   <folder>/mapgrids/HEIGHT.GRD      0x8F0B, a height per landscape cell (word grid)
//   <folder>/tlx.txt                  every setting at its default
//   <folder>/models/model.idx, *.acd  the built-in vehicle types (and their .acm models)
//   <folder>/models/qavet_doc.txt     the plane-type flag documentation
//   <folder>/TextureMap/Dummy.dds     stands in for a texture that cannot be opened
//   <folder>/landmap2/blank.dds       the blank ground texture

#include <string>
#include <vector>

#include "core/file_num.h"

namespace mkdata {

// Directory number of the map grids and the numbered files the tree holds.
constexpr UByte kGridDir = 0x8F;
constexpr FileNum FIL_SAMPLE_AREA_GRID = 0x8F04;
constexpr FileNum FIL_SAMPLE_HEIGHT_GRID = 0x8F0B;

// The grids' sample contents: every cell of the area grid is 1 (no target area) except one
// block of low-level area 2; the height grid is one hill.
constexpr int kAreaBlockRow = 200, kAreaBlockColumn = 300, kAreaBlockSize = 16;
constexpr ULong kAreaOutside = 1, kAreaInside = 2;
constexpr int kHillRow = 400, kHillColumn = 320, kHillRadius = 40;
constexpr UWord kHillTop = 2400;
UWord SampleHeight(int row, int column);

// Names the install root must hold: the dummy texture and the blank ground texture.
constexpr const char* kDummyTexture = "TextureMap\\Dummy.dds";
constexpr const char* kBlankTexture = "landmap2\\blank.dds";

struct TreeResult {
  bool ok = false;
  std::string error;                 // why nothing more was written
  std::vector<std::string> written;  // paths written, relative to the folder
};

// Writes the tree into folder (created when missing). Writing it again gives the same bytes.
// Refuses, before writing anything, a folder that is empty or names a file, and refuses any
// file that would land outside the folder (through a link). The vehicle manager, the settings
// and the grid table are left empty and at their defaults.
TreeResult WriteSampleTree(const std::string& folder);

}  // namespace mkdata
