// The fight's lines of the headless battle's account: the forms that the account's readers
// parse, with UIDs in hexadecimal.

#include "combat_lines.h"

#include <gtest/gtest.h>

#include "world/manoeuvre.h"

namespace {

using ai::combat_events::Event;
using ai::combat_events::Kind;

TEST(CombatLinesTest, EachEventHasItsForm) {
  struct Case {
    Event event;
    const char* line;
  };
  const Case cases[] = {
      {{Kind::Sighting, 0x1301, 0x1402, 0}, "tick 12 combat sighting 0x1301 sees 0x1402"},
      {{Kind::Engagement, 0x1402, 0x1301, MANOEUVRE_LAGPURSUIT},
       "tick 12 combat engagement 0x1402 attacks 0x1301 manoeuvre MANOEUVRE_LAGPURSUIT"},
      // The manoeuvre byte's top bit is no part of the manoeuvre.
      {{Kind::Engagement, 0x0a02, 0x0301, 0x80 | MANOEUVRE_SELECT},
       "tick 12 combat engagement 0x0a02 attacks 0x0301 manoeuvre MANOEUVRE_SELECT"},
      {{Kind::BreakOff, 0x1402, 0x1301, 0}, "tick 12 combat break-off 0x1402 from 0x1301"},
  };
  for (const Case& c : cases) EXPECT_EQ(simtool::CombatLine(12, c.event), c.line);
}

TEST(CombatLinesTest, AKillNamesWhoDownedTheAircraftOrAQuestionMark) {
  EXPECT_EQ(simtool::KillLine(5952, 0x1301, 0x1304), "tick 5952 combat kill 0x1304 downs 0x1301");
  // The loss is booked to the aircraft itself when nobody is known to have hit it.
  EXPECT_EQ(simtool::KillLine(300, 0x1320, 0x1320), "tick 300 combat kill ? downs 0x1320");
  EXPECT_EQ(simtool::KillLine(300, 0x1320, 0), "tick 300 combat kill ? downs 0x1320");
}

}  // namespace
