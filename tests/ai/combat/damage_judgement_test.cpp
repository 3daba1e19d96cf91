// The AI's judgements of damage: any damage at all, damage that sends the aircraft home (by
// campaign or not, aircraft or group record), and a fighter's damage against the limits of its
// type, on the full and the short damage layouts.

#include "ai/combat/combat_tests.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "world/aircraft_anim.h"
#include "core/tlx_values.h"
#include "world/engine3d_hooks.h"
#include "world/frontend_hooks.h"
#include "world/item_air_struc.h"
#include "world/plane_type_flags.h"
#include "world/player_aircraft.h"
#include "world/shape_header.h"
#include "world/vehicle_types.h"

namespace {

using namespace aircraft_anim;

// Stands in for the engine's shape lookup: shape 2 gets AnimType 2, the short damage layout, and
// any other number gets AnimType 1, the full one. Both headers are function statics, so the
// pointers handed out stay valid after the return.
const ShapeHeader* ShapeOfType(ShapeNum shape) {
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
  return shape == 2 ? &brief : &full;
}

// Gives each test a patched set of hooks, a plane type to fill in and a private working directory.
// Damaged() then builds one aircraft, sets its damage bytes and asks for the verdict.
class FighterDamagedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The present hooks are read, changed and written back, so the entries not named here keep
    // their values.
    Engine3dHooks engine = GetEngine3dHooks();
    engine.getShapeData = &ShapeOfType;
    // The short record is 31 bytes long, so its last index is 30, the byte the short layout tests
    // use for Other.
    engine.shapeAnimSize = [](ShapeNum shape) { return SLong{shape == 2 ? 31 : 159}; };
    SetEngine3dHooks(engine);
    FrontendHooks front = GetFrontendHooks();
    // The lambda captures nothing and reads the mode on each call, so a test can change Mode()
    // after the hooks are set.
    front.gameMode = [] { return Mode(); };
    SetFrontendHooks(front);
    type_.SetDefaults();
    // The traces go to the working directory.
    dir_ = std::filesystem::temp_directory_path() /
           ("zv_damage_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A directory left by an earlier process with the same number and test name is emptied first,
    // because a stale trace file would upset the test that expects none.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // The old directory has to be noted before the change, since TearDown needs it to get back.
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // Leave the directory before deleting it; some systems refuse to remove the current one.
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
    Mode() = 0;
  }
  // Returns a reference to one static shared by all tests of the process, hence the reset to 0 in
  // TearDown.
  static SLong& Mode() {
    static SLong mode = 0;
    return mode;
  }
  // A file that can't be opened gives an empty string, so a missing trace shows up as a failed
  // search for its text.
  static std::string ReadAll(const std::string& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path dir_;
  std::filesystem::path old_;
  // A fighter of a reference type with the given damage bytes.
  bool Damaged(SLong reference, const std::vector<std::pair<int, UByte>>& bytes,
               ShapeNum shape = 1) {
    // The type's reference number selects the set of limits, and type_ is shared by all calls
    // within a test, so it is set anew each time.
    type_.qavet_FlyableAirCraft = reference;
    AirStruc a;
    a.classtype = &type_;
    a.shape = shape;
    // The full size is allocated for the short shape as well, so a test can set bytes beyond the
    // short layout and show that they are ignored.
    a.Anim = AnimDataPtr::Allocate(AIRCRAFT_ANIM_SIZE);
    for (auto [n, v] : bytes) SetByte(a, n, v);
    const bool damaged = ai::FighterDamaged(&a);
    // The verdict is taken before this, because it reads the bytes that are released here.
    a.ReleaseAnim();
    return damaged;
  }
  ComplexPlaneInit type_{0};
};

// Each limit is tried at its value and one above. The left wing is an average: (115 + 116) / 2
// rounds down to 115 and passes, while 116 and 116 fail. The total case adds 115 + 115 + 130 + 130
// + 150 = 640 with every part at its own limit; one point on the fuel tank makes 641, so only the
// sum can fail it.
TEST_F(FighterDamagedTest, EachLimitOfTheFullLayoutHoldsUpToItsValue) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, UByte>> bytes;
    bool damaged;
  };
  // The Spitfire takes the limits of the types without limits of their own.
  const Case cases[] = {
      {"intact", {}, false},
      {"left wing 115", {{LEFTWINGOUT, 115}, {LEFTWINGIN, 116}}, false},
      {"left wing 116", {{LEFTWINGOUT, 116}, {LEFTWINGIN, 116}}, true},
      {"right wing 130", {{RIGHTWINGOUT, 130}, {RIGHTWINGIN, 130}}, false},
      {"right wing 131", {{RIGHTWINGOUT, 131}, {RIGHTWINGIN, 131}}, true},
      {"engine 150", {{ENGINERIGHT, 150}}, false},
      {"engine 151", {{ENGINELEFT, 151}}, true},
      {"tail 165", {{TAIL, 165}}, false},
      {"tail 166", {{TAIL, 166}}, true},
      {"front 171", {{FRONT, 171}}, true},
      {"canopy 127", {{CANOPY, 127}}, false},
      {"canopy 128", {{CANOPY, 128}}, true},
      {"other 205", {{Other, 205}}, false},
      {"other 206", {{Other, 206}}, true},
      {"total 640",
       {{LEFTWINGOUT, 115},
        {LEFTWINGIN, 115},
        {RIGHTWINGOUT, 130},
        {RIGHTWINGIN, 130},
        {ENGINELEFT, 150}},
       false},
      {"total 641",
       {{LEFTWINGOUT, 115},
        {LEFTWINGIN, 115},
        {RIGHTWINGOUT, 130},
        {RIGHTWINGIN, 130},
        {ENGINELEFT, 150},
        {FUELTANK, 1}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Damaged(PT_Spitfire1A, c.bytes), c.damaged);
  }
}

TEST_F(FighterDamagedTest, MesserschmittWingAverageIsRoundedDown) {
  // (240 + 0) / 2 = 120 is within the Bf 109's limit; (240 + 2) / 2 = 121 is not; (240 + 1) / 2
  // rounds down to 120.
  EXPECT_FALSE(Damaged(PT_Bf109E4, {{LEFTWINGOUT, 240}, {LEFTWINGIN, 0}}));
  EXPECT_FALSE(Damaged(PT_Bf109E4, {{LEFTWINGOUT, 240}, {LEFTWINGIN, 1}}));
  EXPECT_TRUE(Damaged(PT_Bf109E4, {{LEFTWINGOUT, 240}, {LEFTWINGIN, 2}}));
  // The Ju 87 stops at 110: 222 / 2 = 111 is over, while 221 / 2 rounds down to 110 and is still
  // within.
  EXPECT_TRUE(Damaged(PT_Ju87B2, {{LEFTWINGOUT, 222}}));
  EXPECT_FALSE(Damaged(PT_Ju87B2, {{LEFTWINGOUT, 221}}));
}

// The same bytes are judged for different types. A wing average of 120 is over 115 for the
// Spitfire and over 110 for the Ju 87, yet within the limit of both Messerschmitts.
TEST_F(FighterDamagedTest, LimitsFollowTheType) {
  const std::vector<std::pair<int, UByte>> wing120 = {{LEFTWINGOUT, 120}, {LEFTWINGIN, 120}};
  EXPECT_TRUE(Damaged(PT_Spitfire1A, wing120));
  EXPECT_FALSE(Damaged(PT_Bf109E4, wing120));
  EXPECT_FALSE(Damaged(PT_Bf110C4, wing120));
  EXPECT_TRUE(Damaged(PT_Ju87B2, wing120));
  const std::vector<std::pair<int, UByte>> front175 = {{FRONT, 175}};
  EXPECT_FALSE(Damaged(PT_Bf109E4, front175));
  EXPECT_TRUE(Damaged(PT_Ju87B2, front175));
  EXPECT_TRUE(Damaged(PT_Hurricane1A, front175));
}

// Tail and canopy at 255 count for nothing here. The last case puts wings and engine at their
// limits, 640 in all, and byte 30 adds the point that tips the total.
TEST_F(FighterDamagedTest, ShortLayoutJudgesWingsEnginesAndTotal) {
  EXPECT_FALSE(Damaged(PT_Spitfire1A, {{TAIL, 255}, {CANOPY, 255}}, 2));
  EXPECT_TRUE(Damaged(PT_Spitfire1A, {{28, 151}}, 2));
  EXPECT_FALSE(Damaged(PT_Spitfire1A, {{29, 150}}, 2));
  EXPECT_TRUE(Damaged(PT_Spitfire1A, {{24, 116}, {25, 116}}, 2));
  EXPECT_TRUE(
      Damaged(PT_Spitfire1A, {{24, 115}, {25, 115}, {26, 130}, {27, 130}, {28, 150}, {30, 1}}, 2));
}

TEST_F(FighterDamagedTest, GhostIsJudgedOnTheSeenAircraftsBytes) {
  type_.qavet_FlyableAirCraft = PT_Spitfire1A;
  AirStruc ghost, seen;
  ghost.classtype = &type_;
  ghost.shape = 1;
  ghost.Anim = AnimDataPtr::Allocate(AIRCRAFT_ANIM_SIZE);
  seen.Anim = AnimDataPtr::Allocate(AIRCRAFT_ANIM_SIZE);
  // Only the seen aircraft is hit, with 200 against a tail limit of 165; the ghost's own bytes
  // stay intact, so a true verdict must come from the other record.
  SetByte(seen, TAIL, 200);
  Persons2::PlayerGhostAC = &ghost;
  Persons2::PlayerSeenAC = &seen;
  EXPECT_TRUE(ai::FighterDamaged(&ghost));
  // With both pointers cleared the same aircraft is judged on its own bytes again, and those are
  // undamaged.
  Persons2::PlayerGhostAC = nullptr;
  Persons2::PlayerSeenAC = nullptr;
  EXPECT_FALSE(ai::FighterDamaged(&ghost));
  ghost.ReleaseAnim();
  seen.ReleaseAnim();
}

// The trace is written only for a damaged verdict: tail 10 must leave no file at all, tail 200
// must create it. The file lands in dir_ because SetUp made that the working directory.
TEST_F(FighterDamagedTest, DamagedVerdictIsTracedOnChannel55) {
  TLX_Values.Maneuvre_Testing1 = 55;
  const std::string file = (dir_ / "test55.txt").string();
  EXPECT_FALSE(Damaged(PT_Spitfire1A, {{TAIL, 10}}));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(Damaged(PT_Spitfire1A, {{TAIL, 200}}));
  const std::string text = ReadAll(file);
  EXPECT_NE(text.find("FighterDamaged() Complex ac="), std::string::npos);
  EXPECT_NE(text.find("TAIL= 200"), std::string::npos);
  EXPECT_NE(text.find("\t\t\n"), std::string::npos);
  // The short shape has a heading of its own in the trace, Simple in place of Complex.
  EXPECT_TRUE(Damaged(PT_Spitfire1A, {{28, 200}}, 2));
  EXPECT_NE(ReadAll(file).find("FighterDamaged() Simple ac="), std::string::npos);
}

// AnyDamage and AircraftDamaged choose the layout by the shape, and a group record always takes
// the short one.
class AircraftDamagedTest : public FighterDamagedTest {
 protected:
  struct Result {
    bool any;
    bool damaged;
  };
  // Asks both questions of the same bytes. A numinsag other than 0 makes the aircraft a group
  // record, which is read by the short layout even when its shape is a full one.
  Result Judge(const std::vector<std::pair<int, UByte>>& bytes, ShapeNum shape = 1,
               SWord numinsag = 0) {
    type_.qavet_FlyableAirCraft = PT_Spitfire1A;
    AirStruc a;
    a.classtype = &type_;
    a.shape = shape;
    a.fly.numinsag = numinsag;
    a.Anim = AnimDataPtr::Allocate(AIRCRAFT_ANIM_SIZE);
    for (auto [n, v] : bytes) SetByte(a, n, v);
    const Result r{ai::AnyDamage(a), ai::AircraftDamaged(a)};
    a.ReleaseAnim();
    return r;
  }
};

// Wings turn damaged at 95 outside a campaign and at 64 in modes 4 and 5. Tail, fuel tank and
// Other are tried around 128.
TEST_F(AircraftDamagedTest, ThresholdsByCampaignAndByPart) {
  struct Case {
    const char* name;
    SLong mode;
    std::vector<std::pair<int, UByte>> bytes;
    bool damaged;
  };
  const Case cases[] = {
      {"wing 94 outside a campaign", 0, {{LEFTWINGIN, 94}}, false},
      {"wing 95 outside a campaign", 0, {{LEFTWINGIN, 95}}, true},
      {"engine 95", 0, {{ENGINERIGHT, 95}}, true},
      {"wing 63 in a campaign", 4, {{RIGHTWINGOUT, 63}}, false},
      {"wing 64 in a campaign", 4, {{RIGHTWINGOUT, 64}}, true},
      {"wing 64 in the other campaign mode", 5, {{RIGHTWINGOUT, 64}}, true},
      {"tail 127", 0, {{TAIL, 127}}, false},
      {"tail 128", 0, {{TAIL, 128}}, true},
      {"fuel tank 128", 4, {{FUELTANK, 128}}, true},
      {"other 128", 0, {{Other, 128}}, true},
      {"canopy 127 in a campaign", 4, {{CANOPY, 127}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mode() = c.mode;
    const Result r = Judge(c.bytes);
    EXPECT_EQ(r.damaged, c.damaged);
    // Every row has one byte above zero, so there is some damage even where the aircraft is not
    // yet judged damaged.
    EXPECT_TRUE(r.any);
  }
  Mode() = 0;
  EXPECT_FALSE(Judge({}).any);
}

TEST_F(AircraftDamagedTest, GroupRecordsAndShortShapesJudgeTheSevenBytes) {
  // The short layout: wings and engines at 24..29, Other at 30; the full layout's bytes are not
  // read.
  EXPECT_FALSE(Judge({{TAIL, 255}, {LEFTWINGOUT, 255}}, 1, 3).any);
  EXPECT_FALSE(Judge({{24, 94}}, 1, 3).damaged);
  EXPECT_TRUE(Judge({{24, 95}}, 1, 3).damaged);
  EXPECT_TRUE(Judge({{29, 95}}, 1, 3).damaged);
  EXPECT_FALSE(Judge({{30, 127}}, 1, 3).damaged);
  EXPECT_TRUE(Judge({{30, 128}}, 1, 3).damaged);
  EXPECT_TRUE(Judge({{30, 1}}, 1, 3).any);
  // No group count here: shape 2 alone is enough to select the short layout.
  EXPECT_TRUE(Judge({{30, 128}}, 2).damaged);
  EXPECT_FALSE(Judge({{TAIL, 255}}, 2).any);
}

TEST_F(AircraftDamagedTest, GhostIsJudgedOnTheSeenAircraft) {
  AirStruc ghost, seen;
  ghost.shape = 1;
  ghost.Anim = AnimDataPtr::Allocate(AIRCRAFT_ANIM_SIZE);
  seen.Anim = AnimDataPtr::Allocate(AIRCRAFT_ANIM_SIZE);
  // The ghost's own bytes are untouched, so both answers can only come from the seen aircraft's
  // engine, at 200 well over the threshold of 95.
  SetByte(seen, ENGINELEFT, 200);
  Persons2::PlayerGhostAC = &ghost;
  Persons2::PlayerSeenAC = &seen;
  EXPECT_TRUE(ai::AnyDamage(ghost));
  EXPECT_TRUE(ai::AircraftDamaged(ghost));
  ghost.ReleaseAnim();
  seen.ReleaseAnim();
}

}  // namespace
