#pragma once
// The drawable objects of a frame and the list they are drawn from. Every frame the item passes
// take ThreeDObjects from the frame drawer's pool, fill them with an item's shape, its
// camera-relative position, distance and attitude, and push them on the DrawList; after the
// landscape the list is sorted by its key (the distance) and drawn far to near.
//
// Threads: all of it runs on the draw thread. The pooled objects hold copies of positions and
// angles taken under the instance lock; their animation-data pointers point into the items'
// live blocks.

#include <cstddef>
#include <memory>

#include "core/types.h"
#include "world/item.h"

class ViewPoint;

// The list-node base: the link to the next node and nothing else.
struct LinkedList {
  LinkedList* next = nullptr;
};

// A node of the draw list: its sort key (larger is drawn first by the far-to-near sort) and its
// centre relative to the camera.
class DrawableObject : public LinkedList {
 public:
  DrawableObject() = default;
  DrawableObject(const DrawableObject&) = default;
  DrawableObject& operator=(const DrawableObject&) = default;
  virtual ~DrawableObject() = default;

  virtual void Draw() = 0;
  virtual bool IsEnabled() const = 0;
  virtual bool IsViewedBy(const ViewPoint* view) const = 0;
  virtual bool IsPlayer() const = 0;
  virtual bool IsKind9() const { return false; }

  ULong key = 0;
  float centre[3] = {};
};

// One object the frame draws. Copying one copies every field, the list link included.
class ThreeDObject : public DrawableObject {
 public:
  // Placement kinds.
  static constexpr SLong KIND_PLAIN = 1;     // translated, not rotated
  static constexpr SLong KIND_ROTATED = 2;   // translated and rotated by its own angles
  static constexpr SLong KIND_ATTACHED = 4;  // rotated relative to its parent item first
  static constexpr SLong KIND_POINT = 5;     // translated by its point-table entry
  static constexpr SLong KIND_MODEL = 9;     // an animated model of the renderer

  void Draw() override;
  bool IsEnabled() const override;
  bool IsViewedBy(const ViewPoint* view) const override;
  bool IsPlayer() const override;
  bool IsKind9() const override { return kind == KIND_MODEL; }

  SLong kind = KIND_PLAIN;
  float distance = 0.0f;      // from the camera, world units
  float radius = 0.0f;        // the shape's size word x 16
  SLong clipped = 0;          // non-zero: outside the view, not drawn
  item* it = nullptr;         // the item drawn; null for local shapes
  UByte* animData = nullptr;  // the item's animation data
  SLong animSize = 0;         // its bytes
  float position[3] = {};     // camera-relative
  ShapeNum shape = 0;
  UWord heading = 0, pitch = 0, roll = 0;
  UByte level = 0;  // the item's level (status byte >> 3)
  // Kind 5: the object's entry in the point table (its pool index).
  UWord pointIndex = 0;
  // A trail draw object: its alpha word (the kind's alpha byte, bit 15 set; 0 for any other
  // object) and the first point of its trail in the trail table's pool.
  UWord trailWord = 0;
  SLong trailFirst = -1;
  // Whether the object is drawn as enabled (points pass it to the renderer); the frame drawer
  // sets it for each object.
  bool enabled = true;
};

// The singly linked list of a frame's drawable objects, with its node count. Push, clear and
// the sorts never allocate.
class DrawList {
 public:
  static constexpr SLong MAX_NODES = 32767;

  DrawableObject* Head() const { return head_; }
  SLong Count() const { return count_; }
  bool Empty() const { return head_ == nullptr; }
  void Push(DrawableObject* node);
  void Clear();
  // Sort by key: descending (far to near, the draw order) when ascending is false. Stable:
  // nodes of equal keys keep their order. A radix sort over (key, node) pairs in scratch arrays
  // made on the first sort and kept, then the list relinked.
  void Sort(bool ascending);

  struct SortEntry {
    ULong key;
    DrawableObject* node;
  };

 private:
  DrawableObject* head_ = nullptr;
  SLong count_ = 0;
  std::unique_ptr<SortEntry[]> scratch_;
  size_t scratchSize_ = 0;
};
