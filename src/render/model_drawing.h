#pragma once
// Drawing the mesh blocks of static objects with their textures, effects and states, and
// loading a model's texture (an image, a formula skin's, or an effect file). Draw thread only;
// a block is drawn with the texture-busy word held, so the changed-file reloader never
// replaces a texture under it.

#include <cstdint>

#include "platform/gfx/d3d9_device.h"

class Lib3D;
struct MeshBlock;
struct StaticShapeRecord;

void LoadModelTexture(int textureNumber);
// True when the block was held back for the gunsight pass.
bool DrawMeshBlock(int shape, MeshBlock* block, gfx::Device* device, bool gunsightPass);
// The 3D library's DrawStaticShape: one block of the shape with its mesh key's transform.
bool DrawStaticShape(Lib3D& lib, int shape, int subMesh, int meshKey, bool gunsightPass);

// Draw calls made since the count was cleared (benchmarks), and "No object loaded!" reports.
int64_t StaticDrawCalls();
void ClearStaticDrawCalls();

namespace model_drawing {
// Makes the changed-file reloader load effect files into the effects kept here.
void InstallEffectReloader();
void ResetForTests();
}  // namespace model_drawing
