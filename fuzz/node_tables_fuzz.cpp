// The node tables' byte form (the tree's built-in tables, the node-table cache, the tables of a
// save): the input is read into the campaign's tables. Tables that are taken hold bounded
// records and write back bytes that read to the same bytes again; tables that are refused leave
// the campaign's tables as they were.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "campaign/campaign_reset.h"
#include "campaign/node_data.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetCommonState();
  campaign::ResetForTests();
  Squadron marker;
  marker.number = 64;
  marker.serviceable = 7;
  Node_Data.squadrons.push_back(marker);
  const std::vector<UByte> input(data, data + size);
  std::size_t pos = 0;
  if (!Node_Data.ReadTables(input, pos)) {
    if (pos != 0 || Node_Data.squadrons.size() != 1 || Node_Data.squadrons[0].serviceable != 7) {
      __builtin_trap();
    }
    return 0;
  }
  if (pos > size || Node_Data.squadrons.size() > 55 + 72 || Node_Data.geschwader.size() > 24) {
    __builtin_trap();
  }
  for (const ItemInfoRecord& r : Node_Data.items) {
    if (r.uid == 0 || r.uid > 0x3FFF) __builtin_trap();
  }
  // Every lookup stays within the tables.
  for (SLong n = -2; n < 260; ++n) (void)Node_Data[n];
  std::vector<UByte> once;
  Node_Data.WriteTables(once);
  NodeData other;
  std::size_t again = 0;
  if (!other.ReadTables(once, again) || again != once.size()) __builtin_trap();
  std::vector<UByte> twice;
  other.WriteTables(twice);
  if (once != twice) __builtin_trap();
  return 0;
}
