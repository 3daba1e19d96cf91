/*
 * Finds where fuel fires and exhaust puffs sit on an aircraft from fixed tables of points in the
 * aircraft's own frame. Tanks and Exhausts choose a table by the item's size class and shape. The
 * public calls check the index against that table's length and pass the chosen point through
 * contact_points::ItemToWorld. The counts use the same choice, so an index from 0 up to the count
 * less one is accepted for the same item.
 */
#include "engine3d/fuel_exhaust_launchers.h"

#include <span>

#include "engine3d/builtin_shapes.h"
#include "engine3d/contact_points.h"
#include "world/item_air_struc.h"

namespace fuel_exhaust_launchers {

namespace {

// A point in the aircraft's frame (cm; wings along X, left negative, nose along +Z) and, for
// an exhaust, the side it blows to.
struct Point {
  SWord x, y, z;
  SWord side;
};

constexpr Point kSingleTanks[] = {{0, 20, 120, 0}};
constexpr Point kTwinTanks[] = {{-250, 0, 20, 0}, {250, 0, 20, 0}};
constexpr Point kSingleExhausts[] = {{-40, 20, 190, -1}, {40, 20, 190, 1}};
// The side is relative to the engine: the pair at x -340 and -260 lies about -300 and blows -1 and
// 1.
constexpr Point kTwinExhausts[] = {
    {-340, 10, 160, -1}, {-260, 10, 160, 1}, {260, 10, 160, -1}, {340, 10, 160, 1}};

bool IsTwin(ShapeNum shape) {
  return shape == builtin_shapes::BF110_SHAPE || shape == builtin_shapes::BOMBER_SHAPE ||
         shape == builtin_shapes::AIRCRAFT_SHAPE || shape == builtin_shapes::AIRCRAFT_SHAPE_2;
}

bool IsAircraftItem(const item& it) {
  // The size must match exactly; any other item gets an empty span, so its count is 0 and the
  // index test fails.
  return it.Status.size == AIRSTRUCSIZE;
}

std::span<const Point> Tanks(const item& it) {
  if (!IsAircraftItem(it)) return {};
  if (IsTwin(it.shape)) return kTwinTanks;
  // An aircraft shape that IsTwin does not list ends up here, so a new twin has to be added there.
  return kSingleTanks;
}

std::span<const Point> Exhausts(const item& it) {
  if (!IsAircraftItem(it)) return {};
  if (IsTwin(it.shape)) return kTwinExhausts;
  return kSingleExhausts;
}

// The point turned by the aircraft's attitude and moved to its position.
Coords3D ToWorld(const item& it, const Point& p) {
  return contact_points::ItemToWorld(it, Coords3D{p.x, p.y, p.z});
}

}  // namespace

bool FuelLauncherPoint(item* it, SLong index, Coords3D& point) {
  if (it == nullptr) return false;
  const std::span<const Point> tanks = Tanks(*it);
  if (index < 0 || index >= static_cast<SLong>(tanks.size())) return false;
  point = ToWorld(*it, tanks[static_cast<size_t>(index)]);
  return true;
}

bool ExhaustLauncher(item* it, SLong n, Coords3D& point, SLong& side) {
  if (it == nullptr) return false;
  const std::span<const Point> exhausts = Exhausts(*it);
  if (n < 0 || n >= static_cast<SLong>(exhausts.size())) return false;
  const Point& p = exhausts[static_cast<size_t>(n)];
  point = ToWorld(*it, p);
  side = p.side;
  return true;
}

SLong FuelLauncherCount(const item& it) {
  return static_cast<SLong>(Tanks(it).size());
}

SLong ExhaustLauncherCount(const item& it) {
  return static_cast<SLong>(Exhausts(it).size());
}

}  // namespace fuel_exhaust_launchers
