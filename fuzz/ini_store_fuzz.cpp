// INI files: loaded whole from a file, then every section and key looked up again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ini_store.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetCommonState();
  const std::string path = fuzz::WriteTemp("fuzz.ini", data, size);
  IniFile ini;
  const SLong result = ini.Load(path);
  if (result < 0 && result != -2) __builtin_trap();  // the path is given and the file exists
  for (const auto& [name, section] : ini.Sections()) {
    const IniSection* found = ini.FindSection(name);
    if (found == nullptr) __builtin_trap();
    for (const auto& [key, value] : section.Values()) {
      const std::string* v = found->Find(key);
      if (v == nullptr) __builtin_trap();
      // Each key is held once, so the lookup finds this very pair.
      if (*v != value) __builtin_trap();
    }
  }
  // Lookups of what is missing add what they name, as the loaders rely on.
  ini.Section("missing section").Value("missing key");
  if (ini.FindSection("missing section") == nullptr) __builtin_trap();
  fuzz::ReportIfVerbose();
  return 0;
}
