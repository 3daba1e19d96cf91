#include "engine3d/group_members.h"

#include <algorithm>

#include "engine3d/animation_data.h"
#include "engine3d/builtin_shapes.h"
#include "engine3d/shape_headers.h"
#include "world/landscape_hooks.h"

namespace {

constexpr UByte kDestroyed = 0x30;
constexpr UByte kHidden = 0x40;
constexpr UByte kGroupShapeType = 3;
// A ground height outside these ends saturates the height byte.
constexpr SLong kLowest = -2032;
constexpr SLong kHighest = 2048;
constexpr UByte kLowestByte = 129;
constexpr UByte kHighestByte = 127;

// A member as the walk meets it: the shape's list entry and where its record lies.
struct Member {
  SLong index = 0;
  builtin_shapes::GroupMemberEntry entry{};
  SLong offset = 0;
};

// Walks the members of the item's group shape; the visitor gets each member and returns true to
// stop. The member list is the shape's own, or its element records; a record that would run past
// the item's block ends the walk. False when the item has no group block or the visitor never
// stopped.
template <typename Visit>
bool Walk(const item& it, Visit&& visit) {
  if (it.Anim.IsNull()) return false;
  const ShapeHeader* header = shape_headers::GetShapeData(it.shape);
  if (header->ShapeType() != kGroupShapeType) return false;
  // The shape's block, but never past the block the item holds.
  const SLong blockSize =
      std::min(animation_data::ShapeAnimSize(it.shape), static_cast<SLong>(it.Anim.Size()));
  SLong offset = 0;
  SLong index = 0;
  auto step = [&](const builtin_shapes::GroupMemberEntry& entry) {
    const SLong size = animation_data::ShapeAnimSize(entry.shape) + 1;
    if (offset + size > blockSize) return -1;
    const bool stop = visit(Member{index, entry, offset});
    offset += size;
    ++index;
    return stop ? 1 : 0;
  };
  size_t count = 0;
  const builtin_shapes::GroupMemberEntry* members = builtin_shapes::GroupMembers(it.shape, count);
  if (members != nullptr) {
    for (size_t i = 0; i < count; ++i) {
      const int r = step(members[i]);
      if (r != 0) return r > 0;
    }
    return false;
  }
  group_element::Element e;
  for (size_t at = 0; group_element::Read(header->elementRecords, at, e);
       at += group_element::RECORD_SIZE) {
    const int r = step(builtin_shapes::GroupMemberEntry{e.shape, e.x, e.y, e.z, 0});
    if (r != 0) return r > 0;
  }
  return false;
}

Angles HeadingOf(const item& it) {
  return it.Status.size >= HEADINGSIZE ? static_cast<const HeadingItem&>(it).hdg : ANGLES_0Deg;
}

// The single shape's answer: the item itself, unless destroyed.
bool SingleShape(item& it, GroupMemberInfo& member) {
  if (!it.Anim.Holds(0) || (*it.Anim.At(0) & kDestroyed) == kDestroyed) return false;
  member = GroupMemberInfo{it.Anim.At(0), it.shape, it.World, HeadingOf(it), 0, 0};
  return true;
}

// Fills the answer for a member; false when it is destroyed.
bool Answer(item& it, const Member& m, GroupMemberInfo& member) {
  UByte* data = it.Anim.At(static_cast<size_t>(m.offset));
  if ((data[0] & kDestroyed) == kDestroyed) return false;
  UByte* cursor = data;
  const Coords3D point{it.World.X + m.entry.x, it.World.Y, it.World.Z + m.entry.z};
  const SLong height = group_members::GroupMemberGroundOffset(m.entry.shape, cursor, point, true);
  member.data = data;
  member.shape = m.entry.shape;
  member.position = {point.X, it.World.Y + 16 * height, point.Z};
  member.heading =
      static_cast<Angles>(static_cast<UWord>(static_cast<UWord>(HeadingOf(it)) + m.entry.heading));
  member.index = m.index;
  member.offset = m.offset;
  return true;
}

bool IsGroup(const item& it) {
  return shape_headers::GetShapeData(it.shape)->ShapeType() == kGroupShapeType;
}

}  // namespace

namespace group_members {

bool FindGroupMember(item* it, SLong partByte, GroupMemberInfo& member) {
  if (it == nullptr || it->Anim.IsNull()) return false;
  if (!IsGroup(*it)) return SingleShape(*it, member);
  bool found = false;
  Walk(*it, [&](const Member& m) {
    const SLong size = animation_data::ShapeAnimSize(m.entry.shape) + 1;
    if (partByte < m.offset || partByte >= m.offset + size) return false;
    found = Answer(*it, m, member);
    return true;
  });
  return found;
}

bool FindGroupMemberByIndex(item* it, SLong index, GroupMemberInfo& member) {
  if (it == nullptr || it->Anim.IsNull()) return false;
  if (!IsGroup(*it)) return index == 0 && SingleShape(*it, member);
  bool found = false;
  Walk(*it, [&](const Member& m) {
    if (m.index != index) return false;
    found = Answer(*it, m, member);
    return true;
  });
  return found;
}

bool FindHitMember(item* it, SLong memberByte, GroupMemberInfo& member) {
  return FindGroupMember(it, memberByte < 0 ? 0 : memberByte, member);
}

bool GroupMember(item* it, SLong n, Coords3D& offset, bool& shown) {
  if (it == nullptr) return false;
  return Walk(*it, [&](const Member& m) {
    if (m.index != n) return false;
    UByte* cursor = it->Anim.At(static_cast<size_t>(m.offset));
    const Coords3D point{it->World.X + m.entry.x, it->World.Y, it->World.Z + m.entry.z};
    const SLong height = GroupMemberGroundOffset(m.entry.shape, cursor, point, true);
    offset = {m.entry.x, 16 * height, m.entry.z};
    shown = (*it->Anim.At(static_cast<size_t>(m.offset)) & kHidden) == 0;
    return true;
  });
}

void HideGroupMember(item* it, SLong n) {
  if (it == nullptr) return;
  Walk(*it, [&](const Member& m) {
    if (m.index != n) return false;
    *it->Anim.At(static_cast<size_t>(m.offset)) |= kHidden;
    return true;
  });
}

SLong GroupMemberGroundOffset(ShapeNum shape, UByte*& cursor, const Coords3D& point,
                              bool useGround) {
  UByte* height = cursor + animation_data::ShapeAnimSize(shape);
  cursor = height + 1;
  if (useGround && *height == HEIGHT_FROM_GROUND) {
    const SLong diff = GetLandscapeHooks().groundLevelAt(point) - point.Y;
    if (diff < kLowest) {
      *height = kLowestByte;
    } else if (diff < kHighest) {
      *height = static_cast<UByte>(static_cast<SByte>(diff / 16));
    } else {
      *height = kHighestByte;
    }
  }
  return static_cast<SByte>(*height);
}

void InitGroupHeights(item& it) {
  Walk(it, [&](const Member& m) {
    const SLong size = animation_data::ShapeAnimSize(m.entry.shape);
    *it.Anim.At(static_cast<size_t>(m.offset + size)) = static_cast<UByte>(m.entry.y);
    return false;
  });
}

}  // namespace group_members
