#pragma once
// Calls from the simulated world (world, flight, sim, ai) into the 3D engine (shapes, animation
// data, launchers, damage). engine3d/ lies above the world, so it installs these at start-up
// (app/wiring.cpp); until then each call does the safe nothing its default says. Tests install
// fakes and put the defaults back with world_hooks::ResetForTests().

#include "core/types.h"

struct Engine3dHooks {};

void SetEngine3dHooks(const Engine3dHooks& hooks);
const Engine3dHooks& GetEngine3dHooks();
