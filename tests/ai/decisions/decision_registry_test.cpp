// The decision registry (the numbers every machine shares) and the option tables.

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "ai/decisions/decisions.h"

namespace {

using ai::Decision;
using ai::DecisionAt;
using ai::DecisionOption;

// The protocol's numbering, by class name.
const char* const kClassNames[] = {"AirStrucPtr_DecideTopCover",
                                   "AirStrucPtr_SetUpTopCover",
                                   "AirStrucPtr_SetUpEngageFormation",
                                   "AirStrucPtr_SplitForce",
                                   "AirStrucPtr_SetUpMeBombersYouFighters",
                                   "AirStrucPtr_SetUpMeFightersYouBombers",
                                   "AirStrucPtr_SetUpEngageTrg",
                                   "AirStrucPtr_AttackingManoeuvre",
                                   "AirStrucPtr_SetupDiveAndZoom",
                                   "AirStrucPtr_SetupHeadOnAttack",
                                   "AirStrucPtr_SetupLineAbreast",
                                   "AirStrucPtr_SetupLineAstern",
                                   "AirStrucPtr_SetupVic",
                                   "AirStrucPtr_SetupSelectTarget",
                                   "AirStrucPtr_DefensiveManoeuvre1",
                                   "AirStrucPtr_SetupSandwich",
                                   "AirStrucPtr_SetupTurnTowards",
                                   "AirStrucPtr_SetupSplit",
                                   "AirStrucPtr_DefensiveManoeuvre2",
                                   "AirStrucPtr_SetUpDefensiveSplit",
                                   "AirStrucPtr_SetUpDefensiveSplitLeftHi",
                                   "AirStrucPtr_SetUpDefensiveSplitRightHi",
                                   "AirStrucPtr_SetUpDefensiveSplitBothHi",
                                   "AirStrucPtr_DoNothing",
                                   "AirStrucPtr_DefensiveManoeuvre110",
                                   "AirStrucPtr_SetUpLufberry",
                                   "AirStrucPtr_Rendezvous",
                                   "ItemPtr_GroupInfoMsg",
                                   "ItemPtr_CallIn",
                                   "ItemPtr_CallPosition",
                                   "ItemPtr_CallFuel",
                                   "ItemPtr_CallStatus",
                                   "ItemPtr_TightLeftTurn",
                                   "ItemPtr_TightRightTurn",
                                   "ItemPtr_GroupInfoMsgFolRaf",
                                   "ItemPtr_GroupInfoMsgFolLuf",
                                   "ItemPtr_LowFuel",
                                   "ItemPtr_WhereAreYou",
                                   "ItemPtr_PreCombatMsg",
                                   "ItemPtr_PreCombatMsgLuf",
                                   "ItemPtr_TestGuns",
                                   "ItemPtr_RealTestGuns",
                                   "ItemPtr_PatrolRaf",
                                   "ItemPtr_PatrolLuf",
                                   "ItemPtr_EAVectorRaf",
                                   "ItemPtr_EAVectorLuf",
                                   "ItemPtr_AmAirborneRaf",
                                   "ItemPtr_AmAirborneLuf",
                                   "ItemPtr_AutoVectoringOn",
                                   "ItemPtr_AutoVectoringOff",
                                   "ItemPtr_CombatMsg",
                                   "ItemPtr_CombatMsgFolRaf",
                                   "ItemPtr_CombatMsgFolLuf",
                                   "ItemPtr_Bandit",
                                   "ItemPtr_CallBandit",
                                   "ItemPtr_SightingRequest",
                                   "ItemPtr_CallBreak",
                                   "ItemPtr_FlakSighted",
                                   "ItemPtr_Covering",
                                   "ItemPtr_SixClr",
                                   "ItemPtr_NotClr",
                                   "ItemPtr_AttackMyTarget",
                                   "ItemPtr_PostCombatMsg",
                                   "ItemPtr_Regroup",
                                   "ItemPtr_SendEveryoneHome",
                                   "ItemPtr_TowerMsg",
                                   "ItemPtr_MayDay",
                                   "ItemPtr_CallHomeTower",
                                   "ItemPtr_CallNearestTower",
                                   "ItemPtr_WindUpdateLow",
                                   "ItemPtr_WindUpdateHigh",
                                   "ItemPtr_HomeLandClear",
                                   "ItemPtr_NearLandClear",
                                   "ItemPtr_Strike",
                                   "ItemPtr_BeginRun",
                                   "ItemPtr_Straffe",
                                   "ItemPtr_LeaveArea",
                                   "ItemPtr_SetupQuitContinue",
                                   "ItemPtr_SecretMessages",
                                   "ItemPtr_SecretStartTrucks"};

// The class name of a decision object, as its type names it ("...ai::ItemPtr_Regroup").
bool NamedAs(const ai::DecisionAI& d, const std::string& name) {
  // typeid on a reference to a polymorphic object gives the dynamic type, so this is the concrete
  // class even though d is a DecisionAI.
  const std::string mangled = typeid(d).name();
  // Under the Itanium C++ ABI a class inside a namespace is written as its length, its name and a
  // closing E: ItemPtr_Regroup has 15 letters and ends as "15ItemPtr_RegroupE". The length in
  // front keeps a longer class name that merely ends in the same letters from matching.
  const std::string tail = std::to_string(name.size()) + name + "E";
  // The size test must come first: with a shorter string the unsigned subtraction would wrap and
  // compare would throw std::out_of_range.
  return mangled.size() >= tail.size() &&
         mangled.compare(mangled.size() - tail.size(), tail.size(), tail) == 0;
}

// Ties four things to one number: the registry slot, the object's own index, its class and the
// Decision enumerator. Packets carry these numbers between machines, so inserting or reordering a
// decision must fail here.
TEST(DecisionRegistry, NumbersFollowTheProtocol) {
  // The accessors register on first use; the start-up call then changes nothing.
  EXPECT_EQ(ai::DecisionRegistryCount(), 80);
  // Registering again must neither append entries nor renumber them, hence the second count and
  // the full walk that follow.
  ai::RegisterDecisions();
  ASSERT_EQ(ai::DecisionRegistryCount(), 80);
  for (SLong n = 1; n <= 80; ++n) {
    const ai::DecisionAI* d = DecisionAt(n);
    // Fatal, because the lines below dereference d.
    ASSERT_NE(d, nullptr) << n;
    EXPECT_EQ(d->index, n);
    // Numbers start at 1 and the array at 0: decision 8 is kClassNames[7],
    // AirStrucPtr_AttackingManoeuvre.
    EXPECT_TRUE(NamedAs(*d, kClassNames[n - 1])) << n << " is " << typeid(*d).name();
    // Addresses are compared, so the accessor must return the registered object itself, not a
    // second one with the same index.
    EXPECT_EQ(&ai::Decide(static_cast<Decision>(n)), d) << n;
  }
  // A packet holds the decision in its low seven bits, so 0 and 81 to 127 can arrive without
  // naming a decision. The lookup has to answer null for them, and for values far outside that
  // range.
  for (SLong n : {-1, 0, 81, 99, 100, 127, 0x7FFFFFFF}) EXPECT_EQ(DecisionAt(n), nullptr) << n;
}

// One row as the table gives it: next is a registry number, 0 for none.
struct Row {
  // The number of the menu text, which is also what ChooseDecisionOption returns for the row; 0
  // marks the closing row, which the menu does not show.
  SLong text;
  SLong next;
  // The script put into the player's reply when the row is chosen; the row's decision may still
  // change it before the reply is queued.
  SLong script;
};
struct Table {
  SLong decision;
  std::vector<Row> rows;  // the closing row included
};

// The rows that decisions 19 and 25 have in common, without a closing row, since each adds its own
// ending. This and kCombatFolRaf must stay above kTables: objects at namespace scope in one file
// are initialised in order, and kTables copies them.
const std::vector<Row> kDefensive2 = {
    {0x3BB0, 20, 0}, {0x2FC9, 21, 0}, {0x2FCA, 22, 0}, {0x2FCB, 23, 0}, {0x2FC4, 14, 0}};
// Takes rows by value, so the shared list stays at five rows however often it is extended:
// decision 19 ends up with six rows and decision 25 with seven.
std::vector<Row> With(std::vector<Row> rows, std::vector<Row> more) {
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

// Differs from the table of decision 53 by the extra row leading to 58. Row 5 therefore means 58
// here but 62 there, so the two lists can't be swapped.
const std::vector<Row> kCombatFolRaf = {
    {0x2FBA, 55, 0x390C},    {0x2FBB, 56, 0x30555}, {0x3E18, 57, 0x100056E}, {0x3B8E, 60, 0x30561},
    {0x3C49, 61, 0x3000565}, {0x3B76, 58, 0x3B76},  {0x3805, 62, 0x3805},    {0, 0, 0}};

// The order of rows matters as much as their content, because a packet carries the row's position
// as decision + 128 * row. Row 2 of decision 8 leads to 11 and travels as 8 + 128 * 2 = 264. A
// closing row may still lead somewhere: {0, 24, 0} is a default, taken when the body sends
// nothing.
const std::vector<Table> kTables = {
    {1, {{0x2FC3, 2, 0xFF0000}, {0x2FC0, 3, 0xFF0000}, {0, 0, 0}}},
    {4, {{0x2FC0, 7, 0xFF0000}, {0x2FC1, 5, 0xFF0000}, {0x2FC2, 6, 0xFF0000}, {0, 0, 0}}},
    {8,
     {{0x3BA3, 9, 0x305A8},
      {0x3BA4, 10, 0x305AD},
      {0x3BA5, 11, 0x305B2},
      {0x3BA6, 12, 0x305B7},
      {0x3BA7, 13, 0x305BC},
      {0x3BA8, 14, 0xFF0000},
      {0, 0, 0}}},
    {15, {{0x2FC7, 16, 0x105E0}, {0x3BB0, 18, 0xFF0000}, {0x2FC8, 17, 0x105E1}, {0, 0, 0}}},
    {19, With(kDefensive2, {{0, 24, 0}})},
    {25, With(kDefensive2, {{0x3BB1, 26, 0x105E7}, {0, 24, 0}})},
    {27, {{0, 0, 0}}},
    {28,
     {{0x350A, 29, 0x1052B},
      {0x350B, 30, 0x1052C},
      {0x350C, 31, 0x1052D},
      {0x350D, 32, 0x1052E},
      {0x3508, 33, 0x10529},
      {0x3509, 34, 0x1052A},
      {0, 0, 0}}},
    {35, {{0x2FA8, 37, 0x202B1}, {0x350E, 38, 0x1053C}, {0, 0, 0}}},
    {36, {{0x2FA8, 37, 0x202AE}, {0x350E, 38, 0x1053C}, {0, 0, 0}}},
    {39,
     {{0x3B79, 41, 0x10540},
      {0x2FB9, 43, 0x10541},
      {0x2FB8, 45, 0x10548},
      {0x2FB1, 47, 0x10120},
      {0x2FB3, 49, 0x1053E},
      {0x2FB4, 50, 0x1053F},
      {0, 0, 0}}},
    {40,
     {{0x3B79, 41, 0x10540},
      {0x2FB9, 44, 0x10543},
      {0x2FB8, 46, 0x10548},
      {0x2FB1, 48, 0x1053D},
      {0x2FB3, 49, 0x1053E},
      {0x2FB4, 50, 0x1053F},
      {0, 0, 0}}},
    {51,
     {{0x2FBA, 54, 0x390C},
      {0x2FBB, 56, 0x30555},
      {0x3E18, 57, 0x100056E},
      {0x2FBC, 59, 0x40569},
      {0x3805, 62, 0x3805},
      {0, 0, 0}}},
    {52, kCombatFolRaf},
    {53,
     {{0x2FBA, 55, 0x390C},
      {0x2FBB, 56, 0x30555},
      {0x3E18, 57, 0x100056E},
      {0x3B8E, 60, 0x30561},
      {0x3C49, 61, 0x3000565},
      {0x3805, 62, 0x3805},
      {0, 0, 0}}},
    {63, {{0x3B91, 64, 0x30575}, {0x2FBE, 65, 0x40579}, {0, 0, 0}}},
    {66,
     {{0x391C, 67, 0x10514},
      {0x2FAB, 68, 0x10516},
      {0x2FAC, 69, 0x10516},
      {0x2FAD, 70, 0x1051A},
      {0x2FAE, 71, 0x1051B},
      {0x2FA9, 72, 0x2051C},
      {0x2FAA, 73, 0x2051C},
      {0, 0, 0}}},
    {74, {{0x3A0E, 75, 0x20441}, {0x3A12, 76, 0x10447}, {0x3B9F, 77, 0x30448}, {0, 0, 0}}},
    {79, {{0, 80, 0}}},
};

// A row points to a cell that holds the decision's pointer, so there are two levels to check. An
// empty cell also reads as 0, which makes a row that expects a decision fail the comparison
// instead of crashing.
SLong NextNumber(const DecisionOption& row) {
  if (row.next == nullptr || *row.next == nullptr) return 0;
  return (*row.next)->index;
}

TEST(DecisionOptions, EveryTableMatchesRowForRow) {
  // One slot more than there are decisions, so a number indexes it directly; slot 0 stays unused.
  std::vector<bool> listed(81, false);
  for (const Table& t : kTables) {
    listed[static_cast<size_t>(t.decision)] = true;
    // The result is dereferenced unchecked, so kTables may hold only registered numbers, 1 to 80.
    const DecisionOption* rows = DecisionAt(t.decision)->GetOptions();
    ASSERT_NE(rows, nullptr) << t.decision;
    // The option table carries no length, so the expected rows set how far it is read, closing row
    // included.
    for (size_t k = 0; k < t.rows.size(); ++k) {
      const Row& want = t.rows[k];
      SCOPED_TRACE(testing::Message() << "decision " << t.decision << " row " << k);
      EXPECT_EQ(rows[k].text, want.text);
      EXPECT_EQ(NextNumber(rows[k]), want.next);
      EXPECT_EQ(rows[k].script, want.script);
    }
    // The closing row isn't counted: decision 8 has seven rows and shows six, while 27 and 79 have
    // one row and show none.
    EXPECT_EQ(ai::ShownRows(rows), static_cast<SLong>(t.rows.size() - 1)) << t.decision;
  }
  // Every other decision has no options at all.
  for (SLong n = 1; n <= 80; ++n) {
    if (!listed[static_cast<size_t>(n)]) {
      // Null is not the same as a table with nothing to show. Decision 11 has no table, so it runs
      // at once even for the player, and a packet naming it is refused for having no options; 27
      // has a table, so its packet is refused for the row.
      EXPECT_EQ(DecisionAt(n)->GetOptions(), nullptr) << n;
    }
  }
}

}  // namespace
