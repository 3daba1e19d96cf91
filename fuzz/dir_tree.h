#pragma once
// A tiny data tree in the fuzz targets' temporary folder for the file manager's naming: the
// file manager and its companions back at their start-up state, roots at the folder.
//
// The tree is written once per process; each input writes only its own file anew, under the
// same name, so the names the path layer keeps for each folder stay true. Fatal errors (a
// damaged tree gives dozens per input) are still collected, but their logs would be a file
// write each: the installation root is one in which no file can be made ("/dev/null/"), so
// they fail at once; the settings folder too, where debug phrases would be logged (nothing is
// then written into the tree).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/dir_table.h"
#include "core/error_reporter.h"
#include "core/file_man.h"
#include "core/file_man_hooks.h"
#include "core/preload.h"
#include "core/tlx_values.h"
#include "fuzz_support.h"
#include "platform/os/memory.h"
#include "support/plenty_of_memory.h"

namespace fuzz {

inline void ResetFileManager() {
  ResetCommonState(FolderListings::kKeep);
  platform::os::SetInstallRoot("/dev/null/");
  SetSettingsFolder("/dev/null/");
  TLX_Values = TLXValues{};
  TLX_Values.AutomaticPreload = false;
  File_Man.ResetForTests();
  file_man_hooks::ResetForTests();
  File_Man.SetMemoryQuery(testsupport::PlentyOfMemory);
  preload::ResetForTests();
}

// For a target whose files live under the installation root (image folders): the root at the
// temporary folder. The error logs then land in the tree; RemoveErrorLogs takes them away
// after each input, so that they do not grow from input to input.
inline void InstallRootInTree() {
  platform::os::SetInstallRoot(TempDir());
}

inline void RemoveErrorLogs() {
  std::remove(ErrorLogPath().c_str());
  std::remove(ErrorFilePath().c_str());
}

inline void WriteText(const std::string& rel, const std::string& text) {
  WriteTemp(rel, text.data(), text.size());
}

// The first companion roots file as the tree holds it: a base of its own and a directory in it.
inline constexpr std::string_view kFirstCompanion = "16 \"second base\"\n17 16 sub\n";

inline void WriteCompanionRoots(std::string_view text) {
  WriteTemp("roots2/roots3.dir", text.data(), text.size());
}

// The folders the roots in the corpus name: base 5 "maps" with subdirectory 6 "tiles", base 9
// "Data Files" whose list is binary, and base 15 "roots2", which holds the companion roots
// files the file manager reads after ROOTS.DIR (0x0F02, which a target may rewrite, and
// 0x0F04). Written once.
inline void WriteStandardFolders() {
  static bool written = false;
  if (written) return;
  written = true;
  WriteText("DIR.DIR", "DIR.DIR ROOTS.DIR\n");
  WriteText("Maps/dir.dir", "DIR.DIR\nM1.TXT\n");
  WriteText("Maps/m1.txt", "in maps");
  WriteText("Maps/Tiles/DIR.DIR", "DIR.DIR ROOTS.DIR A.BIN B.BIN\n");
  WriteText("Maps/Tiles/A.bin", "tile a");
  const std::vector<UByte> list = MakeBinaryDirList({"DIR.DIR", "ROOTS.DIR", "C.TXT"});
  WriteTemp("Data Files/DIR.DIR", list.data(), list.size());
  WriteText("Data Files/c.txt", "c");
  WriteText("roots2/DIR.DIR", "DIR.DIR ROOTS.DIR ROOTS3.DIR R.TXT ROOTS4.DIR\n");
  WriteText("roots2/r.txt", "r");
  WriteCompanionRoots(kFirstCompanion);
  // Directories named only here, under a base of ROOTS.DIR and under one of the first
  // companion.
  WriteText("roots2/roots4.dir", "18 5 \"maps child\"\n19 17 deepest\n");
  WriteText("second base/DIR.DIR", "DIR.DIR ROOTS.DIR S.TXT\n");
  WriteText("second base/s.txt", "s");
  WriteText("second base/sub/DIR.DIR", "DIR.DIR\n");
  WriteText("second base/sub/deepest/DIR.DIR", "DIR.DIR ROOTS.DIR D.TXT\n");
  WriteText("second base/sub/deepest/d.txt", "d");
  WriteText("Maps/maps child/DIR.DIR", "DIR.DIR ROOTS.DIR C.TXT\n");
  WriteText("Maps/maps child/c.txt", "c");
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
