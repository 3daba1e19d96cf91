// The trail painter: the age fade and frame, the cells of a frame, far segments as lines, the
// styles that paint nothing, narrow segments, and the trail instruction drawing a trail object.

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <vector>

#include "engine3d/draw3d.h"
#include "engine3d/smoke_trails.h"
#include "engine3d/trail_painter.h"
#include "shape_stream_fixture.h"
#include "support/fake_clock.h"

namespace {

namespace st = smoke_trails;
namespace tp = trail_painter;

// A library that answers the painter's projection plainly (view space = the points moved 1000
// ahead, extents the width across x) and records alphas, sprites and quads.
class PainterLib : public RecordingLib3D {
 public:
  struct Sprite {
    float at[3];
    float size;
    SLong u0, v0, u1, v1;
  };
  std::vector<SLong> alphas;
  std::vector<Sprite> sprites;
  int quads = 0;

  SLong SetGlobalValue(SLong id, SLong value) override {
    if (id == 0) alphas.push_back(value);
    return 0;
  }
  SLong ScreenDirection(const float*, const float* second, const float* length, float* dx,
                        float* dy, float* viewPoint) override {
    *dx = *length;
    *dy = 0.0f;
    viewPoint[0] = second[0];
    viewPoint[1] = second[1];
    viewPoint[2] = second[2] + 1000.0f;
    return 0;
  }
  SLong DrawSprite2D(const Material*, const ShapeVertex* centre, const float* halfSize, SLong,
                     SLong u0, SLong v0, SLong u1, SLong v1) override {
    sprites.push_back({{centre->x, centre->y, centre->z}, *halfSize, u0, v0, u1, v1});
    return 0;
  }
  SLong DrawQuad(const Material*, const ShapeVertex*, const ShapeVertex*, const float*,
                 const float*, const float*, const float*, SLong, SLong, SLong, SLong) override {
    ++quads;
    return 0;
  }
};

testsupport::FakeClock* tpClock = nullptr;
SLong TpNow() {
  return static_cast<SLong>(tpClock->NowUs() / 10000);
}

// The 27 operand bytes of dosmktrailno.
struct TpOps {
  UByte b[tp::OPERAND_BYTES] = {};
  TpOps& Main(SWord image, UByte cw, UByte ch) {
    b[1] = static_cast<UByte>(image);
    b[2] = static_cast<UByte>(image >> 8);
    b[3] = cw;
    b[4] = ch;
    return *this;
  }
  TpOps& Far(SLong distance, UWord colour) {
    for (int i = 0; i < 4; ++i) b[5 + i] = static_cast<UByte>(distance >> (8 * i));
    b[9] = static_cast<UByte>(colour);
    b[10] = static_cast<UByte>(colour >> 8);
    return *this;
  }
  TpOps& Style(UByte style, UByte density) {
    b[11] = style;
    b[12] = density;
    return *this;
  }
  TpOps& Frames(UByte perImage, UByte count, UWord period) {
    b[19] = perImage;
    b[22] = count;
    b[23] = static_cast<UByte>(period);
    b[24] = static_cast<UByte>(period >> 8);
    return *this;
  }
};

SLong TpWidth256(SLong) {
  return 256;
}

class TrailPainter : public ShapeStreamTest {
 protected:
  void SetUp() override {
    ShapeStreamTest::SetUp();
    tpClock = &clock;
    st::SetTrailClock({&TpNow, nullptr});
    st::SetTrailsView(true);
    st::SetTrailObjectsEnabled(false);
    r.lib = &plib;
  }
  void TearDown() override {
    tpClock = nullptr;
    ShapeStreamTest::TearDown();
  }

  // A point of the table with its initial life and extra value, aged by `age` centiseconds.
  st::TrailPoint Aged(SLong life, SLong extra, SLong age, SLong x = 0) {
    const SLong slot = st::AllocTrail(nullptr);
    EXPECT_GT(slot, 0);
    st::AddTrailPoint(slot, x, 0, 0, life, extra);
    clock.AdvanceMs(age * 10);
    st::UpdateTrail(slot, 0, true, false);
    return st::Points(slot)[0];
  }

  // Paints one segment from (0, 0, 0) to (len, 0, 0) with the newer width w0.
  void Paint(const TpOps& ops, const st::TrailPoint& newer, const st::TrailPoint& older,
             UByte alpha, SLong d0, SLong d1, SLong w0, tp::PainterRun& run, float len = 4000) {
    vertices[0] = ShapeVertex{};
    vertices[1] = ShapeVertex{};
    vertices[1].x = len;
    tp::PaintTrailSegment(r, ops.b, newer, older, alpha, d0, d1, w0, run);
  }

  testsupport::FakeClock clock;
  PainterLib plib;
};

TEST_F(TrailPainter, OlderPointPastItsExtraFadesAndAnimatesByAge) {
  struct Case {
    SLong life, extra, age;
    UByte frameCount;
    UWord period;
    SLong alpha;
    UWord frame;
  };
  const Case cases[] = {
      // Life 500, extra 100, remaining 200: A - 200 x A / 400, frame 200 x F / 400.
      {500, 100, 300, 9, 0, 200 - 200 * 200 / 400, 200 * 8 / 400},
      // A frame count of 0 counts 65535 frames, the product kept to 16 bits.
      {500, 100, 300, 0, 0, 100, static_cast<UWord>((200 * 65535) & 0xFFFF) / 400},
      // Age 100 or less: the trail's alpha; no period, frame 0.
      {500, 100, 100, 9, 0, 200, 0},
      {500, 100, 40, 9, 0, 200, 0},
      // Period 50 at age 75: frame 25 x F / 50.
      {500, 100, 75, 9, 50, 200, 25 * 8 / 50},
      // Past the life's end the alpha stays at 0.
      {500, 0, 499, 9, 0, 200 - 499 * 200 / 500, static_cast<UWord>(499 * 8 / 500)},
  };
  for (const Case& c : cases) {
    const st::TrailPoint p = Aged(c.life, c.extra, c.age);
    ASSERT_EQ(p.InitialLife() - p.Remaining(), c.age);
    const tp::FadeFrame f = tp::SegmentFade(p, 200, c.frameCount, c.period);
    EXPECT_EQ(f.alpha, c.alpha) << c.age << " " << int{c.frameCount};
    EXPECT_EQ(f.frame, c.frame) << c.age << " " << int{c.frameCount};
  }
}

TEST_F(TrailPainter, FramesPastAnImageMoveToTheNextImages) {
  tp::PainterOperands ops = tp::ReadOperands(TpOps().Main(300, 32, 32).Frames(4, 16, 0).b);
  ops.originU = 8;
  ops.originV = 16;
  // Frame 9 with 4 frames an image: image main + 2, cell 1 counted from (0, 0).
  const tp::SegmentCells nine = tp::ChooseCells(ops, 9, &TpWidth256);
  ASSERT_TRUE(nine.valid);
  EXPECT_EQ(nine.image, 302);
  EXPECT_EQ(nine.main, (tp::CellRect{32, 0, 64, 32}));
  // Frame 3 stays in the main image, from the operands' origin.
  const tp::SegmentCells three = tp::ChooseCells(ops, 3, &TpWidth256);
  EXPECT_EQ(three.image, 300);
  EXPECT_EQ(three.main, (tp::CellRect{8 + 96, 16, 8 + 128, 48}));
  // No main image: the plain cell.
  const tp::SegmentCells none =
      tp::ChooseCells(tp::ReadOperands(TpOps().Main(0, 10, 20).b), 5, &TpWidth256);
  EXPECT_EQ(none.main, (tp::CellRect{0, 0, 10, 20}));
}

TEST_F(TrailPainter, CellWidthOfZeroHasNoCells) {
  EXPECT_FALSE(tp::ChooseCells(tp::ReadOperands(TpOps().Main(300, 0, 32).b), 1, &TpWidth256).valid);
  TpOps second = TpOps().Main(300, 32, 32);
  second.b[17] = 44;  // a second image of cell width 0
  EXPECT_FALSE(tp::ChooseCells(tp::ReadOperands(second.b), 1, &TpWidth256).valid);
  // Painting such a segment draws nothing and leaves the alpha opaque.
  const st::TrailPoint older = Aged(1000, 0, 10, 4000);
  const st::TrailPoint newer = Aged(1000, 0, 10);
  tp::PainterRun run;
  Paint(TpOps().Main(300, 0, 32).Style(4, 50).Far(100000, 0), newer, older, 255, 500, 500, 60, run);
  EXPECT_TRUE(plib.sprites.empty());
  ASSERT_FALSE(plib.alphas.empty());
  EXPECT_EQ(plib.alphas.back(), 255);
}

TEST_F(TrailPainter, SegmentAtTheFarDistanceIsALineOfItsColourOrNothing) {
  const st::TrailPoint older = Aged(1000, 0, 10, 4000);
  const st::TrailPoint newer = Aged(1000, 0, 10);
  tp::PainterRun run;
  run.fresh = false;
  Paint(TpOps().Main(0, 16, 16).Style(4, 50).Far(5000, 7), newer, older, 255, 4000, 6000, 60, run);
  ASSERT_EQ(plib.calls.size(), 1u);
  EXPECT_EQ(plib.calls[0].kind, RecordingLib3D::Kind::kLine);
  EXPECT_EQ(plib.calls[0].material.colourIndex, 7);
  EXPECT_EQ(r.colour, 7);
  EXPECT_TRUE(plib.sprites.empty());
  // The next segment starts a new run, its newer end projected with no width.
  EXPECT_TRUE(run.fresh);
  plib.calls.clear();
  Paint(TpOps().Main(0, 16, 16).Style(4, 50).Far(5000, 0), newer, older, 255, 4000, 6000, 60, run);
  EXPECT_TRUE(plib.calls.empty());
  // Just nearer than the far distance, sprites.
  Paint(TpOps().Main(0, 16, 16).Style(4, 50).Far(5000, 7), newer, older, 255, 4000, 5999, 60, run);
  EXPECT_TRUE(plib.calls.empty());
  EXPECT_FALSE(plib.sprites.empty());
}

TEST_F(TrailPainter, StylesZeroAndFivePaintNothingYetRestoreTheAlpha) {
  const st::TrailPoint older = Aged(500, 100, 300, 4000);
  const st::TrailPoint newer = Aged(500, 100, 10);
  for (UByte style : {UByte{0}, UByte{5}, UByte{9}}) {
    plib.alphas.clear();
    tp::PainterRun run;
    Paint(TpOps().Main(0, 16, 16).Style(style, 50).Far(100000, 0), newer, older, 200, 0, 0, 60,
          run);
    EXPECT_TRUE(plib.sprites.empty());
    EXPECT_EQ(plib.quads, 0);
    EXPECT_EQ(plib.alphas, (std::vector<SLong>{100, 255})) << int{style};
  }
}

TEST_F(TrailPainter, RunTapersFromANewerEndOfNoWidth) {
  const st::TrailPoint older = Aged(1000, 0, 10, 4000);
  const st::TrailPoint newer = Aged(1000, 0, 10);
  tp::PainterRun run;
  Paint(TpOps().Main(0, 16, 16).Style(4, 100).Far(100000, 0), newer, older, 255, 100, 100, 60, run);
  ASSERT_GT(plib.sprites.size(), 2u);
  EXPECT_FALSE(run.fresh);
  // The older end is kept for the next segment, its extent the older point's width.
  EXPECT_FLOAT_EQ(run.kept.ex, static_cast<float>(older.Width()));
  EXPECT_FLOAT_EQ(run.kept.at[0], 4000.0f);
}

TEST_F(TrailPainter, NarrowSegmentsDrawNoSpriteAndAWideOneDoes) {
  const st::TrailPoint older = Aged(1000, 0, 10, 4000);
  const st::TrailPoint newer = Aged(1000, 0, 10);
  for (UByte style : {UByte{1}, UByte{3}, UByte{4}, UByte{7}}) {
    plib.sprites.clear();
    tp::PainterRun run;
    run.fresh = false;
    run.kept.ex = 40.0f;
    run.kept.at[2] = 1000.0f;
    // Width 2: 7 x 2 >> 3 = 1, whose half is 0.
    Paint(TpOps().Main(0, 16, 16).Style(style, 255).Far(100000, 0), newer, older, 255, 100, 100, 2,
          run);
    EXPECT_TRUE(plib.sprites.empty()) << int{style};
    Paint(TpOps().Main(0, 16, 16).Style(style, 255).Far(100000, 0), newer, older, 255, 100, 100, 40,
          run);
    EXPECT_FALSE(plib.sprites.empty()) << int{style};
  }
}

TEST_F(TrailPainter, StylesThreeAndSevenWithoutASecondImageUseTheMainCell) {
  const st::TrailPoint older = Aged(1000, 0, 10, 4000);
  const st::TrailPoint newer = Aged(1000, 0, 10);
  for (UByte style : {UByte{3}, UByte{7}}) {
    plib.sprites.clear();
    tp::PainterRun run;
    Paint(TpOps().Main(0, 24, 12).Style(style, 255).Far(100000, 0), newer, older, 255, 100, 100, 40,
          run);
    ASSERT_FALSE(plib.sprites.empty()) << int{style};
    for (const PainterLib::Sprite& s : plib.sprites) {
      EXPECT_EQ(s.u1 - s.u0, 24);
      EXPECT_EQ(s.v1 - s.v0, 12);
    }
  }
}

TEST_F(TrailPainter, FarStylesDrawRibbons) {
  const st::TrailPoint older = Aged(1000, 0, 10, 4000);
  const st::TrailPoint newer = Aged(1000, 0, 10);
  tp::PainterRun run;
  Paint(TpOps().Main(0, 16, 16).Style(6, 50).Far(100000, 0), newer, older, 255, 100, 100, 60, run);
  EXPECT_EQ(plib.quads, 1);
  // Style 4 is a ribbon from 6000 on, sprites nearer.
  tp::PainterRun another;
  Paint(TpOps().Main(0, 16, 16).Style(4, 50).Far(100000, 0), newer, older, 255, 6000, 6000, 60,
        another);
  EXPECT_EQ(plib.quads, 2);
}

TEST_F(TrailPainter, TrailInstructionPaintsTheSegmentsOfATrailObjectOnly) {
  ShapeWriter w;
  StartDrawing(w);
  const TpOps ops = TpOps().Main(0, 16, 16).Style(4, 100).Far(100000, 0);
  w.Op(shape_code::dosmktrailno).Bytes(std::vector<UByte>(std::begin(ops.b), std::end(ops.b)));
  w.Op(shape_code::doretno);
  Install({{1, w.Finish()}});
  ASSERT_TRUE(Shape_Table.Get(1).Valid());

  Draw_3d.ConstructDraw3d();
  Draw_3d.ClearPool();
  st::SetTrailObjectsEnabled(true);
  const SLong slot = st::AllocTrail(nullptr);
  for (SLong i = 3; i >= 0; --i) st::AddTrailPoint(slot, 2000 * i, 100, 5000, 1000, 0);
  Draw_3d.ClearPool();
  st::UpdateTrail(slot, 0, true, true);
  ASSERT_EQ(Draw_3d.drawList.Count(), 1);
  ThreeDObject trail = Draw_3d.pool[0];
  trail.shape = 1;
  r.animData = trail.animData;
  r.animSize = trail.animSize;
  Common3d::DrawShape(r, trail);
  EXPECT_FALSE(r.failed) << _Error.CollectedText();
  // Three segments of 2000: sprites along each, the first tapering from its newest end.
  ASSERT_FALSE(plib.sprites.empty());
  for (const PainterLib::Sprite& s : plib.sprites) {
    EXPECT_GE(s.at[0], -100.0f);
    EXPECT_LE(s.at[0], 6100.0f);
  }
  const size_t painted = plib.sprites.size();

  // A kind-5 object that is no trail paints nothing.
  ThreeDObject plain = trail;
  plain.trailWord = 0;
  Common3d::DrawShape(r, plain);
  EXPECT_EQ(plib.sprites.size(), painted);
  // Nor does a trail while the switch is off.
  tp::SetTrailDrawing(false);
  Common3d::DrawShape(r, trail);
  EXPECT_EQ(plib.sprites.size(), painted);
}

TEST_F(TrailPainter, SegmentThatProjectsNowhereIsSkipped) {
  // A library that projects every point into the eye's plane.
  class NowhereLib : public PainterLib {
   public:
    SLong ScreenDirection(const float*, const float*, const float*, float* dx, float* dy,
                          float* viewPoint) override {
      *dx = *dy = std::numeric_limits<float>::infinity();
      viewPoint[0] = viewPoint[1] = viewPoint[2] = std::numeric_limits<float>::quiet_NaN();
      return 0;
    }
  } nowhere;
  r.lib = &nowhere;
  const st::TrailPoint older = Aged(1000, 0, 10, 4000);
  const st::TrailPoint newer = Aged(1000, 0, 10);
  tp::PainterRun run;
  Paint(TpOps().Main(0, 16, 16).Style(1, 255).Far(100000, 0), newer, older, 255, 100, 100, 60, run);
  EXPECT_TRUE(nowhere.sprites.empty());
  EXPECT_TRUE(run.fresh);
  ASSERT_FALSE(nowhere.alphas.empty());
  EXPECT_EQ(nowhere.alphas.back(), 255);
}

TEST(TrailNoise, StaysInItsRangeAndRepeats) {
  for (SLong i = 0; i < 1000; ++i) {
    const SLong n = tp::TrailNoise(i * 977, -i * 31, i * 7);
    EXPECT_GE(n, 0);
    EXPECT_LE(n, 255);
    EXPECT_EQ(n, tp::TrailNoise(i * 977, -i * 31, i * 7));
  }
}

}  // namespace
