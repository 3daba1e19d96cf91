/*
 * Keeps the count of live transients, raised by the constructor and lowered by a separate call at
 * a kill, and measures the two chains that run through the items.
 */
#include "sim/transients/transient_item.h"

namespace {
SLong global_count = 0;
}  // namespace

TransientItem::TransientItem() {
  Status.size = TRANSIENTSIZE;
  transflags = static_cast<UByte>(transflags & ~(TRANS_HELD | TRANS_DEAD | TRANS_KEPT));
  ++global_count;
}

// The count is left alone here: CountKilled already took the item off.
TransientItem::~TransientItem() = default;

namespace transient_item {
SLong GlobalCount() {
  return global_count;
}
void CountKilled() {
  --global_count;
}
void ClearGlobalCount() {
  global_count = 0;
}
void ResetForTests() {
  global_count = 0;
}
}  // namespace transient_item

SLong CountTransients(const TransientItem* head) {
  SLong n = 0;
  for (const TransientItem* it = head; it != nullptr; it = it->nexttrans) ++n;
  return n;
}

SLong CountDeadTransients(const TransientItem* head) {
  SLong n = 0;
  for (const TransientItem* it = head; it != nullptr; it = it->nextdead) ++n;
  return n;
}
