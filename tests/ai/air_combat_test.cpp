// The least air combat: an engagement puts the attacker into AUTO_COMBAT on its target; the
// combat step pursues the target, pulls the trigger only within the convergence range with the
// aim true, and sends the aircraft back to its route when the target dies or its guns run dry.

#include "ai/air_combat.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ai/engagement.h"
#include "ai/ai_hooks_install.h"
#include "core/tlx_values.h"
#include "sim/movecode.h"
#include "sim/movecode_table.h"
#include "sim/route_test_support.h"
#include "sim/transient_manager.h"
#include "sim/world_events.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/launcher_types.h"

namespace {

using movetest::TestAircraft;
using routetest::RouteTest;

// Distances are in centimetres, as the 15000 for 150 m further down shows, so this is 3000 m.
constexpr SLong kHeight = 300000;
constexpr SLong kSpeed = 1000000;
constexpr int kRafSide = 1;
constexpr int kLuftwaffeSide = 2;

// The world events noted, as (kind, item, first value).
struct Event {
  std::string kind;
  UWord uid;
  SLong a;
};
// The event list is a function-local static so that the captureless sink installed in SetUp can
// reach it. It outlives each test, which is why SetUp clears it.
std::vector<Event>& Events() {
  static std::vector<Event> events;
  return events;
}
int CountEvents(const std::string& kind) {
  int n = 0;
  for (const Event& e : Events()) n += e.kind == kind ? 1 : 0;
  return n;
}

// The difference is wrapped to one turn before it is read as signed, so two headings on either
// side of north stay close: 0x0100 against 0xFF00 gives 0x0200 rather than a value near a full
// turn.
SLong Diff(Angles a, Angles b) {
  return AngleSigned(ANGLES(a - b));
}

class AirCombatTest : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    Events().clear();
    world_events::SetSink([](const char* kind, UWord uid, SLong a, SLong) {
      Events().push_back(Event{kind, uid, a});
    });
    // The hooks are read, filled in and set again, so an entry that FillAiHooks does not write
    // keeps the value it already had.
    AiHooks ai = GetAiHooks();
    ai::FillAiHooks(ai);
    SetAiHooks(ai);
    ai::InstallMoveCodeHandlers();

    fighter_->PFields().MaxRollRate = 40000;
    attacker_ = MakeAircraft(0x1320, kLuftwaffeSide, {0, kHeight, 0});
    // The route starts 50 km straight ahead. The tests that end combat need a waypoint here,
    // because the attacker then has to fly on along its route.
    attacker_->waypoint = AddWaypoint({0, kHeight, 5000000});
    AddWaypoint({0, kHeight, 9000000});
    LoadGuns(*attacker_, 500);
    target_ = MakeAircraft(0x1310, kRafSide, {0, kHeight, 200000});
  }
  void TearDown() override {
    // The UID entries go before the base teardown, while aircraft_ can still be walked for its
    // UIDs.
    for (auto& ac : aircraft_) ClearUIDEntry(ac->UID());
    RouteTest::TearDown();
  }

  // Builds a fighter that the AI can look up by UID, with fuel in the first tank only and that
  // tank selected. CalcVelXYZ derives the velocity components from vel_, so it has to follow the
  // assignment. The UID check is an EXPECT because a GoogleTest ASSERT cannot be used in a
  // function that returns a value.
  TestAircraft* MakeAircraft(UWord uid, int side, Coords3D at) {
    TestAircraft* ac = AddAircraft(fighter_.get(), uid);
    ac->SetNationality(side);
    ac->World = at;
    ac->vel_ = kSpeed;
    ac->CalcVelXYZ();
    ac->fly.fuel_content = {100000000, 0, 0, 0};
    ac->fly.use_this_tank = {1, 0, 0, 0};
    EXPECT_TRUE(SetUIDEntry(ac));
    return ac;
  }
  // One machine-gun launcher record with rounds left.
  static void LoadGuns(TestAircraft& ac, SWord rounds) {
    // The head byte gives the number of launcher records. Records start at byte 1 and are 20 bytes
    // apart; within one, byte 5 holds the kind and the word at byte 10 the rounds. Writing 1 here
    // also clears the upper half of the byte, which the shot_down case uses.
    ac.SetAnimByte(aircraft_anim::ANIM_HEAD, 1);
    ac.SetAnimByte(1 + 5, 0x01);
    aircraft_anim::SetWord(ac, 1 + 10, static_cast<UWord>(rounds));
  }
  void Engage() { ai::SetEngage(attacker_, target_, 0, 0, 0); }
  // Runs one tick of the attacker through the registered handler, as opposed to calling AirCombat
  // directly. The target is not stepped, so it stays where a test put it. A failed ASSERT leaves
  // only this helper, not the calling test.
  void Step() {
    MoveCodeHandler combat = GetMoveCodeHandler(AUTO_COMBAT);
    ASSERT_NE(combat, nullptr);
    combat(*attacker_, world_);
  }
  // The target placed at a range, a bearing off the attacker's heading and an elevation.
  void PlaceTarget(SLong range, SLong bearing, SLong elevation) {
    // Both angles are relative to the attacker's nose, so elevation 0 means along its pitch, not
    // level with the horizon. Heading 0 points along +Z: from there, a range of 20000 at bearing
    // 0x4000 gives a sine of 1 and a cosine of 0, placing the target 20000 along +X.
    double sh, ch, sp, cp;
    Math_Lib.SinCos(ANGLES(attacker_->hdg + bearing), sh, ch);
    Math_Lib.SinCos(ANGLES(attacker_->pitch + elevation), sp, cp);
    target_->World = {attacker_->World.X + static_cast<SLong>(range * cp * sh),
                      attacker_->World.Y + static_cast<SLong>(range * sp),
                      attacker_->World.Z + static_cast<SLong>(range * cp * ch)};
  }
  // The heading error from the attacker to the target.
  SLong HeadingError() const {
    // CalcRangeHdgPitch leaves its result in the shared Intercept(), so the value must be read
    // before the next call overwrites it. The absolute value drops the side of the error.
    attacker_->CalcRangeHdgPitch(target_->World);
    return std::abs(Diff(Intercept().hdg, attacker_->hdg));
  }

  TestAircraft* attacker_ = nullptr;
  TestAircraft* target_ = nullptr;
};

TEST_F(AirCombatTest, TheAiRegistersAirCombatForAutoCombat) {
  // SetUp has already installed the handlers, so the table is emptied first. Otherwise the final
  // check would pass without the install under test.
  movecode_table::ResetForTests();
  EXPECT_NE(GetMoveCodeHandler(AUTO_COMBAT), &air_combat::AirCombat);
  ai::InstallMoveCodeHandlers();
  EXPECT_EQ(GetMoveCodeHandler(AUTO_COMBAT), &air_combat::AirCombat);
}

TEST_F(AirCombatTest, SetEngageGivesTheTargetAndAutoCombat) {
  attacker_->SetMoveCode(AUTO_PRECOMBAT);
  attacker_->SetTimer(300);
  // 0x1C sets bits inside the 0xFC mask checked below, so the test can tell a cleared word from
  // one that was zero all along. The two lowest bits are left unchecked.
  attacker_->formationword = 0x1C;
  Engage();
  EXPECT_EQ(attacker_->MoveCode(), AUTO_COMBAT);
  EXPECT_EQ(attacker_->Nationality(), kLuftwaffeSide);
  EXPECT_EQ(attacker_->ai.unfriendly, target_);
  EXPECT_EQ(target_->ai.attacker, attacker_);
  EXPECT_EQ(attacker_->manoeuvretime, 0);
  EXPECT_EQ(attacker_->formationword & 0xFC, 0);
  ASSERT_EQ(CountEvents("engage"), 1);
  EXPECT_EQ(Events().back().uid, attacker_->UID());
  EXPECT_EQ(Events().back().a, target_->UID());
}

TEST_F(AirCombatTest, SetEngageRefusesItselfItsOwnSideAndBombers) {
  attacker_->SetMoveCode(AUTO_PRECOMBAT);
  ai::SetEngage(attacker_, attacker_, 0, 0, 0);
  EXPECT_EQ(attacker_->MoveCode(), AUTO_PRECOMBAT);
  TestAircraft* friendly = MakeAircraft(0x1321, kLuftwaffeSide, {0, kHeight, 100000});
  ai::SetEngage(attacker_, friendly, 0, 0, 0);
  EXPECT_EQ(attacker_->MoveCode(), AUTO_PRECOMBAT);
  EXPECT_EQ(attacker_->ai.unfriendly, nullptr);
  // The bomber is on the side opposing the target, so its type is the only ground left for
  // refusing. MakeAircraft builds fighters only, hence the direct AddAircraft.
  TestAircraft* bomber = AddAircraft(bomber_.get(), 0x1322);
  bomber->SetNationality(kLuftwaffeSide);
  ai::SetEngage(bomber, target_, 0, 0, 0);
  EXPECT_NE(bomber->MoveCode(), AUTO_COMBAT);
  EXPECT_EQ(bomber->ai.unfriendly, nullptr);
  ai::SetEngage(nullptr, target_, 0, 0, 0);
  // Neither the refused bomber nor the null attacker may leave its mark on the target.
  EXPECT_EQ(target_->ai.attacker, nullptr);
  EXPECT_EQ(CountEvents("engage"), 0);
}

struct PursuitCase {
  SLong bearing;
  SLong elevation;
};

// GoogleTest finds this overload through argument-dependent lookup and uses it to describe the
// parameter in its messages.
void PrintTo(const PursuitCase& c, std::ostream* os) {
  *os << "bearing " << c.bearing << " elevation " << c.elevation;
}

class PursuitTest : public AirCombatTest, public ::testing::WithParamInterface<PursuitCase> {};

TEST_P(PursuitTest, TheAimErrorShrinksTickByTick) {
  const PursuitCase& c = GetParam();
  PlaceTarget(300000, c.bearing, c.elevation);
  // A stationary target leaves the attacker's own movement as the only cause of a change in the
  // aim error.
  target_->vel_ = 0;
  target_->CalcVelXYZ();
  Engage();
  SLong heading = HeadingError();
  attacker_->CalcRangeHdgPitch(target_->World);
  SLong pitch = std::abs(Diff(Intercept().pitch, attacker_->pitch));
  const SLong startHeading = heading;
  const SLong startPitch = pitch;
  for (int tick = 0; tick < 600; ++tick) {
    Step();
    ASSERT_EQ(attacker_->MoveCode(), AUTO_COMBAT);
    attacker_->CalcRangeHdgPitch(target_->World);
    // Close in, a small sideways offset becomes a large angle, so the run ends inside 600 m. The
    // break comes before heading and pitch are updated, so the final checks use the last values
    // measured outside that range.
    if (Intercept().range < 60000) break;
    const SLong h = std::abs(Diff(Intercept().hdg, attacker_->hdg));
    const SLong p = std::abs(Diff(Intercept().pitch, attacker_->pitch));
    // Never turning away by more than a tick's bank overshoot.
    EXPECT_LE(h, heading + 200) << tick;
    heading = h;
    pitch = p;
  }
  // The error must fall to under a quarter of its start, or under kAimError where that is larger.
  // A start of 0x4000 gives a quarter of 4096, while a start of 0 leaves kAimError as the bound.
  EXPECT_LT(heading, std::max<SLong>(startHeading / 4, air_combat::kAimError));
  EXPECT_LT(pitch, std::max<SLong>(startPitch / 4, air_combat::kAimError));
}

// A full turn is 0x10000, so the bearings run from dead ahead through a right angle at 0x4000 to
// about 157 degrees at 0x7000, with one negative bearing for a turn to the other side.
INSTANTIATE_TEST_SUITE_P(Bearings, PursuitTest,
                         ::testing::Values(PursuitCase{0x4000, 0}, PursuitCase{-0x3000, 0},
                                           PursuitCase{0x1000, 1500}, PursuitCase{0, -1500},
                                           PursuitCase{0x7000, 0}));

TEST_F(AirCombatTest, ClosesAtFullSpeedAndSlowsToTheTargetsSpeedInsideTheRange) {
  PlaceTarget(200000, 0, 0);
  // Slower than the attacker's starting speed, so there is room to slow down in the second half.
  target_->vel_ = 900000;
  Engage();
  SLong speed = attacker_->vel_;
  for (int tick = 0; tick < 20; ++tick) {
    // Placing the target again each tick holds the range at 2 km, so the attacker never closes in
    // and has to gain speed on every tick.
    PlaceTarget(200000, 0, 0);
    Step();
    EXPECT_GT(attacker_->vel_, speed) << tick;
    speed = attacker_->vel_;
  }
  // Inside the range it slows towards the target's speed (the target kept 150 m ahead).
  for (int tick = 0; tick < 20; ++tick) {
    PlaceTarget(15000, 0, 0);
    Step();
    EXPECT_LT(attacker_->vel_, speed) << tick;
    EXPECT_GE(attacker_->vel_, target_->vel_) << tick;
    speed = attacker_->vel_;
  }
}

struct TriggerCase {
  // Also used as the suffix of the test name, so it may hold only letters, digits and underscores.
  const char* name;
  SLong range;
  SLong bearing;
  SLong elevation;
  bool pulls;
};

void PrintTo(const TriggerCase& c, std::ostream* os) {
  *os << c.name;
}

class TriggerTest : public AirCombatTest, public ::testing::WithParamInterface<TriggerCase> {};

// The trigger is pulled when the refire countdown starts; whatever the guns fire, the next pull
// waits for it.
TEST_P(TriggerTest, FiresOnlyWithinTheConvergenceRangeWithTheAimTrue) {
  const TriggerCase& c = GetParam();
  // The cases are chosen around this range: 250 yards of 91.44 cm make 22860, so 20000 lies inside
  // it and 23500 just outside.
  ASSERT_NEAR(GunConvergenceRange(), 250 * 91.44, 0.01);
  // The target flies along with the attacker, so that the step changes little.
  target_->hdg = attacker_->hdg;
  target_->vel_ = kSpeed;
  target_->CalcVelXYZ();
  PlaceTarget(c.range, c.bearing, c.elevation);
  Engage();
  Step();
  EXPECT_EQ(attacker_->stores.countdown > 0, c.pulls);
  EXPECT_EQ(attacker_->weap.selected, c.pulls ? 224 : 255);
}

// Each refused case breaks one condition. The off-aim ones stay at 20000, inside the range, so
// only the angle can hold the trigger; at 65536 to the turn, 300 is about 1.6 degrees and 800
// about 4.4.
INSTANTIATE_TEST_SUITE_P(
    Aims, TriggerTest,
    ::testing::Values(TriggerCase{"dead_ahead_inside", 20000, 0, 0, true},
                      TriggerCase{"just_outside_the_range", 23500, 0, 0, false},
                      TriggerCase{"far", 100000, 0, 0, false},
                      TriggerCase{"heading_off_by_300", 20000, 300, 0, true},
                      TriggerCase{"heading_off_by_800", 20000, 800, 0, false},
                      TriggerCase{"heading_off_to_the_left", 20000, -800, 0, false},
                      TriggerCase{"pitch_off_by_300", 20000, 0, 300, true},
                      TriggerCase{"pitch_off_by_1500", 20000, 0, 1500, false},
                      TriggerCase{"behind", 20000, 0x8000, 0, false}),
    [](const ::testing::TestParamInfo<TriggerCase>& info) { return std::string(info.param.name); });

TEST_F(AirCombatTest, TheNextPullWaitsForTheRefireCountdown) {
  target_->hdg = attacker_->hdg;
  target_->vel_ = kSpeed;
  target_->CalcVelXYZ();
  PlaceTarget(20000, 0, 0);
  Engage();
  Step();
  const UWord pace = attacker_->stores.countdown;
  // The countdown is unsigned, so a pace shorter than one frame would wrap to a huge value in the
  // subtraction below.
  ASSERT_GE(pace, FrameTime());
  attacker_->stores.countdown = static_cast<UWord>(pace - FrameTime());
  Step();
  // Only the movement code counts it down: the step left it alone.
  EXPECT_EQ(attacker_->stores.countdown, pace - FrameTime());
}

// The gun record of the fixture answers as a launcher whose rounds leave every 40 cs.
constexpr SLong kGunInterval = 40;

// Answers only for launcher 0 and only when asked for bullets or, with -1, for any family. The
// pointer returned is the aircraft's own first record, the one LoadGuns filled and GunRoundsLeft
// counts.
UByte* GunLauncher(item* it, SLong n, SLong family, WeaponLauncherInfo& info) {
  info = WeaponLauncherInfo{};
  if (n != 0 || (family != -1 && family != LT_BULLET)) return nullptr;
  info.position = it->World;
  info.velocity = 7750000;
  info.interval = kGunInterval;
  info.shape = 257;
  return launcher_record::Record(*it, 0);
}

TEST_F(AirCombatTest, APullFiresAShotAndTheNextWaitsForTheGunsInterval) {
  Engine3dHooks engine = GetEngine3dHooks();
  engine.findWeaponLauncher = &GunLauncher;
  SetEngine3dHooks(engine);
  ASSERT_LT(FrameTime(), kGunInterval);
  target_->hdg = attacker_->hdg;
  target_->vel_ = kSpeed;
  target_->CalcVelXYZ();
  PlaceTarget(20000, 0, 0);
  Engage();
  Step();
  ASSERT_EQ(CountEvents("fire"), 1);
  EXPECT_EQ(Events().back().uid, attacker_->UID());
  EXPECT_EQ(Events().back().a, 0);
  // One pull costs a round for each gun of the type and at least one: eight guns would leave 492
  // of the 500, and a type without guns 499.
  const SLong perShot = std::max<SLong>(attacker_->classtype->NoGuns(), 1);
  EXPECT_EQ(air_combat::GunRoundsLeft(*attacker_), 500 - perShot);
  EXPECT_EQ(attacker_->stores.countdown, kGunInterval);
  // Still counting down: the next step holds fire.
  Step();
  EXPECT_EQ(CountEvents("fire"), 1);
  EXPECT_EQ(air_combat::GunRoundsLeft(*attacker_), 500 - perShot);
  // Run out: it fires again.
  attacker_->stores.countdown = 0;
  // The attacker has flown on for two steps while the target stood still, so the target is put
  // back 200 m ahead.
  PlaceTarget(20000, 0, 0);
  Step();
  EXPECT_EQ(CountEvents("fire"), 2);
  transient_manager::ResetForTests();
}

struct DeathCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*kill)(TestAircraft& target);
};

void PrintTo(const DeathCase& c, std::ostream* os) {
  *os << c.name;
}

class TargetDeathTest : public AirCombatTest, public ::testing::WithParamInterface<DeathCase> {};

TEST_P(TargetDeathTest, TheRouteIsResumed) {
  // At 2 km and 45 degrees off the nose the first step cannot fire, and combat is still under way
  // when the target is killed.
  PlaceTarget(200000, 0x2000, 0);
  Engage();
  Step();
  ASSERT_EQ(attacker_->MoveCode(), AUTO_COMBAT);
  GetParam().kill(*target_);
  const Coords3D before = attacker_->World;
  Step();
  EXPECT_EQ(attacker_->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(attacker_->ai.unfriendly, nullptr);
  EXPECT_EQ(attacker_->Nationality(), kLuftwaffeSide);
  // Flown on along its route in the same step.
  EXPECT_NE(attacker_->World.Z, before.Z);
}

// The cases cover separate signs of death: the status flag, two move codes, the upper half of the
// head byte and a missing UID entry. In the last one the aircraft object still exists, so only a
// lookup by UID can tell that it has gone.
INSTANTIATE_TEST_SUITE_P(
    Deaths, TargetDeathTest,
    ::testing::Values(
        DeathCase{"destroyed", [](TestAircraft& t) { t.Status.deaded = 1; }},
        DeathCase{"dying", [](TestAircraft& t) { t.SetMoveCode(AUTO_DEATHSEQUENCE); }},
        DeathCase{"crashing", [](TestAircraft& t) { t.SetMoveCode(AUTO_CRASHTUMBLE); }},
        DeathCase{"shot_down",
                  [](TestAircraft& t) { t.SetAnimByte(aircraft_anim::ANIM_HEAD, 2 << 4); }},
        DeathCase{"gone", [](TestAircraft& t) { ClearUIDEntry(t.UID()); }}),
    [](const ::testing::TestParamInfo<DeathCase>& info) { return std::string(info.param.name); });

TEST_F(AirCombatTest, NoTargetOrNoRoundsLeftResumesTheRoute) {
  // A null target is accepted and still sets AUTO_COMBAT; it is the next combat step that finds
  // nothing to fight and returns to the route.
  ai::SetEngage(attacker_, nullptr, 0, 0, 0);
  EXPECT_EQ(attacker_->MoveCode(), AUTO_COMBAT);
  Step();
  EXPECT_EQ(attacker_->MoveCode(), AUTO_FOLLOWWP);

  Engage();
  Step();
  ASSERT_EQ(attacker_->MoveCode(), AUTO_COMBAT);
  // The gun record stays in place with a count of zero, so this tests empty guns, not missing
  // ones.
  LoadGuns(*attacker_, 0);
  Step();
  EXPECT_EQ(attacker_->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(attacker_->ai.unfriendly, nullptr);
}

TEST_F(AirCombatTest, TooLittleFuelForTheWayHomeResumesTheRoute) {
  Engage();
  Step();
  ASSERT_EQ(attacker_->MoveCode(), AUTO_COMBAT);
  AiHooks ai = GetAiHooks();
  // The tank is still well filled, so the replaced hook is the only reason to leave combat. The
  // step before it shows that the fight would otherwise go on.
  ai.shouldGoHome = [](AirStruc*) { return SLong{1}; };
  SetAiHooks(ai);
  Step();
  EXPECT_EQ(attacker_->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(attacker_->ai.unfriendly, nullptr);
}

TEST_F(AirCombatTest, OnlyGunRecordsCountAsRoundsAndAtMostFive) {
  EXPECT_EQ(air_combat::GunRoundsLeft(*attacker_), 500);
  // A bomb record does not count; a second gun record does.
  attacker_->SetAnimByte(aircraft_anim::ANIM_HEAD, 3);
  // Second record, at byte 21, and the third follows at byte 41. Counting the bomb's 4 would make
  // 564 instead of 500 + 60.
  attacker_->SetAnimByte(21 + 5, 0x20);
  aircraft_anim::SetWord(*attacker_, 21 + 10, 4);
  attacker_->SetAnimByte(41 + 5, 0x10);
  aircraft_anim::SetWord(*attacker_, 41 + 10, 60);
  EXPECT_EQ(air_combat::GunRoundsLeft(*attacker_), 560);
  // A count beyond five reads five records (the block holds no more).
  attacker_->SetAnimByte(aircraft_anim::ANIM_HEAD, 7);
  // Records four and five were never loaded, so reading them adds nothing and the total stays at
  // 560.
  EXPECT_EQ(air_combat::GunRoundsLeft(*attacker_), 560);
  // Without a block, nothing.
  AirStruc bare;
  EXPECT_EQ(air_combat::GunRoundsLeft(bare), 0);
}

}  // namespace
