#pragma once
// Our Direct3D-9-shaped graphics device: the adapter object (Direct3D), the device and its
// resources, as abstract interfaces with reference counts. The implementation behind them is
// OpenGL 3.3 core (gl_direct3d.cpp and its neighbours): in a window made through SDL2, or
// headless on an EGL surfaceless context (Mesa's software renderer). Tests may put their own
// implementation behind the same interfaces (a recording device, a described display).
//
//   gfx::Direct3D* d3d = gfx::Direct3DCreate9(gfx::D3D_SDK_VERSION);
//   gfx::D3DPRESENT_PARAMETERS pp{...};
//   gfx::Device* device = nullptr;
//   d3d->CreateDevice(0, gfx::D3DDEVTYPE_HAL, window, flags, &pp, &device);
//   device->BeginScene(); ... device->EndScene(); device->Present();
//   device->Release(); d3d->Release();
//
// Threads: a device's context is current on one thread at a time. The thread that creates the
// device owns it; ReleaseThread hands it over and AcquireThread takes it on another thread.
// A call from a thread that does not own the device does nothing and returns
// D3DERR_INVALIDCALL (or 0 / null where the call has no result word).
//
// The back buffer is an off-screen framebuffer; Present shows it in the window (a headless
// window has nothing to show), so reading back, copying and gamma work alike in both.
//
// Reset semantics (as the rendering library relies on them): after Present reports
// D3DERR_DEVICELOST, TestCooperativeLevel answers D3DERR_DEVICENOTRESET; Reset fails with
// D3DERR_INVALIDCALL while the caller still holds a default-pool resource, a state block, or a
// reference to the back buffer or the automatic depth surface; a successful Reset brings every
// device state back to its default.

#include <cstddef>
#include <cstdint>

#include "platform/gfx/d3d9_types.h"

namespace gfx {

class Window;

struct D3DPRESENT_PARAMETERS {
  UINT BackBufferWidth;
  UINT BackBufferHeight;
  D3DFORMAT BackBufferFormat;
  UINT BackBufferCount;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  DWORD MultiSampleQuality;
  D3DSWAPEFFECT SwapEffect;
  Window* hDeviceWindow;
  BOOL Windowed;
  BOOL EnableAutoDepthStencil;
  D3DFORMAT AutoDepthStencilFormat;
  DWORD Flags;
  UINT FullScreen_RefreshRateInHz;
  UINT PresentationInterval;
};

// Every object of the device counts its references; the last Release frees it.
class Unknown {
 public:
  virtual DWORD AddRef() = 0;
  // The count left; 0 when the object is gone.
  virtual DWORD Release() = 0;

 protected:
  virtual ~Unknown() = default;
};

class Surface : public Unknown {
 public:
  virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
  // Colour surfaces lock as 32-bit BGRA rows (16-bit for the 16-bit formats), top row first;
  // a depth surface does not lock.
  virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  virtual HRESULT UnlockRect() = 0;
};

class BaseTexture : public Unknown {
 public:
  virtual DWORD GetLevelCount() = 0;
  virtual D3DRESOURCETYPE GetType() = 0;
};

class Texture : public BaseTexture {
 public:
  virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
  // The surface of a level, with a reference for the caller.
  virtual HRESULT GetSurfaceLevel(UINT level, Surface** surface) = 0;
  virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  virtual HRESULT UnlockRect(UINT level) = 0;
};

// Six square faces, each with its mip levels; a stage samples it by a direction (three
// texture coordinates). Faces are laid out as Direct3D lays them.
class CubeTexture : public BaseTexture {
 public:
  virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
  // The surface of a face's level, with a reference for the caller.
  virtual HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, Surface** surface) = 0;
  virtual HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked,
                           const RECT* rect, DWORD flags) = 0;
  virtual HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) = 0;
};

// A texture of width x height x depth texels with mip levels; a stage samples it by three
// texture coordinates. Locks hand out slices of rows, front slice first.
class VolumeTexture : public BaseTexture {
 public:
  virtual HRESULT GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) = 0;
  virtual HRESULT LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) = 0;
  virtual HRESULT UnlockBox(UINT level) = 0;
};

// A recorded set of device states; Apply sets them again.
class StateBlock : public Unknown {
 public:
  // Records the current values of the states the block holds.
  virtual HRESULT Capture() = 0;
  virtual HRESULT Apply() = 0;
};

class VertexDeclaration : public Unknown {
 public:
  // The elements up to and including the end marker; *count gets their number.
  virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) = 0;
};

class VertexBuffer : public Unknown {
 public:
  virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual UINT Size() = 0;
};

class IndexBuffer : public Unknown {
 public:
  virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual UINT Size() = 0;
  virtual D3DFORMAT Format() = 0;  // D3DFMT_INDEX16 or D3DFMT_INDEX32
};

class Device : public Unknown {
 public:
  // Thread ownership of the device's context (see the head of this file).
  virtual HRESULT AcquireThread() = 0;
  virtual HRESULT ReleaseThread() = 0;
  virtual bool OwnedByThisThread() = 0;

  // Loss and reset.
  virtual HRESULT TestCooperativeLevel() = 0;
  virtual HRESULT Reset(D3DPRESENT_PARAMETERS* params) = 0;
  virtual HRESULT Present() = 0;
  virtual UINT GetAvailableTextureMem() = 0;
  virtual HRESULT GetDeviceCaps(D3DCAPS9* caps) = 0;
  virtual HRESULT EvictManagedResources() = 0;

  // Surfaces and targets. Get* add a reference for the caller.
  virtual HRESULT GetRenderTarget(DWORD index, Surface** surface) = 0;
  virtual HRESULT SetRenderTarget(DWORD index, Surface* surface) = 0;
  virtual HRESULT GetDepthStencilSurface(Surface** surface) = 0;
  virtual HRESULT SetDepthStencilSurface(Surface* surface) = 0;

  // Resources.
  virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, Texture** texture) = 0;
  // Cube textures (render targets too: each face's level is a target) and volume textures, in
  // the formats of CreateTexture (volumes: not the block formats).
  virtual HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                                    D3DPOOL pool, CubeTexture** texture) = 0;
  virtual HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                      D3DFORMAT format, D3DPOOL pool, VolumeTexture** texture) = 0;
  virtual HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                            D3DMULTISAMPLE_TYPE multisample, DWORD quality,
                                            BOOL discard, Surface** surface) = 0;
  // A surface of pixels that locks and copies but is not drawn into (not a render target).
  virtual HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DPOOL pool, Surface** surface) = 0;

  // Copies between colour surfaces of the device (the back buffer, texture levels, plain
  // surfaces). Rectangles lie inside their surfaces (null: all of it).
  // StretchRect scales the source rectangle into the destination one (D3DTEXF_NONE and
  // D3DTEXF_POINT: nearest pixel, D3DTEXF_LINEAR: bilinear), converting the format.
  virtual HRESULT StretchRect(Surface* source, const RECT* sourceRect, Surface* destination,
                              const RECT* destinationRect, D3DTEXTUREFILTERTYPE filter) = 0;
  // Copies the source rectangle unscaled to the point of a destination of the same format.
  virtual HRESULT UpdateSurface(Surface* source, const RECT* sourceRect, Surface* destination,
                                const POINT* destinationPoint) = 0;
  // Copies a render target into a surface of its size and format.
  virtual HRESULT GetRenderTargetData(Surface* renderTarget, Surface* destination) = 0;
  virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     VertexBuffer** buffer) = 0;
  virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IndexBuffer** buffer) = 0;
  virtual HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                          VertexDeclaration** declaration) = 0;

  // State blocks: a block of a type records that type's states as they are now; between
  // BeginStateBlock and EndStateBlock the state calls are recorded into a new block and not
  // applied.
  virtual HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, StateBlock** block) = 0;
  virtual HRESULT BeginStateBlock() = 0;
  virtual HRESULT EndStateBlock(StateBlock** block) = 0;

  // The frame.
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  // Clears the rectangles (all of the viewport when count is 0), always within the viewport.
  virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                        DWORD stencil) = 0;
  virtual HRESULT SetViewport(const D3DVIEWPORT9* viewport) = 0;
  virtual HRESULT GetViewport(D3DVIEWPORT9* viewport) = 0;

  // Fixed-function states.
  virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
  virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
  virtual HRESULT SetLight(DWORD index, const D3DLIGHT9* light) = 0;
  virtual HRESULT GetLight(DWORD index, D3DLIGHT9* light) = 0;
  virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
  virtual HRESULT GetLightEnable(DWORD index, BOOL* enable) = 0;
  virtual HRESULT SetMaterial(const D3DMATERIAL9* material) = 0;
  virtual HRESULT GetMaterial(D3DMATERIAL9* material) = 0;
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
  virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
  virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                       DWORD* value) = 0;
  virtual HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;
  virtual HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) = 0;
  virtual HRESULT SetTexture(DWORD stage, BaseTexture* texture) = 0;
  // The stage's texture with a reference for the caller, or null.
  virtual HRESULT GetTexture(DWORD stage, BaseTexture** texture) = 0;
  virtual HRESULT SetGammaRamp(const D3DGAMMARAMP* ramp) = 0;
  virtual HRESULT GetGammaRamp(D3DGAMMARAMP* ramp) = 0;

  // Vertex input and drawing.
  virtual HRESULT SetFVF(DWORD fvf) = 0;
  virtual HRESULT SetVertexDeclaration(VertexDeclaration* declaration) = 0;
  virtual HRESULT SetStreamSource(UINT stream, VertexBuffer* buffer, UINT offset, UINT stride) = 0;
  virtual HRESULT SetIndices(IndexBuffer* buffer) = 0;
  virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
  virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertex, UINT minIndex,
                                       UINT vertexCount, UINT startIndex, UINT primitiveCount) = 0;
  virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                  UINT stride) = 0;
  virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                         UINT primitiveCount, const void* indices,
                                         D3DFORMAT indexFormat, const void* vertices,
                                         UINT stride) = 0;
};

// The adapter object: what the display offers and the device factory.
class Direct3D : public Unknown {
 public:
  virtual UINT GetAdapterCount() = 0;
  virtual HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags,
                                       D3DADAPTER_IDENTIFIER9* identifier) = 0;
  virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
  // The modes of one format as the display reports them (repeats included).
  virtual UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) = 0;
  virtual HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT index,
                                   D3DDISPLAYMODE* mode) = 0;
  virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) = 0;
  virtual HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                  D3DFORMAT backBufferFormat, BOOL windowed) = 0;
  virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                    DWORD usage, D3DRESOURCETYPE resourceType,
                                    D3DFORMAT checkFormat) = 0;
  virtual HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                         D3DFORMAT renderTargetFormat,
                                         D3DFORMAT depthStencilFormat) = 0;
  virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, Window* window, DWORD behaviourFlags,
                               D3DPRESENT_PARAMETERS* params, Device** device) = 0;
};

// The OpenGL-backed adapter object for this machine's display (an SDL2 display when a video
// driver with OpenGL is available, else the EGL surfaceless device), or null when no OpenGL
// 3.3 context can be made or the version word is not D3D_SDK_VERSION.
Direct3D* Direct3DCreate9(UINT sdkVersion);

}  // namespace gfx
