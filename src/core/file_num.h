#pragma once
// File numbers: every data file is named by a 16-bit number whose high byte selects a
// directory (as defined by ROOTS.DIR) and whose low byte selects a slot of that directory's
// DIR.DIR list.

#include "core/types.h"

using FileNum = UWord;

// No file.
constexpr FileNum FIL_NULL = 0xFFFF;

// Size argument of a block load meaning "the whole file".
constexpr ULong kWholeFile = 0x7FFFFFFF;

namespace filenum {

// Slot of a directory that names the file opened by name (FileMan::fakefile).
constexpr UByte kFakeFileIndex = 0x32;
// Directory whose files are the 2D gauge textures registered by the overlay.
constexpr UByte kGaugeDir = 0xE0;
// Directory of scratch memory blocks that have no file.
constexpr UByte kScratchDir = 0xFF;
// Directory that holds the companion roots files.
constexpr UByte kRootsDir = 0x0F;

constexpr UByte DirOf(FileNum n) {
  return static_cast<UByte>(n >> 8);
}
constexpr UByte IndexOf(FileNum n) {
  return static_cast<UByte>(n & 0xFF);
}
constexpr FileNum Make(UByte dir, UByte index) {
  return static_cast<FileNum>((dir << 8) | index);
}

}  // namespace filenum

// The file numbers the file manager itself knows.
constexpr FileNum FIL_ROOTS_DIR = 0x0001;
constexpr FileNum FIL_GROUNDMAP_1 = 0x961A;
constexpr FileNum FIL_GROUNDMAP_2 = 0xA01A;
constexpr FileNum FIL_GROUNDMAP_3 = 0x961B;
constexpr FileNum FIL_GROUNDMAP_4 = 0xA01B;
constexpr FileNum FIL_AREA_ROWS = 0x8C01;
constexpr FileNum FIL_AREA_COLUMNS = 0x8C02;

constexpr bool IsGroundMapFile(FileNum n) {
  return n == FIL_GROUNDMAP_1 || n == FIL_GROUNDMAP_2 || n == FIL_GROUNDMAP_3 ||
         n == FIL_GROUNDMAP_4;
}
