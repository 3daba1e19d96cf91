#pragma once
// The input object: the player's keyboard, mouse and up to ten game controllers, read once per
// drawn frame. Keys, mouse buttons, controller buttons and hat directions become key-down and
// key-up events of the key-command state; the devices' axes become the 18 in-game axis
// positions through the player's axis mappings (axis_mapping.h), which the input configuration
// keeps (input_config.h). One exists at a time (pInput): the start-up check, the options
// panels and the interactive 3D view each make their own.
//
//   Analogue input(window);
//   input.Initialise();            // the devices, in slot order
//   input.LoadInputConfig();
//   input.Enter3d(windowed);
//   input.Poll();                  // each frame, on the draw thread
//   input.Exit3d(); input.Shutdown();

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "core/types.h"
#include "input/axis_mapping.h"
#include "input/input_config.h"

namespace platform::input {
class Device;
class Haptic;
class System;
}  // namespace platform::input

// One device of the input object: 0 the keyboard, 1 the mouse, 2-11 controllers.
struct DeviceSlot {
  DeviceSlot();
  ~DeviceSlot();
  DeviceSlot(DeviceSlot&&) noexcept;
  DeviceSlot& operator=(DeviceSlot&&) noexcept;

  std::unique_ptr<platform::input::Device> device;
  UByte forceFeedback = 0;
  SLong hats = 0;
  SLong buttons = 0;
  std::string name = "Uninitialized";
};

// What the input object asks of the program above it; every default is safe unattended.
struct AnalogueHooks {
  // The main window is minimised: no polling.
  bool (*windowMinimised)() = [] { return false; };
  // The overlay's object placement takes the mouse this frame, and receives its movement.
  bool (*placementTakesMouse)() = [] { return false; };
  void (*placementMouseMove)(SLong dx, SLong dy) = [](SLong, SLong) {};
  // Leaving 3D ends the placement and clears its selection.
  void (*endPlacement)() = [] {};
};
void SetAnalogueHooks(const AnalogueHooks& hooks);
const AnalogueHooks& GetAnalogueHooks();

class Analogue {
 public:
  static constexpr int EFFECT_SLOTS = 7;
  static constexpr int DEVICE_SLOTS = axis_mapping::kDeviceSlots;
  static constexpr int AXIS_SLOTS = axis_mapping::kAxisSlots;
  // Controllers whose buttons have key codes: the codes of the ninth would be the hats'.
  static constexpr int BUTTON_CONTROLLERS = 8;
  static constexpr int EVENTS_PER_DEVICE = 250;
  static constexpr SLong DETECT_THRESHOLD = 50;

  explicit Analogue(void* window);
  ~Analogue();
  Analogue(const Analogue&) = delete;
  Analogue& operator=(const Analogue&) = delete;

  // Life cycle.
  void Reset(void* window);
  void Reinitialise();
  // The devices: keyboard, mouse, then the attached controllers (at most ten). False when the
  // input system cannot start; the object then has no devices.
  bool Initialise();
  void Shutdown();
  // Sets the devices up for a flight and starts reading positions.
  void Enter3d(bool nonExclusiveMouse);
  void Exit3d();
  void Leave3d() { Exit3d(); }
  // Once per drawn frame: key events to the key-command state, the axis positions.
  void Poll();
  // Keyboard read, controllers in relative axis mode, every device acquired.
  void PrepareDetection();

  // Detection for the assignment dialogs.
  bool DetectKey(SLong& modifier, bool& modifierFlag, SLong& key, bool& keyFlag);
  SLong DetectButton();
  bool DetectAxis(SLong& device, SLong& axis);

  // Axis mapping and configuration.
  SLong ReadPosition(int use) const;
  void ResetAxisMappings();
  bool Validate() const;
  bool LoadInputConfig();
  bool SaveInputConfig();
  bool ConfigureDevice(int slot);
  void MouseViewDefaults();
  // The configuration as stored, and taken from a record (counts are not checked).
  input_config::Record ConfigRecord() const;
  void SetFromRecord(const input_config::Record& record);

  // Small services.
  int FindAxisSlot(SLong device, SLong axis) const;
  bool IsValidDevice(int slot) const { return slot >= 0 && slot < deviceCount_; }
  platform::input::Device* CurrentJoystick() const;
  void CentrePointer();
  void ResetMouseAxis(int use);
  void SetMouseSensitivity(int i, SLong value);
  SLong GetMouseSensitivity(int i) const;
  void ResetMouseSensitivities();
  static std::string KeyName(int scanCode);

  // Fields the options panels edit.
  std::array<AxisMapping, axis_mapping::kAxisUses>& Mappings() { return mappings_; }
  const std::array<AxisMapping, axis_mapping::kAxisUses>& Mappings() const { return mappings_; }
  const AxisMapping& AxisSlot(int i) const;
  int AxisSlotCount() const { return axisSlotCount_; }
  int DeviceCount() const { return deviceCount_; }
  const DeviceSlot& Device(int slot) const;
  bool MouseHasWheel() const { return mouseWheel_ != 0; }
  void SetPointerMode(bool on) { pointerMode_ = on ? 1 : 0; }
  bool PointerMode() const { return pointerMode_ != 0; }
  const axis_mapping::Bindings& Bindings() const { return bindings_; }
  SLong Strength(int i) const;
  void SetStrength(int i, SLong value);
  bool Active() const { return active_ != 0; }

  // Force feedback on the controller that flies the aircraft (the one bound to AU_PITCH).
  // Effects exist from Enter3d to Exit3d, loaded from the effect files in their order; an
  // effect's number is its place among those created. Every call does nothing while force
  // feedback is off, no such controller has it, or the effect does not exist. The play, stop,
  // turn and gain calls come from the timer and draw threads: they take ffMutex_, then the
  // haptic layer takes its own.
  static constexpr SLong FF_GAIN_MAX = 10000;
  // The config flag as stored (the input configuration sets it as read).
  void SetForceFeedback(bool on) { forceFeedback_ = on ? 1 : 0; }
  bool ForceFeedbackOn() const { return forceFeedback_ != 0; }
  bool DeviceHasFF() const;
  // Off always succeeds; on only with a force-feedback controller bound to AU_PITCH.
  bool SetFFEnabled(bool on);
  void LoadEffects();
  void LoadEffectFile(const char* file, int slot);
  void PlayEffectLooped(int number);
  void PlayEffectOnce(int number);
  void StopEffect(int number);
  // Hundredths of a degree, kept as the remainder of 36000 with the direction's sign.
  void SetEffectDirection(int number, SLong direction);
  // Effects 3 to 6 only; 0..10000.
  void SetEffectGain(int number, SLong gain);
  // 0..10000; a gain out of that range changes nothing.
  void SetFFGain(SLong gain);
  bool SetAutocentre(bool on);
  void StopAllEffects(int flag);
  void ReleaseEffects(bool leaving3d);
  int EffectCount() const;

  // The game's own calls: the effect started looped for its caller (the weapon effects need
  // strength 0, the jolts strength 1), and the pause (every effect stops).
  void PauseForceFeedback(bool paused);
  void StartEffect(int number);

  // The view-zoom axis that the field of view follows: -32767 to 32767, or ZOOM_AXIS_NONE when
  // no controller drives it. The polling sets it; a value out of range is brought into it.
  static constexpr SLong ZOOM_AXIS_NONE = -32768;
  SLong ZoomAxis() const { return zoomAxis_.load(); }
  void SetZoomAxis(SLong value) {
    zoomAxis_.store(value <= ZOOM_AXIS_NONE ? ZOOM_AXIS_NONE : (value > 32767 ? 32767 : value));
  }

  void* Window() const { return window_; }
  bool InitialisedFlag() const { return system_ != nullptr; }
  bool In3d() const { return Active(); }
  bool ForceFeedbackPaused() const { return forceFeedbackPaused_; }
  // What the game asked for, effect by effect, whatever the device did: the last direction
  // (0..35999) and how often the effect was started and stopped.
  SLong EffectDirection(int number) const;
  SLong EffectStarts(int number) const;
  SLong EffectStops(int number) const;

 private:
  void AddAxisSlot(SLong device, SLong axis, const std::string& deviceName);
  bool AddKeyboard();
  bool AddMouse();
  void EnumJoysticks();
  void SetupMouse(bool nonExclusive);
  void SetupKeyboard();
  void ApplyAxisProperties();
  // The device is there and acquired (again, when it was lost); false: skip it this frame.
  bool Ready(int slot);
  // Every device's input since the last fetch, once a frame or detection.
  void Fetch();
  void PollMouse();
  void PollKeyboard();
  void PollControllers();
  // Input that arrived while the window was minimised is dropped.
  void DiscardInput();
  void Publish();

  std::array<AxisMapping, axis_mapping::kAxisUses> mappings_{};
  std::array<AxisMapping, AXIS_SLOTS> axisSlots_{};
  int axisSlotCount_ = 0;
  axis_mapping::Bindings bindings_{};
  axis_mapping::RawValues raw_{};
  axis_mapping::Positions positions_{};
  // The positions as other threads read them.
  std::array<std::atomic<SLong>, axis_mapping::kAxisUses> published_{};
  UByte stored_ = 0;
  UByte forceFeedback_ = 0;
  std::array<SLong, input_config::kStrengths> strengths_{};
  UByte pointerMode_ = 0;
  UByte mouseWheel_ = 0;
  std::array<SLong, 3> sensitivity_{};
  void* window_ = nullptr;
  UByte active_ = 0;
  std::unique_ptr<platform::input::System> system_;
  std::array<DeviceSlot, DEVICE_SLOTS> devices_;
  int deviceCount_ = 0;

  bool forceFeedbackPaused_ = false;
  std::atomic<SLong> zoomAxis_{ZOOM_AXIS_NONE};

  // The force-feedback controller's haptic device (opened on first use, kept until Shutdown or
  // until AU_PITCH moves to another controller) and the created effects' ids.
  platform::input::Haptic* FFJoystick();
  // Recursive: loading the effects switches the autocentre and sets the gain through the
  // public calls.
  mutable std::recursive_mutex ffMutex_;
  std::unique_ptr<platform::input::Haptic> haptic_;
  int hapticSlot_ = -1;
  std::array<int, EFFECT_SLOTS> effects_{};
  int effectCount_ = 0;
  std::array<SLong, EFFECT_SLOTS> effectDirection_{};
  std::array<SLong, EFFECT_SLOTS> effectStarts_{};
  std::array<SLong, EFFECT_SLOTS> effectStops_{};
};

// The input object of the moment; null when none exists.
extern Analogue* pInput;

namespace analogue {
// Deletes an input object left behind, clears pInput and the hooks.
void ResetForTests();
}  // namespace analogue
