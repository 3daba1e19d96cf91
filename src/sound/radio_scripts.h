#pragma once
// The radio's script and voice tables. A script index names a list of phrase codes
// (radscrpt.bin) and the voices that may say it (radvoice.bin); a message whose voice may not
// say its script takes the table's replacement voice. Both files are read whole on first use
// and kept; every index and list offset is checked against the file, so a damaged table only
// loses scripts.
//
// Script table: 32-bit little-endian entries, entry i - 1 for script i. Bit 31 clear: the entry
// is the script's single phrase code. Bit 31 set: the low 31 bits are the byte offset of a list
// of 16-bit codes ending with 0.
// Voice table: 32-bit entries, entry i - 1 for script i: bits 0-26 the voices that may say the
// script (bit 13 also: always a side voice), bits 27-31 the replacement voice.

#include <array>
#include <vector>

#include "core/file_num.h"
#include "core/types.h"
#include "sound/speech_context.h"

struct RadioMessage;

namespace radio_scripts {

constexpr FileNum kScriptFile = 0x7104;
constexpr FileNum kVoiceFile = 0x7108;
// Scripts from this word on name a table entry; below it a message holds a single phrase.
constexpr ULong kScriptWordBase = 0x10000;
constexpr ULong kListBit = 0x80000000u;
constexpr ULong kSideVoiceBit = 1u << 13;
constexpr SLong kSideVoice = 13;
constexpr SLong kOtherSideVoice = 14;

// Writers: script i + 1 is scripts[i]; a script of one code is stored as that single code, any
// other as a list after the entries.
std::vector<UByte> WriteScriptTable(const std::vector<std::vector<UWord>>& scripts);
std::vector<UByte> WriteVoiceTable(const std::vector<ULong>& entries);
// A voice entry: the voices that may say the script (bits 0-26) and the replacement.
ULong VoiceEntry(ULong mask, SLong replacement);

// The availability mask of a voice (bit v: voice v may replace it); empty outside 0..31.
ULong VoiceMask(SLong voice);
// A voice index outside 0..31 is text only.
SLong BoundVoice(SLong voice);

class RadioScripts {
 public:
  // Takes the two tables (the loader, the tools and tests); either may be empty (missing).
  void SetTables(std::vector<UByte> scripts, std::vector<UByte> voices);
  // Reads the two files through the file manager once; later calls do nothing.
  void LoadOnFirstUse();

  // The voice entry of script index i (1 on); false when the table has none.
  bool VoiceEntryOf(SLong index, ULong& entry);
  // The codes of script index i: a single phrase gives one code and single = true. False for
  // a missing script (an index or offset past the file, a list without its 0). Lists stop at
  // 48 codes.
  bool ScriptCodes(SLong index, PhraseList& out, bool& single);

  // Corrects the message's voice and close flag from the voice table; in 3D a replacement
  // that the voice's mask does not allow silences the message (script 0).
  void ApplyScriptVoices(RadioMessage& message);
  // The voice that will speak the script (a script word, 0x10000 on) for a voice.
  SLong ScriptVoice(ULong script, SLong voice);
  // The script's phrases for a context: a single phrase into phrase (returns false), a list
  // with its addressing preamble trimmed into out (returns true). A missing script gives false
  // and phrase 0.
  bool FindScript(SLong index, SpeechContext& context, UWord& phrase, PhraseList& out);

  // New voice sets and speaker pitches (a 3D instance is made or destroyed).
  void SetUpRandomVoices();

  bool in3D = false;
  std::array<SLong, 3> voiceSets{};
  std::array<SWord, 64> pitchOffsets{};

  void ResetForTests();

 private:
  std::vector<UByte> scripts_;
  std::vector<UByte> voices_;
  bool loaded_ = false;
};

}  // namespace radio_scripts

extern radio_scripts::RadioScripts Radio_Scripts;
