#pragma once
// Numbered debug phrases: a caller passes a phrase number and the phrase's printf arguments.
// While the cache exists, the number and the raw argument bytes are appended to it (no
// formatting, no file access) and expanded into "tlx_out.txt" only when the cache is nearly
// full and at exit. Before the cache exists, or with TLX_OUT_CACHING off, each phrase is
// formatted and appended to "tlx_out.txt" at once.
//
// Record in the cache (little-endian): 16-bit phrase number (0 ends the cache), then per
// conversion of the format: %d, %l.., %p: 4 bytes; %f: 8-byte double; %s: the bytes and a zero.
//
// Argument types: %d int, %ld/%lx long, %p a pointer, %f double, %s const char*. Safe to call
// from any thread.

#include <cstdarg>
#include <cstddef>
#include <string>

#include "core/types.h"

constexpr int kDebugPhraseCount = 176;
extern const char* const DebugOutputPhrases[kDebugPhraseCount];

// The phrases the program logs, by their slot in DebugOutputPhrases.
enum class DebugPhrase : int {
  kEndOfInitInstance = 34,  // "End of InitInstance !"
  kNewLine = 74,            // ends a line of the instance lock's trace
  kEasyOpenRetry = 104,     // "in while (!retval) in easyopennumberedfile": asking for a file
  // The file lock's waits ("SLEEP 20 in ..."), one per operation that takes it.
  kSleepInMakeFileBlock = 105,
  kFileLock = 106,                 // "File lock": a block load took the lock
  kFileOpenedOutOfRamCache = 107,  // a block made without opening a file
  kSleepInFilesInDir = 110,
  kSleepInExistNumberedFile = 111,
  kSleepInFlushCachedFiles = 113,
  kSleepInCloseAreaFiles = 114,
  kSleepInLoadCdFile = 116,
  kSleepInSetupAreaFiles = 117,
  kSleepInNameNumberedFile = 118,
  // "In easyopennumberedfile: ...": a file opened, a shape file whose number is unknown, a
  // shape file with its number.
  kOpenedFile = 121,
  kOpenedUnknownShape = 122,
  kOpenedShape = 123,
  // The move cycle and the instance lock's trace.
  kAccelCountdown = 131,    // "OverLay.accelcountdown = %ld"
  kMoveCycleTiming = 132,   // the moves of one cycle and their time
  kBlockTickSleep = 133,    // the lock was held: waiting for it
  kLockSetNoMapView = 134,  // "!mapview. setit. "
  kOuterBlockTick = 135,    // "outer bt = %ld. "
  kInnerBlockTickSleep = 136,
  kInnerBlockTick = 137,
  kLockNotSetNoMapView = 138,  // "!mapview. !setit. "
  kDoMoveCycle = 139,          // a queued tick run at the release
  kBlockTickTiming = 140,      // the time the lock was waited for
  kFreeText = 175,             // "%s": the caller formats the text itself
};

// Groups of DebugOutput (the DEBUG_STUTTER setting): the bit a caller tests before it logs.
enum class DebugBit : int {
  kFrameTimes = 1,      // the time of each drawn frame
  kFileWaits = 2,       // the file lock's waits, the files opened, radio file loading
  kStartUpSteps = 3,    // "Reduce", "End of InitInstance !" and some free texts
  kUsedSoundFiles = 4,  // the list of used sound files, written at exit
  kKeys = 5,            // key held, key pressed
  kTimings = 6,         // timing, landscape, sound, move-cycle and overlay traces
  kShapeNumbers = 9,    // with kFileWaits: shape numbers in the open log, preload recording
  kTeardown = 11,       // the steps of deleting the 3D master and its instances
  kFrameText = 12,      // the frame text with DeltaTimeText
  kTextureTimes = 13,   // texture loading times, added objects standing together
};

constexpr SLong DebugBitMask(DebugBit bit) {
  return SLong(1) << static_cast<int>(bit);
}
// True when TLX_Values.DebugOutput has the bit.
bool DebugBitSet(DebugBit bit);

// The log is trimmed before a flush when it is longer than this ...
constexpr long kPhraseLogTrimAbove = 2000000;
// ... to its last this many bytes.
constexpr long kPhraseLogKeep = 1500000;
// A string argument is cut to this many bytes in the cache, so a record always fits in the
// room kept free before a flush.
constexpr size_t kPhraseStringMax = 2000;

// The cache size that the debug groups of DEBUG_STUTTER ask for.
size_t PhraseCacheSizeFor(SLong debugOutput);
// Creates the cache sized by TLX_Values.DebugOutput (run at start-up after the settings).
void BuildDebugPhrases();
void DebugOutputPhrase(int number, ...);
void DebugOutputPhrase(DebugPhrase phrase, ...);
void DebugOutputPhraseV(int number, va_list args);
// Phrase 175 (free text) with the text formatted here, up to 1023 characters.
void DebugOutputText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Expands the cache into "tlx_out.txt" (trimming the log first) and empties it.
void FlushPhraseCache();
// Cuts "tlx_out.txt" to its last kPhraseLogKeep bytes when it is longer than
// kPhraseLogTrimAbove. The log is left whole when the cut copy cannot be written.
void TrimPhraseLog(const std::string& path);

// "delta time %4ld" with the milliseconds since the previous call (per thread).
const char* DeltaTimeText();

// For the 3D library's debug parameters and for tests.
bool PhraseCacheExists();
size_t PhraseCacheSize();
size_t PhraseCacheUsed();
namespace debug_phrases {
// Destroys the cache and clears the counters (tests).
void ResetForTests();
}  // namespace debug_phrases
