/*
 * Wraps a device and refuses one creation at a chosen point, so that the code under test has to
 * clean up what it had made so far. The constructor is given a method name and a call number. The
 * creation methods that can be refused ask Fails, which counts calls of that one name, before they
 * touch the real device; the other device calls go on with their arguments and results unchanged.
 * References are counted here and not forwarded, so the real device is held for as long as the
 * wrapper lives.
 */
#pragma once
// A device that passes every call to a real one, except that the Nth call of one kind of
// creation fails (with D3DERR_OUTOFVIDEOMEMORY): it makes a creation fail half-way on a real
// device. The last release of the wrapper releases the real device.

#include <string>

#include "platform/gfx/d3d9_device.h"

namespace testsupport {

// One wrapper refuses one call at most: given "CreateTexture" and 3, textures one and two are
// made, the third is refused, and the fourth is made again. A second failure needs a second
// wrapper.
class FailingDevice : public gfx::Device {
 public:
  // Call number `failAt` (from 1) of `failCall` fails; the others pass through.
  FailingDevice(gfx::Device* inner, std::string failCall, int failAt)
      : inner_(inner), failCall_(std::move(failCall)), failAt_(failAt) {}

  // Counts references to the wrapper only; the wrapper's hold on the real device stays a single
  // reference.
  gfx::DWORD AddRef() override { return ++refs_; }
  // Because it deletes itself, the wrapper has to come from new, and nobody may touch it after the
  // call that brings the count to 0.
  gfx::DWORD Release() override {
    // Kept in a local because refs_ is gone after the delete, and the count is still returned.
    const gfx::DWORD left = --refs_;
    if (left == 0) {
      inner_->Release();
      delete this;
    }
    return left;
  }
  gfx::HRESULT AcquireThread() override { return inner_->AcquireThread(); }
  gfx::HRESULT ReleaseThread() override { return inner_->ReleaseThread(); }
  bool OwnedByThisThread() override { return inner_->OwnedByThisThread(); }
  gfx::HRESULT TestCooperativeLevel() override { return inner_->TestCooperativeLevel(); }
  // A reset does not restart the count in seen_, so creations before it still count towards
  // failAt_.
  gfx::HRESULT Reset(gfx::D3DPRESENT_PARAMETERS* params) override { return inner_->Reset(params); }
  gfx::HRESULT Present() override { return inner_->Present(); }
  gfx::UINT GetAvailableTextureMem() override { return inner_->GetAvailableTextureMem(); }
  gfx::HRESULT GetDeviceCaps(gfx::D3DCAPS9* caps) override { return inner_->GetDeviceCaps(caps); }
  gfx::HRESULT EvictManagedResources() override { return inner_->EvictManagedResources(); }
  gfx::HRESULT GetRenderTarget(gfx::DWORD index, gfx::Surface** surface) override {
    return inner_->GetRenderTarget(index, surface);
  }
  gfx::HRESULT SetRenderTarget(gfx::DWORD index, gfx::Surface* surface) override {
    return inner_->SetRenderTarget(index, surface);
  }
  gfx::HRESULT GetDepthStencilSurface(gfx::Surface** surface) override {
    return inner_->GetDepthStencilSurface(surface);
  }
  gfx::HRESULT SetDepthStencilSurface(gfx::Surface* surface) override {
    return inner_->SetDepthStencilSurface(surface);
  }
  gfx::HRESULT CreateTexture(gfx::UINT width, gfx::UINT height, gfx::UINT levels, gfx::DWORD usage,
                             gfx::D3DFORMAT format, gfx::D3DPOOL pool,
                             gfx::Texture** texture) override {
    // Refused before the real device is asked: no texture is made and *texture keeps the value the
    // caller gave it, so callers must go by the result and not by the pointer.
    if (Fails("CreateTexture")) return gfx::D3DERR_OUTOFVIDEOMEMORY;
    return inner_->CreateTexture(width, height, levels, usage, format, pool, texture);
  }
  gfx::HRESULT CreateCubeTexture(gfx::UINT edge, gfx::UINT levels, gfx::DWORD usage,
                                 gfx::D3DFORMAT format, gfx::D3DPOOL pool,
                                 gfx::CubeTexture** texture) override {
    // The name is compared whole, so a cube texture does not add to the count for "CreateTexture",
    // nor the other way round.
    if (Fails("CreateCubeTexture")) return gfx::D3DERR_OUTOFVIDEOMEMORY;
    return inner_->CreateCubeTexture(edge, levels, usage, format, pool, texture);
  }
  gfx::HRESULT CreateVolumeTexture(gfx::UINT width, gfx::UINT height, gfx::UINT depth,
                                   gfx::UINT levels, gfx::DWORD usage, gfx::D3DFORMAT format,
                                   gfx::D3DPOOL pool, gfx::VolumeTexture** texture) override {
    // The call is counted before the real device tries it, so one that the real device turns down
    // by itself still counts.
    if (Fails("CreateVolumeTexture")) return gfx::D3DERR_OUTOFVIDEOMEMORY;
    return inner_->CreateVolumeTexture(width, height, depth, levels, usage, format, pool, texture);
  }
  gfx::HRESULT CreateOffscreenPlainSurface(gfx::UINT width, gfx::UINT height, gfx::D3DFORMAT format,
                                           gfx::D3DPOOL pool, gfx::Surface** surface) override {
    if (Fails("CreateOffscreenPlainSurface")) return gfx::D3DERR_OUTOFVIDEOMEMORY;
    return inner_->CreateOffscreenPlainSurface(width, height, format, pool, surface);
  }
  // Copying between existing surfaces creates nothing and is not counted; the same goes for the
  // two calls after it.
  gfx::HRESULT StretchRect(gfx::Surface* source, const gfx::RECT* sourceRect,
                           gfx::Surface* destination, const gfx::RECT* destinationRect,
                           gfx::D3DTEXTUREFILTERTYPE filter) override {
    return inner_->StretchRect(source, sourceRect, destination, destinationRect, filter);
  }
  gfx::HRESULT UpdateSurface(gfx::Surface* source, const gfx::RECT* sourceRect,
                             gfx::Surface* destination, const gfx::POINT* point) override {
    return inner_->UpdateSurface(source, sourceRect, destination, point);
  }
  gfx::HRESULT GetRenderTargetData(gfx::Surface* target, gfx::Surface* destination) override {
    return inner_->GetRenderTargetData(target, destination);
  }
  gfx::HRESULT CreateDepthStencilSurface(gfx::UINT width, gfx::UINT height, gfx::D3DFORMAT format,
                                         gfx::D3DMULTISAMPLE_TYPE multisample, gfx::DWORD quality,
                                         gfx::BOOL discard, gfx::Surface** surface) override {
    if (Fails("CreateDepthStencilSurface")) return gfx::D3DERR_OUTOFVIDEOMEMORY;
    return inner_->CreateDepthStencilSurface(width, height, format, multisample, quality, discard,
                                             surface);
  }
  gfx::HRESULT CreateVertexBuffer(gfx::UINT length, gfx::DWORD usage, gfx::DWORD fvf,
                                  gfx::D3DPOOL pool, gfx::VertexBuffer** buffer) override {
    return inner_->CreateVertexBuffer(length, usage, fvf, pool, buffer);
  }
  gfx::HRESULT CreateIndexBuffer(gfx::UINT length, gfx::DWORD usage, gfx::D3DFORMAT format,
                                 gfx::D3DPOOL pool, gfx::IndexBuffer** buffer) override {
    return inner_->CreateIndexBuffer(length, usage, format, pool, buffer);
  }
  gfx::HRESULT CreateVertexDeclaration(const gfx::D3DVERTEXELEMENT9* elements,
                                       gfx::VertexDeclaration** declaration) override {
    // Each refusal gives the same error code, whichever kind of creation was named, so a test can
    // expect one value.
    if (Fails("CreateVertexDeclaration")) return gfx::D3DERR_OUTOFVIDEOMEMORY;
    return inner_->CreateVertexDeclaration(elements, declaration);
  }
  gfx::HRESULT CreateStateBlock(gfx::D3DSTATEBLOCKTYPE type, gfx::StateBlock** block) override {
    // Only blocks asked for here are counted; one recorded after BeginStateBlock comes out of
    // EndStateBlock without adding to the count.
    if (Fails("CreateStateBlock")) return gfx::D3DERR_OUTOFVIDEOMEMORY;
    return inner_->CreateStateBlock(type, block);
  }
  // Recording works through the wrapper because the state setters below go to the same real device
  // that was told to begin.
  gfx::HRESULT BeginStateBlock() override { return inner_->BeginStateBlock(); }
  gfx::HRESULT EndStateBlock(gfx::StateBlock** block) override {
    return inner_->EndStateBlock(block);
  }
  gfx::HRESULT BeginScene() override { return inner_->BeginScene(); }
  gfx::HRESULT EndScene() override { return inner_->EndScene(); }
  gfx::HRESULT Clear(gfx::DWORD count, const gfx::D3DRECT* rects, gfx::DWORD flags,
                     gfx::D3DCOLOR color, float z, gfx::DWORD stencil) override {
    return inner_->Clear(count, rects, flags, color, z, stencil);
  }
  gfx::HRESULT SetViewport(const gfx::D3DVIEWPORT9* viewport) override {
    return inner_->SetViewport(viewport);
  }
  gfx::HRESULT GetViewport(gfx::D3DVIEWPORT9* viewport) override {
    return inner_->GetViewport(viewport);
  }
  gfx::HRESULT SetTransform(gfx::D3DTRANSFORMSTATETYPE state,
                            const gfx::D3DMATRIX* matrix) override {
    return inner_->SetTransform(state, matrix);
  }
  gfx::HRESULT GetTransform(gfx::D3DTRANSFORMSTATETYPE state, gfx::D3DMATRIX* matrix) override {
    return inner_->GetTransform(state, matrix);
  }
  gfx::HRESULT SetLight(gfx::DWORD index, const gfx::D3DLIGHT9* light) override {
    return inner_->SetLight(index, light);
  }
  gfx::HRESULT GetLight(gfx::DWORD index, gfx::D3DLIGHT9* light) override {
    return inner_->GetLight(index, light);
  }
  gfx::HRESULT LightEnable(gfx::DWORD index, gfx::BOOL enable) override {
    return inner_->LightEnable(index, enable);
  }
  gfx::HRESULT GetLightEnable(gfx::DWORD index, gfx::BOOL* enable) override {
    return inner_->GetLightEnable(index, enable);
  }
  gfx::HRESULT SetMaterial(const gfx::D3DMATERIAL9* material) override {
    return inner_->SetMaterial(material);
  }
  gfx::HRESULT GetMaterial(gfx::D3DMATERIAL9* material) override {
    return inner_->GetMaterial(material);
  }
  // No value is remembered or compared here, so a repeated state reaches the real device each
  // time.
  gfx::HRESULT SetRenderState(gfx::D3DRENDERSTATETYPE state, gfx::DWORD value) override {
    return inner_->SetRenderState(state, value);
  }
  gfx::HRESULT GetRenderState(gfx::D3DRENDERSTATETYPE state, gfx::DWORD* value) override {
    return inner_->GetRenderState(state, value);
  }
  gfx::HRESULT SetTextureStageState(gfx::DWORD stage, gfx::D3DTEXTURESTAGESTATETYPE type,
                                    gfx::DWORD value) override {
    return inner_->SetTextureStageState(stage, type, value);
  }
  gfx::HRESULT GetTextureStageState(gfx::DWORD stage, gfx::D3DTEXTURESTAGESTATETYPE type,
                                    gfx::DWORD* value) override {
    return inner_->GetTextureStageState(stage, type, value);
  }
  gfx::HRESULT SetSamplerState(gfx::DWORD sampler, gfx::D3DSAMPLERSTATETYPE type,
                               gfx::DWORD value) override {
    return inner_->SetSamplerState(sampler, type, value);
  }
  gfx::HRESULT GetSamplerState(gfx::DWORD sampler, gfx::D3DSAMPLERSTATETYPE type,
                               gfx::DWORD* value) override {
    return inner_->GetSamplerState(sampler, type, value);
  }
  // Textures and buffers made through the wrapper are the real device's own objects, so they are
  // handed back to it without being unwrapped.
  gfx::HRESULT SetTexture(gfx::DWORD stage, gfx::BaseTexture* texture) override {
    return inner_->SetTexture(stage, texture);
  }
  gfx::HRESULT GetTexture(gfx::DWORD stage, gfx::BaseTexture** texture) override {
    return inner_->GetTexture(stage, texture);
  }
  gfx::HRESULT SetGammaRamp(const gfx::D3DGAMMARAMP* ramp) override {
    return inner_->SetGammaRamp(ramp);
  }
  gfx::HRESULT GetGammaRamp(gfx::D3DGAMMARAMP* ramp) override { return inner_->GetGammaRamp(ramp); }
  gfx::HRESULT SetFVF(gfx::DWORD fvf) override { return inner_->SetFVF(fvf); }
  gfx::HRESULT SetVertexDeclaration(gfx::VertexDeclaration* declaration) override {
    return inner_->SetVertexDeclaration(declaration);
  }
  gfx::HRESULT SetStreamSource(gfx::UINT stream, gfx::VertexBuffer* buffer, gfx::UINT offset,
                               gfx::UINT stride) override {
    return inner_->SetStreamSource(stream, buffer, offset, stride);
  }
  gfx::HRESULT SetIndices(gfx::IndexBuffer* buffer) override { return inner_->SetIndices(buffer); }
  gfx::HRESULT DrawPrimitive(gfx::D3DPRIMITIVETYPE type, gfx::UINT startVertex,
                             gfx::UINT primitiveCount) override {
    return inner_->DrawPrimitive(type, startVertex, primitiveCount);
  }
  gfx::HRESULT DrawIndexedPrimitive(gfx::D3DPRIMITIVETYPE type, int32_t baseVertex,
                                    gfx::UINT minIndex, gfx::UINT vertexCount, gfx::UINT startIndex,
                                    gfx::UINT primitiveCount) override {
    return inner_->DrawIndexedPrimitive(type, baseVertex, minIndex, vertexCount, startIndex,
                                        primitiveCount);
  }
  gfx::HRESULT DrawPrimitiveUP(gfx::D3DPRIMITIVETYPE type, gfx::UINT primitiveCount,
                               const void* vertices, gfx::UINT stride) override {
    return inner_->DrawPrimitiveUP(type, primitiveCount, vertices, stride);
  }
  gfx::HRESULT DrawIndexedPrimitiveUP(gfx::D3DPRIMITIVETYPE type, gfx::UINT minIndex,
                                      gfx::UINT vertexCount, gfx::UINT primitiveCount,
                                      const void* indices, gfx::D3DFORMAT indexFormat,
                                      const void* vertices, gfx::UINT stride) override {
    return inner_->DrawIndexedPrimitiveUP(type, minIndex, vertexCount, primitiveCount, indices,
                                          indexFormat, vertices, stride);
  }

 private:
  // The && stops at the name, so seen_ rises only for the chosen call. With failAt_ 2 the first
  // match makes seen_ 1 and passes, the second makes it 2 and is refused, the third makes it 3 and
  // passes. Because the count goes up before it is compared, a failAt_ of 0 refuses nothing. A
  // name has an effect only if a method passes exactly that text here.
  bool Fails(const char* call) { return failCall_ == call && ++seen_ == failAt_; }

  // Taken over from the caller: the constructor adds no reference, yet the last Release gives one
  // back, so the caller must not release that reference itself. It must not be null, since the
  // forwarding methods use it unchecked.
  gfx::Device* inner_;
  std::string failCall_;
  int failAt_;
  // Matching calls so far, the refused one included; it is never set back.
  int seen_ = 0;
  // The creator holds the first reference, so one Release without an AddRef ends the wrapper. The
  // count is a plain number, so AddRef and Release from several threads would need a lock outside.
  gfx::DWORD refs_ = 1;
};

}  // namespace testsupport
