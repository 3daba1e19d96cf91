// The pilot aids that read the world: the gunnery lead point, the target's damage diagram, the
// formation diagram and the enemy position indicator, as geometry and as the lines the overlay
// draws on a recording library.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>
#include <cmath>

#include "core/tlx_values.h"
#include "engine3d/view_point.h"
#include "overlay_recording_lib.h"
#include "sim/movement/movecode.h"
#include "views/overlay.h"
#include "views/overlay_aids.h"
#include "views/overlay_state.h"
#include "world/aircraft_anim.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/vehicle_types.h"

namespace {

using overlay_aids::PaletteSegment;
using overlay_aids::Segment;

bool Same(const Segment& a, const Segment& b) {
  return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

// The colour of the first segment drawn exactly so; -1 when none is.
int ColourOf(const std::vector<PaletteSegment>& segs, const Segment& s) {
  for (const PaletteSegment& p : segs) {
    if (Same(p.seg, s)) return p.colour;
  }
  return -1;
}

bool Drew(const OverlayRecordingLib& lib, float x0, float y0, float x1, float y1) {
  return std::any_of(lib.lines.begin(), lib.lines.end(), [&](const OverlayRecordingLib::Line& l) {
    return l.x0 == x0 && l.y0 == y0 && l.x1 == x1 && l.y1 == y1;
  });
}

TEST(LeadPoint, TargetMovesForTheRoundsFlightTime) {
  const float position[3] = {1000.0f, 2000.0f, 50000.0f};
  // 100 m/s across at 811 m/s over 500 m: 0.6165 s, in whole milliseconds 0.616 s: 61.6 m.
  const SLong velocity[3] = {1000000, 0, -500000};
  float out[3] = {};
  overlay_aids::LeadPoint(position, velocity, 50000.0, 8110000, out);
  EXPECT_FLOAT_EQ(out[0], 1000.0f + 6160.0f);
  EXPECT_FLOAT_EQ(out[1], 2000.0f);
  EXPECT_FLOAT_EQ(out[2], 50000.0f - 3080.0f);
  // A type without a muzzle speed leads nothing.
  overlay_aids::LeadPoint(position, velocity, 50000.0, 0, out);
  EXPECT_FLOAT_EQ(out[0], 1000.0f);
}

// Damage bytes 144-158 all intact.
struct DamageBytes {
  UByte b[overlay_aids::kDamageBytes] = {};
  UByte& operator[](int byte) { return b[byte - overlay_aids::kFirstDamageByte]; }
};

TEST(DamageDiagram, WingsAndTailOnEveryTypeTwoPixelsWide) {
  DamageBytes d;
  const auto segs = overlay_aids::DamageDiagram(1000, 1000, -1, d.b, 0);
  // Four wing parts and the tailplane, two rows each, and the rounds bar.
  ASSERT_EQ(segs.size(), 11u);
  EXPECT_EQ(ColourOf(segs, {750, 50, 775, 50}), 192);
  EXPECT_EQ(ColourOf(segs, {750, 51, 775, 51}), 192);
  EXPECT_EQ(ColourOf(segs, {825, 50, 850, 50}), 192);
  EXPECT_EQ(ColourOf(segs, {785, 110, 815, 110}), 192);
  // No rounds: the bar is a point at 0.12 H.
  EXPECT_TRUE(Same(segs.back().seg, {860, 120, 860, 120}));
}

TEST(DamageDiagram, PartsTurnAtTheirThresholds) {
  const struct {
    int byte;
    UByte value;
    Segment seg;
    int colour;
  } cases[] = {
      {aircraft_anim::LEFTWINGOUT, 62, {750, 50, 775, 50}, 192},
      {aircraft_anim::LEFTWINGOUT, 63, {750, 50, 775, 50}, 120},
      {aircraft_anim::LEFTWINGIN, 63, {775, 50, 800, 50}, 120},
      {aircraft_anim::RIGHTWINGIN, 63, {800, 50, 825, 50}, 120},
      {aircraft_anim::RIGHTWINGOUT, 63, {825, 50, 850, 50}, 120},
      {aircraft_anim::TAIL, 126, {785, 110, 815, 110}, 192},
      {aircraft_anim::TAIL, 127, {785, 110, 815, 110}, 120},
      // The single-engine fuselage: engine, canopy, body, fin.
      {aircraft_anim::ENGINELEFT, 63, {800, 20, 800, 40}, 120},
      {aircraft_anim::CANOPY, 126, {800, 40, 800, 60}, 192},
      {aircraft_anim::CANOPY, 127, {801, 40, 801, 60}, 120},
      {aircraft_anim::Other, 127, {800, 60, 800, 100}, 120},
      {aircraft_anim::FINLEFT, 127, {800, 100, 800, 120}, 120},
  };
  for (const auto& c : cases) {
    DamageBytes d;
    d[c.byte] = c.value;
    const auto segs = overlay_aids::DamageDiagram(1000, 1000, 23, d.b, 0);
    EXPECT_EQ(ColourOf(segs, c.seg), c.colour) << "byte " << c.byte << " = " << int(c.value);
  }
}

TEST(DamageDiagram, TwinEnginesAndFinsForTwinTypes) {
  DamageBytes d;
  d[aircraft_anim::ENGINERIGHT] = 200;
  d[aircraft_anim::FINRIGHT] = 200;
  const auto twin = overlay_aids::DamageDiagram(1000, 1000, 20, d.b, 0);
  EXPECT_EQ(ColourOf(twin, {775, 35, 775, 55}), 192);
  EXPECT_EQ(ColourOf(twin, {826, 35, 826, 55}), 120);
  EXPECT_EQ(ColourOf(twin, {800, 20, 800, 35}), 192);
  EXPECT_EQ(ColourOf(twin, {800, 35, 800, 110}), 192);
  EXPECT_EQ(ColourOf(twin, {785, 105, 785, 120}), 192);
  EXPECT_EQ(ColourOf(twin, {815, 105, 815, 120}), 120);
  // Single-engine types draw no engines out on the wings; twins no single fuselage.
  const auto single = overlay_aids::DamageDiagram(1000, 1000, 17, d.b, 0);
  EXPECT_EQ(ColourOf(single, {825, 35, 825, 55}), -1);
  EXPECT_EQ(ColourOf(twin, {800, 60, 800, 100}), -1);
  EXPECT_EQ(twin.size(), 11u + 12u);
  EXPECT_EQ(single.size(), 11u + 8u);
}

TEST(DamageDiagram, RoundsBarGrowsUpwards) {
  DamageBytes d;
  // 1000 rounds: 0.036 H above the base.
  const auto segs = overlay_aids::DamageDiagram(1000, 1000, -1, d.b, 1000);
  EXPECT_TRUE(Same(segs.back().seg, {860, 84, 860, 120}));
  EXPECT_EQ(segs.back().colour, 120);
}

TEST(FormationDiagram, MarkIsStrokeStalkAndFoot) {
  const auto m = overlay_aids::FormationMark(1000, 1000, 1, 2);
  // Row 1: y 0.04 H; place 2: x 0.69 W.
  EXPECT_TRUE(Same(m[0], {684, 40, 696, 40}));
  EXPECT_TRUE(Same(m[1], {690, 36, 690, 48}));
  EXPECT_TRUE(Same(m[2], {687, 48, 693, 48}));
}

TEST(EnemyPositionIndicator, RadiiFromTheSettingsOrBreathing) {
  const auto set = overlay_aids::EpiLayout(1280, 960, 50.0f, 10.0f, 0.0f);
  EXPECT_FLOAT_EQ(set.rx, 100.0f);
  EXPECT_FLOAT_EQ(set.ry, 15.0f);
  EXPECT_EQ(set.left, 20);
  EXPECT_EQ(set.top, 15);
  EXPECT_EQ(set.side, 200);
  EXPECT_FLOAT_EQ(set.cx, 120.0f);
  EXPECT_FLOAT_EQ(set.cy, 115.0f);
  // Either setting at 0 or below: 18 sin(phase) + 26 and (28 - 18 sin(phase)) / 5.
  const auto rest = overlay_aids::EpiLayout(640, 480, 0.0f, 10.0f, 0.0f);
  EXPECT_FLOAT_EQ(rest.rx, 26.0f);
  EXPECT_FLOAT_EQ(rest.ry, 5.6f);
  const auto peak = overlay_aids::EpiLayout(640, 480, 50.0f, -1.0f, 3.14159265f / 2.0f);
  EXPECT_NEAR(peak.rx, 44.0f, 1e-4f);
  EXPECT_NEAR(peak.ry, 2.0f, 1e-4f);
}

TEST(EnemyPositionIndicator, PlotStalkTickAndLineToTheCentre) {
  const auto f = overlay_aids::EpiLayout(640, 640, 50.0f, 20.0f, 0.0f);
  // Centre (60, 60), Rx 50, Ry 20. An aircraft at full range right, half ahead, a quarter up.
  const auto p = overlay_aids::EpiPlot(f, 800000, 200000, 400000);
  EXPECT_TRUE(Same(p[0], {110, 50, 110, 37}));
  EXPECT_TRUE(Same(p[1], {109, 37, 112, 37}));
  EXPECT_TRUE(Same(p[2], {110, 50, 60, 60}));
}

// The aids of a frame with a player's group, a target and its opponent.
class DrawnAids : public ::testing::Test {
 protected:
  void SetUp() override {
    lib_ = std::make_unique<OverlayRecordingLib>(1000, 1000);
    view_ = std::make_unique<ViewPoint>(nullptr, nullptr);
    OverLay::SetScreen(lib_.get(), view_.get());
    player_.SetNationality(1);
    wingman_.SetNationality(1);
    second_.SetNationality(1);
    enemy_.SetNationality(2);
    player_.follower = &wingman_;
    player_.fly.nextflight = &second_;
    wingman_.SetMoveCode(AUTO_COMBAT);
    wingman_.ai.unfriendly = &enemy_;
    enemy_.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
    Persons2::PlayerSeenAC = &player_;
    view_->target = &enemy_;
    auto& s = overlay_state::S();
    s.target = overlay_state::TargetPoint{true, 500.0f, 400.0f, 50.0f, 0.01f};
    s.lead = overlay_state::TargetPoint{true, 560.0f, 400.0f, 50.0f, 0.01f};
  }
  void TearDown() override {
    Persons2::PlayerSeenAC = nullptr;
    OverLay::SetScreen(nullptr, nullptr);
    TLX_Values.Novice_Gunnery_Predictor = false;
    enemy_.Anim.Release();
  }
  std::unique_ptr<OverlayRecordingLib> lib_;
  std::unique_ptr<ViewPoint> view_;
  AirStruc player_, wingman_, second_, enemy_;
};

TEST_F(DrawnAids, WithoutThePredictorOnlyTheDiamond) {
  OverLay::DrawTargetAids();
  EXPECT_EQ(lib_->lines.size(), 4u);
}

TEST_F(DrawnAids, PredictorLineCrossAndDiagrams) {
  TLX_Values.Novice_Gunnery_Predictor = true;
  aircraft_anim::SetByte(enemy_, aircraft_anim::TAIL, 255);
  OverLay::DrawTargetAids();
  // r = 30: the line to the lead point and an X of half size 7.
  EXPECT_TRUE(Drew(*lib_, 500, 400, 560, 400));
  EXPECT_TRUE(Drew(*lib_, 553, 393, 567, 407));
  EXPECT_TRUE(Drew(*lib_, 553, 407, 567, 393));
  // The damage diagram: a broken tail in 120, sound wings in 192.
  const auto colourAt = [&](float x0, float y0, float x1, float y1) {
    for (const auto& l : lib_->lines) {
      if (l.x0 == x0 && l.y0 == y0 && l.x1 == x1 && l.y1 == y1) return static_cast<int>(l.colour);
    }
    return -1;
  };
  EXPECT_EQ(colourAt(785, 110, 815, 110), 120);
  EXPECT_EQ(colourAt(750, 50, 775, 50), 192);
  // Formation rows: the player's flight (player, wingman), the second flight, a blank row, then
  // the wingman's opponent, crossed as the frame's target.
  EXPECT_TRUE(Drew(*lib_, 644, 20, 656, 20));
  EXPECT_TRUE(Drew(*lib_, 664, 20, 676, 20));
  EXPECT_TRUE(Drew(*lib_, 644, 40, 656, 40));
  EXPECT_FALSE(Drew(*lib_, 644, 60, 656, 60));
  EXPECT_TRUE(Drew(*lib_, 644, 80, 656, 80));
  EXPECT_TRUE(Drew(*lib_, 640, 70, 660, 90));
  EXPECT_EQ(colourAt(644, 20, 656, 20), 0);
}

TEST_F(DrawnAids, NoDiagramsForADeadTarget) {
  TLX_Values.Novice_Gunnery_Predictor = true;
  enemy_.Status.deaded = 1;
  OverLay::DrawTargetAids();
  // The diamond, the lead line and its X only.
  EXPECT_EQ(lib_->lines.size(), 7u);
}

TEST_F(DrawnAids, EnemyPositionIndicatorNeedsTheSettingAndTheHudFlag) {
  enemy_.World = player_.World;
  enemy_.World.X += 400000;
  MobileItem::ACList = &enemy_;
  enemy_.nextmobile = nullptr;
  TLX_Values.ENEMY_POSITION_INDICATOR = true;
  TLX_Values.EPI_RADIUS = 64.0f;
  TLX_Values.EPI_Y_RADIUS = 64.0f;
  overlay_aids::DrawEnemyPositionIndicator();
  EXPECT_TRUE(lib_->lines.empty());
  CampaignHooks hooks = GetCampaignHooks();
  hooks.optionBit = [](int bit) { return bit == 20; };
  SetCampaignHooks(hooks);
  overlay_aids::DrawEnemyPositionIndicator();
  MobileItem::ACList = nullptr;
  TLX_Values.ENEMY_POSITION_INDICATOR = false;
  // The image over the square from (15, 15), side 200; the enemy red, half range to the right.
  ASSERT_EQ(lib_->TexturedQuads().size(), 1u);
  EXPECT_NEAR(lib_->TexturedQuads()[0].x0, 15.0f, 0.01f);
  EXPECT_NEAR(lib_->TexturedQuads()[0].x1, 215.0f, 0.01f);
  ASSERT_EQ(lib_->lines.size(), 3u);
  EXPECT_TRUE(Drew(*lib_, 165, 115, 115, 115));
  EXPECT_EQ(lib_->lines[0].colour & 0xFFFFFF, 0xFF0000u);
}

// A library that projects a point to (x, z) on the screen at depth z, and records the points.
class AimProjectingLib : public OverlayRecordingLib {
 public:
  AimProjectingLib() : OverlayRecordingLib(1000, 1000) {}
  SLong ProjectPoint(const float* p, float* sx, float* sy, float* sz, float* scale) override {
    projected.push_back({p[0], p[1], p[2]});
    *sx = p[0];
    *sy = p[1];
    *sz = p[2];
    *scale = 0.01f;
    return kOk;
  }
  std::vector<std::array<float, 3>> projected;
};

class TargetingStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view_ = std::make_unique<ViewPoint>(nullptr, nullptr);
    OverLay::SetScreen(&lib_, view_.get());
    CampaignHooks hooks = GetCampaignHooks();
    hooks.gameSettings = [] {
      GameSettingsWords w;
      w.detail = 1 << 10;
      return w;
    };
    SetCampaignHooks(hooks);
    view_->state.mode = 0;
    view_->target = &target_;
    target_.World = Coords3D{300, 200, 40000};
    target_.vel_x = 1000000;
    TLX_Values.Novice_Gunnery_Predictor = true;
  }
  void TearDown() override {
    TLX_Values.Novice_Gunnery_Predictor = false;
    OverLay::SetScreen(nullptr, nullptr);
  }
  AimProjectingLib lib_;
  std::unique_ptr<ViewPoint> view_;
  AirStruc target_;
};

TEST_F(TargetingStepTest, LeadPointOnlyForANearAircraftTarget) {
  // No player's aircraft: no muzzle speed, the lead point on the target.
  OverLay::TargetingStep();
  const auto& s = overlay_state::S();
  ASSERT_TRUE(s.target.valid);
  EXPECT_FLOAT_EQ(s.target.x, 300.0f);
  ASSERT_TRUE(s.lead.valid);
  EXPECT_FLOAT_EQ(s.lead.x, 300.0f);
  // Beyond 100000 units: no lead point.
  target_.World.Z = 100000;
  OverLay::TargetingStep();
  EXPECT_TRUE(s.target.valid);
  EXPECT_FALSE(s.lead.valid);
  // Without the predictor: none either.
  target_.World.Z = 40000;
  TLX_Values.Novice_Gunnery_Predictor = false;
  OverLay::TargetingStep();
  EXPECT_FALSE(s.lead.valid);
  // A view mode without the target point clears both.
  TLX_Values.Novice_Gunnery_Predictor = true;
  view_->state.mode = 3;
  OverLay::TargetingStep();
  EXPECT_FALSE(s.target.valid);
  EXPECT_FALSE(s.lead.valid);
}

TEST_F(TargetingStepTest, LeadPointAheadOfTheTargetByTheShootersMuzzleSpeed) {
  ComplexPlaneInit type{0};
  type.SetDefaults();
  type.PFields().MuzzleVelocity = 8110000;
  AirStruc shooter;
  shooter.classtype = &type;
  Persons2::PlayerSeenAC = &shooter;
  OverLay::TargetingStep();
  Persons2::PlayerSeenAC = nullptr;
  // 400 m at 811 m/s: 0.493 s at 100 m/s across, 49.3 m.
  const auto& s = overlay_state::S();
  ASSERT_TRUE(s.lead.valid);
  EXPECT_FLOAT_EQ(s.lead.x, 300.0f + 4930.0f);
  EXPECT_FLOAT_EQ(s.lead.y, 200.0f);
  EXPECT_FLOAT_EQ(s.lead.depth, 40000.0f);
  ASSERT_EQ(lib_.projected.size(), 2u);
}

}  // namespace
