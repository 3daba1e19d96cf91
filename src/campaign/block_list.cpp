/*
 * Stores keyed byte records in a singly linked chain of fixed-size nodes and lets a cursor append
 * to or walk the nodes of one key. The list owns its nodes, while a cursor only points into the
 * chain, so close a cursor before its list is cleared or destroyed. Open comes first, as it gives
 * the cursor its list; reading then goes through NextItem, and ReadElement up to the count in the
 * item's entry. Writes and reads apply the same fit test, which is how a reader finds the node a
 * value went into.
 */
#include "campaign/block_list.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
// Negative means no limit; otherwise it is compared with blLiveNodes, which counts the nodes of
// all lists together.
SLong blNodeLimit = -1;
SLong blLiveNodes = 0;

UWord BlReadLE16(const UByte* p) {
  return static_cast<UWord>(p[0] | (p[1] << 8));
}
}  // namespace

namespace block_list {
void SetNodeLimitForTests(SLong limit) {
  blNodeLimit = limit;
}
SLong LiveNodes() {
  return blLiveNodes;
}
void ResetForTests() {
  // The live count stays as it is, because lists may still hold nodes.
  blNodeLimit = -1;
}
}  // namespace block_list

// ---- BlockList ----

BlockList& BlockList::operator=(BlockList&& other) noexcept {
  // Without this test a self-move would free the very nodes it is about to take.
  if (this != &other) {
    Clear();
    head = other.head;
    other.head = nullptr;
  }
  return *this;
}

BlockListNode* BlockList::NewNode(UWord key) {
  if (blNodeLimit >= 0 && blLiveNodes >= blNodeLimit) return nullptr;
  auto* node = new (std::nothrow) BlockListNode;
  if (node == nullptr) return nullptr;
  node->key = key;
  ++blLiveNodes;
  return node;
}

void BlockList::FreeNode(BlockListNode* node) {
  if (node == nullptr) return;
  delete node;
  --blLiveNodes;
}

void BlockList::Clear() {
  while (head != nullptr) {
    BlockListNode* next = head->next;
    FreeNode(head);
    head = next;
  }
}

bool BlockList::DeleteKey(UWord key) {
  bool found = false;
  BlockListNode** link = &head;
  while (*link != nullptr) {
    if ((*link)->key == key) {
      // After a removal the link already holds the following node, which may have the same key, so
      // it moves on only past a kept node.
      BlockListNode* gone = *link;
      *link = gone->next;
      FreeNode(gone);
      found = true;
    } else {
      link = &(*link)->next;
    }
  }
  return found;
}

SLong BlockList::NodeCount() const {
  SLong n = 0;
  for (const BlockListNode* p = head; p != nullptr; p = p->next) ++n;
  return n;
}

bool BlockList::AppendNode(UWord key, const UByte* bytes, std::size_t n) {
  BlockListNode* node = NewNode(key);
  if (node == nullptr) return false;
  const std::size_t taken = std::min<std::size_t>(n, BlockListNode::DATA_SIZE);
  if (taken > 0) std::memcpy(node->data, bytes, taken);
  node->used = static_cast<UWord>(taken);
  BlockListNode** link = &head;
  while (*link != nullptr) link = &(*link)->next;
  *link = node;
  return true;
}

void BlockList::Serialise(std::vector<UByte>& out) const {
  for (const BlockListNode* p = head; p != nullptr; p = p->next) {
    out.push_back(static_cast<UByte>(p->key));
    out.push_back(static_cast<UByte>(p->key >> 8));
    out.push_back(static_cast<UByte>(p->used));
    out.push_back(static_cast<UByte>(p->used >> 8));
    out.insert(out.end(), p->data, p->data + p->used);
  }
}

bool BlockList::Deserialise(const UByte* bytes, std::size_t n) {
  Clear();
  std::size_t at = 0;
  while (at < n) {
    if (n - at < 4) return false;
    const UWord key = BlReadLE16(bytes + at);
    // A claim beyond the input is cut to what remains: with 10 bytes left and a claim of 50, 6 are
    // taken after the 4 header bytes.
    const std::size_t used = std::min<std::size_t>(BlReadLE16(bytes + at + 2), n - at - 4);
    at += 4;
    if (!AppendNode(key, bytes + at, used)) return false;
    // A used count above a node's size skips the rest of what it claims.
    at += used;
  }
  return true;
}

// ---- BlockListCursor ----

void BlockListCursor::Open(BlockList& list, UWord key) {
  Close();
  list_ = &list;
  key_ = key;
  position_ = 0;
  item_ = 0;
  status_ = 0;
  shape_ = 0;
  elementsLeft_ = 0;
  created_ = false;
  node_ = nullptr;
  if (key == 0) {
    if (list.head != nullptr && list.head->key == 0) {
      node_ = list.head;
      return;
    }
    node_ = BlockList::NewNode(0);
    if (node_ == nullptr) return;
    node_->next = list.head;
    list.head = node_;
    created_ = true;
    return;
  }
  // Walking the links leaves this one on the last null next, or on head in an empty list, which is
  // where a new node is hooked in.
  BlockListNode** link = &list.head;
  for (; *link != nullptr; link = &(*link)->next) {
    if ((*link)->key == key) {
      node_ = *link;
      return;
    }
  }
  node_ = BlockList::NewNode(key);
  if (node_ == nullptr) return;
  *link = node_;
  created_ = true;
}

void BlockListCursor::Close() {
  if (created_ && node_ != nullptr && node_->used == 0 && list_ != nullptr) {
    for (BlockListNode** link = &list_->head; *link != nullptr; link = &(*link)->next) {
      if (*link == node_) {
        *link = node_->next;
        BlockList::FreeNode(node_);
        break;
      }
    }
    node_ = nullptr;
  }
  // A node that was kept belongs to the list from here on, so a second Close cannot remove it.
  created_ = false;
}

SLong BlockListCursor::NextKey() {
  // The next key is found before closing: an empty key-0 node made at the head goes on close,
  // and the keys after it must still be reached.
  BlockListNode* p = node_;
  if (p != nullptr) {
    const UWord current = p->key;
    while (p != nullptr && p->key == current) p = p->next;
  }
  Close();
  if (list_ == nullptr) return 0;
  node_ = p;
  position_ = 0;
  item_ = 0;
  elementsLeft_ = 0;
  if (p == nullptr) return 0;
  key_ = p->key;
  return key_;
}

bool BlockListCursor::SeekKey(UWord key) {
  Close();
  if (list_ == nullptr) return false;
  BlockListNode* p = list_->head;
  while (p != nullptr && p->key != key) p = p->next;
  position_ = 0;
  item_ = 0;
  elementsLeft_ = 0;
  if (p == nullptr) return false;
  node_ = p;
  key_ = key;
  return true;
}

bool BlockListCursor::Write(const UByte* bytes, std::size_t n) {
  if (node_ == nullptr || n > static_cast<std::size_t>(BlockListNode::DATA_SIZE)) {
    ++dropped_;
    return false;
  }
  // With 1000 bytes used, 24 more still fit, but a value of 30 goes whole into a fresh node and
  // the last 24 bytes stay unused.
  if (n > static_cast<std::size_t>(BlockListNode::DATA_SIZE - node_->used)) {
    BlockListNode* fresh = BlockList::NewNode(static_cast<UWord>(key_));
    if (fresh == nullptr) {
      // Nothing is written through a node that is not there.
      ++dropped_;
      return false;
    }
    fresh->next = node_->next;
    node_->next = fresh;
    node_ = fresh;
  }
  // Bytes go after the node's used ones wherever reading stood, and the position follows them.
  if (n > 0) std::memcpy(node_->data + node_->used, bytes, n);
  node_->used = static_cast<UWord>(node_->used + n);
  position_ = node_->used;
  return true;
}

bool BlockListCursor::WriteWord(UWord v) {
  const UByte b[2] = {static_cast<UByte>(v), static_cast<UByte>(v >> 8)};
  return Write(b, 2);
}

bool BlockListCursor::WriteBlob(const UByte* bytes, UWord n) {
  if (!WriteWord(n)) return false;
  return Write(bytes, n);
}

bool BlockListCursor::WriteElement(UByte code, const UByte* data, std::size_t n) {
  constexpr UByte kDataFollows = 0x40;
  if (data == nullptr) n = 0;
  // The 2 is the blob's length word, so an element keeps at most 1022 bytes of data; with 1023
  // only its code is written.
  if (n + 2 > static_cast<std::size_t>(BlockListNode::DATA_SIZE)) {
    ++cut_;
    n = 0;
  }
  if (n == 0) return WriteByte(static_cast<UByte>(code & ~kDataFollows));
  if (!WriteByte(static_cast<UByte>(code | kDataFollows))) return false;
  return WriteBlob(data, static_cast<UWord>(n));
}

bool BlockListCursor::PlaceRead(std::size_t n) {
  if (node_ == nullptr) return false;
  // The mirror of Write's test: at position 1000 a read of 30 goes on in the next node, while a
  // read of 10 stays and fails if only 1005 bytes are used.
  if (position_ + static_cast<SLong>(n) > BlockListNode::DATA_SIZE) {
    BlockListNode* next = node_->next;
    if (next == nullptr || next->key != node_->key) return false;
    node_ = next;
    position_ = 0;
  }
  // One hop is enough, since a length above 1024 fails here even from position 0.
  return position_ + static_cast<SLong>(n) <= node_->used;
}

bool BlockListCursor::Read(UByte* out, std::size_t n) {
  if (!PlaceRead(n)) {
    if (n > 0) std::memset(out, 0, n);
    return false;
  }
  if (n > 0) std::memcpy(out, node_->data + position_, n);
  position_ += static_cast<SLong>(n);
  return true;
}

UByte BlockListCursor::ReadByte() {
  UByte b = 0;
  Read(&b, 1);
  return b;
}

UWord BlockListCursor::ReadWord() {
  UByte b[2] = {};
  Read(b, 2);
  return BlReadLE16(b);
}

bool BlockListCursor::ReadElement(UByte& code, UWord& length, const UByte*& data) {
  code = 0;
  length = 0;
  data = nullptr;
  if (elementsLeft_ <= 0) return false;
  --elementsLeft_;
  UByte c = 0;
  if (!Read(&c, 1)) {
    // Dropping the rest of the count makes further calls fail at once instead of reading on from
    // the middle of a broken element.
    elementsLeft_ = 0;
    return false;
  }
  code = c;
  if ((c & 0x40) == 0) return true;
  UByte w[2] = {};
  if (!Read(w, 2)) {
    elementsLeft_ = 0;
    return false;
  }
  const UWord n = BlReadLE16(w);
  if (!PlaceRead(n)) {
    elementsLeft_ = 0;
    return false;
  }
  length = n;
  // This points into the node itself, so it holds only as long as the node lives. PlaceRead has
  // made sure that the bytes lie in one node.
  data = n > 0 ? node_->data + position_ : nullptr;
  position_ += n;
  return true;
}

bool BlockListCursor::SkipElement() {
  UByte code = 0;
  UWord length = 0;
  const UByte* data = nullptr;
  return ReadElement(code, length, data);
}

UWord BlockListCursor::NextItem() {
  while (elementsLeft_ > 0) {
    if (!SkipElement()) break;
  }
  item_ = 0;
  status_ = 0;
  shape_ = 0;
  elementsLeft_ = 0;
  UByte entry[7] = {};
  if (!Read(entry, 2)) return 0;
  const UWord ref = BlReadLE16(entry);
  if (ref == 0) return 0;
  // Each value is placed on its own: from position 1020 the reference and status fill the node and
  // the shape comes from the next one. A single read of 7 would look for all of them there.
  if (!Read(entry + 2, 2) || !Read(entry + 4, 2) || !Read(entry + 6, 1)) return 0;
  item_ = ref;
  status_ = BlReadLE16(entry + 2);
  shape_ = BlReadLE16(entry + 4);
  elementsLeft_ = entry[6];
  return ref;
}

bool BlockListCursor::SeekItem(UWord ref) {
  // The search only goes forward, so an item already passed is not found until the key is sought
  // again.
  for (UWord r = NextItem(); r != 0; r = NextItem()) {
    if (r == ref) return true;
  }
  return false;
}

void BlockListCursor::CopyTo(BlockListCursor& copy) const {
  copy.Close();
  // Only the cursor that made an empty node may free it on Close.
  copy.created_ = false;
  copy.key_ = key_;
  copy.list_ = list_;
  copy.node_ = node_;
  copy.position_ = position_;
  copy.elementsLeft_ = elementsLeft_;
  copy.item_ = item_;
  copy.status_ = status_;
  copy.shape_ = shape_;
}

std::unique_ptr<BlockListCursor> BlockListCursor::Copy() const {
  auto copy = std::make_unique<BlockListCursor>();
  CopyTo(*copy);
  return copy;
}

void BlockListCursor::Delete() {
  // Close leaves node_ set when the node is kept, so it is cleared below; the cursor then needs a
  // new Open.
  Close();
  list_ = nullptr;
  node_ = nullptr;
}
