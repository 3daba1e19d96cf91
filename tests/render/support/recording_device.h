/*
 * Stands in for a real device so that callers can run without a graphics driver and be judged by
 * the text they leave in calls. Most methods are stubs, and only the overrides that call Record
 * add a line. Blocks made by the device write back into the same list, so their lines fall in
 * order with the device's own. Creation calls either hand out a small counted object or go through
 * None, which nulls the result and fails. A derived device can override the stubs it needs and add
 * lines through Record.
 */
#pragma once
// A graphics device that records the calls the device-state cache and the renderer's state
// calls make (one line each, in order) and answers every other call with success and nothing.
// Its state blocks and textures are plain counted objects; a block's Apply is recorded too.

#include <string>
#include <vector>

#include "platform/gfx/d3d9_device.h"

namespace testsupport {

// Declared early because RecordedBlock keeps a reference to the device, while the device's
// NewBlock needs the whole block type.
class RecordingDevice;

// A counted object that deletes itself at its last release.
template <typename Interface>
class Counted : public Interface {
 public:
  gfx::DWORD AddRef() override { return ++refs_; }
  gfx::DWORD Release() override {
    // The count is copied first because refs_ is gone once the object has deleted itself.
    const gfx::DWORD left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 private:
  // Starts at one, the creator's own reference, so a single Release without any AddRef deletes the
  // object.
  gfx::DWORD refs_ = 1;
};

// Ties an id to the device that logs it. Apply is defined outside the class, since calling Record
// needs the complete RecordingDevice.
class RecordedBlock : public Counted<gfx::StateBlock> {
 public:
  RecordedBlock(RecordingDevice& device, int id) : device_(device), id_(id) {}
  // Succeeds without saving any state and without a line in the log.
  gfx::HRESULT Capture() override { return gfx::D3D_OK; }
  gfx::HRESULT Apply() override;
  int Id() const { return id_; }

 private:
  RecordingDevice& device_;
  int id_;
};

// A texture with an identity but no storage: it claims one level, yet gives out neither a surface
// nor a lock. Code that fills textures will see its LockRect fail here.
class RecordedTexture : public Counted<gfx::Texture> {
 public:
  gfx::DWORD GetLevelCount() override { return 1; }
  gfx::D3DRESOURCETYPE GetType() override { return gfx::D3DRTYPE_TEXTURE; }
  // The description is left as the caller had it, so nothing about size or format can be read from
  // this texture.
  gfx::HRESULT GetLevelDesc(gfx::UINT, gfx::D3DSURFACE_DESC*) override { return gfx::D3D_OK; }
  gfx::HRESULT GetSurfaceLevel(gfx::UINT, gfx::Surface** surface) override {
    *surface = nullptr;
    return gfx::D3DERR_INVALIDCALL;
  }
  // The locked rectangle is not written on this failure, so the result has to be checked before
  // its pointer is used.
  gfx::HRESULT LockRect(gfx::UINT, gfx::D3DLOCKED_RECT*, const gfx::RECT*, gfx::DWORD) override {
    return gfx::D3DERR_INVALIDCALL;
  }
  gfx::HRESULT UnlockRect(gfx::UINT) override { return gfx::D3D_OK; }
};

// Calls that merely succeed change nothing, and what was set cannot be read back through the Get
// methods; look at calls, lastMatrix and lastTexture instead.
class RecordingDevice : public gfx::Device {
 public:
  // The recorded calls, e.g. "SetTexture 2 <texture>", "SetRenderState 137 0",
  // "SetTransform 256", "SetStreamSource 0 <buffer> 12", "Apply 7".
  std::vector<std::string> calls;
  // The last matrix and texture the device was given.
  gfx::D3DMATRIX lastMatrix{};
  // A plain pointer without a reference of its own: good for comparing, but it may dangle once the
  // texture's owner has released it.
  gfx::BaseTexture* lastTexture = nullptr;

  // A block that records its Apply as "Apply <id>" (owned by the caller: Release it).
  RecordedBlock* NewBlock(int id) { return new RecordedBlock(*this, id); }
  // Texture names in the log: the order in which the log first saw them.
  std::string Name(const void* object);
  // Public so that blocks, and devices derived from this one, can put their own lines in the same
  // sequence.
  void Record(const std::string& call) { calls.push_back(call); }
  // Counts the lines that begin with prefix. End it with a space to keep numbers apart, as
  // "SetRenderState 13 " does not match "SetRenderState 137 0".
  size_t Count(const std::string& prefix) const;

  // Counting is switched off: the device belongs to whoever declared it, so a caller's Release
  // does not destroy it.
  gfx::DWORD AddRef() override { return 1; }
  gfx::DWORD Release() override { return 1; }
  gfx::HRESULT AcquireThread() override { return gfx::D3D_OK; }
  gfx::HRESULT ReleaseThread() override { return gfx::D3D_OK; }
  // Any thread is told that it owns the device, whatever AcquireThread and ReleaseThread were
  // asked before.
  bool OwnedByThisThread() override { return true; }
  gfx::HRESULT TestCooperativeLevel() override { return gfx::D3D_OK; }
  gfx::HRESULT Reset(gfx::D3DPRESENT_PARAMETERS*) override { return gfx::D3D_OK; }
  gfx::HRESULT Present() override { return gfx::D3D_OK; }
  gfx::UINT GetAvailableTextureMem() override { return 0; }
  // Reports success but writes no caps, so the caller's structure keeps the values it came with.
  gfx::HRESULT GetDeviceCaps(gfx::D3DCAPS9*) override { return gfx::D3D_OK; }
  gfx::HRESULT EvictManagedResources() override { return gfx::D3D_OK; }
  gfx::HRESULT GetRenderTarget(gfx::DWORD, gfx::Surface** s) override { return None(s); }
  gfx::HRESULT SetRenderTarget(gfx::DWORD, gfx::Surface*) override { return gfx::D3D_OK; }
  gfx::HRESULT GetDepthStencilSurface(gfx::Surface** s) override { return None(s); }
  gfx::HRESULT SetDepthStencilSurface(gfx::Surface*) override { return gfx::D3D_OK; }
  // Each call makes a fresh texture whatever size or format was asked for. The caller holds its
  // one reference and must Release it.
  gfx::HRESULT CreateTexture(gfx::UINT, gfx::UINT, gfx::UINT, gfx::DWORD, gfx::D3DFORMAT,
                             gfx::D3DPOOL, gfx::Texture** t) override {
    *t = new RecordedTexture;
    return gfx::D3D_OK;
  }
  gfx::HRESULT CreateDepthStencilSurface(gfx::UINT, gfx::UINT, gfx::D3DFORMAT,
                                         gfx::D3DMULTISAMPLE_TYPE, gfx::DWORD, gfx::BOOL,
                                         gfx::Surface** s) override {
    return None(s);
  }
  gfx::HRESULT CreateCubeTexture(gfx::UINT, gfx::UINT, gfx::DWORD, gfx::D3DFORMAT, gfx::D3DPOOL,
                                 gfx::CubeTexture** t) override {
    return None(t);
  }
  gfx::HRESULT CreateVolumeTexture(gfx::UINT, gfx::UINT, gfx::UINT, gfx::UINT, gfx::DWORD,
                                   gfx::D3DFORMAT, gfx::D3DPOOL, gfx::VolumeTexture** t) override {
    return None(t);
  }
  gfx::HRESULT CreateOffscreenPlainSurface(gfx::UINT, gfx::UINT, gfx::D3DFORMAT, gfx::D3DPOOL,
                                           gfx::Surface** s) override {
    return None(s);
  }
  gfx::HRESULT StretchRect(gfx::Surface*, const gfx::RECT*, gfx::Surface*, const gfx::RECT*,
                           gfx::D3DTEXTUREFILTERTYPE) override {
    // Only the name is logged, so surfaces and rectangles cannot be checked from this line.
    Record("StretchRect");
    return gfx::D3D_OK;
  }
  gfx::HRESULT UpdateSurface(gfx::Surface*, const gfx::RECT*, gfx::Surface*,
                             const gfx::POINT*) override {
    Record("UpdateSurface");
    return gfx::D3D_OK;
  }
  gfx::HRESULT GetRenderTargetData(gfx::Surface*, gfx::Surface*) override {
    Record("GetRenderTargetData");
    return gfx::D3D_OK;
  }
  // No buffer is made and the call fails. A device whose buffers must hold data overrides this and
  // CreateIndexBuffer.
  gfx::HRESULT CreateVertexBuffer(gfx::UINT, gfx::DWORD, gfx::DWORD, gfx::D3DPOOL,
                                  gfx::VertexBuffer** b) override {
    return None(b);
  }
  gfx::HRESULT CreateIndexBuffer(gfx::UINT, gfx::DWORD, gfx::D3DFORMAT, gfx::D3DPOOL,
                                 gfx::IndexBuffer** b) override {
    return None(b);
  }
  gfx::HRESULT CreateVertexDeclaration(const gfx::D3DVERTEXELEMENT9*,
                                       gfx::VertexDeclaration** d) override {
    return None(d);
  }
  // These blocks share the id -1, so their "Apply -1" lines stand apart from blocks made by
  // NewBlock with an id of the caller's choice.
  gfx::HRESULT CreateStateBlock(gfx::D3DSTATEBLOCKTYPE, gfx::StateBlock** b) override {
    *b = NewBlock(-1);
    return gfx::D3D_OK;
  }
  gfx::HRESULT BeginStateBlock() override { return gfx::D3D_OK; }
  // Recording between BeginStateBlock and EndStateBlock yields no block: the caller gets null and
  // a failure.
  gfx::HRESULT EndStateBlock(gfx::StateBlock** b) override { return None(b); }
  gfx::HRESULT BeginScene() override { return gfx::D3D_OK; }
  gfx::HRESULT EndScene() override { return gfx::D3D_OK; }
  gfx::HRESULT Clear(gfx::DWORD, const gfx::D3DRECT*, gfx::DWORD, gfx::D3DCOLOR, float,
                     gfx::DWORD) override {
    return gfx::D3D_OK;
  }
  gfx::HRESULT SetViewport(const gfx::D3DVIEWPORT9*) override { return gfx::D3D_OK; }
  gfx::HRESULT GetViewport(gfx::D3DVIEWPORT9*) override { return gfx::D3D_OK; }
  gfx::HRESULT SetTransform(gfx::D3DTRANSFORMSTATETYPE state, const gfx::D3DMATRIX* m) override;
  gfx::HRESULT GetTransform(gfx::D3DTRANSFORMSTATETYPE, gfx::D3DMATRIX*) override {
    return gfx::D3D_OK;
  }
  gfx::HRESULT SetLight(gfx::DWORD, const gfx::D3DLIGHT9*) override { return gfx::D3D_OK; }
  gfx::HRESULT GetLight(gfx::DWORD, gfx::D3DLIGHT9*) override { return gfx::D3D_OK; }
  gfx::HRESULT LightEnable(gfx::DWORD, gfx::BOOL) override { return gfx::D3D_OK; }
  gfx::HRESULT GetLightEnable(gfx::DWORD, gfx::BOOL*) override { return gfx::D3D_OK; }
  gfx::HRESULT SetMaterial(const gfx::D3DMATERIAL9*) override { return gfx::D3D_OK; }
  gfx::HRESULT GetMaterial(gfx::D3DMATERIAL9*) override { return gfx::D3D_OK; }
  gfx::HRESULT SetRenderState(gfx::D3DRENDERSTATETYPE state, gfx::DWORD value) override;
  // The value is not written, not even after a SetRenderState of the same state.
  gfx::HRESULT GetRenderState(gfx::D3DRENDERSTATETYPE, gfx::DWORD*) override { return gfx::D3D_OK; }
  // Stage states, like sampler states, leave no line, so a count over the log says nothing about
  // them.
  gfx::HRESULT SetTextureStageState(gfx::DWORD, gfx::D3DTEXTURESTAGESTATETYPE,
                                    gfx::DWORD) override {
    return gfx::D3D_OK;
  }
  gfx::HRESULT GetTextureStageState(gfx::DWORD, gfx::D3DTEXTURESTAGESTATETYPE,
                                    gfx::DWORD*) override {
    return gfx::D3D_OK;
  }
  gfx::HRESULT SetSamplerState(gfx::DWORD, gfx::D3DSAMPLERSTATETYPE, gfx::DWORD) override {
    return gfx::D3D_OK;
  }
  gfx::HRESULT GetSamplerState(gfx::DWORD, gfx::D3DSAMPLERSTATETYPE, gfx::DWORD*) override {
    return gfx::D3D_OK;
  }
  gfx::HRESULT SetTexture(gfx::DWORD stage, gfx::BaseTexture* texture) override;
  // Gives null and a failure even after SetTexture; lastTexture holds what was set.
  gfx::HRESULT GetTexture(gfx::DWORD, gfx::BaseTexture** t) override { return None(t); }
  gfx::HRESULT SetGammaRamp(const gfx::D3DGAMMARAMP*) override { return gfx::D3D_OK; }
  gfx::HRESULT GetGammaRamp(gfx::D3DGAMMARAMP*) override { return gfx::D3D_OK; }
  gfx::HRESULT SetFVF(gfx::DWORD) override { return gfx::D3D_OK; }
  gfx::HRESULT SetVertexDeclaration(gfx::VertexDeclaration*) override { return gfx::D3D_OK; }
  gfx::HRESULT SetStreamSource(gfx::UINT stream, gfx::VertexBuffer* buffer, gfx::UINT offset,
                               gfx::UINT stride) override;
  gfx::HRESULT SetIndices(gfx::IndexBuffer*) override { return gfx::D3D_OK; }
  // Draws pass without a trace here; a derived device overrides them to keep what was drawn.
  gfx::HRESULT DrawPrimitive(gfx::D3DPRIMITIVETYPE, gfx::UINT, gfx::UINT) override {
    return gfx::D3D_OK;
  }
  gfx::HRESULT DrawIndexedPrimitive(gfx::D3DPRIMITIVETYPE, int32_t, gfx::UINT, gfx::UINT, gfx::UINT,
                                    gfx::UINT) override {
    return gfx::D3D_OK;
  }
  gfx::HRESULT DrawPrimitiveUP(gfx::D3DPRIMITIVETYPE, gfx::UINT, const void*, gfx::UINT) override {
    return gfx::D3D_OK;
  }
  gfx::HRESULT DrawIndexedPrimitiveUP(gfx::D3DPRIMITIVETYPE, gfx::UINT, gfx::UINT, gfx::UINT,
                                      const void*, gfx::D3DFORMAT, const void*,
                                      gfx::UINT) override {
    return gfx::D3D_OK;
  }

 private:
  // Nulls the result before failing, so a caller that ignores the code finds null rather than a
  // stale pointer. The out pointer itself must be valid.
  template <typename T>
  static gfx::HRESULT None(T** out) {
    *out = nullptr;
    return gfx::D3DERR_NOTAVAILABLE;
  }

  // An object's index here is the number in its name. Entries are not removed, so names stay
  // fixed, but a new object at a freed object's address takes over the old name.
  std::vector<const void*> names_;
};

}  // namespace testsupport
