// The settings file "settings.cfg": the input is read over the defaults. A file that is taken
// writes back a file that reads to the same settings and writes the same bytes; a file that is
// refused leaves the settings as they were, but for the read flag.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "campaign/campaign_reset.h"
#include "campaign/game_settings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetCommonState();
  campaign::ResetForTests();
  GameSettings settings;
  settings.Defaults();
  const GameSettings before = settings;
  const std::vector<UByte> input(data, data + size);
  if (!game_settings::ReadSettingsFile(input, settings)) {
    if (settings.WasRead() || settings.lastCampaign != before.lastCampaign ||
        !std::equal(settings.bytes.begin(), settings.bytes.begin() + GAME_SETTINGS_READ_FLAG,
                    before.bytes.begin())) {
      __builtin_trap();
    }
    return 0;
  }
  if (!settings.WasRead() || settings.lastCampaign.size() > 255 ||
      settings.campaignList.size() > 255 || settings.profile.size() > 255) {
    __builtin_trap();
  }
  std::vector<UByte> once;
  game_settings::WriteSettingsFile(settings, once);
  GameSettings again;
  again.Defaults();
  if (!game_settings::ReadSettingsFile(once, again)) __builtin_trap();
  std::vector<UByte> twice;
  game_settings::WriteSettingsFile(again, twice);
  if (once != twice) __builtin_trap();
  return 0;
}
