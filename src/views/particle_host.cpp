/*
 * Gives the particle system its clock, viewer, ground, cloud and drawing from the running program.
 * Particles use x, y, z for world Z, X and minus Y, so points are turned back by RenderPoint for
 * the renderer or by ToWorld for ground queries and sound. BeginFrame and EndFrame bracket the
 * drawing of a frame, and the bracket's state is kept in pushed_. The renderer is fetched anew in
 * each drawing call, which does nothing when there is none.
 */
#include "views/particle_host.h"

#include <cmath>

#include "engine3d/view_point.h"
#include "landscape/ground_query.h"
#include "landscape/weather_model.h"
#include "render/render_camera.h"
#include "render/render_vertex.h"
#include "render/renderer.h"
#include "world/item.h"
#include "world/sound_hooks.h"
#include "world/views_hooks.h"

namespace particles {
namespace {

// Particle coordinates to the renderer's world floats.
gfx::D3DVECTOR RenderPoint(const Vec3& p) {
  // Particle z points down and the renderer's y points up, hence the sign. A particle point {300,
  // 100, -200} becomes {100, 200, 300}.
  return {p.y, -p.z, p.x};
}

RenderVertex Vertex(const Vec3& p, const std::array<float, 3>& colour, float alpha) {
  RenderVertex v{};
  const gfx::D3DVECTOR w = RenderPoint(p);
  v.x = w.x;
  v.y = w.y;
  v.z = w.z;
  v.r = colour[0];
  v.g = colour[1];
  v.b = colour[2];
  v.a = alpha;
  return v;
}

// The terrain types of water.
constexpr SLong kWaterTypes[] = {20, 21};

}  // namespace

RendererParticleHost& ProgramParticleHost() {
  static RendererParticleHost host;
  return host;
}

float RendererParticleHost::Now() {
  // The clock counts hundredths, so 250 becomes 2.5 seconds, the unit of the particle times.
  return static_cast<float>(GetViewsHooks().instanceClock(ViewPoint::Current())) * 0.01f;
}

Vec3 RendererParticleHost::Viewer() {
  const ViewPoint* view = ViewPoint::Current();
  return view != nullptr ? FromWorld(view->viewer.World) : Vec3{};
}

float RendererParticleHost::GroundHeight(const Vec3& p) {
  // From the cache only: the draw thread never loads tiles.
  return static_cast<float>(GroundQuery::CachedGroundLevel(ToWorld(p)));
}

int RendererParticleHost::TerrainKind(const Vec3& p) {
  const Coords3D w = ToWorld(p);
  UByte surface = 0;
  // A point without a known surface counts as land (2), the same as a type that is not water.
  if (!GroundQuery::SurfaceTypeAt(w.X, w.Z, surface)) return 2;
  const SLong type = surface & 31;
  for (SLong t : kWaterTypes)
    if (type == t) return 1;
  return 2;
}

float RendererParticleHost::CloudValue(const Vec3& p) {
  const gfx::D3DVECTOR w = RenderPoint(p);
  return WeatherClass::CloudOpacityAt(w.y, w.x, w.z);
}

bool RendererParticleHost::BoxVisible(const Vec3& lo, const Vec3& hi) {
  Renderer* r = TheRenderer();
  if (r == nullptr) return false;
  const gfx::D3DVECTOR a = RenderPoint(lo), b = RenderPoint(hi);
  // Negating z swaps which corner is lower: z from -600 to -200 becomes y from 600 to 200. The
  // corners are therefore sorted again on each axis before the frustum test.
  const gfx::D3DVECTOR mn{std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
  const gfx::D3DVECTOR mx{std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
  return r->Camera().AxisBoxInFrustum(mn, mx);
}

void RendererParticleHost::BeginFrame() {
  Renderer* r = TheRenderer();
  // Remembers whether the matrices were pushed, so that EndFrame pops only what this call pushed,
  // even if a renderer appears in between.
  pushed_ = r != nullptr;
  if (r == nullptr) return;
  const RenderCamera camera = r->Camera();
  r->PushMatrix(1);
  r->PushMatrix(0);
  r->PushMatrix(2);
  r->LoadIdentity(2);
  r->SetCamera(&camera);
}

void RendererParticleHost::EndFrame() {
  Renderer* r = TheRenderer();
  if (!pushed_ || r == nullptr) return;
  r->PopMatrix(2);
  r->PopMatrix(0);
  r->PopMatrix(1);
  pushed_ = false;
}

void RendererParticleHost::BindTexture(ParticleTextureNode* texture) {
  Renderer* r = TheRenderer();
  if (r == nullptr) return;
  if (texture == nullptr) {
    r->SetStageTexture(0, 0);
    return;
  }
  if (!texture->loadTried) {
    // Set before the load, so that a texture that fails to load is tried once and not again on
    // each bind.
    texture->loadTried = true;
    const std::string path = "TextureMap\\" + texture->name;
    texture->hostHandle = r->CreateTextureFromFile(path.c_str());
  }
  r->SetVertexFlags(texture->blend == BLEND_ADD ? 0x940 : 0x808);
  r->SetStageTexture(texture->hostHandle, 0);
}

void RendererParticleHost::DrawQuad(const Vec3& at, float size, float rotation,
                                    const std::array<float, 3>& colour, float alpha) {
  if (Renderer* r = TheRenderer())
    r->DrawBillboard(Vertex(at, colour, alpha), size, rotation, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
}

void RendererParticleHost::DrawFlatQuad(const Vec3& at, float size, float rotation,
                                        const std::array<float, 3>& colour, float alpha) {
  Renderer* r = TheRenderer();
  if (r == nullptr) return;
  // The extra 135 degrees put the corners on the diagonals. With rotation 0 and size 100, c is
  // about -70.7 and s about 70.7, so the first corner lies at x - 70.7, y + 70.7; size is the
  // distance from centre to corner, not half an edge.
  const float a = rotation + 3.14159265f * 0.75f;
  const float c = std::cos(a) * size, s = std::sin(a) * size;
  // Corners at plus or minus the size along the turned axes, on the ground plane.
  const Vec3 corners[4] = {{at.x + c, at.y + s, at.z},
                           {at.x - s, at.y + c, at.z},
                           {at.x - c, at.y - s, at.z},
                           {at.x + s, at.y - c, at.z}};
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  RenderVertex v[4];
  const bool below = Viewer().z > at.z;  // the viewer under the quad sees its other face
  for (int i = 0; i < 4; ++i) {
    // Taking the corners backwards turns the winding round for a viewer below. The texture
    // coordinates use the same index, so each corner keeps its own part of the picture.
    const int k = below ? 3 - i : i;
    v[i] = Vertex(corners[k], colour, alpha);
    v[i].u0 = uv[k][0];
    v[i].v0 = uv[k][1];
  }
  r->DrawPolygon(v, 4, 0.0f);
}

void RendererParticleHost::DrawStreak(const Vec3& a, const Vec3& b, float width,
                                      const std::array<float, 3>& colour, float alpha) {
  if (Renderer* r = TheRenderer())
    r->DrawTrailStrip(Vertex(a, colour, alpha), Vertex(b, colour, alpha), width, 0.0f, 0.0f, 1.0f,
                      0.0f, 1.0f);
}

void RendererParticleHost::DrawTrailSegment(const Vec3& a, const Vec3& b, float widthA,
                                            float widthB, const std::array<float, 3>& colour,
                                            float alphaA, float alphaB) {
  if (Renderer* r = TheRenderer())
    r->DrawTrailSegment(Vertex(a, colour, alphaA), Vertex(b, colour, alphaB), widthA, widthB, 1,
                        0.0f, 0.0f, 1.0f, 0.0f, 1.0f);
}

void RendererParticleHost::PlaySound(int sample, const Vec3& at, const Vec3& velocity, float volume,
                                     float) {
  // Queued from the draw thread; the sound tick plays it at the point. Velocities from cm/s to
  // the items' 0.1 mm/s.
  const SLong v = static_cast<SLong>(std::fmin(std::fmax(volume, 0.0f), 1.0f) * 128.0f);
  // Clamps before the conversion, since a float too large for the integer type has no defined
  // result. A speed of 250 cm/s passes through as 25000.
  auto whole = [](float f) { return static_cast<SLong>(std::fmax(std::fmin(f, 2.0e9f), -2.0e9f)); };
  const Coords3D point{whole(at.x), whole(at.y), whole(at.z)};
  const Coords3D speed{whole(velocity.x * 100.0f), whole(velocity.y * 100.0f),
                       whole(velocity.z * 100.0f)};
  GetSoundHooks().queueSound(sample, point, speed, v);
}

}  // namespace particles
