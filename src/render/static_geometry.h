#pragma once
// The static geometry renderer: a shape's static object is read the first time the shape is
// drawn, transferred into a node of the static buffer pool (vertex and index buffers shared by
// the shapes that fit), and drawn from there with the transforms of the current matrix stacks.
// The chain buffers hold merged level-of-detail chains. Device creation makes the chain
// buffers, device release frees every buffer; a flight view's start forgets every model and
// loads the 3D engine's deferred shapes. Draw thread only.

#include <cstddef>
#include <cstdint>

#include "platform/gfx/d3d9_device.h"

class CLib3D;
class Lib3D;
struct MeshBlock;
struct StaticShapeRecord;

// One node of the static buffer pool (newest first).
struct StaticVBIB {
  gfx::VertexBuffer* vertexBuffer = nullptr;
  gfx::IndexBuffer* indexBuffer = nullptr;
  int32_t m_iIBCursor = 0;
  int32_t m_iVBCursor = 0;
  StaticVBIB* next = nullptr;
};

// The chain buffers' sizes, set at start-up from the memory figure.
extern int32_t chainIndexCapacity;
extern int32_t chainVertexCapacity;
// Below 90 MB 45000 indices and 30000 vertices, below 200 MB 64000 and 37000, else 100000 and
// 60000.
void SetChainCapacitiesForMemory(int64_t megabytes);

struct ChainBuffers {
  gfx::VertexBuffer* vertexBuffer = nullptr;
  gfx::IndexBuffer* indexBuffer = nullptr;
  int32_t chainIndexCursor = 0;
  int32_t chainVertexCursor = 0;
};
ChainBuffers& TheChainBuffers();

// The values the 3D engine sets while it draws shapes placed on the screen.
struct ScreenObjectState {
  bool screenObjectMode = false;
  bool viewportGiven = false;
  float x = 0.0f, y = 0.0f, width = 1.0f, height = 1.0f;
  float angle = 0.0f;  // radians
  int32_t axis = 0;    // 0 x, 1 y, 2 z
};
extern ScreenObjectState g_screenObject;

// The device the static renderer draws with: the Renderer's unless a test gives one (null
// restores).
void SetStaticGeometryDevice(gfx::Device* device);
gfx::Device* StaticGeometryDevice();

gfx::HRESULT CreateChainBuffers(gfx::Device* device);
// The first node with room, else a new one; null for a shape larger than a node (refused).
StaticVBIB* FindFreeVBIB(int vertexCount, int indexCount, gfx::Device* device);
StaticVBIB* StaticPoolHead();
void ReleaseStaticBuffers();

// The adjust matrices A and B (identity).
const float* StaticAdjustA();
const float* StaticAdjustB();

void InitGeometry(CLib3D* lib);
void DeleteStaticRendererStuff();

// A shape's static-object block of `size` bytes: read at the first draw, transferred, drawn.
void DrawStaticObject(const void* block, size_t size, int shape);
void DrawStaticModel(StaticShapeRecord* record);
void SetupModelTransforms(int meshKey, const StaticShapeRecord* record, bool effectMatrices);
void PrepareForRenderingSD();

// 0 not loaded, 1 read, 2 transferred.
int StaticLoadState(int shape);
// The shape being drawn.
int CurrentStaticShape();

// Fills the 3D library's hooks for static objects and shapes.
void InstallStaticGeometryHooks();

namespace static_geometry {
void ResetForTests();
}  // namespace static_geometry
