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
constexpr int kFreeTextPhrase = 175;
extern const char* const DebugOutputPhrases[kDebugPhraseCount];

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
void DebugOutputPhraseV(int number, va_list args);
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
// Destroys the cache and clears the counters (tests).
void ResetDebugPhrases();
