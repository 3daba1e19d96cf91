// The option tables: menu line (phrase code) -> the decision the line runs, the reply's script.
// A closing row (text 0) ends each table; one that names a decision is the table's default
// row, never shown.

#include "ai/decisions/decision_options.h"

#include "ai/tactics/tactics_scripts.h"

namespace ai {

namespace {

using tactics_scripts::kNoSpeech;

// Gives the address of the decision's cell in kDecisionCells, not the decision: Next(D::DoNothing)
// is &kDecisionCells[24]. The address is a constant though the array is defined in another source
// file, so the tables below can be constexpr; the cell is read only when a row is used.
constexpr const DecisionAI* const* Next(Decision d) {
  // The enum starts at 1 and cell 0 is null, so the number indexes the array without a shift. The
  // enum and the cells must keep the same order.
  return &kDecisionCells[static_cast<SLong>(d)];
}

using D = Decision;

// Phrase 0x2FC0 runs SetUpEngageFormation here but SetUpEngageTrg in kSplitForce, so a phrase code
// identifies a row only within its own table.
constexpr DecisionOption kDecideTopCover[] = {
    {0x2FC3, Next(D::SetUpTopCover), kNoSpeech},
    {0x2FC0, Next(D::SetUpEngageFormation), kNoSpeech},
    {},
};

// Row order need not follow registry order: these rows run decisions 7, 5 and 6. Packets carry the
// row number, so moving a row changes what that number means to another machine or a recording.
constexpr DecisionOption kSplitForce[] = {
    {0x2FC0, Next(D::SetUpEngageTrg), kNoSpeech},
    {0x2FC1, Next(D::SetUpMeBombersYouFighters), kNoSpeech},
    {0x2FC2, Next(D::SetUpMeFightersYouBombers), kNoSpeech},
    {},
};

constexpr DecisionOption kAttackingManoeuvre[] = {
    {0x3BA3, Next(D::SetupDiveAndZoom), 0x305A8},
    {0x3BA4, Next(D::SetupHeadOnAttack), 0x305AD},
    {0x3BA5, Next(D::SetupLineAbreast), 0x305B2},
    {0x3BA6, Next(D::SetupLineAstern), 0x305B7},
    {0x3BA7, Next(D::SetupVic), 0x305BC},
    {0x3BA8, Next(D::SetupSelectTarget), kNoSpeech},
    {},
};

// Phrase 0x3BB0 runs SetupSplit here, but SetUpDefensiveSplit in the next two tables. The closing
// row names no decision, so there is no default.
constexpr DecisionOption kDefensiveManoeuvre1[] = {
    {0x2FC7, Next(D::SetupSandwich), 0x105E0},
    {0x3BB0, Next(D::SetupSplit), kNoSpeech},
    {0x2FC8, Next(D::SetupTurnTowards), 0x105E1},
    {},
};

// Five rows are shown; the sixth has text 0 and so ends the table, yet it names DoNothing as the
// default. Rows added later must go above it.
constexpr DecisionOption kDefensiveManoeuvre2[] = {
    {0x3BB0, Next(D::SetUpDefensiveSplit), 0},
    {0x2FC9, Next(D::SetUpDefensiveSplitLeftHi), 0},
    {0x2FCA, Next(D::SetUpDefensiveSplitRightHi), 0},
    {0x2FCB, Next(D::SetUpDefensiveSplitBothHi), 0},
    {0x2FC4, Next(D::SetupSelectTarget), 0},
    {0, Next(D::DoNothing), 0},
};

// The twin-engine fighter's table: the splits of DefensiveManoeuvre2, then the Lufberry.
constexpr DecisionOption kDefensiveManoeuvre110[] = {
    {0x3BB0, Next(D::SetUpDefensiveSplit), 0},
    {0x2FC9, Next(D::SetUpDefensiveSplitLeftHi), 0},
    {0x2FCA, Next(D::SetUpDefensiveSplitRightHi), 0},
    {0x2FCB, Next(D::SetUpDefensiveSplitBothHi), 0},
    {0x2FC4, Next(D::SetupSelectTarget), 0},
    {0x3BB1, Next(D::SetUpLufberry), 0x105E7},
    {0, Next(D::DoNothing), 0},
};

// Rendezvous offers a menu with nothing in it.
constexpr DecisionOption kRendezvous[] = {
    {},
};

constexpr DecisionOption kGroupInfoMsg[] = {
    {0x350A, Next(D::CallIn), 0x1052B},
    {0x350B, Next(D::CallPosition), 0x1052C},
    {0x350C, Next(D::CallFuel), 0x1052D},
    {0x350D, Next(D::CallStatus), 0x1052E},
    {0x3508, Next(D::TightLeftTurn), 0x10529},
    {0x3509, Next(D::TightRightTurn), 0x1052A},
    {},
};

constexpr DecisionOption kGroupInfoMsgFolRaf[] = {
    {0x2FA8, Next(D::LowFuel), 0x202B1},
    {0x350E, Next(D::WhereAreYou), 0x1053C},
    {},
};

// Differs from kGroupInfoMsgFolRaf only in the LowFuel reply, 0x202AE against 0x202B1; both tables
// run the same two decisions.
constexpr DecisionOption kGroupInfoMsgFolLuf[] = {
    {0x2FA8, Next(D::LowFuel), 0x202AE},
    {0x350E, Next(D::WhereAreYou), 0x1053C},
    {},
};

constexpr DecisionOption kPreCombatMsg[] = {
    {0x3B79, Next(D::TestGuns), 0x10540},
    {0x2FB9, Next(D::PatrolRaf), 0x10541},
    {0x2FB8, Next(D::EAVectorRaf), 0x10548},
    {0x2FB1, Next(D::AmAirborneRaf), 0x10120},
    {0x2FB3, Next(D::AutoVectoringOn), 0x1053E},
    {0x2FB4, Next(D::AutoVectoringOff), 0x1053F},
    {},
};

// Has the phrases of kPreCombatMsg in the same order. The patrol, vector and airborne rows run
// decisions of their own; the vector row still keeps the script 0x10548.
constexpr DecisionOption kPreCombatMsgLuf[] = {
    {0x3B79, Next(D::TestGuns), 0x10540},
    {0x2FB9, Next(D::PatrolLuf), 0x10543},
    {0x2FB8, Next(D::EAVectorLuf), 0x10548},
    {0x2FB1, Next(D::AmAirborneLuf), 0x1053D},
    {0x2FB3, Next(D::AutoVectoringOn), 0x1053E},
    {0x2FB4, Next(D::AutoVectoringOff), 0x1053F},
    {},
};

constexpr DecisionOption kCombatMsg[] = {
    {0x2FBA, Next(D::Bandit), 0x390C},         {0x2FBB, Next(D::SightingRequest), 0x30555},
    {0x3E18, Next(D::CallBreak), 0x100056E},   {0x2FBC, Next(D::Covering), 0x40569},
    {0x3805, Next(D::AttackMyTarget), 0x3805}, {},
};

constexpr DecisionOption kCombatMsgFolRaf[] = {
    {0x2FBA, Next(D::CallBandit), 0x390C},     {0x2FBB, Next(D::SightingRequest), 0x30555},
    {0x3E18, Next(D::CallBreak), 0x100056E},   {0x3B8E, Next(D::SixClr), 0x30561},
    {0x3C49, Next(D::NotClr), 0x3000565},      {0x3B76, Next(D::FlakSighted), 0x3B76},
    {0x3805, Next(D::AttackMyTarget), 0x3805}, {},
};

// The Luftwaffe follower's combat menu: the RAF follower's without the flak call.
constexpr DecisionOption kCombatMsgFolLuf[] = {
    {0x2FBA, Next(D::CallBandit), 0x390C},
    {0x2FBB, Next(D::SightingRequest), 0x30555},
    {0x3E18, Next(D::CallBreak), 0x100056E},
    {0x3B8E, Next(D::SixClr), 0x30561},
    {0x3C49, Next(D::NotClr), 0x3000565},
    {0x3805, Next(D::AttackMyTarget), 0x3805},
    {},
};

constexpr DecisionOption kPostCombatMsg[] = {
    {0x3B91, Next(D::Regroup), 0x30575},
    {0x2FBE, Next(D::SendEveryoneHome), 0x40579},
    {},
};

// The home and nearest rows share a reply script (0x10516 for the calls, 0x2051C for the
// clearances) but run different decisions, so a script does not identify a row.
constexpr DecisionOption kTowerMsg[] = {
    {0x391C, Next(D::MayDay), 0x10514},           {0x2FAB, Next(D::CallHomeTower), 0x10516},
    {0x2FAC, Next(D::CallNearestTower), 0x10516}, {0x2FAD, Next(D::WindUpdateLow), 0x1051A},
    {0x2FAE, Next(D::WindUpdateHigh), 0x1051B},   {0x2FA9, Next(D::HomeLandClear), 0x2051C},
    {0x2FAA, Next(D::NearLandClear), 0x2051C},    {},
};

constexpr DecisionOption kStrike[] = {
    {0x3A0E, Next(D::BeginRun), 0x20441},
    {0x3A12, Next(D::Straffe), 0x10447},
    {0x3B9F, Next(D::LeaveArea), 0x30448},
    {},
};

// No line shown; the default row starts the trucks.
constexpr DecisionOption kSecretMessages[] = {
    {0, Next(D::SecretStartTrucks), 0},
};

}  // namespace

// Selects the table by registry number. The tables have static storage, so the pointer stays valid
// for the whole run and the caller frees nothing. No length comes with it: a reader must stop at
// the row whose text is 0.
const DecisionOption* OptionRows(SLong index) {
  switch (static_cast<Decision>(index)) {
    case D::DecideTopCover:
      return kDecideTopCover;
    case D::SplitForce:
      return kSplitForce;
    case D::AttackingManoeuvre:
      return kAttackingManoeuvre;
    case D::DefensiveManoeuvre1:
      return kDefensiveManoeuvre1;
    case D::DefensiveManoeuvre2:
      return kDefensiveManoeuvre2;
    case D::DefensiveManoeuvre110:
      return kDefensiveManoeuvre110;
    // Gives a table, not null, though it has no line to show: having options and having rows to
    // show are separate questions.
    case D::Rendezvous:
      return kRendezvous;
    case D::GroupInfoMsg:
      return kGroupInfoMsg;
    case D::GroupInfoMsgFolRaf:
      return kGroupInfoMsgFolRaf;
    case D::GroupInfoMsgFolLuf:
      return kGroupInfoMsgFolLuf;
    case D::PreCombatMsg:
      return kPreCombatMsg;
    case D::PreCombatMsgLuf:
      return kPreCombatMsgLuf;
    case D::CombatMsg:
      return kCombatMsg;
    case D::CombatMsgFolRaf:
      return kCombatMsgFolRaf;
    case D::CombatMsgFolLuf:
      return kCombatMsgFolLuf;
    case D::PostCombatMsg:
      return kPostCombatMsg;
    case D::TowerMsg:
      return kTowerMsg;
    case D::Strike:
      return kStrike;
    case D::SecretMessages:
      return kSecretMessages;
    // Decisions that only act land here, as do 0, negative numbers and numbers past the last. A
    // new table needs its own case above, or its decision will seem to have no options.
    default:
      return nullptr;
  }
}

}  // namespace ai
