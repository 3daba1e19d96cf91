/*
 * Stores item pointers in 16-slot blocks linked one way into a closed ring, without owning the
 * items. Adding, removing and stepping can all move the current block, where the walks start and
 * end, so the ring has to stay closed. The slot position is separate: adding and removing leave it
 * alone, and stepping carries it over into the next block.
 */
#include "ai/aa/aa_rings.h"

#include <new>

#include "core/fixed_point.h"
#include "core/math_lib.h"

bool ItemBlock::Empty() const {
  for (const item* it : slots) {
    if (it != nullptr) return false;
  }
  return true;
}

SLong ItemBlock::FirstEmpty() const {
  for (SLong i = 0; i < ITEM_BLOCK_SLOTS; ++i) {
    if (slots[static_cast<size_t>(i)] == nullptr) return i;
  }
  return -1;
}

bool ItemBlockList::Init() {
  FreeBlockList();
  slot = 0;
  return InsertBlockAfterCurrent();
}

bool ItemBlockList::InsertBlockAfterCurrent() {
  ItemBlock* block = new (std::nothrow) ItemBlock{};
  if (block == nullptr) return false;
  if (current == nullptr) {
    block->next = block;
  } else {
    block->next = current->next;
    current->next = block;
  }
  current = block;
  return true;
}

// The block must have room, as a full one would give j = -1. With slots 0 to 4 taken, j is 5 and k
// starts between 5 and 15; if k is 9 and slots 8 and 9 are taken, the item lands in slot 7.
void ItemBlockList::StoreIn(ItemBlock& block, item* it) {
  const SLong j = block.FirstEmpty();
  SLong k = j + MulShift(Rnd(), ITEM_BLOCK_SLOTS - j, 16);
  // Down from k to the first empty slot; slot j is empty, so one is found.
  while (block.slots[static_cast<size_t>(k)] != nullptr) --k;
  block.slots[static_cast<size_t>(k)] = it;
}

bool ItemBlockList::Add(item* it) {
  if (current == nullptr) {
    if (!InsertBlockAfterCurrent()) return false;
  }
  ItemBlock* block = current;
  do {
    if (block->FirstEmpty() >= 0) {
      current = block;
      StoreIn(*block, it);
      return true;
    }
    block = block->next;
  } while (block != current);
  if (!InsertBlockAfterCurrent()) return false;
  current->slots[static_cast<size_t>(MulShift(Rnd(), ITEM_BLOCK_SLOTS, 16))] = it;
  return true;
}

bool ItemBlockList::Remove(item* it) {
  if (current == nullptr || it == nullptr) return false;
  ItemBlock* block = current;
  ItemBlock* previous = nullptr;
  // The predecessor of the current block, for the walk's first step.
  for (ItemBlock* b = current->next;; b = b->next) {
    // The blocks link forwards only, so the predecessor is found by going round; a lone block
    // finds itself.
    if (b->next == current) {
      previous = b;
      break;
    }
  }
  do {
    for (item*& s : block->slots) {
      if (s != it) continue;
      s = nullptr;
      current = block;
      // The last block stays even when empty, so a removal never leaves the ring without a block.
      if (block->next == block || !block->Empty()) return false;
      previous->next = block->next;
      current = previous;
      delete block;
      return true;
    }
    previous = block;
    block = block->next;
  } while (block != current);
  return false;
}

void ItemBlockList::FreeBlockList() {
  if (current == nullptr) return;
  ItemBlock* block = current->next;
  // Cutting the ring here makes a chain that ends with the current block, so the loop below meets
  // null.
  current->next = nullptr;
  while (block != nullptr) {
    ItemBlock* next = block->next;
    delete block;
    block = next;
  }
  current = nullptr;
}

// The source has to be another list, since this ring is freed before the source is read.
bool ItemBlockList::CopyFrom(const ItemBlockList& source) {
  FreeBlockList();
  slot = source.slot;
  if (source.current == nullptr) return true;
  ItemBlock* first = nullptr;
  const ItemBlock* from = source.current;
  do {
    if (!InsertBlockAfterCurrent()) {
      if (first != nullptr) current = first;
      return false;
    }
    if (first == nullptr) first = current;
    current->slots = from->slots;
    from = from->next;
  } while (from != source.current);
  // Each insertion moved current on to the newest copy; going back to the first matches the
  // source's current block.
  current = first;
  return true;
}

SLong ItemBlockList::BlockCount() const {
  if (current == nullptr) return 0;
  SLong n = 0;
  const ItemBlock* block = current;
  do {
    ++n;
    block = block->next;
  } while (block != current);
  return n;
}

bool ItemBlockList::Contains(const item* it) const {
  if (current == nullptr || it == nullptr) return false;
  const ItemBlock* block = current;
  do {
    for (const item* s : block->slots) {
      if (s == it) return true;
    }
    block = block->next;
  } while (block != current);
  return false;
}

bool ItemBlockList::IsSingleEmptyBlock() const {
  return current != nullptr && current->next == current && current->Empty();
}

item* ItemBlockList::SlotItem() const {
  if (current == nullptr || slot < 0 || slot >= ITEM_BLOCK_SLOTS) return nullptr;
  return current->slots[static_cast<size_t>(slot)];
}

bool ItemBlockList::Advance() {
  if (current == nullptr) return false;
  if (++slot < ITEM_BLOCK_SLOTS) return false;
  slot = 0;
  current = current->next;
  return true;
}

item* ItemBlockList::ItemAt(SLong n) const {
  if (current == nullptr || n < 0) return nullptr;
  const ItemBlock* block = current;
  do {
    for (item* s : block->slots) {
      // The count drops only at occupied slots: with items in slots 2 and 5, n = 1 gives the one
      // in slot 5.
      if (s != nullptr && n-- == 0) return s;
    }
    block = block->next;
  } while (block != current);
  return nullptr;
}
