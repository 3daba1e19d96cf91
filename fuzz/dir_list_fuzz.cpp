// DIR.DIR: the input is the list of one directory (text or binary slots) in a fixed tree;
// the converter runs on it alone, then the file manager names, probes and counts the files of
// that directory and loads the ones that exist.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dir_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<UByte> bytes(data, data + size);
  DirListConverter(bytes);
  // Converted lists are whole 16-byte slots, at most 256 of them.
  const bool alreadySlots = size > 12 && data[12] == 0;
  if (!alreadySlots && (bytes.size() % 16 != 0 || bytes.size() > 256 * 16)) __builtin_trap();

  fuzz::ResetFileManager();
  static const bool treeWritten = [] {
    fuzz::WriteStandardFolders();
    fuzz::WriteText("ROOTS.DIR", "5 maps\r\n6 5 tiles\n7 7 .\n9 \"Data Files\"\n");
    fuzz::WriteText("Maps/Tiles/x.txt", "x");
    return true;
  }();
  (void)treeWritten;
  fuzz::WriteTemp("Maps/Tiles/DIR.DIR", data, size);
  File_Man.setup();
  fuzz::ProbeNames(6, 6);
  std::string path;
  for (int index = 0; index < 256; index += 17) {
    File_Man.namenumberedfile(static_cast<FileNum>(0x0600 | index), path);
  }
  File_Man.ResetForTests();
  fuzz::ReportIfVerbose();
  return 0;
}
