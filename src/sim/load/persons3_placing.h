#pragma once
// What the three loader files (persons3.cpp, persons3_air_groups.cpp, persons3_end_load.cpp)
// share: positions brought onto the map, the unset pitch, UIDs looked up in bounds, home bases on
// the ground.

#include <algorithm>

#include "core/angles.h"
#include "core/types.h"
#include "world/aircraft_helpers.h"
#include "world/item.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/unique_id.h"

namespace persons3_internal {

// The map covers world X and Z from 0 to 2^26 (the area grid's extent); heights are kept within
// the same bound. A battlefield position outside is damage: differences of such positions
// would not fit the distance arithmetic.
inline constexpr SLong kWorldExtent = 0x4000000;

inline bool InsideWorld(const Coords3D& p) {
  return p.X >= 0 && p.X <= kWorldExtent && p.Z >= 0 && p.Z <= kWorldExtent &&
         p.Y >= -kWorldExtent && p.Y <= kWorldExtent;
}

// The point brought onto the map (a point on it is kept as it is).
inline Coords3D OnMap(const Coords3D& p) {
  return Coords3D{std::clamp<SLong>(p.X, 0, kWorldExtent),
                  std::clamp<SLong>(p.Y, -kWorldExtent, kWorldExtent),
                  std::clamp<SLong>(p.Z, 0, kWorldExtent)};
}

// The range, heading and pitch from one point to another (into Intercept()), both taken onto
// the map first: the difference of two points on it always fits.
inline void AimOnMap(const Coords3D& from, const Coords3D& to) {
  CalcRangeHdgPitch(OnMap(from), OnMap(to));
}

// A pitch (or roll) not yet set by the file.
inline constexpr Angles kPitchUnset = static_cast<Angles>(0x8000);

// The item of a UID from the file; null outside the table.
inline item* LookUp(SLong uid) {
  return uid > 0 && uid < UID_TABLE_SIZE ? ItemFromUID(static_cast<UniqueID>(uid)) : nullptr;
}

// A home base at height 0 stands on the ground.
inline void GroundHomeBase(const AirStruc& ac) {
  if (item* home = ac.HomeBase(); home != nullptr && home->World.Y == 0) {
    home->World.Y = GetLandscapeHooks().groundLevelAt(home->World);
  }
}

}  // namespace persons3_internal
