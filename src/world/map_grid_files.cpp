#include "world/map_grid_files.h"

#include "core/file_block.h"
#include "core/file_man.h"
#include "world/map_grid.h"

std::optional<std::vector<UByte>> ReadGridFile(FileNum n) {
  // A grid the data tree lacks leaves its slot empty; it is not a missing file to ask about.
  if (!File_Man.existnumberedfile(n)) return std::nullopt;
  fileblock block(n);
  if (!block.loaded()) return std::nullopt;
  const UByte* bytes = static_cast<const UByte*>(block.getdata());
  return std::vector<UByte>(bytes, bytes + block.getsize());
}

void LoadGridsFromFiles() {
  LoadGrids(ReadGridFile);
}
