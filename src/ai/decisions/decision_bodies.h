#pragma once
// The bodies of the decisions: each decision's Execute forwards to the one function here named
// after it, with (callee, target, caller, the decision, the message; null when the decision runs
// without one). The aircraft tactics (DecideTopCover .. Rendezvous) are in tactics_bodies.cpp,
// on the group operations of tactics_support.cpp and tactics_engage.cpp. The radio commands
// (GroupInfoMsg .. SecretStartTrucks) are in radio_bodies.cpp, radio_orders.cpp and
// radio_tower.cpp; the three sighting calls (Bandit, CallBandit, FlakSighted) are the
// perception's own.

#include "core/types.h"

class AirStruc;
struct RadioCall;

namespace ai {

class DecisionAI;

// The signature every body shares: (callee, target, caller, the decision, the message).
using DecisionBodyFn = bool(AirStruc* callee, AirStruc* target, AirStruc* caller,
                            const DecisionAI& decision, RadioCall* message);
using DecisionBody = DecisionBodyFn*;

namespace bodies {

// The aircraft tactics.
DecisionBodyFn DecideTopCover, SetUpTopCover, SetUpEngageFormation, SplitForce,
    SetUpMeBombersYouFighters, SetUpMeFightersYouBombers, SetUpEngageTrg, AttackingManoeuvre,
    SetupDiveAndZoom, SetupHeadOnAttack, SetupLineAbreast, SetupLineAstern, SetupVic,
    SetupSelectTarget, DefensiveManoeuvre1, SetupSandwich, SetupTurnTowards, SetupSplit,
    DefensiveManoeuvre2, SetUpDefensiveSplit, SetUpDefensiveSplitLeftHi, SetUpDefensiveSplitRightHi,
    SetUpDefensiveSplitBothHi, DoNothing, DefensiveManoeuvre110, SetUpLufberry, Rendezvous;

// The radio commands.
DecisionBodyFn GroupInfoMsg, CallIn, CallPosition, CallFuel, CallStatus, TightLeftTurn,
    TightRightTurn, GroupInfoMsgFolRaf, GroupInfoMsgFolLuf, LowFuel, WhereAreYou, PreCombatMsg,
    PreCombatMsgLuf, TestGuns, RealTestGuns, PatrolRaf, PatrolLuf, EAVectorRaf, EAVectorLuf,
    AmAirborneRaf, AmAirborneLuf, AutoVectoringOn, AutoVectoringOff, CombatMsg, CombatMsgFolRaf,
    CombatMsgFolLuf, Bandit, CallBandit, SightingRequest, CallBreak, FlakSighted, Covering, SixClr,
    NotClr, AttackMyTarget, PostCombatMsg, Regroup, SendEveryoneHome, TowerMsg, MayDay,
    CallHomeTower, CallNearestTower, WindUpdateLow, WindUpdateHigh, HomeLandClear, NearLandClear,
    Strike, BeginRun, Straffe, LeaveArea, SetupQuitContinue, SecretMessages, SecretStartTrucks;

}  // namespace bodies
}  // namespace ai
