#pragma once
// Calls from the simulated world (world, flight, sim, ai) into sound and radio chatter. sound/ lies
// above the world, so it installs these at start-up (app/wiring.cpp); until then each call does the
// safe nothing its default says. Tests install fakes and put the defaults back with
// world_hooks::ResetForTests().

#include "core/types.h"

struct SoundHooks {};

void SetSoundHooks(const SoundHooks& hooks);
const SoundHooks& GetSoundHooks();
