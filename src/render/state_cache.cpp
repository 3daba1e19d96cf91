/*
 * Keeps a copy of the device values last sent and passes a call on only when it differs from that
 * copy. Render states share one helper and transforms another, while the state block, the textures
 * and the stream each make their own comparison. Every setter counts as asked on entry, and as
 * sent once it gets past the comparison. Results of the device calls are not looked at, so the
 * copy records what was sent rather than what the device accepted.
 */
#include "render/state_cache.h"

#include <cstring>

#include "core/debug_phrases.h"
#include "render/renderer.h"

StateCacheStats g_stateCacheStats;

namespace {

// Values no real set can have, so that the first set of each item after InitStateCache always
// reaches the device: a boolean state is never 2, a material source never 0x66666666, a
// transform never all zeros.
constexpr gfx::DWORD kUnknownBool = 2;
constexpr gfx::DWORD kUnknownSource = 0x66666666;

// known is set by the first binding after a fresh start, so that binding goes through even when
// its reference equals the default one here.
struct StageCache {
  bool known = false;
  TextureRef texture;
};

struct StateCache {
  StageCache stages[kCachedTextureStages];
  int block = -1;
  gfx::VertexBuffer* streamBuffer = nullptr;
  gfx::UINT streamStride = 0;
  gfx::DWORD lighting = kUnknownBool;
  gfx::DWORD specular = kUnknownBool;
  gfx::DWORD colorVertex = kUnknownBool;
  gfx::DWORD diffuseSource = kUnknownSource;
  gfx::DWORD specularSource = kUnknownSource;
  gfx::D3DMATRIX world{};
  gfx::D3DMATRIX view{};
  gfx::D3DMATRIX projection{};
};

StateCache g_cache;

// cached refers to the field of g_cache that belongs to this state, so the assignment below is
// what the next call compares with.
void SetRenderStateCached(gfx::Device* device, gfx::D3DRENDERSTATETYPE state, gfx::DWORD value,
                          gfx::DWORD& cached) {
  ++g_stateCacheStats.asked;
  if (cached == value) return;
  ++g_stateCacheStats.sent;
  cached = value;
  device->SetRenderState(state, value);
}

void SetTransformCached(gfx::Device* device, gfx::D3DTRANSFORMSTATETYPE state,
                        const gfx::D3DMATRIX* matrix, gfx::D3DMATRIX& cached) {
  ++g_stateCacheStats.asked;
  // The comparison is of bytes, not numbers: 0.0 and -0.0 count as different, which costs one more
  // call but does not leave a stale matrix.
  if (std::memcmp(&cached, matrix, sizeof cached) == 0) return;
  ++g_stateCacheStats.sent;
  std::memcpy(&cached, matrix, sizeof cached);
  device->SetTransform(state, matrix);
}

}  // namespace

void InitStateCache() {
  g_cache = StateCache{};
}

void InvalidateStateBlockCache() {
  // Only the block is forgotten; textures, stream, render states and transforms keep their
  // remembered values.
  g_cache.block = -1;
}

void ApplyStateBlockCached(int index) {
  Renderer* renderer = TheRenderer();
  ApplyStateBlockCached(index, renderer != nullptr ? renderer->GetStateBlock(index) : nullptr);
}

void ApplyStateBlockCached(int index, gfx::StateBlock* block) {
  ++g_stateCacheStats.asked;
  // The index alone decides: a new block object under the index last applied is skipped until the
  // cache is invalidated or another index comes between.
  if (g_cache.block == index) return;
  ++g_stateCacheStats.sent;
  g_cache.block = index;
  if (block != nullptr) block->Apply();
}

void SetTextureCached(gfx::Device* device, gfx::DWORD stage, const TextureRef& texture) {
  ++g_stateCacheStats.asked;
  // This test precedes any change to the cache, so the entry still describes what the stage really
  // holds when a released texture is turned away.
  if (!texture.Empty() && !texture.Live()) {
    DebugOutputPhrase(
        DebugPhrase::kFreeText,
        "*** pTexture->__vfptr == NULL before pDevice->SetTexture(Sample, pTexture)  **** \n");
    return;
  }
  // The bound also keeps the stage within the array.
  if (stage < static_cast<gfx::DWORD>(kCachedTextureStages)) {
    StageCache& cached = g_cache.stages[stage];
    if (cached.known && cached.texture == texture) return;
    cached.known = true;
    cached.texture = texture;
  }
  ++g_stateCacheStats.sent;
  device->SetTexture(stage, texture.Texture());
}

void SetStreamSourceCached(gfx::Device* device, gfx::VertexBuffer* buffer, gfx::UINT stride) {
  ++g_stateCacheStats.asked;
  // Both must match, since the same buffer with another stride is read differently.
  if (g_cache.streamBuffer == buffer && g_cache.streamStride == stride) return;
  ++g_stateCacheStats.sent;
  g_cache.streamBuffer = buffer;
  g_cache.streamStride = stride;
  device->SetStreamSource(0, buffer, 0, stride);
}

void SetLightingCached(gfx::Device* device, gfx::DWORD value) {
  SetRenderStateCached(device, gfx::D3DRS_LIGHTING, value, g_cache.lighting);
}

void SetSpecularEnableCached(gfx::Device* device, gfx::DWORD value) {
  SetRenderStateCached(device, gfx::D3DRS_SPECULARENABLE, value, g_cache.specular);
}

void SetColorVertexCached(gfx::Device* device, gfx::DWORD value) {
  SetRenderStateCached(device, gfx::D3DRS_COLORVERTEX, value, g_cache.colorVertex);
}

void SetDiffuseMaterialSourceCached(gfx::Device* device, gfx::DWORD value) {
  SetRenderStateCached(device, gfx::D3DRS_DIFFUSEMATERIALSOURCE, value, g_cache.diffuseSource);
}

void SetSpecularMaterialSourceCached(gfx::Device* device, gfx::DWORD value) {
  SetRenderStateCached(device, gfx::D3DRS_SPECULARMATERIALSOURCE, value, g_cache.specularSource);
}

// The contents are copied into the cache, so the caller's matrix may be a temporary; it must not
// be null, because the comparison reads it.
void SetWorldTransformCached(gfx::Device* device, const gfx::D3DMATRIX* matrix) {
  SetTransformCached(device, gfx::D3DTS_WORLD, matrix, g_cache.world);
}

void SetViewTransformCached(gfx::Device* device, const gfx::D3DMATRIX* matrix) {
  SetTransformCached(device, gfx::D3DTS_VIEW, matrix, g_cache.view);
}

void SetProjectionTransformCached(gfx::Device* device, const gfx::D3DMATRIX* matrix) {
  SetTransformCached(device, gfx::D3DTS_PROJECTION, matrix, g_cache.projection);
}
