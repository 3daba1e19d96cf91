#include "render/lib3d.h"

#include <cstring>
#include <new>

#include "render/lib3d_object.h"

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
  lib->AddRef();
  return lib;
}

Lib3D::Lib3D() {  // not built yet
}

Lib3D::~Lib3D() {  // not built yet
}

SLong Lib3D::QueryInterface(const Lib3DInterfaceId* id, void** out) {
  if (id != nullptr && (*id == IID_IUnknown || *id == IID_ILib3D)) {
    if (out != nullptr) *out = this;
    AddRef();
    return kOk;
  }
  if (out != nullptr) *out = nullptr;
  lib3d::g_lastError = kNoInterface;
  return kNoInterface;
}

ULong Lib3D::AddRef() {
  return ++lib3d::g_refCount;
}

ULong Lib3D::Release() {
  if (lib3d::g_refCount != 1) return --lib3d::g_refCount;
  lib3d::g_refCount = 0;
  delete this;
  return 0;
}

SLong Lib3D::RestoreDisplayMode() {  // not built yet
  return {};
}

SLong Lib3D::Reserved1() {  // not built yet
  return {};
}

SLong Lib3D::Reserved2(SLong, SLong) {  // not built yet
  return {};
}

SLong Lib3D::GetLastError() {  // not built yet
  return {};
}

SLong Lib3D::GetLastErrorCode(SLong, SLong) {  // not built yet
  return {};
}

SLong Lib3D::Reserved3() {  // not built yet
  return {};
}

SLong Lib3D::Reserved4(SLong) {  // not built yet
  return {};
}

SLong Lib3D::Reserved5(SLong, SLong) {  // not built yet
  return {};
}

SLong Lib3D::Reserved6(SLong) {  // not built yet
  return {};
}

SLong Lib3D::Reserved7(SLong*) {  // not built yet
  return {};
}

SLong Lib3D::Reserved8(SLong, SLong, SLong, SLong, SLong) {  // not built yet
  return {};
}

void Lib3D::CloseDown() {  // not built yet
}
