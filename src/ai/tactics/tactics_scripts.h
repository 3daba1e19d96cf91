#pragma once
// The script words of the group tactics' radio calls, chosen by the split code of the flight
// the leader splits off (ChooseSplitFlight): one column for each of the codes 1 to 4, the last
// column for any other code.

#include "core/types.h"

namespace ai::tactics_scripts {

constexpr SLong kNoSpeech = 0xFF0000;

// The four split calls: a plain split, the left half climbing, the right half climbing, both.
enum class SplitCall { Level = 0, LeftHigh, RightHigh, BothHigh };

// Columns: split code 1, 2, 3, 4, any other.
constexpr SLong kSplitCalls[4][5] = {
    {0x105E2, 0x105E3, 0x105E4, 0x105E5, 0x105E6},
    {0x105E8, 0x105E9, 0x105EA, 0x105EB, 0x105EC},
    {0x105ED, 0x105EE, 0x105EF, 0x105F0, 0x105F1},
    {0x105F2, 0x105F3, 0x105F4, 0x105F5, 0x105F6},
};

// The calls that name the split flight for split codes 1, 2, 3; any other code says nothing.
constexpr SLong kTopCoverCalls[3] = {0x105A5, 0x105A6, 0x105A7};
constexpr SLong kMeFightersCalls[3] = {0x30599, 0x3059D, 0x305A1};
constexpr SLong kMeBombersCalls[3] = {0x20590, 0x20593, 0x20596};
constexpr SLong kEngageTargetCalls[3] = {0x20587, 0x2058A, 0x2058D};

// The split call's script for the code: its column for codes 1..4, else the last column.
constexpr SLong SplitCallScript(SplitCall call, SLong code) {
  const SLong column = code >= 1 && code <= 4 ? code - 1 : 4;
  return kSplitCalls[static_cast<int>(call)][column];
}

// The script of a three-column call for the code; codes other than 1..3 say nothing.
constexpr SLong ByCode(const SLong (&calls)[3], SLong code) {
  return code >= 1 && code <= 3 ? calls[code - 1] : kNoSpeech;
}

// Other script words of the tactics.
constexpr SLong kSelectTargetCall[2] = {0x405C1, 0x205C6};
constexpr SLong kBreakLeftToWingman = 0x1043A;
constexpr SLong kBreakRightToWingman = 0x10439;
constexpr SLong kDoNothingCall = 0x205FE;
constexpr SLong kDoNothingBomberCall = 0x105F7;
constexpr SLong kCoverCall = 0x10363;
// The leader's word to its buddy after choosing to attack: the first draw by side, the second
// by the enemy's size.
constexpr SLong kAttackCallRaf = 0x2039F;
constexpr SLong kAttackCallLuftwaffe = 0x2039C;
constexpr SLong kAttackCallSmallEnemy = 0x1010399;
constexpr SLong kAttackCallLargeEnemy = 0x10398;
// The menu lines whose phrase codes double as the script of the decision's own message.
constexpr SLong kSelectTargetLine = 0x3BA8;
constexpr SLong kSplitLine = 0x3BB0;

}  // namespace ai::tactics_scripts
