// The type index "models/model.idx": the input is the index of a models folder holding three
// small type files; the manager reads it (falling back to the built-in types, which it then
// writes) and the list is looked up by index and by name.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "world/vehicle_manager.h"

namespace {

void WriteModels() {
  const std::string tank = "tank\nCruisevel 41667\nBestClimbPitch 4551\nStatbin 1\n";
  const std::string plane =
      "plane\nBestClimbPitch 1600\nCruisevel 940000\nAbsCeiling 1036000\n"
      "MaxPitchRate 7282\nFuelTankCap { 158 120 0 0 }\nNationality 1\n"
      "MaxVelsl {1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21}\n";
  const std::string ship = "ship\nCruisevel 5000\nBestClimbPitch 1\nStatbin 2\n";
  fuzz::WriteTemp("models/Tank.acd", tank.data(), tank.size());
  fuzz::WriteTemp("models/Spit.acd", plane.data(), plane.size());
  fuzz::WriteTemp("models/Boat.acd", ship.data(), ship.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ClearTemp();
  fuzz::ResetCommonState();
  Vehicle_Manager.Clear();
  WriteModels();
  fuzz::WriteTemp("models/model.idx", data, size);

  Vehicle_Manager.LoadVehicleTypes(fuzz::TempDir());
  const SLong count = Vehicle_Manager.Count();
  for (SLong i = -1; i <= count; ++i) {
    VehicleInit* type = Vehicle_Manager.GetType(i);
    if ((type != nullptr) != (i >= 0 && i < count)) __builtin_trap();
    Vehicle_Manager.GetStatbin(i);
    Vehicle_Manager.GetSideStatbin(i);
    if (type != nullptr && !type->Name().empty()) {
      const SLong found = Vehicle_Manager.FindVehicleType(type->Name().c_str());
      if (found < 0 || found > i) __builtin_trap();
    }
    if (type != nullptr) Vehicle_Manager.FindPlaneBySideStatbin(type->SideStatbin(), type);
  }
  Vehicle_Manager.CountTypes(255);
  Vehicle_Manager.CountTypes(1);
  Vehicle_Manager.Clear();
  fuzz::ReportIfVerbose();
  return 0;
}
