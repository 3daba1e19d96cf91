#pragma once
// One frame step of an instance: the world tick, then the instance clock advances by the time
// step. A single-player clock wraps at midnight (8640000 centiseconds); a multiplayer clock
// goes on past it. The multiplayer packet exchange and the replay's frame records join here.

#include "core/types.h"

class Inst3d;
class World;

constexpr SLong kCentisecondsPerDay = 8640000;

void WinMoveFrame(Inst3d& instance, World* world);
