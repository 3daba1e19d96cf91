// Type files "models/<name>.acd": the kind word, the defaults, then keyword pairs through the
// class levels' tables. A type that reads is asked for the values later code derives from it,
// written back with the program's writer and read again to the same values.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "world/vehicle_types.h"

namespace {

const SLong kHeights[] = {-2147483647 - 1, -1,      0,       99999,   100000,
                          1100000,         1999999, 2000000, 2100000, 2147483647};

// Appends " value" (built piece by piece: g++ 12 warns falsely on " " + std::to_string at -O3).
template <typename T>
void Add(std::string& s, T value) {
  s += ' ';
  s += std::to_string(value);
}

// The derived values two reads of the same type must agree on.
std::string Summary(const VehicleInit& type) {
  std::string s;
  Add(s, type.MaxIntFuel());
  Add(s, type.Statbin());
  Add(s, type.SideStatbin());
  Add(s, type.NationalityOf());
  Add(s, type.Cruisevel());
  for (int i = -1; i <= 4; ++i) {
    Add(s, type.FuelTankCap(i));
    Add(s, type.FuelTankXPos(i));
    Add(s, type.FuelTankType(i));
  }
  for (int km = -1; km <= 22; ++km) {
    Add(s, type.BestClimbSpeed(km));
    Add(s, type.BestClimbAng(km));
  }
  for (SLong h : kHeights) {
    Add(s, type.MaxDiveVelAt(h));
    Add(s, type.MaxVelAt(h));
  }
  for (int flag = -1; flag <= 30; ++flag) Add(s, type.QavetFlagValue(flag));
  for (int gun = -1; gun <= 5; ++gun) Add(s, type.GunIdx(gun));
  Angles a;
  type.DeckAngle(a);
  type.BestClimbPitch(a);
  SWord turn;
  type.TurnPercs(turn);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetCommonState();
  const std::string path = fuzz::WriteTemp("models/fuzz.acd", data, size);
  std::unique_ptr<VehicleInit> type = ReadVehicleTypeFile(path, 3);
  if (type) {
    type->SetName("fuzz");
    const std::string before = Summary(*type);
    const std::string written = fuzz::FreshTemp("models/written.acd");
    if (!WriteVehicleTypeFile(written, *type)) __builtin_trap();
    std::unique_ptr<VehicleInit> again = ReadVehicleTypeFile(written, 3);
    // The program must read back what it wrote, as the same type.
    if (!again || again->IsPlane() != type->IsPlane() || Summary(*again) != before) {
      __builtin_trap();
    }
  }
  fuzz::ReportIfVerbose();
  return 0;
}
