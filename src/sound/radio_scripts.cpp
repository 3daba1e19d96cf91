/*
 * Turns a script number into phrase codes and decides which voice says them, from two byte tables
 * held in memory. Lookups load both tables on first use, then go through one bounds-checked reader
 * of 32-bit entries, so a missing or short table makes the lookup fail rather than read past its
 * end. FindScript builds on ScriptCodes and trims the list for its context, while
 * ApplyScriptVoices and ScriptVoice both choose from the same voice entry. The two writers build
 * the byte layout these readers expect.
 */
#include "sound/radio_scripts.h"

#include <utility>

#include "core/file_block.h"
#include "core/file_man.h"
#include "core/math_lib.h"
#include "sound/radio_message.h"

radio_scripts::RadioScripts Radio_Scripts;

namespace radio_scripts {

namespace {

// Bit v: voice v may stand in. Voices 9 and 15 to 30 have none; 31 is text only.
constexpr ULong kTextOnlyBit = 1u << 31;
constexpr ULong kPlayerSide1 = 0x33;  // voices 0, 1, 4, 5
constexpr ULong kPlayerSide2 = 0xCC;  // voices 2, 3, 6, 7

constexpr std::array<ULong, 32> kVoiceMasks = [] {
  std::array<ULong, 32> m{};
  for (int v : {0, 1, 4, 5}) m[static_cast<std::size_t>(v)] = kPlayerSide1 | kTextOnlyBit;
  for (int v : {2, 3, 6, 7}) m[static_cast<std::size_t>(v)] = kPlayerSide2 | kTextOnlyBit;
  for (int v : {8, 10, 11, 12, 13, 14}) {
    // These voices have no substitute but themselves or text: voice 8 gets 0x80000100.
    m[static_cast<std::size_t>(v)] = 1u << v | kTextOnlyBit;
  }
  m[31] = kTextOnlyBit;
  return m;
}();

void PutLE32(std::vector<UByte>& out, std::size_t at, ULong v) {
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<UByte>(v >> (8 * i));
}

// Scripts count from 1, so index 1 reads bytes 0 to 3 and index 0 is refused. On false, entry is
// left as it was.
bool Entry32(const std::vector<UByte>& table, SLong index, ULong& entry) {
  if (index < 1) return false;
  const std::size_t at = static_cast<std::size_t>(index - 1) * 4;
  if (at + 4 > table.size() || at / 4 != static_cast<std::size_t>(index - 1)) return false;
  entry = static_cast<ULong>(table[at]) | static_cast<ULong>(table[at + 1]) << 8 |
          static_cast<ULong>(table[at + 2]) << 16 | static_cast<ULong>(table[at + 3]) << 24;
  return true;
}

// A file that is missing or fails to load gives an empty table, in which each lookup then fails.
// The bytes are copied because the block ends with this function.
std::vector<UByte> ReadWhole(FileNum n) {
  if (!File_Man.existnumberedfile(n)) return {};
  fileblock block(n);
  if (!block.loaded()) return {};
  const auto* p = static_cast<const UByte*>(block.getdata());
  return std::vector<UByte>(p, p + block.getsize());
}

bool IsGroupZero(UWord code) {
  return code < 0x100;
}

}  // namespace

std::vector<UByte> WriteScriptTable(const std::vector<std::vector<UWord>>& scripts) {
  std::vector<UByte> out(scripts.size() * 4, 0);
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    const std::vector<UWord>& codes = scripts[i];
    // A lone code 0 goes the list way and reads back as an empty list; stored directly it would
    // read back as a phrase of code 0.
    if (codes.size() == 1 && codes[0] != 0) {
      PutLE32(out, i * 4, codes[0]);
      continue;
    }
    // The entries were reserved first, so the current size is the list's offset from the start of
    // the table. Scripts {5} and {7, 9} give entries 5 and 0x80000008, with the list in bytes 8 to
    // 13.
    PutLE32(out, i * 4, kListBit | static_cast<ULong>(out.size()));
    for (UWord c : codes) {
      // The reader stops at the first 0, so codes after one could not be reached.
      if (c == 0) break;
      out.push_back(static_cast<UByte>(c));
      out.push_back(static_cast<UByte>(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
  }
  return out;
}

std::vector<UByte> WriteVoiceTable(const std::vector<ULong>& entries) {
  std::vector<UByte> out(entries.size() * 4, 0);
  for (std::size_t i = 0; i < entries.size(); ++i) PutLE32(out, i * 4, entries[i]);
  return out;
}

// Bounding the replacement keeps it within the five top bits: mask 0x33 with replacement 4 gives
// 0x20000033, and replacement -1 is stored as 31.
ULong VoiceEntry(ULong mask, SLong replacement) {
  return (mask & 0x07FFFFFFu) | static_cast<ULong>(BoundVoice(replacement)) << 27;
}

ULong VoiceMask(SLong voice) {
  if (voice < 0 || voice > 31) return 0;
  return kVoiceMasks[static_cast<std::size_t>(voice)];
}

SLong BoundVoice(SLong voice) {
  return voice < 0 || voice > 31 ? 31 : voice;
}

void RadioScripts::SetTables(std::vector<UByte> scripts, std::vector<UByte> voices) {
  scripts_ = std::move(scripts);
  voices_ = std::move(voices);
  // Marks even empty tables as loaded, so a later lookup does not replace them with the files.
  loaded_ = true;
}

void RadioScripts::LoadOnFirstUse() {
  if (loaded_) return;
  // Set whether or not the files are found, so a missing table is not looked for again at each
  // lookup.
  loaded_ = true;
  scripts_ = ReadWhole(kScriptFile);
  voices_ = ReadWhole(kVoiceFile);
}

bool RadioScripts::VoiceEntryOf(SLong index, ULong& entry) {
  LoadOnFirstUse();
  return Entry32(voices_, index, entry);
}

bool RadioScripts::ScriptCodes(SLong index, PhraseList& out, bool& single) {
  LoadOnFirstUse();
  out.Clear();
  single = false;
  ULong entry = 0;
  if (!Entry32(scripts_, index, entry)) return false;
  if ((entry & kListBit) == 0) {
    // A single code above 16 bits is no phrase.
    if (entry > 0xFFFF) return false;
    single = true;
    out.Add(static_cast<UWord>(entry));
    return true;
  }
  std::size_t at = entry & ~kListBit;
  for (;;) {
    // A list that reaches the end of the table without its 0 is refused whole; the codes gathered
    // so far are dropped.
    if (at + 2 > scripts_.size()) {
      out.Clear();
      return false;
    }
    const auto code = static_cast<UWord>(scripts_[at] | scripts_[at + 1] << 8);
    if (code == 0) return true;
    // Only the first 48 codes are said.
    if (out.count < PhraseList::kMax) out.Add(code);
    // The walk goes on past 48 codes to find the closing 0, so a long list without one still
    // fails.
    at += 2;
  }
}

void RadioScripts::ApplyScriptVoices(RadioMessage& message) {
  if (message.script < kScriptWordBase) return;
  ULong entry = 0;
  if (!VoiceEntryOf(static_cast<SLong>(message.script - kScriptWordBase), entry)) return;
  // Tested before the voice bits, so the message's own voice does not matter here. A message with
  // no caller gets voice 13.
  if ((entry & kSideVoiceBit) != 0) {
    const bool otherSide = message.caller != nullptr && radio_items::SideOf(message.caller) != 1;
    message.voice = otherSide ? kOtherSideVoice : kSideVoice;
    message.close = 0;
    return;
  }
  // The close flag is added to the voice: voice 2 with close 1 is judged as voice 3. If that voice
  // is allowed, both fields stay as they are; a replacement is already the final number, so close
  // must then be cleared.
  const SLong v = BoundVoice(message.voice + message.close);
  // Text only stays text only (as ScriptVoice answers): bit 31 of the entry belongs to the
  // replacement voice, not to voice 31.
  if (v == 31) {
    message.voice = 31;
    message.close = 0;
    return;
  }
  // Voices 27 to 30 have no bit of their own: the replacement speaks.
  if (v <= 26 && ((entry >> v) & 1u) != 0) return;
  const auto r = static_cast<SLong>(entry >> 27);
  // The mask is that of the voice asked for. Voice 0 replaced by 4 passes, since 0x33 has bit 4;
  // replaced by 2 it loses its script.
  if (in3D && ((VoiceMask(v) >> r) & 1u) == 0) message.script = 0;
  message.close = 0;
  message.voice = r;
}

SLong RadioScripts::ScriptVoice(ULong script, SLong voice) {
  voice = BoundVoice(voice);
  if (voice == 31 || script < kScriptWordBase) return voice;
  ULong entry = 0;
  if (!VoiceEntryOf(static_cast<SLong>(script - kScriptWordBase), entry)) return voice;
  if (voice <= 26 && ((entry >> voice) & 1u) != 0) return voice;
  return static_cast<SLong>(entry >> 27);
}

// False has two meanings, told apart by phrase: nonzero for a single phrase, 0 for a missing
// script. The list in out is empty in both cases.
bool RadioScripts::FindScript(SLong index, SpeechContext& context, UWord& phrase, PhraseList& out) {
  phrase = 0;
  bool single = false;
  PhraseList codes;
  if (!ScriptCodes(index, codes, single)) {
    out.Clear();
    return false;
  }
  if (single) {
    phrase = codes.codes[0];
    out.Clear();
    return false;
  }
  const bool speaks = context.speak != 0;
  int first = 0;
  // Only a spoken message between different parties, or one with a voice above 3, keeps its
  // opening codes.
  if (!(speaks && (context.caller != context.callee || context.voice > 3))) {
    // Unspoken text with a voice above 3 loses less: for 0x4205, 0x4C10, 0x1201 it starts at
    // 0x4C10, where the other trimmed cases start at 0x1201.
    const bool textAside = !speaks && context.voice > 3;
    auto skipped = [textAside](UWord c) {
      if (IsGroupZero(c) || c == 0x4302 || c == 0x4205) return true;
      if (textAside) return c >= 0x4500 && c <= 0x4BFF;
      return (c >= 0x4500 && c <= 0x4DFF) || (c >> 8) == 0x0B;
    };
    while (first < codes.count && skipped(codes.codes[static_cast<std::size_t>(first)])) ++first;
  }
  // Only the leading run is skipped; matching codes further on stay. If nothing remains, firstCode
  // is 0 and the result is still true, with an empty list.
  context.firstCode = first < codes.count ? codes.codes[static_cast<std::size_t>(first)] : 0;
  out.Clear();
  for (int i = first; i < codes.count; ++i) out.Add(codes.codes[static_cast<std::size_t>(i)]);
  return true;
}

void RadioScripts::SetUpRandomVoices() {
  // With 32768 K or less the voice sets are fixed; the pitches are drawn at random either way.
  if (File_Man.memoryK() <= 32768) {
    voiceSets = {0, 1, 0};
  } else {
    voiceSets[0] = rnd(2);
    voiceSets[1] = rnd(3);
    voiceSets[2] = rnd(2);
  }
  for (SWord& p : pitchOffsets) p = static_cast<SWord>(rnd(1000) - 750);
}

void RadioScripts::ResetForTests() {
  scripts_.clear();
  voices_.clear();
  loaded_ = false;
  in3D = false;
  voiceSets = {};
  pitchOffsets = {};
}

}  // namespace radio_scripts
