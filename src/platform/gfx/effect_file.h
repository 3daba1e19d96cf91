#pragma once
// Our effect-file format: the text an effect object is made from. Parsing touches no GL, so the
// fuzz target and the reflection tests read files without a device.
//
// The format (one file, UTF-8 or ASCII, at most kMaxFileBytes):
//
//   // comments to the end of the line, and /* block comments */
//   float4x4 wvp : WORLDVIEWPROJECTION;          // type, name, optional semantic
//   float    uoffset = 0.25;                     // optional initial value
//   float4   tint < string UIWidget = "color"; > = {1, 0.5, 0, 1};
//   texture  MainTexture < string name = "TextureMap\\Skin.dds";
//                          float placement[6] = {1, 1, 0.5, 0.5, 0, 0};
//                          int decal_index = 2; >;
//   technique Main {
//     pass P0 {
//       VertexShader = """ ...GLSL... """;
//       PixelShader  = """ ...GLSL... """;
//     }
//   }
//
// Parameter types: bool, int, float, float2, float3, float4, float3x3, float4x4 (matrices are
// of class MATRIX_COLUMNS, as a plain HLSL matrix), texture / texture2D, textureCUBE and
// texture3D. Annotations (between < and >) take string, int, bool and float, and float arrays
// of 1..kMaxAnnotationFloats. Parameters are not arrays. There are no state assignments:
// a pass is its two GLSL stages, written as the body of "#version 330 core" shaders (the
// version line and the parameters' uniform declarations are put in front; see effect.h).
// Strings take \\ and \" escapes; numbers are decimal (integers or floats, optional exponent)
// and must be finite.
//
// Everything is bounded: tokens, strings, GLSL blocks, counts of parameters, annotations,
// techniques and passes. A file outside the bounds, or not of the grammar, is refused with one
// line that says where.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gfx::fx {

inline constexpr size_t kMaxFileBytes = 1u << 20;
inline constexpr size_t kMaxNameChars = 128;
inline constexpr size_t kMaxStringChars = 1024;
inline constexpr size_t kMaxShaderChars = 64u << 10;
inline constexpr size_t kMaxParameters = 256;
inline constexpr size_t kMaxAnnotations = 32;
inline constexpr size_t kMaxAnnotationFloats = 16;
inline constexpr size_t kMaxTechniques = 16;
inline constexpr size_t kMaxPasses = 8;

enum class ValueType : uint8_t {
  kBool,
  kInt,
  kFloat,
  kString,
  kTexture2D,
  kTextureCube,
  kTexture3D,
};

struct Value {
  ValueType type = ValueType::kFloat;
  uint8_t rows = 1;      // 1 for scalars and vectors
  uint8_t columns = 1;   // vector width, or the matrix's columns
  uint8_t elements = 0;  // 0 for a single value; an annotation array's length
  bool matrix = false;
  std::vector<float> numbers;  // rows * columns (* elements) numbers, for the numeric types
  std::string text;            // for strings
};

struct Annotation {
  std::string name;
  Value value;
};

struct Parameter {
  std::string name;
  std::string semantic;
  Value value;
  bool hasInitialValue = false;
  std::vector<Annotation> annotations;
};

struct Pass {
  std::string name;
  std::string vertexShader;
  std::string pixelShader;
};

struct Technique {
  std::string name;
  std::vector<Annotation> annotations;
  std::vector<Pass> passes;
};

struct EffectFile {
  std::vector<Parameter> parameters;
  std::vector<Technique> techniques;
};

// Parses a whole file. False with `error` set (line and reason) when the text is refused.
bool ParseEffectFile(std::string_view text, EffectFile& out, std::string& error);

}  // namespace gfx::fx
