// The aircraft's launcher records from its shape and weight-load variant, and the launcher
// queries: the family test, barrels and bomb racks, the muzzle data and the muzzle's world
// position turned by the aircraft's attitude.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <vector>

#include "core/error_reporter.h"
#include "engine3d/animation_data.h"
#include "engine3d/contact_points.h"
#include "engine3d/builtin_shapes.h"
#include "engine3d/engine3d_hooks_install.h"
#include "engine3d/launchers.h"
#include "engine3d/shape_headers.h"
#include "engine3d/weapons_table.h"
#include "shape_stream_fixture.h"
#include "sim/support/movement_test_support.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "world/net_hooks.h"

namespace {

namespace lr = launcher_record;

struct ExpectedRecord {
  UByte type;
  SWord initial;  // also the rounds
  UByte index;    // the launcher entry
  UWord store;
};

struct WalkCase {
  const char* name;
  ShapeNum shape;
  int variant;
  int count;
  std::vector<ExpectedRecord> records;  // type 0xd0: an empty place
};

void PrintTo(const WalkCase& c, std::ostream* os) {
  *os << c.name;
}

class LauncherWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(LauncherWalk, ArmsTheAircraftFromItsShapeAndVariant) {
  const WalkCase& c = GetParam();
  AirStruc aircraft;
  aircraft.shape = c.shape;
  aircraft.weap.state1 = static_cast<UByte>(c.variant << 3);
  ASSERT_EQ(animation_data::AllocAnimData(&aircraft), 159);
  EXPECT_EQ(lr::Count(aircraft), c.count);
  for (size_t n = 0; n < c.records.size(); ++n) {
    const UByte* r = lr::Record(aircraft, static_cast<int>(n));
    const ExpectedRecord& e = c.records[n];
    EXPECT_EQ(r[lr::TYPE], e.type) << "record " << n;
    if (e.type == LT_CONTACT) continue;
    EXPECT_EQ(lr::Initial(r), e.initial) << "record " << n;
    EXPECT_EQ(lr::Rounds(r), e.initial) << "record " << n;
    EXPECT_EQ(r[lr::INDEX], e.index) << "record " << n;
    EXPECT_EQ(lr::StoreShape(r), e.store) << "record " << n;
  }
  aircraft.ReleaseAnim();
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, LauncherWalk,
    ::testing::Values(
        // Four guns in each wing (entries 0-3 and 4-7), the trail in the last record.
        WalkCase{"EightGunFighter",
                 25,
                 0,
                 5,
                 {{0x00, 1200, 0, 0},
                  {0x00, 1336, 4, 0},
                  {LT_CONTACT, 0, 0, 0},
                  {LT_CONTACT, 0, 0, 0},
                  {0x80, 0x7fff, 8, 0}}},
        WalkCase{"EightGunFighterLongBelts", 44, 1, 5, {{0x00, 1400, 0, 0}, {0x00, 1400, 4, 0}}},
        // The nose guns, then a paired cannon station: one record per wing.
        WalkCase{"Bf109",
                 23,
                 0,
                 5,
                 {{0x01, 2000, 0, 0},
                  {0x10, 60, 2, 0},
                  {0x10, 60, 3, 0},
                  {LT_CONTACT, 0, 0, 0},
                  {0x80, 0x7fff, 4, 0}}},
        WalkCase{"Bf110",
                 24,
                 0,
                 5,
                 {{0x77, 750, 0, 0},
                  {0x01, 4000, 1, 0},
                  {0x10, 360, 5, 0},
                  {0x20, 2, 7, 337},
                  {0x80, 0x7fff, 8, 0}}},
        WalkCase{"DiveBomber",
                 32,
                 0,
                 5,
                 {{0x01, 1000, 0, 0},
                  {0x01, 1000, 1, 0},
                  {0x78, 900, 2, 0},
                  {0x22, 1, 3, 338},
                  {0x23, 4, 4, 338}}},
        WalkCase{"Bomber",
                 22,
                 0,
                 5,
                 {{0x77, 900, 0, 0},
                  {0x78, 900, 1, 0},
                  {0x79, 900, 2, 0},
                  {0x20, 8, 3, 339},
                  {0x80, 0x7fff, 4, 0}}},
        // Without its bombs the bay's place stays empty.
        WalkCase{"BomberWithoutBombs",
                 19,
                 1,
                 5,
                 {{0x77, 900, 0, 0},
                  {0x78, 900, 1, 0},
                  {0x79, 900, 2, 0},
                  {LT_CONTACT, 0, 0, 0},
                  {0x80, 0x7fff, 4, 0}}},
        // An aircraft without a shape of its own is armed as the eight-gun fighter.
        WalkCase{"NoShape", 0, 0, 5, {{0x00, 1200, 0, 0}, {0x00, 1336, 4, 0}}},
        // Variants above 9 select nothing: only the movable guns and trails are set up.
        WalkCase{"VariantOutOfRange",
                 22,
                 12,
                 5,
                 {{LT_CONTACT, 0, 0, 0},
                  {LT_CONTACT, 0, 0, 0},
                  {LT_CONTACT, 0, 0, 0},
                  {LT_CONTACT, 0, 0, 0},
                  {0x80, 0x7fff, 4, 0}}}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

TEST(LauncherWalk, TheRearGunnersLookAft) {
  AirStruc bomber;
  bomber.shape = builtin_shapes::BOMBER_SHAPE;
  animation_data::AllocAnimData(&bomber);
  EXPECT_EQ(static_cast<UWord>(lr::GetWord(lr::Record(bomber, 0), lr::HDG)), 0);
  EXPECT_EQ(static_cast<UWord>(lr::GetWord(lr::Record(bomber, 1), lr::HDG)), 0x8000);
  EXPECT_EQ(static_cast<UWord>(lr::GetWord(lr::Record(bomber, 2), lr::HDG)), 0x8000);
  bomber.ReleaseAnim();
}

TEST(LauncherWalk, AnAircraftStartsWithItsLowestGunSelected) {
  AirStruc fighter;
  fighter.shape = builtin_shapes::BF109_SHAPE;
  animation_data::AllocAnimData(&fighter);
  EXPECT_EQ(fighter.weap.lowestgun, LT_BULLET_LUF);
  EXPECT_EQ(fighter.weap.selected, LT_BULLET_LUF);
  fighter.ReleaseAnim();
  // A bomber has no forward guns: the rear gun's class stands for its lowest gun, and it
  // selects its bombs when it bombs.
  AirStruc bomber;
  bomber.shape = builtin_shapes::BOMBER_SHAPE;
  animation_data::AllocAnimData(&bomber);
  EXPECT_EQ(bomber.weap.lowestgun, LT_BULLET_REAR);
  EXPECT_EQ(bomber.weap.selected, 255);
  bomber.ReleaseAnim();
}

class FindWeaponLauncher : public ::testing::Test {
 protected:
  void Arm(ShapeNum shape) {
    aircraft.ReleaseAnim();
    aircraft.shape = shape;
    animation_data::AllocAnimData(&aircraft);
  }
  ~FindWeaponLauncher() override { aircraft.ReleaseAnim(); }

  AirStruc aircraft;
  WeaponLauncherInfo info;
};

TEST_F(FindWeaponLauncher, TheFamilyMustMatch) {
  Arm(builtin_shapes::BF109_SHAPE);
  EXPECT_EQ(launchers::FindWeaponLauncher(&aircraft, 0, LT_CANNON, info), nullptr);
  EXPECT_EQ(launchers::FindWeaponLauncher(&aircraft, 0, LT_BULLET, info), lr::Record(aircraft, 0));
  EXPECT_EQ(info.velocity, 7750000);
  EXPECT_EQ(info.interval, 7);
  EXPECT_EQ(info.shape, 257);
  EXPECT_EQ(launchers::FindWeaponLauncher(&aircraft, 1, -1, info), lr::Record(aircraft, 1));
  EXPECT_EQ(info.velocity, 6500000);
  EXPECT_EQ(info.interval, 8);
  EXPECT_EQ(info.second, 4);
  EXPECT_EQ(info.shape, 323);
  // The empty place, a record past the count, a trail asked for as a gun.
  EXPECT_EQ(launchers::FindWeaponLauncher(&aircraft, 3, -1, info), nullptr);
  EXPECT_EQ(launchers::FindWeaponLauncher(&aircraft, 5, -1, info), nullptr);
  EXPECT_EQ(launchers::FindWeaponLauncher(&aircraft, 4, LT_BULLET, info), nullptr);
}

TEST_F(FindWeaponLauncher, AShotDownAircraftHasNone) {
  Arm(builtin_shapes::FIGHTER_SHAPE);
  *aircraft.Anim.At(0) |= 0x20;
  EXPECT_EQ(launchers::FindWeaponLauncher(&aircraft, 0, -1, info), nullptr);
}

TEST_F(FindWeaponLauncher, TheBarrelCounterCyclesThroughTheGuns) {
  Arm(builtin_shapes::FIGHTER_SHAPE);
  UByte* record = lr::Record(aircraft, 0);
  std::vector<SLong> xs;
  for (int shot = 0; shot < 6; ++shot) {
    ASSERT_NE(launchers::FindWeaponLauncher(&aircraft, 0, LT_BULLET, info), nullptr);
    xs.push_back(info.position.X);
    record[lr::INDEX] = static_cast<UByte>(record[lr::INDEX] + 32);  // one shot fired
  }
  // The station and its three barrels 30 cm apart outboard, then the station again.
  EXPECT_EQ(xs, (std::vector<SLong>{-250, -280, -310, -340, -250, -280}));
}

TEST_F(FindWeaponLauncher, StoresLeaveFromConsecutiveRackPlaces) {
  Arm(builtin_shapes::BF110_SHAPE);
  UByte* bombs = lr::Record(aircraft, 3);
  ASSERT_NE(launchers::FindWeaponLauncher(&aircraft, 3, LT_BOMB, info), nullptr);
  EXPECT_EQ(info.position.X, -25);
  lr::SetWord(bombs, lr::ROUNDS, 1);
  launchers::FindWeaponLauncher(&aircraft, 3, LT_BOMB, info);
  EXPECT_EQ(info.position.X, 25);
  EXPECT_EQ(info.position.Y, -60);
}

TEST_F(FindWeaponLauncher, ThePositionTurnsWithTheAircraft) {
  Arm(builtin_shapes::FIGHTER_SHAPE);
  aircraft.World = Coords3D{1000000, 200000, 3000000};
  // Heading east: the left wing points north, the nose east.
  aircraft.hdg = static_cast<Angles>(0x4000);
  launchers::FindWeaponLauncher(&aircraft, 0, -1, info);
  EXPECT_NEAR(info.position.X, 1000000 + 40, 1);
  EXPECT_NEAR(info.position.Y, 200000, 1);
  EXPECT_NEAR(info.position.Z, 3000000 + 250, 1);
  // Nose up a quarter turn: the gun's forward offset points up.
  aircraft.hdg = ANGLES_0Deg;
  aircraft.pitch = static_cast<Angles>(0x4000);
  launchers::FindWeaponLauncher(&aircraft, 0, -1, info);
  EXPECT_NEAR(info.position.X, 1000000 - 250, 1);
  EXPECT_NEAR(info.position.Y, 200000 + 40, 1);
  EXPECT_NEAR(info.position.Z, 3000000, 1);
}

TEST(Launchers, TheHooksAnswerThroughTheLaunchers) {
  Engine3dHooks hooks;
  engine3d::FillEngine3dHooks(hooks);
  AirStruc aircraft;
  aircraft.shape = builtin_shapes::DIVE_BOMBER_SHAPE;
  hooks.allocAnimData(&aircraft);
  WeaponLauncherInfo info;
  EXPECT_EQ(hooks.findWeaponLauncher(&aircraft, 3, LT_BOMB, info), lr::Record(aircraft, 3));
  EXPECT_EQ(info.shape, 324);
  aircraft.ReleaseAnim();
}

TEST(BuiltinShapes, RoundsCarryTheirStrength) {
  const ShapeNum rounds[] = {257, 249, 323, 271, 324, 384, 383};
  for (ShapeNum shape : rounds) {
    EXPECT_TRUE(builtin_shapes::Has(shape)) << shape;
    EXPECT_GT(builtin_shapes::GetShapeData(shape)->collisionType, 0) << shape;
  }
  EXPECT_LT(builtin_shapes::GetShapeData(257)->collisionType,
            builtin_shapes::GetShapeData(323)->collisionType);
  EXPECT_EQ(builtin_shapes::GetShapeData(271)->collisionType, 255);
  // A rack names the bombs it carries.
  EXPECT_EQ(builtin_shapes::GetShapeData(339)->StoreShape(), 271);
  EXPECT_EQ(builtin_shapes::GetShapeData(339)->launchers.size(), 8u);
}

}  // namespace

// The walk run directly on a block: loads per side, pairs that do not fit, entries past the
// limit, a shape with no launcher list.
struct LoadCase {
  const char* name;
  ShapeNum shape;
  int variant;
  StoresAccumulator right, centre, left;
  UByte flags;  // the weapon flags' low bits after the walk
};

void PrintTo(const LoadCase& c, std::ostream* os) {
  *os << c.name;
}

bool operator==(const StoresAccumulator& a, const StoresAccumulator& b) {
  return a.initialA == b.initialA && a.initialB == b.initialB && a.currentA == b.currentA &&
         a.currentB == b.currentB;
}

class StoresLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(StoresLoad, StationsLoadTheAccumulatorOfTheirSide) {
  const LoadCase& c = GetParam();
  AirStruc aircraft;
  aircraft.shape = c.shape;
  aircraft.weap.state1 = static_cast<UByte>(c.variant << 3);
  ASSERT_EQ(animation_data::AllocAnimData(&aircraft), 159);
  const auto& load = aircraft.stores.load;
  EXPECT_TRUE(load[AirStrucStores::RIGHT] == c.right);
  EXPECT_TRUE(load[AirStrucStores::CENTRE] == c.centre);
  EXPECT_TRUE(load[AirStrucStores::LEFT] == c.left);
  EXPECT_EQ(aircraft.weap.flags & 0x07, c.flags);
  // A second initialisation of the same block (a shape change) counts nothing twice.
  ASSERT_TRUE(animation_data::ChangeItemShape(&aircraft, c.shape, c.variant, false));
  EXPECT_TRUE(load[AirStrucStores::CENTRE] == c.centre);
  aircraft.ReleaseAnim();
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, StoresLoad,
    ::testing::Values(
        // The nose guns on the centre line, the paired cannon one in each wing.
        LoadCase{"Bf109",
                 23,
                 0,
                 {810000, 0, 810000, 0},
                 {2600000, 0, 2600000, 0},
                 {810000, 0, 810000, 0},
                 0x07},
        // Rear gun, cannon and bombs on the centre line; the nose guns left of it.
        LoadCase{"Bf110",
                 24,
                 0,
                 {},
                 {975000 + 4860000 + 5000000, 500, 975000 + 4860000 + 5000000, 500},
                 {5200000, 0, 5200000, 0},
                 0x07},
        LoadCase{"Bf110WithoutBombs",
                 24,
                 1,
                 {},
                 {975000 + 4860000, 0, 975000 + 4860000, 0},
                 {5200000, 0, 5200000, 0},
                 0x07}),
    [](const auto& info) { return std::string(info.param.name); });

class WalkFaults : public ::testing::Test {
 protected:
  WalkFaults() { _Error.ResetForTests(); }
  ~WalkFaults() override { _Error.ResetForTests(); }

  static ShapeLauncher Entry(UByte type, SWord x, UByte barrels = 0) {
    ShapeLauncher l;
    l.LauncherType = type;
    l.x = x;
    l.barrels = barrels;
    return l;
  }
};

TEST_F(WalkFaults, APairAtTheLastRecordMakesOne) {
  // Four gunners, then a paired gunner at record 4 (the bomber's loadout has the type).
  ShapeHeader header;
  for (int i = 0; i < 4; ++i) header.launchers.push_back(Entry(LT_LUF_NOSE, 0));
  header.launchers.push_back(Entry(LT_LUF_REARTOP, -100, 0x80));
  header.launchers.push_back(Entry(LT_LUF_REARTOP, 100));
  UByte block[160] = {};
  block[159] = 0x5a;
  launchers::LauncherWalk(block, 159, builtin_shapes::BOMBER_SHAPE, header, 1, 0, nullptr);
  EXPECT_EQ(block[0] & lr::COUNT_MASK, 5);
  EXPECT_EQ(block[1 + 4 * 20 + lr::TYPE], LT_LUF_REARTOP);
  EXPECT_EQ(block[159], 0x5a);
  EXPECT_TRUE(_Error.FatalFlag());
  EXPECT_NE(_Error.CollectedText().find(" Too many launchers!\n"), std::string::npos)
      << _Error.CollectedText();
}

TEST_F(WalkFaults, APairOnAOneRecordTypeKeepsToItsBlock) {
  ShapeHeader header;
  header.launchers.push_back(Entry(LT_LUF_NOSE, 0, 0x80));
  header.launchers.push_back(Entry(LT_LUF_NOSE, 0));
  for (const SWord type : {2, 7, 10, 11, 20}) {
    _Error.ResetForTests();
    UByte block[64] = {};
    std::fill(std::begin(block) + 21, std::end(block), UByte{0x5a});
    launchers::LauncherWalk(block, 21, builtin_shapes::BOMBER_SHAPE, header, type, 0, nullptr);
    EXPECT_EQ(block[0] & lr::COUNT_MASK, 1) << type;
    EXPECT_EQ(block[1 + lr::TYPE], LT_LUF_NOSE) << type;
    EXPECT_EQ(lr::Initial(block + 1), 900) << type;
    for (size_t n = 21; n < sizeof block; ++n) ASSERT_EQ(block[n], 0x5a) << type << " byte " << n;
    EXPECT_NE(_Error.CollectedText().find(" Too many launchers!\n"), std::string::npos) << type;
  }
}

TEST_F(WalkFaults, AWeaponPastTheLimitIsReportedAndAPointIsNot) {
  ShapeHeader header;
  header.launchers.push_back(Entry(LT_LUF_NOSE, 0));
  header.launchers.push_back(Entry(LT_CONTACT + 8, 0));
  UByte block[21] = {};
  launchers::LauncherWalk(block, sizeof block, 19, header, 7, 0, nullptr);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  header.launchers.push_back(Entry(LT_LUF_REARBOT, 0));
  launchers::LauncherWalk(block, sizeof block, 19, header, 7, 0, nullptr);
  EXPECT_NE(_Error.CollectedText().find("Weapon launcher index out of range; shape 19"),
            std::string::npos)
      << _Error.CollectedText();
}

TEST_F(WalkFaults, NoListGivesNoRecordsAndTheItemsOwnPosition) {
  const ShapeHeader header;
  UByte block[159] = {};
  block[0] = 0x07;
  launchers::LauncherWalk(block, sizeof block, 25, header, 1, 0, nullptr);
  EXPECT_EQ(block[0] & lr::COUNT_MASK, 0);
  AirStruc aircraft;
  aircraft.shape = 513;  // a sprite: no launchers
  aircraft.Status.size = 0;
  aircraft.World = {100, 200, 300};
  Coords3D at;
  EXPECT_FALSE(contact_points::FindLauncher(&aircraft, LT_CREW, at));
  EXPECT_EQ(at.X, 100);
  EXPECT_EQ(at.Z, 300);
}

TEST(StoresAccumulators, FiringTakesTheLoadOffItsSideAndARearmPutsItBack) {
  AirStruc aircraft;
  aircraft.shape = builtin_shapes::BF109_SHAPE;
  ASSERT_EQ(animation_data::AllocAnimData(&aircraft), 159);
  auto& left = aircraft.stores.load[AirStrucStores::LEFT];
  auto& centre = aircraft.stores.load[AirStrucStores::CENTRE];
  // Record 1 is the left cannon: 13500 a round.
  launchers::ExpendAmmunition(&aircraft, 1, 10);
  EXPECT_EQ(left.currentA, 810000 - 135000);
  EXPECT_EQ(left.initialA, 810000);
  EXPECT_EQ(centre.currentA, 2600000);
  // Never below empty.
  launchers::ExpendAmmunition(&aircraft, 1, 1000);
  EXPECT_EQ(left.currentA, 0);
  // Records past the five and no rounds change nothing.
  launchers::ExpendAmmunition(&aircraft, 5, 10);
  launchers::ExpendAmmunition(&aircraft, 0, 0);
  EXPECT_EQ(centre.currentA, 2600000);
  launchers::RestoreStoresLoad(&aircraft);
  EXPECT_EQ(left.currentA, 810000);
  // Drop tanks fitted (bit 1 clear): both wings carry their load too.
  aircraft.weap.flags = static_cast<UByte>(aircraft.weap.flags & ~0x02);
  launchers::RestoreStoresLoad(&aircraft);
  EXPECT_EQ(left.currentA, 810000 + 4535970);
  EXPECT_EQ(left.currentB, 1250);
  EXPECT_EQ(aircraft.stores.load[AirStrucStores::RIGHT].currentB, 1250);
  EXPECT_EQ(centre.currentA, 2600000);
  aircraft.ReleaseAnim();
}

namespace {
// A replay being recorded; the players present (a bit each).
UByte g_launchersTestPlayers = 0;
}  // namespace

TEST(StoresAccumulators, BombsStayOnWhileARecordingHasOnePlayer) {
  const NetHooks saved = GetNetHooks();
  NetHooks net = saved;
  net.isRecording = [] { return true; };
  net.playersPresent = [] { return g_launchersTestPlayers; };
  SetNetHooks(net);
  AirStruc aircraft;
  aircraft.shape = builtin_shapes::BF110_SHAPE;
  ASSERT_EQ(animation_data::AllocAnimData(&aircraft), 159);
  ASSERT_EQ(lr::Record(aircraft, 3)[lr::TYPE], LT_BOMB);
  const auto& centre = aircraft.stores.load[AirStrucStores::CENTRE];
  const SLong loaded = centre.currentA;
  g_launchersTestPlayers = 0x01;
  launchers::ExpendAmmunition(&aircraft, 3, 1);
  EXPECT_EQ(centre.currentA, loaded);
  // The nose cannon's rounds are used up all the same.
  launchers::ExpendAmmunition(&aircraft, 2, 10);
  EXPECT_EQ(centre.currentA, loaded - 10 * 13500);
  // With two players the bomb goes.
  g_launchersTestPlayers = 0x05;
  launchers::ExpendAmmunition(&aircraft, 3, 1);
  EXPECT_EQ(centre.currentA, loaded - 10 * 13500 - 2500000);
  EXPECT_EQ(centre.currentB, 250);
  SetNetHooks(saved);
  aircraft.ReleaseAnim();
}

TEST(StoresAccumulators, ADropTankTakesTheFuelOfItsSidesTank) {
  auto type = movetest::MakeType(2);
  // Tank 1 is the left wing's drop tank, tank 2 the right wing's; tank 0 the fuselage's.
  type->VehicleInitFields::FuelTankType[1] = 1;
  type->VehicleInitFields::FuelTankXPos[1] = -200;
  type->VehicleInitFields::FuelTankType[2] = 1;
  type->VehicleInitFields::FuelTankXPos[2] = 200;
  AirStruc aircraft;
  aircraft.classtype = type.get();
  aircraft.shape = builtin_shapes::BF109_SHAPE;
  ASSERT_EQ(animation_data::AllocAnimData(&aircraft), 159);
  aircraft.fly.fuel_content = {1000, 2000, 3000, 0};
  // The empty place (record 3) made a tank under the left cannon's station (entry 2).
  UByte* tank = lr::Record(aircraft, 3);
  tank[lr::TYPE] = LT_FUEL;
  tank[lr::INDEX] = 2;
  lr::SetWord(tank, lr::STORE, 335);
  lr::SetWord(tank, lr::INITIAL, 1);
  lr::SetWord(tank, lr::ROUNDS, 1);
  launchers::ExpendAmmunition(&aircraft, 3, 1);
  EXPECT_EQ(aircraft.fly.fuel_content, (std::array<SLong, 4>{1000, 0, 3000, 0}));
  // The fuel trail (record 4) is no tank: its fuel stays.
  aircraft.fly.fuel_content = {1000, 2000, 3000, 0};
  ASSERT_EQ(lr::Record(aircraft, 4)[lr::TYPE], LT_FUEL);
  launchers::ExpendAmmunition(&aircraft, 4, 1);
  EXPECT_EQ(aircraft.fly.fuel_content, (std::array<SLong, 4>{1000, 2000, 3000, 0}));
  aircraft.ReleaseAnim();
}

// A fuel trail shows how full the tank on its side is; an entry that is no trail, or a side
// without a tank, reads as full.
TEST(FuelTrail, TheLevelIsTheFillOfTheTankOnTheTrailsSide) {
  auto type = movetest::MakeType(2);
  auto& f = static_cast<VehicleInitFields&>(*type);
  const SLong caps[4] = {400, 200, 200, 0};
  const SLong xs[4] = {0, -200, 200, 0};
  std::copy(std::begin(caps), std::end(caps), f.FuelTankCap);
  std::copy(std::begin(xs), std::end(xs), f.FuelTankXPos);
  AirStruc aircraft;
  aircraft.classtype = type.get();
  aircraft.shape = builtin_shapes::BF109_SHAPE;
  // 75 per cent in the fuselage, 50 in the left wing, 10 in the right.
  aircraft.fly.fuel_content = {300000, 100000, 20000, 0};
  const ShapeHeader* shape = shape_headers::GetShapeData(aircraft.shape);
  int trails = 0;
  for (size_t i = 0; i < shape->launchers.size(); ++i) {
    const ShapeLauncher& l = shape->launchers[i];
    SCOPED_TRACE(testing::Message() << "entry " << i << " type " << int(l.LauncherType));
    SLong expected = 100;
    if (l.LauncherType >= LT_FUEL && l.LauncherType < 0x90) {
      ++trails;
      expected = l.x < -40 ? 50 : (l.x > 40 ? 10 : 75);
    }
    EXPECT_EQ(launchers::FuelTrailTankLevel(aircraft, static_cast<SLong>(i)), expected);
  }
  ASSERT_GT(trails, 0);
  const SLong trail =
      static_cast<SLong>(std::find_if(shape->launchers.begin(), shape->launchers.end(),
                                      [](const ShapeLauncher& l) {
                                        return l.LauncherType >= LT_FUEL && l.LauncherType < 0x90;
                                      }) -
                         shape->launchers.begin());
  // An empty tank reads 0, an overfull one 100.
  aircraft.fly.fuel_content = {0, 0, 0, 0};
  EXPECT_EQ(launchers::FuelTrailTankLevel(aircraft, trail), 0);
  aircraft.fly.fuel_content = {900000, 900000, 900000, 0};
  EXPECT_EQ(launchers::FuelTrailTankLevel(aircraft, trail), 100);
  // No tank of any capacity, no type, or an entry outside the list: full.
  aircraft.fly.fuel_content = {0, 0, 0, 0};
  std::fill(std::begin(f.FuelTankCap), std::end(f.FuelTankCap), 0);
  EXPECT_EQ(launchers::FuelTrailTankLevel(aircraft, trail), 100);
  aircraft.classtype = nullptr;
  EXPECT_EQ(launchers::FuelTrailTankLevel(aircraft, trail), 100);
  aircraft.classtype = type.get();
  EXPECT_EQ(launchers::FuelTrailTankLevel(aircraft, -1), 100);
  EXPECT_EQ(launchers::FuelTrailTankLevel(aircraft, 200), 100);
}

TEST(RefreshWeaponShapes, AReloadHangsTheStoresAgainAndPutsTheirLoadBack) {
  AirStruc aircraft;
  aircraft.shape = builtin_shapes::BF110_SHAPE;
  ASSERT_EQ(animation_data::AllocAnimData(&aircraft), 159);
  UByte* bombs = lr::Record(aircraft, 3);
  const StoresAccumulator loaded = aircraft.stores.load[AirStrucStores::CENTRE];
  // Both bombs gone, the rack shape cleared with them.
  launchers::ExpendAmmunition(&aircraft, 3, 2);
  lr::SetWord(bombs, lr::ROUNDS, 0);
  lr::SetWord(bombs, lr::STORE, 0x7c00);
  aircraft.weap.flags |= AirStrucWeap::kStoresReleased;
  ASSERT_LT(aircraft.stores.load[AirStrucStores::CENTRE].currentA, loaded.currentA);
  launchers::RefreshWeaponShapes(&aircraft);
  EXPECT_EQ(lr::GetWord(bombs, lr::STORE), 337);
  EXPECT_EQ(aircraft.weap.flags & AirStrucWeap::kStoresReleased, 0);
  EXPECT_EQ(aircraft.stores.load[AirStrucStores::CENTRE].currentA, loaded.currentA);
  EXPECT_EQ(aircraft.stores.load[AirStrucStores::CENTRE].currentB, loaded.currentB);
  // The guns keep no store shape.
  EXPECT_EQ(lr::StoreShape(lr::Record(aircraft, 1)), 0);
  launchers::RefreshWeaponShapes(nullptr);
  aircraft.ReleaseAnim();
}

TEST(DropTanks, HoldToLoadFactorFiveAndAlwaysTearAtEight) {
  struct Case {
    double g;
    UWord random;
    bool tears;
  };
  const Case cases[] = {
      {5.0, 0, false},
      {4.0, 0, false},
      {8.0, 65535, true},
      {9.5, 65535, true},
      // Just above 5: t = 65536, so 100 in 65536.
      {5.0001, 99, true},
      {5.0001, 100, false},
      // At 6.5: t = 32768, 6553500 / t = 199.
      {6.5, 199, false},
      {6.5, 198, true},
      {7.99999, 65535, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(launchers::DropTanksTear(c.g, c.random), c.tears) << c.g << " " << c.random;
  }
}

TEST(LauncherCounts, CrewFuelTrailsAndWeaponEntriesOfAShape) {
  ShapeHeader header;
  auto add = [&header](UByte type, UByte barrels) {
    ShapeLauncher l;
    l.LauncherType = type;
    l.barrels = barrels;
    header.launchers.push_back(l);
  };
  add(0x40, 3);  // a station with three barrels: four entries follow in a real list
  add(0x83, 0);
  add(0x83, 0);
  add(0xdc, 1);  // two seats
  add(0xdc, 0);
  add(0xd0, 0);
  EXPECT_EQ(launchers::CountCrewLaunchers(header), 3);
  EXPECT_EQ(launchers::CountFuelTrailLaunchers(header), 2);
  EXPECT_EQ(launchers::CountShapeLaunchers(header), 3);
  EXPECT_EQ(launchers::CountCrewLaunchers(ShapeHeader{}), 0);
}

TEST(GunnerEyePoint, TheMannedGunsEyeInTheItemsFrameElseInTheWorld) {
  AirStruc bomber;
  bomber.shape = builtin_shapes::BOMBER_SHAPE;
  bomber.World = {1000, 2000, 3000};
  bomber.hdg = static_cast<Angles>(0x8000);  // turned about: x and z change sign
  const Coords3D offset{1024, 0, 0};
  Coords3D eye;
  // The dorsal gunner (the second gun position) in 1/1024 units plus the view's offset: the
  // item's frame, not turned.
  ASSERT_TRUE(launchers::GunnerEyePoint(bomber, 1, offset, eye));
  EXPECT_EQ(eye.X, 1024);
  EXPECT_EQ(eye.Y, 110 * 1024);
  EXPECT_EQ(eye.Z, -70 * 1024);
  // No gun manned: the pilot's head (half the half height up), turned and placed in the world.
  ASSERT_TRUE(launchers::GunnerEyePoint(bomber, -1, Coords3D{}, eye));
  EXPECT_NEAR(eye.X, 1000, 1);
  EXPECT_NEAR(eye.Y, 2000 + 15 * 8, 1);
  EXPECT_NEAR(eye.Z, 3000, 1);
  // The nose gunner sits forward (the item's frame again).
  ASSERT_TRUE(launchers::GunnerEyePoint(bomber, 0, Coords3D{}, eye));
  EXPECT_EQ(eye.Z, 570 * 1024);
  // A fighter has only the pilot's eye.
  AirStruc fighter;
  fighter.shape = builtin_shapes::FIGHTER_SHAPE;
  eye = Coords3D{5, 5, 5};
  EXPECT_FALSE(launchers::GunnerEyePoint(fighter, 0, offset, eye));
  EXPECT_EQ(eye.X, 5);
  EXPECT_FALSE(launchers::GunnerEyePoint(bomber, 3, offset, eye));
}

class GunPositions : public ::testing::Test {
 protected:
  void SetUp() override {
    launchers::ResetGunPositionForTests();
    bomber.shape = builtin_shapes::BOMBER_SHAPE;
    animation_data::AllocAnimData(&bomber);
  }
  void TearDown() override {
    launchers::ResetGunPositionForTests();
    bomber.ReleaseAnim();
  }
  AirStruc bomber;
};

TEST_F(GunPositions, AMannedGunFiresAsARearGunUntilItIsLeft) {
  // Records 0-2: the nose, dorsal and ventral guns.
  UByte* dorsal = lr::Record(bomber, 1);
  const SWord weapons = lr::GetWord(dorsal, lr::WEAPONS);
  ASSERT_EQ(dorsal[lr::TYPE], LT_LUF_REARTOP);
  ASSERT_TRUE(launchers::SelectGunPosition(&bomber, 1));
  EXPECT_EQ(launchers::MannedGunPosition(), 1);
  EXPECT_EQ(launchers::MannedGunRecord(), dorsal);
  EXPECT_EQ(dorsal[lr::TYPE], LT_BULLET_REAR);
  EXPECT_EQ(lr::GetWord(dorsal, lr::WEAPONS) & 0xff, weapons_table::IndexOf(LT_BULLET_REAR));
  // Another position on the same aircraft: the dorsal gun is given back first.
  ASSERT_TRUE(launchers::SelectGunPosition(&bomber, 2));
  EXPECT_EQ(dorsal[lr::TYPE], LT_LUF_REARTOP);
  EXPECT_EQ(lr::GetWord(dorsal, lr::WEAPONS), weapons);
  EXPECT_EQ(lr::Record(bomber, 2)[lr::TYPE], LT_BULLET_REAR);
  // A position the aircraft lacks while manning: the first.
  ASSERT_TRUE(launchers::SelectGunPosition(&bomber, 7));
  EXPECT_EQ(launchers::MannedGunPosition(), 0);
  EXPECT_EQ(lr::Record(bomber, 2)[lr::TYPE], LT_LUF_REARBOT);
  EXPECT_EQ(lr::Record(bomber, 0)[lr::TYPE], LT_BULLET_REAR);
  launchers::EndGunPosition(false);
  EXPECT_EQ(lr::Record(bomber, 0)[lr::TYPE], LT_LUF_NOSE);
  EXPECT_EQ(launchers::MannedGunPosition(), -1);
  EXPECT_EQ(launchers::MannedGunRecord(), nullptr);
}

// The nose or ventral gun the player mans may shoot its own fin: only inside the type's fin
// arc (left pair when upper, right pair otherwise) below its fin pitch, one time in 64.
TEST_F(GunPositions, AMannedLowerGunInsideTheFinArcHitsItsOwnAircraft) {
  auto type = movetest::MakeType(0);
  auto& fin = static_cast<SimplePlaneFields&>(*type);
  fin.FinlhdgMin = 0x7000;
  fin.FinlhdgMax = 0x8000;
  fin.FinrhdgMin = 0x8000;
  fin.FinrhdgMax = 0x9000;
  fin.FinPitch = 0x0800;
  bomber.classtype = type.get();
  constexpr size_t kTail = 150;
  struct Case {
    const char* name;
    int position;  // the gun manned (-1 none): 0 nose, 1 dorsal, 2 ventral
    UWord hdg;
    SWord pitch;
    bool upper;
    UByte before;
    bool hits;
  };
  const Case cases[] = {
      {"ventral in the left arc", 2, 0x7800, 0x0400, true, 10, true},
      {"nose in the right arc", 0, 0x8800, -0x0400, false, 10, true},
      {"near 255 it stops at 255", 2, 0x7800, 0x0400, true, 250, true},
      {"the other pair's arc", 2, 0x8800, 0x0400, true, 10, false},
      {"on the arc's limit", 2, 0x7000, 0x0400, true, 10, false},
      {"level", 2, 0x7800, 0, true, 10, false},
      {"at the fin pitch", 2, 0x7800, 0x0800, true, 10, false},
      {"the dorsal gun", 1, 0x7800, 0x0400, true, 10, false},
      {"a byte already at 255", 2, 0x7800, 0x0400, true, 255, false},
      {"no gun manned", -1, 0x7800, 0x0400, true, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    launchers::EndGunPosition(false);
    if (c.position >= 0) {
      ASSERT_TRUE(launchers::SelectGunPosition(&bomber, c.position));
      UByte* record = lr::Record(bomber, c.position);
      lr::SetWord(record, lr::HDG, static_cast<SWord>(c.hdg));
      lr::SetWord(record, lr::PITCH, c.pitch);
    }
    UByte* tail = bomber.Anim.At(kTail);
    int hits = 0;
    for (int i = 0; i < 2000; ++i) {
      *tail = c.before;
      if (launchers::GunnerSelfHit(&bomber, tail, c.upper)) {
        ++hits;
        EXPECT_EQ(*tail, std::min(c.before + 8, 255));
      } else {
        EXPECT_EQ(*tail, c.before);
      }
    }
    if (c.hits) {
      // About 31 of 2000.
      EXPECT_GT(hits, 10);
      EXPECT_LT(hits, 70);
    } else {
      EXPECT_EQ(hits, 0);
    }
  }
  bomber.classtype = nullptr;
}

TEST_F(GunPositions, KeepLeavesTheRecordAndNoPositionMeansThePilot) {
  ASSERT_TRUE(launchers::SelectGunPosition(&bomber, 0));
  launchers::EndGunPosition(true);
  EXPECT_EQ(lr::Record(bomber, 0)[lr::TYPE], LT_BULLET_REAR);
  EXPECT_EQ(launchers::MannedGunPosition(), -1);
  // Not manning: a position the aircraft lacks mans nothing.
  EXPECT_FALSE(launchers::SelectGunPosition(&bomber, 3));
  EXPECT_EQ(launchers::MannedGunRecord(), nullptr);
  AirStruc fighter;
  fighter.shape = builtin_shapes::FIGHTER_SHAPE;
  animation_data::AllocAnimData(&fighter);
  EXPECT_FALSE(launchers::SelectGunPosition(&fighter, 0));
  EXPECT_FALSE(launchers::SelectGunPosition(nullptr, 0));
  fighter.ReleaseAnim();
}

TEST(LauncherQueries, EntriesOfATypeInTurnAndByNumber) {
  AirStruc bomber;
  bomber.shape = builtin_shapes::BOMBER_SHAPE;
  bomber.World = {1000, 2000, 3000};
  bomber.hdg = static_cast<Angles>(0x8000);  // turned about: x and z change sign
  // The eye points: the pilot's, then the nose, dorsal (y 110, z -70) and ventral gunners'.
  Coords3D at;
  ASSERT_TRUE(launchers::NthLauncherPos(bomber, 2, at, 0xd9));
  EXPECT_NEAR(at.X, 1000, 1);
  EXPECT_NEAR(at.Y, 2110, 1);
  EXPECT_NEAR(at.Z, 3070, 1);
  at = Coords3D{7, 7, 7};
  EXPECT_FALSE(launchers::NthLauncherPos(bomber, 4, at, 0xd9));
  EXPECT_EQ(at.X, 7);
  SLong cursor = 0;
  SLong x = -1;
  std::vector<SLong> zs;
  while (launchers::NextLauncherOfType(bomber, cursor, 0xd9, at, x)) {
    zs.push_back(at.Z);
    EXPECT_EQ(x, 0);
  }
  ASSERT_EQ(zs.size(), 4u);
  EXPECT_NEAR(zs[2], 3070, 1);
  EXPECT_NEAR(zs[1], 3000 - 570, 1);
  // At the end the cursor stays at the end.
  EXPECT_FALSE(launchers::NextLauncherOfType(bomber, cursor, 0xd9, at, x));
}

TEST(LauncherQueries, GetLauncherPosCountsBarrelsAndStopsAtTheEnd) {
  const ShapeHeader& header = *shape_headers::GetShapeData(builtin_shapes::FIGHTER_SHAPE);
  ASSERT_FALSE(header.launchers.empty());
  const SLong last = static_cast<SLong>(header.launchers.size()) - 1;
  EXPECT_EQ(launchers::GetLauncherPos(builtin_shapes::FIGHTER_SHAPE, 0), &header.launchers[0]);
  EXPECT_EQ(launchers::GetLauncherPos(builtin_shapes::FIGHTER_SHAPE, last),
            &header.launchers.back());
  EXPECT_EQ(launchers::GetLauncherPos(builtin_shapes::FIGHTER_SHAPE, last + 1), nullptr);
  EXPECT_EQ(launchers::GetLauncherPos(builtin_shapes::FIGHTER_SHAPE, -1), nullptr);
}

namespace {

// A group of two members, each with a 41-byte record (two launcher records) and its height byte.
constexpr int kStoreMemberRecord = 41 + 1;

std::vector<UByte> StoreMemberShape() {
  ShapeWriter w;
  w.HeaderWord(shape_header::kAnimType, 9);
  ShapeStreamTest::StartDrawing(w);
  w.Op(shape_code::doretno);
  return w.Finish();
}

std::vector<UByte> StoreGroupShape() {
  ShapeWriter w;
  w.HeaderByte(shape_header::kKind, 0x60);
  ShapeStreamTest::StartDrawing(w);
  for (int i = 0; i < 2; ++i) {
    w.Op(shape_code::dogroupno).U8(0).U16(2).S32(i * 1000).S16(0).S32(0).U16(0).U16(0);
    w.U8(0).U8(0).U8(0).S32(0).S32(0x7FFFFFFF);
  }
  w.Op(shape_code::doretno);
  return w.Finish();
}

class GroupStores : public ShapeStreamTest {};

TEST_F(GroupStores, EveryShownMemberHasItsStoresGone) {
  Install({{1, StoreGroupShape()}, {2, StoreMemberShape()}});
  std::vector<UByte> block(2 * kStoreMemberRecord, 0);
  item group;
  group.shape = 1;
  group.Anim = AnimDataPtr(block.data(), block.size());
  block[kStoreMemberRecord] = 0x40;  // the second member is not shown
  launchers::StoresGone(&group);
  EXPECT_EQ(block[launchers::STORES_GONE_BYTE], launchers::STORES_GONE_BIT);
  EXPECT_EQ(block[kStoreMemberRecord + launchers::STORES_GONE_BYTE], 0);
  // The first member holds no records: no store station.
  WeaponLauncherInfo info;
  EXPECT_EQ(launchers::FindGroupStoreLauncher(&group, -1, info), nullptr);
  // A single shape has no members.
  launchers::StoresGone(nullptr);
  group.Anim = AnimDataPtr{};
}

}  // namespace
