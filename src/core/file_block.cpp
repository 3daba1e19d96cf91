/*
 * Moves a cache record between a block and the file manager: a load has File_Man attach the record
 * through link_, and destroying, reassigning or reloading the block hands it back. Wrapped bytes
 * sit behind external_ instead and bypass the manager. The accessors look at external_ first, then
 * at the record.
 */
#include "core/file_block.h"

#include "core/file_man.h"

namespace {
// A zero-length file still gives a non-null pointer, so callers can tell it from "not loaded".
UByte g_emptyData[1] = {0};
}  // namespace

fileblock::fileblock(FileNum n, FileConverter converter, ULong size, ULong offset) {
  makefileblock(n, converter, size, offset, FileLock::kTake);
}

fileblock::fileblock(FileNum n, std::string* ddsName, std::string* pcxName) {
  makefileblock(n, nullptr, kWholeFile, 0, FileLock::kTake, ddsName, pcxName);
}

fileblock::fileblock(const void* data, ULong size) : external_(data), external_size_(size) {}

fileblock::fileblock(fileblock&& other) noexcept
    : link_(other.link_), external_(other.external_), external_size_(other.external_size_) {
  // The emptied source has nothing left to release, so its destructor cannot hand the same record
  // back twice.
  other.link_ = nullptr;
  other.external_ = nullptr;
  other.external_size_ = 0;
}

fileblock& fileblock::operator=(fileblock&& other) noexcept {
  if (this != &other) {
    // Without this the record held so far would stay on the manager's in-use lists with no block
    // to release it.
    release();
    link_ = other.link_;
    external_ = other.external_;
    external_size_ = other.external_size_;
    other.link_ = nullptr;
    other.external_ = nullptr;
    other.external_size_ = 0;
  }
  return *this;
}

fileblock::~fileblock() {
  release();
}

void fileblock::makefileblock(FileNum n, FileConverter converter, ULong size, ULong offset,
                              FileLock lock, std::string* ddsName, std::string* pcxName) {
  // LoadBlock sets link_ only when it succeeds, so releasing first leaves the block empty after a
  // failed or refused load.
  release(lock == FileLock::kHeld ? FileLock::kHeld : FileLock::kTakeUnlessHeld);
  File_Man.LoadBlock(*this, n, converter, size, offset, lock, ddsName, pcxName);
}

void fileblock::release(FileLock lock) {
  external_ = nullptr;
  external_size_ = 0;
  // A block that outlives File_Man at exit drops its pointer, because the manager's lists and lock
  // are gone.
  if (link_ != nullptr && !FileManAlive()) link_ = nullptr;
  if (link_ != nullptr) File_Man.ReleaseBlock(*this, lock);
}

void* fileblock::getdata() {
  return const_cast<void*>(static_cast<const fileblock*>(this)->getdata());
}

const void* fileblock::getdata() const {
  if (external_ != nullptr) return external_;
  if (link_ == nullptr || !link_->hasData) return nullptr;
  return link_->data.empty() ? g_emptyData : link_->data.data();
}

ULong fileblock::getsize() const {
  if (external_ != nullptr) return external_size_;
  return link_ != nullptr && link_->hasData ? link_->size : 0;
}

FileNum fileblock::filenum() const {
  return link_ != nullptr ? static_cast<FileNum>(link_->filenum) : FIL_NULL;
}
