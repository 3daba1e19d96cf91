#pragma once
// The records a battlefield's events construct (code 68) is read into: set-value statements,
// the two times and a single value. Records are pushed on the front of the list they are read
// into; the list owns them.

#include <array>
#include <memory>

#include "core/types.h"
#include "world/expr.h"

// A set-value statement: the global-variable index (left) and the value (right).
struct SetValEntry {
  ExprHolder value;
  ULong index = 0xFFFFFFFFu;
};

// Capacity of an event record.
constexpr int EVENT_MAX_SETVALS = 80;

class InfoEvent {
 public:
  InfoEvent() = default;
  InfoEvent(const InfoEvent&) = delete;
  InfoEvent& operator=(const InfoEvent&) = delete;
  // Releases the records after this one without recursing down the list.
  ~InfoEvent() {
    std::unique_ptr<InfoEvent> rest = std::move(next);
    while (rest) rest = std::move(rest->next);
  }

  UWord words[10] = {};  // the campaign loader keeps condition numbers here
  SLong count = 0;       // entries used
  SLong finalcount = 0;  // count at the end of the construct
  std::array<SetValEntry, EVENT_MAX_SETVALS> setvals;
  ExprHolder starthours, startmins, startsecs;     // code 69
  ExprHolder secondhours, secondmins, secondsecs;  // code 70
  ExprHolder value;                                // the single-value form
  std::unique_ptr<InfoEvent> next;
};
