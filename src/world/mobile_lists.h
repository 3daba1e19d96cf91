#pragma once
// The mobile lists: every mobile item of the 3D world is on one list, threaded through its
// nextmobile link, whose head is a static of MobileItem (item.h). The world tick walks the
// aircraft list and the ground-mobile list; the grouped-aircraft records keep a list of their own.

namespace mobile_lists {
// All three lists empty (the items themselves are the world's).
void ResetForTests();
}  // namespace mobile_lists
