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

namespace {

// Three passes of 11 bits cover the 32-bit key; a pass whose digit is the same for every node
// is skipped (distances of one frame share their top bits).
constexpr int kDigitBits = 11;
constexpr int kBuckets = 1 << kDigitBits;
constexpr int kPasses = 3;

}  // namespace

void DrawList::Sort(bool ascending) {
  // The list walked once: its true length (the count may be off when a caller linked by hand).
  size_t n = 0;
  for (const DrawableObject* p = head_; p != nullptr; p = static_cast<DrawableObject*>(p->next)) {
    ++n;
  }
  if (n < 2) return;
  const size_t wanted = std::max<size_t>(n, MAX_NODES) * 2;
  if (scratchSize_ < wanted) {
    scratch_ = std::make_unique<SortEntry[]>(wanted);
    scratchSize_ = wanted;
  }
  SortEntry* from = scratch_.get();
  SortEntry* to = from + scratchSize_ / 2;
  // A descending sort is an ascending one on the complemented key, which keeps equal keys in
  // list order as well.
  const ULong flip = ascending ? 0u : 0xFFFFFFFFu;
  size_t i = 0;
  for (DrawableObject* p = head_; p != nullptr; p = static_cast<DrawableObject*>(p->next)) {
    from[i++] = {p->key ^ flip, p};
  }
  ULong counts[kPasses][kBuckets] = {};
  for (size_t k = 0; k < n; ++k) {
    const ULong key = from[k].key;
    for (int pass = 0; pass < kPasses; ++pass) {
      ++counts[pass][(key >> (pass * kDigitBits)) & (kBuckets - 1)];
    }
  }
  for (int pass = 0; pass < kPasses; ++pass) {
    ULong* c = counts[pass];
    const int shift = pass * kDigitBits;
    if (c[(from[0].key >> shift) & (kBuckets - 1)] == n) continue;
    ULong sum = 0;
    for (int b = 0; b < kBuckets; ++b) {
      const ULong t = c[b];
      c[b] = sum;
      sum += t;
    }
    for (size_t k = 0; k < n; ++k) {
      const SortEntry& e = from[k];
      to[c[(e.key >> shift) & (kBuckets - 1)]++] = e;
    }
    std::swap(from, to);
  }
  for (size_t k = 0; k + 1 < n; ++k) from[k].node->next = from[k + 1].node;
  from[n - 1].node->next = nullptr;
  head_ = from[0].node;
  count_ = static_cast<SLong>(n);
}
