// The draw loop and the renderer's device: the draw thread takes the device while its view
// draws and lets it go at its first pass that does not draw, so that the UI thread can release
// and reset the device while the views are paused.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <optional>
#include <thread>

#include "platform/gfx/gl_display.h"
#include "render/renderer.h"
#include "sim/host/host_state.h"
#include "sim/host/draw_loop.h"
#include "support/test_card.h"
#include "view_hooks_support.h"
#include "world/engine3d_hooks.h"

namespace {

using simtest::HostTest;

using testsupport::OneTestCard;

// What the frame hook saw: whether the drawing thread held the device.
std::atomic<int> g_frames{0};
std::atomic<int> g_framesWithDevice{0};

int g_host = 0;

class DrawDeviceTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    simtest::InstallHostHooks();
    Engine3dHooks engine = GetEngine3dHooks();
    engine.drawFrame = [](CLib3D*, ViewPoint*, World*) {
      ++g_frames;
      if (TheRenderer()->Device()->OwnedByThisThread()) ++g_framesWithDevice;
    };
    SetEngine3dHooks(engine);
    g_frames = 0;
    g_framesWithDevice = 0;

    SetDirect3DFactoryForTests(&OneTestCard);
    window_ = gfx::CreateHeadlessWindow(32, 32);
    CreateTheRenderer();
    ASSERT_EQ(TheRenderer()->CreateDirect3D(), 0);
    ASSERT_EQ(TheRenderer()->SetDriverAndMode(0, 0, window_.get(), true), 0);

    instance_ = new Inst3d;
    view_ = new View3d(instance_, nullptr, &g_host, false);
    instance_->SetPaused(false);
    view_->mode.store(View3d::kHostMode);
  }
  void TearDown() override {
    if (draw_.joinable()) StopDrawThread();
    if (TheRenderer()->AcquireDeviceThread()) TheRenderer()->ReleaseDevice(false);
    DestroyTheRenderer();
    SetDirect3DFactoryForTests(nullptr);
    delete view_;
    delete instance_;
    HostTest::TearDown();
  }

  // One pass of the draw loop on the view's draw thread (one thread for the whole test, as a
  // view has).
  void PassOnDrawThread(View3d::DrawState state) {
    view_->drawState.store(state);
    {
      std::lock_guard<std::mutex> hold(lock_);
      ++requested_;
    }
    wake_.notify_all();
    std::unique_lock<std::mutex> hold(lock_);
    wake_.wait(hold, [this] { return done_ == requested_; });
  }
  void StartDrawThread() {
    draw_ = std::thread([this] {
      DrawLoopLocals locals = StartDrawLoop(*view_);
      for (;;) {
        {
          std::unique_lock<std::mutex> hold(lock_);
          wake_.wait(hold, [this] { return stop_ || requested_ > done_; });
          if (stop_) return;
        }
        DrawLoopPass(*view_, locals);
        {
          std::lock_guard<std::mutex> hold(lock_);
          ++done_;
        }
        wake_.notify_all();
      }
    });
  }
  void StopDrawThread() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
    }
    wake_.notify_all();
    draw_.join();
  }

  std::mutex lock_;
  std::condition_variable wake_;
  int requested_ = 0;
  int done_ = 0;
  bool stop_ = false;
  std::thread draw_;
  std::unique_ptr<gfx::Window> window_;
  Inst3d* instance_ = nullptr;
  View3d* view_ = nullptr;
};

TEST_F(DrawDeviceTest, TheDrawThreadTakesTheDeviceToDrawAndLetsItGoWhenPaused) {
  // Made on this (UI) thread, which lets go of it for the draw thread.
  TheRenderer()->ReleaseDeviceThread();
  StartDrawThread();

  PassOnDrawThread(View3d::DRAW_DRAWING);
  EXPECT_EQ(g_frames.load(), 1);
  EXPECT_EQ(g_framesWithDevice.load(), 1);
  // The draw thread keeps the device between its drawing passes.
  EXPECT_FALSE(TheRenderer()->AcquireDeviceThread());

  // A pass that does not draw lets the device go; the UI thread takes it.
  PassOnDrawThread(View3d::DRAW_SUSPENDED);
  EXPECT_TRUE(TheRenderer()->AcquireDeviceThread());

  // While the UI thread holds it, a drawing pass waits instead of drawing without it.
  PassOnDrawThread(View3d::DRAW_DRAWING);
  EXPECT_EQ(g_frames.load(), 1);

  TheRenderer()->ReleaseDeviceThread();
  PassOnDrawThread(View3d::DRAW_DRAWING);
  EXPECT_EQ(g_frames.load(), 2);
  EXPECT_EQ(g_framesWithDevice.load(), 2);
  PassOnDrawThread(View3d::DRAW_SUSPENDED);
  StopDrawThread();
}

TEST_F(DrawDeviceTest, AMinimisedWindowsPassLetsTheDeviceGo) {
  TheRenderer()->ReleaseDeviceThread();
  StartDrawThread();
  PassOnDrawThread(View3d::DRAW_DRAWING);
  ASSERT_EQ(g_framesWithDevice.load(), 1);
  ASSERT_FALSE(TheRenderer()->AcquireDeviceThread());

  // Minimised while the view still draws: the pass draws nothing and the UI thread, which
  // recovers a lost device, can take the device.
  MainWindowMinimised.store(true);
  PassOnDrawThread(View3d::DRAW_DRAWING);
  EXPECT_EQ(g_frames.load(), 1);
  EXPECT_TRUE(TheRenderer()->AcquireDeviceThread());

  TheRenderer()->ReleaseDeviceThread();
  MainWindowMinimised.store(false);
  PassOnDrawThread(View3d::DRAW_DRAWING);
  EXPECT_EQ(g_framesWithDevice.load(), 2);
  PassOnDrawThread(View3d::DRAW_SUSPENDED);
  StopDrawThread();
}

}  // namespace
