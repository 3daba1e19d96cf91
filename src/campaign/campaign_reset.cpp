#include "campaign/campaign_reset.h"

#include "campaign/battle_globals.h"
#include "campaign/campaign.h"

namespace campaign {

void ResetForTests() {
  Campaign::ResetForTests();
  battle_globals::ResetForTests();
}

}  // namespace campaign
