// The draw list's sort: both directions, equal keys in list order, and a full frame of nodes
// against a stable reference sort.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine3d/draw_list.h"

namespace {

// Nodes with the given keys pushed in order (so the list runs from the last to the first).
struct Nodes {
  std::vector<ThreeDObject> objects;
  DrawList list;
  explicit Nodes(const std::vector<ULong>& keys) : objects(keys.size()) {
    for (size_t i = 0; i < keys.size(); ++i) {
      objects[i].key = keys[i];
      list.Push(&objects[i]);
    }
  }
  // The list's nodes as indices into objects, head first.
  std::vector<size_t> Order() const {
    std::vector<size_t> out;
    for (const LinkedList* p = list.Head(); p != nullptr; p = p->next) {
      out.push_back(static_cast<size_t>(static_cast<const ThreeDObject*>(p) - objects.data()));
    }
    return out;
  }
};

// The order a stable sort of the list (head first) gives.
std::vector<size_t> Reference(const Nodes& n, bool ascending) {
  std::vector<size_t> order = n.Order();
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return ascending ? n.objects[a].key < n.objects[b].key : n.objects[a].key > n.objects[b].key;
  });
  return order;
}

TEST(DrawListSort, DescendingAndAscendingKeepEqualKeysInListOrder) {
  // List order (head first): 5 (#4), 3 (#3), 5 (#2), 9 (#1), 5 (#0).
  for (bool ascending : {false, true}) {
    Nodes n({5, 9, 5, 3, 5});
    n.list.Sort(ascending);
    const std::vector<size_t> want =
        ascending ? std::vector<size_t>{3, 4, 2, 0, 1} : std::vector<size_t>{1, 4, 2, 0, 3};
    EXPECT_EQ(n.Order(), want) << "ascending " << ascending;
    EXPECT_EQ(n.list.Count(), 5);
  }
}

TEST(DrawListSort, KeysAcrossAllBytesAndTheTopBit) {
  Nodes n({0xFFFFFFFFu, 0, 0x80000000u, 0x7FFFFFFFu, 0x00010000u, 0x00000100u, 1});
  n.list.Sort(false);
  std::vector<ULong> keys;
  for (size_t i : n.Order()) keys.push_back(n.objects[i].key);
  EXPECT_EQ(keys, (std::vector<ULong>{0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 0x00010000u,
                                      0x00000100u, 1, 0}));
}

TEST(DrawListSort, AFullFrameMatchesAStableSortBothWays) {
  // 32767 distances with many repeats, from a fixed sequence.
  std::vector<ULong> keys(DrawList::MAX_NODES);
  ULong x = 12345;
  for (ULong& k : keys) {
    x = x * 1103515245u + 12345u;
    k = (x >> 8) % 4000u * 97u;  // repeats, several bytes wide
  }
  for (bool ascending : {false, true}) {
    Nodes n(keys);
    const std::vector<size_t> want = Reference(n, ascending);
    n.list.Sort(ascending);
    EXPECT_EQ(n.Order(), want) << "ascending " << ascending;
    EXPECT_EQ(n.list.Count(), DrawList::MAX_NODES);
    // Sorting a sorted list again changes nothing.
    n.list.Sort(ascending);
    EXPECT_EQ(n.Order(), want);
  }
}

TEST(DrawListSort, EmptyAndSingleListsStayAsTheyAre) {
  Nodes none({});
  none.list.Sort(false);
  EXPECT_TRUE(none.list.Empty());
  Nodes one({42});
  one.list.Sort(true);
  EXPECT_EQ(one.Order(), std::vector<size_t>{0});
  EXPECT_EQ(one.objects[0].next, nullptr);
}

}  // namespace
