/*
 * Loads Direct3D effect files, works out from their parameters and annotations which values must
 * be sent again whenever the effect begins, and sends them. LoadEffect compiles a file, the scan
 * loads the named textures and fills the record's list of binders, and a valid technique then
 * makes the record drawable. BeginEffect sends the matrices, light and eye and runs each binder;
 * EndEffect closes the pass. Decals, the gunsight and the tweak windows share one loader state, so
 * what one parameter starts, another can complete.
 */
#include "render/shader_effect.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/debug_phrases.h"
#include "core/tlx_values.h"
#include "platform/gfx/d3dx_texture.h"
#include "platform/ui/message_box.h"
#include "render/effect_skin_calls.h"
#include "render/effect_textures.h"
#include "render/multi_skin.h"
#include "render/renderer.h"

// The scan binds this matrix and worldViewMat by address as template arguments, so both must keep
// static storage; worldMat is sent by name instead, in ApplyFrameEffectParams.
gfx::D3DMATRIX worldViewProjMat{};
gfx::D3DMATRIX worldViewMat{};
gfx::D3DMATRIX worldMat{};
float g_effectEye[4] = {0, 0, 0, 1};
float g_effectSunDirection[3] = {0, 0, 0};
gfx::CubeTexture* g_environmentCubeTexture = nullptr;

namespace shader_effect {

const char* const kTextureFailedText =
    "At least one texture referenced by shaders failed to load. Search the tlx_out for 'Could "
    "not load texture' to see more details. ";
const char* const kTextureFailedCaption = "Zarvenhold Error:";

namespace {

// State that outlives a single scan. The sliders and vectors are fixed arrays so that slot
// addresses given to windows and binders do not move when more slots are taken.
struct LoaderState {
  std::shared_ptr<CGunSightParam> gunSight;
  bool gunSightWanted = false;
  float gunSightValues[4] = {0, 0, 0, 0};
  // Emptied at the start of each scan; a completed decal lives on through the shared pointer in
  // its effect's params.
  std::shared_ptr<CDecalParam> decals[kDecalSlots];
  float sliders[kTweakSlots] = {};
  std::string sliderNames[kTweakSlots];
  int sliderCount = 0;
  float vectors[kTweakSlots][4] = {};
  std::string vectorNames[kTweakSlots];
  int vectorCount = 0;
  // Not owned. It is the effect last matched by the tweak setting, and Clear unsets it so that it
  // does not outlive the record.
  const ShaderEffect* tweaked = nullptr;
  // One plain texture failing in a scan sets this, and later successful loads leave it set.
  bool textureFailed = false;
};

LoaderState g_loader;
TweakWindowHooks g_tweakWindows;
std::mutex g_tweakSlotMutex;

}  // namespace

// Copies the whole group under the lock, so that ReadTweakSlot does not return a mix of old and
// new components. The count is not checked against the slot: 1 fits a slider, up to 4 fit a
// vector.
void WriteTweakSlot(float* slot, const float* values, int count) {
  if (slot == nullptr || values == nullptr) return;
  std::lock_guard<std::mutex> hold(g_tweakSlotMutex);
  for (int i = 0; i < count; ++i) slot[i] = values[i];
}

// If either pointer is null the output keeps its old contents.
void ReadTweakSlot(const float* slot, float* values, int count) {
  if (slot == nullptr || values == nullptr) return;
  std::lock_guard<std::mutex> hold(g_tweakSlotMutex);
  for (int i = 0; i < count; ++i) values[i] = slot[i];
}

// True once a scan has met one of the four gunsight names, even if the set stays incomplete, and
// until ResetTweakTables.
bool GunSightWanted() {
  return g_loader.gunSightWanted;
}
void SetGunSightValues(float uOffset, float vOffset, float uScale, float vScale) {
  g_loader.gunSightValues[0] = uOffset;
  g_loader.gunSightValues[1] = vOffset;
  g_loader.gunSightValues[2] = uScale;
  g_loader.gunSightValues[3] = vScale;
}
const float* GunSightValues() {
  return g_loader.gunSightValues;
}
int SliderCount() {
  return g_loader.sliderCount;
}
int VectorCount() {
  return g_loader.vectorCount;
}
// Bounded by the table size, not by the number in use; an index out of range gives null, which the
// two copy functions accept.
float* SliderSlot(int i) {
  return i >= 0 && i < kTweakSlots ? &g_loader.sliders[i] : nullptr;
}
float* VectorSlot(int i) {
  return i >= 0 && i < kTweakSlots ? g_loader.vectors[i] : nullptr;
}
// The result is a reference, so an index out of range needs a string that lives on after the call.
const std::string& SliderName(int i) {
  static const std::string kNone;
  return i >= 0 && i < kTweakSlots ? g_loader.sliderNames[i] : kNone;
}
const std::string& VectorName(int i) {
  static const std::string kNone;
  return i >= 0 && i < kTweakSlots ? g_loader.vectorNames[i] : kNone;
}
const ShaderEffect* TweakedEffect() {
  return g_loader.tweaked;
}
bool ShaderTextureFailed() {
  return g_loader.textureFailed;
}
void SetTweakWindowHooks(const TweakWindowHooks& hooks) {
  g_tweakWindows = hooks;
}

void ResetForTests() {
  g_loader = LoaderState{};
  g_tweakWindows = TweakWindowHooks{};
}

}  // namespace shader_effect

using shader_effect::g_loader;

// ---- binders ----

void CGunSightParam::Apply() {
  // Read afresh each time, so values set after the scan reach the effect when it next begins. All
  // four handles are filled by then, as the scan lists a gunsight only when its flags are
  // complete.
  const float* v = g_loader.gunSightValues;
  effect->SetFloat(uoffset, v[0]);
  effect->SetFloat(voffset, v[1]);
  effect->SetFloat(UScale, v[2]);
  effect->SetFloat(vscale, v[3]);
}

// The first placement number picks the branch: 256 uses the file's placement, while 0, as left
// when a matrix has its semantic but no placement, takes the identity.
void CNonMSTCMatrixParam::Apply() {
  if (values[0] > 0.5f) {
    SetTexCoordMatrix(effect, values, handle);
  } else {
    // The seventh value is never filled: this branch takes the identity mapping.
    static const float kIdentity[6] = {1, 1, 1, 1, 0, 0};
    SetTexCoordMatrix(effect, kIdentity, handle);
  }
}

// cube points at a texture pointer, not at a texture, so a cube map created or replaced after the
// scan is picked up here.
void CEnvMapParam::Apply() {
  effect->SetTexture(handle, cube != nullptr ? *cube : nullptr);
}

// Returns false only without a skin. A missing texture or renderer still counts as done and binds
// null, so the effect does not keep the texture of an earlier draw. The choice stays in selected,
// because CDecalParam::Apply needs the placement of the same sub-skin.
bool CMSTextureParam::ApplyTexture() {
  if (skin == nullptr) return false;
  const EffectSkinCalls& calls = GetEffectSkinCalls();
  selected = std::max(0, calls.selectSubSkin(skin));
  const int texture = calls.loadSubSkinTexture(skin, static_cast<int>(selected));
  Renderer* renderer = TheRenderer();
  effect->SetTexture(handle,
                     texture >= 0 && renderer != nullptr ? renderer->GetTexture(texture) : nullptr);
  return true;
}

void CMSTextureParam::Apply() {
  ApplyTexture();
}

void CDecalParam::Apply() {
  if (!ApplyTexture()) return;
  // Zeros are a usable start: TexCoordMatrix turns them into the unchanged mapping.
  float placement[6] = {0, 0, 0, 0, 0, 0};
  GetEffectSkinCalls().subSkinPlacement(skin, static_cast<int>(selected), placement);
  SetTexCoordMatrix(effect, placement, matrixHandle);
}

// ---- the record ----

ShaderEffect::~ShaderEffect() {
  Clear();
}

// The binders hold the effect's pointer and handles, so they go before it is released. Only
// compiled carries the reference; effect is the same pointer without ownership and is just set to
// null. A second call finds nothing left to release.
void ShaderEffect::Clear() {
  if (g_loader.tweaked == this) g_loader.tweaked = nullptr;
  params.clear();
  technique = nullptr;
  effect = nullptr;
  if (compiled != nullptr) compiled->Release();
  compiled = nullptr;
  std::fill(std::begin(flags), std::end(flags), 0);
  hasGunSight = 0;
}

// ---- matrices ----

gfx::D3DMATRIX TexCoordMatrix(const float p[6]) {
  gfx::D3DMATRIX m{};
  bool usable = true;
  // A single NaN or infinity would spread through the divisions below into the coordinates.
  for (int i = 0; i < 6; ++i) usable = usable && std::isfinite(p[i]);
  // Only the first four are divisors; the offsets p[4] and p[5] may be 0.
  for (int i = 0; i < 4; ++i) usable = usable && p[i] != 0.0f;
  if (!usable) {
    // Placements come from files: a zero scale maps the coordinates unchanged.
    m.m[0][0] = 1.0f;
    m.m[1][1] = 1.0f;
    return m;
  }
  // With p = {256, 256, 0.5, 0.5, 64, 0} the first row becomes 2, 0, -0.5: that is 1 / 0.5 and -64
  // / (256 x 0.5). The second row works alike from p[1], p[3] and p[5], and all other cells stay
  // 0.
  m.m[0][0] = 1.0f / p[2];
  m.m[0][2] = -p[4] / (p[0] * p[2]);
  m.m[1][1] = 1.0f / p[3];
  m.m[1][2] = -p[5] / (p[1] * p[3]);
  return m;
}

void SetTexCoordMatrix(gfx::Effect* effect, const float placement[6], gfx::D3DXHANDLE matrix) {
  if (effect == nullptr) return;
  const gfx::D3DMATRIX m = TexCoordMatrix(placement);
  effect->SetMatrix(matrix, &m);
}

// ---- begin and end ----

void ApplyFrameEffectParams(ShaderEffect& e) {
  gfx::Effect* fx = e.effect;
  if (fx == nullptr) return;
  fx->SetMatrix(fx->GetParameterByName(nullptr, "matWorld"), &worldMat);
  const gfx::D3DXVECTOR4 light{g_effectSunDirection[0], g_effectSunDirection[1],
                               g_effectSunDirection[2], 0.0f};
  fx->SetVector(fx->GetParameterByName(nullptr, "vecLightDir"), &light);
  const gfx::D3DXVECTOR4 eye{g_effectEye[0], g_effectEye[1], g_effectEye[2], g_effectEye[3]};
  fx->SetVector(fx->GetParameterByName(nullptr, "vecEye"), &eye);
  // Runs in list order: parameters as the scan met them, then the gunsight, then decals from the
  // highest slot down. On a shared handle the later binder wins.
  for (const auto& param : e.params) param->Apply();
}

// Does nothing for a record whose load failed or found no valid technique. Parameters are set
// before BeginPass because D3DX takes changes made inside a pass only after CommitChanges. Each
// call needs a matching EndEffect on the same record.
void BeginEffect(ShaderEffect& e) {
  if (e.effect == nullptr) return;
  e.effect->SetTechnique(e.technique);
  ApplyFrameEffectParams(e);
  gfx::UINT passes = 0;
  // The call has to report a pass count, but only pass 0 is run.
  e.effect->Begin(&passes, 0);
  e.effect->BeginPass(0);
}

// Closes in the reverse order of BeginEffect, and tests the same pointer so that the pairs stay
// matched.
void EndEffect(ShaderEffect& e) {
  if (e.effect == nullptr) return;
  e.effect->EndPass();
  e.effect->End();
}

// ---- loading ----

CGunSightParam* GetGunSightParam(gfx::D3DXHANDLE handle, gfx::Effect* effect) {
  g_loader.gunSightWanted = true;
  // One binder per effect: a binder made for another effect would set that effect's handles
  // (and outlive it).
  if (g_loader.gunSight == nullptr || g_loader.gunSight->effect != effect) {
    g_loader.gunSight = std::make_shared<CGunSightParam>(handle, effect);
  }
  return g_loader.gunSight.get();
}

namespace shader_effect_scan {

bool SameNoCase(const char* a, const char* b) {
  return a != nullptr && b != nullptr && strcasecmp(a, b) == 0;
}

// The length is tested first, or a short string would be read from before its start. For "a.ms"
// and ".ms" the comparison begins at index 1.
bool EndsWithNoCase(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

void DebugLine(const std::string& text) {
  DebugOutputPhrase(DebugPhrase::kFreeText, text.c_str());
}

gfx::D3DFORMAT LevelFormat(gfx::Texture* texture) {
  gfx::D3DSURFACE_DESC desc{};
  return gfx::Succeeded(texture->GetLevelDesc(0, &desc)) ? desc.Format : gfx::D3DFMT_UNKNOWN;
}

// What one parameter's annotations said.
struct ParameterNotes {
  // Set by a placement annotation or by the decal matrix semantic; either makes the parameter a
  // texture matrix.
  bool texCoord = false;
  std::string name;
  bool hasName = false;
  std::string type;
  std::string widget;
  bool hasWidget = false;
  std::string uiName;
  gfx::UINT width = gfx::D3DX_DEFAULT;
  gfx::UINT height = gfx::D3DX_DEFAULT;
  gfx::UINT depth = gfx::D3DX_DEFAULT;
  // -1 means no decal, since 0 is a valid slot.
  int decalIndex = -1;
  float uiMin = 0.0f;
  float uiMax = 100.0f;
  float uiStep = 1.0f;
  float placement[6] = {0, 0, 0, 0, 0, 0};
};

std::string StringOf(gfx::Effect* fx, gfx::D3DXHANDLE h) {
  const char* s = nullptr;
  return gfx::Succeeded(fx->GetString(h, &s)) && s != nullptr ? std::string(s) : std::string();
}

int IntOf(gfx::Effect* fx, gfx::D3DXHANDLE h) {
  int32_t v = 0;
  return gfx::Succeeded(fx->GetInt(h, &v)) ? v : 0;
}

// On failure the fallback is returned and not v, which the failed call may have changed.
float FloatOf(gfx::Effect* fx, gfx::D3DXHANDLE h, float fallback) {
  float v = fallback;
  return gfx::Succeeded(fx->GetFloat(h, &v)) ? v : fallback;
}

// Zero, negative and unreadable sizes all become D3DX_DEFAULT, so a width of 0 in an effect file
// means the same as no width at all.
gfx::UINT SizeOf(gfx::Effect* fx, gfx::D3DXHANDLE h) {
  const int v = IntOf(fx, h);
  return v <= 0 ? gfx::D3DX_DEFAULT : static_cast<gfx::UINT>(v);
}

// Only collects. The decisions wait until all annotations are read, because they can need several
// together, such as decal_index with a name ending in .ms, in whatever order the file gives them.
void ReadAnnotations(gfx::Effect* fx, gfx::D3DXHANDLE parameter, gfx::UINT count,
                     ParameterNotes& notes) {
  for (gfx::UINT j = 0; j < count; ++j) {
    const gfx::D3DXHANDLE a = fx->GetAnnotation(parameter, j);
    gfx::D3DXPARAMETER_DESC desc{};
    if (a == nullptr || gfx::Failed(fx->GetParameterDesc(a, &desc))) continue;
    const char* n = desc.Name;
    if (SameNoCase(n, "name")) {
      notes.name = StringOf(fx, a);
      notes.hasName = true;
    } else if (SameNoCase(n, "placement")) {
      // Six values at most; an array of fewer leaves the rest zero.
      const gfx::UINT have = std::min<gfx::UINT>(6, desc.Bytes / 4);
      // A 16-byte annotation gives have = 4, so the two offsets at the end stay 0.
      fx->GetFloatArray(a, notes.placement, have);
      notes.texCoord = true;
    } else if (SameNoCase(n, "decal_index")) {
      const int index = IntOf(fx, a);
      if (index < 0 || index >= shader_effect::kDecalSlots) {
        platform::ui::ShowMessageBox("decal_index out of range! Must be 0..15", "");
        notes.decalIndex = -1;
      } else {
        notes.decalIndex = index;
      }
    } else if (SameNoCase(n, "function") || SameNoCase(n, "target")) {
      StringOf(fx, a);  // read, not used
    } else if (SameNoCase(n, "width")) {
      notes.width = SizeOf(fx, a);
    } else if (SameNoCase(n, "height")) {
      notes.height = SizeOf(fx, a);
    } else if (SameNoCase(n, "depth")) {
      notes.depth = SizeOf(fx, a);
    } else if (SameNoCase(n, "type")) {
      notes.type = StringOf(fx, a);
    } else if (SameNoCase(n, "UIWidget")) {
      notes.widget = StringOf(fx, a);
      notes.hasWidget = true;
    } else if (SameNoCase(n, "UIName")) {
      notes.uiName = StringOf(fx, a);
    } else if (SameNoCase(n, "UIMin")) {
      notes.uiMin = FloatOf(fx, a, notes.uiMin);
    } else if (SameNoCase(n, "UIMax")) {
      notes.uiMax = FloatOf(fx, a, notes.uiMax);
    } else if (SameNoCase(n, "UIStep")) {
      notes.uiStep = FloatOf(fx, a, notes.uiStep);
    }
  }
}

// The decal slot of an index, made with this parameter's handle when it is the first.
CDecalParam& DecalSlot(int index, gfx::D3DXHANDLE handle, gfx::Effect* fx) {
  // Whichever parameter of the pair comes first makes the slot, so texture and matrix may stand in
  // either order. The handle is provisional: the scan stores the texture's own handle when it
  // meets the .ms name.
  auto& slot = g_loader.decals[index];
  if (slot == nullptr) slot = std::make_shared<CDecalParam>(handle, fx);
  return *slot;
}

// Gives a binder only if the parameter has a UIWidget, the setting is "*" or equals the path apart
// from case, both tables have room, and the widget is a slider, vector or colour. An empty setting
// turns tweaking off. Window and binder get the address of the same slot, which is how an edit can
// reach the effect.
std::shared_ptr<CEffectParam> TweakBinder(ShaderEffect& out, gfx::Effect* fx, gfx::D3DXHANDLE h,
                                          const ParameterNotes& notes, const char* path) {
  const std::string& setting = TLX_Values.SHADER2TWEAK;
  if (!notes.hasWidget || setting.empty() ||
      !(setting == "*" || SameNoCase(setting.c_str(), path))) {
    return nullptr;
  }
  // One full table stops both kinds, so an index taken below from either counter is at most
  // kTweakSlots - 1.
  if (g_loader.sliderCount >= shader_effect::kTweakSlots ||
      g_loader.vectorCount >= shader_effect::kTweakSlots) {
    return nullptr;
  }
  g_loader.tweaked = &out;
  const auto& windows = shader_effect::g_tweakWindows;
  if (SameNoCase(notes.widget.c_str(), "slider")) {
    float current = 0.0f;
    // The effect's own value becomes the slider's start, so opening the window does not by itself
    // change the picture.
    fx->GetFloat(h, &current);
    const int i = g_loader.sliderCount++;
    g_loader.sliders[i] = current;
    windows.openSlider(notes.uiName, notes.uiMin, notes.uiMax, notes.uiStep, current,
                       &g_loader.sliders[i]);
    g_loader.sliderNames[i] = notes.uiName;
    return std::make_shared<CSpecificEffectParam<2, nullptr>>(h, fx, &g_loader.sliders[i]);
  }
  const bool vector = SameNoCase(notes.widget.c_str(), "vector");
  const bool colour = SameNoCase(notes.widget.c_str(), "color");
  if (!vector && !colour) return nullptr;
  gfx::D3DXVECTOR4 current{0, 0, 0, 0};
  if (colour) fx->GetVector(h, &current);
  const int i = g_loader.vectorCount++;
  float* slot = g_loader.vectors[i];
  slot[0] = current.x;
  slot[1] = current.y;
  slot[2] = current.z;
  slot[3] = current.w;
  if (colour) {
    const float shown[4] = {current.x, current.y, current.z, current.w};
    windows.openColour(notes.uiName, shown, slot);
  } else {
    windows.openVector(notes.uiName, slot);
  }
  g_loader.vectorNames[i] = notes.uiName;
  return std::make_shared<CSpecificEffectParam<1, nullptr>>(h, fx, slot);
}

// Goes through the parameters once. Most give their binder at once, but gunsight and decals are
// pieced together from several parameters and so join the list only after the loop. A parameter
// that cannot be described is skipped; only a null effect fails the scan.
gfx::HRESULT Scan(ShaderEffect& out, gfx::Effect* fx, gfx::Device* device, const char* path,
                  gfx::D3DFORMAT* mainFormat) {
  if (fx == nullptr) return gfx::E_FAIL;
  // Slots left over from the scan before would carry another effect's handles.
  for (auto& slot : g_loader.decals) slot.reset();
  gfx::D3DFORMAT mainTexture = gfx::D3DFMT_UNKNOWN;
  gfx::D3DFORMAT fallback = gfx::D3DFMT_UNKNOWN;
  gfx::D3DXEFFECT_DESC effectDesc{};
  fx->GetDesc(&effectDesc);
  const char* effectPath = path != nullptr ? path : "";
  for (gfx::UINT i = 0; i < effectDesc.Parameters; ++i) {
    ParameterNotes notes;
    std::shared_ptr<CEffectParam> binder;
    const gfx::D3DXHANDLE h = fx->GetParameter(nullptr, i);
    gfx::D3DXPARAMETER_DESC desc{};
    if (h == nullptr || gfx::Failed(fx->GetParameterDesc(h, &desc))) continue;
    const bool isMatrix =
        desc.Class == gfx::D3DXPC_MATRIX_ROWS || desc.Class == gfx::D3DXPC_MATRIX_COLUMNS;

    // Semantics, matrices only.
    if (isMatrix && desc.Semantic != nullptr) {
      if (SameNoCase(desc.Semantic, "worldviewprojection")) {
        binder = std::make_shared<CSpecificEffectParam<0, &worldViewProjMat>>(h, fx);
      } else if (SameNoCase(desc.Semantic, "worldview")) {
        binder = std::make_shared<CSpecificEffectParam<0, &worldViewMat>>(h, fx);
      } else if (SameNoCase(desc.Semantic, "Decal_Texture_Coord_Matrix")) {
        notes.texCoord = true;
      }
    }

    // The gunsight's names, scalars only.
    if (desc.Class == gfx::D3DXPC_SCALAR && desc.Name != nullptr) {
      static constexpr const char* kSight[4] = {"uoffset", "voffset", "UScale", "vscale"};
      for (int k = 0; k < 4; ++k) {
        if (!SameNoCase(desc.Name, kSight[k])) continue;
        CGunSightParam* sight = GetGunSightParam(h, fx);
        gfx::D3DXHANDLE* slots[4] = {&sight->uoffset, &sight->voffset, &sight->UScale,
                                     &sight->vscale};
        *slots[k] = h;
        // Bits 0 to 3 stand for the four names, so a name met twice counts once and 1 + 2 + 4 + 8
        // = 15 means that all are present.
        sight->flags |= 1 << k;
      }
    }

    ReadAnnotations(fx, h, desc.Annotations, notes);

    // A tweak replaces the binder chosen by semantic, and the branches below can replace it in
    // turn, so a parameter adds at most one binder of its own inside the loop.
    if (auto tweak = TweakBinder(out, fx, h, notes, effectPath)) binder = tweak;

    // Has to come before the branches below: the .ms one dereferences the slot without a test.
    if (notes.decalIndex >= 0) DecalSlot(notes.decalIndex, h, fx);

    // Without a decal index the matrix is fixed by the file's placement. With one it belongs to
    // the decal and follows the sub-skin chosen at each begin.
    if (notes.texCoord) {
      if (notes.decalIndex < 0) {
        auto matrix = std::make_shared<CNonMSTCMatrixParam>(h, fx);
        std::copy(std::begin(notes.placement), std::end(notes.placement), matrix->values);
        binder = matrix;
      } else {
        CDecalParam& decal = g_loader.decals[notes.decalIndex] ? *g_loader.decals[notes.decalIndex]
                                                               : DecalSlot(notes.decalIndex, h, fx);
        decal.matrixHandle = h;
        decal.flags |= 2;
      }
    }

    if (notes.hasName) {
      std::string name = notes.name;
      gfx::BaseTexture* made = nullptr;
      if (SameNoCase(notes.type.c_str(), "volume")) {
        gfx::VolumeTexture* volume = nullptr;
        if (gfx::Failed(render::LoadEffectVolumeTexture(device, name.c_str(), notes.width,
                                                        notes.height, notes.depth, &volume))) {
          DebugLine("Could not load volume texture " + name + "\n");
        }
        made = volume;
      } else if (SameNoCase(notes.type.c_str(), "cube")) {
        gfx::CubeTexture* cube = nullptr;
        if (gfx::Failed(render::LoadEffectCubeTexture(device, name.c_str(), notes.width, &cube))) {
          DebugLine("Could not load cube texture " + name + "\n");
        }
        made = cube;
      } else if (notes.type.empty()) {
        bool plain = true;
        // A .ms name becomes a multi-skin unless mode 0 or 2 finds a plain texture to stand in. In
        // that case name is swapped and plain stays true, so the substitute loads like any other
        // texture.
        if (EndsWithNoCase(name, ".ms")) {
          const SLong mode = TLX_Values.MULTI_SKIN_MODE;
          std::string substitute;
          if (mode == 0 || mode == 2) substitute = PlainTextureForMultiSkin(name);
          if (!substitute.empty()) {
            name = substitute;
          } else {
            plain = false;
            if (mode == 0 || mode == 2) {
              DebugLine("The Multiskin file '" + name +
                        "' was called by a shader (*.fx) and is used since no texture of a "
                        "matching name exists. This is although the tlx.txt variable "
                        "ENABLE_MULITISKIN says to not use MultiSkins.\n");
            }
            OneMultiSkin* skin = GetEffectSkinCalls().createMultiSkin(name);
            // A skin without a decal gets its own binder now; a decal's skin waits in its slot
            // until the matrix is known too.
            if (notes.decalIndex < 0) {
              auto textureParam = std::make_shared<CMSTextureParam>(h, fx);
              textureParam->skin = skin;
              binder = textureParam;
            } else {
              CDecalParam& decal = *g_loader.decals[notes.decalIndex];
              decal.handle = h;
              decal.flags |= 1;
              decal.skin = skin;
            }
          }
        }
        if (plain) {
          gfx::Texture* texture = nullptr;
          if (gfx::Failed(render::LoadEffectTexture(device, name.c_str(), notes.width, notes.height,
                                                    &texture))) {
            DebugLine("Could not load texture " + name + " !!!\n");
            g_loader.textureFailed = true;
          } else {
            (SameNoCase(desc.Name, "MainTexture") ? mainTexture : fallback) = LevelFormat(texture);
          }
          made = texture;
        }
      }
      // After a failed load the parameter is left as it was. After SetTexture the effect holds its
      // own reference, so the loader's one is given back.
      if (made != nullptr) {
        fx->SetTexture(h, made);
        made->Release();
      }
    } else if (SameNoCase(notes.type.c_str(), "cube")) {
      binder = std::make_shared<CEnvMapParam>(h, fx, &g_environmentCubeTexture);
    }

    if (binder != nullptr) out.params.push_back(std::move(binder));
  }

  // The stored gunsight may belong to an effect scanned earlier; comparing the effect keeps it out
  // of this one.
  if (g_loader.gunSight != nullptr && g_loader.gunSight->effect == fx) {
    if (g_loader.gunSight->flags == 15) {
      out.hasGunSight = 1;
      out.params.push_back(g_loader.gunSight);
    } else {
      platform::ui::ShowMessageBox("Incomplete gunsight shader found and ignored!", "");
    }
  }
  // Decals complete with a skin, from the last slot down.
  for (int slot = shader_effect::kDecalSlots - 1; slot >= 0; --slot) {
    const auto& decal = g_loader.decals[slot];
    // Flag 1 comes with the texture and 2 with the matrix, so 3 means that both parameters of the
    // pair were found.
    if (decal != nullptr && decal->flags == 3 && decal->skin != nullptr) {
      out.params.push_back(decal);
    }
  }
  // A texture on MainTexture decides the format; otherwise the last other plain texture that
  // loaded does. Volume, cube and multi-skin textures do not count.
  if (mainFormat != nullptr) {
    *mainFormat = mainTexture != gfx::D3DFMT_UNKNOWN ? mainTexture : fallback;
  }
  return gfx::D3D_OK;
}

// Empties the record first, so it can be reused for another file. A failed compile leaves it empty
// and shows the compiler's message both in the debug output and in a box.
void Load(ShaderEffect& out, const char* path, gfx::Device* device, gfx::D3DFORMAT* mainFormat) {
  out.Clear();
  if (mainFormat != nullptr) *mainFormat = gfx::D3DFMT_UNKNOWN;
  gfx::Effect* fx = nullptr;
  gfx::Blob* errors = nullptr;
  const gfx::HRESULT result =
      gfx::D3DXCreateEffectFromFileA(device, path, nullptr, nullptr, 0, nullptr, &fx, &errors);
  if (gfx::Failed(result) || fx == nullptr) {
    std::string text = "unknown error";
    if (errors != nullptr && errors->GetBufferSize() > 0) {
      const char* bytes = static_cast<const char*>(errors->GetBufferPointer());
      // The buffer size bounds the search, in case the message has no closing zero.
      text.assign(bytes, strnlen(bytes, errors->GetBufferSize()));
    }
    if (errors != nullptr) errors->Release();
    if (fx != nullptr) fx->Release();
    const std::string where = path != nullptr ? path : "";
    DebugLine("I can not create the effect from the file " + where + ", error message is '" + text +
              "'\n");
    char caption[512];
    std::snprintf(caption, sizeof(caption), "Fx Compile Error in file '%s', hr = %d", where.c_str(),
                  static_cast<int>(result));
    platform::ui::ShowMessageBox(text, caption);
    return;
  }
  // A successful compile may return a blob as well, with warnings.
  if (errors != nullptr) errors->Release();
  // Stored before the scan so that Clear releases the effect even if no technique is found.
  out.compiled = fx;
  if (Scan(out, fx, device, path, mainFormat) != gfx::D3D_OK) return;
  gfx::D3DXHANDLE technique = nullptr;
  // effect is set only when this succeeds, and BeginEffect and EndEffect skip a record without it.
  if (fx->FindNextValidTechnique(nullptr, &technique) == gfx::D3D_OK && technique != nullptr) {
    out.technique = technique;
    out.effect = fx;
  }
}

}  // namespace shader_effect_scan

gfx::HRESULT ScanEffectParameters(ShaderEffect& out, gfx::Effect* fx, gfx::Device* device,
                                  const char* path, gfx::D3DFORMAT* mainFormat) {
  return shader_effect_scan::Scan(out, fx, device, path, mainFormat);
}

void LoadEffect(ShaderEffect& out, const char* path, gfx::Device* device,
                gfx::D3DFORMAT* mainFormat) {
  shader_effect_scan::Load(out, path, device, mainFormat);
}

// Winds the counters back without clearing the slots, so the next scan writes from index 0 again.
// The gunsight values and the texture failure flag are left as they are.
void ResetTweakTables() {
  g_loader.sliderCount = 0;
  g_loader.vectorCount = 0;
  g_loader.gunSightWanted = false;
  g_loader.gunSight.reset();
  g_loader.tweaked = nullptr;
}

// The most the debug output writes of one text (its direct writes are the shorter).
constexpr size_t kDumpPieceMax = 1000;

void DumpTweakParams() {
  if (g_loader.tweaked == nullptr) return;
  std::string text;
  // The names come from the effect files, of any length: only the numbers go through a buffer.
  char numbers[320];
  for (int i = 0; i < g_loader.sliderCount; ++i) {
    float value = 0;
    shader_effect::ReadTweakSlot(&g_loader.sliders[i], &value, 1);
    std::snprintf(numbers, sizeof(numbers), "%f\n", static_cast<double>(value));
    text += g_loader.sliderNames[i] + " : " + numbers;
  }
  for (int i = 0; i < g_loader.vectorCount; ++i) {
    float v[4];
    shader_effect::ReadTweakSlot(g_loader.vectors[i], v, 4);
    std::snprintf(numbers, sizeof(numbers), "%f, %f, %f, %f\n", static_cast<double>(v[0]),
                  static_cast<double>(v[1]), static_cast<double>(v[2]), static_cast<double>(v[3]));
    text += g_loader.vectorNames[i] + " : " + numbers;
  }
  // One line as a rule; a text longer than the debug output takes at once goes in pieces of
  // whole lines, so that no value is cut off.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.size();
    if (end - start > kDumpPieceMax) {
      // Looks for the last line end within the next 1000 characters. With start = 0 and line ends
      // at 600 and 1300, cut is 600 and the piece is characters 0 to 600; the next one starts at
      // 601. A single line longer than 1000 has no line end in reach and is split at 1000, so
      // start always moves on.
      const size_t cut = text.rfind('\n', start + kDumpPieceMax - 1);
      end = cut != std::string::npos && cut >= start ? cut + 1 : start + kDumpPieceMax;
    }
    shader_effect_scan::DebugLine(text.substr(start, end - start));
    start = end;
  }
}
