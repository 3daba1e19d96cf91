#pragma once
// The start-up's input check: an input object made only to load the player's input
// configuration, or, when that fails (a new installation, other devices), to configure the
// first controller (or the keyboard and mouse) automatically and tell the player.

namespace app {

struct InputCheckResult {
  bool loaded = false;      // the saved configuration fits the devices
  int configuredSlot = -1;  // the device configured automatically, -1 when none was tried
  bool configured = false;  // automatic configuration succeeded
};

InputCheckResult CheckInputConfig();

}  // namespace app
