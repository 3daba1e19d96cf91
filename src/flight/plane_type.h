#pragma once
// The aircraft's plane type, for the flight model's files that read their type's figures.

#include "world/item_air_struc.h"
#include "world/vehicle_types.h"

// The aircraft's type as a plane type; null when it has no type or its type is no plane.
inline const SimplePlaneInit* PlaneType(const AirStruc& aircraft) {
  const VehicleInit* type = aircraft.classtype;
  return type != nullptr && type->IsPlane() ? static_cast<const SimplePlaneInit*>(type) : nullptr;
}
