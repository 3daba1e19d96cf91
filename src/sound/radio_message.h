#pragma once
// One radio message as a sender makes it: what is said (a phrase code or a script with its
// variant chosen), who speaks, about what and to whom, and how the queue treats it (priority,
// repeat class, delay). The record lives only in memory: the queue copies it by value into its
// rings, so the sender's record may be a temporary.

#include <array>

#include "core/types.h"

class item;
namespace ai {
class DecisionAI;
}

// The kind word's flags (bits 8-14); bits 0-7 are the sender's own kind number.
enum RadioKindFlag : ULong {
  RADIO_DELAYED = 0x100,     // waits 50-65 cs at the head of the queue
  RADIO_REPEATABLE = 0x200,  // never a duplicate
  RADIO_LOW = 0x400,         // priority 1
  RADIO_TEXT_ONLY = 0x800,   // shown, not spoken
  RADIO_TOP = 0x1000,        // priority 4
  RADIO_HIGH = 0x2000,       // priority 3
  RADIO_NOT_FOR_QUEUE = 0x4000,
};

// Scripts from this value on name an entry of the script table; below it, a single phrase.
constexpr ULong kRadioScriptBase = 0x10000;
// A script word's close variant is chosen within this distance of target and callee.
constexpr SLong kRadioCloseRange = 250000;

// The sender's 16-byte detail record (call-sign override, squadron or place, direction, quick
// message, a number), handed unread to the speech.
using RadioExtra = std::array<UByte, 16>;

struct RadioMessage {
  // The caller form: the voice follows the caller.
  RadioMessage(ULong scriptWord, ULong kind, item* caller, item* target, item* callee);
  // The voice form: no caller, the voice is given.
  RadioMessage(ULong scriptWord, ULong kind, SLong voice, item* target, item* callee);
  // The caller form with the sender's detail record.
  RadioMessage(ULong scriptWord, ULong kind, item* caller, item* target, item* callee,
               const RadioExtra& extra);
  // A free ring slot.
  RadioMessage() = default;

  // Chooses the script's variant (far or close) and validates it; returns the message so that
  // callers can chain it.
  RadioMessage& SetScript(ULong scriptWord);
  RadioMessage& SetDecision(const ai::DecisionAI* d) {
    decision = d;
    return *this;
  }
  RadioMessage& SetCaller(item* it) {
    caller = it;
    return *this;
  }
  RadioMessage& SetPriority(SLong p) {
    priority = p;
    return *this;
  }
  // The ground controller (11) speaks with the other side's voice (12) to a side-2 callee.
  RadioMessage& SetVoice(SLong v);

  bool Free() const { return priority == 0; }

  ULong script = 0;
  RadioExtra extra{};
  item* caller = nullptr;
  item* target = nullptr;
  item* callee = nullptr;
  SLong voice = 0;
  ULong kind = 0;
  const ai::DecisionAI* decision = nullptr;
  SLong priority = 0;  // 0 free slot, 1 low, 2 normal, 3 high, 4 top
  SLong repeatClass = 0;
  SLong close = 0;
  SLong textOnly = 0;
  SLong notForQueue = 0;
  UByte delay = 0;  // centiseconds to wait at the head of the queue
  UWord randomWord = 0;

 private:
  void Build(ULong scriptWord, ULong kindWord, item* by, item* about, item* to,
             const RadioExtra* details = nullptr);
  void FlagsFromKind();
};

namespace radio_items {
// The side of a mobile item (the top two bits of its movecode byte); -1 for an item that has
// none (a record below the mobile level).
SLong SideOf(const item* it);
// A dead item: its dead time runs.
bool IsDead(const item* it);
// The squared 3D distance between two items, in world units.
double DistanceSquared(const item& a, const item& b);
}  // namespace radio_items
