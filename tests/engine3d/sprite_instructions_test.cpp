// Sprite, light and strip instructions run as streams written by the shape writer and drawn on a
// 3D library that records the sprites, billboards and strips with their sizes, angles and texel
// rectangles, and the global alpha around them.

#include "engine3d/sprite_instructions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine3d/shape_stream_fixture.h"
#include "render/image_map_table.h"

namespace sprite_instructions_test {
namespace {

namespace op = shape_code;
using sprite_instructions::TexelRect;

// Stands in as the renderer's library. Each override stores its arguments and returns 0, so a test
// reads results from `drawn` and `alphas` instead of from pixels.
class SpriteLib3D : public RecordingLib3D {
 public:
  // Names the library call an entry came from: DrawSprite, DrawBillboard2 or DrawTrail, in that
  // order.
  enum class What { kSprite, kBillboard, kStrip };
  struct Drawn {
    What what;
    float x, y, z;  // centre, or the strip's first end
    float size;     // half size or width
    // DrawTrail passes no angle, so strips are stored with 0.
    SLong angle;
    TexelRect rect;
  };
  std::vector<Drawn> drawn;
  // Restores are recorded too, so a sprite drawn at alpha 0x80 leaves 0x80 and then 255 here.
  std::vector<SLong> alphas;  // every alpha the library was given, in order
  // The alpha now in force. A test that finds 255 here after a run knows the instruction left the
  // global as it found it.
  SLong alpha = 255;

  SLong DrawSprite(const Material*, const ShapeVertex* c, const float* size, SLong angle, SLong u0,
                   SLong v0, SLong u1, SLong v1) override {
    drawn.push_back({What::kSprite, c->x, c->y, c->z, *size, angle, {u0, v0, u1, v1}});
    return 0;
  }
  SLong DrawBillboard2(const Material*, const ShapeVertex* c, const float* size, SLong angle,
                       SLong u0, SLong v0, SLong u1, SLong v1) override {
    drawn.push_back({What::kBillboard, c->x, c->y, c->z, *size, angle, {u0, v0, u1, v1}});
    return 0;
  }
  // The far end of the strip and its width arrive as separate pointers, and the far end is not
  // recorded, so tests can check only where a strip starts.
  SLong DrawTrail(const Material*, const float* from, const float*, const float* width, SLong u0,
                  SLong v0, SLong u1, SLong v1) override {
    drawn.push_back({What::kStrip, from[0], from[1], from[2], *width, 0, {u0, v0, u1, v1}});
    return 0;
  }
  // Exchanges the alpha: the new value goes in and the previous one comes back through `value`,
  // which gives the caller something to restore later.
  SLong SetGlobal(const SLong* id, SLong* value) override {
    if (*id == kGlobalAlpha) {
      // Recorded before the swap, since afterwards `*value` holds the old alpha.
      alphas.push_back(*value);
      std::swap(alpha, *value);
    }
    return 0;
  }
  // Sets the alpha without handing back the old one. It feeds the same list as SetGlobal, so the
  // order of changes is kept whichever call makes them.
  SLong SetGlobalValue(SLong id, SLong value) override {
    if (id == kGlobalAlpha) {
      alphas.push_back(value);
      alpha = value;
    }
    return 0;
  }
};

// Prepares the renderer state and offers writers for the instructions under test. Tests with a
// table of cases call TearDown and SetUp themselves between cases, so the two must stay a matching
// pair that can be repeated.
class SpriteTest : public ShapeStreamTest {
 protected:
  // Run expects this to be the one marker visited. An instruction that consumed too few or too
  // many operand bytes would make the interpreter miss it, so every Run also checks the operand
  // length.
  static constexpr int kEnd = 999;  // the marker after the instruction under test

  void SetUp() override {
    ShapeStreamTest::SetUp();
    // No image directories: every number is served the fallback map, sized here as an atlas.
    Image_Map_Table.ResetForTests();
    // The sizes are saved after the table reset and before the overwrite, so TearDown puts back
    // the map's own sizes and not the 64 x 64 used here.
    ImageMap* map = Image_Map_Table.FallbackMap();
    savedWidth_ = map->width;
    savedHeight_ = map->height;
    map->width = 64;
    map->height = 64;
    sprites.drawn.clear();
    sprites.alphas.clear();
    sprites.alpha = 255;
    r.lib = &sprites;
    // The white-out register lives outside the fixture and keeps the largest value it was given,
    // so one left by an earlier test would hide a smaller one.
    sprite_instructions::ResetWhiteOut();
  }
  void TearDown() override {
    ImageMap* map = Image_Map_Table.FallbackMap();
    map->width = savedWidth_;
    map->height = savedHeight_;
    Image_Map_Table.ResetForTests();
    sprite_instructions::ResetWhiteOut();
    ShapeStreamTest::TearDown();
  }

  // Runs `build` as the drawing stream, a marker after it, and the light table's rows.
  template <typename Build>
  void Run(Build build, const std::vector<std::vector<UByte>>& lightRows = {}) {
    ShapeWriter w;
    // The label is bound further down only when there are rows. Without rows the header offset is
    // not written either, which is how a test gets a shape with no light table.
    const ShapeWriter::Label lights = w.NewLabel();
    if (!lightRows.empty()) w.HeaderOffset(shape_header::kLightTable, lights);
    StartDrawing(w);
    build(w);
    Mark(w, kEnd);
    w.Op(op::doretno);
    if (!lightRows.empty()) {
      // The rows come after the return instruction, so the drawing stream ends before it could run
      // into them.
      w.Bind(lights);
      for (const std::vector<UByte>& row : lightRows) w.Op(op::lightdatano).Bytes(row);
    }
    // Each run draws a shape of its own number (the file manager keeps the files it read).
    const std::vector<UByte> file = w.Finish();
    ASSERT_FALSE(file.empty()) << w.Error();
    // Steps through 1 to 255 and wraps without ever giving 0: 0 becomes 1, 254 becomes 255, and
    // 255 becomes 1 again.
    shapeNumber = static_cast<ShapeNum>(shapeNumber % 255 + 1);
    Install({{shapeNumber, file}});
    const ShapeData data = Shape_Table.Get(shapeNumber);
    ASSERT_TRUE(data.Valid()) << _Error.CollectedText();
    drawable.shape = shapeNumber;
    r.drawable = &drawable;
    r.shape = data;
    r.header = data.header;
    // `visits` must hold this run's marker alone, or the comparison at the end would fail on a
    // test's second run.
    visits.clear();
    Common3d::InterpretShapeCode(r, data.header + DrawStreamOffset(data.header));
    ASSERT_FALSE(r.failed) << _Error.CollectedText();
    EXPECT_EQ(VisitIds(), std::vector<int>{kEnd});
  }

  // A light row: operand byte 0, the position in bytes 1-6, the rest 0.
  static std::vector<UByte> LightRow(SWord x, SWord y, SWord z) {
    std::vector<UByte> row(14, 0);
    const SWord v[3] = {x, y, z};
    // Each coordinate is stored low byte first: x in bytes 1 and 2, y in 3 and 4, z in 5 and 6.
    // For example -100 is 0xFF9C and gives 0x9C, 0xFF.
    for (int i = 0; i < 3; ++i) {
      row[1 + 2 * i] = static_cast<UByte>(v[i]);
      row[2 + 2 * i] = static_cast<UByte>(static_cast<UWord>(v[i]) >> 8);
    }
    return row;
  }

  // Writes a light instruction whose control word holds the row in bits 0-5, the size from bit 6
  // and the word flag in bit 15. Row 1 with size 6 gives 0x181. A row of 64 or more would spill
  // into the size.
  static void Light(ShapeWriter& w, int valueOffset, int row, int size, bool word, int low1,
                    int low2, int high) {
    const int control = row | (size << 6) | (word ? 0x8000 : 0);
    w.Op(op::dolightno).U8(valueOffset).U16(control).U16(low1).U16(low2).U16(high).S16(5);
    w.U8(8).U8(4).U16(16).U16(8);  // u0, v0, cw, ch
  }

  // doisphereno at vertex 3 (billboard: control bit 15).
  static void ISphere(ShapeWriter& w, int frameOffset, int divisor, bool billboard, int second,
                      int threshold, int alphaOffset, int secondAlphaOffset = 0) {
    // The vertex number shares its word with the billboard flag. The size of 40 reaches the
    // library unchanged, as SpritesFaceTheCameraRoll checks.
    w.Op(op::doisphereno).U8(frameOffset).U16(3 | (billboard ? 0x8000 : 0)).S16(40).S16(7);
    w.U16(4).S16(2).U16(16).U16(16);  // u0, v0, cw, ch
    w.S16(second).U8(threshold).U8(divisor).U16(secondAlphaOffset).U8(0).U8(alphaOffset);
  }

  SpriteLib3D sprites;
  ShapeNum shapeNumber = 0;

 private:
  UWord savedWidth_ = 0, savedHeight_ = 0;
};

TEST_F(SpriteTest, LightDrawsAtItsRowOrNotAtAll) {
  const std::vector<std::vector<UByte>> rows = {LightRow(1, 2, 3), LightRow(-100, 50, 700)};
  struct Case {
    std::string name;
    int row, size;
    UByte value;
    size_t sprites;
    float x, size2;
    TexelRect rect;
  };
  // The limits passed below are 3, 5 and 9. Value 5 reaches both lower limits and is under 9, so
  // the light is lit: its 16-wide cell moves from u 8 to 24 and its size from 6 to 9. Value 9 is
  // already outside, because the upper limit is exclusive.
  const std::vector<Case> cases = {
      {"size 0 draws nothing", 1, 0, 0, 0, 0, 0, {}},
      {"unlit row 1", 1, 6, 0, 1, -100, 6, {8, 4, 24, 12}},
      {"lit: next cell along u, 3 larger", 1, 6, 5, 1, -100, 9, {24, 4, 40, 12}},
      {"value at high: unlit", 1, 6, 9, 1, -100, 6, {8, 4, 24, 12}},
      {"row past the table draws nothing", 2, 6, 0, 0, 0, 0, {}},
      {"row 0", 0, 6, 0, 1, 1, 6, {8, 4, 24, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case with empty records, since the checks look at `drawn[0]`.
    TearDown();
    SetUp();
    anim[20] = c.value;
    Run([&](ShapeWriter& w) { Light(w, 20, c.row, c.size, false, 3, 5, 9); }, rows);
    ASSERT_EQ(sprites.drawn.size(), c.sprites);
    if (c.sprites == 0) continue;
    const SpriteLib3D::Drawn& d = sprites.drawn[0];
    EXPECT_EQ(d.what, SpriteLib3D::What::kSprite);
    EXPECT_EQ(d.x, c.x);
    EXPECT_EQ(d.size, c.size2);
    EXPECT_EQ(d.angle, 0);
    EXPECT_EQ(d.rect, c.rect);
  }
}

TEST_F(SpriteTest, LightWithoutATableDrawsNothingAndALitOneCellImageStepsDown) {
  // No rows are passed, so the shape has no light table and even row 0 cannot be found.
  Run([](ShapeWriter& w) { Light(w, 0, 0, 6, false, 0, 0, 1); });
  EXPECT_TRUE(sprites.drawn.empty());

  TearDown();
  SetUp();
  // Must follow SetUp, which sets the width to 64. With 16 there is no room for a cell to the
  // right, so the lit cell moves down by its height instead: v goes from 4 to 12 while u stays at
  // 8.
  Image_Map_Table.FallbackMap()->width = 16;  // one cell wide
  anim[20] = 1;
  // The word is read low byte first: 1 and 2 make 0x201, which lies between 0x200 and 0x300 and so
  // counts as lit.
  anim[21] = 2;  // word 0x201
  Run([](ShapeWriter& w) { Light(w, 20, 0, 6, true, 0x200, 0x100, 0x300); }, {LightRow(0, 0, 0)});
  ASSERT_EQ(sprites.drawn.size(), 1u);
  EXPECT_EQ(sprites.drawn[0].rect, (TexelRect{8, 12, 24, 20}));
  EXPECT_EQ(sprites.drawn[0].size, 9.0f);
}

TEST_F(SpriteTest, AlphaByteZeroSkipsTheSpriteAndOthersAreRestored) {
  vertices[3].x = 7.0f;
  // Byte 0 at the alpha offset: skipped, the next instruction still runs.
  Run([](ShapeWriter& w) { ISphere(w, 0, 1, false, 0, 0, 30); });
  EXPECT_TRUE(sprites.drawn.empty());
  // A skipped sprite must not touch the global alpha at all, not even to set and restore it.
  EXPECT_TRUE(sprites.alphas.empty());

  anim[30] = 0x80;
  Run([](ShapeWriter& w) { ISphere(w, 0, 1, false, 0, 0, 30); });
  ASSERT_EQ(sprites.drawn.size(), 1u);
  EXPECT_EQ(sprites.drawn[0].x, 7.0f);
  EXPECT_EQ(sprites.alphas, (std::vector<SLong>{0x80, 255}));
  EXPECT_EQ(sprites.alpha, 255);

  // A billboard with a second alpha: it replaces the first, the old one comes back.
  sprites.alphas.clear();
  anim[32] = 0x40;
  Run([](ShapeWriter& w) { ISphere(w, 0, 1, true, 0, 0, 30, 32); });
  EXPECT_EQ(sprites.alphas, (std::vector<SLong>{0x80, 0x40, 255}));
  // `drawn` was not cleared along with `alphas`, so the earlier sprite is still entry 0 and the
  // billboard is entry 1.
  ASSERT_EQ(sprites.drawn.size(), 2u);
  EXPECT_EQ(sprites.drawn[1].what, SpriteLib3D::What::kBillboard);
}

TEST_F(SpriteTest, SpritesFaceTheCameraRoll) {
  r.cameraRoll = 0x1000;
  // Any alpha byte but 0 will do; with 0 both sprites would be skipped.
  anim[30] = 1;
  Run([](ShapeWriter& w) {
    ISphere(w, 0, 1, false, 0, 0, 30);
    ISphere(w, 0, 1, true, 0, 0, 30);
  });
  ASSERT_EQ(sprites.drawn.size(), 2u);
  // The sprite turns against the camera in 16-bit angles: 0x10000 - 0x1000 = 0xF000.
  EXPECT_EQ(sprites.drawn[0].angle, 0xF000);
  EXPECT_EQ(sprites.drawn[1].angle, 0xF000);
  EXPECT_EQ(sprites.drawn[0].size, 40.0f);
}

TEST_F(SpriteTest, AtlasFramesAndTheSecondImage) {
  // 64 x 64 image, 16 x 16 cells from (4, 2): four columns.
  struct Case {
    std::string name;
    UByte frameByte;
    int divisor, second, threshold;
    TexelRect rect;
  };
  // The frame is the byte over the divisor: 10 / 2 = 5 is column 1, row 1, so u = 4 + 16 and v = 2
  // + 16. Frame 16 would be row 4, at v 66 of 64, and falls back to the origin. From the threshold
  // on the count restarts: 6 - 4 = 2 gives u = 32. The right edge is one texel short of the full
  // cell.
  const std::vector<Case> cases = {
      {"no frame byte: cell 0", 0, 1, 0, 0, {4, 2, 19, 18}},
      {"frame 5: column 1, row 1", 10, 2, 0, 0, {20, 18, 35, 34}},
      {"frame row past the image: cell (0, 0)", 16, 1, 0, 0, {0, 0, 15, 16}},
      {"second image from the threshold, from the origin (0, 0)", 6, 1, 9, 4, {32, 0, 47, 16}},
      {"below the threshold: the first image", 3, 1, 9, 4, {52, 2, 67, 18}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    anim[40] = c.frameByte;
    anim[30] = 1;
    Run([&](ShapeWriter& w) { ISphere(w, 40, c.divisor, false, c.second, c.threshold, 30); });
    ASSERT_EQ(sprites.drawn.size(), 1u);
    EXPECT_EQ(sprites.drawn[0].rect, c.rect);
  }
}

TEST_F(SpriteTest, AtlasFrameBoundsTheCellByTheImage) {
  ImageMap map;
  map.width = 32;
  map.height = 32;
  TexelRect t;
  // Both widths leave no whole column in a 32-wide image, so there is no column count to divide
  // the frame by and the call reports failure.
  EXPECT_FALSE(sprite_instructions::AtlasFrame(map, 1, 0, 0, 0, 8, true, t));   // width 0
  EXPECT_FALSE(sprite_instructions::AtlasFrame(map, 1, 0, 0, 64, 8, true, t));  // wider
  // Four columns of 8 fit in 32, so frame 9 is column 1, row 2: u from 8 to 15, v from 16 to 24.
  ASSERT_TRUE(sprite_instructions::AtlasFrame(map, 9, 0, 0, 8, 8, false, t));
  EXPECT_EQ(t, (TexelRect{8, 16, 15, 24}));
  // Past the height, kept where the instruction wants no fallback.
  ASSERT_TRUE(sprite_instructions::AtlasFrame(map, 17, 0, 0, 8, 8, false, t));
  EXPECT_EQ(t, (TexelRect{8, 32, 15, 40}));
}

TEST_F(SpriteTest, ZeroDivisorsAndRangesSkipTheInstruction) {
  anim[40] = 9;
  // Frame byte and alpha are both non-zero, so the zero operand named by the case is what stops
  // the drawing.
  anim[30] = 1;
  struct Case {
    std::string name;
    void (*build)(ShapeWriter&);
  };
  // Each stream is complete apart from its zero divisor, range or cell width. Run still expects
  // the marker, so a skipped instruction must step over all its operands, including the size pairs
  // that follow the n sprites instruction.
  const std::vector<Case> cases = {
      {"heat haze, divisor 0",
       [](ShapeWriter& w) {
         w.Op(op::doheathazeno).U8(0).U8(40).U8(0).S16(3).U8(0).U8(0).U8(8).U8(8).U16(1).S16(20);
       }},
      {"n sprites, range 0",
       [](ShapeWriter& w) {
         w.Op(op::domorphnsphrsimapdno).U8(40).U8(1).U8(1).U16(2).U8(0).U8(50).U16(0).S16(0);
         w.S16(3).U8(0).U8(0).U8(0).U8(8).U8(8).U8(0).U8(30).U16(10).U16(20);
       }},
      {"n sprites, divisor 0",
       [](ShapeWriter& w) {
         w.Op(op::domorphnsphrsimapdno).U8(40).U8(0).U8(1).U16(2).U8(0).U8(50).U16(4).S16(0);
         w.S16(3).U8(0).U8(0).U8(0).U8(8).U8(8).U8(0).U8(30).U16(10).U16(20);
       }},
      {"morphing strip, range 0",
       [](ShapeWriter& w) {
         w.Op(op::domorphsphereimapdno).U8(40).U8(1).U8(0).S16(10).U8(0).U8(50).U16(0);
         w.U16(50).U16(1).U16(2).S16(3).S16(0).U8(0).U8(30).U16(0).U16(0).U16(8).U16(8);
       }},
      {"strip, divisor 0",
       [](ShapeWriter& w) {
         w.Op(op::doicylinderno).U8(40).U16(1).U16(2).U16(10).S16(3).U16(0).U16(0);
         w.U8(0).U8(0).U8(0).U8(0).U16(8).U16(8).U8(0).U8(0).S16(0).U16(30);
       }},
      {"strip, cell width 0",
       [](ShapeWriter& w) {
         w.Op(op::doicylinderno).U8(40).U16(1).U16(2).U16(10).S16(3).U16(0).U16(0);
         w.U8(0).U8(0).U8(0).U8(0).U16(0).U16(8).U8(1).U8(0).S16(0).U16(30);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sprites.drawn.clear();
    visits.clear();
    Run(c.build);
    EXPECT_TRUE(sprites.drawn.empty());
    // Holds whether the instruction gave up before changing the alpha or restored it afterwards.
    EXPECT_EQ(sprites.alpha, 255);
  }
}

TEST_F(SpriteTest, HeatHazeAndSpriteRowsAndStrips) {
  // Different x values let the recorded position tell which vertex an instruction used.
  vertices[1].x = 11.0f;
  vertices[2].x = 12.0f;
  vertices[3].x = 13.0f;
  anim[40] = 9;     // frame byte
  anim[30] = 1;     // alpha
  anim[50] = 0x00;  // blend word 0x100
  anim[51] = 0x01;
  anim[60] = 0x00;  // rotation word 0x2000
  anim[61] = 0x20;
  Run([](ShapeWriter& w) {
    // Haze: frame 9 / 3 = 3 of 8 x 8 cells, size 21 / 2.
    w.Op(op::doheathazeno).U8(0).U8(40).U8(3).S16(3).U8(0).U8(0).U8(8).U8(8).U16(1).S16(21);
    // Two sprites from vertex 2, halfway between their sizes (0x100 of 0x200).
    w.Op(op::domorphnsphrsimapdno).U8(40).U8(9).U8(2).U16(2).U8(0).U8(50).U16(0x200).S16(0);
    // The pairs are start and end sizes, one pair per sprite. Halfway, 10 to 30 gives 20 and 100
    // to 50 gives 75, so shrinking is covered as well as growing. The frame is 9 / 9 = 1.
    w.S16(3).U8(0).U8(0).U8(0).U8(16).U8(16).U8(60).U8(30).U16(10).U16(30).U16(100).U16(50);
    // A strip from vertex 1 to 2 of width 10 + 0x100 * 40 / 0x200.
    w.Op(op::domorphsphereimapdno).U8(0).U8(1).U8(0).S16(10).U8(0).U8(50).U16(0x200);
    w.U16(50).U16(1).U16(2).S16(3).S16(0).U8(0).U8(30).U16(0).U16(0).U16(8).U16(8);
  });
  ASSERT_EQ(sprites.drawn.size(), 4u);
  EXPECT_EQ(sprites.drawn[0].x, 11.0f);
  // The halving is done in whole numbers, so 21 / 2 gives 10 and not 10.5.
  EXPECT_EQ(sprites.drawn[0].size, 10.0f);
  EXPECT_EQ(sprites.drawn[0].rect, (TexelRect{24, 0, 31, 8}));
  EXPECT_EQ(sprites.drawn[1].x, 12.0f);
  EXPECT_EQ(sprites.drawn[1].size, 20.0f);
  // The rotation word is subtracted like the camera roll: 0x10000 - 0x2000 = 0xE000.
  EXPECT_EQ(sprites.drawn[1].angle, 0xE000);
  EXPECT_EQ(sprites.drawn[1].rect, (TexelRect{16, 0, 31, 16}));
  EXPECT_EQ(sprites.drawn[2].x, 13.0f);
  EXPECT_EQ(sprites.drawn[2].size, 75.0f);
  EXPECT_EQ(sprites.drawn[3].what, SpriteLib3D::What::kStrip);
  EXPECT_EQ(sprites.drawn[3].x, 11.0f);
  EXPECT_EQ(sprites.drawn[3].size, 30.0f);
}

TEST_F(SpriteTest, WhiteOutNearTheObject) {
  struct Case {
    float x, y, z;
    SLong reach, value;
  };
  // The values fit 32 - 32 * distance / reach in whole numbers: 999 of 1000 gives 32 - 31 = 1, and
  // (400, -300) is 500 away and gives 16. (800, 600) is exactly at the reach and gives 0. A reach
  // of 0 gives 0 even at the object itself.
  const std::vector<Case> cases = {
      {0, 0, 999, 1000, 1},   {0, 0, 0, 1000, 32},      {0, 0, 1001, 1000, 0},
      {800, 600, 0, 1000, 0}, {400, -300, 0, 1000, 16}, {0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z);
    // Without this the 32 of the second case would outlast the smaller values after it.
    sprite_instructions::ResetWhiteOut();
    drawable.position[0] = c.x;
    drawable.position[1] = c.y;
    drawable.position[2] = c.z;
    visits.clear();
    Run([&](ShapeWriter& w) { w.Op(op::dowhiteoutno).U8(0).S32(c.reach); });
    EXPECT_EQ(sprite_instructions::WhiteOutRegister().value, c.value);
    EXPECT_EQ(sprite_instructions::WhiteOutRegister().flag, c.value != 0);
  }
  // The largest of a frame wins.
  sprite_instructions::WhiteOutRegister().value = 20;
  // x and y are still 0 from the last case of the table, so the distance is 999 and this run alone
  // would give 1, which must not replace the 20.
  drawable.position[2] = 999;
  visits.clear();
  Run([](ShapeWriter& w) { w.Op(op::dowhiteoutno).U8(0).S32(1000); });
  EXPECT_EQ(sprite_instructions::WhiteOutRegister().value, 20);
}

}  // namespace
}  // namespace sprite_instructions_test
