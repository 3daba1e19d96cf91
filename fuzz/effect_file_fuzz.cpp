// Effect files as found: the text is parsed, and an effect made from it without a device is
// reflected whole (every parameter, annotation and technique, and every value read back at
// and past its size), then walked by the effect loader's parameter scan. Nothing is drawn.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/gfx/effect.h"
#include "platform/gfx/effect_file.h"
#include "render/shader_effect.h"

namespace {

// Works for parameters and annotations alike, since both kinds of handle answer the same queries.
// A failed descriptor query traps, because the caller passes only handles the effect itself gave
// out.
void ReadValue(gfx::Effect* effect, gfx::D3DXHANDLE h) {
  gfx::D3DXPARAMETER_DESC desc{};
  if (effect->GetParameterDesc(h, &desc) != gfx::D3D_OK) __builtin_trap();
  if (desc.Name == nullptr || desc.Bytes > 16 * 16 * 4) __builtin_trap();
  float floats[17] = {};
  const gfx::UINT count = desc.Bytes / 4;
  if (count > 0 && effect->GetFloatArray(h, floats, count) != gfx::D3D_OK) __builtin_trap();
  // One float more than the value holds must be refused: a 12-byte value has count 3, so asking
  // for 4 has to fail. From 16 floats up the outcome is not checked.
  if (effect->GetFloatArray(h, floats, count + 1) == gfx::D3D_OK && count < 16) __builtin_trap();
  const char* text = nullptr;
  // The handle may be of any type, so these typed reads may fail; their results are ignored and
  // each target starts out null or zero.
  effect->GetString(h, &text);
  gfx::D3DXVECTOR4 v{};
  effect->GetVector(h, &v);
  gfx::D3DMATRIX m{};
  effect->GetMatrix(h, &m);
  int32_t i = 0;
  effect->GetInt(h, &i);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetCommonState();
  // Needed at the start as well as the end, because an input that makes no effect returns before
  // the final reset.
  shader_effect::ResetForTests();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  gfx::fx::EffectFile file;
  std::string error;
  const bool parsed = gfx::fx::ParseEffectFile(text, file, error);
  // Success and an empty error text must go together; the limits below are checked even when
  // parsing failed.
  if (parsed != error.empty()) __builtin_trap();
  if (file.parameters.size() > gfx::fx::kMaxParameters) __builtin_trap();
  if (file.techniques.size() > gfx::fx::kMaxTechniques) __builtin_trap();

  gfx::Effect* effect = nullptr;
  gfx::Blob* errors = nullptr;
  const gfx::HRESULT result = gfx::D3DXCreateEffect(nullptr, data, static_cast<gfx::UINT>(size),
                                                    nullptr, nullptr, 0, nullptr, &effect, &errors);
  if (errors != nullptr) errors->Release();
  // Creation parses the same bytes again and must agree with the direct parse, both in its result
  // and in whether it hands out an effect.
  if ((result == gfx::D3D_OK) != parsed || (effect != nullptr) != parsed) __builtin_trap();
  if (effect == nullptr) return 0;

  gfx::D3DXEFFECT_DESC desc{};
  effect->GetDesc(&desc);
  for (gfx::UINT p = 0; p < desc.Parameters; ++p) {
    const gfx::D3DXHANDLE h = effect->GetParameter(nullptr, p);
    if (h == nullptr) __builtin_trap();
    ReadValue(effect, h);
    gfx::D3DXPARAMETER_DESC pd{};
    effect->GetParameterDesc(h, &pd);
    // Runs one index past the end: with 2 annotations, 0 and 1 must give handles and 2 must give
    // null.
    for (gfx::UINT a = 0; a <= pd.Annotations; ++a) {
      const gfx::D3DXHANDLE ah = effect->GetAnnotation(h, a);
      if ((ah == nullptr) != (a == pd.Annotations)) __builtin_trap();
      if (ah != nullptr) ReadValue(effect, ah);
    }
  }
  for (gfx::UINT t = 0; t <= desc.Techniques; ++t) {
    const gfx::D3DXHANDLE th = effect->GetTechnique(t);
    if ((th == nullptr) != (t == desc.Techniques)) __builtin_trap();
  }
  gfx::D3DXHANDLE next = nullptr;
  // With no device, no technique may count as valid.
  if (effect->FindNextValidTechnique(nullptr, &next) == gfx::D3D_OK) __builtin_trap();

  ShaderEffect record;
  gfx::D3DFORMAT format = gfx::D3DFMT_UNKNOWN;
  ScanEffectParameters(record, effect, nullptr, "fuzz.fx", &format);
  for (const auto& binder : record.params) binder->Apply();
  ResetTweakTables();
  DumpTweakParams();
  // Emptied while the effect its parameters were scanned from is still held.
  record.Clear();
  effect->Release();
  shader_effect::ResetForTests();
  fuzz::ReportIfVerbose();
  return 0;
}
