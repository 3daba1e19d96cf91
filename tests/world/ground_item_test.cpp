// The ground movers' stops, an aircraft slowing on a damaged wheel, and the ground-mobile list.

#include "world/ground_item.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/mobile_lists.h"
#include "world/world_hooks.h"

namespace {

// The person's animation as the 3D engine would keep it.
struct Animation {
  // The sequence last started; it stays set after the sequence ends, so a finished sequence is
  // told by this together with running being false.
  SLong current = 0;
  bool running = false;
  std::vector<SLong> started;
};
// Shared by the hook lambdas, which capture nothing, and the test bodies; SetUp clears it so no
// test sees another's sequences.
Animation g_anim;

class GroundItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_anim = Animation{};
    Engine3dHooks engine;
    // A started sequence runs until a test clears running by hand, since nothing here ends it.
    engine.setBlokeAnimation = [](item*, SLong sequence) {
      g_anim.started.push_back(sequence);
      g_anim.current = sequence;
      g_anim.running = true;
      return true;
    };
    engine.blokeAnimationRunning = [](item*, SLong sequence) {
      return g_anim.current == sequence && g_anim.running;
    };
    // Compares the sequence alone, so a finished one still counts as the current one.
    engine.blokeAnimationDiffers = [](item*, SLong sequence) { return g_anim.current != sequence; };
    SetEngine3dHooks(engine);
    // Non-zero speeds, so that ExpectStill can tell that a stop cleared them.
    man_.vel_x = 10;
    man_.vel_y = 20;
    man_.vel_z = 30;
    man_.vel_ = 40;
  }
  static void ExpectStill(const GroundItem& it) {
    EXPECT_EQ(it.vel_x, 0);
    EXPECT_EQ(it.vel_y, 0);
    EXPECT_EQ(it.vel_z, 0);
    EXPECT_EQ(it.vel_, 0);
  }

  GroundItem man_;
};

TEST_F(GroundItemTest, StopStandsStillAndStartsStandingUnlessItHasStoodAlready) {
  man_.Stop();
  ExpectStill(man_);
  EXPECT_EQ(g_anim.started, std::vector<SLong>{GroundItem::SEQUENCE_STAND});

  // Still standing up: started again.
  man_.Stop();
  EXPECT_EQ(g_anim.started.size(), 2u);
  // Stood up: left alone.
  g_anim.running = false;
  man_.Stop();
  EXPECT_EQ(g_anim.started.size(), 2u);
}

TEST_F(GroundItemTest, StopAndFaceTurnsHalfWayToTheLeader) {
  FormationItem leader;
  leader.World = {1000, 0, 0};  // due +X: heading 0x4000
  man_.leader = &leader;
  man_.hdg = ANGLES_0Deg;
  man_.StopAndFace();
  ExpectStill(man_);
  EXPECT_EQ(Intercept().hdg, 0x4000);
  // Half of the 0x4000 turn; the second call halves the 0x2000 left and adds 0x1000, giving
  // 0x3000.
  EXPECT_EQ(man_.hdg, 0x2000);
  EXPECT_EQ(g_anim.started, std::vector<SLong>{GroundItem::SEQUENCE_TALK});
  man_.StopAndFace();
  EXPECT_EQ(man_.hdg, 0x3000);

  // Without a leader it faces its follower; the short way round, through north.
  FormationItem follower;
  follower.World = {-1000, 0, 0};  // heading 0xC000
  man_.leader = nullptr;
  man_.follower = &follower;
  man_.hdg = ANGLES(0xF000);
  // The talk is still running, so the heading is aimed anew, at the follower this time.
  g_anim.running = true;
  man_.StopAndFace();
  EXPECT_EQ(Intercept().hdg, 0xC000);
  // 0xC000 - 0xF000 is -0x3000 as a signed 16-bit angle; half is -0x1800, and 0xF000 - 0x1800 =
  // 0xD800.
  EXPECT_EQ(man_.hdg, 0xD800);
}

TEST_F(GroundItemTest, FinishedTalkKeepsTurningToTheLastHeading) {
  FormationItem leader;
  leader.World = {1000, 0, 0};
  man_.leader = &leader;
  g_anim.current = GroundItem::SEQUENCE_TALK;
  g_anim.running = false;
  // Unlike the leader's 0x4000, so aiming again would show.
  Intercept().hdg = ANGLES(0x8000);
  man_.hdg = ANGLES_0Deg;
  man_.StopAndFace();
  ExpectStill(man_);
  EXPECT_TRUE(g_anim.started.empty());
  EXPECT_EQ(Intercept().hdg, 0x8000);  // not aimed anew
  EXPECT_EQ(man_.hdg, 0xC000);         // -0x8000 halved
}

TEST_F(GroundItemTest, SlowOnGroundDragsOnADamagedWheel) {
  AirStruc aircraft;
  aircraft.vel_ = 100000;
  EXPECT_EQ(aircraft.SlowOnGround(5000), 5000);  // no animation data: no wheel damage
  aircraft.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
  EXPECT_EQ(aircraft.SlowOnGround(5000), 5000);
  EXPECT_EQ(aircraft.vel_, 100000);
  for (int wheel : {aircraft_anim::LEFTWHEEL, aircraft_anim::RIGHTWHEEL}) {
    // The call before lowered the speed, so each pass restores it and clears both wheels before
    // marking one.
    aircraft.vel_ = 100000;
    *aircraft.Anim.At(aircraft_anim::LEFTWHEEL) = 0;
    *aircraft.Anim.At(aircraft_anim::RIGHTWHEEL) = 0;
    *aircraft.Anim.At(wheel) = 1;
    // One damaged wheel costs a fiftieth of both values: 5000 loses 100 and 100000 loses 2000.
    EXPECT_EQ(aircraft.SlowOnGround(5000), 4900);
    EXPECT_EQ(aircraft.vel_, 98000);
  }
}

TEST_F(GroundItemTest, PushOnListPutsTheItemFirst) {
  MobileItem a, b;
  // The list must start empty, or a's link would not be null below.
  EXPECT_EQ(MobileItem::MobileList, nullptr);
  a.PushOnList();
  b.PushOnList();
  EXPECT_EQ(MobileItem::MobileList, &b);
  EXPECT_EQ(b.nextmobile, &a);
  EXPECT_EQ(a.nextmobile, nullptr);
  EXPECT_EQ(MobileItem::ACList, nullptr);
  EXPECT_EQ(MobileItem::SAGList, nullptr);
}

}  // namespace
