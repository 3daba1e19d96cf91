#pragma once
// What the phrase expansion works from and writes to: the message's items, its detail record,
// its random bits and voice, the relation of target to callee (computed on first use), and the
// phrase list the codes go to. A speaking context collects the codes that the speech assembly
// will look up (with the pauses between digits); a text context collects the codes whose texts
// are shown.

#include <array>
#include <vector>

#include "core/types.h"
#include "sound/radio_message.h"

class item;
struct ChannelRecord;

// One spoken piece: where it lies in a cached bank, and a word whose low 31 bits are its length
// in 4-byte words and whose top bit marks that the next piece must not overlap it.
struct SpeechPiece {
  static constexpr ULong kNoOverlap = 0x80000000u;
  const UByte* data = nullptr;
  ULong word = 0;
  ULong Words() const { return word & ~kNoOverlap; }
  bool NoOverlap() const { return (word & kNoOverlap) != 0; }
};

// At most 48 codes and a count; codes past the 48th are dropped.
struct PhraseList {
  static constexpr int kMax = 48;
  std::array<UWord, kMax> codes{};
  int count = 0;

  bool Add(UWord code) {
    if (count >= kMax) return false;
    codes[static_cast<std::size_t>(count++)] = code;
    return true;
  }
  void Clear() { count = 0; }
};

// The sender's 16-byte detail record as the expansions read it (little-endian words).
namespace radio_extra {
constexpr int CALL_SIGN = 0;    // UWord: a type's radio name (group 0x27 code), 0 none
constexpr int SQUADRON = 2;     // UWord: a SquadNum replacing the item's, 0 none
constexpr int PLACE = 4;        // UWord: a place UID
constexpr int DISTANCE = 6;     // UWord: a distance in km from the place
constexpr int DIRECTION = 8;    // UWord: a 16-bit angle from the place
constexpr int NAME_INDEX = 10;  // UWord: a quick message 0..7
constexpr int NUMBER = 12;      // SLong: a count or number
UWord Word(const RadioExtra& extra, int offset);
SLong Long(const RadioExtra& extra, int offset);
void SetWord(RadioExtra& extra, int offset, UWord value);
void SetLong(RadioExtra& extra, int offset, SLong value);
}  // namespace radio_extra

struct SpeechContext {
  item* caller = nullptr;
  item* callee = nullptr;
  item* target = nullptr;
  // The relation of target to callee, -1 until first asked for.
  SLong range = -1;
  UWord bearing = 0;
  UWord pitch = 0;
  SLong targetHeight = 0;
  UWord targetHeading = 0;
  SLong volume = 0;
  SLong voice = 0;
  SLong close = 0;
  RadioExtra extra{};
  // 1: assemble and play speech; 0: text only.
  SLong speak = 0;
  // Heights said as numbers.
  bool numberMode = false;
  bool inNumber = false;
  // The message's random word in both halves; the expansions take bits from the low end.
  ULong randomBits = 0;
  // The text codes go here when set (text only).
  PhraseList* textList = nullptr;
  // The codes to be spoken.
  PhraseList spoken;
  // The last code looked at by the preamble trimming.
  UWord firstCode = 0;
  // The wind at height is being spoken of.
  bool upperWind = false;
  // Playback rate and, for a silent context, the centiseconds its text stays.
  SLong rate = 11025;
  SLong displayTime = 0;
  // The script code expanded before the current one (0 at the start): decides overlaps.
  UWord lastPhrase = 0;
  // The pieces found in the banks, their total length in bytes and the assembled sound.
  static constexpr int kMaxPieces = 48;
  std::array<SpeechPiece, kMaxPieces> pieces{};
  int pieceCount = 0;
  ULong total = 0;
  std::vector<UByte> buffer;
  // The speech channel once playing.
  ChannelRecord* channel = nullptr;

  // The next n random bits.
  ULong TakeBits(int n);
  // Adds a phrase: to the speech when speaking, else to the text list.
  void Add(UWord code);
  // Computes range, bearing, pitch, height and heading once; false without callee or target.
  bool Relation();
};

// A context for a message or a bare script. A text list makes it text only, as does voice 31.
// The context is the caller's own: the radio's utterance in progress is a separate one
// (RadioChatter::MakeCurrent), so validation and text building never touch it.
SpeechContext MakeSpeechContext(item* caller, item* target, item* callee, UWord randomWord,
                                const RadioExtra& extra, SLong voice, PhraseList* textList,
                                SLong volume, SLong close);

// Speaking a ready phrase list without a message (the campaign map's intelligence messages).
namespace radio_speech {
// Speaks the list at once (no items, volume 127); the channel, or null for a text-only
// context or when another utterance is in progress.
ChannelRecord* SpeakPhraseList(const PhraseList& list, SLong voice);
// True once the speech in progress has finished (it is then freed), and when there is none; a
// silent one loses 100 of its display time a call.
bool FinishSpeech();
// The lists handed to SpeakPhraseList, in order (the campaign map's tests read them).
struct SpokenList {
  PhraseList list;
  SLong voice = 0;
};
const std::vector<SpokenList>& Spoken();
void ResetForTests();
}  // namespace radio_speech
