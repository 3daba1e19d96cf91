#pragma once
// Stand-ins for the player's hardware, for tests and benchmarks: key, mouse and controller
// input pushed into SDL's queue as a real device would send it, and virtual controllers that
// enumerate like attached ones. The input system reads them exactly as it reads real devices.

#include <cstdint>
#include <string>

namespace platform::input {

// Keys by the game's scan code; mouse buttons 0-7 in the game's order (left, right, middle).
void PushKey(int scanCode, bool down);
void PushMouseMotion(int32_t dx, int32_t dy);
void PushMouseButton(int button, bool down);
void PushMouseWheel(int32_t notches);

class VirtualController {
 public:
  struct Shape {
    int axes = 8;
    int buttons = 32;
    int hats = 1;
    bool rumble = false;
    std::string name = "Virtual Stick";
    uint16_t vendor = 0x1234;
    uint16_t product = 0x0001;
  };
  // Attaches a controller (starting SDL's joystick subsystem for its lifetime); check Attached.
  explicit VirtualController(const Shape& shape);
  ~VirtualController();
  VirtualController(const VirtualController&) = delete;
  VirtualController& operator=(const VirtualController&) = delete;

  bool Attached() const { return index_ >= 0; }
  // SDL's raw values: axes -32768..32767; hats in hundredths of a degree or -1 for centred.
  // Each change reaches readers at their next read.
  void SetAxis(int axis, int16_t value);
  void SetButton(int button, bool down);
  void SetHat(int hat, int32_t degrees);
  // Presses and releases of a button, count events in all, straight into the queue (a busy
  // device's burst between two reads).
  void PushButtonEvents(int button, int count);

 private:
  int index_ = -1;
  void* joystick_ = nullptr;
};

}  // namespace platform::input
