#include "world/vehicle_manager.h"

#include <strings.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>

#include "core/error_reporter.h"
#include "platform/os/paths.h"
#include "world/builtin_types.h"
#include "world/plane_type_flags.h"

VehicleManager Vehicle_Manager;

namespace {

// Index lines are read up to this many characters.
constexpr size_t kIndexLineMax = 127;

// The index names files inside the models folder only: a name that could lead elsewhere is
// refused rather than followed.
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name.find_first_of("/\\") == std::string::npos && name != "." &&
         name != ".." && name.find(':') == std::string::npos;
}

void TrimLineEnd(std::string& line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
}

bool IsVersionLine(std::string line, int version) {
  TrimLineEnd(line);
  const size_t first = line.find_first_not_of(" \t");
  const size_t last = line.find_last_not_of(" \t");
  if (first == std::string::npos) return false;
  return line.substr(first, last - first + 1) == std::to_string(version);
}

// No file or folder of that name is there (one that cannot be looked at counts as there).
bool IsMissing(const std::string& path) {
  std::error_code ec;
  return !std::filesystem::exists(path, ec) && !ec;
}

}  // namespace

std::string VehicleManager::ModelsDir(const std::string& data_dir) {
  // No folder given means the data root, never the file system's root.
  return platform::os::ResolveDataPath(data_dir.empty() ? "models" : data_dir + "/models");
}

VehicleInit* VehicleManager::GetType(SLong index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return types_[index].get();
}

SLong VehicleManager::CountTypes(SLong side) const {
  SLong count = 0;
  for (const auto& type : types_) {
    if (side == 255 || type->NationalityOf() == side) ++count;
  }
  return count;
}

VehicleInit* VehicleManager::FindPlaneBySideStatbin(SLong value,
                                                    const VehicleInit* excluded) const {
  for (const auto& type : types_) {
    if (type->IsComplexPlane() && type.get() != excluded && type->SideStatbin() == value) {
      return type.get();
    }
  }
  return nullptr;
}

SLong VehicleManager::GetStatbin(SLong index) const {
  const VehicleInit* type = GetType(index);
  return type != nullptr ? type->Statbin() : -1;
}

SLong VehicleManager::GetSideStatbin(SLong index) const {
  const VehicleInit* type = GetType(index);
  return type != nullptr ? type->SideStatbin() : -1;
}

SLong VehicleManager::FindVehicleType(const char* name) const {
  if (name == nullptr || *name == '\0') return -1;
  for (SLong i = 0; i < Count(); ++i) {
    if (strcasecmp(types_[i]->Name().c_str(), name) == 0) return i;
  }
  return -1;
}

void VehicleManager::AddType(std::unique_ptr<VehicleInit> type) {
  if (type) types_.push_back(std::move(type));
}

void VehicleManager::BuildDefaultVehicleTypes(const std::string& data_dir) {
  BuildBuiltInTypes(data_dir, false);
}

void VehicleManager::BuildBuiltInTypes(const std::string& data_dir, bool missing_only) {
  const std::string models = ModelsDir(data_dir);
  for (SLong i = 0; i < PT_REFERENCE_COUNT; ++i) {
    // An aircraft's flight-model file is named after it.
    const bool write_model =
        !missing_only || IsMissing(models + "/" + ReferenceTypeName(i) + ".acm");
    std::unique_ptr<VehicleInit> type = CreateBuiltInVehicleType(i, i, write_model ? models : "");
    if (!type) break;
    AddType(std::move(type));
  }
}

bool VehicleManager::WriteVehicleTypes(const std::string& data_dir) {
  return WriteTypeFiles(data_dir, false);
}

bool VehicleManager::WriteMissingVehicleTypes(const std::string& data_dir) {
  return WriteTypeFiles(data_dir, true);
}

bool VehicleManager::WriteTypeFiles(const std::string& data_dir, bool missing_only) {
  const std::string models = ModelsDir(data_dir);
  std::error_code ignored;
  std::filesystem::create_directories(models, ignored);
  // The index is written beside the old one and put in its place only when every type file
  // and the whole index were written, so a failed write never leaves a shortened type list.
  const std::string index_path = models + "/model.idx";
  const std::string new_index_path = index_path + ".new";
  const bool write_index = !missing_only || IsMissing(index_path);
  std::FILE* index = std::fopen(new_index_path.c_str(), "w");
  if (index == nullptr) {
    _Error.AppendErrorText("Cannot write %s\n", index_path.c_str());
    return false;
  }
  bool ok = std::fprintf(index, "%d\n", kIndexVersion) >= 0;
  for (SLong i = 0; ok && i < Count(); ++i) {
    VehicleInit& type = *types_[i];
    // Each type is written under its own name and as its own kind, so that the index reads
    // back the same list whatever its length and order.
    std::string name = type.Name();
    if (!IsPlainFileName(name)) name = "type" + std::to_string(i);
    const std::string path = models + "/" + name + ".acd";
    const bool write = !missing_only || IsMissing(path);
    if (write && !WriteVehicleTypeFile(path, type)) {
      _Error.AppendErrorText("Cannot write type file %s/%s.acd\n", models.c_str(), name.c_str());
      ok = false;
      break;
    }
    ok = std::fprintf(index, "%s.acd\n", name.c_str()) >= 0;
  }
  if (std::fputs("#Do not change anything before this line\n", index) < 0) ok = false;
  if (std::fclose(index) != 0) ok = false;
  std::error_code ec;
  if (ok && !write_index) {
    std::filesystem::remove(new_index_path, ec);
    return true;
  }
  if (ok) std::filesystem::rename(new_index_path, index_path, ec);
  if (!ok || ec) {
    std::filesystem::remove(new_index_path, ec);
    _Error.AppendErrorText("%s left as it was\n", index_path.c_str());
    return false;
  }
  return true;
}

void VehicleManager::LoadVehicleTypes(const std::string& data_dir) {
  const std::string models = ModelsDir(data_dir);
  Clear();
  std::error_code ignored;
  std::filesystem::create_directories(models, ignored);
  // The flags' description is written for the type files' editors when it is missing, and left
  // as it is when it is there.
  if (IsMissing(models + "/qavet_doc.txt")) WriteQavetDoc(models);

  std::ifstream index(platform::os::ResolveDataPath(models + "/model.idx"));
  std::string line;
  if (!index || !std::getline(index, line) || !IsVersionLine(line, kIndexVersion)) {
    // An index of another version or a damaged one is left as it is, as are the type files
    // already there; only what is missing is written.
    if (index) {
      _Error.AppendErrorText(
          "%s/model.idx is no type index of version %d; the built-in "
          "types are used\n",
          models.c_str(), kIndexVersion);
    }
    BuildBuiltInTypes(data_dir, true);
    WriteMissingVehicleTypes(data_dir);
    return;
  }

  // A file that was read is never written over: a damaged one stays for its owner to mend,
  // and only type files that are missing are written anew.
  std::vector<std::pair<SLong, std::string>> missing;
  SLong n = 0;
  // Loads the type the index names on one of its lines; false when the rest of the index is to
  // be ignored.
  auto load = [&](const std::string& entry) {
    const bool plain = entry.size() <= kIndexLineMax && IsPlainFileName(entry);
    const std::string path = platform::os::ResolveDataPath(models + "/" + entry);
    std::unique_ptr<VehicleInit> type;
    if (plain) {
      type = ReadVehicleTypeFile(path, n);
    } else {
      _Error.AppendErrorText("model.idx: \"%.*s\" is not a type file name\n",
                             static_cast<int>(std::min(entry.size(), kIndexLineMax)),
                             entry.c_str());
    }
    const std::string name = entry.substr(0, entry.find('.'));
    if (!type && plain) {
      // A built-in type whose file cannot be read keeps its place with its built-in values,
      // so that the types after it keep their indexes.
      const int reference = ReferenceTypeIndex(name.c_str());
      type = CreateBuiltInVehicleType(reference, n, "");
      if (type) {
        _Error.AppendErrorText("%s: type %s cannot be read; its built-in values are used\n",
                               path.c_str(), name.c_str());
        if (IsMissing(path)) missing.emplace_back(n, path);
      }
    }
    if (!type) {
      // The types read so far stay; the rest of the index is ignored.
      _Error.AppendErrorText("model.idx: type list cut short at \"%.*s\"; %d types loaded\n",
                             static_cast<int>(std::min(entry.size(), kIndexLineMax)), entry.c_str(),
                             n);
      return false;
    }
    // A type file without a version is of the current one; its file is left as it is.
    if (type->Version() == 0) type->SetVersion(1);
    type->SetName(name);
    type->SetTypeIndex(n);
    AddType(std::move(type));
    ++n;
    return true;
  };
  int line_number = 1;
  bool cut = false;
  while (std::getline(index, line)) {
    ++line_number;
    // A last line without its line end that names no file there is what is left of a line cut
    // off with the rest of the index.
    const bool unterminated = index.eof();
    TrimLineEnd(line);
    if (line.empty() || line[0] == '#') continue;
    if (unterminated && (line.size() > kIndexLineMax || !IsPlainFileName(line) ||
                         IsMissing(platform::os::ResolveDataPath(models + "/" + line)))) {
      _Error.AppendErrorText(
          "%s/model.idx is cut short at line %d (\"%.*s\"); the built-in types it does not "
          "list are used\n",
          models.c_str(), line_number, static_cast<int>(std::min(line.size(), kIndexLineMax)),
          line.c_str());
      cut = true;
      break;
    }
    if (!load(line)) break;
  }
  if (cut) {
    // The types the lost lines named: the built-in ones not listed yet, in their own order,
    // each from its file when it is there.
    for (int reference = 0; reference < PT_REFERENCE_COUNT; ++reference) {
      const std::string name = ReferenceTypeName(reference);
      if (FindVehicleType(name.c_str()) < 0 && !load(name + ".acd")) break;
    }
  }
  index.close();
  for (const auto& [i, path] : missing) {
    if (!WriteVehicleTypeFile(path, *types_[i])) {
      _Error.AppendErrorText("Cannot write type file %s\n", path.c_str());
    }
  }
}
