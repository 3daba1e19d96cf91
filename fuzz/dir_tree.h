#pragma once
// A tiny data tree in the fuzz targets' temporary folder for the file manager's naming: the
// file manager and its companions back at their start-up state, roots at the folder.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/dir_table.h"
#include "core/file_man.h"
#include "core/preload.h"
#include "core/tlx_values.h"
#include "fuzz_support.h"
#include "platform/os/memory.h"
#include "support/core_state.h"

namespace fuzz {

inline void ResetFileManager() {
  ClearTemp();
  ResetCommonState();
  TLX_Values = TLXValues{};
  TLX_Values.AutomaticPreload = false;
  File_Man.ResetForTests();
  File_Man.Hooks() = FileManHooks();
  File_Man.SetMemoryQuery(testsupport::PlentyOfMemory);
  ResetPreload();
}

inline void WriteText(const std::string& rel, const std::string& text) {
  WriteTemp(rel, text.data(), text.size());
}

// The folders the roots in the corpus name: base 5 "maps" with subdirectory 6 "tiles", and
// base 9 "Data Files" whose list is binary.
inline void WriteStandardFolders() {
  WriteText("DIR.DIR", "DIR.DIR ROOTS.DIR\n");
  WriteText("Maps/dir.dir", "DIR.DIR\nM1.TXT\n");
  WriteText("Maps/m1.txt", "in maps");
  WriteText("Maps/Tiles/DIR.DIR", "DIR.DIR ROOTS.DIR A.BIN B.BIN\n");
  WriteText("Maps/Tiles/A.bin", "tile a");
  const std::vector<UByte> list = MakeBinaryDirList({"DIR.DIR", "ROOTS.DIR", "C.TXT"});
  WriteTemp("Data Files/DIR.DIR", list.data(), list.size());
  WriteText("Data Files/c.txt", "c");
}

// Asks for the names, existence and list sizes of the first files of every directory.
inline void ProbeNames(int firstDir, int lastDir) {
  std::string path;
  for (int dir = firstDir; dir <= lastDir; ++dir) {
    for (int index = 0; index < 4; ++index) {
      const FileNum n = static_cast<FileNum>((dir << 8) | index);
      if (File_Man.existnumberedfile(n)) {
        File_Man.namenumberedfile(n, path);
        fileblock block(n);
      }
    }
    File_Man.filesindir(static_cast<FileNum>(dir << 8));
  }
}

}  // namespace fuzz
