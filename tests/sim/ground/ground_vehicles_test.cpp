// Ground vehicles and people: a column vehicle turning its corner, a truck braking to a stop and
// parking, an emergency vehicle driving its route, and men walking theirs (pausing now and then)
// or in file behind a leader.

#include <cmath>
#include <string>

#include "sim/support/movement_test_support.h"
#include "sim/common/anim_block.h"
#include "sim/movement/movecode.h"
#include "sim/movement/movecode_handlers.h"
#include "sim/transients/transient_manager.h"
#include "world/engine3d_hooks.h"
#include "world/global_vars.h"
#include "world/ground_item.h"
#include "world/landscape_hooks.h"
#include "world/waypoint.h"

namespace {

using movetest::MakeLorry;
using movetest::MovementTest;

// The sequence each man was last given.
SLong& LastSequence() {
  static SLong sequence = 0;
  return sequence;
}

class GroundVehicleTest : public MovementTest {
 protected:
  void SetUp() override {
    MovementTest::SetUp();
    savedEngine_ = GetEngine3dHooks();
    savedLandscape_ = GetLandscapeHooks();
    Engine3dHooks engine = savedEngine_;
    engine.setBlokeAnimation = [](item*, SLong sequence) {
      LastSequence() = sequence;
      return true;
    };
    SetEngine3dHooks(engine);
    LastSequence() = 0;
    lorry_ = MakeLorry();
    for (FormationItem* it :
         {static_cast<FormationItem*>(&vehicle_), static_cast<FormationItem*>(&man_)}) {
      it->classtype = lorry_.get();
      it->SetNationality(2);
      it->World = {0, 0, 0};
    }
    waypoint_.World = {0, 0, 1000000};  // 10 km north
  }
  void TearDown() override {
    SetEngine3dHooks(savedEngine_);
    SetLandscapeHooks(savedLandscape_);
  }

  Engine3dHooks savedEngine_;
  LandscapeHooks savedLandscape_;
  std::unique_ptr<WheeledVehicleInit> lorry_;
  FormationItem vehicle_;
  GroundItem man_;
  WayPoint waypoint_;
  World world_;
};

// ---- GROUND_HALTTRUCK ----

TEST_F(GroundVehicleTest, AHaltingTruckBrakesFiveHundredACentisecondThenParks) {
  vehicle_.SetMoveCode(GROUND_HALTTRUCK);
  vehicle_.vel_ = 100000;
  vehicle_.vel_y = 300;
  // 2000 a frame of 4 cs: 49 frames leave 2000, the 50th stops it.
  for (int i = 0; i < 49; ++i) GroundHaltTruck(vehicle_, world_);
  EXPECT_EQ(vehicle_.MoveCode(), GROUND_HALTTRUCK);
  EXPECT_EQ(vehicle_.vel_, 2000);
  EXPECT_NEAR(vehicle_.vel_z, 2000, 1);
  EXPECT_EQ(vehicle_.vel_y, 0);
  const SLong z = vehicle_.World.Z;
  EXPECT_GT(z, 0);
  GroundHaltTruck(vehicle_, world_);
  EXPECT_EQ(vehicle_.MoveCode(), AUTO_NOPPILOT);
  EXPECT_EQ(vehicle_.Nationality(), 2);
  EXPECT_EQ(vehicle_.vel_, 0);
  EXPECT_EQ(vehicle_.vel_x, 0);
  EXPECT_EQ(vehicle_.vel_z, 0);
  EXPECT_EQ(vehicle_.World.Z, z);
}

TEST_F(GroundVehicleTest, AHaltingTruckDrivesOnWhileItsCountdownRunsUnlessItRolls) {
  vehicle_.SetMoveCode(GROUND_HALTTRUCK);
  vehicle_.vel_ = 100000;
  vehicle_.vel_z = 100000;
  vehicle_.manoeuvretime = 100;
  GroundHaltTruck(vehicle_, world_);
  EXPECT_EQ(vehicle_.vel_, 100000);
  EXPECT_EQ(vehicle_.manoeuvretime, 96);
  EXPECT_EQ(vehicle_.World.Z, 40);
  vehicle_.roll = ANGLES(1);
  GroundHaltTruck(vehicle_, world_);
  EXPECT_EQ(vehicle_.vel_, 98000);
}

// ---- The column rule of the vehicles ----

struct ColumnCase {
  const char* name;
  void (*handler)(MobileItem&, World&);
  int movecode;
};
void PrintTo(const ColumnCase& c, std::ostream* os) {
  *os << c.name;
}
class ColumnTest : public GroundVehicleTest, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(ColumnTest, AVehicleBehindItsLeaderOnTheSameWaypointCopiesIt) {
  const ColumnCase& c = GetParam();
  FormationItem leader;
  leader.waypoint = &waypoint_;
  leader.vel_x = 3000;
  leader.vel_y = 50;
  leader.vel_z = 40000;
  leader.vel_ = 40112;
  leader.hdg = ANGLES(700);
  leader.pitch = ANGLES(10);
  leader.roll = ANGLES(0);
  vehicle_.SetMoveCode(c.movecode);
  vehicle_.leader = &leader;
  vehicle_.waypoint = &waypoint_;
  c.handler(vehicle_, world_);
  EXPECT_EQ(vehicle_.MoveCode(), c.movecode);
  EXPECT_EQ(vehicle_.vel_, 40112);
  EXPECT_EQ(vehicle_.hdg, ANGLES(700));
  EXPECT_EQ(vehicle_.pitch, ANGLES(10));
  EXPECT_EQ(vehicle_.vel_y, 0);
  EXPECT_EQ(vehicle_.World.X, 3000 * 4 / 10000);
  EXPECT_EQ(vehicle_.World.Z, 40000 * 4 / 10000);
  EXPECT_EQ(vehicle_.World.Y, 0);
  // Behind a leader on another waypoint it goes its own way.
  WayPoint other;
  leader.waypoint = &other;
  c.handler(vehicle_, world_);
  EXPECT_EQ(vehicle_.pitch, ANGLES_0Deg);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnTest,
    ::testing::Values(ColumnCase{"halt_truck", GroundHaltTruck, GROUND_HALTTRUCK},
                      ColumnCase{"emergency", GroundEmergency, GROUND_EMERGENCY}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- GROUND_CORNERTURN ----

struct CornerCase {
  const char* name;
  bool behindLeader;  // else the waypoint gives the heading
  SLong wanted;       // the heading it turns to
  SLong start;
  SLong after;       // the heading after one frame
  bool corneredOne;  // back to GROUND_TAXI after one frame
};
void PrintTo(const CornerCase& c, std::ostream* os) {
  *os << c.name;
}
class CornerTurnTest : public GroundVehicleTest,
                       public ::testing::WithParamInterface<CornerCase> {};

TEST_P(CornerTurnTest, TheVehicleTurnsByItsRateAndTakesTheHeadingWhenLessThanAStepAway) {
  const CornerCase& c = GetParam();
  FormationItem leader;
  leader.hdg = ANGLES(c.wanted);
  if (c.behindLeader) vehicle_.leader = &leader;
  // The waypoint lies on the wanted heading (east for 0x4000, north for 0).
  waypoint_.World = c.wanted == 0x4000 ? Coords3D{1000000, 0, 0} : Coords3D{0, 0, 1000000};
  vehicle_.waypoint = &waypoint_;
  vehicle_.SetMoveCode(GROUND_CORNERTURN);
  vehicle_.hdg = ANGLES(c.start);
  vehicle_.vel_ = 100000;
  GroundCornerTurn(vehicle_, world_);
  EXPECT_EQ(vehicle_.hdg, ANGLES(c.after));
  EXPECT_EQ(vehicle_.MoveCode(), c.corneredOne ? GROUND_TAXI : GROUND_CORNERTURN);
  EXPECT_EQ(vehicle_.Nationality(), 2);
  // It moved along its old heading.
  EXPECT_GT(std::abs(vehicle_.World.X) + std::abs(vehicle_.World.Z), 30);
  if (!c.corneredOne) {
    for (int i = 0; i < 200 && vehicle_.MoveCode() == GROUND_CORNERTURN; ++i)
      GroundCornerTurn(vehicle_, world_);
    EXPECT_EQ(vehicle_.MoveCode(), GROUND_TAXI);
    // Toward a waypoint the heading to it shifts a little as the vehicle moves.
    EXPECT_EQ(vehicle_.hdg, c.behindLeader ? ANGLES(c.wanted) : Intercept().hdg);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CornerTurnTest,
    ::testing::Values(
        // The step: 1000 units a second x 4 cs / 100 = 40.
        CornerCase{"exactly_one_step_turns_once_more", true, 0x4000, 0x4000 - 40, 0x4000, false},
        CornerCase{"less_than_a_step_is_taken", true, 0x4000, 0x4000 - 39, 0x4000, true},
        CornerCase{"turns_left_by_a_step", true, 0x4000, 0x4000 + 500, 0x4000 + 460, false},
        CornerCase{"across_north", true, 0, 0xFFF0, 0, true},
        CornerCase{"without_leader_the_waypoint", false, 0x4000, 0x3000, 0x3000 + 40, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- GROUND_EMERGENCY ----

TEST_F(GroundVehicleTest, ASettledEmergencyVehicleThirtySecondsOutDrivesOnUnsteered) {
  vehicle_.SetMoveCode(GROUND_EMERGENCY);
  vehicle_.waypoint = &waypoint_;
  vehicle_.vel_ = 100000;
  waypoint_.World.Z = 30000;  // 300 m at 10 m/s
  GroundEmergency(vehicle_, world_);
  EXPECT_EQ(vehicle_.manoeuvretime, 2400);
  EXPECT_NEAR(vehicle_.World.Z, 40, 1);
  // The waypoint moving away does not turn it while the countdown runs.
  waypoint_.World = {1000000, 0, 0};
  for (int i = 0; i < 10; ++i) GroundEmergency(vehicle_, world_);
  EXPECT_EQ(vehicle_.hdg, ANGLES_0Deg);
  EXPECT_EQ(vehicle_.manoeuvretime, 2360);
  EXPECT_EQ(vehicle_.World.X, 0);
  EXPECT_NEAR(vehicle_.World.Z, 440, 11);
}

TEST_F(GroundVehicleTest, AnEmergencyVehicleSlowsForASharpTurnAndTakesTheNextWaypointOnArrival) {
  vehicle_.SetMoveCode(GROUND_EMERGENCY);
  vehicle_.waypoint = &waypoint_;
  vehicle_.hdg = ANGLES(0x4000);  // 90 degrees off: it wants half its speed
  vehicle_.vel_ = 100000;
  GroundEmergency(vehicle_, world_);
  EXPECT_EQ(vehicle_.vel_, 99600);
  EXPECT_EQ(vehicle_.hdg, ANGLES(0x4000 - 5461 * 4 / 100));
  EXPECT_EQ(vehicle_.manoeuvretime, 0);
  // Within four frames of its waypoint (10 m/s: 40 cm a frame) it leaves it.
  vehicle_.hdg = ANGLES_0Deg;
  WayPoint next;  // all its fields the defaults: it applies to every item
  waypoint_.nextwp = &next;
  next.prevwp = &waypoint_;
  vehicle_.World.Z = 1000000 - 150;
  GroundEmergency(vehicle_, world_);
  EXPECT_EQ(vehicle_.waypoint, &next);
  // Arriving at the last waypoint leaves it without one.
  vehicle_.World = next.World;
  GroundEmergency(vehicle_, world_);
  EXPECT_EQ(vehicle_.waypoint, nullptr);
}

// ---- GROUND_BLOKE and GROUND_BLOKEFREAK ----

TEST_F(GroundVehicleTest, AManLooksUpTheGroundUnderHimEveryOtherFrame) {
  LandscapeHooks land = savedLandscape_;
  land.groundLevelAt = [](const Coords3D&) { return SLong{1234}; };
  SetLandscapeHooks(land);
  man_.SetMoveCode(GROUND_BLOKE);
  World_Tick.frameClock = 4;
  GroundBloke(man_, world_);
  EXPECT_EQ(man_.World.Y, 0);
  World_Tick.frameClock = 8;
  GroundBloke(man_, world_);
  EXPECT_EQ(man_.World.Y, 1234);
}

// The alert sends a man of the group running for the shelter the 3D engine finds; the world tick
// runs him there, keeps him on the ground, and he stands once he has reached it.
TEST_F(GroundVehicleTest, AnAlertedManRunsForHisShelterAndStandsThere) {
  Engine3dHooks engine = GetEngine3dHooks();
  engine.shapeAnimSize = [](ShapeNum) { return anim_block::kManBlockSize; };
  engine.findShelter = [](item* man, Coords3D& point) {
    point = {man->World.X + 5000, 0, man->World.Z + 2000};
    return true;
  };
  SetEngine3dHooks(engine);
  LandscapeHooks land = savedLandscape_;
  land.groundLevelAt = [](const Coords3D&) { return SLong{1234}; };
  SetLandscapeHooks(land);
  constexpr UWord kGroup = 40;
  man_.uniqueID.count = 15424 + 2;  // the men's band
  man_.SGT = kGroup;
  man_.SetMoveCode(GROUND_BLOKE);
  man_.Anim = AnimDataPtr::Allocate(static_cast<size_t>(anim_block::kManBlockSize));
  man_.PushOnList();
  world_.AddToSector(&man_);
  const Coords3D shelter{5000, 0, 2000};

  Transient_Manager.SetWalkWorld(&world_);  // the world the transient walk last moved
  Transient_Manager.AlertGroup(kGroup, 30000);
  ASSERT_EQ(man_.MoveCode(), GROUND_BLOKEFREAK);
  SLong clock = 4000;
  MoveFrame(clock, &world_);
  // He is off at once (6 to 9 m/s) on his heading; his first turn comes after 50 cs.
  EXPECT_EQ(man_.World.X, 0);
  EXPECT_GT(man_.World.Z, 0);
  EXPECT_GT(man_.vel_, 0);
  EXPECT_EQ(man_.vel_y, 0);
  EXPECT_EQ(man_.World.Y, 1234);
  int frames = 1;
  while (man_.MoveCode() == GROUND_BLOKEFREAK && frames < 1000) {
    clock += 4;
    MoveFrame(clock, &world_);
    ++frames;
  }
  // 54 m at most 36 cm a frame: he takes some 150 frames, and stops within a metre of it.
  EXPECT_EQ(man_.MoveCode(), AUTO_NOPPILOT);
  EXPECT_GT(frames, 140);
  EXPECT_LT(frames, 400);
  const double dx = man_.World.X - shelter.X, dz = man_.World.Z - shelter.Z;
  EXPECT_LT(dx * dx + dz * dz, 100.0 * 100.0);
  EXPECT_EQ(man_.Nationality(), 2);
  EXPECT_EQ(man_.vel_, 0);
  EXPECT_EQ(man_.World.Y, 1234);
  // Standing there, he stays.
  const Coords3D there = man_.World;
  MoveFrame(clock + 4, &world_);
  EXPECT_EQ(man_.World.X, there.X);
  EXPECT_EQ(man_.World.Z, there.Z);
  world_.RemoveFromSector(&man_, SectorOfItem(&man_));
}

// A man sent running anywhere (no shelter found) wanders: small turns, always on the move.
TEST_F(GroundVehicleTest, AManWithNoShelterRunsOnAWanderingHeading) {
  Engine3dHooks engine = GetEngine3dHooks();
  engine.shapeAnimSize = [](ShapeNum) { return anim_block::kManBlockSize; };
  SetEngine3dHooks(engine);
  man_.uniqueID.count = 15424 + 3;
  man_.SGT = 41;
  man_.Anim = AnimDataPtr::Allocate(static_cast<size_t>(anim_block::kManBlockSize));
  man_.PushOnList();
  world_.AddToSector(&man_);
  Transient_Manager.SetWalkWorld(&world_);
  Transient_Manager.AlertGroup(41, 30000);
  ASSERT_EQ(man_.MoveCode(), GROUND_BLOKEFREAK);
  const SLong speed = man_.vel_;
  SLong clock = 4000;
  Coords3D last = man_.World;
  Angles heading = man_.hdg;
  for (int frame = 0; frame < 100; ++frame) {
    MoveFrame(clock, &world_);
    clock += 4;
    const double dx = man_.World.X - last.X, dz = man_.World.Z - last.Z;
    // One frame at his speed (0.1 mm/s over 4 cs), give or take the rounding.
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), speed * 4.0 / 10000, 2.0) << frame;
    EXPECT_LE(std::abs(AngleSigned(ANGLES(man_.hdg - heading))), 910) << frame;
    last = man_.World;
    heading = man_.hdg;
  }
  EXPECT_EQ(man_.MoveCode(), GROUND_BLOKEFREAK);
  world_.RemoveFromSector(&man_, SectorOfItem(&man_));
}

TEST_F(GroundVehicleTest, AManInFileWalksWhileHisLeaderMovesAndStopsWithHim) {
  FormationItem leader;
  leader.waypoint = &waypoint_;
  leader.vel_x = 1000;
  leader.vel_z = 10000;
  leader.vel_y = 70;
  leader.vel_ = 10050;
  leader.hdg = ANGLES(0x0A00);
  man_.SetMoveCode(GROUND_BLOKE);
  man_.leader = &leader;
  man_.waypoint = &waypoint_;
  GroundBloke(man_, world_);
  EXPECT_EQ(LastSequence(), 2);
  EXPECT_EQ(man_.hdg, ANGLES(0x0A00));
  EXPECT_EQ(man_.vel_y, 0);
  EXPECT_EQ(man_.World.X, 1000 * 4 / 10000);
  EXPECT_EQ(man_.World.Z, 10000 * 4 / 10000);
  // The leader stops: a man at the end of the file just stands.
  leader.vel_x = leader.vel_z = leader.vel_ = 0;
  leader.World = {10000, 0, 0};  // to his east
  GroundBloke(man_, world_);
  EXPECT_EQ(LastSequence(), GroundItem::SEQUENCE_STAND);
  EXPECT_EQ(man_.vel_, 0);
  EXPECT_EQ(man_.hdg, ANGLES(0x0A00));
  // One with a man behind him turns half-way toward his leader to talk.
  GroundItem behind;
  man_.follower = &behind;
  GroundBloke(man_, world_);
  EXPECT_EQ(LastSequence(), GroundItem::SEQUENCE_TALK);
  EXPECT_EQ(man_.vel_, 0);
  EXPECT_NEAR(AngleSigned(man_.hdg), (0x0A00 + 0x4000) / 2, 2);
}

TEST_F(GroundVehicleTest, AWalkingManPausesOneFrameInTwoHundredAndFiftySixForFiveToTenSeconds) {
  // He cannot reach his walking speed (no acceleration), so steering never sets the countdown:
  // every countdown is a pause.
  lorry_->WFields().MaxAccel = 0;
  lorry_->WFields().Cruisevel = 15000;
  man_.SetMoveCode(GROUND_BLOKE);
  man_.waypoint = &waypoint_;
  man_.vel_ = 10000;
  constexpr int kFrames = 256 * 200;
  int pauses = 0;
  for (int i = 0; i < kFrames; ++i) {
    GroundBloke(man_, world_);
    if (man_.manoeuvretime != 0) {
      ++pauses;
      EXPECT_GE(man_.manoeuvretime, 500);
      EXPECT_LE(man_.manoeuvretime, 999);
      EXPECT_EQ(man_.vel_, 0);
      EXPECT_EQ(LastSequence(), GroundItem::SEQUENCE_STAND);
      // While the pause runs he stays where he stopped.
      const Coords3D at = man_.World;
      GroundBloke(man_, world_);
      EXPECT_EQ(man_.World.Z, at.Z);
      EXPECT_EQ(man_.vel_, 0);
      // Then he walks on.
      man_.manoeuvretime = 0;
      man_.vel_ = 10000;
    } else {
      EXPECT_EQ(LastSequence(), 2);
    }
  }
  // About 200; a chance of 1/128 or 1/512 would give twice or half as many.
  EXPECT_GT(pauses, 120);
  EXPECT_LT(pauses, 300);
}

TEST_F(GroundVehicleTest, AManWalkingOnUnsteeredKeepsWalking) {
  man_.SetMoveCode(GROUND_BLOKE);
  man_.waypoint = &waypoint_;
  man_.vel_ = 100000;
  man_.vel_z = 100000;
  man_.manoeuvretime = 2000;  // settled, far from his waypoint
  GroundBloke(man_, world_);
  EXPECT_EQ(man_.vel_, 100000);
  EXPECT_EQ(man_.World.Z, 40);
}

}  // namespace

// ---- GROUND_TOGLOBREF ----

// An item waiting on the default-movecode global takes whatever movecode the battlefield's events
// write there, and keeps waiting while the global has no word or holds the waiting code itself.
TEST_F(GroundVehicleTest, AnItemWaitingOnTheDefaultMovecodeGlobalTakesItsValue) {
  global_vars::ResetForTests();
  vehicle_.SetNationality(2);
  vehicle_.SetMoveCode(GROUND_TOGLOBREF);
  GroundToGlobRef(vehicle_, world_);
  EXPECT_EQ(vehicle_.MoveCode(), GROUND_TOGLOBREF) << "a slot without a word leaves it waiting";

  SLong word = GROUND_TOGLOBREF;
  ASSERT_TRUE(SetGlobalVarSlot(GLOBAL_DEFAULT_MOVECODE, &word));
  GroundToGlobRef(vehicle_, world_);
  EXPECT_EQ(vehicle_.MoveCode(), GROUND_TOGLOBREF);

  word = 0x140 | GROUND_TAXI;  // only the low six bits are a movecode
  GroundToGlobRef(vehicle_, world_);
  EXPECT_EQ(vehicle_.MoveCode(), GROUND_TAXI);
  EXPECT_EQ(vehicle_.Nationality(), 2) << "the side bits stay";
  global_vars::ResetForTests();
}
