#include "app/input_check.h"

#include "core/debug_phrases.h"
#include "input/analogue.h"
#include "platform/ui/message_box.h"

namespace app {

InputCheckResult CheckInputConfig() {
  InputCheckResult result;
  Analogue input(nullptr);
  input.Initialise();
  result.loaded = input.LoadInputConfig();
  if (!result.loaded) {
    platform::ui::ShowMessageBox(
        "Could not load joystick-settings, attempting default mapping.\n"
        "This message is normal after a new install.",
        "Warning!");
    // Keyboard and mouse come first; a third device is a controller.
    result.configuredSlot = input.DeviceCount() > 2 ? 2 : 0;
    DebugOutputText("Trying to configure device %i\n", result.configuredSlot);
    result.configured = input.ConfigureDevice(result.configuredSlot);
    if (result.configured) {
      platform::ui::ShowMessageBox("Autoconfiguration succeeded.", "TLX's Zarvenhold");
      DebugOutputText("Configured device OK");
    } else {
      platform::ui::ShowMessageBox("Autoconfig failed. Please assign your joystick axis manually.",
                                   "Warning!");
      DebugOutputText("Configuration of device failed");
    }
  }
  // The check's object goes again; the flight makes its own.
  input.Shutdown();
  return result;
}

}  // namespace app
