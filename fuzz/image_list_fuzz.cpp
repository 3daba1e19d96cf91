// Image folder lists: the input is the dir.dir of an image folder (text or 16-byte slots). The
// parser runs on it alone, then the file manager names images of that folder from the same list
// written as a file, and every name it gives must be the parser's.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/texture_open.h"
#include "dir_tree.h"
#include "platform/os/install_root.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  std::vector<std::string> names;
  const bool valid = ParseImageDirList(bytes, size, names);
  if (valid && names.size() > kImageListNamesMax) __builtin_trap();
  const bool slots = size > 12 && data[12] == 0;
  if (valid && slots) {
    for (const std::string& name : names) {
      if (name.size() > 16 || name.find('\0') != std::string::npos) __builtin_trap();
    }
  }

  fuzz::ResetFileManager();
  fuzz::InstallRootInTree();
  fuzz::WriteTemp("cockpits/dir.dir", data, size);
  const std::string folder = platform::os::InstallRoot() + "cockpits\\";
  for (int index : {0, 1, 2, 7, 255}) {
    const std::string path = File_Man.dirname(0x0100 | index);
    const bool listed = valid && static_cast<size_t>(index) < names.size();
    const std::string expected =
        listed ? folder + names[static_cast<size_t>(index)]
               : (valid ? std::string("error: NotListed") : std::string("error: Invalid dir.dir"));
    if (path != expected) __builtin_trap();
  }
  File_Man.ResetForTests();
  fuzz::RemoveErrorLogs();
  fuzz::ReportIfVerbose();
  return 0;
}
