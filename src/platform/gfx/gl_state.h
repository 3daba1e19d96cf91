#pragma once
// The device's emulated state record (render, texture-stage and sampler states, transforms,
// lights, material, viewport, vertex input and the bound resources), its defaults, and the
// Direct3D 9 split of the states into pixel and vertex states that state blocks capture.
// Internal to the layer.

#include <array>
#include <bitset>

#include "platform/gfx/d3d9_types.h"
#include "platform/gfx/gl_resources.h"

namespace gfx::gl {

inline constexpr DWORD kStreamCount = 4;
inline constexpr DWORD kLightCount = 8;
// World, view, projection, then the eight texture transforms.
inline constexpr int kTransformCount = 11;
// The slot of a transform in the record, or -1 for a transform the device does not keep.
int TransformSlot(D3DTRANSFORMSTATETYPE type);

struct StreamSource {
  BindRef<VertexBufferImpl> buffer;
  UINT offset = 0;
  UINT stride = 0;
};

struct DeviceState {
  std::array<DWORD, kRenderStateCount> render{};
  std::array<std::array<DWORD, kTextureStageStateCount>, kTextureStageCount> stage{};
  std::array<std::array<DWORD, kSamplerStateCount>, kSamplerCount> sampler{};
  std::array<D3DMATRIX, kTransformCount> transforms{};
  std::array<D3DLIGHT9, kLightCount> lights{};
  std::array<BOOL, kLightCount> lightEnabled{};
  D3DMATERIAL9 material{};
  D3DVIEWPORT9 viewport{};
  DWORD fvf = 0;
  BindRef<DeclarationImpl> declaration;
  std::array<BindRef<StageTexture>, kTextureStageCount> textures;
  std::array<StreamSource, kStreamCount> streams;
  BindRef<IndexBufferImpl> indices;
};

// Which states a state block holds.
struct StateMask {
  std::bitset<kRenderStateCount> render;
  std::array<std::bitset<kTextureStageStateCount>, kTextureStageCount> stage;
  std::array<std::bitset<kSamplerStateCount>, kSamplerCount> sampler;
  std::bitset<kTransformCount> transforms;
  std::bitset<kLightCount> lights;
  std::bitset<kLightCount> lightEnabled;
  std::bitset<kTextureStageCount> textures;
  std::bitset<kStreamCount> streams;
  bool material = false;
  bool viewport = false;
  bool vertexInput = false;  // the FVF and the declaration, together
  bool indices = false;
};

// Direct3D 9's values after device creation and after a reset, for a back buffer of the given
// size (the viewport covers it) and with or without an automatic depth surface (z enable).
void SetDefaultStates(DeviceState& state, UINT width, UINT height, bool autoDepth);

// The states a block of each type captures.
StateMask MaskForBlockType(D3DSTATEBLOCKTYPE type);

// Copies the states the mask names from one record to another.
void CopyMasked(const StateMask& mask, const DeviceState& from, DeviceState& to);

}  // namespace gfx::gl
