#pragma once
// The members of group shapes (shape type 3). The item's block holds one record per member, in
// the order the shape lists its members: the member's own block, whose first byte is its state
// (bits 4-5 the damage level, both set: destroyed; bit 6 hidden), followed by the member's height
// byte. The height byte is signed, in units of 16 above the item; 128 (-128) means "unset: stand
// on the ground", which GroupMemberGroundOffset turns into a height the first time it is asked.
// The members are the dogroupno entries of the loaded shape's drawing stream; a member's place is
// the item's position plus its offset (x and z as listed, the height from the height byte).

#include <cstddef>

#include "core/types.h"
#include "engine3d/group_entries.h"
#include "world/engine3d_hooks.h"
#include "world/item.h"

namespace group_members {

// The height byte that stands for "take the height from the ground".
constexpr UByte HEIGHT_FROM_GROUND = 128;

// The member whose record holds the part byte (for a single shape: the item itself); false when
// there is none, the item has no block, or the member is destroyed (state bits 4-5 both set).
bool FindGroupMember(item* it, SLong partByte, GroupMemberInfo& member);
// The same walk keyed by the member's index (its place in the shape's list).
bool FindGroupMemberByIndex(item* it, SLong index, GroupMemberInfo& member);
// The hit effects' form: the member that the hit's member byte names, with its heading.
bool FindHitMember(item* it, SLong memberByte, GroupMemberInfo& member);
// Member n: its offset from the item and whether it still shows (bit 6 of its head clear);
// false past the last member and for a single shape.
bool GroupMember(item* it, SLong n, Coords3D& offset, bool& shown);
// Member n no longer shows.
void HideGroupMember(item* it, SLong n);
// Member n's own block in the item's block (its head byte first), its size without the height
// byte that follows, and its shape; false past the last member and for a single shape.
bool MemberBlock(item* it, SLong n, UByte*& block, SLong& size, ShapeNum& shape);

// The height byte of the member whose record starts at the cursor (its shape given); the cursor
// moves on to the next member's record. With useGround, a stored 128 becomes the ground height at
// the member's point less the point's height (the item's), in units of 16: below -2032 it is 129,
// from 2048 up 127; the byte is stored. Returned as a signed value.
SLong GroupMemberGroundOffset(ShapeNum shape, UByte*& cursor, const Coords3D& point,
                              bool useGround);

// The number of member entries of a group shape; 0 for a single shape.
SLong CountGroupMembers(ShapeNum shape);
// The crew of the member whose record starts at the position in the item's block (a single
// shape: the item itself, position 0): the crew positions of its shape; 0 when there is no
// member there or it is destroyed (state 2 or 3) or hidden.
SLong FindGroupMember(item* it, SLong position);
// The (n+1)-th living element: for a group, the members not destroyed whose entry counts them
// as elements (flags bit 7), with the member's offset; for a formation item, the living items
// of its formation chain (a dead leader counts one more), with the offset from that item to the
// leader; any other item answers itself while alive. Returns the 1-based ordinal (1 for an item
// that is no group) or 0, with a zero offset, when there is none.
SLong ElementOffset(SLong n, item* it, Coords3D& offset);
// NextGroupMemberEx: the member entry at the cursor read as group_entries::NextGroupMember reads
// it (the cursor moves past it), with the low 13 bits of its link word and the following entry
// when another member entry follows (null when the list ends there). False at the end of the list.
bool NextGroupMemberEx(const UByte*& cursor, const UByte* end, group_entries::GroupEntry& out,
                       UWord& link, const UByte*& following);

// The member link rule of a member entry's link word (bits 13-15 a mode, bits 0-12 a link),
// applied before the member is drawn: mode 1 or 2 hides the member at the cursor; mode 4 with a
// link hides the member whose head byte is at link - 1 in the group item's block (a link past
// the block does nothing). The other modes do nothing. Only sets the hidden bit.
void ApplyMemberLink(UWord link, UByte* block, size_t blockSize, UByte* cursor);

}  // namespace group_members
