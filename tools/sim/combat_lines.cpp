/*
 * Formats one fight event or one booked loss as a single line of text, without a line end and
 * without keeping any state between calls.
 */
#include "combat_lines.h"

#include <cstdio>

#include "world/manoeuvre.h"

namespace simtool {

std::string CombatLine(long tick, const ai::combat_events::Event& event) {
  using ai::combat_events::Kind;
  // Widened to unsigned, the type %x reads from variable arguments; UID 0x301 prints as 0x0301.
  const unsigned who = event.who;
  const unsigned whom = event.whom;
  char line[160];
  switch (event.kind) {
    case Kind::Sighting:
      std::snprintf(line, sizeof line, "tick %ld combat sighting 0x%04x sees 0x%04x", tick, who,
                    whom);
      break;
    case Kind::Engagement:
      // Only the low seven bits choose the name, so a manoeuvre byte of 0x85 is looked up as 5.
      std::snprintf(line, sizeof line,
                    "tick %ld combat engagement 0x%04x attacks 0x%04x manoeuvre %s", tick, who,
                    whom, ManoeuvreName(static_cast<int>(event.manoeuvre & 0x7f)));
      break;
    case Kind::BreakOff:
      std::snprintf(line, sizeof line, "tick %ld combat break-off 0x%04x from 0x%04x", tick, who,
                    whom);
      break;
    // A kind without wording of its own still leaves a line, with its number.
    default:
      std::snprintf(line, sizeof line, "tick %ld combat event %d 0x%04x 0x%04x", tick,
                    static_cast<int>(event.kind), who, whom);
      break;
  }
  return line;
}

std::string KillLine(long tick, UWord downed, UWord by) {
  char line[96];
  if (by == 0 || by == downed) {
    std::snprintf(line, sizeof line, "tick %ld combat kill ? downs 0x%04x", tick,
                  static_cast<unsigned>(downed));
  } else {
    std::snprintf(line, sizeof line, "tick %ld combat kill 0x%04x downs 0x%04x", tick,
                  static_cast<unsigned>(by), static_cast<unsigned>(downed));
  }
  return line;
}

}  // namespace simtool
