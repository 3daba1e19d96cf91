#include "app/device_loss.h"

#include <chrono>
#include <thread>

#include "core/debug_log.h"
#include "platform/ui/message_box.h"
#include "render/renderer.h"
#include "sim/host/host_state.h"
#include "sim/host/instance_3d.h"
#include "sim/host/master_3d.h"
#include "sim/host/view_3d.h"
#include "sim/transients/world_services.h"

namespace app {

namespace {

constexpr const char* kLoopSource = "KELApp";

bool AnyDrawThread() {
  std::shared_lock<std::shared_mutex> hold(Master_3d.listLock);
  for (Inst3d* instance = Master_3d.ilist; instance != nullptr; instance = instance->next) {
    for (View3d* view = instance->views; view != nullptr; view = view->next) {
      if (view->HasDrawThread()) return true;
    }
  }
  return false;
}

}  // namespace

void DeviceLossStep(Renderer& renderer, DeviceLossState& state) {
  if (!DeviceLostFlag.load()) return;
  if (!state.released) {
    state.released = true;
    renderer.ReleaseDevice(true);
    platform::ui::ShowMessageBox(kDeviceLostNotice, kDeviceLostCaption);
  }
  DebugLog::Write("DeviceLost:  Before TestCooperativeLevel!", kLoopSource, __LINE__);
  gfx::Device* device = renderer.Device();
  const gfx::HRESULT level =
      device != nullptr ? device->TestCooperativeLevel() : gfx::D3DERR_DEVICELOST;
  // A device that is not lost at all (the flag raised for another device failure) is reset
  // and its objects made again like a lost one, rather than waited on for ever.
  if (level != gfx::D3DERR_DEVICENOTRESET && level != gfx::D3D_OK) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kDeviceLostPollMs));
    return;
  }
  DebugLog::Write("DeviceLost: We can reset it!", kLoopSource, __LINE__);
  renderer.HandleDeviceLost();
  // The shapes' renderer models went with the old device.
  ResetShapeModels();
  state.released = false;
  DeviceLostFlag = false;
}

void Pause3DDrawing() {
  if (!Is3dActive()) return;
  PassEnded = false;
  StopAll3d(View3d::DRAW_SUSPENDED);
  while (!PassEnded.load() && AnyDrawThread()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace app
