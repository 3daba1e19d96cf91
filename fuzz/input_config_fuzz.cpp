// The input configuration ("inputcfg.dat"): any bytes parse or are refused by size alone; a
// parsed record writes back to the same bytes, but for each name's last byte, which always
// ends the name; a valid one saves back byte-identical to what was read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "input/input_config.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

constexpr size_t kNameEnd = 8 + 17 + 259;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const UByte> in(data, size);
  const auto record = input_config::Parse(in);
  Check(record.has_value() == (size == input_config::kFileBytes));
  if (!record) return 0;
  std::array<UByte, input_config::kFileBytes> expected{};
  for (size_t i = 0; i < size; ++i) expected[i] = data[i];
  for (size_t m = 0; m < axis_mapping::kAxisUses; ++m) {
    expected[kNameEnd + m * AxisMapping::kBytes] = 0;
  }
  const auto bytes = input_config::Bytes(*record);
  Check(bytes == expected);
  if (input_config::RecordValid(*record)) {
    for (const AxisMapping& m : record->mappings) {
      Check(m.device >= 0 && m.device < axis_mapping::kDeviceSlots);
      Check(m.axis >= -1 && m.axis < axis_mapping::kAxesPerDevice);
      Check(m.device != 0 || m.axis == -1);
    }
  }
  const auto again = input_config::Parse(bytes);
  Check(again.has_value() && input_config::Bytes(*again) == bytes);
  return 0;
}
