#pragma once
// The effect object: a compiled effect file (effect_file.h) with its parameters, annotations
// and techniques, addressed by handle or name, shaped as the D3DX effect framework is called.
//
//   gfx::Effect* effect = nullptr; gfx::Blob* errors = nullptr;
//   D3DXCreateEffectFromFileA(device, "Effects\\Skin.fx", nullptr, nullptr, 0, nullptr,
//                             &effect, &errors);
//   D3DXHANDLE technique = nullptr;
//   effect->FindNextValidTechnique(nullptr, &technique);
//   effect->SetTechnique(technique);
//   effect->SetMatrix(effect->GetParameterByName(nullptr, "wvp"), &m);
//   effect->Begin(&passes, 0); effect->BeginPass(0); device->DrawPrimitiveUP(...);
//   effect->EndPass(); effect->End();
//
// GLSL: each stage is the body of a "#version 330 core" shader. The layer puts the version line
// in front, then one uniform per numeric or texture parameter under the parameter's own name
// (float -> float, floatN -> vecN, float3x3/float4x4 -> mat3/mat4, int -> int, bool -> bool,
// texture/texture2D -> sampler2D, textureCUBE -> samplerCube, texture3D -> sampler3D).
// The vertex stage reads the device's vertex inputs by the names a_position (vec4), a_normal
// (vec3), a_diffuse and a_specular (vec4, colours 0..1) and a_tex0..a_tex7 (vec4); it writes
// gl_Position in the device's clip space (y up, z from 0 to w) and the layer maps that to GL's
// (with the device's pixel-centre shift), so an effect lights the pixels the device's own path
// lights. The pixel stage writes `o_colour`.
// Matrices: the GLSL matrix has the rows given to SetMatrix (m[r][c] is row r, column c), so a
// matrix given transposed, as the renderer keeps its world-view-projection, is applied as
// `wvp * v`. Textures: at most kEffectSamplers texture parameters used by one pass; they sample
// with wrapping and linear filtering (mipmapped when the texture has levels).
//
// A technique is valid when each of its passes compiles and links on the device. An effect
// made without a GL device (null device, or a test's own device) reflects and holds values but
// has no valid technique.

#include <cstdint>
#include <string>

#include "platform/gfx/d3d9_device.h"

namespace gfx {

inline constexpr UINT kEffectSamplers = 7;

struct D3DXHANDLE_Tag;
using D3DXHANDLE = const D3DXHANDLE_Tag*;

struct D3DXVECTOR4 {
  float x, y, z, w;
};

enum D3DXPARAMETER_CLASS : uint32_t {
  D3DXPC_SCALAR = 0,
  D3DXPC_VECTOR = 1,
  D3DXPC_MATRIX_ROWS = 2,
  D3DXPC_MATRIX_COLUMNS = 3,
  D3DXPC_OBJECT = 4,
};

enum D3DXPARAMETER_TYPE : uint32_t {
  D3DXPT_VOID = 0,
  D3DXPT_BOOL = 1,
  D3DXPT_INT = 2,
  D3DXPT_FLOAT = 3,
  D3DXPT_STRING = 4,
  D3DXPT_TEXTURE = 5,
  D3DXPT_TEXTURE2D = 7,
  D3DXPT_TEXTURE3D = 8,
  D3DXPT_TEXTURECUBE = 9,
};

struct D3DXEFFECT_DESC {
  const char* Creator;
  UINT Parameters;
  UINT Techniques;
  UINT Functions;
};

// Of a parameter or an annotation (annotations have no semantic and no annotations).
struct D3DXPARAMETER_DESC {
  const char* Name;
  const char* Semantic;
  D3DXPARAMETER_CLASS Class;
  D3DXPARAMETER_TYPE Type;
  UINT Rows;
  UINT Columns;
  UINT Elements;
  UINT Annotations;
  UINT StructMembers;
  DWORD Flags;
  UINT Bytes;
};

struct D3DXTECHNIQUE_DESC {
  const char* Name;
  UINT Passes;
  UINT Annotations;
};

// A buffer of bytes (the compile errors: text with its terminating zero).
class Blob : public Unknown {
 public:
  virtual void* GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;
};

class Effect : public Unknown {
 public:
  virtual HRESULT GetDesc(D3DXEFFECT_DESC* desc) = 0;
  // Parameters at top level (parent null) by index or name; an annotation of a parameter or
  // technique by index or name. Null when there is none.
  virtual D3DXHANDLE GetParameter(D3DXHANDLE parent, UINT index) = 0;
  virtual D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) = 0;
  virtual D3DXHANDLE GetParameterBySemantic(D3DXHANDLE parent, const char* semantic) = 0;
  virtual D3DXHANDLE GetAnnotation(D3DXHANDLE object, UINT index) = 0;
  virtual D3DXHANDLE GetAnnotationByName(D3DXHANDLE object, const char* name) = 0;
  virtual HRESULT GetParameterDesc(D3DXHANDLE parameter, D3DXPARAMETER_DESC* desc) = 0;
  virtual D3DXHANDLE GetTechnique(UINT index) = 0;
  virtual D3DXHANDLE GetTechniqueByName(const char* name) = 0;
  virtual HRESULT GetTechniqueDesc(D3DXHANDLE technique, D3DXTECHNIQUE_DESC* desc) = 0;

  // Values of parameters and annotations. Getters and setters of numbers convert between
  // bool, int and float; a count larger than the value's is refused.
  virtual HRESULT GetBool(D3DXHANDLE h, BOOL* value) = 0;
  virtual HRESULT GetInt(D3DXHANDLE h, int32_t* value) = 0;
  virtual HRESULT GetFloat(D3DXHANDLE h, float* value) = 0;
  virtual HRESULT GetFloatArray(D3DXHANDLE h, float* values, UINT count) = 0;
  virtual HRESULT GetVector(D3DXHANDLE h, D3DXVECTOR4* value) = 0;
  virtual HRESULT GetMatrix(D3DXHANDLE h, D3DMATRIX* value) = 0;
  // The string stays the effect's, valid while the effect lives.
  virtual HRESULT GetString(D3DXHANDLE h, const char** value) = 0;
  // The texture with a reference for the caller, or null.
  virtual HRESULT GetTexture(D3DXHANDLE h, BaseTexture** texture) = 0;
  virtual HRESULT SetBool(D3DXHANDLE h, BOOL value) = 0;
  virtual HRESULT SetInt(D3DXHANDLE h, int32_t value) = 0;
  virtual HRESULT SetFloat(D3DXHANDLE h, float value) = 0;
  virtual HRESULT SetFloatArray(D3DXHANDLE h, const float* values, UINT count) = 0;
  // Sets as many components as the parameter has.
  virtual HRESULT SetVector(D3DXHANDLE h, const D3DXVECTOR4* value) = 0;
  // A float3x3 takes the upper left 3 x 3.
  virtual HRESULT SetMatrix(D3DXHANDLE h, const D3DMATRIX* value) = 0;
  // The effect keeps a reference; null clears.
  virtual HRESULT SetTexture(D3DXHANDLE h, BaseTexture* texture) = 0;

  virtual HRESULT SetTechnique(D3DXHANDLE technique) = 0;
  virtual D3DXHANDLE GetCurrentTechnique() = 0;
  virtual HRESULT ValidateTechnique(D3DXHANDLE technique) = 0;
  // The first valid technique after `start` (null: from the first); *next null and S_FALSE
  // (1) when there is none.
  virtual HRESULT FindNextValidTechnique(D3DXHANDLE start, D3DXHANDLE* next) = 0;

  // Begin gives the pass count of the current technique; BeginPass draws the device's next
  // draws with that pass until EndPass; values set between them reach the draws after
  // CommitChanges (or at once: the layer uploads at every draw).
  virtual HRESULT Begin(UINT* passes, DWORD flags) = 0;
  virtual HRESULT BeginPass(UINT pass) = 0;
  virtual HRESULT CommitChanges() = 0;
  virtual HRESULT EndPass() = 0;
  virtual HRESULT End() = 0;
};

inline constexpr HRESULT S_FALSE = 1;

// Reads and compiles an effect file (the path as data gives it: '\' separators, any case).
// On failure *effect is null and *errors (when asked for) holds the reason as text; a missing
// file, a file the parser refuses, and a technique list where nothing compiles are not the
// same: only the first two fail (an effect without valid techniques still loads).
HRESULT D3DXCreateEffectFromFileA(Device* device, const char* path, const void* defines,
                                  const void* include, DWORD flags, const void* pool,
                                  Effect** effect, Blob** errors);
// The same from text in memory. A null device gives an effect that reflects but draws nothing.
HRESULT D3DXCreateEffect(Device* device, const void* text, UINT length, const void* defines,
                         const void* include, DWORD flags, const void* pool, Effect** effect,
                         Blob** errors);

}  // namespace gfx
