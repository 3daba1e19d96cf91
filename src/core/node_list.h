#pragma once
// Intrusive doubly linked lists: elements derive from ANode and carry their own links; a list
// is two sentinel nodes and, when it is shared between threads, a lock. The list never copies
// or allocates elements. Inserting a node that is in a list first takes it out of that list.
//
// The operations take no lock themselves: code sharing a locked list brackets every walk and
// change with Lock() and Unlock().
//
//   for (ANode* n = list.First(); n != nullptr;) {
//     ANode* next = list.Next(n);  // read before unlinking n
//     if (Dead(n)) n->Unlink();
//     n = next;
//   }

#include <memory>
#include <mutex>

#include "core/types.h"

class AList;

class ANode {
 public:
  ANode() = default;
  ANode(const ANode&) = delete;
  ANode& operator=(const ANode&) = delete;
  // Unlinks the node, so that a destroyed element never leaves its list pointing at freed
  // memory.
  virtual ~ANode();

  // Order value: greater than 0 when this node sorts after other. The base orders nothing.
  virtual SLong Compare(const ANode* other) const;

  // Joins the neighbours to each other and clears both links; nothing when not in a list.
  void Unlink();
  // Inserts this node after (before) the given node, leaving any list it was in.
  void InsertAfter(ANode* after);
  void InsertBefore(ANode* before);

  // A node is in a list exactly when both links are set.
  bool InList() const { return previous_ != nullptr && next_ != nullptr; }
  ANode* Previous() const { return previous_; }
  ANode* NextNode() const { return next_; }

 private:
  friend class AList;
  ANode* previous_ = nullptr;
  ANode* next_ = nullptr;
};

class AList {
 public:
  enum Kind { kLocked, kUnlocked };

  // A locked list by default, as lists shared between threads need.
  explicit AList(Kind kind = kLocked);
  AList(const AList&) = delete;
  AList& operator=(const AList&) = delete;
  // Leaves the elements alive but no longer in any list.
  ~AList();

  // Links the two sentinels to each other (an empty list); the elements are dropped from
  // the list without being touched otherwise.
  void InitSentinels();

  // Recursive, like the critical section it stands for; nothing on an unlocked list.
  void Lock();
  void Unlock();
  bool IsLocked() const { return lock_ != nullptr; }

  ANode* First() const;
  ANode* Last() const;
  ANode* Next(const ANode* node) const;
  ANode* Prev(const ANode* node) const;
  bool Empty() const { return First() == nullptr; }

  void AddHead(ANode* node);
  void AddTail(ANode* node);
  ANode* RemoveHead();
  ANode* RemoveTail();
  // Inserts before the first element that sorts after node, so equal elements keep their
  // order of insertion; at the tail when none does.
  void InsertSorted(ANode* node);

 private:
  ANode head_;
  ANode tail_;
  std::unique_ptr<std::recursive_mutex> lock_;
};
