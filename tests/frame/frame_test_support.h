#pragma once
// What the frame drawer's tests share: a master on a clock the test moves, a view point without
// a host view whose instance (tick time, acceleration, lock) the test fakes, and a 3D library
// that writes its scene calls into the frame's step trace, so that one list shows the order of
// the frame's own steps, the library's calls and the lock.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine3d/draw3d.h"
#include "engine3d/view_point.h"
#include "frame/frame_internal.h"
#include "render/null_lib3d.h"
#include "sim/host/master_3d.h"
#include "support/fake_clock.h"
#include "support/manual_timer.h"

namespace frametest {

class TracingLib3D : public NullLib3D {
 public:
  // Lives on the test's stack: the master's release must not delete it.
  ULong Release() override { return 0; }
  SLong BeginScene(RenderTarget target) override {
    frame::Trace(target.kind == RenderTarget::kLibraryTexture ? "lib BeginScene texture"
                                                              : "lib BeginScene");
    return kOk;
  }
  SLong EndScene() override {
    frame::Trace("lib EndScene");
    return kOk;
  }
  SLong EndAndBeginScene() override {
    frame::Trace("lib EndAndBeginScene");
    return kOk;
  }
  SLong ResetRenderer() override {
    frame::Trace("lib ResetRenderer");
    return kOk;
  }
  SLong ClearTarget(ULong colour) override {
    cleared.push_back(colour);
    frame::Trace("lib ClearTarget");
    return kOk;
  }
  SLong GetDepthBits(SLong* bits) override {
    if (bits != nullptr) *bits = depthBits;
    return kOk;
  }
  SLong SetViewerTarget(const UWord* fieldOfView, const float*, const float*, const float*,
                        SLong) override {
    viewerTargetZoom = *fieldOfView;
    frame::Trace("lib SetViewerTarget");
    return kOk;
  }
  std::vector<ULong> cleared;
  SLong depthBits = 24;
  UWord viewerTargetZoom = 0;
};

// The instance the tests fake.
struct FakeInstance {
  SLong moveCycleTime = 40;
  bool accelerated = false;
  int locks = 0;
  int unlocks = 0;
};
inline FakeInstance& Instance() {
  static FakeInstance instance;
  return instance;
}

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Instance() = FakeInstance{};
    frame::SetInstanceCalls({
        [](const ViewPoint*) { return Instance().moveCycleTime; },
        [](const ViewPoint*) { return Instance().accelerated; },
        [](ViewPoint*, bool acquire) { ++(acquire ? Instance().locks : Instance().unlocks); },
    });
    Mast3dParts parts;
    parts.timer = &timer_;
    parts.lib = &lib_;
    parts.clock = &clock_;
    Master_3d.Create(parts);
    view_.frameCopy.fieldOfView = 0x2AAB;
  }
  void TearDown() override { Master_3d.ResetForTests(); }

  // The steps of the trace, and of them those run under the lock.
  static std::vector<std::string> Steps() {
    std::vector<std::string> steps;
    for (const frame::TraceEntry& e : frame::TraceEntries()) steps.push_back(e.step);
    return steps;
  }
  static std::vector<std::string> LockedSteps() {
    std::vector<std::string> steps;
    for (const frame::TraceEntry& e : frame::TraceEntries()) {
      if (e.locked) steps.push_back(e.step);
    }
    return steps;
  }

  testsupport::ManualTimer timer_;
  testsupport::FakeClock clock_;
  TracingLib3D lib_;
  ViewPoint view_{nullptr, nullptr};
};

}  // namespace frametest
