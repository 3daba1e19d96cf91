#pragma once
// The device's GLSL programs: one per state key (vertex input kind, the texture stages' ops and
// arguments, alpha test, shading), generated on first use and kept. Internal to the layer.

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
  uint8_t hasTexture = 0;  // a texture is bound to the stage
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
  StageKey stages[kTextureStageCount];

  bool operator==(const ProgramKey& other) const {
    return std::memcmp(this, &other, sizeof(ProgramKey)) == 0;
  }
};
static_assert(sizeof(ProgramKey) == 8 + 8 * kTextureStageCount, "the key is compared as bytes");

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
  // The values last given to the program's uniforms.
  float lastTransform[16] = {};
  float lastScreen[4] = {-1, -1, -1, -1};
  float lastOffset[2] = {-1, -1};
  float lastAlphaRef = -1;
  float lastTextureFactor[4] = {-1, -1, -1, -1};
};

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
