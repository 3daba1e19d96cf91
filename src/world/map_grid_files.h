#pragma once
// Loading the map grids by file number through the file manager.

#include <optional>
#include <vector>

#include "core/file_num.h"
#include "core/types.h"

// The whole of grid file n, or nothing when the data tree has no such file.
std::optional<std::vector<UByte>> ReadGridFile(FileNum n);
// LoadGrids with the files of the data tree; the 3D master runs it at the end of its set-up.
void LoadGridsFromFiles();
