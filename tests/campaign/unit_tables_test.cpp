// The unit tables: lookups, readiness, timed states, events, recovery and names.

#include <gtest/gtest.h>

#include <fstream>

#include "campaign/campaign_calls.h"
#include "campaign/campaign_hooks_install.h"
#include "campaign/node_data.h"
#include "sample_tables.h"
#include "support/temp_folder.h"
#include "world/campaign_hooks.h"

namespace {

// The tables as the program has them: read from the tree's bytes.
class UnitTablesTest : public ::testing::Test {
 protected:
  // The tests change units of the global Node_Data in place, so the tables are read afresh before
  // each one. The error log goes to the test's own folder, where a test can check whether it was
  // written.
  void SetUp() override {
    const std::vector<UByte> bytes = mkdata::SampleTablesBytes();
    std::size_t pos = 0;
    ASSERT_TRUE(Node_Data.ReadTables(bytes, pos));
    node_data::SetErrorLogPath(folder_.File("test21.txt"));
  }
  testsupport::TempFolder folder_{"zv_units"};
};

TEST_F(UnitTablesTest, LooksUpUnitsAndAircraftTypes) {
  EXPECT_EQ(Node_Data[64]->number, 64);
  EXPECT_EQ(Node_Data[116]->number, 116);
  EXPECT_EQ(Node_Data[119]->AircraftType(), 5);
  EXPECT_EQ(Node_Data[231]->number, 231);
  // An index from 0 to 12 is taken as an aircraft type, not a unit number, and gives one unit that
  // stands for the type: Node_Data[11] is unit 190.
  const std::pair<SLong, SLong> types[] = {{0, 74},   {1, 75},   {2, 66},  {3, 68},  {4, 118},
                                           {5, 119},  {6, 160},  {7, 175}, {8, 208}, {9, 184},
                                           {10, 223}, {11, 190}, {12, 229}};
  for (const auto& [type, unit] : types) {
    ASSERT_NE(Node_Data[type], nullptr) << "type " << type;
    EXPECT_EQ(Node_Data[type]->number, unit) << "type " << type;
    EXPECT_EQ(Node_Data[type]->AircraftType(), type);
  }
  // Gruppen take their Geschwader's type.
  EXPECT_EQ(Node_Data[191]->AircraftType(), 11);
}

TEST_F(UnitTablesTest, GapsAndNumbersOutOfRangeGiveAZeroedSpare) {
  // 117 lies inside the range but has no unit. The caller still gets a non-null spare, so number 0
  // is what marks the gap.
  Squadron* gap = Node_Data[117];
  ASSERT_NE(gap, nullptr);
  EXPECT_EQ(gap->number, 0);
  // This has to come before the loop below, whose lookups create the log; a gap by itself logs
  // nothing.
  EXPECT_FALSE(std::ifstream(folder_.File("test21.txt")).good());
  // Four of these border the two ranges of unit numbers, 64 to 119 and 160 to 231; -5 covers
  // negatives.
  for (SLong bad : {63L, 120L, 159L, 232L, -5L}) {
    Squadron* s = Node_Data[bad];
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->number, 0);
    s->serviceable = 99;  // a write to the spare reaches no unit
  }
  // The loop left 99 in the spare, so a 0 here shows that it is cleared again for the next lookup.
  EXPECT_EQ(Node_Data[120]->serviceable, 0);
  const std::string log = testsupport::ReadFile(folder_.File("test21.txt"));
  EXPECT_NE(log.find("out of range post for Tessak sq= 63\n"), std::string::npos);
  EXPECT_NE(log.find("sq= -5\n"), std::string::npos);
  EXPECT_EQ(SquadNumSide(119), 1);
  EXPECT_EQ(SquadNumSide(160), 2);
  EXPECT_EQ(SquadNumSide(159), 255);
}

TEST_F(UnitTablesTest, TheWorldIsToldOnlyOfUnitsThatExist) {
  CampaignHooks hooks;
  campaign::FillCampaignHooks(hooks);
  SquadronRecord r;
  EXPECT_FALSE(hooks.squadronRecord(117, r));
  EXPECT_FALSE(hooks.squadronRecord(300, r));
  ASSERT_TRUE(hooks.squadronRecord(11, r));
  EXPECT_EQ(r.number, 190);
  EXPECT_EQ(r.aircraftType, 11);
  EXPECT_EQ(hooks.squadronAirfield(117), 0);
}

TEST_F(UnitTablesTest, ReadinessLevels) {
  // A copy, so the values set below stay out of the table's unit.
  Squadron s = *Node_Data[64];
  s.status = Squadron::STATUS_GROUNDED;
  s.aivalue = 255;
  s.skill = s.leaderSkill = 255;
  s.serviceable = 20;
  s.pilots = 20;
  // Morale, skills and strength are all high here, so the level of 2 comes from the grounded
  // status alone.
  EXPECT_EQ(s.ReadinessLevel(), 2);
  s.status = 2;
  // Morale 250: -0.3; skills 300 over 270: -0.3; full strength: +0.5 -> 0.
  s.aivalue = 250;
  s.skill = 150;
  s.leaderSkill = 150;
  // The terms add up to -0.1, which must give level 0 and not a negative one.
  EXPECT_EQ(s.ReadinessLevel(), 0);
  // Morale 100 (+2), skills 200 (+0.35), 6 aircraft (+0.6): level 2.
  s.aivalue = 100;
  s.skill = s.leaderSkill = 100;
  s.serviceable = 6;
  // The sum is 2.95, which must not round up to 3.
  EXPECT_EQ(s.ReadinessLevel(), 2);
  // Morale 175 (+0.5), skills 270 (0), +0.5: level 1.
  s.aivalue = 175;
  s.skill = s.leaderSkill = 135;
  s.serviceable = 12;
  EXPECT_EQ(s.ReadinessLevel(), 1);
}

TEST_F(UnitTablesTest, TimedStatesRunOutAndPost) {
  Squadron& s = *Node_Data[70];
  s.status = 1;
  s.statusTimer = 10;
  // 80 passed here takes 4 off the timer, so 20 make one step: 10 - 4 = 6. TickStatus below takes
  // steps directly.
  Node_Data.TickAllSquadrons(20 * 4);
  EXPECT_EQ(s.statusTimer, 6);
  EXPECT_EQ(s.status, 1);
  s.TickStatus(6);
  EXPECT_EQ(s.status, 2);
  EXPECT_EQ(s.statusTimer, 0);
  const auto posts = campaign_calls::RecordedOf(CampaignCall::INTEL_MESSAGE);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].a, 0x3002A);
  EXPECT_EQ(posts[0].b, s.airfield);
  EXPECT_EQ(posts[0].c, 70);
  EXPECT_EQ(posts[0].d, s.serviceable + s.repairShort + s.repairLong);
  // A state that is not timed keeps itself; the timer still clears.
  s.status = 2;
  s.statusTimer = 1;
  // Five steps against a timer of 1 must stop at 0 and not wrap.
  s.TickStatus(5);
  EXPECT_EQ(s.status, 2);
  EXPECT_EQ(s.statusTimer, 0);
}

TEST_F(UnitTablesTest, EventsOnSkillsAndCommanders) {
  Squadron& s = *Node_Data[80];
  s.skill = 100;
  s.leaderSkill = 200;
  // Each event adds 5 while the skill is below the leader's 200.
  for (int expected : {105, 110, 115}) {
    s.ApplyEvent(2, 1);
    EXPECT_EQ(s.skill, expected);
  }
  s.skill = 240;
  // At 240 the skill is already above the leader's 200: it neither rises nor is pulled down.
  s.ApplyEvent(2, 3);
  EXPECT_EQ(s.skill, 240);
  s.skill = s.leaderSkill = 150;
  s.ApplyEvent(2, 1);
  EXPECT_EQ(s.skill, 150);
  s.aivalue = 30;
  // Kept before the event, which moves the successor up to leader and names a new one.
  const UWord successor = s.successorName;
  s.ApplyEvent(0, 1);
  EXPECT_EQ(s.aivalue, 0);
  EXPECT_EQ(s.leaderName, successor);
  // Every call names another successor, so many rounds test the bounds of each side's name range.
  for (int i = 0; i < 200; ++i) {
    Node_Data[80]->ApplyEvent(0, 1);
    ASSERT_GE(Node_Data[80]->successorName, 1901);
    ASSERT_LE(Node_Data[80]->successorName, 2000);
    Node_Data[200]->ApplyEvent(0, 1);
    ASSERT_GE(Node_Data[200]->successorName, 2007);
    ASSERT_LE(Node_Data[200]->successorName, 2150);
  }
  // The event adds 7: 248 reaches 255 exactly, while 249 would pass the byte's limit and is left
  // alone.
  s.leaderSkill = 249;
  s.ApplyEvent(1, 1);
  EXPECT_EQ(s.leaderSkill, 249);
  s.leaderSkill = 248;
  s.ApplyEvent(1, 1);
  EXPECT_EQ(s.leaderSkill, 255);
}

TEST_F(UnitTablesTest, DailyRecoverySaturatesAndResetsActivity) {
  Squadron& s = *Node_Data[90];
  s.activity = 5;
  s.skill = s.leaderSkill = 255;
  s.DailyRecovery();
  EXPECT_EQ(s.skill, 255);
  EXPECT_EQ(s.activity, 6);
  s.activity = 9;
  s.aivalue = 230;
  s.skill = 100;
  s.leaderSkill = 200;
  // At the rest airfield activity holds at 9; once the unit is elsewhere with status 0, the next
  // recovery brings it to 7.
  s.airfield = Squadron::REST_AIRFIELD;
  s.DailyRecovery();
  EXPECT_EQ(s.aivalue, 243);
  EXPECT_EQ(s.skill, 120);
  EXPECT_EQ(s.activity, 9);
  s.status = 0;
  s.airfield = 0x3300;
  s.DailyRecovery();
  EXPECT_EQ(s.activity, 7);
}

TEST_F(UnitTablesTest, NamesAndCallSigns) {
  const Squadron& kg53 = *Node_Data[194];
  EXPECT_EQ(kg53.FullName(), "Kampfgeschwader 53 II");
  EXPECT_EQ(kg53.ShortName(), "K53");
  EXPECT_EQ(kg53.NumberText(), "II");
  const Squadron& raf = *Node_Data[64];
  EXPECT_EQ(raf.FullName(), raf.RAFNumberText() + " Squadron");
  EXPECT_FALSE(raf.RAFNumberText().empty());
  EXPECT_NE(raf.CallSign(), kg53.CallSign());
  EXPECT_FALSE(raf.CallSign().empty());
  Squadron odd;
  // 159 falls between the two sides' ranges, so being below 160 is not enough to count as RAF.
  odd.number = 159;
  EXPECT_FALSE(odd.IsRAF());
}

TEST_F(UnitTablesTest, CountsOfSquadronsAtAirfields) {
  Squadron& a = *Node_Data[64];
  Squadron& b = *Node_Data[65];
  a.airfield = 0x3305;
  a.moveToUID = 0;
  b.airfield = 0x3305;
  b.moveToUID = 0x3306;
  const SLong before5 = Node_Data.CountSquadronsAt(0x3305);
  // Both units are based here, but CountSquadronsAt leaves out b because it has a move pending.
  // Taking the difference cancels the other units the tables place at this airfield.
  EXPECT_EQ(Node_Data.CountSquadronsBasedAt(0x3305) - before5, 1);
  b.moveToUID = 0;
  EXPECT_EQ(Node_Data.CountSquadronsAt(0x3305), before5 + 1);
  StrengthTotals t;
  Node_Data.CountRAFStrength(t, true);
  // Numbers 64 to 119 make 56, less the gap at 117.
  EXPECT_EQ(t.units[0] + t.units[1] + t.units[2], 55);
  StrengthTotals lw;
  Node_Data.CountGruppenStrength(lw, 0);
  // Numbers 160 to 231 make 72, with no gap.
  EXPECT_EQ(lw.units[0] + lw.units[1] + lw.units[2], 72);
}

}  // namespace
