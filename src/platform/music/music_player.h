#pragma once
// The outside music player that the 3D view remote-controls: found by its window, sent numbered
// commands. Whether a player runs, and what it does with a command, is the player's business.
// The one back end here finds none; tests install their own.

#include <cstdint>

namespace platform::music {

// The player's remote-control handle; null when none was found.
using PlayerHandle = void*;

struct Backend {
  PlayerHandle (*find)() = [] { return static_cast<PlayerHandle>(nullptr); };
  void (*send)(PlayerHandle player, uint32_t command) = [](PlayerHandle, uint32_t) {};
};

// The running player, or null.
PlayerHandle Find();
// Sends a command to a player that Find gave; nothing for null.
void Send(PlayerHandle player, uint32_t command);

// Replaces the back end; one with a missing call keeps the finds-none default for it.
void SetBackend(const Backend& backend);

// The finds-none back end again (tests).
void ResetForTests();

}  // namespace platform::music
