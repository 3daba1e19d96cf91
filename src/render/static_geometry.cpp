/*
 * Reads static models into lists of mesh blocks, copies them into vertex and index buffers shared
 * between shapes, and sets up the transforms for drawing them. DrawStaticObject takes a shape
 * through its load states: read on first use, transferred once a device exists, then handed to
 * DrawStaticModel. The steps pass the block list through the global CurrentMeshList, which is
 * cleared again after use. Releasing the buffers sends the shapes back to the unread state. Pool,
 * chain buffers, device and load states live in one State object reached through S().
 */
#include "render/static_geometry.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/debug_log.h"
#include "core/debug_phrases.h"
#include "platform/ui/message_box.h"
#include "render/chain_records.h"
#include "render/lib3d.h"
#include "render/lib3d_hooks.h"
#include "render/lib3d_object.h"
#include "render/mesh_anim.h"
#include "render/model_drawing.h"
#include "render/model_geometry.h"
#include "render/multi_skin.h"
#include "render/render_hooks.h"
#include "render/renderer.h"
#include "render/shader_effect.h"
#include "render/state_cache.h"
#include "render/static_shape_records.h"
#include "render/texture_info_table.h"

// Capacities are counts, not bytes: at 2 bytes an index and 36 a vertex the defaults make 200000
// and 2160000 bytes. A change has no effect on buffers that already exist.
int32_t chainIndexCapacity = 100000;
int32_t chainVertexCapacity = 60000;
ScreenObjectState g_screenObject;

namespace static_geometry {
namespace {

constexpr gfx::DWORD kDoNotClip = 0x20;

struct State {
  // Head of a linked list of nodes, the newest first; ReleaseStaticBuffers frees them.
  StaticVBIB* pool = nullptr;
  ChainBuffers chain;
  float adjustA[16];
  float adjustB[16];
  bool adjustMade = false;
  gfx::Device* device = nullptr;
  // Per shape: 0 not read, 1 read attempted but not transferred, 2 past the transfer step.
  UByte loadState[kStaticShapeRecords] = {};
  int currentShape = -1;
};

// A local static is built on first use, so callers do not depend on the order in which globals are
// initialised.
State& S() {
  static State state;
  return state;
}

void MakeAdjust() {
  if (S().adjustMade) return;
  IdentityMatrix(S().adjustA);
  IdentityMatrix(S().adjustB);
  S().adjustMade = true;
}

void ReleaseNode(StaticVBIB* node) {
  if (node->vertexBuffer != nullptr) node->vertexBuffer->Release();
  if (node->indexBuffer != nullptr) node->indexBuffer->Release();
  delete node;
}

gfx::D3DMATRIX ToD3D(const float m[16]) {
  gfx::D3DMATRIX out;
  std::memcpy(out.m, m, sizeof out.m);
  return out;
}

// Callers put the transform that applies first on the left: world, then view, then projection.
gfx::D3DMATRIX Multiply(const gfx::D3DMATRIX& a, const gfx::D3DMATRIX& b) {
  float r[16];
  MultiplyMatrix(&a.m[0][0], &b.m[0][0], r);
  return ToD3D(r);
}

gfx::D3DMATRIX Transpose(const gfx::D3DMATRIX& a) {
  gfx::D3DMATRIX t;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) t.m[i][j] = a.m[j][i];
  }
  return t;
}

gfx::D3DMATRIX Identity() {
  float m[16];
  IdentityMatrix(m);
  return ToD3D(m);
}

// The angle is in radians. The rotation lies in the plane of the two axes that follow the given
// one: axis 2 gives a = 0 and b = 1, so x and y turn. A zero angle or an axis outside 0..2 gives
// the identity.
gfx::D3DMATRIX ScreenRotation(float angle, int axis) {
  gfx::D3DMATRIX m = Identity();
  if (angle == 0.0f || axis < 0 || axis > 2) return m;
  const float c = std::cos(angle), s = std::sin(angle);
  const int a = (axis + 1) % 3, b = (axis + 2) % 3;
  m.m[a][a] = c;
  m.m[a][b] = s;
  m.m[b][a] = -s;
  m.m[b][b] = c;
  return m;
}

// The view, projection and world of the model (steps 1 and 2 of the set-up): the viewer is
// stack 1 and the projection stack 0.
void BaseTransforms(gfx::D3DMATRIX& view, gfx::D3DMATRIX& projection, gfx::D3DMATRIX& world) {
  Renderer* renderer = TheRenderer();
  // The identities remain wherever the renderer, one of its matrices or the current model is
  // absent.
  view = Identity();
  projection = Identity();
  world = Identity();
  if (renderer != nullptr) {
    if (const gfx::D3DMATRIX* m = renderer->GetMatrix(0)) projection = *m;
    if (const gfx::D3DMATRIX* m = renderer->GetMatrix(1)) view = *m;
  }
  if (lib3d::g_current != nullptr) {
    const SLong stack = 2;
    lib3d::g_current->GetMatrix(&stack, &world.m[0][0]);
  }
  const ScreenObjectState& so = g_screenObject;
  // Screen mode replaces all three matrices, whatever was fetched above.
  if (so.screenObjectMode) {
    world = ScreenRotation(so.angle, so.axis);
    // A projection without perspective: x and y from -500 to 500 map to -1..1, and z from -500 to
    // 500 maps to 0..1 through z * 0.001 + 0.5.
    projection = gfx::D3DMATRIX{};
    projection.m[0][0] = 0.002f;
    projection.m[1][1] = 0.002f;
    projection.m[2][2] = 0.001f;
    projection.m[3][3] = 1.0f;
    projection.m[3][2] = 0.5f;
    view = Identity();
    // The viewport changes as a side effect, so every caller asking for the base transforms in
    // this mode may move it.
    if (so.viewportGiven && renderer != nullptr) {
      renderer->SetViewport(so.x, so.y, so.width, so.height);
    }
  }
}

// Appends a block's triangles at the index cursor.
void AppendBlockIndices(const MeshBlock& b, uint16_t* out) {
  // Corners are written as they stand, relative to the shape's own vertices; Transfer records the
  // shape's start in vertexBase instead of adding it here. The caller must have locked room for
  // three indices per triangle.
  for (int t = 0; t < b.triangleCount; ++t) {
    *out++ = b.corner0[size_t(t)];
    *out++ = b.corner1[size_t(t)];
    *out++ = b.corner2[size_t(t)];
  }
}

// Puts all blocks of the current list into one node. With the cursors at 300 indices and 120
// vertices, a first block of 50 triangles gets indexStart 300 and the next 450, both with
// vertexBase 120; the locks begin at bytes 600 and 4320.
void Transfer(int shape, int indexCount) {
  gfx::Device* device = StaticGeometryDevice();
  const std::vector<SourceVertex>* vertices = ShapeVertices(shape);
  const int vertexCount = vertices != nullptr ? static_cast<int>(vertices->size()) : 0;
  StaticVBIB* node = device != nullptr ? FindFreeVBIB(vertexCount, indexCount, device) : nullptr;
  if (node == nullptr) return;
  void* ib = nullptr;
  if (gfx::Failed(node->indexBuffer->Lock(static_cast<gfx::UINT>(node->m_iIBCursor * 2),
                                          static_cast<gfx::UINT>(indexCount * 2), &ib, 0))) {
    return;
  }
  auto* indices = static_cast<uint16_t*>(ib);
  const int32_t vertexBase = node->m_iVBCursor;
  for (MeshBlock* b = CurrentMeshList(); b != nullptr; b = b->next) {
    b->node = node;
    b->indexStart = node->m_iIBCursor;
    b->vertexBase = vertexBase;
    AppendBlockIndices(*b, indices);
    indices += 3 * b->triangleCount;
    node->m_iIBCursor += 3 * b->triangleCount;
  }
  node->indexBuffer->Unlock();
  void* vb = nullptr;
  if (vertexCount > 0 &&
      !gfx::Failed(node->vertexBuffer->Lock(static_cast<gfx::UINT>(vertexBase * 36),
                                            static_cast<gfx::UINT>(vertexCount * 36), &vb, 0))) {
    // The pointer already addresses this shape's range, so conversion starts from 0 and not from
    // vertexBase.
    int32_t cursor = 0;
    ConvertVertices(shape, static_cast<DrawVertex*>(vb), cursor);
    // The scales work on the converted vertices in place, so this must come before the unlock.
    ApplyTextureScales(static_cast<DrawVertex*>(vb), vertexCount);
    node->vertexBuffer->Unlock();
  }
  // Moved once, after the blocks, because they share one vertex range.
  node->m_iVBCursor += vertexCount;
}

// Reads the static object; false when it is rejected (nothing is built).
bool ReadStaticObject(StaticShapeRecord* record, int shape, const uint8_t* block, size_t size) {
  record->firstAnim = static_cast<int32_t>(AnimBlocks().size());
  // firstAnim to lastAnim is an inclusive range in the shared animation list, and last = first - 1
  // means empty. With 10 entries present and 4 read, it becomes 10 to 13; a rejected object keeps
  // the empty range.
  record->lastAnim = record->firstAnim - 1;
  // A shape read again (its buffers went with the device) replaces the blocks it had.
  if (CurrentMeshList() == record->meshList) CurrentMeshList() = nullptr;
  // The current list was dropped first if it was this same list; otherwise the free further down
  // would release its blocks a second time.
  FreeMeshBlockList(record->meshList);
  record->meshList = nullptr;
  record->meshArray.clear();
  record->blockCount = 0;
  ModelCursor c{block, size};
  StaticHeader h;
  if (block == nullptr || !ReadStaticHeader(c, &h)) return false;
  FreeMeshBlockList(CurrentMeshList());
  CurrentMeshList() = nullptr;
  ShapeTranslucentTriangles(shape) = 0;
  // The two format letters are independent: the first chooses binary or text for the vertices, the
  // second for the indices. Header, vertices, indices and animation are read in that order from
  // one cursor.
  const int vertices =
      h.format[0] == 'b' ? ReadVBFromBinaryInMemory(shape, c) : ReadVBFromASCIIInMemory(shape, c);
  const int triangles = vertices < 0         ? -1
                        : h.format[1] == 'b' ? ReadIBFromBinaryInMemory(record, shape, c, h.version)
                                             : ReadIBFromASCIIInMemory(record, shape, c);
  // A failure part way drops the blocks and vertices gathered so far, so that no half-read shape
  // remains.
  if (vertices < 0 || triangles < 0) {
    DebugOutputText("Shape %d: the static object does not fit its block\n", shape);
    FreeMeshBlockList(CurrentMeshList());
    CurrentMeshList() = nullptr;
    SetShapeVertices(shape, {});
    return false;
  }
  int meshes = 0;
  for (MeshBlock* b = CurrentMeshList(); b != nullptr; b = b->next) ++meshes;
  ReadMeshAnimation(c, record->firstAnim, meshes);
  record->lastAnim = static_cast<int32_t>(AnimBlocks().size()) - 1;
  record->meshList = CurrentMeshList();
  return true;
}

}  // namespace

void ResetForTests() {
  // This must come first: it finds the shapes to detach by their load state and walks their block
  // lists, both of which are cleared below.
  ReleaseStaticBuffers();
  DeleteStaticRendererStuff();
  S().device = nullptr;
  for (UByte& b : S().loadState) b = 0;
  S().currentShape = -1;
  g_screenObject = ScreenObjectState{};
  chainIndexCapacity = 100000;
  chainVertexCapacity = 60000;
}

}  // namespace static_geometry

using static_geometry::S;

void SetChainCapacitiesForMemory(int64_t megabytes) {
  // The steps fall at 90 and 200: 89 gives the smallest buffers, 90 to 199 the middle size, 200
  // and above the largest.
  if (megabytes < 90) {
    chainIndexCapacity = 45000;
    chainVertexCapacity = 30000;
  } else if (megabytes < 200) {
    chainIndexCapacity = 64000;
    chainVertexCapacity = 37000;
  } else {
    chainIndexCapacity = 100000;
    chainVertexCapacity = 60000;
  }
}

ChainBuffers& TheChainBuffers() {
  return S().chain;
}

void SetStaticGeometryDevice(gfx::Device* device) {
  S().device = device;
}

gfx::Device* StaticGeometryDevice() {
  // A device set explicitly wins; setting null falls back to the renderer's.
  if (S().device != nullptr) return S().device;
  Renderer* renderer = TheRenderer();
  return renderer != nullptr ? renderer->Device() : nullptr;
}

gfx::HRESULT CreateChainBuffers(gfx::Device* device) {
  static_geometry::MakeAdjust();
  ChainBuffers& c = S().chain;
  if (device == nullptr) return gfx::E_FAIL;
  // Makes just the buffers that are missing, so a call after a partial failure keeps the one that
  // succeeded.
  if (c.indexBuffer == nullptr &&
      gfx::Failed(
          device->CreateIndexBuffer(static_cast<gfx::UINT>(chainIndexCapacity * 2),
                                    gfx::D3DUSAGE_DYNAMIC | gfx::D3DUSAGE_WRITEONLY |
                                        static_geometry::kDoNotClip | g_vertexProcessing.load(),
                                    gfx::D3DFMT_INDEX16, gfx::D3DPOOL_SYSTEMMEM, &c.indexBuffer))) {
    c.indexBuffer = nullptr;
    return gfx::E_FAIL;
  }
  // Direct3D 9 demands that default-pool resources be released before a device reset;
  // ReleaseStaticBuffers releases this one and clears its pointer, so it can be made again here.
  if (c.vertexBuffer == nullptr &&
      gfx::Failed(device->CreateVertexBuffer(static_cast<gfx::UINT>(chainVertexCapacity * 36),
                                             gfx::D3DUSAGE_WRITEONLY, 0, gfx::D3DPOOL_DEFAULT,
                                             &c.vertexBuffer))) {
    c.vertexBuffer = nullptr;
    return gfx::E_FAIL;
  }
  // Both cursors restart even when the buffers were already there.
  c.chainIndexCursor = 0;
  c.chainVertexCursor = 0;
  return gfx::D3D_OK;
}

// Finds a node with room for the whole shape, or makes one. Nothing is reserved: the caller
// advances the cursors itself. Null means that the counts were refused or there was no device.
StaticVBIB* FindFreeVBIB(int vertexCount, int indexCount, gfx::Device* device) {
  const int size = static_cast<int>(g_staticVertexLimit);
  // A shape larger than a whole node never fits: refused before anything is written.
  if (vertexCount >= size || indexCount >= 3 * size || vertexCount < 0 || indexCount < 0) {
    DebugOutputText(
        "((3 * STATIC_VERTEX_BUFFER_SIZE <= pFreeVBIB->m_iIBCursor) || (STATIC_VERTEX_BUFFER_SIZE "
        "<= pFreeVBIB->m_iVBCursor)) \nSTATIC_VERTEX_BUFFER_SIZE  =%d\npFreeVBIB->m_iIBCursor "
        "=%d\npFreeVBIB->m_iVBCursor =%d",
        size, indexCount, vertexCount);
    return nullptr;
  }
  for (StaticVBIB* n = S().pool; n != nullptr; n = n->next) {
    // The comparisons are strict, so the last place stays unused: with a limit of 1000 and 900
    // vertices taken, 99 more fit but 100 do not. The check above uses the same strictness, so an
    // accepted shape always fits an empty node.
    if (indexCount < 3 * size - n->m_iIBCursor && vertexCount < size - n->m_iVBCursor) return n;
  }
  if (device == nullptr) return nullptr;
  auto* node = new StaticVBIB;
  const gfx::DWORD usage = gfx::D3DUSAGE_DYNAMIC | gfx::D3DUSAGE_WRITEONLY |
                           static_geometry::kDoNotClip | g_vertexProcessing.load();
  // Room is made for 40 bytes a vertex, while Transfer steps by 36.
  const bool made =
      !gfx::Failed(device->CreateVertexBuffer(static_cast<gfx::UINT>(size) * 40, usage, 0,
                                              gfx::D3DPOOL_SYSTEMMEM, &node->vertexBuffer)) &&
      node->vertexBuffer != nullptr &&
      !gfx::Failed(device->CreateIndexBuffer(static_cast<gfx::UINT>(size) * 3 * 2, usage,
                                             gfx::D3DFMT_INDEX16, gfx::D3DPOOL_SYSTEMMEM,
                                             &node->indexBuffer)) &&
      node->indexBuffer != nullptr;
  // Failure ends the program, so no half-made node enters the pool.
  if (!made) {
    platform::ui::ShowMessageBox("Vertex Buffer Creation Failure!", "Critical Error");
    std::exit(123);
  }
  node->next = S().pool;
  S().pool = node;
  return node;
}

StaticVBIB* StaticPoolHead() {
  return S().pool;
}

void ReleaseStaticBuffers() {
  ChainBuffers& c = S().chain;
  if (c.vertexBuffer != nullptr) c.vertexBuffer->Release();
  if (c.indexBuffer != nullptr) c.indexBuffer->Release();
  c = ChainBuffers{};
  while (S().pool != nullptr) {
    // The link must be read before ReleaseNode deletes the node.
    StaticVBIB* next = S().pool->next;
    static_geometry::ReleaseNode(S().pool);
    S().pool = next;
  }
  // The blocks pointed at the released nodes: none is drawn from them any more, and every
  // shape that had them asks to be read and transferred again.
  for (int shape = 0; shape < kStaticShapeRecords; ++shape) {
    if (S().loadState[shape] == 0) continue;
    S().loadState[shape] = 0;
    // No null check is needed: DrawStaticObject sets a load state only for a shape that has a
    // record.
    StaticShapeRecord* record = StaticShapeRecordOf(shape);
    for (MeshBlock* b = record->meshList; b != nullptr; b = b->next) b->node = nullptr;
    record->reload = 1;
  }
}

const float* StaticAdjustA() {
  static_geometry::MakeAdjust();
  return S().adjustA;
}

const float* StaticAdjustB() {
  static_geometry::MakeAdjust();
  return S().adjustB;
}

void InitGeometry(CLib3D* lib) {
  DebugLog::Write("In InitGeometry", "StaticInitExitD3D9", __LINE__);
  AnimBlocks().clear();
  // The blocks are freed next, so the states must return to 0, or later draws would skip reading
  // the shapes again.
  for (UByte& b : S().loadState) b = 0;
  DeleteStaticRendererStuff();
  g_textureInfo.re_init(false, false);
  FreeMultiSkins(false);
  DebugLog::Write("After theTextureInfoViaTirelIndex.re_init", "StaticInitExitD3D9", __LINE__);
  const RenderHooks& hooks = GetRenderHooks();
  const int count = hooks.deferredShapeCount();
  // Loading comes after the clearing above, which would otherwise wipe what these shapes put into
  // the tables.
  for (int i = 0; i < count; ++i) hooks.loadDeferredShape(lib, hooks.deferredShape(i));
  DebugLog::Write("After loading deferred shapes", "StaticInitExitD3D9", __LINE__);
}

// Frees block lists and vertex tables only. Pool nodes, chain buffers and load states stay as they
// are; callers that want the shapes read again clear the states themselves.
void DeleteStaticRendererStuff() {
  DebugLog::Write("DeleteStaticRendererStuff", "StaticInitExitD3D9", __LINE__);
  FreeStaticMeshBlockLists();
  FreeMeshBlockList(CurrentMeshList());
  CurrentMeshList() = nullptr;
  ClearShapeVertexTables();
}

void DrawStaticObject(const void* block, size_t size, int shape) {
  S().currentShape = shape;
  StaticShapeRecord* record = StaticShapeRecordOf(shape);
  // Must stay ahead of the next line, which indexes the load states by shape.
  if (record == nullptr) return;
  UByte& state = S().loadState[shape];
  // The block and its size matter only in this state; later draws work from what was read.
  if (state == 0) {
    // Set before reading, so that a rejected block is not parsed again at each draw; its record is
    // left with an empty list.
    state = 1;
    if (!static_geometry::ReadStaticObject(record, shape, static_cast<const uint8_t*>(block),
                                           size)) {
      CurrentMeshList() = nullptr;
      return;
    }
  }
  // The whole shape is totalled because its blocks must go into a single node.
  int indexCount = 0;
  for (MeshBlock* b = record->meshList; b != nullptr; b = b->next) {
    indexCount += 3 * b->triangleCount;
  }
  // Transfer and DrawStaticModel take their blocks from the current list, not from the record.
  CurrentMeshList() = record->meshList;
  if (state != 2) {
    // Without a device the shape stays read, to be transferred at a later draw.
    if (indexCount > 0 && StaticGeometryDevice() == nullptr) {
      CurrentMeshList() = nullptr;
      return;
    }
    // A shape without triangles also reaches this state, with no buffer space taken and no device
    // needed.
    state = 2;
    if (indexCount > 0) static_geometry::Transfer(shape, indexCount);
    record->meshList = CurrentMeshList();
    record->blockCount = 0;
    record->meshArray.clear();
    // The array repeats the list in order, so a sub-mesh number can be looked up directly, as the
    // subMeshGoOn hook does.
    for (MeshBlock* b = record->meshList; b != nullptr; b = b->next) {
      record->meshArray.push_back(b);
      ++record->blockCount;
    }
    CurrentMeshList() = nullptr;
    LoadShapeChainFile(record, shape);
    for (int i = 0; i < record->chainCount; ++i) {
      for (int level = 0; level < MAX_LOD; ++level) {
        TransferChainToGfxCard(&record->chains[static_cast<size_t>(i)], record, shape, level);
      }
    }
  }
  DrawStaticModel(record);
}

void DrawStaticModel(StaticShapeRecord* record) {
  gfx::Device* device = StaticGeometryDevice();
  // The list is cleared on this path too, so that it does not linger into the next shape's read,
  // which frees whatever is current.
  if (device == nullptr) {
    CurrentMeshList() = nullptr;
    return;
  }
  // The key -1 asks for the model's own world matrix without mesh animation. The effect matrices
  // must be in place before any block is drawn.
  SetupModelTransforms(-1, record, true);
  const gfx::HRESULT hr = device->SetVertexDeclaration(g_vertexDeclarations[kDeclarationStatic]);
  DebugLog::SetLastResult(hr);
  if (gfx::Failed(hr)) ReportDeviceFailure("Kav_Render", __LINE__);
  for (MeshBlock* b = CurrentMeshList(); b != nullptr; b = b->next) {
    DrawMeshBlock(S().currentShape, b, device, false);
  }
  CurrentMeshList() = nullptr;
  // Undoes the clockwise culling that SetupModelTransforms sets under the same flag.
  if (lib3d::g_forward.staticCullClockwise != 0) {
    device->SetRenderState(gfx::D3DRS_CULLMODE, gfx::D3DCULL_CCW);
  }
  // Goes through the cache so that its remembered lighting value stays true.
  SetLightingCached(device, 0);
}

// Works out the transforms and gives them to the device, the renderer's stack 2 and, on request,
// the globals that effect parameters read. Without a device the last two are still updated.
void SetupModelTransforms(int meshKey, const StaticShapeRecord* record, bool effectMatrices) {
  gfx::Device* device = StaticGeometryDevice();
  gfx::D3DMATRIX view, projection, world;
  static_geometry::BaseTransforms(view, projection, world);
  if (device != nullptr) {
    SetProjectionTransformCached(device, &projection);
    SetViewTransformCached(device, &view);
  }
  float anim[16];
  // A negative key, no record or no matrix for the mesh leaves the model's world matrix as it is.
  if (meshKey >= 0 && record != nullptr && FindMeshAnimationMatrix(meshKey, anim, *record)) {
    float m[16];
    MultiplyMatrix(StaticAdjustB(), anim, m);
    // The output is also an input here, so MultiplyMatrix has to allow that. Both adjustments are
    // identities, so the product equals the animation matrix.
    MultiplyMatrix(m, StaticAdjustA(), m);
    // With the animation on the left, the mesh moves within the model before the model is placed
    // in the world.
    world = static_geometry::Multiply(static_geometry::ToD3D(m), world);
  }
  if (device != nullptr) SetWorldTransformCached(device, &world);
  if (Renderer* renderer = TheRenderer()) renderer->LoadMatrix(2, &world);
  if (effectMatrices) {
    const gfx::D3DMATRIX wv = static_geometry::Multiply(world, view);
    // The two combined matrices are transposed for the effects, while worldMat is stored as it is.
    worldViewProjMat = static_geometry::Transpose(static_geometry::Multiply(wv, projection));
    worldViewMat = static_geometry::Transpose(wv);
    worldMat = world;
  }
  // Cull mode is not a cached state, so it is sent directly; DrawStaticModel puts it back after
  // its blocks.
  if (lib3d::g_forward.staticCullClockwise != 0 && device != nullptr) {
    device->SetRenderState(gfx::D3DRS_CULLMODE, gfx::D3DCULL_CW);
  }
}

// Turns on depth testing and writing and loads the model's base transforms, without mesh
// animation. The effect matrices keep their earlier values.
void PrepareForRenderingSD() {
  gfx::Device* device = StaticGeometryDevice();
  if (device == nullptr) return;
  device->SetRenderState(gfx::D3DRS_ZWRITEENABLE, 1);
  device->SetRenderState(gfx::D3DRS_ZENABLE, 1);
  device->SetRenderState(gfx::D3DRS_ZFUNC, gfx::D3DCMP_LESSEQUAL);
  gfx::D3DMATRIX view, projection, world;
  static_geometry::BaseTransforms(view, projection, world);
  SetProjectionTransformCached(device, &projection);
  SetViewTransformCached(device, &view);
  SetWorldTransformCached(device, &world);
  if (Renderer* renderer = TheRenderer()) renderer->LoadMatrix(2, &world);
}

int StaticLoadState(int shape) {
  // A shape outside the table reads as 0, the same as one not yet read.
  return shape >= 0 && shape < kStaticShapeRecords ? S().loadState[shape] : 0;
}

int CurrentStaticShape() {
  return S().currentShape;
}

void InstallStaticGeometryHooks() {
  // Starts from the hooks now installed, so those not replaced below survive.
  Lib3DHooks hooks = GetLib3DHooks();
  hooks.drawStaticShape = [](Lib3D& lib, SLong shape, SLong subMesh, SLong firstIndex, void*,
                             SLong gunsight) -> UByte {
    return DrawStaticShape(lib, shape, subMesh, firstIndex, gunsight != 0) ? 1 : 0;
  };
  hooks.subMeshCount = [](SLong shape, const void*) -> SLong {
    const StaticShapeRecord* r = StaticShapeRecordOf(shape);
    // The count is filled at the transfer step, so a shape not yet taken that far reports 0.
    return r != nullptr ? r->blockCount : 0;
  };
  hooks.subMeshGoOn = [](SLong shape, SLong subMesh, const void*) {
    const StaticShapeRecord* r = StaticShapeRecordOf(shape);
    return r != nullptr && subMesh >= 0 && subMesh < static_cast<SLong>(r->meshArray.size()) &&
           r->meshArray[static_cast<size_t>(subMesh)]->goOn != 0;
  };
  hooks.drawStaticObject = [](const void* block, void*) {
    // The block's length comes with the call; it is used once.
    const SLong size = lib3d::g_forward.staticBlockSize;
    // Cleared so that a later call without a length of its own passes 0 and not this one. Negative
    // lengths become 0 as well, since the cast would turn them into huge sizes.
    lib3d::g_forward.staticBlockSize = 0;
    DrawStaticObject(block, size > 0 ? static_cast<size_t>(size) : 0,
                     static_cast<int>(lib3d::g_forward.staticShapeValue));
  };
  SetLib3DHooks(hooks);
}
