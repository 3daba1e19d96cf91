// Labels over aircraft: the text by the label settings, the colour by side, the queue by the
// projected point and the alpha by distance.

#include "views/labels.h"

#include <gtest/gtest.h>

#include <string>

#include "core/tlx_values.h"
#include "overlay_recording_lib.h"
#include "sim/movement/movecode.h"
#include "views/overlay.h"
#include "views/overlay_state.h"
#include "world/aircraft_anim.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"

namespace {

TEST(LabelNames, ShortTypeNamesFoldTheRafCodes) {
  const struct {
    SLong code;
    SLong side;
    const char* name;
  } cases[] = {{0, 1, "Spitfire"}, {1, 1, "Spitfire"}, {2, 1, "Hurricane"}, {3, 1, "Hurricane"},
               {4, 1, "Defiant"},  {5, 1, "Blenheim"}, {4, 2, "Me109"},     {10, 2, "He59"},
               {11, 2, ""},        {-1, 2, ""}};
  for (const auto& c : cases) {
    EXPECT_STREQ(labels::ShortTypeName(c.code, c.side), c.name) << c.code << " side " << c.side;
  }
}

class Labels : public ::testing::Test {
 protected:
  void SetUp() override {
    player_.SetNationality(1);
    Persons2::PlayerSeenAC = &player_;
    friendly_.SetNationality(1);
    enemy_.SetNationality(2);
  }
  void TearDown() override {
    Persons2::PlayerSeenAC = nullptr;
    OverLay::SetScreen(nullptr, nullptr);
  }
  AirStruc player_, friendly_, enemy_;
};

TEST_F(Labels, SingleCharacterLabelsAndColoursBySide) {
  TLX_Values.Single_Chararacter_Labels = true;
  labels::Label label;
  ASSERT_TRUE(labels::LabelFor(friendly_, label));
  EXPECT_EQ(label.text, "w");
  EXPECT_EQ(label.colour, TLX_Values.LABELCOLOUR_FRIENDLY);
  TLX_Values.Single_Character_Label_Enemy = "X";
  ASSERT_TRUE(labels::LabelFor(enemy_, label));
  EXPECT_EQ(label.text, "X");
  EXPECT_EQ(label.colour, TLX_Values.LABELCOLOUR_ENEMY);
}

TEST_F(Labels, DeadAircraftGetNone) {
  enemy_.Status.deaded = 1;
  labels::Label label;
  EXPECT_FALSE(labels::LabelFor(enemy_, label));
}

// The move-code label: distance to the player in metres, altitude in feet and, in air combat,
// the speed in mph from the record's 0.1 mm/s.
TEST_F(Labels, MoveCodeLabelShowsMetresFeetAndMph) {
  TLX_Values.Show_MoveCodes = true;
  Persons2::PlayerGhostAC = &player_;
  player_.World.Y = 304800;
  enemy_.World.X = 150000;  // 1500 m away
  enemy_.World.Y = 304800;  // 10000 ft up
  enemy_.vel_ = 1000000;    // 100 m/s
  enemy_.SetMoveCode(AUTO_COMBAT);
  labels::Label label;
  ASSERT_TRUE(labels::LabelFor(enemy_, label));
  EXPECT_NE(label.text.find(" 1500 10000 223 "), std::string::npos) << label.text;
  enemy_.SetMoveCode(AUTO_FOLLOWWP);
  ASSERT_TRUE(labels::LabelFor(enemy_, label));
  EXPECT_NE(label.text.find(" 10000 0 "), std::string::npos) << label.text;
  Persons2::PlayerGhostAC = nullptr;
}

// An aircraft whose animation head marks it invisible (bit 6) is not drawn, so gets no label.
TEST_F(Labels, InvisibleAircraftGetNone) {
  TLX_Values.Single_Chararacter_Labels = true;
  enemy_.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
  labels::Label label;
  EXPECT_TRUE(labels::LabelFor(enemy_, label));
  aircraft_anim::SetByte(enemy_, aircraft_anim::ANIM_HEAD, 0x40);
  EXPECT_FALSE(labels::LabelFor(enemy_, label));
  enemy_.Anim.Release();
}

// Projects every point to where the test says, with a depth.
class ProjectingLib : public OverlayRecordingLib {
 public:
  ProjectingLib() : OverlayRecordingLib(800, 600) {}
  SLong ProjectPoint(const float*, float* sx, float* sy, float* sz, float* scale) override {
    *sx = x;
    *sy = y;
    *sz = z;
    if (scale != nullptr) *scale = 0.0f;
    return kOk;
  }
  float x = 400.0f, y = 300.0f, z = 100.0f;
};

TEST_F(Labels, QueuedOnlyInFrontAndOnScreenFadingWithDistance) {
  ProjectingLib lib;
  OverLay::SetScreen(&lib, nullptr);
  TLX_Values.Single_Chararacter_Labels = true;
  TLX_Values.FADING_LABELS = true;
  // At LABEL_HALF_ALPHA x 100 from the camera: alpha 128.
  const float half[3] = {static_cast<float>(TLX_Values.LABEL_HALF_ALPHA) * 100.0f, 0.0f, 0.0f};
  OverLay::AircraftLabel(&enemy_, half);
  ASSERT_EQ(overlay_state::S().queueCount, 1);
  EXPECT_EQ(overlay_state::S().queue[0].alpha, 128);
  EXPECT_STREQ(overlay_state::S().queue[0].text, "e");
  // Behind the viewer, or off the screen: not queued.
  lib.z = 0.5f;
  OverLay::AircraftLabel(&enemy_, half);
  lib.z = 100.0f;
  lib.x = 800.0f;
  OverLay::AircraftLabel(&enemy_, half);
  EXPECT_EQ(overlay_state::S().queueCount, 1);
}

}  // namespace
