/*
 * Puts the world's state through a write, a read, a second write, a scanning read and a third
 * write, comparing each later write with the one before it. The order matters, since each of the
 * first two buffers is both the input of the next read and the yardstick for the write after it.
 * The first failure ends the printed line and returns false.
 */
#include "snapshot_check.h"

#include <vector>

#include "flight/model_state.h"
#include "net/snapshot_records.h"
#include "world/item_air_struc.h"
#include "world/unique_id.h"

namespace simtool {

namespace {

struct ItemCounts {
  size_t aircraft = 0;
  size_t mobiles = 0;
  size_t groups = 0;
};

// The tallies only feed the printed line and play no part in the verdict.
ItemCounts CountItems() {
  ItemCounts c;
  for (MobileItem* m = MobileItem::ACList; m != nullptr; m = m->nextmobile) {
    if (m->Status.size == AIRSTRUCSIZE) ++c.aircraft;
  }
  for (MobileItem* m = MobileItem::MobileList; m != nullptr; m = m->nextmobile) ++c.mobiles;
  for (UWord uid = snapshot::kFirstGroupUID; uid <= snapshot::kLastGroupUID; ++uid) {
    const item* it = ItemFromUID(uid);
    if (it != nullptr && it->Status.size == AIRSTRUCSIZE) ++c.groups;
  }
  return c;
}

// The first byte where the two differ; the shorter's size when one is the other's start.
size_t FirstDifference(const std::vector<UByte>& a, const std::vector<UByte>& b) {
  // The bounds are tested before the bytes, so {1,2,3} against {1,2} stops at 2.
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

}  // namespace

bool SnapshotCheck(std::FILE* out, long tick) {
  const ItemCounts counts = CountItems();
  std::vector<UByte> first;
  snapshot::WriteWorldState(first);
  std::fprintf(out, "snapshot tick %ld: %zu aircraft, %zu mobiles, %zu groups, %zu bytes: ", tick,
               counts.aircraft, counts.mobiles, counts.groups, first.size());
  model_state::ByteReader read(first.data(), first.size());
  // Leftover bytes fail the check too, as a read may report success yet stop short of the end.
  if (!snapshot::ReadWorldState(read, false) || read.Left() != 0) {
    std::fprintf(out, "the read stopped at byte %zu\n", read.Pos());
    return false;
  }
  std::vector<UByte> second;
  snapshot::WriteWorldState(second);
  if (second != first) {
    std::fprintf(out, "the writes differ at byte %zu\n", FirstDifference(first, second));
    return false;
  }
  model_state::ByteReader scan(second.data(), second.size());
  if (!snapshot::ReadWorldState(scan, true) || scan.Left() != 0) {
    std::fprintf(out, "the scan stopped at byte %zu\n", scan.Pos());
    return false;
  }
  // The scan must leave the world as it was, so this write has to match the second.
  std::vector<UByte> third;
  snapshot::WriteWorldState(third);
  if (third != second) {
    std::fprintf(out, "the write after the scan differs at byte %zu\n",
                 FirstDifference(second, third));
    return false;
  }
  std::fprintf(out, "the writes agree\n");
  return true;
}

}  // namespace simtool
