// ROOTS.DIR: the input is the roots file of a small tree whose folders stay the same; the
// file manager starts on it and then names, probes and loads the first files of every
// directory, including through the converter that only rewrites the text into names. A root
// that defines directory 15 as "roots2" brings in the companion roots files there. What
// follows a line "%companion" is not part of ROOTS.DIR but the first companion's text (else
// the tree's own is used).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "dir_tree.h"

namespace {

constexpr std::string_view kCompanionMark = "\n%companion\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetFileManager();
  fuzz::WriteStandardFolders();
  std::string_view roots(reinterpret_cast<const char*>(data), size);
  std::string_view companion = fuzz::kFirstCompanion;
  if (const size_t mark = roots.find(kCompanionMark); mark != std::string_view::npos) {
    companion = roots.substr(mark + kCompanionMark.size());
    roots = roots.substr(0, mark);
  }
  fuzz::WriteTemp("ROOTS.DIR", roots.data(), roots.size());
  fuzz::WriteCompanionRoots(companion);
  File_Man.setup();
  fuzz::ProbeNames(0, 20);
  fuzz::ProbeNames(250, 255);

  std::vector<UByte> text(roots.begin(), roots.end());
  RootsNameConverter(text);

  File_Man.ResetForTests();
  fuzz::ReportIfVerbose();
  return 0;
}
