// The graphics device's cost per draw: a small textured quad drawn from a vertex buffer, with
// nothing, a state-block apply, a texture change or a program change (another stage op)
// between draws, or a lit and fogged 3D quad (the renderer's 48-byte vertex, a sun light)
// with a world matrix change between draws, against the same draws made with plain GL calls on a
// context of its own. Each iteration is a batch of draws ending in glFinish, so that the software
// renderer's rasterising is counted; items per second are draws per second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/gfx/d3d9_device.h"
#include "platform/gfx/gl_api.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/gl_display.h"

namespace {

using namespace gfx;

// Both the device and the plain GL batches use this count, so the cost of one glFinish is spread
// over 100 draws on either side. It is even, so a batch that alternates two states ends on the
// second, and the next batch starts with a real change.
constexpr int kDrawsPerBatch = 100;
// The side in pixels of the square render target. The plain vertex shader's scale is derived from
// it as well.
constexpr UINT kSize = 256;

// The field order is fixed by kQuadFvf and by the attribute offsets in RunPlainGl: four floats (16
// bytes), the colour at 16, the texture pair at 20, 28 bytes in all.
struct QuadVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
  float u, v;
};
constexpr DWORD kQuadFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX(1);

// An 8x8 quad's vertices, a strip.
void FillQuad(QuadVertex* v) {
  // The order is top left, top right, bottom left, bottom right, which makes two triangles as a
  // strip. The quad covers only 64 pixels, so that the cost of the call is not buried under
  // rasterising, and white leaves the texture's colour unchanged when the two are multiplied.
  v[0] = {8, 8, 0.5f, 1, 0xFFFFFFFF, 0, 0};
  v[1] = {16, 8, 0.5f, 1, 0xFFFFFFFF, 1, 0};
  v[2] = {8, 16, 0.5f, 1, 0xFFFFFFFF, 0, 1};
  v[3] = {16, 16, 0.5f, 1, 0xFFFFFFFF, 1, 1};
}

// The renderer's 3D vertex: position, normal, diffuse, specular (fog in its alpha), two pairs.
struct LitVertex {
  // Six floats, two colours and four floats make 24 + 8 + 16 = 48 bytes, in the order the flexible
  // vertex format demands.
  float x, y, z, nx, ny, nz;
  D3DCOLOR diffuse, specular;
  float u0, v0, u1, v1;
};
// The D3DFVF bits for LitVertex: XYZ 0x002, NORMAL 0x010, DIFFUSE 0x040, SPECULAR 0x080 and two
// texture pairs 0x200.
constexpr DWORD kLitFvf = 0x2D2;

// What happens before each draw of a batch. The last case is drawn by the device alone; the plain
// GL loop makes no change for it.
enum class Between { kNothing, kBlockApply, kTextureChange, kProgramChange, kLitWorldChange };

// Owns a headless window, a device on it and all that a batch draws with. Make must return true
// before Batch is called. The pointers start null, so a scene whose Make stopped early can still
// be destroyed.
class DeviceScene {
 public:
  bool Make() {
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    if (d3d_ == nullptr) return false;
    window_ = CreateHeadlessWindow(kSize, kSize);
    D3DPRESENT_PARAMETERS p{};
    p.Windowed = 1;
    // The depth buffer made here is the one that the Clear at the end of Make resets.
    p.EnableAutoDepthStencil = 1;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    if (d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_.get(), 0, &p, &device_) != D3D_OK) {
      return false;
    }
    for (Texture*& texture : textures_) {
      device_->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
      D3DLOCKED_RECT locked{};
      texture->LockRect(0, &locked, nullptr, 0);
      // The 256 texels are written as one run, which relies on a row pitch of 16 * 4 = 64 bytes.
      auto* texels = static_cast<uint32_t*>(locked.pBits);
      // The largest product, 255 * 977 = 249135 (0x3CD2F), stays below the alpha byte, so every
      // texel is opaque. Both textures get the same texels, so switching between them changes the
      // binding and not the picture.
      for (int i = 0; i < 16 * 16; ++i) texels[i] = 0xFF000000u | static_cast<uint32_t>(i * 977);
      texture->UnlockRect(0);
    }
    device_->CreateVertexBuffer(4 * sizeof(QuadVertex), D3DUSAGE_WRITEONLY, kQuadFvf,
                                D3DPOOL_MANAGED, &vb_);
    void* data = nullptr;
    vb_->Lock(0, 0, &data, 0);
    FillQuad(static_cast<QuadVertex*>(data));
    vb_->Unlock();
    device_->CreateVertexBuffer(4 * sizeof(LitVertex), D3DUSAGE_WRITEONLY, kLitFvf, D3DPOOL_MANAGED,
                                &litVb_);
    litVb_->Lock(0, 0, &data, 0);
    auto* lit = static_cast<LitVertex*>(data);
    // With the identity view and projection these are clip coordinates: a side of 0.2 out of a
    // range of 2 is 25.6 of the 256 pixels. A lit quad therefore fills about ten times the area of
    // the 8x8 one, which matters when the two rates are compared.
    const float corners[4][2] = {{-0.1f, 0.1f}, {0.1f, 0.1f}, {-0.1f, -0.1f}, {0.1f, -0.1f}};
    for (int i = 0; i < 4; ++i) {
      // The normal points to the viewer, against the z part of the sun's direction, so the diffuse
      // and specular terms are not zero. The specular's alpha of 0x80 is a fog factor of about one
      // half.
      lit[i] = {corners[i][0], corners[i][1], 0.5f,          0, 0, -1, 0xFFC08040u,
                0x80FFFFFFu,   corners[i][0], corners[i][1], 0, 0};
    }
    litVb_->Unlock();
    // The state that the unlit batches start from. UseLitVertices replaces the format and the
    // stream and nothing puts them back, so a scene that has drawn a lit batch cannot go on to an
    // unlit one.
    device_->SetFVF(kQuadFvf);
    device_->SetStreamSource(0, vb_, 0, sizeof(QuadVertex));
    device_->SetTexture(0, textures_[0]);
    device_->SetRenderState(D3DRS_LIGHTING, 0);
    // Two pixel-state blocks that differ in blending and depth writes.
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    // A state block records the values current when it is created, so the render states must be
    // set before this call. Block 0 keeps blending on and depth writes off, block 1 the reverse.
    device_->CreateStateBlock(D3DSBT_PIXELSTATE, &blocks_[0]);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    device_->CreateStateBlock(D3DSBT_PIXELSTATE, &blocks_[1]);
    // One clear serves the whole run. The quads all lie at depth 0.5 and Direct3D's default test
    // passes an equal depth, so later draws over the same pixels are still rasterised.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    return true;
  }

  // What was created from the device is released before it, and the device before the Direct3D
  // object. The window is a member, so it goes only after this body has run.
  ~DeviceScene() {
    for (StateBlock* block : blocks_) {
      if (block != nullptr) block->Release();
    }
    if (vb_ != nullptr) vb_->Release();
    if (litVb_ != nullptr) litVb_->Release();
    for (Texture* texture : textures_) {
      if (texture != nullptr) texture->Release();
    }
    if (device_ != nullptr) device_->Release();
    if (d3d_ != nullptr) d3d_->Release();
  }

  // Lighting and fog as the renderer sets them for its lit 3D lists.
  void UseLitVertices() {
    // With view and projection left as identity, the world matrix set in Batch is the only
    // transform that moves the quad.
    D3DMATRIX identity{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1;
    device_->SetTransform(D3DTS_VIEW, &identity);
    device_->SetTransform(D3DTS_PROJECTION, &identity);
    D3DLIGHT9 sun{};
    sun.Type = D3DLIGHT_DIRECTIONAL;
    sun.Diffuse = {0.5f, 0.5f, 0.5f, 0};
    sun.Specular = {1, 1, 1, 0};
    sun.Ambient = {0.5f, 0.5f, 0.5f, 0};
    // Each part is about 1 / sqrt(3), which makes the direction a unit vector.
    sun.Direction = {-0.577f, -0.577f, 0.577f};
    device_->SetLight(0, &sun);
    device_->LightEnable(0, 1);
    const D3DMATERIAL9 material{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, 32};
    device_->SetMaterial(&material);
    device_->SetRenderState(D3DRS_LIGHTING, 1);
    device_->SetRenderState(D3DRS_AMBIENT, 0xFF808080u);
    device_->SetRenderState(D3DRS_FOGENABLE, 1);
    device_->SetRenderState(D3DRS_FOGCOLOR, 0xFF8090A0u);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetFVF(kLitFvf);
    device_->SetStreamSource(0, litVb_, 0, sizeof(LitVertex));
  }

  // Makes the chosen change before every draw, then waits for the result. The lit setup is
  // repeated at the head of each batch, so its calls are part of the measured time, shared among
  // the 100 draws.
  void Batch(Between between) {
    if (between == Between::kLitWorldChange) UseLitVertices();
    for (int i = 0; i < kDrawsPerBatch; ++i) {
      // Alternates 0 and 1, so the block, texture or stage op set before a draw differs from the
      // one before it.
      const int which = i & 1;
      switch (between) {
        case Between::kNothing:
          break;
        case Between::kBlockApply:
          blocks_[which]->Apply();
          break;
        case Between::kTextureChange:
          device_->SetTexture(0, textures_[which]);
          break;
        case Between::kProgramChange:
          // MODULATE multiplies the texture by the diffuse colour and SELECTARG1 takes the texture
          // alone, the same pair as the two plain fragment shaders.
          device_->SetTextureStageState(0, D3DTSS_COLOROP,
                                        which ? D3DTOP_SELECTARG1 : D3DTOP_MODULATE);
          break;
        case Between::kLitWorldChange: {
          D3DMATRIX world{};
          for (int k = 0; k < 4; ++k) world.m[k][k] = 1;
          // Row 3 of the matrix is the translation. The quads step by their own width over an 8 by
          // 8 grid from -0.7 to 0.7: draw 99 has column 3 and row 12 % 8 = 4, so it goes to (-0.1,
          // 0.1). Draws 64 to 99 cover the first 36 places again.
          world.m[3][0] = static_cast<float>(i % 8) * 0.2f - 0.7f;
          world.m[3][1] = static_cast<float>(i / 8 % 8) * 0.2f - 0.7f;
          device_->SetTransform(D3DTS_WORLD, &world);
          break;
        }
      }
      device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    }
    glFinish();
  }

 private:
  Direct3D* d3d_ = nullptr;
  std::unique_ptr<Window> window_;
  Device* device_ = nullptr;
  Texture* textures_[2] = {};
  VertexBuffer* vb_ = nullptr;
  VertexBuffer* litVb_ = nullptr;
  StateBlock* blocks_[2] = {};
};

// Each benchmark builds a scene of its own, so no state is carried over from another case.
// Building it and the first batch fall outside the timed loop.
void RunDevice(benchmark::State& state, Between between) {
  DeviceScene scene;
  if (!scene.Make()) {
    state.SkipWithError("no OpenGL device");
    return;
  }
  scene.Batch(between);  // compiles the programs the batch needs
  for (auto _ : state) scene.Batch(between);
  state.SetItemsProcessed(state.iterations() * kDrawsPerBatch);
}

// The baseline: what another unlit device case takes beyond this one is the price of its change.
void BM_DeviceDraw(benchmark::State& state) {
  RunDevice(state, Between::kNothing);
}
void BM_DeviceDrawBlockApply(benchmark::State& state) {
  RunDevice(state, Between::kBlockApply);
}
void BM_DeviceDrawTextureChange(benchmark::State& state) {
  RunDevice(state, Between::kTextureChange);
}
void BM_DeviceDrawProgramChange(benchmark::State& state) {
  RunDevice(state, Between::kProgramChange);
}
void BM_DeviceDrawLitWorldChange(benchmark::State& state) {
  RunDevice(state, Between::kLitWorldChange);
}
BENCHMARK(BM_DeviceDraw);
BENCHMARK(BM_DeviceDrawBlockApply);
BENCHMARK(BM_DeviceDrawTextureChange);
BENCHMARK(BM_DeviceDrawProgramChange);
BENCHMARK(BM_DeviceDrawLitWorldChange);

// The same draws in plain GL: one framebuffer, one vertex array, two programs, two textures.
const char* const kPlainVertex = R"(#version 330 core
in vec4 a_position;
in vec4 a_diffuse;
in vec2 a_tex;
uniform vec2 u_scale;
out vec4 v_diffuse;
out vec2 v_tex;
void main() {
  gl_Position = vec4(a_position.xy * u_scale - 1.0, a_position.z * 2.0 - 1.0, 1.0);
  v_diffuse = a_diffuse;
  v_tex = a_tex;
}
)";
// The counterpart of the device's MODULATE stage op.
const char* const kPlainModulate = R"(#version 330 core
in vec4 v_diffuse;
in vec2 v_tex;
uniform sampler2D u_texture;
out vec4 o_colour;
void main() { o_colour = texture(u_texture, v_tex) * v_diffuse; }
)";
// The counterpart of SELECTARG1: the diffuse colour still arrives from the vertex shader but is
// not used.
const char* const kPlainSelect = R"(#version 330 core
in vec4 v_diffuse;
in vec2 v_tex;
uniform sampler2D u_texture;
out vec4 o_colour;
void main() { o_colour = texture(u_texture, v_tex); }
)";

// Builds a program from the shared vertex shader and the given fragment shader, and leaves it
// current, so the caller must select the one it wants to draw with.
GLuint PlainProgram(const char* fragment) {
  auto compile = [](GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
  };
  GLuint vs = compile(GL_VERTEX_SHADER, kPlainVertex);
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragment);
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  // Locations take effect at the next link, so they are bound before it. Fixing them lets both
  // programs draw from the one vertex array.
  glBindAttribLocation(program, 0, "a_position");
  glBindAttribLocation(program, 1, "a_diffuse");
  glBindAttribLocation(program, 2, "a_tex");
  glLinkProgram(program);
  // An attached shader is only marked here; GL frees it when the program is deleted.
  glDeleteShader(vs);
  glDeleteShader(fs);
  // glUniform writes to the current program, so the program must be in use before its uniforms are
  // set.
  glUseProgram(program);
  // Scales pixels to clip space: x = 8 becomes 8 * 2 / 256 - 1 = -0.9375.
  glUniform2f(glGetUniformLocation(program, "u_scale"), 2.0f / kSize, 2.0f / kSize);
  glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
  return program;
}

// Sets up the same target size, texels and quad as DeviceScene, then times the same loop of
// changes and draws. The context must be made first and given up last, since every GL call between
// needs it current.
void RunPlainGl(benchmark::State& state, Between between) {
  std::unique_ptr<gl::Context> context = gl::CreateHeadlessContext();
  if (!context) {
    state.SkipWithError("no OpenGL context");
    return;
  }
  GLuint framebuffer = 0, colour = 0, depth = 0, vao = 0, vbo = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glGenTextures(1, &colour);
  glBindTexture(GL_TEXTURE_2D, colour);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kSize, kSize);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  glViewport(0, 0, kSize, kSize);
  glEnable(GL_DEPTH_TEST);
  // All draws share one depth. Under GL's default GL_LESS every depth-writing draw would make the
  // later ones fail the test, and they would cost less than the device's.
  glDepthFunc(GL_LEQUAL);
  GLuint textures[2] = {};
  glGenTextures(2, textures);
  uint32_t texels[16 * 16];
  for (int i = 0; i < 16 * 16; ++i) texels[i] = 0xFF000000u | static_cast<uint32_t>(i * 977);
  for (GLuint texture : textures) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels);
    // The default minifying filter wants mipmaps, and with level 0 alone the texture would be
    // incomplete and would not sample its texels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  glBindTexture(GL_TEXTURE_2D, textures[0]);
  const GLuint programs[2] = {PlainProgram(kPlainModulate), PlainProgram(kPlainSelect)};
  // PlainProgram left the second program current; the cases that do not change programs must draw
  // with the modulating one.
  glUseProgram(programs[0]);
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  QuadVertex quad[4];
  FillQuad(quad);
  glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), nullptr);
  // A D3DCOLOR lies in memory as blue, green, red, alpha; GL_BGRA as the size puts the channels in
  // order, and GL requires normalised unsigned bytes with it. The offset of 16 skips the four
  // position floats.
  glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadVertex),
                        reinterpret_cast<const void*>(16));
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                        reinterpret_cast<const void*>(20));
  for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // Mirrors DeviceScene::Batch, with the direct GL call in place of each device call.
  auto batch = [&] {
    for (int i = 0; i < kDrawsPerBatch; ++i) {
      const int which = i & 1;
      switch (between) {
        case Between::kNothing:
          break;
        case Between::kBlockApply:
          // What the two blocks differ in: blending and depth writes.
          if (which) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
          } else {
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
          }
          break;
        case Between::kTextureChange:
          glBindTexture(GL_TEXTURE_2D, textures[which]);
          break;
        case Between::kProgramChange:
          glUseProgram(programs[which]);
          break;
        case Between::kLitWorldChange:
          break;  // the device's case alone: plain GL has no fixed-function lighting here
      }
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glFinish();
  };
  // An untimed batch first, as RunDevice does, so that work GL puts off until the first draw is
  // not measured.
  batch();
  for (auto _ : state) batch();
  state.SetItemsProcessed(state.iterations() * kDrawsPerBatch);

  // The objects are deleted while their context is still current.
  glDeleteProgram(programs[0]);
  glDeleteProgram(programs[1]);
  glDeleteTextures(2, textures);
  glDeleteTextures(1, &colour);
  glDeleteRenderbuffers(1, &depth);
  glDeleteBuffers(1, &vbo);
  glDeleteVertexArrays(1, &vao);
  glDeleteFramebuffers(1, &framebuffer);
  context->ReleaseCurrent();
}

void BM_PlainGlDraw(benchmark::State& state) {
  RunPlainGl(state, Between::kNothing);
}
// Compare with BM_DeviceDrawBlockApply: here only the differing states are set, by hand.
void BM_PlainGlDrawStateChange(benchmark::State& state) {
  RunPlainGl(state, Between::kBlockApply);
}
void BM_PlainGlDrawTextureChange(benchmark::State& state) {
  RunPlainGl(state, Between::kTextureChange);
}
void BM_PlainGlDrawProgramChange(benchmark::State& state) {
  RunPlainGl(state, Between::kProgramChange);
}
BENCHMARK(BM_PlainGlDraw);
BENCHMARK(BM_PlainGlDrawStateChange);
BENCHMARK(BM_PlainGlDrawTextureChange);
BENCHMARK(BM_PlainGlDrawProgramChange);

}  // namespace
