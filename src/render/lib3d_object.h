#pragma once
// Lib3D: the 3D library over the Renderer. It keeps its own three matrix stacks and projection,
// transforms, lights and clips polygons, sprites, lines and points in software, converts them to
// pre-transformed screen vertices and hands those to the Renderer's render lists; texture,
// device and frame operations are passed on to the Renderer (TheRenderer()).
//
// The operations live in several files:
//   lib3d.cpp             factory, interface queries, reference count, construction, shutdown
//   lib3d_frame.cpp       device start-up, display modes, the scene frame, render targets,
//                         the frame limiter
//   lib3d_screen.cpp      grabs and pixel conversion, saved screens, loading picture, gamma
//   lib3d_transform.cpp   matrix stacks, projection, clip codes, visibility, fog table
//   lib3d_poly.cpp        polygons: processing, shading, clipping, emitters
//   lib3d_primitives.cpp  sprites, quads, billboards, lines, points, trails, the vignette
//   lib3d_material.cpp    materials, image textures, palettes
//   lib3d_state.cpp       colours, lighting tables, shade mode, render switches, globals,
//                         diagnostics, forwarding slots
//
// Threads: the frame slots run on the draw thread; start-up and shutdown on the main thread
// while the draw thread is not drawing. No locks.

#include <cstdint>
#include <memory>

#include "platform/gfx/d3d9_types.h"
#include "render/lib3d.h"
#include "render/lib3d_records.h"
#include "render/render_list.h"
#include "render/texture_desc.h"

namespace platform::os {
class Clock;
}
class Renderer;

// Library-wide values (one library per run).
namespace lib3d {

// The library object made last and still alive (the program makes one); null when none. The
// texture reload uploads the images it reloads through it.
extern CLib3D* g_current;
// The reference count of the whole library.
extern ULong g_refCount;
// The status of the last operation that sets it.
extern SLong g_lastError;
// 1/far of the last SetViewer, read by the vertex emitters.
extern float g_zScale;
// Fog factor by normalised view depth: entry i is depth (i + 1)/1024; 255 no fog, 0 full fog.
constexpr int kFogTableSize = 1024;
extern UByte g_fogTable[kFogTableSize];
// The emitters' staging buffer: a polygon has at most this many vertices after clipping, so a
// caller's polygon at most kMaxPolyVertices (clipping adds at most one per plane).
constexpr int kStagingVertices = 1024;
constexpr int kMaxPolyVertices = kStagingVertices - 6;
extern ScreenVertex g_staging[kStagingVertices];
// The lighting tables of SetLighting: 0x00RRGGBB each.
extern ULong g_rampTable[256];
extern ULong g_specularTable[256];
// The frame limiter: the end time of the last ScreenSwap (milliseconds of the library's clock,
// 0 at start).
extern ULong g_lastFrameEnd;
// GrabScreen's state: started, the phase (1 at start: the next call is a picture's first) and
// the tile counter (-1 at start) that drives the tiled-screenshot projection.
extern bool g_grabStarted;
extern bool g_grabPhase;
extern SLong g_tileCounter;
// The hi-res screenshot tiles per side given to SetDebugParams (negative until then).
extern SLong g_screenshotTiles;
// 1 when SetDriverAndMode needed its second attempt.
extern SLong g_retried;
// The diagnostics flags (SetDebugParams): 0x8 the phrases around SetDriverAndMode, 0x400
// PrintCounter, 0x800 the shutdown progress phrases.
extern SLong g_diagnostics;
extern Lib3DDebugParams g_debugParams;
// The 3D engine's off-screen drawing flag: while set, GetScreenSize reports 512 x 512.
extern bool g_offscreen512;
// The remembered sub-skin index of SetMaterial (254: none), reset by EndScene and
// DrawStaticObject.
extern SLong g_subSkinIndex;

constexpr ULong kDiagnoseModeSet = 0x8;
constexpr ULong kDiagnoseCounter = 0x400;
constexpr ULong kDiagnoseShutdown = 0x800;

// The clock of the frame limiter (the system clock unless a test gives another; null restores).
void SetClock(platform::os::Clock* clock);
platform::os::Clock& LibraryClock();

// Every library-wide value back to its start (tests).
void ResetSharedForTests();

}  // namespace lib3d

class Lib3D final : public CLib3D {
 public:
  static constexpr int kStackDepth = 128;
  static constexpr int kRenderTargetSlots = 10;
  static constexpr int kPaletteFormats = 3;  // R5G6B5, A1R5G5B5, A4R4G4B4
  static constexpr int kPalettes = 8;
  static constexpr int kShortEntries = 272;
  static constexpr int kTargetCounters = 320;

  // Flags word.
  static constexpr ULong kWindowed = 0x1;
  static constexpr ULong kSceneOpen = 0x10;
  static constexpr ULong kClippingOff = 0x80;
  static constexpr ULong kFogInSpecular = 0x100;
  // Vertex-flag words: the render-target bit.
  static constexpr ULong kRenderTargetBit = 0x4;
  // Polygon space.
  static constexpr SLong kScreenSpace = 11;
  static constexpr SLong kThreeDSpace = 12;

  Lib3D();
  ~Lib3D() override;

  // ---- the interface (lib3d.h describes each slot) ----
  SLong QueryInterface(const Lib3DInterfaceId* id, void** out) override;
  ULong AddRef() override;
  ULong Release() override;
  SLong Initialise(void* window, const ULong* mantissaTable) override;
  SLong GetDriverList(DriverList* list) override;
  SLong GetModeList(const SLong* driver, ModeList* list) override;
  SLong GetDefaultDriverAndMode(SLong* driver, SLong* mode) override;
  SLong SetDriverAndMode(const SLong* driver, const SLong* mode, void* const* window,
                         SLong windowed) override;
  SLong RestoreDisplayMode() override;
  SLong SetDisplayMode(SLong unused, SLong width, SLong height, SLong enable) override;
  SLong ScreenSwap() override;
  SLong SetPalettes(const UByte* block) override;
  const UByte* GetPalettes() override;
  SLong GetScreenSize(ScreenSize* size) override;
  UByte DrawStaticShape(SLong shape, SLong subMesh, SLong firstIndex, void* modelRecord,
                        SLong gunsightMode) override;
  SLong StaticTest(SLong value) override;
  SLong BeginScene(RenderTarget target) override;
  SLong Reserved1() override;
  SLong EndScene() override;
  SLong ClearScreen() override;
  void ResetTargetHandle() override;
  SLong ResetRenderer() override;
  SLong PushMatrix(const SLong* stack) override;
  SLong PopMatrix(const SLong* stack) override;
  SLong LoadMatrix(const SLong* stack, const float* matrix) override;
  SLong GetMatrix(const SLong* stack, float* matrix) override;
  SLong LoadIdentity(const SLong* stack) override;
  SLong Rotate(const SLong* stack, const SLong* axis, const UWord* angle) override;
  SLong Scale(const SLong* stack, const float* factors) override;
  SLong ScaleUniform(const SLong* stack, const float* factor) override;
  SLong Translate(const SLong* stack, const float* offset) override;
  SLong TranslatePost(const SLong* stack, const float* offset) override;
  SLong ProjectPoint(const float* point, float* sx, float* sy, float* sz, float* scale) override;
  SLong TransformPoint(const SLong* stack, float* point) override;
  SLong ComputeObjectToView(SLong* corners) override;
  SLong SphereVisible(const float* centre, float radius, SLong* code) override;
  SLong ClipCodes(const ShapeVertex* points, SLong count, SLong* codes) override;
  SLong SpheresVisible(const float* centres, const float* radii, SLong count,
                       SLong* codes) override;
  SLong ClipCodesVec(const float* points, SLong count, SLong* codes) override;
  SLong SetViewer(const UWord* fieldOfView, const float* nearZ, const float* farZ,
                  SLong keepFog) override;
  SLong SetViewerTarget(const UWord* fieldOfView, const float* aspect, const float* nearZ,
                        const float* farZ, SLong keepFog) override;
  SLong SetFogColour(const ULong* colour) override;
  SLong SetColour(const ULong* colour) override;
  void SetFlag(SLong value) override;
  SLong ApplyFogRange() override;
  SLong SetLighting(ULong rampStart, ULong rampEnd, ULong base, ULong specular, float start,
                    float end) override;
  SLong SetShadeMode(SLong* mode) override;
  SLong Invalidate(SLong a, SLong b, SLong c) override;
  SLong GetLightHeight(float* value) override;
  void DrawStaticObject(const void* block, void* record, SLong shape) override;
  void EndStaticObject(SLong a, SLong b) override;
  void SetStaticCullClockwise(SLong value) override;
  void EnableModelEffects(SLong value) override;
  void SetClockAnimation(SLong value) override;
  void SetMultiSkinContext(const void* animData, SLong animSize, SLong shape) override;
  SLong SetGlobal(const SLong* id, SLong* value) override;
  SLong SetGlobalValue(SLong id, SLong value) override;
  SLong IncGlobal(const SLong* id) override;
  SLong DecGlobal(const SLong* id) override;
  SLong Reserved2(SLong a, SLong b) override;
  SLong GetLastError() override;
  SLong GetLastErrorCode(SLong a, SLong b) override;
  SLong CreateRenderTexture() override;
  SLong Reserved3() override;
  SLong GetStats(SLong* stats) override;
  SLong GetStatsExtra(SLong* stats) override;
  SLong Reserved4(SLong a) override;
  SLong Reserved5(SLong a, SLong b) override;
  SLong SetMaterial(const Material* material, SLong flag) override;
  SLong SetImageMaterial(UWord textureHandle, ImageMap* image) override;
  PolyVertex* BeginPoly(const Material* material, const SLong* count) override;
  PolyVertex* BeginPolyNoMat(const SLong* count) override;
  SLong EndPoly() override;
  PolyVertex* BeginPoly2(const Material* material, const SLong* count) override;
  PolyVertex* BeginPoly2NoMat(const SLong* count) override;
  SLong EndPoly2() override;
  SLong DrawSprite(const Material* material, const ShapeVertex* centre, const float* halfSize,
                   SLong angle, SLong u0, SLong v0, SLong u1, SLong v1) override;
  SLong DrawSprite2D(const Material* material, const ShapeVertex* centre, const float* halfSize,
                     SLong angle, SLong u0, SLong v0, SLong u1, SLong v1) override;
  SLong DrawLine(const Material* material, const ShapeVertex* a, const ShapeVertex* b) override;
  SLong DrawLine2D(const Material* material, const ShapeVertex* a, const ShapeVertex* b) override;
  SLong SetRenderMode(const SLong* mode) override;
  SLong SetAnisotropy(const SLong* level) override;
  SLong DrawTrail(const Material* material, const float* from, const float* to, const float* width,
                  SLong a, SLong b, SLong c, SLong d) override;
  SLong ScreenDirection(const float* first, const float* second, const float* length, float* dx,
                        float* dy, float* viewPoint) override;
  SLong DrawQuad(const Material* material, const ShapeVertex* p, const ShapeVertex* q,
                 const float* ax, const float* ay, const float* bx, const float* by, SLong u0,
                 SLong v0, SLong u1, SLong v1) override;
  void StaticKey(SLong key) override;
  SLong Reserved6(SLong a) override;
  SLong ReleaseTexture(ImageMap* image) override;
  SLong ShowLoadingScreen(SLong unused) override;
  SLong SaveScreen() override;
  SLong RestoreScreen(const ScreenRect* rect) override;
  SLong FreeSavedScreen() override;
  void SetDepthScales(const float* fogStart, const float* fogEnd) override;
  SLong Reserved7(SLong* out) override;
  ULong GetAvailableTextureMem() override;
  SLong DrawTriangleTable(ULong colour, SLong alpha) override;
  SLong Reserved8(SLong a, SLong b, SLong c, SLong d, SLong e) override;
  SLong EndAndBeginScene() override;
  SLong GetDepthBits(SLong* bits) override;
  SLong GetRenderMode(SLong* mode) override;
  SLong GrabScreen(GrabBitmapInfo* info, void* pixels) override;
  SLong DrawBillboard(const Material* material, SLong unused, const float* halfSize, SLong unused2,
                      SLong u0, SLong v0, SLong u1, SLong v1) override;
  SLong DrawBillboard2(const Material* material, const ShapeVertex* centre, const float* halfSize,
                       SLong angle, SLong u0, SLong v0, SLong u1, SLong v1) override;
  SLong SetRenderTextureDesc(const Material* material) override;
  SLong ClearTarget(ULong colour) override;
  SLong SetGamma(double gamma) override;
  SLong SetGammaPreset(SLong preset) override;
  SLong LoadObjectTexture(ImageMap* image) override;
  SLong UploadTexture(ImageMap* holder, const ImageMap* image, SLong level) override;
  void GetTextureFormats(const void** formats) override;
  SLong SetNearZ(float nearZ) override;
  SLong SetFarZ(float farZ) override;
  void SwapMaxShade(SLong* limit) override;
  SLong DrawPoint(const Material* material, const PolyVertex* vertex, SLong keepColour) override;
  SLong DrawPoint2D(const Material* material, const PolyVertex* vertex, SLong keepColour) override;
  SLong GetViewportAlias(float* scaleX, float* scaleY, float* centreX, float* centreY) override;
  SLong GetViewport(float* scaleX, float* scaleY, float* centreX, float* centreY) override;
  void ResetDepthRange() override;
  void SubmitVertex(SubmitPoint* point, SLong shadeMode) override;
  void SetDebugParams(const Lib3DDebugParams& params) override;
  void SetShortEntry(UWord value, SLong index) override;
  UWord GetShortEntry(SLong index) override;
  void PrintCounter() override;
  void SetGlobalInt(SLong value) override;
  SLong SubMeshCount(SLong shape, const void* modelRecord) override;
  bool SubMeshGoOn(SLong shape, SLong subMesh, const void* modelRecord) override;

  // ---- library operations ----
  // lib3d.cpp: releases the device (RestoreDisplayMode and, never on the draw thread, a failed
  // texture of SetMaterial).
  void CloseDown();

  // lib3d_frame.cpp
  SLong SetDriverAndModeOnce(SLong driver, SLong mode, void* window, SLong windowed);
  SLong BeginSceneTarget(RenderTarget target);

  // lib3d_screen.cpp: moves each of three channels from the source masks to the destination
  // masks; pixels of 16, 24 or 32 bits; a negative source height walks the rows bottom-up.
  static void ConvertPixels(const void* source, int sourcePitch, int sourceBits,
                            const ULong sourceMasks[3], void* destination, int destinationPitch,
                            int destinationBits, const ULong destinationMasks[3], int width,
                            int height);

  // lib3d_transform.cpp
  void BuildClipMatrix();
  // Six-bit clip code of a clip-space point against the current near and far distances.
  SLong ClipCode(float x, float y, float z, float w) const;
  void SetupProjection(UWord fieldOfView, float aspect, float nearZ, float farZ, SLong keepFog);
  void BuildFogTable(float startFraction, float endFraction);
  // The fog factor of a view depth.
  UByte FogByte(float w) const;
  // Every stack change: caches dirty; on the object stack also the light direction stale.
  void MarkChanged(SLong stack);

  // lib3d_poly.cpp
  PolyVertex* NewPolygon(SLong count);
  void ProcessPolygon(PolyRecord& poly);
  void ProcessVertex(PolyVertex& v, ULong flags, SLong shadeMode);
  void ShadeVertex(PolyVertex& v, SLong shadeMode);
  void UpdateLightDirection();
  // Each returns false when fewer than 3 vertices remain (the record then has count 0).
  bool ClipPolygon(PolyRecord& poly);
  bool ClipPolygonDepth(PolyRecord& poly);
  bool ClipPolygon2D(PolyRecord& poly);
  // The clippers' one body: the view planes (near, far, right, left, top, bottom; the first
  // planeCount of them) or the screen planes.
  bool ClipAgainstPlanes(PolyRecord& poly, bool screen, int planeCount);
  void FinishPolygon(PolyRecord& poly);
  void EmitPolygon(PolyRecord& poly);
  void RunEmitter(const PolyRecord& poly, const ViewportMapping& viewport);
  // The sort key of a translucent primitive: larger is farther.
  static ULong SortKey(float z, float scale, float bias);

  // lib3d_primitives.cpp
  // Moves the outside ends of a clipped line onto the planes; false when it stays outside.
  bool ClipSegment(PolyVertex& a, PolyVertex& b);
  void EmitLine(const PolyVertex& a, const PolyVertex& b);
  void EmitPoint(const PolyVertex& v);
  void BuildSpriteQuad(PolyRecord& poly, float halfSize, SLong angle, float u1, float v1, float u2,
                       float v2);
  void BuildQuad(PolyRecord& poly, float u0, float v0, float u1, float v1);
  // The colour of sprites and quads: white in shade mode 1, else the base colour; either with
  // the global alpha.
  ULong SpriteColour() const;
  // The colour of 2D quads: in the flat shade mode (3) the flat colour of SetColour, as lines and
  // points take it; otherwise the sprite colour.
  ULong QuadColour() const;
  // The finish of sprites, quads and billboards: project, reject, clip and emit.
  void FinishViewPolygon(PolyRecord& poly, EmitterType type3d, bool keyed, void* mark);

  // lib3d_material.cpp
  void BindMaterialTextures(const Material& m, ULong flags);
  // 0, 1 when a side reduces to 0, or the device's error.
  SLong LoadImageTexture(ImageMap& image, bool keepSmallMips);
  SLong UploadPalettedImage(const ImageMap& image, SLong handle, SLong level);
  // The 256 texels of a palette in a format (0 R5G6B5, 1 A1R5G5B5, 2 A4R4G4B4), from the cache.
  const UWord* PaletteTexels(int format, int palette);

  // ---- accessors (tests and the 3D engine) ----
  const gfx::D3DMATRIX& StackTop(SLong stack) const { return stacks_[stack][tops_[stack]]; }
  SLong StackDepth(SLong stack) const { return tops_[stack]; }
  const gfx::D3DMATRIX& ClipMatrix() const { return clip_; }
  const gfx::D3DMATRIX& ObjectViewer() const { return objectViewer_; }
  int ClipMatrixBuilds() const { return clipMatrixBuilds_; }
  ULong Flags() const { return flags_; }
  bool SceneOpen() const { return (flags_ & kSceneOpen) != 0; }
  RenderTarget CurrentTarget() const { return target_; }
  float ScreenExtent() const { return screenExtent_; }
  float AspectRatio() const { return aspect_; }
  SLong ShadeMode() const { return shadeMode_; }
  SLong ShadeLimit() const { return shadeLimit_; }
  SLong TextureQuality() const { return textureQuality_; }
  SLong MipMode() const { return mipMode_; }
  SLong Anisotropy() const { return anisotropy_; }
  SLong PolygonSpace() const { return polygonSpace_; }
  SLong DepthMode() const { return depthMode_; }
  UByte GlobalAlpha() const { return globalAlpha_; }
  ULong FlatColour() const { return flatColour_; }
  float ScreenDepth() const { return screenDepth_; }
  float DepthEpsilon() const { return depthEpsilon_; }
  float NearClip() const { return nearClip_; }
  float FarClip() const { return farClip_; }
  float NearClipZ() const { return nearClipZ_; }
  float FarClipZ() const { return farClipZ_; }
  const Material& CurrentMaterial() const { return material_; }
  PolyRecord* CurrentPolygon() const { return polygon_; }
  FrameArena* Arena() const { return arena_.get(); }
  SLong StateCounter() const { return stateCounter_; }
  ULong VertexFlagWord() const { return vertexFlags_[0]; }
  SLong FrameLimitMs() const { return minFrameMs_; }
  const ULong* MantissaTable() const { return mantissa_; }

 private:
  friend class Lib3DTestAccess;

  // 1. aspect ratio of the display mode
  float aspect_ = 1.0f;
  // 2, 3. the stacks: projection, viewer, object
  SLong tops_[3] = {};
  gfx::D3DMATRIX stacks_[3][kStackDepth] = {};
  // 4. caches: object x viewer, the clip matrix, a copy of the projection top
  gfx::D3DMATRIX objectViewer_ = {};
  gfx::D3DMATRIX clip_ = {};
  gfx::D3DMATRIX projection_ = {};
  int clipMatrixBuilds_ = 0;
  // 5. frame limiter
  SLong minFrameMs_ = 30;
  // 6. shade limit
  SLong shadeLimit_ = 7;
  // 7. screen extent of screen-space clipping
  float screenExtent_ = 1.0f;
  // 8. vertex-flag words: [0] the material's map count with [1]'s bits; [1] the render-target
  // bit 0x4 and the fog bit 0x100
  ULong vertexFlags_[2] = {};
  // 9. depth state
  float nearClipZ_ = 0.0f;
  float farClipZ_ = 0.0f;
  float defaultNear_ = 1.0f;
  float defaultFar_ = 1.0f;
  float fogStart_ = -10000.0f;
  float fogEnd_ = -10000.0f;
  const void* textureFormats_ = nullptr;  // always null
  SLong sortBias_ = 0;
  float sortBiasF_ = 0.0f;
  float fogIndexScale_ = 0.0f;
  float depthEpsilon_ = 0.0f;
  // -1/P[0][0] and -1/P[1][1], for specular lighting
  float invProjX_ = 0.0f;
  float invProjY_ = 0.0f;
  // 10. render-target material and a spare
  Material targetMaterial_;
  Material spareMaterial0_;
  // 11. object-space light direction; the window rectangle
  bool lightStale_ = true;
  float light_[3] = {};
  gfx::RECT windowRect_ = {};
  // 12. render target, render-target texture handles, viewport
  RenderTarget target_;
  SLong targetTexture_ = 0;
  SLong targetHandle_ = 0;
  SLong targetViewport_[4] = {0, 0, 128, 128};  // x, y, width, height
  SLong targetSize_ = 128;
  // 13. flags word
  ULong flags_ = 0;
  // 14. shading and colours
  SLong shadeMode_ = 5;
  ULong fogColour_ = 0;
  ULong flatColour_ = 0x00FFFFFF;
  ULong paletteColour_ = 0;
  ULong rampStartColour_ = 0;
  ULong rampEndColour_ = 0;
  ULong baseColour_ = 0;
  ULong specularColour_ = 0;
  float rampStart_ = 123456.0f;
  float rampEnd_ = 123456.0f;
  float rampOffset_ = 0.0f;
  float rampScale_ = 0.0f;
  // 15. alpha, clip distances, screen-space depth
  UByte globalAlpha_ = 255;
  float nearClip_ = 1.0f;
  float farClip_ = 1.0f;
  float* zScale_ = nullptr;
  float screenDepth_ = 0.0f;
  ULong screenSortKey_ = 0;
  SLong screenDepthLayer_ = 0;
  // 16. matrix dirty flag
  bool matrixDirty_ = true;
  // 17. render switches
  SLong textureQuality_ = 3;
  SLong textureQualityFloor_ = 3;
  SLong mipMode_ = 0;
  SLong mipModeFloor_ = 0;
  SLong solidMode_ = 8;
  SLong solidModeMax_ = 8;
  SLong polygonSpace_ = kThreeDSpace;
  SLong anisotropy_ = 0;
  SLong depthMode_ = 0;
  // 18. palette block
  const UByte* palettes_ = nullptr;
  // 19. palette caches
  std::unique_ptr<UWord[]> paletteCache_[kPaletteFormats][kPalettes];
  // 20. per-target counters and the callers' 16-bit table
  SLong targetCounters_[kTargetCounters] = {};
  UWord shortTable_[kShortEntries] = {};
  // 21. statistics (nothing updates them)
  SLong stats_[16] = {};
  // 22. materials
  Material spareMaterial1_;
  Material material_;
  // 23. per-frame emit state
  SLong emitState_[4] = {};
  // 24. the frame arena, fog fractions, depth bits, current polygon, mantissa table, target
  // textures
  std::unique_ptr<FrameArena> arena_;
  float fogStartFraction_ = 0.0f;
  float fogEndFraction_ = 0.0f;
  SLong depthBits_ = 0;
  PolyRecord* polygon_ = nullptr;
  bool polygonIsFan_ = false;  // opened by BeginPoly2
  const ULong* mantissa_ = nullptr;
  TextureDesc targetTextures_[kRenderTargetSlots];
  // 25. state counter
  SLong stateCounter_ = 0;
  // SetGlobalInt's value (nothing reads it)
  SLong globalInt_ = 0;

  // ---- render state (lib3d_state.cpp): read-only views for tests and the 3D engine ----
 public:
  SLong SolidMode() const { return solidMode_; }
  ULong FogColour() const { return fogColour_; }
  float SortBias() const { return sortBiasF_; }
  ULong ScreenSortKey() const { return screenSortKey_; }
  float RampOffset() const { return rampOffset_; }
  float RampScale() const { return rampScale_; }
};
