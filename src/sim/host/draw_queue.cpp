/*
 * Turns world items into draw nodes placed relative to the view origin and hands them to the 3D
 * engine. BeginFrame must come first in a frame, because it sets the origin, offset and clock that
 * the later calls use and restarts the counts. Both ways in, QueueItemForDraw and
 * AttachItemDrawData, end in Push, which keeps the node limit.
 */
#include "sim/host/draw_queue.h"

#include <cmath>

#include "sim/common/anim_block.h"
#include "world/landscape_hooks.h"
#include "world/sound_hooks.h"

using anim_block::kHiddenBit;

namespace {

// Items of the smaller size classes (waypoints, plain items) draw as kind 1, the rest as kind 2.
constexpr UWord kLargeSizeClass = 3;

SLong LengthOf(const Coords3D& v) {
  // Doubles hold the squares of large coordinates, which would overflow SLong.
  const double x = v.X;
  const double y = v.Y;
  const double z = v.Z;
  return static_cast<SLong>(std::sqrt(x * x + y * y + z * z));
}

}  // namespace

void DrawQueue::BeginFrame(const Coords3D& origin, const Coords3D& offset, SLong clock) {
  origin_ = origin;
  offset_ = offset;
  clock_ = clock;
  nodes_ = 0;
  overflow_ = 0;
}

Coords3D DrawQueue::Relative(const item& it) const {
  // An item at 1000 with origin 900 and offset 10 lands at 110.
  return {it.World.X - origin_.X + offset_.X, it.World.Y - origin_.Y + offset_.Y,
          it.World.Z - origin_.Z + offset_.Z};
}

bool DrawQueue::Push(const DrawNode& node) {
  // At the limit the node is dropped, and the callers pass the false on.
  if (nodes_ >= MAX_NODES) {
    ++overflow_;
    return false;
  }
  ++nodes_;
  GetEngine3dHooks().pushDrawNode(node);
  return true;
}

bool DrawQueue::QueueItemForDraw(item* it) {
  if (it == nullptr || !it->Anim.Holds(0)) return false;
  if ((*it->Anim.At(0) & kHiddenBit) != 0) return false;
  const Engine3dHooks& engine = GetEngine3dHooks();
  const Coords3D relative = Relative(*it);
  SLong distance = 0;
  SLong size = 0;
  const bool visible = engine.viewTest(relative, distance, size);
  bool queued = false;
  if (visible) {
    DrawNode node;
    node.it = it;
    node.shape = it->shape;
    node.data = it->Anim.Data();
    node.kind = it->Status.size < kLargeSizeClass ? 1 : 2;
    node.distance = distance;
    node.relative = relative;
    node.size = size;
    queued = Push(node);
  }
  // Runs whether or not the item is visible, so one behind the viewer can still be heard.
  GetSoundHooks().ambientSound(it, relative, distance);
  if (!visible) engine.offScreenStep(it, it->shape, clock_);
  return queued;
}

bool DrawQueue::AttachItemDrawData(DrawEntry& entry, SLong kind, UByte* data) {
  if (entry.it == nullptr) return false;
  if (kind != KIND_NO_BLOCK && entry.it->Anim.IsNull()) return false;
  // The flag lives in the caller's entry, so a second call with the same entry keeps the first
  // height.
  if (!entry.groundTaken) {
    entry.ground = GetLandscapeHooks().cachedGroundLevel(entry.it->World);
    entry.groundTaken = true;
  }
  DrawNode node;
  node.it = entry.it;
  node.shape = entry.it->shape;
  node.data = data;
  node.kind = kind;
  node.relative = Relative(*entry.it);
  node.distance = LengthOf(node.relative);
  return Push(node);
}
