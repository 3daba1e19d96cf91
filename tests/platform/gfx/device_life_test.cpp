// The device's life: the thread that owns its context, loss and reset, and the GL objects that
// creating and releasing devices and resources leave behind.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <future>
#include <thread>

#include "gfx_fixture.h"
#include "platform/gfx/gfx_reset.h"
#include "platform/gfx/gl_api.h"

namespace gfxtest {
namespace {

using DeviceLifeTest = DeviceTest;

// Two promises fix the order: the draw thread takes the device and draws, this thread tries calls
// that must be refused, and only then does the draw thread let go. Ownership passes only through a
// ReleaseThread on one side followed by an AcquireThread on the other.
TEST_F(DeviceLifeTest, MadeOnOneThreadDrawnOnAnotherAfterHandover) {
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->ReleaseThread(), D3D_OK);
  EXPECT_FALSE(device_->OwnedByThisThread());
  // Nobody owns it now: calls are refused.
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);

  std::promise<void> drawn;
  std::promise<void> checked;
  std::future<void> checkedFuture = checked.get_future();
  std::thread drawThread([&] {
    EXPECT_EQ(device_->AcquireThread(), D3D_OK);
    EXPECT_TRUE(device_->OwnedByThisThread());
    // The quad covers pixel (2, 2) but not (20, 2), so the read-back below can tell this draw from
    // the blue clear.
    DrawTQuad(0, 0, 8, 8, D3DCOLOR_XRGB(0, 255, 0));
    drawn.set_value();
    // Ownership is held here until the other thread has made its checks. Without the wait, the
    // release could come first and the AcquireThread expected to fail there would succeed.
    checkedFuture.wait();
    EXPECT_EQ(device_->ReleaseThread(), D3D_OK);
  });
  drawn.get_future().wait();

  // The draw thread owns the device: this thread's calls do nothing.
  const TVertex tri[3] = {
      {0, 0, 0.5f, 1, 0xFFFF0000}, {32, 0, 0.5f, 1, 0xFFFF0000}, {0, 24, 0.5f, 1, 0xFFFF0000}};
  EXPECT_EQ(device_->SetFVF(kTVertexFvf), D3DERR_INVALIDCALL);
  // The red triangle would cover both pixels read later: at (20, 2), 20/32 + 2/24 is about 0.71,
  // below 1 and so inside the slanted edge. Red at either one would mean that the refused draw
  // took effect.
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(TVertex)),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->AcquireThread(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->Present(), D3DERR_INVALIDCALL);
  // A non-null start value, never dereferenced, shows that the refused call itself writes null to
  // the out pointer.
  Surface* surface = reinterpret_cast<Surface*>(1);
  EXPECT_EQ(device_->GetRenderTarget(0, &surface), D3DERR_INVALIDCALL);
  EXPECT_EQ(surface, nullptr);
  checked.set_value();
  drawThread.join();

  // The join guarantees that the draw thread has released the device, so this acquire can succeed.
  // The state query and read-back below need ownership again.
  ASSERT_EQ(device_->AcquireThread(), D3D_OK);
  DWORD cull = 0;
  device_->GetRenderState(D3DRS_CULLMODE, &cull);
  EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_CCW)) << "the refused set changed nothing";
  const auto pixels = ReadBack();
  EXPECT_EQ(Rgb(pixels, 2, 2), 0x00FF00u) << "drawn on the draw thread";
  EXPECT_EQ(Rgb(pixels, 20, 2), 0x0000FFu) << "the refused triangle drew nothing";
}

TEST_F(DeviceLifeTest, ResourcesRefuseCallsFromAThreadThatDoesNotOwnTheDevice) {
  Texture* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  VertexBuffer* buffer = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &buffer), D3D_OK);
  std::thread other([&] {
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    void* data = reinterpret_cast<void*>(1);
    EXPECT_EQ(buffer->Lock(0, 0, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(data, nullptr);
  });
  // Joining first puts both releases back on the owning thread, so this test doesn't involve
  // deferred deletion.
  other.join();
  buffer->Release();
  texture->Release();
}

// The last reference may be dropped on a thread that doesn't own the device: Release still returns
// 0, but the GL name lives on until the owner makes a call.
TEST_F(DeviceLifeTest, ReleaseOnAnotherThreadDeletesWhenTheOwnerComesBack) {
  // The device has GL objects of its own, so counts are compared with this baseline and not with
  // zero.
  const size_t before = LiveGlObjectCount();
  Texture* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  EXPECT_EQ(LiveGlObjectCount(), before + 1);
  std::thread other([&] { EXPECT_EQ(texture->Release(), 0u); });
  other.join();
  // The owner's next call deletes the name on the thread whose context has it.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  EXPECT_EQ(LiveGlObjectCount(), before);
}

// Walks the device through loss, three refused resets, each with one blocking object held, and a
// successful one. Each blocker is released before the next is tried, so every refusal has a single
// cause.
TEST_F(DeviceLifeTest, ForcedPresentFailureThenResetBringsTheDeviceBack) {
  // A frame to compare with after the reset.
  auto drawFrame = [&] {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 64), 1, 0);
    device_->BeginScene();
    DrawTQuad(2, 2, 10, 9, D3DCOLOR_XRGB(200, 100, 0));
    device_->EndScene();
  };
  drawFrame();
  const auto before = ReadBack();
  ASSERT_EQ(device_->Present(), D3D_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);

  FailNextPresent(device_);
  EXPECT_EQ(device_->Present(), D3DERR_DEVICELOST);
  // The answer is "not reset" and not "lost", which tells the caller that Reset may be tried now.
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device_->Present(), D3DERR_DEVICELOST) << "lost until reset";

  // Both states are moved off their defaults before the reset, so finding CCW and LESSEQUAL
  // afterwards proves that Reset restored them.
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);

  // What the caller holds stops the reset: a default-pool texture, a state block, the back
  // buffer.
  Texture* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                   &texture),
            D3D_OK);
  D3DPRESENT_PARAMETERS p = params_;
  EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL);
  // A refused reset leaves the device waiting for one, so the caller can release what it holds and
  // try again.
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(texture->Release(), 0u);

  StateBlock* block = nullptr;
  ASSERT_EQ(device_->CreateStateBlock(D3DSBT_PIXELSTATE, &block), D3D_OK);
  EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL);
  EXPECT_EQ(block->Release(), 0u);

  Surface* backBuffer = nullptr;
  ASSERT_EQ(device_->GetRenderTarget(0, &backBuffer), D3D_OK);
  EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL);
  backBuffer->Release();

  // A managed texture, still held, does not.
  Texture* managed = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
  ASSERT_EQ(device_->Reset(&p), D3D_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  DWORD value = 0;
  device_->GetRenderState(D3DRS_CULLMODE, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CCW));
  device_->GetRenderState(D3DRS_ZFUNC, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DCMP_LESSEQUAL));

  drawFrame();
  // The whole image must match. drawFrame clears colour and depth first, so the result doesn't
  // depend on what the back buffer held after the reset.
  EXPECT_EQ(ReadBack(), before);
  EXPECT_EQ(device_->Present(), D3D_OK);
  managed->Release();
}

TEST_F(DeviceLifeTest, ResetWithNewParametersResizesTheBackBuffer) {
  D3DPRESENT_PARAMETERS p = Params(0, 0);  // the window's size
  // The window changes size after p was built, so 48 by 40 can only come from Reset reading the
  // window itself. Reset also writes the size it chose back into p.
  ResizeHeadlessWindow(*window_, 48, 40);
  ASSERT_EQ(device_->Reset(&p), D3D_OK);
  EXPECT_EQ(p.BackBufferWidth, 48u);
  EXPECT_EQ(p.BackBufferHeight, 40u);
  Surface* surface = nullptr;
  ASSERT_EQ(device_->GetRenderTarget(0, &surface), D3D_OK);
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 48u);
  EXPECT_EQ(desc.Height, 40u);
  surface->Release();
  // The viewport must follow the new back buffer, or later drawing would still be confined to the
  // old size.
  D3DVIEWPORT9 viewport{};
  device_->GetViewport(&viewport);
  EXPECT_EQ(viewport.Width, 48u);
  EXPECT_EQ(viewport.Height, 40u);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(9, 9, 9), 1.0f, 0), D3D_OK);
}

TEST(DeviceCycles, FiftyCreateReleaseCyclesLeaveNoGlObject) {
  Direct3D* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  auto window = CreateHeadlessWindow(16, 16);
  // Taken before any device exists, so each cycle must return to this count once its device is
  // gone.
  const size_t before = LiveGlObjectCount();
  for (int cycle = 0; cycle < 50; ++cycle) {
    D3DPRESENT_PARAMETERS p{};
    p.Windowed = 1;
    p.EnableAutoDepthStencil = 1;
    p.AutoDepthStencilFormat = D3DFMT_D16;
    Device* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window.get(), 0, &p, &device), D3D_OK);
    Texture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    VertexBuffer* vb = nullptr;
    ASSERT_EQ(
        device->CreateVertexBuffer(sizeof(TTexVertex) * 4, 0, kTTexVertexFvf, D3DPOOL_DEFAULT, &vb),
        D3D_OK);
    IndexBuffer* ib = nullptr;
    // 12 bytes hold exactly the six 16-bit indices copied in below.
    ASSERT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib), D3D_OK);
    Surface* depth = nullptr;
    ASSERT_EQ(
        device->CreateDepthStencilSurface(16, 16, D3DFMT_D24X8, D3DMULTISAMPLE_NONE, 0, 0, &depth),
        D3D_OK);
    StateBlock* block = nullptr;
    ASSERT_EQ(device->CreateStateBlock(D3DSBT_ALL, &block), D3D_OK);
    // Draw with all of it, and leave the texture and buffers bound after the caller's release.
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    auto* v = static_cast<TTexVertex*>(data);
    v[0] = {0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0};
    v[1] = {16, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0};
    v[2] = {0, 16, 0.5f, 1, 0xFFFFFFFF, 0, 1};
    v[3] = {16, 16, 0.5f, 1, 0xFFFFFFFF, 1, 1};
    vb->Unlock();
    ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
    // Both triangles, 0-1-2 and 1-3-2, run clockwise on screen, so the default culling of
    // counter-clockwise faces keeps them.
    const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    std::memcpy(data, indices, sizeof(indices));
    ib->Unlock();
    device->SetTexture(0, texture);
    device->SetFVF(kTTexVertexFvf);
    device->SetStreamSource(0, vb, 0, sizeof(TTexVertex));
    device->SetIndices(ib);
    device->SetDepthStencilSurface(depth);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    device->Present();
    block->Release();
    depth->Release();
    ib->Release();
    vb->Release();
    texture->Release();
    // A count of 0 shows that the resources still bound don't keep the device alive. Its release
    // must also drop its own references to them, or their GL objects would show up in the next
    // check.
    ASSERT_EQ(device->Release(), 0u);
    ASSERT_EQ(LiveGlObjectCount(), before) << "cycle " << cycle;
  }
  d3d->Release();
}

}  // namespace
}  // namespace gfxtest

namespace gfxtest {
namespace {

TEST(SdlWindowDevice, DrawsAndPresentsInAnSdlWindow) {
  auto window = CreateSdlWindow("Zarvenhold II", 32, 24, false);
  ASSERT_NE(window, nullptr) << "SDL's offscreen driver has OpenGL";
  EXPECT_FALSE(window->Headless());
  EXPECT_EQ(window->ClientRect().right, 32);
  Direct3D* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DPRESENT_PARAMETERS p{};
  p.Windowed = 1;
  p.EnableAutoDepthStencil = 1;
  p.AutoDepthStencilFormat = D3DFMT_D24S8;
  // The flag lets the back buffer be locked directly further down.
  p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  Device* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window.get(), 0, &p, &device), D3D_OK);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 255),
                          1.0f, 0),
            D3D_OK);
  const auto quad = Quad(0, 0, 4, 4, D3DCOLOR_XRGB(0, 255, 0));
  device->SetFVF(kTVertexFvf);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(TVertex)), D3D_OK);
  EXPECT_EQ(device->Present(), D3D_OK);
  // The back buffer is the device's own: present leaves it to read.
  Surface* surface = nullptr;
  ASSERT_EQ(device->GetRenderTarget(0, &surface), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  const auto* row = static_cast<const uint32_t*>(locked.pBits);
  // Pixel 1 of the top row lies in the 4-wide green quad and pixel 10 in the blue clear. The mask
  // drops the top byte, which isn't part of the colour.
  EXPECT_EQ(row[1] & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(row[10] & 0xFFFFFF, 0x0000FFu);
  surface->UnlockRect();
  surface->Release();

  // What the window shows (the offscreen driver's surface keeps it after the swap): the back
  // buffer with its top row at the window's top, then through an inverting gamma ramp.
  auto windowPixel = [](int x, int y) {
    // The current read binding is saved and put back, so that peeking at the window doesn't
    // disturb the GL state the device relies on.
    GLint readFramebuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    uint8_t p[4] = {};
    // GL counts rows from the bottom, so in the 24-row window y = 1 is read from GL row 22.
    glReadPixels(x, 24 - 1 - y, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, p);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    return D3DCOLOR_XRGB(p[2], p[1], p[0]) & 0xFFFFFF;
  };
  EXPECT_EQ(windowPixel(1, 1), 0x00FF00u);
  EXPECT_EQ(windowPixel(10, 1), 0x0000FFu);
  // An upside-down present would put the green quad in rows 20 to 23, so blue here rules out a
  // flip.
  EXPECT_EQ(windowPixel(1, 20), 0x0000FFu);
  D3DGAMMARAMP ramp{};
  for (int i = 0; i < 256; ++i) {
    // Multiplying by 257 repeats the 8-bit value in both bytes: for i = 3, 252 * 257 is 0xFCFC.
    // The ramp runs from 65535 down to 0, so each channel is inverted.
    ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<WORD>((255 - i) * 257);
  }
  ASSERT_EQ(device->SetGammaRamp(&ramp), D3D_OK);
  // Nothing is redrawn before this present: the ramp alone turns green into magenta and blue into
  // yellow.
  EXPECT_EQ(device->Present(), D3D_OK);
  EXPECT_EQ(windowPixel(1, 1), 0xFF00FFu);
  EXPECT_EQ(windowPixel(10, 1), 0xFFFF00u);
  D3DGAMMARAMP got{};
  device->GetGammaRamp(&got);
  EXPECT_EQ(got.blue[3], ramp.blue[3]);
  // The device draws on as before after the pass.
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(TVertex)), D3D_OK);
  EXPECT_EQ(device->Release(), 0u);
  d3d->Release();
}

// A ramp entry is shown as its high byte. The ramps are the power curves scaled to 65280 (white
// is 0xFF00): gamma 1.0 shows every grey as it is, gamma 2.0 shows 128 as 64 and white as 255.
TEST(SdlWindowDevice, GammaShowsEachRampEntrysHighByte) {
  auto window = CreateSdlWindow("Zarvenhold II", 32, 24, false);
  ASSERT_NE(window, nullptr);
  Direct3D* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DPRESENT_PARAMETERS p{};
  p.Windowed = 1;
  Device* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window.get(), 0, &p, &device), D3D_OK);
  const uint8_t greys[] = {0, 1, 64, 127, 128, 200, 254, 255};
  for (int i = 0; i < 8; ++i) {
    // Eight columns of 4 pixels fill the 32-pixel width. Grey 128, at i = 4, covers x from 16 up
    // to but not including 20.
    const D3DRECT column{i * 4, 0, i * 4 + 4, 24};
    const uint8_t g = greys[i];
    ASSERT_EQ(device->Clear(1, &column, D3DCLEAR_TARGET, D3DCOLOR_XRGB(g, g, g), 1.0f, 0), D3D_OK);
  }
  auto windowGrey = [](int x) {
    GLint readFramebuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    uint8_t px[4] = {};
    // Each column spans the full height, so the middle row serves without flipping y.
    glReadPixels(x, 12, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, px);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    EXPECT_EQ(px[0], px[2]);
    return static_cast<int>(px[1]);
  };
  for (double gamma : {1.0, 2.0}) {
    D3DGAMMARAMP ramp{};
    for (int i = 0; i < 256; ++i) {
      // For gamma 2, entry 128 is (128/255)² * 65280, about 16448, and its high byte is 64.
      const auto word = static_cast<WORD>(std::pow(i / 255.0, gamma) * 65280.0);
      ramp.red[i] = ramp.green[i] = ramp.blue[i] = word;
    }
    ASSERT_EQ(device->SetGammaRamp(&ramp), D3D_OK);
    ASSERT_EQ(device->Present(), D3D_OK);
    for (int i = 0; i < 8; ++i) {
      // For gamma 1 the expected value is the grey itself, not read from the ramp, so a mistake in
      // building the ramp can't hide. The sample at i * 4 + 2 stays inside its column.
      const int want = gamma == 1.0 ? greys[i] : ramp.green[greys[i]] >> 8;
      EXPECT_EQ(windowGrey(i * 4 + 2), want) << "gamma " << gamma << ", grey " << int{greys[i]};
    }
    if (gamma == 2.0) {
      // Fixed numbers back up the loop, whose gamma 2 expectations come from the same ramp the
      // device was given.
      EXPECT_EQ(windowGrey(4 * 4 + 2), 64) << "128 through gamma 2";
      EXPECT_EQ(windowGrey(7 * 4 + 2), 255) << "white stays white";
    }
  }
  EXPECT_EQ(device->Release(), 0u);
  d3d->Release();
}

}  // namespace
}  // namespace gfxtest

namespace gfxtest {
namespace {

using SwitchTest = DeviceTest;

// The forced failure is armed but never used up by a present. If it outlived ResetForTests, the
// Present below would report a lost device, and a switch left armed could leak into a later test.
TEST_F(SwitchTest, ResetForTestsDisarmsAForcedPresentFailure) {
  FailNextPresent(device_);
  platform::gfx::ResetForTests();
  EXPECT_EQ(device_->Present(), D3D_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
}

}  // namespace
}  // namespace gfxtest
