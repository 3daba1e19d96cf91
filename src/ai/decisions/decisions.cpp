/*
 * Builds one static object for each decision, tying a registry number to the function that carries
 * it out, and gives access to the objects by number. A class template supplies the shared
 * behaviour: options are looked up in the option tables, execution is passed to the body. The
 * objects are listed in kDecisionCells, which the option rows point into and which Decide reads
 * directly. RegisterDecisions copies that list into the registry on first use, checking each
 * object's own number against its place; DecisionAt and DecisionRegistryCount trigger it
 * themselves, so callers need no set-up call.
 */
#include "ai/decisions/decisions.h"

#include <array>

#include "ai/decisions/decision_bodies.h"
#include "ai/decisions/decision_options.h"
#include "core/error_reporter.h"

namespace ai {

namespace detail {

// A decision of registry number D whose Execute is the body B; its options come from the option
// tables. Its number is given at construction, so that an object reached through an option row
// is numbered even before the registry is filled.
template <Decision D, DecisionBody B>
class DecisionOf : public DecisionAI {
 public:
  // The number is set in the body because index belongs to the base class and cannot appear in
  // this constructor's initialiser list. Being constexpr, the constructor lets the objects below
  // be constinit.
  constexpr DecisionOf() { index = static_cast<SLong>(D); }
  // Looks the table up by the template argument, not by index, and does so at each call. For
  // SetUpTopCover it asks for OptionRows(2), which has no case and so gives null.
  const DecisionOption* GetOptions() const override { return OptionRows(static_cast<SLong>(D)); }
  // The ArtInt argument is left unnamed and goes no further: a body receives the decision object
  // in its place. The three aircraft and the message are passed on unchecked, and as any of them
  // may be null, each body must test what it uses.
  bool Execute(AirStruc* callee, AirStruc* target, AirStruc* caller, ArtInt&,
               RadioCall* message) const override {
    // Passing *this lets a body work with the decision it was called for, including its options
    // and number. The body's result is returned unchanged.
    return B(callee, target, caller, *this, message);
  }
};

}  // namespace detail

// The 80 decisions, in protocol order.
class AirStrucPtr_DecideTopCover final
    : public detail::DecisionOf<Decision::DecideTopCover, &bodies::DecideTopCover> {};
// The classes add nothing to the template: each fixes one number and one body. The two template
// arguments must name the same decision; the compiler would accept a mismatched pair, and the
// number check in RegisterDecisions looks only at the first.
class AirStrucPtr_SetUpTopCover final
    : public detail::DecisionOf<Decision::SetUpTopCover, &bodies::SetUpTopCover> {};
class AirStrucPtr_SetUpEngageFormation final
    : public detail::DecisionOf<Decision::SetUpEngageFormation, &bodies::SetUpEngageFormation> {};
// Number 4, with a table of three shown rows. A choice from it travels as 4 + 128 x row, so row
// number 2 is sent as 260.
class AirStrucPtr_SplitForce final
    : public detail::DecisionOf<Decision::SplitForce, &bodies::SplitForce> {};
class AirStrucPtr_SetUpMeBombersYouFighters final
    : public detail::DecisionOf<Decision::SetUpMeBombersYouFighters,
                                &bodies::SetUpMeBombersYouFighters> {};
class AirStrucPtr_SetUpMeFightersYouBombers final
    : public detail::DecisionOf<Decision::SetUpMeFightersYouBombers,
                                &bodies::SetUpMeFightersYouBombers> {};
class AirStrucPtr_SetUpEngageTrg final
    : public detail::DecisionOf<Decision::SetUpEngageTrg, &bodies::SetUpEngageTrg> {};
class AirStrucPtr_AttackingManoeuvre final
    : public detail::DecisionOf<Decision::AttackingManoeuvre, &bodies::AttackingManoeuvre> {};
class AirStrucPtr_SetupDiveAndZoom final
    : public detail::DecisionOf<Decision::SetupDiveAndZoom, &bodies::SetupDiveAndZoom> {};
class AirStrucPtr_SetupHeadOnAttack final
    : public detail::DecisionOf<Decision::SetupHeadOnAttack, &bodies::SetupHeadOnAttack> {};
class AirStrucPtr_SetupLineAbreast final
    : public detail::DecisionOf<Decision::SetupLineAbreast, &bodies::SetupLineAbreast> {};
class AirStrucPtr_SetupLineAstern final
    : public detail::DecisionOf<Decision::SetupLineAstern, &bodies::SetupLineAstern> {};
class AirStrucPtr_SetupVic final
    : public detail::DecisionOf<Decision::SetupVic, &bodies::SetupVic> {};
// Named by rows of three tables: AttackingManoeuvre, DefensiveManoeuvre2 and
// DefensiveManoeuvre110. All three reach the same object, so the object handed to the body does
// not tell which menu led there.
class AirStrucPtr_SetupSelectTarget final
    : public detail::DecisionOf<Decision::SetupSelectTarget, &bodies::SetupSelectTarget> {};
class AirStrucPtr_DefensiveManoeuvre1 final
    : public detail::DecisionOf<Decision::DefensiveManoeuvre1, &bodies::DefensiveManoeuvre1> {};
class AirStrucPtr_SetupSandwich final
    : public detail::DecisionOf<Decision::SetupSandwich, &bodies::SetupSandwich> {};
class AirStrucPtr_SetupTurnTowards final
    : public detail::DecisionOf<Decision::SetupTurnTowards, &bodies::SetupTurnTowards> {};
class AirStrucPtr_SetupSplit final
    : public detail::DecisionOf<Decision::SetupSplit, &bodies::SetupSplit> {};
class AirStrucPtr_DefensiveManoeuvre2 final
    : public detail::DecisionOf<Decision::DefensiveManoeuvre2, &bodies::DefensiveManoeuvre2> {};
// This and the three splits after it, numbers 20 to 23, serve both DefensiveManoeuvre2 and
// DefensiveManoeuvre110. A change to one of their bodies affects both menus.
class AirStrucPtr_SetUpDefensiveSplit final
    : public detail::DecisionOf<Decision::SetUpDefensiveSplit, &bodies::SetUpDefensiveSplit> {};
class AirStrucPtr_SetUpDefensiveSplitLeftHi final
    : public detail::DecisionOf<Decision::SetUpDefensiveSplitLeftHi,
                                &bodies::SetUpDefensiveSplitLeftHi> {};
class AirStrucPtr_SetUpDefensiveSplitRightHi final
    : public detail::DecisionOf<Decision::SetUpDefensiveSplitRightHi,
                                &bodies::SetUpDefensiveSplitRightHi> {};
class AirStrucPtr_SetUpDefensiveSplitBothHi final
    : public detail::DecisionOf<Decision::SetUpDefensiveSplitBothHi,
                                &bodies::SetUpDefensiveSplitBothHi> {};
// Stands in the closing row of DefensiveManoeuvre2 and DefensiveManoeuvre110, so it is their
// default and has no menu line. ChooseDecisionOption gives text 0 for it, as it does when no row
// matches.
class AirStrucPtr_DoNothing final
    : public detail::DecisionOf<Decision::DoNothing, &bodies::DoNothing> {};
// Number 25, between DoNothing and SetUpLufberry, although its table resembles that of number 19.
// The numbers follow the protocol, so related decisions cannot be moved together.
class AirStrucPtr_DefensiveManoeuvre110 final
    : public detail::DecisionOf<Decision::DefensiveManoeuvre110, &bodies::DefensiveManoeuvre110> {};
class AirStrucPtr_SetUpLufberry final
    : public detail::DecisionOf<Decision::SetUpLufberry, &bodies::SetUpLufberry> {};
// GetOptions gives a non-null table here, but its first row already closes it. Code that tests
// only for null would take this for a menu with lines; ShownRows gives 0.
class AirStrucPtr_Rendezvous final
    : public detail::DecisionOf<Decision::Rendezvous, &bodies::Rendezvous> {};
// The ItemPtr_ prefix makes no difference to behaviour: these classes come from the same template
// as the AirStrucPtr_ ones and continue the same numbering, here at 28.
class ItemPtr_GroupInfoMsg final
    : public detail::DecisionOf<Decision::GroupInfoMsg, &bodies::GroupInfoMsg> {};
class ItemPtr_CallIn final : public detail::DecisionOf<Decision::CallIn, &bodies::CallIn> {};
class ItemPtr_CallPosition final
    : public detail::DecisionOf<Decision::CallPosition, &bodies::CallPosition> {};
class ItemPtr_CallFuel final : public detail::DecisionOf<Decision::CallFuel, &bodies::CallFuel> {};
class ItemPtr_CallStatus final
    : public detail::DecisionOf<Decision::CallStatus, &bodies::CallStatus> {};
class ItemPtr_TightLeftTurn final
    : public detail::DecisionOf<Decision::TightLeftTurn, &bodies::TightLeftTurn> {};
class ItemPtr_TightRightTurn final
    : public detail::DecisionOf<Decision::TightRightTurn, &bodies::TightRightTurn> {};
class ItemPtr_GroupInfoMsgFolRaf final
    : public detail::DecisionOf<Decision::GroupInfoMsgFolRaf, &bodies::GroupInfoMsgFolRaf> {};
class ItemPtr_GroupInfoMsgFolLuf final
    : public detail::DecisionOf<Decision::GroupInfoMsgFolLuf, &bodies::GroupInfoMsgFolLuf> {};
// One object serves the RAF and Luftwaffe follower tables. The difference between the two sides
// lies in the script of the row, not in the decision.
class ItemPtr_LowFuel final : public detail::DecisionOf<Decision::LowFuel, &bodies::LowFuel> {};
class ItemPtr_WhereAreYou final
    : public detail::DecisionOf<Decision::WhereAreYou, &bodies::WhereAreYou> {};
class ItemPtr_PreCombatMsg final
    : public detail::DecisionOf<Decision::PreCombatMsg, &bodies::PreCombatMsg> {};
class ItemPtr_PreCombatMsgLuf final
    : public detail::DecisionOf<Decision::PreCombatMsgLuf, &bodies::PreCombatMsgLuf> {};
class ItemPtr_TestGuns final : public detail::DecisionOf<Decision::TestGuns, &bodies::TestGuns> {};
// The pre-combat rows name TestGuns, and no option row names this one. It still holds number 42,
// and removing it would shift every later decision down by one.
class ItemPtr_RealTestGuns final
    : public detail::DecisionOf<Decision::RealTestGuns, &bodies::RealTestGuns> {};
class ItemPtr_PatrolRaf final : public detail::DecisionOf<Decision::PatrolRaf, &bodies::PatrolRaf> {
};
class ItemPtr_PatrolLuf final : public detail::DecisionOf<Decision::PatrolLuf, &bodies::PatrolLuf> {
};
class ItemPtr_EAVectorRaf final
    : public detail::DecisionOf<Decision::EAVectorRaf, &bodies::EAVectorRaf> {};
// Separate from EAVectorRaf although both rows show phrase 0x2FB8 and reply with the same script;
// the side is settled by which table the menu uses.
class ItemPtr_EAVectorLuf final
    : public detail::DecisionOf<Decision::EAVectorLuf, &bodies::EAVectorLuf> {};
class ItemPtr_AmAirborneRaf final
    : public detail::DecisionOf<Decision::AmAirborneRaf, &bodies::AmAirborneRaf> {};
class ItemPtr_AmAirborneLuf final
    : public detail::DecisionOf<Decision::AmAirborneLuf, &bodies::AmAirborneLuf> {};
class ItemPtr_AutoVectoringOn final
    : public detail::DecisionOf<Decision::AutoVectoringOn, &bodies::AutoVectoringOn> {};
class ItemPtr_AutoVectoringOff final
    : public detail::DecisionOf<Decision::AutoVectoringOff, &bodies::AutoVectoringOff> {};
class ItemPtr_CombatMsg final : public detail::DecisionOf<Decision::CombatMsg, &bodies::CombatMsg> {
};
class ItemPtr_CombatMsgFolRaf final
    : public detail::DecisionOf<Decision::CombatMsgFolRaf, &bodies::CombatMsgFolRaf> {};
class ItemPtr_CombatMsgFolLuf final
    : public detail::DecisionOf<Decision::CombatMsgFolLuf, &bodies::CombatMsgFolLuf> {};
class ItemPtr_Bandit final : public detail::DecisionOf<Decision::Bandit, &bodies::Bandit> {};
// The follower tables run this for phrase 0x2FBA, where CombatMsg runs Bandit. Swapping the two
// would compile and look the same in the menu, but run the other body.
class ItemPtr_CallBandit final
    : public detail::DecisionOf<Decision::CallBandit, &bodies::CallBandit> {};
class ItemPtr_SightingRequest final
    : public detail::DecisionOf<Decision::SightingRequest, &bodies::SightingRequest> {};
class ItemPtr_CallBreak final : public detail::DecisionOf<Decision::CallBreak, &bodies::CallBreak> {
};
// Offered only by the RAF follower's combat table, yet numbered on every machine: the registry
// does not vary with the side the player flies for.
class ItemPtr_FlakSighted final
    : public detail::DecisionOf<Decision::FlakSighted, &bodies::FlakSighted> {};
class ItemPtr_Covering final : public detail::DecisionOf<Decision::Covering, &bodies::Covering> {};
class ItemPtr_SixClr final : public detail::DecisionOf<Decision::SixClr, &bodies::SixClr> {};
class ItemPtr_NotClr final : public detail::DecisionOf<Decision::NotClr, &bodies::NotClr> {};
// Named by all three combat tables, so its body must serve a leader's choice as well as a
// follower's.
class ItemPtr_AttackMyTarget final
    : public detail::DecisionOf<Decision::AttackMyTarget, &bodies::AttackMyTarget> {};
class ItemPtr_PostCombatMsg final
    : public detail::DecisionOf<Decision::PostCombatMsg, &bodies::PostCombatMsg> {};
class ItemPtr_Regroup final : public detail::DecisionOf<Decision::Regroup, &bodies::Regroup> {};
class ItemPtr_SendEveryoneHome final
    : public detail::DecisionOf<Decision::SendEveryoneHome, &bodies::SendEveryoneHome> {};
class ItemPtr_TowerMsg final : public detail::DecisionOf<Decision::TowerMsg, &bodies::TowerMsg> {};
class ItemPtr_MayDay final : public detail::DecisionOf<Decision::MayDay, &bodies::MayDay> {};
class ItemPtr_CallHomeTower final
    : public detail::DecisionOf<Decision::CallHomeTower, &bodies::CallHomeTower> {};
class ItemPtr_CallNearestTower final
    : public detail::DecisionOf<Decision::CallNearestTower, &bodies::CallNearestTower> {};
class ItemPtr_WindUpdateLow final
    : public detail::DecisionOf<Decision::WindUpdateLow, &bodies::WindUpdateLow> {};
class ItemPtr_WindUpdateHigh final
    : public detail::DecisionOf<Decision::WindUpdateHigh, &bodies::WindUpdateHigh> {};
class ItemPtr_HomeLandClear final
    : public detail::DecisionOf<Decision::HomeLandClear, &bodies::HomeLandClear> {};
class ItemPtr_NearLandClear final
    : public detail::DecisionOf<Decision::NearLandClear, &bodies::NearLandClear> {};
class ItemPtr_Strike final : public detail::DecisionOf<Decision::Strike, &bodies::Strike> {};
class ItemPtr_BeginRun final : public detail::DecisionOf<Decision::BeginRun, &bodies::BeginRun> {};
class ItemPtr_Straffe final : public detail::DecisionOf<Decision::Straffe, &bodies::Straffe> {};
class ItemPtr_LeaveArea final : public detail::DecisionOf<Decision::LeaveArea, &bodies::LeaveArea> {
};
// No option row names this decision, so no menu choice leads to it; it is reached by its number,
// through Decide or DecisionAt.
class ItemPtr_SetupQuitContinue final
    : public detail::DecisionOf<Decision::SetupQuitContinue, &bodies::SetupQuitContinue> {};
// Its table is a single closing row that names SecretStartTrucks, so it has a default decision but
// no line to show.
class ItemPtr_SecretMessages final
    : public detail::DecisionOf<Decision::SecretMessages, &bodies::SecretMessages> {};
// Holds the last number, 80, which must equal kDecisionCount. A new decision goes after it, with
// an enum entry, a class, an object, a cell and a higher kDecisionCount. The number must stay
// below kDecisionRegistrySize, so 99 is the highest that fits.
class ItemPtr_SecretStartTrucks final
    : public detail::DecisionOf<Decision::SecretStartTrucks, &bodies::SecretStartTrucks> {};
namespace {

// constinit makes the compiler refuse an object that would need code run at start-up. The objects
// are therefore complete, number included, before any dynamic initialiser runs, whichever source
// file that is in. The order of these definitions carries no meaning; the order of kDecisionCells
// does.
constinit AirStrucPtr_DecideTopCover theDecideTopCover;
constinit AirStrucPtr_SetUpTopCover theSetUpTopCover;
constinit AirStrucPtr_SetUpEngageFormation theSetUpEngageFormation;
constinit AirStrucPtr_SplitForce theSplitForce;
constinit AirStrucPtr_SetUpMeBombersYouFighters theSetUpMeBombersYouFighters;
constinit AirStrucPtr_SetUpMeFightersYouBombers theSetUpMeFightersYouBombers;
constinit AirStrucPtr_SetUpEngageTrg theSetUpEngageTrg;
constinit AirStrucPtr_AttackingManoeuvre theAttackingManoeuvre;
constinit AirStrucPtr_SetupDiveAndZoom theSetupDiveAndZoom;
constinit AirStrucPtr_SetupHeadOnAttack theSetupHeadOnAttack;
constinit AirStrucPtr_SetupLineAbreast theSetupLineAbreast;
constinit AirStrucPtr_SetupLineAstern theSetupLineAstern;
constinit AirStrucPtr_SetupVic theSetupVic;
constinit AirStrucPtr_SetupSelectTarget theSetupSelectTarget;
constinit AirStrucPtr_DefensiveManoeuvre1 theDefensiveManoeuvre1;
constinit AirStrucPtr_SetupSandwich theSetupSandwich;
constinit AirStrucPtr_SetupTurnTowards theSetupTurnTowards;
constinit AirStrucPtr_SetupSplit theSetupSplit;
constinit AirStrucPtr_DefensiveManoeuvre2 theDefensiveManoeuvre2;
constinit AirStrucPtr_SetUpDefensiveSplit theSetUpDefensiveSplit;
constinit AirStrucPtr_SetUpDefensiveSplitLeftHi theSetUpDefensiveSplitLeftHi;
constinit AirStrucPtr_SetUpDefensiveSplitRightHi theSetUpDefensiveSplitRightHi;
constinit AirStrucPtr_SetUpDefensiveSplitBothHi theSetUpDefensiveSplitBothHi;
constinit AirStrucPtr_DoNothing theDoNothing;
constinit AirStrucPtr_DefensiveManoeuvre110 theDefensiveManoeuvre110;
constinit AirStrucPtr_SetUpLufberry theSetUpLufberry;
constinit AirStrucPtr_Rendezvous theRendezvous;
constinit ItemPtr_GroupInfoMsg theGroupInfoMsg;
constinit ItemPtr_CallIn theCallIn;
constinit ItemPtr_CallPosition theCallPosition;
constinit ItemPtr_CallFuel theCallFuel;
constinit ItemPtr_CallStatus theCallStatus;
constinit ItemPtr_TightLeftTurn theTightLeftTurn;
constinit ItemPtr_TightRightTurn theTightRightTurn;
constinit ItemPtr_GroupInfoMsgFolRaf theGroupInfoMsgFolRaf;
constinit ItemPtr_GroupInfoMsgFolLuf theGroupInfoMsgFolLuf;
constinit ItemPtr_LowFuel theLowFuel;
constinit ItemPtr_WhereAreYou theWhereAreYou;
constinit ItemPtr_PreCombatMsg thePreCombatMsg;
constinit ItemPtr_PreCombatMsgLuf thePreCombatMsgLuf;
constinit ItemPtr_TestGuns theTestGuns;
constinit ItemPtr_RealTestGuns theRealTestGuns;
constinit ItemPtr_PatrolRaf thePatrolRaf;
constinit ItemPtr_PatrolLuf thePatrolLuf;
constinit ItemPtr_EAVectorRaf theEAVectorRaf;
constinit ItemPtr_EAVectorLuf theEAVectorLuf;
constinit ItemPtr_AmAirborneRaf theAmAirborneRaf;
constinit ItemPtr_AmAirborneLuf theAmAirborneLuf;
constinit ItemPtr_AutoVectoringOn theAutoVectoringOn;
constinit ItemPtr_AutoVectoringOff theAutoVectoringOff;
constinit ItemPtr_CombatMsg theCombatMsg;
constinit ItemPtr_CombatMsgFolRaf theCombatMsgFolRaf;
constinit ItemPtr_CombatMsgFolLuf theCombatMsgFolLuf;
constinit ItemPtr_Bandit theBandit;
constinit ItemPtr_CallBandit theCallBandit;
constinit ItemPtr_SightingRequest theSightingRequest;
constinit ItemPtr_CallBreak theCallBreak;
constinit ItemPtr_FlakSighted theFlakSighted;
constinit ItemPtr_Covering theCovering;
constinit ItemPtr_SixClr theSixClr;
constinit ItemPtr_NotClr theNotClr;
constinit ItemPtr_AttackMyTarget theAttackMyTarget;
constinit ItemPtr_PostCombatMsg thePostCombatMsg;
constinit ItemPtr_Regroup theRegroup;
constinit ItemPtr_SendEveryoneHome theSendEveryoneHome;
constinit ItemPtr_TowerMsg theTowerMsg;
constinit ItemPtr_MayDay theMayDay;
constinit ItemPtr_CallHomeTower theCallHomeTower;
constinit ItemPtr_CallNearestTower theCallNearestTower;
constinit ItemPtr_WindUpdateLow theWindUpdateLow;
constinit ItemPtr_WindUpdateHigh theWindUpdateHigh;
constinit ItemPtr_HomeLandClear theHomeLandClear;
constinit ItemPtr_NearLandClear theNearLandClear;
constinit ItemPtr_Strike theStrike;
constinit ItemPtr_BeginRun theBeginRun;
constinit ItemPtr_Straffe theStraffe;
constinit ItemPtr_LeaveArea theLeaveArea;
constinit ItemPtr_SetupQuitContinue theSetupQuitContinue;
constinit ItemPtr_SecretMessages theSecretMessages;
constinit ItemPtr_SecretStartTrucks theSecretStartTrucks;

// The registry: entry 0 never used, 1..count the decisions, the rest null.
std::array<const DecisionAI*, kDecisionRegistrySize> g_registry{};
// Number of entries filled so far and also the index of the last one. Zero doubles as the mark
// that registration has not yet run.
SLong g_count = 0;

}  // namespace

// The cells the option rows name, in protocol order; constant, so the tables hold before
// start-up.
constinit const DecisionAI* const kDecisionCells[kDecisionCount + 1] = {
    nullptr,
    &theDecideTopCover,
    &theSetUpTopCover,
    &theSetUpEngageFormation,
    &theSplitForce,
    &theSetUpMeBombersYouFighters,
    &theSetUpMeFightersYouBombers,
    &theSetUpEngageTrg,
    &theAttackingManoeuvre,
    &theSetupDiveAndZoom,
    &theSetupHeadOnAttack,
    &theSetupLineAbreast,
    &theSetupLineAstern,
    &theSetupVic,
    &theSetupSelectTarget,
    &theDefensiveManoeuvre1,
    &theSetupSandwich,
    &theSetupTurnTowards,
    &theSetupSplit,
    &theDefensiveManoeuvre2,
    &theSetUpDefensiveSplit,
    &theSetUpDefensiveSplitLeftHi,
    &theSetUpDefensiveSplitRightHi,
    &theSetUpDefensiveSplitBothHi,
    &theDoNothing,
    &theDefensiveManoeuvre110,
    &theSetUpLufberry,
    &theRendezvous,
    &theGroupInfoMsg,
    &theCallIn,
    &theCallPosition,
    &theCallFuel,
    &theCallStatus,
    &theTightLeftTurn,
    &theTightRightTurn,
    &theGroupInfoMsgFolRaf,
    &theGroupInfoMsgFolLuf,
    &theLowFuel,
    &theWhereAreYou,
    &thePreCombatMsg,
    &thePreCombatMsgLuf,
    &theTestGuns,
    &theRealTestGuns,
    &thePatrolRaf,
    &thePatrolLuf,
    &theEAVectorRaf,
    &theEAVectorLuf,
    &theAmAirborneRaf,
    &theAmAirborneLuf,
    &theAutoVectoringOn,
    &theAutoVectoringOff,
    &theCombatMsg,
    &theCombatMsgFolRaf,
    &theCombatMsgFolLuf,
    &theBandit,
    &theCallBandit,
    &theSightingRequest,
    &theCallBreak,
    &theFlakSighted,
    &theCovering,
    &theSixClr,
    &theNotClr,
    &theAttackMyTarget,
    &thePostCombatMsg,
    &theRegroup,
    &theSendEveryoneHome,
    &theTowerMsg,
    &theMayDay,
    &theCallHomeTower,
    &theCallNearestTower,
    &theWindUpdateLow,
    &theWindUpdateHigh,
    &theHomeLandClear,
    &theNearLandClear,
    &theStrike,
    &theBeginRun,
    &theStraffe,
    &theLeaveArea,
    &theSetupQuitContinue,
    &theSecretMessages,
    &theSecretStartTrucks};

// Copies the cells into the registry and compares each object's built-in number with the place it
// lands in. The enum and the cell list are written by hand in two places, and this is where a
// difference between them shows up.
void RegisterDecisions() {
  // Makes repeated calls cheap and harmless, which the accessors rely on as they call this each
  // time. Without it a second pass would count on from 80 and run past the 100 entries.
  if (g_count != 0) return;
  // Starts at 1 because cell 0 is null and the loop reads each decision's index. The upper bound
  // is included: the array has kDecisionCount + 1 cells, so 80 is its last.
  for (SLong n = 1; n <= kDecisionCount; ++n) {
    const DecisionAI* decision = kDecisionCells[n];
    ++g_count;
    // The count is raised before it is used as the index, so the first decision lands in entry 1
    // and entry 0 stays null.
    g_registry[static_cast<size_t>(g_count)] = decision;
    // Every machine must number the decisions alike: a decision listed out of its number
    // would break the packets.
    if (decision->index != g_count) {
      // If cells 9 and 10 were swapped, the pass with count 9 would find SetupHeadOnAttack and
      // report "Decision 10 registered as 9". The casts to long match the %ld formats.
      _Error.SetErrorLocation("AI\\decisions", __LINE__)
          .FatalError("Decision %ld registered as %ld", static_cast<long>(decision->index),
                      static_cast<long>(g_count));
    }
  }
}

// Takes a number that may come from outside, so callers must be ready for null. The part of a
// packet value below 128 can be anything from 0 to 127, while only 1 to 80 name a decision.
const DecisionAI* DecisionAt(SLong index) {
  RegisterDecisions();
  // Registration must come first, or the count would still be 0 and every number refused.
  // Rejecting 0 and negatives here also keeps the cast to size_t below from turning them into huge
  // indexes. The last test holds the index inside the array whatever the count says.
  if (index <= 0 || index > g_count || index >= kDecisionRegistrySize) return nullptr;
  return g_registry[static_cast<size_t>(index)];
}

// Registers first so that an early caller gets 80 and not 0.
SLong DecisionRegistryCount() {
  RegisterDecisions();
  return g_count;
}

// Reads the constant cells and not the registry, so it works during static initialisation, and it
// neither fills the registry nor runs the number check. The argument must be one of the named
// enumerators: there is no range test, and 0 would select the null cell. A number from a packet
// belongs in DecisionAt instead.
const DecisionAI& Decide(Decision d) {
  return *kDecisionCells[static_cast<size_t>(d)];
}

}  // namespace ai
