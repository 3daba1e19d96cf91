// The gun step in its least form: the trigger is pulled only within the convergence range with
// the aim true, the guns fire and the next pull waits for the guns' interval. And the
// engagement that gives an aircraft its target.

#include "ai/gun_step.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/engagement.h"
#include "combat_step_fixture.h"
#include "sim/transient_manager.h"
#include "sim/world_events.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/launcher_types.h"
#include "world/manoeuvre.h"

namespace {

using combattest::CombatStepTest;
using combattest::kHeight;
using combattest::kLuftwaffe;
using combattest::kRaf;
using combattest::kSpeed;
using movetest::TestAircraft;

// One event as the sink received it. The kind is copied into a string, and the sink's fourth
// argument is dropped.
struct Event {
  std::string kind;
  UWord uid;
  SLong a;
};
// The sink lambda captures nothing, so the log has to be reachable without the fixture. A
// function-local static gives that, and it lives on from one test to the next.
std::vector<Event>& Events() {
  static std::vector<Event> events;
  return events;
}
int CountEvents(const std::string& kind) {
  int n = 0;
  for (const Event& e : Events()) n += e.kind == kind ? 1 : 0;
  return n;
}

class GunStepTest : public CombatStepTest {
 protected:
  void SetUp() override {
    // The base fixture is set up before aircraft are made. The log is cleared because events of an
    // earlier test would otherwise add to this test's counts.
    CombatStepTest::SetUp();
    Events().clear();
    world_events::SetSink([](const char* kind, UWord uid, SLong a, SLong) {
      Events().push_back(Event{kind, uid, a});
    });
    attacker_ = Make(fighter_.get(), 0x1320, kLuftwaffe, {0, kHeight, 0});
    target_ = Make(fighter_.get(), 0x1310, kRaf, {0, kHeight, 200000});
  }
  void TearDown() override {
    transient_manager::ResetForTests();
    CombatStepTest::TearDown();
  }
  // The target at a range, a bearing off the attacker's heading and an elevation, flying along.
  void PlaceTarget(SLong range, SLong bearing, SLong elevation) {
    // Bearing and elevation are added to the attacker's own heading and pitch, so they are the aim
    // error whatever its attitude. With heading and pitch 0, range 20000 and bearing 0x8000, half
    // a turn, the target lands at Z -20000.
    double sh, ch, sp, cp;
    Math_Lib.SinCos(ANGLES(attacker_->hdg + bearing), sh, ch);
    Math_Lib.SinCos(ANGLES(attacker_->pitch + elevation), sp, cp);
    target_->World = {attacker_->World.X + static_cast<SLong>(range * cp * sh),
                      attacker_->World.Y + static_cast<SLong>(range * sp),
                      attacker_->World.Z + static_cast<SLong>(range * cp * ch)};
    target_->hdg = attacker_->hdg;
    target_->vel_ = kSpeed;
    target_->CalcVelXYZ();
  }
  // Not part of SetUp, so a test can prepare the attacker first or leave it without a target.
  void Engage() { ai::SetEngage(attacker_, target_, MANOEUVRE_SELECT, 0, 0); }

  TestAircraft* attacker_ = nullptr;
  TestAircraft* target_ = nullptr;
};

TEST_F(GunStepTest, SetEngageGivesTheTargetAndAutoCombatAndTellsOfIt) {
  // The movecode, timer and formation bits start at values the engagement must change; 0x1C has
  // bits inside the 0xFC mask, while the two low bits are not checked.
  attacker_->SetMoveCode(AUTO_PRECOMBAT);
  attacker_->SetTimer(300);
  attacker_->formationword = 0x1C;
  Engage();
  EXPECT_EQ(attacker_->MoveCode(), AUTO_COMBAT);
  EXPECT_EQ(attacker_->Nationality(), kLuftwaffe);
  EXPECT_EQ(attacker_->ai.unfriendly, target_);
  EXPECT_EQ(target_->ai.attacker, attacker_);
  EXPECT_EQ(attacker_->manoeuvretime, 0);
  EXPECT_EQ(attacker_->formationword & 0xFC, 0);
  // An assertion, since back() on an empty log would be undefined.
  ASSERT_EQ(CountEvents("engage"), 1);
  EXPECT_EQ(Events().back().uid, attacker_->UID());
  EXPECT_EQ(Events().back().a, target_->UID());
}

struct TriggerCase {
  const char* name;
  SLong range;
  SLong bearing;
  SLong elevation;
  bool pulls;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TriggerCase; failures then print the case's name instead of raw bytes.
void PrintTo(const TriggerCase& c, std::ostream* os) {
  *os << c.name;
}

class TriggerTest : public GunStepTest, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(TriggerTest, PullsOnlyWithinTheConvergenceRangeWithTheAimTrue) {
  const TriggerCase& c = GetParam();
  // The ranges in the table depend on this value, 22860: 20000 lies inside it and 23500 just
  // outside.
  ASSERT_NEAR(GunConvergenceRange(), 250 * 91.44, 0.01);
  PlaceTarget(c.range, c.bearing, c.elevation);
  Engage();
  ai::AutoShoot(*attacker_, 1);
  EXPECT_EQ(attacker_->stores.countdown > 0, c.pulls);
  EXPECT_EQ(attacker_->weap.selected, c.pulls ? 224 : 255);
}

// Each case spoils one condition at most. The heading limit is only bracketed, between 300 and
// 600. The names become test name suffixes, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Aims, TriggerTest,
    ::testing::Values(TriggerCase{"dead_ahead_inside", 20000, 0, 0, true},
                      TriggerCase{"just_outside_the_range", 23500, 0, 0, false},
                      TriggerCase{"heading_off_by_300", 20000, 300, 0, true},
                      TriggerCase{"heading_off_by_600", 20000, 600, 0, false},
                      TriggerCase{"pitch_off_by_1500", 20000, 0, 1500, false},
                      TriggerCase{"behind", 20000, 0x8000, 0, false}),
    [](const ::testing::TestParamInfo<TriggerCase>& info) { return std::string(info.param.name); });

// The gun record of the fixture answers as a launcher whose rounds leave every 40 cs.
constexpr SLong kGunInterval = 40;

// Only launcher 0 answers, for family -1 or LT_BULLET. Other requests get null, with info already
// reset to its defaults.
UByte* GunLauncher(item* it, SLong n, SLong family, WeaponLauncherInfo& info) {
  info = WeaponLauncherInfo{};
  if (n != 0 || (family != -1 && family != LT_BULLET)) return nullptr;
  info.position = it->World;
  info.velocity = 7750000;
  info.interval = kGunInterval;
  info.shape = 257;
  return launcher_record::Record(*it, 0);
}

TEST_F(GunStepTest, APullFiresAndTheNextWaitsForTheGunsInterval) {
  // The installed hooks are read first and one entry is replaced, so the others stay as they were.
  Engine3dHooks engine = GetEngine3dHooks();
  engine.findWeaponLauncher = &GunLauncher;
  SetEngine3dHooks(engine);
  // Were a frame as long as the interval, a single step could use up the countdown and the
  // hold-fire check below would prove nothing.
  ASSERT_LT(FrameTime(), kGunInterval);
  PlaceTarget(20000, 0, 0);
  Engage();
  ai::AutoShoot(*attacker_, 1);
  ASSERT_EQ(CountEvents("fire"), 1);
  EXPECT_EQ(Events().back().uid, attacker_->UID());
  EXPECT_EQ(attacker_->stores.countdown, kGunInterval);
  // Still counting down: the next step holds fire.
  ai::AutoShoot(*attacker_, 1);
  EXPECT_EQ(CountEvents("fire"), 1);
  // Run out: it fires again.
  attacker_->stores.countdown = 0;
  ai::AutoShoot(*attacker_, 1);
  EXPECT_EQ(CountEvents("fire"), 2);
}

TEST_F(GunStepTest, NothingWithoutATarget) {
  // The same placement as the dead_ahead_inside case, which does pull. Only the Engage call is
  // left out, so the lack of a target is what holds the fire.
  PlaceTarget(20000, 0, 0);
  ai::AutoShoot(*attacker_, 1);
  EXPECT_EQ(attacker_->stores.countdown, 0);
  EXPECT_EQ(CountEvents("fire"), 0);
}

}  // namespace
