#include "sample_tree.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/dir_table.h"
#include "core/settings_file.h"
#include "dds_placeholder.h"
#include "platform/os/paths.h"
#include "world/map_grid.h"
#include "world/plane_type_flags.h"
#include "world/vehicle_manager.h"

namespace fs = std::filesystem;

namespace mkdata {
namespace {

// The grid slots of directory 0x8F in index order; only the area and height grids are
// written, the other names stay unlisted files so that their slots load nothing.
const std::vector<std::string> kGridDirList = {
    "DIR.DIR",    "EXTRA1.GRD", "EXTRA2.GRD", "EXTRA3.GRD", "AREA.GRD",    "SLOT6.GRD",
    "GRID06.GRD", "GRID07.GRD", "FINE.GRD",   "GRID09.GRD", "CHATTER.GRD", "HEIGHT.GRD"};

// True when p, with every link followed, lies inside root (itself canonical).
bool Inside(const fs::path& root, const fs::path& p) {
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(p, ec);
  if (ec) return false;
  auto r = root.begin();
  auto q = real.begin();
  for (; r != root.end(); ++r, ++q) {
    if (r->empty()) continue;  // the trailing empty element of "dir/"
    if (q == real.end() || *r != *q) return false;
  }
  return true;
}

class TreeWriter {
 public:
  explicit TreeWriter(fs::path root) : root_(std::move(root)) {}

  // The absolute path of rel after checking it stays inside; empty after a refusal.
  fs::path Target(const std::string& rel) {
    const fs::path p = root_ / rel;
    if (!Inside(root_, p)) return Fail(rel + ": would be written outside " + root_.string());
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    if (ec) return Fail(rel + ": cannot create its folder: " + ec.message());
    return p;
  }

  bool Bytes(const std::string& rel, const void* data, size_t size) {
    const fs::path p = Target(rel);
    if (p.empty()) return false;
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (f == nullptr) return Refuse(rel + ": cannot be written");
    bool ok = std::fwrite(data, 1, size, f) == size;
    ok = std::fclose(f) == 0 && ok;
    return Done(rel, ok);
  }
  bool Bytes(const std::string& rel, const std::vector<UByte>& data) {
    return Bytes(rel, data.data(), data.size());
  }
  bool Text(const std::string& rel, const std::string& text) {
    return Bytes(rel, text.data(), text.size());
  }

  bool Done(const std::string& rel, bool ok) {
    if (!ok) return Refuse(rel + ": cannot be written");
    result_.written.push_back(rel);
    return true;
  }

  // Records the first reason for stopping; false, so that callers return it.
  bool Refuse(const std::string& why) {
    if (result_.error.empty()) result_.error = why;
    return false;
  }
  fs::path Fail(const std::string& why) {
    Refuse(why);
    return fs::path();
  }

  const fs::path& Root() const { return root_; }
  TreeResult& Result() { return result_; }

 private:
  fs::path root_;
  TreeResult result_;
};

bool WriteDirectoryTables(TreeWriter& w) {
  const std::string roots = MakeRootsLine(kGridDir, 0, "mapgrids");
  return w.Text("ROOTS.DIR", roots) &&
         w.Bytes("DIR.DIR", MakeBinaryDirList({"DIR.DIR", "ROOTS.DIR"})) &&
         w.Bytes("mapgrids/DIR.DIR", MakeBinaryDirList(kGridDirList));
}

bool WriteGrids(TreeWriter& w) {
  Grid_Byte area;
  for (int r = 0; r < GRID_CELLS; ++r) {
    for (int c = 0; c < GRID_CELLS; ++c) {
      const bool in = r >= kAreaBlockRow && r < kAreaBlockRow + kAreaBlockSize &&
                      c >= kAreaBlockColumn && c < kAreaBlockColumn + kAreaBlockSize;
      area.Set(r, c, static_cast<UByte>(in ? kAreaInside : kAreaOutside));
    }
  }
  Grid_Word height;
  for (int r = kHillRow - kHillRadius; r <= kHillRow + kHillRadius; ++r) {
    for (int c = kHillColumn - kHillRadius; c <= kHillColumn + kHillRadius; ++c) {
      height.Set(r, c, SampleHeight(r, c));
    }
  }
  for (const auto& [rel, grid] :
       {std::pair<std::string, const Grid_Base*>{"mapgrids/AREA.GRD", &area},
        {"mapgrids/HEIGHT.GRD", &height}}) {
    const fs::path p = w.Target(rel);
    if (p.empty() || !w.Done(rel, grid->Save(p.string()))) return false;
  }
  return true;
}

bool WriteSettings(TreeWriter& w) {
  const fs::path p = w.Target("tlx.txt");
  if (p.empty()) return false;
  ResetTLXValues();
  const bool ok = WriteTLXValues(p.c_str());
  // ResetTLXValues marks the main file as read; a later reading must read it.
  ResetSettingsFileState();
  return w.Done("tlx.txt", ok);
}

bool WriteVehicleTypeFiles(TreeWriter& w) {
  // The manager names its folder case-blind; whichever spelling exists must stay inside, and
  // no link in it may lead out.
  const std::string root = w.Root().string();
  const fs::path models = VehicleManager::ModelsDir(root);
  if (!Inside(w.Root(), models)) {
    return w.Refuse("models: would be written outside " + root);
  }
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(models, ec)) {
    if (!Inside(w.Root(), entry.path())) {
      return w.Refuse("models/" + entry.path().filename().string() + ": links outside " + root);
    }
  }
  // The built-in types write their flight models while they are built: the folder comes first.
  fs::create_directories(models, ec);
  if (ec) return w.Refuse("models: " + ec.message());
  Vehicle_Manager.Clear();
  Vehicle_Manager.BuildDefaultVehicleTypes(root);
  const bool ok =
      Vehicle_Manager.Count() == PT_REFERENCE_COUNT && Vehicle_Manager.WriteVehicleTypes(root);
  Vehicle_Manager.Clear();
  if (!ok) return w.Refuse("models: the vehicle types cannot be written");
  if (!WriteQavetDoc(models.string())) {
    return w.Refuse("models: the flag documentation cannot be written");
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(models, ec)) {
    names.push_back(fs::relative(entry.path(), w.Root(), ec).string());
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) w.Result().written.push_back(name);
  return true;
}

bool WriteTextures(TreeWriter& w) {
  auto toLinux = [](std::string name) {
    for (char& c : name) c = c == '\\' ? '/' : c;
    return name;
  };
  // Magenta and black squares make a stand-in texture stand out; the blank ground is one grey.
  return w.Bytes(toLinux(kDummyTexture), MakeCheckerDds(8, 8, 2, 0xFFFF00FF, 0xFF000000)) &&
         w.Bytes(toLinux(kBlankTexture), MakeCheckerDds(4, 4, 4, 0xFF808080, 0xFF808080));
}

}  // namespace

UWord SampleHeight(int row, int column) {
  const int dr = row - kHillRow;
  const int dc = column - kHillColumn;
  const int d2 = dr * dr + dc * dc;
  const int r2 = kHillRadius * kHillRadius;
  if (d2 >= r2) return 0;
  return static_cast<UWord>(static_cast<int>(kHillTop) * (r2 - d2) / r2);
}

TreeResult WriteSampleTree(const std::string& folder) {
  TreeResult refused;
  if (folder.empty()) {
    refused.error = "no folder given";
    return refused;
  }
  std::error_code ec;
  fs::path root = fs::absolute(fs::path(folder), ec);
  if (!ec && fs::exists(root, ec) && !fs::is_directory(root, ec)) {
    refused.error = folder + " exists and is not a folder";
    return refused;
  }
  if (!ec) fs::create_directories(root, ec);
  if (!ec) root = fs::canonical(root, ec);
  if (ec) {
    refused.error = folder + ": " + ec.message();
    return refused;
  }
  platform::os::ForgetFolderCache();
  TreeWriter w(root);
  const bool ok = WriteDirectoryTables(w) && WriteGrids(w) && WriteSettings(w) &&
                  WriteVehicleTypeFiles(w) && WriteTextures(w);
  w.Result().ok = ok;
  return w.Result();
}

}  // namespace mkdata
