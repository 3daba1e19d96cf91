#pragma once
// Data paths as the game writes them ("maps\Tiles\A.BIN", "C:\kav\x", any letter case) turned
// into Linux paths: backslashes become separators, a drive prefix or a leading backslash means
// the data root, relative paths lie under the data root, and each element is matched without
// regard to case against what exists on disk. Folder listings are cached and re-read when the
// folder changes. Nothing else in the program converts paths.

#include <string>
#include <string_view>

namespace platform::os {

// The folder that relative data paths resolve against; an empty path means the working folder.
// A relative folder is taken against the working folder of the moment it is set.
void SetDataRoot(const std::string& path);
// The data root, ending in '/'.
std::string DataRoot();

// The Linux path of a game path. Elements that exist are matched without regard to case; the
// first element that matches nothing and everything after it are kept as written.
std::string ResolveDataPath(std::string_view gamePath);

// Forgets every cached folder listing.
void ForgetFolderCache();

namespace paths {
// The working folder as the data root and no folder listing cached (tests).
void ResetForTests();
}  // namespace paths

}  // namespace platform::os
