// The 3D library's primitives on a real OpenGL device: what sprites, quads, billboards, lines,
// points, trails and the vignette build in the frame arena, what they queue in the Renderer's
// lists, and what reaches the back buffer.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "render/lib3d_object.h"
#include "render/render_camera.h"
#include "render/render_list.h"
#include "render/renderer.h"
#include "render/support/lib3d_gl_fixture.h"

namespace lib3d_primitives_gl_test {
namespace {

// Begin passes both planes to SetViewer and the trail test passes them to its camera. The sort-key
// and linear-depth checks scale by 1 / kFar, so those expectations hold only while all of them
// share this value.
constexpr float kNear = 1.0f;
constexpr float kFar = 1000.0f;
// The lists of pre-transformed primitives, and the 3D lists.
constexpr int kScreenPoints = 0;
constexpr int kScreenLines = 1;
constexpr int kScreenOpaque = 2;
constexpr int kScreenTransparent = 3;
constexpr int kWorldTransparent = 7;

// Pixels are read as 0xRRGGBB, so red is the third byte from the bottom.
int Red(uint32_t pixel) {
  return static_cast<int>((pixel >> 16) & 0xFF);
}

// Fixture for all the tests here. A test opens a frame with Begin, notes where the next arena
// record will start, draws, and then reads the record, the Renderer's lists and, after EndScene,
// the back buffer.
class PrimitivesGlTest : public testsupport::Lib3DGlTest {
 protected:
  void SetUp() override {
    Lib3DGlTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function. Without this check the
    // lines below would go on to use lib_ after a failed device setup.
    if (HasFatalFailure()) return;
    // Palette 0: index i is (i, 2i, 3i) modulo 256; 7 is a dark blue-grey.
    palettes_.assign(8 * 768, 0);
    // The casts wrap, which gives the colours the tests expect: index 7 is (7, 14, 21), or
    // 0x070E15, and index 200 is (200, 400 - 256, 600 - 512) = (200, 144, 88).
    for (int i = 0; i < 256; ++i) {
      palettes_[i * 3] = static_cast<UByte>(i);
      palettes_[i * 3 + 1] = static_cast<UByte>(2 * i);
      palettes_[i * 3 + 2] = static_cast<UByte>(3 * i);
    }
    ASSERT_EQ(lib_->SetPalettes(palettes_.data()), CLib3D::kOk);

    // A 64 x 32 paletted image of index 1 and a material of it.
    pixels_.assign(64 * 32, 1);
    // The material points at the image and the image at the pixel vector, so resizing pixels_
    // later would leave image_.pixels dangling.
    image_.width = 64;
    image_.height = 32;
    image_.pixels = pixels_.data();
    image_.identity = 0x0123;
    textured_.maps[0] = &image_;
    // These reciprocals turn texels into texture coordinates: texel 8 across becomes 8 / 64 and
    // texel 4 down becomes 4 / 32, which is how the tests write their expected values.
    textured_.invWidth[0] = 1.0f / 64.0f;
    textured_.invHeight[0] = 1.0f / 32.0f;
    textured_.mapCount = 1;
    // With no palette-colour bit set, a line drawn with this material shows the flat colour of
    // SetColour, as the line test expects.
    textured_.colourWord = 0;
  }

  // An untextured material of a palette colour.
  static Material Flat(UByte index) {
    Material m;
    // The index is stored twice, in colourIndex and in the low bits of colourWord, and the two
    // must agree.
    m.colourIndex = index;
    m.colourWord = static_cast<UWord>(Material::kPaletteColour | index);
    m.flags = Material::kUntextured;
    return m;
  }

  // A frame with a quarter turn of view, near 1, far 1000, the viewer and object at identity,
  // the back buffer black.
  void Begin() {
    // BeginScene comes first because it starts the frame's state afresh, so tests set lighting and
    // colours after Begin and not before it. The assertions here end only Begin itself; the
    // calling test carries on.
    ASSERT_EQ(lib_->BeginScene(RenderTarget{}), CLib3D::kOk);
    ASSERT_EQ(r_->Clear(gfx::D3DCLEAR_TARGET, 0), 0);
    // Angles count 65536 to the full turn, so 16384 is 90 degrees and the 8192 used for a turned
    // sprite is 45.
    const UWord fieldOfView = 16384;
    const float nearZ = kNear;
    const float farZ = kFar;
    ASSERT_EQ(lib_->SetViewer(&fieldOfView, &nearZ, &farZ, 0), CLib3D::kOk);
    // The loop starts at 1 because stack 0 holds the projection that SetViewer has just set, which
    // ViewX and ViewY read back. An identity loaded there would wipe it out.
    for (SLong stack = 1; stack < 3; ++stack) ASSERT_EQ(lib_->LoadIdentity(&stack), CLib3D::kOk);
  }

  void SetGlobal(SLong id, SLong value) { ASSERT_EQ(lib_->SetGlobalValue(id, value), CLib3D::kOk); }

  // An alpha below 255 sends sprites and quads to the transparent list, where Queued can read
  // their staged vertices.
  void Translucent() { SetGlobal(kGlobalAlpha, 128); }

  void LoadObjectAt(float x, float y, float z) {
    const SLong stack = 2;
    // Vectors are rows here, so the translation sits in the last row, elements 12 to 14. The
    // matrix replaces the top of the object stack.
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    ASSERT_EQ(lib_->LoadMatrix(&stack, m), CLib3D::kOk);
  }

  static ShapeVertex At(float x, float y, float z) {
    ShapeVertex v{};
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
  }

  // The arena record that the next primitive builds.
  PolyRecord* NextRecord() const { return static_cast<PolyRecord*>(lib_->Arena()->Mark()); }

  // View-space x and y of a vertex that the projection top took to clip space.
  float ViewX(const PolyVertex& v) const { return v.x / lib_->StackTop(0).m[0][0]; }
  float ViewY(const PolyVertex& v) const { return v.y / lib_->StackTop(0).m[1][1]; }

  // A clip position reaches the screen as centre + scale * (x / w), so the left edge of the view,
  // where x = -w, is centreX - scaleX.
  ViewportMapping Viewport() {
    ViewportMapping vp{};
    EXPECT_EQ(lib_->GetViewport(&vp.scaleX, &vp.scaleY, &vp.centreX, &vp.centreY), CLib3D::kOk);
    return vp;
  }

  // Vertex i of the newest primitive of a transparent list.
  template <typename Vertex>
  const Vertex& Queued(int list, uint32_t i) {
    // Head() is the newest entry, so a test must read a primitive before it queues another in the
    // same list, and must know that the list is not empty. The cast is unchecked: the caller names
    // ScreenVertex for the screen lists and WorldVertex for the 3D ones.
    const RenderList& l = r_->List(list);
    const void* v = l.StagedVertex(l.Head()->firstVertex + i);
    EXPECT_NE(v, nullptr);
    return *static_cast<const Vertex*>(v);
  }

  // Summing over every list shows that a dropped primitive was not queued in some other list
  // instead.
  size_t QueuedEntries() {
    size_t n = 0;
    for (int i = 0; i < Renderer::kRenderListCount; ++i) n += r_->List(i).EntryCount();
    return n;
  }

  std::vector<UByte> palettes_;
  std::vector<UByte> pixels_;
  ImageMap image_;
  Material textured_;
};

// ---- sprites ----

TEST_F(PrimitivesGlTest, ASpritePulledTowardTheViewerKeepsItsApparentSize) {
  Begin();
  Translucent();
  const ShapeVertex centre = At(0, 0, 100);
  const float halfSize = 2.0f;
  // The arena hands out memory from its mark, so the record's address is known before the draw
  // call. It has to be taken immediately before the primitive, since any allocation in between
  // moves the mark.
  PolyRecord* rec = NextRecord();
  ASSERT_EQ(lib_->DrawSprite(&textured_, &centre, &halfSize, 0, 0, 0, 64, 32), CLib3D::kOk);

  ASSERT_EQ(rec->count, 4);
  // The sprite is pulled forward by its half size, from depth 100 to 98, and shrunk by the same
  // ratio: 2 * 98 / 100 = 1.96. Its size on screen therefore stays that of a half size of 2 at
  // depth 100.
  const float corner[4][2] = {{-1.96f, 1.96f}, {1.96f, 1.96f}, {1.96f, -1.96f}, {-1.96f, -1.96f}};
  // Texel rectangles are inset by half a texel.
  const float texel[4][2] = {{0.5f / 64, 0.5f / 32},
                             {63.5f / 64, 0.5f / 32},
                             {63.5f / 64, 31.5f / 32},
                             {0.5f / 64, 31.5f / 32}};
  // The corners are followed through next, which is the order the emitters use. The links form a
  // ring, so the step after the fourth corner leads back to the first.
  const PolyVertex* v = rec->first;
  for (int i = 0; i < 4; ++i, v = v->next) {
    EXPECT_NEAR(ViewX(*v), corner[i][0], 1e-4f) << i;
    EXPECT_NEAR(ViewY(*v), corner[i][1], 1e-4f) << i;
    EXPECT_FLOAT_EQ(v->w, 98.0f) << i;
    EXPECT_FLOAT_EQ(v->fu, texel[i][0]) << i;
    EXPECT_FLOAT_EQ(v->fv, texel[i][1]) << i;
  }
  EXPECT_EQ(rec->emitter, 1);

  // Queued as four screen vertices at 1/98 with the sprite's sort key.
  const RenderList& list = r_->List(kScreenTransparent);
  // Asserted, not just expected, because Head() and the queued vertices are read next.
  ASSERT_EQ(list.EntryCount(), 1);
  ASSERT_EQ(list.Head()->vertexCount, 4u);
  const ViewportMapping vp = Viewport();
  float zSum = 0.0f;
  v = rec->first;
  for (uint32_t i = 0; i < 4; ++i, v = v->next) {
    const ScreenVertex& s = Queued<ScreenVertex>(kScreenTransparent, i);
    EXPECT_NEAR(s.x, vp.centreX + vp.scaleX * v->x / 98.0f, 1e-3f) << i;
    EXPECT_NEAR(s.y, vp.centreY + vp.scaleY * v->y / 98.0f, 1e-3f) << i;
    EXPECT_FLOAT_EQ(s.rhw, 1.0f / 98.0f) << i;
    EXPECT_FLOAT_EQ(s.z, v->z / 98.0f) << i;
    EXPECT_EQ(s.diffuse >> 24, 128u) << i;
    // The sort key comes from the mean clip-space z of the corners, before the division by w.
    zSum += v->z;
  }
  // The keys are compared exactly, so the sum is taken in ring order and divided at the end.
  // Another order of the float operations could round differently.
  EXPECT_EQ(list.Head()->sortKey, Lib3D::SortKey(zSum / 4.0f, 1.0f / kFar, 0.0f));
  EXPECT_EQ(lib_->EndScene(), CLib3D::kOk);
}

TEST_F(PrimitivesGlTest, ASpriteTurnedAnEighthOfATurnHasItsCornersOnTheAxes) {
  Begin();
  const ShapeVertex centre = At(0, 0, 100);
  const float halfSize = 2.0f;
  PolyRecord* rec = NextRecord();
  ASSERT_EQ(lib_->DrawSprite(&textured_, &centre, &halfSize, 8192, 0, 0, 64, 32), CLib3D::kOk);
  ASSERT_EQ(rec->count, 4);
  // The corners lie 1.96 * sqrt(2), about 2.77, from the centre. An eighth of a turn moves each
  // one counter-clockwise onto an axis: the upper left corner (-1.96, 1.96) goes to (-d, 0).
  const float d = 1.96f * std::sqrt(2.0f);
  const float corner[4][2] = {{-d, 0}, {0, d}, {d, 0}, {0, -d}};
  const PolyVertex* v = rec->first;
  for (int i = 0; i < 4; ++i, v = v->next) {
    EXPECT_NEAR(ViewX(*v), corner[i][0], 1e-4f) << i;
    EXPECT_NEAR(ViewY(*v), corner[i][1], 1e-4f) << i;
  }
  lib_->EndScene();
}

TEST_F(PrimitivesGlTest, ASpriteOrBillboardCentredInTheEyesPlaneDrawsNothing) {
  Begin();
  Translucent();
  // At depth 0 the ratio (depth - half size) / depth that shrinks a pulled sprite has no value, so
  // both calls must return success without drawing.
  const ShapeVertex centre = At(3, 1, 0);
  const float halfSize = 2.0f;
  void* before = lib_->Arena()->Mark();
  EXPECT_EQ(lib_->DrawSprite(&textured_, &centre, &halfSize, 0, 0, 0, 64, 32), CLib3D::kOk);
  EXPECT_EQ(lib_->DrawBillboard2(&textured_, &centre, &halfSize, 0, 0, 0, 64, 32), CLib3D::kOk);
  // An unchanged mark means that neither call left a record behind in the arena.
  EXPECT_EQ(lib_->Arena()->Mark(), before);
  EXPECT_EQ(QueuedEntries(), 0u);
  lib_->EndScene();
}

TEST_F(PrimitivesGlTest,
       SpriteAndQuadColourIsWhiteInShadeModeOneElseTheBaseColourWithTheGlobalAlpha) {
  // The expected value is the alpha in the top byte over the colour: 64 gives 0x40 and 128 gives
  // 0x80. Mode 1 ignores the base colour 0x123456, while modes 5 and 6 use it.
  struct Case {
    SLong shadeMode;
    SLong alpha;
    ULong expected;
  } cases[] = {{1, 255, 0xFFFFFFFFu},
               {1, 64, 0x40FFFFFFu},
               {5, 255, 0xFF123456u},
               {5, 64, 0x40123456u},
               {6, 128, 0x80123456u}};
  for (const Case& c : cases) {
    Begin();
    ASSERT_EQ(lib_->SetLighting(0, 0xFFFFFF, 0x123456, 0, 0.0f, 1.0f), CLib3D::kOk);
    SLong mode = c.shadeMode;
    lib_->SetShadeMode(&mode);
    // Reading the mode back shows that the library took it, so a wrong colour below points to the
    // colour choice and not to the setter.
    ASSERT_EQ(lib_->ShadeMode(), c.shadeMode);
    SetGlobal(kGlobalAlpha, c.alpha);
    const ShapeVertex centre = At(0, 0, 50);
    const float halfSize = 1.0f;
    PolyRecord* rec = NextRecord();
    lib_->DrawSprite(&textured_, &centre, &halfSize, 0, 0, 0, 64, 32);
    ASSERT_EQ(rec->count, 4);
    const PolyVertex* v = rec->first;
    for (int i = 0; i < 4; ++i, v = v->next) {
      EXPECT_EQ(v->diffuse, c.expected) << "shade mode " << c.shadeMode << " alpha " << c.alpha;
    }
    // A quad takes the same colour.
    const ShapeVertex p = At(-5, 0, 50);
    const ShapeVertex q = At(5, 0, 50);
    const float ax = 0.0f, ay = 2.0f, bx = 0.0f, by = 2.0f;
    // Taken only now, because the sprite has moved the mark; any earlier and it would be the
    // sprite's record again.
    PolyRecord* quad = NextRecord();
    ASSERT_EQ(lib_->DrawQuad(&textured_, &p, &q, &ax, &ay, &bx, &by, 0, 0, 64, 32), CLib3D::kOk);
    ASSERT_EQ(quad->count, 4);
    v = quad->first;
    for (int i = 0; i < 4; ++i, v = v->next) {
      EXPECT_EQ(v->diffuse, c.expected) << "quad, shade mode " << c.shadeMode;
    }
    lib_->EndScene();
  }
}

TEST_F(PrimitivesGlTest, ASpriteOutsideOnePlaneIsDroppedAndOneAcrossAnEdgeIsClippedToIt) {
  Begin();
  Translucent();
  const float halfSize = 10.0f;
  // Wholly left of the view: the record goes back to the arena, nothing is queued.
  const ShapeVertex outside = At(-500, 0, 100);
  void* before = lib_->Arena()->Mark();
  EXPECT_EQ(lib_->DrawSprite(&textured_, &outside, &halfSize, 0, 0, 0, 64, 32), CLib3D::kOk);
  EXPECT_EQ(lib_->Arena()->Mark(), before);
  EXPECT_EQ(QueuedEntries(), 0u);

  // Across the left edge (x = -w): every queued vertex lies on or right of the screen's edge.
  const ShapeVertex across = At(-100, 0, 100);
  ASSERT_EQ(lib_->DrawSprite(&textured_, &across, &halfSize, 0, 0, 0, 64, 32), CLib3D::kOk);
  const RenderList& list = r_->List(kScreenTransparent);
  ASSERT_EQ(list.EntryCount(), 1);
  const ViewportMapping vp = Viewport();
  bool onEdge = false;
  // The loop runs to the entry's own vertex count, since clipping may leave a number of corners
  // other than four.
  for (uint32_t i = 0; i < list.Head()->vertexCount; ++i) {
    const ScreenVertex& s = Queued<ScreenVertex>(kScreenTransparent, i);
    EXPECT_GE(s.x, vp.centreX - vp.scaleX - 1e-3f) << i;
    onEdge = onEdge || std::fabs(s.x - (vp.centreX - vp.scaleX)) < 1e-3f;
  }
  // Without a vertex exactly on the edge, the loop above would also pass for a sprite cut too far
  // in or shifted to the right.
  EXPECT_TRUE(onEdge);
  lib_->EndScene();
}

TEST_F(PrimitivesGlTest, TheDepthModeChoosesTheEmittersOfSpritesAndQuads) {
  // In these cases the sprite emitter is the depth mode plus 1 and the quad emitter is the depth
  // mode plus 6: mode 3 gives 4 and 9.
  struct Case {
    SLong depthMode;
    EmitterType sprite;
    EmitterType quad;
  } cases[] = {{0, 1, 6}, {3, 4, 9}, {4, 5, 10}};
  for (const Case& c : cases) {
    Begin();
    Translucent();
    SetGlobal(kGlobalDepthMode, c.depthMode);
    const ShapeVertex centre = At(0, 0, 40);
    const float halfSize = 1.0f;
    PolyRecord* rec = NextRecord();
    lib_->DrawSprite(&textured_, &centre, &halfSize, 0, 0, 0, 64, 32);
    EXPECT_EQ(rec->emitter, c.sprite);
    // Read before the quad is drawn, because the quad would become the head of the same list.
    const ScreenVertex& s = Queued<ScreenVertex>(kScreenTransparent, 0);
    switch (c.depthMode) {
      case 3:
        // Mode 3 puts every vertex at the far end of the depth range, whatever its distance.
        EXPECT_FLOAT_EQ(s.z, 1.0f);
        break;
      case 4:
        // Mode 4 scales the clip z linearly by 1 / far and leaves out the division by w.
        EXPECT_FLOAT_EQ(s.z, rec->first->z * (1.0f / kFar));
        break;
      default:
        EXPECT_FLOAT_EQ(s.z, rec->first->z / rec->first->w);
    }
    const ShapeVertex p = At(-1, 0, 40);
    const ShapeVertex q = At(1, 0, 40);
    const float a = 1.0f;
    const float zero = 0.0f;
    rec = NextRecord();
    ASSERT_EQ(lib_->DrawQuad(&textured_, &p, &q, &zero, &a, &zero, &a, 0, 0, 64, 32), CLib3D::kOk);
    EXPECT_EQ(rec->emitter, c.quad);
    lib_->EndScene();
  }
}

TEST_F(PrimitivesGlTest, ScreenSpaceSpritesTakeTheScreenDepthUndivided) {
  Begin();
  Translucent();
  // Render mode 11 switches to screen space, where the emitter is 11, outside the range that the
  // depth modes choose from.
  const SLong screen = 11;
  ASSERT_EQ(lib_->SetRenderMode(&screen), CLib3D::kOk);
  SetGlobal(kGlobalScreenDepth, 3);
  const ShapeVertex centre = At(0, 0, 2);
  const float halfSize = 0.25f;
  PolyRecord* rec = NextRecord();
  ASSERT_EQ(lib_->DrawSprite2D(&textured_, &centre, &halfSize, 0, 0, 0, 64, 32), CLib3D::kOk);
  EXPECT_EQ(rec->emitter, 11);
  const ScreenVertex& s = Queued<ScreenVertex>(kScreenTransparent, 0);
  EXPECT_FLOAT_EQ(s.z, lib_->ScreenDepth());
  // The centre lies at view depth 2, so a perspective sprite would have an rhw near 0.5. Here it
  // must follow from the screen depth alone and is close to 1.
  EXPECT_FLOAT_EQ(s.rhw, 1.0f - lib_->ScreenDepth());
  // The global counts steps of the depth epsilon, so the value 3 set above means three of them.
  EXPECT_FLOAT_EQ(lib_->ScreenDepth(), 3.0f * lib_->DepthEpsilon());
  lib_->EndScene();
}

// ---- quads and billboards ----

TEST_F(PrimitivesGlTest, AQuadRunsFromPMinusAToQMinusBWithItsTexelsUninset) {
  Begin();
  const ShapeVertex p = At(-5, 0, 50);
  const ShapeVertex q = At(5, 0, 60);
  const float ax = 0.0f, ay = 2.0f, bx = 0.0f, by = 3.0f;
  PolyRecord* rec = NextRecord();
  ASSERT_EQ(lib_->DrawQuad(&textured_, &p, &q, &ax, &ay, &bx, &by, 8, 4, 40, 20), CLib3D::kOk);
  ASSERT_EQ(rec->count, 4);
  // The ring is p - a, q - b, q + b, p + a: the first corner is (-5, 0 - 2) and the second (5, 0 -
  // 3). The texels carry no half-texel inset, so u starts at 8 / 64 where a sprite would have 8.5
  // / 64.
  const float expected[4][5] = {
      // view x, view y, view depth, u, v
      {-5, -2, 50, 8.0f / 64, 4.0f / 32},
      {5, -3, 60, 40.0f / 64, 4.0f / 32},
      {5, 3, 60, 40.0f / 64, 20.0f / 32},
      {-5, 2, 50, 8.0f / 64, 20.0f / 32},
  };
  const PolyVertex* v = rec->first;
  for (int i = 0; i < 4; ++i, v = v->next) {
    EXPECT_NEAR(ViewX(*v), expected[i][0], 1e-4f) << i;
    EXPECT_NEAR(ViewY(*v), expected[i][1], 1e-4f) << i;
    // Each end keeps its own depth, 50 or 60; unlike a sprite, a quad is not pulled toward the
    // viewer.
    EXPECT_FLOAT_EQ(v->w, expected[i][2]) << i;
    EXPECT_FLOAT_EQ(v->fu, expected[i][3]) << i;
    EXPECT_FLOAT_EQ(v->fv, expected[i][4]) << i;
  }
  EXPECT_EQ(rec->emitter, 6);
  lib_->EndScene();
}

// Text and boxes of the overlay: in the flat shade mode a quad takes the colour of SetColour,
// not the lighting's base colour.
TEST_F(PrimitivesGlTest, AQuadInTheFlatShadeModeShowsTheFlatColour) {
  const Material material = Flat(254);
  for (const ULong colour : {0xFF0000u, 0x0000FFu, 0x00FF00u}) {
    Begin();
    // The base colour is set to something other than the flat colours so that a mix-up of the two
    // shows in the result.
    ASSERT_EQ(lib_->SetLighting(0, 0xFFFFFF, 0x123456, 0, 0.0f, 1.0f), CLib3D::kOk);
    SLong mode = 3;
    lib_->SetShadeMode(&mode);
    ASSERT_EQ(lib_->SetColour(&colour), CLib3D::kOk);
    const ShapeVertex p = At(-5, 0, 50);
    const ShapeVertex q = At(5, 0, 50);
    const float ax = 0.0f, ay = -2.0f;  // the overlay's ring: the top edge first
    PolyRecord* rec = NextRecord();
    ASSERT_EQ(lib_->DrawQuad(&material, &p, &q, &ax, &ay, &ax, &ay, 0, 0, 64, 32), CLib3D::kOk);
    EXPECT_EQ(rec->first->diffuse, 0xFF000000u | colour);
    // The quad waits in the Renderer's lists until EndScene, so the back buffer can be read only
    // after it.
    ASSERT_EQ(lib_->EndScene(), CLib3D::kOk);
    EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), colour) << std::hex << colour;
  }
  // Other shade modes keep the sprite colour (mode 5: the base colour).
  Begin();
  ASSERT_EQ(lib_->SetLighting(0, 0xFFFFFF, 0x123456, 0, 0.0f, 1.0f), CLib3D::kOk);
  SLong mode = 5;
  lib_->SetShadeMode(&mode);
  const ULong red = 0xFF0000;
  ASSERT_EQ(lib_->SetColour(&red), CLib3D::kOk);
  const ShapeVertex p = At(-5, 0, 50);
  const ShapeVertex q = At(5, 0, 50);
  const float ax = 0.0f, ay = -2.0f;  // the overlay's ring: the top edge first
  PolyRecord* rec = NextRecord();
  ASSERT_EQ(lib_->DrawQuad(&material, &p, &q, &ax, &ay, &ax, &ay, 0, 0, 64, 32), CLib3D::kOk);
  EXPECT_EQ(rec->first->diffuse, 0xFF123456u);
  lib_->EndScene();
}

TEST_F(PrimitivesGlTest, ABillboardIsATenVertexFanInFrontOfTheScene) {
  Begin();
  Translucent();
  LoadObjectAt(2, 1, 50);
  const float halfSize = 5.0f;
  PolyRecord* rec = NextRecord();
  ASSERT_EQ(lib_->DrawBillboard(&textured_, 0, &halfSize, 0, 0, 0, 64, 32), CLib3D::kOk);
  ASSERT_EQ(rec->count, 10);
  // The billboard's texture rectangle is inset by half a texel on each side, as for sprites.
  const float u1 = 0.5f / 64, u2 = 63.5f / 64, v1 = 0.5f / 32, v2 = 31.5f / 32;
  // The centre comes first, then nine rim points of which the last repeats the first, (-5, 0), so
  // ten vertices make eight closed triangles. Texture coordinates run from u1, v1 on the middle
  // lines to u2, v2 at the outer edges, which mirrors one image into four quadrants.
  const float fan[10][4] = {{0, 0, u1, v1},   {-5, 0, u2, v1}, {-5, 5, u2, v2}, {0, 5, u1, v2},
                            {5, 5, u2, v2},   {5, 0, u2, v1},  {5, -5, u2, v2}, {0, -5, u1, v2},
                            {-5, -5, u2, v2}, {-5, 0, u2, v1}};
  const PolyVertex* v = rec->first;
  for (int i = 0; i < 10; ++i, v = v->next) {
    EXPECT_NEAR(ViewX(*v), 2.0f + fan[i][0], 1e-4f) << i;
    EXPECT_NEAR(ViewY(*v), 1.0f + fan[i][1], 1e-4f) << i;
    EXPECT_FLOAT_EQ(v->w, 50.0f) << i;
    // The clip z is replaced by a single depth epsilon while w stays 50. Divided by w it is almost
    // 0, the front of the depth range, yet the billboard keeps the size that belongs to its
    // distance.
    EXPECT_FLOAT_EQ(v->z, lib_->DepthEpsilon()) << i;
    EXPECT_FLOAT_EQ(v->fu, fan[i][2]) << i;
    EXPECT_FLOAT_EQ(v->fv, fan[i][3]) << i;
    EXPECT_EQ(v->specular, 0xFF000000u) << i;
  }
  // The fan turns about its first vertex, so the ring has to start at the centre; any other start
  // would give different triangles.
  EXPECT_EQ(rec->first, &rec->Vertices()[0]);
  EXPECT_EQ(rec->emitter, 1);
  const RenderList& list = r_->List(kScreenTransparent);
  ASSERT_EQ(list.EntryCount(), 1);
  EXPECT_EQ(list.Head()->vertexCount, 10u);
  const ScreenVertex& s = Queued<ScreenVertex>(kScreenTransparent, 3);
  EXPECT_FLOAT_EQ(s.z, lib_->DepthEpsilon() / 50.0f);
  EXPECT_FLOAT_EQ(s.rhw, 1.0f / 50.0f);
  lib_->EndScene();
}

TEST_F(PrimitivesGlTest, ABillboardNotMoreThanOneUnitAheadIsNotDrawn) {
  // The value 1.0 tests the limit itself, which is already refused; the other two lie inside it
  // and behind the viewer.
  for (float z : {1.0f, 0.5f, -20.0f}) {
    Begin();
    LoadObjectAt(0, 0, z);
    const float halfSize = 5.0f;
    void* before = lib_->Arena()->Mark();
    EXPECT_EQ(lib_->DrawBillboard(&textured_, 0, &halfSize, 0, 0, 0, 64, 32), CLib3D::kOk);
    EXPECT_EQ(lib_->Arena()->Mark(), before) << z;
    EXPECT_EQ(QueuedEntries(), 0u) << z;
    lib_->EndScene();
  }
}

TEST_F(PrimitivesGlTest, ASecondBillboardKeepsTheTexelAspectAndSortsOnlyWithTransparentTextures) {
  struct Case {
    UByte textureKind;
    EmitterType emitter;
    bool keyed;
  } cases[] = {{Material::kPlain, 6, false}, {Material::kOneBitAlpha, 1, true}};
  for (const Case& c : cases) {
    Begin();
    Material m = textured_;
    m.textureKind = c.textureKind;
    const ShapeVertex centre = At(0, 0, 100);
    const float halfSize = 2.0f;
    PolyRecord* rec = NextRecord();
    // Texels 0..64 by 0..16: (V2 - V1) / (U2 - U1) = (15 / 32) / (63 / 64).
    ASSERT_EQ(lib_->DrawBillboard2(&m, &centre, &halfSize, 0, 0, 0, 64, 16), CLib3D::kOk);
    ASSERT_EQ(rec->count, 4);
    const float halfWidth = 1.96f;
    // This comes to 3.92 * 0.46875 / 0.984375, about 1.867. The inset matters: with whole texels
    // the ratio would be 0.5 and the half height 1.96, the same as the half width.
    const float halfHeight = 2.0f * halfWidth * (15.0f / 32.0f) / (63.0f / 64.0f);
    const PolyVertex* v = rec->first;
    EXPECT_NEAR(ViewX(*v), -halfWidth, 1e-4f);
    EXPECT_NEAR(ViewY(*v), halfHeight, 1e-4f);
    // Two steps round the ring lead to the opposite corner, so two vertices settle the whole
    // rectangle.
    v = v->next->next;
    EXPECT_NEAR(ViewX(*v), halfWidth, 1e-4f);
    EXPECT_NEAR(ViewY(*v), -halfHeight, 1e-4f);
    EXPECT_FLOAT_EQ(v->w, 98.0f);
    EXPECT_EQ(rec->emitter, c.emitter);
    // A plain texture at full alpha needs no back-to-front order, so its key stays 0; one-bit
    // alpha also moves the billboard from the quad emitter to the sprite emitter.
    EXPECT_EQ(rec->sortKey != 0, c.keyed);
    lib_->EndScene();
  }
}

// ---- lines ----

TEST_F(PrimitivesGlTest, WithClippingOffALineIsNeverDroppedEvenBehindTheViewer) {
  const Material m = Flat(7);
  const ShapeVertex behind1 = At(0, 0, -10);
  const ShapeVertex behind2 = At(1, 0, -5);
  const ShapeVertex ahead = At(0, 0, 10);
  Begin();
  // Clipping on: a line wholly behind is dropped; one reaching ahead is kept.
  const SLong on = 10;
  ASSERT_EQ(lib_->SetRenderMode(&on), CLib3D::kOk);
  // Dropping a line still counts as success, so only the list's entry count tells the two outcomes
  // apart.
  EXPECT_EQ(lib_->DrawLine(&m, &behind1, &behind2), CLib3D::kOk);
  EXPECT_EQ(r_->List(kScreenLines).EntryCount(), 0);
  EXPECT_EQ(lib_->DrawLine(&m, &behind1, &ahead), CLib3D::kOk);
  EXPECT_EQ(r_->List(kScreenLines).EntryCount(), 1);
  // Clipping off: both are queued.
  const SLong off = 9;
  ASSERT_EQ(lib_->SetRenderMode(&off), CLib3D::kOk);
  EXPECT_EQ(lib_->DrawLine(&m, &behind1, &behind2), CLib3D::kOk);
  EXPECT_EQ(lib_->DrawLine(&m, &behind1, &ahead), CLib3D::kOk);
  // Entries add up within the frame: one line was kept with clipping on, and two more come with it
  // off.
  EXPECT_EQ(r_->List(kScreenLines).EntryCount(), 3);
  EXPECT_EQ(r_->List(kScreenLines).Head()->vertexCount, 2u);
  // Both bits of the mask must be set; the comparison leaves the other flags open.
  EXPECT_EQ(r_->CurrentVertexFlags() & 0x404u, 0x404u);
  lib_->EndScene();
}

TEST_F(PrimitivesGlTest, ALineAcrossTheViewIsClippedToTheScreenInItsColour) {
  struct Case {
    const char* name;
    Material material;
    SLong shadeMode;
    ULong expected;  // 0xRRGGBB
  };
  Material textured = textured_;
  // Index 254 stands for the flat colour: its palette entry would be (254, 252, 250), yet 0x20C040
  // is expected. In mode 7 that colour is modulated as well: 0xC0 gives (192 * 128 + 255) / 256 =
  // 96, or 0x60.
  const Case cases[] = {
      {"palette colour", Flat(7), 3, 0x070E15u},
      {"index 254", Flat(254), 3, 0x20C040u},
      {"textured", textured, 3, 0x20C040u},
      // (200, 144, 88) by 0x80: (c * 128 + 255) / 256.
      {"modulated", Flat(200), 5, 0x64482Cu},
      {"flat colour modulated", Flat(254), 7, 0x106020u},
  };
  for (const Case& c : cases) {
    Begin();
    // Flat colour 0x20C040; base colour 0x808080 modulates in shade mode 5.
    const ULong flat = 0x20C040;
    ASSERT_EQ(lib_->SetColour(&flat), CLib3D::kOk);
    ASSERT_EQ(lib_->SetLighting(0, 0xFFFFFF, 0x808080, 0, 0.0f, 1.0f), CLib3D::kOk);
    SLong mode = c.shadeMode;
    lib_->SetShadeMode(&mode);
    // A horizontal line through the middle of pixel row 24, from far left to far right of the
    // view at depth 10: both ends lie outside and are moved onto the side planes.
    const float w = 10.0f;
    // The centre of row 24 is half a pixel below the middle of the 48 rows, which is -0.5 / 24 of
    // the half height. Multiplying by w gives clip y, and dividing by the projection's vertical
    // scale gives view y.
    const float y = -0.5f / 24.0f * w / lib_->StackTop(0).m[1][1];
    const ShapeVertex a = At(-40, y, w);
    const ShapeVertex b = At(40, y, w);
    EXPECT_EQ(lib_->DrawLine(&c.material, &a, &b), CLib3D::kOk);
    ASSERT_EQ(r_->List(kScreenLines).EntryCount(), 1) << c.name;
    ASSERT_EQ(lib_->EndScene(), CLib3D::kOk);
    // Columns 1 and 62 lie close to the two edges, so a clipped end that falls short of its side
    // plane would show here.
    for (int x : {1, 20, 32, 62}) EXPECT_EQ(Pixel(x, 24), c.expected) << c.name << " x " << x;
    EXPECT_EQ(Pixel(32, 10), 0u) << c.name;
  }
}

// ---- points ----

TEST_F(PrimitivesGlTest, APointIsDroppedOnAnyClipBitAndDrawnInItsColourOtherwise) {
  const Material m = Flat(7);
  const float w = 10.0f;
  // At the centre of pixel (40, 24).
  const float x = 8.5f / 32.0f * w;
  // Pixel (40, 24) has its centre at (40.5, 24.5), which is 8.5 right of and 0.5 below the middle
  // of the screen. These are clip coordinates, and the table divides them by the projection's
  // scales.
  const float y = -0.5f / 24.0f * w;
  struct Case {
    float x, y, z;
    SLong keepColour;
    bool drawn;
    uint32_t pixel;
  };
  // This frame is opened only so that the projection's scales can be read; the table needs them
  // before the first case begins its own frame.
  Begin();
  const float sx = lib_->StackTop(0).m[0][0];
  const float sy = lib_->StackTop(0).m[1][1];
  lib_->EndScene();
  const Case cases[] = {
      {x / sx, y / sy, w, 0, true, 0x070E15u},  // the palette colour of index 7
      {x / sx, y / sy, w, 1, true, 0xC08040u},  // the vertex's own colour
      {-100, 0, w, 0, false, 0},                // left of the view
      {0, 0, -5, 0, false, 0},                  // behind the viewer
      {0, 0, 5000, 0, false, 0},                // beyond far
  };
  for (const Case& c : cases) {
    Begin();
    // Shade mode 3: no modulation by the base colour (0 after BeginScene).
    SLong mode = 3;
    lib_->SetShadeMode(&mode);
    PolyVertex v{};
    v.x = c.x;
    v.y = c.y;
    v.z = c.z;
    v.diffuse = 0xFFC08040u;
    EXPECT_EQ(lib_->DrawPoint(&m, &v, c.keepColour), CLib3D::kOk);
    // Each case has its own frame, so the list holds this point alone or nothing.
    EXPECT_EQ(r_->List(kScreenPoints).EntryCount(), c.drawn ? 1 : 0) << c.x << " " << c.z;
    ASSERT_EQ(lib_->EndScene(), CLib3D::kOk);
    if (c.drawn) {
      EXPECT_EQ(Pixel(40, 24), c.pixel);
      // The neighbouring pixel stays black, which shows that the point does not spread to the
      // right.
      EXPECT_EQ(Pixel(41, 24), 0u);
    }
  }
}

// ---- trails ----

TEST_F(PrimitivesGlTest, ATrailGoesToTheThreeDimensionalListsWithItsTexelMapping) {
  Begin();
  Translucent();
  // Trails are drawn with the Renderer's own camera, which the 3D engine sets.
  RenderCamera camera;
  camera.SetPerspective(1.2f, 4.0f / 3.0f, kNear, kFar);
  camera.SetDepthRange(0.0f, 1.0f);
  camera.SetFromAngles(0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f});
  // The camera is handed over by address, so it is a local of the whole test and outlives the
  // EndScene that draws the trail.
  r_->SetCamera(&camera);
  const float from[3] = {-5, 0, 20};
  const float to[3] = {5, 0, 20};
  const float width = 1.0f;
  EXPECT_EQ(lib_->DrawTrail(&textured_, from, to, &width, 8, 4, 40, 20), CLib3D::kOk);
  const RenderList& list = r_->List(kWorldTransparent);
  ASSERT_EQ(list.EntryCount(), 1);
  const RenderEntry& entry = *list.Head();
  EXPECT_EQ(entry.vertexCount, 4u);
  // The 0x400 bit, which the line test finds set for screen-space lines, must be clear for a trail
  // given in world coordinates.
  EXPECT_EQ(entry.flags & 0x400u, 0u);
  EXPECT_EQ(entry.flags & 0x800u, 0x800u);
  // The material's texture stayed bound.
  EXPECT_FALSE(entry.textures[0].Empty());
  // From the first end (a, b), across to the second (c, b), (c, d), and back (a, d).
  const float uv[4][2] = {{8.0f / 64, 4.0f / 32},
                          {40.0f / 64, 4.0f / 32},
                          {40.0f / 64, 20.0f / 32},
                          {8.0f / 64, 20.0f / 32}};
  for (uint32_t i = 0; i < 4; ++i) {
    const WorldVertex& v = Queued<WorldVertex>(kWorldTransparent, i);
    EXPECT_FLOAT_EQ(v.u0, uv[i][0]) << i;
    EXPECT_FLOAT_EQ(v.v0, uv[i][1]) << i;
    // Translucent() is in force, yet the vertices stay opaque white: a trail does not carry the
    // global alpha in its diffuse colour.
    EXPECT_EQ(v.diffuse, 0xFFFFFFFFu) << i;
  }
  lib_->EndScene();
}

// ---- the vignette ----

TEST_F(PrimitivesGlTest, TheVignetteIsWeakestInTheMiddleAndFullAtTheBorder) {
  Begin();
  EXPECT_EQ(lib_->DrawTriangleTable(0xFF0000, 200), CLib3D::kOk);
  const RenderList& list = r_->List(kScreenTransparent);
  // Each of the eight border points starts one triangle with the centre, and every triangle is an
  // entry of its own.
  ASSERT_EQ(list.EntryCount(), 8);
  const ViewportMapping vp = Viewport();
  // The newest triangle closes the fan: centre, border point 0 (-1, -1), border point 7 (-1, 0).
  const ScreenVertex& centre = Queued<ScreenVertex>(kScreenTransparent, 0);
  const ScreenVertex& first = Queued<ScreenVertex>(kScreenTransparent, 1);
  const ScreenVertex& last = Queued<ScreenVertex>(kScreenTransparent, 2);
  // The strength 200 is 0xC8 and becomes the alpha of the centre, while the border has alpha 255
  // whatever the strength.
  EXPECT_EQ(centre.diffuse, 0xC8FF0000u);
  EXPECT_EQ(first.diffuse, 0xFFFF0000u);
  EXPECT_EQ(last.diffuse, 0xFFFF0000u);
  EXPECT_FLOAT_EQ(centre.x, vp.centreX);
  EXPECT_FLOAT_EQ(centre.y, vp.centreY);
  EXPECT_FLOAT_EQ(first.x, vp.centreX - vp.scaleX);
  EXPECT_FLOAT_EQ(first.y, vp.centreY - vp.scaleY);
  EXPECT_FLOAT_EQ(last.x, vp.centreX - vp.scaleX);
  EXPECT_FLOAT_EQ(last.y, vp.centreY);
  for (const ScreenVertex* v : {&centre, &first, &last}) {
    EXPECT_EQ(v->specular, 0xFF000000u);
    EXPECT_FLOAT_EQ(v->z, 0.0f);
  }
  // The key is fixed and not taken from the depth, which would give 0 at z = 0. Keys grow with
  // distance, so 1 places the vignette among the nearest primitives.
  EXPECT_EQ(list.Head()->sortKey, 1u);

  ASSERT_EQ(lib_->EndScene(), CLib3D::kOk);
  // Red over black, blended by the alpha: 200 in the middle, rising to 255 at the border.
  EXPECT_NEAR(Red(Pixel(32, 24)), 200, 3);
  // The tolerance allows for pixel centres lying half a pixel inside the border and for rounding
  // in the interpolation and the blend.
  EXPECT_NEAR(Red(Pixel(0, 0)), 255, 3);
  EXPECT_NEAR(Red(Pixel(63, 47)), 255, 3);
  EXPECT_NEAR(Red(Pixel(0, 24)), 255, 3);
  int previous = 0;
  // Walks the middle row from the centre to the right. The alpha gains 55 over 32 pixels, about 7
  // a step, and the check asks only that red never falls.
  for (int x = 32; x < 64; x += 4) {
    const int red = Red(Pixel(x, 24));
    EXPECT_GE(red, previous) << x;
    previous = red;
  }
}

}  // namespace
}  // namespace lib3d_primitives_gl_test
