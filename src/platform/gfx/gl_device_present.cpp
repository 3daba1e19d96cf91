// Present: the back buffer shown in the window, through the gamma ramp when it is not the
// identity. A headless device has no window: present only flushes.

#include <cstdint>
#include <vector>

#include "platform/gfx/gl_device.h"
#include "platform/gfx/gl_display.h"

namespace gfx::gl {

namespace {

// One triangle over the window; each window pixel fetches its back-buffer pixel (nearest, when
// the sizes differ) and looks every channel up in its row of the ramp. The window keeps its
// bottom row first, the back buffer its top row.
const char* const kGammaVertex = R"(#version 330 core
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  gl_Position = vec4(p, 0.0, 1.0);
}
)";
const char* const kGammaFragment = R"(#version 330 core
uniform sampler2D u_image;
uniform sampler2D u_ramp;
uniform vec4 u_sizes;  // back buffer width and height, window width and height
out vec4 o_colour;
void main() {
  vec2 window = vec2(gl_FragCoord.x, u_sizes.w - gl_FragCoord.y);
  ivec2 texel = clamp(ivec2(floor(window * u_sizes.xy / u_sizes.zw)), ivec2(0),
                      ivec2(u_sizes.xy) - 1);
  vec4 c = texelFetch(u_image, texel, 0);
  ivec3 i = ivec3(floor(c.rgb * 255.0 + 0.5));
  o_colour = vec4(texelFetch(u_ramp, ivec2(i.r, 0), 0).r, texelFetch(u_ramp, ivec2(i.g, 1), 0).r,
                  texelFetch(u_ramp, ivec2(i.b, 2), 0).r, 1.0);
}
)";

}  // namespace

HRESULT GlDevice::Present() {
  if (!Enter()) return D3DERR_INVALIDCALL;
  if (failNextPresent_.exchange(false)) lost_ = true;
  if (lost_) return D3DERR_DEVICELOST;
  if (context_->Headless()) {
    glFlush();
    CheckErrors("Present");
    return D3D_OK;
  }
  const RECT client = window_->ClientRect();
  if (!gammaIdentity_) {
    ShowWithGamma(client);
  } else {
    // A copy that flips the rows.
    if (presentFramebuffer_ == 0) presentFramebuffer_ = MakeFramebuffer();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, presentFramebuffer_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           backBuffer_->Name(), 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const GLint w = static_cast<GLint>(params_.BackBufferWidth);
    const GLint h = static_cast<GLint>(params_.BackBufferHeight);
    const bool scaled = client.right != w || client.bottom != h;
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlitFramebuffer(0, 0, w, h, 0, client.bottom, client.right, 0, GL_COLOR_BUFFER_BIT,
                      scaled ? GL_LINEAR : GL_NEAREST);
  }
  context_->Swap();
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  InvalidateApplied();
  CheckErrors("Present");
  return D3D_OK;
}

void GlDevice::ShowWithGamma(const RECT& client) {
  if (gammaProgram_ == 0) {
    gammaProgram_ = BuildProgram(kGammaVertex, kGammaFragment);
    if (gammaProgram_ == 0) return;
    glUseProgram(gammaProgram_);
    glUniform1i(glGetUniformLocation(gammaProgram_, "u_image"), 0);
    glUniform1i(glGetUniformLocation(gammaProgram_, "u_ramp"), 1);
    gammaSizes_ = glGetUniformLocation(gammaProgram_, "u_sizes");
    gammaRamp_ = MakeTexture();
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, gammaRamp_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 256, 3, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    gammaChanged_ = true;
  }
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, gammaRamp_);
  if (gammaChanged_) {
    // A ramp entry shows as its high byte: 65280 is full white, as 0xFF00 is.
    std::vector<uint8_t> rows(256 * 3);
    const WORD* const ramps[3] = {gamma_.red, gamma_.green, gamma_.blue};
    for (int row = 0; row < 3; ++row) {
      for (int i = 0; i < 256; ++i) rows[row * 256 + i] = static_cast<uint8_t>(ramps[row][i] >> 8);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 3, GL_RED, GL_UNSIGNED_BYTE, rows.data());
    gammaChanged_ = false;
  }
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, backBuffer_->Name());
  ForgetBoundTextures();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, client.right, client.bottom);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glUseProgram(gammaProgram_);
  glUniform4f(gammaSizes_, static_cast<float>(params_.BackBufferWidth),
              static_cast<float>(params_.BackBufferHeight), static_cast<float>(client.right),
              static_cast<float>(client.bottom));
  // The pass reads no vertex inputs.
  for (GLuint slot = 0; slot < kSlotCount; ++slot) {
    if ((enabledSlots_ >> slot) & 1) glDisableVertexAttribArray(slot);
  }
  enabledSlots_ = 0;
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

}  // namespace gfx::gl
