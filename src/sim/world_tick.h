#pragma once
// The world tick: advances the world of an instance by one frame step of 4 centiseconds,
// moving its parts in their fixed order. It runs inside a move cycle.

#include "core/types.h"

class World;

void MoveFrame(SLong clock, World* world);
