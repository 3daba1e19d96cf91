#include "platform/os/install_root.h"

#include <cstdlib>
#include <mutex>

#include <unistd.h>

namespace platform::os {
namespace {

std::mutex g_lock;
std::string g_root;
bool g_set = false;

std::string WorkingFolder() {
  char buf[4096];
  if (getcwd(buf, sizeof buf) == nullptr) return "./";
  return buf;
}

std::string WithSeparator(std::string path) {
  if (path.empty()) path = WorkingFolder();
  if (path.back() != '/') path.push_back('/');
  return path;
}

}  // namespace

void SetInstallRoot(const std::string& path) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_root = WithSeparator(path);
  g_set = true;
}

void ResolveInstallRoot(const char* commandLineValue) {
  if (commandLineValue != nullptr && *commandLineValue != '\0') {
    SetInstallRoot(commandLineValue);
    return;
  }
  const char* env = std::getenv("ZARVENHOLD_ROOT");
  SetInstallRoot(env != nullptr ? env : "");
}

std::string InstallRoot() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_set) return WithSeparator("");
  return g_root;
}

void install_root::ResetForTests() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_root.clear();
  g_set = false;
}

}  // namespace platform::os
