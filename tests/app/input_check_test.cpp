/*
 * Runs app::CheckInputConfig on a temporary data root and checks what it loads, configures, saves
 * and tells the user. A first call finds no configuration, sets up a device and saves the result,
 * which the next call loads.
 */
#include "app/input_check.h"

#include <gtest/gtest.h>

#include "input/input_config.h"
#include "platform/input/virtual_devices.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "support/temp_folder.h"

namespace {

class InputCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::os::SetDataRoot(folder_.path());
    platform::ui::Headless().SetEcho(false);
  }
  testsupport::TempFolder folder_{"zv_input_check"};
};

TEST_F(InputCheckTest, ANewInstallationIsConfiguredAndToldOnce) {
  const app::InputCheckResult first = app::CheckInputConfig();
  EXPECT_FALSE(first.loaded);
  EXPECT_EQ(first.configuredSlot, 0);  // no controller: the keyboard and mouse
  EXPECT_TRUE(first.configured);
  // Two boxes appear, but the text and title checks below see only the last one.
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 2);
  EXPECT_EQ(platform::ui::Headless().LastText(), "Autoconfiguration succeeded.");
  EXPECT_EQ(platform::ui::Headless().LastTitle(), "TLX's Zarvenhold");
  EXPECT_EQ(folder_.Read("SAVEGAME/inputcfg.dat").size(), input_config::kFileBytes);

  const app::InputCheckResult second = app::CheckInputConfig();
  EXPECT_TRUE(second.loaded);
  // A slot of -1 goes with a loaded file: nothing was configured, and the box count stays at 2.
  EXPECT_EQ(second.configuredSlot, -1);
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 2);
}

TEST_F(InputCheckTest, TheFirstControllerIsConfiguredWhenThereIsOne) {
  platform::input::VirtualController stick(platform::input::VirtualController::Shape{});
  // Without an attached controller the slot would be 0, as in the test above, not 2.
  ASSERT_TRUE(stick.Attached());
  const app::InputCheckResult result = app::CheckInputConfig();
  EXPECT_FALSE(result.loaded);
  EXPECT_EQ(result.configuredSlot, 2);
  EXPECT_TRUE(result.configured);
  // Loading on a second call shows that the first one saved its configuration.
  EXPECT_TRUE(app::CheckInputConfig().loaded);
}

TEST_F(InputCheckTest, AFailedConfigurationAsksForManualAssignment) {
  // The save folder is a file: nothing can be saved.
  folder_.Write("SAVEGAME", "not a folder");
  const app::InputCheckResult result = app::CheckInputConfig();
  EXPECT_FALSE(result.configured);
  EXPECT_EQ(platform::ui::Headless().LastText(),
            "Autoconfig failed. Please assign your joystick axis manually.");
  EXPECT_EQ(platform::ui::Headless().LastTitle(), "Warning!");
}

}  // namespace
