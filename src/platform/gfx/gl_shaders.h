#pragma once
// The device's GLSL programs: one per state key (vertex input kind, lighting, the texture
// stages' ops and arguments, specular add, fog, alpha test, shading), generated on first use and
// kept. Internal to the layer.
//
// What a program computes, in Direct3D's fixed-function terms:
// - Lighting (3D vertices with D3DRS_LIGHTING on; directional lights only, point and spot lights
//   give no light of their own but their ambient): with N the vertex normal in view space
//   (through the inverse transpose of world x view, normalised when NORMALIZENORMALS is on),
//   L_i the direction toward light i in view space and V the direction toward the eye
//   ((0,0,-1) in the left-handed view space, or from the vertex to the eye with LOCALVIEWER on):
//     diffuse  = Ce + Ca * (ambient + sum La_i) + Cd * sum(Ld_i * max(N.L_i, 0)), alpha Cd's;
//     specular = Cs * sum(Ls_i * max(N.H_i, 0)^power) over the lights with N.L_i > 0,
//                H_i = normalise(L_i + V), only with SPECULARENABLE on;
//   Cd, Ca, Cs, Ce are the material's colours or, with COLORVERTEX on, the vertex colour the
//   material source names (when the vertex has it). Results are clamped to 0..1.
// - Stages 0 to 2: colour and alpha ops on their arguments, each stage's result clamped.
// - Specular add (SPECULARENABLE): current.rgb + specular.rgb, clamped.
// - Fog (FOGENABLE): colour = f * colour + (1 - f) * FOGCOLOR with the fog factor f:
//   table fog (FOGTABLEMODE) per pixel by depth; else vertex fog by view depth (FOGVERTEXMODE,
//   3D vertices); else the vertex's specular alpha. Linear f = (end - d) / (end - start),
//   exp f = e^-(d * density), exp2 f = e^-((d * density)^2), clamped to 0..1.
// - Alpha test last.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/gfx/d3d9_types.h"
#include "platform/gfx/gl_api.h"

namespace gfx::gl {

struct StageKey {
  uint8_t colorOp = 0;
  uint8_t colorArg1 = 0;
  uint8_t colorArg2 = 0;
  uint8_t alphaOp = 0;
  uint8_t alphaArg1 = 0;
  uint8_t alphaArg2 = 0;
  uint8_t texCoord = 0;    // the vertex's texture coordinate set
  uint8_t hasTexture = 0;  // a TextureKind: what is bound to the stage
};

// What a stage samples.
enum TextureKind : uint8_t { kNoTexture = 0, kTexture2D = 1, kTextureCube = 2, kTextureVolume = 3 };

inline constexpr int kMaxLights = 8;

// The lighting and fog values a program reads, as uploaded.
struct FixedUniforms {
  float worldView[16];                  // rows of world x view
  float normalMatrix[9];                // rows of its inverse transpose (3 x 3)
  float lightDirection[kMaxLights][4];  // toward the light, view space
  float lightDiffuse[kMaxLights][4];
  float lightSpecular[kMaxLights][4];
  float ambient[4];  // AMBIENT plus every enabled light's ambient
  float materialDiffuse[4];
  float materialAmbient[4];
  float materialSpecular[4];
  float materialEmissive[4];
  float fog[4];  // start, end, density
  float fogColour[4];
  float materialPower;
};

// Where a lit colour comes from (D3DMATERIALCOLORSOURCE, resolved against the vertex input).
enum ColourSource : uint8_t { kFromMaterial = 0, kFromDiffuse = 1, kFromSpecular = 2 };

// How the fog factor is found.
enum FogKind : uint8_t {
  kFogNone = 0,
  kFogSpecularAlpha = 1,  // the vertex's specular alpha
  kFogVertexDepth = 2,    // per vertex, by view depth
  kFogTableDepth = 3,     // per pixel, by eye depth (w) or by z
};

struct ProgramKey {
  uint8_t pretransformed = 0;
  uint8_t hasDiffuse = 0;
  uint8_t hasSpecular = 0;
  uint8_t specularEnable = 0;
  uint8_t flat = 0;
  uint8_t alphaFunc = 0;     // D3DCMPFUNC, 0 when the alpha test is off
  uint8_t stageCount = 0;    // stages before the first whose colour op is DISABLE
  uint8_t texCoordSets = 0;  // bit per coordinate set the vertices carry
  uint8_t lighting = 0;      // lit 3D vertices
  uint8_t lightCount = 0;    // enabled directional lights, their uniforms packed from 0
  uint8_t hasNormal = 0;
  uint8_t normalize = 0;
  uint8_t localViewer = 0;
  uint8_t diffuseSource = kFromMaterial;  // ColourSource of each lit colour
  uint8_t ambientSource = kFromMaterial;
  uint8_t specularSource = kFromMaterial;
  uint8_t emissiveSource = kFromMaterial;
  uint8_t fog = kFogNone;  // FogKind
  uint8_t fogMode = 0;     // D3DFOGMODE of depth fog
  uint8_t fogByW = 0;      // table fog reads the eye depth (w), else z
  StageKey stages[kTextureStageCount];

  bool operator==(const ProgramKey& other) const {
    return std::memcmp(this, &other, sizeof(ProgramKey)) == 0;
  }
};
static_assert(sizeof(ProgramKey) == 20 + 8 * kTextureStageCount, "the key is compared as bytes");

struct ProgramKeyHash {
  size_t operator()(const ProgramKey& key) const;
};

struct Program {
  GLuint name = 0;
  GLint transform = -1;  // world x view x projection (3D input)
  GLint screen = -1;     // pre-transformed: 2/width, 2/height, the pixel-centre shift
  GLint offset = -1;     // 3D: the pixel-centre shift in clip units
  GLint alphaRef = -1;
  GLint textureFactor = -1;
  GLint worldView = -1;
  GLint normalMatrix = -1;
  GLint lightDirection = -1;
  GLint lightDiffuse = -1;
  GLint lightSpecular = -1;
  GLint ambient = -1;
  GLint materialDiffuse = -1;
  GLint materialAmbient = -1;
  GLint materialSpecular = -1;
  GLint materialEmissive = -1;
  GLint materialPower = -1;
  GLint fog = -1;
  GLint fogColour = -1;
  // The values last given to the program's uniforms.
  float lastTransform[16] = {};
  float lastScreen[4] = {-1, -1, -1, -1};
  float lastOffset[2] = {-1, -1};
  float lastAlphaRef = -1;
  float lastTextureFactor[4] = {-1, -1, -1, -1};
  FixedUniforms lastFixed{};
  bool fixedValid = false;
};

// Sends the lighting and fog values a program reads, when they differ from what it last had.
void UploadFixedUniforms(Program& program, const FixedUniforms& values);

// The GLSL of a key (vertex and fragment), for the cache and for tests of the generator.
std::string VertexShaderSource(const ProgramKey& key);
std::string FragmentShaderSource(const ProgramKey& key);

// A program of the device's own passes (no vertex inputs); 0 when GL refused it (the log is
// printed).
GLuint BuildProgram(const std::string& vertex, const std::string& fragment);

class ProgramCache {
 public:
  ProgramCache() = default;
  ~ProgramCache();
  ProgramCache(const ProgramCache&) = delete;
  ProgramCache& operator=(const ProgramCache&) = delete;
  // The program of a key, compiled on first use; null when GL refused it (the log is printed).
  Program* Get(const ProgramKey& key);
  // Deletes every program (the device's context is current).
  void Clear();
  size_t Size() const { return programs_.size(); }

 private:
  std::unordered_map<ProgramKey, std::unique_ptr<Program>, ProgramKeyHash> programs_;
};

}  // namespace gfx::gl
