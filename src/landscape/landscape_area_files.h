#pragma once
// The landscape's use of the file manager's area files: the two tile files are set up when a
// landscape is created and closed when it is released.

#include "core/types.h"

// Sets up the row and column tile files (0x8C01, 0x8C02).
void OpenLandscapeAreaFiles();
void CloseLandscapeAreaFiles();
// Copies `size` bytes at `offset` of a tile file into out; false when they could not be read.
bool ReadLandscapeTileData(int file, ULong offset, ULong size, UByte* out);
