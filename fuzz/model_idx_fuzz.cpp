// The type index "models/model.idx": the input is the index of a models folder holding three
// small type files; the manager reads it (falling back to the built-in types, which it then
// writes) and the list is looked up by index and by name.
//
// Whether the manager falls back depends on the index's first line alone, and the fall-back
// always builds and writes the same 18 types: an input whose first line is known to fall back
// would run exactly as before and is not run again. Once one fall-back has written its types,
// an input whose first line names another version is read with the new index blocked (a folder
// stands where the manager writes it), so that the fall-back's write of the same 18 files stops
// at its first step; should the manager not fall back after all, the input is read again with
// nothing blocked, so that the rewrite of the types it read runs in full. The folder's own
// files are written anew for each input; whatever else a run wrote there is removed after it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>

#include "fuzz_support.h"
#include "world/plane_type_flags.h"
#include "world/vehicle_manager.h"

namespace {

constexpr std::string_view kTankFile = "tank\nCruisevel 41667\nBestClimbPitch 4551\nStatbin 1\n";
constexpr std::string_view kPlaneFile =
    "plane\nBestClimbPitch 1600\nCruisevel 940000\nAbsCeiling 1036000\n"
    "MaxPitchRate 7282\nFuelTankCap { 158 120 0 0 }\nNationality 1\n"
    "MaxVelsl {1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21}\n";
constexpr std::string_view kShipFile = "ship\nCruisevel 5000\nBestClimbPitch 1\nStatbin 2\n";

// The files of the models folder that every input finds as they are written here (each is
// written new per input; the manager's own files, the flag documentation among them, are
// removed after each run, so that it too writes new files rather than cut old ones short).
const char* const kKeptFiles[] = {"model.idx", "Tank.acd", "Spit.acd", "Boat.acd"};

// First lines seen to make the manager fall back to the built-in types; bounded.
constexpr size_t kMaxFallBackLines = 4096;
constexpr size_t kMaxKeptLine = 256;

std::unordered_set<std::string>& FallBackLines() {
  static std::unordered_set<std::string> lines;
  return lines;
}

void WriteModels() {
  fuzz::WriteTemp("models/Tank.acd", kTankFile.data(), kTankFile.size());
  fuzz::WriteTemp("models/Spit.acd", kPlaneFile.data(), kPlaneFile.size());
  fuzz::WriteTemp("models/Boat.acd", kShipFile.data(), kShipFile.size());
}

// Removes what a run wrote into the models folder besides the files every input starts with
// (the flag documentation, the built-in types, types written under a name of another case, a
// left-over new index).
void RemoveWrittenFiles() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(fuzz::TempDir() + "models", ec)) {
    const std::string name = entry.path().filename().string();
    bool kept = false;
    for (const char* k : kKeptFiles) kept = kept || name == k;
    if (!kept) std::filesystem::remove_all(entry.path(), ec);
  }
}

// Where the manager writes its new index before putting it in place.
const char kNewIndex[] = "models/model.idx.new";

// True when the first line names another version than the manager reads, after the blanks
// and line end it ignores: the manager then falls back (each run checks that it did).
bool NamesOtherVersion(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  const size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return true;
  line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
  return line != std::to_string(VehicleManager::kIndexVersion);
}

// The manager reads the index from the start state.
void LoadIndex(const uint8_t* data, size_t size) {
  fuzz::ResetCommonState();
  Vehicle_Manager.Clear();
  WriteModels();
  fuzz::WriteTemp("models/model.idx", data, size);
  Vehicle_Manager.LoadVehicleTypes(fuzz::TempDir());
}

// True when the manager holds the built-in types it falls back to (type files of those names
// exist in the folder only when it wrote them).
bool HoldsBuiltInTypes() {
  if (Vehicle_Manager.Count() != PT_REFERENCE_COUNT) return false;
  for (SLong i = 0; i < PT_REFERENCE_COUNT; ++i) {
    if (Vehicle_Manager.GetType(i)->Name() != ReferenceTypeName(i)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view index(reinterpret_cast<const char*>(data), size);
  // The first line with its newline; the whole input when it has none.
  const size_t newline = index.find('\n');
  const std::string firstLine(
      index.substr(0, newline == std::string_view::npos ? index.size() : newline + 1));
  if (FallBackLines().count(firstLine) != 0) return 0;

  // Set once a fall-back has run with its write in full.
  static bool fellBackInFull = false;
  bool read = false;
  if (fellBackInFull && NamesOtherVersion(firstLine)) {
    std::error_code ec;
    const std::string blocker = fuzz::TempDir() + kNewIndex;
    std::filesystem::create_directory(blocker, ec);
    LoadIndex(data, size);
    std::filesystem::remove(blocker, ec);
    read = HoldsBuiltInTypes();
    if (!read) RemoveWrittenFiles();
  }
  if (!read) {
    LoadIndex(data, size);
    fellBackInFull = fellBackInFull || HoldsBuiltInTypes();
  }
  if (HoldsBuiltInTypes() && firstLine.size() <= kMaxKeptLine) {
    if (FallBackLines().size() >= kMaxFallBackLines) FallBackLines().clear();
    FallBackLines().insert(firstLine);
  }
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
  RemoveWrittenFiles();
  fuzz::ReportIfVerbose();
  return 0;
}
