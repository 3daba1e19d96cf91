#pragma once
// The installation root: the folder that holds the error files and the few fixed paths
// (dummy and blank textures). It always ends in a separator.

#include <string>

namespace platform::os {

// Decides the root once at start-up: the command-line value when given, else the
// environment variable ZARVENHOLD_ROOT, else the working folder.
void ResolveInstallRoot(const char* commandLineValue);
// Sets the root directly (tests, tools). An empty path means the working folder.
void SetInstallRoot(const std::string& path);
// The root, ending in '/'. Before any call above, the working folder.
std::string InstallRoot();

namespace install_root {
// No root decided: the working folder again (tests).
void ResetForTests();
}  // namespace install_root

}  // namespace platform::os
