/*
 * Owns the Direct3D 9 interface, the device and what is made from it, and carries them through
 * start, drawing, loss and shutdown. CreateDirect3D lists the adapters and modes, SetDriverAndMode
 * makes a device for one of them, and MakeDeviceObjects fills it, both for a new device and after
 * a reset. A lost device goes through ReleaseDevice(true) and then HandleDeviceLost, which resets
 * it and makes the objects again. Scene, viewport, light and matrix calls work on that one device.
 * The renderer itself is a single global object reached through TheRenderer.
 */
#include "render/renderer.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "core/crash_report.h"
#include "core/debug_log.h"
#include "core/debug_phrases.h"
#include "core/error_reporter.h"
#include "core/tlx_values.h"
#include "platform/gfx/gl_display.h"
#include "platform/ui/message_box.h"
#include "render/render_hooks.h"
#include "render/render_math.h"
#include "render/renderer_checks.h"
#include "render/shader_effect.h"
#include "render/state_cache.h"
#include "render/static_geometry.h"

// Indexed like kDeclarationElements. MakeDeviceObjects creates the entries and
// ReleaseDeviceObjects releases them, so they are null while no device is set up.
gfx::VertexDeclaration* g_vertexDeclarations[kDeclarationCount] = {};
// Follows the way the device was created: 0x40 goes with hardware vertex processing, 0x80 with
// mixed, and 0 stands until SetDriverAndMode has chosen.
std::atomic<gfx::DWORD> g_vertexProcessing{0};
std::atomic<bool> g_viewportChanged{false};
// While this is set, the three viewport setters return 0 without touching the device.
// MakeDeviceObjects sets its full viewport regardless.
std::atomic<bool> g_viewportLocked{false};
SubViewState g_subView;
std::atomic<bool> DeviceLostFlag{false};
gfx::DWORD g_maxVertexIndex = 0;
gfx::DWORD g_staticVertexLimit = kStaticVertexLimitAtStart;

// White diffuse, ambient and specular with no emission, so the colours of the lights come through
// unchanged.
const gfx::D3DMATERIAL9 kDefaultMaterial = {{1.0f, 1.0f, 1.0f, 1.0f},
                                            {1.0f, 1.0f, 1.0f, 1.0f},
                                            {1.0f, 1.0f, 1.0f, 1.0f},
                                            {0.0f, 0.0f, 0.0f, 0.0f},
                                            32.0f};

// Stores the result as the last one in the log whether it is good or bad, and reports a failure
// with the caller's line. It does not stop anything: callers that cannot go on must test the
// returned bool.
bool renderer_checks::Checked(gfx::HRESULT result, int line) {
  DebugLog::SetLastResult(result);
  if (gfx::Succeeded(result)) return true;
  ReportDeviceFailure(kSource, line);
  return false;
}

namespace {

using renderer_checks::Checked;
using renderer_checks::kSource;

// Null means the real Direct3DCreate9.
Direct3DFactory g_factory = nullptr;
std::unique_ptr<Renderer> g_renderer;

// The two back-buffer formats the game runs in, in the order they are offered.
constexpr gfx::D3DFORMAT kModeFormats[2] = {gfx::D3DFMT_R5G6B5, gfx::D3DFMT_X8R8G8B8};
// In order of preference: ChooseDepthFormat takes the first that fits, so the deepest buffer wins.
constexpr gfx::D3DFORMAT kDepthFormats[3] = {gfx::D3DFMT_D32, gfx::D3DFMT_D24X8, gfx::D3DFMT_D16};

void Trace(const char* text, int line) {
  DebugLog::Write(text, kSource, line);
}

void TraceF(int line, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Text longer than DebugLog::kTextMax characters is cut, not overrun, because vsnprintf is given
// the buffer's size.
void TraceF(int line, const char* format, ...) {
  char text[DebugLog::kTextMax + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Trace(text, line);
}

void Phrase(const char* text) {
  DebugOutputPhrase(DebugPhrase::kFreeText, text);
}

// Clearing the pointer makes a second call harmless, which lets the same teardown run on a device
// that was set up in part or already emptied.
template <typename T>
void ReleaseAndClear(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

bool SameMode(const gfx::D3DDISPLAYMODE& a, const gfx::D3DDISPLAYMODE& b) {
  return a.Width == b.Width && a.Height == b.Height && a.RefreshRate == b.RefreshRate &&
         a.Format == b.Format;
}

// The first depth format that the adapter offers for the display format.
bool ChooseDepthFormat(gfx::Direct3D* d3d, gfx::UINT adapter, gfx::D3DDEVTYPE type,
                       gfx::D3DFORMAT format, gfx::D3DFORMAT& depth) {
  // Two questions per candidate: whether the adapter can make such a depth surface at all, and
  // whether it works together with a render target of this format. On failure the caller's depth
  // value is left as it was.
  for (gfx::D3DFORMAT candidate : kDepthFormats) {
    if (gfx::Succeeded(d3d->CheckDeviceFormat(adapter, type, format, gfx::D3DUSAGE_DEPTHSTENCIL,
                                              gfx::D3DRTYPE_SURFACE, candidate)) &&
        gfx::Succeeded(d3d->CheckDepthStencilMatch(adapter, type, format, format, candidate))) {
      depth = candidate;
      return true;
    }
  }
  Trace("Device does not support a 16 or 32-bit Z-Buffer!", __LINE__);
  return false;
}

// A format outside the list gives back the caller's previous value, so an unknown format does not
// wipe a known depth.
int DepthBitsOf(gfx::D3DFORMAT format, int unchanged) {
  switch (format) {
    case gfx::D3DFMT_D32:
      return 32;
    case gfx::D3DFMT_D15S1:
      return 15;
    case gfx::D3DFMT_D24S8:
    case gfx::D3DFMT_D24X8:
    case gfx::D3DFMT_D24X4S4:
      return 24;
    case gfx::D3DFMT_D16:
      return 16;
    default:
      return unchanged;
  }
}

// The side of the smallest render-target depth surface. LANDSCAPE_TEXTURE_SIZE comes from the
// settings file: a size that would give no surface or surfaces no card makes is held to the
// nearest sound one.
gfx::UINT DepthSurfaceBase() {
  constexpr gfx::UINT kMinBase = 1;
  constexpr gfx::UINT kMaxBase = 64;  // the largest surface then 8192
  const SLong divisor = TLX_Values.USE_HIRES_LANDSCAPE_TILES ? 1024 : 512;
  // The division comes first and drops the remainder: with the divisor 512, sizes 1024 and 1500
  // both give 2 * 8 = 16. A size below the divisor gives 0 and is raised to 1.
  const SLong base = TLX_Values.LANDSCAPE_TEXTURE_SIZE / divisor * 8;
  if (base < static_cast<SLong>(kMinBase)) return kMinBase;
  if (base > static_cast<SLong>(kMaxBase)) return kMaxBase;
  return static_cast<gfx::UINT>(base);
}

constexpr gfx::D3DVERTEXELEMENT9 Element(gfx::WORD offset, gfx::D3DDECLTYPE type,
                                         gfx::D3DDECLUSAGE usage, uint8_t index) {
  return {0, offset, type, gfx::D3DDECLMETHOD_DEFAULT, usage, index};
}

// Positions here are already in screen space (POSITIONT), so Direct3D does not transform or light
// them. The offsets must match the vertex layout byte for byte; the last pair ends at 32 + 8 = 40
// bytes.
constexpr gfx::D3DVERTEXELEMENT9 kScreenElements[] = {
    Element(0, gfx::D3DDECLTYPE_FLOAT4, gfx::D3DDECLUSAGE_POSITIONT, 0),
    Element(16, gfx::D3DDECLTYPE_D3DCOLOR, gfx::D3DDECLUSAGE_COLOR, 0),
    Element(20, gfx::D3DDECLTYPE_D3DCOLOR, gfx::D3DDECLUSAGE_COLOR, 1),
    Element(24, gfx::D3DDECLTYPE_FLOAT2, gfx::D3DDECLUSAGE_TEXCOORD, 0),
    Element(32, gfx::D3DDECLTYPE_FLOAT2, gfx::D3DDECLUSAGE_TEXCOORD, 1),
    gfx::D3DDECL_END,
};
// Untransformed vertices with a normal, two colours and two texture pairs, 48 bytes in all.
constexpr gfx::D3DVERTEXELEMENT9 k3DElements[] = {
    Element(0, gfx::D3DDECLTYPE_FLOAT3, gfx::D3DDECLUSAGE_POSITION, 0),
    Element(12, gfx::D3DDECLTYPE_FLOAT3, gfx::D3DDECLUSAGE_NORMAL, 0),
    Element(24, gfx::D3DDECLTYPE_D3DCOLOR, gfx::D3DDECLUSAGE_COLOR, 0),
    Element(28, gfx::D3DDECLTYPE_D3DCOLOR, gfx::D3DDECLUSAGE_COLOR, 1),
    Element(32, gfx::D3DDECLTYPE_FLOAT2, gfx::D3DDECLUSAGE_TEXCOORD, 0),
    Element(40, gfx::D3DDECLTYPE_FLOAT2, gfx::D3DDECLUSAGE_TEXCOORD, 1),
    gfx::D3DDECL_END,
};
// The shorter layout: one colour and one texture pair, ending at 28 + 8 = 36 bytes.
constexpr gfx::D3DVERTEXELEMENT9 kStaticElements[] = {
    Element(0, gfx::D3DDECLTYPE_FLOAT3, gfx::D3DDECLUSAGE_POSITION, 0),
    Element(12, gfx::D3DDECLTYPE_FLOAT3, gfx::D3DDECLUSAGE_NORMAL, 0),
    Element(24, gfx::D3DDECLTYPE_D3DCOLOR, gfx::D3DDECLUSAGE_COLOR, 0),
    Element(28, gfx::D3DDECLTYPE_FLOAT2, gfx::D3DDECLUSAGE_TEXCOORD, 0),
    gfx::D3DDECL_END,
};
constexpr const gfx::D3DVERTEXELEMENT9* kDeclarationElements[kDeclarationCount] = {
    kScreenElements, k3DElements, kStaticElements};

const char* ResetErrorName(gfx::HRESULT result) {
  switch (result) {
    case gfx::E_OUTOFMEMORY:
      return "E_OUTOFMEMORY";
    case gfx::D3DERR_OUTOFVIDEOMEMORY:
      return "D3DERR_OUTOFVIDEOMEMORY";
    case gfx::D3DERR_DRIVERINTERNALERROR:
      return "D3DERR_DRIVERINTERNALERROR";
    case gfx::D3DERR_DEVICELOST:
      return "D3DERR_DEVICELOST";
    case gfx::D3DERR_INVALIDCALL:
      return "D3DERR_INVALIDCALL";
    default:
      return "unknown error";
  }
}

}  // namespace

// Takes effect at the next CreateDirect3D; an interface that already exists is kept.
void SetDirect3DFactoryForTests(Direct3DFactory factory) {
  g_factory = factory;
}

// The parentheses after the array zero the records, so every mode count starts at 0.
// currentAdapter_ points at a real slot from the start, before any mode is chosen. The stacks
// stand in the order in which the matrix methods index them.
Renderer::Renderer()
    : adapters_(new AdapterRecord[kAdapterSlots]()),
      stacks_{MatrixStack(MatrixStackId::Projection), MatrixStack(MatrixStackId::Viewer),
              MatrixStack(MatrixStackId::Object)} {
  currentAdapter_ = &adapters_[0];
}

// Children go before their parent: the objects made from the device, then the device, then the
// Direct3D interface.
Renderer::~Renderer() {
  if (device_ != nullptr) {
    ReleaseDeviceObjects();
    ReleaseAndClear(device_);
  }
  ReleaseAndClear(d3d_);
}

// Returns 0 once the interface exists, even if no adapter proved usable. In that case
// adapterCount_ is 0 and SetDriverAndMode refuses every adapter number.
int Renderer::CreateDirect3D() {
  ReleaseAndClear(d3d_);
  d3d_ = (g_factory != nullptr ? g_factory : &gfx::Direct3DCreate9)(gfx::D3D_SDK_VERSION);
  if (d3d_ == nullptr) {
    Trace("Direct3DCreate9 Failure!", __LINE__);
    platform::ui::ShowMessageBox("Are you sure you have DirectX9 c (!) installed?",
                                 "Direct3DCreate9 Failure!");
    return 1;
  }
  EnumerateAdapters();
  return 0;
}

// Fills adapters_ with the adapters that have at least one usable mode, and returns 1 when there
// are none. The indexes are those of the kept records, not the system's numbers; the system's
// number is kept in ordinal.
int Renderer::EnumerateAdapters() {
  adapterCount_ = 0;
  if (d3d_ == nullptr) return 1;
  std::vector<gfx::D3DDISPLAYMODE> kept[2];
  const gfx::UINT count = d3d_->GetAdapterCount();
  for (gfx::UINT adapter = 0; adapter < count && adapterCount_ < kMaxAdapters; ++adapter) {
    AdapterRecord& record = adapters_[adapterCount_];
    // The slot may still hold an adapter that was turned down in the previous round.
    std::memset(&record, 0, sizeof record);
    Checked(d3d_->GetAdapterIdentifier(adapter, 0, &record.identifier), __LINE__);
    Checked(d3d_->GetAdapterDisplayMode(adapter, &record.desktop), __LINE__);
    record.ordinal = adapter;

    // The distinct modes of each format, in the driver's order.
    for (int f = 0; f < 2; ++f) {
      kept[f].clear();
      const gfx::UINT modes = d3d_->GetAdapterModeCount(adapter, kModeFormats[f]);
      for (gfx::UINT m = 0; m < modes; ++m) {
        gfx::D3DDISPLAYMODE mode{};
        if (!Checked(d3d_->EnumAdapterModes(adapter, kModeFormats[f], m, &mode), __LINE__)) {
          continue;
        }
        bool repeat = false;
        for (const gfx::D3DDISPLAYMODE& seen : kept[f]) repeat = repeat || SameMode(seen, mode);
        // Equal modes are dropped by comparing size, refresh rate and format, and the list stops
        // growing at the capacity of the device's mode table.
        if (!repeat && kept[f].size() < DeviceRecord::kMaxModes) kept[f].push_back(mode);
      }
    }

    // HAL must come first: devices[0] is the entry whose modes are counted below and checked by
    // SetDriverAndMode. The REF entry gets its caps and name but no modes.
    for (gfx::D3DDEVTYPE type : {gfx::D3DDEVTYPE_HAL, gfx::D3DDEVTYPE_REF}) {
      DeviceRecord& device = record.devices[record.deviceCount];
      device.type = type;
      Checked(d3d_->GetDeviceCaps(adapter, type, &device.caps), __LINE__);
      std::snprintf(device.name, sizeof device.name, "%s",
                    type == gfx::D3DDEVTYPE_HAL ? "HAL" : "REF");
      if (type == gfx::D3DDEVTYPE_HAL) {
        for (int f = 0; f < 2; ++f) {
          const gfx::D3DFORMAT format = kModeFormats[f];
          // The last argument asks about full-screen use. A format that fails here, or below for
          // want of texture alpha or a depth format, adds no modes.
          if (gfx::Failed(d3d_->CheckDeviceType(adapter, type, format, format, 0))) continue;
          device.usable = 1;
          const gfx::DWORD alphaDepth =
              (device.caps.VertexProcessingCaps & gfx::D3DVTXPCAPS_DIRECTIONALLIGHTS) ? 64 : 32;
          const bool textureAlpha = (device.caps.TextureCaps & (gfx::D3DPTEXTURECAPS_ALPHAPALETTE |
                                                                gfx::D3DPTEXTURECAPS_ALPHA)) != 0;
          gfx::D3DFORMAT depth = gfx::D3DFMT_UNKNOWN;
          if (!textureAlpha || !ChooseDepthFormat(d3d_, adapter, type, format, depth)) continue;
          // Both formats share one list, the 16-bit modes before the 32-bit ones, and the mode
          // number given to SetDriverAndMode is an index into it.
          for (const gfx::D3DDISPLAYMODE& mode : kept[f]) {
            if (device.modeCount >= DeviceRecord::kMaxModes) break;
            device.modes[device.modeCount++] = {mode.Width,  mode.Height, mode.RefreshRate,
                                                mode.Format, alphaDepth,  depth};
          }
        }
      }
      ++record.deviceCount;
    }

    // The count moves on just for an adapter with modes, so the next one overwrites a useless
    // record. If system adapter 0 has none and adapter 1 has some, record 0 ends up with ordinal
    // 1.
    if (record.devices[0].modeCount > 0) ++adapterCount_;
  }
  return adapterCount_ > 0 ? 0 : 1;
}

// A window's client area can differ from the chosen mode, so windowed drawing follows the window
// and full-screen drawing follows the mode.
void Renderer::TargetSize(gfx::UINT& width, gfx::UINT& height) const {
  if (windowed_ && window_ != nullptr) {
    const gfx::RECT rect = window_->ClientRect();
    width = static_cast<gfx::UINT>(rect.right - rect.left);
    height = static_cast<gfx::UINT>(rect.bottom - rect.top);
  } else {
    width = currentMode_.width;
    height = currentMode_.height;
  }
}

// Returns 0 with a working device, or 1 without one. Bad arguments are refused before anything
// changes, so a device that is already open survives such a call.
int Renderer::SetDriverAndMode(int adapter, int mode, gfx::Window* window, bool windowed) {
  Trace("Entered Renderer::SetDriverAndMode", __LINE__);
  if (d3d_ == nullptr || window == nullptr || adapter < 0 || adapter >= adapterCount_ || mode < 0 ||
      mode >= adapters_[adapter].devices[0].modeCount) {
    TraceF(__LINE__, "Renderer::SetDriverAndMode: no adapter %d with mode %d", adapter, mode);
    return 1;
  }
  // A device still open goes first: one device at a time.
  if (device_ != nullptr) ReleaseDevice(false);

  adapterIndex_ = adapter;
  currentAdapter_ = &adapters_[adapter];
  currentMode_ = CurrentDevice().modes[mode];
  window_ = window;
  windowed_ = windowed;

  // Kept as a member because HandleDeviceLost hands the same parameters to Reset.
  presentParams_ = gfx::D3DPRESENT_PARAMETERS{};
  presentParams_.BackBufferCount = 1;
  presentParams_.MultiSampleType = gfx::D3DMULTISAMPLE_NONE;
  presentParams_.SwapEffect = gfx::D3DSWAPEFFECT_DISCARD;
  presentParams_.hDeviceWindow = window;
  presentParams_.Windowed = windowed ? 1 : 0;
  presentParams_.EnableAutoDepthStencil = 1;
  presentParams_.AutoDepthStencilFormat = currentMode_.depthFormat;
  presentParams_.Flags =
      gfx::D3DPRESENTFLAG_LOCKABLE_BACKBUFFER | gfx::D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
  // Direct3D 9 requires a refresh rate of 0 for a windowed device.
  presentParams_.FullScreen_RefreshRateInHz = windowed ? 0 : currentMode_.refreshRate;
  presentParams_.PresentationInterval = gfx::D3DPRESENT_INTERVAL_IMMEDIATE;

  gfx::UINT width = 0;
  gfx::UINT height = 0;
  // TargetSize reads windowed_, window_ and currentMode_, so all three must be assigned before
  // this call.
  TargetSize(width, height);
  if (windowed) windowRect_ = window->ClientRect();
  presentParams_.BackBufferWidth = width;
  presentParams_.BackBufferHeight = height;
  presentParams_.BackBufferFormat = currentMode_.format;
  viewportWidth_ = width;
  viewportHeight_ = height;
  // A window without height, such as a minimised one, gives 0 instead of a division by zero.
  aspectRatio_ = height != 0 ? static_cast<float>(width) / static_cast<float>(height) : 0.0f;

  TraceF(__LINE__, "Before creating the device, pD3DDevice9 = %lx",
         static_cast<unsigned long>(reinterpret_cast<uintptr_t>(device_)));
  // Draw threads and the thread that resets the device both call into it, hence the multithreaded
  // flag.
  gfx::DWORD behaviour = gfx::D3DCREATE_MULTITHREADED;
  // Support for directional lights in the vertex caps serves as the sign of hardware transform and
  // lighting.
  if (CurrentDevice().caps.VertexProcessingCaps & gfx::D3DVTXPCAPS_DIRECTIONALLIGHTS) {
    behaviour |= gfx::D3DCREATE_HARDWARE_VERTEXPROCESSING | gfx::D3DCREATE_PUREDEVICE;
    g_vertexProcessing = 0x40;
  } else {
    behaviour |= gfx::D3DCREATE_MIXED_VERTEXPROCESSING;
    g_vertexProcessing = 0x80;
  }
  gfx::Device* device = nullptr;
  // The system's adapter number is needed here, which differs from the index in adapters_ when an
  // earlier adapter was skipped.
  const gfx::HRESULT created = d3d_->CreateDevice(currentAdapter_->ordinal, gfx::D3DDEVTYPE_HAL,
                                                  window, behaviour, &presentParams_, &device);
  TraceF(__LINE__, "Device Lost: After creating the device, D3DPresentParams.BackBufferWidth = %ld",
         static_cast<long>(presentParams_.BackBufferWidth));
  if (!Checked(created, __LINE__) || device == nullptr) {
    if (device != nullptr) device->Release();
    return 1;
  }
  device_ = device;
  SetCrashCardDescription(currentAdapter_->identifier.Description);
  textureMemory_ = device_->GetAvailableTextureMem();
  depthBits_ = DepthBitsOf(currentMode_.depthFormat, depthBits_);

  if (!MakeDeviceObjects(false)) {
    // Nothing of a half-made device stays: the caller sees no device and a failure.
    ReleaseDeviceObjects();
    ReleaseAndClear(device_);
    return 1;
  }
  return 0;
}

// The part of the set-up that follows a reset: the device is the same, its objects are made anew.
// After a failure the objects are gone but device_ stays, unlike in SetDriverAndMode.
int Renderer::MiniSetDriverAndMode() {
  Trace("Entered Renderer::MiniSetDriverAndMode", __LINE__);
  if (device_ == nullptr) return 1;
  if (!MakeDeviceObjects(true)) {
    ReleaseDeviceObjects();
    return 1;
  }
  return 0;
}

// Stops at the first failure and leaves what was made so far; both callers then run
// ReleaseDeviceObjects. The numbered traces show in the log how far it got. The state cache is
// restarted first, because a new or reset device is back at its default states and remembered
// values no longer hold.
bool Renderer::MakeDeviceObjects(bool afterReset) {
  InitStateCache();
  g_viewportChanged = true;
  Trace("1", __LINE__);

  // The device hands out a counted reference here and in the next call. ReleaseDeviceObjects must
  // give both back, or a later Reset fails.
  if (!Checked(device_->GetRenderTarget(0, &backBuffer_), __LINE__)) return false;
  if (!Checked(device_->GetDepthStencilSurface(&depthSurface_), __LINE__)) return false;
  if (afterReset) {
    TraceF(__LINE__,
           "Device Lost: After RESETTting !!!!) the device, pD3DDevice9 = %lx, pD3DZBuffer9 = %lx",
           static_cast<unsigned long>(reinterpret_cast<uintptr_t>(device_)),
           static_cast<unsigned long>(reinterpret_cast<uintptr_t>(depthSurface_)));
  }
  Trace("2", __LINE__);

  const gfx::D3DVIEWPORT9 viewport{0, 0, viewportWidth_, viewportHeight_, 0.0f, 1.0f};
  if (!Checked(device_->SetViewport(&viewport), __LINE__)) return false;

  // Probes: a render-target texture and compressed textures.
  gfx::Texture* probe = nullptr;
  // The texture is made just to learn whether the card can do it, and goes at once.
  if (!Checked(device_->CreateTexture(512, 512, 1, gfx::D3DUSAGE_RENDERTARGET, gfx::D3DFMT_A4R4G4B4,
                                      gfx::D3DPOOL_DEFAULT, &probe),
               __LINE__)) {
    return false;
  }
  ReleaseAndClear(probe);
  if (!Checked(d3d_->CheckDeviceFormat(currentAdapter_->ordinal, gfx::D3DDEVTYPE_HAL,
                                       presentParams_.BackBufferFormat, 0, gfx::D3DRTYPE_TEXTURE,
                                       gfx::D3DFMT_DXT1),
               __LINE__)) {
    return false;
  }
  Trace("3", __LINE__);

  const gfx::UINT base = DepthSurfaceBase();
  depthBase_ = base;
  for (int i = 0; i < kDepthSurfaceCount; ++i) {
    // The sides double from one surface to the next: a base of 16 gives 16, 32, 64 and so on.
    const gfx::UINT side = base << i;
    if (!Checked(device_->CreateDepthStencilSurface(
                     side, side, gfx::D3DFMT_D16, gfx::D3DMULTISAMPLE_NONE, 0, 0, &targetDepth_[i]),
                 __LINE__)) {
      return false;
    }
  }
  Trace("4", __LINE__);

  const struct {
    gfx::D3DRENDERSTATETYPE state;
    gfx::DWORD value;
  } kFixedStates[] = {
      {gfx::D3DRS_TEXTUREFACTOR, 0},
      {gfx::D3DRS_NORMALIZENORMALS, 1},
      {gfx::D3DRS_LOCALVIEWER, 0},
      {gfx::D3DRS_CLIPPING, 0},
      {gfx::D3DRS_DITHERENABLE, 1},
      {gfx::D3DRS_FOGTABLEMODE, gfx::D3DFOG_NONE},
      {gfx::D3DRS_CULLMODE, gfx::D3DCULL_CCW},
      {gfx::D3DRS_FOGENABLE, 0},
  };
  for (const auto& fixed : kFixedStates) {
    if (!Checked(device_->SetRenderState(fixed.state, fixed.value), __LINE__)) return false;
  }
  Trace("5", __LINE__);

  for (int i = 0; i < kDeclarationCount; ++i) {
    if (!Checked(
            device_->CreateVertexDeclaration(kDeclarationElements[i], &g_vertexDeclarations[i]),
            __LINE__)) {
      return false;
    }
  }
  SetSpecularEnableCached(device_, 0);
  if (gfx::Failed(CreateChainBuffers(device_))) return false;
  Trace("6", __LINE__);

  // Light 0 is left out: it is filled and sent below as the one starting light.
  for (gfx::DWORD light = 1; light < kLightCount; ++light) {
    if (!Checked(device_->LightEnable(light, 0), __LINE__)) return false;
  }
  // Gives the direction unit length: three squares of one third add up to 1. The position has no
  // effect on a directional light.
  const float d = 1.0f / std::sqrt(3.0f);
  if (!FillLight(0, gfx::D3DLIGHT_DIRECTIONAL, {100.0f, 100.0f, 100.0f}, {-d, -d, -d},
                 {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {1.0f, 1.0f, 1.0f})) {
    return false;
  }
  if (!Checked(device_->SetMaterial(&kDefaultMaterial), __LINE__)) return false;
  Trace("7", __LINE__);

  for (int list = 0; list < kRenderListCount; ++list) {
    // Splits the list number into a group and a place among four: list 6 becomes 1 and 2.
    if (lists_[list].Init(this, device_, list / 4, list % 4) != 0) return false;
  }
  // The static geometry's device objects are made here by their owner once it exists.
  Trace("8", __LINE__);
  return true;
}

// Overwrites the stored light as a whole before sending it, so nothing of its former settings
// remains. A bad index or a missing device gives false and leaves the stored light alone.
bool Renderer::FillLight(int index, gfx::D3DLIGHTTYPE type, const gfx::D3DVECTOR& position,
                         const gfx::D3DVECTOR& direction, const gfx::D3DVECTOR& ambient,
                         const gfx::D3DVECTOR& diffuse, const gfx::D3DVECTOR& specular) {
  if (index < 0 || index >= kLightCount || device_ == nullptr) return false;
  gfx::D3DLIGHT9& light = lights_[index];
  light = gfx::D3DLIGHT9{};
  light.Type = type;
  light.Diffuse = {diffuse.x, diffuse.y, diffuse.z, 0.0f};
  light.Specular = {specular.x, specular.y, specular.z, 0.0f};
  light.Ambient = {ambient.x, ambient.y, ambient.z, 0.0f};
  light.Position = position;
  light.Direction = direction;
  return SendLight(index);
}

void Renderer::SetDirectionalLight(int index, gfx::D3DLIGHTTYPE type,
                                   const gfx::D3DVECTOR& position, const gfx::D3DVECTOR& direction,
                                   const gfx::D3DVECTOR& ambient, const gfx::D3DVECTOR& diffuse,
                                   const gfx::D3DVECTOR& specular) {
  FillLight(index, type, position, direction, ambient, diffuse, specular);
}

int Renderer::BeginScene() {
  if (device_ == nullptr) return 0;
  Checked(device_->BeginScene(), __LINE__);
  // Clears depth to the far end and leaves the colour as it is; a caller that wants a clean
  // picture uses Clear.
  Checked(device_->Clear(0, nullptr, gfx::D3DCLEAR_ZBUFFER, 0, 1.0f, 0), __LINE__);
  return 0;
}

int Renderer::Clear(gfx::DWORD flags, gfx::D3DCOLOR colour) {
  if (device_ == nullptr) return 0;
  Checked(device_->Clear(0, nullptr, flags, colour, 1.0f, 0), __LINE__);
  return 0;
}

int Renderer::SetViewport(float x, float y, float width, float height) {
  if (g_viewportLocked || device_ == nullptr) return 0;
  gfx::UINT w = 0;
  gfx::UINT h = 0;
  TargetSize(w, h);
  const gfx::D3DVIEWPORT9 viewport{static_cast<gfx::DWORD>(x * static_cast<float>(w)),
                                   static_cast<gfx::DWORD>(y * static_cast<float>(h)),
                                   static_cast<gfx::DWORD>(width * static_cast<float>(w)),
                                   static_cast<gfx::DWORD>(height * static_cast<float>(h)),
                                   0.0f,
                                   1.0f};
  g_viewportChanged = true;
  const gfx::HRESULT result = device_->SetViewport(&viewport);
  char text[128];
  std::snprintf(text, sizeof text, "pD3DDevice9->SetViewport: %d %d %d %d %d",
                static_cast<int>(result), static_cast<int>(viewport.X),
                static_cast<int>(viewport.Y), static_cast<int>(viewport.Width),
                static_cast<int>(viewport.Height));
  Phrase(text);
  return 0;
}

int Renderer::SetFullViewport() {
  if (g_viewportLocked || device_ == nullptr) return 0;
  gfx::UINT w = 0;
  gfx::UINT h = 0;
  TargetSize(w, h);
  const gfx::D3DVIEWPORT9 viewport{0, 0, w, h, 0.0f, 1.0f};
  g_viewportChanged = true;
  Checked(device_->SetViewport(&viewport), __LINE__);
  return 0;
}

// Takes pixels and its own depth range, where the other two setters scale to the target and use 0
// to 1.
int Renderer::SetViewportEx(int x, int y, int width, int height, float minZ, float maxZ) {
  if (g_viewportLocked || device_ == nullptr) return 0;
  const gfx::D3DVIEWPORT9 viewport{static_cast<gfx::DWORD>(x),
                                   static_cast<gfx::DWORD>(y),
                                   static_cast<gfx::DWORD>(width),
                                   static_cast<gfx::DWORD>(height),
                                   minZ,
                                   maxZ};
  g_viewportChanged = true;
  Checked(device_->SetViewport(&viewport), __LINE__);
  return 0;
}

int Renderer::EndScene() {
  if (device_ == nullptr) return 0;
  // The waiting lists must be drawn before the scene closes, since Direct3D accepts drawing just
  // between BeginScene and EndScene.
  FlushRenderLists(1);
  Checked(device_->EndScene(), __LINE__);
  return 0;
}

gfx::HRESULT Renderer::Present() {
  if (device_ == nullptr) return gfx::D3DERR_INVALIDCALL;
  const gfx::HRESULT result = device_->Present();
  // Raises the flag for a lost device alone; other failures reach the caller through the result.
  if (result == gfx::D3DERR_DEVICELOST) DeviceLostFlag = true;
  return result;
}

void Renderer::ReleaseStateBlocks() {
  for (gfx::StateBlock*& block : blocks_) ReleaseAndClear(block);
  // Makes SetVertexFlags choose again even when the flag word is unchanged.
  blockIndex_ = -1;
}

// Gives back what would keep Reset from succeeding, state blocks and default-pool surfaces among
// it. It also clears up after a set-up that broke off half-way, so each step has to cope with
// objects that were not made.
void Renderer::ReleaseDeviceObjects() {
  ReleaseStaticBuffers();
  ReleaseAllTextures();
  ReleaseRenderLists();
  // A saved screen is a default-pool surface: no reset succeeds while it is held.
  FreeSavedScreen();
  for (TextureRef& stage : stageTextures_) stage = TextureRef{};
  ReleaseStateBlocks();
  for (gfx::Surface*& surface : targetDepth_) ReleaseAndClear(surface);
  ReleaseAndClear(wideTargetDepth_);
  if (backBuffer_ != nullptr) {
    // The count is logged because a reference left elsewhere would make the reset fail.
    const gfx::DWORD left = backBuffer_->Release();
    backBuffer_ = nullptr;
    TraceF(__LINE__, "Relase -> %ld", static_cast<long>(left));
  }
  for (gfx::VertexDeclaration*& declaration : g_vertexDeclarations) ReleaseAndClear(declaration);
  ReleaseAndClear(depthSurface_);
}

// With forReset the device itself is kept for HandleDeviceLost, and 3D drawing is paused first.
// Without it the device is released as well.
void Renderer::ReleaseDevice(bool forReset) {
  const RenderHooks& hooks = GetRenderHooks();
  if (forReset) {
    hooks.pause3DDrawing();
    // A draw thread lets go of the device at its first pass that does not draw; the release and
    // the reset then run on this thread.
    for (int waited = 0; device_ != nullptr && !AcquireDeviceThread(); ++waited) {
      // A pass sleeps for 1 ms, so the count of passes stands for the least time waited.
      if (waited >= kHandoverWaitMs) {
        Trace("DeviceLost: the draw thread did not let go of the device", __LINE__);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ReleaseDeviceObjects();
  hooks.releaseLandscapeDeviceObjects();
  if (device_ != nullptr) Checked(device_->EvictManagedResources(), __LINE__);
  hooks.releaseWeatherDeviceObjects();
  // The effects' tweak slots and gunsight request go with the device.
  ResetTweakTables();
  if (forReset) return;

  TraceF(__LINE__, "Before releasing the device, pD3DDevice9 = %lx",
         static_cast<unsigned long>(reinterpret_cast<uintptr_t>(device_)));
  ReleaseAndClear(device_);
  TraceF(__LINE__, "After releasing the device, pD3DDevice9 = %lx",
         static_cast<unsigned long>(reinterpret_cast<uintptr_t>(device_)));
}

// Expects ReleaseDevice(true) to have run, since Reset fails while default-pool objects are held.
// Once the reset succeeds the objects are made first, then rendering restarts, and the device
// thread is given up last, so that no draw thread takes a device without its objects. Returns 1
// when any of this fails.
int Renderer::HandleDeviceLost() {
  if (device_ == nullptr) return 1;
  for (int attempt = 1;; ++attempt) {
    TraceF(__LINE__,
           "DeviceLost: before reset of the device, D3DPresentParams.BackBufferWidth = %ld",
           static_cast<long>(presentParams_.BackBufferWidth));
    const gfx::HRESULT result = device_->Reset(&presentParams_);
    DebugLog::SetLastResult(result);
    if (gfx::Succeeded(result)) break;
    // The wait follows each failed try, the last included: 3 tries at 50 ms hold the thread for at
    // least 150 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(resetRetryMs_));
    Phrase("*** Problem with pD3DDevice9->Reset, probably bad D3DPresentParams**** \n");
    Phrase(ResetErrorName(result));
    // A device that never resets is not waited for for ever.
    if (attempt >= resetTries_) {
      _Error.SetErrorLocation(kSource, __LINE__)
          .FatalError("DeviceLost: the device could not be reset after %d tries (%s)", attempt,
                      D3DErrorName(result));
      return 1;
    }
  }
  Trace("DeviceLost: Reset succeeeded!", __LINE__);
  if (MiniSetDriverAndMode() != 0) return 1;
  GetRenderHooks().restartRendering();
  // The views draw again: their draw threads take the device.
  ReleaseDeviceThread();
  return 0;
}

// Touches the matrix stacks and the sort flag; the device and its objects stay.
int Renderer::ResetRenderer() {
  for (MatrixStack& stack : stacks_) stack.Reset();
  sortFlag_ = 1;
  return 0;
}

void Renderer::SetMaxVertexIndex() {
  g_maxVertexIndex = CurrentDevice().caps.MaxVertexIndex;
  // The limit can go down but not up: after a card that allows 65535, a more capable one still
  // gets 65535.
  if (g_staticVertexLimit > g_maxVertexIndex) g_staticVertexLimit = g_maxVertexIndex;
}

// Succeeds at once for the thread that already owns the device, so repeated calls do no harm.
// ReleaseDevice calls it in a loop until the draw thread has let go.
bool Renderer::AcquireDeviceThread() {
  if (device_ == nullptr) return false;
  if (device_->OwnedByThisThread()) return true;
  return gfx::Succeeded(device_->AcquireThread());
}

void Renderer::ReleaseDeviceThread() {
  // A thread that does not own the device leaves the ownership alone.
  if (device_ != nullptr && device_->OwnedByThisThread()) device_->ReleaseThread();
}

// The matrix is dereferenced, so it must not be null.
const gfx::D3DMATRIX* Renderer::LoadMatrix(int stack, const gfx::D3DMATRIX* matrix) {
  return stacks_[static_cast<int>(MatrixStackIdFromInt(stack))].Load(*matrix);
}

const gfx::D3DMATRIX* Renderer::LoadIdentity(int stack) {
  return LoadMatrix(stack, &render::IdentityMatrix());
}

const gfx::D3DMATRIX* Renderer::GetMatrix(int stack) const {
  return stacks_[static_cast<int>(MatrixStackIdFromInt(stack))].Current();
}

void Renderer::PushMatrix(int stack) {
  stacks_[static_cast<int>(MatrixStackIdFromInt(stack))].Push();
}

const gfx::D3DMATRIX* Renderer::PopMatrix(int stack) {
  return stacks_[static_cast<int>(MatrixStackIdFromInt(stack))].Pop();
}

// Keeps a copy, so that ReloadCamera can restore the projection and view after other code has
// loaded its own, even when the caller's camera is gone. A null camera changes nothing.
void Renderer::SetCamera(const RenderCamera* camera) {
  if (camera == nullptr) return;
  LoadMatrix(0, &camera->projection);
  LoadMatrix(1, &camera->view);
  camera_ = *camera;
}

void Renderer::ReloadCamera() {
  LoadMatrix(0, &camera_.projection);
  LoadMatrix(1, &camera_.view);
}

// Uses the view matrix now on stack 1, while ViewDepth takes the view from the camera it is given
// and leaves the stacks alone. Both use the object matrix on stack 2.
float Renderer::CurrentViewDepth(const gfx::D3DVECTOR& point) const {
  return render::ViewDepth(*GetMatrix(2), *GetMatrix(1), point);
}

void Renderer::ViewSpacePoint(const RenderCamera& camera, gfx::D3DVECTOR& point) const {
  render::ViewSpacePoint(*GetMatrix(2), camera.view, point);
}

float Renderer::ViewDepth(const RenderCamera& camera, const gfx::D3DVECTOR& point) const {
  return render::ViewDepth(*GetMatrix(2), camera.view, point);
}

// Null before CreateTheRenderer and after DestroyTheRenderer, so callers that may run then must
// check.
Renderer* TheRenderer() {
  return g_renderer.get();
}

// The new renderer has neither an interface nor a device: CreateDirect3D and then SetDriverAndMode
// have to follow.
void CreateTheRenderer() {
  g_renderer = std::make_unique<Renderer>();
}

void DestroyTheRenderer() {
  g_renderer.reset();
}
