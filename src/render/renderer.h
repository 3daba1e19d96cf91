#pragma once
// The Renderer: the one wrapper of the graphics device. It owns the adapter object, the device,
// the table of adapters with their devices and full-screen modes, the presentation parameters,
// the back-buffer and depth surfaces, the twelve pixel-state blocks, the three matrix stacks and
// the current camera, the stage textures and eight square depth surfaces for render-target
// textures.
//
//   CreateTheRenderer();                         // start-up: no adapter object, no device
//   Renderer& r = *TheRenderer();
//   r.CreateDirect3D();                          // the adapter object and the adapter table
//   r.SetDriverAndMode(0, mode, window, windowed);
//   r.SetupRenderBlocks(filterMode);             // the 3D library's render texture
//   each frame: r.ResetRenderer(); r.BeginScene(); ...; r.EndScene(); r.Present();
//   r.ReleaseDevice(false);                      // the 3D library's shut-down
//   DestroyTheRenderer();                        // exit
//
// Threads: creation, mode set, release and reset run on the UI thread while every 3D view is
// paused; frames run on the draw thread. The device's context is current on one thread at a
// time: the thread that makes the device owns it until it lets go (ReleaseDeviceThread); the
// draw thread takes it while it draws (AcquireDeviceThread) and lets go when its view stops
// drawing, and the recovery of a lost device takes it on the UI thread after the pause. No
// lock of the Renderer's own guards its members: the pause is the only ordering.
//
// Failing device calls are traced ("<result> in RenderD3D9 at line <n>") and reported as fatal
// errors (ReportDeviceFailure).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/d3d9_device.h"
#include "render/matrix_stack.h"
#include "render/render_camera.h"
#include "render/render_list.h"
#include "render/texture_entry.h"
#include "render/texture_list.h"

namespace gfx {
class Window;
}

struct TextureDesc;
struct RenderVertex;
struct RenderMaterial;

// The weather code's description of a light (the sun): which light, its type, and its colours,
// position and direction.
struct LightDescription {
  int index = 0;  // 0 to 7
  int type = 0;   // a gfx::D3DLIGHTTYPE
  float diffuse[3] = {};
  float specular[3] = {};
  float ambient[3] = {};
  float position[3] = {};
  float direction[3] = {};
};

// One full-screen mode a device can use (24 bytes).
struct DisplayModeRecord {
  gfx::UINT width;
  gfx::UINT height;
  gfx::UINT refreshRate;  // Hz
  gfx::D3DFORMAT format;  // the back buffer's
  // 64 when the device's vertex processing has directional lights, else 32.
  gfx::DWORD textureAlphaDepth;
  gfx::D3DFORMAT depthFormat;
};
static_assert(sizeof(DisplayModeRecord) == 24);

struct DeviceRecord {
  static constexpr int kMaxModes = 1024;

  gfx::D3DDEVTYPE type;
  gfx::D3DCAPS9 caps;
  char name[32];  // "HAL" or "REF"
  int usable;     // 1 once a back-buffer format passed the full-screen device check
  int modeCount;
  DisplayModeRecord modes[kMaxModes];
  int spare;
};

struct AdapterRecord {
  static constexpr int kMaxDevices = 5;

  gfx::D3DADAPTER_IDENTIFIER9 identifier;
  gfx::D3DDISPLAYMODE desktop;        // the display mode at enumeration
  int deviceCount;                    // the enumeration's next device slot
  DeviceRecord devices[kMaxDevices];  // slot 0: the hardware device
  int selectedDevice;                 // always 0
  // The adapter's number in the adapter object: an adapter without modes leaves no record, so
  // a record's slot is not always its adapter's number.
  gfx::UINT ordinal;
};

// The three vertex layouts of the render lists and the static geometry.
enum VertexDeclarationId : int {
  kDeclarationScreen = 0,  // 40 bytes: pre-transformed position, two colours, two uv pairs
  kDeclaration3D = 1,      // 48 bytes: position, normal, two colours, two uv pairs
  kDeclarationStatic = 2,  // 36 bytes: position, normal, colour, one uv pair
  kDeclarationCount = 3,
};

// VertexFlags: the word every queued primitive carries; it picks the vertex layout and one of
// the twelve state blocks (Renderer::SetVertexFlags).
namespace VertexFlags {
constexpr gfx::DWORD kSpecialTextured = 0x1;   // blocks 0, 1, 2; fog forced off
constexpr gfx::DWORD kSecondUv = 0x2;          // second texture coordinates; blocks 1, 4, 9
constexpr gfx::DWORD kNoTexture = 0x4;         // no texture coordinates; blocks 6, 10
constexpr gfx::DWORD kAlphaBlend = 0x8;        // sorted transparent list; blocks 7 to 10
constexpr gfx::DWORD kAdditiveAlpha = 0x10;    // with kAlphaBlend: block 8
constexpr gfx::DWORD kLitScreen = 0x20;        // lighting on for pre-transformed lists
constexpr gfx::DWORD kAdditive = 0x40;         // without kAlphaBlend: block 5; transparent list
constexpr gfx::DWORD kNoFog = 0x100;           // no fog factor written, fog off while drawing
constexpr gfx::DWORD kZAlways = 0x200;         // depth test always passes
constexpr gfx::DWORD kScreenVertices = 0x400;  // pre-transformed vertices (layout 0)
constexpr gfx::DWORD kNormals = 0x1000;        // normals written, lit with the default material
constexpr gfx::DWORD kDiffuseAlpha = 0x2000;   // with kSpecialTextured: block 2
constexpr gfx::DWORD kThreeStage = 0x4000;     // block 11, over every other choice
}  // namespace VertexFlags

// The block a flags word selects, and the word as it becomes current (kNoFog added by the
// special-textured rule and when fog is off).
struct VertexFlagsChoice {
  int block;
  gfx::DWORD flags;
};
VertexFlagsChoice ChooseStateBlock(gfx::DWORD flags, bool fogEnabled);

// The adapter object's factory: gfx::Direct3DCreate9 unless a test gives another (for example
// one over a described display). Null restores the default.
using Direct3DFactory = gfx::Direct3D* (*)(gfx::UINT sdkVersion);
void SetDirect3DFactoryForTests(Direct3DFactory factory);

// Companions of the Renderer.
// The device's three vertex declarations, made with the device.
extern gfx::VertexDeclaration* g_vertexDeclarations[kDeclarationCount];
// 0x40 after hardware vertex processing was chosen, 0x80 after mixed; the static geometry ORs it
// into its buffer usage.
extern std::atomic<gfx::DWORD> g_vertexProcessing;
// Set by every viewport change; cleared when the viewport scale is read again.
extern std::atomic<bool> g_viewportChanged;
// While set (by the frame drawer) the viewport operations do nothing.
extern std::atomic<bool> g_viewportLocked;
// What the frame drawer's sub-view passes hand the renderer: a sub-view is drawn, it shows a
// model alone, its viewport as fractions of the target, and a model sub-view's angle and axis.
struct SubViewState {
  bool active = false;
  bool modelActive = false;
  float x = 0.0f, y = 0.0f, width = 1.0f, height = 1.0f;
  float angle = 0.0f;
  int32_t axis = 0;
};
extern SubViewState g_subView;
// Raised when presenting finds the device lost; the main loop recovers the device and clears it.
extern std::atomic<bool> DeviceLostFlag;
// The device's maximum vertex index (SetMaxVertexIndex).
extern gfx::DWORD g_maxVertexIndex;
// The static geometry's vertex limit per buffer, lowered to the device's maximum vertex index.
extern gfx::DWORD g_staticVertexLimit;
constexpr gfx::DWORD kStaticVertexLimitAtStart = 276480;

// The default material: white diffuse, ambient and specular, no emission, power 32.
extern const gfx::D3DMATERIAL9 kDefaultMaterial;

class Renderer {
 public:
  static constexpr int kAdapterSlots = 10;
  static constexpr int kMaxAdapters = 9;
  static constexpr int kStateBlockCount = 12;
  static constexpr int kStageTextureCount = 6;
  static constexpr int kDepthSurfaceCount = 8;
  static constexpr int kLightCount = 8;
  static constexpr int kRenderListCount = 8;
  // A failing reset is tried this many times, this far apart, before it is a fatal error.
  static constexpr int kResetTries = 50;
  static constexpr gfx::DWORD kResetRetryMs = 200;
  // How long a release for a reset waits for a draw thread to let go of the device.
  static constexpr int kHandoverWaitMs = 2000;

  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // The adapter object and the adapter table: 0, or 1 when no adapter object can be made (a
  // message box says so).
  int CreateDirect3D();
  // Fills the adapter table: 0 when an adapter with modes was found, else 1.
  int EnumerateAdapters();
  // Creates the device in mode [mode] of adapter [adapter] (windowed: the window's size) and
  // everything that lives on it. 0, or non-zero after the first failure, with everything made
  // until then released and no device.
  int SetDriverAndMode(int adapter, int mode, gfx::Window* window, bool windowed);
  // Makes the device's objects again after a successful reset; 0, or non-zero after the first
  // failure.
  int MiniSetDriverAndMode();

  int BeginScene();
  int Clear(gfx::DWORD flags, gfx::D3DCOLOR colour);
  // The viewport as fractions of the back buffer.
  int SetViewport(float x, float y, float width, float height);
  int SetFullViewport();
  int SetViewportEx(int x, int y, int width, int height, float minZ, float maxZ);
  int EndScene();
  // Presents the frame; a lost device raises DeviceLostFlag.
  gfx::HRESULT Present();

  // Releases the device's objects and, unless for a reset, the device. For a reset the 3D views
  // are paused first and the calling thread takes the device.
  void ReleaseDevice(bool forReset);
  // Resets the lost device (at most kResetTries tries), makes its objects again and restarts
  // rendering. 0, or 1 when the reset never succeeded (a fatal error).
  int HandleDeviceLost();
  // The start of every frame: the matrix stacks emptied (the current matrices the identity) and
  // the sort flag set.
  int ResetRenderer();
  void SetMaxVertexIndex();

  // The twelve pixel-state blocks for a filter mode (0 point, 1 bilinear, 2 trilinear, 3 to 6
  // anisotropic 2, 4, 8, 16); the result of the last capture.
  gfx::HRESULT SetupRenderBlocks(int filterMode);
  // Makes a flags word current and picks its block; a new word drops the stage textures.
  int SetVertexFlags(gfx::DWORD flags);
  // The recorded block, the index clamped to 0..11.
  gfx::StateBlock* GetStateBlock(int index) const;

  // Fills light [index] (alpha 0), enables it, sets it on the device and sets the ambient render
  // state from its ambient colour.
  void SetDirectionalLight(int index, gfx::D3DLIGHTTYPE type, const gfx::D3DVECTOR& position,
                           const gfx::D3DVECTOR& direction, const gfx::D3DVECTOR& ambient,
                           const gfx::D3DVECTOR& diffuse, const gfx::D3DVECTOR& specular);

  // Fills light [d.index] from the weather's description (the record is not cleared first),
  // enables it and sets the ambient render state from its ambient colour.
  void SetLight(const LightDescription& d);
  // A start or end of 0 leaves that fog state as it is.
  int SetFogRange(float start, float end);
  int SetFogColour(gfx::D3DCOLOR colour);
  // The gamma ramp: entry i = (i / 255)^gamma x 65280.
  int SetGamma(double gamma);
  // Half width, minus half height, x centre and y centre of the device viewport, read again
  // only after a viewport change.
  int GetViewportScale(float* halfWidth, float* minusHalfHeight, float* xCentre, float* yCentre);
  // The back buffer and depth surface as the targets again (after drawing into a texture).
  int RestoreRenderTarget();
  // Bits per pixel: 16 for R5G6B5, 32 for X8R8G8B8, else left as they are.
  int GetBackBufferInfo(int* width, int* height, int* bitsPerPixel);
  int LockBackBuffer(int* pitch, void** bits);
  int UnlockBackBuffer();
  // Loads an image file (any size: filtered to fit) into the whole back buffer; 1 on failure.
  int LoadBackBufferFromFile(const char* name);
  // Keeps a copy of the whole back buffer (a second save replaces the first).
  int SaveScreen();
  // Copies a rectangle of the saved copy back onto the same rectangle of the back buffer.
  int RestoreScreen(const gfx::RECT& rect);
  int FreeSavedScreen();
  bool HasSavedScreen() const { return savedScreen_ != nullptr; }

  // Render lists. Queues a primitive of n vertices (kind 1 lines, 2 polygons: transparent
  // polygons go to the sorted list) with the current state and returns where its vertices go
  // (ScreenVertex with flag kScreenVertices, else WorldVertex), or null when nothing can be
  // queued.
  void* BeginPrimitive(uint32_t n, int kind, uint32_t sortKey);
  // Queues one pre-transformed point.
  void* BeginPoint();
  // Draws the point, line and opaque lists, and the transparent ones when all is set.
  int FlushRenderLists(int all);
  RenderList& List(int index) { return lists_[index]; }
  void SetSortFlag(int sort) { sortFlag_ = sort; }

  // Draw primitives (render_primitives.cpp): RenderVertex records queued as 3D vertices with
  // their fog factor and sort key.
  void DrawPolygon(RenderVertex* vertices, int count, float sortKey);
  void DrawPolygonRefs(RenderVertex* const* vertices, int count, float sortKey);
  void DrawFacingQuad(const RenderVertex& centre, float halfSize, int unused, float sortKey,
                      float uA, float uB, float vA, float vB);
  void DrawBillboard(const RenderVertex& centre, float halfSize, float angle, float depthBias,
                     float uRight, float uLeft, float vBottom, float vTop);
  void DrawTrailStrip(const RenderVertex& a, const RenderVertex& b, float halfWidth,
                      float depthBias, float t1, float t2, float t3, float t4);
  void DrawTrailSegment(const RenderVertex& a, const RenderVertex& b, float startHalfWidth,
                        float endHalfWidth, int continued, float depthBias, float t1, float t2,
                        float t3, float t4);
  void ApplyRenderMaterial(const RenderMaterial& material);

  // Textures (renderer_textures.cpp). Handles name entries of the texture list; a bad handle
  // is refused without a device call.
  int NewTextureHandle(int search);
  int CreateTextureForHandle(int handle, gfx::D3DFORMAT format, gfx::UINT* width, gfx::UINT* height,
                             gfx::UINT* levels, gfx::D3DPOOL pool, bool renderTarget);
  int NewTexture(gfx::D3DFORMAT format, gfx::UINT* width, gfx::UINT* height, gfx::UINT* levels,
                 gfx::D3DPOOL pool, int search);
  int CreateRenderTargetTexture(gfx::D3DFORMAT format, gfx::UINT* width, gfx::UINT* height);
  // From an image file (DDS, BMP, TGA, PCX) by game path; the handle, or 0 when it could not
  // be loaded.
  int CreateTextureFromFile(const char* name);
  int CreateTextureFromMemory(const void* image, size_t size);
  int LoadTextureDesc(TextureDesc* desc);
  int BindTextureDesc(TextureDesc* desc, int stage);
  void SetStageTexture(int handle, int stage);
  gfx::Texture* GetTexture(int handle) const;
  void ReleaseTexture(int handle);
  void ForgetTexture(int handle);
  void ReleaseAllTextures();
  int UploadTexture(int handle, gfx::D3DFORMAT sourceFormat, int level, const void* bits,
                    gfx::UINT width, gfx::UINT height);
  gfx::HRESULT LockTexture(int handle, void** bits, int* pitch, int level);
  gfx::HRESULT UnlockTexture(int handle);
  int FilterTexture(int handle);
  int GetTextureWidth(int handle, int level, int* width);
  int GetTextureHeight(int handle, int level, int* height);
  int GetTextureMemorySize(int handle) const;
  int CopyTexture(int source, int destination);
  int SetRenderTargetTexture(int handle);
  void SetTextureUserValue(int handle, int value);
  int FindTextureByUserValue(int value) const;
  int GetOrCreateTextureForImage(int image);
  int TextureCount() const { return textures_.TotalCount(); }
  // The handle's entry (null for a bad handle), and a reference to its texture.
  TextureEntry* TextureEntryOf(int handle) const;
  TextureRef TextureRefOf(int handle) const;
  // The depth surface made on demand for a render-target texture wider than the largest of the
  // eight, or null.
  gfx::Surface* WideTargetDepthSurface() const { return wideTargetDepth_; }

  // Matrix stacks and camera.
  const gfx::D3DMATRIX* LoadMatrix(int stack, const gfx::D3DMATRIX* matrix);
  const gfx::D3DMATRIX* LoadIdentity(int stack);
  const gfx::D3DMATRIX* GetMatrix(int stack) const;
  void PushMatrix(int stack);
  const gfx::D3DMATRIX* PopMatrix(int stack);
  // Loads the camera's projection and view and keeps a copy; null changes nothing.
  void SetCamera(const RenderCamera* camera);
  void ReloadCamera();
  float CurrentViewDepth(const gfx::D3DVECTOR& point) const;
  void ViewSpacePoint(const RenderCamera& camera, gfx::D3DVECTOR& point) const;
  float ViewDepth(const RenderCamera& camera, const gfx::D3DVECTOR& point) const;
  const RenderCamera& Camera() const { return camera_; }

  // Thread ownership of the device's context: true when the calling thread owns it afterwards
  // (false with no device).
  bool AcquireDeviceThread();
  // Lets go of the device when the calling thread owns it.
  void ReleaseDeviceThread();

  // Accessors.
  gfx::Direct3D* Direct3D() const { return d3d_; }
  gfx::Device* Device() const { return device_; }
  int AdapterCount() const { return adapterCount_; }
  const AdapterRecord* Adapters() const { return adapters_.get(); }
  int AdapterIndex() const { return adapterIndex_; }
  const AdapterRecord& CurrentAdapter() const { return *currentAdapter_; }
  const DeviceRecord& CurrentDevice() const { return currentAdapter_->devices[0]; }
  const DisplayModeRecord& CurrentMode() const { return currentMode_; }
  const gfx::D3DPRESENT_PARAMETERS& PresentParameters() const { return presentParams_; }
  gfx::UINT ViewportWidth() const { return viewportWidth_; }
  gfx::UINT ViewportHeight() const { return viewportHeight_; }
  float AspectRatio() const { return aspectRatio_; }
  int DepthBits() const { return depthBits_; }
  gfx::UINT AvailableTextureMemory() const { return textureMemory_; }
  gfx::Surface* BackBuffer() const { return backBuffer_; }
  gfx::Surface* DepthSurface() const { return depthSurface_; }
  gfx::Surface* RenderTargetDepthSurface(int index) const { return targetDepth_[index]; }
  const TextureRef& StageTexture(int stage) const { return stageTextures_[stage]; }
  void SetStageTextureRef(int stage, const TextureRef& texture) { stageTextures_[stage] = texture; }
  gfx::DWORD CurrentVertexFlags() const { return vertexFlags_; }
  // Changes the current flags word in place, without choosing a block or dropping the stage
  // textures: the 3D library marks its queued primitives as pre-transformed (or not) this way,
  // so that the textures its material bound stay bound.
  void PatchVertexFlags(gfx::DWORD set, gfx::DWORD clear) {
    vertexFlags_ = (vertexFlags_ & ~clear) | set;
  }
  int CurrentBlockIndex() const { return blockIndex_; }
  void SetFogEnabled(bool on) { fogEnabled_ = on; }
  bool FogEnabled() const { return fogEnabled_; }
  int SortFlag() const { return sortFlag_; }
  const gfx::D3DLIGHT9& Light(int index) const { return lights_[index]; }

  // How often and how far apart a failing reset is tried (tests shorten it).
  void SetResetRetry(int tries, gfx::DWORD sleepMs) {
    resetTries_ = tries;
    resetRetryMs_ = sleepMs;
  }

 private:
  // The steps that SetDriverAndMode and MiniSetDriverAndMode share, from the state cache to the
  // lights; false after the first failure.
  bool MakeDeviceObjects(bool afterReset);
  // The device's objects released (steps of ReleaseDevice after the pause).
  void ReleaseDeviceObjects();
  void ReleaseStateBlocks();
  // The window's client size when windowed, else the mode's.
  void TargetSize(gfx::UINT& width, gfx::UINT& height) const;
  bool FillLight(int index, gfx::D3DLIGHTTYPE type, const gfx::D3DVECTOR& position,
                 const gfx::D3DVECTOR& direction, const gfx::D3DVECTOR& ambient,
                 const gfx::D3DVECTOR& diffuse, const gfx::D3DVECTOR& specular);
  // Light [index] as it is enabled and set, with the ambient render state from its colour.
  bool SendLight(int index);
  // Queues a primitive with the current state but the given matrices (layout 1).
  void* QueuePrimitive(uint32_t n, int kind, uint32_t sortKey, const gfx::D3DMATRIX* object,
                       const gfx::D3DMATRIX* viewer, const gfx::D3DMATRIX* projection);
  // The entry of a handle with a texture, else null.
  TextureEntry* LiveEntry(int handle) const;
  // Makes the level the entry's selected one (its surface and description); false on failure.
  bool SelectLevel(TextureEntry& entry, int level);
  // Counts a made texture: level count, level 0 selected, memory added.
  void AdoptTexture(TextureEntry& entry, gfx::Texture* texture);
  // Creates a texture from an image file's bytes (the name tells a TGA file), or null.
  gfx::Texture* TextureFromImage(const void* image, size_t size, const char* name);
  int LoadTextureFile(int handle, const char* name);
  void ReleaseRenderLists();

  gfx::Direct3D* d3d_ = nullptr;
  gfx::Device* device_ = nullptr;
  gfx::Surface* backBuffer_ = nullptr;
  gfx::Surface* depthSurface_ = nullptr;
  gfx::D3DPRESENT_PARAMETERS presentParams_{};
  // The current adapter record is the table's own slot; the table holds one copy.
  std::unique_ptr<AdapterRecord[]> adapters_;
  const AdapterRecord* currentAdapter_ = nullptr;
  DisplayModeRecord currentMode_{};
  gfx::UINT viewportWidth_ = 0;
  gfx::UINT viewportHeight_ = 0;
  int adapterIndex_ = 0;
  int adapterCount_ = 0;
  float aspectRatio_ = 0.0f;
  int depthBits_ = 0;
  gfx::UINT textureMemory_ = 0;
  gfx::RECT windowRect_{};
  gfx::Window* window_ = nullptr;
  bool windowed_ = false;
  int resetTries_ = kResetTries;
  gfx::DWORD resetRetryMs_ = kResetRetryMs;

  int blockIndex_ = -1;
  gfx::DWORD vertexFlags_ = 0;
  bool fogEnabled_ = false;
  int sortFlag_ = 1;
  MatrixStack stacks_[3];
  RenderCamera camera_;
  gfx::D3DLIGHT9 lights_[kLightCount]{};
  TextureRef stageTextures_[kStageTextureCount];
  gfx::StateBlock* blocks_[kStateBlockCount]{};
  gfx::Surface* targetDepth_[kDepthSurfaceCount]{};
  gfx::UINT depthBase_ = 0;
  gfx::Surface* wideTargetDepth_ = nullptr;
  RenderList lists_[kRenderListCount];
  TextureList textures_;
  // The last back-buffer or texture lock.
  int lockedPitch_ = 0;
  void* lockedBits_ = nullptr;
  float viewportScale_[4] = {};
  // The saved screen: an off-screen surface of the back buffer's size and format.
  gfx::Surface* savedScreen_ = nullptr;
};

// Texture statistics of the 3D library: bytes of live textures and their count.
extern int64_t g_textureMemoryTotal;
extern int g_liveTextureCount;

// The one Renderer of the run, built at start-up and ended at exit; null outside.
Renderer* TheRenderer();
void CreateTheRenderer();
void DestroyTheRenderer();
