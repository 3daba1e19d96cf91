// Group member lists as a replay carries them (a count byte, then 13-byte member records), read
// into an item drawn with the sample airfield's group shape, in a tree of the builtin shapes and
// the airfield's. The first byte of the input picks the item's shape (even: the airfield, odd:
// one of its buildings, which is no group). A list is taken only when the stream holds all its
// records, and then the whole of them is read, however many members the shape has; the block
// keeps its size, and the list written back from the item reads into a fresh item that writes
// the same list. The searches then walk the members where the records put them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/file_man.h"
#include "core/tlx_values.h"
#include "engine3d/animation_data.h"
#include "engine3d/builtin_group_shapes.h"
#include "engine3d/builtin_shape_files.h"
#include "engine3d/group_members.h"
#include "engine3d/group_services.h"
#include "engine3d/shape_table.h"
#include "fuzz_support.h"
#include "sim/transients/trail_state.h"
#include "support/plenty_of_memory.h"
#include "world/item.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void WriteTree() {
  for (const builtin_shape_files::TreeFile& f : builtin_shape_files::BuiltinShapeTree()) {
    fuzz::WriteTemp(f.path, f.bytes.data(), f.bytes.size());
  }
  for (ShapeNum shape : builtin_group_shapes::Numbers()) {
    const std::vector<UByte> bytes = builtin_group_shapes::ShapeFile(shape);
    fuzz::WriteTemp(builtin_shape_files::ShapePath(shape), bytes.data(), bytes.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ReadyFileTree(WriteTree);
  if (size < 2) return 0;
  fuzz::ResetCommonState(fuzz::FolderListings::kKeep);
  TLX_Values.AutomaticPreload = false;
  // Every input starts from the files: the records rewrite the loaded shape.
  Shape_Table.ResetForTests();
  File_Man.flushcachedfiles();

  const ShapeNum shape =
      (data[0] & 1) == 0 ? builtin_group_shapes::AIRFIELD_SHAPE : builtin_group_shapes::HUT_SHAPE;
  const SLong count = data[1];
  HeadingItem it;
  it.shape = shape;
  it.World = Coords3D{30000000, 0, 40000000};
  animation_data::AllocAnimData(&it);
  const SLong blockSize = animation_data::ShapeAnimSize(shape);
  Check(static_cast<SLong>(it.Anim.Size()) == blockSize);

  MemoryByteSource in(data + 2, size - 2);
  const bool read = group_services::LoadGroupMembers(it, count, in);
  const size_t wanted = static_cast<size_t>(count) * group_services::MEMBER_RECORD_BYTES;
  Check(read == (size - 2 >= wanted));
  if (read) Check(in.Position() == wanted);
  Check(animation_data::ShapeAnimSize(shape) == blockSize);

  group_services::MemoryByteSink sink;
  Check(group_services::SaveGroupMembers(it, sink));
  const SLong members = group_members::CountGroupMembers(shape);
  Check(sink.Bytes().size() ==
        1 + static_cast<size_t>(members) * group_services::MEMBER_RECORD_BYTES);
  HeadingItem copy;
  copy.shape = shape;
  animation_data::AllocAnimData(&copy);
  MemoryByteSource back(sink.Bytes().data() + 1, sink.Bytes().size() - 1);
  Check(group_services::LoadGroupMembers(copy, sink.Bytes()[0], back));
  group_services::MemoryByteSink again;
  Check(group_services::SaveGroupMembers(copy, again));
  Check(again.Bytes() == sink.Bytes());

  // The searches over the members where the records put them.
  HeadingItem hut;
  hut.shape = builtin_group_shapes::HUT_SHAPE;
  hut.World = it.World;
  animation_data::AllocAnimData(&hut);
  it.sectorlink = &hut;
  Coords3D point;
  group_services::FindLargeObjectPoint(&it, hut, point);
  group_services::FindLargerGroupObject(&it, hut, point);
  group_services::FleeTargets(it, 259, hut.World, 16, 20);
  group_services::NearestItemInSector(&it, hut.World);
  GroupMemberInfo member;
  for (SLong n = 0; n < members; ++n) {
    group_members::FindGroupMemberByIndex(&it, n, member);
    Coords3D offset;
    group_members::ElementOffset(n, &it, offset);
  }
  it.sectorlink = nullptr;
  hut.ReleaseAnim();
  copy.ReleaseAnim();
  it.ReleaseAnim();
  fuzz::ReportIfVerbose();
  return 0;
}
