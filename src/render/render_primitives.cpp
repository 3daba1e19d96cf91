// The Renderer's draw primitives: RenderVertex records queued in the render lists as 3D
// vertices, with the fog factor of their view depth and a sort key, as polygons, camera-facing
// quads, billboards and trail strips.

#include <algorithm>
#include <cmath>

#include "render/render_geometry.h"
#include "render/render_math.h"
#include "render/render_vertex.h"
#include "render/renderer.h"
#include "render/texture_desc.h"

namespace {

// The end offset of the last trail segment, which a continued segment starts from. One per
// program: trails are drawn one at a time on the draw thread.
gfx::D3DVECTOR g_trailOffset{};

// The flags that send a polygon to the sorted transparent list.
constexpr gfx::DWORD kBlended = VertexFlags::kAlphaBlend | VertexFlags::kAdditive;

// Writes one 3D vertex as the flags ask; slots the flags do not ask for are left as they are.
void WriteVertex(WorldVertex& out, const RenderVertex& v, float depth, gfx::DWORD flags,
                 const RenderCamera& camera) {
  out.x = v.x;
  out.y = v.y;
  out.z = v.z;
  if (flags & VertexFlags::kNormals) {
    out.nx = v.nx;
    out.ny = v.ny;
    out.nz = v.nz;
  }
  out.diffuse = render::PackColour(v.r, v.g, v.b, v.a);
  if (!(flags & VertexFlags::kNoFog)) {
    const float f =
        std::clamp(1.0f - (depth - camera.depthRangeStart) * camera.depthRangeScale, 0.0f, 1.0f);
    out.specular = static_cast<gfx::DWORD>(f * 255.0f) << 24 | 0xFFFFFFu;
  }
  if (!(flags & VertexFlags::kNoTexture)) {
    out.u0 = v.u0;
    out.v0 = v.v0;
  }
  if (flags & VertexFlags::kSecondUv) {
    out.u1 = v.u1;
    out.v1 = v.v1;
  }
}

float Length(const gfx::D3DVECTOR& v) {
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

gfx::D3DVECTOR Cross(const gfx::D3DVECTOR& a, const gfx::D3DVECTOR& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The two ends of a trail in view space, and the unit screen-plane perpendicular of the
// segment between them. False when an end lies in the eye's plane (it has no screen
// position); the perpendicular is zero when both ends fall on one screen point.
bool TrailEnds(const Renderer& renderer, const RenderVertex& a, const RenderVertex& b,
               RenderVertex& va, RenderVertex& vb, float& px, float& py) {
  va = a;
  vb = b;
  gfx::D3DVECTOR pa{a.x, a.y, a.z};
  gfx::D3DVECTOR pb{b.x, b.y, b.z};
  renderer.ViewSpacePoint(renderer.Camera(), pa);
  renderer.ViewSpacePoint(renderer.Camera(), pb);
  if (pa.z == 0.0f || pb.z == 0.0f) return false;
  va.x = pa.x;
  va.y = pa.y;
  va.z = pa.z;
  vb.x = pb.x;
  vb.y = pb.y;
  vb.z = pb.z;
  const float dx = pa.x / pa.z - pb.x / pb.z;
  const float dy = pa.y / pa.z - pb.y / pb.z;
  const float length = std::sqrt(dx * dx + dy * dy);
  if (length == 0.0f || !std::isfinite(length)) {
    px = 0.0f;
    py = 0.0f;
  } else {
    px = -dy / length;
    py = dx / length;
  }
  return true;
}

}  // namespace

void ResetTrailSegment() {
  g_trailOffset = {};
}

namespace render {

uint32_t SortKeyFromFloat(float key) {
  if (key >= 1.0f) return 0xFFFFFFFFu;
  if (!(key > 0.0f)) return 0;  // at or below 0, and not a number
  const double scaled = std::nearbyint(static_cast<double>(key) * 4294967296.0);
  return scaled >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(scaled);
}

gfx::D3DCOLOR PackColour(float r, float g, float b, float a) {
  auto channel = [](float value) {
    // Not a number packs as 0.
    return static_cast<gfx::DWORD>((value > 0.0f ? std::min(value, 1.0f) : 0.0f) * 255.0f);
  };
  return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

}  // namespace render

void Renderer::DrawPolygonRefs(RenderVertex* const* vertices, int count, float sortKey) {
  // Layout-0 lists take 40-byte vertices: these primitives write only 3D ones.
  if (count < 3 || vertices == nullptr || (vertexFlags_ & VertexFlags::kScreenVertices)) return;
  const gfx::DWORD flags = vertexFlags_;
  if ((flags & kBlended) || !(flags & VertexFlags::kNoFog)) {
    float sum = 0.0f;
    for (int i = 0; i < count; ++i) {
      RenderVertex& v = *vertices[i];
      v.depth = CurrentViewDepth({v.x, v.y, v.z});
      sum += v.depth;
    }
    sortKey = sum / static_cast<float>(count) * camera_.inverseFar;
  }
  auto* out = static_cast<WorldVertex*>(
      BeginPrimitive(static_cast<uint32_t>(count), kListOpaque, render::SortKeyFromFloat(sortKey)));
  if (out == nullptr) return;
  for (int i = 0; i < count; ++i)
    WriteVertex(out[i], *vertices[i], vertices[i]->depth, flags, camera_);
}

void Renderer::DrawPolygon(RenderVertex* vertices, int count, float sortKey) {
  if (count < 3 || vertices == nullptr) return;
  // Through pointers, as the list's largest polygon is far below this.
  RenderVertex* refs[RenderList::kVertexCapacity];
  if (count > static_cast<int>(RenderList::kVertexCapacity)) return;
  for (int i = 0; i < count; ++i) refs[i] = &vertices[i];
  DrawPolygonRefs(refs, count, sortKey);
}

void Renderer::DrawFacingQuad(const RenderVertex& centre, float halfSize, int /*unused*/,
                              float sortKey, float uA, float uB, float vA, float vB) {
  const gfx::D3DVECTOR toCamera{camera_.position.x - centre.x, camera_.position.y - centre.y,
                                camera_.position.z - centre.z};
  const float distance = Length(toCamera);
  // At the camera, or straight above or below it, the quad has no facing: nothing is drawn.
  if (distance == 0.0f) return;
  const gfx::D3DVECTOR n{toCamera.x / distance, toCamera.y / distance, toCamera.z / distance};
  gfx::D3DVECTOR right = Cross({0.0f, 1.0f, 0.0f}, n);
  const float rightLength = Length(right);
  if (rightLength == 0.0f) return;
  right = {right.x / rightLength, right.y / rightLength, right.z / rightLength};
  gfx::D3DVECTOR up = Cross(n, right);
  const float upLength = Length(up);
  if (upLength == 0.0f) return;
  up = {up.x / upLength, up.y / upLength, up.z / upLength};

  const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};  // (right, up) signs
  const float uv[4][2] = {{uB, vB}, {uA, vB}, {uA, vA}, {uB, vA}};
  RenderVertex quad[4];
  for (int i = 0; i < 4; ++i) {
    quad[i].Clear();
    quad[i].x = centre.x + halfSize * (corner[i][0] * right.x + corner[i][1] * up.x);
    quad[i].y = centre.y + halfSize * (corner[i][0] * right.y + corner[i][1] * up.y);
    quad[i].z = centre.z + halfSize * (corner[i][0] * right.z + corner[i][1] * up.z);
    quad[i].r = centre.r;
    quad[i].g = centre.g;
    quad[i].b = centre.b;
    quad[i].a = centre.a;
    quad[i].u0 = uv[i][0];
    quad[i].v0 = uv[i][1];
  }
  DrawPolygon(quad, 4, sortKey);
}

void Renderer::DrawBillboard(const RenderVertex& centre, float halfSize, float angle,
                             float depthBias, float uRight, float uLeft, float vBottom,
                             float vTop) {
  if (vertexFlags_ & VertexFlags::kScreenVertices) return;
  gfx::D3DVECTOR c{centre.x, centre.y, centre.z};
  ViewSpacePoint(camera_, c);
  const float corner[4][2] = {
      {-halfSize, halfSize}, {halfSize, halfSize}, {halfSize, -halfSize}, {-halfSize, -halfSize}};
  const float uv[4][2] = {{uLeft, vTop}, {uRight, vTop}, {uRight, vBottom}, {uLeft, vBottom}};
  RenderVertex quad[4];
  for (int i = 0; i < 4; ++i) {
    gfx::D3DVECTOR offset{corner[i][0], corner[i][1], 0.0f};
    RotateVector(&offset, angle, 0.0f, 0.0f);
    quad[i].Clear();
    quad[i].x = c.x + offset.x;
    quad[i].y = c.y + offset.y;
    quad[i].z = c.z + offset.z;
    quad[i].r = centre.r;
    quad[i].g = centre.g;
    quad[i].b = centre.b;
    quad[i].a = centre.a;
    quad[i].u0 = uv[i][0];
    quad[i].v0 = uv[i][1];
  }
  const bool blended = (vertexFlags_ & kBlended) != 0;
  const float key = blended ? (c.z + depthBias) * camera_.inverseFar : 0.0f;
  const gfx::D3DMATRIX* identity = &render::IdentityMatrix();
  auto* out = static_cast<WorldVertex*>(QueuePrimitive(4, blended ? kListTransparent : kListOpaque,
                                                       render::SortKeyFromFloat(key), identity,
                                                       identity, GetMatrix(0)));
  if (out == nullptr) return;
  for (int i = 0; i < 4; ++i) WriteVertex(out[i], quad[i], c.z, vertexFlags_, camera_);
}

void Renderer::DrawTrailStrip(const RenderVertex& a, const RenderVertex& b, float halfWidth,
                              float depthBias, float t1, float t2, float t3, float t4) {
  // A strip is a segment of one width that leaves the segments' kept offset as it was.
  const gfx::D3DVECTOR kept = g_trailOffset;
  DrawTrailSegment(a, b, halfWidth, halfWidth, 0, depthBias, t1, t2, t3, t4);
  g_trailOffset = kept;
}

void Renderer::DrawTrailSegment(const RenderVertex& a, const RenderVertex& b, float startHalfWidth,
                                float endHalfWidth, int continued, float depthBias, float t1,
                                float t2, float t3, float t4) {
  if (vertexFlags_ & VertexFlags::kScreenVertices) return;
  RenderVertex va;
  RenderVertex vb;
  float px = 0.0f;
  float py = 0.0f;
  if (!TrailEnds(*this, a, b, va, vb, px, py)) {
    // An end in the eye's plane: nothing to draw, and the next segment starts afresh.
    g_trailOffset = {};
    return;
  }
  const gfx::D3DVECTOR endOffset{endHalfWidth * px, endHalfWidth * py, 0.0f};
  gfx::D3DVECTOR startOffset{startHalfWidth * px, startHalfWidth * py, 0.0f};
  if (px == 0.0f && py == 0.0f) {
    startOffset = {};
  } else if (continued) {
    startOffset = g_trailOffset;
  }
  g_trailOffset = endOffset;

  RenderVertex quad[4] = {va, va, vb, vb};
  const gfx::D3DVECTOR offsets[4] = {startOffset, startOffset, endOffset, endOffset};
  const float signs[4] = {1.0f, -1.0f, -1.0f, 1.0f};
  const float uv[4][2] = {{t1, t4}, {t2, t4}, {t2, t3}, {t1, t3}};
  for (int i = 0; i < 4; ++i) {
    quad[i].x += signs[i] * offsets[i].x;
    quad[i].y += signs[i] * offsets[i].y;
    quad[i].u0 = uv[i][0];
    quad[i].v0 = uv[i][1];
  }
  const float key = ((va.z + vb.z) / 2.0f + depthBias) * camera_.inverseFar;
  const gfx::D3DMATRIX* identity = &render::IdentityMatrix();
  auto* out = static_cast<WorldVertex*>(QueuePrimitive(
      4, kListOpaque, render::SortKeyFromFloat(key), identity, identity, GetMatrix(0)));
  if (out == nullptr) return;
  for (int i = 0; i < 4; ++i) WriteVertex(out[i], quad[i], quad[i].z, vertexFlags_, camera_);
}

void Renderer::ApplyRenderMaterial(const RenderMaterial& material) {
  SetVertexFlags(material.flags);
  if (material.textures == nullptr) return;
  for (int i = 0; i < material.textureCount && i < kStageTextureCount; ++i) {
    BindTextureDesc(&material.textures[i], i);
  }
}
