// The AI's judgement of a fighter's damage against the limits of its type, on the full and the
// short damage layouts.

#include "ai/damage_assessment.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "world/aircraft_anim.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/plane_type_flags.h"
#include "world/player_aircraft.h"
#include "world/shape_header.h"
#include "world/vehicle_types.h"

namespace {

using namespace aircraft_anim;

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

class FighterDamagedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook table is copied, changed in two places and put back, so the other hooks keep their
    // values.
    Engine3dHooks engine = GetEngine3dHooks();
    engine.getShapeData = &ShapeOfType;
    engine.shapeAnimSize = [](ShapeNum shape) { return SLong{shape == 2 ? 31 : 159}; };
    SetEngine3dHooks(engine);
    type_.SetDefaults();
  }
  // A fighter of a reference type with the given damage bytes.
  bool Damaged(SLong reference, const std::vector<std::pair<int, UByte>>& bytes,
               ShapeNum shape = 1) {
    // The aircraft type belongs to the fixture and is reused, so the reference is set anew on each
    // call.
    type_.qavet_FlyableAirCraft = reference;
    AirStruc a;
    a.classtype = &type_;
    a.shape = shape;
    a.Anim = AnimDataPtr::Allocate(AIRCRAFT_ANIM_SIZE);
    for (auto [n, v] : bytes) SetByte(a, n, v);
    const bool damaged = ai_damage::FighterDamaged(&a);
    // The verdict is taken before the release because the damage bytes live in the animation data.
    a.ReleaseAnim();
    return damaged;
  }
  ComplexPlaneInit type_{0};
};

TEST_F(FighterDamagedTest, EachLimitOfTheFullLayoutHoldsUpToItsValue) {
  // The left wing passes at 115 with 116 but fails at 116 with 116, so one part above 115 is not
  // enough. For the total, 115 + 115 + 130 + 130 + 150 = 640 still passes with each part at its
  // limit, and one point on the fuel tank makes 641 and tips it.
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

TEST_F(FighterDamagedTest, LimitsFollowTheType) {
  const std::vector<std::pair<int, UByte>> wing120 = {{LEFTWINGOUT, 120}, {LEFTWINGIN, 120}};
  EXPECT_TRUE(Damaged(PT_Spitfire1A, wing120));
  EXPECT_FALSE(Damaged(PT_Bf109E4, wing120));
  EXPECT_FALSE(Damaged(PT_Bf110C4, wing120));
  EXPECT_TRUE(Damaged(PT_Ju87B2, wing120));
  // The Ju87B2 fails both here and on the wings, while the Bf109E4 passes both, so its front limit
  // is at least 175.
  const std::vector<std::pair<int, UByte>> front175 = {{FRONT, 175}};
  EXPECT_FALSE(Damaged(PT_Bf109E4, front175));
  EXPECT_TRUE(Damaged(PT_Ju87B2, front175));
  EXPECT_TRUE(Damaged(PT_Hurricane1A, front175));
}

TEST_F(FighterDamagedTest, ShortLayoutJudgesWingsEnginesAndTotal) {
  // Tail and canopy at 255 leave the verdict false here, though 166 and 128 are enough on the full
  // layout.
  EXPECT_FALSE(Damaged(PT_Spitfire1A, {{TAIL, 255}, {CANOPY, 255}}, 2));
  EXPECT_TRUE(Damaged(PT_Spitfire1A, {{28, 151}}, 2));
  EXPECT_FALSE(Damaged(PT_Spitfire1A, {{29, 150}}, 2));
  // The short layout keeps the full layout's limits: the pair 24 and 25 fails at 116, bytes 28 and
  // 29 are tested around 150, and the sum below reaches 641.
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
  // A tail of 200 is over the limit of 165, and it is written to the seen aircraft alone.
  SetByte(seen, TAIL, 200);
  Persons2::PlayerGhostAC = &ghost;
  Persons2::PlayerSeenAC = &seen;
  EXPECT_TRUE(ai_damage::FighterDamaged(&ghost));
  // Without the two pointers the ghost is judged on its own bytes, which carry no damage. Clearing
  // them also keeps the globals from pointing at these locals after the test.
  Persons2::PlayerGhostAC = nullptr;
  Persons2::PlayerSeenAC = nullptr;
  EXPECT_FALSE(ai_damage::FighterDamaged(&ghost));
  ghost.ReleaseAnim();
  seen.ReleaseAnim();
}

}  // namespace
