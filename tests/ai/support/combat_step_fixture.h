#pragma once
// Shared by the combat-step tests: a small world with fighters (aerobatic class 2), a medium
// type (class 1) and a bomber type (class 0), aircraft made from them with rounds, fuel and an
// intact airframe, and fakes of the front end's game mode and single mission and of the
// multiplayer session.

#include <memory>

#include "ai/hooks/ai_hooks_install.h"
#include "ai/combat/air_combat.h"
#include "sim/movement/movecode.h"
#include "sim/movement/movecode_table.h"
#include "sim/routes/route_test_support.h"
#include "world/aircraft_anim.h"
#include "world/frontend_hooks.h"
#include "world/manoeuvre.h"
#include "world/net_hooks.h"
#include "world/plane_type_flags.h"
#include "world/unique_id.h"

namespace combattest {

using movetest::TestAircraft;

constexpr SLong kHeight = 300000;
constexpr SLong kSpeed = 1000000;
constexpr int kRaf = 1;
constexpr int kLuftwaffe = 2;

// What the fakes answer.
struct Fakes {
  SLong gameMode = 0;
  SLong mission = -1;  // -1: no single mission
  SLong variant = 0;
  bool multiplayer = false;
};
inline Fakes& Fake() {
  static Fakes fakes;
  return fakes;
}

class CombatStepTest : public routetest::RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    Fake() = Fakes{};
    FrontendHooks frontend = GetFrontendHooks();
    frontend.gameMode = [] { return Fake().gameMode; };
    frontend.singleMission = [](SLong& mission, SLong& variant) {
      if (Fake().mission < 0) return false;
      mission = Fake().mission;
      variant = Fake().variant;
      return true;
    };
    SetFrontendHooks(frontend);
    NetHooks net = GetNetHooks();
    net.isMultiplayer = [] { return Fake().multiplayer; };
    SetNetHooks(net);
    AiHooks ai = GetAiHooks();
    ai::FillAiHooks(ai);
    SetAiHooks(ai);
    ai::InstallMoveCodeHandlers();

    fighter_->PFields().MaxRollRate = 40000;
    medium_ = movetest::MakeType(1);
    medium_->PFields().MaxRollRate = 30000;
    bomber_->PFields().MaxRollRate = 20000;
    WayPoint* first = AddWaypoint({0, kHeight, 5000000});
    AddWaypoint({0, kHeight, 9000000});
    route_ = first;
  }
  void TearDown() override {
    for (auto& ac : aircraft_) ClearUIDEntry(ac->UID());
    RouteTest::TearDown();
  }

  // An aircraft of the type at a place, flying north at kSpeed with fuel, 500 rounds and a
  // waypoint ahead, skill 120 and morale 150.
  TestAircraft* Make(const VehicleInit* type, UWord uid, int side, Coords3D at) {
    TestAircraft* ac = AddAircraft(type, uid);
    ac->SetNationality(side);
    ac->World = at;
    ac->vel_ = kSpeed;
    ac->CalcVelXYZ();
    ac->fly.fuel_content = {100000000, 0, 0, 0};
    ac->fly.use_this_tank = {1, 0, 0, 0};
    ac->waypoint = route_;
    ac->ai.combatskill = 120;
    ac->ai.morale = 150;
    LoadGuns(*ac, 500);
    EXPECT_TRUE(SetUIDEntry(ac));
    return ac;
  }
  // One machine-gun launcher record with rounds left.
  static void LoadGuns(TestAircraft& ac, SWord rounds) {
    ac.SetAnimByte(aircraft_anim::ANIM_HEAD, 1);
    ac.SetAnimByte(1 + 5, 0x01);
    aircraft_anim::SetWord(ac, 1 + 10, static_cast<UWord>(rounds));
  }
  // The aircraft in combat on the target with a manoeuvre under way (ManStep 3, plenty of
  // countdown left), the link kept both ways as SetUnfriendly keeps it.
  static void InCombat(TestAircraft& ac, TestAircraft* target, int manoeuvre) {
    ac.SetMoveCode(AUTO_COMBAT);
    ac.ai.unfriendly = target;
    if (target != nullptr) target->ai.attacker = &ac;
    ac.ai.manoeuvre = static_cast<UByte>(manoeuvre);
    ac.ai.ManStep = 3;
    ac.SetTimer(5000);
  }
  // Puts other into the aircraft's flight as its follower.
  static void JoinFlight(TestAircraft& lead, TestAircraft& other) {
    lead.follower = &other;
    other.leader = &lead;
    other.formation = static_cast<UByte>(lead.formation + 16);  // the next place in the flight
  }
  void Step(AirStruc& ac) {
    MoveCodeHandler combat = GetMoveCodeHandler(AUTO_COMBAT);
    ASSERT_NE(combat, nullptr);
    combat(ac, world_);
  }

  std::unique_ptr<ComplexPlaneInit> medium_;
  WayPoint* route_ = nullptr;
};

}  // namespace combattest
