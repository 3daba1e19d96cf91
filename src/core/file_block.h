#pragma once
// A file block: a data file, or part of one, loaded into memory by file number. The block's
// user owns it (usually on the stack or inside an object); destroying or releasing it hands the
// bytes back to the file manager, which keeps them cached until memory is needed.
//
//   fileblock types(FIL_MODEL_IDX);            // whole file, lock taken
//   if (types.getdata() == nullptr) ...        // missing or refused: nothing loaded
//   Parse(static_cast<const char*>(types.getdata()), types.getsize());
//
// A block is move-only. It may also wrap bytes the manager does not own (a fixed text): such a
// block has no cache record and releasing it does nothing.

#include <string>
#include <vector>

#include "core/file_lock.h"
#include "core/file_num.h"
#include "core/types.h"

struct fileblocklink;

// Called after a load with the loaded bytes; it may change them in place or replace them by a
// vector of another size. The block then holds what the converter left.
using FileConverter = void (*)(std::vector<UByte>& data);

class fileblock {
 public:
  fileblock() = default;
  // Loads bytes [offset, offset + size) of file n (size kWholeFile: to the end), taking the
  // file lock.
  explicit fileblock(FileNum n, FileConverter converter = nullptr, ULong size = kWholeFile,
                     ULong offset = 0);
  // Loads the whole file and reports the base names (path without extension) under which the
  // file was opened as a .dds or .pcx texture; each is left empty otherwise.
  fileblock(FileNum n, std::string* ddsName, std::string* pcxName);
  // Wraps bytes that stay owned by the caller; they must outlive the block and are not written.
  fileblock(const void* data, ULong size);
  fileblock(fileblock&& other) noexcept;
  fileblock& operator=(fileblock&& other) noexcept;
  fileblock(const fileblock&) = delete;
  fileblock& operator=(const fileblock&) = delete;
  ~fileblock();

  // The full form; `lock` says whether the caller already holds the file lock. Any block held
  // before is released first.
  void makefileblock(FileNum n, FileConverter converter, ULong size, ULong offset, FileLock lock,
                     std::string* ddsName = nullptr, std::string* pcxName = nullptr);
  // Hands the bytes back to the cache now; the block becomes empty. A block may be released
  // from inside a file operation (a table handing its blocks back while the manager frees
  // memory), hence the default.
  void release(FileLock lock = FileLock::kTakeUnlessHeld);

  // The bytes, or null when nothing was loaded. A zero-length file gives a non-null pointer and
  // size 0.
  void* getdata();
  const void* getdata() const;
  ULong getsize() const;
  // The file number the block was loaded from (FIL_NULL when empty or wrapped).
  FileNum filenum() const;
  bool loaded() const { return getdata() != nullptr; }

 private:
  friend class FileMan;

  fileblocklink* link_ = nullptr;
  const void* external_ = nullptr;
  ULong external_size_ = 0;
};
