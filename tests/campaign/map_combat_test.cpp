// Interception and combat on the campaign map: the interception range, break-offs for fuel, no
// pursuit over the continent, the targets a flight picks, its station in a fight, the relative
// strength, the losses of one attack by draw, and squads that break off or are wiped out.

#include "campaign/map_combat.h"

#include <gtest/gtest.h>

#include <vector>

#include "campaign/campaign_calls.h"
#include "campaign/squad_diary.h"

#include "map_raid_fixture.h"

namespace mapcombat_test {

using namespace campaigntest;

SLong NoFuel(const Coords3D&, SLong) {
  return 0;
}
SLong MuchFuel(const Coords3D&, SLong) {
  return 50000000;
}

class MapCombatTest : public MapRaidBase {
 protected:
  void SetUp() override {
    MapRaidBase::SetUp();
    Campaign_Packages.state.PlayerSide = 1;
    Fuel(&NoFuel);
  }
  static void Fuel(SLong (*fuel)(const Coords3D&, SLong)) {
    map_combat::Services s = map_combat::GetServices();
    s.legFuelHome = fuel;
    map_combat::SetServices(s);
  }
  // An RAF intercept of 12 Spitfires (package 5) and a raid of He 111s (package 20).
  Package& Fighters(int aircraft = 12) { return Make(5, 1, {{PT_Spitfire1A, 1, aircraft}}); }
  Package& Raid(const std::vector<SquadSpec>& squads = {{PT_He111, 12, 9}}) {
    return Make(20, 12, squads);
  }
  static UWord Leader(Package& p, int n) { return Sq(p, n).leader; }
};

TEST_F(MapCombatTest, TheBaseInterceptionRangeFollowsThePressure) {
  const std::pair<float, SLong> cases[] = {
      {950.0f, 150000},   {959.9f, 150000},   {960.0f, 234375},  {1000.0f, 1171875},
      {1013.0f, 1476562}, {1014.0f, 1500000}, {1040.0f, 1500000}};
  for (const auto& [pressure, range] : cases) {
    EXPECT_EQ(MapInterceptBaseRange(pressure), range) << pressure;
  }
}

TEST_F(MapCombatTest, TheInterceptionRangeGrowsWithTheFlightsInTheAir) {
  Package& raid = Raid();
  Node_Data[Sq(Fighters(), 0).squadNum]->leaderSkill = 206;  // (206 + 50) / 256 = 1
  Package& own = Campaign_Packages.pack[5];
  // One enemy squad of 9 in the air: c = 10 b / 30.
  Sq(own, 0).aircraft = 12 | 2 << 4;
  EXPECT_EQ(MapInterceptRange(own, raid, 1014.0f), 500000);
  Sq(own, 0).aircraft = 12 | 3 << 4;
  EXPECT_EQ(MapInterceptRange(own, raid, 1014.0f), 562500);  // (3 + 6) / 8 of the base
  EXPECT_EQ(MapInterceptRange(own, raid, 950.0f), 56250);
}

TEST_F(MapCombatTest, AVectoredPackageInterceptsWithinRangeOrByChance) {
  Package& raid = Raid();
  Package& own = Fighters();
  Node_Data[Sq(own, 0).squadNum]->leaderSkill = 206;
  MapWeather::Set(MapWeather::PRESSURE, 1014.0f);
  own.status = 17;
  Sq(own, 0).status = 17;
  Put(own, 0, 0, 300000, 0);
  map_flight::SetTarget(*Flight(own, 0), Leader(raid, 0));
  const auto messages = [] {
    std::vector<SLong> out;
    for (const CampaignCall& c : campaign_calls::RecordedOf(CampaignCall::INTEL_MESSAGE)) {
      out.push_back(c.a);
    }
    return out;
  };
  UByte& response = own.raids[0].response[1];
  // D = (9 + 1) x ((12 + 6) x 1,500,000 / 8) / 30 = 1,125,000. At 1,400,000 only a lucky draw
  // intercepts: the first failure is reported, the next 15 are not.
  Put(raid, 0, 1400000, 300000, 0);
  Script({0xFFFF});
  MapPrecombat(5, 0);
  EXPECT_EQ(own.status, 17);
  EXPECT_EQ(messages(), std::vector<SLong>{0x20004});
  EXPECT_EQ((response >> 1) & 0xF, 15);
  Script({0xFFFF});
  MapPrecombat(5, 0);
  EXPECT_EQ(messages().size(), 1u);
  EXPECT_EQ((response >> 1) & 0xF, 14);
  Script({0});
  MapPrecombat(5, 0);
  EXPECT_EQ(own.status, 18);
  // Inside D it always intercepts.
  campaign_calls::ResetForTests();
  own.status = 17;
  Put(raid, 0, 1000000, 300000, 0);
  Script({0xFFFF, 0xFFFF});
  MapPrecombat(5, 0);
  EXPECT_EQ(own.status, 18);
  EXPECT_EQ(messages(), (std::vector<SLong>{0x5006B, 0x300F5}));
}

TEST_F(MapCombatTest, AVectoredFlightClosesClimbsOrWaits) {
  Package& raid = Raid();
  Package& own = Fighters();
  map_flight::SetTarget(*Flight(own, 0), Leader(raid, 0));
  map_combat::Services s = map_combat::GetServices();
  s.cruiseSpeed = [](const InfoAirGrp&, Angles&) { return SLong{10000}; };
  map_combat::SetServices(s);
  // Far off on the level: 1.3 x 10000 cm/s for 20 s straight at the target (the table sine
  // is good to a few parts in 10,000).
  Put(raid, 0, 5000000, 300000, 0);
  Put(own, 0, 0, 300000, 0);
  MapApproachTarget(5, 0);
  EXPECT_NEAR(Flight(own, 0)->World.X, 260000, 100);
  EXPECT_NEAR(Flight(own, 0)->World.Z, 0, 100);
  EXPECT_NEAR(Flight(own, 0)->World.Y, 300000, 100);
  // Close below a target 2000 ft higher it climbs 800 ft.
  Put(own, 0, 4600000, 300000 - 60960, 0);
  MapApproachTarget(5, 0);
  EXPECT_EQ(Flight(own, 0)->World.Y, 300000 - 60960 + 24384);
  EXPECT_EQ(Flight(own, 0)->World.X, 4600000);
  // A vectored package within 10 km holds for the interception.
  own.status = 17;
  Put(own, 0, 4200000, 300000, 0);
  MapApproachTarget(5, 0);
  EXPECT_EQ(Flight(own, 0)->World.X, 4200000);
}

TEST_F(MapCombatTest, IsOverContinentIsTheLineHundredKilometresOut) {
  EXPECT_FALSE(IsOverContinent(10000000, 0));
  EXPECT_TRUE(IsOverContinent(10000001, 0));
  EXPECT_TRUE(IsOverContinent(0, -10000001));
  EXPECT_FALSE(IsOverContinent(Coords3D{20000000, 0, 15000000}));
}

TEST_F(MapCombatTest, AFlightThatCannotGetHomeBreaksOffInsteadOfEngaging) {
  Package& raid = Raid();
  Package& own = Fighters();
  own.status = 18;
  Put(raid, 0, 1000000, 300000, 0);
  Put(own, 0, 1200000, 300000, 0);
  map_flight::SetTarget(*Flight(own, 0), Leader(raid, 0));
  Sq(own, 0).status = 17;
  Sq(own, 0).range = 50000000;  // the fuel home, but not the 1,000,000 spare
  Fuel(&MuchFuel);
  MapPrecombat(5, 0);
  EXPECT_NE(Sq(own, 0).options & SQUAD_BROKEN_OFF, 0);
  EXPECT_EQ(Sq(own, 0).status, 19);
  EXPECT_EQ(map_flight::State(*Flight(own, 0)), MAP_HOMEWARD);
  EXPECT_EQ(map_flight::Target(*Flight(own, 0)), 0);
  // With the spare it picks its target and closes in to fight.
  Sq(own, 0).options = 0;
  Sq(own, 0).status = 17;
  Sq(own, 0).range = 52000000;
  map_flight::SetState(*Flight(own, 0), MAP_PRECOMBAT);
  map_flight::SetTarget(*Flight(own, 0), Leader(raid, 0));
  MapPrecombat(5, 0);
  EXPECT_EQ(Sq(own, 0).status, 18);
  EXPECT_EQ(map_flight::Target(*Flight(own, 0)), Leader(raid, 0));
  EXPECT_EQ(map_flight::State(*Flight(own, 0)), MAP_COMBAT);
}

TEST_F(MapCombatTest, NoPursuitOverTheContinent) {
  Package& raid = Raid({{PT_He111, 12, 9}, {PT_He111, 12, 9}});
  Package& own = Fighters();
  own.status = 18;
  Put(own, 0, 1000000, 300000, 0);
  Put(raid, 0, 30000000, 300000, 0);  // gone home over the continent
  Put(raid, 1, 1100000, 300000, 0);
  map_flight::SetTarget(*Flight(own, 0), Leader(raid, 0));
  MapPrecombat(5, 0);
  EXPECT_EQ(map_flight::Target(*Flight(own, 0)), Leader(raid, 1));
  // With every flight of the raid over the continent it gives up.
  Put(raid, 1, 30000000, 300000, 0);
  map_flight::SetTarget(*Flight(own, 0), Leader(raid, 0));
  MapPrecombat(5, 0);
  EXPECT_EQ(map_flight::Target(*Flight(own, 0)), 0);
  EXPECT_NE(Sq(own, 0).options & SQUAD_BROKEN_OFF, 0);
}

TEST_F(MapCombatTest, PickEngageTargetChoosesByTheOptionsAndSkipsTheContinent) {
  Package& raid = Raid({{PT_He111, 12, 9}, {PT_Bf109E4, 24, 9}});
  ASSERT_EQ(raid.RaidOfSquad(1), 0);
  Put(raid, 0, 1000000, 300000, 0);
  Put(raid, 1, 1000000, 300000, 0);
  int found = 0;
  EXPECT_EQ(PickEngageTarget(20, 0, 1, &found), Leader(raid, 1));  // escorts first
  EXPECT_EQ(found, 2);
  EXPECT_EQ(PickEngageTarget(20, 0, 2), Leader(raid, 0));  // bombers first
  // A fresh escort wins over an engaged one only inside its group: bombers still come second.
  map_flight::SetTarget(*Flight(raid, 1), 0x1234);
  EXPECT_EQ(PickEngageTarget(20, 0, 1), Leader(raid, 1));
  Put(raid, 0, 30000000, 300000, 0);
  EXPECT_EQ(PickEngageTarget(20, 0, 2), Leader(raid, 1));
  Put(raid, 1, 30000000, 300000, 0);
  EXPECT_EQ(PickEngageTarget(20, 0, 2, &found), 0);
  EXPECT_EQ(found, 0);
}

TEST_F(MapCombatTest, CombatPositionStationsEachSideOffTheTarget) {
  Package& raid = Make(17, 12, std::vector<SquadSpec>(10, {PT_He111, 12, 9}));
  Package& own = Make(5, 1, {{PT_Spitfire1A, 1, 12}, {PT_Spitfire1A, 1, 12}});
  const Coords3D at{1000000, 200000, 1000000};
  Put(raid, 0, at.X, at.Y, at.Z);
  Put(own, 0, at.X, at.Y, at.Z);
  Put(own, 1, 0, 0, 0);
  map_flight::SetTarget(*Flight(own, 1), Leader(raid, 0));
  MapCombatPosition(5, 1);
  EXPECT_EQ(Flight(own, 1)->World.Z, at.Z - 5 * 10000 + 200000);
  EXPECT_EQ(Flight(own, 1)->World.X, at.X + 1 * 20000 - 200000);
  EXPECT_EQ(Flight(own, 1)->World.Y, at.Y);
  // The Luftwaffe side: package 17 is 1 mod 16, squad 9 is 1 mod 8.
  Put(raid, 9, 0, 0, 0);
  map_flight::SetTarget(*Flight(raid, 9), Leader(own, 0));
  MapCombatPosition(17, 9);
  EXPECT_EQ(Flight(raid, 9)->World.Z, at.Z + 10000 - 200000);
  EXPECT_EQ(Flight(raid, 9)->World.X, at.X - 20000 + 200000);
  // Within 3 km it stays where it is.
  Put(own, 1, at.X + 100000, at.Y, at.Z);
  MapCombatPosition(5, 1);
  EXPECT_EQ(Flight(own, 1)->World.X, at.X + 100000);
}

TEST_F(MapCombatTest, RelativeStrengthWeighsSkillTypesAndNumbers) {
  Package& raid = Raid({{PT_He111, 12, 9}, {PT_Bf109E4, 24, 4}});
  Package& own = Fighters(9);
  Node_Data[Sq(own, 0).squadNum]->skill = 55;
  Node_Data[Sq(raid, 1).squadNum]->skill = 100;
  Node_Data[Sq(raid, 0).squadNum]->skill = 55;
  // Fighter against fighter: (100 - 55) x 2 / 45 = 2, and half of 4 - 9.
  EXPECT_EQ(MapRelativeStrength(20, 5, 0, 1), 0);  // trunc(-2.5 + 2)
  // Against bombers the skill part is -4, doubled: -8.
  EXPECT_EQ(MapRelativeStrength(20, 5, 0, 0), -8);
  // The bombers' view of the fighters: +4 for being bombers, half of 9 - 9.
  EXPECT_EQ(MapRelativeStrength(5, 20, 0, 0), 4);
}

struct DrawCase {
  const char* name;
  UWord draw;
  int inAir;
  int out;
  int damaged;
  int home;
  int writtenOff;
  int aircrew;
  bool leader;
  int losses;  // the victim's diary
  int diaryDamaged;
  int pilots;
  int kills;  // the attacker's diary
  int result;
};

void PrintTo(const DrawCase& c, std::ostream* os) {
  *os << c.name;
}

class AttritionTest : public MapCombatTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(AttritionTest, OneAttackByDraw) {
  const DrawCase& c = GetParam();
  Package& own = Fighters(9);
  Package& raid = Raid({{PT_Bf109E4, 16, 9}});
  Diary(own);
  Diary(raid);
  const SquadronBase* victim = SquadDiary::SquadOfRef(Sq(own, 0).diaryLink);
  const LWSquadEntry* attacker = SquadDiary::LWOfRef(Sq(raid, 0).diaryLink);
  ASSERT_NE(victim, nullptr);
  ASSERT_NE(attacker, nullptr);
  // The hit, the draw, then the draw that picks a damaged aircraft (none yet).
  Script({0, c.draw, 0xFFFF});
  EXPECT_EQ(MapAttrition(5, 0, 10, 20, 0), c.result);
  const ULong w = Sq(own, 0).aircraft;
  EXPECT_EQ(AircraftNibble(w, 4), c.inAir);
  EXPECT_EQ(AircraftNibble(w, AC_OUT_SHIFT), c.out);
  EXPECT_EQ(AircraftNibble(w, AC_DAMAGED_SHIFT), c.damaged);
  EXPECT_EQ(AircraftNibble(w, AC_HOME_SHIFT), c.home);
  EXPECT_EQ(AircraftNibble(w, AC_WRITTEN_OFF_SHIFT), c.writtenOff);
  EXPECT_EQ(AircraftNibble(w, AC_AIRCREW_SHIFT), c.aircrew);
  EXPECT_EQ((w & AC_LEADER_LOST) != 0, c.leader);
  EXPECT_EQ(victim->numlosses, c.losses);
  EXPECT_EQ(victim->numacdamaged, c.diaryDamaged);
  EXPECT_EQ(victim->numpilotslost, c.pilots);
  EXPECT_EQ(victim->leaderLost, c.leader ? 1 : 0);
  EXPECT_EQ(attacker->kills[0], c.kills);  // the Spitfire's class
}

INSTANTIATE_TEST_SUITE_P(
    Draws, AttritionTest,
    ::testing::Values(
        DrawCase{"8192 nothing", 8192, 9, 0, 0, 0, 0, 0, false, 0, 0, 0, 0, 0},
        DrawCase{"8193 damaged", 8193, 9, 0, 1, 0, 0, 0, false, 0, 1, 0, 0, 0},
        DrawCase{"20480 damaged", 20480, 9, 0, 1, 0, 0, 0, false, 0, 1, 0, 0, 0},
        DrawCase{"20481 forced out home", 20481, 8, 1, 0, 1, 0, 0, false, 0, 1, 0, 1, 0},
        DrawCase{"36864 forced out home", 36864, 8, 1, 0, 1, 0, 0, false, 0, 1, 0, 1, 0},
        DrawCase{"36865 written off", 36865, 8, 1, 0, 0, 1, 0, false, 0, 1, 0, 1, 0},
        DrawCase{"40960 written off", 40960, 8, 1, 0, 0, 1, 0, false, 0, 1, 0, 1, 0},
        DrawCase{"40961 shot down", 40961, 8, 1, 0, 0, 0, 0, false, 1, 0, 0, 1, 1},
        DrawCase{"53249 aircrew", 53249, 8, 1, 0, 0, 0, 1, false, 1, 0, 1, 1, 1},
        DrawCase{"65280 aircrew", 65280, 8, 1, 0, 0, 0, 1, false, 1, 0, 1, 1, 1},
        DrawCase{"65281 the leader", 65281, 8, 1, 0, 0, 0, 1, true, 1, 0, 1, 1, 1}));

TEST_F(MapCombatTest, AttritionMissesOnTheChanceAndCountsAircrewOverEngland) {
  Package& own = Fighters(9);
  Package& raid = Raid({{PT_He111, 12, 9}});
  Diary(own);
  Diary(raid);
  // A chance of 0 (a relative strength of 10 against 10 - S) never hits, whatever the draws.
  for (UWord d : {UWord{0}, UWord{40000}, UWord{65535}}) {
    Script({d, 65535, 65535});
    EXPECT_EQ(MapAttrition(20, 0, 0, 5, 0), 0);
  }
  EXPECT_EQ(Sq(raid, 0).aircraft, 9u | 9u << 4);
  // A bomber shot down over England: 44000 + (Z - X + 10,000,000) / 1000 puts the crew down.
  Put(raid, 0, 0, 300000, 0);
  Script({0, 44000, 0xFFFF});
  EXPECT_EQ(MapAttrition(20, 0, 10, 5, 0), 1);
  EXPECT_EQ(AircraftNibble(Sq(raid, 0).aircraft, AC_AIRCREW_SHIFT), 1);
  // Over the continent the same draw does not.
  Put(raid, 0, 20000000, 300000, 0);
  Script({0, 44000, 0xFFFF});
  EXPECT_EQ(MapAttrition(20, 0, 10, 5, 0), 1);
  EXPECT_EQ(AircraftNibble(Sq(raid, 0).aircraft, AC_AIRCREW_SHIFT), 1);
  EXPECT_EQ(AircraftNibble(Sq(raid, 0).aircraft, AC_OUT_SHIFT), 2);
}

TEST_F(MapCombatTest, CountersSaturateInsteadOfSpillingIntoTheNextNibble) {
  ULong w = 0xF0F;
  StepAircraftNibble(w, AC_OUT_SHIFT, 1);
  EXPECT_EQ(w, 0xF0Fu);
  StepAircraftNibble(w, 4, -1);
  EXPECT_EQ(w, 0xF0Fu);
}

TEST_F(MapCombatTest, AnAttackSquadBreakingOffTakesItsUnitsNeighboursInsideTheList) {
  Package& raid = Raid({{PT_He111, 12, 9}, {PT_He111, 12, 9}, {PT_Do17, 12, 9}});
  ASSERT_EQ(Sq(raid, 0).squadNum, Sq(raid, 1).squadNum);
  ASSERT_NE(Sq(raid, 1).squadNum, Sq(raid, 2).squadNum);
  Sq(raid, 0).role = 9;
  Script({40000});
  EXPECT_FALSE(MapSquadCasualties(20, 0, true));
  EXPECT_NE(Sq(raid, 0).options & SQUAD_BROKEN_OFF, 0);
  EXPECT_NE(Sq(raid, 1).options & SQUAD_BROKEN_OFF, 0);
  EXPECT_EQ(Sq(raid, 2).options & SQUAD_BROKEN_OFF, 0);
  // The last squad of the list looks no further than the list.
  Sq(raid, 2).role = 9;
  Script({40000});
  EXPECT_FALSE(MapSquadCasualties(20, 2, true));
  EXPECT_NE(Sq(raid, 2).options & SQUAD_BROKEN_OFF, 0);
}

TEST_F(MapCombatTest, ASquadShotOutOfTheAirLeavesItsPackageInTheSameRound) {
  Package& raid = Raid({{PT_He111, 12, 1}});
  Package& own = Fighters();
  const UWord bomber = Leader(raid, 0);
  static std::vector<std::pair<int, int>> booked;
  booked.clear();
  map_combat::Services services = map_combat::GetServices();
  services.bookSquadReturn = [](int package, int squad) { booked.emplace_back(package, squad); };
  map_combat::SetServices(services);
  own.targets[0].Set(bomber);
  Diary(own);
  Diary(raid);
  Put(raid, 0, 1000000, 300000, 0);
  Put(own, 0, 1000000, 300000, 0);
  map_flight::SetState(*Flight(own, 0), MAP_COMBAT);
  map_flight::SetTarget(*Flight(own, 0), bomber);
  Sq(own, 0).status = 18;
  // The hit, a shot down, the damaged pick, no return fire, the round's end draw.
  Script({0, 50000, 0xFFFF, 0xFFFF, 0});
  MapCombat(5, 0);
  // Released, and its package, now without a squad in the fight, finished.
  EXPECT_EQ(Sq(raid, 0).status, 23);
  EXPECT_EQ(own.targets[0].uid, PackageList::RaidCode(20, 0));
  EXPECT_EQ(raid.status, PACKAGE_FINISHED);
  EXPECT_EQ(booked, (std::vector<std::pair<int, int>>{{20, 0}}));
  // The fighters, all still in the air, are vectored again.
  EXPECT_EQ(map_flight::State(*Flight(own, 0)), MAP_PRECOMBAT);
  EXPECT_EQ(Sq(own, 0).status, 17);
  EXPECT_EQ(Sq(own, 0).state2, 1);
}

TEST_F(MapCombatTest, AFightEndsAfterAboutTwentyRounds) {
  Package& raid = Raid({{PT_Bf109E4, 16, 9}});
  Package& own = Fighters(9);
  Diary(own);
  Diary(raid);
  Put(raid, 0, 1000000, 300000, 0);
  Put(own, 0, 1000000, 300000, 0);
  map_flight::SetTarget(*Flight(own, 0), Leader(raid, 0));
  map_flight::SetTarget(*Flight(raid, 0), Leader(own, 0));
  Sq(own, 0).status = 18;
  Sq(raid, 0).status = 18;
  int rounds = 0;
  // Draws that never hit: each round only the end draw decides, here always 4 of 5.
  for (; rounds < 40 && (Sq(own, 0).options & SQUAD_BROKEN_OFF) == 0; ++rounds) {
    map_flight::SetState(*Flight(own, 0), MAP_COMBAT);
    Script({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF});
    MapCombat(5, 0);
  }
  EXPECT_EQ(rounds, 17);  // 4 + state2 above 20 first at round 17
  EXPECT_EQ(map_flight::State(*Flight(own, 0)), MAP_HOMEWARD);
  EXPECT_EQ(Sq(own, 0).aircraft & 0xFF, 9u | 9u << 4);
}

}  // namespace mapcombat_test
