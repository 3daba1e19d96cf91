/*
 * Puts the campaign model back to its start-up state for tests by calling the reset of one unit
 * after another. It holds no state of its own: each unit clears its own data, so a unit that gains
 * a reset is covered only once it is called from here.
 */
#include "campaign/campaign_reset.h"

#include "campaign/battle_globals.h"
#include "campaign/block_list.h"
#include "campaign/damage_repair.h"
#include "campaign/campaign.h"
#include "campaign/campaign_calls.h"
#include "campaign/campaign_clock.h"
#include "campaign/directives.h"
#include "campaign/campaign_hooks_install.h"
#include "campaign/campaign_save.h"
#include "campaign/campaign_ui_hooks.h"
#include "campaign/diary_accounting.h"
#include "campaign/game_settings.h"
#include "campaign/ground_detection.h"
#include "campaign/map_combat.h"
#include "campaign/map_movement.h"
#include "campaign/node_data.h"
#include "campaign/package_refs.h"
#include "campaign/packages.h"
#include "campaign/package_status.h"
#include "campaign/persons4.h"
#include "campaign/sag_group.h"
#include "campaign/package_timing.h"
#include "campaign/snapshot.h"
#include "campaign/squad_diary.h"
#include "campaign/unit_strength.h"

namespace campaign {

// The qualifier before each ResetForTests matters: a bare call here would find this function and
// recurse without end. The UI and save hook tables are cleared too, so a test installs its own
// hooks after this call, not before.
void ResetForTests() {
  Campaign::ResetForTests();
  battle_globals::ResetForTests();
  campaign_calls::ResetForTests();
  ResetUiHooksForTests();
  game_settings::ResetForTests();
  node_data::ResetForTests();
  package_refs::ResetForTests();
  packages::ResetForTests();
  package_timing::ResetForTests();
  persons4::ResetForTests();
  snapshot::ResetForTests();
  squad_diary::ResetForTests();
  diary_accounting::ResetForTests();
  ResetDiaryHooksForTests();
  package_status::ResetForTests();
  damage_repair::ResetForTests();
  block_list::ResetForTests();
  production::ResetForTests();
  campaign_clock::ResetForTests();
  directives::ResetForTests();
  ground_detection::ResetForTests();
  map_combat::ResetForTests();
  campaign_save::ResetForTests();
  map_movement::ResetForTests();
  sag::ResetGroupsForTests();
}

}  // namespace campaign
