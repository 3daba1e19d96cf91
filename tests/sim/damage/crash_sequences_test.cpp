// The crashes on the ground: a skid that sinks on water, the crash roll's speed loss on water, the
// one-wheel crash's slew, the tumble measuring and breaking its wing tips, the flip onto its
// back, and every handler bringing the wreck to a stop.
//
// The scene: flat ground at height 0 whose surface the test chooses, an aircraft of the fighter
// type whose shape carries the nine contact points (the fake FindLauncher turns them by the
// aircraft's attitude), the particle system taking every effect (so the test sees which), and
// the damage stream recorded.

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/math_lib.h"
#include "sim/support/movement_test_support.h"
#include "sim/transients/effect_launchers_data.h"
#include "sim/movement/movecode.h"
#include "sim/movement/movecode_handlers.h"
#include "sim/movement/movecode_table.h"
#include "world/engine3d_hooks.h"
#include "world/landscape_hooks.h"
#include "world/views_hooks.h"

namespace {

using namespace aircraft_anim;
using movetest::MovementTest;
using movetest::TestAircraft;

// The contact points of the test shape in its frame (cm): wheels, nose underside, belly, nose,
// tail, wing tips, top.
struct LocalPoint {
  SLong type, x, y, z;
};
constexpr LocalPoint kPoints[] = {
    {208, 140, -150, 90}, {209, -140, -150, 90}, {210, 0, -80, 360},
    {211, 0, -100, -180}, {212, 0, 0, 480},      {213, 0, 20, -480},
    {214, -560, 0, 30},   {215, 560, 0, 30},     {216, 0, 140, 60},
};

struct Scene {
  SLong surface = 0;
  SLong ground = 0;  // the height of the flat ground
  std::vector<SLong> effects;
  std::vector<std::pair<SLong, SLong>> streamed;  // (damage byte, level)
  int trailStops = 0;
};
Scene g_scene;

Coords3D PointOf(const AirStruc& a, SLong type) {
  for (const LocalPoint& p : kPoints) {
    if (p.type != type) continue;
    SWord m[9];
    Math_Lib.ReverseRotationMatrixQ15(a.hdg, a.pitch, a.roll, m);
    SLong x = p.x, y = p.y, z = p.z;
    Math_Lib.MulMatrixVectorQ15(m, x, y, z);
    return {a.World.X + x, a.World.Y + y, a.World.Z + z};
  }
  ADD_FAILURE() << "no point " << type;
  return a.World;
}

bool IsWater(SLong surface) {
  return surface == 20 || surface == 21;
}

class CrashSequencesTest : public MovementTest {
 protected:
  void SetUp() override {
    MovementTest::SetUp();
    g_scene = Scene{};
    LandscapeHooks land;
    land.groundLevelAt = [](const Coords3D&) { return g_scene.ground; };
    land.groundLevelWithSurface = [](const Coords3D&, SLong& surface) {
      surface = g_scene.surface;
      return g_scene.ground;
    };
    SetLandscapeHooks(land);
    Engine3dHooks engine;
    engine.findLauncher = [](item* it, SLong type, Coords3D& at) {
      at = PointOf(static_cast<AirStruc&>(*it), type);
      return true;
    };
    engine.groundContact = [](AirStruc* a) {
      a->fly.pModel->GroundLevelCache = g_scene.ground;
      return SLong{1};
    };
    engine.updateDamageState = [](item* it, item*, UByte* byte, SLong level, SLong, SLong) {
      g_scene.streamed.emplace_back(static_cast<SLong>(byte - it->Anim.At(0)), level);
      *byte = static_cast<UByte>(level);
      return true;
    };
    engine.stopItemTrails = [](item*, SLong, bool) {
      ++g_scene.trailStops;
      return SLong{0};
    };
    SetEngine3dHooks(engine);
    ViewsHooks views;
    views.startItemEffect = [](SLong effect, item*) {
      g_scene.effects.push_back(effect);
      return SLong{1};
    };
    SetViewsHooks(views);
    aircraft_ = std::make_unique<TestAircraft>(fighter_.get(), 0x1301);
    aircraft_->World = {1000000, 0, 2000000};
  }
  void TearDown() override { aircraft_->ReleaseAnim(); }

  // Starts a crash: the movecode, its speed along the heading, step 0.
  void Start(UByte code, SLong speed, Angles hdg) {
    TestAircraft& a = *aircraft_;
    a.SetMoveCode(code);
    a.ai.ManStep = 0;
    a.hdg = hdg;
    a.vel_ = speed;
    a.CalcVelXYZ();
  }
  // One frame of the crash's handler, as the movecode dispatch runs it.
  void Frame() {
    if (MoveCodeHandler handler = GetMoveCodeHandler(aircraft_->MoveCode())) {
      handler(*aircraft_, world_);
    }
  }
  UByte Step() const { return aircraft_->ai.ManStep & 0x1f; }
  int CountEffect(SLong effect) const {
    int n = 0;
    for (SLong e : g_scene.effects) n += e == effect ? 1 : 0;
    return n;
  }
  bool Streamed(SLong byte, SLong level) const {
    for (const auto& s : g_scene.streamed) {
      if (s.first == byte && s.second == level) return true;
    }
    return false;
  }

  World world_;
  std::unique_ptr<TestAircraft> aircraft_;
};

SLong Heading(SLong vx, SLong vz) {
  return Math_Lib.ArcTan2(vx, vz);
}
SLong AngleDiff(SLong a, SLong b) {
  return std::abs(static_cast<SWord>(static_cast<UWord>(a - b)));
}

// ---- Skid ----

struct SkidCase {
  const char* name;
  UByte code;
  SLong surface;
};
void PrintTo(const SkidCase& c, std::ostream* os) {
  *os << c.name;
}
class CrashSkid : public CrashSequencesTest, public ::testing::WithParamInterface<SkidCase> {};

TEST_P(CrashSkid, SlidesToAStopThenSinksOnWaterForTenSeconds) {
  const SkidCase& c = GetParam();
  g_scene.surface = c.surface;
  TestAircraft& a = *aircraft_;
  a.fly.enginespeed = 2000;
  a.fly.enginespeed2 = 2000;
  Start(c.code, 300000, ANGLES(0x2000));
  Frame();
  // The first frame crushes the front through the damage stream and stops the engines.
  EXPECT_TRUE(Streamed(FRONT, 254));
  EXPECT_EQ(a.fly.pModel->crashed, 1);
  int frames = 0;
  while (a.vel_ > 0 && frames < 1000) {
    // Sliding on its belly: 100 above the ground.
    EXPECT_EQ(a.World.Y, 100);
    Frame();
    ++frames;
  }
  ASSERT_LE(a.vel_, 0);
  EXPECT_EQ(a.vel_x, 0);
  EXPECT_EQ(a.vel_z, 0);
  if (!IsWater(c.surface)) {
    EXPECT_EQ(Step(), 3);
    EXPECT_EQ(CountEffect(EFFECT_BUBBLES), 0);
    const Coords3D at = a.World;
    Frame();
    EXPECT_EQ(a.MoveCode(), AUTO_NOPPILOT);
    EXPECT_EQ(a.World.Y, at.Y);
    EXPECT_EQ(g_scene.trailStops, 1);
    return;
  }
  EXPECT_EQ(Step(), 2);
  EXPECT_EQ(CountEffect(EFFECT_BUBBLES), 1);
  const SLong top = a.World.Y;
  int sinking = 0;
  while (a.MoveCode() != AUTO_NOPPILOT && sinking < 1000) {
    const SLong before = a.World.Y;
    Frame();
    ++sinking;
    EXPECT_EQ(a.World.Y, before - 10);
  }
  // 10 a frame for the 1000 cs countdown, then nothing moves it.
  EXPECT_EQ(sinking * FrameTime(), 1000);
  EXPECT_EQ(a.World.Y, top - 10 * sinking);
  EXPECT_EQ(g_scene.trailStops, 1);
  EXPECT_EQ(a.vel_, 0);
}

INSTANTIATE_TEST_SUITE_P(Surfaces, CrashSkid,
                         ::testing::Values(SkidCase{"SkidOnGrass", AUTO_CRASHSKID, 3},
                                           SkidCase{"SkidOnWater", AUTO_CRASHSKID, 20},
                                           SkidCase{"HitWaterSea", AUTO_HITWATER, 21},
                                           SkidCase{"HitWaterOnLand", AUTO_HITWATER, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Roll ----

TEST_F(CrashSequencesTest, CrashRollLosesSpeedSixtyFourTimesFasterOnWater) {
  TestAircraft& a = *aircraft_;
  SLong loss[2];
  for (int water = 0; water < 2; ++water) {
    g_scene.surface = water ? 20 : 0;
    Start(AUTO_CRASHROLL, 5000000, ANGLES_0Deg);
    Frame();
    loss[water] = 5000000 - a.vel_;
  }
  EXPECT_GT(loss[0], 0);
  EXPECT_EQ(loss[1], 64 * loss[0]);
}

TEST_F(CrashSequencesTest, CrashRollOnWaterStopsWithoutRunningBackwards) {
  TestAircraft& a = *aircraft_;
  g_scene.surface = 21;
  Start(AUTO_CRASHROLL, 1000000, ANGLES_0Deg);  // heading north, +Z
  const SLong z = a.World.Z;
  Frame();
  EXPECT_EQ(a.vel_, 0);
  EXPECT_GE(a.World.Z, z);
  Frame();
  EXPECT_EQ(a.vel_z, 0);
  EXPECT_EQ(a.World.Z, z);
}

TEST_F(CrashSequencesTest, CrashRollSlewsTowardTheBrokenInnerWingAndRollsOverIt) {
  TestAircraft& a = *aircraft_;
  a.SetAnimByte(RIGHTWINGIN, 250);
  Start(AUTO_CRASHROLL, 1500000, ANGLES(0x1000));
  for (int i = 0; i < 40 && a.vel_ > 0; ++i) {
    const Coords3D before = a.World;
    const SWord roll = static_cast<SWord>(a.roll);
    Frame();
    if (a.vel_ <= 0) break;
    // The heading stays; the wreck moves 45 degrees to the right of it, rolling right.
    EXPECT_EQ(a.hdg, 0x1000);
    const SLong moved = Heading(a.World.X - before.X, a.World.Z - before.Z);
    EXPECT_LT(AngleDiff(moved, 0x3000), 200) << i;
    EXPECT_GT(static_cast<SWord>(static_cast<UWord>(a.roll - roll)), 0) << i;
  }
  // Rolled past inverted, the left outer wing has broken off.
  EXPECT_EQ(a.AnimByte(LEFTWINGOUT), 255);
  EXPECT_EQ(a.AnimByte(RIGHTWINGOUT), 0);
}

// Stopped, the wreck rolls onto its broken inner wing (or else onto its back) at a rate that
// grows with the death time; late in a death the step is far larger than the roll left to go.
TEST_F(CrashSequencesTest, StoppedCrashRollComesToRestOnItsWingOrBackAtAnyDeathTime) {
  struct Case {
    int brokenInner;  // 0 none
    SWord roll;
    SWord rest;
  };
  const Case cases[] = {{RIGHTWINGIN, 0x1000, 0}, {LEFTWINGIN, -0x1000, 0}, {0, 0x1000, -30948}};
  TestAircraft& a = *aircraft_;
  for (const Case& c : cases) {
    for (UWord deathtime : {UWord{40}, UWord{2000}, UWord{0x8000}}) {
      a.SetAnimByte(RIGHTWINGIN, c.brokenInner == RIGHTWINGIN ? 255 : 0);
      a.SetAnimByte(LEFTWINGIN, c.brokenInner == LEFTWINGIN ? 255 : 0);
      Start(AUTO_CRASHROLL, 0, ANGLES_0Deg);
      a.pitch = ANGLES_0Deg;
      a.roll = ANGLES(c.roll);
      a.fly.pModel->deathtimer = deathtime;
      for (int i = 0; i < 20; ++i) Frame();
      EXPECT_EQ(static_cast<SWord>(a.roll), c.rest) << c.brokenInner << " t " << deathtime;
      // At rest it stays.
      Frame();
      EXPECT_EQ(static_cast<SWord>(a.roll), c.rest) << c.brokenInner << " t " << deathtime;
    }
  }
}

// ---- One wheel ----

struct OneWheelCase {
  const char* name;
  UByte leftCollapse;
  SLong sign;
  int wheel, wing;
};
void PrintTo(const OneWheelCase& c, std::ostream* os) {
  *os << c.name;
}
class CrashOneWheel : public CrashSequencesTest,
                      public ::testing::WithParamInterface<OneWheelCase> {};

TEST_P(CrashOneWheel, DropsOntoTheCollapsedSideAndSlewsAboutIt) {
  const OneWheelCase& c = GetParam();
  TestAircraft& a = *aircraft_;
  a.SetAnimByte(115, c.leftCollapse);
  a.World.Y = 150;  // on its wheels
  Start(AUTO_CRASHONEWHEEL, 400000, ANGLES(0x1000));
  int frames = 0;
  while (Step() < 2 && frames < 500) {
    Frame();
    ++frames;
    // The roll goes toward the collapsed side.
    if (Step() == 0) {
      EXPECT_GT(static_cast<SWord>(a.roll) * c.sign, 0);
    }
  }
  ASSERT_EQ(Step(), 2);
  const SLong heading = a.ai.crashheading;
  EXPECT_EQ(heading, 0x1000);
  EXPECT_EQ(a.AnimByte(142) & 0x40, 0x40);
  SLong lastDirection = -1;
  while (Step() == 2 && frames < 2000) {
    Frame();
    ++frames;
    const SLong k = 500 - a.manoeuvretime;
    EXPECT_EQ(a.hdg, static_cast<UWord>(heading + c.sign * (k * 0x6000 / 500)));
    if (a.vel_ > 2000) lastDirection = Heading(a.vel_x, a.vel_z);
  }
  ASSERT_EQ(Step(), 3);
  // The countdown's end: the heading 135 degrees round, the motion 45 degrees round, stopped.
  EXPECT_EQ(a.hdg, static_cast<UWord>(heading + c.sign * 0x6000));
  EXPECT_LT(AngleDiff(lastDirection, heading + c.sign * 0x2000), 150);
  EXPECT_EQ(a.vel_, 0);
  EXPECT_EQ(a.AnimByte(c.wheel), 255);
  EXPECT_GE(a.AnimByte(c.wing), 170);
  EXPECT_EQ(a.AnimByte(142) & 0x40, 0);
}

INSTANTIATE_TEST_SUITE_P(Sides, CrashOneWheel,
                         ::testing::Values(OneWheelCase{"LeftWheel", 1, -1, LEFTWHEEL, LEFTWINGOUT},
                                           OneWheelCase{"RightWheel", 0, 1, RIGHTWHEEL,
                                                        RIGHTWINGOUT}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Tumble ----

struct TipCase {
  const char* name;
  SWord roll;  // the side whose tip is lowest
  SLong tip;
  int outer, inner, wheel;
  bool outerGone;
};
void PrintTo(const TipCase& c, std::ostream* os) {
  *os << c.name;
}
class TumbleImpact : public CrashSequencesTest, public ::testing::WithParamInterface<TipCase> {};

TEST_P(TumbleImpact, LiftsTheWreckOntoItsLowestTipAndBreaksThatWing) {
  const TipCase& c = GetParam();
  TestAircraft& a = *aircraft_;
  if (c.outerGone) a.SetAnimByte(c.outer, 255);
  a.World.Y = 200;
  a.roll = ANGLES(c.roll);
  Start(AUTO_CRASHTUMBLE, 300000, ANGLES_0Deg);
  // The tip as the tumble measures it: halfway to the top point when its outer wing is gone.
  Coords3D tip = PointOf(a, c.tip);
  if (c.outerGone) {
    const Coords3D top = PointOf(a, 216);
    tip.Y = (tip.Y + top.Y) / 2;
  }
  ASSERT_LT(tip.Y, 0);
  const SLong lift = -tip.Y;
  Frame();
  EXPECT_EQ(a.World.Y, 200 + lift);
  EXPECT_EQ(a.vel_y, std::min<SLong>(lift * 5000 / FrameTime(), 100000));
  // The wing part goes through the damage stream, the wheel is simply set.
  EXPECT_TRUE(Streamed(c.outerGone ? c.inner : c.outer, 255));
  EXPECT_EQ(a.AnimByte(c.outerGone ? c.inner : c.outer), 255);
  EXPECT_EQ(a.AnimByte(c.wheel), 255);
  EXPECT_FALSE(Streamed(c.wheel, 255));
  if (!c.outerGone) {
    EXPECT_EQ(a.AnimByte(c.inner), 0);
  }
  EXPECT_EQ(a.AnimByte(FRONT), 170);
}

INSTANTIATE_TEST_SUITE_P(
    Tips, TumbleImpact,
    ::testing::Values(
        TipCase{"LeftTip", -0x3000, 214, LEFTWINGOUT, LEFTWINGIN, LEFTWHEEL, false},
        TipCase{"LeftTipOuterGone", -0x3000, 214, LEFTWINGOUT, LEFTWINGIN, LEFTWHEEL, true},
        TipCase{"RightTip", 0x3000, 215, RIGHTWINGOUT, RIGHTWINGIN, RIGHTWHEEL, false},
        TipCase{"RightTipOuterGone", 0x3000, 215, RIGHTWINGOUT, RIGHTWINGIN, RIGHTWHEEL, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CrashSequencesTest, TumbleFallsUnderGravityWhenClearOfTheGround) {
  TestAircraft& a = *aircraft_;
  a.World.Y = 5000;
  Start(AUTO_CRASHTUMBLE, 300000, ANGLES_0Deg);
  Frame();
  const SLong vy = a.vel_y;
  EXPECT_LT(vy, 0);
  const SLong y = a.World.Y;
  Frame();
  EXPECT_EQ(a.vel_y, static_cast<SLong>(vy - 980.6 * FrameTime()));
  EXPECT_EQ(a.World.Y, y + a.vel_y * FrameTime() / 10000);
  EXPECT_EQ(g_scene.streamed.size(), 0u);
}

TEST_F(CrashSequencesTest, SettlingTumbleBrakesToAStopWithoutSlidingBack) {
  TestAircraft& a = *aircraft_;
  a.World.Y = 2000;
  Start(AUTO_CRASHTUMBLE, 600000, ANGLES(0x3000));
  int frames = 0;
  while (Step() < 2 && frames < 3000) {
    Frame();
    ++frames;
  }
  ASSERT_EQ(Step(), 2);
  ASSERT_GT(a.vel_, 0);
  const SLong dx = a.vel_x, dz = a.vel_z;
  while (Step() == 2 && frames < 6000) {
    const Coords3D before = a.World;
    Frame();
    ++frames;
    const SQuad along = SQuad{a.World.X - before.X} * dx + SQuad{a.World.Z - before.Z} * dz;
    EXPECT_GE(along, 0) << "frame " << frames;
    EXPECT_GE(a.vel_, 0);
  }
  EXPECT_EQ(Step(), 3);
}

// ---- Flip ----

TEST_F(CrashSequencesTest, FlipTurnsTheWreckOntoItsBackStillSlidingTheOldWay) {
  TestAircraft& a = *aircraft_;
  a.World.Y = 150;
  Start(AUTO_CRASHFLIP, 600000, ANGLES(0x1800));
  int frames = 0;
  while (Step() < 2 && frames < 200) {
    Frame();
    ++frames;
  }
  ASSERT_EQ(Step(), 2);
  // Level at the start: 128 cs of nosing over.
  EXPECT_EQ(frames * FrameTime(), 128);
  EXPECT_EQ(a.hdg, static_cast<UWord>(0x1800 + 0x8000));
  EXPECT_EQ(a.AnimByte(FRONT), 170);
  ASSERT_GT(a.vel_, 0);
  const Coords3D before = a.World;
  Frame();
  const SLong moved = Heading(a.World.X - before.X, a.World.Z - before.Z);
  EXPECT_LT(AngleDiff(moved, 0x1800), 400);
}

// On its back the wreck tilts until nose and tail, and the two wing tips, rest equally low; it
// settles there rather than rocking across that pose every frame, and lies still once stopped.
TEST_F(CrashSequencesTest, FlippedWreckSettlesLevelOnItsBackWithoutRocking) {
  TestAircraft& a = *aircraft_;
  a.World.Y = 150;
  a.roll = ANGLES(0x0300);  // one wing a little low
  Start(AUTO_CRASHFLIP, 600000, ANGLES(0x1800));
  int frames = 0;
  while (Step() < 2 && frames < 200) {
    Frame();
    ++frames;
  }
  ASSERT_EQ(Step(), 2);
  const auto reversals = [](const std::vector<SLong>& steps) {
    int n = 0;
    SLong last = 0;
    for (SLong s : steps) {
      if (s == 0) continue;
      if (last != 0 && (s > 0) != (last > 0)) ++n;
      last = s;
    }
    return n;
  };
  std::vector<SLong> pitchSteps, rollSteps;
  while (Step() == 2 && frames < 2000) {
    const Angles pitch = a.pitch, roll = a.roll;
    Frame();
    ++frames;
    pitchSteps.push_back(static_cast<SWord>(static_cast<UWord>(a.pitch - pitch)));
    rollSteps.push_back(static_cast<SWord>(static_cast<UWord>(a.roll - roll)));
  }
  ASSERT_EQ(Step(), 3);
  EXPECT_LE(reversals(pitchSteps), 1);
  EXPECT_LE(reversals(rollSteps), 1);
  // At rest the points lie closer together than one frame's tilt (8192 per 100 cs over the
  // half length or span) would move them.
  const SLong tilt = 8192 * FrameTime() / 100;
  EXPECT_LE(std::abs(PointOf(a, 212).Y - PointOf(a, 213).Y), 480 * 2 * tilt / 10430);
  EXPECT_LE(std::abs(PointOf(a, 214).Y - PointOf(a, 215).Y), 560 * 2 * tilt / 10430);
}

// Land only a little above sea level (30 m here) is still the ground under the wreck: each of
// the crashes that measure it rests the wreck on it and leaves it there.
TEST_F(CrashSequencesTest, WreckOnLowLandRestsOnTheGroundNotAtSeaLevel) {
  struct Case {
    UByte code;
    UByte lastStep;
  };
  const Case cases[] = {
      {AUTO_CRASHONEWHEEL, 3}, {AUTO_CRASHNOSE, 2}, {AUTO_CRASHFLIP, 3}, {AUTO_CRASHTUMBLE, 3}};
  TestAircraft& a = *aircraft_;
  g_scene.ground = 3000;
  for (const Case& c : cases) {
    a.World.Y = g_scene.ground + 150;
    a.pitch = ANGLES_0Deg;
    a.roll = ANGLES_0Deg;
    a.vel_y = 0;
    Start(c.code, 700000, ANGLES(0x2345));
    for (int i = 0; i < 3000 && Step() != c.lastStep; ++i) Frame();
    ASSERT_EQ(Step(), c.lastStep) << int{c.code};
    Frame();
    // The wreck's middle lies within its own size of the ground, not 30 m below it.
    EXPECT_GT(a.World.Y, g_scene.ground - 600) << int{c.code};
    EXPECT_LT(a.World.Y, g_scene.ground + 600) << int{c.code};
  }
}

// ---- Every handler stops ----

// How a handler's crash is over: the movecode handed back, its last step, or (the crash roll,
// which leaves the movecode to the death timer) no speed left.
enum class End { NOPPILOT, STEP, SPEED };

struct CrashStopCase {
  const char* name;
  UByte code;
  SLong surface;
  SLong height;
  SWord roll;
  End end;
  UByte lastStep;
};
void PrintTo(const CrashStopCase& c, std::ostream* os) {
  *os << c.name;
}
class CrashStops : public CrashSequencesTest,
                   public ::testing::WithParamInterface<CrashStopCase> {};

TEST_P(CrashStops, EndsStoppedWithinABoundedNumberOfFrames) {
  const CrashStopCase& c = GetParam();
  TestAircraft& a = *aircraft_;
  g_scene.surface = c.surface;
  a.World.Y = c.height;
  a.roll = ANGLES(c.roll);
  Start(c.code, 700000, ANGLES(0x2345));
  auto over = [&] {
    switch (c.end) {
      case End::NOPPILOT:
        return a.MoveCode() == AUTO_NOPPILOT;
      case End::STEP:
        return Step() == c.lastStep;
      default:
        return a.vel_ <= 0;
    }
  };
  int frames = 0;
  while (frames < 3000 && !over()) {
    Frame();
    ++frames;
  }
  ASSERT_LT(frames, 3000) << "step " << int(Step()) << " speed " << a.vel_;
  Frame();
  // Stopped: no speed, and further frames move the wreck no more.
  const Coords3D at = a.World;
  for (int i = 0; i < 25; ++i) Frame();
  EXPECT_EQ(a.World.X, at.X);
  EXPECT_EQ(a.World.Y, at.Y);
  EXPECT_EQ(a.World.Z, at.Z);
  EXPECT_EQ(a.vel_, 0);
  EXPECT_EQ(a.vel_x, 0);
  EXPECT_EQ(a.vel_z, 0);
  EXPECT_EQ(a.fly.pModel->crashed, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, CrashStops,
    ::testing::Values(CrashStopCase{"Skid", AUTO_CRASHSKID, 0, 100, 0, End::NOPPILOT, 0},
                      CrashStopCase{"SkidWater", AUTO_HITWATER, 20, 100, 0, End::NOPPILOT, 0},
                      CrashStopCase{"Roll", AUTO_CRASHROLL, 0, 0, 0, End::SPEED, 0},
                      CrashStopCase{"RollWater", AUTO_CRASHROLL, 21, 0, 0, End::SPEED, 0},
                      CrashStopCase{"OneWheel", AUTO_CRASHONEWHEEL, 0, 150, 0, End::STEP, 3},
                      CrashStopCase{"Nose", AUTO_CRASHNOSE, 0, 150, 0, End::STEP, 2},
                      CrashStopCase{"NoseBanked", AUTO_CRASHNOSE, 0, 150, 0x0400, End::STEP, 2},
                      CrashStopCase{"Flip", AUTO_CRASHFLIP, 0, 150, 0, End::STEP, 3},
                      CrashStopCase{"Tumble", AUTO_CRASHTUMBLE, 0, 3000, 0x1000, End::STEP, 3},
                      CrashStopCase{"TumbleWater", AUTO_CRASHTUMBLE, 20, 3000, -0x2000, End::STEP,
                                    3}),
    [](const auto& info) { return std::string(info.param.name); });

struct TumbleSurfaceCase {
  const char* name;
  SLong surface;
  int firstSprays;
  UByte sunk;
};
void PrintTo(const TumbleSurfaceCase& c, std::ostream* os) {
  *os << c.name;
}
class TumbleSurface : public CrashSequencesTest,
                      public ::testing::WithParamInterface<TumbleSurfaceCase> {};

TEST_P(TumbleSurface, WaterTakesTheFirstSprayAndSinksTheWreck) {
  const TumbleSurfaceCase& c = GetParam();
  TestAircraft& a = *aircraft_;
  g_scene.surface = c.surface;
  a.World.Y = 1000;  // still falling on the first frame
  Start(AUTO_CRASHTUMBLE, 500000, ANGLES_0Deg);
  Frame();
  EXPECT_EQ(CountEffect(EFFECT_EXPLODEPUFF), c.firstSprays);
  for (int i = 0; i < 3000 && Step() < 3; ++i) Frame();
  ASSERT_EQ(Step(), 3);
  Frame();
  EXPECT_EQ(a.AnimByte(ANIM_HEAD) & 0x40, c.sunk);
}

INSTANTIATE_TEST_SUITE_P(Surfaces, TumbleSurface,
                         ::testing::Values(TumbleSurfaceCase{"Land", 3, 1, 0},
                                           TumbleSurfaceCase{"Water", 20, 0, 0x40},
                                           TumbleSurfaceCase{"Sea", 21, 0, 0x40}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
