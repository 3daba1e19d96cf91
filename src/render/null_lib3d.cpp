/*
 * Implements the parts of a 3D library without drawing that do more than return a constant:
 * reference counting, the answers about its one driver and one mode, and the count of swaps. A
 * caller sizes each list, has it filled, then selects entry 0 of both.
 */
#include "render/null_lib3d.h"

#include <cstdio>

SLong NullLib3D::QueryInterface(const Lib3DInterfaceId* id, void** out) {
  if (out == nullptr) return kInvalidArg;
  if (id != nullptr && (*id == IID_ILib3D || *id == IID_IUnknown)) {
    *out = this;
    AddRef();
    return kOk;
  }
  *out = nullptr;
  return kNoInterface;
}

ULong NullLib3D::AddRef() {
  return ++refs_;
}

ULong NullLib3D::Release() {
  const ULong left = --refs_;
  // The returned count comes from the atomic decrement itself, because the object may be gone by
  // the return.
  if (left == 0) delete this;
  return left;
}

SLong NullLib3D::GetDriverList(DriverList* list) {
  // The caller must set size beforehand; a mismatch leaves the list unwritten.
  if (list == nullptr || list->size != sizeof(DriverList)) return kInvalidArg;
  list->count = 1;
  std::snprintf(list->entries[0].name, sizeof list->entries[0].name, "%s", "Null device");
  list->entries[0].index = 0;
  return kOk;
}

SLong NullLib3D::GetModeList(const SLong*, ModeList* list) {
  if (list == nullptr || list->size != sizeof(ModeList)) return kInvalidArg;
  list->count = 1;
  list->entries[0] = ModeEntry{kModeWidth, kModeHeight, kModeDepth, kModeRefresh, 0};
  return kOk;
}

SLong NullLib3D::GetDefaultDriverAndMode(SLong* driver, SLong* mode) {
  if (driver != nullptr) *driver = 0;
  if (mode != nullptr) *mode = 0xFFFF;
  return kOk;
}

SLong NullLib3D::SetDriverAndMode(const SLong* driver, const SLong* mode, void* const*, SLong) {
  const SLong d = driver != nullptr ? *driver : -1;
  const SLong m = mode != nullptr ? *mode : -1;
  // A null pointer was read as -1 and so fails; driver 0 with mode 0 is the one accepted pair.
  return d == 0 && m == 0 ? kOk : kFail;
}

SLong NullLib3D::ScreenSwap() {
  presents_.fetch_add(1);
  return kOk;
}

SLong NullLib3D::GetScreenSize(ScreenSize* size) {
  if (size != nullptr) {
    size->width = kModeWidth;
    size->height = kModeHeight;
  }
  return kOk;
}

SLong NullLib3D::GetRenderMode(SLong* mode) {
  if (mode != nullptr) *mode = 1;
  return kOk;
}
