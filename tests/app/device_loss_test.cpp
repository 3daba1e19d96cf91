/*
 * Drives app::DeviceLossStep with a Renderer on a test Direct3D object and a headless window, and
 * checks that a lost device is brought back. The global DeviceLostFlag sets the recovery off, and
 * state_ is handed to each step of a test. Counting hooks show how often drawing was paused and
 * restarted, and the order of the work is read back from the debug log.
 */
#include "app/device_loss.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/debug_log.h"
#include "core/settings_file.h"
#include "platform/gfx/gl_display.h"
#include "platform/ui/message_box.h"
#include "render/render_hooks.h"
#include "render/renderer.h"
#include "support/temp_folder.h"
#include "support/test_card.h"

namespace {

using testsupport::OneTestCard;

struct HookCalls {
  int pause = 0;
  int restart = 0;
};
// The hooks are lambdas without captures, so their counters have to be global; SetUp zeroes them
// for each test.
HookCalls g_calls;

class DeviceLossTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSettingsFolder(dir_.path());
    DebugLog::StartSession(dir_.path());
    platform::ui::Headless().SetEcho(false);
    SetDirect3DFactoryForTests(&OneTestCard);
    g_calls = HookCalls{};
    RenderHooks hooks;
    hooks.pause3DDrawing = [] { ++g_calls.pause; };
    hooks.restartRendering = [] { ++g_calls.restart; };
    SetRenderHooks(hooks);
    window_ = gfx::CreateHeadlessWindow(32, 32);
    // Made before the first ASSERT, because TearDown still runs and uses the renderer when SetUp
    // fails there.
    renderer_ = std::make_unique<Renderer>();
    ASSERT_EQ(renderer_->CreateDirect3D(), 0);
    ASSERT_EQ(renderer_->SetDriverAndMode(0, 0, window_.get(), true), 0);
  }
  void TearDown() override {
    // A test can end without having taken the device thread back, as the last one does, so it is
    // acquired here before the device is released.
    renderer_->AcquireDeviceThread();
    renderer_->ReleaseDevice(false);
  }

  std::string TraceLog() const { return dir_.Read("debuglog.txt"); }

  testsupport::TempFolder dir_;
  // Members are destroyed in reverse order, so the renderer goes before the window it was given.
  std::unique_ptr<gfx::Window> window_;
  std::unique_ptr<Renderer> renderer_;
  app::DeviceLossState state_;
};

TEST_F(DeviceLossTest, NothingHappensWhileTheDeviceIsNotLost) {
  app::DeviceLossStep(*renderer_, state_);
  EXPECT_EQ(g_calls.pause, 0);
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 0);
  EXPECT_EQ(TraceLog().find("DeviceLost"), std::string::npos);
}

TEST_F(DeviceLossTest, AFailedPresentIsRecoveredInOrder) {
  gfx::FailNextPresent(renderer_->Device());
  EXPECT_EQ(renderer_->Present(), gfx::D3DERR_DEVICELOST);
  // The step acts on this flag; were it not raised, the checks after the step would say nothing
  // about recovery.
  ASSERT_TRUE(DeviceLostFlag.load());

  app::DeviceLossStep(*renderer_, state_);

  EXPECT_FALSE(DeviceLostFlag.load());
  EXPECT_FALSE(state_.released);
  EXPECT_EQ(g_calls.pause, 1);
  EXPECT_EQ(g_calls.restart, 1);
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 1);
  EXPECT_EQ(platform::ui::Headless().LastText(), app::kDeviceLostNotice);
  EXPECT_EQ(platform::ui::Headless().LastTitle(), "Zarvenhold");
  ASSERT_TRUE(renderer_->AcquireDeviceThread());
  EXPECT_EQ(renderer_->Device()->TestCooperativeLevel(), gfx::D3D_OK);
  EXPECT_NE(renderer_->BackBuffer(), nullptr);

  // flag -> release -> poll -> reset -> the objects made again.
  const std::string log = TraceLog();
  // These must match the logged text letter for letter, odd spellings included.
  const char* order[] = {"Relase -> ",
                         "DeviceLost:  Before TestCooperativeLevel!",
                         "DeviceLost: We can reset it!",
                         "DeviceLost: before reset of the device",
                         "DeviceLost: Reset succeeeded!",
                         "Entered Renderer::MiniSetDriverAndMode"};
  size_t at = 0;
  for (const char* line : order) {
    // Each search starts where the last line was found, so the lines must come in this order,
    // though others may stand between them.
    const size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << log;
    at = found;
  }
}

TEST_F(DeviceLossTest, AFlagRaisedWithoutALostDeviceResetsItAtOnce) {
  // Another device failure (a texture the 3D library could not make) raises the flag while
  // the device itself reports nothing lost: it is released, reset and made again in one turn,
  // not waited on for ever with its objects gone.
  DeviceLostFlag = true;
  app::DeviceLossStep(*renderer_, state_);
  EXPECT_FALSE(DeviceLostFlag.load());
  EXPECT_FALSE(state_.released);
  EXPECT_EQ(g_calls.pause, 1);
  EXPECT_EQ(g_calls.restart, 1);
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 1);
  ASSERT_TRUE(renderer_->AcquireDeviceThread());
  EXPECT_EQ(renderer_->Device()->TestCooperativeLevel(), gfx::D3D_OK);
  EXPECT_NE(renderer_->BackBuffer(), nullptr);

  // A later loss is recovered again, once.
  gfx::FailNextPresent(renderer_->Device());
  EXPECT_EQ(renderer_->Present(), gfx::D3DERR_DEVICELOST);
  // Gives back the device thread taken for the checks above before the next step runs.
  renderer_->ReleaseDeviceThread();
  app::DeviceLossStep(*renderer_, state_);
  EXPECT_FALSE(DeviceLostFlag.load());
  // The counts run on from the first recovery, so 2 means that this loss added exactly one pause.
  EXPECT_EQ(g_calls.pause, 2);
  EXPECT_EQ(g_calls.restart, 2);
}

}  // namespace
