#pragma once
// The air fight's events as the AI decides them, told to one observer: an aircraft sights an
// enemy (the visibility sweep's sighting), engages a target with a manoeuvre (SetEngage) and
// breaks off, left without the target it had (SetUnfriendly with none). The headless battle
// runner prints them; a test may record them. Without an observer nothing is done.

#include "core/types.h"

namespace ai::combat_events {

enum class Kind : UByte { Sighting, Engagement, BreakOff };

struct Event {
  Kind kind = Kind::Sighting;
  UWord who = 0;   // the eye, the attacker, the aircraft that breaks off
  UWord whom = 0;  // the aircraft seen, the target, the target it had
  // For an engagement the manoeuvre the attacker flies (a MANOEUVRE value), else 0.
  SLong manoeuvre = 0;

  bool operator==(const Event&) const = default;
};

using Observer = void (*)(const Event& event);

// Null: no observer.
void SetObserver(Observer observer);
// Tells the observer of an event.
void Note(Kind kind, UWord who, UWord whom, SLong manoeuvre = 0);
// No observer.
void ResetForTests();

}  // namespace ai::combat_events
