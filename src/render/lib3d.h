#pragma once
// CLib3D: the 3D library interface through which the rest of the program sets up the display,
// transforms, clips, lights and draws in 3D, and presents each frame. It is a pure interface of
// 124 operations in a fixed order (slot 0 answers interface queries, slots 1 and 2 count
// references). Two implementations exist: Lib3D (lib3d_object.h), which draws through the
// Renderer, and NullLib3D (null_lib3d.h), which accepts every set-up and draws nothing, so that
// a 3D session runs without a display.
//
//   CLib3D* lib = CreateLib3D(IID_ILib3D);      // count 1
//   lib->Initialise(window, fast_sqrt::MantissaTable());
//   lib->SetDriverAndMode(&driver, &mode, &window, windowed);
//   each frame: lib->BeginScene(target); ... lib->EndScene(); lib->ScreenSwap();
//   lib->RestoreDisplayMode();
//   lib->Release();                             // 0: the object is gone
//
// Results are 32-bit status words: 0 success, 1 where an operation did nothing, kInvalidArg for a
// bad selector or record size, kFail for a stack overflow or underflow, a missing texture or an
// unsupported request, kNoInterface from QueryInterface. The library keeps the status of the
// last operation that sets it (GetLastError). Selectors and small in/out values are passed by
// address, as the operations' callers keep them.

#include <cstddef>
#include <cstdint>

#include "core/types.h"

// Identifies an interface: 16 bytes in the layout of a COM interface id.
struct Lib3DInterfaceId {
  ULong data1;
  UWord data2;
  UWord data3;
  UByte data4[8];
};
bool operator==(const Lib3DInterfaceId& a, const Lib3DInterfaceId& b);

// The library's own id, and the id every object answers to.
extern const Lib3DInterfaceId IID_ILib3D;
extern const Lib3DInterfaceId IID_IUnknown;

// One adapter of the driver list.
struct DriverEntry {
  static constexpr size_t kNameLength = 64;
  char name[kNameLength];  // the adapter's description, at most 63 characters
  SLong index;             // the entry's position
};
static_assert(sizeof(DriverEntry) == 68);

// The caller sets size (sizeof, 1096) before GetDriverList; the library fills the rest.
struct DriverList {
  static constexpr int kMaxDrivers = 16;

  SLong size = sizeof(DriverList);
  SLong count = 0;
  DriverEntry entries[kMaxDrivers] = {};
};
static_assert(sizeof(DriverList) == 1096);

// One full-screen mode of the mode list.
struct ModeEntry {
  SLong width = 0;
  SLong height = 0;
  SLong bitsPerPixel = 0;  // 32 for X8R8G8B8, 16 for R5G6B5; left as it was for other formats
  SLong refresh = 0;       // Hz
  SLong index = 0;         // the entry's position
};
static_assert(sizeof(ModeEntry) == 20);

// The caller sets size (sizeof, 10248) before GetModeList; the library fills count and entries.
struct ModeList {
  static constexpr int kMaxModes = 512;

  SLong size = sizeof(ModeList);
  SLong count = 0;
  ModeEntry entries[kMaxModes] = {};
};
static_assert(sizeof(ModeList) == 10248);

// What BeginScene draws into (4 bytes, passed by value).
struct RenderTarget {
  static constexpr UByte kPrimary = 0;         // the back buffer (RENDERTARGET_PRIMARY)
  static constexpr UByte kLibraryTexture = 1;  // the library's render texture
  static constexpr UByte kTexture = 2;         // 2 and 3: a Renderer texture by handle
  static constexpr UByte kTextureKeep = 3;

  UByte kind = kPrimary;
  UByte spare = 0;
  UWord handle = 0;  // the Renderer texture handle for kinds 2 and 3
};
static_assert(sizeof(RenderTarget) == 4);

// GetScreenSize's record: the third word receives the height, the fourth the width.
struct ScreenSize {
  SLong unused0 = 0;
  SLong unused1 = 0;
  SLong height = 0;
  SLong width = 0;
};

// A screen rectangle: left and top inside, right and bottom outside.
struct ScreenRect {
  SLong left = 0;
  SLong top = 0;
  SLong right = 0;
  SLong bottom = 0;
};

// A device-independent bitmap header (40 bytes) followed by three colour masks, as GrabScreen
// fills it.
struct BitmapInfoHeader {
  ULong size = sizeof(BitmapInfoHeader);
  SLong width = 0;
  SLong height = 0;
  UWord planes = 1;
  UWord bitCount = 0;
  ULong compression = 0;
  ULong sizeImage = 0;
  SLong xPelsPerMeter = 0;
  SLong yPelsPerMeter = 0;
  ULong clrUsed = 0;
  ULong clrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

struct GrabBitmapInfo {
  BitmapInfoHeader header;
  ULong masks[3] = {};
};

// GetViewport's mapping from clip space to screen pixels.
struct ViewportMapping {
  float scaleX, scaleY, centreX, centreY;
};

// Values of SetGlobal.
enum GlobalId : SLong {
  kGlobalAlpha = 0,           // byte 0..255; 255 opaque
  kGlobalScreenDepth = 1,     // screen depth layer of screen-space polygons
  kGlobalDepthMode = 2,       // 0..4: emitter types of 3D polygons and sprites
  kGlobalSortBias = 3,        // subtracted from the depth of translucent polygons
  kGlobalTextureQuality = 4,  // TOGGLE_TEXTURE_QUALITY, 3..6
};

// What the 3D start-up hands the library once after Initialise: the diagnostics flags
// (DEBUG_STUTTER), the landscape texture setting, phrase caching, the dither alpha, hi-res
// landscape tiles and the hi-res screenshot tiles per side (0 unless tiled screenshots are on).
struct Lib3DDebugParams {
  SLong debugOutput = 0;
  SLong landscapeTextures = 0;
  bool phraseCaching = false;
  float ditherAlpha = 0.0f;
  bool hiresLandscapeTiles = false;
  SLong screenshotTiles = 0;
};

struct ImageMap;
struct Material;
struct PolyVertex;
struct ShapeVertex;

// The 32-byte point that SubmitVertex lights: position, normal, the diffuse word it writes back
// and one more word.
struct SubmitPoint {
  float x, y, z;
  float nx, ny, nz;
  ULong diffuse;
  ULong extra;
};
static_assert(sizeof(SubmitPoint) == 32);

class CLib3D {
 public:
  // Status words.
  static constexpr SLong kOk = 0;
  static constexpr SLong kNotDone = 1;
  static constexpr SLong kInvalidArg = static_cast<SLong>(0x80070057u);
  static constexpr SLong kFail = static_cast<SLong>(0x80004005u);
  static constexpr SLong kNoInterface = static_cast<SLong>(0x80004002u);

  // Matrix stacks.
  static constexpr SLong kProjectionStack = 0;
  static constexpr SLong kViewerStack = 1;
  static constexpr SLong kObjectStack = 2;

  // 0-2: the object (with AddRef) for IID_IUnknown or the library's id, else null and
  // kNoInterface; the reference count is one for the whole library.
  virtual SLong QueryInterface(const Lib3DInterfaceId* id, void** out) = 0;
  virtual ULong AddRef() = 0;
  // The new count; at 0 the object is destroyed.
  virtual ULong Release() = 0;

  // 3-10: device and display modes.
  // Keeps the square-root mantissa table and creates the adapter object: 0, or 1 without one.
  virtual SLong Initialise(void* window, const ULong* mantissaTable) = 0;
  virtual SLong GetDriverList(DriverList* list) = 0;
  virtual SLong GetModeList(const SLong* driver, ModeList* list) = 0;
  // Writes driver 0 and mode 0xFFFF (a mode still to be chosen).
  virtual SLong GetDefaultDriverAndMode(SLong* driver, SLong* mode) = 0;
  virtual SLong SetDriverAndMode(const SLong* driver, const SLong* mode, void* const* window,
                                 SLong windowed) = 0;
  virtual SLong RestoreDisplayMode() = 0;
  virtual SLong SetDisplayMode(SLong unused, SLong width, SLong height, SLong enable) = 0;
  // Presents the frame (frame limiter); the last error.
  virtual SLong ScreenSwap() = 0;

  // 11-21: palettes, screen size, static shapes, the frame.
  virtual SLong SetPalettes(const UByte* block) = 0;
  virtual const UByte* GetPalettes() = 0;
  virtual SLong GetScreenSize(ScreenSize* size) = 0;
  virtual UByte DrawStaticShape(SLong shape, SLong subMesh, SLong firstIndex, void* modelRecord,
                                SLong gunsightMode) = 0;
  virtual SLong StaticTest(SLong value) = 0;
  // 0, or 1 (and nothing changed) while a scene is open.
  virtual SLong BeginScene(RenderTarget target) = 0;
  virtual SLong Reserved1() = 0;
  virtual SLong EndScene() = 0;
  virtual SLong ClearScreen() = 0;
  virtual void ResetTargetHandle() = 0;
  virtual SLong ResetRenderer() = 0;

  // 22-40: matrix stacks, projection, visibility. A stack selector other than 0-2 is refused
  // (kInvalidArg); the caller's-matrix forms are in lib3d_matrix.h.
  virtual SLong PushMatrix(const SLong* stack) = 0;
  virtual SLong PopMatrix(const SLong* stack) = 0;
  virtual SLong LoadMatrix(const SLong* stack, const float* matrix) = 0;
  virtual SLong GetMatrix(const SLong* stack, float* matrix) = 0;
  virtual SLong LoadIdentity(const SLong* stack) = 0;
  // angle: 16-bit binary angle (65536 per turn).
  virtual SLong Rotate(const SLong* stack, const SLong* axis, const UWord* angle) = 0;
  virtual SLong Scale(const SLong* stack, const float* factors) = 0;
  virtual SLong ScaleUniform(const SLong* stack, const float* factor) = 0;
  virtual SLong Translate(const SLong* stack, const float* offset) = 0;
  virtual SLong TranslatePost(const SLong* stack, const float* offset) = 0;
  // scale may be null.
  virtual SLong ProjectPoint(const float* point, float* sx, float* sy, float* sz, float* scale) = 0;
  virtual SLong TransformPoint(const SLong* stack, float* point) = 0;
  // Eight frustum corners in object coordinates, three int32 each.
  virtual SLong ComputeObjectToView(SLong* corners) = 0;
  virtual SLong SphereVisible(const float* centre, float radius, SLong* code) = 0;
  // ShapeVertex records.
  virtual SLong ClipCodes(const ShapeVertex* points, SLong count, SLong* codes) = 0;
  virtual SLong SpheresVisible(const float* centres, const float* radii, SLong count,
                               SLong* codes) = 0;
  // Plain 3-vectors of floats.
  virtual SLong ClipCodesVec(const float* points, SLong count, SLong* codes) = 0;
  // fieldOfView: 16-bit binary angle, horizontal.
  virtual SLong SetViewer(const UWord* fieldOfView, const float* nearZ, const float* farZ,
                          SLong keepFog) = 0;
  virtual SLong SetViewerTarget(const UWord* fieldOfView, const float* aspect, const float* nearZ,
                                const float* farZ, SLong keepFog) = 0;

  // 41-59: colours, lighting, shade mode, static and model renderer switches, globals.
  virtual SLong SetFogColour(const ULong* colour) = 0;
  virtual SLong SetColour(const ULong* colour) = 0;
  virtual void SetFlag(SLong value) = 0;
  virtual SLong ApplyFogRange() = 0;
  virtual SLong SetLighting(ULong rampStart, ULong rampEnd, ULong base, ULong specular, float start,
                            float end) = 0;
  // In/out: the mode (capped at the shade limit) in, the old mode out.
  virtual SLong SetShadeMode(SLong* mode) = 0;
  virtual SLong Invalidate(SLong a, SLong b, SLong c) = 0;
  virtual SLong GetLightHeight(float* value) = 0;
  virtual void DrawStaticObject(const void* block, void* record, SLong shape) = 0;
  virtual void EndStaticObject(SLong a, SLong b) = 0;
  virtual void SetStaticCullClockwise(SLong value) = 0;
  virtual void EnableModelEffects(SLong value) = 0;
  virtual void SetClockAnimation(SLong value) = 0;
  virtual void SetMultiSkinContext(const void* animData, SLong animSize, SLong shape) = 0;
  // In/out: the value in, the previous value out.
  virtual SLong SetGlobal(const SLong* id, SLong* value) = 0;
  virtual SLong SetGlobalValue(SLong id, SLong value) = 0;
  virtual SLong IncGlobal(const SLong* id) = 0;
  virtual SLong DecGlobal(const SLong* id) = 0;
  virtual SLong Reserved2(SLong a, SLong b) = 0;

  // 60-67: errors, the render texture, statistics.
  virtual SLong GetLastError() = 0;
  virtual SLong GetLastErrorCode(SLong a, SLong b) = 0;
  virtual SLong CreateRenderTexture() = 0;
  virtual SLong Reserved3() = 0;
  // Eight words each.
  virtual SLong GetStats(SLong* stats) = 0;
  virtual SLong GetStatsExtra(SLong* stats) = 0;
  virtual SLong Reserved4(SLong a) = 0;
  virtual SLong Reserved5(SLong a, SLong b) = 0;

  // 68-79: materials, polygons, sprites, lines.
  virtual SLong SetMaterial(const Material* material, SLong flag) = 0;
  virtual SLong SetImageMaterial(UWord textureHandle, ImageMap* image) = 0;
  // The vertices to fill, or null (the last error says why).
  virtual PolyVertex* BeginPoly(const Material* material, const SLong* count) = 0;
  virtual PolyVertex* BeginPolyNoMat(const SLong* count) = 0;
  virtual SLong EndPoly() = 0;
  virtual PolyVertex* BeginPoly2(const Material* material, const SLong* count) = 0;
  virtual PolyVertex* BeginPoly2NoMat(const SLong* count) = 0;
  virtual SLong EndPoly2() = 0;
  // Texel rectangles are 16-bit texel coordinates of the material's first map.
  virtual SLong DrawSprite(const Material* material, const ShapeVertex* centre,
                           const float* halfSize, SLong angle, SLong u0, SLong v0, SLong u1,
                           SLong v1) = 0;
  virtual SLong DrawSprite2D(const Material* material, const ShapeVertex* centre,
                             const float* halfSize, SLong angle, SLong u0, SLong v0, SLong u1,
                             SLong v1) = 0;
  virtual SLong DrawLine(const Material* material, const ShapeVertex* a, const ShapeVertex* b) = 0;
  virtual SLong DrawLine2D(const Material* material, const ShapeVertex* a,
                           const ShapeVertex* b) = 0;

  // 80-91: render switches, trails, quads, textures, screen copies.
  virtual SLong SetRenderMode(const SLong* mode) = 0;
  virtual SLong SetAnisotropy(const SLong* level) = 0;
  virtual SLong DrawTrail(const Material* material, const float* from, const float* to,
                          const float* width, SLong a, SLong b, SLong c, SLong d) = 0;
  virtual SLong ScreenDirection(const float* first, const float* second, const float* length,
                                float* dx, float* dy, float* viewPoint) = 0;
  virtual SLong DrawQuad(const Material* material, const ShapeVertex* p, const ShapeVertex* q,
                         const float* ax, const float* ay, const float* bx, const float* by,
                         SLong u0, SLong v0, SLong u1, SLong v1) = 0;
  virtual void StaticKey(SLong key) = 0;
  virtual SLong Reserved6(SLong a) = 0;
  virtual SLong ReleaseTexture(ImageMap* image) = 0;
  virtual SLong ShowLoadingScreen(SLong unused) = 0;
  virtual SLong SaveScreen() = 0;
  virtual SLong RestoreScreen(const ScreenRect* rect) = 0;
  virtual SLong FreeSavedScreen() = 0;

  // 92-109: depth scales, frame utilities, grabs, billboards, gamma, texture uploads.
  virtual void SetDepthScales(const float* fogStart, const float* fogEnd) = 0;
  virtual SLong Reserved7(SLong* out) = 0;
  virtual ULong GetAvailableTextureMem() = 0;
  virtual SLong DrawTriangleTable(ULong colour, SLong alpha) = 0;
  virtual SLong Reserved8(SLong a, SLong b, SLong c, SLong d, SLong e) = 0;
  virtual SLong EndAndBeginScene() = 0;
  virtual SLong GetDepthBits(SLong* bits) = 0;
  virtual SLong GetRenderMode(SLong* mode) = 0;
  // pixels null: fills the header and returns its size; else the pixels and the image size. A
  // header narrower than the screen grabs that many middle columns.
  virtual SLong GrabScreen(GrabBitmapInfo* info, void* pixels) = 0;
  virtual SLong DrawBillboard(const Material* material, SLong unused, const float* halfSize,
                              SLong unused2, SLong u0, SLong v0, SLong u1, SLong v1) = 0;
  virtual SLong DrawBillboard2(const Material* material, const ShapeVertex* centre,
                               const float* halfSize, SLong angle, SLong u0, SLong v0, SLong u1,
                               SLong v1) = 0;
  virtual SLong SetRenderTextureDesc(const Material* material) = 0;
  virtual SLong ClearTarget(ULong colour) = 0;
  virtual SLong SetGamma(double gamma) = 0;
  // 0-4: gamma 0.5, 2/3, 1, 1.5, 2.
  virtual SLong SetGammaPreset(SLong preset) = 0;
  virtual SLong LoadObjectTexture(ImageMap* image) = 0;
  virtual SLong UploadTexture(ImageMap* holder, const ImageMap* image, SLong level) = 0;
  virtual void GetTextureFormats(const void** formats) = 0;

  // 110-123: depth range, shade limit, points, viewport, diagnostics.
  virtual SLong SetNearZ(float nearZ) = 0;
  virtual SLong SetFarZ(float farZ) = 0;
  // Exchanges the highest shade mode with *limit.
  virtual void SwapMaxShade(SLong* limit) = 0;
  virtual SLong DrawPoint(const Material* material, const PolyVertex* vertex, SLong keepColour) = 0;
  virtual SLong DrawPoint2D(const Material* material, const PolyVertex* vertex,
                            SLong keepColour) = 0;
  virtual SLong GetViewportAlias(float* scaleX, float* scaleY, float* centreX, float* centreY) = 0;
  virtual SLong GetViewport(float* scaleX, float* scaleY, float* centreX, float* centreY) = 0;
  virtual void ResetDepthRange() = 0;
  virtual void SubmitVertex(SubmitPoint* point, SLong shadeMode) = 0;
  virtual void SetDebugParams(const Lib3DDebugParams& params) = 0;
  virtual void SetShortEntry(UWord value, SLong index) = 0;
  virtual UWord GetShortEntry(SLong index) = 0;
  virtual void PrintCounter() = 0;
  virtual void SetGlobalInt(SLong value) = 0;

  // After the numbered operations: what the shape code asks of a shape's static geometry before
  // it draws its sub-meshes with DrawStaticShape (the model drawer answers; 0 and false while
  // it has nothing). The number of sub-meshes built from the shape's model part, and whether a
  // sub-mesh's GoOn flag chains it to the next one.
  virtual SLong SubMeshCount(SLong shape, const void* modelRecord) = 0;
  virtual bool SubMeshGoOn(SLong shape, SLong subMesh, const void* modelRecord) = 0;

 protected:
  virtual ~CLib3D() = default;
};

// The library for an interface id (not examined): a Lib3D with count 1, or null when it cannot
// be allocated.
CLib3D* CreateLib3D(const Lib3DInterfaceId& iid);
