// Formation keeping: a follower catches up with its slot, closes on it, locks, and lets go
// when the leader becomes hard to follow.

#include "sim/movement/formation_keeping.h"

#include <cmath>

#include "sim/support/movement_test_support.h"
#include "sim/load/air_group_links.h"
#include "sim/movement/movement_primitives.h"

namespace {

using movetest::MovementTest;
using movetest::TestAircraft;

constexpr SLong kHeight = 300000;
constexpr SLong kLeaderSpeed = 1000000;  // 100 m/s

UWord Reached(const AirStruc& aircraft) {
  return aircraft.formationword & FORMATION_REACHED_BITS;
}

class FormationTest : public MovementTest {
 protected:
  void SetUp() override {
    MovementTest::SetUp();
    leader_ = std::make_unique<TestAircraft>(fighter_.get(), 0x1300);
    follower_ = std::make_unique<TestAircraft>(fighter_.get(), 0x1301);
    // Heading north, straight and level.
    leader_->World = {0, kHeight, 0};
    leader_->vel_ = kLeaderSpeed;
    leader_->CalcVelXYZ();
    follower_->leader = leader_.get();
    follower_->fly.leadflight = leader_.get();
    follower_->formation = 0x10;  // first place behind the leader
    follower_->vel_ = kLeaderSpeed;
    follower_->CalcVelXYZ();
    follower_->fly.fuel_content = {10000000, 0, 0, 0};
    follower_->fly.use_this_tank = {1, 0, 0, 0};
  }
  void TearDown() override {
    follower_.reset();
    leader_.reset();
    MovementTest::TearDown();
  }

  // Where the follower belongs now that the leader has moved.
  Coords3D Slot() const { return follower_->FormationPos(leader_.get()).pos; }
  double SlotError() const {
    const Coords3D slot = Slot();
    return std::sqrt(follower_->DistanceSquared(slot));
  }
  // One frame step: the leader flies on, then the follower keeps formation.
  void Frame() {
    MoveByVelocity(*leader_);
    FormationKeep(*follower_, *leader_);
  }
  void PlaceInSlotLocked() {
    follower_->World = Slot();
    follower_->hdg = leader_->hdg;
    follower_->vel_ = leader_->vel_;
    follower_->CalcVelXYZ();
    follower_->formationword = FORMATION_LOCKED;
  }

  std::unique_ptr<TestAircraft> leader_;
  std::unique_ptr<TestAircraft> follower_;
};

TEST_F(FormationTest, FollowerFarBehindCatchesUpClosesAndLocks) {
  const Coords3D slot = Slot();
  follower_->World = {slot.X + 20000, kHeight - 10000, slot.Z - 300000};  // 3 km back
  std::vector<UWord> states;
  int frames = 0;
  for (; frames < 10000; ++frames) {
    Frame();
    if (states.empty() || states.back() != Reached(*follower_)) {
      states.push_back(Reached(*follower_));
    }
    if (Reached(*follower_) == FORMATION_LOCKED) break;
  }
  ASSERT_LT(frames, 10000);
  EXPECT_EQ(states, (std::vector<UWord>{0, FORMATION_CLOSE, FORMATION_LOCKED}));
  EXPECT_LT(SlotError(), 100.0);
  // Locked, it stays in its slot and takes the leader's heading and speed.
  for (int i = 0; i < 200; ++i) Frame();
  EXPECT_EQ(Reached(*follower_), FORMATION_LOCKED);
  EXPECT_LT(SlotError(), 100.0);
  EXPECT_EQ(follower_->hdg, leader_->hdg);
  EXPECT_EQ(follower_->vel_, leader_->vel_);
}

TEST_F(FormationTest, CatchUpFromBehindFliesFasterThanTheLeaderTowardTheSlot) {
  const Coords3D slot = Slot();
  follower_->World = {slot.X - 100000, kHeight, slot.Z - 400000};
  Frame();
  EXPECT_EQ(Reached(*follower_), 0);
  EXPECT_GT(follower_->vel_, kLeaderSpeed);  // full speed while far behind
  EXPECT_GT(follower_->roll, 0x8000);        // banking right, toward the slot
  // Speed driven by the slot behind it, it asks the leader for nothing.
  EXPECT_EQ(leader_->formationword & FORMATION_SLOWDOWN_BITS, 0);
}

TEST_F(FormationTest, LockedFollowerAsksItsLeaderToSlowDown) {
  PlaceInSlotLocked();
  follower_->formationword |= 3;  // its own followers' requests
  Frame();
  EXPECT_EQ(Reached(*follower_), FORMATION_LOCKED);
  EXPECT_EQ(leader_->formationword & FORMATION_SLOWDOWN_BITS, 1);
  EXPECT_EQ(follower_->formationword & FORMATION_SLOWDOWN_BITS, 0);
  EXPECT_EQ(follower_->uniqueID.loadflag, 1);
}

TEST_F(FormationTest, LockedFollowerOfAHeavyBomberKeepsItsSlotAndPassesNoRequestUp) {
  // The heavy bomber flies its own pace: its follower, asked every frame by its own followers
  // to slow down, passes nothing up, and still flies in its slot.
  auto heavy = movetest::MakeType(0);
  heavy->VehicleInitFields::qavet_HeavyBombers = 9;  // the reference type of code 19
  leader_->classtype = heavy.get();
  PlaceInSlotLocked();
  for (int i = 0; i < 50; ++i) {
    follower_->formationword |= 1;
    Frame();
    ASSERT_EQ(Reached(*follower_), FORMATION_LOCKED) << i;
    EXPECT_EQ(follower_->formationword & FORMATION_SLOWDOWN_BITS, 0);
  }
  EXPECT_EQ(leader_->formationword & FORMATION_SLOWDOWN_BITS, 0);
  EXPECT_LT(SlotError(), 100.0);
  leader_->classtype = fighter_.get();
}

TEST_F(FormationTest, SlotKeepsItsPlaceAroundTheLeaderOnEveryHeading) {
  // The first place behind the leader lies behind it and to its right (the side its heading
  // turns toward) whichever way it flies, and a follower locks there.
  for (UWord heading : {0x0000, 0x4000, 0x8000, 0xC000, 0x2000}) {
    SCOPED_TRACE(heading);
    leader_->hdg = ANGLES(heading);
    leader_->CalcVelXYZ();
    AirStruc right;
    right.vel_ = kLeaderSpeed;
    right.hdg = ANGLES(heading + 0x4000);
    right.CalcVelXYZ();
    const Coords3D slot = Slot();
    const double dx = static_cast<double>(slot.X) - leader_->World.X;
    const double dz = static_cast<double>(slot.Z) - leader_->World.Z;
    EXPECT_LT(dx * leader_->vel_x + dz * leader_->vel_z, 0);  // behind
    EXPECT_GT(dx * right.vel_x + dz * right.vel_z, 0);        // to the right

    follower_->formationword = 0;
    follower_->SetTimer(0);
    follower_->hdg = leader_->hdg;
    // Twice as far out as the slot, behind and to the right.
    follower_->World = {slot.X + static_cast<SLong>(dx), kHeight, slot.Z + static_cast<SLong>(dz)};
    int frames = 0;
    while (Reached(*follower_) != FORMATION_LOCKED && frames < 5000) {
      Frame();
      ++frames;
    }
    EXPECT_LT(frames, 5000);
    EXPECT_LT(SlotError(), 100.0);
  }
}

TEST_F(FormationTest, FollowerFiveDegreesOffItsLeaderUnlocksAndCatchesUp) {
  PlaceInSlotLocked();
  Frame();
  ASSERT_EQ(Reached(*follower_), FORMATION_LOCKED);
  leader_->hdg = ANGLES(leader_->hdg + 910);  // 5 degrees
  leader_->CalcVelXYZ();
  Frame();
  EXPECT_EQ(Reached(*follower_), 0);
  const Angles before = follower_->hdg;
  Frame();
  EXPECT_NE(follower_->hdg, before);  // turning after the leader
  EXPECT_NE(Reached(*follower_), FORMATION_LOCKED);
}

TEST_F(FormationTest, LeaderBankingBeyond15DegreesIsFollowedRatherThanCopied) {
  // A locked follower takes the leader's roll at once; once the leader banks beyond 15 degrees
  // (60 for a follower within 15000 of it) the follower is let go, and one still in its slot
  // rolls after the leader at its own rate before it locks again. Beyond 60 degrees even a
  // near follower catches up on its own, aiming straight at where its slot will be.
  struct Case {
    UByte formation;  // place 1 lies within 15000 of the leader, place 5 beyond
    SLong bank;
    SLong rollAfter;
    bool locked;
  };
  for (const Case& c : {Case{0x10, 3000, 3000, true}, Case{0x50, 2700, 2700, true},
                        Case{0x50, 3000, 800, true}, Case{0x10, 11000, 0, false}}) {
    follower_->formation = c.formation;
    follower_->roll = ANGLES_0Deg;
    PlaceInSlotLocked();
    leader_->roll = ANGLES(c.bank);
    Frame();
    EXPECT_EQ(AngleSigned(follower_->roll), c.rollAfter) << int{c.formation} << " " << c.bank;
    EXPECT_EQ(Reached(*follower_) == FORMATION_LOCKED, c.locked)
        << int{c.formation} << " " << c.bank;
  }
}

TEST_F(FormationTest, FollowerNearTheGroundLetsGo) {
  leader_->World.Y = 4000;
  PlaceInSlotLocked();
  Frame();
  EXPECT_NE(Reached(*follower_), FORMATION_LOCKED);
}

TEST_F(FormationTest, MatchSpeedByTheSlotAlongTheTrack) {
  follower_->vel_ = kLeaderSpeed;
  // Far ahead: full speed.
  MatchSpeed(*follower_, *leader_, 200000);
  EXPECT_GT(follower_->vel_, kLeaderSpeed);
  // At the slot: the leader's speed.
  follower_->vel_ = kLeaderSpeed + 1;
  EXPECT_TRUE(MatchSpeed(*follower_, *leader_, 0));
  EXPECT_EQ(follower_->vel_, kLeaderSpeed);
  // Slot behind: slower than the leader, ahead: faster, and neither passed.
  follower_->vel_ = kLeaderSpeed;
  MatchSpeed(*follower_, *leader_, -50000);
  EXPECT_LT(follower_->vel_, kLeaderSpeed);
  follower_->vel_ = kLeaderSpeed;
  MatchSpeed(*follower_, *leader_, 50000);
  EXPECT_GT(follower_->vel_, kLeaderSpeed);
}

TEST_F(FormationTest, MatchLeaderMovesWithTheLeaderTowardTheAimPoint) {
  leader_->hdg = ANGLES(100);
  leader_->roll = ANGLES(1000);
  follower_->World = {0, kHeight, 0};
  follower_->vel_ = kLeaderSpeed;
  SteeringAimPoint = {0, kHeight, 1000};
  EXPECT_FALSE(MatchLeader(*follower_, *leader_));
  EXPECT_EQ(follower_->hdg, 100);
  EXPECT_EQ(follower_->roll, 800);  // a roll step toward the leader's
  EXPECT_EQ(follower_->vel_, kLeaderSpeed + 5000);
  EXPECT_EQ(follower_->vel_z, leader_->vel_z + 5000);
  EXPECT_EQ(follower_->vel_x, leader_->vel_x);
  SteeringAimPoint = {50, kHeight - 50, 50};
  EXPECT_TRUE(MatchLeader(*follower_, *leader_));
  SteeringAimPoint = {51, kHeight, 0};
  EXPECT_FALSE(MatchLeader(*follower_, *leader_));
}

// A follower far below its slot climbs back no steeper than its type's best climb, and gains
// height all the while; the pair is linked as the battlefield loader links a group.
TEST_F(MovementTest, FollowerFarBelowItsSlotClimbsAtMostAtTheBestClimbPitch) {
  TestAircraft leader(fighter_.get(), 0x1300);
  TestAircraft follower(fighter_.get(), 0x1301);
  AirGroupLinks links(3, 0);
  links.Add(leader);
  links.Add(follower);
  ASSERT_EQ(follower.leader, &leader);
  leader.World = {0, kHeight, 0};
  leader.vel_ = kLeaderSpeed;
  leader.CalcVelXYZ();
  follower.World = {0, kHeight - 100000, -30000};  // 1 km below, 300 m back
  follower.vel_ = kLeaderSpeed;
  follower.CalcVelXYZ();
  follower.fly.fuel_content = {10000000, 0, 0, 0};
  follower.fly.use_this_tank = {1, 0, 0, 0};
  const SWord best = AngleSigned(CalcBestClimbPitch(follower));
  ASSERT_GT(best, 0);
  SWord steepest = 0;
  for (int frame = 0; frame < 500; ++frame) {
    MoveByVelocity(leader);
    FormationKeep(follower, leader);
    steepest = std::max(steepest, AngleSigned(follower.pitch));
  }
  EXPECT_EQ(steepest, best);
  EXPECT_GT(follower.World.Y, kHeight - 100000 + 20000);
}

}  // namespace
