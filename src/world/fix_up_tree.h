#pragma once
// The fix-up tree of a battlefield load: the references to items not made yet, kept in a binary
// search tree keyed by the awaited UID (or minus a battlefield global-variable number). Smaller
// keys go left, larger right, and a node of an equal key goes to the right of the last node with
// that key, so the nodes of one key are met in the order they were recorded.
//
// The loader walks the tree in pre-order (node, left subtree, right subtree) after each file, so
// the order in which references are applied depends on the tree's shape, and the tree is kept
// unbalanced as recorded. A removed node's left subtree takes its place and its right subtree
// hangs below the last node of the left one; this keeps the pre-order of the other nodes.
//
// Keys arrive mostly in rising order (references point forward in a file), which makes the tree
// a long chain. So that no operation walks the chain, the tree is mirrored by an ordered index
// of its nodes (searches, and the place of a new node next to its neighbours in key order) and by
// its pre-order held in a balanced sequence (the first marked node of the walk). Every operation
// costs O(log n) whatever the shape.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "core/types.h"
#include "world/expr.h"

class item;

// What a node does when the awaited item is there.
enum FixUpKind : SLong {
  FIXUP_FIELD = 1,                 // a pointer field is set to the item
  FIXUP_POSITION = 2,              // the position is evaluated again and added
  FIXUP_POSITION_TO_SECTOR = 3,    // the same, then the subject goes into its world sector
  FIXUP_FACE_LEAD_FLIGHT = 4,      // the subject faces its lead flight
  FIXUP_FACE_ROUTE = 5,            // the subject faces its route
  FIXUP_PLACE_ON_LEAD_FLIGHT = 6,  // the subject takes its place on its lead flight
  FIXUP_PLACE_IN_FORMATION = 7,    // the subject takes its place in its formation
};

class FixUpNode;

namespace fix_up_detail {
// One entry of the pre-order sequence: each node has an entry token and an exit token, so that
// a node's subtree is the run of tokens between its two.
struct Token {
  Token* left = nullptr;
  Token* right = nullptr;
  Token* parent = nullptr;
  FixUpNode* node = nullptr;
  uint32_t priority = 0;
  uint32_t size = 1;   // tokens in this sequence subtree
  uint32_t marks = 0;  // marked tokens in this sequence subtree
  bool marked = false;
};
}  // namespace fix_up_detail

class FixUpNode {
 public:
  FixUpNode(SLong nodeKind, SLong awaited) : kind(nodeKind), key(awaited) {}
  FixUpNode(const FixUpNode&) = delete;
  FixUpNode& operator=(const FixUpNode&) = delete;

  SLong kind;
  // Kinds 2 to 7: the item to finish. Kind 1: the record that holds the field.
  item* subject = nullptr;
  // Kind 1: the field and how the item is stored in it.
  void* field = nullptr;
  void (*assign)(void* field, item* value) = nullptr;
  ExprHolder position;  // kinds 2 and 3; none: the awaited item's own position
  SLong key;

  // The search tree as recorded.
  FixUpNode* left = nullptr;
  FixUpNode* right = nullptr;
  FixUpNode* parent = nullptr;

 private:
  friend class FixUpTree;
  uint64_t seq_ = 0;  // recording order, which orders the nodes of one key
  fix_up_detail::Token enter_;
  fix_up_detail::Token exit_;
};

class FixUpTree {
 public:
  FixUpTree();
  FixUpTree(const FixUpTree&) = delete;
  FixUpTree& operator=(const FixUpTree&) = delete;
  ~FixUpTree();

  bool Empty() const { return root_ == nullptr; }
  size_t Size() const { return index_.size(); }
  FixUpNode* Root() const { return root_; }

  // Hangs the node where a search for its key ends (after the nodes of an equal key).
  FixUpNode* Insert(std::unique_ptr<FixUpNode> node);
  // Takes the node out: its left subtree takes its place, its right subtree hangs below the
  // left one's last node.
  std::unique_ptr<FixUpNode> Remove(FixUpNode* node);
  // Frees every node.
  void Clear();

  // The first node a search for the key meets (the first recorded of the key), or null.
  FixUpNode* First(SLong key) const;
  // The node a search moves on to after this one: the next recorded of the same key, or null.
  FixUpNode* NextOfKey(const FixUpNode* node) const;
  // The first node of the next larger key, or null: with First(smallest) it visits every key.
  FixUpNode* FirstOfNextKey(const FixUpNode* node) const;
  FixUpNode* FirstInKeyOrder() const;

  // Marks for the walk: the first marked node in pre-order.
  void SetMark(FixUpNode* node, bool marked);
  bool IsMarked(const FixUpNode* node) const { return node->enter_.marked; }
  FixUpNode* FirstMarked() const;

  // Calls f for every node, in key order.
  template <class F>
  void ForEach(F f) const {
    for (FixUpNode* n : index_) f(*n);
  }

  // The nodes in pre-order, as the sequence holds it (for checks).
  std::vector<FixUpNode*> PreOrder() const;
  // True when the sequence, the index and the parent links agree with the tree (for checks).
  bool CheckConsistency() const;

 private:
  struct ByKey {
    using is_transparent = void;
    struct Probe {
      SLong key;
      uint64_t seq;
    };
    bool operator()(const FixUpNode* a, const FixUpNode* b) const {
      return a->key != b->key ? a->key < b->key : a->seq_ < b->seq_;
    }
    bool operator()(const FixUpNode* a, const Probe& b) const {
      return a->key != b.key ? a->key < b.key : a->seq_ < b.seq;
    }
    bool operator()(const Probe& a, const FixUpNode* b) const {
      return a.key != b->key ? a.key < b->key : a.seq < b->seq_;
    }
  };

  // Replaces node in its parent's child link (or as the root) by replacement.
  void Replace(FixUpNode* node, FixUpNode* replacement);

  FixUpNode* root_ = nullptr;
  std::set<FixUpNode*, ByKey> index_;
  fix_up_detail::Token* sequence_ = nullptr;
  uint64_t nextSeq_ = 1;
  uint32_t random_ = 0x9E3779B9u;
};
