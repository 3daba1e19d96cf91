/*
 * Answers the decision calls with fixed results: no message is queued, no row is run, and each
 * Decision maps to one shared object whose Execute only reports success.
 */
#include "ai/decisions.h"

#include "ai/art_int.h"

namespace ai {

namespace {
class Standin final : public DecisionAI {
 public:
  bool Execute(AirStruc*, AirStruc*, AirStruc*, ArtInt&, RadioCall*) const override {
    return true;
  }
};
const Standin g_standin;
}  // namespace

void RegisterDecisions() {}
const DecisionAI* DecisionAt(SLong) { return nullptr; }
SLong DecisionRegistryCount() { return 0; }
// Returns a reference, so callers can take its address without a null check, unlike DecisionAt.
const DecisionAI& Decide(Decision) { return g_standin; }
bool SendDecisionMessage(RadioCall, const DecisionAI*) { return true; }
SLong ChooseDecisionOption(const DecisionAI*, AirStruc*, AirStruc*) { return 0; }
// False without calling Execute, even for g_standin, whose Execute would return true.
bool InvokeDecision(const DecisionAI*, AirStruc*, AirStruc*, AirStruc*, RadioCall*) { return false; }
const DecisionAI* MenuRoot(RadioMenu, AirStruc*) { return nullptr; }
void ChooseRow(const DecisionAI*, SLong, AirStruc*, AirStruc*) {}
void RunChosenRow(const DecisionAI*, SLong, AirStruc*, AirStruc*) {}
bool RunDecisionPacket(SLong, UWord, AirStruc*) { return false; }

}  // namespace ai
