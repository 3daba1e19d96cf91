#pragma once
// The device-state cache: the states that change between almost every pair of queued
// primitives (the applied state block, stage textures, stream 0, lighting, specular, colour
// vertex, the two material sources, the object, viewer and projection transforms) go to the
// device through these calls, which remember the last value sent and skip a call that would
// send the same value again. Plain globals; the functions take the device first.
//
// The cache knows nothing of the device it describes: it holds only while every change of a
// cached item goes through it. Device creation and reset start it afresh (InitStateCache); code
// that applies pixel states itself calls InvalidateStateBlockCache. Draw thread only.

#include <cstdint>

#include "platform/gfx/d3d9_device.h"
#include "render/texture_entry.h"

// How many cached items were asked for and how many reached the device, since the counts were
// last cleared (the benchmarks read them).
struct StateCacheStats {
  uint64_t asked = 0;
  uint64_t sent = 0;
};
extern StateCacheStats g_stateCacheStats;

// Stages 0 to 5 are cached; higher stages are always sent.
constexpr int kCachedTextureStages = 6;

// Forgets every cached value, so that the next set of each item reaches the device.
void InitStateCache();
// The next ApplyStateBlockCached applies its block whatever was applied before.
void InvalidateStateBlockCache();

// Applies the renderer's state block of that index (Renderer::GetStateBlock) unless it was the
// last one applied.
void ApplyStateBlockCached(int index);
// The same with the block given (the renderer's form above fetches it).
void ApplyStateBlockCached(int index, gfx::StateBlock* block);

// Binds the referenced texture (an empty reference unbinds the stage). A texture released since
// the reference was taken is not bound: the stage is left as it is and the event is logged.
void SetTextureCached(gfx::Device* device, gfx::DWORD stage, const TextureRef& texture);
void SetStreamSourceCached(gfx::Device* device, gfx::VertexBuffer* buffer, gfx::UINT stride);

void SetLightingCached(gfx::Device* device, gfx::DWORD value);
void SetSpecularEnableCached(gfx::Device* device, gfx::DWORD value);
void SetColorVertexCached(gfx::Device* device, gfx::DWORD value);
void SetDiffuseMaterialSourceCached(gfx::Device* device, gfx::DWORD value);
void SetSpecularMaterialSourceCached(gfx::Device* device, gfx::DWORD value);

// Transforms are compared by content, so equal matrices stored at different places cost no
// device call.
void SetWorldTransformCached(gfx::Device* device, const gfx::D3DMATRIX* matrix);
void SetViewTransformCached(gfx::Device* device, const gfx::D3DMATRIX* matrix);
void SetProjectionTransformCached(gfx::Device* device, const gfx::D3DMATRIX* matrix);
