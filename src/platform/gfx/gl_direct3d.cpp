// The adapter object: a described display's enumeration answers, and real OpenGL devices made
// on any of its adapters. This machine's display is described from what GL reports.

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/gfx/gl_context.h"
#include "platform/gfx/gl_device.h"
#include "platform/gfx/gl_display.h"

namespace gfx {

namespace {

// A linear search is enough for these short format lists. An empty list contains nothing, so an
// adapter without depth formats refuses every depth query.
bool Contains(const std::vector<D3DFORMAT>& list, D3DFORMAT format) {
  return std::find(list.begin(), list.end(), format) != list.end();
}

// Capability bits and the vertex index limit come from the adapter description, while texture
// size, point size and the anisotropy degree come from the GL that will really draw. A described
// display can therefore promise features, but its size limits are this machine's.
D3DCAPS9 CapsFor(const AdapterDescription& adapter, UINT ordinal, D3DDEVTYPE type) {
  const gl::GlFacts& facts = gl::ProbeGl();
  D3DCAPS9 caps{};
  caps.DeviceType = type;
  caps.AdapterOrdinal = ordinal;
  caps.DevCaps = 0;
  caps.RasterCaps = adapter.rasterCaps;
  caps.TextureCaps = adapter.textureCaps;
  caps.VertexProcessingCaps = adapter.vertexProcessingCaps;
  // A probe that reports no positive size falls back to 2048, which also keeps a negative value
  // out of the unsigned cast.
  const DWORD textureSize =
      facts.maxTextureSize > 0 ? static_cast<DWORD>(facts.maxTextureSize) : 2048;
  caps.MaxTextureWidth = textureSize;
  caps.MaxTextureHeight = textureSize;
  caps.MaxAnisotropy = 1;
  // The degree stays 1 unless the description sets the anisotropy bit. With the bit set and a GL
  // that reports less than 1, the answer is 16, so the bit and the number still agree.
  if ((adapter.rasterCaps & D3DPRASTERCAPS_ANISOTROPY) != 0) {
    caps.MaxAnisotropy =
        facts.maxAnisotropy >= 1 ? static_cast<DWORD>(facts.maxAnisotropy) : DWORD{16};
  }
  caps.MaxTextureBlendStages = kTextureStageCount;
  caps.MaxSimultaneousTextures = kTextureStageCount;
  caps.MaxActiveLights = gl::kLightCount;
  caps.MaxPrimitiveCount = 0xFFFFF;
  caps.MaxVertexIndex = adapter.maxVertexIndex;
  caps.MaxStreams = gl::kStreamCount;
  caps.MaxStreamStride = 255;
  caps.MaxPointSize = facts.maxPointSize;
  return caps;
}

// Answers enumeration queries from the stored description and makes devices from the same data, so
// what a caller was told about an adapter matches the caps its device gets. Queries check the
// adapter index first, and those that take a device type then accept HAL and REF alike. The object
// counts its own references and deletes itself on the last Release, so it must live on the heap.
class GlDirect3D final : public Direct3D {
 public:
  explicit GlDirect3D(DisplayDescription display) : display_(std::move(display)) {}

  DWORD AddRef() override { return ++refs_; }
  DWORD Release() override {
    // The new count is kept in a local because refs_ is gone once the object has deleted itself.
    // The atomic decrement lets exactly one caller see zero.
    const DWORD count = --refs_;
    if (count == 0) delete this;
    return count;
  }

  UINT GetAdapterCount() override { return static_cast<UINT>(display_.adapters.size()); }

  HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier) override {
    if (adapter >= GetAdapterCount() || identifier == nullptr) return D3DERR_INVALIDCALL;
    *identifier = display_.adapters[adapter].identifier;
    return D3D_OK;
  }

  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
    if (adapter >= GetAdapterCount() || mode == nullptr) return D3DERR_INVALIDCALL;
    *mode = display_.adapters[adapter].desktop;
    return D3D_OK;
  }

  UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override {
    if (adapter >= GetAdapterCount()) return 0;
    const auto& modes = display_.adapters[adapter].modes;
    // Only modes of the asked format count, repeats included. The result is the bound for the
    // index of EnumAdapterModes, which filters in the same way.
    return static_cast<UINT>(
        std::count_if(modes.begin(), modes.end(),
                      [format](const D3DDISPLAYMODE& m) { return m.Format == format; }));
  }

  HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT index,
                           D3DDISPLAYMODE* mode) override {
    if (adapter >= GetAdapterCount() || mode == nullptr) return D3DERR_INVALIDCALL;
    // The index counts matching modes, not positions in the list. With modes listed as X8R8G8B8,
    // R5G6B5, X8R8G8B8, index 1 of X8R8G8B8 is the third entry and index 2 fails.
    UINT seen = 0;
    for (const D3DDISPLAYMODE& m : display_.adapters[adapter].modes) {
      if (m.Format != format) continue;
      if (seen == index) {
        *mode = m;
        return D3D_OK;
      }
      ++seen;
    }
    return D3DERR_INVALIDCALL;
  }

  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
    if (adapter >= GetAdapterCount() || caps == nullptr) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) return D3DERR_NOTAVAILABLE;
    *caps = CapsFor(display_.adapters[adapter], adapter, type);
    return D3D_OK;
  }

  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                          D3DFORMAT backBufferFormat, BOOL windowed) override {
    if (adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) return D3DERR_NOTAVAILABLE;
    // The back buffer must match the display format, with two exceptions: UNKNOWN passes, and an
    // X8R8G8B8 display also takes A8R8G8B8. An R5G6B5 display with an A8R8G8B8 back buffer is
    // refused.
    const bool backBufferOk =
        backBufferFormat == D3DFMT_UNKNOWN || backBufferFormat == displayFormat ||
        (displayFormat == D3DFMT_X8R8G8B8 && backBufferFormat == D3DFMT_A8R8G8B8);
    if (!backBufferOk) return D3DERR_NOTAVAILABLE;
    // A windowed device is judged by these two fixed formats. The adapter's own list is asked only
    // for full screen, so a description can narrow full-screen formats without touching windowed
    // ones.
    if (windowed) {
      return displayFormat == D3DFMT_R5G6B5 || displayFormat == D3DFMT_X8R8G8B8
                 ? D3D_OK
                 : D3DERR_NOTAVAILABLE;
    }
    return Contains(display_.adapters[adapter].fullScreenFormats, displayFormat)
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
  }

  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override {
    if (adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) return D3DERR_NOTAVAILABLE;
    // Depth formats are answered first and from the description, because the colour format table
    // consulted below has no depth entries and would refuse them.
    if ((usage & D3DUSAGE_DEPTHSTENCIL) != 0) {
      return Contains(display_.adapters[adapter].depthFormats, checkFormat) ? D3D_OK
                                                                            : D3DERR_NOTAVAILABLE;
    }
    if (resourceType != D3DRTYPE_TEXTURE && resourceType != D3DRTYPE_SURFACE) {
      return D3DERR_NOTAVAILABLE;
    }
    // The formats the device uploads (block-compressed ones are decoded as they upload).
    if (gl::TextureFormat(checkFormat) == nullptr) return D3DERR_NOTAVAILABLE;
    // A format can be a texture without being a target: L8 passes the table check above but fails
    // here when render-target usage is asked.
    if ((usage & D3DUSAGE_RENDERTARGET) != 0 && !gl::IsRenderTargetFormat(checkFormat)) {
      return D3DERR_NOTAVAILABLE;
    }
    return D3D_OK;
  }

  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT,
                                 D3DFORMAT depthStencilFormat) override {
    if (adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) return D3DERR_NOTAVAILABLE;
    // The display and target formats take no part in the answer: a depth format matches whenever
    // the adapter lists it.
    return Contains(display_.adapters[adapter].depthFormats, depthStencilFormat)
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
  }

  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, Window* window, DWORD,
                       D3DPRESENT_PARAMETERS* params, Device** device) override {
    // The output is cleared before any check, so a caller that ignores the error code finds null
    // and not a stale pointer.
    if (device != nullptr) *device = nullptr;
    if (adapter >= GetAdapterCount() || device == nullptr) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) return D3DERR_NOTAVAILABLE;
    gl::GlDevice::Adapter info;
    info.ordinal = adapter;
    info.caps = CapsFor(display_.adapters[adapter], adapter, type);
    return gl::GlDevice::Create(info, window, params, device);
  }

 private:
  // Being private, the destructor can't be reached by outside code through this class, which
  // leaves Release as the way to end the object.
  ~GlDirect3D() = default;

  // Starts at 1: the creator already holds a reference and must Release it without a prior AddRef.
  std::atomic<DWORD> refs_{1};
  DisplayDescription display_;
};

// Cuts text that does not fit and always ends it with a zero: a 20-character text in a 16-byte
// field keeps 15 characters. The size must be at least 1, since size - 1 is unsigned and would
// wrap.
void CopyText(char* out, size_t size, const std::string& text) {
  const size_t n = std::min(size - 1, text.size());
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

D3DFORMAT FormatOfSdlMode(const SDL_DisplayMode& mode) {
  // Every depth other than 16 bits is reported as X8R8G8B8, so a 24-bit desktop counts as a 32-bit
  // one.
  return SDL_BITSPERPIXEL(mode.format) == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
}

// The modes of an SDL display, when SDL's video runs with a driver that has displays.
bool SdlModes(AdapterDescription& adapter) {
  // The early returns all come before the adapter is written to, so after false the caller can
  // fill in its own desktop and modes without clearing anything.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
      std::strcmp(driver, "dummy") == 0) {
    return false;
  }
  SDL_DisplayMode desktop{};
  if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return false;
  adapter.desktop =
      D3DDISPLAYMODE{static_cast<UINT>(desktop.w), static_cast<UINT>(desktop.h),
                     static_cast<UINT>(desktop.refresh_rate), FormatOfSdlMode(desktop)};
  // SDL returns a negative count on error. The loop then adds nothing, and the desktop mode set
  // above still stands.
  const int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode{};
    if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
    adapter.modes.push_back(D3DDISPLAYMODE{static_cast<UINT>(mode.w), static_cast<UINT>(mode.h),
                                           static_cast<UINT>(mode.refresh_rate),
                                           FormatOfSdlMode(mode)});
  }
  return true;
}

}  // namespace

DisplayDescription DescribeThisDisplay() {
  DisplayDescription display;
  const gl::GlFacts& facts = gl::ProbeGl();
  // Without a working GL the description has no adapters, so an adapter count taken from it is 0.
  if (!facts.ok) return display;
  AdapterDescription adapter;
  CopyText(adapter.identifier.Driver, sizeof(adapter.identifier.Driver), "OpenGL");
  CopyText(adapter.identifier.Description, sizeof(adapter.identifier.Description), facts.renderer);
  CopyText(adapter.identifier.DeviceName, sizeof(adapter.identifier.DeviceName), "\\\\.\\DISPLAY1");
  if (!SdlModes(adapter)) {
    // Headless: a desktop and a fixed list of the common modes in both display formats.
    adapter.desktop = D3DDISPLAYMODE{1024, 768, 60, D3DFMT_X8R8G8B8};
    static constexpr UINT kSizes[][2] = {{640, 480},   {800, 600},  {1024, 768}, {1280, 720},
                                         {1280, 1024}, {1600, 900}, {1920, 1080}};
    // Seven sizes in two formats give 14 modes, grouped by format and all at 60 Hz.
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
      for (const auto& size : kSizes) {
        adapter.modes.push_back(D3DDISPLAYMODE{size[0], size[1], 60, format});
      }
    }
  }
  // Directional lights are drawn (point and spot lights are not); fog per vertex and by table.
  adapter.vertexProcessingCaps = D3DVTXPCAPS_DIRECTIONALLIGHTS;
  adapter.textureCaps =
      D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP;
  // The anisotropy bit follows the probe, so CapsFor offers a degree above 1 here only when GL has
  // one.
  adapter.rasterCaps = D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
                       (facts.maxAnisotropy > 0 ? D3DPRASTERCAPS_ANISOTROPY : 0);
  adapter.maxVertexIndex = 0xFFFFFF;
  adapter.depthFormats = facts.depthFormats;
  adapter.fullScreenFormats = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
  display.adapters.push_back(std::move(adapter));
  return display;
}

// The description is copied into the new object, so the caller's may change or go away afterwards.
// The caller owns the one reference the object starts with.
Direct3D* CreateDirect3DForDisplay(const DisplayDescription& display) {
  if (!gl::ProbeGl().ok) return nullptr;
  return new GlDirect3D(display);
}

Direct3D* Direct3DCreate9(UINT sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  if (!gl::ProbeGl().ok) return nullptr;
  return CreateDirect3DForDisplay(DescribeThisDisplay());
}

void FailNextPresent(Device* device) {
  gl::FailNextPresentOf(device);
}

size_t LiveGlObjectCount() {
  return gl::LiveObjects();
}

}  // namespace gfx
