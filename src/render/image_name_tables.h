#pragma once
// The image name tables: one per texture folder (file directories 0x97-0x9E), giving every
// texture file index its base name and its declared size. They give the declared size of a
// texture (which decides how texel coordinates are scaled), record which file formats are
// present with their write times, so that textures and effect files edited while the program
// runs are noticed and reloaded, and can check the folders against the names.
//
// The names come from each folder's directory list as the file manager reads it (index 0, the
// list itself, never names a texture); the declared size of each index is the size in the header
// of the file found for it, with transparency for the mask folders and for a DDS file with alpha.
//
// The tables are built at the first image-map load of the run, on the draw thread, and never
// rebuilt; the change check runs on the thread that reloads textures (the draw thread).

#include <cstdint>
#include <optional>
#include <string>

#include "core/file_num.h"
#include "core/types.h"

class ImageNameTable {
 public:
  static constexpr int kIndices = 256;
  // Size code bits.
  static constexpr UWord kSizeDeclared = 0x100;
  static constexpr UWord kSizeTransparent = 0x200;

  ImageNameTable() { Clear(); }

  // All names absent and all size codes 0.
  void Clear();
  // Fills the table of one folder of a pair: the folder and number base, the names and size
  // codes from the folder's list, then ScanFiles. `directory` is 0x97-0x9E.
  void Fill(int directory);
  // Which formats exist for each named index (see the .cpp for the order), with their times.
  void ScanFiles();
  // Queues the named indices whose found file (or mask) changed since the last scan or check.
  void CheckChangedFiles();
  // The folder check of CheckAllTextureFiles for this table.
  void CheckFiles() const;

  // The base name of an index: nullopt = no file at the index; "" = the scan found no file.
  const std::optional<std::string>& Name(int index) const { return names_[index & 0xFF]; }
  UWord SizeCode(int index) const { return sizeCodes_[index & 0xFF]; }
  bool PcxPresent(int index) const { return pcx_[index & 0xFF] != 0; }
  bool DdsPresent(int index) const { return dds_[index & 0xFF] != 0; }
  bool FxPresent(int index) const { return fx_[index & 0xFF] != 0; }
  bool MaskPresent(int index) const { return mask_[index & 0xFF] != 0; }
  const std::string& Folder() const { return folder_; }
  UWord NumberBase() const { return numberBase_; }

  // Tests: set a name and size code as Fill would.
  void SetEntry(int index, std::optional<std::string> name, UWord sizeCode);
  void SetFolder(const std::string& folder, UWord numberBase);

  // Size code of a declared size: 0x100 + 16 * floor(log2 w) + floor(log2 h), + 0x200 when
  // transparent.
  static UWord MakeSizeCode(int width, int height, bool transparent);

 private:
  std::optional<std::string> names_[kIndices];
  UWord sizeCodes_[kIndices] = {};
  UByte pcx_[kIndices] = {};
  UByte dds_[kIndices] = {};
  UByte fx_[kIndices] = {};
  UByte mask_[kIndices] = {};
  std::string folder_;  // ends in a separator
  int64_t fileTimes_[kIndices] = {};
  int64_t maskTimes_[kIndices] = {};
  UWord numberBase_ = 0;
};

// Fills the eight tables once per run (a guard flag); then, when CHECK_TEXTURES_ARE_AS_EXPECTED
// is set, runs CheckAllTextureFiles.
void BuildImageNameTables();
// The table of file directory 0x97-0x9E (151-158); null for any other.
ImageNameTable* GetImageNameTable(int directory);
// The declared size of a file number: the generated textures (directory 0xE0) are 128 x 128,
// code 0x177; otherwise the table's size code at the file's index when it declares one (the
// code recomputed from the width and height it gives), else zeros.
void GetImageDimensions(FileNum fileNumber, int& width, int& height, UWord& sizeCode);
// CheckChangedFiles on all eight tables.
void CheckChangedTextureFiles();
// The optional consistency check of the texture folders, written to the debug output.
void CheckAllTextureFiles();

// The change queue: up to 40 entries, filled by the change check, emptied by the texture reload.
struct TextureChange {
  UByte isEffect = 0;
  UWord number = 0;
};
namespace texture_changes {
constexpr int kMaxQueued = 40;
int Count();
const TextureChange& At(int i);
// False (the entry dropped) when the queue is full.
bool Append(const TextureChange& change);
void Clear();
}  // namespace texture_changes

// The eight tables cleared and the guard flag reset; the queue emptied (tests).
void ResetImageNameTablesForTests();
