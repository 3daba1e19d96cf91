#pragma once
// Shared by the 3D host tests: a 3D master built on a timer fired by hand, a clock moved by hand
// and a 3D library that records its calls, and a log of the hooks the tests install.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "core/debug_log.h"
#include "core/error_reporter.h"
#include "core/settings_file.h"
#include "core/tlx_values.h"
#include "input/analogue.h"
#include "input/key_state.h"
#include "platform/os/install_root.h"
#include "render/null_lib3d.h"
#include "sim/host/host_state.h"
#include "sim/host/instance_3d.h"
#include "sim/player/manual_pilot.h"
#include "sim/host/master_3d.h"
#include "sim/host/view_3d.h"
#include "support/fake_clock.h"
#include "support/manual_timer.h"
#include "world/player_aircraft.h"
#include "world/world_hooks.h"
#include "world/world_sectors.h"

#include "support/plenty_of_memory.h"
#include "support/temp_folder.h"

namespace simtest {

// The names of the hook calls, in order, from any thread.
class CallLog {
 public:
  void Add(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(name);
  }
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  int Count(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count(calls_.begin(), calls_.end(), name));
  }
  // Index of the first call of that name, -1 when none.
  int First(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find(calls_.begin(), calls_.end(), name);
    return it == calls_.end() ? -1 : static_cast<int>(it - calls_.begin());
  }
  int Last(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find(calls_.rbegin(), calls_.rend(), name);
    return it == calls_.rend() ? -1 : static_cast<int>(calls_.rend() - it - 1);
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

inline CallLog& Log() {
  static CallLog log;
  return log;
}

// A 3D library that records the start-up, frame and shutdown calls and fails the ones it is
// told to; it draws nothing.
class RecordingLib : public NullLib3D {
 public:
  SLong Initialise(void*, const ULong*) override { return Note("Initialise", initResult); }
  SLong GetDriverList(DriverList* list) override {
    list->count = 1;
    return Note("GetDriverList", kOk);
  }
  SLong GetModeList(const SLong*, ModeList* list) override {
    list->count = 0;
    return Note("GetModeList", kOk);
  }
  SLong GetDefaultDriverAndMode(SLong* driver, SLong* mode) override {
    *driver = 0;
    *mode = 0xFFFF;
    return Note("GetDefaultDriverAndMode", kOk);
  }
  SLong SetDriverAndMode(const SLong*, const SLong*, void* const*, SLong) override {
    return Note("SetDriverAndMode", setModeResult);
  }
  SLong RestoreDisplayMode() override { return Note("RestoreDisplayMode", kOk); }
  SLong ScreenSwap() override { return Note("ScreenSwap", kOk); }
  SLong StaticTest(SLong) override { return Note("StaticTest", kOk); }
  SLong CreateRenderTexture() override { return Note("CreateRenderTexture", kOk); }
  SLong Reserved1() override { return Note("Reserved1", 0); }
  SLong SetRenderMode(const SLong* v) override {
    return Note("SetRenderMode " + std::to_string(*v), kOk);
  }
  SLong SetAnisotropy(const SLong* v) override {
    return Note("SetAnisotropy " + std::to_string(*v), kOk);
  }
  SLong SetGammaPreset(SLong) override { return Note("SetGammaPreset", kOk); }
  void SwapMaxShade(SLong* v) override { Note("SwapMaxShade " + std::to_string(*v), kOk); }
  void SetDebugParams(const Lib3DDebugParams& params) override {
    debugParams = params;
    Note("SetDebugParams", kOk);
  }
  SLong GetRenderMode(SLong* mode) override {
    *mode = renderModeWord;
    return Note("GetRenderMode", kOk);
  }
  ULong Release() override {
    Note("Release", kOk);
    return 0;
  }

  int Count(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count(calls_.begin(), calls_.end(), name));
  }
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
  }

  SLong initResult = kOk;
  SLong setModeResult = kOk;
  SLong renderModeWord = 0;      // what GetRenderMode reports
  Lib3DDebugParams debugParams;  // as the last SetDebugParams gave them

 private:
  SLong Note(const std::string& name, SLong result) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(name);
    return result;
  }
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log().Clear();
    platform::os::SetInstallRoot(dir_ + "/");
    DebugLog::StartSession(dir_);
    Mast3dParts parts;
    parts.timer = &timer_;
    parts.lib = &lib_;
    parts.clock = UseFakeClock() ? &clock_ : nullptr;
    Master_3d.Create(parts);
  }

  void TearDown() override {
    // The master lets go of this fixture's timer, clock and library before they go; the
    // folder's environment puts everything else back.
    Master_3d.ResetForTests();
  }

  // Draw-thread tests run on the system clock.
  virtual bool UseFakeClock() const { return true; }

  bool ErrorsContain(const std::string& text) const {
    return _Error.CollectedText().find(text) != std::string::npos;
  }

  testsupport::TempFolder folder_{"zv_sim"};
  const std::string dir_ = folder_.path();
  testsupport::ManualTimer timer_;
  testsupport::FakeClock clock_;
  RecordingLib lib_;
};

}  // namespace simtest
