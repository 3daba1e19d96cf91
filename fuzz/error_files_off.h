#pragma once
// For targets whose readers report many fatal errors per input: every fatal error appends to the
// error files in the installation root ("kav_err.txt", "tmp_err.txt"), an open, a write and a
// close each, which costs far more than the reading. Pointing the installation root at a folder
// that does not exist leaves the files unwritten; the collected text, which the targets and
// ZV_FUZZ_VERBOSE read, is kept as before. Call after fuzz::ResetCommonState.

#include <string>

#include "fuzz_support.h"
#include "platform/os/install_root.h"

namespace fuzz {

inline void ErrorFilesOff() {
  static const std::string nowhere = TempDir() + "no-error-files/";
  platform::os::SetInstallRoot(nowhere);
}

}  // namespace fuzz
