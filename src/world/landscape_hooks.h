#pragma once
// Calls from the simulated world (world, flight, sim, ai) into the landscape and weather (ground
// heights, wind). landscape/ lies above the world, so it installs these at start-up
// (app/wiring.cpp); until then each call does the safe nothing its default says. Tests install
// fakes and put the defaults back with world_hooks::ResetForTests().

#include "core/types.h"

struct LandscapeHooks {};

void SetLandscapeHooks(const LandscapeHooks& hooks);
const LandscapeHooks& GetLandscapeHooks();
