#pragma once
// The ground queries into the simulated world's hooks: the landscape's heights, surfaces,
// attitude and contact answers, and the 3D engine's ground-contact entry of the move tick.

struct LandscapeHooks;
struct Engine3dHooks;

namespace ground_hooks {

// The query entries of both structs (the others are left as they are).
void Fill(LandscapeHooks& landscape, Engine3dHooks& engine);
// Fills the installed hooks in place.
void Install();

}  // namespace ground_hooks
