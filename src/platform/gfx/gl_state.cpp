/*
 * Fills, selects and copies the device's state record. SetDefaultStates puts a whole DeviceState
 * back to its starting values. MaskForBlockType turns a state block type into a StateMask, using
 * the two render-state tables and the small vertex-state tests below, and CopyMasked then moves
 * just the masked fields from one record to another. The functions work only on the records passed
 * to them, so any change reaches the caller through its own record or the returned mask. Render,
 * stage and sampler states are stored as words indexed by their Direct3D numbers, with float
 * states kept as their bit patterns.
 */
#include "platform/gfx/gl_state.h"

#include <bit>
#include <cstring>

namespace gfx::gl {

namespace {

// Render states that our enumeration does not name but that Direct3D 9 keeps (and blocks
// capture); the device stores a word for each as for every other.
constexpr DWORD RS_WRAP1 = 129;  // WRAP1..WRAP7 follow WRAP0
// These numbers serve directly as indexes into DeviceState::render and as bit positions in
// StateMask::render, so kRenderStateCount must be greater than the highest one used, RS_WRAP8 + 7
// = 205.
constexpr DWORD RS_PATCHEDGESTYLE = 163;
constexpr DWORD RS_INDEXEDVERTEXBLENDENABLE = 167;
constexpr DWORD RS_TWEENFACTOR = 170;
constexpr DWORD RS_POSITIONDEGREE = 172;
constexpr DWORD RS_NORMALDEGREE = 173;
constexpr DWORD RS_ANTIALIASEDLINEENABLE = 176;
constexpr DWORD RS_MINTESSELLATIONLEVEL = 178;
constexpr DWORD RS_MAXTESSELLATIONLEVEL = 179;
constexpr DWORD RS_ADAPTIVETESS_X = 180;
constexpr DWORD RS_ADAPTIVETESS_Y = 181;
constexpr DWORD RS_ADAPTIVETESS_Z = 182;
constexpr DWORD RS_ADAPTIVETESS_W = 183;
constexpr DWORD RS_ENABLEADAPTIVETESSELLATION = 184;
constexpr DWORD RS_TWOSIDEDSTENCILMODE = 185;
constexpr DWORD RS_CCW_STENCILFAIL = 186;
constexpr DWORD RS_CCW_STENCILZFAIL = 187;
constexpr DWORD RS_CCW_STENCILPASS = 188;
constexpr DWORD RS_CCW_STENCILFUNC = 189;
constexpr DWORD RS_COLORWRITEENABLE1 = 190;
constexpr DWORD RS_COLORWRITEENABLE2 = 191;
constexpr DWORD RS_COLORWRITEENABLE3 = 192;
constexpr DWORD RS_BLENDFACTOR = 193;
constexpr DWORD RS_WRAP8 = 198;  // WRAP8..WRAP15

// Stencil operations start at 1 in Direct3D, so a zeroed state word would name no operation; the
// defaults have to store this value explicitly.
constexpr DWORD kStencilKeep = 1;

// Keeps the bits of the float rather than converting its value: 1.0f becomes 0x3F800000, not 1.
// Direct3D passes float render states through DWORD parameters in this form, so a reader must cast
// the bits back.
DWORD FloatWord(float value) {
  return std::bit_cast<DWORD>(value);
}

// Direct3D 9's pixel render states: what a pixel-state block captures.
constexpr DWORD kPixelRenderStates[] = {
    D3DRS_ZENABLE,
    D3DRS_FILLMODE,
    D3DRS_SHADEMODE,
    D3DRS_ZWRITEENABLE,
    D3DRS_ALPHATESTENABLE,
    D3DRS_LASTPIXEL,
    D3DRS_SRCBLEND,
    D3DRS_DESTBLEND,
    D3DRS_ZFUNC,
    D3DRS_ALPHAREF,
    D3DRS_ALPHAFUNC,
    D3DRS_DITHERENABLE,
    D3DRS_FOGSTART,
    D3DRS_FOGEND,
    D3DRS_FOGDENSITY,
    D3DRS_ALPHABLENDENABLE,
    D3DRS_DEPTHBIAS,
    D3DRS_STENCILENABLE,
    D3DRS_STENCILFAIL,
    D3DRS_STENCILZFAIL,
    D3DRS_STENCILPASS,
    D3DRS_STENCILFUNC,
    D3DRS_STENCILREF,
    D3DRS_STENCILMASK,
    D3DRS_STENCILWRITEMASK,
    D3DRS_TEXTUREFACTOR,
    D3DRS_WRAP0,
    RS_WRAP1,
    RS_WRAP1 + 1,
    RS_WRAP1 + 2,
    RS_WRAP1 + 3,
    RS_WRAP1 + 4,
    RS_WRAP1 + 5,
    RS_WRAP1 + 6,
    RS_WRAP8,
    RS_WRAP8 + 1,
    RS_WRAP8 + 2,
    RS_WRAP8 + 3,
    RS_WRAP8 + 4,
    RS_WRAP8 + 5,
    RS_WRAP8 + 6,
    RS_WRAP8 + 7,
    D3DRS_COLORWRITEENABLE,
    RS_COLORWRITEENABLE1,
    RS_COLORWRITEENABLE2,
    RS_COLORWRITEENABLE3,
    D3DRS_BLENDOP,
    D3DRS_SCISSORTESTENABLE,
    D3DRS_SLOPESCALEDEPTHBIAS,
    RS_ANTIALIASEDLINEENABLE,
    RS_TWOSIDEDSTENCILMODE,
    RS_CCW_STENCILFAIL,
    RS_CCW_STENCILZFAIL,
    RS_CCW_STENCILPASS,
    RS_CCW_STENCILFUNC,
    RS_BLENDFACTOR,
    D3DRS_SRGBWRITEENABLE,
    D3DRS_SEPARATEALPHABLENDENABLE,
    D3DRS_SRCBLENDALPHA,
    D3DRS_DESTBLENDALPHA,
    D3DRS_BLENDOPALPHA,
};

// Direct3D 9's vertex render states: what a vertex-state block captures. The fog range and
// density and the shade mode are in both lists; the cull mode and the fog colour are vertex
// states only.
constexpr DWORD kVertexRenderStates[] = {
    D3DRS_CULLMODE,
    D3DRS_FOGENABLE,
    D3DRS_FOGCOLOR,
    D3DRS_FOGTABLEMODE,
    D3DRS_FOGSTART,
    D3DRS_FOGEND,
    D3DRS_FOGDENSITY,
    D3DRS_RANGEFOGENABLE,
    D3DRS_AMBIENT,
    D3DRS_COLORVERTEX,
    D3DRS_FOGVERTEXMODE,
    D3DRS_CLIPPING,
    D3DRS_LIGHTING,
    D3DRS_LOCALVIEWER,
    D3DRS_EMISSIVEMATERIALSOURCE,
    D3DRS_AMBIENTMATERIALSOURCE,
    D3DRS_DIFFUSEMATERIALSOURCE,
    D3DRS_SPECULARMATERIALSOURCE,
    D3DRS_VERTEXBLEND,
    D3DRS_CLIPPLANEENABLE,
    D3DRS_POINTSIZE,
    D3DRS_POINTSIZE_MIN,
    D3DRS_POINTSPRITEENABLE,
    D3DRS_POINTSCALEENABLE,
    D3DRS_POINTSCALE_A,
    D3DRS_POINTSCALE_B,
    D3DRS_POINTSCALE_C,
    D3DRS_MULTISAMPLEANTIALIAS,
    D3DRS_MULTISAMPLEMASK,
    RS_PATCHEDGESTYLE,
    D3DRS_POINTSIZE_MAX,
    RS_INDEXEDVERTEXBLENDENABLE,
    RS_TWEENFACTOR,
    RS_POSITIONDEGREE,
    RS_NORMALDEGREE,
    RS_MINTESSELLATIONLEVEL,
    RS_MAXTESSELLATIONLEVEL,
    RS_ADAPTIVETESS_X,
    RS_ADAPTIVETESS_Y,
    RS_ADAPTIVETESS_Z,
    RS_ADAPTIVETESS_W,
    RS_ENABLEADAPTIVETESSELLATION,
    D3DRS_NORMALIZENORMALS,
    D3DRS_SPECULARENABLE,
    D3DRS_SHADEMODE,
};

// Texture-stage states: all are pixel states except these two, which are vertex states.
bool IsVertexStageState(DWORD type) {
  // Both concern how texture coordinates are chosen and transformed, which is vertex work,
  // although they are set per texture stage.
  return type == D3DTSS_TEXCOORDINDEX || type == D3DTSS_TEXTURETRANSFORMFLAGS;
}

// Sampler states: all are pixel states except the displacement-map offset.
bool IsVertexSamplerState(DWORD type) {
  return type == D3DSAMP_DMAPOFFSET;
}

// The braces zero the matrix first, so only the diagonal needs writing.
D3DMATRIX Identity() {
  D3DMATRIX m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

}  // namespace

// Maps the sparse Direct3D transform numbers onto the dense array in DeviceState: world, view and
// projection take 0 to 2, and texture transforms 0 to 7 take 3 to 10, which fills the 11 slots of
// kTransformCount. For example D3DTS_TEXTURE2 gives 3 + 2 = 5. Other types, such as further world
// matrices, give -1, so a caller must test the result before indexing with it.
int TransformSlot(D3DTRANSFORMSTATETYPE type) {
  switch (type) {
    case D3DTS_WORLD:
      return 0;
    case D3DTS_VIEW:
      return 1;
    case D3DTS_PROJECTION:
      return 2;
    default:
      break;
  }
  if (type >= D3DTS_TEXTURE0 && type <= D3DTS_TEXTURE7) {
    return 3 + static_cast<int>(type - D3DTS_TEXTURE0);
  }
  return -1;
}

// Overwrites each field of the record, so it works equally on a fresh record and on one already in
// use. The width and height reach only the viewport, and autoDepth only the z enable.
void SetDefaultStates(DeviceState& state, UINT width, UINT height, bool autoDepth) {
  auto& rs = state.render;
  // Clears the whole array first; a state not assigned below therefore defaults to 0, which also
  // covers off switches such as fog, blending and stencil.
  rs.fill(0);
  // Depth testing starts on only when the device has an automatic depth surface to test against.
  rs[D3DRS_ZENABLE] = autoDepth ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs[D3DRS_ZWRITEENABLE] = 1;
  rs[D3DRS_ALPHATESTENABLE] = 0;
  rs[D3DRS_LASTPIXEL] = 1;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAREF] = 0;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_FOGCOLOR] = 0;
  rs[D3DRS_FOGTABLEMODE] = D3DFOG_NONE;
  // Float states go through FloatWord; assigning 1.0f directly would convert it to the integer 1,
  // which read back as a float is almost zero.
  rs[D3DRS_FOGSTART] = FloatWord(0.0f);
  rs[D3DRS_FOGEND] = FloatWord(1.0f);
  rs[D3DRS_FOGDENSITY] = FloatWord(1.0f);
  rs[D3DRS_STENCILFAIL] = kStencilKeep;
  rs[D3DRS_STENCILZFAIL] = kStencilKeep;
  rs[D3DRS_STENCILPASS] = kStencilKeep;
  rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  // The stencil masks start with every bit set, so neither comparison nor writing is restricted
  // once stencil is enabled.
  rs[D3DRS_STENCILMASK] = 0xFFFFFFFFu;
  rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
  rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
  rs[D3DRS_CLIPPING] = 1;
  rs[D3DRS_LIGHTING] = 1;
  rs[D3DRS_FOGVERTEXMODE] = D3DFOG_NONE;
  rs[D3DRS_COLORVERTEX] = 1;
  rs[D3DRS_LOCALVIEWER] = 1;
  rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs[D3DRS_POINTSIZE] = FloatWord(1.0f);
  rs[D3DRS_POINTSIZE_MIN] = FloatWord(1.0f);
  rs[D3DRS_POINTSCALE_A] = FloatWord(1.0f);
  rs[D3DRS_MULTISAMPLEANTIALIAS] = 1;
  rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
  rs[D3DRS_POINTSIZE_MAX] = FloatWord(64.0f);
  // One bit per channel, so 0xF lets red, green, blue and alpha through.
  rs[D3DRS_COLORWRITEENABLE] = 0xF;
  rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  rs[RS_POSITIONDEGREE] = 3;  // cubic
  rs[RS_NORMALDEGREE] = 1;    // linear
  rs[RS_MINTESSELLATIONLEVEL] = FloatWord(1.0f);
  rs[RS_MAXTESSELLATIONLEVEL] = FloatWord(1.0f);
  rs[RS_ADAPTIVETESS_Z] = FloatWord(1.0f);
  rs[RS_CCW_STENCILFAIL] = kStencilKeep;
  rs[RS_CCW_STENCILZFAIL] = kStencilKeep;
  rs[RS_CCW_STENCILPASS] = kStencilKeep;
  rs[RS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[RS_COLORWRITEENABLE1] = 0xF;
  rs[RS_COLORWRITEENABLE2] = 0xF;
  rs[RS_COLORWRITEENABLE3] = 0xF;
  rs[RS_BLENDFACTOR] = 0xFFFFFFFFu;
  rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
  rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;

  // Only stage 0 starts active: it multiplies the texture's colour by the current colour and takes
  // its alpha from the texture. The later stages are DISABLE, and the first disabled colour op
  // ends the chain.
  for (DWORD s = 0; s < kTextureStageCount; ++s) {
    auto& ts = state.stage[s];
    ts.fill(0);
    ts[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    ts[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Each stage starts with the texture coordinate set of its own number, so stage 1 reads set 1.
    ts[D3DTSS_TEXCOORDINDEX] = s;
    ts[D3DTSS_COLORARG0] = D3DTA_CURRENT;
    ts[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
    ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
  }
  // Samplers start with wrapped addressing, point filtering and no mipmapping. The anisotropy
  // limit starts at 1, its lowest meaningful value, so the zero from fill would not do.
  for (auto& ss : state.sampler) {
    ss.fill(0);
    ss[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
    ss[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
    ss[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    ss[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
    ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    ss[D3DSAMP_MAXANISOTROPY] = 1;
  }
  // Identity rather than zero: an unset transform must leave positions unchanged, while a zero
  // matrix would collapse them all to one point.
  state.transforms.fill(Identity());
  // Direct3D's default light: white, directional, along +z.
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 0};
  light.Direction = {0, 0, 1};
  state.lights.fill(light);
  // The lights have usable values from the start but give no light until they are enabled one by
  // one.
  state.lightEnabled.fill(0);
  state.material = D3DMATERIAL9{};
  // Covers the whole back buffer with the full depth range 0 to 1, so it must be given the new
  // size after a resize.
  state.viewport = D3DVIEWPORT9{0, 0, width, height, 0.0f, 1.0f};
  state.fvf = 0;
  // From here on the vertex input and the bound resources are cleared, so that the record no
  // longer refers to a declaration, texture, vertex buffer or index buffer bound earlier.
  state.declaration.Reset(nullptr);
  for (auto& texture : state.textures) texture.Reset(nullptr);
  for (auto& stream : state.streams) stream = StreamSource{};
  state.indices.Reset(nullptr);
}

// Starts from an empty mask and adds to it. ALL counts as both pixel and vertex and also gets the
// states that neither partial type captures; a type outside the three leaves the mask empty.
StateMask MaskForBlockType(D3DSTATEBLOCKTYPE type) {
  StateMask mask;
  const bool pixel = type == D3DSBT_ALL || type == D3DSBT_PIXELSTATE;
  const bool vertex = type == D3DSBT_ALL || type == D3DSBT_VERTEXSTATE;
  // Sets the bits of the whole array instead of joining the two tables, so states that neither
  // table lists are captured too.
  if (type == D3DSBT_ALL) {
    mask.render.set();
  } else {
    if (pixel) {
      // A state listed in both tables, such as D3DRS_FOGSTART, belongs to either type of block.
      // The bitset's set throws on a position beyond its size, so each table entry must stay below
      // kRenderStateCount.
      for (DWORD s : kPixelRenderStates) mask.render.set(s);
    }
    if (vertex) {
      for (DWORD s : kVertexRenderStates) mask.render.set(s);
    }
  }
  for (DWORD stage = 0; stage < kTextureStageCount; ++stage) {
    // Stage and sampler state numbers start at 1 in Direct3D; index 0 names no state and stays out
    // of the mask.
    for (DWORD t = 1; t < kTextureStageStateCount; ++t) {
      // The test picks which flag decides: for D3DTSS_TEXCOORDINDEX a pixel block gives false and
      // a vertex block true, while for D3DTSS_COLOROP it is the reverse.
      if (IsVertexStageState(t) ? vertex : pixel) mask.stage[stage].set(t);
    }
  }
  for (DWORD sampler = 0; sampler < kSamplerCount; ++sampler) {
    for (DWORD t = 1; t < kSamplerStateCount; ++t) {
      if (IsVertexSamplerState(t) ? vertex : pixel) mask.sampler[sampler].set(t);
    }
  }
  // Light values, their enable flags and the vertex format count as vertex state, so a pixel block
  // leaves them alone.
  if (vertex) {
    mask.lights.set();
    mask.lightEnabled.set();
    mask.vertexInput = true;
  }
  // Transforms, bound resources, material and viewport belong to the full block only; a vertex
  // block does not hold them.
  if (type == D3DSBT_ALL) {
    mask.transforms.set();
    mask.textures.set();
    mask.streams.set();
    mask.material = true;
    mask.viewport = true;
    mask.indices = true;
  }
  return mask;
}

// Fields outside the mask keep their value in the target, so a partial block can be applied over a
// live record without disturbing the rest. Swapping the two records reverses the direction of the
// copy under the same mask.
void CopyMasked(const StateMask& mask, const DeviceState& from, DeviceState& to) {
  for (DWORD s = 0; s < kRenderStateCount; ++s) {
    if (mask.render.test(s)) to.render[s] = from.render[s];
  }
  for (DWORD stage = 0; stage < kTextureStageCount; ++stage) {
    // Only a shortcut: a stage with no bit set would copy nothing in the inner loop anyway.
    if (mask.stage[stage].none()) continue;
    for (DWORD t = 0; t < kTextureStageStateCount; ++t) {
      if (mask.stage[stage].test(t)) to.stage[stage][t] = from.stage[stage][t];
    }
  }
  for (DWORD sampler = 0; sampler < kSamplerCount; ++sampler) {
    if (mask.sampler[sampler].none()) continue;
    for (DWORD t = 0; t < kSamplerStateCount; ++t) {
      if (mask.sampler[sampler].test(t)) to.sampler[sampler][t] = from.sampler[sampler][t];
    }
  }
  for (int t = 0; t < kTransformCount; ++t) {
    if (mask.transforms.test(static_cast<size_t>(t))) to.transforms[t] = from.transforms[t];
  }
  for (DWORD l = 0; l < kLightCount; ++l) {
    // A light's values and its enable flag have separate bits, so one can be copied without the
    // other.
    if (mask.lights.test(l)) to.lights[l] = from.lights[l];
    if (mask.lightEnabled.test(l)) to.lightEnabled[l] = from.lightEnabled[l];
  }
  for (DWORD t = 0; t < kTextureStageCount; ++t) {
    if (mask.textures.test(t)) to.textures[t] = from.textures[t];
  }
  for (DWORD s = 0; s < kStreamCount; ++s) {
    if (mask.streams.test(s)) to.streams[s] = from.streams[s];
  }
  if (mask.material) to.material = from.material;
  if (mask.viewport) to.viewport = from.viewport;
  // The FVF and the declaration describe the same vertex input, so they move under one flag;
  // copying one alone could leave the record with a mismatched pair.
  if (mask.vertexInput) {
    to.fvf = from.fvf;
    to.declaration = from.declaration;
  }
  if (mask.indices) to.indices = from.indices;
}

}  // namespace gfx::gl
