#pragma once
// A keyed chain of fixed-size nodes, each holding up to 1024 bytes of records under a 16-bit
// key, read and written through a cursor. The campaign keeps the ground damage of its missions
// in one (world_damage.h); saves, replays and the network hand it in, so every read is bounded
// by the node's used bytes and a read past a key's last node ends the key.
//
// No lock: the thread that ends or starts the 3D instance, or the campaign's thread.

#include <cstddef>
#include <memory>
#include <vector>

#include "core/types.h"

struct BlockListNode {
  static constexpr int DATA_SIZE = 1024;
  UWord key = 0;
  UWord used = 0;  // bytes of data written
  BlockListNode* next = nullptr;
  UByte data[DATA_SIZE] = {};
};

class BlockList {
 public:
  BlockList() = default;
  ~BlockList() { Clear(); }
  BlockList(const BlockList&) = delete;
  BlockList& operator=(const BlockList&) = delete;
  BlockList(BlockList&& other) noexcept : head(other.head) { other.head = nullptr; }
  BlockList& operator=(BlockList&& other) noexcept;

  // Frees every node.
  void Clear();
  // Removes the nodes of one key; false when it has none.
  bool DeleteKey(UWord key);
  bool Empty() const { return head == nullptr; }
  SLong NodeCount() const;

  // A node of the key with these bytes (at most 1024 taken) appended at the end: the loaders of
  // saves, replays and packets rebuild the chain with it. False when no node could be made.
  bool AppendNode(UWord key, const UByte* bytes, std::size_t n);
  // Every node as key, used and the used bytes (little-endian words).
  void Serialise(std::vector<UByte>& out) const;
  // The reverse of Serialise over the whole input; a node cut short keeps what is there. The
  // list is cleared first. False when the input ended inside a node header or a node could not
  // be made.
  bool Deserialise(const UByte* bytes, std::size_t n);

  // A node, or null when none can be had (tests limit the count to see the failure).
  static BlockListNode* NewNode(UWord key);
  static void FreeNode(BlockListNode* node);

  BlockListNode* head = nullptr;
};

// Reads and writes one key's records. Values never straddle two nodes: a write that does not fit
// the rest of the node goes whole into a new node of the key after the current one, and a read
// whose end would pass the node's data goes on at the start of the next node of the key.
class BlockListCursor {
 public:
  BlockListCursor() = default;
  ~BlockListCursor() { Close(); }
  BlockListCursor(const BlockListCursor&) = delete;
  BlockListCursor& operator=(const BlockListCursor&) = delete;

  // Key 0: the first node when it has key 0, else a new key-0 node at the head. Other keys: the
  // first node of the key, else a new node at the end. A new node is zeroed and marked created.
  void Open(BlockList& list, UWord key);
  // A node this cursor made and wrote nothing into is unlinked and freed.
  void Close();
  // Close, then the first node of the next different key (position 0); 0 when none.
  SLong NextKey();
  // Close, then the first node of the key; false when it has none.
  bool SeekKey(UWord key);

  // Writes: false (and nothing written) when a needed node could not be made or the cursor has
  // no node; the cursor then counts the write as dropped.
  bool Write(const UByte* bytes, std::size_t n);
  bool WriteByte(UByte v) { return Write(&v, 1); }
  bool WriteWord(UWord v);
  // uint16 n then the bytes.
  bool WriteBlob(const UByte* bytes, UWord n);
  // The element record: the code with bit 6 set when data follow, then the data as a blob. Data
  // that cannot fit a node are left out (the code without bit 6) and the cursor counts the
  // element as cut.
  bool WriteElement(UByte code, const UByte* data, std::size_t n);

  // Reads: false (out zeroed) at the end of the key's data.
  bool Read(UByte* out, std::size_t n);
  UByte ReadByte();
  UWord ReadWord();
  // The next element of the current item: its code, and its data (pointing into the node; null
  // and 0 without). False when the item has none left or the data run past the key.
  bool ReadElement(UByte& code, UWord& length, const UByte*& data);
  bool SkipElement();

  // Skips the rest of the current item, reads the next item entry; its reference, 0 at the end.
  UWord NextItem();
  // NextItem until the reference, or the end (false).
  bool SeekItem(UWord ref);

  // A cursor at the same place; it never frees the node this one made.
  void CopyTo(BlockListCursor& copy) const;
  // The same as a new cursor (the damage dialogs walk with copies).
  std::unique_ptr<BlockListCursor> Copy() const;
  // Close, and forget the list.
  void Delete();

  SLong Key() const { return key_; }
  UWord Item() const { return item_; }
  UWord ItemStatus() const { return status_; }
  UWord ItemShape() const { return shape_; }
  SLong ElementsLeft() const { return elementsLeft_; }
  SLong Position() const { return position_; }
  const BlockListNode* Node() const { return node_; }
  bool Created() const { return created_; }
  // Writes dropped for want of a node, and element data left out as too big.
  SLong DroppedWrites() const { return dropped_; }
  SLong CutElements() const { return cut_; }

 private:
  // The node and position that n bytes are read from; false at the end of the key.
  bool PlaceRead(std::size_t n);

  bool created_ = false;
  SLong key_ = 0;
  BlockList* list_ = nullptr;
  BlockListNode* node_ = nullptr;
  SLong position_ = 0;
  SLong elementsLeft_ = 0;
  UWord item_ = 0;
  UWord status_ = 0;
  UWord shape_ = 0;
  SLong dropped_ = 0;
  SLong cut_ = 0;
};

namespace block_list {
// Nodes that may be live at once before NewNode fails (tests); negative: no limit.
void SetNodeLimitForTests(SLong limit);
SLong LiveNodes();
void ResetForTests();
}  // namespace block_list
