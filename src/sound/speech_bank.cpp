/*
 * Turns a voice index and a phrase code into a pointer to recorded speech. LoadSpeechSample maps
 * the code's high byte to a group file, loads and parses that bank on first use, and hands the low
 * byte to BankPiece as the phrase number. Loaded banks sit in one table under one mutex, and the
 * pointers handed out lie inside them, so ClearSpeechCache ends their life. PreloadVoice goes past
 * this table and leaves the files with the file manager. WriteBank produces the layout that
 * ParseBank reads.
 */
#include "sound/speech_bank.h"

#include <array>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/error_reporter.h"
#include "core/file_man.h"
#include "sound/phrases.h"
#include "world/net_hooks.h"

namespace speech {

namespace {

// The view points into the block's bytes, so the two are set and cleared together.
struct BankEntry {
  fileblock block;
  BankView view;
  bool filled = false;
  // A bank with a wrong tag: missing until the cache is emptied, reported once.
  bool bad = false;
};

// The session mute is only stored here: LoadSpeechSample tests speechOn alone, and
// MakeSpeechContext is where the mute takes effect.
struct BankCache {
  std::mutex lock;
  // [group file - 1][voice index]
  std::array<std::array<BankEntry, kVoiceIndices>, kGroupFiles> entries;
  bool speechOn = true;
  bool sessionMuted = false;
};

BankCache& Cache() {
  static BankCache cache;
  return cache;
}

// Reads byte by byte, so neither the alignment of the pointer nor the byte order of the machine
// matters.
ULong ReadLong(const UByte* p) {
  return ULong(p[0]) | ULong(p[1]) << 8 | ULong(p[2]) << 16 | ULong(p[3]) << 24;
}

void PutLong(std::vector<UByte>& out, ULong v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<UByte>(v >> (8 * i)));
}

}  // namespace

// The view is emptied first, so a failed parse leaves no stale pointers. For a 100-byte file the
// limit is (100 - 24) / 8 = 9 entries; with 2 entries the tag is at 20, the samples start at 40
// and 60 bytes of them remain.
BankStatus ParseBank(const UByte* data, size_t size, BankView& out) {
  out = BankView{};
  if (data == nullptr || size < kHeaderBytes) return BankStatus::kShort;
  const ULong count = ReadLong(data);
  // 24 + 8n <= size, without overflowing.
  if (count > (size - kHeaderBytes) / 8) return BankStatus::kShort;
  const size_t tagAt = 4 + 8 * size_t{count};
  if (std::memcmp(data + tagAt, "SWAV", 4) != 0) return BankStatus::kBadTag;
  out.table = data + 4;
  out.count = count;
  out.samples = data + tagAt + 20;
  out.sampleBytes = static_cast<ULong>(size - (tagAt + 20));
  return BankStatus::kOk;
}

bool BankPiece(const BankView& bank, ULong phrase, const UByte*& data, ULong& length) {
  data = nullptr;
  length = 0;
  if (phrase < 1 || phrase > bank.count) return false;
  const UByte* entry = bank.table + 8 * size_t{phrase - 1};
  const ULong offset = ReadLong(entry);
  const ULong size = ReadLong(entry + 4);
  // Subtracting instead of adding offset and size keeps a huge value from wrapping past the test.
  // With 60 sample bytes and offset 50, a size of 10 passes and 11 fails.
  if (offset > bank.sampleBytes || size > bank.sampleBytes - offset) return false;
  data = bank.samples + offset;
  length = size;
  return true;
}

// Voice index 2 and group file 5 give 0xAE00 + 0x200 + 5 = 0xB005.
FileNum BankFile(int voiceIndex, int groupFile) {
  return static_cast<FileNum>(kBankBase + 256 * ULong(voiceIndex) + ULong(groupFile));
}

// Offsets count from the start of the sample data, not of the file: pieces of 10 and 6 bytes get
// the entries (0, 10) and (10, 6).
std::vector<UByte> WriteBank(const std::vector<std::vector<UByte>>& pieces) {
  std::vector<UByte> out;
  PutLong(out, static_cast<ULong>(pieces.size()));
  ULong offset = 0;
  for (const auto& p : pieces) {
    PutLong(out, offset);
    PutLong(out, static_cast<ULong>(p.size()));
    offset += static_cast<ULong>(p.size());
  }
  // The tag and the four values after it make up the 20 bytes that ParseBank steps over to reach
  // the samples.
  for (const char c : {'S', 'W', 'A', 'V'}) out.push_back(static_cast<UByte>(c));
  // The header bytes no reader looks at: the format, as a note to whoever opens the file.
  PutLong(out, 1);  // mono
  PutLong(out, kSampleRate);
  PutLong(out, 8);  // bits
  PutLong(out, 0);
  for (const auto& p : pieces) out.insert(out.end(), p.begin(), p.end());
  return out;
}

bool SpeechOn() {
  std::lock_guard<std::mutex> guard(Cache().lock);
  return Cache().speechOn;
}

void SetSpeechOn(bool on) {
  std::lock_guard<std::mutex> guard(Cache().lock);
  Cache().speechOn = on;
}

bool SessionMuted() {
  std::lock_guard<std::mutex> guard(Cache().lock);
  return Cache().sessionMuted;
}

void SetSessionMuted(bool muted) {
  std::lock_guard<std::mutex> guard(Cache().lock);
  Cache().sessionMuted = muted;
}

void CheckSpeechFiles() {
  SetSpeechOn(File_Man.existnumberedfile(static_cast<FileNum>(kFirstBank)));
}

// Code 0x1205 asks for phrase 5 of group 0x12. The lock is held through the file load, so two
// threads cannot fill the same entry. A missing or short file is tried again at the next call,
// while a wrong tag is remembered in the entry.
bool LoadSpeechSample(int voiceIndex, UWord code, const UByte*& data, ULong& length) {
  data = nullptr;
  length = 0;
  BankCache& cache = Cache();
  std::lock_guard<std::mutex> guard(cache.lock);
  if (!cache.speechOn) return false;
  const int groupFile = phrases::PhraseGroup(code >> 8).speechFile & 0xFF;
  if (voiceIndex < 0 || voiceIndex >= kVoiceIndices || groupFile < 1 || groupFile > kGroupFiles) {
    return false;
  }
  BankEntry& entry =
      cache.entries[static_cast<size_t>(groupFile - 1)][static_cast<size_t>(voiceIndex)];
  if (entry.bad) return false;
  if (!entry.filled) {
    const FileNum file = BankFile(voiceIndex, groupFile);
    if (!File_Man.existnumberedfile(file)) return false;
    fileblock block(file);
    if (!block.loaded()) return false;
    BankView view;
    const BankStatus status =
        ParseBank(static_cast<const UByte*>(block.getdata()), block.getsize(), view);
    if (status != BankStatus::kOk) {
      // A damaged bank loses its phrases, not the session.
      if (status == BankStatus::kBadTag) {
        entry.bad = true;
        _Error.SetErrorLocation("HARDWARE\\Rchatter", __LINE__)
            .AppendErrorText("Unknown sample format in speech file %04X\n", unsigned(file));
      }
      return false;
    }
    // The view already points at the block's bytes, so the move has to leave them at the same
    // address.
    entry.block = std::move(block);
    entry.view = view;
    entry.filled = true;
  }
  return BankPiece(entry.view, code & 0xFF, data, length);
}

void ClearSpeechCache() {
  BankCache& cache = Cache();
  std::lock_guard<std::mutex> guard(cache.lock);
  for (auto& row : cache.entries) {
    for (BankEntry& e : row) {
      // Bad entries are reset as well, which gives their files another try.
      if (!e.filled && !e.bad) continue;
      e.block.release();
      e = BankEntry{};
    }
  }
}

int CachedBanks() {
  BankCache& cache = Cache();
  std::lock_guard<std::mutex> guard(cache.lock);
  int n = 0;
  for (const auto& row : cache.entries) {
    for (const BankEntry& e : row) n += e.filled ? 1 : 0;
  }
  return n;
}

// Voices 13 and 14 need one group and ignore the sides. For the others the lists overlap, and add
// skips what is already there: voice 10 with the second side names 0x1A twice but gets it once.
std::vector<int> PreloadGroups(int v, bool firstSide, bool secondSide) {
  if (v == 13 || v == 14) return {0x40};
  std::vector<int> g = {0x00, 0x10, 0x11, 0x12, 0x14, 0x15};
  for (int i = 0x25; i <= 0x2D; ++i) g.push_back(i);
  for (int i : {0x32, 0x35, 0x37, 0x38, 0x3B, 0x3C, 0x3E, 0x3F, 0x41, 0x42, 0x44}) g.push_back(i);
  auto add = [&g](std::initializer_list<int> list) {
    for (int i : list) {
      bool have = false;
      for (int h : g) have = have || h == i;
      if (!have) g.push_back(i);
    }
  };
  if (firstSide) add({0x03, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x39, 0x43});
  if (secondSide) add({0x01, 0x0F, 0x36, 0x3A, 0x3D, 0x1A});
  if (v == 8 || v == 10 || firstSide) add({0x1B, 0x1C});
  if (v == 8 || v == 10) add({0x13, 0x16, 0x17, 0x18, 0x34});
  if (v == 8) add({0x02, 0x08, 0x2E});
  if (v == 10) add({0x19, 0x1D, 0x1E, 0x1F, 0x20, 0x22, 0x23, 0x33, 0x1A});
  return g;
}

void PreloadVoice(int voiceIndex, bool firstSide, bool secondSide) {
  if (!SpeechOn() || GetNetHooks().isPlayback()) return;
  if (voiceIndex < 0 || voiceIndex >= kVoiceIndices) return;
  for (int group : PreloadGroups(voiceIndex, firstSide, secondSide)) {
    const FileNum file = BankFile(voiceIndex, phrases::PhraseGroup(group).speechFile & 0xFF);
    if (!File_Man.existnumberedfile(file)) continue;
    // Loaded and handed back at once: the file manager keeps it cached.
    fileblock block(file);
    block.release();
  }
}

void ResetForTests() {
  ClearSpeechCache();
  SetSpeechOn(true);
  SetSessionMuted(false);
}

}  // namespace speech
