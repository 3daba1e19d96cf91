#pragma once
// The hooks through which the simulated world calls the folders above it, one struct per folder.

namespace world_hooks {
// Every world hook struct back to its defaults.
void ResetForTests();
}  // namespace world_hooks
