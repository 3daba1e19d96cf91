#pragma once
// A force-feedback stick for the tests of the effects' callers: a virtual controller whose
// haptic device is the recording fake, bound to the pitch axis of an input object (pInput)
// that has force feedback on and is in a flight, its seven effects loaded from effect files
// written with the program's writer into a temporary folder (the data root is left as found). The
// record shows what the device was asked to do; effect n is the fake's id n.

#include <algorithm>
#include <memory>
#include <string>

#include "input/analogue.h"
#include "input/force_feedback_file.h"
#include "platform/input/haptic.h"
#include "platform/input/input_devices.h"
#include "platform/input/virtual_devices.h"
#include "platform/os/paths.h"
#include "support/temp_folder.h"

namespace testsupport {

class ForceFeedbackStick {
 public:
  ForceFeedbackStick() {
    Current() = &record;
    platform::input::SetHapticFactory([](const platform::input::Device&) {
      return std::unique_ptr<platform::input::HapticBackend>(
          std::make_unique<platform::input::FakeHaptic>(Current()));
    });
    // The effects are read at Enter3d below; the test's own data root is back after it.
    const std::string dataRoot = platform::os::DataRoot();
    platform::os::SetDataRoot(folder_.path());
    for (const char* file : force_feedback::kEffectFiles) {
      std::string rel = file;
      std::replace(rel.begin(), rel.end(), '\\', '/');
      platform::input::EffectParams p;
      p.type = platform::input::EffectType::kConstant;
      p.magnitude = 5000;
      folder_.Write(rel, force_feedback::WriteEffectFile(p));
    }
    stick_ = std::make_unique<platform::input::VirtualController>(
        platform::input::VirtualController::Shape{});
    input_ = std::make_unique<Analogue>(nullptr);
    input_->Initialise();
    input_->Mappings()[AU_PITCH] = input_->AxisSlot(input_->FindAxisSlot(2, 1));
    input_->SetFFEnabled(true);
    input_->Enter3d(true);
    platform::os::SetDataRoot(dataRoot);
    pInput = input_.get();
  }
  ~ForceFeedbackStick() {
    if (pInput == input_.get()) pInput = nullptr;
    input_.reset();
    stick_.reset();
    platform::input::SetHapticFactory(nullptr);
    Current() = nullptr;
  }
  ForceFeedbackStick(const ForceFeedbackStick&) = delete;
  ForceFeedbackStick& operator=(const ForceFeedbackStick&) = delete;

  Analogue& Input() { return *input_; }
  // How often effect n was run looped (1) or once (0).
  int Runs(int n, int looped) const {
    int count = 0;
    for (const auto& c : record.calls) {
      if (c.kind == platform::input::HapticRecord::Call::kRun && c.id == n && c.value == looped) {
        ++count;
      }
    }
    return count;
  }
  bool Playing(int n) const {
    return n >= 0 && static_cast<size_t>(n) < record.playing.size() &&
           record.playing[static_cast<size_t>(n)];
  }

  platform::input::HapticRecord record;

 private:
  static platform::input::HapticRecord*& Current() {
    static platform::input::HapticRecord* current = nullptr;
    return current;
  }
  TempFolder folder_{"zv_ffb_stick"};
  std::unique_ptr<platform::input::VirtualController> stick_;
  std::unique_ptr<Analogue> input_;
};

}  // namespace testsupport
