#pragma once
// The vehicle type manager: every class type in one list, whose positions are the type
// indexes that battlefields, packages, squadrons, packets and dialogs store. Filled once at
// start-up from "models/model.idx" and one ".acd" type file per type, or from the built-in
// types (whose files it then writes) when no usable index exists.

#include <memory>
#include <string>
#include <vector>

#include "core/types.h"
#include "world/vehicle_types.h"

class VehicleManager {
 public:
  // The version "model.idx" must carry.
  static constexpr int kIndexVersion = 4;

  VehicleManager() = default;
  virtual ~VehicleManager() = default;
  VehicleManager(const VehicleManager&) = delete;
  VehicleManager& operator=(const VehicleManager&) = delete;

  // The type at index; null when the index is negative or not below the count.
  VehicleInit* GetType(SLong index) const;
  VehicleInit* TypeAt(SLong index) const { return GetType(index); }
  SLong Count() const { return static_cast<SLong>(types_.size()); }
  // Types whose NationalityOf is side; side 255 counts all.
  SLong CountTypes(SLong side) const;
  // The first complex plane, other than excluded, whose SideStatbin is value; null if none.
  VehicleInit* FindPlaneBySideStatbin(SLong value, const VehicleInit* excluded) const;
  // Statbin and SideStatbin of the type at index; -1 for an index that names no type.
  SLong GetStatbin(SLong index) const;
  SLong GetSideStatbin(SLong index) const;
  // Index of the first type named name (case ignored); -1 for null, empty or unknown.
  SLong FindVehicleType(const char* name) const;
  void AddType(std::unique_ptr<VehicleInit> type);
  // Back to empty, the start-up state.
  void Clear() { types_.clear(); }
  // Back to the start-up state (tests).
  void ResetForTests() { Clear(); }

  // Reads "<data_dir>/models/model.idx" and its type files; builds the built-in types when
  // the index is missing or of another version (with a warning for one that is there). A
  // built-in type whose file cannot be read takes its built-in values, with a warning naming
  // the file; a type file that gives only some values of a built-in type takes the built-in
  // ones for the rest. No file that is there is ever written over: only missing type files
  // and a missing index are written. Writes the flag documentation. Replaces whatever the
  // manager held.
  void LoadVehicleTypes(const std::string& data_dir);
  // Writes every type's file and the index into "<data_dir>/models". False, with a warning and
  // the old index kept, when a file cannot be written.
  bool WriteVehicleTypes(const std::string& data_dir);
  // As WriteVehicleTypes, but writes only the type files and the index that do not exist.
  bool WriteMissingVehicleTypes(const std::string& data_dir);
  // Appends the 18 built-in types (13 aircraft, 5 ground types).
  void BuildDefaultVehicleTypes(const std::string& data_dir);

  static std::string ModelsDir(const std::string& data_dir);

 private:
  bool WriteTypeFiles(const std::string& data_dir, bool missing_only);
  // BuildDefaultVehicleTypes; with missing_only, a flight-model file that is there is kept.
  void BuildBuiltInTypes(const std::string& data_dir, bool missing_only);

  std::vector<std::unique_ptr<VehicleInit>> types_;
};

// The one type manager.
extern VehicleManager Vehicle_Manager;
