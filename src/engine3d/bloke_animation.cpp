#include "engine3d/bloke_animation.h"

#include "engine3d/animation_data.h"
#include "engine3d/builtin_shapes.h"
#include "engine3d/shape_headers.h"

namespace bloke_animation {

namespace {

constexpr SWord kManAnimType = 12;
// Looped: 3 running to a goal, 4 falling from an aircraft, 6 hanging under a chute, 12
// running anywhere.
constexpr SLong kLooped[] = {3, 4, 6, 12};

// The man's block when the item is a man with one; null otherwise.
UByte* ManBlock(item* man) {
  if (man == nullptr || !man->Anim.Holds(0, static_cast<size_t>(FRAMES_BYTE) + 1)) return nullptr;
  if (shape_headers::GetShapeData(man->shape)->AnimType != kManAnimType) return nullptr;
  if (animation_data::ShapeAnimSize(man->shape) <= static_cast<SLong>(FRAMES_BYTE)) return nullptr;
  return man->Anim.Data();
}

}  // namespace

bool IsLooped(SLong sequence) {
  for (SLong s : kLooped) {
    if (s == sequence) return true;
  }
  return false;
}

bool SetBlokeAnimation(item* man, SLong sequence) {
  UByte* block = ManBlock(man);
  if (block == nullptr || sequence < 0 || sequence > 255) return false;
  block[SEQUENCE_BYTE] = static_cast<UByte>(sequence);
  block[FRAMES_BYTE] = IsLooped(sequence) ? UByte{0} : ONCE_FRAMES;
  return true;
}

bool BlokeAnimationRunning(item* man, SLong sequence) {
  UByte* block = ManBlock(man);
  if (block == nullptr || block[SEQUENCE_BYTE] != sequence) return false;
  if (IsLooped(sequence)) return true;
  if (block[FRAMES_BYTE] == 0) return false;
  --block[FRAMES_BYTE];
  return true;
}

bool BlokeAnimationDiffers(item* man, SLong sequence) {
  const UByte* block = ManBlock(man);
  return block == nullptr || block[SEQUENCE_BYTE] != sequence;
}

}  // namespace bloke_animation
