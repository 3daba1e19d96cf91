// The two area files: large data files kept open and read in whole 2048-byte sectors into one
// aligned buffer, outside the block cache. The landscape's tile loader streams its tile files
// through them.

#include <cstring>

#include "core/error_reporter.h"
#include "core/file_man.h"

namespace {
const char kAreaFileSource[] = "FILES\\Winfile";
// Top bit of pendingOffset_, set while a paced request waits for its read. Offsets must therefore
// stay below 0x80000000.
constexpr ULong kArmed = 0x80000000u;
}  // namespace

// With no current file number, the next loadCDfile for a real file has to select its area again.
void FileMan::ResetCurrentArea() {
  currentArea_ = -1;
  currentNum_ = FIL_NULL;
  pendingOffset_ = 0;
  areaPosition_ = -1;
  skipCount_ = 0;
}

void FileMan::SetupAreaFiles(const FileNum numbers[2]) {
  FileLockGuard guard(fileLock_, DebugPhrase::kSleepInSetupAreaFiles);
  for (int i = 0; i < 2; ++i) {
    // A file that is already open under the same number is kept, not reopened.
    if (area_[i].num == numbers[i] && area_[i].file.IsOpen()) continue;
    const std::string path = NameLocked(numbers[i], false, nullptr);
    area_[i].file = platform::os::File::OpenForRead(path);
    area_[i].num = numbers[i];
    area_[i].length = 0x7FFFFFFF;
  }
  ResetCurrentArea();
}

void FileMan::CloseAreaFiles() {
  FileLockGuard guard(fileLock_, DebugPhrase::kSleepInCloseAreaFiles);
  for (auto& a : area_) a = AreaRecord();
  ResetCurrentArea();
}

// Reads whole sectors, so 3000 bytes become 4096, but succeeds once the requested size has
// arrived; the last sector may reach past the end of the file. The data lands in areaBuffer_,
// replacing the previous read.
bool FileMan::ReadArea(SQuad offset, ULong size) {
  const ULong rounded = (size + kAreaSector - 1) / kAreaSector * kAreaSector;
  if (areaBuffer_ == nullptr) return false;  // the manager was never started, or is shut down
  if (currentArea_ < 0 || !area_[currentArea_].file.IsOpen()) {
    _Error.SetErrorLocation(kAreaFileSource, __LINE__)
        .AppendErrorText("Area file %x is not open\n", static_cast<unsigned>(currentNum_));
    return false;
  }
  const int64_t got = area_[currentArea_].file.ReadAt(areaBuffer_, rounded, offset);
  ++readCount_;
  if (got < static_cast<int64_t>(size)) {
    // A short read or a read error leaves nothing the caller could trust.
    _Error.SetErrorLocation(kAreaFileSource, __LINE__)
        .AppendErrorText("Area file %x: read %ld of %u bytes at %ld\n",
                         static_cast<unsigned>(currentNum_), static_cast<long>(got),
                         static_cast<unsigned>(size), static_cast<long>(offset));
    return false;
  }
  // The rest of the last sector, past the end of the file, reads as zeros.
  std::memset(areaBuffer_ + got, 0, rounded - static_cast<ULong>(got));
  return true;
}

// Mode 0 reads at once. Other modes spread a read over several calls, and null then means "ask
// again" as well as failure. The result points into the shared buffer and lasts until the next
// read.
const UByte* FileMan::loadCDfile(FileNum n, ULong size, ULong offset, int mode) {
  FileLockGuard guard(fileLock_, DebugPhrase::kSleepInLoadCdFile);
  const UByte* result = nullptr;
  const ULong rounded = (static_cast<uint64_t>(size) + kAreaSector - 1) / kAreaSector * kAreaSector;
  // The rounded size must fit too, because ReadArea fills the buffer up to the sector's end.
  if (size > kAreaRequestMax || rounded > static_cast<ULong>(kAreaBufferSize) || offset >= kArmed) {
    _Error.SetErrorLocation(kAreaFileSource, __LINE__)
        .FatalError("Area file request too big (%u bytes at %u)", static_cast<unsigned>(size),
                    static_cast<unsigned>(offset));
    return nullptr;
  }
  const SQuad at = static_cast<SQuad>(offset);
  if (n != currentNum_ || (mode != 0 && at < areaPosition_)) {
    if (areaReading_ != 0) {
      int found = -1;
      for (int i = 0; i < 2; ++i) {
        if (area_[i].num == n) found = i;
      }
      if (found < 0) {
        _Error.SetErrorLocation(kAreaFileSource, __LINE__)
            .FatalError("Requested CD file is not in the current area");
        return nullptr;
      }
      currentArea_ = found;
      currentNum_ = n;
      pendingOffset_ = 0;
      areaPosition_ = -1;
      skipCount_ = 0;
      // The selecting call just sets the position. With an initialSkipCount_ of 2, calls two and
      // three are skipped, the fourth arms the request and the fifth reads it.
      if (mode == 1) {
        pendingOffset_ = offset;
        areaPosition_ = at;
        skipCount_ = initialSkipCount_;
        return nullptr;
      }
    } else {
      areaPosition_ = -1;
    }
  }
  if (skipCount_ > 0) {
    --skipCount_;
    return nullptr;
  }
  if (mode == 0) {
    if (ReadArea(at, size)) result = areaBuffer_;
    areaPosition_ = at + size;
    pendingOffset_ = offset + size;
  } else if ((pendingOffset_ & kArmed) == 0) {
    // Arming takes a call of its own and returns null; the read comes with a later call.
    pendingOffset_ = offset | kArmed;
    if (areaPosition_ == -1) areaPosition_ = at;
  } else {
    const SQuad armed = pendingOffset_ & ~kArmed;
    const SQuad distance = at == armed ? armed - areaPosition_ : 0;
    if (distance <= skipDistance_) {
      if (ReadArea(armed, size)) result = areaBuffer_;
      areaPosition_ = armed;
      // Stored without the armed bit, so the next paced call arms afresh.
      pendingOffset_ = static_cast<ULong>(armed);
    } else {
      // Too far for one step: the position moves on by skipDistance_ and one sector is read there
      // and dropped. From 0 to 0x28000 with a distance of 0x10000, two calls step to 0x20000 and
      // the third reads the target.
      areaPosition_ += skipDistance_;
      ReadArea(areaPosition_, kAreaSector);
    }
  }
  return result;
}
