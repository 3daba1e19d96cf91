// Unit strength over the days: replacement pilots, factory output, deliveries and the choice of
// the receiving unit, day-start repairs, Gruppen arriving and merging, RAF re-equipment and the
// rotation through the rest airfield.

#include "campaign/unit_strength.h"

#include <gtest/gtest.h>

#include <vector>

#include "campaign/campaign.h"
#include "campaign/campaign_calls.h"
#include "campaign/node_data.h"
#include "campaign/war_stats.h"
#include "core/math_lib.h"
#include "sample_tables.h"
#include "world/plane_type_flags.h"

namespace {

// Sector stations of the sample tables by group: 0x3300 in 2659, 0x3301 in 2660, 0x3302 in
// 2661, 0x3303 in 2662 (the quiet group); 0x3310 is 0x3300's satellite.
constexpr UWord kGroup0 = 0x3300;
constexpr UWord kGroup1 = 0x3301;
constexpr UWord kQuiet = 0x3303;
constexpr UWord kSatellite0 = 0x3310;

class UnitStrengthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdata::FillSampleTables(Node_Data);
    Node_Data.RegisterTables();
    // The units of each test, on the sample's nodes.
    Node_Data.squadrons.clear();
    production::ResetTable();
    Campaign::SetField(campaign_field::CAMPAIGN_START, 0);
    Campaign::SetField(campaign_field::DATE, 0);
  }

  Squadron& RAF(UByte number, SLong type, UWord airfield, UByte serviceable, UByte pilots = 20) {
    Squadron s;
    s.number = number;
    s.aircraftType = type;
    s.airfield = airfield;
    s.serviceable = serviceable;
    s.pilots = pilots;
    s.skill = 100;
    s.leaderSkill = 100;
    s.aivalue = 200;
    s.status = 2;
    Node_Data.squadrons.push_back(s);
    return Node_Data.squadrons.back();
  }
  Squadron& Gruppe(UByte number, UByte wader, UByte gruppe, UByte serviceable) {
    Squadron s;
    s.number = number;
    s.wader = wader;
    s.gruppeNumber = gruppe;
    s.aircraftType = Node_Data.geschwader[wader].aircraftType;
    s.serviceable = serviceable;
    s.pilots = serviceable;
    s.skill = 100;
    s.leaderSkill = 100;
    s.airfield = 0x3201;
    Node_Data.squadrons.push_back(s);
    return Node_Data.squadrons.back();
  }
  static void SetDay(SLong day) { Campaign::SetField(campaign_field::DATE, day * 86400); }
  static std::vector<SLong> Scripts() {
    std::vector<SLong> out;
    for (const CampaignCall& c : campaign_calls::RecordedOf(CampaignCall::INTEL_MESSAGE)) {
      out.push_back(c.a);
    }
    return out;
  }
};

// ---- Pilots ----

TEST_F(UnitStrengthTest, PilotsWantedByStrength) {
  struct Case {
    SLong aircraft;
    SLong wanted;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 2}, Case{12, 18}, Case{44, 44}, Case{45, 45},
                        Case{46, 45}, Case{200, 45}, Case{-3, 0}}) {
    EXPECT_EQ(production::PilotsWanted(c.aircraft), c.wanted) << c.aircraft;
  }
}

TEST_F(UnitStrengthTest, ReplacementPilotsJoinTwoAtMostWithTheCampaignsSkill) {
  struct Case {
    const char* name;
    UWord airfield;  // 0: a Gruppe
    UByte serviceable;
    UByte repairShort;
    UByte pilots;
    SLong newSkillBefore;
    UByte pilotsAfter;
    UByte skillAfter;
    SLong newSkillAfter;
  };
  const Case cases[] = {
      // wanted 18: two join at 60 then 55; the average takes the leader in.
      {"RAF", kGroup0, 12, 0, 10, 60, 12, 92, 50},
      // The quiet group: 30 points less, the campaign's skill kept.
      {"quiet", kQuiet, 12, 0, 10, 60, 12, 88, 60},
      // Below 15 the skill stays.
      {"raw", kGroup0, 12, 0, 10, 14, 12, 86, 14},
      // One short: one joins.
      {"one", kGroup0, 12, 0, 17, 60, 18, 97, 55},
      // Enough pilots, or no aircraft: none.
      {"enough", kGroup0, 12, 0, 18, 60, 18, 100, 60},
      {"none", kGroup0, 0, 0, 0, 60, 0, 100, 60},
      // 60 aircraft want what 45 want, no more.
      {"many", kGroup0, 40, 20, 44, 60, 45, 99, 55},
      // A Gruppe's pilots come at 90; the campaign's skill becomes 85.
      {"Gruppe", 0, 12, 0, 10, 60, 12, 98, 85},
  };
  for (const Case& c : cases) {
    Node_Data.squadrons.clear();
    Squadron& s = c.airfield != 0 ? RAF(64, PT_Spitfire1A, c.airfield, c.serviceable, c.pilots)
                                  : Gruppe(160, 0, 0, c.serviceable);
    s.pilots = c.pilots;
    s.repairShort = c.repairShort;
    Campaign::SetField(campaign_field::NEW_PILOT_SKILL, c.newSkillBefore);
    Squadron::AddReplacementPilots(s);
    EXPECT_EQ(s.pilots, c.pilotsAfter) << c.name;
    EXPECT_EQ(s.skill, c.skillAfter) << c.name;
    EXPECT_EQ(Campaign::Field(campaign_field::NEW_PILOT_SKILL), c.newSkillAfter) << c.name;
  }
}

// ---- Production ----

TEST_F(UnitStrengthTest, TheInitialTableAndItsIntervals) {
  EXPECT_EQ(Production_Table[0].weeklyOutput, 33);
  EXPECT_EQ(Production_Table[0].interval, 6300 / 33);
  EXPECT_EQ(Production_Table[1].weeklyOutput, 62);
  EXPECT_EQ(Production_Table[11].weeklyOutput, 20);
  EXPECT_EQ(Production_Table[2].weeklyOutput, 0);
  EXPECT_EQ(Production_Table[6].nextDelivery, 21600);
  // Above 6300 a week the interval would be 0: it is 1.
  EXPECT_EQ(production::IntervalOf(7000), 1);
  EXPECT_EQ(production::IntervalOf(0), 0);
}

TEST_F(UnitStrengthTest, UpdateProductionTakesTheLesserOfEachPairAndScalesToTheLimit) {
  Node_Data.items.clear();
  auto factory = [](UWord uid, SLong kind, SLong output) {
    ItemInfoRecord r;
    r.uid = uid;
    r.kind = kind;
    r.table = NT_FACTORIES;
    r.flags = NODE_PRODUCTION | NODE_COMMON | NODE_REGISTERED;
    r.extra.assign(94, 0);
    r.SetIntAt(78, output);
    Node_Data.items.push_back(r);
  };
  factory(0x3520, 9, 40);
  factory(0x3521, 7, 30);
  factory(0x3522, 10, 50);
  factory(0x3523, 8, 70);
  factory(0x3524, 17, 100);
  Node_Data.UpdateProduction();
  EXPECT_EQ(Production_Table[0].weeklyOutput, 30);
  EXPECT_EQ(Production_Table[0].interval, 210);
  EXPECT_EQ(Production_Table[1].weeklyOutput, 50);
  // Type 1's tens fell (62 to 50): one message, with its text.
  const auto calls = campaign_calls::RecordedOf(CampaignCall::INTEL_MESSAGE);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].a, 0x3000F);
  EXPECT_EQ(calls[0].c, 9987);
  EXPECT_EQ(calls[0].d, 50);
  // A limit of 0 + 75 below the sum (80) scales both.
  Node_Data.items.back().SetIntAt(78, 0);
  Node_Data.UpdateProduction();
  EXPECT_EQ(Production_Table[0].weeklyOutput, 75 * 30 / 80);
  EXPECT_EQ(Production_Table[1].weeklyOutput, 75 * 50 / 80);
  // Output 0 keeps the interval and stops deliveries.
  for (ItemInfoRecord& r : Node_Data.items) r.SetIntAt(78, 0);
  Node_Data.UpdateProduction();
  EXPECT_EQ(Production_Table[0].weeklyOutput, 0);
  EXPECT_EQ(Production_Table[0].interval, 6300 / 28);
  // A huge output gives an interval of 1.
  for (ItemInfoRecord& r : Node_Data.items) r.SetIntAt(78, 100000);
  Node_Data.UpdateProduction();
  EXPECT_EQ(Production_Table[0].interval, 1);
}

// ---- Deliveries ----

TEST_F(UnitStrengthTest, AFillingDeliveryPicksTheNextReceiverAtOnce) {
  Squadron& a = RAF(64, PT_Spitfire1A, kGroup1, 11);
  a.repairShort = 8;  // 19 in all: one more fills it
  RAF(65, PT_Spitfire1A, kGroup1, 14);
  Node_Data.SetDeliveryUnit(0, false);
  ProductionRecord& r = Production_Table[0];
  ASSERT_EQ(r.receiver, 64);
  EXPECT_EQ(r.fillTo, 12);
  Campaign::CurrentTime = r.nextDelivery + 1;
  const SLong due = r.nextDelivery;
  campaign_calls::ResetForTests();
  Node_Data.DeliverAircraft(20);
  EXPECT_EQ(Node_Data[64]->serviceable, 12);
  EXPECT_EQ(r.receiver, 65);
  EXPECT_EQ(r.fillTo, 16);
  EXPECT_EQ(r.nextDelivery, due + 60 * r.interval);
  EXPECT_EQ(Scripts(), (std::vector<SLong>{0x30007, 0x3000B}));
  EXPECT_EQ(WarStats::Counter(0, war_stats::DELIVERED), 1);
}

TEST_F(UnitStrengthTest, WithNoReceiverTheNextTryComesFifteenIntervalsOn) {
  ProductionRecord& r = Production_Table[0];
  Campaign::CurrentTime = 30000;
  Node_Data.DeliverAircraft(20);
  EXPECT_EQ(r.receiver, 0);
  EXPECT_EQ(r.nextDelivery, 30000 + 15 * r.interval);
  EXPECT_EQ(WarStats::Counter(0, war_stats::DELIVERED), 0);
}

TEST_F(UnitStrengthTest, DeliveriesFallingDueTogetherAreAllMadeUntilThreeHundredBehind) {
  RAF(64, PT_Spitfire1A, kGroup1, 0, 0);
  ProductionRecord& r = Production_Table[0];
  Node_Data.SetDeliveryUnit(0, false);
  ASSERT_EQ(r.receiver, 64);
  r.fillTo = 19;
  // Three due: all made.
  r.nextDelivery = 20000;
  Campaign::CurrentTime = 20000 + 2 * 60 * r.interval + 1;
  Node_Data.DeliverAircraft(20);
  EXPECT_EQ(Node_Data[64]->serviceable, 3);
  EXPECT_EQ(r.nextDelivery, 20000 + 3 * 60 * r.interval);
  // 301 intervals behind: one delivery, then the time is reset to just before now.
  Node_Data[64]->serviceable = 0;
  Campaign::CurrentTime = r.nextDelivery + 301 * r.interval;
  Node_Data.DeliverAircraft(20);
  EXPECT_EQ(Node_Data[64]->serviceable, 2);
  EXPECT_EQ(r.nextDelivery, Campaign::CurrentTime - 1 + 60 * r.interval);
  // Aircraft owed come sooner.
  r.owed = 1;
  const SLong before = r.nextDelivery;
  Campaign::CurrentTime = before + 1;
  Node_Data.DeliverAircraft(20);
  EXPECT_EQ(r.owed, 0);
  EXPECT_EQ(r.nextDelivery, before + 45 * r.interval);
}

TEST_F(UnitStrengthTest, ADeliveryAboveTheWeeksMinutesStillEnds) {
  RAF(64, PT_Spitfire1A, kGroup1, 0, 0);
  ProductionRecord& r = Production_Table[0];
  r.weeklyOutput = 7000;
  r.interval = 0;  // as an old table would hold it
  Node_Data.SetDeliveryUnit(0, false);
  r.fillTo = 19;
  r.nextDelivery = 20000;
  Campaign::CurrentTime = 20100;
  Node_Data.DeliverAircraft(20);
  EXPECT_EQ(r.interval, 1);
  EXPECT_GE(r.nextDelivery, 20100);
  EXPECT_GT(Node_Data[64]->serviceable, 0);
}

TEST_F(UnitStrengthTest, RAFReceiverChoiceByGroup) {
  // Group 2660's least serviceable is 14 (q1 = 3), group 2659's 8 (q0 = 2): group 2659.
  RAF(64, PT_Spitfire1A, kGroup1, 14);
  RAF(65, PT_Spitfire1A, kGroup0, 8);
  RAF(66, PT_Spitfire1A, kGroup0, 10);
  // Full aircraft (20 in all) never receive; another type never.
  Squadron& full = RAF(67, PT_Spitfire1A, kGroup0, 2);
  full.repairLong = 18;
  RAF(68, PT_Hurricane1A, kGroup0, 1);
  bool changed = false;
  SLong fill = 0;
  EXPECT_EQ(Node_Data.ChooseDeliveryUnit(0, false, changed, fill), 65);
  EXPECT_TRUE(changed);
  EXPECT_EQ(fill, 12);
  // The quiet group has no squadron of the type: none, and a change when there was one.
  Production_Table[0].receiver = 65;
  EXPECT_EQ(Node_Data.ChooseDeliveryUnit(0, true, changed, fill), 0);
  EXPECT_TRUE(changed);
  // The current receiver chosen again: no change.
  EXPECT_EQ(Node_Data.ChooseDeliveryUnit(0, false, changed, fill), 65);
  EXPECT_FALSE(changed);
}

TEST_F(UnitStrengthTest, LuftwaffeReceiverChoiceAndFillLevels) {
  // Geschwader 3 (sample: a bomber kind) and its Gruppen.
  Node_Data.geschwader.assign(2, Geschwader{});
  Node_Data.geschwader[0].aircraftType = PT_Do17;
  Node_Data.geschwader[1].aircraftType = PT_Bf109E4;
  Gruppe(160, 0, 0, 20);
  Gruppe(161, 0, 1, 30);
  Gruppe(163, 1, 0, 25);
  bool changed = false;
  SLong fill = 0;
  // Bombers: cap 36; m = 16 and 6: 1000 - 6m, the larger wins (161).
  EXPECT_EQ(Node_Data.ChooseDeliveryUnit(PT_Do17, false, changed, fill), 161);
  EXPECT_TRUE(changed);
  // 30 serviceable: the first step above is 36 (27 and 30 are for fighters).
  EXPECT_EQ(fill, 36);
  // Fighters: 25 serviceable fills to 27.
  EXPECT_EQ(Node_Data.ChooseDeliveryUnit(PT_Bf109E4, false, changed, fill), 163);
  EXPECT_EQ(fill, 27);
  // Slow supply: to one more than it has.
  Node_Data.geschwader[1].slowSupply = 1;
  EXPECT_EQ(Node_Data.ChooseDeliveryUnit(PT_Bf109E4, false, changed, fill), 163);
  EXPECT_EQ(fill, 26);
  // Not arrived: none.
  Node_Data[163]->notArrived = 100;
  EXPECT_EQ(Node_Data.ChooseDeliveryUnit(PT_Bf109E4, false, changed, fill), 0);
}

// ---- Day start ----

TEST_F(UnitStrengthTest, RAFLongRepairsByTheSectorStationsDamage) {
  struct Case {
    UByte damage;
    SLong leastBack;
    SLong mostBack;
    SLong writtenOff;
  };
  for (const Case& c : {Case{29, 2, 2, 0}, Case{30, 1, 2, 0}, Case{69, 1, 2, 0}, Case{70, 0, 1, 0},
                        Case{99, 0, 1, 0}, Case{100, 0, 0, 2}}) {
    for (int draws = 0; draws < 8; ++draws) {
      Node_Data.squadrons.clear();
      production::ResetTable();
      Math_Lib.ResetForTests();
      for (int i = 0; i < draws; ++i) Math_Lib.Rnd();
      Node_Data.ItemInfo(kGroup0)->SetByteAt(99, c.damage);
      Squadron& s = RAF(64, PT_Spitfire1A, kGroup0, 5);
      s.repairLong = 5;
      Node_Data.DayStartRepairs();
      const SLong back = Node_Data[64]->serviceable - 5;
      EXPECT_GE(back, c.leastBack) << int(c.damage);
      EXPECT_LE(back, c.mostBack) << int(c.damage);
      EXPECT_EQ(5 - Node_Data[64]->repairLong - back, c.writtenOff) << int(c.damage);
      EXPECT_EQ(Production_Table[0].owed, c.writtenOff) << int(c.damage);
    }
  }
}

TEST_F(UnitStrengthTest, ShortRepairsAreFasterAtAnUndamagedAirfieldAndWithIdleSquadrons) {
  // At the satellite (a = 1): (150 - 0) x 3 / 150 = 3 short repairs back.
  Squadron& s = RAF(64, PT_Spitfire1A, kSatellite0, 5);
  s.repairShort = 10;
  // Two more squadrons of its class with nothing in repair there (one still idle after it
  // counts itself out) make it 4.
  RAF(65, PT_Spitfire1A, kSatellite0, 12);
  RAF(66, PT_Spitfire1B, kSatellite0, 12);
  Node_Data.DayStartRepairs();
  EXPECT_EQ(Node_Data[64]->repairShort, 6);
  EXPECT_EQ(Node_Data[64]->serviceable, 9);
  EXPECT_EQ(WarStats::Counter(0, war_stats::DAY_REPAIRED), 4);
  // A wrecked airfield: one a day.
  Node_Data.ItemInfo(kSatellite0)->SetByteAt(99, 100);
  Node_Data.DayStartRepairs();
  EXPECT_EQ(Node_Data[64]->repairShort, 5);
}

TEST_F(UnitStrengthTest, GruppenRepairsAtTheDayStart) {
  Node_Data.geschwader.assign(1, Geschwader{});
  Node_Data.geschwader[0].aircraftType = PT_Do17;
  struct Case {
    UByte repairShort, repairLong, shortAfter, longAfter;
  };
  for (const Case& c : {Case{5, 2, 2, 2}, Case{2, 2, 1, 1}, Case{0, 2, 0, 1}, Case{2, 0, 0, 0}}) {
    Node_Data.squadrons.clear();
    Squadron& g = Gruppe(160, 0, 0, 10);
    g.repairShort = c.repairShort;
    g.repairLong = c.repairLong;
    Node_Data.DayStartRepairs();
    EXPECT_EQ(Node_Data[160]->repairShort, c.shortAfter);
    EXPECT_EQ(Node_Data[160]->repairLong, c.longAfter);
    EXPECT_EQ(Node_Data[160]->serviceable,
              10 + c.repairShort + c.repairLong - c.shortAfter - c.longAfter);
  }
}

TEST_F(UnitStrengthTest, TheSecondGruppeArrivingOnItsDayBooksADelivery) {
  Node_Data.geschwader.assign(1, Geschwader{});
  Node_Data.geschwader[0].aircraftType = PT_Do17;
  Node_Data.geschwader[0].arrivalDay = 5;
  Gruppe(160, 0, 0, 20).notArrived = 100;
  Gruppe(161, 0, 1, 27).notArrived = 100;
  SetDay(4);
  Node_Data.GruppenDayStart();
  EXPECT_EQ(Node_Data[161]->notArrived, 100);
  SetDay(5);
  Node_Data.GruppenDayStart();
  EXPECT_EQ(Node_Data[160]->notArrived, 0);
  EXPECT_EQ(Node_Data[161]->notArrived, 0);
  EXPECT_EQ(WarStats::Counter(PT_Do17, war_stats::DELIVERED), 27);
  EXPECT_EQ(WarStats::Counter(PT_Do17, war_stats::INITIAL), 20);
  EXPECT_EQ(Scripts(), (std::vector<SLong>{0x400EC}));
}

TEST_F(UnitStrengthTest, TheWeakestBomberGruppeIsBrokenUpToFillTheOthers) {
  Node_Data.geschwader.assign(1, Geschwader{});
  Node_Data.geschwader[0].aircraftType = PT_He111;
  Squadron& weakest = Gruppe(160, 0, 0, 8);
  weakest.repairShort = 2;
  weakest.pilots = 6;
  Gruppe(161, 0, 1, 12);
  Gruppe(162, 0, 2, 35);
  SetDay(1);
  Node_Data.GruppenDayStart();
  // 161 needs 18: all eight serviceable and both in repair, six pilots with them.
  EXPECT_EQ(Node_Data[160]->serviceable, 0);
  EXPECT_EQ(Node_Data[160]->repairShort, 0);
  EXPECT_EQ(Node_Data[160]->pilots, 0);
  EXPECT_EQ(Node_Data[161]->serviceable, 20);
  EXPECT_EQ(Node_Data[161]->repairShort, 2);
  EXPECT_EQ(Node_Data[161]->pilots, 18);
  EXPECT_EQ(Node_Data[162]->serviceable, 35);
  // Two strong against one weak with a small shortfall: nothing moves.
  Node_Data.squadrons.clear();
  Gruppe(160, 0, 0, 25);
  Gruppe(161, 0, 1, 31);
  Gruppe(162, 0, 2, 35);
  Node_Data.GruppenDayStart();
  EXPECT_EQ(Node_Data[160]->serviceable, 25);
}

TEST_F(UnitStrengthTest, RAFReequipsOneSquadronADayFromDayTwelve) {
  struct Case {
    SLong day;
    SLong changedNumber;  // 0: none
    SLong typeAfter;
  };
  for (const Case& c : {Case{11, 0, 0}, Case{12, 65, PT_Spitfire1B}, Case{13, 67, PT_Hurricane1B},
                        Case{20, 65, PT_Spitfire1B}}) {
    Node_Data.squadrons.clear();
    RAF(64, PT_Spitfire1A, kGroup0, 10);
    RAF(65, PT_Spitfire1A, kGroup0, 5);
    RAF(66, PT_Hurricane1A, kGroup0, 12);
    RAF(67, PT_Hurricane1A, kGroup0, 3);
    SetDay(c.day);
    Node_Data.GruppenDayStart();
    SLong changed = 0;
    for (const Squadron& s : Node_Data.squadrons) {
      if (s.aircraftType == PT_Spitfire1B || s.aircraftType == PT_Hurricane1B) {
        EXPECT_EQ(changed, 0) << "day " << c.day;
        changed = s.number;
        EXPECT_EQ(s.aircraftType, c.typeAfter) << "day " << c.day;
      }
    }
    EXPECT_EQ(changed, c.changedNumber) << "day " << c.day;
  }
}

TEST_F(UnitStrengthTest, RotationThroughTheRestAirfield) {
  struct Case {
    bool restedFresh;  // level 0, else 1
    bool otherTired;   // level 2, else 1
    bool moves;
  };
  for (const Case& c :
       {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
    Node_Data.squadrons.clear();
    Squadron& rested = RAF(64, PT_Spitfire1A, Squadron::REST_AIRFIELD, c.restedFresh ? 16 : 8);
    rested.aivalue = c.restedFresh ? 250 : 200;
    rested.skill = c.restedFresh ? 200 : 100;
    rested.leaderSkill = c.restedFresh ? 200 : 100;
    Squadron& tired = RAF(65, PT_Spitfire1A, kGroup0, c.otherTired ? 12 : 4);
    if (c.otherTired) tired.status = Squadron::STATUS_GROUNDED;
    ASSERT_EQ(Node_Data[64]->ReadinessLevel(), c.restedFresh ? 0 : 1);
    ASSERT_EQ(Node_Data[65]->ReadinessLevel(), c.otherTired ? 2 : 1);
    Node_Data.RotateThroughRestAirfield();
    EXPECT_EQ(Node_Data[64]->moveToUID, c.moves ? kGroup0 : 0);
    EXPECT_EQ(Node_Data[65]->moveToUID, c.moves ? Squadron::REST_AIRFIELD : 0);
  }
}

}  // namespace
