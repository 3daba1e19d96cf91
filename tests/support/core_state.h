#pragma once
// Shared by the tests and the fuzz targets: a memory figure that never depends on the test
// host, reading a whole file, and putting the core singletons back to their start-up state.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/debug_phrases.h"
#include "core/error_reporter.h"
#include "core/file_man.h"
#include "core/file_man_hooks.h"
#include "core/preload.h"
#include "core/settings_file.h"
#include "platform/os/install_root.h"
#include "platform/os/memory.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"

namespace testsupport {

// A machine with 1 GB and most of it free.
inline platform::os::MemoryStatus PlentyOfMemory() {
  platform::os::MemoryStatus s;
  s.totalPhysical = 1ull << 30;
  s.availablePhysical = 900ull << 20;
  s.totalPageFile = 2ull << 30;
  s.availablePageFile = 1800ull << 20;
  return s;
}

// The whole file, or an empty text when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The file manager, settings file, debug phrases, preload list, error reporter, message boxes
// and both roots as at start-up.
inline void ResetCoreState() {
  File_Man.ResetForTests();
  file_man_hooks::ResetForTests();
  ResetSettingsFileState();
  SetSettingsFolder("");
  ResetDebugPhrases();
  ResetPreload();
  _Error.Reset();
  platform::ui::message_box::ResetForTests();
  platform::os::SetDataRoot("");
  platform::os::SetInstallRoot("");
  platform::os::ForgetFolderCache();
}

}  // namespace testsupport
