/*
 * Resolves a path in two passes: the text is first split and folded into plain elements, then the
 * elements are walked from the base folder, each swapped for the spelling found on disk. The walk
 * takes its names from cached folder listings, which a stat checks at each use. One mutex covers
 * the data root and the listings; the public functions take it, and the helpers ending in Locked
 * need it held already, since it cannot be taken twice.
 */
#include "platform/os/paths.h"

#include <cctype>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::os {
namespace {

struct FolderListing {
  timespec mtime{};
  dev_t dev = 0;
  ino_t ino = 0;
  std::unordered_map<std::string, std::string> byLower;  // lower-case name -> name on disk
  std::unordered_map<std::string, bool> exact;
};

std::mutex g_pathsLock;
std::string g_dataRoot;
bool g_dataRootSet = false;
std::unordered_map<std::string, FolderListing> g_folders;

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string WorkingFolderWithSeparator() {
  char buf[4096];
  if (getcwd(buf, sizeof buf) == nullptr) return "./";
  std::string s = buf;
  if (s.empty() || s.back() != '/') s.push_back('/');
  return s;
}

// With no root set, the working folder is asked for anew at each call, so a later change of it
// shows at once.
std::string RootLocked() {
  return g_dataRootSet ? g_dataRoot : WorkingFolderWithSeparator();
}

// The listing of folder (ending in '/'), read again when the folder changed since it was
// cached. Null when the folder cannot be read.
const FolderListing* ListingLocked(const std::string& folder) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    g_folders.erase(folder);
    return nullptr;
  }
  auto it = g_folders.find(folder);
  // Device and inode catch a folder that was replaced by another one with the same time stamp.
  if (it != g_folders.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino &&
      it->second.mtime.tv_sec == st.st_mtim.tv_sec &&
      it->second.mtime.tv_nsec == st.st_mtim.tv_nsec) {
    return &it->second;
  }
  FolderListing listing;
  listing.mtime = st.st_mtim;
  listing.dev = st.st_dev;
  listing.ino = st.st_ino;
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return nullptr;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    listing.exact[name] = true;
    // Two names differing only in case: the first one read wins, as on a case-blind disk.
    listing.byLower.emplace(Lower(name), name);
  }
  closedir(d);
  // The pointer leads into the map, so it holds only under the lock and until this folder is read
  // again or forgotten.
  return &(g_folders[folder] = std::move(listing));
}

}  // namespace

void SetDataRoot(const std::string& path) {
  std::lock_guard<std::mutex> hold(g_pathsLock);
  if (path.empty()) {
    g_dataRootSet = false;
    g_dataRoot.clear();
    return;
  }
  // A relative root is taken against the working folder now, so that every resolved path is
  // absolute and resolving it again gives the same path.
  g_dataRoot = path.front() == '/' ? path : WorkingFolderWithSeparator() + path;
  if (g_dataRoot.back() != '/') g_dataRoot.push_back('/');
  g_dataRootSet = true;
}

std::string DataRoot() {
  std::lock_guard<std::mutex> hold(g_pathsLock);
  return RootLocked();
}

void ForgetFolderCache() {
  std::lock_guard<std::mutex> hold(g_pathsLock);
  g_folders.clear();
}

void paths::ResetForTests() {
  std::lock_guard<std::mutex> hold(g_pathsLock);
  g_dataRoot.clear();
  g_dataRootSet = false;
  g_folders.clear();
}

std::string ResolveDataPath(std::string_view gamePath) {
  std::lock_guard<std::mutex> hold(g_pathsLock);
  std::string_view rest = gamePath;
  std::string base;
  if (!rest.empty() && rest.front() == '/') {
    base = "/";
  } else {
    base = RootLocked();
    // "C:\maps\a" loses its "C:", and the empty element before the first backslash is dropped
    // below, which leaves maps/a under the data root.
    if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
      rest.remove_prefix(2);  // a drive means the data root
    }
  }

  std::vector<std::string> parts;
  std::string element;
  // Takes in one finished element: "a\.\b\..\c" ends as a, c. Empty elements come from doubled,
  // leading or trailing separators.
  auto flush = [&] {
    if (element.empty() || element == ".") {
    } else if (element == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else {
      parts.push_back(element);
    }
    element.clear();
  };
  for (char c : rest) {
    if (c == '\\' || c == '/') {
      flush();
    } else {
      element.push_back(c);
    }
  }
  flush();
  const bool trailing = !rest.empty() && (rest.back() == '\\' || rest.back() == '/');

  std::string out = base;
  bool matching = true;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string chosen = part;
    // Listings leave ".." out, so it is passed on as written without ending the matching.
    if (matching && part != "..") {
      const FolderListing* listing = ListingLocked(out);
      if (listing == nullptr) {
        // The exact spelling goes first: with both A.bin and a.bin on disk, each is reached by its
        // own name.
        matching = false;
      } else if (listing->exact.count(part) == 0) {
        auto it = listing->byLower.find(Lower(part));
        if (it != listing->byLower.end()) {
          chosen = it->second;
        } else {
          matching = false;
        }
      }
    }
    out += chosen;
    // The separator is added before the next round, because ListingLocked wants its folder to end
    // in '/'.
    if (i + 1 < parts.size() || trailing) out.push_back('/');
  }
  return out;
}

}  // namespace platform::os
