#include "render/lib3d.h"

#include <cstdio>
#include <cstring>

#include "render/null_lib3d.h"

const Lib3DInterfaceId IID_ILib3D = {
    0x5a564c33, 0x4433, 0x0001, {0x8a, 0x1d, 0x40, 0x19, 0x40, 0x0b, 0x4c, 0x33}};

bool operator==(const Lib3DInterfaceId& a, const Lib3DInterfaceId& b) {
  return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
         std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
}

CLib3D* CreateLib3D(const Lib3DInterfaceId& iid) {
  if (!(iid == IID_ILib3D)) return nullptr;
  return new NullLib3D;
}

SLong NullLib3D::Initialise(void*, const void*) {
  return kOk;
}

SLong NullLib3D::GetDriverList(DriverList* list) {
  if (list == nullptr || list->size != sizeof(DriverList)) return kFailed;
  list->count = 1;
  std::snprintf(list->names[0], sizeof list->names[0], "%s", "Null device");
  return kOk;
}

SLong NullLib3D::GetModeList(ModeList* list) {
  if (list == nullptr || list->size != sizeof(ModeList)) return kFailed;
  list->count = 1;
  list->modes[0] = DisplayMode{kModeWidth, kModeHeight, kModeDepth, kModeRefresh, 0};
  return kOk;
}

SLong NullLib3D::SetDriverAndMode(SLong driver, SLong mode, void*, bool) {
  return driver == 0 && mode == 0 ? kOk : kFailed;
}

SLong NullLib3D::ScreenSwap() {
  presents_.fetch_add(1);
  return kOk;
}
