// The crew of the aircraft shapes and where each member climbs out, and a man's animation
// sequences as the bail-out and the running men ask for them.

#include <gtest/gtest.h>

#include "engine3d/animation_data.h"
#include "engine3d/bloke_animation.h"
#include "engine3d/builtin_shapes.h"
#include "engine3d/crew_exits.h"
#include "engine3d/engine3d_hooks_install.h"
#include "world/aircraft_anim.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "aircraft_shapes.h"

namespace {

// Crew exits and men's animation sequences are checked here. CrewCount sets the range of valid
// crew indices for a shape, and CrewExitPoint turns the chosen seat by the aircraft's attitude and
// adds its world position. For a man, SetBlokeAnimation selects a sequence in his animation block,
// BlokeAnimationDiffers compares against it, and BlokeAnimationRunning both answers and moves a
// once-only sequence on by a frame.
constexpr ShapeNum kBloke = 259;

TEST(CrewExitsTest, EveryAircraftShapeSeatsItsCrewAndOtherShapesNone) {
  for (ShapeNum shape : kAircraftShapes) {
    EXPECT_GE(crew_exits::CrewCount(shape), 1) << shape;
  }
  EXPECT_EQ(crew_exits::CrewCount(kBloke), 0);
  EXPECT_EQ(crew_exits::CrewCount(513), 0);
}

TEST(CrewExitsTest, ExitPointIsTheSeatTurnedWithTheAircraftAndNoneBeyondTheCrew) {
  AirStruc aircraft;
  aircraft.shape = builtin_shapes::FIGHTER_SHAPE;
  aircraft.World = Coords3D{100000, 200000, 300000};
  Coords3D point;
  // Starts at -1 so that the 0 expected below must have been written by the call.
  SLong side = -1;
  ASSERT_TRUE(crew_exits::CrewExitPoint(&aircraft, 0, point, side));
  // Level on heading 0: the seat 60 above and 50 behind the origin, on the centre line.
  EXPECT_NEAR(point.X, 100000, 1);
  EXPECT_NEAR(point.Y, 200060, 1);
  EXPECT_NEAR(point.Z, 300000 - 50, 1);
  EXPECT_EQ(side, 0);

  // Heading 90 degrees: behind the aircraft now lies towards -X.
  aircraft.hdg = ANGLES(0x4000);
  // Heading 0x4000 turns the shape's +Z into +X, so the seat's -50 along Z becomes -50 along X:
  // 99950, with Z back at 300000.
  ASSERT_TRUE(crew_exits::CrewExitPoint(&aircraft, 0, point, side));
  EXPECT_NEAR(point.X, 100000 - 50, 1);
  EXPECT_NEAR(point.Z, 300000, 1);

  const SLong crew = crew_exits::CrewCount(aircraft.shape);
  Coords3D untouched{1, 2, 3};
  // Indices run from 0 to crew - 1, so the count itself is the first one refused. A refusal leaves
  // the caller's point as it was.
  EXPECT_FALSE(crew_exits::CrewExitPoint(&aircraft, crew, untouched, side));
  EXPECT_FALSE(crew_exits::CrewExitPoint(&aircraft, -1, untouched, side));
  EXPECT_EQ(untouched.X, 1);
  EXPECT_FALSE(crew_exits::CrewExitPoint(nullptr, 0, untouched, side));
}

TEST(CrewExitsTest, HooksAnswerThroughTheEngine) {
  Engine3dHooks hooks;
  // The table has to be filled and installed before GetEngine3dHooks can reach the engine's
  // answers.
  engine3d::FillEngine3dHooks(hooks);
  SetEngine3dHooks(hooks);
  EXPECT_EQ(GetEngine3dHooks().crewCount(builtin_shapes::BOMBER_SHAPE),
            crew_exits::CrewCount(builtin_shapes::BOMBER_SHAPE));
}

class BlokeAnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    man.shape = kBloke;
    // The sequence state lives in this block, sized for the man's shape; TearDown has to release
    // it.
    man.Anim = AnimDataPtr::Allocate(static_cast<size_t>(animation_data::ShapeAnimSize(kBloke)));
  }
  void TearDown() override { man.Anim.Release(); }
  MobileItem man;
};

TEST_F(BlokeAnimationTest, OnceSequencePlaysItsFramesThenFinishes) {
  ASSERT_TRUE(bloke_animation::SetBlokeAnimation(&man, 5));
  EXPECT_FALSE(bloke_animation::BlokeAnimationDiffers(&man, 5));
  EXPECT_TRUE(bloke_animation::BlokeAnimationDiffers(&man, 4));
  // Each true answer uses up one frame, so the number of true answers is the sequence's length.
  // The cap of 1000 ends the loop if the sequence never finishes.
  int frames = 0;
  while (bloke_animation::BlokeAnimationRunning(&man, 5) && frames < 1000) ++frames;
  EXPECT_EQ(frames, bloke_animation::ONCE_FRAMES);
  // Finished and still the current sequence.
  EXPECT_FALSE(bloke_animation::BlokeAnimationDiffers(&man, 5));
  // Asking after a sequence that is not the current one answers false.
  EXPECT_FALSE(bloke_animation::BlokeAnimationRunning(&man, 4));
}

TEST_F(BlokeAnimationTest, LoopedSequenceNeverFinishes) {
  ASSERT_TRUE(bloke_animation::SetBlokeAnimation(&man, 6));
  for (int i = 0; i < 500; ++i) ASSERT_TRUE(bloke_animation::BlokeAnimationRunning(&man, 6));
}

TEST_F(BlokeAnimationTest, ShapeThatIsNoManHasNoSequences) {
  MobileItem chute;
  chute.shape = 289;
  // The chute gets a real block, so the refusals below come from its shape and not from an absent
  // block.
  chute.Anim = AnimDataPtr::Allocate(1);
  EXPECT_FALSE(bloke_animation::SetBlokeAnimation(&chute, 5));
  EXPECT_FALSE(bloke_animation::BlokeAnimationRunning(&chute, 5));
  // With no sequence to match, the answer is that it differs.
  EXPECT_TRUE(bloke_animation::BlokeAnimationDiffers(&chute, 5));
  EXPECT_FALSE(bloke_animation::SetBlokeAnimation(nullptr, 5));
  chute.Anim.Release();
}

}  // namespace
