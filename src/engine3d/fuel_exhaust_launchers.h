#pragma once
// The fuel launchers (type 131: where a fuel fire burns) and the exhaust launchers (type 136:
// where the engine start-up smoke puffs) of the aircraft shapes, until shapes are read from their
// files. Single-engine aircraft have a fuselage tank and an exhaust on each side of the nose;
// the twins a tank in each wing and two exhausts on each engine.

#include "core/types.h"
#include "world/item.h"

namespace fuel_exhaust_launchers {

// Fuel launcher `index` of the item's shape in world units; false (point untouched) for an item
// that is no aircraft or an index past its tanks.
bool FuelLauncherPoint(item* it, SLong index, Coords3D& point);
// Exhaust launcher n of the item's shape in world units and the side it blows to (-1 left,
// 1 right); false past the last.
bool ExhaustLauncher(item* it, SLong n, Coords3D& point, SLong& side);
// How many of each the item's shape has.
SLong FuelLauncherCount(const item& it);
SLong ExhaustLauncherCount(const item& it);

}  // namespace fuel_exhaust_launchers
