// The twelve pixel-state blocks and the choice of a block by a VertexFlags word.

#include <chrono>
#include <thread>

#include "core/debug_log.h"
#include "render/renderer.h"
#include "render/renderer_checks.h"

namespace {

using gfx::DWORD;
using renderer_checks::Checked;
using renderer_checks::kSource;

// The state calls of the block recording, each checked.
class BlockRecorder {
 public:
  explicit BlockRecorder(gfx::Device* device) : device_(device) {}

  // A refused state is reported by Checked and the recording goes on, so it does not cost the
  // remaining blocks.
  void Sampler(DWORD sampler, gfx::D3DSAMPLERSTATETYPE type, DWORD value) {
    Checked(device_->SetSamplerState(sampler, type, value), __LINE__);
  }
  void Stage(DWORD stage, gfx::D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    Checked(device_->SetTextureStageState(stage, type, value), __LINE__);
  }
  void Render(gfx::D3DRENDERSTATETYPE state, DWORD value) {
    Checked(device_->SetRenderState(state, value), __LINE__);
  }
  void Filters(DWORD sampler, DWORD mip, DWORD mag, DWORD min) {
    Sampler(sampler, gfx::D3DSAMP_MIPFILTER, mip);
    Sampler(sampler, gfx::D3DSAMP_MAGFILTER, mag);
    Sampler(sampler, gfx::D3DSAMP_MINFILTER, min);
  }
  void Address(DWORD sampler, DWORD mode) {
    Sampler(sampler, gfx::D3DSAMP_ADDRESSU, mode);
    Sampler(sampler, gfx::D3DSAMP_ADDRESSV, mode);
  }
  // Alpha reference 0, alpha test on with greater, blending source alpha over the rest (the
  // destination factor as given).
  void CommonAlpha(DWORD destination = gfx::D3DBLEND_INVSRCALPHA) {
    Render(gfx::D3DRS_ALPHAREF, 0);
    Render(gfx::D3DRS_ALPHATESTENABLE, 1);
    Render(gfx::D3DRS_ALPHAFUNC, gfx::D3DCMP_GREATER);
    Render(gfx::D3DRS_ALPHABLENDENABLE, 1);
    Render(gfx::D3DRS_SRCBLEND, gfx::D3DBLEND_SRCALPHA);
    Render(gfx::D3DRS_DESTBLEND, destination);
  }
  // Captures the current pixel states as a new block.
  gfx::HRESULT Capture(gfx::StateBlock*& block) {
    // Releasing the old block first lets SetupRenderBlocks run again, say for another filter mode,
    // without a leak. The new block holds the states as they stand at this call; later changes on
    // the device leave it alone.
    if (block != nullptr) block->Release();
    block = nullptr;
    const gfx::HRESULT result = device_->CreateStateBlock(gfx::D3DSBT_PIXELSTATE, &block);
    Checked(result, __LINE__);
    return result;
  }
  void Apply(gfx::StateBlock* block) {
    if (block != nullptr) Checked(block->Apply(), __LINE__);
  }

 private:
  gfx::Device* device_;
};

}  // namespace

// Tests the flags in order of rank, so the first match wins whatever else is set: three stages,
// special textured, no texture, second UV pair, then a single texture. In that last case
// kAlphaBlend decides which additive flag counts: kAdditive without it, kAdditiveAlpha with it.
// For example kSecondUv with kAlphaBlend gives block 9, but kNoTexture on top of them gives 10.
// The returned word may have gained kNoFog.
VertexFlagsChoice ChooseStateBlock(DWORD flags, bool fogEnabled) {
  namespace F = VertexFlags;
  int block;
  if (flags & F::kThreeStage) {
    block = 11;
  } else if (flags & F::kSpecialTextured) {
    flags |= F::kNoFog;
    block = (flags & F::kDiffuseAlpha) ? 2 : (flags & F::kSecondUv) ? 1 : 0;
  } else if (flags & F::kNoTexture) {
    block = (flags & F::kAlphaBlend) ? 10 : 6;
  } else if (flags & F::kSecondUv) {
    block = (flags & F::kAlphaBlend) ? 9 : 4;
  } else if (!(flags & F::kAlphaBlend)) {
    block = (flags & F::kAdditive) ? 5 : 3;
  } else {
    block = (flags & F::kAdditiveAlpha) ? 8 : 7;
  }
  if (!fogEnabled) flags |= F::kNoFog;
  return {block, flags};
}

int Renderer::SetVertexFlags(DWORD flags) {
  // The word the renderer starts with (0) has no block chosen yet.
  if (flags == vertexFlags_ && blockIndex_ >= 0) return 0;
  const VertexFlagsChoice choice = ChooseStateBlock(flags, fogEnabled_);
  vertexFlags_ = choice.flags;
  blockIndex_ = choice.block;
  // A new word starts with no stage texture: callers bind textures after setting flags.
  for (TextureRef& stage : stageTextures_) stage = TextureRef{};
  return 0;
}

// Holds the index to the table: -1, no block chosen, gives block 0, and a value past the end gives
// the last block. The result is null after ReleaseStateBlocks.
gfx::StateBlock* Renderer::GetStateBlock(int index) const {
  if (index < 1) index = 0;
  if (index > kStateBlockCount - 1) index = kStateBlockCount - 1;
  return blocks_[index];
}

// Records the blocks by bringing the device into a state, capturing it and altering it for the
// next one. A capture takes in the pixel states set so far, so moving a line changes the blocks
// after it, up to the next return to the base.
gfx::HRESULT Renderer::SetupRenderBlocks(int filterMode) {
  DebugLog::Write("DeviceLost (possibly): SetupRenderBlocks()!", kSource, __LINE__);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (device_ == nullptr) return gfx::D3DERR_INVALIDCALL;

  static constexpr DWORD kDegrees[4] = {2, 4, 8, 16};
  int mode = filterMode;
  DWORD degree = 0;
  // Modes 3 to 6 are trilinear filtering plus an anisotropy degree: 5 gives kDegrees[2] = 8 and
  // mode 2. From 7 up the degree stays 0, which leaves plain trilinear, as does a card without
  // anisotropic filtering.
  if (mode >= 3) {
    if (mode <= 6) degree = kDegrees[mode - 3];
    mode = 2;
  }
  if (mode < 0) mode = 0;
  const bool anisotropic =
      degree != 0 && (CurrentDevice().caps.RasterCaps & gfx::D3DPRASTERCAPS_ANISOTROPY) != 0;

  BlockRecorder r(device_);
  // The base state.
  for (DWORD sampler = 0; sampler < 2; ++sampler) {
    if (mode == 0) {
      r.Filters(sampler, gfx::D3DTEXF_NONE, gfx::D3DTEXF_POINT, gfx::D3DTEXF_POINT);
    } else if (mode == 1) {
      r.Filters(sampler, gfx::D3DTEXF_NONE, gfx::D3DTEXF_LINEAR, gfx::D3DTEXF_LINEAR);
    } else if (!anisotropic) {
      r.Filters(sampler, gfx::D3DTEXF_LINEAR, gfx::D3DTEXF_LINEAR, gfx::D3DTEXF_LINEAR);
    } else {
      r.Filters(sampler, gfx::D3DTEXF_LINEAR, gfx::D3DTEXF_ANISOTROPIC, gfx::D3DTEXF_ANISOTROPIC);
      r.Sampler(sampler, gfx::D3DSAMP_MAXANISOTROPY, degree);
    }
  }
  for (DWORD sampler = 2; sampler <= 5; ++sampler) {
    r.Filters(sampler, gfx::D3DTEXF_NONE, gfx::D3DTEXF_LINEAR, gfx::D3DTEXF_LINEAR);
  }
  r.Render(gfx::D3DRS_ZENABLE, gfx::D3DZB_TRUE);
  r.Render(gfx::D3DRS_ZWRITEENABLE, 1);
  r.Render(gfx::D3DRS_ZFUNC, gfx::D3DCMP_LESSEQUAL);
  r.Stage(0, gfx::D3DTSS_COLORARG1, gfx::D3DTA_TEXTURE);
  r.Stage(0, gfx::D3DTSS_COLORARG2, gfx::D3DTA_DIFFUSE);
  r.Stage(0, gfx::D3DTSS_COLOROP, gfx::D3DTOP_MODULATE);
  r.Stage(0, gfx::D3DTSS_ALPHAARG1, gfx::D3DTA_TEXTURE);
  r.Stage(0, gfx::D3DTSS_ALPHAARG2, gfx::D3DTA_DIFFUSE);
  r.Stage(0, gfx::D3DTSS_ALPHAOP, gfx::D3DTOP_DISABLE);
  r.Stage(1, gfx::D3DTSS_COLORARG1, gfx::D3DTA_TEXTURE);
  r.Stage(1, gfx::D3DTSS_COLORARG2, gfx::D3DTA_CURRENT);
  r.Stage(1, gfx::D3DTSS_COLOROP, gfx::D3DTOP_DISABLE);
  r.Stage(1, gfx::D3DTSS_ALPHAARG1, gfx::D3DTA_TEXTURE);
  r.Stage(1, gfx::D3DTSS_ALPHAARG2, gfx::D3DTA_CURRENT);
  r.Stage(1, gfx::D3DTSS_ALPHAOP, gfx::D3DTOP_DISABLE);
  r.Stage(2, gfx::D3DTSS_COLOROP, gfx::D3DTOP_DISABLE);
  r.Stage(2, gfx::D3DTSS_ALPHAOP, gfx::D3DTOP_DISABLE);
  r.Address(0, gfx::D3DTADDRESS_WRAP);
  r.Stage(0, gfx::D3DTSS_TEXCOORDINDEX, 0);
  r.Address(1, gfx::D3DTADDRESS_WRAP);
  r.Stage(1, gfx::D3DTSS_TEXCOORDINDEX, 1);

  gfx::StateBlock* base = nullptr;
  r.Capture(base);

  // Block 2, then 0 and 1 on top of it.
  r.Address(0, gfx::D3DTADDRESS_MIRROR);
  if (mode == 2) r.Sampler(0, gfx::D3DSAMP_MIPFILTER, gfx::D3DTEXF_NONE);
  r.CommonAlpha();
  r.Stage(0, gfx::D3DTSS_ALPHAOP, gfx::D3DTOP_MODULATE);
  r.Capture(blocks_[2]);
  r.Stage(0, gfx::D3DTSS_ALPHAARG2, gfx::D3DTA_SPECULAR);
  r.Capture(blocks_[0]);
  // Add-signed takes a half off the sum, so a mid-grey second texture leaves the first as it is,
  // while 0.6 with 0.7 gives 0.8.
  r.Stage(1, gfx::D3DTSS_COLOROP, gfx::D3DTOP_ADDSIGNED);
  r.Capture(blocks_[1]);

  // Block 3 is the base, left applied; block 4 builds on it.
  r.Apply(base);
  r.Capture(blocks_[3]);
  r.Sampler(1, gfx::D3DSAMP_MIPFILTER, gfx::D3DTEXF_NONE);
  r.Stage(1, gfx::D3DTSS_ALPHAOP, gfx::D3DTOP_MODULATE);
  // Lays the second texture over the first by the second one's own alpha: at 0.25 a quarter of it
  // shows.
  r.Stage(1, gfx::D3DTSS_COLOROP, gfx::D3DTOP_BLENDTEXTUREALPHA);
  r.Capture(blocks_[4]);

  r.Apply(base);
  r.CommonAlpha();
  // Depth is still tested but not written: nearer solid surfaces hide the translucent one, and it
  // does not hide what is drawn behind it later.
  r.Render(gfx::D3DRS_ZWRITEENABLE, 0);
  r.Stage(0, gfx::D3DTSS_ALPHAOP, gfx::D3DTOP_MODULATE);
  r.Address(0, gfx::D3DTADDRESS_WRAP);
  r.Capture(blocks_[7]);

  r.Apply(base);
  r.CommonAlpha();
  r.Render(gfx::D3DRS_ZWRITEENABLE, 0);
  r.Stage(0, gfx::D3DTSS_ALPHAOP, gfx::D3DTOP_MODULATE);
  r.Stage(1, gfx::D3DTSS_COLOROP, gfx::D3DTOP_MODULATE);
  r.Stage(1, gfx::D3DTSS_ALPHAOP, gfx::D3DTOP_MODULATE);
  r.Sampler(1, gfx::D3DSAMP_MIPFILTER, gfx::D3DTEXF_NONE);
  r.Capture(blocks_[9]);

  r.Apply(base);
  // Texture colour times source alpha is added to the target, so drawing with this block can only
  // brighten. Both stage 0 operations select the texture, which leaves the diffuse colour out.
  r.CommonAlpha(gfx::D3DBLEND_ONE);
  r.Render(gfx::D3DRS_ZWRITEENABLE, 0);
  r.Stage(0, gfx::D3DTSS_COLOROP, gfx::D3DTOP_SELECTARG1);
  r.Stage(0, gfx::D3DTSS_ALPHAOP, gfx::D3DTOP_SELECTARG1);
  r.Capture(blocks_[8]);

  r.Apply(base);
  r.Stage(0, gfx::D3DTSS_COLOROP, gfx::D3DTOP_SELECTARG2);
  r.Capture(blocks_[6]);

  r.Apply(base);
  r.CommonAlpha();
  r.Render(gfx::D3DRS_ZWRITEENABLE, 0);
  r.Stage(0, gfx::D3DTSS_COLOROP, gfx::D3DTOP_DISABLE);
  r.Stage(0, gfx::D3DTSS_ALPHAOP, gfx::D3DTOP_SELECTARG2);
  r.Capture(blocks_[10]);

  r.Apply(base);
  r.Render(gfx::D3DRS_ALPHABLENDENABLE, 1);
  r.Render(gfx::D3DRS_SRCBLEND, gfx::D3DBLEND_ONE);
  r.Render(gfx::D3DRS_DESTBLEND, gfx::D3DBLEND_ONE);
  r.Render(gfx::D3DRS_ZWRITEENABLE, 0);
  r.Address(0, gfx::D3DTADDRESS_CLAMP);
  r.Capture(blocks_[5]);

  // Stage 1 replaces the colour of stage 0, so texture 0 supplies just alpha. The result is
  // texture 1 and texture 2 mixed by diffuse alpha, with texture 0's alpha less the diffuse alpha
  // as its own. With a texture 0 alpha of 0.8 and a diffuse alpha of 0.25, the colour is 25%
  // texture 1 and 75% texture 2, and the alpha 0.55. At or below zero the alpha test drops the
  // pixel.
  r.Apply(base);
  r.CommonAlpha();
  r.Render(gfx::D3DRS_ZWRITEENABLE, 0);
  r.Stage(0, gfx::D3DTSS_COLORARG1, gfx::D3DTA_TEXTURE);
  r.Stage(0, gfx::D3DTSS_COLOROP, gfx::D3DTOP_SELECTARG1);
  r.Stage(0, gfx::D3DTSS_ALPHAARG1, gfx::D3DTA_TEXTURE);
  r.Stage(0, gfx::D3DTSS_ALPHAARG2, gfx::D3DTA_DIFFUSE);
  r.Stage(0, gfx::D3DTSS_ALPHAOP, gfx::D3DTOP_SUBTRACT);
  r.Stage(1, gfx::D3DTSS_COLORARG1, gfx::D3DTA_TEXTURE);
  r.Stage(1, gfx::D3DTSS_COLOROP, gfx::D3DTOP_SELECTARG1);
  r.Stage(1, gfx::D3DTSS_ALPHAARG1, gfx::D3DTA_CURRENT);
  r.Stage(1, gfx::D3DTSS_ALPHAOP, gfx::D3DTOP_SELECTARG1);
  r.Stage(1, gfx::D3DTSS_TEXCOORDINDEX, 0);
  r.Stage(2, gfx::D3DTSS_COLORARG1, gfx::D3DTA_CURRENT);
  r.Stage(2, gfx::D3DTSS_COLORARG2, gfx::D3DTA_TEXTURE);
  r.Stage(2, gfx::D3DTSS_COLOROP, gfx::D3DTOP_BLENDDIFFUSEALPHA);
  r.Stage(2, gfx::D3DTSS_ALPHAARG1, gfx::D3DTA_CURRENT);
  r.Stage(2, gfx::D3DTSS_ALPHAOP, gfx::D3DTOP_SELECTARG1);
  r.Stage(2, gfx::D3DTSS_TEXCOORDINDEX, 0);
  for (DWORD sampler = 0; sampler <= 2; ++sampler) {
    r.Sampler(sampler, gfx::D3DSAMP_MIPFILTER, gfx::D3DTEXF_NONE);
  }
  // The caller gets the result of this last capture; a failure of an earlier one goes to the log
  // through Checked.
  const gfx::HRESULT last = r.Capture(blocks_[11]);

  if (base != nullptr) base->Release();
  return last;
}
