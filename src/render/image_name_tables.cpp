#include "render/image_name_tables.h"

// not built yet: filling, scanning and checking.

void ImageNameTable::Clear() {}
void ImageNameTable::Fill(int) {}
void ImageNameTable::ScanFiles() {}
void ImageNameTable::CheckChangedFiles() {}
void ImageNameTable::CheckFiles() const {}
void ImageNameTable::SetEntry(int, std::optional<std::string>, UWord) {}
void ImageNameTable::SetFolder(const std::string&, UWord) {}
UWord ImageNameTable::MakeSizeCode(int, int, bool) {
  return 0;
}
void BuildImageNameTables() {}
ImageNameTable* GetImageNameTable(int) {
  return nullptr;
}
void GetImageDimensions(FileNum, int& width, int& height, UWord& sizeCode) {
  width = height = 0;
  sizeCode = 0;
}
void CheckChangedTextureFiles() {}
void CheckAllTextureFiles() {}
namespace texture_changes {
int Count() {
  return 0;
}
const TextureChange& At(int) {
  static TextureChange none;
  return none;
}
bool Append(const TextureChange&) {
  return false;
}
void Clear() {}
}  // namespace texture_changes
void ResetImageNameTablesForTests() {}
