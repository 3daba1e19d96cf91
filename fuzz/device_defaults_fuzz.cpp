// "DeviceDefaults.txt": any bytes parse; every axis read is an axis object or none, a section
// found keeps its axes when another model's section follows, and the file's header lines
// change nothing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "input/input_config.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

constexpr const char* kGuid = "{00000003-1234-0000-0100-000000000000}";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const input_config::DeviceDefaults d = input_config::ParseDeviceDefaults(text, kGuid);
  for (SLong axis : d.axes) Check(axis >= -1 && axis <= 7);
  if (!d.found) {
    for (SLong axis : d.axes) Check(axis == -1);
  }
  const input_config::DeviceDefaults headed =
      input_config::ParseDeviceDefaults(input_config::DeviceDefaultsHeader() + text, kGuid);
  Check(headed.found == d.found && headed.axes == d.axes);
  if (d.found) {
    const input_config::DeviceDefaults ended = input_config::ParseDeviceDefaults(
        text + "\nGUID = {FFFFFFFF-0000-0000-0000-000000000000}\nAU_PITCH = Z\n", kGuid);
    Check(ended.found && ended.axes == d.axes);
  }
  return 0;
}
