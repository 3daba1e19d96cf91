// The quick-mission file "quick.dat": the image is interpreted, every record it is said to hold
// is read from inside the image, its fields and texts are read, and what was taken is written
// back and read again to the same records and texts. The post-load step runs too, with the
// program's state read through its accessors.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "world/quick_missions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetCommonState();
  const std::span<const UByte> bytes(data, size);
  const QuickFileLayout layout = InterpretQuickFile(bytes);
  if (layout.recordStart + QUICK_RECORD_SIZE * layout.count > size) __builtin_trap();
  if (layout.unsupportedVersion && layout.count != 0) __builtin_trap();

  std::vector<QuickMissionRecord> records(layout.count);
  for (size_t i = 0; i < records.size(); ++i) {
    const UByte* at = data + layout.recordStart + QUICK_RECORD_SIZE * i;
    std::copy(at, at + QUICK_RECORD_SIZE, records[i].bytes.begin());
    const QuickMissionRecord& r = records[i];
    for (int side = -1; side <= QUICK_SIDES; ++side) {
      r.Battlefield(side);
      for (int group = 0; group < QUICK_GROUPS; ++group) r.Flight(side, group, QUICK_FLIGHTS - 1);
    }
    for (int slot = -1; slot <= QUICK_TARGETS; ++slot) r.TargetSlot(slot);
    r.Long(QuickMissionRecord::kTarget);
  }

  // What was taken writes back and reads again the same. A file without header is written back
  // as such; any other as version 1 or 2.
  const bool headerless = layout.recordStart == 0 && layout.count == QUICK_V0_RECORDS;
  const UWord version = headerless ? 0 : std::max<UWord>(layout.version, 1);
  std::vector<UByte> again;
  if (!WriteQuickFile(version, records, layout.texts, again)) __builtin_trap();
  const QuickFileLayout back = InterpretQuickFile(again);
  if (back.count != layout.count || back.texts != layout.texts || !back.problem.empty()) {
    __builtin_trap();
  }
  for (size_t i = 0; i < records.size(); ++i) {
    if (!std::equal(records[i].bytes.begin(), records[i].bytes.end(),
                    again.begin() +
                        static_cast<std::ptrdiff_t>(back.recordStart + QUICK_RECORD_SIZE * i))) {
      __builtin_trap();
    }
  }

  std::vector<UByte> block(data, data + size);
  QuickMissionConverter(block);
  if (QuickMissionCount() != layout.count ||
      QuickTextCount() != static_cast<int>(layout.texts.size())) {
    __builtin_trap();
  }
  for (int i = -1; i <= QuickTextCount(); ++i) QuickText(i);
  quick_missions::ResetForTests();
  fuzz::ReportIfVerbose();
  return 0;
}
