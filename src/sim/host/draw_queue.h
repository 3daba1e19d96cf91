#pragma once
// The frame drawer's queue of world items: each item the drawer walks is tested against the view
// and, when visible, fills the next of at most 32767 draw nodes, which go on the frame's draw
// list; further visible items are only counted. Every item walked is offered to the ambient
// sound check of objects, and an item out of view gets its shape's off-screen step.
//
// Threads: the queue runs on the draw thread, without the instance lock, over items the move
// cycle changes. So it never allocates animation data: an item without a block is skipped (the
// move cycle gives every world item and every launch its block). One queue per frame drawer.

#include "core/types.h"
#include "world/engine3d_hooks.h"
#include "world/item.h"

// An entry the frame drawer hands to AttachItemDrawData: the item it draws, its ground height
// (taken once from the cached landscape) and whether it has been taken.
struct DrawEntry {
  item* it = nullptr;
  bool groundTaken = false;
  SLong ground = 0;
};

class DrawQueue {
 public:
  static constexpr SLong MAX_NODES = 32767;
  // The node kind of an entry that draws no item block (the view point).
  static constexpr SLong KIND_NO_BLOCK = 9;

  // A new frame: no nodes, no overflow; the view origin and the drawer's offset added to every
  // relative position; the instance clock for the off-screen steps.
  void BeginFrame(const Coords3D& origin, const Coords3D& offset, SLong clock);

  // QueueItemForDraw: a hidden item (block bit 6) or one without a block is skipped; otherwise
  // the item goes to the view test, the ambient sound check and, out of view, the off-screen
  // step; a visible one fills a node (or counts as overflow). True when a node was filled.
  bool QueueItemForDraw(item* it);
  // AttachItemDrawData: the entry's ground height taken once, then a node of the given kind with
  // the data pointer, the entry's distance and its relative position. An entry whose item has no
  // block is skipped unless the kind draws none (9). True when a node was filled.
  bool AttachItemDrawData(DrawEntry& entry, SLong kind, UByte* data);

  SLong Nodes() const { return nodes_; }
  SLong Overflow() const { return overflow_; }

 private:
  // The item's position relative to the view origin, with the drawer's offset.
  Coords3D Relative(const item& it) const;
  bool Push(const DrawNode& node);

  Coords3D origin_;
  Coords3D offset_;
  SLong clock_ = 0;
  SLong nodes_ = 0;
  SLong overflow_ = 0;
};
