#pragma once
// The campaign's flight options (realistic, manual engine, torque, wind, ...) as the flight
// tests set them: one switch per option bit, which the flight model reads through the campaign's
// hooks.

#include <array>

#include "world/campaign_hooks.h"

namespace flighttest {

inline std::array<bool, 10> g_options{};

// Every option off, and campaign hooks that answer the flight model's option questions from
// g_options (the other hooks are the defaults, for the test to add to).
inline CampaignHooks FlightOptionHooks() {
  g_options.fill(false);
  CampaignHooks campaign;
  campaign.flightOption = [](int bit) { return bit >= 0 && bit < 10 && g_options[bit]; };
  return campaign;
}

}  // namespace flighttest
