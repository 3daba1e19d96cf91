// Damage events as other players send them. The input: byte 0 picks the item's shape (an
// aircraft with its damage stream, the sample groups, a shape without a stream), then records of
// four words: UID, packed element, value, second value. Each is applied as a received event: one
// that names another item, a member past the group's count or an element its stream never
// reaches does nothing, and none writes outside the item's block.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine3d/animation_data.h"
#include "engine3d/builtin_shape_files.h"
#include "engine3d/builtin_shapes.h"
#include "engine3d/damage_walk.h"
#include "fuzz_support.h"
#include "world/item_air_struc.h"
#include "world/unique_id.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

constexpr ShapeNum kShapes[] = {builtin_shapes::FIGHTER_SHAPE, builtin_shapes::SAMPLE_GROUP_SHAPE,
                                builtin_shapes::TARGET_GROUP_SHAPE, 292};
constexpr UniqueID kUID = 0x210;
constexpr size_t kRecord = 8;

void WriteTree() {
  for (const builtin_shape_files::TreeFile& f : builtin_shape_files::BuiltinShapeTree()) {
    fuzz::WriteTemp(f.path, f.bytes.data(), f.bytes.size());
  }
}

UWord Word(const uint8_t* p) {
  return static_cast<UWord>(p[0] | (p[1] << 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ReadyFileTree(WriteTree);
  if (size < 1) return 0;
  const ShapeNum shape = kShapes[data[0] % std::size(kShapes)];
  MobileItem it;
  it.shape = shape;
  animation_data::AllocAnimData(&it);
  const size_t blockSize = it.Anim.Size();
  // A guard on each side of the block: the walk writes only inside it.
  std::vector<UByte> guarded(blockSize + 32, 0xA5);
  std::memcpy(guarded.data() + 16, it.Anim.Data(), blockSize);
  AnimDataPtr own = it.Anim;
  it.Anim = AnimDataPtr(guarded.data() + 16, blockSize);
  ActivateUIDTable();
  it.uniqueID.count = kUID;
  Check(SetUIDEntry(&it));
  for (size_t at = 1; at + kRecord <= size; at += kRecord) {
    const UWord uid = Word(data + at);
    const bool took = damage_walk::QueueReceivedDamage(uid, Word(data + at + 2),
                                                       Word(data + at + 4), Word(data + at + 6));
    Check(!took || uid == kUID);
    Check(damage_walk::QueuedDamageEvents().empty());
  }
  for (size_t i = 0; i < 16; ++i) {
    Check(guarded[i] == 0xA5);
    Check(guarded[16 + blockSize + i] == 0xA5);
  }
  ClearUIDEntry(kUID);
  it.Anim = own;
  it.ReleaseAnim();
  return 0;
}
