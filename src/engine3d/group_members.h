#pragma once
// The members of group shapes (shape type 3): each member's record in the item's block is the
// member's own block followed by one state byte, in the order the shape lists its members. A
// member's place is the item's position plus its offset (the height in units of 16).

#include "core/types.h"
#include "world/engine3d_hooks.h"
#include "world/item.h"

namespace group_members {

// The member whose record holds the part byte (for a single shape: the item itself); false when
// there is none, the item has no block, or the member is destroyed (state bits 4-5 both set).
bool FindGroupMember(item* it, SLong partByte, GroupMemberInfo& member);
// Member n: its offset from the item and whether it still shows (bit 6 of its head clear);
// false past the last member and for a single shape.
bool GroupMember(item* it, SLong n, Coords3D& offset, bool& shown);
// Member n no longer shows.
void HideGroupMember(item* it, SLong n);

}  // namespace group_members
