// The Renderer's lights, fog, gamma and screen services: the light records and the ambient
// state, the fog range and colour, the gamma ramp, the viewport scale, and the back buffer
// (targets, lock, load, save and restore).

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/os/file.h"
#include "render/renderer.h"
#include "render/renderer_checks.h"
#include "render/texture_loading.h"

namespace {

using renderer_checks::Checked;

// The limit is 67,108,864 bytes; LoadBackBufferFromFile refuses a longer file before it allocates
// the buffer.
constexpr int64_t kMaxScreenFileBytes = 64 << 20;

// The fraction is cut off, so 0.5 gives 127 and 1.0 gives 255. Without the clamp a component above
// 1 would spill into the neighbouring channel of the packed colour.
gfx::DWORD Channel(float value) {
  return static_cast<gfx::DWORD>(std::clamp(value, 0.0f, 1.0f) * 255.0f);
}

// SetRenderState takes only a DWORD, so a float state travels as its bit pattern: 1.0f is passed
// as 0x3F800000, not as 1.
gfx::DWORD FloatBits(float value) {
  gfx::DWORD bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

// Stops at the first call that fails. The device has one ambient state for all lights, so the
// light sent last decides it.
bool Renderer::SendLight(int index) {
  if (index < 0 || index >= kLightCount || device_ == nullptr) return false;
  const gfx::D3DLIGHT9& light = lights_[index];
  if (!Checked(device_->LightEnable(static_cast<gfx::DWORD>(index), 1), __LINE__)) return false;
  if (!Checked(device_->SetLight(static_cast<gfx::DWORD>(index), &light), __LINE__)) return false;
  // An ambient of (1, 0.5, 0) packs to 0xFFFF7F00.
  const gfx::DWORD ambientWord = 0xFF000000u | Channel(light.Ambient.r) << 16 |
                                 Channel(light.Ambient.g) << 8 | Channel(light.Ambient.b);
  return Checked(device_->SetRenderState(gfx::D3DRS_AMBIENT, ambientWord), __LINE__);
}

void Renderer::SetLight(const LightDescription& d) {
  // The weather names the light: one the device does not have is left alone.
  if (d.index < 0 || d.index >= kLightCount) return;
  // The stored record is filled before SendLight runs, so it holds the new values even when there
  // is no device to take them. Fields not assigned here, such as range and attenuation, keep what
  // the record had.
  gfx::D3DLIGHT9& light = lights_[d.index];
  light.Type = static_cast<gfx::D3DLIGHTTYPE>(d.type);
  light.Diffuse = {d.diffuse[0], d.diffuse[1], d.diffuse[2], 0.0f};
  light.Specular = {d.specular[0], d.specular[1], d.specular[2], 0.0f};
  light.Ambient = {d.ambient[0], d.ambient[1], d.ambient[2], 0.0f};
  light.Position = {d.position[0], d.position[1], d.position[2]};
  light.Direction = {d.direction[0], d.direction[1], d.direction[2]};
  SendLight(d.index);
}

// A bound of zero means "leave it as it is", so either end can be changed alone.
int Renderer::SetFogRange(float start, float end) {
  if (device_ == nullptr) return 0;
  if (start != 0.0f)
    Checked(device_->SetRenderState(gfx::D3DRS_FOGSTART, FloatBits(start)), __LINE__);
  if (end != 0.0f) Checked(device_->SetRenderState(gfx::D3DRS_FOGEND, FloatBits(end)), __LINE__);
  return 0;
}

int Renderer::SetFogColour(gfx::D3DCOLOR colour) {
  if (device_ == nullptr) return 0;
  Checked(device_->SetRenderState(gfx::D3DRS_FOGCOLOR, colour), __LINE__);
  return 0;
}

int Renderer::SetGamma(double gamma) {
  if (device_ == nullptr) return 0;
  gfx::D3DGAMMARAMP ramp{};
  for (int i = 0; i < 256; ++i) {
    // The factor is 255 * 256, so entry 255 gives 65280 (0xFF00) for every finite gamma. A
    // negative gamma makes entry 0 infinite, and the clamp brings that to 65535 before the cast to
    // 16 bits.
    const double value = std::pow(i / 255.0, gamma) * 65280.0;
    const gfx::WORD word = static_cast<gfx::WORD>(std::clamp(value, 0.0, 65535.0));
    ramp.red[i] = word;
    ramp.green[i] = word;
    ramp.blue[i] = word;
  }
  device_->SetGammaRamp(&ramp);
  return 0;
}

// Answers from viewportScale_ and asks the device only after g_viewportChanged was set. Without a
// device the flag stays set, so the reading is made later. A 640 by 480 viewport at the origin
// gives 320, -240, 320 and 240; the height is negated because screen rows run downwards. Each out
// pointer may be null.
int Renderer::GetViewportScale(float* halfWidth, float* minusHalfHeight, float* xCentre,
                               float* yCentre) {
  if (g_viewportChanged && device_ != nullptr) {
    gfx::D3DVIEWPORT9 viewport{};
    Checked(device_->GetViewport(&viewport), __LINE__);
    const int64_t halfW = viewport.Width / 2;
    const int64_t halfH = viewport.Height / 2;
    viewportScale_[0] = static_cast<float>(halfW);
    viewportScale_[1] = -static_cast<float>(halfH);
    viewportScale_[2] = static_cast<float>(viewport.X + halfW);
    viewportScale_[3] = static_cast<float>(viewport.Y + halfH);
    g_viewportChanged = false;
  }
  if (halfWidth != nullptr) *halfWidth = viewportScale_[0];
  if (minusHalfHeight != nullptr) *minusHalfHeight = viewportScale_[1];
  if (xCentre != nullptr) *xCentre = viewportScale_[2];
  if (yCentre != nullptr) *yCentre = viewportScale_[3];
  return 0;
}

// Undoes SetRenderTargetTexture by binding the back buffer and its depth surface again.
int Renderer::RestoreRenderTarget() {
  if (device_ == nullptr) return 0;
  if (backBuffer_ != nullptr) Checked(device_->SetRenderTarget(0, backBuffer_), __LINE__);
  if (depthSurface_ != nullptr) Checked(device_->SetDepthStencilSurface(depthSurface_), __LINE__);
  return 0;
}

// For a format other than these two *bitsPerPixel is not written, so the caller should give it a
// starting value.
int Renderer::GetBackBufferInfo(int* width, int* height, int* bitsPerPixel) {
  if (width != nullptr) *width = static_cast<int>(presentParams_.BackBufferWidth);
  if (height != nullptr) *height = static_cast<int>(presentParams_.BackBufferHeight);
  if (bitsPerPixel != nullptr) {
    if (presentParams_.BackBufferFormat == gfx::D3DFMT_R5G6B5) *bitsPerPixel = 16;
    if (presentParams_.BackBufferFormat == gfx::D3DFMT_X8R8G8B8) *bitsPerPixel = 32;
  }
  return 0;
}

// Returns 0 on failure too and then leaves the out values untouched, so a caller must preset bits
// to null to notice. The lockedPitch_ and lockedBits_ members are shared with LockTexture and hold
// the latest lock of either kind.
int Renderer::LockBackBuffer(int* pitch, void** bits) {
  if (backBuffer_ == nullptr) return 0;
  gfx::D3DLOCKED_RECT locked{};
  if (!Checked(backBuffer_->LockRect(&locked, nullptr, 0), __LINE__)) return 0;
  lockedPitch_ = locked.Pitch;
  lockedBits_ = locked.pBits;
  if (pitch != nullptr) *pitch = locked.Pitch;
  if (bits != nullptr) *bits = locked.pBits;
  return 0;
}

int Renderer::UnlockBackBuffer() {
  if (backBuffer_ != nullptr) Checked(backBuffer_->UnlockRect(), __LINE__);
  return 0;
}

// Returns 0 on success and 1 on failure. A file that did not open is given length -1, so it is
// refused by the same test as an empty one.
int Renderer::LoadBackBufferFromFile(const char* name) {
  if (backBuffer_ == nullptr || name == nullptr) return 1;
  platform::os::File file = platform::os::File::OpenForRead(name);
  const int64_t length = file.IsOpen() ? file.Length() : -1;
  if (length <= 0 || length > kMaxScreenFileBytes) {
    Checked(gfx::D3DERR_NOTFOUND, __LINE__);
    return 1;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  // A short read counts as a failure, so the image decoder does not get a partly filled buffer.
  if (file.ReadAt(bytes.data(), bytes.size(), 0) != length) {
    Checked(gfx::D3DERR_NOTFOUND, __LINE__);
    return 1;
  }
  return Checked(render::LoadSurfaceFromFileInMemory(backBuffer_, bytes.data(), bytes.size(), name),
                 __LINE__)
             ? 0
             : 1;
}

int Renderer::SaveScreen() {
  if (backBuffer_ == nullptr || device_ == nullptr) return 0;
  // A second save replaces the first.
  FreeSavedScreen();
  gfx::D3DSURFACE_DESC desc{};
  if (!Checked(backBuffer_->GetDesc(&desc), __LINE__)) return 0;
  // The copy has the back buffer's size and format, so no scaling or conversion is needed, and it
  // sits in the default pool because StretchRect requires that. Default pool surfaces must be
  // freed before a device reset.
  if (!Checked(device_->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                    gfx::D3DPOOL_DEFAULT, &savedScreen_),
               __LINE__)) {
    savedScreen_ = nullptr;
    return 0;
  }
  Checked(device_->StretchRect(backBuffer_, nullptr, savedScreen_, nullptr, gfx::D3DTEXF_NONE),
          __LINE__);
  return 0;
}

// Copies the rectangle back to the same place and keeps the saved screen, so several areas can be
// restored from one save. With a 640 by 480 save, (-10, -10, 700, 100) is cut to (0, 0, 640, 100).
int Renderer::RestoreScreen(const gfx::RECT& rect) {
  if (backBuffer_ == nullptr || savedScreen_ == nullptr || device_ == nullptr) return 0;
  gfx::D3DSURFACE_DESC desc{};
  if (!Checked(savedScreen_->GetDesc(&desc), __LINE__)) return 0;
  // The rectangle held to the saved screen (the device takes only rectangles inside).
  const gfx::RECT inside{std::max(rect.left, 0), std::max(rect.top, 0),
                         std::min(rect.right, static_cast<int32_t>(desc.Width)),
                         std::min(rect.bottom, static_cast<int32_t>(desc.Height))};
  // An empty rectangle, or one wholly outside the saved screen, ends here with nothing copied.
  if (inside.left >= inside.right || inside.top >= inside.bottom) return 0;
  Checked(device_->StretchRect(savedScreen_, &inside, backBuffer_, &inside, gfx::D3DTEXF_NONE),
          __LINE__);
  return 0;
}

// May be called with nothing saved. Clearing the pointer is what tells RestoreScreen that there is
// no copy.
int Renderer::FreeSavedScreen() {
  if (savedScreen_ != nullptr) savedScreen_->Release();
  savedScreen_ = nullptr;
  return 0;
}
