#include "landscape/landscape_area_files.h"

#include <cstring>

#include "core/file_man.h"

void OpenLandscapeAreaFiles() {
  const FileNum files[2] = {FIL_AREA_ROWS, FIL_AREA_COLUMNS};
  File_Man.SetupAreaFiles(files);
}

void CloseLandscapeAreaFiles() {
  File_Man.CloseAreaFiles();
}

bool ReadLandscapeTileData(int file, ULong offset, ULong size, UByte* out) {
  // The buffer is valid only until the next area read: copy at once.
  const UByte* data =
      File_Man.loadCDfile(file == 0 ? FIL_AREA_ROWS : FIL_AREA_COLUMNS, size, offset, 0);
  if (data == nullptr) return false;
  std::memcpy(out, data, size);
  return true;
}
