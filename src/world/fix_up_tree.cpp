#include "world/fix_up_tree.h"

#include <iterator>
#include <limits>
#include <utility>

namespace {

using fix_up_detail::Token;

// The pre-order sequence is a treap ordered by position: split and merge by counts, with parent
// links so that a token's position can be read by walking up.

uint32_t SizeOf(const Token* t) {
  return t != nullptr ? t->size : 0;
}

uint32_t MarksOf(const Token* t) {
  return t != nullptr ? t->marks : 0;
}

void Update(Token* t) {
  t->size = 1 + SizeOf(t->left) + SizeOf(t->right);
  t->marks = (t->marked ? 1 : 0) + MarksOf(t->left) + MarksOf(t->right);
  if (t->left != nullptr) t->left->parent = t;
  if (t->right != nullptr) t->right->parent = t;
}

Token* Merge(Token* a, Token* b) {
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  if (a->priority > b->priority) {
    a->right = Merge(a->right, b);
    Update(a);
    return a;
  }
  b->left = Merge(a, b->left);
  Update(b);
  return b;
}

// The first k tokens of t into a, the rest into b.
void Split(Token* t, uint32_t k, Token*& a, Token*& b) {
  if (t == nullptr) {
    a = nullptr;
    b = nullptr;
    return;
  }
  if (SizeOf(t->left) >= k) {
    Split(t->left, k, a, t->left);
    Update(t);
    b = t;
  } else {
    Split(t->right, k - SizeOf(t->left) - 1, t->right, b);
    Update(t);
    a = t;
  }
}

// The token's position in the sequence, from 0.
uint32_t Rank(const Token* t) {
  uint32_t r = SizeOf(t->left);
  for (; t->parent != nullptr; t = t->parent) {
    if (t == t->parent->right) r += SizeOf(t->parent->left) + 1;
  }
  return r;
}

void ResetToken(Token& t, FixUpNode* node, uint32_t priority) {
  t = Token{};
  t.node = node;
  t.priority = priority;
}

}  // namespace

FixUpTree::FixUpTree() = default;

FixUpTree::~FixUpTree() {
  Clear();
}

void FixUpTree::Clear() {
  for (FixUpNode* n : index_) delete n;
  index_.clear();
  root_ = nullptr;
  sequence_ = nullptr;
}

namespace {

// Inserts the sequence piece (a treap root) before position pos of the sequence.
void InsertPiece(Token*& sequence, uint32_t pos, Token* piece) {
  Token* a;
  Token* b;
  Split(sequence, pos, a, b);
  sequence = Merge(Merge(a, piece), b);
  sequence->parent = nullptr;
}

// Cuts len tokens from position pos out of the sequence and returns them as a piece.
Token* CutPiece(Token*& sequence, uint32_t pos, uint32_t len) {
  Token* a;
  Token* rest;
  Token* piece;
  Token* c;
  Split(sequence, pos, a, rest);
  Split(rest, len, piece, c);
  sequence = Merge(a, c);
  if (sequence != nullptr) sequence->parent = nullptr;
  if (piece != nullptr) piece->parent = nullptr;
  return piece;
}

}  // namespace

FixUpNode* FixUpTree::Insert(std::unique_ptr<FixUpNode> owned) {
  FixUpNode* n = owned.release();
  n->seq_ = nextSeq_++;
  n->left = nullptr;
  n->right = nullptr;
  n->parent = nullptr;
  // Priorities only balance the sequence; they never change an order.
  auto next = [this] {
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    return random_;
  };
  ResetToken(n->enter_, n, next());
  ResetToken(n->exit_, n, next());
  Token* pair = Merge(&n->enter_, &n->exit_);
  pair->parent = nullptr;

  // A search for the key ends on the null link between the node's neighbours in key order:
  // the right link of the one before when it is free, else the left link of the one after.
  const auto after = index_.lower_bound(ByKey::Probe{n->key, std::numeric_limits<uint64_t>::max()});
  FixUpNode* succ = after != index_.end() ? *after : nullptr;
  FixUpNode* pred = after != index_.begin() ? *std::prev(after) : nullptr;
  if (root_ == nullptr) {
    root_ = n;
    sequence_ = pair;
  } else if (pred != nullptr && pred->right == nullptr) {
    // The last child of pred: just before pred's exit.
    pred->right = n;
    n->parent = pred;
    InsertPiece(sequence_, Rank(&pred->exit_), pair);
  } else {
    // The first child of succ: just after succ's entry.
    succ->left = n;
    n->parent = succ;
    InsertPiece(sequence_, Rank(&succ->enter_) + 1, pair);
  }
  index_.insert(after, n);
  return n;
}

void FixUpTree::Replace(FixUpNode* node, FixUpNode* replacement) {
  FixUpNode* parent = node->parent;
  if (replacement != nullptr) replacement->parent = parent;
  if (parent == nullptr) {
    root_ = replacement;
  } else if (parent->left == node) {
    parent->left = replacement;
  } else {
    parent->right = replacement;
  }
}

std::unique_ptr<FixUpNode> FixUpTree::Remove(FixUpNode* n) {
  FixUpNode* l = n->left;
  FixUpNode* r = n->right;
  const auto at = index_.find(n);
  if (l != nullptr && r != nullptr) {
    // The left subtree's last node in key order is the node just before this one.
    FixUpNode* last = *std::prev(at);
    const uint32_t from = Rank(&r->enter_);
    const uint32_t to = Rank(&r->exit_);
    Token* block = CutPiece(sequence_, from, to - from + 1);
    InsertPiece(sequence_, Rank(&last->exit_), block);
    last->right = r;
    r->parent = last;
    Replace(n, l);
  } else {
    Replace(n, l != nullptr ? l : r);
  }
  CutPiece(sequence_, Rank(&n->exit_), 1);
  CutPiece(sequence_, Rank(&n->enter_), 1);
  index_.erase(at);
  n->left = nullptr;
  n->right = nullptr;
  n->parent = nullptr;
  return std::unique_ptr<FixUpNode>(n);
}

FixUpNode* FixUpTree::First(SLong key) const {
  const auto it = index_.lower_bound(ByKey::Probe{key, 0});
  return it != index_.end() && (*it)->key == key ? *it : nullptr;
}

FixUpNode* FixUpTree::NextOfKey(const FixUpNode* node) const {
  const auto it = index_.upper_bound(ByKey::Probe{node->key, node->seq_});
  return it != index_.end() && (*it)->key == node->key ? *it : nullptr;
}

FixUpNode* FixUpTree::FirstOfNextKey(const FixUpNode* node) const {
  const auto it = index_.lower_bound(ByKey::Probe{node->key, std::numeric_limits<uint64_t>::max()});
  return it != index_.end() ? *it : nullptr;
}

FixUpNode* FixUpTree::FirstInKeyOrder() const {
  return index_.empty() ? nullptr : *index_.begin();
}

void FixUpTree::SetMark(FixUpNode* node, bool marked) {
  Token* t = &node->enter_;
  if (t->marked == marked) return;
  t->marked = marked;
  for (; t != nullptr; t = t->parent) {
    t->marks = (t->marked ? 1 : 0) + MarksOf(t->left) + MarksOf(t->right);
  }
}

FixUpNode* FixUpTree::FirstMarked() const {
  const Token* t = sequence_;
  if (MarksOf(t) == 0) return nullptr;
  while (true) {
    if (MarksOf(t->left) > 0) {
      t = t->left;
    } else if (t->marked) {
      return t->node;
    } else {
      t = t->right;
    }
  }
}

std::vector<FixUpNode*> FixUpTree::PreOrder() const {
  std::vector<FixUpNode*> out;
  std::vector<const Token*> stack;
  const Token* t = sequence_;
  while (t != nullptr || !stack.empty()) {
    while (t != nullptr) {
      stack.push_back(t);
      t = t->left;
    }
    t = stack.back();
    stack.pop_back();
    if (t == &t->node->enter_) out.push_back(t->node);
    t = t->right;
  }
  return out;
}

bool FixUpTree::CheckConsistency() const {
  if (SizeOf(sequence_) != 2 * index_.size()) return false;
  if ((root_ == nullptr) != index_.empty()) return false;
  if (root_ != nullptr && root_->parent != nullptr) return false;
  // Pre-order and in-order of the tree itself, without recursion (it may be a long chain).
  std::vector<FixUpNode*> pre;
  std::vector<FixUpNode*> in;
  std::vector<FixUpNode*> stack;
  if (root_ != nullptr) stack.push_back(root_);
  while (!stack.empty()) {
    FixUpNode* n = stack.back();
    stack.pop_back();
    pre.push_back(n);
    if (n->right != nullptr) {
      if (n->right->parent != n) return false;
      stack.push_back(n->right);
    }
    if (n->left != nullptr) {
      if (n->left->parent != n) return false;
      stack.push_back(n->left);
    }
  }
  FixUpNode* n = root_;
  while (n != nullptr || !stack.empty()) {
    while (n != nullptr) {
      stack.push_back(n);
      n = n->left;
    }
    n = stack.back();
    stack.pop_back();
    in.push_back(n);
    n = n->right;
  }
  if (pre != PreOrder()) return false;
  return std::vector<FixUpNode*>(index_.begin(), index_.end()) == in;
}
