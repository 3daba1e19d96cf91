// The cirrus tiles and the nimbus puffs of the cloud layers.
#include <algorithm>
#include <cmath>
#include <ctime>

#include "core/crt_random.h"
#include "core/noise.h"
#include "landscape/cloud_noise.h"
#include "landscape/clouds.h"
#include "render/render_camera.h"
#include "render/renderer.h"

namespace weather {

namespace {

// Half of the 19-tile grid, so subtracting it in BuildQuads centres the tiles on origin_.
constexpr float kCirrusHalfGrid = 9.5f * kCirrusTile;
// About 224 units, so the cirrus begins to fade almost at the camera rather than near the end of
// its reach.
constexpr float kCirrusFadeStart = 0.00002f * kCirrusReach;
constexpr float kCirrusFadeEnd = 0.9f * kCirrusReach;
constexpr float kNimbusFadeStart = 0.69f * kNimbusHalfSpan;
// This is 28.8 cells, inside the 32 cells from the grid's middle to its edge, so with the grid
// centred on the camera a row or column is swapped while its puffs are fully faded.
constexpr float kNimbusFadeEnd = 0.9f * kNimbusHalfSpan;
constexpr int kNimbusHalfCells = kNimbusCells / 2;

float CirrusTextureOffset() {
  return static_cast<float>(core::CrtRand() % 2) * 0.5f;
}

Rgb MixRgb(const Rgb& a, const Rgb& b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Floors rather than truncates, so cells keep equal width across zero: v = -28672 is half a cell
// below zero and gives -1, not 0.
int FloorCell(float v) {
  return static_cast<int>(std::floor(v / kNimbusCell));
}

}  // namespace

// ---- cirrus ----

void CirrusLayer::FillTile(CirrusTile& t, bool positive) {
  // For a random draw of 0.5 the first form gives 0.75 of a tile and the second 0.5. BuildQuads
  // skips a tile whose jitter is not above zero. A draw of -0.5 would still give a quarter tile
  // here but a skipped tile in the second form.
  if (positive) {
    t.jitterX = kCirrusTile / 2.0f + WeatherRandom() * kCirrusTile / 2.0f;
    t.jitterZ = kCirrusTile / 2.0f + WeatherRandom() * kCirrusTile / 2.0f;
  } else {
    t.jitterX = WeatherRandom() * kCirrusTile;
    t.jitterZ = WeatherRandom() * kCirrusTile;
  }
  t.u = CirrusTextureOffset();
  t.v = CirrusTextureOffset();
}

void CirrusLayer::Init(const Vec3f& camera) {
  core::CrtSrand(static_cast<ULong>(std::time(nullptr)));
  for (auto& row : tiles_) {
    for (CirrusTile& t : row) FillTile(t, false);
  }
  origin_ = camera;
  initialised_ = true;
}

// The drift carries origin_, and with it the whole grid, across the sky. The two shifts below then
// bring the grid back around the camera.
void CirrusLayer::Update(const Vec3f& camera, const Vec3f& drift) {
  if (!initialised_) Init(camera);
  origin_.x += drift.x;
  origin_.y += drift.y;
  origin_.z += drift.z;
  // One row and one column at most a frame. The origin moves by a whole tile so that the tiles
  // keep their place in the sky.
  const float dx = camera.x - origin_.x;
  // The test is strict and moves one tile a call. Without drift, a camera that jumps five tiles is
  // caught up in four calls, ending exactly one tile away.
  if (dx > kCirrusTile || dx < -kCirrusTile) {
    core::CrtSrand(static_cast<ULong>(std::time(nullptr)));
    const bool east = dx > 0.0f;
    for (auto& row : tiles_) {
      if (east) {
        // Column 1 becomes column 0 while origin_ gains a tile: 1 x tile + origin equals 0 x tile
        // + (origin + tile), so the picture does not jump.
        std::move(row.begin() + 1, row.end(), row.begin());
        FillTile(row[kCirrusTiles - 1], true);
      } else {
        // Shifting toward higher indices has to run from the back, or each tile would be
        // overwritten before it was moved on.
        std::move_backward(row.begin(), row.end() - 1, row.end());
        FillTile(row[0], true);
      }
    }
    origin_.x += east ? kCirrusTile : -kCirrusTile;
  }
  const float dz = camera.z - origin_.z;
  if (dz > kCirrusTile || dz < -kCirrusTile) {
    core::CrtSrand(static_cast<ULong>(std::time(nullptr)));
    const bool north = dz > 0.0f;
    if (north) {
      std::move(tiles_.begin() + 1, tiles_.end(), tiles_.begin());
      for (CirrusTile& t : tiles_[kCirrusTiles - 1]) FillTile(t, true);
    } else {
      std::move_backward(tiles_.begin(), tiles_.end() - 1, tiles_.end());
      for (CirrusTile& t : tiles_[0]) FillTile(t, false);
    }
    origin_.z += north ? kCirrusTile : -kCirrusTile;
  }
}

// Fills out with camera-relative quads, four consecutive vertices per tile. With a null view the
// fade uses horizontal distance instead of depth along the view direction.
void CirrusLayer::BuildQuads(const CloudWeather& w, const Vec3f& camera, const RenderCamera* view,
                             std::vector<RenderVertex>& out) const {
  // Cleared before the early return, so an uninitialised layer or zero cover leaves an empty list,
  // which DrawCirrus takes as nothing to draw.
  out.clear();
  if (!initialised_ || !(w.cirrusCover > 0.0f)) return;
  const float ox = origin_.x - camera.x;
  const float oz = origin_.z - camera.z;
  const float y = w.cirrusAltitude;
  const bool above = camera.y > y;
  // Quads are two tiles wide on a one-tile pitch, so neighbours overlap. Along an axis no gap
  // opens between them while their jitters differ by less than a tile.
  const float side = 2.0f * kCirrusTile;
  for (int r = 0; r < kCirrusTiles; ++r) {
    for (int g = 0; g < kCirrusTiles; ++g) {
      const CirrusTile& t = tiles_[r][g];
      if (!(t.jitterX > 0.0f) || !(t.jitterZ > 0.0f)) continue;
      const float x0 = g * kCirrusTile - kCirrusHalfGrid + ox + t.jitterX;
      const float z0 = r * kCirrusTile - kCirrusHalfGrid + oz + t.jitterZ;
      const float xs[4] = {x0, x0 + side, x0 + side, x0};
      const float zs[4] = {z0, z0, z0 + side, z0 + side};
      const float us[4] = {0.0f, 0.5f, 0.5f, 0.0f};
      const float vs[4] = {0.0f, 0.0f, 0.5f, 0.5f};
      for (int i = 0; i < 4; ++i) {
        // Seen from above, the same corners would run the other way round. Reversing their order
        // keeps the winding the same on the side the camera is on.
        const int c = above ? 3 - i : i;
        RenderVertex v;
        v.Clear();
        v.x = xs[c];
        v.y = y;
        v.z = zs[c];
        float depth = std::sqrt(xs[c] * xs[c] + zs[c] * zs[c]);
        if (view != nullptr) {
          depth = (xs[c] - view->position.x) * view->forward.x +
                  (y - view->position.y) * view->forward.y +
                  (zs[c] - view->position.z) * view->forward.z;
        }
        v.r = w.albedo.r;
        v.g = w.albedo.g;
        v.b = w.albedo.b;
        // The fade is clamped before the cover scales it, so cirrusCover is the highest alpha a
        // vertex can get. At a depth of about 5,043,000, midway between the limits, alpha is half
        // the cover. Points behind the view have negative depth and clamp to full fade value.
        v.a = std::clamp(1.0f - (depth - kCirrusFadeStart) / (kCirrusFadeEnd - kCirrusFadeStart),
                         0.0f, 1.0f) *
              w.cirrusCover;
        v.u0 = t.u + us[c];
        v.v0 = t.v + vs[c];
        out.push_back(v);
      }
    }
  }
}

// Both driftOrigin and the layer's own origin take the drift, but the whole-tile steps of
// CirrusLayer::Update touch just the latter, so driftOrigin moves on without jumps. The call that
// builds the layer applies no drift.
void CloudLayers::UpdateCirrus(const CloudWeather&, const Vec3f& camera, const Vec3f& drift) {
  if (!cirrus.Initialised()) {
    cirrus.Init(camera);
    driftOrigin = {camera.x, driftOrigin.y, camera.z};
    driftStarted = true;
    return;
  }
  driftOrigin.x += drift.x;
  driftOrigin.y += drift.y;
  driftOrigin.z += drift.z;
  cirrus.Update(camera, drift);
}

void CloudLayers::DrawCirrus(Renderer& r, const CloudWeather& w, const Vec3f& camera,
                             const RenderCamera& view, int texture) const {
  std::vector<RenderVertex> quads;
  cirrus.BuildQuads(w, camera, &view, quads);
  if (quads.empty()) return;
  r.SetVertexFlags(0x908);
  r.SetStageTexture(texture, 0);
  for (size_t i = 0; i + 4 <= quads.size(); i += 4) r.DrawPolygon(&quads[i], 4, 0.0f);
}

// ---- nimbus ----

int NimbusPuffsDrawn(float t) {
  // Written as a negated comparison so that NaN is turned away along with negative values, before
  // the conversion to int.
  if (!(t >= 0.0f)) return 0;
  // t = 62 gives floor(63 / 32) = 1 and so draws nothing, t = 63 gives 2, and t = 255 gives the
  // full 8.
  const int n = std::min(kNimbusMaxPuffs, static_cast<int>(std::floor((t + 1.0f) / 32.0f)));
  return n > 1 ? n : 0;
}

int NimbusPuffRecords(float t) {
  if (!(t >= 0.0f)) return 1;
  // A full cell asks for one more than it holds.
  return std::min(kNimbusMaxPuffs, static_cast<int>(std::floor((t + 1.0f) / 32.0f)) + 1);
}

float NimbusLayer::CellValue(const CloudWeather& w, int gx, int gz) const {
  // No nimbus cover, no rain cloud: high noise alone must not raise puffs.
  if (!(w.nimbusCover > 0.0f)) return 0.0f;
  // One noise object serves every call, so a world cell gets the same value again when it comes
  // back into reach under the same cover.
  static GradientNoise noise;
  const float sum =
      noise.PerlinSum(static_cast<float>(gx), static_cast<float>(gz), 1170, 100.0f, 2.0f, 2.0f, 3);
  // The cover lowers the whole noise field: with a sum of 0.5 and cover 100 the value is 64 + 128
  // - 155 = 37, too little for a puff. The result has no upper limit here; FillCell caps it.
  return std::max(0.0f, sum * 128.0f + 128.0f - (255.0f - w.nimbusCover));
}

// The grid is a ring buffer: the low six bits of the world cell choose the slot, and this also
// holds for negative cells (-1 goes to slot 63). The noise takes the unmasked gx and gz.
void NimbusLayer::FillCell(const CloudWeather& w, int i, int j, int gx, int gz) {
  NimbusCell& cell = cells_[i & 63][j & 63];
  const float t = CellValue(w, gx, gz);
  // Capped before the cast, since converting a float beyond the range of uint8_t is undefined.
  cell.coverage = static_cast<uint8_t>(std::min(255.0f, t));
  cell.puffCount = NimbusPuffRecords(t);
  for (int p = 0; p < kNimbusMaxPuffs; ++p) {
    // Resetting every slot also clears lit, which makes DrawNimbus light the new puffs instead of
    // reusing the colours of the cell that left.
    cell.puffs[p] = NimbusPuff{};
    if (p >= cell.puffCount) continue;
    cell.puffs[p].fx = static_cast<float>(core::CrtRand() % 4) / 4.0f;
    cell.puffs[p].fz = static_cast<float>(core::CrtRand() % 4) / 4.0f;
  }
}

void NimbusLayer::Init(const CloudWeather& w, const Vec3f& camera) {
  core::CrtSrand(static_cast<ULong>(std::time(nullptr)));
  // LightPuff measures its directions from this point, which stays where the camera was at Init
  // and does not follow it.
  lightReference_ = camera;
  // Holds accumulated drift, unlike the cirrus origin, which starts at the camera. World positions
  // are cell x size + origin_.
  origin_ = {0.0f, 0.0f, 0.0f};
  // Puts the camera's cell at index 32: a camera in cell 100 gives an origin of 68 and a grid of
  // cells 68 to 131.
  originX_ = FloorCell(camera.x) - kNimbusHalfCells;
  originZ_ = FloorCell(camera.z) - kNimbusHalfCells;
  for (int i = 0; i < kNimbusCells; ++i) {
    for (int j = 0; j < kNimbusCells; ++j) {
      // Any 64 consecutive world cells mask to 64 different slots, so this fills the grid without
      // one cell overwriting another.
      FillCell(w, originX_ + i, originZ_ + j, originX_ + i, originZ_ + j);
    }
  }
  initialised_ = true;
}

void NimbusLayer::Update(const Vec3f&, const Vec3f& drift) {
  origin_.x += drift.x;
  origin_.y += drift.y;
  origin_.z += drift.z;
}

void CloudLayers::UpdateNimbus(const CloudWeather& w, const Vec3f& camera, const Vec3f& drift) {
  if (w.skyDetail != 2) return;
  if (!nimbus.Initialised()) {
    nimbus.Init(w, camera);
    return;
  }
  nimbus.Update(camera, drift);
  // Recentre one row and one column a frame; cells are kept by world cell, so a shift refills
  // only the row or column that comes into reach.
  const Vec3f& o = nimbus.Origin();
  // The drift is taken off the camera to find its cell within the moving grid. If the clouds drift
  // one cell east over a still camera, the wanted origin drops by one.
  const int wantX = FloorCell(camera.x - o.x) - kNimbusHalfCells;
  const int wantZ = FloorCell(camera.z - o.z) - kNimbusHalfCells;
  nimbus.Recentre(w, wantX, wantZ);
}

// Moves one cell per axis a call, so a distant target is reached over many calls. Cells that stay
// in reach keep their slots, puffs and colours.
void NimbusLayer::Recentre(const CloudWeather& w, int wantX, int wantZ) {
  if (wantX != originX_) {
    const int step = wantX > originX_ ? 1 : -1;
    originX_ += step;
    // Stepping from 10 to 11 brings in world cell 74, which masks to slot 10, just the slot that
    // cell 10 gives up.
    const int gx = step > 0 ? originX_ + kNimbusCells - 1 : originX_;
    for (int j = 0; j < kNimbusCells; ++j) FillCell(w, gx, originZ_ + j, gx, originZ_ + j);
  }
  if (wantZ != originZ_) {
    const int step = wantZ > originZ_ ? 1 : -1;
    originZ_ += step;
    const int gz = step > 0 ? originZ_ + kNimbusCells - 1 : originZ_;
    // Uses the originX_ already moved above, so the new row includes the corner cell where it
    // meets the new column.
    for (int i = 0; i < kNimbusCells; ++i) FillCell(w, originX_ + i, gz, originX_ + i, gz);
  }
}

// Counts the unit steps that fall inside cloud on the way toward the sun. Positions are in cells
// from the grid origin, while h is on the 0..255 scale of coverage. LightPuff turns the count into
// shading.
int NimbusLayer::March(const CloudWeather& w, float i, float h, float j) const {
  // Toward a point 32 cells along the sun from the middle of the grid.
  const float tx = kNimbusHalfCells + 32.0f * w.sun.x;
  const float ty = 32.0f * w.sun.y;
  const float tz = kNimbusHalfCells + 32.0f * w.sun.z;
  float dx = tx - i, dy = ty - h, dz = tz - j;
  const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (len <= 0.0f) return 0;
  dx /= len;
  dy /= len;
  dz /= len;
  int count = 0;
  // A start above 255 takes no step and returns 0. The step limit ends rays that run level or
  // downward and so would not climb past 255.
  for (int s = 0; s < 255 && h <= 255.0f; ++s) {
    i += dx;
    h += dy;
    j += dz;
    const int ci = static_cast<int>(std::floor(i));
    const int cj = static_cast<int>(std::floor(j));
    if (ci < 0 || cj < 0 || ci >= kNimbusCells || cj >= kNimbusCells) continue;
    // Grid indices must be shifted by the origin and masked to reach the slot, because slot 0 need
    // not hold the grid's first cell.
    if (static_cast<float>(cells_[(originX_ + ci) & 63][(originZ_ + cj) & 63].coverage) >= h) {
      ++count;
    }
  }
  return count;
}

// Takes grid indices (0..63 from the origin), not world cells, and stores the colours in the puff.
// DrawNimbus calls it for unlit puffs, so the colours then stay until FillCell resets the slot.
void NimbusLayer::LightPuff(const CloudWeather& w, int i, int j, int puff) {
  if (i < 0 || j < 0 || i >= kNimbusCells || j >= kNimbusCells) return;
  if (puff < 0 || puff >= kNimbusMaxPuffs) return;
  NimbusPuff& p = cells_[(originX_ + i) & 63][(originZ_ + j) & 63].puffs[puff];
  const float ci = static_cast<float>(i) + p.fx;
  const float cj = static_cast<float>(j) + p.fz;
  // Each puff stands for 32 units of coverage, the same step by which NimbusPuffsDrawn adds puffs.
  const float h = 32.0f * static_cast<float>(puff);
  // Direction from the light reference to the puff in the world.
  const float wx = (static_cast<float>(originX_ + i) + p.fx) * kNimbusCell + origin_.x;
  const float wy = w.nimbusAltitude + static_cast<float>(puff) * kNimbusPuffSize;
  const float wz = (static_cast<float>(originZ_ + j) + p.fz) * kNimbusCell + origin_.z;
  float vx = wx - lightReference_.x, vy = wy - lightReference_.y, vz = wz - lightReference_.z;
  const float vl = std::sqrt(vx * vx + vy * vy + vz * vz);
  float facing = 0.0f;
  if (vl > 0.0f) {
    vx /= vl;
    vy /= vl;
    vz /= vl;
    // Is 1 when the puff lies exactly toward the sun from the reference point and 0 from a right
    // angle on, so puffs near the sun take more of the disc colour.
    facing = std::max(0.0f, vx * w.sun.x + vy * w.sun.y + vz * w.sun.z);
  }
  const float grey = w.ambient + w.diffuse;
  const Rgb base = MixRgb({grey, grey, grey}, w.disc, facing);
  Rgb sky = w.skyUp;
  if (w.skyColour != nullptr && vl > 0.0f) {
    // The clamp guards asin against a component that rounding has pushed just past 1, which would
    // give NaN.
    const float elevation = std::min(90.0f, std::asin(std::clamp(vy, -1.0f, 1.0f)) * 57.29578f);
    // Zero points along -z and 90 along +x. A puff toward -x gives -90, which becomes 270.
    float azimuth = std::atan2(vx, -vz) * 57.29578f;
    if (azimuth < 0.0f) azimuth += 360.0f;
    // An elevation of 30.7 degrees truncates to 30 and gives zenith 60. Puffs below the horizon
    // take the horizon's colour at 90.
    const int zenith = std::clamp(90 - static_cast<int>(std::max(0.0f, elevation)), 0, 90);
    sky = w.skyColour(zenith, std::clamp(static_cast<int>(azimuth), 0, 360));
  }
  // With no darkness each cloudy step adds 5/1024, so 100 steps blend about 49% toward the sky
  // colour and 205 reach it fully, where MixRgb clamps. A darkness of 1 doubles the rate.
  const float step = (1.0f + w.cloudDarkness) / 1024.0f * 5.0f;
  // The top marches from one puff higher than the bottom. For puff 7 that is 256, above the
  // march's limit, so its top keeps the unshaded base colour.
  p.top = MixRgb(base, sky, step * static_cast<float>(March(w, ci, h + 32.0f, cj)));
  p.bottom = MixRgb(base, sky, step * static_cast<float>(March(w, ci, h, cj)));
  p.lit = true;
}

void CloudLayers::DrawNimbus(Renderer& r, const CloudWeather& w, const Vec3f& camera,
                             const RenderCamera& view, float, int texture) {
  if (w.skyDetail != 2 || !nimbus.Initialised()) return;
  r.SetVertexFlags(0x908);
  r.SetStageTexture(texture, 0);
  const Vec3f& o = nimbus.Origin();
  // 64 / 7 is about 9.14, so the truncated block edges are 0, 9, 18, 27, 36, 45, 54 and 64.
  // Neighbours share an edge, so no cell is missed or drawn twice.
  const float blockCells = static_cast<float>(kNimbusCells) / kNimbusBlocks;
  for (int bi = 0; bi < kNimbusBlocks; ++bi) {
    for (int bj = 0; bj < kNimbusBlocks; ++bj) {
      const int i0 = static_cast<int>(bi * blockCells);
      const int i1 = static_cast<int>((bi + 1) * blockCells);
      const int j0 = static_cast<int>(bj * blockCells);
      const int j1 = static_cast<int>((bj + 1) * blockCells);
      const float x0 = (nimbus.OriginCellX() + i0) * kNimbusCell + o.x - camera.x;
      const float z0 = (nimbus.OriginCellZ() + j0) * kNimbusCell + o.z - camera.z;
      const float x1 = (nimbus.OriginCellX() + i1) * kNimbusCell + o.x - camera.x;
      const float z1 = (nimbus.OriginCellZ() + j1) * kNimbusCell + o.z - camera.z;
      const float top = w.nimbusAltitude + kNimbusMaxPuffs * kNimbusPuffSize;
      // Widened sideways and downward by a puff's size, because quads reach beyond the cells that
      // hold them.
      if (!view.AxisBoxInFrustum(
              {x0 - kNimbusPuffSize, w.nimbusAltitude - kNimbusPuffSize, z0 - kNimbusPuffSize},
              {x1 + kNimbusPuffSize, top, z1 + kNimbusPuffSize})) {
        continue;
      }
      for (int i = i0; i < i1; ++i) {
        for (int j = j0; j < j1; ++j) {
          NimbusCell& cell = nimbus.MutableCell(nimbus.OriginCellX() + i, nimbus.OriginCellZ() + j);
          // The second bound keeps the loop to slots that FillCell gave a position.
          const int n = std::min(NimbusPuffsDrawn(cell.coverage), cell.puffCount);
          for (int p = 0; p < n; ++p) {
            // Lighting waits until the puff's block is first in view, which spreads the marching
            // over frames. LightPuff wants grid indices here, whereas MutableCell above took world
            // cells.
            if (!cell.puffs[p].lit) nimbus.LightPuff(w, i, j, p);
            const NimbusPuff& puff = cell.puffs[p];
            const float cx = (nimbus.OriginCellX() + i + puff.fx) * kNimbusCell + o.x - camera.x;
            const float cz = (nimbus.OriginCellZ() + j + puff.fz) * kNimbusCell + o.z - camera.z;
            const float cy = w.nimbusAltitude + p * kNimbusPuffSize;
            const float dist = std::sqrt(cx * cx + cz * cz);
            // At about 1,458,800 units, midway between the fade limits, alpha is 0.5. Height plays
            // no part in the distance.
            const float alpha = std::clamp(
                1.0f - (dist - kNimbusFadeStart) / (kNimbusFadeEnd - kNimbusFadeStart), 0.0f, 1.0f);
            if (alpha <= 0.0f) continue;
            // Spanned by the view's own right and up, so the quad turns with its roll.
            const float h = kNimbusPuffSize;
            const gfx::D3DVECTOR& rt = view.right;
            const gfx::D3DVECTOR& up = view.up;
            const float sx[4] = {-1, 1, 1, -1};
            const float sy[4] = {1, 1, -1, -1};
            RenderVertex quad[4];
            for (int k = 0; k < 4; ++k) {
              RenderVertex& v = quad[k];
              v.Clear();
              v.x = cx + (rt.x * sx[k] + up.x * sy[k]) * h;
              v.y = cy + (rt.y * sx[k] + up.y * sy[k]) * h;
              v.z = cz + (rt.z * sx[k] + up.z * sy[k]) * h;
              // Upper corners take the top colour and lower ones the bottom, so the shading runs
              // as a gradient across the quad. Upper here means along the view's up, not the
              // world's.
              const Rgb& c = sy[k] > 0 ? puff.top : puff.bottom;
              v.r = c.r;
              v.g = c.g;
              v.b = c.b;
              v.a = alpha;
              v.u0 = sx[k] > 0 ? 1023.0f / 1024.0f : 1.0f / 1024.0f;
              v.v0 = sy[k] > 0 ? 1.0f / 1024.0f : 1023.0f / 1024.0f;
            }
            r.DrawPolygon(quad, 4, 0.0f);
          }
        }
      }
    }
  }
}

}  // namespace weather
