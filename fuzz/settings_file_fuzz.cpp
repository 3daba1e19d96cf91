// The settings file "tlx.txt": read from the temporary settings folder as at start-up, then
// once more as an additional file (the per-mission list), then written back and the written
// file read again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/settings_file.h"
#include "core/tlx_values.h"
#include "fuzz_support.h"

namespace {

void IgnoreObjectAdd(const ObjectAddLine&, SLong, SLong) {}
void IgnoreCharAnimAdd(const CharAnimAddLine&, SLong, SLong) {}
void IgnoreWater(const SLong*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetCommonState();
  SetObjectAddHooks(IgnoreObjectAdd, IgnoreCharAnimAdd);
  SetWaterColourHook(IgnoreWater);

  fuzz::WriteTemp("tlx.txt", data, size);
  LoadTLXValues();
  if (!FailedSettingsPath().empty()) __builtin_trap();  // the file is there
  const std::string extra = fuzz::WriteTemp("preload.txt", data, size);
  LoadTLXValues(extra.c_str(), true);

  // What was read must write and read back without complaint about the file itself.
  const std::string written = fuzz::TempDir() + "written.txt";
  if (!WriteTLXValues(written.c_str())) __builtin_trap();
  ResetSettingsFileState();
  SetSettingsFolder(fuzz::TempDir());
  LoadTLXValues(written.c_str());

  ResetSettingsFileState();
  fuzz::ClearTemp();
  fuzz::ReportIfVerbose();
  return 0;
}
