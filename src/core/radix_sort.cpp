/*
 * Sorts a singly linked list by a four-byte key inside each record, relinking the records without
 * moving them. Each pass deals the list into 256 buckets by one key byte, lowest byte first, and
 * joins the buckets again. Callers must go on with the returned head, as the first record may
 * change.
 */
#include "core/radix_sort.h"

#include <cstring>

#include "core/types.h"

namespace {

constexpr int BUCKETS = 256;

void* Next(void* record, std::size_t linkOffset) {
  void* next;
  std::memcpy(&next, static_cast<UByte*>(record) + linkOffset, sizeof next);
  return next;
}

void SetNext(void* record, std::size_t linkOffset, void* next) {
  std::memcpy(static_cast<UByte*>(record) + linkOffset, &next, sizeof next);
}

// The key is little-endian, so byte k of it is the k-th byte in memory.
UByte RecordKeyByte(const void* record, std::size_t keyOffset, int k) {
  return static_cast<const UByte*>(record)[keyOffset + k];
}

void* Sort(void* first, std::size_t keyOffset, std::size_t linkOffset, bool ascending) {
  if (first == nullptr || Next(first, linkOffset) == nullptr) return first;

  // The buckets live on the stack, so sorts on different threads cannot disturb each other.
  void* heads[BUCKETS] = {};
  void* tails[BUCKETS];

  void* list = first;
  // Each pass keeps the order within a bucket, so earlier passes decide ties: 0x0201 leads 0x0102
  // after pass 0, and pass 1 swaps them for the ascending order.
  for (int pass = 0; pass < 4; ++pass) {
    for (void* rec = list; rec != nullptr;) {
      void* next = Next(rec, linkOffset);
      const UByte b = RecordKeyByte(rec, keyOffset, pass);
      // The link is cleared after next was read, so every bucket, and with it the joined list,
      // ends in null.
      SetNext(rec, linkOffset, nullptr);
      if (heads[b] == nullptr) {
        heads[b] = rec;
      } else {
        SetNext(tails[b], linkOffset, rec);
      }
      tails[b] = rec;
      rec = next;
    }

    list = nullptr;
    void* last = nullptr;
    for (int n = 0; n < BUCKETS; ++n) {
      // Descending order only reverses the bucket order, so records with equal keys keep their
      // order either way.
      const int b = ascending ? n : BUCKETS - 1 - n;
      if (heads[b] == nullptr) continue;
      if (last == nullptr) {
        list = heads[b];
      } else {
        SetNext(last, linkOffset, heads[b]);
      }
      last = tails[b];
      // Empties the bucket for the next pass; tails needs no reset, being read only where heads is
      // set.
      heads[b] = nullptr;
    }
  }
  return list;
}

}  // namespace

void* RadixSortListB(void* first, std::size_t keyOffset, std::size_t linkOffset) {
  return Sort(first, keyOffset, linkOffset, true);
}

void* RadixSortList(void* first, std::size_t keyOffset, std::size_t linkOffset) {
  return Sort(first, keyOffset, linkOffset, false);
}
