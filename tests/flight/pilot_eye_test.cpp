// The pilot's eye: limits and resting place from the type, the eye keys and head positions,
// the eye target following the eye or the head tracker, and the gunsight values.

#include "flight/pilot_eye.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "core/tlx_values.h"
#include "flight/flight_model.h"
#include "flight/model_parts.h"
#include "input/head_tracker.h"
#include "pilot_test_support.h"
#include "world/builtin_types.h"
#include "world/plane_type_flags.h"

namespace {

using namespace pilot_test;
using namespace pilot_eye;

class EyeTest : public PilotTest {
 protected:
  // The cockpit of the first built-in type of the kind (its head limits as a fresh
  // installation has them; kinds no built-in type has keep the type file's defaults), with a
  // resting eye; the eye set up as InitModel does.
  void Cockpit(SLong kind, std::array<SLong, 3> rest = {100, 200, -300}) {
    CockpitType(kind, rest);
    SetupEye(model(), ac);
  }
  void CockpitType(SLong kind, std::array<SLong, 3> rest) {
    type->SetDefaults();
    for (int index = 0; index < PT_FIRST_GROUND; ++index) {
      const BuiltInTypeRecord* record = BuiltInTypeRecords(index);
      if (record != nullptr && record->plane.Cockpit == kind) {
        type->InitFromBuiltIn(*record, "");
        break;
      }
    }
    type->PFields().Cockpit = kind;
    type->PFields().EyePosXOffset = rest[0];
    type->PFields().EyePosYOffset = rest[1];
    type->PFields().EyePosZOffset = rest[2];
  }
  // The eye offset from the resting eye.
  std::array<SLong, 3> FromRest(const std::array<SLong, 3>& eye) {
    const auto& rest = model().EyeRest;
    return {eye[0] - rest[0], eye[1] - rest[1], eye[2] - rest[2]};
  }
};

TEST_F(EyeTest, SetUpFromTheTypeAndTheSettings) {
  TLX_Values.EYE_X_POS = 10.0f;
  TLX_Values.EYE_Y_POS = -20.0f;
  TLX_Values.EYE_Z_POS = 30.4f;
  Cockpit(3);
  // The Bf109's head room: sideways 32000 (canopy open; 13500 closed), fore-aft 20000 forward
  // and 25000 back.
  EXPECT_EQ(model().EyeLimits, (std::array<SLong, 2>{32000, 25000}));
  EXPECT_EQ(model().EyeRest, (std::array<SLong, 3>{100, 200, -300}));
  EXPECT_EQ(model().EyeOffset, (std::array<SLong, 3>{110, 180, -270}));
  EXPECT_EQ(model().EyeTarget, model().EyeOffset);
}

// Each cockpit's head room from its type: the limits are the larger end of each pair, the
// range each axis's way about the resting eye.
struct RoomCase {
  SLong kind;
  std::array<SLong, 2> limits;
  std::array<SLong, 6> range;
};

TEST_F(EyeTest, LimitsComeFromTheTypesHeadRoom) {
  const std::array<SLong, 6> common = {-25600, 25600, -12780, 8000, -37620, 14040};
  const RoomCase cases[] = {
      {0, {25600, 37620}, common},                                        // the Defiant
      {1, {25600, 37620}, common},                                        // the Spitfire
      {2, {25600, 37620}, common},                                        // the Hurricane
      {3, {32000, 25000}, {-32000, 32000, -10000, 3600, -25000, 20000}},  // the Bf109
      {4, {25600, 37620}, common},                                        // the Bf110
      {5, {25600, 37620}, common},                                        // the Ju87
      // No built-in type: the type file's defaults of 25 every way.
      {7, {25, 25}, {-25, 25, -25, 25, -25, 25}},
  };
  for (const RoomCase& c : cases) {
    Cockpit(c.kind);
    EXPECT_EQ(model().EyeLimits, c.limits) << c.kind;
    EXPECT_EQ(model().EyeRange, c.range) << c.kind;
    // The place behind the gunsight lies within the cockpit.
    EXPECT_LE(GunsightSideOffset(c.kind), model().EyeLimits[0]) << c.kind;
  }
}

TEST_F(EyeTest, HeadLimitsOfATypeFileAreBounded) {
  CockpitType(1, {0, 0, 0});
  type->PFields().MaxHeadLeftRightOpen = std::nanf("");
  type->PFields().MaxHeadLeftRightClosed = -3.0e30f;
  type->PFields().MaxHeadUp = 1.0e30f;
  type->PFields().MaxHeadDown = std::numeric_limits<float>::infinity();
  SetupEye(model(), ac);
  EXPECT_EQ(model().EyeLimits[0], 1000000000);
  EXPECT_EQ(model().EyeRange[2], 0);  // a limit that is no number gives no room
  EXPECT_EQ(model().EyeRange[3], 1000000000);
  TLX_Values.CPTVIEWPOINTTRAVELINC = 150;
  AdjustEye(model(), 148);  // no room down
  EXPECT_EQ(FromRest(model().EyeOffset)[1], 0);
  AdjustEye(model(), 147);
  EXPECT_EQ(FromRest(model().EyeOffset)[1], 150);
}

TEST_F(EyeTest, InitModelSetsThePlayersEyeUp) {
  CockpitType(5, {0, 0, -700});
  TLX_Values.EYE_Y_POS = 50.0f;
  InitModel(model(), ac, true);
  EXPECT_EQ(model().EyeLimits, (std::array<SLong, 2>{25600, 37620}));
  EXPECT_EQ(model().EyeOffset, (std::array<SLong, 3>{0, 50, -700}));
  EXPECT_EQ(model().EyeTarget, model().EyeOffset);
  EXPECT_EQ(model().EyeGunsightX, 3750);
}

TEST_F(EyeTest, DefaultOffsetOutsideTheCockpitStartsAtTheLimit) {
  TLX_Values.EYE_Z_POS = 1.0e12f;
  TLX_Values.EYE_X_POS = -1.0e12f;
  Cockpit(1);
  EXPECT_EQ(FromRest(model().EyeOffset), (std::array<SLong, 3>{-25600, 0, 14040}));
  EXPECT_EQ(model().EyeTarget, model().EyeOffset);
}

TEST_F(EyeTest, ModelTheAiFliesGetsTheEyeOnTheSettingsAlone) {
  TLX_Values.EYE_X_POS = 5.0f;
  model().Controlled = 0;
  InitPilotView(model(), ac);
  EXPECT_EQ(model().EyeOffset, (std::array<SLong, 3>{5, 0, 0}));
  EXPECT_EQ(model().EyeTarget, model().EyeOffset);
}

// Each command from an eye already moved off its resting place (x -300, y 300, z 300).
struct CommandCase {
  const char* name;
  SLong cockpit;
  SLong command;
  bool behindSight;  // the ALWAYS_BEHIND_GUNSIGHT setting
  SLong typeCode;    // the type's qavet_AlwaysGunSight value
  std::array<SLong, 3> expected;
  UByte customHead;  // 2: as it was
};

class EyeCommandTest : public EyeTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(EyeCommandTest, MovesOrResetsTheEye) {
  const CommandCase& c = GetParam();
  TLX_Values.CPTVIEWPOINTTRAVELINC = 150;
  TLX_Values.ALWAYS_BEHIND_GUNSIGHT = c.behindSight;
  type->SetQavetFlag(QAVET_AlwaysGunSight, c.typeCode);
  // The place behind the gunsight is a sideways position in the cockpit: a resting eye on
  // the centre line.
  Cockpit(c.cockpit, {0, 200, -300});
  model().EyeOffset = {model().EyeRest[0] - 300, model().EyeRest[1] + 300,
                       model().EyeRest[2] + 300};
  model().CustomHead = 1;
  AdjustEye(model(), c.command);
  EXPECT_EQ(FromRest(model().EyeOffset), c.expected);
  EXPECT_EQ(model().CustomHead, c.customHead == 2 ? 1 : c.customHead);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, EyeCommandTest,
    ::testing::Values(CommandCase{"Forward", 1, 145, true, 0, {-300, 300, 450}, 2},
                      CommandCase{"Backward", 1, 146, true, 0, {-300, 300, 150}, 2},
                      CommandCase{"Up", 1, 147, true, 0, {-300, 450, 300}, 2},
                      CommandCase{"Down", 1, 148, true, 0, {-300, 150, 300}, 2},
                      CommandCase{"Left", 1, 149, true, 0, {-450, 300, 300}, 2},
                      CommandCase{"Right", 1, 150, true, 0, {-150, 300, 300}, 2},
                      CommandCase{"Tracked", 1, 151, true, 0, {0, 0, 0}, 1},
                      CommandCase{"DefaultView", 3, 0, true, 0, {0, 0, 0}, 2},
                      CommandCase{"DefaultViewBehindSight", 3, 0, true, 23, {3000, 0, 0}, 2},
                      CommandCase{"DefaultViewSettingOff", 3, 0, false, 23, {0, 0, 0}, 2},
                      CommandCase{"DefaultViewOtherCode", 3, 0, true, 32, {0, 0, 0}, 2},
                      CommandCase{"FloorViewBehindSightJu87", 5, 128, true, 23, {3750, 0, 0}, 2},
                      CommandCase{"FloorView", 5, 128, true, 0, {0, 0, 0}, 2},
                      CommandCase{"HeadOutLeft", 3, 48, true, 0, {-32000, 0, 0}, 2},
                      CommandCase{"HeadOutRight", 2, 64, true, 0, {25600, 0, 0}, 2},
                      CommandCase{"BehindSight109", 3, 69, false, 0, {3000, 0, 0}, 2},
                      CommandCase{"BehindSightSpitfire", 1, 69, false, 0, {0, 0, 0}, 2},
                      CommandCase{"GunsightView", 3, 80, false, 0, {3000, 0, 0}, 0},
                      CommandCase{"GunsightViewJu87", 5, 80, false, 0, {3750, 0, 0}, 0},
                      CommandCase{
                          "UnknownCommandKeepsTheEye", 1, 7, true, 23, {-300, 300, 300}, 2}),
    [](const auto& info) { return info.param.name; });

// A key held until the eye would pass the limit leaves it at the limit.
struct LimitCase {
  SLong command;
  int axis;
  SLong limit;  // from the resting eye, in the Spitfire's cockpit
};

class EyeLimitTest : public EyeTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(EyeLimitTest, KeyPastTheLimitStaysAtTheLimit) {
  const LimitCase& c = GetParam();
  TLX_Values.CPTVIEWPOINTTRAVELINC = 700;
  Cockpit(1);
  for (int press = 0; press < 60; ++press) AdjustEye(model(), c.command);
  EXPECT_EQ(FromRest(model().EyeOffset)[c.axis], c.limit);
  // A step of any size does not wrap the eye round.
  TLX_Values.CPTVIEWPOINTTRAVELINC = INT_MAX;
  AdjustEye(model(), c.command);
  AdjustEye(model(), c.command);
  EXPECT_EQ(FromRest(model().EyeOffset)[c.axis], c.limit);
}

INSTANTIATE_TEST_SUITE_P(Keys, EyeLimitTest,
                         ::testing::Values(LimitCase{145, 2, 14040}, LimitCase{146, 2, -37620},
                                           LimitCase{147, 1, 8000}, LimitCase{148, 1, -12780},
                                           LimitCase{149, 0, -25600}, LimitCase{150, 0, 25600}));

TEST_F(EyeTest, NegativeStepStillStaysInTheCockpit) {
  TLX_Values.CPTVIEWPOINTTRAVELINC = INT_MIN;
  Cockpit(1);
  AdjustEye(model(), 145);
  EXPECT_EQ(FromRest(model().EyeOffset)[2], -37620);
  AdjustEye(model(), 146);
  EXPECT_EQ(FromRest(model().EyeOffset)[2], 14040);
}

// ---- The eye target ----

TEST_F(EyeTest, TargetFollowsAtTheRateOnEachAxis) {
  TLX_Values.CPTVIEWPOINTTRAVELRATE = 20.0f;
  Cockpit(1, {0, 0, 0});
  model().EyeOffset = {200, -50, 0};
  // 20 a centisecond over 4 cs: 80 a call, the short axis arriving first.
  EXPECT_EQ(UpdateEyeTarget(model(), 4.0f), 0.0f);
  EXPECT_EQ(model().EyeTarget, (std::array<SLong, 3>{80, -50, 0}));
  UpdateEyeTarget(model(), 4.0f);
  EXPECT_EQ(model().EyeTarget, (std::array<SLong, 3>{160, -50, 0}));
  UpdateEyeTarget(model(), 4.0f);
  EXPECT_EQ(model().EyeTarget, (std::array<SLong, 3>{200, -50, 0}));
  // The rate was read on first use: a later setting does not change it.
  TLX_Values.CPTVIEWPOINTTRAVELRATE = 1000.0f;
  model().EyeOffset = {0, -50, 0};
  UpdateEyeTarget(model(), 4.0f);
  EXPECT_EQ(model().EyeTarget, (std::array<SLong, 3>{120, -50, 0}));
}

TEST_F(EyeTest, TargetStaysInTheCockpit) {
  Cockpit(1, {0, 0, 0});
  model().EyeTarget = {90000, 90000, -90000};
  model().EyeOffset = model().EyeTarget;
  UpdateEyeTarget(model(), 1.0f);
  EXPECT_EQ(model().EyeTarget, (std::array<SLong, 3>{25600, 8000, -37620}));
}

TEST_F(EyeTest, BadFrameTimeLeavesTheTarget) {
  Cockpit(1, {0, 0, 0});
  model().EyeOffset = {1000, 0, 0};
  UpdateEyeTarget(model(), -5.0f);
  UpdateEyeTarget(model(), std::nanf(""));
  EXPECT_EQ(model().EyeTarget, (std::array<SLong, 3>{0, 0, 0}));
}

struct TrackerCase {
  const char* name;
  head_tracker::Translation t;
  SLong zMode;
  std::array<SLong, 3> expected;  // from the resting eye, the Bf109's cockpit
};

class TrackerTest : public EyeTest, public ::testing::WithParamInterface<TrackerCase> {};

TEST_P(TrackerTest, TrackedHeadMovesTheTargetWithinTheLimits) {
  const TrackerCase& c = GetParam();
  TLX_Values.TRACKIR_Z_AXIS_MODE = c.zMode;
  Cockpit(3);
  head_tracker::SetActive(true);
  head_tracker::SetTranslation(c.t);
  model().CustomHead = 1;
  UpdateEyeTarget(model(), 1.0f);
  EXPECT_EQ(FromRest(model().EyeTarget), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrackerTest,
    ::testing::Values(TrackerCase{"Centre", {0, 0, 0}, 0, {0, 0, 0}},
                      TrackerCase{"FullRange", {16383, -16383, 16383}, 0, {32000, -10000, 20000}},
                      TrackerCase{
                          "Half", {-8191.5f, -8191.5f, -8191.5f}, 0, {-16000, -5000, -12500}},
                      // The vertical scale is the larger end (10000 down) but the eye stays
                      // within 3600 up.
                      TrackerCase{"UpPastTheLimit", {0, 16383, 0}, 0, {0, 3600, 0}},
                      TrackerCase{"BeyondTheRange", {99999, 0, -99999}, 0, {32000, 0, -25000}},
                      TrackerCase{"ZAxisWorksTheFieldOfView", {0, 0, 16383}, 1, {0, 0, 0}}),
    [](const auto& info) { return info.param.name; });

TEST_F(EyeTest, TrackerWithoutCustomHeadPutsTheTargetOnTheEye) {
  Cockpit(3);
  head_tracker::SetActive(true);
  head_tracker::SetTranslation({16383, 16383, 16383});
  model().EyeOffset = {model().EyeRest[0] + 3000, model().EyeRest[1], model().EyeRest[2]};
  model().CustomHead = 0;
  UpdateEyeTarget(model(), 1.0f);
  EXPECT_EQ(model().EyeTarget, model().EyeOffset);
}

TEST_F(EyeTest, SidewaysFractionWhileTheCockpitIsDrawn) {
  Cockpit(3);
  head_tracker::SetActive(true);
  head_tracker::SetTranslation({-8191.5f, 0, 0});
  EXPECT_EQ(UpdateEyeTarget(model(), 1.0f), 0.0f);
  cockpitDrawn = true;
  EXPECT_FLOAT_EQ(UpdateEyeTarget(model(), 1.0f), -0.5f);
}

// ---- The gunsight ----

struct SightCase {
  const char* name;
  std::array<SLong, 3> target;  // from the resting eye (0, 0, 0)
  float f;
  std::array<float, 4> expected;
};

class GunsightTest : public EyeTest, public ::testing::WithParamInterface<SightCase> {};

TEST_P(GunsightTest, SightFollowsTheEye) {
  const SightCase& c = GetParam();
  Cockpit(0, {0, 0, 0});
  model().EyeRange = {-50000, 50000, -50000, 50000, -50000, 50000};
  model().EyeLimits = {50000, 50000};
  model().EyeOffset = c.target;
  model().EyeTarget = c.target;
  sightWanted = true;
  viewFactor = c.f;
  UpdateEyeTarget(model(), 1.0f);
  ASSERT_EQ(gunsight.size(), 1u);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(gunsight[0][i], c.expected[i], 1e-5f) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GunsightTest,
    ::testing::Values(
        SightCase{"Resting", {0, 0, 0}, 1.0f, {1.0f, 1.0f, 50000.0f / 45000, 50000.0f / 45000}},
        SightCase{"Displaced", {800, -400, 5000}, 1.0f, {0.9f, 0.95f, 1.25f, 1.25f}},
        SightCase{"Zoomed", {0, 0, 5000}, 2.0f, {1.0f, 1.0f, 0.625f, 0.625f}},
        SightCase{"Close", {0, 0, 40000}, 2.0f, {1.0f, 1.0f, 5.0f, 5.0f}},
        SightCase{"NoFactor", {0, 0, 40000}, 0.0f, {1.0f, 1.0f, 10.0f, 10.0f}}),
    [](const auto& info) { return info.param.name; });

TEST_F(EyeTest, NoSightNoValues) {
  Cockpit(3);
  UpdateEyeTarget(model(), 1.0f);
  EXPECT_TRUE(gunsight.empty());
}

}  // namespace
