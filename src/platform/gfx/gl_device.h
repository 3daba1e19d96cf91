#pragma once
// The OpenGL device behind gfx::Device: the emulated state record pushed to GL at draw and
// clear time, the off-screen back buffer, state blocks, loss and reset, and the thread that
// owns the context. Internal to the layer.

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/gfx/d3d9_device.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/gl_resources.h"
#include "platform/gfx/gl_shaders.h"
#include "platform/gfx/gl_state.h"

namespace gfx::gl {

class StateBlockImpl;

// An effect pass drawing in place of the device's own programs (effect.cpp).
class EffectPass {
 public:
  virtual GLuint ProgramName() const = 0;
  // Sends the pass's values and binds its textures; `offset` is the device's pixel-centre
  // shift in clip units.
  virtual void Upload(const float offset[2]) = 0;

 protected:
  ~EffectPass() = default;
};

// The GL state last set, so that a draw sets only what changed.
struct AppliedGl {
  bool valid = false;
  GLuint program = 0;
  GLint viewport[4] = {};
  double depthRange[2] = {};
  bool scissor = false;
  GLint scissorBox[4] = {};
  bool depthTest = false;
  GLenum depthFunc = 0;
  bool depthMask = true;
  bool cull = false;
  GLenum cullFace = 0;
  bool blend = false;
  GLenum blendSrc = 0;
  GLenum blendDst = 0;
  GLenum blendSrcAlpha = 0;
  GLenum blendDstAlpha = 0;
  GLenum blendOp = 0;
  GLenum blendOpAlpha = 0;
  bool colourMask[4] = {true, true, true, true};
  GLenum polygonMode = 0;
  bool stencil = false;
  GLuint textures[kTextureStageCount] = {};
  DWORD samplerStates[kTextureStageCount][kSamplerStateCount] = {};
  bool samplerValid[kTextureStageCount] = {};
};

class GlDevice final : public Device {
 public:
  struct Adapter {
    UINT ordinal = 0;
    D3DCAPS9 caps{};
  };
  // Makes the device on the calling thread; null result with the failure's code.
  static HRESULT Create(const Adapter& adapter, Window* window, D3DPRESENT_PARAMETERS* params,
                        Device** device);

  DWORD AddRef() override;
  DWORD Release() override;

  HRESULT AcquireThread() override;
  HRESULT ReleaseThread() override;
  bool OwnedByThisThread() override;

  HRESULT TestCooperativeLevel() override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
  HRESULT Present() override;
  UINT GetAvailableTextureMem() override;
  HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
  HRESULT EvictManagedResources() override;

  HRESULT GetRenderTarget(DWORD index, Surface** surface) override;
  HRESULT SetRenderTarget(DWORD index, Surface* surface) override;
  HRESULT GetDepthStencilSurface(Surface** surface) override;
  HRESULT SetDepthStencilSurface(Surface* surface) override;

  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, Texture** texture) override;
  HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            CubeTexture** texture) override;
  HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                              D3DFORMAT format, D3DPOOL pool, VolumeTexture** texture) override;
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                    D3DMULTISAMPLE_TYPE multisample, DWORD quality, BOOL discard,
                                    Surface** surface) override;
  HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                      Surface** surface) override;
  HRESULT StretchRect(Surface* source, const RECT* sourceRect, Surface* destination,
                      const RECT* destinationRect, D3DTEXTUREFILTERTYPE filter) override;
  HRESULT UpdateSurface(Surface* source, const RECT* sourceRect, Surface* destination,
                        const POINT* destinationPoint) override;
  HRESULT GetRenderTargetData(Surface* renderTarget, Surface* destination) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             VertexBuffer** buffer) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IndexBuffer** buffer) override;
  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                  VertexDeclaration** declaration) override;

  HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, StateBlock** block) override;
  HRESULT BeginStateBlock() override;
  HRESULT EndStateBlock(StateBlock** block) override;

  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                DWORD stencil) override;
  HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT9* viewport) override;

  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
  HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
  HRESULT LightEnable(DWORD index, BOOL enable) override;
  HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
  HRESULT SetMaterial(const D3DMATERIAL9* material) override;
  HRESULT GetMaterial(D3DMATERIAL9* material) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
  HRESULT SetTexture(DWORD stage, BaseTexture* texture) override;
  HRESULT GetTexture(DWORD stage, BaseTexture** texture) override;
  HRESULT SetGammaRamp(const D3DGAMMARAMP* ramp) override;
  HRESULT GetGammaRamp(D3DGAMMARAMP* ramp) override;

  HRESULT SetFVF(DWORD fvf) override;
  HRESULT SetVertexDeclaration(VertexDeclaration* declaration) override;
  HRESULT SetStreamSource(UINT stream, VertexBuffer* buffer, UINT offset, UINT stride) override;
  HRESULT SetIndices(IndexBuffer* buffer) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertex, UINT minIndex,
                               UINT vertexCount, UINT startIndex, UINT primitiveCount) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                          UINT stride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                 UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                 const void* vertices, UINT stride) override;

  // For the layer: the calling thread owns the device and its context is current (pending
  // deletions run first). Every entry point starts here.
  bool Enter();
  // A resource whose last reference went: deleted now when the context is current on this
  // thread, else when the owner next enters.
  void DestroyResource(Resource* resource);
  void TrackResource(Resource* resource);
  void FailNextPresent() { failNextPresent_ = true; }
  void ClearFailNextPresent() { failNextPresent_ = false; }
  // A colour surface of this device, or null.
  SurfaceImpl* OwnColourSurface(Surface* surface);
  // Copies a rectangle of one colour surface into one of another.
  HRESULT CopyRect(SurfaceImpl* source, const RECT& sourceRect, SurfaceImpl* destination,
                   const RECT& destinationRect, int filter);
  // The state record the state blocks read and write; the recording block while recording.
  DeviceState& State() { return state_; }
  StateBlockImpl* Recording() { return recording_; }
  // The device's single-thread lock for reference counts.
  static std::mutex& RefLock();
  // Called by Apply: the states of the mask now hold new values.
  void ApplyBlock(const StateMask& mask, const DeviceState& values);
  // The pass that draws the next draws (null: the device's own programs).
  void SetEffectPass(EffectPass* pass) { effectPass_ = pass; }
  EffectPass* CurrentEffectPass() const { return effectPass_; }

 private:
  GlDevice(const Adapter& adapter, Window* window, std::unique_ptr<Context> context);
  ~GlDevice();
  bool MakeBackBuffer(const D3DPRESENT_PARAMETERS& params);
  void ReleaseBackBuffer();
  void BindTargets();
  void ShowWithGamma(const RECT& client);
  void DrainPendingLocked();
  void PushState(const VertexLayout& layout, bool pretransformed);
  bool BindVertexInput(const VertexLayout& layout, const GLuint* buffers, const UINT* offsets,
                       const UINT* strides, int32_t baseVertex);
  const VertexLayout* CurrentLayout() const;
  HRESULT DrawCommon(D3DPRIMITIVETYPE type, UINT primitiveCount, bool indexed, int32_t baseVertex,
                     UINT startVertexOrIndex, UINT minIndex, UINT vertexCount,
                     const void* upVertices, UINT upStride, const void* upIndices,
                     D3DFORMAT upIndexFormat);
  void InvalidateApplied() { applied_.valid = false; }
  // A deleted texture's name may come back for a new one: what the units held is unknown.
  void ForgetBoundTextures() {
    for (GLuint& name : applied_.textures) name = 0;
  }

  std::atomic<DWORD> refs_{1};
  Adapter adapter_;
  Window* window_;
  std::unique_ptr<Context> context_;
  std::atomic<std::thread::id> owner_;
  D3DPRESENT_PARAMETERS params_{};
  DeviceState state_;
  StateBlockImpl* recording_ = nullptr;
  DeviceSurface* backBuffer_ = nullptr;
  DeviceSurface* autoDepth_ = nullptr;
  BindRef<SurfaceImpl> renderTarget_;
  BindRef<SurfaceImpl> depthSurface_;
  std::mutex resourcesLock_;
  std::set<Resource*> resources_;
  std::vector<Resource*> pendingDestroy_;
  std::atomic<bool> hasPending_{false};
  std::atomic<bool> failNextPresent_{false};
  bool lost_ = false;
  bool inScene_ = false;
  D3DGAMMARAMP gamma_{};
  GLuint framebuffer_ = 0;
  GLuint presentFramebuffer_ = 0;
  GLuint gammaProgram_ = 0;
  GLint gammaSizes_ = -1;
  GLuint gammaRamp_ = 0;
  bool gammaIdentity_ = true;
  bool gammaChanged_ = false;
  bool attachmentsChanged_ = true;
  uint32_t enabledSlots_ = 0;
  GLuint vertexArray_ = 0;
  GLuint upVertices_ = 0;
  GLuint upIndices_ = 0;
  GLuint samplers_[kTextureStageCount] = {};
  bool framebufferComplete_ = false;
  float glAnisotropy_ = 0;
  DWORD cachedFvf_ = 0xFFFFFFFFu;
  VertexLayout fvfLayout_;
  ProgramCache programs_;
  AppliedGl applied_;
  ProgramKey lastKey_{};
  Program* lastProgram_ = nullptr;
  bool keyValid_ = false;
  EffectPass* effectPass_ = nullptr;
};

// A set of states and their values.
class StateBlockImpl final : public StateBlock, public Resource {
 public:
  StateBlockImpl(GlDevice* device, const StateMask& mask)
      : Resource(device, D3DPOOL_DEFAULT), mask_(mask) {}
  DWORD AddRef() override { return AddRefPublic(); }
  DWORD Release() override { return ReleasePublic(); }
  HRESULT Capture() override;
  HRESULT Apply() override;
  bool BlocksReset() const override { return true; }
  StateMask& Mask() { return mask_; }
  DeviceState& Values() { return values_; }

 private:
  StateMask mask_;
  DeviceState values_;
};

// The test switch behind gfx::FailNextPresent, and its reset.
void FailNextPresentOf(Device* device);
void ClearFailNextPresent();

}  // namespace gfx::gl
