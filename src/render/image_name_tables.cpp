/*
 * Keeps eight tables that map a texture's file index to its base name, size code, format flags and
 * write times. A guarded build fills each table from its folder's list, scans the disk for the
 * forms present, then reads at most one image header per remaining name. Size queries answer from
 * the stored codes without opening a file. Later change checks compare write times with the
 * recorded ones and append to a fixed queue, so the build must come first for them to find
 * anything. Tables, queue and guard are file-level state used without locks.
 */
#include "render/image_name_tables.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/debug_phrases.h"
#include "core/file_man.h"
#include "core/texture_open.h"
#include "core/tlx_values.h"
#include "platform/os/file.h"

namespace {

constexpr int kFirstDirectory = 0x97;
constexpr int kTables = 8;
// Bytes read from the front of a chunk file while looking for its size chunk.
constexpr size_t kChunkHeaderRead = 4096;

ImageNameTable g_tables[kTables];
bool g_built = false;
TextureChange g_queue[texture_changes::kMaxQueued];
int g_queueCount = 0;

// Image number of each table's index 0, by directory 0x97-0x9E.
constexpr UWord kNumberBases[kTables] = {0x0000, 0x0200, 0x0100, 0x8000,
                                         0x8200, 0x0300, 0x8100, 0x8300};
// The folders whose textures have transparency.
bool IsMaskFolder(int directory) {
  return directory == 0x98 || directory == 0x9B || directory == 0x9C || directory == 0x9E;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The cast matters because std::tolower is undefined for negative values, which a plain char
    // above 0x7F can be.
    const unsigned char x = static_cast<unsigned char>(a[i]);
    const unsigned char y = static_cast<unsigned char>(b[i]);
    if (std::tolower(x) != std::tolower(y)) return false;
  }
  return true;
}

// Up to `size` bytes from the front of a file; empty when it does not open.
std::vector<uint8_t> ReadFront(const std::string& path, size_t size) {
  std::vector<uint8_t> bytes;
  platform::os::File file = platform::os::File::OpenForRead(path);
  if (!file.IsOpen()) return bytes;
  // The buffer takes the requested size first and is then cut to what was read, so size() is the
  // limit for the caller's offsets. A failed read gives an empty vector.
  bytes.resize(size);
  const int64_t got = file.ReadAt(bytes.data(), size, 0);
  bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return bytes;
}

uint32_t Le16(const uint8_t* p) {
  return static_cast<uint32_t>(p[0] | (p[1] << 8));
}
uint32_t Le32(const uint8_t* p) {
  // Both halves are already uint32_t, so moving one into the top 16 bits cannot overflow a signed
  // int.
  return Le16(p) | (Le16(p + 2) << 16);
}
uint32_t Be16(const uint8_t* p) {
  return static_cast<uint32_t>((p[0] << 8) | p[1]);
}
uint32_t Be32(const uint8_t* p) {
  return (Be16(p) << 16) | Be16(p + 2);
}

struct HeaderSize {
  int width = 0;
  int height = 0;
  bool alpha = false;
};

// The size in the header of a texture file of any accepted form (DDS, PCX, chunk, SGI); zeros
// when the header says none or the file is none of them.
HeaderSize ReadHeaderSize(const std::string& path) {
  HeaderSize size;
  const std::vector<uint8_t> b = ReadFront(path, kChunkHeaderRead);
  const size_t n = b.size();
  // Each form checks n before its fields are indexed, since a short file gives a short buffer. A
  // form that matches without a usable size leaves zeros, which MakeSizeCode turns into code 0.
  if (n >= 128 && std::memcmp(b.data(), "DDS ", 4) == 0) {
    // The field is 32 bits wide; the cap keeps the cast to int positive.
    size.height = static_cast<int>(std::min<uint32_t>(Le32(&b[12]), 65535));
    size.width = static_cast<int>(std::min<uint32_t>(Le32(&b[16]), 65535));
    const uint32_t pixelFlags = Le32(&b[80]);
    const uint32_t fourCc = Le32(&b[84]);
    // The code is read little-endian, so its digit sits in the top byte. The range test alone
    // would admit unrelated codes between DXT2 and DXT5, hence the check of the low three bytes.
    // DXT1, 0x31545844, falls below the range and counts as opaque unless the pixel flags declare
    // alpha.
    const bool dxtAlpha = (pixelFlags & 0x4) != 0 && fourCc >= 0x32545844 /*DXT2*/ &&
                          fourCc <= 0x35545844 /*DXT5*/ && (fourCc & 0xFFFFFF) == 0x545844;
    size.alpha = (pixelFlags & 0x1) != 0 || dxtAlpha;
  } else if (n >= 12 && std::memcmp(b.data(), "FORM", 4) == 0) {
    // Chunks start after the 12-byte FORM header. Each has a 4-byte tag and a big-endian length
    // before its data.
    size_t pos = 12;
    while (pos + 8 <= n) {
      const uint32_t length = Be32(&b[pos + 4]);
      if (std::memcmp(&b[pos], "BMHD", 4) == 0) {
        // Width and height are the first four data bytes, so both the declared length and the
        // bytes read must cover them.
        if (length >= 4 && pos + 12 <= n) {
          size.width = static_cast<int>(Be16(&b[pos + 8]));
          size.height = static_cast<int>(Be16(&b[pos + 10]));
        }
        break;
      }
      // The loop condition keeps n - pos - 8 from wrapping. A chunk reaching past the bytes read
      // ends the search with a zero size, and the test also keeps pos from overflowing on a huge
      // length.
      if (length > n - pos - 8) break;
      pos += 8 + length;
    }
  } else if (n >= 10 && Be16(b.data()) == 474) {
    size.width = static_cast<int>(Be16(&b[6]));
    size.height = static_cast<int>(Be16(&b[8]));
  } else if (n >= 128 && b[0] == 0x0A) {
    const uint32_t xmin = Le16(&b[4]);
    const uint32_t ymin = Le16(&b[6]);
    const uint32_t xmax = Le16(&b[8]);
    const uint32_t ymax = Le16(&b[10]);
    // The bounds are inclusive, so 0 to 255 gives 256. Reversed bounds would wrap in the unsigned
    // subtraction, so they leave the size zero.
    if (xmax >= xmin && ymax >= ymin) {
      size.width = static_cast<int>(xmax - xmin + 1);
      size.height = static_cast<int>(ymax - ymin + 1);
    }
  }
  return size;
}

// Halves the value until 1 is left, which rounds down to a power of two: 300 gives 8, as 256 does.
// The stop at 15 keeps the result within four bits, and values of 1 or less give 0.
int FloorLog2(int value) {
  int log = 0;
  while (value > 1 && log < 15) {
    value >>= 1;
    ++log;
  }
  return log;
}

// The base name of a listed file: no folder, no extension.
std::string BaseName(std::string_view path) {
  const size_t slash = path.find_last_of("\\/");
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  // The cut is at the first dot, not the last: "a.b.dds" gives "a". CheckFiles splits the names on
  // disk the same way, so the two can be compared.
  const size_t dot = path.find('.');
  if (dot != std::string_view::npos) path = path.substr(0, dot);
  return std::string(path);
}

}  // namespace

// Leaves folder_ and numberBase_ alone; Fill and SetFolder set those.
void ImageNameTable::Clear() {
  for (int i = 0; i < kIndices; ++i) {
    names_[i].reset();
    sizeCodes_[i] = 0;
    pcx_[i] = dds_[i] = fx_[i] = mask_[i] = 0;
    fileTimes_[i] = maskTimes_[i] = 0;
  }
}

// Works in three passes: names from the list, forms from ScanFiles, sizes from the headers. An
// out-of-range directory leaves the entries cleared; a missing list does too, but the number base
// is set by then.
void ImageNameTable::Fill(int directory) {
  Clear();
  if (directory < kFirstDirectory || directory >= kFirstDirectory + kTables) return;
  folder_.clear();
  numberBase_ = kNumberBases[directory - kFirstDirectory];
  const FileNum listFile = filenum::Make(static_cast<UByte>(directory), 0);
  if (!File_Man.existnumberedfile(listFile)) {
    DebugOutputText("Info: texture folder %02X has no file list\n", directory);
    return;
  }
  std::string path;
  File_Man.namenumberedfile(listFile, path);
  // The list's own path supplies the folder. The separator is kept, so later code forms paths by
  // plain concatenation.
  const size_t slash = path.find_last_of("\\/");
  folder_ = slash != std::string::npos ? path.substr(0, slash + 1) : std::string();
  // Index 0 is the list itself. An image number indexes at most 256 files.
  const int count = std::min(File_Man.filesindir(listFile), static_cast<int>(kImageListNamesMax));
  for (int i = 1; i < count; ++i) {
    File_Man.namenumberedfile(filenum::Make(static_cast<UByte>(directory), static_cast<UByte>(i)),
                              path);
    std::string base = BaseName(path);
    if (!base.empty()) names_[i] = std::move(base);
  }
  // Must run before the size pass, which skips the names blanked here.
  ScanFiles();
  // The declared size: the header of the file found, in the order the loader takes them.
  const bool maskFolder = IsMaskFolder(directory);
  for (int i = 1; i < kIndices; ++i) {
    if (!names_[i] || names_[i]->empty()) continue;
    const std::string stem = folder_ + *names_[i];
    // The first readable file decides, even when its header gives no size and the code becomes 0.
    // Effect files are not tried, so a name with just a ".fx" file keeps code 0.
    for (const char* ext : {".dds", ".pcx", ".x8", ".sgi", ".rgb"}) {
      if (!platform::os::FileReadable(stem + ext)) continue;
      const HeaderSize size = ReadHeaderSize(stem + ext);
      sizeCodes_[i] = MakeSizeCode(size.width, size.height, maskFolder || size.alpha);
      break;
    }
  }
}

// For each named index, the first form found wins: the effect file (".fx") first when
// MULTI_SKIN_MODE is ENABLE or FX_FILES_ONLY, then ".dds", then ".pcx" (with its "_trans.pcx"
// mask), then ".x8" (kept, but no flag and no time: its changes are not watched), then ".fx"
// last in the other modes. A name with none of them is reported and blanked.
void ImageNameTable::ScanFiles() {
  const SLong mode = TLX_Values.MULTI_SKIN_MODE;
  const bool fxFirst = mode == 1 || mode == 2;
  for (int i = 0; i < kIndices; ++i) {
    if (!names_[i] || names_[i]->empty()) continue;
    pcx_[i] = dds_[i] = fx_[i] = 0;
    const std::string stem = folder_ + *names_[i];
    // Writes the time on success alone; a failed try leaves the recorded one as it was.
    auto found = [&](const std::string& file, int64_t& time) {
      const std::optional<int64_t> t = platform::os::FileWriteTime(file);
      if (t) time = *t;
      return t.has_value();
    };
    std::string tried = stem + ".fx";
    if (fxFirst && found(tried, fileTimes_[i])) {
      fx_[i] = 1;
      // A mask goes with the ".pcx" form, so finding another form clears the mark.
      mask_[i] = 0;
      continue;
    }
    tried = stem + ".dds";
    if (found(tried, fileTimes_[i])) {
      dds_[i] = 1;
      mask_[i] = 0;
      continue;
    }
    tried = stem + ".pcx";
    if (found(tried, fileTimes_[i])) {
      pcx_[i] = 1;
      mask_[i] = found(stem + "_trans.pcx", maskTimes_[i]) ? 1 : 0;
      continue;
    }
    tried = stem + ".x8";
    if (platform::os::FileWriteTime(tried)) continue;
    if (!fxFirst) {
      tried = stem + ".fx";
      if (found(tried, fileTimes_[i])) {
        fx_[i] = 1;
        mask_[i] = 0;
        continue;
      }
    }
    DebugOutputText(fxFirst ? "Info: File '%s' does not exist as DDS, PCX or X8! Maybe BMP?\n"
                            : "Info: File '%s' does not exist as FX, DDS, PCX or X8! Maybe BMP?\n",
                    tried.c_str());
    names_[i] = std::string();
  }
}

void ImageNameTable::CheckChangedFiles() {
  for (int i = 0; i < kIndices; ++i) {
    if (!names_[i] || names_[i]->empty() || (pcx_[i] | dds_[i] | fx_[i]) == 0) continue;
    const std::string stem = folder_ + *names_[i];
    const std::string path = stem + (fx_[i] ? ".fx" : dds_[i] ? ".dds" : ".pcx");
    // The bases have a zero low byte and i is below 256, so the OR acts as an addition: base
    // 0x0200 and index 5 give 0x0205.
    const TextureChange change{fx_[i], static_cast<UWord>(numberBase_ | i)};
    // A change that finds the queue full keeps its old time, so the next check sees it again.
    const std::optional<int64_t> time = platform::os::FileWriteTime(path);
    // Any difference counts, including an older time from a restored copy. A file missing at this
    // moment is no change and keeps its recorded time. When the mask changed too, the next check
    // finds it and queues the same number again.
    if (time && *time != fileTimes_[i]) {
      if (texture_changes::Append(change)) fileTimes_[i] = *time;
      continue;
    }
    if (!mask_[i]) continue;
    const std::optional<int64_t> maskTime = platform::os::FileWriteTime(stem + "_trans.pcx");
    // Append stands last in the condition, so it runs for a real change alone, and the new time is
    // stored once the entry is queued.
    if (maskTime && *maskTime != maskTimes_[i] && texture_changes::Append(change)) {
      maskTimes_[i] = *maskTime;
    }
  }
}

void ImageNameTable::CheckFiles() const {
  for (int i = 0; i < kIndices; ++i) {
    if (!names_[i] || names_[i]->empty()) continue;
    const std::string stem = folder_ + *names_[i];
    const std::string pcx = stem + ".pcx";
    if (!platform::os::FileReadable(pcx)) {
      DebugOutputText("File '%s' does not exist!!\n", pcx.c_str());
    } else {
      const HeaderSize size = ReadHeaderSize(pcx);
      const UWord code = sizeCodes_[i];
      const bool declared = (code & kSizeDeclared) != 0;
      // The code holds exponents, so the match is exact for powers of two alone: 0x187 expects 256
      // x 128, and a 300 x 128 image, which yields the same code, is reported.
      if (!declared || size.width != (1 << ((code >> 4) & 15)) ||
          size.height != (1 << (code & 15))) {
        DebugOutputText("File '%s' does not exist!!\n", pcx.c_str());
      }
    }
    const std::string x8 = stem + ".x8";
    if (!platform::os::FileReadable(x8)) {
      DebugOutputText("File '%s' does not exist!!\n", x8.c_str());
    } else if (!platform::os::FileReadable(stem + "_trans.pcx")) {
      // Byte 29 is compared with the transparent bit as a yes-or-no mask flag. A file shorter than
      // 32 bytes is not judged.
      const std::vector<uint8_t> head = ReadFront(x8, 32);
      if (head.size() == 32) {
        const bool hasMask = head[29] != 0;
        const bool transparent = (sizeCodes_[i] & kSizeTransparent) != 0;
        if (hasMask != transparent) DebugOutputText("Wrong mask flag for file '%s'!\n", x8.c_str());
      }
    }
  }
  // The reverse direction: image files on disk that match no name in the table.
  for (const std::string& file : platform::os::ListFolder(folder_)) {
    const size_t dot = file.find('.');
    if (dot == std::string::npos) continue;
    const std::string_view ext = std::string_view(file).substr(dot);
    if (!SameIgnoringCase(ext, ".pcx") && !SameIgnoringCase(ext, ".x8")) continue;
    const std::string_view base = std::string_view(file).substr(0, dot);
    bool named = false;
    for (int i = 0; i < kIndices && !named; ++i) {
      named = names_[i] && SameIgnoringCase(*names_[i], base);
    }
    if (!named) {
      DebugOutputText("File '%s' in path '%s' is extrarenous!!\n", file.c_str(), folder_.c_str());
    }
  }
}

// The index wraps to its low byte, so 256 lands on 0. Format flags are untouched, so a new entry
// is watched for changes after ScanFiles has run, not before.
void ImageNameTable::SetEntry(int index, std::optional<std::string> name, UWord sizeCode) {
  names_[index & 0xFF] = std::move(name);
  sizeCodes_[index & 0xFF] = sizeCode;
}

void ImageNameTable::SetFolder(const std::string& folder, UWord numberBase) {
  folder_ = folder;
  numberBase_ = numberBase;
}

UWord ImageNameTable::MakeSizeCode(int width, int height, bool transparent) {
  // Code 0 means no declared size; a 1 x 1 image gives 0x100 and stays distinct from it.
  if (width <= 0 || height <= 0) return 0;
  // Both exponents are at most 15, so they cannot spill into the flag bits: 256 x 128 gives 0x100
  // + 16 * 8 + 7 = 0x187.
  UWord code = static_cast<UWord>(kSizeDeclared + 16 * FloorLog2(width) + FloorLog2(height));
  if (transparent) code |= kSizeTransparent;
  return code;
}

void BuildImageNameTables() {
  if (g_built) return;
  g_built = true;
  for (int d = 0; d < kTables; ++d) g_tables[d].Fill(kFirstDirectory + d);
  if (TLX_Values.CHECK_TEXTURES_ARE_AS_EXPECTED) CheckAllTextureFiles();
}

ImageNameTable* GetImageNameTable(int directory) {
  if (directory < kFirstDirectory || directory >= kFirstDirectory + kTables) return nullptr;
  return &g_tables[directory - kFirstDirectory];
}

void GetImageDimensions(FileNum fileNumber, int& width, int& height, UWord& sizeCode) {
  // Zeroed first, so the early returns below still hand back defined values.
  width = height = 0;
  sizeCode = 0;
  const int directory = filenum::DirOf(fileNumber);
  if (directory == 0xE0) {
    width = height = 128;
    sizeCode = 0x177;
    return;
  }
  const ImageNameTable* table = GetImageNameTable(directory);
  if (table == nullptr) return;
  const UWord code = table->SizeCode(filenum::IndexOf(fileNumber));
  if ((code & ImageNameTable::kSizeDeclared) == 0) return;
  // Undoes MakeSizeCode: 0x187 gives 1 << 8 = 256 and 1 << 7 = 128. An image 300 wide is therefore
  // answered as 256.
  width = 1 << ((code >> 4) & 15);
  height = 1 << (code & 15);
  sizeCode =
      ImageNameTable::MakeSizeCode(width, height, (code & ImageNameTable::kSizeTransparent) != 0);
}

void CheckChangedTextureFiles() {
  for (ImageNameTable& table : g_tables) table.CheckChangedFiles();
}

void CheckAllTextureFiles() {
  DebugOutputText("Start check of all texture files\n");
  for (const ImageNameTable& table : g_tables) table.CheckFiles();
  DebugOutputText("Ended check of all texture files\n");
}

namespace texture_changes {
int Count() {
  return g_queueCount;
}
// An index outside the queue yields a zero entry. A valid one yields a reference into the queue's
// storage, which an Append after Clear can overwrite.
const TextureChange& At(int i) {
  static const TextureChange none;
  return i >= 0 && i < g_queueCount ? g_queue[i] : none;
}
bool Append(const TextureChange& change) {
  if (g_queueCount >= kMaxQueued) return false;
  g_queue[g_queueCount++] = change;
  return true;
}
void Clear() {
  // The entries stay in the array; the count alone says which are live.
  g_queueCount = 0;
}
}  // namespace texture_changes

void ResetImageNameTablesForTests() {
  for (ImageNameTable& table : g_tables) {
    table.Clear();
    table.SetFolder(std::string(), 0);
  }
  g_built = false;
  texture_changes::Clear();
}
