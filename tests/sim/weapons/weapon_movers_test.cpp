// The weapon movers and their motion steps: the drag table, the ballistic and drift steps, the
// nose that follows the path, bullets (life, ground strikes, dispersion), bombs, heavy bombs,
// rockets, drop tanks, parts shot off, thrown objects, flak, and the rounds' links to their
// launchers when a round dies.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "sim/transients/effect_launchers_data.h"
#include "sim/transients/move_trans_item.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_manager.h"
#include "sim/weapons/weapon_movers.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/plane_type_flags.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"
#include "world/views_hooks.h"
#include "world/world_hooks.h"
#include "world/world_sectors.h"

namespace {

using namespace weapon_movers;

constexpr ShapeNum kAircraftShape = 100;
constexpr ShapeNum kRoundShape = 257;
constexpr ShapeNum kGroupShape = 700;
constexpr ShapeNum kCrateShape = 701;
// Anim block for every shape but the aircraft. The tests reach as far as byte 9 in such a block,
// so 32 bytes is enough.
constexpr SLong kBlockSize = 32;
// The bit the tests look for in an anim byte: byte 0 of a round that has struck, byte 9 of the
// thrown object's launcher.
constexpr UByte kHidden = 0x40;

// What the fake services saw.
struct Seen {
  SLong ground = 0;
  SLong surface = 0;
  // Counts calls through both ground hooks, so a test can tell on which tick a mover asked for the
  // ground, not just what it did with the answer.
  SLong groundQueries = 0;
  Coords3D wind;
  // Returned by the fake instance clock. The bomb tests set it equal to the launch time to stand
  // for the launch tick itself.
  SLong clock = 0;
  bool playback = false;
  bool flakOption = false;
  std::vector<SLong> effects;                   // particle effects asked for
  std::vector<SLong> samples;                   // samples played at an item or without one
  std::vector<SLong> stopped;                   // samples stopped
  std::vector<std::pair<SLong, SLong>> damage;  // (byte offset, level) with kind 4
  SLong trailStops = 0;
  SLong trailFade = 0;
  // Group members of the heavy bomb: offset and shown.
  std::vector<std::pair<Coords3D, bool>> members;
  // Indexes in the order they were hidden, so the tests can check which member went off first.
  std::vector<SLong> hidden;
};

// The hook lambdas capture nothing, so they reach their shared state through this function-local
// static. It outlives each test, which is why InstallFakes must assign a fresh record.
Seen& S() {
  static Seen seen;
  return seen;
}

// Aircraft need the full block because the tests write launcher records and read wing bytes at
// their real offsets. Make allocates kBlockSize itself, so the two sizes have to agree.
SLong AnimSize(ShapeNum shape) {
  return shape == kAircraftShape ? aircraft_anim::AIRCRAFT_ANIM_SIZE : kBlockSize;
}

// Resets the record first, then replaces each hook table whole, so a hook that an earlier test
// installed does not survive. A test must set its ground, wind or options after this has run, or
// the reset wipes them.
void InstallFakes() {
  S() = Seen{};
  LandscapeHooks land;
  land.groundLevelAt = [](const Coords3D&) {
    ++S().groundQueries;
    return S().ground;
  };
  land.groundLevelWithSurface = [](const Coords3D&, SLong& surface) {
    ++S().groundQueries;
    surface = S().surface;
    return S().ground;
  };
  // The wind ignores the altitude it is asked for: one vector holds everywhere, so a drift can be
  // worked out by hand.
  land.getWindAtAlt = [](SLong, SLong& x, SLong& y, SLong& z) {
    x = S().wind.X;
    y = S().wind.Y;
    z = S().wind.Z;
  };
  SetLandscapeHooks(land);

  Engine3dHooks engine;
  // The headers are function statics, so the pointers handed out stay valid for the whole run. Any
  // shape number without a case gets the plain default header.
  engine.getShapeData = [](ShapeNum shape) -> const ShapeHeader* {
    static const ShapeHeader plain;
    static const ShapeHeader aircraft = [] {
      ShapeHeader h;
      h.AnimType = 1;
      return h;
    }();
    static const ShapeHeader group = [] {
      ShapeHeader h;
      h.kind = 3 << 5;
      return h;
    }();
    static const ShapeHeader crate = [] {
      ShapeHeader h;
      // Packs two values into one word: 7 from bit 8 and 2 from bit 13, making 0x4700. The
      // thrown-object test reads them back as deadtime 7 and field13 2.
      h.deathWord = static_cast<UWord>((7 << 8) | (2 << 13));
      return h;
    }();
    if (shape == kAircraftShape) return &aircraft;
    if (shape == kGroupShape) return &group;
    if (shape == kCrateShape) return &crate;
    return &plain;
  };
  engine.shapeAnimSize = [](ShapeNum shape) { return AnimSize(shape); };
  // Stores the level as given and always reports a change, so a test can read the result straight
  // from the anim byte.
  engine.updateDamageState = [](item*, item*, UByte* byte, SLong level, SLong flags, SLong) {
    *byte = static_cast<UByte>(level);
    // The hook gets an address and no offset, so the first number is a plain -1. The tests use
    // only how many entries there are and check the wing bytes directly.
    if (flags == 4) S().damage.push_back({-1, level});
    return true;
  };
  engine.stopItemTrails = [](item*, SLong fade, bool) {
    ++S().trailStops;
    S().trailFade = fade;
    return SLong{0};
  };
  // An index outside the list returns false, which is how a walk over the members learns where to
  // stop. With the default empty list an item has no members at all.
  engine.groupMember = [](item*, SLong n, Coords3D& offset, bool& shown) {
    if (n < 0 || n >= static_cast<SLong>(S().members.size())) return false;
    offset = S().members[static_cast<size_t>(n)].first;
    shown = S().members[static_cast<size_t>(n)].second;
    return true;
  };
  // Clears the shown mark as well as noting the index, so a later groupMember call reports the
  // member as gone and it cannot go off twice. The index is used unchecked and must come from a
  // successful groupMember call.
  engine.hideGroupMember = [](item*, SLong n) {
    S().members[static_cast<size_t>(n)].second = false;
    S().hidden.push_back(n);
  };
  SetEngine3dHooks(engine);

  SoundHooks sound;
  // Item samples and free samples go into one list, so a test need not know which of the two calls
  // a mover used.
  sound.playItemSample = [](SLong sample, item*, SLong) { S().samples.push_back(sample); };
  sound.playSample = [](SLong sample, SLong, SLong) { S().samples.push_back(sample); };
  sound.stopItemSample = [](SLong sample, item*) { S().stopped.push_back(sample); };
  SetSoundHooks(sound);

  ViewsHooks views;
  views.startItemEffect = [](SLong effect, item*) {
    S().effects.push_back(effect);
    return SLong{0};
  };
  views.instanceClock = [](const ViewPoint*) { return S().clock; };
  SetViewsHooks(views);

  NetHooks net;
  net.isPlayback = [] { return S().playback; };
  SetNetHooks(net);

  CampaignHooks campaign;
  // Only option bit 5 can be switched on. Every other bit reads as off.
  campaign.optionBit = [](int bit) { return bit == 5 && S().flakOption; };
  SetCampaignHooks(campaign);
}

bool Saw(const std::vector<SLong>& v, SLong x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

class WeaponMoversTest : public ::testing::Test {
 protected:
  // The fakes go in before anything is created. The aircraft sits at 3 km, above the 1 km limit
  // for ground queries, so rounds made at its position do not meet the ground unless a test moves
  // them lower.
  void SetUp() override {
    InstallFakes();
    Transient_Manager.SetWalkWorld(&world);
    aircraft.shape = kAircraftShape;
    aircraft.World = Coords3D{0x120000, 300000, 0x130000};
    aircraft.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
  }
  // Runs while the fixture's world and aircraft still exist. That matters because listed
  // transients point at their launcher and are linked into the world's sectors.
  void TearDown() override {
    transient_manager::ResetForTests();
    world_hooks::ResetForTests();
  }

  // A transient as its launch leaves it: on the list and in the world.
  TransientItem* Make(UByte code, SLong life, item* launcher, Coords3D at) {
    // Handed to the transient manager below, so tests never delete it. A killed round can still be
    // read until the manager flushes it, which is why the loops in these tests stop at the first
    // tick that finds it dead.
    auto* t = new TransientItem;
    t->launcher = launcher;
    t->shape = kRoundShape;
    t->SetMoveCode(code);
    t->timer = life;
    t->World = at;
    t->Anim = AnimDataPtr::Allocate(kBlockSize);
    t->SetFlag(TRANS_KEPT, true);
    Transient_Manager.AddToTransientList(t);
    Transient_Manager.AddTransientToWorld(t, &world);
    return t;
  }

  // One tick of the transient walk.
  void Tick() { Transient_Manager.MoveAllTransients(world); }

  World world;
  AirStruc aircraft;
};

// ---- Motion steps ----

struct DragCase {
  // Speeds are in the velocity unit of the movers, where 10000 is 1 m/s, so 2520000 is 252 m/s.
  double speed;
  double tableValue;
};
void PrintTo(const DragCase& c, std::ostream* os) {
  *os << "speed " << c.speed;
}

// Speeds on both sides of the band limits. The table holds eight times the coefficient, so the
// test divides by 8 before comparing.
class DragBandTest : public ::testing::TestWithParam<DragCase> {};

TEST_P(DragBandTest, BandLimitBelongsToTheSlowerBand) {
  const DragCase c = GetParam();
  EXPECT_DOUBLE_EQ(BulletDragCoefficient(c.speed), c.tableValue / 8);
}

// Pairs such as 2520000 and 2520001 pin each limit to the slower band: the first still gives
// 0.0001, the second already 69.71346. The values are not monotonic: they peak between 4600001 and
// 5380000 and fall again above that. Speed 0 takes the peak value, although speed 1 gets the
// smallest.
INSTANTIATE_TEST_SUITE_P(Bands, DragBandTest,
                         ::testing::Values(DragCase{0, 183.3931}, DragCase{1, 0.0001},
                                           DragCase{2520000, 0.0001}, DragCase{2520001, 69.71346},
                                           DragCase{2690000, 69.71346}, DragCase{2690001, 81.06469},
                                           DragCase{3480000, 110.125}, DragCase{3960000, 146.7976},
                                           DragCase{4600000, 173.6688}, DragCase{4600001, 183.3931},
                                           DragCase{5380000, 183.3931}, DragCase{5380001, 172.745},
                                           DragCase{7150000, 156.8505}, DragCase{7150001, 140.7789},
                                           DragCase{8100000, 140.7789},
                                           DragCase{9000000, 140.7789}));

// The same peak value written out: 183.3931 / 8 = 22.9241375.
TEST_F(WeaponMoversTest, SpeedZeroGivesTheCeilingCoefficient) {
  EXPECT_DOUBLE_EQ(BulletDragCoefficient(0), 22.9241375);
}

// Calls the step directly, without the transient walk, so no mover and no life countdown take
// part.
TEST_F(WeaponMoversTest, BallisticStepWithoutDragIsGravityOnly) {
  TransientItem* t = Make(MOBILE_STATIONARY, 100, nullptr, Coords3D{1000, 50000, 2000});
  t->vel_x = 1000000;
  t->vel_y = 0;
  t->vel_z = -250000;
  MoveBallistic(*t, 0);
  EXPECT_EQ(t->vel_x, 1000000);
  // Gravity takes 1000 off each centisecond, and a step is 4 centiseconds.
  EXPECT_EQ(t->vel_y, -4000);
  EXPECT_EQ(t->vel_z, -250000);
  // dt 4: 0.4 of a hundredth of the velocity.
  EXPECT_EQ(t->World.X, 1000 + 400);
  // The new fall speed is already used here: -4000 x 4 / 10000 = -1.6, truncated to -1. With the
  // old speed of 0 the height would not have changed.
  EXPECT_EQ(t->World.Y, 50000 - 1);
  EXPECT_EQ(t->World.Z, 2000 - 100);
  // Moving sets loadflag; the standing-still test checks that it stays 0 without movement.
  EXPECT_EQ(t->uniqueID.loadflag, 1);
}

TEST_F(WeaponMoversTest, DragTakesTheSquareOfEachComponentAgainstItsSign) {
  TransientItem* t = Make(MOBILE_STATIONARY, 100, nullptr, Coords3D{});
  t->vel_x = 100000;
  t->vel_y = -100000;
  t->vel_z = 0;
  // Drag 999 with the speed table off is a plain coefficient: h = 4 x 999 / 10^11.
  TLX_Values.Bullet_DragGravity = false;
  MoveBallistic(*t, 999);
  // 399.6 off each, the result truncated towards 0.
  EXPECT_EQ(t->vel_x, 99600);
  // Drag comes before gravity: -100000 + 399.6 truncates to -99600, then 4000 is taken off. In the
  // other order drag would act on -104000 and the result would be -103567.
  EXPECT_EQ(t->vel_y, -99600 - 4000);
  // A component at rest gets no drag, so none is pushed away from zero.
  EXPECT_EQ(t->vel_z, 0);
}

// With the option on, a drag of 999 selects the speed table instead of acting as a coefficient. At
// 811 m/s the last band gives 140.7789 / 8 = 17.597, which takes about 46300 off in one step.
TEST_F(WeaponMoversTest, SpeedTableDragAtMuzzleSpeed) {
  TransientItem* t = Make(MOBILE_STATIONARY, 100, nullptr, Coords3D{});
  t->vel_x = 8110000;
  TLX_Values.Bullet_DragGravity = true;
  MoveBallistic(*t, 999);
  const double h = 4 * (140.7789 / 8) / 1e11;
  EXPECT_EQ(t->vel_x, static_cast<SLong>(8110000.0 - h * 8110000.0 * 8110000.0));
  // Guards against the plain coefficient being used by mistake or the drag vanishing: the loss
  // must exceed 40000.
  EXPECT_LT(t->vel_x, 8110000 - 40000);
}

TEST_F(WeaponMoversTest, StandingStillLeavesThePositionUnmarked) {
  TransientItem* t = Make(MOBILE_STATIONARY, 100, nullptr, Coords3D{5, 6, 7});
  MoveByVelocity(*t);
  EXPECT_EQ(t->uniqueID.loadflag, 0);
  EXPECT_EQ(t->World.Y, 6);
}

TEST_F(WeaponMoversTest, FloatStepAdvancesByTheDraggedVelocity) {
  TransientItem* t = Make(MOBILE_STATIONARY, 100, nullptr, Coords3D{0, 100000, 0});
  t->vel_x = 100000;
  MoveBallisticFloat(*t, 100);
  // h = 4 x 100 / 10^11: 40 off the 100000, then 0.0004 of it.
  EXPECT_EQ(t->vel_x, 99960);
  // 99960 x 0.0004 = 39.98 truncates to 39. Undragged speed would give exactly 40, so this shows
  // that the position uses the velocity after drag.
  EXPECT_EQ(t->World.X, 39);
  EXPECT_EQ(t->vel_y, -4000);
  EXPECT_EQ(t->World.Y, 100000 - 1);
}

TEST_F(WeaponMoversTest, WindDriftsInTheHorizontalOnly) {
  TransientItem* t = Make(MOBILE_STATIONARY, 100, nullptr, Coords3D{0, 30000, 0});
  // In still air nothing moves and loadflag stays clear.
  DriftWithWind(*t);
  EXPECT_EQ(t->uniqueID.loadflag, 0);
  S().wind = Coords3D{100000, 50000, -200000};
  DriftWithWind(*t);
  // 100000 x 4 / 10000 = 40 along X and -80 along Z. The wind's Y of 50000 would add 20 to the
  // height if it were used.
  EXPECT_EQ(t->World.X, 40);
  EXPECT_EQ(t->World.Y, 30000);
  EXPECT_EQ(t->World.Z, -80);
}

// Angles use 65536 units for a full circle, so the turn of 40 units a step is about a fifth of a
// degree. Negative pitches wrap: -40 is stored as 65496.
TEST_F(WeaponMoversTest, NoseFollowsTheFlightPath) {
  TransientItem* t = Make(MOBILE_STATIONARY, 5000, nullptr, Coords3D{});
  // A delay of 0 means no wobble, so the nose simply follows the path.
  t->delay = 0;
  // Level flight with the nose up: it comes down.
  t->vel_z = 1000000;
  t->pitch = static_cast<Angles>(2000);
  FollowFlightPath(*t);
  EXPECT_EQ(t->pitch, 2000 - 40);
  // Falling faster than the nose points: it comes down too.
  t->vel_y = -2000000;
  t->pitch = static_cast<Angles>(0);
  FollowFlightPath(*t);
  EXPECT_EQ(t->pitch, static_cast<Angles>(65536 - 40));
  // Straight down without any horizontal speed: no division, the nose goes down.
  t->vel_z = 0;
  t->pitch = static_cast<Angles>(0);
  FollowFlightPath(*t);
  EXPECT_EQ(t->pitch, static_cast<Angles>(65536 - 40));
  // Climbing steeper than the nose: it comes up.
  t->vel_y = 2000000;
  // Nearly vertical: the climb is 20000 times the horizontal speed, so the path is far steeper
  // than the level nose.
  t->vel_z = 100;
  t->pitch = static_cast<Angles>(0);
  FollowFlightPath(*t);
  EXPECT_EQ(t->pitch, 40);
}

TEST_F(WeaponMoversTest, StoreWobblesOffTheRackThenSettles) {
  TransientItem* t = Make(MOBILE_STATIONARY, 5000, nullptr, Coords3D{});
  t->vel_z = 1000000;
  // While delay is not 0 it holds the life at release, and delay minus timer is the time since
  // then: 5000 - 4990 = 10 cs.
  t->delay = 5000;
  t->timer = 4990;  // 10 cs after release
  t->pitch = static_cast<Angles>(0);
  FollowFlightPath(*t);
  double s = 0;
  double c = 0;
  // 9500 units are about 52 degrees, with a sine near 0.79. The pitch becomes -(4 x 1000 x 0.79 x
  // 0.98), about -3096, where 0.98 is the damping after 10 cs.
  Math_Lib.SinCos(9500, s, c);
  EXPECT_EQ(t->pitch, static_cast<Angles>(static_cast<UWord>(
                          -static_cast<SLong>(4 * 1000 * s * (1 - 0.002 * 10)))));
  EXPECT_EQ(t->delay, 5000);
  // The damping factor 1 - 0.002 x time reaches 0 at 500 cs and would be -1 here, swinging the
  // store harder again. Setting delay to 0 ends the wobble for good and hands the nose over to the
  // path.
  t->timer = 4000;  // 1000 cs after: the wobble ends
  FollowFlightPath(*t);
  EXPECT_EQ(t->delay, 0);
}

TEST_F(WeaponMoversTest, GroundIsAskedOnlyBelowOneKilometre) {
  S().ground = 500;
  S().surface = 0x35;
  item high;
  // The limit itself counts as high: at 100000 no hook is called and both results are 0, while
  // 99999 asks the landscape.
  high.World.Y = 100000;
  // Starts at -1 to show that the surface is written even when the ground is not asked for.
  SLong surface = -1;
  EXPECT_EQ(GroundBelow(high), 0);
  EXPECT_EQ(GroundBelowWithSurface(high, surface), 0);
  EXPECT_EQ(surface, 0);
  EXPECT_EQ(S().groundQueries, 0);
  item low;
  low.World.Y = 99999;
  EXPECT_EQ(GroundBelow(low), 500);
  EXPECT_EQ(GroundBelowWithSurface(low, surface), 500);
  // 0x35 is 53, and 53 - 32 = 21 once the bits above the low five are dropped.
  EXPECT_EQ(surface, 21);  // the low 5 bits: water
}

// ---- Salvo links and slot marks ----

TEST_F(WeaponMoversTest, SlotMarkIsClearedOnlyWhereItNamesTheRound) {
  TransientItem* a = Make(MOBILE_BULLET, 100, &aircraft, aircraft.World);
  TransientItem* b = Make(MOBILE_BULLET, 100, &aircraft, aircraft.World);
  aircraft.weap.lastround[1] = a;
  aircraft.weap.lastround[3] = b;
  // The slot holds this very round, so it is emptied; the mark in slot 3 names another round and
  // stays.
  ClearWeaponSlotMark(&aircraft, a, 1);
  EXPECT_EQ(aircraft.weap.lastround[1], nullptr);
  EXPECT_EQ(aircraft.weap.lastround[3], b);
  // A null round does not have to match: the mark in slot 3 goes although slot 0 is passed.
  ClearWeaponSlotMark(&aircraft, nullptr, 0);
  EXPECT_EQ(aircraft.weap.lastround[3], nullptr);
  // Only aircraft keep marks.
  MobileItem truck;
  // Nothing to check but that it returns: a plain MobileItem has no weapon record, so it must be
  // turned away before any slot is touched.
  ClearWeaponSlotMark(&truck, a, 7);
}

TEST_F(WeaponMoversTest, EndingALinkReleasesThePreviousRound) {
  TransientItem* a = Make(MOBILE_BULLET, 100, &aircraft, aircraft.World);
  TransientItem* b = Make(MOBILE_BULLET, 100, &aircraft, aircraft.World);
  // The later round holds the earlier one through prevround and this flag. Ending the link must
  // undo both, or the earlier round would stay held with nobody left to release it.
  a->SetFlag(TRANS_HELD, true);
  b->prevround = a;
  EndSalvoLink(*b, LINK_ENDED_GROUND);
  EXPECT_EQ(b->prevround, nullptr);
  EXPECT_EQ(b->linkstate, LINK_ENDED_GROUND);
  EXPECT_FALSE(a->IsHeld());
}

// ---- Bullets ----

TEST_F(WeaponMoversTest, BulletWhoseLifeEndsMidAirIsKilledThatTick) {
  TLX_Values.Bullet_Dispersion = false;
  TransientItem* prev = Make(MOBILE_BULLET, 1000, &aircraft, aircraft.World);
  // A life of 6 is not a multiple of the 4 cs tick: it goes to 2, then to -2. The first tick moves
  // the bullet 8000000 x 4 / 10000 = 3200; the second ends it before any movement.
  TransientItem* b = Make(MOBILE_BULLET, 6, &aircraft, aircraft.World);
  prev->SetFlag(TRANS_HELD, true);
  b->prevround = prev;
  b->linkslot = 2;
  b->linkstate = LINK_FIRED;
  aircraft.weap.lastround[2] = b;
  b->vel_z = 8000000;
  Tick();
  EXPECT_FALSE(b->IsDead());
  EXPECT_EQ(b->World.Z, aircraft.World.Z + 3200);
  Tick();
  EXPECT_TRUE(b->IsDead());
  EXPECT_EQ(b->linkstate, LINK_ENDED_LIFE);
  EXPECT_EQ(b->prevround, nullptr);
  EXPECT_FALSE(prev->IsHeld());
  // The launcher's mark goes in the same tick, so it cannot outlast the round it names.
  EXPECT_EQ(aircraft.weap.lastround[2], nullptr);
  // It did not move in its last tick.
  EXPECT_EQ(b->World.Z, aircraft.World.Z + 3200);
}

TEST_F(WeaponMoversTest, BulletWhoseLifeReachesExactlyZeroIsTestedOnceMoreThenKilled) {
  TLX_Values.Bullet_Dispersion = false;
  S().ground = 10000;
  // 8 - 4 = 4: bit 2 set, no test; 4 - 4 = 0: the last tick still tests the ground.
  TransientItem* b = Make(MOBILE_BULLET, 8, &aircraft, Coords3D{0, 10500, 0});
  // Falls about 2000 units a tick, from 10500 to about 8500, so it is below the ground of 10000
  // before the first ground test.
  b->vel_y = -5000000;
  aircraft.weap.lastround[3] = b;
  b->linkslot = 3;
  Tick();
  EXPECT_FALSE(b->IsDead());
  EXPECT_EQ(S().groundQueries, 0);
  const SLong y = b->World.Y;
  // Makes sure the bullet really is under the ground; otherwise the next tick would prove nothing
  // about the last test.
  ASSERT_LT(y, S().ground);
  Tick();
  EXPECT_EQ(S().groundQueries, 1);
  EXPECT_TRUE(b->IsDead());
  EXPECT_EQ(b->linkstate, LINK_ENDED_GROUND);
  EXPECT_NE(*b->Anim.At(0) & kHidden, 0);
  EXPECT_EQ(aircraft.weap.lastround[3], nullptr);
  // Its last tick does not move it.
  EXPECT_EQ(b->World.Y, y);
}

TEST_F(WeaponMoversTest, BulletBelowTheGroundStrikesAtTheNextGroundTest) {
  S().ground = 10000;
  // 112 - 4 = 108: bit 2 set, no test this tick; the next (104) tests.
  TransientItem* b = Make(MOBILE_BULLET, 112, nullptr, Coords3D{0, 10500, 0});
  // As above, one tick takes it from 500 over the ground to about 1500 under it. Tests run only
  // when bit 2 of the remaining life is clear, that is on every second tick.
  b->vel_y = -5000000;
  Tick();
  EXPECT_LT(b->World.Y, S().ground);
  EXPECT_EQ(b->Status.deadtime, 0);
  Tick();
  // A strike with life left only marks the bullet and hides it; deadtime is what tells it from one
  // still in play.
  EXPECT_EQ(b->Status.deadtime, 1);
  EXPECT_NE(*b->Anim.At(0) & kHidden, 0);
  EXPECT_EQ(b->linkstate, LINK_ENDED_GROUND);
  // Spent: it flies on hidden, not tested again, until its life ends.
  const SLong queries = S().groundQueries;
  const SLong y = b->World.Y;
  Tick();
  Tick();
  EXPECT_FALSE(b->IsDead());
  EXPECT_LT(b->World.Y, y);
  // The two ticks leave lives of 100 and 96. Only 96 has bit 2 clear, so the ground is queried
  // once more, and the bullet flies on all the same.
  EXPECT_EQ(S().groundQueries, queries + 1);
  // 96 cs are left, which is 24 ticks, so 30 is enough. The loop stops at the death because the
  // round may be freed later.
  for (int i = 0; i < 30 && !b->IsDead(); ++i) Tick();
  EXPECT_TRUE(b->IsDead());
  // The ground strike's state is kept when the life ends.
  EXPECT_EQ(b->linkstate, LINK_ENDED_GROUND);
}

TEST_F(WeaponMoversTest, DispersionOffLeavesTheBulletOnItsPath) {
  TLX_Values.Bullet_Dispersion = false;
  TransientItem* b = Make(MOBILE_BULLET, 108, &aircraft, aircraft.World);
  b->vel_z = 8000000;
  Tick();  // 104: a test tick
  EXPECT_EQ(b->World.X, aircraft.World.X);
  // Gravity alone: -4000 x 4 / 10000 = -1.6, truncated to -1.
  EXPECT_EQ(b->World.Y, aircraft.World.Y - 1);
  EXPECT_EQ(b->World.Z, aircraft.World.Z + 3200);
}

TEST_F(WeaponMoversTest, DispersionJitterIsBoundedByTheBaseSpread) {
  TLX_Values.Bullet_Dispersion = true;
  bool moved = false;
  // The jitter is random and can be 0 for a single bullet, so the bounds are checked for each of
  // twenty and movement is asked of at least one.
  for (int i = 0; i < 20; ++i) {
    TransientItem* b = Make(MOBILE_BULLET, 108, &aircraft, aircraft.World);
    Tick();
    // No type and no target: B = 95, scaled by 1.334.
    const SLong dx = b->World.X - aircraft.World.X;
    const SLong dz = b->World.Z - aircraft.World.Z;
    // 95 x 1.334 = 126.7, hence 127. The bullet has no velocity, so all of its X and Z offset is
    // jitter; Y is left out because gravity moves it.
    EXPECT_LE(std::abs(dx), 127);
    EXPECT_LE(std::abs(dz), 127);
    moved = moved || dx != 0 || dz != 0;
    // Killed at once so that it does not go on moving through the ticks of the next rounds.
    Transient_Manager.KillTransient(b, true);
  }
  EXPECT_TRUE(moved);
}

TEST_F(WeaponMoversTest, DispersionIsForAircraftRoundsOnly) {
  TLX_Values.Bullet_Dispersion = true;
  MobileItem gun;
  gun.World = aircraft.World;
  // Same life and same test tick as the bullets above, with a launcher that is not an aircraft, so
  // the launcher alone decides.
  TransientItem* b = Make(MOBILE_BULLET, 108, &gun, gun.World);
  Tick();
  EXPECT_EQ(b->World.X, gun.World.X);
  EXPECT_EQ(b->World.Z, gun.World.Z);
}

// One row of the rule table. The plane codes say which type a flag refers to; -1 leaves the flag
// on the Spitfire, so it does not apply to the type under test.
struct SpreadCase {
  const char* name;
  int rearGunner;     // reference type of qavet_RearGunner, -1 default
  int rafRearGunner;  // of qavet_RAFRearGunner
  int simpleAcm;      // of qavet_ManualSimpleACM
  int cannon;         // of qavet_HasCANNON
  int heavy;          // of qavet_HeavyBombers
  // Written to AerobaticFactor in the plane type.
  SLong slot15;
  UByte recordType;  // the first launcher record's type
  // The launcher selected, 255 in every row but the Defiant's, which picks launcher 2.
  UByte selected;
  UByte skill;
  bool player;
  SLong expected;
};
void PrintTo(const SpreadCase& c, std::ostream* os) {
  *os << c.name;
}

// Calls the rule directly and creates no transients, so it needs the hooks but not the transient
// manager or a world.
class DispersionRuleTest : public ::testing::TestWithParam<SpreadCase> {
 protected:
  void SetUp() override { InstallFakes(); }
  void TearDown() override { world_hooks::ResetForTests(); }
};

TEST_P(DispersionRuleTest, BaseSpread) {
  const SpreadCase c = GetParam();
  ComplexPlaneInit type(0);
  type.SetDefaults();
  // Every flag names the Spitfire (code 25) unless the case says otherwise.
  for (int f = 0; f < QAVET_COUNT; ++f) type.SetQavetFlag(f, PT_Spitfire1A);
  // These must follow the loop above, which would otherwise overwrite the case's own types with
  // the Spitfire.
  if (c.rearGunner >= 0) type.SetQavetFlag(QAVET_RearGunner, c.rearGunner);
  if (c.rafRearGunner >= 0) type.SetQavetFlag(QAVET_RAFRearGunner, c.rafRearGunner);
  if (c.simpleAcm >= 0) type.SetQavetFlag(QAVET_ManualSimpleACM, c.simpleAcm);
  if (c.cannon >= 0) type.SetQavetFlag(QAVET_HasCANNON, c.cannon);
  if (c.heavy >= 0) type.SetQavetFlag(QAVET_HeavyBombers, c.heavy);
  type.PFields().AerobaticFactor = c.slot15;
  AirStruc ac;
  ac.shape = kAircraftShape;
  ac.classtype = &type;
  // The launcher records start at byte 1, 20 bytes apart, with the type at offset 5: bytes 6, 26,
  // 46, 66 and 86. All get 0x80 first, then the case's type replaces the one in byte 6.
  ac.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
  // Every record a trail launcher (no rule) but the first.
  for (int r = 0; r < 5; ++r) *ac.Anim.At(1 + 20 * r + 5) = 0x80;
  *ac.Anim.At(1 + 5) = c.recordType;
  ac.weap.selected = c.selected;
  ac.ai.combatskill = c.skill;
  // Base plus skill increment: the Ju87 turret with skill 10 gives 200 + 20 = 220, the Defiant
  // with skill 255 gives 150 + 10 = 160. Skill 200 adds nothing. A player gets no increment, so
  // the Ju87 front gun with skill 10 stays at 100.
  EXPECT_EQ(BulletDispersionBase(ac, c.player), c.expected);
}

// Defaults: ME110 rear 200, JU87 rear 200, Def rear 150, front guns 100, skill increments 20
// (below 75) and 10 (75-179 and 255), player 100, bomber gunners 450 / 200.
INSTANTIATE_TEST_SUITE_P(
    Rules, DispersionRuleTest,
    ::testing::Values(
        SpreadCase{"Me110Turret", PT_Bf110C4, -1, -1, -1, -1, 2, 0x78, 255, 200, false, 200},
        SpreadCase{"Me110TurretVeteran", PT_Bf110C4, -1, -1, -1, -1, 2, 0x78, 255, 100, false, 210},
        SpreadCase{"Ju87TurretNovice", PT_Ju87B2, -1, -1, -1, -1, 1, 0x78, 255, 10, false, 220},
        SpreadCase{"DefiantSelectedRear", -1, PT_Defiant, -1, -1, -1, 1, 0x80, 2, 255, false, 160},
        SpreadCase{"Ju87FrontGun", PT_Ju87B2, -1, -1, -1, -1, 1, 0x01, 255, 200, false, 100},
        SpreadCase{"Ju87FrontGunPlayer", PT_Ju87B2, -1, -1, -1, -1, 1, 0x01, 255, 10, true, 100},
        SpreadCase{"Bf109FrontGun", -1, -1, PT_Bf109E4, -1, -1, 2, 0x01, 255, 60, false, 120},
        SpreadCase{"Bf109Cannon", -1, -1, -1, PT_Bf109E4, -1, 2, 0x10, 255, 200, false, 100},
        SpreadCase{"NoRule", -1, -1, -1, -1, -1, 2, 0x80, 255, 200, false, 95},
        SpreadCase{"He111GunnerAI", -1, -1, -1, -1, PT_He111, 0, 0x79, 255, 100, false, 210},
        SpreadCase{"He111GunnerPlayer", -1, -1, -1, -1, PT_He111, 0, 0x79, 255, 100, true, 450}));

// ---- Bombs ----

TEST_F(WeaponMoversTest, BombReleasedTooLowMakesOnlyADustRing) {
  S().ground = 0;
  TransientItem* bomb = Make(MOBILE_BOMBDROP, BOMB_LIFE, &aircraft, Coords3D{0, 500, 0});
  bomb->phase = BOMB_WHISTLE_PHASE;
  // 800 units a tick from a height of 500, so the first tick already puts the bomb under the
  // ground and the next one finds it, 8 cs after release.
  bomb->vel_y = -2000000;
  Tick();  // 9996: no test, below the ground
  Tick();  // 9992: the ground test finds it
  EXPECT_TRUE(Saw(S().effects, EFFECT_DUSTRING));
  EXPECT_TRUE(Saw(S().stopped, FALLING_SAMPLE));
  // A bomb that lands is set 100 units above the ground level, here 0.
  EXPECT_EQ(bomb->World.Y, 100);
  EXPECT_FALSE(bomb->IsDead());
  // The strike itself does not kill the bomb; it ends one tick later.
  Tick();
  EXPECT_TRUE(bomb->IsDead());
}

TEST_F(WeaponMoversTest, ArmedBombStrikesWithoutADustRing) {
  S().ground = 2000;
  TransientItem* bomb = Make(MOBILE_BOMBDROP, BOMB_LIFE, &aircraft, Coords3D{0, 400000, 0});
  bomb->phase = BOMB_WHISTLE_PHASE;
  bomb->delay = 0;
  // A fall of about 4 km takes some 28 seconds without drag, around 700 ticks, so the limit only
  // stops a bomb that never lands.
  for (int i = 0; i < 2000 && !bomb->IsDead(); ++i) Tick();
  EXPECT_TRUE(bomb->IsDead());
  EXPECT_FALSE(Saw(S().effects, EFFECT_DUSTRING));
  EXPECT_EQ(bomb->World.Y, 2100);
  // The falling sample played once, 150 cs after release, and stopped at the ground.
  EXPECT_EQ(std::count(S().samples.begin(), S().samples.end(), FALLING_SAMPLE), 1);
  EXPECT_TRUE(Saw(S().stopped, FALLING_SAMPLE));
}

TEST_F(WeaponMoversTest, BombFirstMovesInTheTickAfterItsLaunch) {
  S().clock = 5000;
  TransientItem* bomb = Make(MOBILE_BOMB1STFRAME, BOMB_LIFE, &aircraft, Coords3D{0, 400000, 0});
  // Equal to the clock, so this tick counts as the launch tick: the move code changes, but neither
  // position nor life does.
  bomb->launchtime = 5000;
  bomb->vel_z = 1000000;
  Tick();
  EXPECT_EQ(bomb->MoveCode(), MOBILE_BOMBDROP);
  EXPECT_EQ(bomb->World.Z, 0);
  EXPECT_EQ(bomb->timer, BOMB_LIFE);
  S().clock = 5004;
  Tick();
  // 1000000 x 4 / 10000 = 400 without drag; the looser bound leaves room for it.
  EXPECT_GT(bomb->World.Z, 390);
  EXPECT_EQ(bomb->timer, BOMB_LIFE - 4);
}

TEST_F(WeaponMoversTest, BombMovesAtOnceInReplayPlayback) {
  S().clock = 5000;
  // Clock and launch time are equal as in the test above, so playback is the only reason the bomb
  // moves in this tick.
  S().playback = true;
  TransientItem* bomb = Make(MOBILE_BOMB1STFRAME, BOMB_LIFE, &aircraft, Coords3D{0, 400000, 0});
  bomb->launchtime = 5000;
  bomb->vel_z = 1000000;
  Tick();
  EXPECT_EQ(bomb->MoveCode(), MOBILE_BOMBDROP);
  EXPECT_GT(bomb->World.Z, 390);
}

// ---- Heavy bombs ----

TEST_F(WeaponMoversTest, HeavyBombMembersGoOffWhereTheyMeetTheGround) {
  S().ground = 0;
  S().members = {
      {Coords3D{0, -900, 0}, true}, {Coords3D{100, 0, 0}, true}, {Coords3D{-100, 500, 0}, false}};
  TransientItem* bomb = Make(MOBILE_SUPERBOMB, 10000, &aircraft, Coords3D{0, 600, 0});
  // With gravity the first step is about 41 units down, to 559. Member 0, hanging 900 lower, is
  // then under the ground, and member 1 is still 559 above it.
  bomb->vel_y = -100000;  // 10 units a centisecond
  Tick();
  // Member 0 reached the ground; member 1 is 200 cs or less away: watched every tick.
  EXPECT_EQ(S().hidden, std::vector<SLong>{0});
  // The low byte is the wait before the next test and the bits above it hold the member to watch:
  // member 1, no wait.
  EXPECT_EQ(bomb->phase, 1 << 8);
  for (int i = 0; i < 200 && !bomb->IsDead(); ++i) Tick();
  // Member 2 was not shown from the start, so it is never hidden and does not keep the bomb alive
  // once 0 and 1 are gone.
  EXPECT_EQ(S().hidden, (std::vector<SLong>{0, 1}));
  EXPECT_TRUE(bomb->IsDead());
}

TEST_F(WeaponMoversTest, HeavyBombThatHardlyFallsWaitsInsteadOfDividing) {
  S().ground = 0;
  S().members = {{Coords3D{0, 0, 0}, true}};
  TransientItem* bomb = Make(MOBILE_SUPERBOMB, 10000, &aircraft, Coords3D{0, 50000, 0});
  bomb->vel_y = 3500;  // rising slowly: after gravity, -500, less than 1000 a centisecond
  Tick();
  // Height divided by so small a speed would give a huge or undefined time to the ground, so a
  // fixed wait of 100 cs is set instead. It then runs down by 4 a tick.
  EXPECT_EQ(bomb->phase & 0xff, 100);
  Tick();
  EXPECT_EQ(bomb->phase & 0xff, 96);
}

TEST_F(WeaponMoversTest, HeavyBombTestsNothingAboveItsTestHeight) {
  // This member hangs 100000 units under the ground, yet nothing goes off: the height of the bomb
  // itself decides whether members are tested.
  S().members = {{Coords3D{0, -300000, 0}, true}};
  TransientItem* bomb = Make(MOBILE_SUPERBOMB, 10000, &aircraft, Coords3D{0, 200000, 0});
  Tick();
  EXPECT_TRUE(S().hidden.empty());
  EXPECT_FALSE(bomb->IsDead());
}

// ---- Rockets ----

TEST_F(WeaponMoversTest, RocketBurnsStraightThenFallsAndReleasesItsTrailOnce) {
  TransientItem* r = Make(MOBILE_ROCKET, 3000, &aircraft, Coords3D{0, 90000, 0});
  // Burn time left in centiseconds: 12 is three ticks. Until it runs out the rocket flies without
  // gravity, 5000000 x 4 / 10000 = 2000 units a tick.
  r->phase = 12;
  r->vel_z = 5000000;
  Tick();
  Tick();
  EXPECT_EQ(r->vel_y, 0);
  EXPECT_EQ(S().trailStops, 0);
  Tick();  // the motor burns out
  EXPECT_EQ(S().trailStops, 1);
  EXPECT_EQ(S().trailFade, 400);
  EXPECT_EQ(r->vel_y, 0);
  EXPECT_EQ(r->World.Z, 3 * 2000);
  Tick();
  // The first tick after burn-out is the first with gravity; the burn-out tick itself still flew
  // straight.
  EXPECT_EQ(r->vel_y, -4000);
  EXPECT_EQ(S().trailStops, 1);
}

TEST_F(WeaponMoversTest, RocketStrikingTheGroundEndsItsRound) {
  S().ground = 1000;
  // Starts under the ground of 1000, so only the timing of the test keeps it alive through the
  // first tick.
  TransientItem* r = Make(MOBILE_ROCKET, 3000, &aircraft, Coords3D{0, 900, 0});
  r->linkslot = 4;
  aircraft.weap.lastround[4] = r;
  Tick();  // 2996: no test
  Tick();  // 2992: the ground
  EXPECT_TRUE(r->IsDead());
  EXPECT_EQ(r->linkstate, LINK_ENDED_GROUND);
  EXPECT_EQ(aircraft.weap.lastround[4], nullptr);
}

// ---- Drop tanks, parts, thrown objects ----

TEST_F(WeaponMoversTest, DropTankWhistlesOnceFallingFastThenLands) {
  S().ground = 0;
  TransientItem* tank = Make(MOBILE_FUELDROP, 6000, &aircraft, Coords3D{0, 30000, 0});
  // The lowest bit marks the whistle as pending and the rest is the spin: 41 = 2 x 20 + 1.
  tank->phase = 41;  // spin 20 a tick, whistle pending
  Tick();
  EXPECT_EQ(tank->pitch, 20);
  EXPECT_TRUE(S().samples.empty());
  for (int i = 0; i < 20; ++i) Tick();
  EXPECT_EQ(std::count(S().samples.begin(), S().samples.end(), FALLING_SAMPLE), 1);
  // 82 = 2 x 41 + 0: the pending bit is gone, so the whistle cannot start again, and the spin has
  // risen from 20 to 41 a tick.
  EXPECT_EQ(tank->phase, 82);
  for (int i = 0; i < 500 && !tank->IsDead(); ++i) Tick();
  EXPECT_TRUE(tank->IsDead());
  EXPECT_TRUE(Saw(S().stopped, FALLING_SAMPLE));
  EXPECT_EQ(std::count(S().samples.begin(), S().samples.end(), FALLING_SAMPLE), 1);
}

TEST_F(WeaponMoversTest, PartShotOffSpinsByItsRatesAndEndsOnTheGround) {
  S().ground = 0;
  TransientItem* part = Make(MOBILE_DEADACPART, 3000, &aircraft, Coords3D{0, 1000, 0});
  // Three signed two-bit fields, in steps of 256 angle units a tick: 1 is +1, 2 is -2 and 3 is -1.
  // That gives roll +256, heading -512 and pitch -256.
  part->phase = 0x01 | (0x02 << 2) | (0x03 << 4);  // roll +1, heading -2, pitch -1
  Tick();
  EXPECT_EQ(part->roll, 256);
  EXPECT_EQ(part->hdg, static_cast<Angles>(65536 - 512));
  EXPECT_EQ(part->pitch, static_cast<Angles>(65536 - 256));
  part->World.Y = -10;
  Tick();  // a test tick: on the ground
  // Meeting the ground only sets the life to 0; the next tick then ends the part.
  EXPECT_EQ(part->timer, 0);
  EXPECT_FALSE(part->IsDead());
  Tick();
  EXPECT_TRUE(part->IsDead());
}

TEST_F(WeaponMoversTest, ThrownObjectLandsItsLauncherThenBlowsItUp) {
  S().ground = 0;
  MobileItem crate;
  crate.shape = kCrateShape;
  // Stands 50 units short of a sector border. The thrown object covers 250000 x 4 / 10000 = 100
  // units a tick, so it lands in the next sector and the crate has to change lists.
  crate.World = Coords3D{0x100000 - 50, 0, 0};
  crate.Anim = AnimDataPtr::Allocate(kBlockSize);
  *crate.Anim.At(9) = kHidden;
  world.AddToSector(&crate);
  TransientItem* t = Make(MOBILE_ATEAM, 40, &crate, Coords3D{0x100000 - 50, 400, 0});
  // Offset of the crate's anim byte whose hidden bit is cleared when the object's life ends. The
  // top bit, 0x8000, is set on landing and leaves the offset in place.
  t->phase = 9;
  t->vel_x = 250000;  // 25 m/s towards the next sector
  t->roll = static_cast<Angles>(123);
  Tick();
  Tick();  // 32: a test tick, still above
  t->World.Y = -5;
  Tick();
  Tick();  // 24: landed
  EXPECT_NE(t->phase & 0x8000, 0);
  EXPECT_EQ(crate.World.X, t->World.X);
  EXPECT_EQ(crate.World.Y, 0);
  EXPECT_EQ(crate.roll, t->roll);
  // Re-sectored: it lies in the list of its new sector.
  bool listed = false;
  for (item* s = world.SectorHead(SectorOfItem(&crate)); s != nullptr; s = s->sectorlink) {
    listed = listed || s == &crate;
  }
  EXPECT_TRUE(listed);
  // After landing the object only waits out its life: 24 cs, six ticks, without moving.
  const Coords3D landed = t->World;
  for (int i = 0; i < 10 && !t->IsDead(); ++i) Tick();
  EXPECT_EQ(t->World.X, landed.X);
  EXPECT_TRUE(t->IsDead());
  EXPECT_EQ(*crate.Anim.At(9) & kHidden, 0);
  EXPECT_EQ(crate.Status.deaded, 1);
  // Both come from the crate header's deathWord: 7 from bit 8, 2 from bit 13.
  EXPECT_EQ(crate.Status.deadtime, 7);
  EXPECT_EQ(crate.Status.field13, 2);
  EXPECT_TRUE(Saw(S().effects, EFFECT_DELAYEDEXPLOSION));
  // The crate is a local while the world belongs to the fixture, so it must leave the sector list
  // before it goes out of scope.
  world.RemoveFromSector(&crate, SectorOfItem(&crate));
}

// ---- Flak ----

class FlakTest : public WeaponMoversTest {
 protected:
  // Puts the aircraft into the world's sectors as well, so call it once per test: TearDown takes
  // the aircraft out just once. The life of 8 lasts two ticks, and a puff does its damage in the
  // second.
  TransientItem* Puff(UWord phase, SLong dx) {
    world.AddToSector(&aircraft);
    TransientItem* p = Make(MOBILE_FLAK, 8, nullptr,
                            Coords3D{aircraft.World.X + dx, aircraft.World.Y, aircraft.World.Z});
    p->phase = phase;
    return p;
  }
  void TearDown() override {
    // Unlinked first, while the world is still intact; the base class then resets the manager and
    // the hooks.
    world.RemoveFromSector(&aircraft, SectorOfItem(&aircraft));
    WeaponMoversTest::TearDown();
  }
};

TEST_F(FlakTest, PuffWithPhaseZeroHitsNothing) {
  S().flakOption = true;
  // Close enough to hit and with the option on, so phase 0 alone holds the damage back.
  TransientItem* p = Puff(0, 100);
  Tick();
  Tick();
  EXPECT_TRUE(p->IsDead());
  EXPECT_TRUE(S().damage.empty());
}

TEST_F(FlakTest, NoPuffDamagesWithTheOptionOff) {
  // Phase and distance would both allow a hit; the option, off by default, prevents it.
  TransientItem* p = Puff(1, 100);
  Tick();
  Tick();
  EXPECT_TRUE(p->IsDead());
  EXPECT_TRUE(S().damage.empty());
}

TEST_F(FlakTest, PuffOverlappingAnAircraftDestroysAWing) {
  S().flakOption = true;
  // A static pointer to a member of this fixture, so it is cleared again at the end of the test.
  Persons2::PlayerSeenAC = &aircraft;
  TransientItem* p = Puff(1, 1000);
  S().wind = Coords3D{10000, 0, 0};
  Tick();
  EXPECT_FALSE(p->IsDead());
  // The puff drifts with the wind, 10000 x 4 / 10000 = 4 units a tick, and stays within the 1100
  // reach.
  EXPECT_EQ(p->World.X, aircraft.World.X + 1004);
  Tick();
  EXPECT_TRUE(p->IsDead());
  // Two parts, the outer and the inner half of one wing.
  ASSERT_EQ(S().damage.size(), 2u);
  using namespace aircraft_anim;
  const bool left = Byte(aircraft, LEFTWINGOUT) == 255 && Byte(aircraft, LEFTWINGIN) == 255;
  const bool right = Byte(aircraft, RIGHTWINGOUT) == 255 && Byte(aircraft, RIGHTWINGIN) == 255;
  // The side is chosen at random, so either wing will do, but not both and not neither.
  EXPECT_NE(left, right);
  EXPECT_TRUE(Saw(S().samples, 29518));
  EXPECT_TRUE(Saw(S().samples, 29549));
  EXPECT_TRUE(Saw(S().samples, 29623));
  Persons2::PlayerSeenAC = nullptr;
}

TEST_F(FlakTest, PuffBeyondTheFlakSizeMisses) {
  S().flakOption = true;
  TransientItem* p = Puff(1, 1200);  // 11 m is 1100
  Tick();
  Tick();
  EXPECT_TRUE(p->IsDead());
  EXPECT_TRUE(S().damage.empty());
  EXPECT_TRUE(S().samples.empty());
}

// ---- A round that dies never stays named ----

TEST_F(WeaponMoversTest, KilledRoundsAreNamedByNothingOnceFreed) {
  TransientItem* first = Make(MOBILE_BULLET, 1000, &aircraft, aircraft.World);
  TransientItem* second = Make(MOBILE_BULLET, 1000, &aircraft, aircraft.World);
  first->linkslot = 1;
  second->linkslot = 1;
  // One round is held and the other is not, so the forced kill is shown to take both.
  first->SetFlag(TRANS_HELD, true);
  second->prevround = first;
  aircraft.weap.lastround[1] = second;
  // A record other than the round's own that still names it lets go too.
  aircraft.weap.lastround[4] = first;
  Transient_Manager.KillAllTransients(true);
  EXPECT_EQ(Transient_Manager.Head(), nullptr);
  // No record names a freed round (ASan reports a read through one).
  EXPECT_EQ(aircraft.weap.lastround[1], nullptr);
  EXPECT_EQ(aircraft.weap.lastround[4], nullptr);
}

TEST_F(WeaponMoversTest, RoundAfterAFreedRoundLetsGoOfIt) {
  TransientItem* first = Make(MOBILE_BULLET, 1000, &aircraft, aircraft.World);
  TransientItem* second = Make(MOBILE_BULLET, 1000, &aircraft, aircraft.World);
  second->prevround = first;  // linked, but no longer held
  first->linkslot = 0;
  aircraft.weap.lastround[0] = first;
  // Killing only marks the round dead; the flush below frees its memory. The launcher's mark is
  // gone already at the kill, and the later round's link must be gone by the time of the flush.
  Transient_Manager.KillTransient(first, false);
  EXPECT_EQ(aircraft.weap.lastround[0], nullptr);
  Transient_Manager.FlushDeadTransients();
  EXPECT_EQ(second->prevround, nullptr);
  Tick();  // the survivor moves on without touching the freed round
  EXPECT_FALSE(second->IsDead());
}

TEST_F(WeaponMoversTest, KilledRoundReleasesTheRoundBeforeIt) {
  TransientItem* first = Make(MOBILE_BULLET, 1000, &aircraft, aircraft.World);
  TransientItem* second = Make(MOBILE_BULLET, 1000, &aircraft, aircraft.World);
  first->SetFlag(TRANS_HELD, true);
  second->prevround = first;
  Transient_Manager.KillTransient(second, false);
  EXPECT_EQ(second->prevround, nullptr);
  EXPECT_FALSE(first->IsHeld());
  // With the hold released by the death of the later round, the earlier one can now be killed as
  // well.
  Transient_Manager.KillTransient(first, false);
  EXPECT_TRUE(first->IsDead());
}

// ---- The walk's table ----

TEST_F(WeaponMoversTest, WeaponCodesHaveTheirMovers) {
  for (UByte code : {MOBILE_BULLET, MOBILE_DEADACPART, MOBILE_FLAK, MOBILE_ATEAM, MOBILE_BOMBDROP,
                     MOBILE_ROCKET, MOBILE_FUELDROP, MOBILE_SUPERBOMB, MOBILE_BOMB1STFRAME}) {
    SCOPED_TRACE(static_cast<int>(code));
    // A life of 4 runs out in a single tick. There is no launcher, so each mover must also cope
    // with a null one. The first-frame bomb is let off below because its launch tick does not
    // count life down.
    TransientItem* t = Make(code, 4, nullptr, Coords3D{0, 50000, 0});
    Tick();
    // Each counts its life down and ends when it has run out.
    EXPECT_TRUE(t->IsDead() || code == MOBILE_BOMB1STFRAME);
  }
}

}  // namespace
