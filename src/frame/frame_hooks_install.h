#pragma once
// The frame drawer's answers to the world's calls (the drawer entries of Engine3dHooks).
// app/wiring.cpp fills them at start-up after the 3D engine's own.

struct Engine3dHooks;

namespace frame {

// Sets the drawer entries; the others are left as they are.
void FillFrameHooks(Engine3dHooks& hooks);
// The frame's steps that the 3D engine's pool adders call (part of FillFrameHooks).
void InstallFrameSteps();

}  // namespace frame
