#pragma once
// Effect texture numbers: an effect file (gfx/effect.h) loaded in a texture's place, its
// parameters bound without code per effect. The loader walks every parameter and, from its
// semantic, name and annotations, gives it a binder (CEffectParam) that sets its value each
// time the effect is begun: the model's matrices, the gunsight values, a formula-skin texture,
// a decal and its placement, the environment cube, a tweakable value; or loads the texture it
// names once.
//
// Draw thread only. The per-frame sources below are plain values the engine, the weather and
// the static renderer write; the gunsight values come from the flight model's pilot view
// through the views' hooks.

#include <memory>
#include <string>
#include <vector>

#include "core/types.h"
#include "platform/gfx/effect.h"

class OneMultiSkin;

// The model being drawn: transposed world x view x projection and world x view, and its world
// matrix (written by the static renderer when it sets up the model's transforms).
extern gfx::D3DMATRIX worldViewProjMat;
extern gfx::D3DMATRIX worldViewMat;
extern gfx::D3DMATRIX worldMat;
// The eye position the engine publishes each frame (w starts as 1) and the sun's light
// direction from the weather; the environment cube the engine renders (null before the first).
extern float g_effectEye[4];
extern float g_effectSunDirection[3];
extern gfx::CubeTexture* g_environmentCubeTexture;

class CEffectParam {
 public:
  CEffectParam(gfx::D3DXHANDLE h, gfx::Effect* e) : handle(h), effect(e) {}
  virtual ~CEffectParam() = default;
  virtual void Apply() = 0;

  gfx::D3DXHANDLE handle;
  gfx::Effect* effect;
};

class CGunSightParam : public CEffectParam {
 public:
  using CEffectParam::CEffectParam;
  void Apply() override;

  gfx::D3DXHANDLE uoffset = nullptr;
  gfx::D3DXHANDLE voffset = nullptr;
  gfx::D3DXHANDLE UScale = nullptr;
  gfx::D3DXHANDLE vscale = nullptr;
  SLong flags = 0;  // bits 1, 2, 4, 8: that handle was found
};

class CNonMSTCMatrixParam : public CEffectParam {
 public:
  using CEffectParam::CEffectParam;
  void Apply() override;

  // The six placement values as read and a seventh, never filled (zero).
  float values[7] = {0, 0, 0, 0, 0, 0, 0};
};

class CEnvMapParam : public CEffectParam {
 public:
  CEnvMapParam(gfx::D3DXHANDLE h, gfx::Effect* e, gfx::CubeTexture** source)
      : CEffectParam(h, e), cube(source) {}
  void Apply() override;

  gfx::CubeTexture** cube;
};

class CMSTextureParam : public CEffectParam {
 public:
  using CEffectParam::CEffectParam;
  void Apply() override;

  SLong selected = 0;
  OneMultiSkin* skin = nullptr;

 protected:
  // Chooses the sub-skin and sets its texture; false when there is no skin.
  bool ApplyTexture();
};

class CDecalParam : public CMSTextureParam {
 public:
  using CMSTextureParam::CMSTextureParam;
  void Apply() override;

  gfx::D3DXHANDLE matrixHandle = nullptr;
  SLong flags = 0;  // bit 1: texture handle set, bit 2: matrix handle set
};

namespace shader_effect {
// The tweak slots are written by the tweak windows (UI thread) and read by the binders (draw
// thread): both go through these, so that a vector is never read half written.
void WriteTweakSlot(float* slot, const float* values, int count);
void ReadTweakSlot(const float* slot, float* values, int count);
}  // namespace shader_effect

// Kind 0: a matrix from the address; kind 1: a four-float vector; kind 2: a float.
template <int Kind, const gfx::D3DMATRIX* Source>
class CSpecificEffectParam : public CEffectParam {
 public:
  CSpecificEffectParam(gfx::D3DXHANDLE h, gfx::Effect* e, void* v = nullptr)
      : CEffectParam(h, e), value(v) {}
  void Apply() override {
    if constexpr (Kind == 0) {
      effect->SetMatrix(handle, Source);
    } else if constexpr (Kind == 1) {
      float f[4];
      shader_effect::ReadTweakSlot(static_cast<const float*>(value), f, 4);
      const gfx::D3DXVECTOR4 v{f[0], f[1], f[2], f[3]};
      effect->SetVector(handle, &v);
    } else {
      float f = 0;
      shader_effect::ReadTweakSlot(static_cast<const float*>(value), &f, 1);
      effect->SetFloat(handle, f);
    }
  }

  void* value;
};

struct ShaderEffect {
  gfx::D3DXHANDLE technique = nullptr;
  // Null when no technique validated: the blocks then draw without it.
  gfx::Effect* effect = nullptr;
  std::vector<std::shared_ptr<CEffectParam>> params;
  UByte flags[3] = {0, 0, 0};
  UByte hasGunSight = 0;

  // Keeps the compiled effect alive for the binders even when `effect` stays null.
  gfx::Effect* compiled = nullptr;

  ShaderEffect() = default;
  ~ShaderEffect();
  ShaderEffect(const ShaderEffect&) = delete;
  ShaderEffect& operator=(const ShaderEffect&) = delete;
  // Drops the effect and the binders (before a load, and at the end).
  void Clear();
};

// Compiles the file, scans its parameters and finds the technique; `mainFormat` gets the main
// texture's format (the "MainTexture" parameter's, else the last texture loaded, else 0).
void LoadEffect(ShaderEffect& out, const char* path, gfx::Device* device,
                gfx::D3DFORMAT* mainFormat);
gfx::HRESULT ScanEffectParameters(ShaderEffect& out, gfx::Effect* effect, gfx::Device* device,
                                  const char* path, gfx::D3DFORMAT* mainFormat);
void BeginEffect(ShaderEffect& effect);
void EndEffect(ShaderEffect& effect);
void ApplyFrameEffectParams(ShaderEffect& effect);
// The shared gunsight binder for this effect (made when missing); sets gunSightWanted.
CGunSightParam* GetGunSightParam(gfx::D3DXHANDLE handle, gfx::Effect* effect);
// The decal coordinate matrix of six placement values.
void SetTexCoordMatrix(gfx::Effect* effect, const float placement[6], gfx::D3DXHANDLE matrix);
// The matrix itself (rows as set); the identity mapping when p0..p3 hold a zero.
gfx::D3DMATRIX TexCoordMatrix(const float placement[6]);
void ResetTweakTables();
void DumpTweakParams();

// Loader-wide state.
namespace shader_effect {

inline constexpr int kTweakSlots = 30;
inline constexpr int kDecalSlots = 16;

// The pilot view asks and fills these (views' hooks).
bool GunSightWanted();
void SetGunSightValues(float uOffset, float vOffset, float uScale, float vScale);
const float* GunSightValues();

int SliderCount();
int VectorCount();
float* SliderSlot(int i);
float* VectorSlot(int i);
const std::string& SliderName(int i);
const std::string& VectorName(int i);
const ShaderEffect* TweakedEffect();
// A texture named by an effect failed to load (the shell tells the user once at exit).
bool ShaderTextureFailed();
// The message the shell shows at exit when a texture failed, and its caption.
extern const char* const kTextureFailedText;
extern const char* const kTextureFailedCaption;

// The tweak windows; they open none until the tweak windows exist.
struct TweakWindowHooks {
  void (*openSlider)(const std::string& title, float min, float max, float step, float value,
                     float* slot) = [](const std::string&, float, float, float, float, float*) {};
  void (*openVector)(const std::string& title, float* slot) = [](const std::string&, float*) {};
  void (*openColour)(const std::string& title, const float* colour,
                     float* slot) = [](const std::string&, const float*, float*) {};
};
void SetTweakWindowHooks(const TweakWindowHooks& hooks);

// Everything back to the start (tests).
void ResetForTests();

}  // namespace shader_effect
