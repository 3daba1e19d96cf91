#pragma once
// The engagement chooser's data: the manoeuvres an aircraft keeps, the spin-out thresholds by
// skill and the tables of outcomes by the pilot's draw (good, bad or neither), by a second
// draw and by whether the aircraft is fast or high.

#include <array>
#include <span>

#include "core/types.h"

namespace ai::chooser {

// How an outcome depends on the aircraft's state.
enum class Pick : UByte {
  Fixed,      // a
  HighFirst,  // high ? a : (fast ? b : c)
  FastFirst,  // fast ? a : (high ? b : c)
};

struct Outcome {
  Pick pick = Pick::Fixed;
  UByte a = 0;
  UByte b = 0;
  UByte c = 0;

  UByte For(bool high, bool fast) const {
    switch (pick) {
      case Pick::Fixed:
        break;
      case Pick::HighFirst:
        return high ? a : (fast ? b : c);
      case Pick::FastFirst:
        return fast ? a : (high ? b : c);
    }
    return a;
  }
};

// One case: a draw of 0..draws-1 picks the outcome.
struct OutcomeRow {
  int draws = 0;
  std::array<Outcome, 5> outcomes{};
};

// A table of the skilled pilots' choice.
struct ChooserTable {
  bool spinTest = false;  // the spin test comes first
  OutcomeRow good;
  OutcomeRow bad;
  OutcomeRow neither;
};

// The spin threshold: each row whose skill range holds s overrides the rows before it.
struct SpinThresholdRow {
  SLong lowest;   // s >= lowest
  SLong highest;  // s <= highest
  UWord threshold;
};

// The manoeuvres the chooser leaves unchanged.
std::span<const UByte> KeptManoeuvres();
std::span<const SpinThresholdRow> SpinThresholds();
// Against a fighter, the least skilled pilot (skill 0).
const OutcomeRow& NoviceAgainstFighter();
// Against a bomber.
const OutcomeRow& AgainstBomber();
// The less skilled pilots (below 90, or the novice AI outside a campaign).
const ChooserTable& LowSkill();
// The skilled pilots by plane type: turning fighters, dive-and-climb fighters, the others.
const ChooserTable& Turning();
const ChooserTable& DiveClimb();
const ChooserTable& Other();

// Above this speed (mph) an aircraft counts as fast: against a bomber, in the skilled tables.
constexpr float kFastAgainstBomberMph = 210.0f;
constexpr float kFastMph = 230.0f;
// Above this height (cm, 5000 ft) an aircraft counts as high.
constexpr SLong kHighCm = 152400;

}  // namespace ai::chooser
