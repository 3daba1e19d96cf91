#pragma once
// The members of group shapes (shape type 3). The item's block holds one record per member, in
// the order the shape lists its members: the member's own block, whose first byte is its state
// (bits 4-5 the damage level, both set: destroyed; bit 6 hidden), followed by the member's height
// byte. The height byte is signed, in units of 16 above the item; 128 (-128) means "unset: stand
// on the ground", which GroupMemberGroundOffset turns into a height the first time it is asked.
// The members come from the shape's member list (the sample group) or, for a target group, from
// its element records; either way a member's place is the item's position plus its offset (x and
// z as listed, the height from the height byte).

#include "core/types.h"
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

// The height byte of the member whose record starts at the cursor (its shape given); the cursor
// moves on to the next member's record. With useGround, a stored 128 becomes the ground height at
// the member's point less the point's height (the item's), in units of 16: below -2032 it is 129,
// from 2048 up 127; the byte is stored. Returned as a signed value.
SLong GroupMemberGroundOffset(ShapeNum shape, UByte*& cursor, const Coords3D& point,
                              bool useGround);

// The height bytes of a new group block set from the shape's member list.
void InitGroupHeights(item& it);

}  // namespace group_members
