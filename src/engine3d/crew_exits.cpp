#include "engine3d/crew_exits.h"

#include "engine3d/builtin_shapes.h"
#include "engine3d/shape_headers.h"
#include "engine3d/contact_points.h"
#include "engine3d/damage.h"

namespace crew_exits {

namespace {

SLong SeatsOf(const ShapeLauncher& l) {
  return (l.barrels & 0x7f) + 1;
}

// Shape types 0, 1 and 2 keep their positions in units of 1, 4 and 16.
SLong PositionScale(const ShapeHeader& header) {
  return header.ShapeType() < 3 ? SLong{1} << (2 * header.ShapeType()) : 1;
}

}  // namespace

SLong CrewCount(ShapeNum shape) {
  SLong crew = 0;
  for (const ShapeLauncher& l : shape_headers::GetShapeData(shape)->launchers) {
    if (l.LauncherType == CREW_EXIT) crew += SeatsOf(l);
  }
  return crew;
}

bool CrewExitPoint(item* aircraft, SLong member, Coords3D& point, SLong& side) {
  if (aircraft == nullptr || member < 0) return false;
  // The header the contact points read, so that an aircraft record whose shape the table lacks
  // has the aircraft layout.
  const ShapeHeader& header = damage::DamageHeader(*aircraft);
  const SLong scale = PositionScale(header);
  SLong first = 0;
  for (const ShapeLauncher& l : header.launchers) {
    if (l.LauncherType != CREW_EXIT) continue;
    const SLong seats = SeatsOf(l);
    if (member < first + seats) {
      const SLong seat = member - first;
      const Coords3D local{l.x * scale, l.y * scale, l.z * scale - seat * SEAT_SPACING};
      point = contact_points::ItemToWorld(*aircraft, local);
      side = l.x != 0 ? (l.x > 0 ? 1 : 0) : (member & 1);
      return true;
    }
    first += seats;
  }
  return false;
}

}  // namespace crew_exits
