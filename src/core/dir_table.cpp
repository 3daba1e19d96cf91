// The naming half of the file manager: the directory table defined by ROOTS.DIR and its
// companions, the DIR.DIR name lists, and the path area in which full paths are assembled.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#include "core/debug_phrases.h"
#include "core/error_reporter.h"
#include "core/dir_table.h"
#include "core/file_man.h"
#include "core/file_man_hooks.h"

namespace {

const char kDirTableSource[] = "FILES\\Fileman";
const char kDefaultGauge[] = ".\\2Dgauges\\CPT1D42.dds";
// Stands in for a directory's DIR.DIR while lists and roots are being loaded.
const char kBuiltInList[2][16] = {"DIR.DIR", "ROOTS.DIR"};
// Bounds the parent steps in DirPath. A redefinition can make two directories each other's parent,
// and "." entries use up no room in the path, so only this count ends such a loop.
constexpr int kMaxPathDepth = 64;

bool IsWhite(UByte c) {
  return c == ' ' || c == '\t';
}

// A slot name that would step outside its directory names nothing.
bool SafeSlotName(const char* name) {
  if (std::strcmp(name, "..") == 0) return false;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') return false;
  }
  return true;
}

}  // namespace

// Runs on the first load and fills the directory table. The converter below yields the same name
// bytes without touching the table, so offsets stored by this pass stay valid when the file is
// read again.
void RootsParser(std::vector<UByte>& data) {
  File_Man.ParseRoots(data, true);
}
void RootsNameConverter(std::vector<UByte>& data) {
  File_Man.ParseRoots(data, false);
}

// Turns a text list into 16-byte slots: "A.TXT B.TXT" becomes 32 bytes with B.TXT at offset 16. A
// list already in slots is recognised by a zero at byte 12, because a name fills at most bytes 0
// to 11 of its slot.
void DirListConverter(std::vector<UByte>& data) {
  const size_t size = data.size();
  if (size == 0 || (size > 12 && data[12] == 0)) return;  // empty, or binary slots already
  std::vector<UByte> slots;
  size_t i = 0;
  auto separator = [](UByte c) { return c <= ' ' || c >= 0x80; };
  while (i < size && slots.size() < 256 * 16) {
    while (i < size && separator(data[i])) ++i;
    if (i >= size) break;
    const size_t slot = slots.size();
    slots.resize(slot + 16, 0);
    // Names are used in their 8.3 form: at most 12 characters, the rest of the slot zero.
    size_t len = 0;
    while (i < size && !separator(data[i])) {
      if (len < 12) slots[slot + len++] = data[i];
      ++i;
    }
  }
  data.swap(slots);
}

// Puts the path cache in its empty state: 0xFF in pathDir_ means that no directory's path is held,
// and 0xFF as a parent marks a base directory.
void FileMan::ResetNaming() {
  for (auto& d : dirs_) {
    d.nameSource = kNameSourceUndefined;
    d.nameOffset = 0;
    d.parent = 0xFF;
  }
  // The root pool and directories 0 to 3 are preset when the roots are loaded.
  for (auto& root : rootPool_) root.clear();
  rootsText_.clear();
  rootsFile_ = FIL_NULL;
  std::fill(std::begin(readingName_), std::end(readingName_), false);
  pathDir_ = 0xFF;
  pathStart_ = pathEnd_ = kPathArea;
  std::memset(path_, 0, sizeof path_);
  fakeDir_ = 0xFF;
  fakeName_[0] = '\0';
  lastNamed_ = FIL_NULL;
  listLoading_ = false;
  quietOpen_ = false;
}

void FileMan::ParseRoots(std::vector<UByte>& text, bool store) {
  const size_t len = text.size();
  std::vector<UByte> names;
  size_t i = 0;
  auto readNumber = [&](long& value) {
    value = 0;
    bool any = false;
    while (i < len && std::isdigit(text[i])) {
      // Stops the value growing after six digits, so a long run cannot overflow, yet the result is
      // still above 255 and is refused. The remaining digits are consumed all the same.
      if (value < 100000) value = value * 10 + (text[i] - '0');
      ++i;
      any = true;
    }
    return any;
  };
  while (i < len && !std::isdigit(text[i])) ++i;
  while (i < len) {
    long dir = 0;
    long parent = -1;
    bool valid = readNumber(dir);
    if (valid && dir > 255) {
      if (store)
        _Error.SetErrorLocation(kDirTableSource, __LINE__)
            .FatalError("Dir num %i too high!", static_cast<int>(dir));
      valid = false;
    }
    while (i < len && IsWhite(text[i])) ++i;
    // A digit here starts the parent number, so the name of a base directory can begin with a
    // digit only inside quotes.
    if (i < len && std::isdigit(text[i])) {
      readNumber(parent);
      if (parent > 255) {
        if (store)
          _Error.SetErrorLocation(kDirTableSource, __LINE__)
              .FatalError("Dir num %i too high!", static_cast<int>(parent));
        valid = false;
      }
      while (i < len && IsWhite(text[i])) ++i;
    }
    const size_t nameOffset = names.size();
    if (i < len && text[i] == '"') {
      ++i;
      // The end of the line also ends a quoted name, so a missing closing quote cannot swallow the
      // lines after it.
      while (i < len && text[i] != '"' && text[i] != '\n' && text[i] != '\r') {
        names.push_back(text[i++]);
      }
    } else {
      while (i < len && text[i] > ' ') names.push_back(text[i++]);
    }
    names.push_back(0);
    while (i < len && text[i] != '\n' && text[i] != '\r') ++i;
    while (i < len && text[i] < '0') ++i;
    // The name stays in the buffer even for a line that is not stored. Both passes must lay out
    // the same bytes, or the offsets of later entries would point at the wrong names.
    if (!store || !valid) continue;

    const char* name = reinterpret_cast<const char*>(names.data() + nameOffset);
    const bool dot = std::strcmp(name, ".") == 0;
    DirEntry& entry = dirs_[dir];
    // A directory that names itself as parent counts as a base directory. Base directories may be
    // numbered up to 16.
    if (parent < 0 || parent == dir) {
      if (dir > 16) {
        _Error.SetErrorLocation(kDirTableSource, __LINE__).FatalError("Base directory over 16");
        continue;
      }
      entry.parent = 0xFF;
    } else {
      // A parent must be defined before its children. Directories 0 to 3 can serve as parents from
      // the start because loadroots presets them.
      if (dirs_[parent].nameSource == kNameSourceUndefined) {
        _Error.SetErrorLocation(kDirTableSource, __LINE__)
            .FatalError("parent directory number not yet loaded");
        continue;
      }
      if (name[0] == '\\' || (name[0] != '\0' && name[1] == ':')) {
        _Error.SetErrorLocation(kDirTableSource, __LINE__)
            .FatalError("Non-base directory starts with root path");
        continue;
      }
      entry.parent = static_cast<UByte>(parent);
    }
    // The number NameLocked resolved last is taken as the file being parsed. RootsName uses it to
    // find these names again.
    entry.nameSource = lastNamed_;
    entry.nameOffset = dot ? kNameOffsetDot : static_cast<ULong>(nameOffset);
    if (pathDir_ == dir) pathDir_ = 0xFF;  // a redefinition outdates the cached path
  }
  text.swap(names);
}

// Fetches one directory's own path step, from the kept roots text when that is the source,
// otherwise by reading the source file again. Returns false when the offset lies beyond the data
// or when this directory's name is already being read.
bool FileMan::RootsName(int dir, ULong source, ULong offset, std::string& out, bool quiet) {
  const UByte* text = nullptr;
  size_t size = 0;
  // Declared outside the branch because text points into this block's data until the name is
  // copied out at the end.
  fileblock roots;
  if (source == rootsFile_ && !rootsText_.empty()) {
    text = rootsText_.data();
    size = rootsText_.size();
  } else if (!readingName_[dir]) {
    // Naming the roots file may need this directory's path again (a companion that redefines
    // the directory holding it): that inner attempt must fail, not recurse for ever.
    readingName_[dir] = true;
    roots.makefileblock(static_cast<FileNum>(source), RootsNameConverter, kRootsReadMax, 0,
                        FileLock::kHeld);
    readingName_[dir] = false;
    text = static_cast<const UByte*>(roots.getdata());
    size = roots.getsize();
  }
  if (text == nullptr || offset >= size) {
    if (!quiet) {
      _Error.SetErrorLocation(kDirTableSource, __LINE__)
          .FatalError("Directory %02x not known!", dir);
    }
    return false;
  }
  // The search is bounded by the data size, since a read that stops at its limit may leave the
  // last name without its zero.
  const void* end = std::memchr(text + offset, 0, size - offset);
  const size_t len =
      end != nullptr ? static_cast<const UByte*>(end) - (text + offset) : size - offset;
  out.assign(reinterpret_cast<const char*>(text + offset), len);
  return true;
}

int FileMan::DirPath(int dir, int end, bool quiet, int depth) {
  auto limit = [&] {
    if (!quiet)
      _Error.SetErrorLocation(kDirTableSource, __LINE__).FatalError("Pathname limit exceeded!");
    return -1;
  };
  if (depth > kMaxPathDepth || end < 0) return limit();
  if (pathDir_ == dir) {
    const int len = pathEnd_ - pathStart_;
    if (len > end) return limit();
    // The cached path slides to its new end, for instance to the left when a child's step must
    // follow it. Source and target may overlap, hence memmove.
    std::memmove(path_ + end - len, path_ + pathStart_, static_cast<size_t>(len));
    pathStart_ = end - len;
    pathEnd_ = end;
    return pathStart_;
  }
  const DirEntry& entry = dirs_[dir];
  if (entry.nameSource == kNameSourceUndefined) {
    if (!quiet) {
      _Error.SetErrorLocation(kDirTableSource, __LINE__)
          .FatalError("Directory %02x not known! ROOTS.DIR does not define it.", dir);
    }
    return -1;
  }
  if (entry.parent == 0xFF) {
    std::string name;
    // A base directory defined as "." adds no text, which leaves the path relative to the current
    // directory.
    if (entry.nameOffset == kNameOffsetDot) {
    } else if (entry.nameSource == kNameSourceRootPool) {
      name = rootPool_[entry.nameOffset & 3];
    } else if (!RootsName(dir, entry.nameSource, entry.nameOffset, name, quiet)) {
      return -1;
    }
    if (!name.empty() && name.back() != '\\' && name.back() != ':') name.push_back('\\');
    const int len = static_cast<int>(name.size());
    if (len > end) return limit();
    std::memcpy(path_ + end - len, name.data(), static_cast<size_t>(len));
    pathDir_ = dir;
    pathStart_ = end - len;
    pathEnd_ = end;
    return pathStart_;
  }
  // A "." child shares its parent's path unchanged; only the cache is relabelled with the child's
  // number.
  if (entry.nameOffset == kNameOffsetDot) {
    const int start = DirPath(entry.parent, end, quiet, depth + 1);
    if (start < 0) return -1;
    pathDir_ = dir;
    return start;
  }
  std::string name;
  // Fetched before the parent's path is laid down, because reading a roots file again can name
  // files and so overwrite the path area.
  if (!RootsName(dir, entry.nameSource, entry.nameOffset, name, quiet)) return -1;
  if (name.size() >= 127) {
    if (!quiet) {
      _Error.SetErrorLocation(kDirTableSource, __LINE__)
          .FatalError("Path step too big: (%s)> %i", name.c_str(), 128);
    }
    return -1;
  }
  const int room = end - static_cast<int>(name.size()) - 1;
  if (room < 0) return limit();
  const int start = DirPath(entry.parent, room, quiet, depth + 1);
  if (start < 0) return -1;
  std::memcpy(path_ + room, name.data(), name.size());
  path_[end - 1] = '\\';
  // pathStart_ was set by the parent call and still holds, as this step only extends the path to
  // the right.
  pathDir_ = dir;
  pathEnd_ = end;
  return start;
}

// Loads file 0 of the directory, its DIR.DIR. While listLoading_ is set, NameLocked uses the
// built-in name; otherwise naming the list would need the list itself, without end. The caller
// must hold the file lock.
void FileMan::DirListOf(fileblock& list, int dir, bool quiet) {
  const bool savedLoading = listLoading_;
  const bool savedQuiet = quietOpen_;
  listLoading_ = true;
  quietOpen_ = quiet;
  list.makefileblock(filenum::Make(static_cast<UByte>(dir), 0), DirListConverter, kDirReadMax, 0,
                     FileLock::kHeld);
  listLoading_ = savedLoading;
  quietOpen_ = savedQuiet;
}

const char* FileMan::GaugeName(int index) {
  const FileManHooks& hooks = GetFileManHooks();
  if (index < hooks.gaugeTextureCount()) {
    if (const char* name = hooks.gaugeTextureName(index)) {
      // Copied into a member so that the returned pointer does not depend on the hook's string. It
      // lasts until the next gauge name.
      nameResult_ = name;
      return nameResult_.c_str();
    }
  }
  return kDefaultGauge;
}

// Resolves a number to a path with the file lock held. The result usually points into the shared
// path area, so the next naming overwrites it. missing is set only when the directory's path
// cannot be built; other failures just return kNoOpenPath.
const char* FileMan::NameLocked(FileNum n, bool quiet, bool* missing) {
  if (missing != nullptr) *missing = false;
  const int dir = filenum::DirOf(n);
  const int index = filenum::IndexOf(n);
  if (dir == filenum::kGaugeDir) return GaugeName(index);
  if (dir == filenum::kScratchDir) return kNoOpenPath;
  if (DirPath(dir, kPathArea, quiet) < 0) {
    if (missing != nullptr) *missing = true;
    return kNoOpenPath;
  }
  const bool fakeSlot = dir == fakeDir_ && index == filenum::kFakeFileIndex;
  const bool builtIn = listLoading_ || (quiet && index == 0);
  fileblock list;
  if (!builtIn && !fakeSlot) {
    DirListOf(list, dir, quiet);
    // Loading the list named the list itself; put this directory's path back.
    if (DirPath(dir, kPathArea, quiet) < 0) return kNoOpenPath;
  }
  const int start = pathStart_;
  // Set only after the list is loaded, because that load names the list and would leave its number
  // here.
  lastNamed_ = n;

  if (fakeSlot) {
    const int len = kPathArea - start;
    std::memcpy(fakePath_, path_ + start, static_cast<size_t>(len));
    std::memcpy(fakePath_ + len, fakeName_, sizeof fakeName_);
    return fakePath_;
  }

  // The directory path ends exactly at kPathArea, so a name placed here continues it. Clearing the
  // slot first leaves the folder alone when no name is copied below.
  char* slot = path_ + kPathArea;
  std::memset(slot, 0, kNameSlot);
  if (builtIn) {
    if (index < 2) std::memcpy(slot, kBuiltInList[index], 12);
    return path_ + start;
  }
  const auto* data = static_cast<const UByte*>(list.getdata());
  const ULong size = list.getsize();
  if (data == nullptr || size == 0 || data[0] == 0) {
    if (!quiet) {
      _Error.AppendErrorText("%.*sDIR.DIR is empty or unreadable: file %04X has no name\n",
                             kPathArea - start, path_ + start, n);
    }
    return kNoOpenPath;
  }
  // Byte 12 is zero in converted slots, so another value means the data is still plain text and
  // cannot be indexed.
  if (size > 12 && data[12] != 0) {
    if (!quiet) {
      _Error.SetErrorLocation(kDirTableSource, __LINE__)
          .FatalError("Not expecting hand built file-list here!");
    }
    return kNoOpenPath;
  }
  // Index 2 needs 48 bytes, so a list of 32 bytes, which holds only indexes 0 and 1, is refused
  // here.
  if ((static_cast<ULong>(index) + 1) * 16 > size) {
    if (quiet) return path_ + start;  // the folder alone, which opens nothing
    _Error.SetErrorLocation(kDirTableSource, __LINE__)
        .FatalError("File number (%04X) past end of Dir.Dir file! (%.*sDIR.DIR)", n,
                    kPathArea - start, path_ + start);
    return kNoOpenPath;
  }
  std::memcpy(slot, data + index * 16, 12);
  if (!SafeSlotName(slot)) std::memset(slot, 0, kNameSlot);
  return path_ + start;
}

const char* FileMan::NameNumberedFileLocked(FileNum n) {
  return NameLocked(n, false, nullptr);
}

const char* FileMan::namenumberedfile(FileNum n) {
  FileLockGuard guard(fileLock_, DebugPhrase::kSleepInNameNumberedFile);
  return NameLocked(n, false, nullptr);
}

// Copies the path while the lock is still held, so a later naming that reuses the shared area does
// not change the caller's text.
const char* FileMan::namenumberedfile(FileNum n, std::string& buffer) {
  FileLockGuard guard(fileLock_, DebugPhrase::kSleepInNameNumberedFile);
  buffer = NameLocked(n, false, nullptr);
  return buffer.c_str();
}

bool FileMan::ExistLocked(FileNum n) {
  // A file whose released block is still listed counts as existing, without naming it or touching
  // the disk.
  for (fileblocklink* rec = dirs_[filenum::DirOf(n)].released; rec != nullptr; rec = rec->dirNext) {
    if (rec->filenum == n) return true;
  }
  const int dir = filenum::DirOf(n);
  if (dir != filenum::kGaugeDir && dirs_[dir].nameSource == kNameSourceUndefined) return false;
  bool missing = false;
  const char* path = NameLocked(n, true, &missing);
  if (missing || std::strlen(path) < 2 || std::strcmp(path, kNoOpenPath) == 0) return false;
  return platform::os::FileReadable(path);
}

bool FileMan::existnumberedfile(FileNum n) {
  FileLockGuard guard(fileLock_, DebugPhrase::kSleepInExistNumberedFile);
  return ExistLocked(n);
}

int FileMan::filesindir(FileNum n) {
  FileLockGuard guard(fileLock_, DebugPhrase::kSleepInFilesInDir);
  int count = 0;
  const int dir = filenum::DirOf(n);
  if (!listLoading_ && dir != filenum::kGaugeDir && dir != filenum::kScratchDir &&
      DirPath(dir, kPathArea, false) >= 0) {
    fileblock list;
    DirListOf(list, dir, false);
    const auto* data = static_cast<const UByte*>(list.getdata());
    if (data != nullptr && !(list.getsize() > 12 && data[12] != 0)) {
      // Counts slots by size, so 48 bytes give 3, and slot 0 is included whatever it holds.
      count = static_cast<int>(list.getsize() / 16);
    }
  }
  return count;
}

// Gives the reserved index of a directory a name chosen by the caller. There is a single such
// name, so a second call replaces the first, even for another directory.
FileNum FileMan::fakefile(FileNum n, const char* name) {
  FileLockGuard guard(fileLock_, DebugPhrase::kSleepInNameNumberedFile);
  const int dir = filenum::DirOf(n);
  const FileNum fake = filenum::Make(static_cast<UByte>(dir), filenum::kFakeFileIndex);
  fakeDir_ = dir;
  std::strncpy(fakeName_, name != nullptr ? name : "", kFakeNameMax);
  fakeName_[kFakeNameMax] = '\0';
  // The number stays the same while the name behind it changes, so data cached under it must not
  // be served for the new name.
  FlushDirLocked(dir);
  // A file kept open under the slot's number belongs to the previous name.
  if (dirs_[dir].kept.num == fake) dirs_[dir].kept = KeptOpen();
  return fake;
}

// Bootstraps the table: directories 0 to 3 are preset from the root pool so that ROOTS.DIR can be
// located, and parsing that file then defines the rest and may redefine the presets.
void FileMan::loadroots() {
  FileLockGuard guard(fileLock_, DebugPhrase::kSleepInNameNumberedFile);
  fakeDir_ = 0xFF;
  rootPool_[0].assign(1, '.');
  for (int r = 0; r < 4; ++r) {
    dirs_[r].nameSource = kNameSourceRootPool;
    dirs_[r].nameOffset = static_cast<ULong>(r);
    dirs_[r].parent = 0xFF;
  }
  pathDir_ = 0xFF;
  // No directory list can be read yet, so this makes NameLocked use the built-in names, where
  // index 1 is ROOTS.DIR.
  listLoading_ = true;
  fileblock roots;
  FileNum found = FIL_NULL;
  if (ExistLocked(FIL_ROOTS_DIR)) {
    found = FIL_ROOTS_DIR;
  } else {
    for (int r = 1; r < 4 && found == FIL_NULL; ++r) {
      const FileNum n = filenum::Make(static_cast<UByte>(r), 1);
      if (!rootPool_[r].empty() && ExistLocked(n)) found = n;
    }
  }
  if (found != FIL_NULL) {
    roots.makefileblock(found, RootsParser, kWholeFile, 0, FileLock::kHeld);
  }
  listLoading_ = false;
  if (roots.loaded()) {
    const auto* text = static_cast<const UByte*>(roots.getdata());
    rootsText_.assign(text, text + roots.getsize());
    rootsFile_ = found;
  } else {
    _Error.SetErrorLocation(kDirTableSource, __LINE__).FatalError("Can't find ROOTS.DIR");
  }
  roots.release(FileLock::kHeld);
  // An empty root that the file did not redefine is withdrawn. Left preset, it would yield an
  // empty path and so name files in the current directory.
  for (int r = 1; r < 4; ++r) {
    if (dirs_[r].nameSource == kNameSourceRootPool && rootPool_[r].empty()) {
      dirs_[r].nameSource = kNameSourceUndefined;
    }
  }
}

std::vector<UByte> MakeBinaryDirList(const std::vector<std::string>& names) {
  std::vector<UByte> out;
  for (size_t i = 0; i < names.size() && i < 256; ++i) {
    const size_t at = out.size();
    out.resize(at + 16, 0);
    // Copying at most 12 bytes keeps byte 12 zero, the mark by which DirListConverter knows a
    // binary list.
    std::memcpy(out.data() + at, names[i].data(), std::min<size_t>(names[i].size(), 12));
  }
  return out;
}

std::string MakeRootsLine(int dir, int parent, const std::string& name) {
  // Appended piece by piece: g++ -O3 sees overlapping copies (-Wrestrict) in the temporaries of
  // a chain of string additions.
  std::string line = std::to_string(dir);
  if (parent >= 0) {
    line += ' ';
    line += std::to_string(parent);
  }
  line += ' ';
  // ParseRoots ends an unquoted name at the first blank, so My Maps without quotes would be read
  // back as My.
  const bool quote = name.find_first_of(" \t") != std::string::npos;
  if (quote) line += '"';
  line += name;
  if (quote) line += '"';
  line += "\r\n";
  return line;
}
