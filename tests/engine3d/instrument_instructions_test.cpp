// The cockpit's instrument instructions drawn through a recording library, and the hot-spot walk
// over a loaded cockpit shape.

#include "engine3d/instrument_instructions.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine3d/common3d_frame.h"
#include "shape_stream_fixture.h"
#include "world/views_hooks.h"

namespace {

namespace op = shape_code;

// The recording library with the texels of every polygon kept, and a flat projection: a point's
// screen position is its x and y, at depth factor 1.
class TexelLib : public RecordingLib3D {
 public:
  struct Texel {
    SLong u, v;
  };
  std::vector<std::vector<Texel>> texels;

  PolyVertex* BeginPoly(const Material* material, const SLong* count) override {
    open_ = RecordingLib3D::BeginPoly(material, count);
    openCount_ = count != nullptr ? *count : 0;
    return open_;
  }
  SLong EndPoly() override {
    std::vector<Texel> t;
    for (SLong i = 0; open_ != nullptr && i < openCount_; ++i)
      t.push_back({open_[i].u, open_[i].v});
    texels.push_back(t);
    return RecordingLib3D::EndPoly();
  }
  SLong ProjectPoint(const float* p, float* sx, float* sy, float* sz, float* scale) override {
    *sx = p[0];
    *sy = p[1];
    *sz = p[2];
    *scale = 1.0f;
    return 0;
  }

 private:
  PolyVertex* open_ = nullptr;
  SLong openCount_ = 0;
};

class InstrumentTest : public ShapeStreamTest {
 protected:
  void SetUp() override {
    ShapeStreamTest::SetUp();
    r.lib = &tlib;
  }
  // Runs one instruction stream (the ops written by `write`) as shape 1's drawing stream.
  template <typename F>
  void Run(F write) {
    ShapeWriter w;
    StartDrawing(w);
    write(w);
    w.Op(op::doretno);
    RunStream(w);
    ASSERT_FALSE(r.failed);
  }
  const std::vector<float>& Points(size_t call) const { return tlib.calls.at(call).points; }

  TexelLib tlib;
};

// ---- dowindowdialno ----

struct WindowCase {
  UByte axes;
  SLong u, v;  // texel origin expected
};

class WindowDialTest : public InstrumentTest, public ::testing::WithParamInterface<WindowCase> {};

void PrintTo(const WindowCase& c, std::ostream* os) {
  *os << "axes " << int(c.axes);
}

TEST_P(WindowDialTest, MovesOnlyTheEnabledAxes) {
  const WindowCase& c = GetParam();
  anim[10] = 255;  // a byte at offset 10, scaled by /510: half of du and dv
  Run([&](ShapeWriter& w) {
    w.Op(op::dowindowdialno).U8(c.axes).U16(0x8000 | 0x1000 | 10).S16(0);
    w.S16(100).S16(200).S16(40).S16(60).S16(8).S16(6);
  });
  ASSERT_EQ(tlib.texels.size(), 1u);
  const auto& t = tlib.texels[0];
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0].u, c.u);
  EXPECT_EQ(t[0].v, c.v);
  EXPECT_EQ(t[2].u, c.u + 8);
  EXPECT_EQ(t[2].v, c.v + 6);
}

INSTANTIATE_TEST_SUITE_P(Axes, WindowDialTest,
                         ::testing::Values(WindowCase{0x01, 120, 200}, WindowCase{0x10, 100, 230},
                                           WindowCase{0x11, 120, 230}, WindowCase{0x00, 100, 200}));

TEST_F(InstrumentTest, WindowDialScalesByTheValueWidthWithoutBit15) {
  // A 16-bit value of 0x8000 is half of the scale; the window is centred on it.
  anim[20] = 0x00;
  anim[21] = 0x80;
  Run([&](ShapeWriter& w) {
    w.Op(op::dowindowdialno).U8(0x11).U16(0x2000 | 20).S16(0);
    w.S16(100).S16(200).S16(40).S16(60).S16(8).S16(6);
  });
  ASSERT_EQ(tlib.texels.size(), 1u);
  EXPECT_EQ(tlib.texels[0][0].u, 100 + 20 - 4);
  EXPECT_EQ(tlib.texels[0][0].v, 200 + 30 - 3);
}

// ---- doattitudeno ----

TEST_F(InstrumentTest, AttitudeBandFollowsThePitch) {
  auto band = [&](SWord pitch) {
    tlib.texels.clear();
    drawable.pitch = static_cast<UWord>(pitch);
    Run([&](ShapeWriter& w) {
      w.Op(op::doattitudeno).U8(10).S16(0).S16(0).S16(0).S16(0).S16(0);
      w.S16(0).S16(40).S16(64).S16(200);  // u0, v0, du, dv
    });
    return std::pair<SLong, SLong>{tlib.texels.at(0).at(0).v, tlib.texels.at(0).at(2).v};
  };
  EXPECT_EQ(band(3641), (std::pair<SLong, SLong>{40, 140}));
  EXPECT_EQ(band(-3641), (std::pair<SLong, SLong>{140, 240}));
  EXPECT_EQ(band(0), (std::pair<SLong, SLong>{90, 190}));
  // Past 20 degrees the band stays at its end.
  EXPECT_EQ(band(8000), (std::pair<SLong, SLong>{40, 140}));
}

TEST_F(InstrumentTest, AttitudeCornersTurnWithTheRoll) {
  drawable.roll = 16384;  // a quarter turn
  Run([&](ShapeWriter& w) {
    w.Op(op::doattitudeno).U8(10).S16(50).S16(20).S16(7).S16(0).S16(0);
    w.S16(0).S16(0).S16(64).S16(200);
  });
  const auto& p = Points(0);
  ASSERT_EQ(p.size(), 12u);
  // Corner (-10, 10) turned by minus a quarter turn lies at (10, 10) from (50, -20).
  EXPECT_NEAR(p[0], 50 + 10, 1.0f);
  EXPECT_NEAR(p[1], -20 + 10, 1.0f);
  EXPECT_EQ(p[2], 7.0f);
}

// ---- dodigitdialno ----

TEST_F(InstrumentTest, DigitCounterDrawsEveryDigitWithLeadingZeros) {
  // The image is the 2 x 2 stand-in: cells 1 texel wide give two columns, so digit g sits at
  // column g % 2, row g / 2.
  anim[30] = 42;
  vertices[4] = ShapeVertex{};
  vertices[5] = ShapeVertex{};
  vertices[5].x = 40;
  vertices[6] = vertices[5];
  vertices[6].y = -10;
  vertices[7] = ShapeVertex{};
  vertices[7].y = -10;
  Run([&](ShapeWriter& w) {
    w.Op(op::dodigitdialno).U8(4).U16(30).S16(0x7FFF).U8(1).U8(1);
    w.S16(4).S16(5).S16(6).S16(7);
  });
  ASSERT_EQ(tlib.texels.size(), 4u);
  const SLong digits[4] = {0, 0, 4, 2};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(tlib.texels[k][0].u, digits[k] % 2);
    EXPECT_EQ(tlib.texels[k][0].v, digits[k] / 2 + 32);
    // Cell k of four along a-b.
    EXPECT_FLOAT_EQ(Points(k)[0], 10.0f * k);
    EXPECT_FLOAT_EQ(Points(k)[3], 10.0f * (k + 1));
  }
}

TEST_F(InstrumentTest, DigitCounterWithoutAGridDrawsNothing) {
  for (int cell : {0, 3}) {
    SCOPED_TRACE(cell);
    tlib.calls.clear();
    Run([&](ShapeWriter& w) {
      w.Op(op::dodigitdialno).U8(4).U16(30).S16(0x7FFF).U8(cell).U8(1);
      w.S16(4).S16(5).S16(6).S16(7);
    });
    EXPECT_TRUE(tlib.calls.empty());
  }
}

// ---- dodialno ----

TEST_F(InstrumentTest, DialNeedleTurnsByTheScaledValue) {
  // A signed word of 0x4000 times 0x8000 >> 15: a quarter turn from a base of 0.
  anim[40] = 0x00;
  anim[41] = 0x40;
  Run([&](ShapeWriter& w) {
    w.Op(op::dodialno).U8(100).U16(40).S16(10).S16(20).S16(5).U16(0).U16(0);
    w.U16(16 << 10).S32(0x8000).U16(0);
  });
  ASSERT_EQ(tlib.calls.size(), 1u);
  EXPECT_EQ(tlib.calls[0].kind, RecordingLib3D::Kind::kLine);
  const auto& p = Points(0);
  EXPECT_EQ(p, (std::vector<float>{10, -20, 5, 10 + 99, -20, 5}));
}

TEST_F(InstrumentTest, WideDialNeedleIsAQuadAndLongShiftsStayDefined) {
  // The 32-bit value with a shift of 62: the product is formed in 64 bits.
  for (int i = 0; i < 4; ++i) anim[50 + i] = 0xFF;
  anim[53] = 0x7F;
  Run([&](ShapeWriter& w) {
    w.Op(op::dodialno).U8(100).U16(50).S16(0).S16(0).S16(0).U16(0).U16(0);
    w.U16(63 << 10).S32(static_cast<SLong>(0xBFFFFFFFu)).U16(0);
  });
  ASSERT_EQ(tlib.calls.size(), 1u);
  EXPECT_EQ(tlib.calls[0].kind, RecordingLib3D::Kind::kPoly);
  // (2^31 - 1) x (2^30 - 1) >> 62 is 0: the needle points along the base angle (y).
  const auto& p = Points(0);
  ASSERT_EQ(p.size(), 12u);
  EXPECT_NEAR(p[7], 99.0f, 0.5f);  // the tip
}

// ---- doinclnno ----

TEST_F(InstrumentTest, HorizonBarThroughTheCentreAtLevelFlight) {
  Run([&](ShapeWriter& w) {
    w.Op(op::doinclnno).U8(100).U16(0).S16(10).S16(20).S16(5).S16(0).S32(0);
  });
  ASSERT_EQ(tlib.calls.size(), 2u);
  const auto& bar = Points(0);
  // Half length (32767 x R) >> 15 = R - 1, through O = (10, -20).
  EXPECT_FLOAT_EQ(bar[0], 10 - 99);
  EXPECT_FLOAT_EQ(bar[1], -20);
  EXPECT_FLOAT_EQ(bar[3], 10 + 99);
  const auto& line = Points(1);
  EXPECT_EQ(line, (std::vector<float>{10 - 100, -20, 5, 10 + 100, -20, 5}));
}

TEST_F(InstrumentTest, HorizonBarOnTheRimPastTwentyDegrees) {
  for (SWord pitch : {SWord{3641}, SWord{9000}}) {
    SCOPED_TRACE(pitch);
    tlib.calls.clear();
    drawable.pitch = static_cast<UWord>(pitch);
    Run([&](ShapeWriter& w) {
      w.Op(op::doinclnno).U8(100).U16(0).S16(10).S16(20).S16(5).S16(0).S32(0);
    });
    ASSERT_EQ(tlib.calls.size(), 2u);
    const auto& bar = Points(0);
    EXPECT_FLOAT_EQ(bar[0], bar[3]);  // length 0
    EXPECT_FLOAT_EQ(bar[1], -20 - 100);
    const auto& line = Points(1);
    EXPECT_FLOAT_EQ(line[3] - line[0], 200.0f);  // the reference line spans 2R
  }
}

TEST_F(InstrumentTest, HorizonBarThroughTheInstrumentMatrix) {
  const double twice[9] = {2, 0, 0, 0, 2, 0, 0, 0, 2};
  r.instrumentMatrix = twice;
  Run([&](ShapeWriter& w) {
    w.Op(op::doinclnno).U8(100).U16(0).S16(10).S16(20).S16(5).S16(0).S32(0);
  });
  const auto& line = Points(1);
  EXPECT_EQ(line, (std::vector<float>{-180, -40, 10, 220, -40, 10}));
}

// ---- dobarno ----

struct BarCase {
  UByte flags;
  UByte value;
  float y;  // of the horizontal line
};

class BarTest : public InstrumentTest, public ::testing::WithParamInterface<BarCase> {};

void PrintTo(const BarCase& c, std::ostream* os) {
  *os << "flags " << int(c.flags) << " value " << int(c.value);
}

TEST_P(BarTest, LinePlacedByTheValue) {
  const BarCase& c = GetParam();
  anim[60] = c.value;
  vertices[0] = ShapeVertex{};
  vertices[1] = ShapeVertex{};
  vertices[2] = ShapeVertex{};
  vertices[1].x = 50;
  vertices[1].y = 100;  // y1
  vertices[2].y = 0;    // y2
  Run([&](ShapeWriter& w) { w.Op(op::dobarno).U8(c.flags).U16(60); });
  ASSERT_EQ(tlib.calls.size(), 1u);
  const auto& p = Points(0);
  EXPECT_NEAR(p[1], c.y, 0.01f);
  EXPECT_NEAR(p[4], c.y, 0.01f);
  EXPECT_EQ(r.colour, 31);
}

INSTANTIATE_TEST_SUITE_P(Flags, BarTest,
                         ::testing::Values(BarCase{0, 255, 100}, BarCase{0, 0, 0},
                                           BarCase{1, 0, 50}, BarCase{2, 0, 100},
                                           BarCase{2, 255, 0}, BarCase{3, 77, 100}));

TEST_F(InstrumentTest, BarWithBit3DrawsNothing) {
  Run([&](ShapeWriter& w) { w.Op(op::dobarno).U8(8).U16(60); });
  EXPECT_TRUE(tlib.calls.empty());
}

// ---- dohotspotno and the walk ----

class HotSpotTest : public InstrumentTest {
 protected:
  void SetUp() override {
    InstrumentTest::SetUp();
    hits_ = &hits;
    ViewsHooks hooks;
    hooks.cockpitHoverOrClick = [](SLong control, bool down) { hits_->push_back({control, down}); };
    hooks.cockpitMouseButton = [](bool) { ++mouseButtons_; };
    SetViewsHooks(hooks);
    mouseButtons_ = 0;
  }
  void TearDown() override {
    SetViewsHooks(ViewsHooks{});
    hits_ = nullptr;
    InstrumentTest::TearDown();
  }

  // A cockpit shape whose hot-spot stream holds the spots written by `spots`.
  template <typename F>
  void InstallCockpit(F spots) {
    ShapeWriter w;
    StartDrawing(w);
    w.Op(op::doretno);
    const ShapeWriter::Label stream = w.NewLabel();
    w.HeaderOffset(shape_header::kHotSpotStream, stream);
    w.Bind(stream);
    spots(w);
    w.Op(op::doretno);
    const std::vector<UByte> file = w.Finish();
    ASSERT_FALSE(file.empty()) << w.Error();
    Install({{1, file}});
    cockpit = Shape_Table.Get(1);
    ASSERT_TRUE(cockpit.Valid());
  }
  static void Spot(ShapeWriter& w, int control, int x, int y, int half, int position = 0) {
    w.Op(op::dohotspotno).U8(control).S16(x).S16(y).S16(0).S16(half).S16(half).S16(0);
    w.U16(position);
  }
  instrument_instructions::HotSpotWalkResult Walk(SLong x, SLong y) {
    common3d_frame::SetCockpitMouse(x, y, 640, 480);
    instrument_instructions::HotSpotWalk walk;
    walk.lib = &tlib;
    walk.shape = cockpit;
    walk.animData = anim.data();
    walk.animSize = static_cast<SLong>(anim.size());
    walk.interactive = true;
    walk.pilotCheck = true;
    walk.mouseX = x;
    walk.mouseY = y;
    walk.width = 640;
    walk.height = 480;
    walk.frameMilliseconds = 32;
    walk.cameraHeading = &heading;
    walk.cameraPitch = &pitch;
    return instrument_instructions::RunHotSpotWalk(walk);
  }

  struct Hit {
    SLong control;
    bool down;
    bool operator==(const Hit&) const = default;
  };
  std::vector<Hit> hits;
  ShapeData cockpit;
  SLong heading = 0, pitch = 0;
  static inline std::vector<Hit>* hits_ = nullptr;
  static inline int mouseButtons_ = 0;
};

TEST_F(HotSpotTest, FirstOfTwoOverlappingSpotsWins) {
  InstallCockpit([](ShapeWriter& w) {
    Spot(w, 3, 300, 200, 10);
    Spot(w, 13, 304, 204, 10);
    Spot(w, 24, 400, 200, 10);
  });
  const auto result = Walk(305, 205);
  EXPECT_TRUE(result.hit);
  EXPECT_TRUE(result.handled);
  EXPECT_EQ(hits, (std::vector<Hit>{{3, false}}));
  EXPECT_EQ(mouseButtons_, 0);

  hits.clear();
  EXPECT_TRUE(Walk(400, 200).hit);
  EXPECT_EQ(hits, (std::vector<Hit>{{24, false}}));

  // Over none of them: the button state goes to the controls' mouse button.
  hits.clear();
  EXPECT_FALSE(Walk(350, 300).hit);
  EXPECT_TRUE(hits.empty());
  EXPECT_EQ(mouseButtons_, 1);
}

TEST_F(HotSpotTest, PositionOffsetZeroUsesTheLiteralCentre) {
  // Words at 100: (320, 250, 0), a moving position.
  anim[100] = 320 & 0xFF;
  anim[101] = 320 >> 8;
  anim[102] = 250;
  anim[103] = 0;
  InstallCockpit([](ShapeWriter& w) {
    Spot(w, 5, 200, 200, 10, 100);
    Spot(w, 6, 200, 200, 10, 0);
  });
  EXPECT_TRUE(Walk(320, 250).hit);
  EXPECT_EQ(hits, (std::vector<Hit>{{5, false}}));
  hits.clear();
  EXPECT_TRUE(Walk(200, 200).hit);
  EXPECT_EQ(hits, (std::vector<Hit>{{6, false}}));
}

TEST_F(HotSpotTest, WideSpotsAreTestedByTheirOutline) {
  // 60 pixels wide on the screen: the corners, not the square, decide. The square of radius
  // 1.25 x |(30, 30, 0)| reaches past the outline's corner region.
  InstallCockpit([](ShapeWriter& w) { Spot(w, 7, 300, 200, 30); });
  EXPECT_TRUE(Walk(320, 220).hit);
  hits.clear();
  EXPECT_FALSE(Walk(340, 240).hit);  // inside the square, outside the outline
}

TEST_F(HotSpotTest, ControlsOutsideTheTableAreNotReported) {
  InstallCockpit([](ShapeWriter& w) { Spot(w, 64, 300, 200, 10); });
  EXPECT_TRUE(Walk(300, 200).hit);
  EXPECT_TRUE(hits.empty());
}

TEST_F(HotSpotTest, EdgePanningTurnsTheCameraInsteadOfTesting) {
  InstallCockpit([](ShapeWriter& w) { Spot(w, 3, 630, 240, 30); });
  const auto result = Walk(630, 240);
  EXPECT_TRUE(result.panned);
  EXPECT_TRUE(result.handled);
  EXPECT_TRUE(hits.empty());
  // dx 310, limit round(640 x 3/7) = 274: (310 - 274) x 32 / 32.
  EXPECT_EQ(heading, 36);
  EXPECT_EQ(pitch, 0);
}

TEST_F(HotSpotTest, NothingWithoutTheInteractiveCockpit) {
  InstallCockpit([](ShapeWriter& w) { Spot(w, 3, 300, 200, 10); });
  instrument_instructions::HotSpotWalk walk;
  walk.shape = cockpit;
  walk.lib = &tlib;
  walk.pilotCheck = true;
  EXPECT_FALSE(instrument_instructions::RunHotSpotWalk(walk).handled);
  walk.interactive = true;
  walk.suspended = true;
  const auto suspended = instrument_instructions::RunHotSpotWalk(walk);
  EXPECT_TRUE(suspended.handled);
  EXPECT_FALSE(suspended.hit);
  EXPECT_TRUE(hits.empty());
}

}  // namespace
