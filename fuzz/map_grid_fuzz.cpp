// Map grid files: the image is validated and, when taken, read cell by cell (a sample of rows
// and columns, the map's edges and points outside it), written back in both forms and read
// again to the same cells; the byte kind also through its own loader and from a file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "world/map_grid.h"

namespace {

const int kProbes[] = {-1,  0,   1,   7,   8,   63,  64,  65,  100,
                       319, 320, 511, 575, 576, 638, 639, 640, 100000};

bool SameCells(const Grid_Base& a, const Grid_Base& b) {
  for (int row : kProbes) {
    for (int column : kProbes) {
      if (a.Get(row, column) != b.Get(row, column)) return false;
    }
  }
  for (int i = 0; i < GRID_CELLS; i += 13) {
    if (a.Get(i, (i * 7) % GRID_CELLS) != b.Get(i, (i * 7) % GRID_CELLS)) return false;
  }
  return true;
}

void Probe(const Grid_Base& grid) {
  for (int position = -1; position <= grid.TilesPerSide() * grid.TilesPerSide(); ++position) {
    grid.TileNumber(position);
  }
  Grid_Base::GetAtWorld(grid, 0, 0);
  Grid_Base::GetAtWorld(grid, -1, 0x7FFFFFFF);
  Grid_Base::GetAtWorld(grid, 0x4000000, 0x4000000);
  if (const auto* fine = dynamic_cast<const Grid_Long*>(&grid)) {
    for (int row : kProbes) {
      for (int column : kProbes) fine->GetByteFine(row * 2, column * 2 + 1);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetCommonState();
  const std::span<const UByte> bytes(data, size);
  std::unique_ptr<Grid_Base> grid = Grid_Base::FromBytes(bytes, "fuzz grid");
  if (grid) {
    Probe(*grid);
    const std::vector<UByte> image = grid->Image();
    const std::vector<UByte> compressed = grid->CompressedImage();
    std::unique_ptr<Grid_Base> again = Grid_Base::FromBytes(image, "image");
    std::unique_ptr<Grid_Base> packed = Grid_Base::FromBytes(compressed, "compressed");
    // What the program writes it must read back, with the same cells.
    if (!again || !packed || !SameCells(*grid, *again) || !SameCells(*grid, *packed)) {
      __builtin_trap();
    }
  }

  // Made once: a byte grid is 640 x 640 cells to clear, and a load that fails leaves a grid
  // as it was, while one that succeeds replaces all of it.
  static Grid_Byte byteGrid;
  static Grid_Byte fromFile;
  const bool loaded = byteGrid.LoadBytes(bytes);
  if (loaded) Probe(byteGrid);

  const std::string path = fuzz::WriteTemp("grid.bin", data, size);
  if (fromFile.Load(path) != loaded) __builtin_trap();
  if (loaded && !SameCells(byteGrid, fromFile)) __builtin_trap();
  fuzz::ReportIfVerbose();
  return 0;
}
