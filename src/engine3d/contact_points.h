#pragma once
// The points of a shape's launcher list that are not weapons: where an item's launcher of a
// type lies in the world (FindLauncher; the crashes use the contact points 208-216) and where
// a contact point lies in the item's own frame (the collision code's and the flight model's
// question).

#include "core/types.h"
#include "world/item.h"

class AirStruc;
class item;

namespace contact_points {

// The first launcher of the type on the item's shape in the item's frame (world units: the
// shape-unit position scaled by the shape type); false when the shape has none.
bool LocalLauncher(const item& it, SLong type, Coords3D& position);
// A point of the item's frame in the world: turned by the item's heading, pitch and roll (as
// far as its record has them) and moved to its position.
Coords3D ItemToWorld(const item& it, const Coords3D& local);
// FindLauncher: the same point turned by the item's heading, pitch and roll (as far as its
// record has them) and moved to its position; false, with the item's position, when the shape
// has no launcher of the type.
bool FindLauncher(item* it, SLong type, Coords3D& position);
// The contact point of the aircraft's shape in the item's frame; the item's origin when the
// shape has no such point.
void ContactPoint(AirStruc* aircraft, SLong point, Coords3D& position);
// The two ends of the first launcher of a kind in the item's frame: the launcher's own point
// and the next launcher of the same kind on the list (the leg's attachment point of a wheel),
// or the same point again when there is no second; false without one.
bool ModelLauncher(AirStruc* aircraft, SLong kind, Coords3D& first, Coords3D& second);

}  // namespace contact_points
