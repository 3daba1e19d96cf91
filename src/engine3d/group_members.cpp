#include "engine3d/group_members.h"

#include <algorithm>

#include "engine3d/animation_data.h"
#include "engine3d/crew_exits.h"
#include "engine3d/group_entries.h"
#include "engine3d/shape_headers.h"
#include "world/landscape_hooks.h"

namespace {

constexpr UByte kDestroyed = 0x30;
constexpr UByte kHidden = 0x40;
constexpr UByte kGroupShapeType = 3;
// State 2 (destroyed) and above: the member has no crew to give.
constexpr UByte kBadlyDamaged = 0x20;
// The entry's flag of a member that counts as an element of a formation.
constexpr UByte kElementFlag = 0x80;
// The link word's modes that act: 1 and 2 hide the member itself, 4 the member the link names.
constexpr UWord kHideSelf = 1;
constexpr UWord kHideSelfToo = 2;
constexpr UWord kHideOther = 4;
// A ground height outside these ends saturates the height byte.
constexpr SLong kLowest = -2032;
constexpr SLong kHighest = 2048;
constexpr UByte kLowestByte = 129;
constexpr UByte kHighestByte = 127;

// A member as the walk meets it: the shape's entry and where its record lies.
struct Member {
  SLong index = 0;
  group_entries::GroupEntry entry{};
  SLong offset = 0;
};

// Walks the members of the item's group shape, the dogroupno entries of its loaded shape; the
// visitor gets each member and returns true to stop. A record that would run past the item's
// block ends the walk. False when the item has no group block or the visitor never stopped.
template <typename Visit>
bool Walk(const item& it, Visit&& visit) {
  if (it.Anim.IsNull()) return false;
  const UByte* at = nullptr;
  const UByte* end = nullptr;
  if (!group_entries::GroupMemberList(it.shape, at, end)) return false;
  // The shape's block, but never past the block the item holds.
  const SLong blockSize =
      std::min(animation_data::ShapeAnimSize(it.shape), static_cast<SLong>(it.Anim.Size()));
  SLong offset = 0;
  SLong index = 0;
  group_entries::GroupEntry entry;
  while (group_entries::NextGroupMember(at, end, entry)) {
    const SLong size = animation_data::ShapeAnimSize(entry.shape) + 1;
    if (offset + size > blockSize) return false;
    if (visit(Member{index, entry, offset})) return true;
    offset += size;
    ++index;
  }
  return false;
}

// World coordinates wrap as 32-bit values; member offsets from a replay may be anything.
SLong Add(SLong a, SLong b) {
  return static_cast<SLong>(static_cast<ULong>(a) + static_cast<ULong>(b));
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
  const Coords3D point{Add(it.World.X, m.entry.x), it.World.Y, Add(it.World.Z, m.entry.z)};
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
    const Coords3D point{Add(it->World.X, m.entry.x), it->World.Y, Add(it->World.Z, m.entry.z)};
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

bool MemberBlock(item* it, SLong n, UByte*& block, SLong& size, ShapeNum& shape) {
  if (it == nullptr) return false;
  return Walk(*it, [&](const Member& m) {
    if (m.index != n) return false;
    block = it->Anim.At(static_cast<size_t>(m.offset));
    size = animation_data::ShapeAnimSize(m.entry.shape);
    shape = m.entry.shape;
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

SLong CountGroupMembers(ShapeNum shape) {
  return group_entries::CountEntries(shape);
}

SLong FindGroupMember(item* it, SLong position) {
  if (it == nullptr || it->Anim.IsNull() || position < 0) return 0;
  auto crew = [](UByte head, ShapeNum shape) -> SLong {
    if ((head & kDestroyed) >= kBadlyDamaged || (head & kHidden) != 0) return 0;
    return crew_exits::CrewCount(shape);
  };
  if (!IsGroup(*it)) return crew(*it->Anim.At(0), it->shape);
  SLong answer = 0;
  Walk(*it, [&](const Member& m) {
    if (m.offset != position) return m.offset > position;
    answer = crew(*it->Anim.At(static_cast<size_t>(m.offset)), m.entry.shape);
    return true;
  });
  return answer;
}

SLong ElementOffset(SLong n, item* it, Coords3D& offset) {
  offset = Coords3D{};
  if (it == nullptr) return 0;
  if (IsGroup(*it)) {
    SLong ordinal = 0;
    SLong counted = 0;
    Walk(*it, [&](const Member& m) {
      if ((*it->Anim.At(static_cast<size_t>(m.offset)) & kDestroyed) == kDestroyed) return false;
      if ((m.entry.flags & kElementFlag) == 0) return false;
      if (counted++ < n) return false;
      ordinal = counted;
      offset = Coords3D{m.entry.x, m.entry.y, m.entry.z};
      return true;
    });
    return ordinal;
  }
  auto alive = [](const item& i) { return i.Status.deadtime == 0; };
  if (it->Status.size == FORMATIONSIZE) {
    auto* leader = static_cast<FormationItem*>(it);
    // The leader takes the first place even when dead (it then stands for one more); its
    // followers count while they live.
    SLong left = n + (alive(*leader) ? 0 : 1);
    for (FormationItem* f = leader; f != nullptr; f = f->follower) {
      if (f != leader && !alive(*f)) continue;
      if (left-- > 0) continue;
      offset = Coords3D{leader->World.X - f->World.X, leader->World.Y - f->World.Y,
                        leader->World.Z - f->World.Z};
      return 1;
    }
    return 0;
  }
  return alive(*it) ? 1 : 0;
}

bool NextGroupMemberEx(const UByte*& cursor, const UByte* end, group_entries::GroupEntry& out,
                       UWord& link, const UByte*& following) {
  if (!group_entries::NextGroupMember(cursor, end, out)) return false;
  link = static_cast<UWord>(out.link & 0x1fff);
  following = cursor < end && *cursor == group_entries::GROUP_OPCODE ? cursor : nullptr;
  return true;
}

void ApplyMemberLink(UWord link, UByte* block, size_t blockSize, UByte* cursor) {
  const UWord mode = static_cast<UWord>(link >> 13);
  const size_t target = link & 0x1fff;
  if (mode == kHideSelf || mode == kHideSelfToo) {
    if (cursor != nullptr) *cursor |= kHidden;
  } else if (mode == kHideOther && target != 0) {
    // The link names the other member's head byte, counted from 1; one outside the block names
    // nothing.
    if (block != nullptr && target <= blockSize) block[target - 1] |= kHidden;
  }
}

}  // namespace group_members
