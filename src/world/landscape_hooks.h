#pragma once
// Calls from the simulated world (world, flight, sim, ai) into the landscape and weather (ground
// heights, wind). landscape/ lies above the world, so it installs these at start-up
// (app/wiring.cpp); until then each call does the safe nothing its default says. Tests install
// fakes and put the defaults back with world_hooks::ResetForTests().

#include "core/angles.h"
#include "core/types.h"

struct LandscapeHooks {
  // The wind at a height: the heading it blows towards and its speed (0.1 mm/s). Calm until the
  // weather installs the wind it models.
  void (*getWindHdgSpeed)(SLong height, Angles& heading, SLong& speed) = [](SLong, Angles& heading,
                                                                            SLong& speed) {
    heading = ANGLES_0Deg;
    speed = 0;
  };
};

void SetLandscapeHooks(const LandscapeHooks& hooks);
const LandscapeHooks& GetLandscapeHooks();

// The wind at a height through the installed weather; speed 0 when there is no wind. Both
// outputs start calm, so a weather that leaves one of them alone never passes on garbage.
void GetWindHdgSpeed(SLong height, Angles& heading, SLong& speed);
