// The list radix sort: order by the full 32-bit key, stability, and the caller's layout.

#include "core/radix_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/types.h"

namespace {

// The link lies before the key here, as in the renderer's draw lists.
struct Rec {
  Rec* next = nullptr;
  ULong key = 0;
  int id = 0;
};

// Both sorts take byte offsets, so they can reach the key and the link in any record layout.
constexpr std::size_t KEY = offsetof(Rec, key);
constexpr std::size_t LINK = offsetof(Rec, next);

// Chains the records in vector order and returns the first, or null for an empty vector. Sorting
// rewrites the links, so this runs again before each sort. The links point into the vector's
// storage, so growing the vector afterwards would leave them dangling.
Rec* Link(std::vector<Rec>& recs) {
  for (size_t i = 0; i + 1 < recs.size(); ++i) recs[i].next = &recs[i + 1];
  if (!recs.empty()) recs.back().next = nullptr;
  return recs.empty() ? nullptr : &recs[0];
}

// The walk ends only at a null link, so the last record of a sorted list must carry one.
std::vector<int> Ids(const Rec* head) {
  std::vector<int> ids;
  for (; head != nullptr; head = head->next) ids.push_back(head->id);
  return ids;
}

TEST(RadixSort, HigherBytesDecide) {
  std::vector<Rec> recs = {{nullptr, 0x000000FF, 1}, {nullptr, 0x00000100, 2}};
  // By the low byte alone 0xFF would beat 0x00; the second byte, 0 against 1, must override it.
  // RadixSortList puts the largest key first, RadixSortListB the smallest.
  EXPECT_EQ(Ids(RadixSortList(Link(recs), KEY, LINK)), (std::vector<int>{2, 1}));
  EXPECT_EQ(Ids(RadixSortListB(Link(recs), KEY, LINK)), (std::vector<int>{1, 2}));
  std::vector<Rec> top = {{nullptr, 0x01000000, 1},
                          {nullptr, 0x00FFFFFF, 2},
                          {nullptr, 0xFF000000, 3},
                          {nullptr, 0, 4}};
  // 0xFF000000 comes last because keys compare as unsigned; read as signed it would come first.
  EXPECT_EQ(Ids(RadixSortListB(Link(top), KEY, LINK)), (std::vector<int>{4, 2, 1, 3}));
  EXPECT_EQ(Ids(RadixSortList(Link(top), KEY, LINK)), (std::vector<int>{3, 1, 2, 4}));
}

TEST(RadixSort, EqualKeysKeepTheirOrderInBothDirections) {
  std::vector<Rec> recs = {{nullptr, 7, 1}, {nullptr, 7, 2}, {nullptr, 7, 3}};
  // Reversing a finished ascending list would give 3, 2, 1 here, so the descending sort has to
  // keep ties in input order.
  EXPECT_EQ(Ids(RadixSortList(Link(recs), KEY, LINK)), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Ids(RadixSortListB(Link(recs), KEY, LINK)), (std::vector<int>{1, 2, 3}));
}

TEST(RadixSort, MatchesAStableSortOfFullKeys) {
  std::vector<Rec> recs(2000);
  ULong state = 12345;
  for (int i = 0; i < 2000; ++i) {
    state = state * 1664525u + 1013904223u;
    // Few distinct values per byte position so that ties and every byte matter.
    recs[i].key = (state & 0x03030303u) * ((i % 3) + 1);
    // The id records the starting position, so equal keys that changed places show up in the
    // comparison.
    recs[i].id = i;
  }
  std::vector<Rec> ascending = recs;
  std::stable_sort(ascending.begin(), ascending.end(),
                   [](const Rec& a, const Rec& b) { return a.key < b.key; });
  std::vector<Rec> descending = recs;
  std::stable_sort(descending.begin(), descending.end(),
                   [](const Rec& a, const Rec& b) { return a.key > b.key; });
  std::vector<int> up, down;
  for (const Rec& r : ascending) up.push_back(r.id);
  for (const Rec& r : descending) down.push_back(r.id);

  std::vector<Rec> a = recs;
  EXPECT_EQ(Ids(RadixSortListB(Link(a), KEY, LINK)), up);
  std::vector<Rec> d = recs;
  EXPECT_EQ(Ids(RadixSortList(Link(d), KEY, LINK)), down);
}

TEST(RadixSort, OneRecordAndEmptyList) {
  Rec one{nullptr, 42, 9};
  EXPECT_EQ(RadixSortList(&one, KEY, LINK), &one);
  EXPECT_EQ(RadixSortListB(&one, KEY, LINK), &one);
  EXPECT_EQ(one.next, nullptr);
  EXPECT_EQ(RadixSortList(static_cast<Rec*>(nullptr), KEY, LINK), nullptr);
}

// A layout with the key first and the link later, and a key at an unaligned offset.
struct Packed {
  UByte key[4];
  UByte pad[3];
  Packed* next;
  int id;
};

TEST(RadixSort, AnyKeyAndLinkOffsets) {
  std::vector<Packed> recs(5);
  const ULong keys[] = {0x10, 0x0200, 0x05, 0x01000000, 0x10};
  for (int i = 0; i < 5; ++i) {
    // Stores the key lowest byte first, so 0x0200 becomes 00 02 00 00. The two records with key
    // 0x10, ids 0 and 4, must stay in that order.
    for (int b = 0; b < 4; ++b) recs[i].key[b] = static_cast<UByte>(keys[i] >> (8 * b));
    recs[i].id = i;
    recs[i].next = i + 1 < 5 ? &recs[i + 1] : nullptr;
  }
  Packed* head = RadixSortListB(&recs[0], offsetof(Packed, key), offsetof(Packed, next));
  std::vector<int> ids;
  for (; head != nullptr; head = head->next) ids.push_back(head->id);
  EXPECT_EQ(ids, (std::vector<int>{2, 0, 4, 1, 3}));
}

}  // namespace
