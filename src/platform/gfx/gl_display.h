#pragma once
// Windows and displays of the OpenGL device, and the switches its tests use.
//
// A device draws in a Window: an SDL2 window on a desktop, or a headless window (a size and
// nothing to show) whose device runs on an EGL surfaceless context. The adapter object can
// also be made for a described display (adapters, identifiers, modes as a driver lists them,
// capability bits, depth formats): its devices are real OpenGL devices, headless, and only the
// enumeration answers come from the description. The rendering library's tests enumerate such
// displays.

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/gfx/d3d9_device.h"

namespace gfx {

class Window {
 public:
  virtual ~Window() = default;
  // The client area: left 0, top 0, right the width, bottom the height.
  virtual RECT ClientRect() const = 0;
  virtual bool Headless() const = 0;
};

// A window with nothing to show, of the given client size.
std::unique_ptr<Window> CreateHeadlessWindow(UINT width, UINT height);
// A resizable headless window (tests that change the window between resets).
void ResizeHeadlessWindow(Window& window, UINT width, UINT height);
// An SDL2 window with an OpenGL surface, or null when the video driver has no OpenGL.
std::unique_ptr<Window> CreateSdlWindow(const char* title, UINT width, UINT height,
                                        bool fullScreen);

struct AdapterDescription {
  D3DADAPTER_IDENTIFIER9 identifier{};
  D3DDISPLAYMODE desktop{};
  // Every mode as the driver lists it, all formats, repeats included.
  std::vector<D3DDISPLAYMODE> modes;
  DWORD vertexProcessingCaps = 0;
  DWORD textureCaps = 0;
  DWORD rasterCaps = 0;
  DWORD maxVertexIndex = 0xFFFFFF;
  // The depth formats CheckDeviceFormat (usage depth-stencil) and CheckDepthStencilMatch accept.
  std::vector<D3DFORMAT> depthFormats;
  // The display formats CheckDeviceType accepts for a full-screen device.
  std::vector<D3DFORMAT> fullScreenFormats;
};

struct DisplayDescription {
  std::vector<AdapterDescription> adapters;
};

// This machine's display as the OpenGL device sees it: one adapter named by the GL renderer
// string, the desktop mode, the display's modes (a fixed list when headless).
DisplayDescription DescribeThisDisplay();
// The adapter object for a described display; null when no OpenGL context can be made.
Direct3D* CreateDirect3DForDisplay(const DisplayDescription& display);

// Test switches.
// The device's next Present fails with D3DERR_DEVICELOST (OpenGL loses nothing by itself).
void FailNextPresent(Device* device);
// OpenGL objects (textures, buffers, framebuffers, renderbuffers, programs, shaders, vertex
// arrays) made by every device of the process and not yet deleted.
size_t LiveGlObjectCount();

}  // namespace gfx
