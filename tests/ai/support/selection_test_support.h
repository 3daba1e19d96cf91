#pragma once
// Shared by the manoeuvre-choice tests: an attacker and its target placed by range and
// heading, groups of aircraft, the player's aircraft, the game mode, the shared generator made
// to give chosen values next, and the diagnostics file read back.

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/debug_trace.h"
#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "sim/movement/movecode.h"
#include "sim/routes/route_test_support.h"
#include "group_layout.h"
#include "support/temp_folder.h"
#include "world/aircraft_anim.h"
#include "world/frontend_hooks.h"
#include "world/manoeuvre.h"
#include "world/plane_type_flags.h"
#include "world/player_aircraft.h"
#include "world/sim_thread.h"

namespace seltest {

using movetest::TestAircraft;

constexpr int kRaf = 1;
constexpr int kLuftwaffe = 2;
constexpr SLong kHeight = 300000;  // above 8000 ft
constexpr SLong kFast = 1000000;   // above 0.65 of the test types' top speed
constexpr SLong kSlow = 900000;

inline SLong& GameMode() {
  static SLong mode = 0;
  return mode;
}

// The draw that pick n turns into k.
inline UWord PickValue(SLong k, SLong n) {
  return static_cast<UWord>((k * 65536 + n - 1) / n);
}

enum class Class { Lo, Mid, Hi };

// A skill-draw value giving the class for the skill.
inline UWord SkillValue(Class c, SLong s) {
  switch (c) {
    case Class::Hi:
      return 65535;
    case Class::Lo:
      return 0;
    case Class::Mid:
      break;
  }
  return static_cast<UWord>(((256 - s) * (256 - s) + 65536 - s * s) / 2);
}

// The shared generator gives these values next, in order (then zeros), and counts the draws
// from here on.
inline void QueueDraws(const std::vector<UWord>& values) {
  for (int i = 0; i < MathLib::RND_TABLE_SIZE; ++i) Math_Lib.SetRndState(i, 0);
  int i = 0;
  for (UWord v : values) Math_Lib.SetRndState(i++, v);
  // The older summand reads entries that stay 0 while the queued ones come out.
  Math_Lib.readIndex = 40;
  Math_Lib.writeIndex = 0;
  Math_Lib.drawCount = 0;
}

inline SLong DrawsMade() {
  return Math_Lib.drawCount;
}

class SelectionTest : public routetest::RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path());
    GameMode() = 0;
    FrontendHooks front;
    front.gameMode = [] { return GameMode(); };
    SetFrontendHooks(front);
    routetest::Rounds() = 500;
    Persons2::PlayerGhostAC = nullptr;
    Persons2::PlayerSeenAC = nullptr;
    debug_trace::ResetForTests();
    medium_ = movetest::MakeType(1);
    // Types that belong to neither fighter family.
    for (auto* type : {fighter_.get(), bomber_.get(), medium_.get()}) {
      type->qavet_TurningPerformanceFighter = PT_Ju87B2;
      type->qavet_DiveClimbFighters = PT_Ju87B2;
      type->qavet_PrintPlaneType = PT_Ju87B2;
    }
    ac_ = Make(fighter_.get(), kLuftwaffe, {0, kHeight, 0});
    t_ = Make(fighter_.get(), kRaf, {0, kHeight, 100000});
    Face(*t_, ANGLES_180Deg, kFast);
    Engage(*ac_, *t_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    for (auto& ac : aircraft_) ClearUIDEntry(ac->UID());
    Persons2::PlayerGhostAC = nullptr;
    Persons2::PlayerSeenAC = nullptr;
    RouteTest::TearDown();
  }

  TestAircraft* Make(const VehicleInit* type, int side, Coords3D at) {
    TestAircraft* ac = AddAircraft(type, nextUid_++);
    ac->SetNationality(side);
    ac->World = at;
    ac->fly.fuel_content = {100000000, 0, 0, 0};
    ac->fly.use_this_tank = {1, 0, 0, 0};
    ac->fly.pModel->Speed = 100.0f;
    ac->ai.manoeuvre = MANOEUVRE_SELECT;
    ac->SetAnimByte(aircraft_anim::ANIM_HEAD, 1);
    ac->SetAnimByte(1 + 5, 0x01);
    aircraft_anim::SetWord(*ac, 1 + 10, 500);
    Face(*ac, ANGLES_0Deg, kFast);
    EXPECT_TRUE(SetUIDEntry(ac));
    return ac;
  }
  static void Face(AirStruc& ac, Angles hdg, SLong speed) {
    ac.hdg = hdg;
    ac.pitch = ANGLES_0Deg;
    ac.vel_ = speed;
    ac.CalcVelXYZ();
  }
  // The attacker fights the target: combat movecode and the target link.
  static void Engage(AirStruc& ac, AirStruc& target) {
    ac.SetMoveCode(AUTO_COMBAT);
    ac.ai.unfriendly = &target;
    target.ai.attacker = &ac;
  }
  // The target straight ahead of the attacker (heading 0, along +Z) at a range in cm, dy above.
  void Ahead(SLong range, SLong dy = 0) {
    t_->World = {ac_->World.X, ac_->World.Y + dy, ac_->World.Z + range};
  }
  // n aircraft of one flight led by the first (which may be given).
  std::vector<TestAircraft*> Flight(const VehicleInit* type, int side, int n,
                                    TestAircraft* first = nullptr) {
    std::vector<TestAircraft*> out;
    for (int i = 0; i < n; ++i) {
      TestAircraft* m =
          i == 0 && first != nullptr ? first : Make(type, side, {1000 * i, kHeight, -1000 * i});
      out.push_back(m);
    }
    grouplayout::OneFlight(out);
    return out;
  }
  // The diagnostics file's text.
  std::string Diagnostics() const { return testsupport::ReadFile(folder_.File("test28.txt")); }
  static int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  testsupport::TempFolder folder_{"zv_selection"};
  std::filesystem::path previous_;
  std::unique_ptr<ComplexPlaneInit> medium_;
  TestAircraft* ac_ = nullptr;
  TestAircraft* t_ = nullptr;
  UWord nextUid_ = 0x1300;
};

}  // namespace seltest
