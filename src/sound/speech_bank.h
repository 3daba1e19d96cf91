#pragma once
// Speech banks: one file per voice and phrase group holding the recorded pieces of 8-bit speech,
// the cache that keeps each bank once loaded, and the lookup of a phrase's piece.
//
// Bank file (little-endian): n (4 bytes), then n entries of offset and length (4 bytes each) into
// the sample data, the tag "SWAV", 16 header bytes not read, then the sample data: unsigned 8-bit
// mono at 11025 Hz, 128 silence. File number 0xAE00 + 256 * voice index + (group + 1).
//
// Lock: the cache's lock is a leaf; the pieces it hands out stay valid until ClearSpeechCache,
// which the radio calls only with no utterance in progress.

#include <cstddef>
#include <vector>

#include "core/file_block.h"
#include "core/file_num.h"
#include "core/types.h"

namespace speech {

constexpr ULong kBankBase = 0xAE00;
constexpr int kVoiceIndices = 16;
constexpr int kGroupFiles = 128;
constexpr ULong kHeaderBytes = 24;  // count, tag and the header bytes after it
constexpr ULong kSampleRate = 11025;
// The first bank of voice 0: without it nothing is spoken.
constexpr ULong kFirstBank = 0xAE01;

// A bank's parts, pointing into its bytes.
struct BankView {
  const UByte* table = nullptr;
  ULong count = 0;
  const UByte* samples = nullptr;
  ULong sampleBytes = 0;
};

enum class BankStatus { kOk, kShort, kBadTag };

// Reads the bank's layout; the count is bounded by the file (24 + 8n <= size).
BankStatus ParseBank(const UByte* data, size_t size, BankView& out);
// Phrase p (1..count): its piece, or false (data null, length 0) outside the count or when the
// piece does not lie inside the sample data.
bool BankPiece(const BankView& bank, ULong phrase, const UByte*& data, ULong& length);
// The bank file of a voice index and group file (group + 1).
FileNum BankFile(int voiceIndex, int groupFile);
// Writes a bank holding the pieces as phrases 1..n.
std::vector<UByte> WriteBank(const std::vector<std::vector<UByte>>& pieces);

// Speech is on when the first bank exists (CheckSpeechFiles); every lookup fails while off.
bool SpeechOn();
void SetSpeechOn(bool on);
void CheckSpeechFiles();
// Speech switched off for this session only (a failed side preload): the saved settings keep
// the player's volume.
bool SessionMuted();
void SetSessionMuted(bool muted);

// The piece of a phrase code for a voice index; false (null, 0) when speech is off, the bank is
// missing or damaged, or the phrase is beyond it.
bool LoadSpeechSample(int voiceIndex, UWord code, const UByte*& data, ULong& length);
// Empties the cache (new voices, program end).
void ClearSpeechCache();
// Banks held by the cache (tests).
int CachedBanks();

// Groups preloaded for a voice index with the first-side and second-side lists.
std::vector<int> PreloadGroups(int voiceIndex, bool firstSide, bool secondSide);
// Has the file manager load and keep a voice's banks; nothing when speech is off or during
// replay playback.
void PreloadVoice(int voiceIndex, bool firstSide, bool secondSide);

void ResetForTests();

}  // namespace speech
