#pragma once
// Runs a test in a fresh temporary directory: the debug trace files are relative to the working
// directory. The directory and all that the test left in it go at the end.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class InTempDir {
 public:
  InTempDir() {
    char path[] = "/tmp/zv_ai_XXXXXX";
    if (mkdtemp(path) == nullptr) return;
    dir_ = path;
    std::error_code error;
    old_ = std::filesystem::current_path(error);
    if (error) return;
    std::filesystem::current_path(dir_, error);
    ok_ = !error;
  }
  ~InTempDir() {
    std::error_code error;
    if (ok_) std::filesystem::current_path(old_, error);
    if (!dir_.empty()) std::filesystem::remove_all(dir_, error);
  }
  InTempDir(const InTempDir&) = delete;
  InTempDir& operator=(const InTempDir&) = delete;

  bool ok() const { return ok_; }
  // The text of a file of the directory; empty when there is none.
  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

 private:
  std::filesystem::path dir_;
  std::filesystem::path old_;
  bool ok_ = false;
};
