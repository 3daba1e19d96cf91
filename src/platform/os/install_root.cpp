/*
 * Keeps the installation root in a global string with a flag that says whether it was set, both
 * under one mutex. ResolveInstallRoot picks the source and SetInstallRoot stores it; InstallRoot
 * returns a copy, so callers hold nothing that a later change could alter.
 */
#include "platform/os/install_root.h"

#include <cstdlib>
#include <mutex>

#include <unistd.h>

namespace platform::os {
namespace {

std::mutex g_installRootLock;
std::string g_installRoot;
bool g_installRootSet = false;

std::string WorkingFolder() {
  char buf[4096];
  if (getcwd(buf, sizeof buf) == nullptr) return "./";
  return buf;
}

std::string WithSeparator(std::string path) {
  if (path.empty()) path = WorkingFolder();
  // WorkingFolder never returns an empty string, so back() is valid. "/data" becomes "/data/", and
  // "/data/" stays as it is.
  if (path.back() != '/') path.push_back('/');
  return path;
}

}  // namespace

void SetInstallRoot(const std::string& path) {
  std::lock_guard<std::mutex> hold(g_installRootLock);
  g_installRoot = WithSeparator(path);
  g_installRootSet = true;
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
  std::lock_guard<std::mutex> hold(g_installRootLock);
  // Worked out on each call and not stored, so it follows changes of the working folder.
  if (!g_installRootSet) return WithSeparator("");
  return g_installRoot;
}

void install_root::ResetForTests() {
  std::lock_guard<std::mutex> hold(g_installRootLock);
  g_installRoot.clear();
  g_installRootSet = false;
}

}  // namespace platform::os
