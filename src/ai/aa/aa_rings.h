#pragma once
// The rings of item blocks that hold the anti-aircraft guns: blocks of 16 item slots linked
// into a ring (a single block points to itself), with a slot position and a current block.

#include <array>

#include "core/types.h"

class item;

constexpr SLong ITEM_BLOCK_SLOTS = 16;

struct ItemBlock {
  std::array<item*, ITEM_BLOCK_SLOTS> slots{};
  ItemBlock* next = nullptr;

  bool Empty() const;
  // The first empty slot; -1 when the block is full.
  SLong FirstEmpty() const;
};

class ItemBlockList {
 public:
  ItemBlockList() = default;
  ItemBlockList(const ItemBlockList&) = delete;
  ItemBlockList& operator=(const ItemBlockList&) = delete;
  ~ItemBlockList() { FreeBlockList(); }

  // One empty block pointing to itself, slot position 0 (the ring freed first). False when
  // the block could not be allocated: the ring is then empty.
  bool Init();
  // Stores the item in the current block, or the next block in ring order with room, or a new
  // block linked in after the current one; the block that takes it becomes current. Slot
  // position unchanged. False only when a needed block could not be allocated (the item is
  // then in no block).
  bool Add(item* it);
  // Clears the item's slot (the block that held it becomes current); true only when that block
  // became empty in a ring of more than one block and was released (its predecessor becomes
  // current). False, changing nothing, when the item is in no slot.
  bool Remove(item* it);
  // Releases every block; the ring is then empty (no current block).
  void FreeBlockList();
  // The ring becomes a block-by-block copy of the source (freed first), slot position
  // included; the copy's current block is the copy of the source's. False when a block could
  // not be allocated (the copy then holds the blocks made so far).
  bool CopyFrom(const ItemBlockList& source);
  // A zeroed block linked in after the current one becomes current; false when it could not
  // be allocated. An empty ring gets it as its only block.
  bool InsertBlockAfterCurrent();

  SLong BlockCount() const;
  bool Contains(const item* it) const;
  // True when the ring is a single block with no item.
  bool IsSingleEmptyBlock() const;
  // The item in the slot position of the current block; null for an empty slot.
  item* SlotItem() const;
  // Moves the slot position on by one; after slot 15 it becomes slot 0 of the next block.
  // Returns true when it moved to the next block.
  bool Advance();
  // Item n (from 0) of the ring, walked from slot 0 of the current block; null past the last.
  item* ItemAt(SLong n) const;

  SLong slot = 0;
  ItemBlock* current = nullptr;

 private:
  // Stores the item into a block with room by the random slot rule.
  static void StoreIn(ItemBlock& block, item* it);
};
