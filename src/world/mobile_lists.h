#pragma once
// The mobile lists: every mobile item of the 3D world is on one list, threaded through its
// nextmobile link, whose head is a static of MobileItem (item.h). The world tick walks the
// aircraft list and the ground-mobile list; the grouped-aircraft records keep a list of their own.

class AirStruc;

// Pushes an aircraft record on the front of its list (the grouped-aircraft list below the
// aircraft band, the aircraft list from it) and registers it with the AI's known aircraft:
// every grouped-aircraft record, and every aircraft except a flight member (formation byte not
// 0), a spare aircraft and the player's seen aircraft when it stands for a group.
void AddToMobileLists(AirStruc& aircraft);

namespace mobile_lists {
// All three lists empty (the items themselves are the world's).
void ResetForTests();
}  // namespace mobile_lists
