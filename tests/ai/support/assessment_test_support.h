#pragma once
// Shared by the combat-assessment and engagement tests: a small world with fighters and
// bombers of chosen plane types, the full and the short damage layouts, the radio calls and
// gear retractions recorded, the ground height and the next random draws set by the test.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ai/hooks/ai_hooks_install.h"
#include "core/math_lib.h"
#include "sim/routes/route_test_support.h"
#include "world/aircraft_anim.h"
#include "world/flight_hooks.h"
#include "world/frontend_hooks.h"
#include "world/landscape_hooks.h"
#include "world/launcher_types.h"
#include "world/plane_type_flags.h"
#include "world/shape_header.h"
#include "world/sound_hooks.h"
#include "world/unique_id.h"
#include "group_layout.h"
#include "temp_dir.h"

namespace assesstest {

using movetest::TestAircraft;

constexpr int kRafSide = 1;
constexpr int kLuftwaffeSide = 2;
// Shapes of the fixture: one with the full damage animation, one with the short layout.
constexpr ShapeNum kFullShape = 1;
constexpr ShapeNum kShortShape = 2;
constexpr SLong kHeight = 300000;
constexpr SLong kSpeed = 1000000;

inline std::vector<RadioCall>& Calls() {
  static std::vector<RadioCall> calls;
  return calls;
}
inline SLong& Ground() {
  static SLong ground = 0;
  return ground;
}
inline SLong& GameMode() {
  static SLong mode = 0;
  return mode;
}

// The next Rnd() gives value: the generator from its start with the two entries of the first
// draw set so that their sum is the value.
inline void NextRnd(UWord value) {
  Math_Lib.ResetForTests();
  Math_Lib.SetRndState(23, 0);
  Math_Lib.SetRndState(54, value);
}

class AssessmentTest : public routetest::RouteTest {
 public:
  void SetUp() override {
    RouteTest::SetUp();
    Calls().clear();
    Ground() = 0;
    GameMode() = 0;
    Engine3dHooks engine = GetEngine3dHooks();
    engine.getShapeData = [](ShapeNum shape) -> const ShapeHeader* {
      static const ShapeHeader full = [] {
        ShapeHeader h;
        h.AnimType = 1;
        return h;
      }();
      static const ShapeHeader brief = [] {
        ShapeHeader h;
        h.AnimType = 2;
        return h;
      }();
      return shape == kShortShape ? &brief : &full;
    };
    engine.shapeAnimSize = [](ShapeNum shape) {
      return SLong{shape == kShortShape ? 31 : aircraft_anim::AIRCRAFT_ANIM_SIZE};
    };
    SetEngine3dHooks(engine);
    SoundHooks sound = GetSoundHooks();
    sound.queueRadioMessage = [](const RadioCall& call) { Calls().push_back(call); };
    SetSoundHooks(sound);
    FlightHooks flight = GetFlightHooks();
    flight.retractGear = [](AirStruc&) { movetest::Note("retract gear"); };
    SetFlightHooks(flight);
    LandscapeHooks land = GetLandscapeHooks();
    land.groundLevelAt = [](const Coords3D&) { return Ground(); };
    SetLandscapeHooks(land);
    FrontendHooks front = GetFrontendHooks();
    front.gameMode = [] { return GameMode(); };
    SetFrontendHooks(front);
    AiHooks ai = GetAiHooks();
    ai::FillAiHooks(ai);
    SetAiHooks(ai);
  }
  void TearDown() override {
    for (auto& ac : aircraft_) ClearUIDEntry(ac->UID());
    RouteTest::TearDown();
  }

  // A plane type of an aerobatic class whose plane-type flags all name the reference type.
  ComplexPlaneInit* Type(SLong aerobatic, SLong reference) {
    types_.push_back(movetest::MakeType(aerobatic));
    types_.back()->SetAllQavetFlags(reference);
    return types_.back().get();
  }
  // An aircraft of the type, at a point, flying at kSpeed, with fuel, 500 rounds, skill 100
  // and morale 100.
  TestAircraft* Make(const VehicleInit* type, UWord uid, int side, Coords3D at) {
    TestAircraft* ac = AddAircraft(type, uid);
    ac->SetNationality(side);
    ac->shape = kFullShape;
    ac->World = at;
    ac->vel_ = kSpeed;
    ac->CalcVelXYZ();
    ac->fly.fuel_content = {100000000, 0, 0, 0};
    ac->fly.use_this_tank = {1, 0, 0, 0};
    ac->ai.combatskill = 100;
    ac->ai.morale = 100;
    LoadGuns(*ac, 500);
    EXPECT_TRUE(SetUIDEntry(ac));
    return ac;
  }
  TestAircraft* Fighter(UWord uid, int side, Coords3D at = {0, kHeight, 0}) {
    return Make(Type(2, PT_Spitfire1A), uid, side, at);
  }
  // One machine-gun launcher record with the rounds.
  static void LoadGuns(TestAircraft& ac, SWord rounds) {
    ac.SetAnimByte(aircraft_anim::ANIM_HEAD, 1);
    ac.SetAnimByte(1 + launcher_record::TYPE, 0x01);
    aircraft_anim::SetWord(ac, 1 + launcher_record::ROUNDS, static_cast<UWord>(rounds));
  }
  // Links the aircraft into one flight, the first leading, as the loader links a group in
  // its side's sample layout.
  static void Flight(const std::vector<TestAircraft*>& members) { grouplayout::OneFlight(members); }

  std::vector<std::unique_ptr<ComplexPlaneInit>> types_;
};

}  // namespace assesstest
