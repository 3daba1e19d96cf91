// The polygon pipeline without a device: the frame arena, the shape-vertex copies, sort keys,
// the vertex-count limits of BeginPoly, shading by mode, and what processing, clipping and the
// emitters make of a polygon (read from its record and from the staging buffer, which the
// emitters fill before anything reaches the Renderer).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <vector>

#include "render/lib3d_object.h"
#include "render/renderer.h"

namespace lib3d_poly_test {
// Heap allocations made by this test program (operator new below counts them).
std::atomic<long> g_heapAllocations{0};
}  // namespace lib3d_poly_test

// Every plain form is replaced, so that each allocation and its release meet in malloc and free.
void* operator new(std::size_t size) {
  ++lib3d_poly_test::g_heapAllocations;
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++lib3d_poly_test::g_heapAllocations;
  return std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace lib3d_poly_test {
namespace {

// ---- the frame arena ----

TEST(FrameArenaTest, AllocationsAreAlignedDistinctAndRoundedTo8) {
  FrameArena arena;
  std::vector<uintptr_t> starts;
  const size_t sizes[] = {1, 7, 8, 13, 60, 71, 200};
  for (size_t size : sizes) {
    const uintptr_t p = reinterpret_cast<uintptr_t>(arena.Alloc(size));
    EXPECT_EQ(p % 8, 0u) << size;
    starts.push_back(p);
  }
  // Bump allocation: each next start is the previous one plus its size rounded up to 8.
  for (size_t i = 1; i < starts.size(); ++i) {
    EXPECT_EQ(starts[i] - starts[i - 1], (sizes[i - 1] + 7) / 8 * 8) << i;
  }
  EXPECT_EQ(arena.BlockCount(), 1u);
}

TEST(FrameArenaTest, BlocksAreTakenInTurnAndReusedAfterReset) {
  FrameArena arena;
  auto frame = [&arena] {
    std::vector<void*> got;
    for (int i = 0; i < 3000; ++i) got.push_back(arena.Alloc(100));  // about 5 blocks
    return got;
  };
  const std::vector<void*> first = frame();
  const size_t blocks = arena.BlockCount();
  EXPECT_GE(blocks, 5u);
  EXPECT_EQ(std::set<void*>(first.begin(), first.end()).size(), first.size());
  arena.Reset();
  const std::vector<void*> second = frame();
  EXPECT_EQ(arena.BlockCount(), blocks);
  EXPECT_EQ(second, first);  // the same memory in the same order
}

TEST(FrameArenaTest, ARequestLargerThanABlockGetsABlockOfItsOwnKeptForLaterFrames) {
  FrameArena arena;
  arena.Alloc(1000);
  const size_t big = FrameArena::kBlockBytes + 10000;
  auto* p = static_cast<UByte*>(arena.Alloc(big));
  std::memset(p, 0xAB, big);  // the whole request is usable (the sanitizer checks the bounds)
  void* after = arena.Alloc(16);
  EXPECT_EQ(arena.BlockCount(), 3u);  // the first, the large one, and one after it
  arena.Reset();
  arena.Alloc(1000);
  EXPECT_EQ(arena.Alloc(big), p);
  EXPECT_EQ(arena.Alloc(16), after);
  EXPECT_EQ(arena.BlockCount(), 3u);
}

TEST(FrameArenaTest, ReleaseToReturnsToTheMarkEvenFromALaterBlock) {
  FrameArena arena;
  arena.Alloc(FrameArena::kBlockBytes - 64);
  void* mark = arena.Mark();
  void* a = arena.Alloc(32);
  EXPECT_EQ(a, mark);
  arena.Alloc(4096);  // does not fit: the next block
  EXPECT_EQ(arena.BlockCount(), 2u);
  arena.ReleaseTo(mark);
  EXPECT_EQ(arena.Alloc(32), a);
  // A release within the current block.
  void* m2 = arena.Mark();
  arena.Alloc(16);
  arena.ReleaseTo(m2);
  EXPECT_EQ(arena.Mark(), m2);
}

TEST(ShapeVertexCopyTest, CopiesAll46BytesOrTheFirst40) {
  ShapeVertex s{};
  s.x = 1.0f;
  s.y = 2.0f;
  s.z = 3.0f;
  s.w = 4.0f;
  s.diffuse = 0x11223344;
  s.specular = 0x55667788;
  s.u = 10;
  s.v = 20;
  s.u2 = 30;
  s.v2 = 40;
  s.flags = 0xCAFE;
  s.tag = 77;
  PolyVertex full{};
  full.vflags = -1;
  full.tag = -1;
  CopyShapeVertex(s, full);
  PolyVertex core{};
  core.vflags = -1;
  core.tag = -1;
  CopyShapeVertexCore(s, core);
  for (const PolyVertex* v : {&full, &core}) {
    EXPECT_EQ(v->x, 1.0f);
    EXPECT_EQ(v->z, 3.0f);
    EXPECT_EQ(v->nx, 4.0f);
    EXPECT_EQ(v->diffuse, 0x11223344u);
    EXPECT_EQ(v->specular, 0x55667788u);
    EXPECT_EQ(v->u, 10);
    EXPECT_EQ(v->v2, 40);
  }
  EXPECT_EQ(full.vflags, 0xCAFE);
  EXPECT_EQ(full.tag, 77);
  EXPECT_EQ(core.vflags, -1);
  EXPECT_EQ(core.tag, -1);
}

TEST(SortKeyTest, ScalesTheBiasedDepthToThirtyTwoBits) {
  struct Case {
    float z, scale, bias;
    ULong key;
  } cases[] = {
      {500.0f, 0.001f, 0.0f, 0x80000000u},  // half way
      {0.0f, 0.001f, 0.0f, 0u},
      {-5.0f, 0.001f, 0.0f, 0u},
      {1000.0f, 0.001f, 0.0f, 0xFFFFFFFFu},
      {2000.0f, 0.001f, 0.0f, 0xFFFFFFFFu},
      {600.0f, 0.001f, -100.0f, 0x80000000u},  // the bias comes off first
      {250.0f, 0.001f, 0.0f, 0x40000000u},
  };
  for (const Case& c : cases) {
    const ULong key = Lib3D::SortKey(c.z, c.scale, c.bias);
    // Float products near half way may round a few units either side.
    EXPECT_NEAR(static_cast<double>(key), static_cast<double>(c.key), 1024.0)
        << c.z << " " << c.bias;
  }
  EXPECT_LT(Lib3D::SortKey(100.0f, 0.001f, 0.0f), Lib3D::SortKey(101.0f, 0.001f, 0.0f));
}

// ---- the library without a device ----

class PolyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lib3d::ResetSharedForTests();
    CreateTheRenderer();
    lib_ = static_cast<Lib3D*>(CreateLib3D(IID_ILib3D));
    ASSERT_NE(lib_, nullptr);
  }
  void TearDown() override {
    lib_->Release();
    DestroyTheRenderer();
    lib3d::ResetSharedForTests();
  }

  // Identity object and viewer, a 90-degree projection with near 1 and far 1000: clip x and y
  // are the view x and y, w the view depth.
  void PlainView() {
    for (SLong s = 0; s < 3; ++s) lib_->LoadIdentity(&s);
    const UWord fov = 16384;
    const float nearZ = 1.0f;
    const float farZ = 1000.0f;
    ASSERT_EQ(lib_->SetViewer(&fov, &nearZ, &farZ, 0), CLib3D::kOk);
  }

  void SetMode(SLong mode) { lib_->SetShadeMode(&mode); }

  Lib3D* lib_ = nullptr;
};

TEST_F(PolyTest, BeginPolyRefusesCountsOutside1To1018AndAllocatesNothing) {
  // Every form opens 1 and 1018; 0, negatives and 1019 on are refused with E_INVALIDARG.
  using Begin = PolyVertex* (*)(Lib3D&, const SLong*);
  const Begin forms[] = {
      [](Lib3D& l, const SLong* n) { return l.BeginPolyNoMat(n); },
      [](Lib3D& l, const SLong* n) { return l.BeginPoly2NoMat(n); },
      [](Lib3D& l, const SLong* n) {
        const Material m;
        return l.BeginPoly(&m, n);
      },
      [](Lib3D& l, const SLong* n) {
        const Material m;
        return l.BeginPoly2(&m, n);
      },
  };
  for (int f = 0; f < 4; ++f) {
    for (SLong n : {0, -1, -100000, 1019, 1024, 70000}) {
      lib3d::g_lastError = 0;
      const void* mark = lib_->Arena() != nullptr ? lib_->Arena()->Mark() : nullptr;
      const size_t blocks = lib_->Arena() != nullptr ? lib_->Arena()->BlockCount() : 0;
      EXPECT_EQ(forms[f](*lib_, &n), nullptr) << f << " " << n;
      EXPECT_EQ(lib3d::g_lastError, CLib3D::kInvalidArg) << f << " " << n;
      if (lib_->Arena() != nullptr) {
        EXPECT_EQ(lib_->Arena()->Mark(), mark);
        EXPECT_EQ(lib_->Arena()->BlockCount(), blocks);
      }
    }
    EXPECT_EQ(forms[f](*lib_, nullptr), nullptr);
    for (SLong n : {1, 3, 1018}) {
      PolyVertex* v = forms[f](*lib_, &n);
      ASSERT_NE(v, nullptr) << f << " " << n;
      std::memset(static_cast<void*>(v), 0, sizeof(PolyVertex) * n);  // all of it is writable
      ASSERT_NE(lib_->CurrentPolygon(), nullptr);
      EXPECT_EQ(lib_->CurrentPolygon()->count, n);
      EXPECT_EQ(lib_->CurrentPolygon()->codeAnd, -1);
      EXPECT_EQ(lib_->CurrentPolygon()->codeOr, 0);
    }
  }
}

TEST_F(PolyTest, EndPolyWithNoOpenPolygonDrawsNothingAndSucceeds) {
  EXPECT_EQ(lib_->EndPoly(), CLib3D::kOk);
  EXPECT_EQ(lib_->EndPoly2(), CLib3D::kOk);
  // Closing twice: the second close finds nothing open.
  PlainView();
  const SLong n = 3;
  PolyVertex* v = lib_->BeginPolyNoMat(&n);
  ASSERT_NE(v, nullptr);
  for (int i = 0; i < 3; ++i) {
    v[i] = PolyVertex{};
    v[i].x = static_cast<float>(i);
    v[i].y = static_cast<float>(i % 2);
    v[i].z = 10.0f;
  }
  EXPECT_EQ(lib_->EndPoly(), CLib3D::kOk);
  EXPECT_EQ(lib_->CurrentPolygon(), nullptr);
  EXPECT_EQ(lib_->EndPoly(), CLib3D::kOk);
}

// The state behind the shade table: alpha 0x80, flat colour, a ramp read at index 127 (the world
// light is zero, so the index is the ramp offset times its scale), base colour, specular table,
// and an untextured material of colour index 7 in a palette block.
class ShadeTest : public PolyTest {
 protected:
  void SetUp() override {
    PolyTest::SetUp();
    PlainView();
    palettes_.assign(768 * 2, 0);
    palettes_[7 * 3 + 0] = 0x20;
    palettes_[7 * 3 + 1] = 0x40;
    palettes_[7 * 3 + 2] = 0x80;
    palettes_[768 + 7 * 3] = 0xEE;  // palette 1 differs: an untextured material reads palette 0
    ASSERT_EQ(lib_->SetPalettes(palettes_.data()), CLib3D::kOk);
    SLong id = kGlobalAlpha;
    SLong alpha = 0x80;
    ASSERT_EQ(lib_->SetGlobal(&id, &alpha), CLib3D::kOk);
    const ULong flat = 0x00123456;
    lib_->SetColour(&flat);
    lib_->SetLighting(0x00000000, 0x00FFFFFF, 0x00405060, 0x00FFFFFF, -0.5f, 0.5f);
    Material m;
    m.colourIndex = 7;
    m.colourWord = 7 | Material::kPaletteColour;
    ASSERT_EQ(lib_->SetMaterial(&m, 1), CLib3D::kOk);
  }

  // Opens, fills and processes a triangle at depth 10, facing the viewer; the processed
  // vertices stay readable in the frame arena.
  PolyRecord* ProcessTriangle() {
    const SLong n = 3;
    PolyVertex* v = lib_->BeginPolyNoMat(&n);
    if (v == nullptr) return nullptr;
    for (int i = 0; i < 3; ++i) {
      v[i] = PolyVertex{};
      v[i].x = i == 1 ? 1.0f : 0.0f;
      v[i].y = i == 2 ? 1.0f : 0.0f;
      v[i].z = 10.0f;
      v[i].nx = 0.0f;
      v[i].ny = 0.0f;
      v[i].nz = -1.0f;
    }
    PolyRecord* poly = lib_->CurrentPolygon();
    lib_->ProcessPolygon(*poly);
    return poly;
  }

  std::vector<UByte> palettes_;
};

ULong ModulateRgb(ULong c, ULong p) {
  ULong out = 0;
  for (int s = 0; s <= 16; s += 8) {
    out |= ((((c >> s) & 0xFF) * ((p >> s) & 0xFF) + 255) / 256) << s;
  }
  return out;
}

TEST_F(ShadeTest, EveryShadeModeGivesItsDiffuseAlphaAndSpecular) {
  ASSERT_NE(ProcessTriangle(), nullptr);  // takes the palette colour of index 7
  lib3d::g_zScale = 0.001f;
  const ULong p = 0x00204080;
  const ULong ramp = lib3d::g_rampTable[127];
  const ULong spec = lib3d::g_specularTable[255];  // the normal faces the eye
  ASSERT_NE(ramp, 0u);
  ASSERT_EQ(spec, 0x00FFFFFFu);
  const ULong kKeep = 0xDEADBEEF;  // marks a mode that leaves the caller's colours
  struct Case {
    SLong mode;
    ULong diffuse, specular;
  } cases[] = {
      {0, 0xFFFFFFFF, 0},  // alpha 255 - 255 N.L with N.L = 0
      {1, 0x80FFFFFF, 0},
      {2, kKeep, kKeep},
      {3, 0x80123456, 0},
      {4, 0x80FF7F7F, 0},  // white half way to red at w 500 and 1/far 0.001
      {5, 0x80405060, 0},
      {6, 0x80000000 | ramp, 0},
      {7, 0x80000000 | ramp, spec},
      {8, (127u << 24) | p, 0},  // the ramp index is the alpha
      {9, 0x80000000 | p, 0},
      {10, kKeep, kKeep},
      {11, kKeep, kKeep},
      {12, kKeep, kKeep},
      {13, 0x80000000 | ModulateRgb(0x405060, p), 0},
      {14, 0x80000000 | ModulateRgb(ramp, p), 0},
      {15, 0x80000000 | ModulateRgb(ramp, p), spec},
  };
  for (const Case& c : cases) {
    PolyVertex v{};
    v.x = 0.0f;
    v.y = 0.0f;
    v.w = 500.0f;
    v.nx = 0.0f;
    v.ny = 0.0f;
    v.nz = -1.0f;
    if (c.diffuse == kKeep) {
      v.diffuse = kKeep;
      v.specular = kKeep;
    }
    lib_->ShadeVertex(v, c.mode);
    EXPECT_EQ(v.diffuse, c.diffuse) << "mode " << c.mode;
    EXPECT_EQ(v.specular, c.specular) << "mode " << c.mode;
  }
}

TEST_F(ShadeTest, AnUntexturedPolygonInMode6IsLitAsMode14WithItsPaletteColour) {
  SetMode(6);
  PolyRecord* poly = ProcessTriangle();
  ASSERT_NE(poly, nullptr);
  const ULong expected = 0x80000000u | ModulateRgb(lib3d::g_rampTable[127], 0x00204080);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(poly->Vertices()[i].diffuse, expected) << i;
    EXPECT_EQ(poly->Vertices()[i].specular & 0x00FFFFFF, 0u) << i;
  }
  // Modes 2 and 3 are not moved: mode 3 takes the flat colour.
  SetMode(3);
  poly = ProcessTriangle();
  ASSERT_NE(poly, nullptr);
  EXPECT_EQ(poly->Vertices()[0].diffuse, 0x80123456u);
}

TEST_F(ShadeTest, ProcessingLinksTheRingAndGathersTheClipCodes) {
  PolyRecord* poly = ProcessTriangle();
  ASSERT_NE(poly, nullptr);
  PolyVertex* v = poly->Vertices();
  EXPECT_EQ(v[0].next, &v[1]);
  EXPECT_EQ(v[1].next, &v[2]);
  EXPECT_EQ(v[2].next, &v[0]);
  EXPECT_FLOAT_EQ(v[1].x, 1.0f);
  EXPECT_FLOAT_EQ(v[1].w, 10.0f);
  EXPECT_EQ(poly->codeAnd, 0);
  EXPECT_EQ(poly->codeOr, 0);

  // One vertex behind the near plane and left of the view: its bits reach the OR only.
  const SLong n = 3;
  v = lib_->BeginPolyNoMat(&n);
  ASSERT_NE(v, nullptr);
  const float pos[3][3] = {{0, 0, 10}, {-5, 0, 0.5f}, {0, 1, 10}};
  for (int i = 0; i < 3; ++i) {
    v[i] = PolyVertex{};
    v[i].x = pos[i][0];
    v[i].y = pos[i][1];
    v[i].z = pos[i][2];
  }
  poly = lib_->CurrentPolygon();
  lib_->ProcessPolygon(*poly);
  EXPECT_EQ(v[1].code, 32 | 2);
  EXPECT_EQ(poly->codeOr, 32 | 2);
  EXPECT_EQ(poly->codeAnd, 0);
}

TEST_F(PolyTest, RenderTargetTexelsMapOntoTheTexturesTexelsAndNoPairsLeaveThemAlone) {
  PlainView();
  PolyVertex v{};
  v.z = 10.0f;
  v.u = 32;
  v.v = static_cast<SLong>(0xABCD0000u | 0xFFF0);  // only the low half counts: -16
  PolyVertex target = v;
  lib_->ProcessVertex(target, 1 | Lib3D::kRenderTargetBit, 2);
  EXPECT_FLOAT_EQ(target.fu, 32.0f * 255.0f / 65536.0f + 1.0f / 512.0f);
  EXPECT_FLOAT_EQ(target.fv, -16.0f * 255.0f / 65536.0f + 1.0f / 512.0f);
  PolyVertex none = v;
  lib_->ProcessVertex(none, 0, 2);
  EXPECT_EQ(none.u, 32);
  EXPECT_EQ(none.v, v.v);
}

TEST_F(PolyTest, DepthModesChooseTheEmitterAndItsDepth) {
  PlainView();
  SLong mode = 2;  // keep the caller's colours
  lib_->SetShadeMode(&mode);
  auto draw = [this](float depth) {
    const SLong n = 3;
    PolyVertex* v = lib_->BeginPolyNoMat(&n);
    for (int i = 0; i < 3; ++i) {
      v[i] = PolyVertex{};
      v[i].x = i == 1 ? 1.0f : 0.0f;
      v[i].y = i == 2 ? 1.0f : 0.0f;
      v[i].z = depth;
      v[i].diffuse = 0xFF00FF00;
    }
    PolyRecord* poly = lib_->CurrentPolygon();
    EXPECT_EQ(lib_->EndPoly(), CLib3D::kOk);
    return poly;
  };
  struct Case {
    SLong depthMode;
    EmitterType emitter;
  } cases[] = {{0, 6}, {1, 7}, {2, 8}, {3, 9}, {4, 10}};
  for (const Case& c : cases) {
    SLong id = kGlobalDepthMode;
    SLong value = c.depthMode;
    ASSERT_EQ(lib_->SetGlobal(&id, &value), CLib3D::kOk);
    PolyRecord* poly = draw(100.0f);
    EXPECT_EQ(poly->emitter, c.emitter);
    const ScreenVertex& s = lib3d::g_staging[0];
    const PolyVertex& v = poly->Vertices()[0];
    EXPECT_FLOAT_EQ(s.rhw, 1.0f / 100.0f);
    EXPECT_EQ(s.diffuse, 0xFF00FF00u);
    switch (c.depthMode) {
      case 0:
        EXPECT_FLOAT_EQ(s.z, v.z / v.w);
        break;
      case 1:
        EXPECT_FLOAT_EQ(s.z, v.z / v.w + 1.0f / 8192.0f);
        break;
      case 2:
        EXPECT_FLOAT_EQ(s.z, v.z / v.w + 1.0f / 4096.0f);
        break;
      case 3:
        for (int i = 0; i < 3; ++i) EXPECT_EQ(lib3d::g_staging[i].z, 1.0f);
        break;
      case 4:
        EXPECT_FLOAT_EQ(s.z, v.z * (1.0f / 1000.0f));
        break;
    }
  }
}

TEST_F(PolyTest, TenThousandPolygonsAFrameAllocateNothingAfterTheFirstFrame) {
  PlainView();
  SLong mode = 2;
  lib_->SetShadeMode(&mode);
  // Visible, crossing the near and left planes (clipped), and wholly left (rejected), in turn.
  const float shapes[3][3][3] = {
      {{0, 0, 10}, {1, 0, 10}, {0, 1, 10}},
      {{0, 0, 10}, {-30, 0, 0.5f}, {0, 1, 10}},
      {{-50, 0, 10}, {-40, 0, 10}, {-45, 1, 10}},
  };
  auto frame = [&] {
    for (int i = 0; i < 10000; ++i) {
      const float(&s)[3][3] = shapes[i % 3];
      const SLong n = 3;
      PolyVertex* v = lib_->BeginPolyNoMat(&n);
      if (v == nullptr) return false;
      for (int k = 0; k < 3; ++k) {
        v[k] = PolyVertex{};
        v[k].x = s[k][0];
        v[k].y = s[k][1];
        v[k].z = s[k][2];
      }
      if (lib_->EndPoly() != CLib3D::kOk) return false;
    }
    return true;
  };
  ASSERT_TRUE(frame());
  ASSERT_NE(lib_->Arena(), nullptr);
  const size_t blocks = lib_->Arena()->BlockCount();
  EXPECT_GT(blocks, 1u);   // the frame needed more than one block
  lib_->Arena()->Reset();  // what BeginScene does for the arena
  const long before = g_heapAllocations.load();
  ASSERT_TRUE(frame());
  EXPECT_EQ(g_heapAllocations.load() - before, 0);
  EXPECT_EQ(lib_->Arena()->BlockCount(), blocks);
}

}  // namespace
}  // namespace lib3d_poly_test
