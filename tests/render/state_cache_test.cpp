/*
 * Runs the render state cache against a device that records its calls, and counts which sets get
 * through. Each test goes through the cached setters, then reads the recorder's call texts and its
 * last texture or matrix. Where a value is cached, a repeat should leave no call and a change
 * should leave one. The cache lies outside the fixture, so SetUp initialises it before each test,
 * and tests that need a blank cache midway call InitStateCache again.
 */
#include "render/state_cache.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/settings_file.h"
#include "render/support/recording_device.h"
#include "render/texture_entry.h"
#include "support/temp_folder.h"

namespace {

// Counts up row by row from the seed: Matrix(1.0f) holds 1 to 16 and Matrix(2.0f) holds 2 to 17,
// so the two differ in every element.
gfx::D3DMATRIX Matrix(float seed) {
  gfx::D3DMATRIX m{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] = seed + static_cast<float>(r * 4 + c);
  return m;
}

class StateCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stale-texture test reads tlx_out.txt back from this folder, so the folder has to be set
    // before anything is logged.
    SetSettingsFolder(dir_.path());
    InitStateCache();
    first_.texture = new testsupport::RecordedTexture;
    second_.texture = new testsupport::RecordedTexture;
  }
  void TearDown() override {
    // For the test that releases first_ itself, this frees the replacement texture it put in the
    // entry.
    ReleaseTextureEntry(first_);
    ReleaseTextureEntry(second_);
  }

  testsupport::TempFolder dir_;
  testsupport::RecordingDevice device_;
  TextureEntry first_;
  TextureEntry second_;
};

TEST_F(StateCacheTest, CachedStagesSkipTheSameTextureHigherStagesAlwaysSend) {
  struct Case {
    gfx::DWORD stage;
    // Device calls left by two identical binds: 1 where the second is skipped, 2 where both are
    // sent.
    size_t calls;
  } cases[] = {{0, 1}, {2, 1}, {5, 1}, {6, 2}, {7, 2}};
  for (const Case& c : cases) {
    InitStateCache();
    device_.calls.clear();
    SetTextureCached(&device_, c.stage, RefOf(first_));
    SetTextureCached(&device_, c.stage, RefOf(first_));
    EXPECT_EQ(device_.Count("SetTexture "), c.calls) << "stage " << c.stage;
    EXPECT_EQ(device_.lastTexture, first_.texture);
  }
}

TEST_F(StateCacheTest, ADifferentTextureOrAnUnbindReachesTheDevice) {
  SetTextureCached(&device_, 2, RefOf(first_));
  SetTextureCached(&device_, 2, RefOf(second_));
  EXPECT_EQ(device_.lastTexture, second_.texture);
  SetTextureCached(&device_, 2, TextureRef{});
  SetTextureCached(&device_, 2, TextureRef{});
  EXPECT_EQ(device_.lastTexture, nullptr);
  // The first unbind after initialisation is sent too: the cache knew nothing of the stage.
  SetTextureCached(&device_, 3, TextureRef{});
  // Five calls, four sent: stage 2 gets the first texture, the second and one unbind, its repeated
  // unbind is skipped, and stage 3 gets its own unbind.
  EXPECT_EQ(device_.Count("SetTexture "), 4u);
}

TEST_F(StateCacheTest, AReleasedTextureIsNotBoundAndIsLogged) {
  const TextureRef stale = RefOf(first_);
  SetTextureCached(&device_, 1, RefOf(second_));
  ReleaseTextureEntry(first_);
  // The entry is made again: a reference from before the release still names the old texture.
  first_.texture = new testsupport::RecordedTexture;
  device_.calls.clear();

  SetTextureCached(&device_, 1, stale);
  // Stage 7 sends even repeats, so silence here comes from the stale reference and not from a
  // cache hit.
  SetTextureCached(&device_, 7, stale);
  EXPECT_EQ(device_.Count("SetTexture "), 0u);
  // Refusing a stale reference must not unbind the stage: the texture bound before it stays.
  EXPECT_EQ(device_.lastTexture, second_.texture);
  EXPECT_NE(dir_.Read("tlx_out.txt")
                .find("*** pTexture->__vfptr == NULL before "
                      "pDevice->SetTexture(Sample, pTexture)  **** \n"),
            std::string::npos);

  // A reference taken after the new texture was made binds it.
  SetTextureCached(&device_, 1, RefOf(first_));
  EXPECT_EQ(device_.lastTexture, first_.texture);
}

TEST_F(StateCacheTest, TransformsAreComparedByContent) {
  using Setter = void (*)(gfx::Device*, const gfx::D3DMATRIX*);
  struct Case {
    Setter set;
    gfx::D3DTRANSFORMSTATETYPE state;
  } cases[] = {{&SetWorldTransformCached, gfx::D3DTS_WORLD},
               {&SetViewTransformCached, gfx::D3DTS_VIEW},
               {&SetProjectionTransformCached, gfx::D3DTS_PROJECTION}};
  const std::string callOf = "SetTransform ";
  for (const Case& c : cases) {
    // Only the record is cleared, not the cache; each setter still meets its first matrix here, so
    // that call is sent.
    device_.calls.clear();
    const gfx::D3DMATRIX a = Matrix(1.0f);
    const gfx::D3DMATRIX sameAsA = Matrix(1.0f);
    const gfx::D3DMATRIX b = Matrix(2.0f);
    c.set(&device_, &a);
    c.set(&device_, &sameAsA);  // equal content at another address
    EXPECT_EQ(device_.Count(callOf), 1u) << c.state;
    c.set(&device_, &b);
    EXPECT_EQ(device_.Count(callOf), 2u) << c.state;
    EXPECT_EQ(std::memcmp(&device_.lastMatrix, &b, sizeof b), 0);
    EXPECT_EQ(device_.calls.back(), callOf + std::to_string(c.state));
  }
  // The three are cached apart: the same matrix as the object transform still sets the view.
  InitStateCache();
  device_.calls.clear();
  const gfx::D3DMATRIX m = Matrix(3.0f);
  SetWorldTransformCached(&device_, &m);
  SetViewTransformCached(&device_, &m);
  // One entry shared by both would have dropped the second call as a repeat.
  EXPECT_EQ(device_.Count(callOf), 2u);
}

TEST_F(StateCacheTest, TheFirstSetOfEachScalarReachesTheDeviceThenRepeatsAreSkipped) {
  using Setter = void (*)(gfx::Device*, gfx::DWORD);
  struct Case {
    Setter set;
    gfx::D3DRENDERSTATETYPE state;
    // The first value is 0, so a cache whose blank entries were plain zeros would wrongly skip it.
    gfx::DWORD first;
  } cases[] = {{&SetLightingCached, gfx::D3DRS_LIGHTING, 0},
               {&SetSpecularEnableCached, gfx::D3DRS_SPECULARENABLE, 0},
               {&SetColorVertexCached, gfx::D3DRS_COLORVERTEX, 0},
               {&SetDiffuseMaterialSourceCached, gfx::D3DRS_DIFFUSEMATERIALSOURCE, 0},
               {&SetSpecularMaterialSourceCached, gfx::D3DRS_SPECULARMATERIALSOURCE, 0}};
  for (const Case& c : cases) {
    device_.calls.clear();
    c.set(&device_, c.first);
    c.set(&device_, c.first);
    c.set(&device_, 1);
    const std::string prefix = "SetRenderState " + std::to_string(c.state) + " ";
    ASSERT_EQ(device_.calls.size(), 2u) << c.state;
    EXPECT_EQ(device_.calls[0], prefix + std::to_string(c.first));
    EXPECT_EQ(device_.calls[1], prefix + "1");
  }
}

TEST_F(StateCacheTest, StreamSourceComparesBufferAndStride) {
  auto* buffer = reinterpret_cast<gfx::VertexBuffer*>(&first_);  // only compared, never used
  SetStreamSourceCached(&device_, buffer, 40);
  SetStreamSourceCached(&device_, buffer, 40);
  SetStreamSourceCached(&device_, buffer, 48);
  SetStreamSourceCached(&device_, nullptr, 48);
  // Sent are (buffer, 40), the change of stride to 48 and the change to a null buffer; the repeat
  // of (buffer, 40) is not.
  EXPECT_EQ(device_.Count("SetStreamSource 0 "), 3u);
}

TEST_F(StateCacheTest, ABlockAppliesOnceUntilTheCacheIsInvalidated) {
  testsupport::RecordedBlock* seven = device_.NewBlock(7);
  testsupport::RecordedBlock* three = device_.NewBlock(3);
  ApplyStateBlockCached(7, seven);
  ApplyStateBlockCached(7, seven);
  InvalidateStateBlockCache();
  ApplyStateBlockCached(7, seven);
  ApplyStateBlockCached(3, three);
  ApplyStateBlockCached(3, three);
  InitStateCache();
  ApplyStateBlockCached(3, three);
  // The applies sent are the first 7, the 7 after the invalidation, the first 3, and the 3 after
  // InitStateCache, which clears the block cache as well.
  EXPECT_EQ(device_.calls, (std::vector<std::string>{"Apply 7", "Apply 7", "Apply 3", "Apply 3"}));
  seven->Release();
  three->Release();
}

}  // namespace
