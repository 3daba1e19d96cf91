// The marks the frame adds beside the items: the session marker (the frame's dummy item at the
// sun), the map marks of the in-flight map and the player's route drawn over it.

#include <algorithm>

#include "engine3d/animation_data.h"
#include "engine3d/draw3d.h"
#include "frame/item_pass.h"
#include "landscape/landscape.h"
#include "render/lib3d.h"
#include "render/lib3d_records.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/waypoint.h"
#include "world/world_sectors.h"

namespace {

constexpr ShapeNum MARKS_AIRCRAFT_SIDE0 = 179;
constexpr ShapeNum MARKS_AIRCRAFT_SIDE1 = 167;
constexpr ShapeNum MARKS_MOBILE_SIDE0 = 186;
constexpr ShapeNum MARKS_MOBILE_SIDE1 = 185;
constexpr double MARKS_NEAR_RANGE_SQ = 4e12;  // 20 km
constexpr double MARKS_FAR_RANGE_SQ = 3.4297558e16;
// The sun brightness until the world keeps one (the value it has without a view).
constexpr SLong MARKS_SUN_BRIGHTNESS = 8192;
constexpr UByte MARKS_ROUTE_COLOUR = 252;
// The ground markers' kinds: a waypoint, the current one, the aircraft (its current waypoint is
// not the overlay's selected one: the overlay selects none yet).
constexpr int MARKS_SPRITE_WAYPOINT = 0;
constexpr int MARKS_SPRITE_AIRCRAFT = 1;
constexpr int MARKS_SPRITE_CURRENT = 2;

bool MarksWithinRange(const Draw3d& d, const item* it, double rangeSq) {
  const double dx = static_cast<double>(
      static_cast<SLong>(static_cast<ULong>(it->World.X) - d.cameraPosition[0]));
  const double dz = static_cast<double>(
      static_cast<SLong>(static_cast<ULong>(it->World.Z) - d.cameraPosition[2]));
  return dx * dx + dz * dz < rangeSq;
}

// A camera-relative point of the route, as the renderer takes line ends.
ShapeVertex MarksVertex(const Draw3d& d, const Coords3D& at) {
  ShapeVertex v{};
  v.x = static_cast<float>(static_cast<SLong>(static_cast<ULong>(at.X) - d.cameraPosition[0]));
  v.y = static_cast<float>(static_cast<SLong>(static_cast<ULong>(at.Y) - d.cameraPosition[1]));
  v.z = static_cast<float>(static_cast<SLong>(static_cast<ULong>(at.Z) - d.cameraPosition[2]));
  return v;
}

}  // namespace

void Draw3d::DrawSessionMarker() {
  if (world == nullptr) return;
  dummy.shape = SESSION_MARKER_SHAPE;
  dummy.World.X = static_cast<SLong>(cameraPosition[0]) + world->sunX;
  dummy.World.Y = static_cast<SLong>(cameraPosition[1]) + world->sunY;
  dummy.World.Z = static_cast<SLong>(cameraPosition[2]) + world->sunZ;
  if (dummy.World.Y < -5663) return;
  if (dummy.Anim.Size() < 2) {
    dummy.Anim.Release();
    animation_data::AllocAnimData(&dummy);
  }
  if (dummy.Anim.Holds(0, 2)) {
    UByte* a = dummy.Anim.Data();
    a[0] = static_cast<UByte>(darkness != 0 ? (a[0] | 0x30) : (a[0] & ~0x30));
    a[1] = static_cast<UByte>(std::min<SLong>(255, MARKS_SUN_BRIGHTNESS * 255 / 5461));
  }
  AttachItemDrawData(&dummy, ThreeDObject::KIND_PLAIN, &dummy);
}

void Draw3d::CollectMapMarks(bool flag) {
  ClearPool();
  const double rangeSq =
      (flag || !GetCampaignHooks().optionBit(21)) ? MARKS_NEAR_RANGE_SQ : MARKS_FAR_RANGE_SQ;
  for (MobileItem* m = MobileItem::ACList; m != nullptr; m = m->nextmobile) {
    if (m->Status.deadtime != 0 || !MarksWithinRange(*this, m, rangeSq)) continue;
    AddMapMark(m, item_pass::SideBit(*m) == 0 ? MARKS_AIRCRAFT_SIDE0 : MARKS_AIRCRAFT_SIDE1,
               ThreeDObject::KIND_ROTATED);
  }
  for (MobileItem* m = MobileItem::MobileList; m != nullptr; m = m->nextmobile) {
    if (m->Status.deadtime != 0 || !MarksWithinRange(*this, m, rangeSq)) continue;
    AddMapMark(m, item_pass::SideBit(*m) == 0 ? MARKS_MOBILE_SIDE0 : MARKS_MOBILE_SIDE1,
               ThreeDObject::KIND_ROTATED);
  }
}

// The player's route over the map: from the aircraft's current waypoint on, each waypoint's
// ground marker joined to the next by a line, then the aircraft's own marker and a line from it
// to its next waypoint. The target table's marks wait for the target table.
void Draw3d::DrawRouteMarks() {
  AirStruc* aircraft = Persons2::PlayerSeenAC;
  if (aircraft == nullptr || renderer == nullptr) return;
  Material material{};
  material.SetColour(MARKS_ROUTE_COLOUR);
  const SLong camera[3] = {static_cast<SLong>(cameraPosition[0]),
                           static_cast<SLong>(cameraPosition[1]),
                           static_cast<SLong>(cameraPosition[2])};
  const auto sprite = [&](const Coords3D& at, int kind) {
    const SLong position[3] = {at.X, at.Y, at.Z};
    LandScape::DrawItemSprite(position, camera[0], camera[1], camera[2], kind);
  };
  const ShapeVertex self = MarksVertex(*this, aircraft->World);
  item* next = aircraft->waypoint;
  if (next != nullptr && next->Status.size == WAYPOINTSIZE) {
    const auto* wp = static_cast<const WayPoint*>(next);
    sprite(wp->World, MARKS_SPRITE_CURRENT);
    ShapeVertex a = MarksVertex(*this, wp->World);
    // Bounded: a route is never longer than the waypoints the world can hold.
    SLong steps = 0;
    for (const WayPoint* n = wp->nextwp; n != nullptr && steps < 4096; n = n->nextwp, ++steps) {
      sprite(n->World, MARKS_SPRITE_WAYPOINT);
      ShapeVertex b = MarksVertex(*this, n->World);
      renderer->DrawLine(&material, &a, &b);
      a = b;
    }
  }
  sprite(aircraft->World, MARKS_SPRITE_AIRCRAFT);
  if (next != nullptr && next->Status.size == WAYPOINTSIZE) {
    const ShapeVertex first = MarksVertex(*this, next->World);
    renderer->DrawLine(&material, &self, &first);
  }
}
