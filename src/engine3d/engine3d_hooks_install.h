#pragma once
// The 3D engine's answers to the simulated world's calls (Engine3dHooks): shape headers,
// animation data and the trails. app/wiring.cpp installs them at start-up; a test that wants
// the engine's answers fills its hooks the same way.

struct Engine3dHooks;

namespace engine3d {

// Sets the entries the engine answers; the others are left as they are.
void FillEngine3dHooks(Engine3dHooks& hooks);

}  // namespace engine3d
