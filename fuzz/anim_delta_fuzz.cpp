// Animation deltas and shape changes as packets and replays carry them. The input: byte 0 picks
// an item's shape among builtin shapes of every block size (a group's too), bytes 1-2 the count
// of triples, bytes 3-4 a UID and bytes 5-6 a shape for a shape change, the rest the triples.
// The triples are applied to the item's block (never past it nor past the buffer), the block is
// encoded again and the encoding applied to a fresh block of the shape gives the same bytes;
// then the shape change from the packet is taken or refused.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/file_man.h"
#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "engine3d/animation_data.h"
#include "engine3d/builtin_shape_files.h"
#include "engine3d/builtin_shapes.h"
#include "engine3d/shape_table.h"
#include "fuzz_support.h"
#include "support/plenty_of_memory.h"
#include "world/item_air_struc.h"
#include "world/unique_id.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// A sprite, a man, an aircraft, the trail shape, the sample group and the target group.
constexpr ShapeNum kShapes[] = {
    292, 259, 25, 15, builtin_shapes::SAMPLE_GROUP_SHAPE, builtin_shapes::TARGET_GROUP_SHAPE};
constexpr UniqueID kUID = 0x200;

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
  if (size < 7) return 0;
  const ShapeNum shape = kShapes[data[0] % std::size(kShapes)];
  const SLong count = static_cast<SWord>(Word(data + 1));
  const UniqueID uid = Word(data + 3);
  const UWord newShape = Word(data + 5);
  const uint8_t* triples = data + 7;
  const size_t bytes = size - 7;

  MobileItem it;
  it.shape = shape;
  animation_data::AllocAnimData(&it);
  const size_t blockSize = it.Anim.Size();
  const SLong written = animation_data::ApplyAnimChanges(&it, triples, bytes, count);
  Check(written >= 0 && written <= (count > 0 ? count : 0));
  Check(static_cast<size_t>(written) <= bytes / animation_data::DELTA_BYTES);
  Check(it.Anim.Size() == blockSize);

  // The receiver's random numbers agree with the sender's (a man's pose is drawn again).
  UByte rndState[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(rndState);
  const UWord draws = Math_Lib.drawCount;
  std::vector<UByte> buffer;
  const SLong encoded = animation_data::EncodeAnimChanges(&it, buffer);
  Check(buffer.size() == static_cast<size_t>(encoded) * animation_data::DELTA_BYTES);
  MobileItem copy;
  copy.shape = shape;
  animation_data::AllocAnimData(&copy);
  Math_Lib.LoadRndState(rndState);
  Math_Lib.drawCount = draws;
  Check(animation_data::ChangeItemShape(&copy, shape, 0, false));
  Check(animation_data::ApplyAnimChanges(&copy, buffer.data(), buffer.size(), encoded) == encoded);
  Check(copy.Anim.Size() == blockSize);
  Check(std::memcmp(copy.Anim.Data(), it.Anim.Data(), blockSize) == 0);

  // The shape change from the packet.
  ActivateUIDTable();
  it.uniqueID.count = kUID;
  Check(SetUIDEntry(&it));
  const bool changed = animation_data::ChangeShapeByUID(uid, newShape);
  Check(!changed || (uid == kUID && newShape >= 1 && newShape <= 2046));
  if (changed) {
    Check(it.shape == newShape);
    Check(it.Anim.Size() == static_cast<size_t>(animation_data::ShapeAnimSize(newShape)));
  }
  ClearUIDEntry(kUID);
  it.ReleaseAnim();
  copy.ReleaseAnim();
  return 0;
}
