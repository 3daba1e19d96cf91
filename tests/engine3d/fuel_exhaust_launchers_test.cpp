// The fuel and exhaust launchers of the aircraft shapes: how many each kind of aircraft has,
// where they lie once turned by the aircraft's heading, and the hooks the movers call.

#include <gtest/gtest.h>

#include "engine3d/builtin_shapes.h"
#include "engine3d/engine3d_hooks_install.h"
#include "engine3d/fuel_exhaust_launchers.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"

namespace {

using namespace fuel_exhaust_launchers;

// Checks where an aircraft's fuel and exhaust launchers are and how many it has. The shape alone
// sets the counts, the launcher functions turn a launcher index into a world point using the
// aircraft's position and heading, and they return false for an index or item that has no
// launcher. The last test reaches the same functions through the global hooks table.
struct CountCase {
  ShapeNum shape;
  SLong tanks;
  SLong exhausts;
};

class LauncherCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(LauncherCountTest, SinglesHaveOneTankAndTwoExhaustsTwinsTwoAndFour) {
  const CountCase c = GetParam();
  AirStruc aircraft;
  aircraft.shape = c.shape;
  EXPECT_EQ(FuelLauncherCount(aircraft), c.tanks);
  EXPECT_EQ(ExhaustLauncherCount(aircraft), c.exhausts);
  Coords3D point;
  SLong side = 0;
  // Indices run from 0 to count - 1, so the last one is accepted, while the count itself and -1
  // are refused.
  EXPECT_TRUE(FuelLauncherPoint(&aircraft, c.tanks - 1, point));
  EXPECT_FALSE(FuelLauncherPoint(&aircraft, c.tanks, point));
  EXPECT_FALSE(FuelLauncherPoint(&aircraft, -1, point));
  EXPECT_TRUE(ExhaustLauncher(&aircraft, c.exhausts - 1, point, side));
  EXPECT_FALSE(ExhaustLauncher(&aircraft, c.exhausts, point, side));
}

INSTANTIATE_TEST_SUITE_P(Shapes, LauncherCountTest,
                         ::testing::Values(CountCase{builtin_shapes::FIGHTER_SHAPE, 1, 2},
                                           CountCase{builtin_shapes::BF109_SHAPE, 1, 2},
                                           CountCase{builtin_shapes::DIVE_BOMBER_SHAPE, 1, 2},
                                           CountCase{builtin_shapes::BF110_SHAPE, 2, 4},
                                           CountCase{builtin_shapes::BOMBER_SHAPE, 2, 4},
                                           CountCase{builtin_shapes::AIRCRAFT_SHAPE, 2, 4}));

TEST(FuelExhaustLaunchersTest, AnItemThatIsNoAircraftHasNone) {
  MobileItem vehicle;
  // Wears an aircraft's shape but is a plain MobileItem, so it is the item's type that rules it
  // out.
  vehicle.shape = builtin_shapes::FIGHTER_SHAPE;
  // Recognisable start values, to show that a refused call leaves the caller's outputs alone.
  Coords3D point{1, 2, 3};
  SLong side = 7;
  EXPECT_FALSE(FuelLauncherPoint(&vehicle, 0, point));
  EXPECT_FALSE(ExhaustLauncher(&vehicle, 0, point, side));
  EXPECT_FALSE(FuelLauncherPoint(nullptr, 0, point));
  EXPECT_EQ(point.X, 1);
  EXPECT_EQ(side, 7);
}

TEST(FuelExhaustLaunchersTest, ExhaustsTurnWithTheAircraftAndBlowOutboard) {
  AirStruc aircraft;
  aircraft.shape = builtin_shapes::FIGHTER_SHAPE;
  aircraft.World = Coords3D{1000, 2000, 3000};
  Coords3D left, right;
  SLong leftSide = 0, rightSide = 0;
  ASSERT_TRUE(ExhaustLauncher(&aircraft, 0, left, leftSide));
  ASSERT_TRUE(ExhaustLauncher(&aircraft, 1, right, rightSide));
  // The side is -1 for left and 1 for right.
  EXPECT_EQ(leftSide, -1);
  EXPECT_EQ(rightSide, 1);
  // Heading 0: nose along +Z, the left exhaust at -X.
  EXPECT_LT(left.X, 1000);
  EXPECT_GT(right.X, 1000);
  EXPECT_GT(left.Z, 3000);
  // Turned a quarter to the right the nose points along +X and the left exhaust along +Z.
  aircraft.hdg = static_cast<Angles>(0x4000);
  ASSERT_TRUE(ExhaustLauncher(&aircraft, 0, left, leftSide));
  // The turn maps the nose offset to +X and the left offset to +Z: an exhaust 40 to the left ends
  // up at Z 3000 + 40.
  EXPECT_GT(left.X, 1000 + 150);
  EXPECT_NEAR(left.Z, 3000 + 40, 2);
}

TEST(FuelExhaustLaunchersTest, TheHooksAnswerOnceInstalled) {
  Engine3dHooks hooks;
  engine3d::FillEngine3dHooks(hooks);
  SetEngine3dHooks(hooks);
  AirStruc aircraft;
  aircraft.shape = builtin_shapes::BF110_SHAPE;
  Coords3D point;
  SLong side = 0;
  // Uses the highest index of a twin, tank 1 and exhaust 3, which a single would refuse.
  EXPECT_TRUE(GetEngine3dHooks().fuelLauncherPoint(&aircraft, 1, point));
  EXPECT_TRUE(GetEngine3dHooks().exhaustLauncher(&aircraft, 3, point, side));
  // The table is global, so an empty one is put back for the tests that follow.
  SetEngine3dHooks(Engine3dHooks{});
}

}  // namespace
