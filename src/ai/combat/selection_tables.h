#pragma once
// The choice tables of the manoeuvre selection: each returns the manoeuvre its rows give for
// the draws it makes (one shared-generator draw per pick, in table order), or MANOEUVRE_SELECT
// where a table has no row.

#include "ai/combat/selection_support.h"

namespace ai::selection {

// A novice outside campaigns, by the aspect class.
MANOEUVRE NoviceChoice(AirStruc& ac, const item& target, SLong aspect, float d2);
// Novice and poor pilots (and every pilot under the Novice_AI setting, whose skill it caps at
// 45 for good). MANOEUVRE_SELECT for aspect class 2.
MANOEUVRE NoviceAiChoice(AirStruc& ac, const item& target, SLong aspect, float d2, Draw draw);
// Aircraft of aerobatic class 1.
MANOEUVRE MediumChoice(AirStruc& ac, const item& target, SLong aspect, Draw draw);

// The defender's tables: dive-and-climb fighters and turning fighters.
MANOEUVRE DiveClimbDefence(const AirStruc& ac, Draw draw);
MANOEUVRE TurningDefence(const AirStruc& ac, Draw draw);

}  // namespace ai::selection
