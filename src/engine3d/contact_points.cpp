#include "engine3d/contact_points.h"

#include "core/math_lib.h"
#include "engine3d/damage.h"
#include "world/item_air_struc.h"

namespace contact_points {

namespace {

// The nth launcher (from 0) of the type on the item's shape, in the item's frame.
bool NthLauncher(const item& it, SLong type, int nth, Coords3D& position) {
  // The header the damage code reads, so that the points and the collision boxes agree (an
  // aircraft record whose shape the table lacks has the aircraft layout).
  const ShapeHeader& header = damage::DamageHeader(it);
  // Shape types 0, 1 and 2 keep their positions in units of 1, 4 and 16.
  const SLong scale = header.ShapeType() < 3 ? SLong{1} << (2 * header.ShapeType()) : 1;
  for (const ShapeLauncher& l : header.launchers) {
    if (l.LauncherType != type) continue;
    if (nth-- > 0) continue;
    position = {l.x * scale, l.y * scale, l.z * scale};
    return true;
  }
  return false;
}

}  // namespace

bool LocalLauncher(const item& it, SLong type, Coords3D& position) {
  return NthLauncher(it, type, 0, position);
}

bool ModelLauncher(AirStruc* aircraft, SLong kind, Coords3D& first, Coords3D& second) {
  if (aircraft == nullptr) return false;
  Coords3D a;
  if (!NthLauncher(*aircraft, kind, 0, a)) return false;
  Coords3D b = a;
  NthLauncher(*aircraft, kind, 1, b);
  first = a;
  second = b;
  return true;
}

Coords3D ItemToWorld(const item& it, const Coords3D& local) {
  SLong x = local.X, y = local.Y, z = local.Z;
  if (it.Status.size >= ROTATEDSIZE) {
    const auto& o = static_cast<const OrientedItem&>(it);
    SWord m[9];
    Math_Lib.ReverseRotationMatrixQ15(o.hdg, o.pitch, o.roll, m);
    Math_Lib.MulMatrixVectorQ15(m, x, y, z);
  } else if (it.Status.size >= HEADINGSIZE) {
    SWord m[9];
    Math_Lib.ReverseRotationMatrixQ15(static_cast<const HeadingItem&>(it).hdg, 0, 0, m);
    Math_Lib.MulMatrixVectorQ15(m, x, y, z);
  }
  return {it.World.X + x, it.World.Y + y, it.World.Z + z};
}

bool FindLauncher(item* it, SLong type, Coords3D& position) {
  if (it == nullptr) return false;
  Coords3D local;
  if (!LocalLauncher(*it, type, local)) {
    // Without such a launcher the item itself stands for it.
    position = it->World;
    return false;
  }
  position = ItemToWorld(*it, local);
  return true;
}

void ContactPoint(AirStruc* aircraft, SLong point, Coords3D& position) {
  position = Coords3D{};
  if (aircraft == nullptr) return;
  LocalLauncher(*aircraft, point, position);
}

}  // namespace contact_points
