// The fix-up tree: its shape against a plain search tree built and pruned the same way, and the
// order in which a load applies its references against a plain walk that starts again from the
// root after every application.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "expr_test_support.h"
#include "world/fix_up_tree.h"
#include "world/persons2.h"

namespace {

// ---- A plain search tree: the shape the fix-up tree must keep ----

struct PlainNode {
  SLong key;
  int id;
  SLong kind = 0;
  int subject = 0;
  PlainNode* left = nullptr;
  PlainNode* right = nullptr;
};

class PlainTree {
 public:
  PlainNode* Insert(SLong key, int id, SLong kind = 0, int subject = 0) {
    pool_.push_back(std::make_unique<PlainNode>(PlainNode{key, id, kind, subject}));
    PlainNode* n = pool_.back().get();
    PlainNode** link = &root_;
    while (*link != nullptr) link = key < (*link)->key ? &(*link)->left : &(*link)->right;
    *link = n;
    return n;
  }
  // The left subtree takes the node's place; the right one hangs below the left's last node.
  void Remove(PlainNode* n) {
    PlainNode** link = &root_;
    while (*link != n) link = n->key < (*link)->key ? &(*link)->left : &(*link)->right;
    if (n->left != nullptr) {
      *link = n->left;
      PlainNode* last = n->left;
      while (last->right != nullptr) last = last->right;
      last->right = n->right;
    } else {
      *link = n->right;
    }
  }
  PlainNode* Find(PlainNode* from, SLong key) const {
    while (from != nullptr && from->key != key) from = key < from->key ? from->left : from->right;
    return from;
  }
  PlainNode* First(SLong key) const { return Find(root_, key); }
  PlainNode* Next(const PlainNode* n) const { return Find(n->right, n->key); }
  std::vector<PlainNode*> PreOrder() const {
    std::vector<PlainNode*> out;
    std::vector<PlainNode*> stack;
    if (root_ != nullptr) stack.push_back(root_);
    while (!stack.empty()) {
      PlainNode* n = stack.back();
      stack.pop_back();
      out.push_back(n);
      if (n->right != nullptr) stack.push_back(n->right);
      if (n->left != nullptr) stack.push_back(n->left);
    }
    return out;
  }
  PlainNode* Root() const { return root_; }

 private:
  PlainNode* root_ = nullptr;
  std::vector<std::unique_ptr<PlainNode>> pool_;
};

// Node ids ride in the kind field of the fix-up nodes.
std::vector<int> Ids(const std::vector<FixUpNode*>& nodes) {
  std::vector<int> out;
  for (const FixUpNode* n : nodes) out.push_back(static_cast<int>(n->kind));
  return out;
}
std::vector<int> Ids(const std::vector<PlainNode*>& nodes) {
  std::vector<int> out;
  for (const PlainNode* n : nodes) out.push_back(n->id);
  return out;
}

TEST(FixUpTreeTest, EqualKeysAreMetInTheOrderTheyWereRecorded) {
  FixUpTree tree;
  for (int id : {1, 2, 3}) tree.Insert(std::make_unique<FixUpNode>(id, 50));
  tree.Insert(std::make_unique<FixUpNode>(4, 40));
  tree.Insert(std::make_unique<FixUpNode>(5, 60));
  FixUpNode* n = tree.First(50);
  std::vector<int> seen;
  for (; n != nullptr; n = tree.NextOfKey(n)) seen.push_back(static_cast<int>(n->kind));
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(tree.First(45), nullptr);
  // Chained to the right of the last node of the key: 50(1) -> right 50(2) -> right 50(3),
  // with 40 left of the root and 60 right of the last 50.
  EXPECT_EQ(Ids(tree.PreOrder()), (std::vector<int>{1, 4, 2, 3, 5}));
  EXPECT_EQ(tree.Root()->kind, 1);
  EXPECT_TRUE(tree.CheckConsistency());
}

TEST(FixUpTreeTest, ARemovedNodesLeftSubtreeTakesItsPlace) {
  // 50 with 30 (20, 40) on the left and 70 (60, 80) on the right.
  FixUpTree tree;
  std::vector<FixUpNode*> n;
  int id = 0;
  for (SLong key : {50, 30, 70, 20, 40, 60, 80}) {
    n.push_back(tree.Insert(std::make_unique<FixUpNode>(++id, key)));
  }
  tree.Remove(n[0]);
  // 30 becomes the root and 70's subtree hangs right of 40, the left side's last node.
  EXPECT_EQ(tree.Root(), n[1]);
  EXPECT_EQ(n[4]->right, n[2]);
  EXPECT_EQ(n[2]->parent, n[4]);
  EXPECT_EQ(Ids(tree.PreOrder()), (std::vector<int>{2, 4, 5, 3, 6, 7}));
  // Without a left subtree the right one takes the place.
  tree.Remove(n[3]);
  tree.Remove(n[1]);
  EXPECT_EQ(tree.Root(), n[4]);
  EXPECT_EQ(Ids(tree.PreOrder()), (std::vector<int>{5, 3, 6, 7}));
  EXPECT_TRUE(tree.CheckConsistency());
}

TEST(FixUpTreeTest, TheShapeFollowsAPlainTreeThroughRandomChanges) {
  std::mt19937 gen(1940);
  for (int round = 0; round < 40; ++round) {
    FixUpTree tree;
    PlainTree plain;
    std::vector<std::pair<FixUpNode*, PlainNode*>> live;
    std::uniform_int_distribution<SLong> key(-5, 30);
    int id = 0;
    for (int op = 0; op < 300; ++op) {
      if (live.empty() || gen() % 3 != 0) {
        const SLong k = key(gen);
        ++id;
        live.emplace_back(tree.Insert(std::make_unique<FixUpNode>(id, k)), plain.Insert(k, id));
      } else {
        const size_t at = gen() % live.size();
        tree.Remove(live[at].first);
        plain.Remove(live[at].second);
        live.erase(live.begin() + static_cast<long>(at));
      }
      ASSERT_TRUE(tree.CheckConsistency()) << round << " " << op;
      ASSERT_EQ(Ids(tree.PreOrder()), Ids(plain.PreOrder())) << round << " " << op;
      const SLong probe = key(gen);
      const PlainNode* p = plain.First(probe);
      const FixUpNode* f = tree.First(probe);
      ASSERT_EQ(p == nullptr, f == nullptr);
      if (p != nullptr) {
        ASSERT_EQ(p->id, f->kind);
        const PlainNode* pn = plain.Next(p);
        const FixUpNode* fn = tree.NextOfKey(f);
        ASSERT_EQ(pn == nullptr, fn == nullptr);
        if (pn != nullptr) {
          ASSERT_EQ(pn->id, fn->kind);
        }
      }
    }
  }
}

TEST(FixUpTreeTest, TheFirstMarkedNodeIsTheFirstInPreOrder) {
  FixUpTree tree;
  std::vector<FixUpNode*> n;
  int id = 0;
  for (SLong key : {50, 30, 70, 20, 40, 60, 80}) {
    n.push_back(tree.Insert(std::make_unique<FixUpNode>(++id, key)));
  }
  EXPECT_EQ(tree.FirstMarked(), nullptr);
  tree.SetMark(n[6], true);  // 80
  tree.SetMark(n[4], true);  // 40
  EXPECT_EQ(tree.FirstMarked(), n[4]);
  tree.SetMark(n[2], true);  // 70, after 40 in pre-order
  EXPECT_EQ(tree.FirstMarked(), n[4]);
  tree.Remove(n[4]);
  EXPECT_EQ(tree.FirstMarked(), n[2]);
  tree.SetMark(n[2], false);
  EXPECT_EQ(tree.FirstMarked(), n[6]);
}

// ---- The order of application: the walk against a plain walk ----

// Records every facing and placing step it is asked to run; each finishes its subject (its
// pitch becomes known), and a lead-flight placing also sets its subject in formation on the
// item three further on, which the walk must then pick up.
class WalkLoader : public Persons2 {
 public:
  WalkLoader() : Persons2(nullptr, 0) {}
  static constexpr UniqueID kBase = 0x1000;
  std::vector<std::pair<SLong, UniqueID>> log;
  int items = 0;

  using Persons2::AddFixUp;
  using Persons2::FindOrDefer;

 protected:
  void Finish(item& it, SLong kind) {
    log.emplace_back(kind, it.UID());
    static_cast<MobileItem&>(it).pitch = ANGLES_0Deg;
  }
  void FaceLeadFlight(item& it) override { Finish(it, FIXUP_FACE_LEAD_FLIGHT); }
  void FaceRoute(item& it) override { Finish(it, FIXUP_FACE_ROUTE); }
  void PlaceOnLeadFlight(item& it) override {
    Finish(it, FIXUP_PLACE_ON_LEAD_FLIGHT);
    if (it.UID() % 2 == 0) {
      AddFixUp(it, kBase + (it.UID() - kBase + 3) % items, FIXUP_PLACE_IN_FORMATION);
    }
  }
  void PlaceInFormation(item& it) override { Finish(it, FIXUP_PLACE_IN_FORMATION); }
};

// The same rules over plain records, applied as the walk was first written: search for the
// key's first node after every application, and walk from the root again after every key that
// applied something.
class PlainWalk {
 public:
  struct Record {
    bool exists = false;
    bool pitchUnset = true;
    bool routePending = false;
  };

  explicit PlainWalk(int n, const std::array<SLong, 206>& words) : items(n), words_(words) {}

  void Add(SLong kind, int subject, SLong key) {
    tree.Insert(key, 0, kind, subject);
    if (kind == FIXUP_FIELD) items[static_cast<size_t>(subject)].routePending = true;
  }

  int ItemOf(SLong key) const {
    const SLong i = key - WalkLoader::kBase;
    return i >= 0 && i < static_cast<SLong>(items.size()) && items[static_cast<size_t>(i)].exists
               ? static_cast<int>(i)
               : -1;
  }

  bool CanApply(const PlainNode& n, int it) const {
    if (n.kind == FIXUP_FIELD) return true;
    const Record& r = items[static_cast<size_t>(it)];
    return n.subject == it ? !r.routePending : !r.pitchUnset;
  }

  void Apply(const PlainNode& n) {
    Record& s = items[static_cast<size_t>(n.subject)];
    if (n.kind == FIXUP_FIELD) {
      s.routePending = false;
      return;
    }
    const UniqueID uid = static_cast<UniqueID>(WalkLoader::kBase + n.subject);
    log.emplace_back(n.kind, uid);
    s.pitchUnset = false;
    if (n.kind == FIXUP_PLACE_ON_LEAD_FLIGHT && uid % 2 == 0) {
      tree.Insert(WalkLoader::kBase + (n.subject + 3) % static_cast<SLong>(items.size()), 0,
                  FIXUP_PLACE_IN_FORMATION, n.subject);
    }
  }

  bool Resolve(int it, SLong key) {
    bool applied = false;
    while (true) {
      PlainNode* n = tree.First(key);
      while (n != nullptr && !CanApply(*n, it)) {
        if (key < 0) {
          const SLong now = words_[static_cast<size_t>(-key)];
          if (now != key) {
            PlainNode* next = tree.Next(n);
            tree.Insert(now, 0, n->kind, n->subject);
            tree.Remove(n);
            n = next;
            continue;
          }
        }
        n = tree.Next(n);
      }
      if (n == nullptr) return applied;
      Apply(*n);
      tree.Remove(n);
      applied = true;
    }
  }

  void Walk() {
    bool any = true;
    while (any) {
      any = false;
      for (PlainNode* n : tree.PreOrder()) {
        const int it = ItemOf(n->key);
        if (it >= 0 && Resolve(it, n->key)) {
          any = true;
          break;
        }
      }
    }
  }

  PlainTree tree;
  std::vector<Record> items;
  std::vector<std::pair<SLong, UniqueID>> log;

 private:
  const std::array<SLong, 206>& words_;
};

class FixUpWalkTest : public ExprTestBase {};

TEST_F(FixUpWalkTest, TheWalkAppliesInThePlainOrder) {
  std::mt19937 gen(1066);
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    const int n = 6 + static_cast<int>(gen() % 25);
    for (int g = 1; g <= 3; ++g) words_[static_cast<size_t>(g)] = -g;
    WalkLoader loader;
    loader.items = n;
    PlainWalk plain(n, words_);
    std::vector<std::unique_ptr<FormationItem>> items;
    for (int i = 0; i < n; ++i) {
      auto& it = items.emplace_back(std::make_unique<FormationItem>());
      it->uniqueID.count = static_cast<UWord>(WalkLoader::kBase + i);
      it->pitch = static_cast<Angles>(0x8000);
    }
    auto enter = [&](int i) {
      loader.EnterItem(*items[static_cast<size_t>(i)]);
      plain.items[static_cast<size_t>(i)].exists = true;
    };
    // Some items are there from the start, some with their pitch already known.
    for (int i = 0; i < n; ++i) {
      if (gen() % 3 == 0) enter(i);
      if (gen() % 4 == 0) {
        items[static_cast<size_t>(i)]->pitch = ANGLES_0Deg;
        plain.items[static_cast<size_t>(i)].pitchUnset = false;
      }
    }
    const int ops = 20 + static_cast<int>(gen() % 100);
    for (int op = 0; op < ops; ++op) {
      const int s = static_cast<int>(gen() % static_cast<ULong>(n));
      // Keys: an item (possibly never made), or one named by global 1 to 3 once made.
      SLong key = WalkLoader::kBase + static_cast<SLong>(gen() % static_cast<ULong>(n + 2));
      if (gen() % 8 == 0) key = -static_cast<SLong>(1 + gen() % 3);
      const ULong what = gen() % 10;
      if (what < 2) {
        FormationItem& subject = *items[static_cast<size_t>(s)];
        if (subject.waypoint != Persons2::PendingRef() && key != subject.UID()) {
          loader.FindOrDefer(subject, subject.waypoint, key);
          if (subject.waypoint == Persons2::PendingRef()) plain.Add(FIXUP_FIELD, s, key);
        }
      } else if (what < 8) {
        const auto kind = static_cast<FixUpKind>(FIXUP_FACE_LEAD_FLIGHT + gen() % 4);
        loader.AddFixUp(*items[static_cast<size_t>(s)], key, kind);
        plain.Add(kind, s, key);
      } else if (what == 8) {
        // An item is made and what waits for it resolves.
        const int i = static_cast<int>(gen() % static_cast<ULong>(n));
        enter(i);
        const SLong k = WalkLoader::kBase + i;
        loader.ResolveFixUps(items[static_cast<size_t>(i)].get(), k);
        plain.Resolve(i, k);
      } else {
        // A made item takes the name of a global.
        const int i = static_cast<int>(gen() % static_cast<ULong>(n));
        if (!plain.items[static_cast<size_t>(i)].exists) continue;
        const int g = 1 + static_cast<int>(gen() % 3);
        words_[static_cast<size_t>(g)] = WalkLoader::kBase + i;
        loader.ResolveFixUps(items[static_cast<size_t>(i)].get(), -g);
        plain.Resolve(i, -g);
      }
      ASSERT_EQ(loader.log, plain.log) << op;
    }
    // Two files' walks: the second after the rest of the items are made.
    for (int file = 0; file < 2; ++file) {
      SCOPED_TRACE(file);
      if (file == 1) {
        for (int i = 0; i < n; ++i) {
          if (!plain.items[static_cast<size_t>(i)].exists) enter(i);
        }
      }
      loader.ApplyPendingFixUps();
      plain.Walk();
      ASSERT_EQ(loader.log, plain.log);
      // What remains is the same tree.
      std::vector<std::pair<SLong, SLong>> left;
      std::vector<std::pair<SLong, SLong>> plainLeft;
      if (const FixUpTree* tree = loader.FixUps()) {
        ASSERT_TRUE(tree->CheckConsistency());
        for (const FixUpNode* f : tree->PreOrder()) left.emplace_back(f->key, f->kind);
      }
      for (const PlainNode* p : plain.tree.PreOrder()) plainLeft.emplace_back(p->key, p->kind);
      ASSERT_EQ(left, plainLeft);
    }
    for (int i = 0; i < n; ++i) ClearUIDEntry(static_cast<UniqueID>(WalkLoader::kBase + i));
  }
}

}  // namespace
