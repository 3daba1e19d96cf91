#include "engine3d/group_members.h"

#include "engine3d/animation_data.h"
#include "engine3d/builtin_shapes.h"

namespace {

constexpr UByte kDestroyed = 0x30;
constexpr UByte kHidden = 0x40;

// Walks the members of the item's group shape; the visitor gets each member's index, entry and
// record offset and returns true to stop. False when the item has no group block.
template <typename Visit>
bool Walk(const item& it, Visit&& visit) {
  if (it.Anim.IsNull()) return false;
  size_t count = 0;
  const builtin_shapes::GroupMemberEntry* members = builtin_shapes::GroupMembers(it.shape, count);
  if (members == nullptr) return false;
  SLong offset = 0;
  for (size_t i = 0; i < count; ++i) {
    if (visit(static_cast<SLong>(i), members[i], offset)) return true;
    offset += animation_data::ShapeAnimSize(members[i].shape) + 1;
  }
  return false;
}

Angles HeadingOf(const item& it) {
  return it.Status.size >= HEADINGSIZE ? static_cast<const HeadingItem&>(it).hdg : ANGLES_0Deg;
}

}  // namespace

namespace group_members {

bool FindGroupMember(item* it, SLong partByte, GroupMemberInfo& member) {
  if (it == nullptr || it->Anim.IsNull()) return false;
  if (builtin_shapes::GetShapeData(it->shape)->ShapeType() != 3) {
    if ((*it->Anim.At(0) & kDestroyed) == kDestroyed) return false;
    member = GroupMemberInfo{it->Anim.At(0), it->shape, it->World, HeadingOf(*it), 0, 0};
    return true;
  }
  bool found = false;
  Walk(*it, [&](SLong n, const builtin_shapes::GroupMemberEntry& entry, SLong offset) {
    const SLong size = animation_data::ShapeAnimSize(entry.shape) + 1;
    if (partByte < offset || partByte >= offset + size) return false;
    UByte* data = it->Anim.At(static_cast<size_t>(offset));
    if ((data[0] & kDestroyed) == kDestroyed) return true;
    member.data = data;
    member.shape = entry.shape;
    member.position = {it->World.X + entry.x, it->World.Y + 16 * SLong{entry.y},
                       it->World.Z + entry.z};
    member.heading =
        static_cast<Angles>(static_cast<UWord>(static_cast<UWord>(HeadingOf(*it)) + entry.heading));
    member.index = n;
    member.offset = offset;
    found = true;
    return true;
  });
  return found;
}

bool GroupMember(item* it, SLong n, Coords3D& offset, bool& shown) {
  if (it == nullptr) return false;
  return Walk(*it, [&](SLong i, const builtin_shapes::GroupMemberEntry& entry, SLong at) {
    if (i != n) return false;
    offset = {entry.x, 16 * SLong{entry.y}, entry.z};
    shown = (*it->Anim.At(static_cast<size_t>(at)) & kHidden) == 0;
    return true;
  });
}

void HideGroupMember(item* it, SLong n) {
  if (it == nullptr) return;
  Walk(*it, [&](SLong i, const builtin_shapes::GroupMemberEntry&, SLong at) {
    if (i != n) return false;
    *it->Anim.At(static_cast<size_t>(at)) |= kHidden;
    return true;
  });
}

}  // namespace group_members
