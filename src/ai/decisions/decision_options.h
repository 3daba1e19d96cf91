#pragma once
// The option tables of the decisions (decision_options.cpp): the menu lines the player is
// offered, each with the decision it runs and the reply spoken.

#include "ai/decisions/decisions.h"

namespace ai {

// The decision objects in protocol order (entry 0 null): the cells the option rows name.
extern const DecisionAI* const kDecisionCells[kDecisionCount + 1];

// The option table of the decision with that registry number; null for one without options.
const DecisionOption* OptionRows(SLong index);

}  // namespace ai
