#pragma once
// The file manager: names data files by number (ROOTS.DIR, DIR.DIR), loads them into file
// blocks, keeps released blocks cached within a memory budget, opens textures with their
// substitution rules and streams the two area files. One global instance, File_Man.
//
// Every public operation takes the file lock (core/file_lock.h, which gives the lock order) for
// its whole run; the lock is not re-entrant, so code that runs inside a file operation
// (converters) uses the *Locked forms or passes FileLock::kHeld.

#include <atomic>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/debug_phrases.h"
#include "core/file_block.h"
#include "core/file_lock.h"
#include "core/file_num.h"
#include "core/types.h"
#include "platform/os/file.h"
#include "platform/os/memory.h"

// One loaded block (cached or in use).
struct fileblocklink {
  ULong filenum = FIL_NULL;
  ULong key = 0;        // offset in the file at which the block starts
  ULong requested = 0;  // the size asked for; part of the cache key with the offset
  FileConverter converter = nullptr;
  ULong size = 0;  // size after conversion
  std::vector<UByte> data;
  bool hasData = false;
  bool released = false;
  std::string ddsName;  // texture base names reported again on a cache hit
  std::string pcxName;
  fileblocklink* dirNext = nullptr;
  fileblocklink* dirPrev = nullptr;
  fileblocklink* globNext = nullptr;
  fileblocklink* globPrev = nullptr;
};

// The converters the manager runs on its own files: ROOTS.DIR and its companions (storing the
// directory definitions, or only rewriting the text into names) and DIR.DIR (text to slots).
void RootsParser(std::vector<UByte>& data);
void RootsNameConverter(std::vector<UByte>& data);
void DirListConverter(std::vector<UByte>& data);

class FileMan {
 public:
  static constexpr int kPathArea = 240;
  static constexpr int kNameSlot = 16;
  static constexpr int kFakeNameMax = 79;
  static constexpr ULong kRootsReadMax = 2048;
  static constexpr ULong kDirReadMax = 4096;
  static constexpr ULong kMinBudget = 5000000;
  static constexpr int kAreaSector = 2048;
  static constexpr ULong kAreaRequestMax = 65176;
  static constexpr int kAreaBufferSize = 65536;
  static constexpr ULong kNameSourceUndefined = 0xFFFF;
  static constexpr ULong kNameSourceRootPool = 0xFF00;
  static constexpr ULong kNameOffsetDot = 0xFFFFFFFF;  // the name "."
  // The path named when a file's path cannot be built: it opens nothing.
  static constexpr char kNoOpenPath[] = "//";

  // Construction does no work: no handler is installed and nothing is allocated until StartUp.
  FileMan() = default;
  // Restores the allocation-failure handler and, unless a thread was stopped holding the file
  // lock, frees what ShutDown frees.
  ~FileMan();
  FileMan(const FileMan&) = delete;
  FileMan& operator=(const FileMan&) = delete;

  // Installs the allocation-failure handler (keeping the one installed before) and allocates
  // the area files' read buffer; run by setup, a second call does nothing.
  void StartUp();
  // The manager's start-up: StartUp, memory budget, roots, companion roots files, area reading
  // on.
  void setup();
  // The program's exit: restores the handler installed before StartUp, frees every cached
  // block, ROOTS.DIR's text and the read buffer, and closes the kept-open and area files.
  // Blocks still in use stay with their users.
  void ShutDown();
  // Back to the state after construction (tests): ShutDown, then every directory undefined and
  // every figure and counter at its start, and the shared block closed.
  void ResetForTests();

  // --- Naming (ROOTS.DIR, DIR.DIR) ---
  // The full path of file n, valid until the next naming call; "//" (which opens nothing) when
  // the path cannot be built.
  const char* namenumberedfile(FileNum n);
  // The same, copied into buffer under the lock.
  const char* namenumberedfile(FileNum n, std::string& buffer);
  bool existnumberedfile(FileNum n);
  // Slots of the converted DIR.DIR of directory n >> 8 (index 0 included).
  int filesindir(FileNum n);
  // Makes slot 0x32 of directory n >> 8 name `name`; returns that file number.
  FileNum fakefile(FileNum n, const char* name);
  void loadroots();

  // --- Blocks and the cache ---
  bool freememory(SLong wanted);
  void flushcachedfiles();
  void flushdirfiles(FileNum n);
  bool iscached(FileNum n, ULong key);
  ULong memoryK() const { return memoryK_; }
  // Charges (or with a negative count refunds) the cache's use counter, freeing cached blocks
  // when the budget is crossed.
  void AdjustCacheUse(SLong bytes);

  // --- Opening ---
  // Opens file n with the texture substitution rules and recovery (dummy texture or the
  // missing-file question). Called with the file lock held. An unopened file means none.
  platform::os::File easyopennumberedfile(FileNum n, std::string* ddsName, std::string* pcxName);
  // Full path of image number `image` in the named image folders, or an "error: ..." text.
  std::string dirname(int image);

  // --- Area files ---
  void SetupAreaFiles(const FileNum numbers[2]);
  void CloseAreaFiles();
  // The read buffer holding the requested bytes, or null when this call reads nothing.
  const UByte* loadCDfile(FileNum n, ULong size, ULong offset, int mode);

  // --- State read by tests and tools ---
  // Where setup reads the machine's memory figures (null: the system).
  using MemoryQuery = platform::os::MemoryStatus (*)();
  void SetMemoryQuery(MemoryQuery query) { memoryQuery_ = query; }
  SQuad BytesInUse() const { return bytesInUse_.load(); }
  SQuad Budget() const { return budget_; }
  void SetBudget(SQuad budget) { budget_ = budget; }
  // Sizes of the released blocks in the global list's order (smallest-first policy).
  std::vector<ULong> ReleasedSizes();
  int BlocksInUse();
  // Files opened and reads done since construction or ResetForTests.
  int OpenCount() const { return openCount_.load(); }
  int ReadCount() const { return readCount_.load(); }
  bool LoadRefused() const { return refuseLoads_.load(); }
  void SetLoadRefused(bool on) { refuseLoads_ = on; }
  // The path of the file most recently attempted (title of the missing-file question).
  std::string LastOpenedName();
  // The allocation-failure decision for a failed request of `size` bytes (kSizeUnknown from
  // the allocator's handler, which is not told the size): the handler installed before the
  // manager's, else freeing cached blocks (freememory with the size), else the fatal error.
  // True asks for another try. The manager's own allocations (blocks, the area buffer) run it
  // with their size until they succeed or it gives up.
  static constexpr size_t kSizeUnknown = 0;
  bool HandleAllocationFailure(size_t size);
  // A fake memory in front of the manager's own allocations (tests): an attempt the gate
  // refuses fails as on a full memory. Null: none.
  using AllocationGate = bool (*)(size_t bytes);
  void SetAllocationGate(AllocationGate gate) { allocationGate_ = gate; }

  // For code that already holds the lock.
  const char* NameNumberedFileLocked(FileNum n);
  // The work of fileblock's loading and releasing; `lock` says whether the caller holds the
  // file lock.
  void LoadBlock(fileblock& block, FileNum n, FileConverter converter, ULong size, ULong offset,
                 FileLock lock, std::string* ddsName, std::string* pcxName);
  void ReleaseBlock(fileblock& block, FileLock lock);

 private:
  struct KeptOpen {
    FileNum num = FIL_NULL;
    platform::os::File file;
    SQuad length = 0;
    SQuad position = 0;
  };
  struct DirEntry {
    ULong nameSource = kNameSourceUndefined;
    ULong nameOffset = 0;
    UByte parent = 0xFF;
    fileblocklink* released = nullptr;  // sorted by file number
    fileblocklink* inUse = nullptr;
    KeptOpen kept;
  };
  struct AreaRecord {
    FileNum num = FIL_NULL;
    platform::os::File file;
    SQuad length = 0;
  };

  friend void RootsParser(std::vector<UByte>& data);
  friend void RootsNameConverter(std::vector<UByte>& data);
  friend void DirListConverter(std::vector<UByte>& data);

  void RestoreNewHandler();
  void FreeResourcesLocked();

  // Naming.
  void ResetNaming();
  // Builds dir's path so that it ends at `end` in the path area; returns its start or -1.
  int DirPath(int dir, int end, bool quiet, int depth = 0);
  void DirListOf(fileblock& list, int dir, bool quiet);
  const char* NameLocked(FileNum n, bool quiet, bool* missing);
  void ParseRoots(std::vector<UByte>& text, bool store);
  bool ExistLocked(FileNum n);
  const char* GaugeName(int index);
  // Copies the name of directory `dir`, at `offset` of roots file `source`, into out; false
  // (reported unless quiet) when there is none.
  bool RootsName(int dir, ULong source, ULong offset, std::string& out, bool quiet);

  // Cache.
  fileblocklink* FindReleased(FileNum n, ULong offset, ULong size, FileConverter converter);
  void UnlinkReleased(fileblocklink* rec);
  void LinkReleased(fileblocklink* rec);
  void LinkInUse(fileblocklink* rec);
  void UnlinkInUse(fileblocklink* rec);
  void FreeRecord(fileblocklink* rec);
  // Frees every record of a released list, given by its head.
  void FreeReleased(fileblocklink* const& head);
  bool FreeMemoryLocked(SLong wanted);
  // Runs attempt() until it succeeds, running the allocation-failure decision for `size`
  // between attempts; false when the decision gives up (it has reported the failure).
  template <class Attempt>
  bool AllocateOrFree(size_t size, Attempt attempt);
  // Reached from inside and outside file operations: takes the lock unless this thread holds
  // it.
  void ChargeBudget(SQuad bytes);
  void FlushDirLocked(int dir);
  void FreeAllLocked();

  // Opening.
  platform::os::File OpenNumberedFileOnce(FileNum n, std::string* ddsName, std::string* pcxName);
  void RecordForPreload(const std::string& name, bool isShape, FileNum n);
  bool GroundMapActive() const;

  // Area files.
  void ResetCurrentArea();
  bool ReadArea(SQuad offset, ULong size);

  // Directory table and naming state.
  DirEntry dirs_[256];
  std::string rootPool_[4];       // root 0 is "." once the roots are loaded
  std::vector<UByte> rootsText_;  // ROOTS.DIR's names, kept for the base directories
  char path_[kPathArea + kNameSlot] = {};
  int pathStart_ = kPathArea;
  int pathEnd_ = kPathArea;
  int pathDir_ = 0xFF;
  char fakePath_[kPathArea + 80] = {};
  int fakeDir_ = 0xFF;
  char fakeName_[kFakeNameMax + 1] = {};
  ULong lastNamed_ = FIL_NULL;
  FileNum rootsFile_ = FIL_NULL;  // the roots file whose text rootsText_ holds
  bool readingName_[256] = {};    // directories whose name is being read from a roots file
  bool listLoading_ = false;
  bool quietOpen_ = false;  // existence probes: one open attempt, no recovery
  std::string nameResult_;

  // Cache.
  fileblocklink* releasedBySize_ = nullptr;
  fileblocklink* inUse_ = nullptr;
  std::atomic<SQuad> bytesInUse_{0};
  SQuad budget_ = kMinBudget;
  ULong memoryK_ = 0;
  // Guards the directory table, the path area, the cache lists, the kept-open files and the area
  // files.
  FileLockFlag fileLock_;
  std::atomic<bool> refuseLoads_{false};
  std::atomic<int> openCount_{0};
  std::atomic<int> readCount_{0};
  std::new_handler previousHandler_ = nullptr;
  MemoryQuery memoryQuery_ = nullptr;
  AllocationGate allocationGate_ = nullptr;

  // Opening.
  std::string lastOpened_;
  std::vector<std::string> imageLists_[256];
  bool imageListLoaded_[256] = {};

  // Area files.
  AreaRecord area_[2];
  int areaReading_ = 0;
  int currentArea_ = -1;
  FileNum currentNum_ = FIL_NULL;
  ULong pendingOffset_ = 0;
  SQuad areaPosition_ = -1;
  int skipCount_ = 0;
  SLong skipDistance_ = 0;
  int initialSkipCount_ = 0;
  UByte* areaBuffer_ = nullptr;
};

extern FileMan File_Man;
// False once the global manager has been destroyed at exit (late block releases then leak).
bool FileManAlive();

// The named 4-byte shared block that tells a second instance that one is running.
void CreateDataFileMapping();
void CloseDataFileMapping();
// True while this process holds the block.
bool HasDataFileMapping();
