// The player's sighting calls: the bandit calls search the view direction, the flak call the
// targets of the live guns; what is found is reported, else a wingman answers.

#include <gtest/gtest.h>

#include "perception_test_support.h"
#include "world/engine3d_hooks.h"
#include "world/flight_model_record.h"
#include "world/launcher_types.h"

namespace {

using namespace perceptest;

// Sets up a player with enemies placed by bearing and range around it, makes the bandit,
// call-bandit and flak calls, and checks the result, the filled message and the recorded calls. A
// sighting is recorded as kind 95; a miss may bring an answer of kind 527. The enemies must be
// placed and made known, and the view set, before the call. The flak fixture builds on this one
// and swaps two hooks, so that the aircraft found come from gun launcher records and not from the
// view.
class BanditTest : public PerceptionTest {
 protected:
  void SetUp() override {
    PerceptionTest::SetUp();
    player_ = Plane(kRaf, {1000000, 300000, 1000000});
    Point(*player_, 0);
    Persons2::PlayerGhostAC = player_;
    // The fixture is no ViewPoint, so nothing may read through this pointer; the angles the tests
    // use are held in View().
    ai::Art_Int.View = reinterpret_cast<ViewPoint*>(this);
    Look(0);
  }
  // The view looks along a heading and pitch (the view point holds them negated).
  static void Look(SLong hdg, SLong pitch = 0) {
    View().set = true;
    View().hdg = ANGLES(-hdg);
    View().pitch = ANGLES(-pitch);
  }
  // The bearing is measured from north, not from the view; the two agree only while the view looks
  // along 0.
  TestAircraft* EnemyAt(double bearing, SLong range, double elevation = 0) {
    TestAircraft* e = Plane(kLuft, From(player_->World, Deg(bearing), range, Deg(elevation)));
    Know({e});
    return e;
  }
  bool Bandit(RadioCall* message = nullptr) {
    return ai::BanditCall(nullptr, nullptr, player_, message);
  }
  bool CallBandit(RadioCall* message = nullptr) {
    return ai::CallBanditCall(nullptr, nullptr, player_, message);
  }

  TestAircraft* player_ = nullptr;
};

// The range limit is on the square: 1200000 squared is 1.44e12 and fails, while 900000 squared is
// 8.1e11 and passes, so that aircraft drops out by its 16 degrees of elevation alone.
TEST_F(BanditTest, TheNearestEnemyInTheFifteenDegreeConeIsReported) {
  TestAircraft* inside = EnemyAt(14, 500000);
  EnemyAt(16, 200000);                         // outside the cone, nearer
  EnemyAt(0, 900000, 16);                      // above the cone
  TestAircraft* beyond = EnemyAt(0, 1200000);  // beyond 1.28e12
  (void)beyond;
  RadioCall message;
  message.caller = player_;
  EXPECT_TRUE(Bandit(&message));
  EXPECT_EQ(message.target, inside);
  EXPECT_EQ(message.script, 0x60148);
  const auto reports = CallsOf(95);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].caller, player_);
  EXPECT_EQ(reports[0].target, inside);

  // Nearer in the cone wins.
  TestAircraft* nearer = EnemyAt(-10, 300000);
  EXPECT_TRUE(Bandit(&message));
  EXPECT_EQ(message.target, nearer);
}

// Only the lead is made known, and at 60 degrees it is outside the cone; the wing dead ahead can
// be reached only through the lead's group.
TEST_F(BanditTest, TheWholeGroupOfAKnownEnemyIsSearched) {
  TestAircraft* lead = EnemyAt(60, 300000);
  TestAircraft* wing = Plane(kLuft, From(player_->World, 0, 400000));
  Flight({lead, wing});
  RadioCall message;
  EXPECT_TRUE(CallBandit(&message));
  EXPECT_EQ(message.target, wing);
}

TEST_F(BanditTest, WithWingmenAlwaysSeeingTheConeIsWaived) {
  TestAircraft* e = EnemyAt(120, 300000);
  EXPECT_FALSE(Bandit());
  TLX_Values.Wingmen_Always_Sees_Enemy = true;
  RadioCall message;
  EXPECT_TRUE(Bandit(&message));
  EXPECT_EQ(message.target, e);
}

struct CallScriptCase {
  bool callBandit;
  int side;
  bool lookBehind;
  SLong script;
};

// Looking behind turns the view and the enemy to 180 together while the player's heading stays 0.
// The enemy is therefore in the middle of the cone in each row, and only the view direction
// relative to the aircraft changes.
TEST_F(BanditTest, TheScriptOfAFoundEnemyBySideAndViewDirection) {
  const CallScriptCase cases[] = {
      {false, kRaf, false, 0x60148},    {false, kRaf, true, 0x60148},
      {false, kLuft, false, 0xC1C02C8}, {false, kLuft, true, 0x8080316},
      {true, kRaf, false, 0x81C02F1},   {true, kRaf, true, 0x5060327},
      {true, kLuft, false, 0xC1C02C8},  {true, kLuft, true, 0x8080316},
  };
  for (const CallScriptCase& c : cases) {
    // Without this, enemies of earlier rows could be found again: row five looks at the same spot
    // as row one.
    known_aircraft::ResetForTests();
    player_->SetNationality(c.side);
    const double bearing = c.lookBehind ? 180 : 0;
    Look(Deg(bearing));
    TestAircraft* e =
        Plane(c.side == kRaf ? kLuft : kRaf, From(player_->World, Deg(bearing), 300000));
    Know({e});
    RadioCall message;
    EXPECT_TRUE(c.callBandit ? CallBandit(&message) : Bandit(&message));
    EXPECT_EQ(message.script, c.script) << c.callBandit << " " << c.side << " " << c.lookBehind;
  }
}

TEST_F(BanditTest, NothingFoundBanditIsAnsweredOnlyByAFollowerOrNextFlight) {
  EnemyAt(90, 300000);
  EXPECT_FALSE(Bandit());
  EXPECT_TRUE(Calls().empty());

  // Being 180 degrees behind does not matter for the answer, and the call still returns false
  // because no enemy was found.
  TestAircraft* next = Plane(kRaf, From(player_->World, Deg(180), 20000));
  player_->fly.nextflight = next;
  EXPECT_FALSE(Bandit());
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].script, 0x20552);
  EXPECT_EQ(Calls()[0].kind, 527);
  EXPECT_EQ(Calls()[0].caller, next);
  EXPECT_EQ(Calls()[0].callee, player_);
  EXPECT_EQ(Calls()[0].target, nullptr);

  // The next flight is still set here, so an answer from the wingman shows that a follower comes
  // first.
  TestAircraft* wing = Plane(kRaf, From(player_->World, Deg(180), 5000));
  Flight({player_, wing});
  Calls().clear();
  EXPECT_FALSE(Bandit());
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].caller, wing);
}

TEST_F(BanditTest, NothingFoundCallBanditIsAnsweredByTheGroupsFirstAircraft) {
  TestAircraft* lead = Plane(kRaf, From(player_->World, 0, 5000));
  Flight({lead, player_});
  EXPECT_FALSE(CallBandit());
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].script, 0x20552);
  EXPECT_EQ(Calls()[0].caller, lead);
  EXPECT_EQ(Calls()[0].callee, player_);
}

// The enemy is dead ahead and in range, so each refusal comes from the one condition set. Each is
// put back before the next is tried.
TEST_F(BanditTest, NoSearchInMultiplayerOnTheGroundOrWithoutAView) {
  TestAircraft* e = EnemyAt(0, 300000);
  (void)e;
  Multiplayer() = true;
  EXPECT_FALSE(Bandit());
  EXPECT_FALSE(CallBandit());
  EXPECT_TRUE(Calls().empty());
  Multiplayer() = false;

  Manual_Pilot.ControlledAC2 = player_;
  player_->fly.pModel->WheelContact = 1;
  EXPECT_FALSE(Bandit());
  EXPECT_TRUE(Calls().empty());
  player_->fly.pModel->WheelContact = 0;

  // Unlike multiplayer, a missing view stops only the search: the answer of kind 527 is still
  // given.
  View().set = false;
  EXPECT_FALSE(CallBandit());
  EXPECT_TRUE(CallsOf(95).empty());
  EXPECT_EQ(CallsOf(527).size(), 1u);
}

// The flak call: live guns whose launcher 0 aims at an aircraft.
std::vector<item*>& Guns() {
  // The hook lambdas capture nothing, so they reach the guns through this static; it outlives a
  // test and must be cleared in SetUp.
  static std::vector<item*> guns;
  return guns;
}
// Record i belongs to gun i, so both lists must grow together.
std::vector<std::array<UByte, launcher_record::RECORD_SIZE>>& Records() {
  static std::vector<std::array<UByte, launcher_record::RECORD_SIZE>> records;
  return records;
}

class FlakTest : public BanditTest {
 protected:
  void SetUp() override {
    BanditTest::SetUp();
    Guns().clear();
    Records().clear();
    // The launcher hook hands out pointers into this vector; with room for eight, adding guns up
    // to that number moves no record.
    Records().reserve(8);
    AiHooks hooks = GetAiHooks();
    hooks.liveGunAt = [](SLong n) -> item* {
      return n < SLong(Guns().size()) ? Guns()[size_t(n)] : nullptr;
    };
    SetAiHooks(hooks);
    Engine3dHooks engine = GetEngine3dHooks();
    engine.findWeaponLauncher = [](item* gun, SLong n, SLong, WeaponLauncherInfo&) -> UByte* {
      for (size_t i = 0; i < Guns().size(); ++i) {
        if (Guns()[i] == gun && n == 0) return Records()[i].data();
      }
      return nullptr;
    };
    SetEngine3dHooks(engine);
  }
  // A gun (any item) whose launcher aims at the aircraft.
  void GunAt(AirStruc* target) {
    // The fixture owns the gun, and the shared list only borrows its address, which stays the same
    // when guns_ grows.
    guns_.push_back(std::make_unique<item>());
    Guns().push_back(guns_.back().get());
    std::array<UByte, launcher_record::RECORD_SIZE> record{};
    // The target's UID is stored low byte first: 0x1301 becomes 0x01, 0x13.
    record[launcher_record::TARGET] = UByte(target->UID() & 0xFF);
    record[launcher_record::TARGET + 1] = UByte(target->UID() >> 8);
    Records().push_back(record);
  }
  bool Flak(RadioCall* message) { return ai::FlakSightedCall(nullptr, nullptr, player_, message); }

  std::vector<std::unique_ptr<item>> guns_;
};

// Both candidates lie 90 degrees off the view, so the cone plays no part here. The friendly
// aircraft is nearest but is passed over, and 900000 is too far although the bandit search would
// still accept it.
TEST_F(FlakTest, TheNearestEnemyUnderFlakIsReported) {
  TestAircraft* far = EnemyAt(90, 500000);
  TestAircraft* near = EnemyAt(-90, 300000);
  TestAircraft* friendly = Plane(kRaf, From(player_->World, 0, 100000));
  TestAircraft* beyond = EnemyAt(0, 900000);
  for (AirStruc* t : {static_cast<AirStruc*>(far), static_cast<AirStruc*>(friendly),
                      static_cast<AirStruc*>(near), static_cast<AirStruc*>(beyond)}) {
    GunAt(t);
  }
  RadioCall message;
  EXPECT_TRUE(Flak(&message));
  EXPECT_EQ(message.target, near);
  EXPECT_EQ(message.script, 0x20142);
  ASSERT_EQ(CallsOf(95).size(), 1u);
  EXPECT_EQ(CallsOf(95)[0].target, near);
}

TEST_F(FlakTest, NoEnemyUnderFlakTheGroupsFirstAircraftAnswers) {
  TestAircraft* lead = Plane(kRaf, From(player_->World, 0, 5000));
  Flight({lead, player_});
  GunAt(EnemyAt(0, 900000));
  RadioCall message;
  EXPECT_FALSE(Flak(&message));
  EXPECT_EQ(message.target, nullptr);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].script, 0x20552);
  EXPECT_EQ(Calls()[0].caller, lead);
  EXPECT_EQ(Calls()[0].callee, player_);
}

// The player's own aircraft is no enemy, so the call fails, yet the trace is written.
TEST_F(FlakTest, FlakAtThePlayersAircraftIsTraced) {
  InTempDir dir;
  ASSERT_TRUE(dir.ok());
  Persons2::PlayerSeenAC = player_;
  GunAt(player_);
  RadioCall message;
  EXPECT_FALSE(Flak(&message));
  const std::string text = dir.Read("test48.txt");
  EXPECT_EQ(text.rfind("FlakSighted   trg= ", 0), 0u);
  char uid[16];
  // The newline ends the match, so a longer number that merely starts with the same digits does
  // not pass.
  std::snprintf(uid, sizeof uid, "%X\n", unsigned(player_->UID()));
  EXPECT_NE(text.find(std::string("weapanim->target= ") + uid), std::string::npos);
}

}  // namespace
