/*
 * Exercises the intrusive doubly linked list, in which the nodes carry their own links and the
 * caller owns them. The tests add, move, sort and remove stack or deque items, then read the list
 * back through Keys, which walks it in both directions. Later tests cover the lifetime of nodes
 * and lists, and the lock that threads must hold around their changes.
 */
#include "core/node_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <thread>
#include <vector>

namespace {

struct Item : ANode {
  explicit Item(int k = 0, int t = 0) : key(k), tag(t) {}
  // A negative result sorts this item before the other and zero means equal. The subtraction is
  // fine for the small keys used here but would overflow for keys far apart.
  SLong Compare(const ANode* other) const override {
    return key - static_cast<const Item*>(other)->key;
  }
  int key;
  int tag;
};

// The list's elements as keys (or tags), walked forward; checked against a backward walk.
std::vector<int> Keys(const AList& list, bool tags = false) {
  std::vector<int> out;
  for (ANode* n = list.First(); n != nullptr; n = list.Next(n)) {
    auto* i = static_cast<Item*>(n);
    out.push_back(tags ? i->tag : i->key);
  }
  // The backward walk inserts at the front, so it should rebuild the forward order. A broken prev
  // link would go unnoticed in a forward walk alone.
  std::vector<int> back;
  for (ANode* n = list.Last(); n != nullptr; n = list.Prev(n)) {
    auto* i = static_cast<Item*>(n);
    back.insert(back.begin(), tags ? i->tag : i->key);
  }
  EXPECT_EQ(out, back) << "forward and backward links disagree";
  return out;
}

TEST(NodeListTest, EmptyListAnswersNullAndStaysLinked) {
  AList list(AList::kUnlocked);
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.Last(), nullptr);
  EXPECT_EQ(list.RemoveHead(), nullptr);
  EXPECT_EQ(list.RemoveTail(), nullptr);
  EXPECT_TRUE(list.Empty());
  Item a(1);
  // Removing from an empty list must leave its end links intact, or this add would fail.
  list.AddTail(&a);
  EXPECT_EQ(list.First(), &a);
  EXPECT_EQ(list.RemoveHead(), &a);
  EXPECT_FALSE(a.InList());
  EXPECT_TRUE(list.Empty());
}

TEST(NodeListTest, AddHeadTailRemoveAndInsertAroundNodes) {
  AList list;
  // The items are declared after the list, so they are destroyed first, while the list still
  // exists.
  Item a(1), b(2), c(3), d(4), e(5);
  list.AddTail(&b);
  list.AddHead(&a);
  list.AddTail(&d);
  c.InsertBefore(&d);
  e.InsertAfter(&d);
  EXPECT_EQ(Keys(list), (std::vector<int>{1, 2, 3, 4, 5}));
  c.Unlink();
  EXPECT_FALSE(c.InList());
  EXPECT_EQ(Keys(list), (std::vector<int>{1, 2, 4, 5}));
  EXPECT_EQ(list.RemoveTail(), &e);
  EXPECT_EQ(list.RemoveHead(), &a);
  EXPECT_EQ(Keys(list), (std::vector<int>{2, 4}));
}

TEST(NodeListTest, UnlinkOfAFreeNodeChangesNothing) {
  AList list;
  Item a(1), loose(9);
  list.AddTail(&a);
  loose.Unlink();
  EXPECT_FALSE(loose.InList());
  EXPECT_EQ(Keys(list), (std::vector<int>{1}));
}

TEST(NodeListTest, AddingANodeFromAnotherListMovesIt) {
  AList first, second;
  Item a(1), b(2), c(3), x(7);
  first.AddTail(&a);
  first.AddTail(&b);
  first.AddTail(&c);
  second.AddTail(&x);
  // Adding b here takes it out of the first list without a separate Unlink, so a and c must end up
  // linked to each other.
  second.AddHead(&b);
  EXPECT_EQ(Keys(first), (std::vector<int>{1, 3}));
  EXPECT_EQ(Keys(second), (std::vector<int>{2, 7}));
  // Moving within one list.
  first.AddTail(&a);
  EXPECT_EQ(Keys(first), (std::vector<int>{3, 1}));
}

TEST(NodeListTest, InsertSortedIsStable) {
  AList list;
  std::deque<Item> items;
  const int keys[] = {5, 1, 5, 3, 1, 9, 5};
  // A deque keeps its elements in place as it grows at the end. The list links nodes by address,
  // so elements must not move once linked. The tag records the order of insertion.
  for (int i = 0; i < 7; ++i) items.emplace_back(keys[i], i);
  for (Item& i : items) list.InsertSorted(&i);
  EXPECT_EQ(Keys(list), (std::vector<int>{1, 1, 3, 5, 5, 5, 9}));
  // Equal keys keep their insertion order: the 1s come from positions 1 and 4, the 5s from 0, 2
  // and 6.
  EXPECT_EQ(Keys(list, true), (std::vector<int>{1, 4, 3, 0, 2, 6, 5}));
  // Re-sorting a listed node after changing its key moves it.
  items[5].key = 0;
  // Changing a key doesn't move the node by itself; it has to be inserted again. Item 5 goes from
  // key 9 at the tail to key 0 at the head.
  list.InsertSorted(&items[5]);
  EXPECT_EQ(Keys(list).front(), 0);
  for (Item& i : items) i.Unlink();
}

TEST(NodeListTest, BaseCompareAppendsAtTheTail) {
  AList list;
  ANode a, b, c;
  // Plain nodes use the base Compare, which ranks none ahead of another, so sorted insertion
  // behaves like AddTail.
  list.InsertSorted(&a);
  list.InsertSorted(&b);
  list.InsertSorted(&c);
  EXPECT_EQ(list.First(), &a);
  EXPECT_EQ(list.Next(&a), &b);
  EXPECT_EQ(list.Last(), &c);
}

TEST(NodeListTest, UnlinkingWhileIteratingWithSavedSuccessor) {
  AList list;
  std::deque<Item> items;
  for (int i = 0; i < 6; ++i) items.emplace_back(i);
  for (Item& i : items) list.AddTail(&i);
  for (ANode* n = list.First(); n != nullptr;) {
    // The successor is fetched first because Unlink detaches n, after which n no longer leads to
    // the rest of the list.
    ANode* next = list.Next(n);
    if (static_cast<Item*>(n)->key % 2 == 0) n->Unlink();
    n = next;
  }
  EXPECT_EQ(Keys(list), (std::vector<int>{1, 3, 5}));
  for (Item& i : items) i.Unlink();
}

TEST(NodeListTest, DestroyedNodeAndListLeaveNoDanglingLinks) {
  AList list;
  Item a(1), c(3);
  list.AddTail(&a);
  {
    // b is destroyed at the end of this block while it sits between a and c, so its destructor
    // must join those two.
    Item b(2);
    list.AddTail(&b);
    list.AddTail(&c);
  }
  EXPECT_EQ(Keys(list), (std::vector<int>{1, 3}));
  Item survivor(8);
  {
    AList temp;
    // Here the list dies before its node, and must detach it on the way out.
    temp.AddTail(&survivor);
  }
  EXPECT_FALSE(survivor.InList());
  survivor.Unlink();  // must not touch the freed list
  list.AddTail(&survivor);
  EXPECT_EQ(Keys(list), (std::vector<int>{1, 3, 8}));
}

TEST(NodeListTest, LockIsRecursiveAndUnlockedListsIgnoreIt) {
  AList locked;
  EXPECT_TRUE(locked.IsLocked());
  // The same thread takes the lock twice; a non-recursive lock would hang here. Each Lock needs
  // its own Unlock.
  locked.Lock();
  locked.Lock();
  locked.Unlock();
  locked.Unlock();
  AList plain(AList::kUnlocked);
  EXPECT_FALSE(plain.IsLocked());
  plain.Lock();
  plain.Unlock();
}

TEST(NodeListTest, SharedListUnderItsLockKeepsEveryNode) {
  AList list;
  constexpr int kThreads = 4;
  constexpr int kPerThread = 2000;
  // The items are built before any thread starts and each thread inserts only from its own deque,
  // so the list is the only structure they all change.
  std::vector<std::deque<Item>> items(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kPerThread; ++i) items[t].emplace_back(i, t);
  }
  std::atomic<int> removed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        list.Lock();
        list.InsertSorted(&items[t][i]);
        // Every other step also takes one out again, so walks and changes interleave.
        if (i % 2 == 1) {
          // The thread has just inserted under the same lock, so the list can't be empty here.
          if (list.RemoveHead() != nullptr) ++removed;
        }
        list.Unlock();
      }
    });
  }
  for (std::thread& th : threads) th.join();
  int count = 0;
  int last_key = -1;
  for (ANode* n = list.First(); n != nullptr; n = list.Next(n)) {
    int key = static_cast<Item*>(n)->key;
    EXPECT_GE(key, last_key);
    last_key = key;
    ++count;
  }
  // Of the 4 * 2000 = 8000 nodes, each thread takes out 1000, leaving 4000 listed and 4000
  // removed. A lost update would break the sum.
  EXPECT_EQ(count + removed.load(), kThreads * kPerThread);
  list.InitSentinels();
}

}  // namespace
