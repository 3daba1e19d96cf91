#pragma once
// The decision objects: small stateless objects, each knowing one thing the AI or a radio voice
// may do. A decision travels attached to a radio message. Reaching an AI aircraft it runs at
// once; reaching the player's aircraft with options, the player picks a row in the in-flight
// radio menu and the row's own decision runs. A choice travels between machines as the
// decision's registry number plus 128 times the row number (packet kind 80), so every machine
// must number the decisions identically: the registry holds them in the protocol's order.
//
//   SendDecisionMessage(call, &Decide(Decision::SetUpEngageFormation));
//   const SLong text = ChooseDecisionOption(&Decide(Decision::DefensiveManoeuvre2), ac, enemy);

#include "core/types.h"
#include "world/sound_hooks.h"

class AirStruc;

namespace ai {

struct ArtInt;
class DecisionAI;

// One row of a decision's option table. A table ends with a row whose text is 0; that closing
// row may name a decision (the default row, never shown).
struct DecisionOption {
  SLong text = 0;                           // phrase code of the menu line; 0 ends the table
  const DecisionAI* const* next = nullptr;  // the cell naming the decision the row runs; null none
  SLong script = 0;                         // script word of the spoken reply; 0xFF0000 none
};

class DecisionAI {
 public:
  constexpr DecisionAI() = default;
  virtual ~DecisionAI() = default;
  // The option table, or null for a decision without options.
  virtual const DecisionOption* GetOptions() const { return nullptr; }
  // Runs the decision (any argument may be null); message is null when the decision runs
  // without one.
  virtual bool Execute(AirStruc* callee, AirStruc* target, AirStruc* caller, ArtInt& ai,
                       RadioCall* message) const = 0;

  SLong index = 0;  // 1-based registry number
};

// The registry numbers, in protocol order.
enum class Decision : SLong {
  DecideTopCover = 1,
  SetUpTopCover,
  SetUpEngageFormation,
  SplitForce,
  SetUpMeBombersYouFighters,
  SetUpMeFightersYouBombers,
  SetUpEngageTrg,
  AttackingManoeuvre,
  SetupDiveAndZoom,
  SetupHeadOnAttack,
  SetupLineAbreast,
  SetupLineAstern,
  SetupVic,
  SetupSelectTarget,
  DefensiveManoeuvre1,
  SetupSandwich,
  SetupTurnTowards,
  SetupSplit,
  DefensiveManoeuvre2,
  SetUpDefensiveSplit,
  SetUpDefensiveSplitLeftHi,
  SetUpDefensiveSplitRightHi,
  SetUpDefensiveSplitBothHi,
  DoNothing,
  DefensiveManoeuvre110,
  SetUpLufberry,
  Rendezvous,
  GroupInfoMsg,
  CallIn,
  CallPosition,
  CallFuel,
  CallStatus,
  TightLeftTurn,
  TightRightTurn,
  GroupInfoMsgFolRaf,
  GroupInfoMsgFolLuf,
  LowFuel,
  WhereAreYou,
  PreCombatMsg,
  PreCombatMsgLuf,
  TestGuns,
  RealTestGuns,
  PatrolRaf,
  PatrolLuf,
  EAVectorRaf,
  EAVectorLuf,
  AmAirborneRaf,
  AmAirborneLuf,
  AutoVectoringOn,
  AutoVectoringOff,
  CombatMsg,
  CombatMsgFolRaf,
  CombatMsgFolLuf,
  Bandit,
  CallBandit,
  SightingRequest,
  CallBreak,
  FlakSighted,
  Covering,
  SixClr,
  NotClr,
  AttackMyTarget,
  PostCombatMsg,
  Regroup,
  SendEveryoneHome,
  TowerMsg,
  MayDay,
  CallHomeTower,
  CallNearestTower,
  WindUpdateLow,
  WindUpdateHigh,
  HomeLandClear,
  NearLandClear,
  Strike,
  BeginRun,
  Straffe,
  LeaveArea,
  SetupQuitContinue,
  SecretMessages,
  SecretStartTrucks,
};

constexpr SLong kDecisionRegistrySize = 100;
constexpr SLong kDecisionCount = 80;

// Fills the registry in protocol order (start-up; a second call changes nothing). Every accessor
// below registers on first use, so nothing depends on when start-up calls it.
void RegisterDecisions();
// Registry entry index (1..count); null for 0, beyond the count or outside the registry.
const DecisionAI* DecisionAt(SLong index);
// The number of registered decisions (80 after start-up).
SLong DecisionRegistryCount();
// The decision object of a registry number.
const DecisionAI& Decide(Decision d);

// Posts a radio message carrying a decision; see the flow in decision_flow.cpp. Messages naming
// a dead aircraft are dropped (true).
bool SendDecisionMessage(RadioCall message, const DecisionAI* decision);
// Runs the decision as the AI would, capturing what it would send, and returns the text of the
// option row that names it (0 for none or the default row).
SLong ChooseDecisionOption(const DecisionAI* decision, AirStruc* callee, AirStruc* target);
// Calls the decision's Execute with the AI global.
bool InvokeDecision(const DecisionAI* decision, AirStruc* callee, AirStruc* target,
                    AirStruc* caller, RadioCall* message);

// Told of every decision taken (run by the flow, not a prediction of ChooseDecisionOption),
// before it runs: the headless runs print them, tests record them. Null: none.
using DecisionObserver = void (*)(const DecisionAI& decision, AirStruc* callee, AirStruc* target,
                                  AirStruc* caller);
void SetDecisionObserver(DecisionObserver observer);

// The radio menus the player can open.
enum class RadioMenu { GroupInfo, PreCombat, Combat, PostCombat, Tower, Strike };
// The decision that opens the menu for the player's aircraft; null when that menu is closed to
// it (a follower's leader-only menu, a training take-off or landing, a formation of one).
const DecisionAI* MenuRoot(RadioMenu menu, AirStruc* player);

// The player chose row k of the options of a decision delivered by a message (callee the
// player, target the message's target): during a multiplayer game or a recording the row goes
// to the multiplayer code as packet kind 80; otherwise it runs here.
void ChooseRow(const DecisionAI* decision, SLong row, AirStruc* player, AirStruc* target);
// Runs row k (the reply message, the row's decision, the reply queued as the player's answer).
void RunChosenRow(const DecisionAI* decision, SLong row, AirStruc* player, AirStruc* target);

// Packet kind 80 from a peer or a replay: value = registry index + 128 x row, the target's UID
// (0 none), the sending player's aircraft. A packet that fails a check changes nothing and is
// reported once per cause and session; false then.
bool RunDecisionPacket(SLong value, UWord targetUid, AirStruc* sender);

// The rows of an option table that the menu shows (before the closing row); 0 for none.
SLong ShownRows(const DecisionOption* rows);

// A new 3D session: each refused packet's cause may be reported once more.
void NewDecisionSession();

void ResetForTests();
// The decision flow's own state back to its start (the session's reported causes, the
// captured decision); called by ResetForTests.
void ResetDecisionsForTests();

}  // namespace ai
