// The campaign save (a file of the save folder, a state transfer's "dcomms.dat"): the input is
// read as a save is loaded. A refused file leaves the campaign as it was; a taken one writes a
// file that reads back and writes again to the same bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/campaign_reset.h"
#include "campaign/campaign_save.h"
#include "campaign/game_settings.h"
#include "fuzz_support.h"
#include "sample_tables.h"
#include "campaign/battle_globals.h"
#include "world/unique_id.h"

namespace {

// A new campaign, as the front end starts one.
void StartCampaign() {
  game_settings::SetSettingsFolder(fuzz::TempDir());
  game_settings::SetBuiltInTables(mkdata::SampleTablesBytes());
  Game_Settings.Defaults();
  Campaign::InitFromTemplate(mkdata::SampleCampaignTemplate(1), mkdata::SampleCampaignTemplate(0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetCommonState();
  campaign::ResetForTests();
  InitGlobalVarTable();
  StartCampaign();
  const std::vector<UByte> file(data, data + size);
  const std::vector<UByte> before = campaign_save::WriteCampaignBytes();
  if (!campaign_save::ReadCampaignBytes(file)) {
    if (campaign_save::WriteCampaignBytes() != before) __builtin_trap();
  } else {
    const std::vector<UByte> once = campaign_save::WriteCampaignBytes();
    if (!campaign_save::ReadCampaignBytes(once)) __builtin_trap();
    if (campaign_save::WriteCampaignBytes() != once) __builtin_trap();
  }
  ClearUIDTable();
  fuzz::ReportIfVerbose();
  campaign::ResetForTests();
  return 0;
}
