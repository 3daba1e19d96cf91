#pragma once
// The sea: a flat grid at height 0 around the camera drawn with "Weather/Water.fx" in two
// passes (a base colour, then the textured surface with a noise normal map, a Fresnel picture
// chosen by the time of day and the weather level, and the sky's reflection cube).
//
// Draw thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"
#include "platform/gfx/d3d9_types.h"

namespace gfx {
class Device;
class Effect;
class VertexBuffer;
class IndexBuffer;
class VertexDeclaration;
class Texture;
class BaseTexture;
}  // namespace gfx

namespace weather {

inline constexpr int kWaterGridSide = 8;
inline constexpr int kWaterVertices = kWaterGridSide * kWaterGridSide;
inline constexpr int kWaterIndices = (kWaterGridSide - 1) * (kWaterGridSide - 1) * 6;
inline constexpr int kWaterMapSize = 512;  // 32 << (5 - 1)
inline constexpr int kWaterOctaves = 5;
inline constexpr float kWaterTexelRepeat = 131072.0f;  // one landscape cell
inline constexpr const char* kWaterEffectFile = "Weather\\Water.fx";
inline constexpr const char* kFresnelFallback = "Weather/Fresnel.bmp";
// A Fresnel picture larger than this is refused (and the fallback taken).
inline constexpr int64_t kMaxFresnelBytes = 16 * 1024 * 1024;

struct WaterVertex {
  float x, y, z;
  float u, v;
};
static_assert(sizeof(WaterVertex) == 20);

// The time-of-day part of the Fresnel name for seconds of the day.
const char* FresnelTimePart(SLong secondsOfDay);
// "Weather/Fresnel" + time part + level name + ".bmp".
std::string FresnelFileName(SLong secondsOfDay, const char* levelName);
// True when the bytes are a BMP picture the water can take.
bool FresnelPictureUsable(const uint8_t* bytes, size_t size);
// The Fresnel file the water takes: the one of the time and level when it reads as a picture,
// else the plain one; its bytes in *bytes (empty when neither reads).
std::string ChooseFresnelFile(SLong secondsOfDay, const char* levelName,
                              std::vector<uint8_t>* bytes);

// The grid for a horizon distance A around the camera; the texture follows the world.
void WaterGridVertices(float horizon, float cameraX, float cameraZ,
                       WaterVertex out[kWaterVertices]);
void WaterGridIndices(uint32_t out[kWaterIndices]);

struct WaterFog {
  float start = 0.0f;
  float reciprocalRange = 0.0f;
};
WaterFog WaterFogValues(float farDistance, float fogStartMult, float fogEndMult);

// The height map of the water seed (512 x 512, row by row) and the normal map made from it
// (ARGB words: alpha 255, red x, green y, blue z).
std::vector<float> WaterHeightMap(uint32_t waterSeed);
std::vector<uint32_t> WaterNormalMap(const std::vector<float>& heights);

// What the passes set each frame.
struct WaterFrame {
  gfx::D3DMATRIX view{};
  gfx::D3DMATRIX viewProjection{};
  float cameraHeight = 0.0f;
  float colour[3] = {0.0f, 0.0f, 0.0f};
  WaterFog fog;
  gfx::BaseTexture* environment = nullptr;
};

class WaterSurface {
 public:
  WaterSurface() = default;
  ~WaterSurface() { Release(); }
  WaterSurface(const WaterSurface&) = delete;
  WaterSurface& operator=(const WaterSurface&) = delete;

  // Creates the effect, buffers and textures. A shader that does not compile shows the warning
  // and leaves the water off for the session (false); device failures are fatal errors.
  bool Init(gfx::Device* device, uint32_t waterSeed, SLong secondsOfDay, const char* levelName);
  bool Ready() const { return effect_ != nullptr; }
  // The Fresnel file the set-up took.
  const std::string& FresnelFile() const { return fresnelFile_; }
  // Writes the grid for this frame.
  void UpdateGrid(float horizon, float cameraX, float cameraZ);
  void DrawBase(const WaterFrame& f);
  void Draw(const WaterFrame& f);
  void Release();
  gfx::Effect* Effect() const { return effect_; }

 private:
  void SetParameters(const WaterFrame& f, bool textured);
  void DrawPass(const char* technique);

  gfx::Device* device_ = nullptr;
  gfx::Effect* effect_ = nullptr;
  gfx::VertexBuffer* vertices_ = nullptr;
  gfx::IndexBuffer* indices_ = nullptr;
  gfx::VertexDeclaration* declaration_ = nullptr;
  gfx::Texture* normalMap_ = nullptr;
  gfx::Texture* fresnel_ = nullptr;
  std::string fresnelFile_;
};

}  // namespace weather
