#pragma once
// The campaign's intelligence messages: what the campaign tells the player (a squadron at
// readiness, a raid detected, a factory hit), each a short radio script expanded into phrases,
// shown on the map's teletype and spoken one at a time. A ring of 256 held with the node tables;
// the day messages of the map use a second ring of the same layout with once-only flags.
//
// No lock: the lists belong to the thread that runs the campaign.

#include <array>
#include <string>
#include <vector>

#include "core/types.h"
#include "sound/radio_message.h"

// One message: 88 bytes in the stored form.
struct IntelMessage {
  static constexpr int kPhrases = 32;
  static constexpr std::size_t kBytes = 88;

  SLong priority = 0;   // header a (3 or 4): the highest is spoken first
  SLong voiceKind = 0;  // header b on posting, then the voice category 0..3
  SLong headerC = 0;
  SLong cue = 0;                          // the map sound cue (1..6, 0 none)
  std::array<UWord, kPhrases> phrases{};  // ended by 0
  UWord textId = 0;                       // string id of the first phrase's text
  UWord stamp = 0;                        // b = 3: the day number, else time of day - 14400
  SLong uid = 0;                          // the second UID given, else the first

  bool operator==(const IntelMessage&) const = default;
};

class IntelMessageList {
 public:
  static constexpr int kCount = 256;
  static constexpr std::size_t kBytes = 22561;
  // The read position of the last spoken message.
  static constexpr int kSpokenReader = 1;

  // Posts a message (script: bits 0-15 the script, 16-23 its variants) about uid1 and uid2
  // with the 16-byte arguments (null: all zero). A message the player's side does not hear is
  // dropped (false); a repeat of the latest is not stored, but its alert still runs. True while
  // speech is busy.
  bool Post(SLong a, SLong b, SLong c, SLong d, SLong alertKind, ULong script, UWord uid1,
            UWord uid2, const RadioExtra* arguments = nullptr);
  // The map's timer, the radio being idle: speaks the most urgent message not yet spoken.
  void SpeakNext();
  void Speak(int index);

  UWord TextIdOf(int index) const;
  std::string TextOf(int index) const;
  // The texts of all the message's phrases joined.
  std::string PhraseText(int index) const;
  // Messages about old now name neu (a finished package's squads).
  void ReplaceUID(SLong old, SLong neu);

  // The stored form (kBytes), and back; Read takes nothing from a damaged image (a position
  // outside the ring) and returns false.
  void Write(std::vector<UByte>& out) const;
  bool Read(const UByte* data, std::size_t size);

  std::array<IntelMessage, kCount> messages{};
  SLong writeIndex = 0;
  std::array<SLong, 4> readPositions{};
  SLong lastKey = 0;
  std::array<SLong, 2> reserved{};
  UByte speechIdle = 1;

 private:
  void AlertReaction(SLong kind, UWord uid1, UWord uid2, int index);
};

class DayMessageList : public IntelMessageList {
 public:
  static constexpr std::size_t kBytes = IntelMessageList::kBytes + 4;

  bool TestOnce(int n) const;
  // Sets flag n; whether it was set before.
  bool MarkOnce(int n);

  void Write(std::vector<UByte>& out) const;
  bool Read(const UByte* data, std::size_t size);

  ULong onceFlags = 0;
};

namespace intel_messages {
// The stored form of one message, and back (phrases kept ended by 0).
void WriteMessage(const IntelMessage& m, UByte* out);
IntelMessage ReadMessage(const UByte* in);
// The arguments of unit news: a unit (SquadNum) and a number (aircraft, losses).
RadioExtra UnitArguments(SLong squadNum, SLong number);
}  // namespace intel_messages
