#pragma once
// The image-map table: every texture the shapes, the overlay, the cockpit and the landscape draw
// with is named by a 16-bit image number, and the table turns the number into its ImageMap,
// loading the texture file through the file manager the first time the number is asked for and
// keeping it until the 3D session ends or the renderer is rebuilt. Numbers can also be marked
// ahead of time, so that a view loads all of them at once before its first frame.
//
// Image number: bits 0-7 the file index within its directory, bits 8-14 the directory record,
// bit 15 the directory's 16-bit-colour folder instead of its normal folder. Records 0-3 are the
// image maps (file directory 0x97, 16-bit 0x9A), the cockpit maps (0x99, 0x9D), the mask maps
// (0x98, 0x9B) and the cockpit masks (0x9C, 0x9E); the record after the last one read from the
// directory list (file 0x8C05) is the program's generated textures (file numbers 0xE000-0xE0FE).
//
// Threads: GetImageMap and LoadMarked run on the draw thread or while a view is built;
// ReleaseUsed, ReleaseAll and UnLoadImageMaps on the UI thread when no frame is drawn. The table
// has no lock of its own. The file manager's memory reclaim may call ReleaseUsed from any thread:
// while a 3D session runs (from the view's construction, ReleaseAll, or LoadMarked to
// UnLoadImageMaps) it releases nothing, since a frame may be drawing with the maps.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/bit_array.h"
#include "core/file_num.h"
#include "core/types.h"
#include "render/lib3d_records.h"

// Set from the detail-settings dialog; non-zero blanks the ground maps.
extern SLong GroundMapOption;

using ImageNumber = UWord;

// One texture directory of the table.
struct ImageMapDirectory {
  static constexpr int kMaxCount = 256;
  UWord base = 0;    // file number of index 0 in the normal folder
  UWord base16 = 0;  // file number of index 0 in the 16-bit-colour folder
  SWord count = 0;   // texture files in the directory (at most 256)
  // Bit i (i < count): index i of the normal folder is used; bit count + i: index i of the
  // 16-bit folder.
  ULong loaded[BitArrayWords(2 * kMaxCount)] = {};
  // The loaded maps, count slots (null: not loaded); both folders of an index share the slot.
  std::unique_ptr<std::unique_ptr<ImageMap>[]> maps;
};

class ImageMapTable {
 public:
  static constexpr int kDirectories = 16;
  // The directory list's file and the generated textures' record.
  static constexpr FileNum kDirectoryListFile = 0x8C05;
  static constexpr UWord kGeneratedBase = 0xE000;
  static constexpr SWord kGeneratedCount = 255;

  ImageMapTable();
  ~ImageMapTable();
  ImageMapTable(const ImageMapTable&) = delete;
  ImageMapTable& operator=(const ImageMapTable&) = delete;

  // Reads the directory list (file 0x8C05: n, then n + 1 triples base, base16, count, each a
  // little-endian uint16) and appends the generated textures' record. At most 15 records are
  // taken from the file and counts are held to 256; a short or missing file gives the records
  // it holds whole. Any records and maps held before are released first.
  void LoadDirectories();

  // The image map of a number, loaded on demand; never null. A number whose index lies beyond
  // its directory's count reports the fatal error and, like a number of a directory that does
  // not exist, gives directory 0's first map, or the built-in fallback map when that slot is
  // empty. A number that names an effect file is served as number 1.
  ImageMap* GetImageMap(ImageNumber number);
  // The number's slot without loading (bit 15 ignored); null when not loaded.
  ImageMap* GetLoaded(ImageNumber number) const;
  // Sets the number's bit in its directory's loaded set (the 16-bit bit for bit 15 unless the
  // force-normal flag is set) and returns the bit's previous value; loads nothing. False for a
  // number outside the directories.
  bool MarkUsed(ImageNumber number);
  // Loads every marked map, then drops the file manager's cached blocks of directories 0x97,
  // 0x98, 0x9A and 0x9B. Starts the 3D session.
  void LoadMarked();
  // Clears every set bit and releases its slot's map (bit j: slot j below count, else slot
  // j - count). Does nothing while a 3D session runs.
  void ReleaseUsed();
  // Releases every map of every directory and clears all bits; the view's construction and the
  // renderer rebuild. Starts (or keeps) the 3D session.
  void ReleaseAll();
  // Releases every map of every directory and clears all bits; ends the 3D session.
  void UnLoadImageMaps();
  // Releases one slot's map when it holds one.
  void UnloadImageMap(int directory, int index);

  // Loads the slot's map from the normal or the 16-bit folder; false when the slot was filled
  // already (or lies outside the table).
  bool LoadImageMap(int directory, int index, bool folder16);

  // The record of a directory (null outside the records in use), and the records in use.
  const ImageMapDirectory* Directory(int directory) const;
  int DirectoryCount() const { return directoryCount_; }
  bool SessionRunning() const { return sessionRunning_.load(); }
  // Moves on whenever a map is freed: a holder of a map pointer that kept the generation it
  // took the pointer at must look the map up again once the generation differs.
  uint32_t Generation() const { return generation_.load(); }
  // The map served for a wrong number when directory 0's first slot is empty: 2 x 2 texels of
  // palette entry 0.
  static ImageMap* FallbackMap();

  // Empty table, no session, the one-time warning armed again (tests).
  void ResetForTests();

  // The program's file-manager hook form of ReleaseUsed on the global table.
  static void ReleaseUsedHook();

 private:
  // The slot of a directory and index, or null outside the table.
  std::unique_ptr<ImageMap>* Slot(int directory, int index) const;
  ImageMap* WrongNumber();
  void ReleaseEverything();

  ImageMapDirectory dirs_[kDirectories];
  SWord directoryCount_ = 0;
  std::atomic<bool> sessionRunning_{false};
  std::atomic<uint32_t> generation_{0};
  bool warnedWrongNumber_ = false;
};

// The program's table.
extern ImageMapTable Image_Map_Table;

// Set by the overlay around one GetImageMap call, so that a 16-bit number is served from the
// normal folder; MarkUsed honours it too.
extern std::atomic<UByte> ForceNormalImageFolder;

// A new, empty image map as the table makes it: file number -1 (identity 0xFFFFFFFF) and
// flags 0x40.
std::unique_ptr<ImageMap> NewImageMap();

// One record of the directory list file (0x8C05) and its writer: n = records - 1, then the
// records' triples, each value a little-endian uint16.
struct ImageDirectoryRecord {
  UWord base = 0;
  UWord base16 = 0;
  UWord count = 0;
};
std::vector<UByte> MakeImageDirectoryList(const std::vector<ImageDirectoryRecord>& records);

// UnLoadImageMaps on the program's table (the instance destructor and the renderer rebuild).
void UnLoadImageMaps();
