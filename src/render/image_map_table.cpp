/*
 * Turns image numbers into loaded texture maps through a table of up to 16 directory records.
 * LoadDirectories must run first, since until then there are no records and lookups end in the
 * fallback map. After that a slot is filled either on demand by GetImageMap or in bulk by MarkUsed
 * followed by LoadMarked, and both routes go through LoadImageMap. The loaded bits record which
 * slots to load or release, the session flag holds back ReleaseUsed, and the generation counter
 * tells holders of map pointers that maps were freed.
 */
#include "render/image_map_table.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "core/debug_phrases.h"
#include "core/error_reporter.h"
#include "core/file_block.h"
#include "core/file_man.h"
#include "core/tlx_values.h"
#include "render/image_name_tables.h"
#include "render/lib3d_hooks.h"
#include "render/texture_files.h"
#include "render/texture_info_table.h"

namespace {

constexpr char kImageMapSource[] = "3D\\Imagemap";
constexpr UWord kImageNumberFolder16 = 0x8000;
// Bit 8 of a size code: the declared size is used to scale texel coordinates.
constexpr UWord kImageSizeDeclared = 0x100;

// Seven bits, so the result can reach 127 although the table has 16 records; callers must check it
// against directoryCount_. For example, 0x8203 gives directory 2, and its bit 15 is masked off.
int ImageDirectoryOf(ImageNumber number) {
  return (number >> 8) & 0x7F;
}
int ImageIndexOf(ImageNumber number) {
  return number & 0xFF;
}

// A count as the list stores it (a 16-bit word compared as signed), held to 0..256.
SWord HeldImageCount(UWord stored) {
  const int value = static_cast<SWord>(stored);
  if (value < 0) return 0;
  if (value > ImageMapDirectory::kMaxCount) return ImageMapDirectory::kMaxCount;
  return static_cast<SWord>(value);
}

// Replaces a record and drops its map objects without calling ReleaseImageData, so callers release
// the image data first. All bits are cleared because the 16-bit folder's bits start at count, and
// a new count would give old bits another meaning. make_unique value-initialises the array, so
// every slot starts null; a count of 0 leaves maps null, which Slot and the loops check for.
void SetUpImageDirectory(ImageMapDirectory& dir, UWord base, UWord base16, SWord count) {
  dir.base = base;
  dir.base16 = base16;
  dir.count = count;
  std::memset(dir.loaded, 0, sizeof dir.loaded);
  dir.maps.reset();
  if (count > 0) dir.maps = std::make_unique<std::unique_ptr<ImageMap>[]>(count);
}

}  // namespace

SLong GroundMapOption = 0;
ImageMapTable Image_Map_Table;
std::atomic<UByte> ForceNormalImageFolder{0};

// Returns null when the allocation fails instead of throwing, and LoadImageMap relies on that to
// report the failure.
std::unique_ptr<ImageMap> NewImageMap() {
  std::unique_ptr<ImageMap> map(new (std::nothrow) ImageMap);
  if (map == nullptr) return map;
  map->identity = 0xFFFFFFFFu;
  map->flags = 0x40;
  return map;
}

// An empty list gives no bytes at all, because the leading word is the record count minus one and
// cannot express zero records. Two records give 14 bytes: the word 1, then two triples of 6 bytes.
std::vector<UByte> MakeImageDirectoryList(const std::vector<ImageDirectoryRecord>& records) {
  std::vector<UByte> out;
  auto put = [&out](unsigned value) {
    out.push_back(static_cast<UByte>(value & 0xFF));
    out.push_back(static_cast<UByte>((value >> 8) & 0xFF));
  };
  if (records.empty()) return out;
  put(static_cast<unsigned>(records.size() - 1));
  for (const ImageDirectoryRecord& r : records) {
    put(r.base);
    put(r.base16);
    put(r.count);
  }
  return out;
}

void UnLoadImageMaps() {
  Image_Map_Table.UnLoadImageMaps();
}

ImageMapTable::ImageMapTable() = default;

ImageMapTable::~ImageMapTable() {
  ReleaseEverything();
}

// Walks all 16 records, not just those in use. ReleaseImageData has to run while the map objects
// still exist, so it comes before SetUpImageDirectory destroys them. The session flag is left as
// it was.
void ImageMapTable::ReleaseEverything() {
  ++generation_;
  for (ImageMapDirectory& dir : dirs_) {
    for (int i = 0; i < dir.count && dir.maps != nullptr; ++i) {
      if (dir.maps[i] != nullptr) ReleaseImageData(*dir.maps[i]);
    }
    SetUpImageDirectory(dir, 0, 0, 0);
  }
  directoryCount_ = 0;
}

void ImageMapTable::LoadDirectories() {
  ReleaseEverything();
  // A tree without the list (one being set up) has the generated textures alone.
  fileblock block;
  if (File_Man.existnumberedfile(kDirectoryListFile)) {
    block = fileblock(kDirectoryListFile);
  } else {
    DebugOutputPhrase(DebugPhrase::kFreeText, "Info: no image directory list (file 8C05)\n");
  }
  const auto* bytes = static_cast<const UByte*>(block.getdata());
  const size_t words = bytes != nullptr ? block.getsize() / 2 : 0;
  auto word = [bytes](size_t i) {
    return static_cast<UWord>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  };
  // The file says n + 1 records; it gives no more than its whole triples, and the table keeps
  // room for the generated textures' record after them.
  size_t records = 0;
  if (words >= 1) {
    records = static_cast<size_t>(word(0)) + 1;
    // The first word is the count, so 8 words hold (8 - 1) / 3 = 2 whole triples, even if the
    // count word claims more.
    if (records > (words - 1) / 3) records = (words - 1) / 3;
    if (records > kDirectories - 1) records = kDirectories - 1;
  }
  for (size_t r = 0; r < records; ++r) {
    const size_t at = 1 + 3 * r;
    SetUpImageDirectory(dirs_[r], word(at), word(at + 1), HeldImageCount(word(at + 2)));
  }
  SetUpImageDirectory(dirs_[records], kGeneratedBase, kGeneratedBase, kGeneratedCount);
  directoryCount_ = static_cast<SWord>(records + 1);
  block.release();
}

// The bounds check shared by the lookups and the loader. A non-null result means the slot exists,
// not that a map is loaded in it.
std::unique_ptr<ImageMap>* ImageMapTable::Slot(int directory, int index) const {
  if (directory < 0 || directory >= directoryCount_) return nullptr;
  const ImageMapDirectory& dir = dirs_[directory];
  if (index < 0 || index >= dir.count || dir.maps == nullptr) return nullptr;
  return &dir.maps[index];
}

// Warns once per table, until ResetForTests, so a bad number used in every frame does not flood
// the error text. Directory 0's first map is used only if it is already loaded; nothing is loaded
// here.
ImageMap* ImageMapTable::WrongNumber() {
  if (!warnedWrongNumber_) {
    warnedWrongNumber_ = true;
    _Error.SetErrorLocation(kImageMapSource, __LINE__).AppendErrorText("Wrong imagemap_number\n");
  }
  std::unique_ptr<ImageMap>* first = Slot(0, 0);
  if (first != nullptr && *first != nullptr) return first->get();
  return FallbackMap();
}

ImageMap* ImageMapTable::GetImageMap(ImageNumber number) {
  // Bit 15 is masked off, so both folders of a number share one texture info entry.
  const TextureInfo* info = g_textureInfo.Find(number & 0x7FFF);
  if (info != nullptr && (info->flags & TextureInfoFlags::kEffect) != 0) {
    std::string name;
    File_Man.namenumberedfile(static_cast<FileNum>(TextureToGenericFileNum(number)), name);
    char text[512];
    std::snprintf(text, sizeof text,
                  "Error: An *.ASC object uses a effect file (*.fx), Imagemap (!) Id is %d, "
                  "approximate(!) name is '%s'.\n",
                  static_cast<int>(number), name.c_str());
    DebugOutputPhrase(DebugPhrase::kFreeText, text);
    number = 1;
  }
  if (OneMultiSkin* skin = g_textureInfo.GetMultiSkin(number)) GetLib3DHooks().selectSubSkin(skin);

  const int directory = ImageDirectoryOf(number);
  const int index = ImageIndexOf(number);
  if (directory >= directoryCount_) return WrongNumber();
  ImageMapDirectory& dir = dirs_[directory];
  if (index >= dir.count || dir.maps == nullptr) {
    _Error.SetErrorLocation(kImageMapSource, __LINE__)
        .FatalError("In directory %d, I am trying to get the %d. file, but there are only %d",
                    directory, index, static_cast<int>(dir.count));
    return WrongNumber();
  }
  std::unique_ptr<ImageMap>& slot = dir.maps[index];
  // A filled slot is returned whichever folder it came from: once index 3 is loaded from the
  // normal folder, asking for its 16-bit number gives the same map.
  if (slot != nullptr) return slot.get();

  const bool folder16 = (number & kImageNumberFolder16) != 0 && ForceNormalImageFolder.load() == 0;
  // Marking the slot before loading lets ReleaseUsed find maps that were loaded on demand. With a
  // count of 10, index 3 sets bit 3 for the normal folder and bit 13 for the 16-bit one.
  BitTestAndSet(dir.loaded, folder16 ? dir.count + index : index);
  LoadImageMap(directory, index, folder16);
  // Only a failed allocation leaves the slot empty.
  return slot != nullptr ? slot.get() : FallbackMap();
}

ImageMap* ImageMapTable::GetLoaded(ImageNumber number) const {
  std::unique_ptr<ImageMap>* slot = Slot(ImageDirectoryOf(number), ImageIndexOf(number));
  return slot != nullptr ? slot->get() : nullptr;
}

bool ImageMapTable::MarkUsed(ImageNumber number) {
  const int directory = ImageDirectoryOf(number);
  const int index = ImageIndexOf(number);
  if (Slot(directory, index) == nullptr) return false;
  ImageMapDirectory& dir = dirs_[directory];
  const bool folder16 = (number & kImageNumberFolder16) != 0 && ForceNormalImageFolder.load() == 0;
  return BitTestAndSet(dir.loaded, folder16 ? dir.count + index : index) != 0;
}

void ImageMapTable::LoadMarked() {
  // From here until UnLoadImageMaps frames may draw with the maps: the file manager's memory
  // reclaim (ReleaseUsed) must leave them alone.
  sessionRunning_ = true;
  for (int d = 0; d < directoryCount_; ++d) {
    ImageMapDirectory& dir = dirs_[d];
    // Normal-folder bits come first, so when both bits of an index are set the normal file fills
    // the slot and the later LoadImageMap call returns false.
    for (int bit = 0; bit < 2 * dir.count; ++bit) {
      if (BitTest(dir.loaded, bit) == 0) continue;
      const bool folder16 = bit >= dir.count;
      LoadImageMap(d, folder16 ? bit - dir.count : bit, folder16);
    }
  }
  for (FileNum folder : {0x9700, 0x9800, 0x9A00, 0x9B00}) File_Man.flushdirfiles(folder);
}

void ImageMapTable::ReleaseUsed() {
  // The file manager may ask for memory while a view draws: the maps of a running session
  // stay until UnLoadImageMaps ends it.
  if (sessionRunning_.load()) return;
  for (int d = 0; d < directoryCount_; ++d) {
    ImageMapDirectory& dir = dirs_[d];
    for (int bit = 0; bit < 2 * dir.count; ++bit) {
      // When both bits of an index are set, the second UnloadImageMap finds the slot empty and
      // does nothing.
      if (BitTestAndClear(dir.loaded, bit) == 0) continue;
      UnloadImageMap(d, bit < dir.count ? bit : bit - dir.count);
    }
  }
}

void ImageMapTable::ReleaseAll() {
  // The view is being built: from here until UnLoadImageMaps frames draw with the maps, and the
  // file manager's memory reclaim must leave them alone.
  sessionRunning_ = true;
  for (int d = 0; d < directoryCount_; ++d) {
    ImageMapDirectory& dir = dirs_[d];
    for (int i = 0; i < dir.count; ++i) UnloadImageMap(d, i);
    std::memset(dir.loaded, 0, sizeof dir.loaded);
  }
}

void ImageMapTable::UnLoadImageMaps() {
  // ReleaseAll sets the session flag itself, so the flag may be cleared only afterwards. In
  // between, a ReleaseUsed call from another thread returns at once and does not release the same
  // slots.
  ReleaseAll();
  sessionRunning_ = false;
}

// Leaves the loaded bits alone, so a slot unloaded directly is loaded again by the next
// LoadMarked.
void ImageMapTable::UnloadImageMap(int directory, int index) {
  std::unique_ptr<ImageMap>* slot = Slot(directory, index);
  if (slot == nullptr || *slot == nullptr) return;
  ++generation_;
  ReleaseImageData(**slot);
  slot->reset();
}

bool ImageMapTable::LoadImageMap(int directory, int index, bool folder16) {
  std::unique_ptr<ImageMap>* slot = Slot(directory, index);
  if (slot == nullptr || *slot != nullptr) return false;
  *slot = NewImageMap();
  if (*slot == nullptr) {
    _Error.SetErrorLocation(kImageMapSource, __LINE__)
        .FatalError("COULD NOT ALLOCATE IMAGEMAP %d", index);
    return false;
  }
  ImageMap& map = **slot;
  const ImageMapDirectory& dir = dirs_[directory];
  // The sum is cut to 16 bits: base 0xE000 with index 5 gives file 0xE005.
  const FileNum file = static_cast<UWord>((folder16 ? dir.base16 : dir.base) + index);

  std::string ddsName;
  std::string pcxName;
  fileblock block(file, &ddsName, &pcxName);
  BuildImageNameTables();
  int width = 0;
  int height = 0;
  UWord sizeCode = 0;
  GetImageDimensions(file, width, height, sizeCode);
  if (!TLX_Values.ENABLE_AUTO_TEXTURE_RES && !TLX_Values.SKINNERS_MODE) {
    // With both settings off, bit 8 is dropped and the rest of the code is kept, so 0x103 becomes
    // 0x003.
    sizeCode &= static_cast<UWord>(~kImageSizeDeclared);
  }
  map.sizeCode = sizeCode;
  LoadImageFile(map, block, ddsName, pcxName);
  map.identity = file;
  map.imageNumber = static_cast<UWord>((folder16 ? 0x8000 : 0) | (directory << 8) | index);
  // Compared only after LoadImageFile, against the size from GetImageDimensions; when the two
  // agree, no size code is needed.
  if (map.width == width && map.height == height) map.sizeCode = 0;
  block.release();
  return true;
}

const ImageMapDirectory* ImageMapTable::Directory(int directory) const {
  if (directory < 0 || directory >= directoryCount_) return nullptr;
  return &dirs_[directory];
}

// One static map shared by all callers, so a change made through the pointer shows everywhere. It
// is never put in a slot, which keeps it out of the release paths, and its texels are static so
// that m.pixels stays valid.
ImageMap* ImageMapTable::FallbackMap() {
  static const UByte kTexels[4] = {0, 0, 0, 0};
  static ImageMap map = [] {
    ImageMap m;
    m.width = 2;
    m.height = 2;
    m.pixels = kTexels;
    m.identity = 0xFFFFFFFFu;
    m.flags = 0x42;  // palette selector 2, as for PCX images; the shared palette
    return m;
  }();
  return &map;
}

// Leaves no directories behind, so LoadDirectories has to run again before numbers resolve.
void ImageMapTable::ResetForTests() {
  ReleaseEverything();
  sessionRunning_ = false;
  warnedWrongNumber_ = false;
  GroundMapOption = 0;
  ForceNormalImageFolder = 0;
}

void ImageMapTable::ReleaseUsedHook() {
  Image_Map_Table.ReleaseUsed();
}
