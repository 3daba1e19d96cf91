#pragma once
// View points for the 3D host tests: the views hooks make and destroy small records and count
// the ones alive; the shell hook records the commands posted to the host dialog.

#include <atomic>

#include "platform/os/event.h"
#include "sim_test_support.h"
#include "world/shell_hooks.h"
#include "world/views_hooks.h"

namespace simtest {

struct FakeViewPoint {
  View3d* view = nullptr;
};

inline std::atomic<int>& LiveViewPoints() {
  static std::atomic<int> count{0};
  return count;
}

inline std::atomic<SLong>& LastHostCommand() {
  static std::atomic<SLong> command{0};
  return command;
}

inline platform::os::Event& HostCommandPosted() {
  static platform::os::Event posted;
  return posted;
}

inline ViewsHooks FakeViewPointHooks() {
  ViewsHooks views;
  views.createViewPoint = [](CLib3D*, View3d* view) {
    LiveViewPoints().fetch_add(1);
    return reinterpret_cast<ViewPoint*>(new FakeViewPoint{view});
  };
  views.destroyViewPoint = [](ViewPoint* viewPoint) {
    LiveViewPoints().fetch_sub(1);
    delete reinterpret_cast<FakeViewPoint*>(viewPoint);
  };
  return views;
}

inline void InstallHostHooks() {
  LiveViewPoints() = 0;
  LastHostCommand() = 0;
  HostCommandPosted().Reset();
  SetViewsHooks(FakeViewPointHooks());
  ShellHooks shell;
  shell.postHostCommand = [](void*, SLong command) {
    Log().Add("post " + std::to_string(command));
    LastHostCommand() = command;
    HostCommandPosted().Set();
  };
  SetShellHooks(shell);
}

}  // namespace simtest
