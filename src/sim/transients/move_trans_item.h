#pragma once
// The MOBILE_ code table: the mover of each code of a transient item, run once per world tick
// by the transient walk. The weapon movers and the other transient movers fill their entries
// as they are built; until then an entry moves nothing. Code 1 (killed) and codes 47-63 have no
// mover.

#include "core/types.h"

class TransientItem;
class World;

// A mover: moves the transient for one tick; the answer is passed back by MoveTransItem.
using TransMover = SLong (*)(TransientItem& it, World& world);

// Runs the mover of the item's code and returns its answer (0 for a code without a mover).
// With debug channel 25 on and the player flying with a flight model it appends the code's name
// to "test7.txt" (not for bullets, dead aircraft parts, fragments, debris, parachutes and
// delayed explosions).
SLong MoveTransItem(TransientItem& it, World& world);

// The mover of a code; null for a code without one (1, 47-63, outside 0..63).
TransMover GetTransMover(int code);
// Installs the mover of a code; false, with nothing changed, for a code without an entry or a
// null mover.
bool SetTransMover(int code, TransMover mover);
// "MOBILE_" and the code's name; null for a code without a name (1, 47 and above).
const char* MobileCodeName(int code);

namespace move_trans_item {
// Every entry back to its do-nothing mover.
void ResetForTests();
}  // namespace move_trans_item
