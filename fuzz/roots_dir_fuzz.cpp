// ROOTS.DIR: the input is the roots file of a small tree whose folders stay the same; the
// file manager starts on it and then names, probes and loads the first files of every
// directory, including through the converter that only rewrites the text into names.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dir_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetFileManager();
  fuzz::WriteStandardFolders();
  fuzz::WriteTemp("ROOTS.DIR", data, size);
  File_Man.setup();
  fuzz::ProbeNames(0, 20);
  fuzz::ProbeNames(250, 255);

  std::vector<UByte> text(data, data + size);
  RootsNameConverter(text);

  File_Man.ResetForTests();
  fuzz::ReportIfVerbose();
  return 0;
}
