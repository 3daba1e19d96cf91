#pragma once
// Keyboard, mouse and game controllers over SDL2, shaped as the game reads them: a device is
// created from the input system, given an event buffer and a cooperation mode, acquired, then
// read by state (keyboard bytes, mouse movement, controller axes, hats and buttons) and by its
// buffered events. Keys carry the game's scan codes (the set of the period's PC keyboards), not
// SDL's. Events reach a device only while it is acquired; each device buffers at most its
// buffer size, later events are dropped until it is read.
//
//   auto system = platform::input::System::Create();
//   auto keyboard = system->CreateKeyboard();
//   keyboard->SetBufferSize(250);
//   keyboard->Acquire();
//   platform::input::DeviceEvent events[250];
//   int count = 0;
//   keyboard->ReadEvents(events, 250, count);
//
// The system pumps SDL's queue for the event kinds it has devices for and leaves the others
// (window events) for the window layer. A system sorts events to its own devices only: keep one
// at a time reading, from one thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::input {

enum class DeviceKind { kKeyboard, kMouse, kController };

enum class ReadResult { kOk, kNotAcquired, kFailed };

// Axis objects of a controller, in the game's order; the mouse has X, Y and the wheel (6).
constexpr int kAxisX = 0;
constexpr int kAxisY = 1;
constexpr int kAxisSlider0 = 6;
constexpr int kControllerAxes = 8;
constexpr int kControllerButtons = 128;
constexpr int kControllerHats = 4;
constexpr int kMouseButtons = 8;
// A hat's value when centred; otherwise hundredths of a degree clockwise from forward.
constexpr int32_t kHatCentred = -1;
// The largest event buffer a device keeps.
constexpr int kMaxBufferSize = 256;
// The wheel movement of one notch.
constexpr int32_t kWheelNotch = 120;

struct DeviceEvent {
  enum Kind : uint8_t { kKey, kMouseButton, kButton, kHat };
  Kind kind = kKey;
  // The scan code, mouse button (0-7), controller button (0-127) or hat (0-3).
  int index = 0;
  // Keys and buttons: true when pressed. Hats: the direction or kHatCentred.
  bool down = false;
  int32_t hat = kHatCentred;
};

struct MouseState {
  // Movement since the last read; the wheel in notches of kWheelNotch.
  int32_t x = 0, y = 0, wheel = 0;
  std::array<uint8_t, kMouseButtons> buttons{};  // 0x80 while held
};

struct ControllerState {
  // X, Y, Z, RX, RY, RZ, slider 0, slider 1 after the axis properties (0 for axes it lacks).
  std::array<int32_t, kControllerAxes> axes{};
  std::array<int32_t, kControllerHats> hats{kHatCentred, kHatCentred, kHatCentred, kHatCentred};
  std::array<uint8_t, kControllerButtons> buttons{};  // 0x80 while held
};

class System;

class Device {
 public:
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  DeviceKind Kind() const { return kind_; }
  // The product name ("Keyboard", "Mouse" or the controller's).
  const std::string& Name() const { return name_; }
  // The product identifier: 16 bytes (a controller's SDL GUID; zeros for keyboard and mouse).
  const std::array<uint8_t, 16>& ProductGuid() const { return guid_; }
  int ButtonCount() const { return buttonCount_; }
  int HatCount() const { return hatCount_; }
  bool HasAxis(int axis) const;
  bool HasForceFeedback() const { return forceFeedback_; }
  // The controller's SDL_Joystick (null for keyboard and mouse), for the haptic layer.
  void* NativeJoystick() const { return joystick_; }

  // Events kept between reads: 1 to kMaxBufferSize (0 buffers none).
  void SetBufferSize(int size);
  // The mouse's exclusive mode hides the pointer and reports relative motion only.
  void SetExclusive(bool exclusive);
  bool Acquire();
  void Unacquire();
  bool Acquired() const { return acquired_; }

  // Controllers: an axis's output range, dead zone and saturation (0-10000, hundredths of a
  // percent of the half range around the centre). False for an axis the device lacks or a
  // value out of range.
  bool SetAxisRange(int axis, int32_t low, int32_t high);
  bool SetDeadZone(int axis, int32_t deadZone);
  bool SetSaturation(int axis, int32_t saturation);
  // Controllers: axes report the change since the last read instead of the position.
  void SetRelativeAxes(bool relative);

  // Fetches what the system has for the device (every device's events are sorted out); the
  // reads below give what the last poll of any device fetched.
  ReadResult Poll();
  // The 256-byte key state (0x80 while held), kept from events.
  ReadResult ReadKeyboard(std::array<uint8_t, 256>& keys);
  ReadResult ReadMouse(MouseState& state);
  ReadResult ReadController(ControllerState& state);
  // Up to max buffered events, oldest first; count is how many were written.
  ReadResult ReadEvents(DeviceEvent* out, int max, int& count);

  // The axis maths as the properties give it (public for tests and benchmarks): a raw SDL value
  // (-32768..32767) through dead zone and saturation onto the range.
  static int32_t ApplyAxisProperties(int32_t raw, int32_t low, int32_t high, int32_t deadZone,
                                     int32_t saturation);

 private:
  friend class System;
  Device(System* system, DeviceKind kind);
  void Push(const DeviceEvent& event);
  int32_t AxisValue(int axis) const;

  struct AxisProperties {
    int32_t low = -32767, high = 32767, deadZone = 0, saturation = 10000;
  };

  System* system_;
  DeviceKind kind_;
  std::string name_;
  std::array<uint8_t, 16> guid_{};
  int buttonCount_ = 0;
  int hatCount_ = 0;
  uint32_t axisMask_ = 0;
  bool forceFeedback_ = false;
  bool acquired_ = false;
  bool exclusive_ = false;
  bool relative_ = false;
  int bufferSize_ = 0;
  std::array<DeviceEvent, kMaxBufferSize> ring_{};
  int ringStart_ = 0, ringCount_ = 0;
  std::array<uint8_t, 256> keys_{};
  MouseState mouse_{};
  void* joystick_ = nullptr;  // SDL_Joystick
  int32_t instance_ = -1;
  std::array<AxisProperties, kControllerAxes> axisProps_{};
  std::array<int32_t, kControllerAxes> lastAxes_{};
};

class System {
 public:
  // Starts SDL's event and joystick subsystems; null when they cannot start.
  static std::unique_ptr<System> Create();
  ~System();
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  std::unique_ptr<Device> CreateKeyboard();
  std::unique_ptr<Device> CreateMouse();
  // Attached controllers in enumeration order.
  int ControllerCount() const;
  std::unique_ptr<Device> CreateController(int index);

  // Moves SDL's pending keyboard, mouse and controller events into the devices' buffers.
  void Pump();

 private:
  friend class Device;
  System() = default;
  void Register(Device* device);
  void Unregister(Device* device);
  std::vector<Device*> devices_;
};

// The game's scan code of an SDL scancode, 0 for keys without one; and back (0 for none).
int ScanCodeFromSdl(int sdlScancode);
int SdlFromScanCode(int scanCode);
// The keyboard's name for a scan code; empty when it has none.
std::string ScanCodeName(int scanCode);
// The product GUID in registry form, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string GuidText(const std::array<uint8_t, 16>& guid);

// Whether the system mouse reports a wheel (SDL cannot tell; the default is yes).
void SetMouseHasWheel(bool wheel);

namespace devices {
// The mouse wheel back to present (tests).
void ResetForTests();
}  // namespace devices

}  // namespace platform::input
