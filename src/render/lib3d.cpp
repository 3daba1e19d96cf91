/*
 * Covers the life of the 3D library object: creation, interface queries, reference counting,
 * shutdown, and operations that just report success or the last error. CreateLib3D builds a Lib3D,
 * whose constructor registers it as the current library, and takes the first reference.
 * RestoreDisplayMode closes the device down but leaves the object alive; the Release of the last
 * reference deletes it. Count, current pointer and last error are globals of the lib3d namespace,
 * shared between instances.
 */
#include "render/lib3d.h"

#include <cstring>
#include <new>

#include "core/debug_log.h"
#include "core/debug_phrases.h"
#include "render/lib3d_object.h"
#include "render/renderer.h"

namespace {

constexpr const char* kLifecycleSource = "LIB3D";

// The shutdown's progress phrases, written while the diagnostics ask for them.
void ShutdownPhrase(const char* text) {
  if ((lib3d::g_diagnostics & lib3d::kDiagnoseShutdown) != 0) {
    DebugOutputPhrase(DebugPhrase::kFreeText, text);
  }
}

}  // namespace

const Lib3DInterfaceId IID_ILib3D = {
    0x5a564c33, 0x4433, 0x0001, {0x8a, 0x1d, 0x40, 0x19, 0x40, 0x0b, 0x4c, 0x33}};
const Lib3DInterfaceId IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

bool operator==(const Lib3DInterfaceId& a, const Lib3DInterfaceId& b) {
  return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
         std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
}

CLib3D* CreateLib3D(const Lib3DInterfaceId&) {
  Lib3D* lib = new (std::nothrow) Lib3D;
  if (lib == nullptr) return nullptr;
  // The constructor does not touch the count, so this step takes it from 0 to 1.
  lib->AddRef();
  return lib;
}

Lib3D::Lib3D() {
  lib3d::g_current = this;
  // The four materials start with no maps and colour word 0xFFFF (their initialisers).
  targetMaterial_ = Material{};
  spareMaterial0_ = Material{};
  spareMaterial1_ = Material{};
  material_ = Material{};
  // Points at the shared scale instead of copying it, so later changes to the global show through.
  zScale_ = &lib3d::g_zScale;
  for (TextureDesc& desc : targetTextures_) desc = TextureDesc{};
  // The install root comes from platform::os::InstallRoot() where it is needed: nothing to read
  // or report here.
  stateCounter_ = 0;
  textureFormats_ = nullptr;
  minFrameMs_ = 30;
  for (auto& format : paletteCache_) {
    for (auto& cache : format) cache.reset();
  }
  textureQuality_ = 3;
  mipMode_ = 0;
}

Lib3D::~Lib3D() {
  // The test keeps a library constructed later registered when an earlier one is destroyed.
  if (lib3d::g_current == this) lib3d::g_current = nullptr;
  // The skins' item was one this library drew.
  SetMultiSkinContext(nullptr, 0, 0);
  ShutdownPhrase("start Lib3D::~Lib3D()\n");
  ShutdownPhrase("End Lib3D::~Lib3D()\n");
  // CloseDown does not touch these descriptors, so their textures are released here.
  for (TextureDesc& desc : targetTextures_) desc.ReleaseTexture();
}

SLong Lib3D::QueryInterface(const Lib3DInterfaceId* id, void** out) {
  if (id != nullptr && (*id == IID_IUnknown || *id == IID_ILib3D)) {
    if (out != nullptr) *out = this;
    AddRef();
    return kOk;
  }
  if (out != nullptr) *out = nullptr;
  // The status stays until another operation sets it; the success path above does not clear it.
  lib3d::g_lastError = kNoInterface;
  return kNoInterface;
}

ULong Lib3D::AddRef() {
  return ++lib3d::g_refCount;
}

ULong Lib3D::Release() {
  if (lib3d::g_refCount != 1) return --lib3d::g_refCount;
  // Zeroed before the delete, so the next CreateLib3D starts from 0 and nothing after the delete
  // uses the object.
  lib3d::g_refCount = 0;
  delete this;
  return 0;
}

SLong Lib3D::RestoreDisplayMode() {
  DebugLog::Write("Entered Lib3d::RestoreDisplayMode", kLifecycleSource, __LINE__);
  ShutdownPhrase("start RestoreDisplayMode()\n");
  CloseDown();
  ShutdownPhrase("End RestoreDisplayMode()\n");
  return kOk;
}

SLong Lib3D::Reserved1() {
  return kOk;
}

SLong Lib3D::Reserved2(SLong, SLong) {
  return kOk;
}

SLong Lib3D::GetLastError() {
  return lib3d::g_lastError;
}

SLong Lib3D::GetLastErrorCode(SLong, SLong) {
  return lib3d::g_lastError;
}

SLong Lib3D::Reserved3() {
  return kOk;
}

SLong Lib3D::Reserved4(SLong) {
  return kOk;
}

SLong Lib3D::Reserved5(SLong, SLong) {
  return kOk;
}

SLong Lib3D::Reserved6(SLong) {
  return kOk;
}

SLong Lib3D::Reserved7(SLong* out) {
  if (out != nullptr) *out = 0;
  return 0;
}

SLong Lib3D::Reserved8(SLong, SLong, SLong, SLong, SLong) {
  return kOk;
}

void Lib3D::CloseDown() {
  DebugLog::Write("Entered Lib3d::CloseDown", kLifecycleSource, __LINE__);
  ShutdownPhrase("start Lib3D::CloseDown()\n");
  // Drops the pointer alone; the palette block is not freed here.
  palettes_ = nullptr;
  ShutdownPhrase("Lib3D::CloseDown(): palette block cleared\n");
  // The texture-format list is never made on this device: only the pointer to clear.
  textureFormats_ = nullptr;
  ShutdownPhrase("Lib3D::CloseDown(): texture formats cleared\n");
  ShutdownPhrase("Lib3D::CloseDown(): releasing the device\n");
  // Shutdown also completes when there is no renderer.
  if (Renderer* r = TheRenderer(); r != nullptr) r->ReleaseDevice(false);
  ShutdownPhrase("Lib3D::CloseDown(): device released\n");
  ShutdownPhrase("End Lib3D::CloseDown()\n");
}
