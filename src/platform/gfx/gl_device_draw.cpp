// The OpenGL device's clears and draws: the state record is pushed to GL here, lazily, and only
// what differs from the GL state last set is sent.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/gfx/gl_device.h"

namespace gfx::gl {

namespace {

// Direct3D samples pixels at integer coordinates, GL at half-integers: geometry moves by half a
// pixel, less a 256th so that an edge on a whole coordinate never falls on a sample, and the
// top-left fill rule is kept whichever way GL breaks ties in its own orientation.
constexpr float kPixelCentreShift = 0.5f - 1.0f / 256.0f;

// Maps a Direct3D comparison to GL's for both the depth and the stencil test. D3DCMP_ALWAYS has no
// case of its own: it and any value outside the enumeration take the default, so a bad state value
// lets every pixel pass.
GLenum CompareFunc(DWORD func) {
  switch (func) {
    case D3DCMP_NEVER:
      return GL_NEVER;
    case D3DCMP_LESS:
      return GL_LESS;
    case D3DCMP_EQUAL:
      return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
      return GL_LEQUAL;
    case D3DCMP_GREATER:
      return GL_GREATER;
    case D3DCMP_NOTEQUAL:
      return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
      return GL_GEQUAL;
    default:
      return GL_ALWAYS;
  }
}

GLenum BlendFactor(DWORD blend) {
  switch (blend) {
    case D3DBLEND_ZERO:
      return GL_ZERO;
    case D3DBLEND_SRCCOLOR:
      return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
      return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
      return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
      return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
      return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
      return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
      return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
      return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
      return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_ONE:
    default:
      return GL_ONE;
  }
}

GLenum BlendEquation(DWORD op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT:
      return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
      return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
      return GL_MIN;
    case D3DBLENDOP_MAX:
      return GL_MAX;
    case D3DBLENDOP_ADD:
    default:
      return GL_FUNC_ADD;
  }
}

// The Direct3D values index the table directly. They start at 1, so entry 0 is a filler that keeps
// the stencil value. GL_INCR and GL_DECR saturate, as operations 4 and 5 do; the wrapping pair
// sits at 7 and 8.
GLenum StencilOp(DWORD op) {
  static constexpr GLenum kOps[] = {GL_KEEP, GL_KEEP,   GL_ZERO,      GL_REPLACE,  GL_INCR,
                                    GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  // The bound matches the table's nine entries; a larger state value would read past its end, so
  // it becomes GL_KEEP.
  return op < 9 ? kOps[op] : GL_KEEP;
}

// Chooses the GL wrap mode for one texture axis. Zero or an unknown mode becomes plain repeat, the
// same as D3DTADDRESS_WRAP.
GLenum AddressMode(DWORD mode) {
  switch (mode) {
    case D3DTADDRESS_MIRROR:
    case D3DTADDRESS_MIRRORONCE:  // GL 3.3 has no mirror-once; mirrored repeat is nearest
      return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
      return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
      return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_WRAP:
    default:
      return GL_REPEAT;
  }
}

// GL folds Direct3D's separate minification and mip filters into one enumeration. Linear within a
// level and point between levels, for example, gives GL_LINEAR_MIPMAP_NEAREST. Anisotropic counts
// as linear here; its degree is a separate sampler parameter set in PushState.
GLenum MinFilter(DWORD min, DWORD mip) {
  const bool linear = min == D3DTEXF_LINEAR || min == D3DTEXF_ANISOTROPIC;
  // Without a mip filter the result must be a non-mipmap one, so that GL samples the base level
  // and does not require a full mip chain.
  if (mip == D3DTEXF_NONE) return linear ? GL_LINEAR : GL_NEAREST;
  if (mip == D3DTEXF_POINT) return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

// Unpacks a D3DCOLOR, which holds alpha in the top byte and then red, green and blue, into GL's
// red, green, blue, alpha order. 0x80FF4000 gives 1.0, 0.251, 0.0 and 0.502.
void ColourFloats(D3DCOLOR colour, float out[4]) {
  out[0] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(colour & 0xFF) / 255.0f;
  out[3] = static_cast<float>((colour >> 24) & 0xFF) / 255.0f;
}

// Computes a times b for row vectors, so a's transform is applied first: world times view, then
// times projection. The result is written while a and b are still being read, so out must not be
// the same matrix as either input.
void MultiplyRows(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX& out) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      out.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] +
                    a.m[r][3] * b.m[3][c];
    }
  }
}

// The upper 3 x 3 of a row-vector matrix, inverted and transposed (the matrix normals go
// through), as rows; the identity when the matrix is singular.
void NormalMatrix(const D3DMATRIX& m, float out[9]) {
  const float a = m.m[0][0], b = m.m[0][1], c = m.m[0][2];
  const float d = m.m[1][0], e = m.m[1][1], f = m.m[1][2];
  const float g = m.m[2][0], h = m.m[2][1], i = m.m[2][2];
  // The first row of cofactors serves twice: expanded along the first row it gives the
  // determinant, and it is also the first row of the result.
  const float ca = e * i - f * h, cb = f * g - d * i, cc = d * h - e * g;
  const float det = a * ca + b * cb + c * cc;
  // A matrix that flattens space has no inverse, and infinities or NaNs in the input make the
  // determinant non-finite. Both cases fall back to the identity instead of spreading through the
  // lighting.
  if (det == 0.0f || !std::isfinite(det)) {
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(out, identity, sizeof(identity));
    return;
  }
  // The inverse's transpose is the cofactor matrix over the determinant.
  const float inv = 1.0f / det;
  const float cofactors[9] = {ca,
                              cb,
                              cc,
                              c * h - b * i,
                              a * i - c * g,
                              b * g - a * h,
                              b * f - c * e,
                              c * d - a * f,
                              a * e - b * d};
  // A scale of 2 along x alone has determinant 2 and diagonal cofactors 1, 2, 2, giving 0.5, 1, 1:
  // normals shrink along the stretched axis and so stay perpendicular to the surface. Their length
  // is not restored here.
  for (int k = 0; k < 9; ++k) out[k] = cofactors[k] * inv;
}

// Copies the four channels as they are. Unlike a packed D3DCOLOR, a D3DCOLORVALUE is already
// floating point and may lie outside 0 to 1, so nothing is scaled or clamped.
void ColourValue(const D3DCOLORVALUE& colour, float out[4]) {
  out[0] = colour.r;
  out[1] = colour.g;
  out[2] = colour.b;
  out[3] = colour.a;
}

// A lit colour's source: the vertex colour the state names when COLORVERTEX is on and the vertex
// has it, else the material.
uint8_t ResolveSource(DWORD source, bool colourVertex, bool hasDiffuse, bool hasSpecular) {
  if (!colourVertex) return kFromMaterial;
  if (source == D3DMCS_COLOR1 && hasDiffuse) return kFromDiffuse;
  if (source == D3DMCS_COLOR2 && hasSpecular) return kFromSpecular;
  return kFromMaterial;
}

// The vertices a draw reads for a primitive count; 0 for an unknown type.
uint64_t VertexCount(D3DPRIMITIVETYPE type, UINT primitives, GLenum* mode) {
  // Widened to 64 bits before multiplying, since three times a large UINT would wrap. DrawCommon
  // can then reject a count above GL's signed limit. Four triangles need 12 vertices as a list and
  // 6 as a strip or fan.
  const uint64_t n = primitives;
  switch (type) {
    case D3DPT_POINTLIST:
      *mode = GL_POINTS;
      return n;
    case D3DPT_LINELIST:
      *mode = GL_LINES;
      return n * 2;
    case D3DPT_LINESTRIP:
      *mode = GL_LINE_STRIP;
      return n + 1;
    case D3DPT_TRIANGLELIST:
      *mode = GL_TRIANGLES;
      return n * 3;
    case D3DPT_TRIANGLESTRIP:
      *mode = GL_TRIANGLE_STRIP;
      return n + 2;
    case D3DPT_TRIANGLEFAN:
      *mode = GL_TRIANGLE_FAN;
      return n + 2;
  }
  return 0;
}

// The bytes of one attribute in a vertex.
UINT AttributeBytes(const VertexLayout::Attribute& a) {
  // GL_BGRA is an enumerator passed in place of a component count, so it must not be multiplied;
  // it stands for four one-byte channels.
  if (a.size == GL_BGRA) return 4;
  const UINT component = a.type == GL_FLOAT ? 4 : a.type == GL_SHORT ? 2 : 1;
  // Three floats take 12 bytes and two shorts take 4. DrawCommon adds this to the attribute's
  // offset to find where a vertex read ends.
  return static_cast<UINT>(a.size) * component;
}

}  // namespace

// --- targets ---

void GlDevice::BindTargets() {
  // Attachments are rebuilt lazily: several target changes between two draws cost one rebuild.
  // When nothing changed, the framebuffer is not bound again, so Clear and the draws rely on it
  // still being the bound one.
  if (!attachmentsChanged_) return;
  attachmentsChanged_ = false;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  SurfaceImpl* colour = renderTarget_.get();
  if (colour != nullptr) {
    colour->Attach(GL_FRAMEBUFFER);
  } else {
    // With no render target the old colour attachment is removed, so that the framebuffer does not
    // keep referring to a surface the device no longer uses.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  }
  // The combined depth-stencil point is emptied before the new surface attaches. Otherwise a null
  // depth surface would leave the previous one in place, and a surface without stencil could be
  // left beside the old stencil.
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
  SurfaceImpl* depth = depthSurface_.get();
  if (depth != nullptr) depth->Attach(GL_FRAMEBUFFER);
  // The flag is true only with a colour target present, whatever GL says of the rest. Clear and
  // DrawCommon check it before going on, which is what lets Clear and PushState dereference
  // renderTarget_ without a null check of their own.
  framebufferComplete_ =
      colour != nullptr && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // After a change of targets the recorded GL state no longer counts, and the next PushState sends
  // its state in full.
  InvalidateApplied();
  CheckErrors("set targets");
}

// --- clear ---

HRESULT GlDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                        DWORD stencil) {
  // Unknown flag bits and a rectangle count without an array are refused before any GL state is
  // touched.
  if (!Enter() || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0 ||
      (count > 0 && rects == nullptr)) {
    return D3DERR_INVALIDCALL;
  }
  // Asking for a depth or stencil clear with no depth surface fails the whole call, even if the
  // colour target was requested as well.
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0 && depthSurface_.get() == nullptr) {
    return D3DERR_INVALIDCALL;
  }
  BindTargets();
  if (!framebufferComplete_) return D3DERR_INVALIDCALL;
  GLbitfield mask = 0;
  if (flags & D3DCLEAR_TARGET) {
    float c[4];
    ColourFloats(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    mask |= GL_COLOR_BUFFER_BIT;
    // glClear obeys the write masks, so a mask left by an earlier draw would stop channels from
    // being cleared. The mask is opened, and the record is updated with it so that the next
    // PushState sees the difference and restores the render state's own mask.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    std::fill(std::begin(applied_.colourMask), std::end(applied_.colourMask), true);
  }
  if (flags & D3DCLEAR_ZBUFFER) {
    glClearDepth(std::clamp(z, 0.0f, 1.0f));
    mask |= GL_DEPTH_BUFFER_BIT;
    // The depth write mask limits glClear in the same way; noting it in the record lets the next
    // draw turn writes off again if ZWRITEENABLE is zero.
    glDepthMask(GL_TRUE);
    applied_.depthMask = true;
  }
  if (flags & D3DCLEAR_STENCIL) {
    glClearStencil(static_cast<GLint>(stencil & 0xFF));
    // All eight stencil bits must be writable for the clear to reach them. The record has no field
    // for this mask here, so the whole record is marked invalid instead.
    glStencilMask(0xFF);
    mask |= GL_STENCIL_BUFFER_BIT;
    applied_.valid = false;  // the stencil write mask is the record's again at the next draw
  }
  if (mask == 0) return D3D_OK;
  // Always within the viewport, and within the target.
  const D3DVIEWPORT9& vp = state_.viewport;
  const int32_t targetW = static_cast<int32_t>(renderTarget_.get()->Width());
  const int32_t targetH = static_cast<int32_t>(renderTarget_.get()->Height());
  // The viewport is cut to the target, with the sums done in 64 bits so that X plus Width cannot
  // wrap. On a target 800 wide, a viewport at X 700 with Width 200 covers 700 to 800.
  const int32_t vx1 = std::min<int64_t>(vp.X, targetW);
  const int32_t vy1 = std::min<int64_t>(vp.Y, targetH);
  const int32_t vx2 = static_cast<int32_t>(std::min<int64_t>(int64_t{vp.X} + vp.Width, targetW));
  const int32_t vy2 = static_cast<int32_t>(std::min<int64_t>(int64_t{vp.Y} + vp.Height, targetH));
  // glClear covers the whole framebuffer unless the scissor test is on, so the test is what
  // confines the clear to a box. PushState keeps it enabled for the draws too.
  glEnable(GL_SCISSOR_TEST);
  applied_.scissor = true;
  // Intersects one box, given as edges, with the visible viewport and clears what is left. With a
  // viewport starting at x 50, a rectangle from 0 to 100 clears 50 to 100. The box is stored in
  // the record, so the next PushState notices that it differs from the viewport and sets the
  // scissor back.
  auto clearBox = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    x1 = std::max(x1, vx1);
    y1 = std::max(y1, vy1);
    x2 = std::min(x2, vx2);
    y2 = std::min(y2, vy2);
    // Rectangles that are inverted or lie outside the viewport leave nothing to clear. They must
    // stop here, as glScissor rejects a negative width or height.
    if (x2 <= x1 || y2 <= y1) return;
    glScissor(x1, y1, x2 - x1, y2 - y1);
    applied_.scissorBox[0] = x1;
    applied_.scissorBox[1] = y1;
    applied_.scissorBox[2] = x2 - x1;
    applied_.scissorBox[3] = y2 - y1;
    glClear(mask);
  };
  // No rectangles means the whole viewport. Otherwise each rectangle gets its own scissor box and
  // glClear; overlapping ones are simply cleared twice to the same value.
  if (count == 0) {
    clearBox(vx1, vy1, vx2, vy2);
  } else {
    for (DWORD i = 0; i < count; ++i) clearBox(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
  }
  CheckErrors("Clear");
  return D3D_OK;
}

// --- state push ---

const VertexLayout* GlDevice::CurrentLayout() const {
  // A vertex declaration takes precedence over the vertex format code; null tells DrawCommon to
  // build a layout from that code. The returned pointer refers to the declaration's own layout, so
  // it is of use only while that declaration lives.
  if (DeclarationImpl* declaration = state_.declaration.get()) return &declaration->Layout();
  return nullptr;
}

// Turns the state record into GL calls for one draw. It first builds a program key and the
// fixed-function values from the render, light and stage states, then selects the program, and
// then sends each group of state that differs from applied_. BindTargets must have run and found
// the framebuffer complete, because the target's size is read here and a target change invalidates
// applied_.
void GlDevice::PushState(const VertexLayout& layout, bool pretransformed) {
  const auto& rs = state_.render;
  // When the record is not valid its fields may not match GL, so the comparisons below are
  // bypassed and the value is sent regardless. The flag is read once, and valid is set again only
  // at the end.
  const bool full = !applied_.valid;

  // The program for this draw's input and stages.
  ProgramKey key{};
  key.pretransformed = pretransformed ? 1 : 0;
  key.hasDiffuse = (layout.slots >> kSlotDiffuse) & 1;
  key.hasSpecular = (layout.slots >> kSlotSpecular) & 1;
  key.specularEnable = rs[D3DRS_SPECULARENABLE] != 0 ? 1 : 0;
  key.flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? 1 : 0;
  // ALWAYS is left out because it rejects nothing: the key then stays the same as with the test
  // off, and both cases share one program.
  if (rs[D3DRS_ALPHATESTENABLE] != 0 && rs[D3DRS_ALPHAFUNC] >= D3DCMP_NEVER &&
      rs[D3DRS_ALPHAFUNC] < D3DCMP_ALWAYS) {
    key.alphaFunc = static_cast<uint8_t>(rs[D3DRS_ALPHAFUNC]);
  }
  // One bit per texture coordinate set, shifted down so that bit 0 is set 0. A layout with sets 0
  // and 1 gives 3.
  key.texCoordSets = static_cast<uint8_t>((layout.slots >> kSlotTexCoord0) & 0xFF);
  const bool hasNormal = ((layout.slots >> kSlotNormal) & 1) != 0;

  // Lighting: 3D vertices only.
  FixedUniforms fixed{};
  if (!pretransformed && rs[D3DRS_LIGHTING] != 0) {
    key.lighting = 1;
    key.hasNormal = hasNormal ? 1 : 0;
    key.normalize = rs[D3DRS_NORMALIZENORMALS] != 0 ? 1 : 0;
    // The viewer's position matters only to specular highlights. Clearing the bit when specular is
    // off keeps a state without effect from producing a second, equivalent program.
    key.localViewer = rs[D3DRS_LOCALVIEWER] != 0 && key.specularEnable ? 1 : 0;
    const bool colourVertex = rs[D3DRS_COLORVERTEX] != 0;
    const bool diffuseIn = key.hasDiffuse != 0;
    const bool specularIn = key.hasSpecular != 0;
    key.diffuseSource =
        ResolveSource(rs[D3DRS_DIFFUSEMATERIALSOURCE], colourVertex, diffuseIn, specularIn);
    key.ambientSource =
        ResolveSource(rs[D3DRS_AMBIENTMATERIALSOURCE], colourVertex, diffuseIn, specularIn);
    key.specularSource =
        ResolveSource(rs[D3DRS_SPECULARMATERIALSOURCE], colourVertex, diffuseIn, specularIn);
    key.emissiveSource =
        ResolveSource(rs[D3DRS_EMISSIVEMATERIALSOURCE], colourVertex, diffuseIn, specularIn);
    // The global ambient and every enabled light's ambient; directions toward the enabled
    // directional lights, taken into view space.
    ColourFloats(rs[D3DRS_AMBIENT], fixed.ambient);
    const D3DMATRIX& view = state_.transforms[1];
    for (DWORD i = 0; i < kLightCount; ++i) {
      if (!state_.lightEnabled[i]) continue;
      const D3DLIGHT9& light = state_.lights[i];
      fixed.ambient[0] += light.Ambient.r;
      fixed.ambient[1] += light.Ambient.g;
      fixed.ambient[2] += light.Ambient.b;
      // Lights of other types contribute their ambient term above and nothing more, so they take
      // no slot in the light arrays.
      if (light.Type != D3DLIGHT_DIRECTIONAL) continue;
      // Directional lights are packed without gaps: if lights 0 and 3 are enabled and directional,
      // they fill entries 0 and 1. The key's count then tells how many entries are in use.
      const int n = key.lightCount++;
      const D3DVECTOR& d = light.Direction;
      float l[3];
      for (int c = 0; c < 3; ++c) {
        // The direction is multiplied as a row vector by the view matrix's upper 3 x 3, leaving
        // translation out because it is a direction. The sign is turned to point at the light:
        // with an identity view, a light shining along (0, 0, 1) gives (0, 0, -1).
        l[c] = -(d.x * view.m[0][c] + d.y * view.m[1][c] + d.z * view.m[2][c]);
      }
      const float length = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
      for (int c = 0; c < 3; ++c) {
        // The view matrix may scale, so the vector is normalised after the transform. A zero
        // direction stays zero rather than dividing by zero and yielding NaNs.
        fixed.lightDirection[n][c] = length > 0.0f ? l[c] / length : 0.0f;
      }
      ColourValue(light.Diffuse, fixed.lightDiffuse[n]);
      ColourValue(light.Specular, fixed.lightSpecular[n]);
    }
    fixed.ambient[3] = 1.0f;
    const D3DMATERIAL9& material = state_.material;
    ColourValue(material.Diffuse, fixed.materialDiffuse);
    ColourValue(material.Ambient, fixed.materialAmbient);
    ColourValue(material.Specular, fixed.materialSpecular);
    ColourValue(material.Emissive, fixed.materialEmissive);
    fixed.materialPower = material.Power;
  }

  // Fog: by depth per pixel (table), by view depth per vertex (3D vertices), else the
  // specular alpha.
  if (rs[D3DRS_FOGENABLE] != 0) {
    const DWORD table = rs[D3DRS_FOGTABLEMODE];
    const DWORD vertex = rs[D3DRS_FOGVERTEXMODE];
    auto depthMode = [](DWORD mode) {
      return mode == D3DFOG_EXP || mode == D3DFOG_EXP2 || mode == D3DFOG_LINEAR;
    };
    // Table fog wins when both modes are set. Vertex fog does not apply to pretransformed
    // vertices, which have no view-space position to take a depth from, so they fall through to
    // the specular alpha.
    if (depthMode(table)) {
      key.fog = kFogTableDepth;
      key.fogMode = static_cast<uint8_t>(table);
      // A projection whose w is the view depth (a perspective one) gives fog by that depth;
      // another gives fog by z.
      key.fogByW = state_.transforms[2].m[2][3] != 0.0f ? 1 : 0;
    } else if (!pretransformed && depthMode(vertex)) {
      key.fog = kFogVertexDepth;
      key.fogMode = static_cast<uint8_t>(vertex);
    } else {
      key.fog = kFogSpecularAlpha;
    }
    // Render states are DWORDs, and Direct3D passes these three as the bits of a float. A numeric
    // cast would turn 1.0f, stored as 0x3F800000, into 1065353216.
    fixed.fog[0] = std::bit_cast<float>(rs[D3DRS_FOGSTART]);
    fixed.fog[1] = std::bit_cast<float>(rs[D3DRS_FOGEND]);
    fixed.fog[2] = std::bit_cast<float>(rs[D3DRS_FOGDENSITY]);
    ColourFloats(rs[D3DRS_FOGCOLOR], fixed.fogColour);
  }
  // The world-view and normal matrices are worked out only when lighting or vertex fog needs them;
  // otherwise they keep the zeros that fixed was initialised with.
  if (!pretransformed && (key.lighting != 0 || key.fog == kFogVertexDepth)) {
    D3DMATRIX worldView;
    MultiplyRows(state_.transforms[0], state_.transforms[1], worldView);
    std::memcpy(fixed.worldView, worldView.m, sizeof(fixed.worldView));
    NormalMatrix(worldView, fixed.normalMatrix);
  }
  for (DWORD s = 0; s < kTextureStageCount; ++s) {
    const auto& ts = state_.stage[s];
    const DWORD op = ts[D3DTSS_COLOROP];
    // Stages run in order and the first disabled one ends the chain, as in Direct3D: with stage 1
    // disabled, stage 2 is ignored even if it is set up. Later entries of the key stay zero, so
    // their leftover states cannot lead to a different program.
    if (op == D3DTOP_DISABLE || op == 0 || op > D3DTOP_LERP) break;
    StageKey& st = key.stages[s];
    st.colorOp = static_cast<uint8_t>(op);
    // The six low bits hold the argument's source together with its complement and alpha-replicate
    // modifiers; higher bits are dropped from the key.
    st.colorArg1 = static_cast<uint8_t>(ts[D3DTSS_COLORARG1] & 0x3F);
    st.colorArg2 = static_cast<uint8_t>(ts[D3DTSS_COLORARG2] & 0x3F);
    const DWORD alphaOp = ts[D3DTSS_ALPHAOP];
    // An alpha operation out of range becomes DISABLE rather than ending the chain, since the
    // colour operation alone decides whether the stage exists.
    st.alphaOp = static_cast<uint8_t>(alphaOp <= D3DTOP_LERP ? alphaOp : D3DTOP_DISABLE);
    st.alphaArg1 = static_cast<uint8_t>(ts[D3DTSS_ALPHAARG1] & 0x3F);
    st.alphaArg2 = static_cast<uint8_t>(ts[D3DTSS_ALPHAARG2] & 0x3F);
    // The low bits name the coordinate set; generated coordinates come with texture transforms.
    st.texCoord = static_cast<uint8_t>(ts[D3DTSS_TEXCOORDINDEX] & 0x7);
    st.hasTexture = kNoTexture;
    if (const StageTexture* texture = state_.textures[s].get()) {
      // The texture's kind is part of the key because GLSL uses a different sampler type for 2D,
      // cube and volume textures. Swapping two textures of the same kind keeps the same program.
      const GLenum target = texture->Target();
      st.hasTexture = target == GL_TEXTURE_CUBE_MAP ? kTextureCube
                      : target == GL_TEXTURE_3D     ? kTextureVolume
                                                    : kTexture2D;
    }
    key.stageCount = static_cast<uint8_t>(s + 1);
  }
  Program* program = nullptr;
  // Consecutive draws often share a key, so the last result is tried before asking programs_. A
  // null result is remembered as well, so repeated draws with that key do not ask for the program
  // again.
  if (keyValid_ && key == lastKey_) {
    program = lastProgram_;
  } else {
    program = programs_.Get(key);
    lastKey_ = key;
    lastProgram_ = program;
    keyValid_ = true;
  }
  // An effect's pass replaces the device's program and its values.
  if (effectPass_ != nullptr) program = nullptr;
  // An active effect pass supplies the program. With neither a pass nor a program the name is 0,
  // which DrawCommon detects in applied_.program and reports as a driver error.
  const GLuint programName = effectPass_ != nullptr ? effectPass_->ProgramName()
                             : program != nullptr   ? program->name
                                                    : 0;
  if (full || applied_.program != programName) {
    glUseProgram(programName);
    applied_.program = programName;
  }

  // Viewport, depth range and the scissor box that keeps pixels inside the viewport.
  const D3DVIEWPORT9& vp = state_.viewport;
  SurfaceImpl* target = renderTarget_.get();
  const float targetW = static_cast<float>(target->Width());
  const float targetH = static_cast<float>(target->Height());
  GLint viewport[4];
  double depthRange[2];
  // Pretransformed vertices are already in target pixels with their final depth, so GL's viewport
  // spans the whole target and the depth range is 0 to 1. Applying the application's viewport
  // would move and scale them a second time.
  if (pretransformed) {
    viewport[0] = 0;
    viewport[1] = 0;
    viewport[2] = static_cast<GLint>(target->Width());
    viewport[3] = static_cast<GLint>(target->Height());
    depthRange[0] = 0.0;
    depthRange[1] = 1.0;
  } else {
    viewport[0] = static_cast<GLint>(vp.X);
    viewport[1] = static_cast<GLint>(vp.Y);
    viewport[2] = static_cast<GLint>(vp.Width);
    viewport[3] = static_cast<GLint>(vp.Height);
    depthRange[0] = vp.MinZ;
    depthRange[1] = vp.MaxZ;
  }
  if (full || std::memcmp(viewport, applied_.viewport, sizeof(viewport)) != 0) {
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    std::memcpy(applied_.viewport, viewport, sizeof(viewport));
  }
  if (full || depthRange[0] != applied_.depthRange[0] || depthRange[1] != applied_.depthRange[1]) {
    glDepthRange(depthRange[0], depthRange[1]);
    applied_.depthRange[0] = depthRange[0];
    applied_.depthRange[1] = depthRange[1];
  }
  // The box comes from the application's viewport in both cases. For pretransformed vertices it is
  // what cuts off pixels outside that viewport, since GL's own viewport is then the whole target.
  const GLint box[4] = {static_cast<GLint>(vp.X), static_cast<GLint>(vp.Y),
                        static_cast<GLint>(vp.Width), static_cast<GLint>(vp.Height)};
  if (full || !applied_.scissor) {
    glEnable(GL_SCISSOR_TEST);
    applied_.scissor = true;
  }
  if (full || std::memcmp(box, applied_.scissorBox, sizeof(box)) != 0) {
    glScissor(box[0], box[1], box[2], box[3]);
    std::memcpy(applied_.scissorBox, box, sizeof(box));
  }

  // Uniforms.
  if (program != nullptr) {
    if (pretransformed) {
      // The first two values scale pixels to clip space, which is 2 units wide: on a target 640
      // wide the factor is 0.003125, so 320 pixels span 1 unit. The third is the sample shift,
      // still in pixels.
      const float screen[4] = {2.0f / targetW, 2.0f / targetH, kPixelCentreShift, 0.0f};
      // GL keeps uniform values in each program object, so the last value sent is stored with the
      // program and survives switches to another. The upload goes to the program in use, which is
      // why glUseProgram comes first.
      if (std::memcmp(screen, program->lastScreen, sizeof(screen)) != 0) {
        glUniform4fv(program->screen, 1, screen);
        std::memcpy(program->lastScreen, screen, sizeof(screen));
      }
    } else {
      D3DMATRIX worldView;
      D3DMATRIX all;
      MultiplyRows(state_.transforms[0], state_.transforms[1], worldView);
      MultiplyRows(worldView, state_.transforms[2], all);
      if (std::memcmp(all.m, program->lastTransform, sizeof(all.m)) != 0) {
        // The matrix is passed untransposed. Direct3D stores rows for row vectors, and GL reads
        // the same memory as columns, which gives the transpose that a column-vector product
        // needs.
        glUniformMatrix4fv(program->transform, 1, GL_FALSE, &all.m[0][0]);
        std::memcpy(program->lastTransform, all.m, sizeof(all.m));
      }
      // The half-pixel shift in clip units, where the viewport is 2 wide. For a width of 640 it is
      // 2 x 0.49609375 / 640, about 0.00155. It depends on the viewport's size, so it is compared
      // separately from the transform.
      const float offset[2] = {2.0f * kPixelCentreShift / static_cast<float>(vp.Width),
                               2.0f * kPixelCentreShift / static_cast<float>(vp.Height)};
      if (std::memcmp(offset, program->lastOffset, sizeof(offset)) != 0) {
        glUniform2fv(program->offset, 1, offset);
        std::memcpy(program->lastOffset, offset, sizeof(offset));
      }
    }
    // The reference stays on the 0 to 255 scale instead of being divided like the colours.
    const float alphaRef = static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF);
    // A negative location is GL's sign that the linked program has no such active uniform, so
    // there is nothing to set.
    if (program->alphaRef >= 0 && alphaRef != program->lastAlphaRef) {
      glUniform1f(program->alphaRef, alphaRef);
      program->lastAlphaRef = alphaRef;
    }
    UploadFixedUniforms(*program, fixed);
    float factor[4];
    ColourFloats(rs[D3DRS_TEXTUREFACTOR], factor);
    if (program->textureFactor >= 0 &&
        std::memcmp(factor, program->lastTextureFactor, sizeof(factor)) != 0) {
      glUniform4fv(program->textureFactor, 1, factor);
      std::memcpy(program->lastTextureFactor, factor, sizeof(factor));
    }
  } else if (effectPass_ != nullptr) {
    const float offset[2] = {2.0f * kPixelCentreShift / static_cast<float>(vp.Width),
                             2.0f * kPixelCentreShift / static_cast<float>(vp.Height)};
    effectPass_->Upload(offset);
  }

  // Depth.
  const bool depthTest = rs[D3DRS_ZENABLE] != D3DZB_FALSE && depthSurface_.get() != nullptr;
  if (full || depthTest != applied_.depthTest) {
    depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    applied_.depthTest = depthTest;
  }
  const GLenum depthFunc = CompareFunc(rs[D3DRS_ZFUNC]);
  if (full || depthFunc != applied_.depthFunc) {
    glDepthFunc(depthFunc);
    applied_.depthFunc = depthFunc;
  }
  const bool depthMask = rs[D3DRS_ZWRITEENABLE] != 0;
  if (full || depthMask != applied_.depthMask) {
    glDepthMask(depthMask ? GL_TRUE : GL_FALSE);
    applied_.depthMask = depthMask;
  }

  // Culling: front faces are clockwise on the screen (GL's counter-clockwise here).
  const DWORD cullMode = rs[D3DRS_CULLMODE];
  const bool cull = cullMode == D3DCULL_CW || cullMode == D3DCULL_CCW;
  if (full || cull != applied_.cull) {
    cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
    applied_.cull = cull;
  }
  // Since clockwise faces are GL's front faces here, culling CW removes the front and culling CCW
  // the back. The face is sent only while culling is on, as it has no effect otherwise.
  const GLenum cullFace = cullMode == D3DCULL_CW ? GL_FRONT : GL_BACK;
  if (cull && (full || cullFace != applied_.cullFace)) {
    glCullFace(cullFace);
    applied_.cullFace = cullFace;
  }

  // Blending.
  const bool blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
  if (full || blend != applied_.blend) {
    blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    applied_.blend = blend;
  }
  if (blend) {
    const bool separate = rs[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
    const GLenum src = BlendFactor(rs[D3DRS_SRCBLEND]);
    const GLenum dst = BlendFactor(rs[D3DRS_DESTBLEND]);
    // Without separate alpha blending the alpha channel follows the colour factors, and the
    // equation below does the same. One glBlendFuncSeparate call then covers both cases.
    const GLenum srcAlpha = separate ? BlendFactor(rs[D3DRS_SRCBLENDALPHA]) : src;
    const GLenum dstAlpha = separate ? BlendFactor(rs[D3DRS_DESTBLENDALPHA]) : dst;
    if (full || src != applied_.blendSrc || dst != applied_.blendDst ||
        srcAlpha != applied_.blendSrcAlpha || dstAlpha != applied_.blendDstAlpha) {
      glBlendFuncSeparate(src, dst, srcAlpha, dstAlpha);
      applied_.blendSrc = src;
      applied_.blendDst = dst;
      applied_.blendSrcAlpha = srcAlpha;
      applied_.blendDstAlpha = dstAlpha;
    }
    const GLenum op = BlendEquation(rs[D3DRS_BLENDOP]);
    const GLenum opAlpha = separate ? BlendEquation(rs[D3DRS_BLENDOPALPHA]) : op;
    if (full || op != applied_.blendOp || opAlpha != applied_.blendOpAlpha) {
      glBlendEquationSeparate(op, opAlpha);
      applied_.blendOp = op;
      applied_.blendOpAlpha = opAlpha;
    }
  }

  // Colour writes.
  const DWORD write = rs[D3DRS_COLORWRITEENABLE];
  // The bits are red 1, green 2, blue 4 and alpha 8, so a value of 7 writes colour and leaves the
  // target's alpha alone.
  const bool colourMask[4] = {(write & 1) != 0, (write & 2) != 0, (write & 4) != 0,
                              (write & 8) != 0};
  if (full || std::memcmp(colourMask, applied_.colourMask, sizeof(colourMask)) != 0) {
    glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
    std::memcpy(applied_.colourMask, colourMask, sizeof(colourMask));
  }

  // Fill mode.
  const DWORD fill = rs[D3DRS_FILLMODE];
  const GLenum polygonMode = fill == D3DFILL_POINT       ? GL_POINT
                             : fill == D3DFILL_WIREFRAME ? GL_LINE
                                                         : GL_FILL;
  if (full || polygonMode != applied_.polygonMode) {
    glPolygonMode(GL_FRONT_AND_BACK, polygonMode);
    applied_.polygonMode = polygonMode;
  }

  // Stencil (one-sided).
  const bool stencil = rs[D3DRS_STENCILENABLE] != 0 && depthSurface_.get() != nullptr;
  if (full || stencil != applied_.stencil) {
    stencil ? glEnable(GL_STENCIL_TEST) : glDisable(GL_STENCIL_TEST);
    applied_.stencil = stencil;
  }
  if (stencil) {
    // Function, operations and write mask are not compared with the record: they are sent on every
    // draw that uses stencil. That also restores the write mask after Clear has opened it.
    glStencilFunc(CompareFunc(rs[D3DRS_STENCILFUNC]),
                  static_cast<GLint>(rs[D3DRS_STENCILREF] & 0xFF), rs[D3DRS_STENCILMASK]);
    glStencilOp(StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                StencilOp(rs[D3DRS_STENCILPASS]));
    glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
  }

  // The stages' textures and their samplers.
  for (DWORD s = 0; s < key.stageCount; ++s) {
    StageTexture* texture = state_.textures[s].get();
    const GLuint name = texture != nullptr ? texture->Name() : 0;
    if (name == 0) continue;
    if (full || applied_.textures[s] != name) {
      // glBindTexture acts on the active unit, so the unit is chosen first. Stage s uses unit s.
      glActiveTexture(GL_TEXTURE0 + s);
      glBindTexture(texture->Target(), name);
      applied_.textures[s] = name;
    }
    const auto& ss = state_.sampler[s];
    // Sampler objects hold their parameters apart from the textures, so binding another texture
    // does not call for new ones. They have their own valid flag for each stage: a full push alone
    // does not resend them.
    if (applied_.samplerValid[s] &&
        std::memcmp(ss.data(), applied_.samplerStates[s], sizeof(applied_.samplerStates[s])) == 0) {
      continue;
    }
    const GLuint sampler = samplers_[s];
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S,
                        static_cast<GLint>(AddressMode(ss[D3DSAMP_ADDRESSU])));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T,
                        static_cast<GLint>(AddressMode(ss[D3DSAMP_ADDRESSV])));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R,
                        static_cast<GLint>(AddressMode(ss[D3DSAMP_ADDRESSW])));
    float border[4];
    ColourFloats(ss[D3DSAMP_BORDERCOLOR], border);
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    const DWORD mag = ss[D3DSAMP_MAGFILTER];
    const DWORD min = ss[D3DSAMP_MINFILTER];
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                        mag == D3DTEXF_POINT || mag == D3DTEXF_NONE ? GL_NEAREST : GL_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                        static_cast<GLint>(MinFilter(min, ss[D3DSAMP_MIPFILTER])));
    // Direct3D's MAXMIPLEVEL names the largest image that may be used, with 0 the biggest, which
    // in GL is the lowest level of detail allowed. A value of 2 skips levels 0 and 1. The cap of
    // 1000 equals GL's default maximum level of detail.
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD,
                        static_cast<float>(std::min<DWORD>(ss[D3DSAMP_MAXMIPLEVEL], 1000)));
    // The bias is another float carried in a DWORD, so its bits are reinterpreted rather than
    // converted.
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS,
                        std::bit_cast<float>(ss[D3DSAMP_MIPMAPLODBIAS]));
    if (glAnisotropy_ > 0) {
      const bool anisotropic = min == D3DTEXF_ANISOTROPIC || mag == D3DTEXF_ANISOTROPIC;
      // The requested degree is limited to what GL offers: 16 with a limit of 8 gives 8, and 0
      // gives 1. Without an anisotropic filter it is set back to 1, because the sampler object
      // would otherwise keep an earlier degree.
      const float degree = anisotropic ? std::clamp(static_cast<float>(ss[D3DSAMP_MAXANISOTROPY]),
                                                    1.0f, glAnisotropy_)
                                       : 1.0f;
      glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY, degree);
    }
    // Recorded after all parameters are sent, so that an unchanged set of states skips the whole
    // block next time.
    std::memcpy(applied_.samplerStates[s], ss.data(), sizeof(applied_.samplerStates[s]));
    applied_.samplerValid[s] = true;
  }
  applied_.valid = true;
}

// Points each attribute of the layout at its stream's buffer and leaves enabled exactly the slots
// the layout uses. The arrays are indexed by stream number and must be filled for each stream the
// layout names, as DrawCommon does.
bool GlDevice::BindVertexInput(const VertexLayout& layout, const GLuint* buffers,
                               const UINT* offsets, const UINT* strides, int32_t) {
  uint32_t wanted = 0;
  for (const auto& a : layout.attributes) {
    const GLuint slot = static_cast<GLuint>(a.slot);
    wanted |= 1u << slot;
    // glVertexAttribPointer captures the buffer bound at the time of the call, so the bind must
    // precede it for each attribute. The pointer argument is then a byte offset into that buffer:
    // the stream's offset plus the attribute's.
    glBindBuffer(GL_ARRAY_BUFFER, buffers[a.stream]);
    glVertexAttribPointer(
        slot, a.size, a.type, a.normalized, static_cast<GLsizei>(strides[a.stream]),
        reinterpret_cast<const void*>(static_cast<uintptr_t>(offsets[a.stream]) + a.offset));
  }
  // The exclusive or leaves the slots whose state must flip. With slots 0 and 1 wanted and 0 and 2
  // enabled, slot 1 is turned on, slot 2 off, and slot 0 is left alone.
  const uint32_t changed = wanted ^ enabledSlots_;
  for (GLuint slot = 0; slot < kSlotCount; ++slot) {
    if (((changed >> slot) & 1) == 0) continue;
    ((wanted >> slot) & 1) ? glEnableVertexAttribArray(slot) : glDisableVertexAttribArray(slot);
  }
  enabledSlots_ = wanted;
  return true;
}

// --- draws ---

HRESULT GlDevice::DrawCommon(D3DPRIMITIVETYPE type, UINT primitiveCount, bool indexed,
                             int32_t baseVertex, UINT start, UINT minIndex, UINT vertexCount,
                             const void* upVertices, UINT upStride, const void* upIndices,
                             D3DFORMAT upIndexFormat) {
  if (!Enter()) return D3DERR_INVALIDCALL;
  GLenum mode = GL_TRIANGLES;
  const uint64_t count = VertexCount(type, primitiveCount, &mode);
  // A list of no primitives is a successful draw of nothing, while a count of 0 with primitives
  // requested means the type is unknown.
  if (count == 0) return primitiveCount == 0 ? D3D_OK : D3DERR_INVALIDCALL;
  // GL takes the count as a signed 32-bit integer.
  if (count > 0x7FFFFFFF) return D3DERR_INVALIDCALL;
  const VertexLayout* layout = CurrentLayout();
  if (layout == nullptr) {
    // The layout built from a format code is kept until the code changes, so draws with the same
    // format do not rebuild it.
    if (state_.fvf != cachedFvf_) {
      fvfLayout_ = LayoutForFvf(state_.fvf);
      cachedFvf_ = state_.fvf;
    }
    layout = &fvfLayout_;
  }
  if (!layout->valid) return D3DERR_INVALIDCALL;
  // This must come before PushState: it may invalidate the record, and the completeness check
  // guarantees the render target PushState reads.
  BindTargets();
  if (!framebufferComplete_) return D3DERR_INVALIDCALL;

  GLuint buffers[kStreamCount] = {};
  UINT offsets[kStreamCount] = {};
  UINT strides[kStreamCount] = {};
  const bool up = upVertices != nullptr;
  // The vertices the draw may read: [first, first + span).
  const uint64_t first = indexed ? static_cast<uint64_t>(int64_t{baseVertex} + minIndex) : start;
  const uint64_t span = indexed ? vertexCount : count;
  // A negative base vertex is allowed as long as the lowest index brings it back to 0 or more: -4
  // with minIndex 4 starts at vertex 0. The sum is signed here, and the check comes before the
  // unsigned first is used.
  if (indexed && int64_t{baseVertex} + minIndex < 0) return D3DERR_INVALIDCALL;
  if (up) {
    if (upStride == 0) return D3DERR_INVALIDCALL;
    // The upload starts at the caller's pointer, so it includes any vertices before first; indices
    // can then be used unchanged. With minIndex 2, 6 vertices and a stride of 20, 160 bytes are
    // copied.
    const uint64_t bytes = (first + span) * upStride;
    if (bytes > 0x7FFFFFFF) return D3DERR_INVALIDCALL;
    for (const auto& a : layout->attributes) {
      // User memory provides a single stream, so a layout that reads another cannot be drawn. Each
      // attribute must also fit within the stride, or the last vertex would read past the uploaded
      // bytes.
      if (a.stream != 0 || a.offset + AttributeBytes(a) > upStride) return D3DERR_INVALIDCALL;
    }
    glBindBuffer(GL_ARRAY_BUFFER, upVertices_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), upVertices, GL_STREAM_DRAW);
    buffers[0] = upVertices_;
    strides[0] = upStride;
  } else {
    for (const auto& a : layout->attributes) {
      const StreamSource& source = state_.streams[a.stream];
      VertexBufferImpl* buffer = source.buffer.get();
      if (buffer == nullptr) return D3DERR_INVALIDCALL;
      // A stream set without a stride takes the one implied by the vertex format; if that is zero
      // too, the draw is refused.
      const UINT stride = source.stride != 0 ? source.stride : layout->fvfStride;
      if (stride == 0) return D3DERR_INVALIDCALL;
      // The last vertex read must end inside the buffer.
      const uint64_t end =
          uint64_t{source.offset} + (first + span - 1) * stride + a.offset + AttributeBytes(a);
      // For 4 vertices from vertex 10, a stride of 32 and a 12-byte attribute at offset 12, the
      // end is 13 x 32 + 24 = 440 bytes. Measuring to the attribute's end, not the full stride,
      // accepts a buffer whose last vertex lacks trailing bytes.
      if (end > buffer->Length()) return D3DERR_INVALIDCALL;
      buffers[a.stream] = buffer->Name();
      offsets[a.stream] = source.offset;
      strides[a.stream] = stride;
    }
  }

  GLenum indexType = GL_UNSIGNED_SHORT;
  uintptr_t indexOffset = 0;
  if (indexed) {
    if (up) {
      const UINT size = upIndexFormat == D3DFMT_INDEX32 ? 4 : 2;
      if (upIndexFormat != D3DFMT_INDEX16 && upIndexFormat != D3DFMT_INDEX32) {
        return D3DERR_INVALIDCALL;
      }
      indexType = size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, upIndices_);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * size), upIndices,
                   GL_STREAM_DRAW);
    } else {
      IndexBufferImpl* ib = state_.indices.get();
      if (ib == nullptr) return D3DERR_INVALIDCALL;
      const UINT size = ib->IndexSize();
      // The index range must lie within the buffer: starting at index 6 and reading 36 two-byte
      // indices needs 84 bytes.
      if ((uint64_t{start} + count) * size > ib->Length()) return D3DERR_INVALIDCALL;
      indexType = size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
      // With an index buffer bound, GL takes its pointer argument as a byte offset, so the first
      // index is scaled by the index size.
      indexOffset = static_cast<uintptr_t>(start) * size;
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->Name());
    }
  }

  PushState(*layout, layout->pretransformed);
  // PushState records 0 when no program could be had. Drawing without one would give undefined
  // results, so the call fails before any vertex input is bound.
  if (applied_.program == 0) return D3DERR_DRIVERINTERNALERROR;
  BindVertexInput(*layout, buffers, offsets, strides, baseVertex);
  if (indexed) {
    // The base vertex is added by GL to each index, so the attribute offsets do not include it.
    glDrawElementsBaseVertex(mode, static_cast<GLsizei>(count), indexType,
                             reinterpret_cast<const void*>(indexOffset), up ? 0 : baseVertex);
  } else {
    glDrawArrays(mode, static_cast<GLint>(up ? 0 : start), static_cast<GLsizei>(count));
  }
  CheckErrors("draw");
  if (up) {
    // Direct3D leaves no stream 0 (and no indices) after a draw from user memory.
    state_.streams[0] = StreamSource{};
    // The indices are dropped only if this draw supplied its own; a non-indexed draw from user
    // memory leaves the index buffer set.
    if (indexed) state_.indices.Reset(nullptr);
  }
  return D3D_OK;
}

HRESULT GlDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  return DrawCommon(type, primitiveCount, false, 0, startVertex, 0, 0, nullptr, 0, nullptr,
                    D3DFMT_UNKNOWN);
}

HRESULT GlDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertex, UINT minIndex,
                                       UINT vertexCount, UINT startIndex, UINT primitiveCount) {
  // DrawCommon checks the last vertex at first + span - 1, which with no vertices would wrap below
  // zero when first is 0. A span of zero is therefore refused here.
  if (vertexCount == 0) return D3DERR_INVALIDCALL;
  return DrawCommon(type, primitiveCount, true, baseVertex, startIndex, minIndex, vertexCount,
                    nullptr, 0, nullptr, D3DFMT_UNKNOWN);
}

HRESULT GlDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                  UINT stride) {
  // DrawCommon tells user memory from streams by this pointer, so a null one would be taken for a
  // draw from the bound buffers.
  if (vertices == nullptr) return D3DERR_INVALIDCALL;
  return DrawCommon(type, primitiveCount, false, 0, 0, 0, 0, vertices, stride, nullptr,
                    D3DFMT_UNKNOWN);
}

HRESULT GlDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                         UINT primitiveCount, const void* indices,
                                         D3DFORMAT indexFormat, const void* vertices, UINT stride) {
  // The same two guards as in the other entry points, plus one for the indices, which are uploaded
  // from this pointer. The base vertex and first index are 0, as this call has no parameters for
  // them.
  if (vertices == nullptr || indices == nullptr || vertexCount == 0) return D3DERR_INVALIDCALL;
  return DrawCommon(type, primitiveCount, true, 0, 0, minIndex, vertexCount, vertices, stride,
                    indices, indexFormat);
}

}  // namespace gfx::gl
