#include "engine3d/draw_list.h"

#include <algorithm>

void DrawList::Push(DrawableObject* node) {
  node->next = head_;
  head_ = node;
  ++count_;
}

void DrawList::Clear() {
  head_ = nullptr;
  count_ = 0;
}

namespace draw_list_sort {

// Three passes of 11 bits cover the 32-bit key; a pass whose digit is the same for every node
// is skipped (distances of one frame share their top bits).
constexpr int kDigitBits = 11;
constexpr int kBuckets = 1 << kDigitBits;
constexpr int kPasses = 3;

}  // namespace draw_list_sort

void DrawList::Sort(bool ascending) {
  if (head_ == nullptr || head_->next == nullptr) return;
  // A descending sort is an ascending one on the complemented key, which keeps equal keys in
  // list order as well.
  const ULong flip = ascending ? 0u : 0xFFFFFFFFu;
  // The pairs taken in one walk; a list longer than its count says (linked by hand) is walked
  // again into larger scratch arrays.
  size_t n = 0;
  for (;;) {
    const size_t half = std::max<size_t>(static_cast<size_t>(std::max<SLong>(count_, 0)) + n,
                                         static_cast<size_t>(MAX_NODES));
    if (scratchSize_ < 2 * half) {
      scratch_ = std::make_unique<SortEntry[]>(2 * half);
      scratchSize_ = 2 * half;
    }
    SortEntry* entries = scratch_.get();
    const size_t capacity = scratchSize_ / 2;
    n = 0;
    DrawableObject* p = head_;
    for (; p != nullptr && n < capacity; p = static_cast<DrawableObject*>(p->next)) {
      entries[n++] = {p->key ^ flip, p};
    }
    if (p == nullptr) break;
    for (; p != nullptr; p = static_cast<DrawableObject*>(p->next)) ++n;
  }
  SortEntry* from = scratch_.get();
  SortEntry* to = from + scratchSize_ / 2;
  ULong counts[draw_list_sort::kPasses][draw_list_sort::kBuckets] = {};
  for (size_t k = 0; k < n; ++k) {
    const ULong key = from[k].key;
    for (int pass = 0; pass < draw_list_sort::kPasses; ++pass) {
      ++counts[pass][(key >> (pass * draw_list_sort::kDigitBits)) & (draw_list_sort::kBuckets - 1)];
    }
  }
  for (int pass = 0; pass < draw_list_sort::kPasses; ++pass) {
    ULong* c = counts[pass];
    const int shift = pass * draw_list_sort::kDigitBits;
    if (c[(from[0].key >> shift) & (draw_list_sort::kBuckets - 1)] == n) continue;
    ULong sum = 0;
    for (int b = 0; b < draw_list_sort::kBuckets; ++b) {
      const ULong t = c[b];
      c[b] = sum;
      sum += t;
    }
    for (size_t k = 0; k < n; ++k) {
      const SortEntry& e = from[k];
      to[c[(e.key >> shift) & (draw_list_sort::kBuckets - 1)]++] = e;
    }
    std::swap(from, to);
  }
  for (size_t k = 0; k + 1 < n; ++k) from[k].node->next = from[k + 1].node;
  from[n - 1].node->next = nullptr;
  head_ = from[0].node;
  count_ = static_cast<SLong>(n);
}
