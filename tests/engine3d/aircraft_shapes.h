#pragma once
// The built-in shapes that are aircraft, as the engine's tests walk them.

#include "world/item.h"

inline constexpr ShapeNum kAircraftShapes[] = {19, 20, 22, 23, 24, 25, 32, 44, 393};
