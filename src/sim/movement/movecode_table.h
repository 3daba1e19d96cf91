#pragma once
// The movecode table: the handler that moves a mobile item of each movecode for one frame
// step. The simulation's own handlers are the table's defaults; a folder above it registers
// the handlers it owns at start-up (the air combat of AUTO_COMBAT), so the dispatch never
// includes them. The codes that move nothing in 3D (3, 24-28, 34, 35, 39, 45-62), the
// pilotless code 1 and the training codes 12-14, which the dispatch turns into the codes they
// stand for, have no entry.

#include "core/types.h"

class MobileItem;
class World;

using MoveCodeHandler = void (*)(MobileItem& item, World& world);

constexpr int MOVECODE_COUNT = 64;

// The handler of a code; null for a code without an entry (or outside 0..63).
MoveCodeHandler GetMoveCodeHandler(int code);
// Installs the handler of a code; false, with nothing changed, for a code without an entry or
// a null handler.
bool SetMoveCodeHandler(int code, MoveCodeHandler handler);

// The code's name as the debug displays show it ("AUTO_FOLLOWWP"); "*** NO VALID MOVECODE ***"
// for any code other than 0 to 39 and 63.
const char* MoveCodeName(int code);

namespace movecode_table {
// Every entry back to the simulation's own handler (AUTO_COMBAT to doing nothing).
void ResetForTests();
}  // namespace movecode_table
