#pragma once
// The 18 built-in types (13 aircraft and 5 ground types of 1940) from which a fresh
// installation builds its type files when no type index exists. Each record holds every value
// InitFromBuiltIn copies, in the class types' units (see vehicle_types.h).

#include "world/plane_type_flags.h"
#include "world/vehicle_types.h"

struct BuiltInTypeRecord {
  const char* name = "";  // the reference type name
  ULong version = 1;
  bool aircraft = false;

  // The type's values, level by level, as InitFromBuiltIn takes them over. The plane-type
  // flags, the type index and the flight-model file name are not used: the type manager and
  // InitFromBuiltIn set those (the model file's writer comes from the type-record hooks).
  VehicleInitFields vehicle;
  WheeledVehicleFields wheeled;
  SimplePlaneFields plane;
  ComplexPlaneFields complex;
};

// The built-in type of reference index 0..17; null outside.
const BuiltInTypeRecord* BuiltInTypeRecords(int index);

namespace world {

// Conversions used by the tables.
constexpr SLong KmhToVel(double kmh) {
  return static_cast<SLong>(kmh / 3.6 * 10000.0 + 0.5);
}
constexpr SLong MetresToCm(double m) {
  return static_cast<SLong>(m * 100.0 + 0.5);
}
constexpr SLong DegreesPerSecond(double deg) {
  return static_cast<SLong>(deg * 65536.0 / 360.0 + 0.5);
}

}  // namespace world
