#pragma once
// A temporary folder for one test: made under $TMPDIR (else /tmp) when the object is made, and
// removed with everything in it when the object goes.
//
//   testsupport::TempFolder dir("zv_settings");
//   dir.Write("tlx.txt", "VERSION = 3\n");
//   SetSettingsFolder(dir.path());

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

// The whole file, or an empty text when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "zv_test") {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / (prefix + "_XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
      // Every test would write into a folder it does not own.
      std::perror(("mkdtemp " + pattern).c_str());
      std::abort();
    }
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder, without a separator at the end.
  const std::string& path() const { return path_; }
  // A path inside the folder (a relative Linux path).
  std::string File(const std::string& rel) const { return path_ + "/" + rel; }

  // Writes a file inside the folder, making the folders on its way.
  void Write(const std::string& rel, const std::string& bytes) const {
    const std::filesystem::path p = File(rel);
    std::error_code ec;
    std::filesystem::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string Read(const std::string& rel) const { return ReadFile(File(rel)); }
  bool Exists(const std::string& rel) const { return std::filesystem::exists(File(rel)); }

 private:
  std::string path_;
};

}  // namespace testsupport
