/*
 * Keeps doubly linked lists whose links live in the elements, strung between two sentinel nodes
 * owned by the list. Insertions go through InsertAfter or InsertBefore and removals through
 * Unlink, which keep both neighbours' links in step. A sentinel in an intact list has one null
 * link: walks recognise the end by it, and Unlink leaves the sentinel alone because of it.
 */
#include "core/node_list.h"

ANode::~ANode() {
  Unlink();
}

SLong ANode::Compare(const ANode* /*other*/) const {
  return 0;
}

void ANode::Unlink() {
  if (!InList()) return;
  previous_->next_ = next_;
  next_->previous_ = previous_;
  previous_ = nullptr;
  next_ = nullptr;
}

void ANode::InsertAfter(ANode* after) {
  if (after == this || after == nullptr || after->next_ == nullptr) return;
  // Unlinking comes before after->next_ is read: for a node already right behind after, that link
  // would be the node itself.
  Unlink();
  previous_ = after;
  next_ = after->next_;
  after->next_->previous_ = this;
  after->next_ = this;
}

void ANode::InsertBefore(ANode* before) {
  if (before == this || before == nullptr || before->previous_ == nullptr) return;
  Unlink();
  next_ = before;
  // Takes the old predecessor before the next line overwrites the link to it.
  previous_ = before->previous_;
  before->previous_ = this;
  previous_->next_ = this;
}

AList::AList(Kind kind) {
  InitSentinels();
  if (kind == kLocked) lock_ = std::make_unique<std::recursive_mutex>();
}

AList::~AList() {
  // Runs while both sentinels still exist; their own destructors then find a null link and change
  // nothing.
  InitSentinels();
}

void AList::InitSentinels() {
  // Detach whatever is still listed so that no element keeps links into this list.
  ANode* n = head_.next_;
  // During construction head_.next_ is still null, so the loop is skipped.
  while (n != nullptr && n != &tail_) {
    ANode* next = n->next_;
    n->previous_ = nullptr;
    n->next_ = nullptr;
    n = next;
  }
  head_.previous_ = nullptr;
  head_.next_ = &tail_;
  tail_.previous_ = &head_;
  tail_.next_ = nullptr;
}

void AList::Lock() {
  if (lock_) lock_->lock();
}

void AList::Unlock() {
  if (lock_) lock_->unlock();
}

ANode* AList::First() const {
  return Next(&head_);
}

ANode* AList::Last() const {
  return Prev(&tail_);
}

ANode* AList::Next(const ANode* node) const {
  if (node == nullptr) return nullptr;
  ANode* n = node->next_;
  // The tail sentinel is the node whose next link is null.
  return (n == nullptr || n->next_ == nullptr) ? nullptr : n;
}

ANode* AList::Prev(const ANode* node) const {
  if (node == nullptr) return nullptr;
  ANode* p = node->previous_;
  return (p == nullptr || p->previous_ == nullptr) ? nullptr : p;
}

void AList::AddHead(ANode* node) {
  if (node != nullptr) node->InsertAfter(&head_);
}

void AList::AddTail(ANode* node) {
  if (node != nullptr) node->InsertBefore(&tail_);
}

ANode* AList::RemoveHead() {
  ANode* n = First();
  if (n != nullptr) n->Unlink();
  return n;
}

ANode* AList::RemoveTail() {
  ANode* n = Last();
  if (n != nullptr) n->Unlink();
  return n;
}

void AList::InsertSorted(ANode* node) {
  if (node == nullptr) return;
  // Out of any list first, so that the walk never compares the node with itself.
  node->Unlink();
  // When Compare returns 0 throughout, as in the base class, no place is found and the node goes
  // to the tail.
  for (ANode* e = First(); e != nullptr; e = Next(e)) {
    if (e->Compare(node) > 0) {
      node->InsertBefore(e);
      return;
    }
  }
  AddTail(node);
}
