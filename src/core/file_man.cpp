#include "core/file_man.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/debug_phrases.h"
#include "core/error_reporter.h"
#include "core/file_man_hooks.h"
#include "core/tlx_values.h"
#include "platform/os/memory.h"
#include "platform/os/shared_block.h"

FileMan File_Man;

namespace {

const char kFileManSource[] = "FILES\\Fileman";

// The manager whose handler is installed (StartUp to ShutDown).
FileMan* g_handlerOwner = nullptr;
bool g_destroyed = false;

// Set while the manager makes an allocation of its own: that allocation knows its size and
// runs the decision itself, so the handler only reports the failure to it.
thread_local bool t_ownAllocation = false;

// The allocator's hook, which is not told the size: free cached blocks and try again, or give
// up.
void FileManNewHandler() {
  if (!t_ownAllocation && g_handlerOwner != nullptr &&
      g_handlerOwner->HandleAllocationFailure(FileMan::kSizeUnknown)) {
    return;
  }
  throw std::bad_alloc();
}

class OwnAllocation {
 public:
  OwnAllocation() { t_ownAllocation = true; }
  ~OwnAllocation() { t_ownAllocation = false; }
  OwnAllocation(const OwnAllocation&) = delete;
  OwnAllocation& operator=(const OwnAllocation&) = delete;
};

}  // namespace

bool FileManAlive() {
  return !g_destroyed;
}

FileMan::~FileMan() {
  if (this == &File_Man) g_destroyed = true;
  RestoreNewHandler();
  // At exit a thread may have been stopped inside a file operation: never wait for the lock,
  // leave the memory to the process's end instead.
  FileLockGuard guard(fileLock_, std::try_to_lock);
  if (guard.Owns()) FreeResourcesLocked();
}

void FileMan::StartUp() {
  if (g_handlerOwner != this) {
    previousHandler_ = std::set_new_handler(FileManNewHandler);
    g_handlerOwner = this;
  }
  if (areaBuffer_ == nullptr) {
    AllocateOrFree(kAreaBufferSize, [&] {
      areaBuffer_ = static_cast<UByte*>(std::aligned_alloc(kAreaSector, kAreaBufferSize));
      return areaBuffer_ != nullptr;
    });
  }
}

void FileMan::ShutDown() {
  RestoreNewHandler();
  FileLockGuard guard(fileLock_, DebugPhrase::kSleepInFlushCachedFiles);
  FreeResourcesLocked();
}

void FileMan::RestoreNewHandler() {
  if (g_handlerOwner != this) return;
  // A handler installed over ours stays; ours just stops acting.
  if (std::get_new_handler() == FileManNewHandler) std::set_new_handler(previousHandler_);
  previousHandler_ = nullptr;
  g_handlerOwner = nullptr;
}

void FileMan::FreeResourcesLocked() {
  FreeAllLocked();
  std::vector<UByte>().swap(rootsText_);
  for (auto& d : dirs_) d.kept = KeptOpen();
  for (auto& a : area_) a = AreaRecord();
  ResetCurrentArea();
  std::free(areaBuffer_);
  areaBuffer_ = nullptr;
}

void FileMan::ResetForTests() {
  ShutDown();
  FileLockGuard guard(fileLock_, DebugPhrase::kSleepInFlushCachedFiles);
  ResetNaming();
  areaReading_ = 0;
  skipDistance_ = 0;
  initialSkipCount_ = 0;
  lastOpened_.clear();
  for (int g = 0; g < 256; ++g) {
    imageLists_[g].clear();
    imageListLoaded_[g] = false;
  }
  budget_ = kMinBudget;
  memoryK_ = 0;
  memoryQuery_ = nullptr;
  allocationGate_ = nullptr;
  openCount_ = 0;
  readCount_ = 0;
  refuseLoads_ = false;
  CloseDataFileMapping();
}

// ---------------------------------------------------------------------------------------------
// Start-up.

void FileMan::setup() {
  StartUp();
  MemoryQuery query = memoryQuery_ != nullptr ? memoryQuery_ : platform::os::QueryMemoryStatus;
  platform::os::MemoryStatus status = query();
  const SQuad physical = static_cast<SQuad>(status.totalPhysical);
  SQuad budget = physical > 20000000 ? physical / 2 : static_cast<SQuad>(kMinBudget);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const SQuad units = budget >> 16;
    const SQuad have =
        static_cast<SQuad>((status.availablePageFile >> 16) + (status.availablePhysical >> 16));
    if (units <= have) break;
    if (attempt == 0) {
      _Error.SetErrorLocation(kFileManSource, __LINE__)
          .FatalError("Not Enough Virtual memory.\nWanted %iK, Got %iK phys and %iK virtual",
                      static_cast<int>(budget >> 10),
                      static_cast<int>(status.availablePhysical >> 10),
                      static_cast<int>(status.availablePageFile >> 10));
      status = query();
    }
  }
  bytesInUse_ = 0;
  memoryK_ = static_cast<ULong>(status.totalPhysical >> 10);
  budget_ = budget;

  loadroots();
  // The companions are parsed under the lock: the parser files each definition under the
  // number of the roots file named last. A data tree without a companion leaves its
  // directories undefined, which naming reports.
  {
    FileLockGuard guard(fileLock_, DebugPhrase::kSleepInMakeFileBlock);
    for (FileNum companion : {FileNum(0x0F02), FileNum(0x0F04), FileNum(0x0F06), FileNum(0x0F07)}) {
      if (!ExistLocked(companion)) continue;
      fileblock roots;
      roots.makefileblock(companion, RootsParser, kWholeFile, 0, FileLock::kHeld);
      roots.release(FileLock::kHeld);
    }
  }
  areaReading_ = 70;
}

// ---------------------------------------------------------------------------------------------
// Cache lists.

fileblocklink* FileMan::FindReleased(FileNum n, ULong offset, ULong size, FileConverter converter) {
  for (fileblocklink* rec = dirs_[filenum::DirOf(n)].released; rec != nullptr; rec = rec->dirNext) {
    if (rec->filenum > n) break;
    // The size and the converter belong to the key: a larger or differently converted request
    // must not get a block made for another.
    if (rec->filenum == n && rec->key == offset && rec->requested == size &&
        rec->converter == converter) {
      return rec;
    }
  }
  return nullptr;
}

namespace {

// Every record is on two doubly linked lists at once, its directory's and a global one; these
// work on either pair of links.
using Link = fileblocklink* fileblocklink::*;

template <Link Next, Link Prev>
void InsertAfter(fileblocklink*& head, fileblocklink* prev, fileblocklink* rec) {
  fileblocklink* next = prev != nullptr ? prev->*Next : head;
  rec->*Prev = prev;
  rec->*Next = next;
  if (prev != nullptr) {
    prev->*Next = rec;
  } else {
    head = rec;
  }
  if (next != nullptr) next->*Prev = rec;
}

template <Link Next, Link Prev>
void Remove(fileblocklink*& head, fileblocklink* rec) {
  if (rec->*Prev != nullptr) {
    (rec->*Prev)->*Next = rec->*Next;
  } else {
    head = rec->*Next;
  }
  if (rec->*Next != nullptr) (rec->*Next)->*Prev = rec->*Prev;
  rec->*Next = rec->*Prev = nullptr;
}

// The last record of a sorted list that `rec` goes after: the records for which `before` holds.
template <Link Next, class Before>
fileblocklink* LastBefore(fileblocklink* head, Before before) {
  fileblocklink* prev = nullptr;
  for (fileblocklink* at = head; at != nullptr && before(at); at = at->*Next) prev = at;
  return prev;
}

constexpr Link kDirNext = &fileblocklink::dirNext;
constexpr Link kDirPrev = &fileblocklink::dirPrev;
constexpr Link kGlobNext = &fileblocklink::globNext;
constexpr Link kGlobPrev = &fileblocklink::globPrev;

}  // namespace

void FileMan::LinkInUse(fileblocklink* rec) {
  DirEntry& dir = dirs_[filenum::DirOf(static_cast<FileNum>(rec->filenum))];
  rec->released = false;
  InsertAfter<kDirNext, kDirPrev>(dir.inUse, nullptr, rec);
  InsertAfter<kGlobNext, kGlobPrev>(inUse_, nullptr, rec);
}

void FileMan::UnlinkInUse(fileblocklink* rec) {
  DirEntry& dir = dirs_[filenum::DirOf(static_cast<FileNum>(rec->filenum))];
  Remove<kDirNext, kDirPrev>(dir.inUse, rec);
  Remove<kGlobNext, kGlobPrev>(inUse_, rec);
}

void FileMan::LinkReleased(fileblocklink* rec) {
  rec->released = true;
  DirEntry& dir = dirs_[filenum::DirOf(static_cast<FileNum>(rec->filenum))];
  // Directory list: before the first record with a greater file number.
  InsertAfter<kDirNext, kDirPrev>(
      dir.released,
      LastBefore<kDirNext>(dir.released,
                           [&](fileblocklink* at) { return at->filenum <= rec->filenum; }),
      rec);
  // Global list: before the first record more than 500 bytes larger, so that blocks of about
  // the same size keep their release order.
  InsertAfter<kGlobNext, kGlobPrev>(
      releasedBySize_,
      LastBefore<kGlobNext>(releasedBySize_,
                            [&](fileblocklink* at) { return at->size <= rec->size + 500; }),
      rec);
}

void FileMan::UnlinkReleased(fileblocklink* rec) {
  DirEntry& dir = dirs_[filenum::DirOf(static_cast<FileNum>(rec->filenum))];
  Remove<kDirNext, kDirPrev>(dir.released, rec);
  Remove<kGlobNext, kGlobPrev>(releasedBySize_, rec);
  rec->released = false;
}

void FileMan::FreeRecord(fileblocklink* rec) {
  bytesInUse_ -= static_cast<SQuad>(rec->data.size());
  delete rec;
}

void FileMan::FreeReleased(fileblocklink* const& head) {
  // Unlinking moves the head on, whichever of the two released lists it is.
  while (head != nullptr) {
    fileblocklink* rec = head;
    UnlinkReleased(rec);
    FreeRecord(rec);
  }
}

void FileMan::FreeAllLocked() {
  FreeReleased(releasedBySize_);
}

void FileMan::FlushDirLocked(int dir) {
  FreeReleased(dirs_[dir].released);
}

bool FileMan::FreeMemoryLocked(SLong wanted) {
  if (wanted >= 0) {
    for (fileblocklink* rec = releasedBySize_; rec != nullptr; rec = rec->globNext) {
      if (rec->size >= static_cast<ULong>(wanted)) {
        UnlinkReleased(rec);
        FreeRecord(rec);
        return true;
      }
    }
  }
  if (releasedBySize_ == nullptr) {
    if (wanted == -2) return false;
    // Ask the owners of long-held blocks to hand them back into the cache.
    GetFileManHooks().unloadAllShapes();
    if (releasedBySize_ == nullptr) GetFileManHooks().releaseUsedImageMaps();
    if (releasedBySize_ == nullptr) return false;
  }
  FreeAllLocked();
  return true;
}

bool FileMan::freememory(SLong wanted) {
  FileLockGuard guard(fileLock_, DebugPhrase::kSleepInFlushCachedFiles, FileLock::kTakeUnlessHeld);
  return FreeMemoryLocked(wanted);
}

void FileMan::flushcachedfiles() {
  FileLockGuard guard(fileLock_, DebugPhrase::kSleepInFlushCachedFiles);
  FreeAllLocked();
}

void FileMan::flushdirfiles(FileNum n) {
  FileLockGuard guard(fileLock_, DebugPhrase::kSleepInFlushCachedFiles, FileLock::kTakeUnlessHeld);
  FlushDirLocked(filenum::DirOf(n));
}

bool FileMan::iscached(FileNum n, ULong key) {
  FileLockGuard guard(fileLock_, DebugPhrase::kSleepInFlushCachedFiles, FileLock::kTakeUnlessHeld);
  bool found = false;
  for (fileblocklink* rec = dirs_[filenum::DirOf(n)].released; rec != nullptr; rec = rec->dirNext) {
    if (rec->filenum == n && rec->key == key) found = true;
  }
  return found;
}

std::vector<ULong> FileMan::ReleasedSizes() {
  FileLockGuard guard(fileLock_, DebugPhrase::kSleepInFlushCachedFiles, FileLock::kTakeUnlessHeld);
  std::vector<ULong> sizes;
  for (fileblocklink* rec = releasedBySize_; rec != nullptr; rec = rec->globNext) {
    sizes.push_back(rec->size);
  }
  return sizes;
}

int FileMan::BlocksInUse() {
  FileLockGuard guard(fileLock_, DebugPhrase::kSleepInFlushCachedFiles, FileLock::kTakeUnlessHeld);
  int count = 0;
  for (fileblocklink* rec = inUse_; rec != nullptr; rec = rec->globNext) ++count;
  return count;
}

// ---------------------------------------------------------------------------------------------
// The budget.

void FileMan::ChargeBudget(SQuad bytes) {
  const SQuad before = bytesInUse_.fetch_add(bytes);
  const SQuad after = before + bytes;
  if (bytes <= 0 || before > budget_ || after <= budget_) return;
  FileLockGuard guard(fileLock_, DebugPhrase::kSleepInMakeFileBlock, FileLock::kTakeUnlessHeld);
  FreeMemoryLocked(budget_ == static_cast<SQuad>(kMinBudget) ? static_cast<SLong>(kMinBudget)
                                                             : static_cast<SLong>(bytes));
}

void FileMan::AdjustCacheUse(SLong bytes) {
  ChargeBudget(bytes);
}

bool FileMan::HandleAllocationFailure(size_t size) {
  if (previousHandler_ != nullptr && previousHandler_ != FileManNewHandler) {
    previousHandler_();
    return true;
  }
  {
    FileLockGuard guard(fileLock_, DebugPhrase::kSleepInMakeFileBlock, FileLock::kTakeUnlessHeld);
    // Without the size, wanting 0 bytes frees the smallest cached block; the allocator tries
    // again after each, so blocks go one by one until the request succeeds.
    const SLong wanted = static_cast<SLong>(std::min<size_t>(size, 0x7FFFFFFF));
    if (FreeMemoryLocked(wanted)) return true;
  }
  if (size == kSizeUnknown) {
    _Error.SetErrorLocation(kFileManSource, __LINE__)
        .FatalError("Memory request failed for an unknown number of bytes");
  } else {
    _Error.SetErrorLocation(kFileManSource, __LINE__)
        .FatalError("Memory request failed for %zubytes (%2zuM%4zuK%4zuB)", size, size >> 20,
                    (size >> 10) & 1023, size & 1023);
  }
  return false;
}

template <class Attempt>
bool FileMan::AllocateOrFree(size_t size, Attempt attempt) {
  for (;;) {
    bool done = false;
    if (allocationGate_ == nullptr || allocationGate_(size)) {
      OwnAllocation own;
      try {
        done = attempt();
      } catch (const std::bad_alloc&) {
        done = false;
      }
    }
    if (done) return true;
    if (!HandleAllocationFailure(size)) return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Loading and releasing blocks.

bool FileMan::GroundMapActive() const {
  return GetFileManHooks().groundMapOption() != 0;
}

void FileMan::LoadBlock(fileblock& block, FileNum n, FileConverter converter, ULong size,
                        ULong offset, FileLock lock, std::string* ddsName, std::string* pcxName) {
  if (refuseLoads_) return;
  // Released early once the lists are updated: a file is opened under the lock but read outside
  // it (but for the kept-open file, whose position is shared).
  FileLockGuard guard(fileLock_, DebugPhrase::kSleepInMakeFileBlock, lock);
  if (DebugBitSet(DebugBit::kTimings)) DebugOutputPhrase(DebugPhrase::kFileLock);
  const int dirNum = filenum::DirOf(n);
  DirEntry& dir = dirs_[dirNum];

  const bool fresh = (IsGroundMapFile(n) && GroundMapActive()) ||
                     (TLX_Values.AUTO_SHAPE_CHANGE != 0 && n == TLX_Values.AUTO_SHAPE_CHANGE);
  if (!fresh) {
    if (fileblocklink* hit = FindReleased(n, offset, size, converter)) {
      UnlinkReleased(hit);
      LinkInUse(hit);
      block.link_ = hit;
      if (ddsName != nullptr) *ddsName = hit->ddsName;
      if (pcxName != nullptr) *pcxName = hit->pcxName;
      return;
    }
  }
  auto* rec = new fileblocklink;
  rec->filenum = n;
  rec->key = offset;
  rec->requested = size;
  rec->converter = converter;
  LinkInUse(rec);

  // Drops the half-made record: the caller gets an empty block.
  auto fail = [&] {
    FileLockGuard again(fileLock_, DebugPhrase::kSleepInMakeFileBlock, FileLock::kTakeUnlessHeld);
    bytesInUse_ -= static_cast<SQuad>(rec->data.size());
    UnlinkInUse(rec);
    delete rec;
  };
  auto allocate = [&](ULong bytes) -> bool {
    ChargeBudget(bytes);
    if (AllocateOrFree(bytes, [&] {
          rec->data.resize(bytes);
          return true;
        })) {
      return true;
    }
    bytesInUse_ -= bytes;
    _Error.SetErrorLocation(kFileManSource, __LINE__)
        .FatalError("Failed to allocate memory for file load (file %x, size %d)", n,
                    static_cast<int>(bytes));
    return false;
  };

  // Reads bytes [offset, offset + size) of a file of `length` bytes into the record; a short
  // read leaves the block shorter, never with bytes that were not read.
  auto readPart = [&](const platform::os::File& file, SQuad length) -> bool {
    if (static_cast<SQuad>(offset) > length) {
      _Error.SetErrorLocation(kFileManSource, __LINE__).FatalError("Index past end of file");
      return false;
    }
    const ULong count =
        static_cast<ULong>(std::min<SQuad>(size, length - static_cast<SQuad>(offset)));
    if (!allocate(count)) return false;
    const int64_t got = file.ReadAt(rec->data.data(), count, offset);
    ++readCount_;
    if (got < 0) {
      _Error.SetErrorLocation(kFileManSource, __LINE__)
          .FatalError("Failed to read file %x at %u", n, static_cast<unsigned>(offset));
      return false;
    }
    bytesInUse_ -= static_cast<SQuad>(count) - got;
    rec->data.resize(static_cast<size_t>(got));
    return true;
  };

  if (dirNum == filenum::kScratchDir) {
    if (DebugBitSet(DebugBit::kFileWaits)) DebugOutputPhrase(DebugPhrase::kFileOpenedOutOfRamCache);
    guard.Release();
    if (!allocate(size)) return fail();
  } else if (dir.kept.num == n && dir.kept.file.IsOpen()) {
    // Further parts of a file kept open: read under the lock, its handle is shared.
    if (DebugBitSet(DebugBit::kFileWaits)) DebugOutputPhrase(DebugPhrase::kFileOpenedOutOfRamCache);
    if (!readPart(dir.kept.file, dir.kept.length)) return fail();
    dir.kept.position = static_cast<SQuad>(offset + rec->data.size());
    guard.Release();
  } else {
    // The texture names are kept with the block whether or not this caller asks for them, so
    // that a later load that asks gets them from the cache too.
    platform::os::File file = easyopennumberedfile(n, &rec->ddsName, &rec->pcxName);
    if (ddsName != nullptr) *ddsName = rec->ddsName;
    if (pcxName != nullptr) *pcxName = rec->pcxName;
    if (!file.IsOpen()) return fail();
    ++openCount_;
    // Reading another file of the directory ends the run of parts of the kept one.
    if (dir.kept.num != FIL_NULL) dir.kept = KeptOpen();
    guard.Release();
    const SQuad length = std::max<SQuad>(file.Length(), 0);
    if (!readPart(file, length)) return fail();
    if (length > static_cast<SQuad>(size)) {
      // More of this file is likely to follow: keep it as the directory's open file.
      FileLockGuard again(fileLock_, DebugPhrase::kSleepInMakeFileBlock, FileLock::kTakeUnlessHeld);
      dir.kept.file = std::move(file);
      dir.kept.num = n;
      dir.kept.length = length;
      dir.kept.position = static_cast<SQuad>(offset + rec->data.size());
    }
  }

  if (converter != nullptr) {
    const SQuad before = static_cast<SQuad>(rec->data.size());
    converter(rec->data);
    const SQuad delta = static_cast<SQuad>(rec->data.size()) - before;
    if (delta > 0) {
      ChargeBudget(delta);
    } else {
      bytesInUse_ += delta;
    }
  }
  rec->size = static_cast<ULong>(rec->data.size());
  rec->hasData = true;
  block.link_ = rec;
}

void FileMan::ReleaseBlock(fileblock& block, FileLock lock) {
  fileblocklink* rec = block.link_;
  block.link_ = nullptr;
  if (rec == nullptr) return;
  FileLockGuard guard(fileLock_, DebugPhrase::kSleepInMakeFileBlock, lock);
  UnlinkInUse(rec);
  if (!rec->hasData) {
    FreeRecord(rec);
  } else {
    LinkReleased(rec);
  }
}

// ---------------------------------------------------------------------------------------------
// The single-instance block.

namespace {
platform::os::SharedBlock g_dataFileMapping;
}

void CreateDataFileMapping() {
  using Result = platform::os::SharedBlock::Result;
  switch (g_dataFileMapping.Create("KavDataFile", 4)) {
    case Result::kCreated:
    case Result::kAlreadyExists:
      break;
    case Result::kCreateFailed:
      _Error.SetErrorLocation(kFileManSource, __LINE__)
          .FatalError("Could not create the mem mapped file!");
      break;
    case Result::kMapFailed:
      _Error.SetErrorLocation(kFileManSource, __LINE__)
          .FatalError("Could not create the view of the mem mapped file!");
      break;
  }
}

void CloseDataFileMapping() {
  g_dataFileMapping.Close();
}

bool HasDataFileMapping() {
  return g_dataFileMapping.IsOpen();
}
