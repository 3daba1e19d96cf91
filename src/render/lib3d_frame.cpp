// The 3D library's device start-up, display modes, scene frame, render targets and frame
// limiter.

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/debug_log.h"
#include "core/debug_phrases.h"
#include "core/tlx_values.h"
#include "platform/gfx/gl_display.h"
#include "platform/os/clock.h"
#include "render/animated_model.h"
#include "render/lib3d_object.h"
#include "render/renderer.h"

namespace {

constexpr const char* kFrameSource = "LIB3D";

// The colour and depth clear flags of the device.
constexpr gfx::DWORD kFrameClearColour = 0x1;
constexpr gfx::DWORD kFrameClearDepth = 0x2;

// Screen extent of a texture target: one texel beyond a 256-texel side.
constexpr float kFrameTextureExtent = 1.00390625f;

// DEBUG_STUTTER's bit for the limiter's sleeps.
constexpr SLong kFrameStutterSleeps = 0x40;

// The smoothing mode that limits the frame rate.
constexpr SLong kFrameRateLimited = 1;

// A Renderer call the frame cannot go on without: a failure is fatal, traced with the
// library's source name and the caller's line.
void FrameFatal(int result, int line) {
  // Only zero passes: a positive result is reported as a failure too.
  if (result != 0) ReportDeviceFailure(kFrameSource, line);
}

// Bits per pixel of a mode's format; 0 for a format the mode list does not describe.
SLong ModeFormatBits(gfx::D3DFORMAT format) {
  if (format == gfx::D3DFMT_R5G6B5) return 16;
  if (format == gfx::D3DFMT_X8R8G8B8) return 32;
  return 0;
}

}  // namespace

SLong Lib3D::Initialise(void*, const ULong* mantissaTable) {
  // Only the pointer is kept, so the caller's table must outlive the library's use of it. It is
  // stored even when the call then returns kNotDone for want of a renderer.
  mantissa_ = mantissaTable;
  // The model renderer's per-shape table is cleared here once the model renderer exists.
  Renderer* r = TheRenderer();
  if (r == nullptr) return kNotDone;
  return r->CreateDirect3D();
}

SLong Lib3D::GetDriverList(DriverList* list) {
  // The caller must set size to sizeof(DriverList) before the call; a mismatch is refused before
  // anything is written to the list. Without a renderer or adapters the call still succeeds, with
  // a count of 0.
  if (list == nullptr || list->size != static_cast<SLong>(sizeof(DriverList))) {
    lib3d::g_lastError = kInvalidArg;
    return kInvalidArg;
  }
  list->count = 0;
  const Renderer* r = TheRenderer();
  const int adapters = r != nullptr && r->Adapters() != nullptr ? r->AdapterCount() : 0;
  for (int a = 0; a < adapters && list->count < DriverList::kMaxDrivers; ++a) {
    DriverEntry& entry = list->entries[list->count];
    // Descriptions can be longer than an entry's name: cut at 63 characters.
    const char* description = r->Adapters()[a].identifier.Description;
    const size_t length = strnlen(description, sizeof entry.name - 1);
    std::memcpy(entry.name, description, length);
    entry.name[length] = '\0';
    entry.index = list->count;
    ++list->count;
  }
  lib3d::g_lastError = kOk;
  return kOk;
}

SLong Lib3D::GetModeList(const SLong* driver, ModeList* list) {
  if (list == nullptr || list->size != static_cast<SLong>(sizeof(ModeList))) {
    lib3d::g_lastError = kInvalidArg;
    return kInvalidArg;
  }
  list->count = 0;
  const Renderer* r = TheRenderer();
  // A null driver means adapter 0. An index outside the adapter list is not an error: the caller
  // gets kOk and an empty list.
  const SLong d = driver != nullptr ? *driver : 0;
  if (r != nullptr && r->Adapters() != nullptr && d >= 0 && d < r->AdapterCount()) {
    const AdapterRecord& adapter = r->Adapters()[d];
    // A selected device outside the record's array falls back to device 0, so the index below
    // stays within devices.
    const int selected =
        adapter.selectedDevice >= 0 && adapter.selectedDevice < AdapterRecord::kMaxDevices
            ? adapter.selectedDevice
            : 0;
    const DeviceRecord& device = adapter.devices[selected];
    for (int m = 0; m < device.modeCount && list->count < ModeList::kMaxModes; ++m) {
      const DisplayModeRecord& mode = device.modes[m];
      ModeEntry& entry = list->entries[list->count];
      entry.width = static_cast<SLong>(mode.width);
      entry.height = static_cast<SLong>(mode.height);
      // Other formats keep what the caller's entry held.
      const SLong bits = ModeFormatBits(mode.format);
      if (bits != 0) entry.bitsPerPixel = bits;
      entry.refresh = static_cast<SLong>(mode.refreshRate);
      entry.index = list->count;
      ++list->count;
    }
  }
  lib3d::g_lastError = kOk;
  return kOk;
}

SLong Lib3D::GetDefaultDriverAndMode(SLong* driver, SLong* mode) {
  if (driver != nullptr) *driver = 0;
  // No mode yet: the 3D start-up picks one from the mode list.
  if (mode != nullptr) *mode = 0xFFFF;
  return kOk;
}

SLong Lib3D::SetDriverAndMode(const SLong* driver, const SLong* mode, void* const* window,
                              SLong windowed) {
  DebugLog::Write("Entered Lib3D::SetDriverAndMode", kFrameSource, __LINE__);
  if ((lib3d::g_diagnostics & lib3d::kDiagnoseModeSet) != 0) DebugOutputPhrase(43);

  // -10000 forces the next fog update.
  fogStart_ = -10000.0f;
  fogEnd_ = -10000.0f;
  screenExtent_ = 1.0f;
  textureQuality_ = 3;
  textureQualityFloor_ = 3;
  shadeLimit_ = 7;
  mipMode_ = 0;
  mipModeFloor_ = 0;
  lib3d::g_retried = 0;

  const SLong d = driver != nullptr ? *driver : 0;
  const SLong m = mode != nullptr ? *mode : 0;
  void* w = window != nullptr ? *window : nullptr;
  // The set-up gets two tries. A first failure clears the last error and raises g_retried, then
  // the same arguments go through again; the second result is returned whatever it is.
  // SetDriverAndModeOnce rebuilds its own state from the start, so nothing of the first try needs
  // undoing here.
  SLong result = SetDriverAndModeOnce(d, m, w, windowed);
  if (result != kOk) {
    lib3d::g_lastError = kOk;
    lib3d::g_retried = 1;
    result = SetDriverAndModeOnce(d, m, w, windowed);
  }

  // The epsilon is a quarter of one step of a depth buffer two bits coarser than the real one: 16
  // bits give 0.25 / 16383, about 0.0000153. From 20 bits up it stops shrinking, and the constant
  // is the formula's value for 20 bits, 0.25 / 262143. Below 2 bits the shift count would be
  // negative, so the result is 0. This must follow the mode set, which reads depthBits_ from the
  // renderer.
  if (depthBits_ > 19) {
    depthEpsilon_ = 9.53677954e-7f;
  } else if (depthBits_ >= 2) {
    depthEpsilon_ = 0.25f / static_cast<float>((1 << (depthBits_ - 2)) - 1);
  } else {
    depthEpsilon_ = 0.0f;
  }
  // The animated models named before the device existed are made now.
  if (Renderer* r = TheRenderer(); r != nullptr && r->Device() != nullptr) {
    CreateAllAnimatedModels(r->Device());
  }

  // Every entry 255: no fog until a scene sets its range.
  BuildFogTable(1.9f, 2.0f);

  if ((lib3d::g_diagnostics & lib3d::kDiagnoseModeSet) != 0) DebugOutputPhrase(44);
  return result;
}

SLong Lib3D::SetDriverAndModeOnce(SLong driver, SLong mode, void* window, SLong windowed) {
  DebugLog::Write("Entered Lib3D::_SetDriverAndMode", kFrameSource, __LINE__);
  target_ = RenderTarget{};
  // Fog always travels in the vertex specular alpha.
  flags_ = (windowed != 0 ? kWindowed : 0) | kFogInSpecular;
  targetViewport_[0] = 0;
  targetViewport_[1] = 0;
  targetViewport_[2] = 128;
  targetViewport_[3] = 128;
  vertexFlags_[1] = 0x100;
  for (SLong& top : tops_) top = 0;

  // A polygon left open lived in the old arena: it is gone with it.
  polygon_ = nullptr;
  arena_ = std::make_unique<FrameArena>();

  solidMode_ = 8;
  solidModeMax_ = 8;
  polygonSpace_ = kThreeDSpace;
  // ScreenSwap's shortest frame in milliseconds, which caps the limited mode at about 33 frames a
  // second.
  minFrameMs_ = 30;

  Renderer* r = TheRenderer();
  if (r == nullptr) {
    lib3d::g_lastError = kNotDone;
    return kNotDone;
  }
  auto* win = static_cast<gfx::Window*>(window);
  lib3d::g_lastError = r->SetDriverAndMode(driver, mode, win, windowed != 0);

  // These are read after the mode set because they describe the mode the renderer ended up with.
  // They are refreshed on failure as well, and the error travels only in g_lastError.
  aspect_ = r->AspectRatio();
  depthBits_ = r->DepthBits();
  // GetScreenSize and the primary target's extent use this stored rectangle when windowed, not the
  // live window. A null window leaves it empty, so its size is 0 by 0.
  windowRect_ = win != nullptr ? win->ClientRect() : gfx::RECT{};
  return lib3d::g_lastError;
}

SLong Lib3D::SetDisplayMode(SLong, SLong width, SLong height, SLong enable) {
  // The desktop's mode is never changed: the display keeps its own. A size is accepted when
  // the primary adapter offers it.
  if (enable == 0) return kOk;
  const Renderer* r = TheRenderer();
  if (r == nullptr || r->Adapters() == nullptr || r->AdapterCount() < 1) return kFail;
  // Only the first adapter's first device is searched, whichever device is selected. Sizes are
  // compared after a cast to UWord, so bits above that type's width play no part in the match.
  const DeviceRecord& device = r->Adapters()[0].devices[0];
  for (int m = 0; m < device.modeCount && m < DeviceRecord::kMaxModes; ++m) {
    const DisplayModeRecord& mode = device.modes[m];
    if (static_cast<UWord>(mode.width) == static_cast<UWord>(width) &&
        static_cast<UWord>(mode.height) == static_cast<UWord>(height)) {
      return kOk;
    }
  }
  return kFail;
}

SLong Lib3D::ScreenSwap() {
  Renderer* r = TheRenderer();
  if (r != nullptr && gfx::Failed(r->Present())) {
    DebugLog::Write("Present failed", kFrameSource, __LINE__);
    // A failed present does not end the call: the flag records the loss, and the frame timing
    // below still runs so that the next frame is measured from here.
    DeviceLostFlag = true;
  }

  platform::os::Clock& clock = lib3d::LibraryClock();
  // The first swap has no frame to measure.
  const bool first = lib3d::g_lastFrameEnd == 0;
  // On the first swap g_lastFrameEnd is 0, so this is the whole clock reading. The limiter is
  // skipped then, and the addition at the end turns g_lastFrameEnd into the current time.
  ULong elapsed = clock.NowMs() - lib3d::g_lastFrameEnd;
  if (!first && TLX_Values.PERFORMANCE_TEST_MODE == 0 &&
      TLX_Values.SMOOTHEN_FRAMERATE_MODE == kFrameRateLimited &&
      elapsed < static_cast<ULong>(minFrameMs_)) {
    // With a 30 ms minimum and 12 ms elapsed, the sleep is 18 ms. The test above guarantees that
    // elapsed is smaller, so the unsigned subtraction cannot wrap.
    const ULong sleep = static_cast<ULong>(minFrameMs_) - elapsed;
    clock.SleepMs(sleep);
    if ((TLX_Values.DebugOutput & kFrameStutterSleeps) != 0) {
      char text[64];
      std::snprintf(text, sizeof text, "Sleeping in Lib3D::ScreenSwap: %d\n",
                    static_cast<int>(sleep));
      DebugOutputPhrase(DebugPhrase::kFreeText, text);
    }
    // The clock is read again because a sleep can last longer than asked. The next frame is then
    // measured from the real wake-up time and not from the planned one.
    elapsed = clock.NowMs() - lib3d::g_lastFrameEnd;
  }
  lib3d::g_lastFrameEnd += elapsed;
  return lib3d::g_lastError;
}

// A windowed library reports the stored window rectangle, otherwise the renderer's current mode,
// or 0 by 0 without a renderer. g_offscreen512 overrides both with 512 by 512. A null size is
// accepted and ignored.
SLong Lib3D::GetScreenSize(ScreenSize* size) {
  if (size == nullptr) return kOk;
  SLong width = 0;
  SLong height = 0;
  if ((flags_ & kWindowed) != 0) {
    width = windowRect_.right - windowRect_.left;
    height = windowRect_.bottom - windowRect_.top;
  } else if (const Renderer* r = TheRenderer(); r != nullptr) {
    width = static_cast<SLong>(r->CurrentMode().width);
    height = static_cast<SLong>(r->CurrentMode().height);
  }
  if (lib3d::g_offscreen512) {
    width = 512;
    height = 512;
  }
  size->height = height;
  size->width = width;
  return kOk;
}

SLong Lib3D::BeginScene(RenderTarget target) {
  // Scenes do not nest: a second call before EndScene is refused before any of the frame's state
  // is reset, so the open scene carries on undisturbed.
  if (SceneOpen()) return kNotDone;

  screenDepth_ = 0.0f;
  screenSortKey_ = 0;
  // So that the next SetLighting recomputes its range.
  rampStart_ = 123456.0f;
  rampEnd_ = 123456.0f;
  material_ = Material{};
  globalAlpha_ = 255;
  lightStale_ = true;
  matrixDirty_ = true;
  shadeMode_ = 5;
  solidMode_ = 8;
  polygonSpace_ = kThreeDSpace;
  flatColour_ = 0x00FFFFFF;
  rampStartColour_ = 0;
  rampEndColour_ = 0;
  baseColour_ = 0;
  stateCounter_ = 0;
  // The arena's memory is the new frame's: a polygon left open in the last one is dropped.
  polygon_ = nullptr;
  if (arena_ != nullptr) arena_->Reset();

  return BeginSceneTarget(target);
}

// The part of a scene start that EndAndBeginScene shares with BeginScene. It leaves the material,
// colours and arena alone, so a restart in mid-frame keeps what the frame has built up, while the
// emit state, sort bias and depth mode start again.
SLong Lib3D::BeginSceneTarget(RenderTarget target) {
  // Set before the renderer check, so a scene counts as open even without a renderer and still
  // needs its EndScene.
  flags_ |= kSceneOpen;
  for (SLong& e : emitState_) e = 0;
  sortBias_ = 0;
  sortBiasF_ = 0.0f;
  depthMode_ = 0;

  Renderer* r = TheRenderer();
  if (r == nullptr) return kOk;

  // The same target as last time needs no switch. Handles are compared only for kinds from
  // kTexture upwards, so the order of the kinds matters here: the ones below it match on kind
  // alone.
  if (target.kind == target_.kind &&
      (target.kind < RenderTarget::kTexture || target.handle == target_.handle)) {
    FrameFatal(r->BeginScene(), __LINE__);
    // A repeated kTextureKeep target gets its texture state and viewport again, but only its depth
    // is cleared. Its colours stay, whereas the switch below clears a texture's colour to
    // 0x00FFFFFF.
    if (target_.kind == RenderTarget::kTextureKeep) {
      target_ = target;
      // The first word carries the second one's bits beside the material's map count.
      vertexFlags_[1] |= kRenderTargetBit;
      vertexFlags_[0] |= kRenderTargetBit;
      flags_ &= ~kClippingOff;
      shadeMode_ = 1;
      int size = 0;
      r->GetTextureWidth(target.handle, 0, &size);
      targetViewport_[0] = 0;
      targetViewport_[1] = 0;
      targetViewport_[2] = size;
      targetViewport_[3] = size;
      FrameFatal(r->SetViewportEx(0, 0, size, size, 0.0f, 1.0f), __LINE__);
      FrameFatal(r->Clear(kFrameClearDepth, 0xFFFFFFFF), __LINE__);
    }
    return kOk;
  }

  // In Direct3D a change of render target resets the viewport, so each case picks its target
  // first, then its viewport, and only then opens the device scene.
  switch (target.kind) {
    case RenderTarget::kPrimary: {
      vertexFlags_[1] &= ~kRenderTargetBit;
      vertexFlags_[0] &= ~kRenderTargetBit;
      flags_ &= ~kClippingOff;
      FrameFatal(r->RestoreRenderTarget(), __LINE__);
      FrameFatal(r->SetFullViewport(), __LINE__);
      const SLong height = (flags_ & kWindowed) != 0 ? windowRect_.bottom - windowRect_.top
                                                     : static_cast<SLong>(r->CurrentMode().height);
      // One pixel beyond the full height, as a fraction: 480 lines give 1 + 1/480, about 1.00208.
      // A height of 0 gives 1.0 and avoids the division.
      screenExtent_ = height > 0 ? 1.0f + 1.0f / static_cast<float>(height) : 1.0f;
      FrameFatal(r->BeginScene(), __LINE__);
      break;
    }
    case RenderTarget::kLibraryTexture:
      vertexFlags_[1] &= ~kRenderTargetBit;
      vertexFlags_[0] &= ~kRenderTargetBit;
      screenExtent_ = 1.0f;
      flags_ &= ~kClippingOff;
      // The library's own texture: its own size, whatever a texture target set before.
      targetViewport_[0] = 0;
      targetViewport_[1] = 0;
      targetViewport_[2] = targetSize_;
      targetViewport_[3] = targetSize_;
      // The handle comes from CreateRenderTexture and the size from SetRenderTextureDesc, so both
      // must have run before this target is chosen.
      FrameFatal(r->SetRenderTargetTexture(targetHandle_), __LINE__);
      FrameFatal(r->SetViewportEx(targetViewport_[0], targetViewport_[1], targetViewport_[2],
                                  targetViewport_[3], 0.0f, 1.0f),
                 __LINE__);
      FrameFatal(r->BeginScene(), __LINE__);
      break;
    // Takes every remaining kind, so kTextureKeep also has its colour cleared when it is first
    // selected. The width serves for both sides: the target is treated as square.
    default: {
      int size = 0;
      r->GetTextureWidth(target.handle, 0, &size);
      // The first word carries the second one's bits beside the material's map count.
      vertexFlags_[1] |= kRenderTargetBit;
      vertexFlags_[0] |= kRenderTargetBit;
      flags_ &= ~kClippingOff;
      shadeMode_ = 1;
      targetViewport_[0] = 0;
      targetViewport_[1] = 0;
      targetViewport_[2] = size;
      targetViewport_[3] = size;
      FrameFatal(r->SetRenderTargetTexture(target.handle), __LINE__);
      FrameFatal(r->SetViewportEx(0, 0, size, size, 0.0f, 1.0f), __LINE__);
      FrameFatal(r->BeginScene(), __LINE__);
      ClearTarget(0x00FFFFFF);
      screenExtent_ = kFrameTextureExtent;
      break;
    }
  }
  // Stored only after the switch, because the next call compares against it to decide whether the
  // device already has the right target.
  target_ = target;
  return kOk;
}

SLong Lib3D::EndScene() {
  lib3d::g_subSkinIndex = 254;
  if (Renderer* r = TheRenderer(); r != nullptr) {
    r->SetFogColour(fogColour_);
    FrameFatal(r->EndScene(), __LINE__);
  }
  flags_ &= ~kSceneOpen;
  // This is the library's last error, not the outcome of the device call, whose failure goes
  // through FrameFatal.
  return lib3d::g_lastError;
}

SLong Lib3D::ClearScreen() {
  Renderer* r = TheRenderer();
  if (r == nullptr) return lib3d::g_lastError;
  // Only the library's own texture has its colour cleared. Other targets lose just their depth,
  // and their colours stay until they are drawn over.
  if (target_.kind == RenderTarget::kLibraryTexture) {
    FrameFatal(r->Clear(kFrameClearColour | kFrameClearDepth, 0x7F7F7F), __LINE__);
  } else {
    FrameFatal(r->Clear(kFrameClearDepth, 0xFFFFFFFF), __LINE__);
  }
  return lib3d::g_lastError;
}

void Lib3D::ResetTargetHandle() {
  // A later texture target with a nonzero handle no longer matches the current one, so
  // BeginSceneTarget makes the full switch even if the renderer hands out the same handle again.
  target_.handle = 0;
}

SLong Lib3D::ResetRenderer() {
  Renderer* r = TheRenderer();
  return r != nullptr ? r->ResetRenderer() : kNotDone;
}

SLong Lib3D::CreateRenderTexture() {
  Renderer* r = TheRenderer();
  if (r == nullptr) return lib3d::g_lastError;
  gfx::UINT width = static_cast<gfx::UINT>(targetSize_);
  gfx::UINT height = static_cast<gfx::UINT>(targetSize_);
  const int handle = r->CreateRenderTargetTexture(gfx::D3DFMT_A8R8G8B8, &width, &height);
  // The same handle is kept twice: SetRenderTextureDesc writes targetTexture_ into the material's
  // image, and BeginSceneTarget binds targetHandle_ as the render target.
  targetTexture_ = handle;
  targetHandle_ = handle;

  // mipMode_ decides first and anisotropy_ counts only when it is neither 1 nor 2. With
  // anisotropy_ at 8, mipMode_ 0 gives filter 5 but mipMode_ 2 gives 0. Any anisotropy not listed
  // falls back to 2.
  int filter = 2;
  if (mipMode_ == 1) {
    filter = 1;
  } else if (mipMode_ == 2) {
    filter = 0;
  } else {
    switch (anisotropy_) {
      case 2:
        filter = 3;
        break;
      case 4:
        filter = 4;
        break;
      case 8:
        filter = 5;
        break;
      case 16:
        filter = 6;
        break;
      default:
        filter = 2;
        break;
    }
  }
  r->SetMaxVertexIndex();
  if (gfx::Failed(r->SetupRenderBlocks(filter))) ReportDeviceFailure(kFrameSource, __LINE__);
  return lib3d::g_lastError;
}

ULong Lib3D::GetAvailableTextureMem() {
  const Renderer* r = TheRenderer();
  return r != nullptr ? r->AvailableTextureMemory() : 0;
}

SLong Lib3D::EndAndBeginScene() {
  const SLong result = EndScene();
  // EndScene hands back g_lastError, so an error left by an earlier call also stops the restart
  // here, with the scene already closed.
  if (result != kOk) return result;
  return BeginSceneTarget(target_);
}

SLong Lib3D::GetDepthBits(SLong* bits) {
  if (bits != nullptr) *bits = depthBits_;
  return kOk;
}

SLong Lib3D::GetRenderMode(SLong* mode) {
  // One rendering path.
  if (mode != nullptr) *mode = 1;
  return kOk;
}

SLong Lib3D::SetRenderTextureDesc(const Material* material) {
  if (material == nullptr) return kFail;
  // The material is copied before its image is checked, so a refused one still replaces
  // targetMaterial_, while targetSize_ and the image stay as they were. Only a 128 by 128 first
  // map is accepted, and the texture handle is written into that shared image.
  targetMaterial_ = *material;
  ImageMap* image = targetMaterial_.maps[0];
  if (image == nullptr || image->width != 128 || image->height != 128) return kFail;
  targetSize_ = image->width;
  image->textureHandle = targetTexture_;
  return kOk;
}

SLong Lib3D::ClearTarget(ULong colour) {
  if (Renderer* r = TheRenderer(); r != nullptr)
    FrameFatal(r->Clear(kFrameClearColour, colour), __LINE__);
  return kOk;
}

void Lib3D::GetTextureFormats(const void** formats) {
  if (formats != nullptr) *formats = textureFormats_;
}

SLong Lib3D::GetViewportAlias(float* scaleX, float* scaleY, float* centreX, float* centreY) {
  return GetViewport(scaleX, scaleY, centreX, centreY);
}

SLong Lib3D::GetViewport(float* scaleX, float* scaleY, float* centreX, float* centreY) {
  Renderer* r = TheRenderer();
  // Without a renderer the four outputs are left unwritten, so check the result before using them.
  if (r == nullptr) return kNotDone;
  return r->GetViewportScale(scaleX, scaleY, centreX, centreY);
}
