#pragma once
// The three cloud layers of the weather: the cumulus layer (a tileable density map drawn as
// stacked translucent slices and lit by marching rays toward the sun), the cirrus tiles high
// above it and the low nimbus puffs. The weather model owns one CloudLayers, feeds it the
// current weather each frame (CloudWeather) and calls its updates and draw passes.
//
// Draw thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/types.h"
#include "render/render_vertex.h"

class Renderer;
class RenderCamera;

namespace weather {

struct Vec3f {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

// A colour per channel, 0..1.
struct Rgb {
  float r = 0.0f, g = 0.0f, b = 0.0f;
};

// What the layers read of the current weather and the sky each frame.
struct CloudWeather {
  float cloudAltitude = 0.0f;
  float cloudCover = 0.0f;
  float cloudDensity = 0.0f;
  float cloudSliceHeight = 0.0f;
  float cloudDarkness = 0.0f;
  float cirrusAltitude = 0.0f;
  float cirrusCover = 0.0f;
  float nimbusAltitude = 0.0f;
  float nimbusCover = 0.0f;
  SLong skyDetail = 2;
  Vec3f sun{0.0f, 1.0f, 0.0f};  // unit vector toward the sun
  Rgb albedo{1.0f, 1.0f, 1.0f};
  Rgb disc{1.0f, 1.0f, 1.0f};
  Rgb skyUp{0.4f, 0.5f, 0.7f};  // the sky straight up
  float ambient = 0.4f;         // the sun light's ambient and diffuse strengths
  float diffuse = 0.6f;
  // The sky colour at a zenith angle (0..90 degrees) and azimuth (0..360 degrees); null takes
  // skyUp everywhere.
  Rgb (*skyColour)(int zenith, int azimuth) = nullptr;
};

// Sizes of the cumulus layer.
inline constexpr int kCloudMapSize = 2048;
inline constexpr int kCloudLightSize = 512;
inline constexpr int kCloudOctaves = 7;
inline constexpr float kCloudExtent = 3342336.0f;  // 17 x 196,608
inline constexpr float kCloudHalfExtent = 1671168.0f;
inline constexpr int kCloudPatches = 16;
inline constexpr float kCloudPatchSize = 208896.0f;
inline constexpr int kCloudSliceCount = 4;
inline constexpr float kCloudOpaqueDepth = 1500.0f;
// Lighting rows computed per frame after the first frame has lit the whole map: a new lighting
// every 128 frames, a few milliseconds of marching a frame.
inline constexpr int kCloudLightingRowsPerFrame = 4;
// Cirrus.
inline constexpr float kCirrusTile = 1179648.0f;
inline constexpr int kCirrusTiles = 19;
inline constexpr float kCirrusReach = 11206656.0f;
// Nimbus.
inline constexpr float kNimbusCell = 57344.0f;
inline constexpr int kNimbusCells = 64;
inline constexpr float kNimbusHalfSpan = 1835008.0f;
inline constexpr float kNimbusPuffSize = 63078.4f;
inline constexpr int kNimbusMaxPuffs = 8;
inline constexpr int kNimbusBlocks = 7;

// Slices a cumulus patch draws at a horizontal distance: n gives the 2n slices -n .. n-1.
int CloudSliceCount(float distance);
// The alpha threshold of slice k of a patch with n.
float CloudSliceThreshold(int k, int n);
// The fade of a patch or corner at a horizontal distance, 1 near, 0 from 0.9 H.
float CloudFade(float distance);

// The cover value of a noise sum at a cover setting; 0 everywhere when the cover is 0.
float CloudCoverFromSum(float sum, float cloudCover);
float CloudDensityFromCover(float cover);

class CumulusLayer {
 public:
  // Builds the two maps from the seed: noise sums of seven octaves shifted by the cover.
  void BuildMaps(uint32_t seed, float cloudCover);
  bool Built() const { return !density_.empty(); }
  void Release();

  float Cover(int row, int column) const {
    return cover_[static_cast<size_t>(row & (kCloudMapSize - 1)) * kCloudMapSize +
                  (column & (kCloudMapSize - 1))];
  }
  float Density(int row, int column) const {
    return density_[static_cast<size_t>(row & (kCloudMapSize - 1)) * kCloudMapSize +
                    (column & (kCloudMapSize - 1))];
  }
  // The density texture's bytes (rounded densities), row by row.
  std::vector<uint8_t> DensityTexels() const;
  // The noise sum of a map texel (before the cover shift), for the set-up and its checks.
  static float NoiseSum(const class NoiseLattice& lattice, int row, int column);

  // Texture scroll from the camera and the drift origin.
  void SetScroll(float cameraX, float cameraZ, float driftX, float driftZ);
  float ScrollU() const { return su_; }
  float ScrollV() const { return sv_; }

  // Lighting: a band of rows per call (all when rows <= 0); true when the last row was done by
  // this call. The textures are then complete and ready to upload.
  bool UpdateLighting(const CloudWeather& w, int rows);
  bool LightingComplete() const { return lightingComplete_; }
  int NextLightingRow() const { return nextRow_; }
  void RestartLighting();
  // The lit colours, 512 x 512 x 4 bytes each (B, G, R, 255 per texel).
  const std::vector<uint8_t>& TopTexels() const { return top_; }
  const std::vector<uint8_t>& InsideTexels() const { return inside_; }
  // One texel of each lighting texture (exposed for the checks); the march count it took.
  int LightTopTexel(const CloudWeather& w, int a, int b, Rgb& out) const;
  int LightInsideTexel(const CloudWeather& w, int a, int b, Rgb& out) const;
  // March steps taken since the last RestartLighting (the benchmark reports them).
  uint64_t MarchSteps() const { return steps_; }

  // The density (0..255) under a world point; 0 before the maps exist.
  float DensityAt(float x, float z, const Vec3f& driftOrigin) const;

 private:
  int MarchTop(const CloudWeather& w, float a, float h, float b) const;
  int MarchInside(const CloudWeather& w, float a, float h, float b) const;

  std::vector<float> cover_;
  std::vector<float> density_;
  std::vector<uint8_t> top_;
  std::vector<uint8_t> inside_;
  float su_ = 0.0f, sv_ = 0.0f;
  int nextRow_ = 0;
  bool lightingComplete_ = false;
  mutable uint64_t steps_ = 0;
};

struct CirrusTile {
  float u = 0.0f, v = 0.0f;  // 0 or 0.5: a quarter of the texture
  float jitterX = 0.0f, jitterZ = 0.0f;
};

class CirrusLayer {
 public:
  void Init(const Vec3f& camera);
  bool Initialised() const { return initialised_; }
  void Release() { initialised_ = false; }
  // Adds the drift and moves the grid by at most one row and one column.
  void Update(const Vec3f& camera, const Vec3f& drift);
  const CirrusTile& Tile(int row, int column) const { return tiles_[row][column]; }
  const Vec3f& Origin() const { return origin_; }
  // The quads to draw: four vertices each, relative to the camera.
  void BuildQuads(const CloudWeather& w, const Vec3f& camera, const RenderCamera* view,
                  std::vector<RenderVertex>& out) const;

 private:
  void FillTile(CirrusTile& t, bool positive);

  std::array<std::array<CirrusTile, kCirrusTiles>, kCirrusTiles> tiles_{};
  Vec3f origin_;
  bool initialised_ = false;
};

struct NimbusPuff {
  float fx = 0.0f, fz = 0.0f;  // position within the cell, 0..0.75
  Rgb top, bottom;
  bool lit = false;
};

struct NimbusCell {
  uint8_t coverage = 0;
  int puffCount = 0;  // records held, at most kNimbusMaxPuffs
  NimbusPuff puffs[kNimbusMaxPuffs];
};

// The puffs a cell of value t draws: floor((t + 1) / 32) when more than one, else none; never
// more than its slots.
int NimbusPuffsDrawn(float t);
int NimbusPuffRecords(float t);

class NimbusLayer {
 public:
  void Init(const CloudWeather& w, const Vec3f& camera);
  bool Initialised() const { return initialised_; }
  void Release() { initialised_ = false; }
  void Update(const Vec3f& camera, const Vec3f& drift);
  const NimbusCell& Cell(int i, int j) const { return cells_[i & 63][j & 63]; }
  NimbusCell& MutableCell(int i, int j) { return cells_[i & 63][j & 63]; }
  // The cell value at grid cell (gx, gz) of the world.
  float CellValue(const CloudWeather& w, int gx, int gz) const;
  // Lights puff [puff] of grid cell (i, j) (0..63 from the grid origin).
  void LightPuff(const CloudWeather& w, int i, int j, int puff);
  // Moves the grid origin one cell toward (wantX, wantZ) in each direction.
  void Recentre(const CloudWeather& w, int wantX, int wantZ);
  int OriginCellX() const { return originX_; }
  int OriginCellZ() const { return originZ_; }
  const Vec3f& Origin() const { return origin_; }

 private:
  void FillCell(const CloudWeather& w, int i, int j, int gx, int gz);
  int March(const CloudWeather& w, float i, float h, float j) const;

  NimbusCell cells_[kNimbusCells][kNimbusCells];
  int originX_ = 0, originZ_ = 0;  // the world cell at grid (0, 0)
  Vec3f origin_;                   // drifting centre
  Vec3f lightReference_;
  bool initialised_ = false;
};

// The three layers with the shared drift origin.
class CloudLayers {
 public:
  // Per-frame updates in their order; the first calls of each build its layer.
  void UpdateCirrus(const CloudWeather& w, const Vec3f& camera, const Vec3f& drift);
  void UpdateClouds(const CloudWeather& w, const Vec3f& camera, uint32_t seed, int lightingRows);
  void UpdateNimbus(const CloudWeather& w, const Vec3f& camera, const Vec3f& drift);
  void Release();

  // Points inside the cumulus layer.
  float CloudOpacityAt(const CloudWeather& w, const Vec3f& camera, float y, float x, float z) const;
  float CloudBelowFactor(const CloudWeather& w, const Vec3f& camera, float y, float x,
                         float z) const;
  float CloudAboveFactor(const CloudWeather& w, const Vec3f& camera, float y, float x,
                         float z) const;
  // Half the cloud's thickness at a point.
  float HalfThicknessAt(const CloudWeather& w, float x, float z) const;

  // Cumulus slices of one frame, camera-relative, grouped by slice (four vertices each) with
  // the slice offset and which lighting textures it takes.
  struct Slice {
    RenderVertex v[4];
    float offset = 0.0f;
    bool firstTop = true;  // stage 1: the sunlit texture, else the inside one
    bool secondTop = true;
  };
  void BuildCloudSlices(const CloudWeather& w, const Vec3f& camera, const RenderCamera* view,
                        std::vector<Slice>& out) const;

  // Draw passes' bodies (the camera is set by the caller).
  void DrawClouds(Renderer& r, const CloudWeather& w, const Vec3f& camera, const RenderCamera& view,
                  int densityTexture, int topTexture, int insideTexture) const;
  void DrawCirrus(Renderer& r, const CloudWeather& w, const Vec3f& camera, const RenderCamera& view,
                  int texture) const;
  void DrawNimbus(Renderer& r, const CloudWeather& w, const Vec3f& camera, const RenderCamera& view,
                  float viewRoll, int texture);

  CumulusLayer cumulus;
  CirrusLayer cirrus;
  NimbusLayer nimbus;
  Vec3f driftOrigin;
  bool driftStarted = false;
};

}  // namespace weather
