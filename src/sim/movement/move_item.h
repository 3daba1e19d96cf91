#pragma once
// The movecode dispatch: every mobile item is moved once per frame step by the handler of its
// movecode (movecode_table.h), followed, for aircraft, by the checks that come after every
// move (damage behaviour, rear gunners, the player's damage and control mode). The world tick
// feeds it through the walk of a mobile list, which also keeps the world's sectors up to date
// for the items that moved.

#include "core/types.h"

class AirStruc;
class MobileItem;
class World;

// Moves one item by its movecode and runs the checks after the move.
void MoveItem(MobileItem& item, World& world);
// Moves every item of a mobile list (the aircraft list or the ground-mobile list), following
// nextmobile as it stood before each item moved.
void MoveMobileList(MobileItem* head, World& world);

// A movecode change that first lets the AI release the aircraft from its group; the side bits
// are kept and the item is marked changed (Status.deadtime 1). Returns 1.
SLong SetMoveCode(AirStruc& aircraft, UByte code);

// The player's seen or ghost aircraft, or null.
const AirStruc* IsPlayerAC(const MobileItem* item);
