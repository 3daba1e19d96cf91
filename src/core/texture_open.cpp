// Opening data files by number: the texture substitution rules, preload recording and the
// recovery from missing files (dummy texture or the missing-file question), and the paths of
// the named image folders.

#include "core/texture_open.h"

#include <cctype>
#include <cstring>

#include "core/debug_phrases.h"
#include "core/error_reporter.h"
#include "core/file_man.h"
#include "core/file_man_hooks.h"
#include "core/name_tables.h"
#include "core/preload.h"
#include "core/tlx_values.h"
#include "platform/os/install_root.h"
#include "platform/ui/message_box.h"

const char kMissingFileText[] =
    "Fatal error: The file in the title is missing.\nClose Kav from Task manager.\nPossible "
    "causes:\n1) Partly installed patch or you unzipped it without keeping the paths.\n2) You "
    "deleted a file.\n3) It is on the CD, pelase insert it.";
// Takes the file number in hex, then the name. kMissingDirListFatal takes the same arguments in
// the same order, so one call can choose between the two.
const char kMissingFileFatal[] = "File does not exist for reading(%x=%s).";

namespace {

const char kTextureOpenSource[] = "FILES\\Fileman";
// A folder's list that cannot be opened: the folder came from the directory table.
const char kMissingDirListFatal[] =
    "File does not exist for reading(%x=%s). It is the DIR.DIR of a folder that ROOTS.DIR "
    "names.";
// Joined to ThePathToKav() with nothing in between, so the root has to end with a separator.
const char kBlankTexture[] = "landmap2\\blank.dds";
// With the headless message boxes nobody can supply the file: give up after a few retries.
constexpr int kHeadlessRetries = 3;

// The result includes the dot: "ROCK.DDS" gives ".dds", and a name without a dot gives an empty
// string.
std::string LowerExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return std::string();
  std::string ext = name.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

std::string WithoutExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// Cuts the folders off before looking for the dot, so a dot in a folder name does no harm. The
// letter case is kept.
std::string BaseName(const std::string& name) {
  const size_t slash = name.find_last_of("\\/");
  return WithoutExtension(slash == std::string::npos ? name : name.substr(slash + 1));
}

}  // namespace

bool IsImageName(const std::string& name) {
  if (name.size() < 4) return false;
  const std::string ext = LowerExtension(name);
  return ext == ".dds" || ext == ".bmp" || ext == ".pcx" || ext == ".x8";
}

// Accepts two layouts: text lines, or 16-byte records with zero-padded names. On false, names may
// already be partly filled and must not be used.
bool ParseImageDirList(const char* data, size_t size, std::vector<std::string>& names) {
  names.clear();
  size = std::min(size, kImageListReadMax);
  // Byte 12 tells the layouts apart. A full 8.3 name such as ABCDEFGH.PCX fills bytes 0 to 11, so
  // a record has a zero there. Shorter data has no byte 12 and is read as text.
  if (size <= 12 || data[12] != 0) {
    size_t i = 0;
    while (i < size) {
      // More names than an image number can index: stop before keeping them all.
      if (names.size() == kImageListNamesMax) return false;
      const size_t start = i;
      while (i < size && data[i] != '\n' && data[i] != '\r') ++i;
      // Empty lines are kept, because a name's position is its image index. "A", an empty line and
      // "B" leave B at index 2.
      names.emplace_back(data + start, i - start);
      if (i < size) {
        const char first = data[i++];
        // A carriage return and line feed pair counts as one break, in either order. Two equal
        // characters are two breaks with an empty name between them.
        if (i < size && (data[i] == '\n' || data[i] == '\r') && data[i] != first) ++i;
      }
    }
    return true;
  }
  // Records must be whole: 48 bytes give three names, 40 bytes are refused.
  if (size % 16 != 0 || size / 16 > kImageListNamesMax) return false;
  // A name that fills all 16 bytes has no terminator, so the length is bounded.
  for (size_t s = 0; s < size; s += 16) names.emplace_back(data + s, strnlen(data + s, 16));
  return true;
}

std::string ThePathToKav() {
  return platform::os::InstallRoot();
}

// Returns a copy made under the lock, so a later open cannot change the caller's string.
std::string FileMan::LastOpenedName() {
  FileLockGuard guard(fileLock_, DebugPhrase::kSleepInMakeFileBlock, FileLock::kTakeUnlessHeld);
  return lastOpened_;
}

void FileMan::RecordForPreload(const std::string& name, bool isShape, FileNum n) {
  const std::string base = BaseName(name);
  const int number =
      isShape ? ShapeNumberFromName(base.c_str()) : ImageNumberFromName(base.c_str());
  // Image number 0 is valid, while a shape number has to be above 0.
  const bool known = isShape ? number > 0 : number >= 0;
  const bool drawn = GetFileManHooks().threeDDrawn();
  if (known && drawn && TLX_Values.AutomaticPreload) {
    AppendPreloadEntry(isShape ? PreloadShapeList : PreloadTextureList, number, base);
  }
  if (DebugBitSet(DebugBit::kFileWaits)) {
    if (isShape && DebugBitSet(DebugBit::kShapeNumbers) && number > 0) {
      DebugOutputPhrase(DebugPhrase::kOpenedShape, name.c_str(), static_cast<long>(n),
                        static_cast<long>(number));
    } else if (isShape && number <= 0) {
      DebugOutputPhrase(DebugPhrase::kOpenedUnknownShape, name.c_str(), static_cast<long>(n));
    } else {
      DebugOutputPhrase(DebugPhrase::kOpenedFile, name.c_str(), static_cast<long>(n));
    }
  }
}

// Makes one attempt: works out the name, applies the substitutions, records it and opens it. The
// optional ddsName and pcxName get the path without extension only when that format is chosen, and
// are otherwise left untouched.
platform::os::File FileMan::OpenNumberedFileOnce(FileNum n, std::string* ddsName,
                                                 std::string* pcxName) {
  std::string name;
  if (IsGroundMapFile(n) && GroundMapActive()) {
    name = ThePathToKav() + kBlankTexture;
  } else {
    name = NameLocked(n, quietOpen_, nullptr);
  }
  // Stored before the extension rules below, so error texts show the name asked for and not its
  // replacement.
  lastOpened_ = name.substr(0, 255);
  if (name == kNoOpenPath) return platform::os::File();

  const std::string ext = LowerExtension(name);
  bool replaced = false;
  if (ext == ".fx") {
    char text[512];
    std::snprintf(text, sizeof text,
                  "An *.ASC object uses a effect file (*.fx), filenum (!) Id is %d, approximate(!) "
                  "name is '%s'.\n",
                  n, name.c_str());
    DebugOutputPhrase(DebugPhrase::kFreeText, text);
    // Only name changes; ext stays ".fx", so the blank texture is not recorded for preload.
    name = ThePathToKav() + kBlankTexture;
  } else if (ext.rfind(".dds", 0) == 0) {
    if (ddsName != nullptr) *ddsName = WithoutExtension(name);
  } else if (ext.rfind(".pcx", 0) == 0) {
    if (pcxName != nullptr) *pcxName = WithoutExtension(name);
  } else if (ext.rfind(".x8", 0) == 0 && (TLX_Values.SKINNERS_MODE || TLX_Values.USE_PCX_OR_DDS)) {
    // For ROCK.x8 this tries ROCK.dds, then ROCK.pcx. If neither is readable, the .x8 file itself
    // is opened.
    const std::string base = WithoutExtension(name);
    if (platform::os::FileReadable(base + ".dds")) {
      if (ddsName != nullptr) *ddsName = base;
      name = base + ".dds";
      // ext still says ".x8", so this flag is what keeps the substitute out of the preload list.
      replaced = true;
    } else if (platform::os::FileReadable(base + ".pcx")) {
      if (pcxName != nullptr) *pcxName = base;
      name = base + ".pcx";
      replaced = true;
    }
  }

  const bool recording =
      (DebugBitSet(DebugBit::kFileWaits) && DebugBitSet(DebugBit::kShapeNumbers)) ||
      TLX_Values.AutomaticPreload;
  if (recording && !ext.empty() && !replaced) {
    if (ext == ".bin") {
      RecordForPreload(name, true, n);
    } else if (ext.rfind(".x8", 0) == 0) {
      RecordForPreload(name, false, n);
    } else if (DebugBitSet(DebugBit::kFileWaits)) {
      DebugOutputPhrase(DebugPhrase::kOpenedFile, name.c_str(), static_cast<long>(n));
    }
  } else if (DebugBitSet(DebugBit::kFileWaits)) {
    DebugOutputPhrase(DebugPhrase::kOpenedFile, name.c_str(), static_cast<long>(n));
  }
  return platform::os::File::OpenForRead(name);
}

// Tries once, then falls back in order: the dummy texture for images, then the retry question. The
// result can still be a closed file, after a quiet open, a missing path or a cancel, so callers
// must check it.
platform::os::File FileMan::easyopennumberedfile(FileNum n, std::string* ddsName,
                                                 std::string* pcxName) {
  platform::os::File file = OpenNumberedFileOnce(n, ddsName, pcxName);
  if (file.IsOpen() || quietOpen_) return file;
  if (lastOpened_ == kNoOpenPath) {
    // No path could be built (already reported) or the list names nothing: no retry can open
    // it, so asking the user would only repeat the question.
    _Error.SetErrorLocation(kTextureOpenSource, __LINE__)
        .FatalError(kMissingFileFatal, n, kNoOpenPath);
    return file;
  }

  if (TLX_Values.USE_DUMMY_IF_TEXTURE_MISSES && IsImageName(lastOpened_)) {
    const std::string dummy = ThePathToKav() + "TextureMap\\dummy";
    // Given without an extension, as OpenNumberedFileOnce does.
    if (ddsName != nullptr) *ddsName = dummy;
    file = platform::os::File::OpenForRead(dummy + ".dds");
    _Error.SetErrorLocation(kTextureOpenSource, __LINE__)
        .AppendErrorText(
            "Can not open texture '%s', using a dummy instead. retval = %lx, DummyName = '%s'",
            lastOpened_.c_str(), static_cast<unsigned long>(file.IsOpen() ? 1 : 0), dummy.c_str());
    if (file.IsOpen()) return file;
    // Without the dummy itself there is nothing to return: ask, as for any other file.
  }

  const bool headless =
      platform::ui::GetMessageBoxHooks().show == &platform::ui::ShowHeadlessMessageBox;
  for (int attempt = 0;; ++attempt) {
    if (DebugBitSet(DebugBit::kFileWaits)) DebugOutputPhrase(DebugPhrase::kEasyOpenRetry);
    // The path buffer and its three positions belong together. They are saved as a set and put
    // back after the message box, whatever happens to them while it is shown.
    char savedPath[sizeof path_];
    std::memcpy(savedPath, path_, sizeof path_);
    const int savedDir = pathDir_, savedStart = pathStart_, savedEnd = pathEnd_;
    // Stays set while the question is open, and on cancel until the error has been reported. Both
    // ways out must clear it.
    refuseLoads_ = true;
    platform::ui::MessageResult answer = platform::ui::ShowMessageBox(
        kMissingFileText, lastOpened_, platform::ui::MessageButtons::kRetryCancel);
    // Attempts 0, 1 and 2 may retry; attempt 3 is turned into a cancel.
    if (headless && attempt >= kHeadlessRetries) answer = platform::ui::MessageResult::kCancel;
    std::memcpy(path_, savedPath, sizeof path_);
    pathDir_ = savedDir;
    pathStart_ = savedStart;
    pathEnd_ = savedEnd;
    if (answer == platform::ui::MessageResult::kCancel) {
      // Cancel gives up on this file: report it and return no file, so the lock is released.
      _Error.SetErrorLocation(kTextureOpenSource, __LINE__)
          .FatalError(filenum::IndexOf(n) == 0 ? kMissingDirListFatal : kMissingFileFatal, n,
                      lastOpened_.c_str());
      refuseLoads_ = false;
      return platform::os::File();
    }
    refuseLoads_ = false;
    // Works the name out afresh, so a substitute file added while the question was open is found
    // too.
    file = OpenNumberedFileOnce(n, nullptr, nullptr);
    if (file.IsOpen()) return file;
  }
}

// Bits 8 to 15 of image choose the folder and bits 0 to 7 the entry in its list: 0x0205 is entry 5
// of maskmap. Failures come back as text starting with "error: ", which callers must tell from a
// path.
std::string FileMan::dirname(int image) {
  const int group = (image >> 8) & 0xFF;
  const int index = image & 0xFF;
  // Groups without a case use this folder, but each still keeps its own loaded list.
  const char* folder = "IMAGEMAP";
  switch (group) {
    case 1:
      folder = "cockpits";
      break;
    case 2:
      folder = "maskmap";
      break;
    case 3:
      folder = "cockmask";
      break;
    // Groups 129 to 131 are 1 to 3 with the top bit of the group byte set.
    case 129:
      folder = "cockpt16";
      break;
    case 130:
      folder = "mskmap16";
      break;
    case 131:
      folder = "cockpm16";
      break;
    default:
      break;
  }
  const std::string root = ThePathToKav();
  if (root.empty()) return "error: '!::thePathToKav'";
  const std::string base = root + folder;
  // A list is read once per group, so later changes on disk go unnoticed.
  if (!imageListLoaded_[group]) {
    const std::string listPath = base + "\\dir.dir";
    platform::os::File file = platform::os::File::OpenForRead(listPath);
    if (!file.IsOpen()) {
      platform::ui::ShowMessageBox("Can't find file mentioned in the title", listPath);
      return "error: NotThere";
    }
    const int64_t length =
        std::min<int64_t>(std::max<int64_t>(file.Length(), 0), kImageListReadMax);
    std::vector<char> data(static_cast<size_t>(length));
    const int64_t got = file.ReadAt(data.data(), data.size(), 0);
    // Keeps only the bytes really read. A failed read leaves no data, which parses as an empty
    // list.
    data.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
    std::vector<std::string> names;
    if (!ParseImageDirList(data.data(), data.size(), names)) {
      platform::ui::ShowMessageBox("Invalid dir.dir", listPath);
      return "error: Invalid dir.dir";
    }
    imageLists_[group] = std::move(names);
    // Set only after a good parse, so a missing or invalid list is tried again on the next call.
    imageListLoaded_[group] = true;
  }
  // The index can reach 255, while a list may hold fewer names.
  if (index >= static_cast<int>(imageLists_[group].size())) return "error: NotListed";
  return base + "\\" + imageLists_[group][static_cast<size_t>(index)];
}
