/*
 * Turns SDL2's event queue and joystick state into per-device readings. A System keeps raw
 * pointers to the Devices it creates, and Pump sorts queued events into their key state, mouse
 * state and event rings. Poll on an acquired device runs Pump; the keyboard, mouse and event reads
 * then only hand out what is stored. Controller axes, hats and buttons are instead queried from
 * SDL's joystick state at read time, with axes passed through range, dead zone and saturation.
 * Acquire must come first, since reads are refused without it.
 */
#include "platform/input/input_devices.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

namespace platform::input {

namespace {

bool g_mouseHasWheel = true;

SDL_Joystick* AsJoystick(void* p) {
  return static_cast<SDL_Joystick*>(p);
}

// SDL's hat bits in hundredths of a degree clockwise from forward.
int32_t HatDegrees(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP:
      return 0;
    case SDL_HAT_RIGHTUP:
      return 4500;
    case SDL_HAT_RIGHT:
      return 9000;
    case SDL_HAT_RIGHTDOWN:
      return 13500;
    case SDL_HAT_DOWN:
      return 18000;
    case SDL_HAT_LEFTDOWN:
      return 22500;
    case SDL_HAT_LEFT:
      return 27000;
    case SDL_HAT_LEFTUP:
      return 31500;
    default:
      return kHatCentred;
  }
}

// SDL numbers the middle button before the right one; the game's order is left, right, middle,
// then the side buttons.
int MouseButtonIndex(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      // Side buttons shift down by one: SDL's 4 becomes 3 and 8 becomes 7. Other values give -1,
      // which Pump skips so that the 8-entry button array is not indexed outside its range.
      return sdlButton >= 1 && sdlButton <= kMouseButtons ? sdlButton - 1 : -1;
  }
}

}  // namespace

// Device --------------------------------------------------------------------------------------

Device::Device(System* system, DeviceKind kind) : system_(system), kind_(kind) {
  system_->Register(this);
}

// Unacquire runs first so that an exclusive mouse gives the pointer back. system_ is null when the
// System was destroyed earlier; otherwise Unregister removes the raw pointer that Pump would
// follow.
Device::~Device() {
  Unacquire();
  if (joystick_ != nullptr) SDL_JoystickClose(AsJoystick(joystick_));
  if (system_ != nullptr) system_->Unregister(this);
}

bool Device::HasAxis(int axis) const {
  return axis >= 0 && axis < kControllerAxes && (axisMask_ >> axis & 1u) != 0;
}

// Shrinking keeps the oldest events and drops the newest, since ringStart_ stays put: with 10
// waiting, a size of 4 leaves the first 4.
void Device::SetBufferSize(int size) {
  bufferSize_ = std::clamp(size, 0, kMaxBufferSize);
  ringCount_ = std::min(ringCount_, bufferSize_);
}

// Only stored here; the pointer mode changes in Acquire and Unacquire, so set this before
// acquiring.
void Device::SetExclusive(bool exclusive) {
  exclusive_ = exclusive;
}

bool Device::Acquire() {
  if (acquired_) return true;
  // Relative readings start from where the stick is now; what it did before is not buffered.
  if (kind_ == DeviceKind::kController && system_ != nullptr) system_->Pump();
  acquired_ = true;
  // Events left from an earlier acquisition are discarded; keys_ is kept, because Pump updates it
  // even while unacquired.
  ringStart_ = ringCount_ = 0;
  if (kind_ == DeviceKind::kMouse) {
    mouse_ = MouseState{};
    // Relative mode needs a window; without video there is no pointer to hide.
    if (exclusive_ && SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_SetRelativeMouseMode(SDL_TRUE);
  }
  if (kind_ == DeviceKind::kController) {
    for (int a = 0; a < kControllerAxes; ++a) lastAxes_[static_cast<size_t>(a)] = AxisValue(a);
  }
  return true;
}

void Device::Unacquire() {
  if (!acquired_) return;
  acquired_ = false;
  if (kind_ == DeviceKind::kMouse && exclusive_ && SDL_WasInit(SDL_INIT_VIDEO) != 0) {
    SDL_SetRelativeMouseMode(SDL_FALSE);
  }
}

bool Device::SetAxisRange(int axis, int32_t low, int32_t high) {
  // Requiring low < high keeps the span in ApplyAxisProperties positive; a refused call leaves the
  // old range.
  if (!HasAxis(axis) || low >= high) return false;
  axisProps_[static_cast<size_t>(axis)].low = low;
  axisProps_[static_cast<size_t>(axis)].high = high;
  return true;
}

bool Device::SetDeadZone(int axis, int32_t deadZone) {
  if (!HasAxis(axis) || deadZone < 0 || deadZone > 10000) return false;
  axisProps_[static_cast<size_t>(axis)].deadZone = deadZone;
  return true;
}

bool Device::SetSaturation(int axis, int32_t saturation) {
  if (!HasAxis(axis) || saturation < 0 || saturation > 10000) return false;
  axisProps_[static_cast<size_t>(axis)].saturation = saturation;
  return true;
}

void Device::SetRelativeAxes(bool relative) {
  relative_ = relative;
  if (system_ != nullptr && kind_ == DeviceKind::kController) system_->Pump();
  for (int a = 0; a < kControllerAxes; ++a) lastAxes_[static_cast<size_t>(a)] = AxisValue(a);
}

// Works in integers: num / den is the deflection between dead zone and saturation, laid onto half
// the span on the side of r's sign. With range -1000 to 1000, dead zone 2000, saturation 8000 and
// raw 16384, num is 98306000 and den 196602000, about one half, so the result is 500; raw -16384
// gives -500.
int32_t Device::ApplyAxisProperties(int32_t raw, int32_t low, int32_t high, int32_t deadZone,
                                    int32_t saturation) {
  constexpr int64_t kHalf = 32767;
  // -32768 is cut to -32767 so that both directions reach full deflection at the same magnitude.
  const int64_t r = std::clamp<int64_t>(raw, -kHalf, kHalf);
  const int64_t magnitude = r < 0 ? -r : r;
  const int64_t dz = std::clamp<int64_t>(deadZone, 0, 10000);
  const int64_t sat = std::clamp<int64_t>(saturation, 0, 10000);
  // Fraction num / den of the way from the centre to the end, in [0, 1].
  int64_t num = 0;
  int64_t den = 1;
  const int64_t scaled = magnitude * 10000;
  // The dead zone is tested first, so it wins over saturation: with both at 0 a centred stick
  // still gives the middle. The next branch also catches sat <= dz, which would make den zero or
  // negative.
  if (scaled <= dz * kHalf) {
    num = 0;
  } else if (sat <= dz || scaled >= sat * kHalf) {
    num = 1;
  } else {
    num = scaled - dz * kHalf;
    den = (sat - dz) * kHalf;
  }
  const int64_t span = static_cast<int64_t>(high) - low;
  // low + span * (1 +- num/den) / 2, rounded half away from the centre.
  const int64_t top = span * (r < 0 ? den - num : den + num);
  const int64_t bottom = 2 * den;
  return static_cast<int32_t>(low + (top + den) / bottom);
}

int32_t Device::AxisValue(int axis) const {
  // A missing axis reads 0 whatever its range, not the middle of the range.
  if (joystick_ == nullptr || !HasAxis(axis)) return 0;
  const AxisProperties& p = axisProps_[static_cast<size_t>(axis)];
  return ApplyAxisProperties(SDL_JoystickGetAxis(AsJoystick(joystick_), axis), p.low, p.high,
                             p.deadZone, p.saturation);
}

void Device::Push(const DeviceEvent& event) {
  // A full ring refuses the new event and keeps the old ones. bufferSize_ starts at 0, so nothing
  // is buffered until SetBufferSize is called.
  if (!acquired_ || ringCount_ >= bufferSize_) return;
  // The index wraps at kMaxBufferSize, not bufferSize_, so resizing never moves stored events:
  // start 250 with 10 waiting writes slot 4.
  ring_[static_cast<size_t>((ringStart_ + ringCount_) % kMaxBufferSize)] = event;
  ++ringCount_;
}

ReadResult Device::Poll() {
  if (!acquired_) return ReadResult::kNotAcquired;
  if (system_ != nullptr) system_->Pump();
  return ReadResult::kOk;
}

ReadResult Device::ReadKeyboard(std::array<uint8_t, 256>& keys) {
  if (kind_ != DeviceKind::kKeyboard) return ReadResult::kFailed;
  if (!acquired_) return ReadResult::kNotAcquired;
  keys = keys_;
  return ReadResult::kOk;
}

ReadResult Device::ReadMouse(MouseState& state) {
  if (kind_ != DeviceKind::kMouse) return ReadResult::kFailed;
  if (!acquired_) return ReadResult::kNotAcquired;
  state = mouse_;
  // Movement is handed out once; buttons stay, as they hold state and not change.
  mouse_.x = mouse_.y = mouse_.wheel = 0;
  return ReadResult::kOk;
}

ReadResult Device::ReadController(ControllerState& state) {
  if (kind_ != DeviceKind::kController || joystick_ == nullptr) return ReadResult::kFailed;
  if (!acquired_) return ReadResult::kNotAcquired;
  SDL_Joystick* joy = AsJoystick(joystick_);
  for (int a = 0; a < kControllerAxes; ++a) {
    const auto i = static_cast<size_t>(a);
    const int32_t value = AxisValue(a);
    // With relative axes, positions of 100 then 250 give 150 on the second read. lastAxes_ is
    // updated in both modes.
    state.axes[i] = relative_ ? value - lastAxes_[i] : value;
    lastAxes_[i] = value;
  }
  for (int h = 0; h < kControllerHats; ++h) {
    state.hats[static_cast<size_t>(h)] =
        h < hatCount_ ? HatDegrees(SDL_JoystickGetHat(joy, h)) : kHatCentred;
  }
  for (int b = 0; b < kControllerButtons; ++b) {
    state.buttons[static_cast<size_t>(b)] =
        b < buttonCount_ && SDL_JoystickGetButton(joy, b) != 0 ? 0x80 : 0;
  }
  return ReadResult::kOk;
}

ReadResult Device::ReadEvents(DeviceEvent* out, int max, int& count) {
  count = 0;
  if (!acquired_) return ReadResult::kNotAcquired;
  while (count < max && ringCount_ > 0) {
    out[count++] = ring_[static_cast<size_t>(ringStart_)];
    ringStart_ = (ringStart_ + 1) % kMaxBufferSize;
    --ringCount_;
  }
  return ReadResult::kOk;
}

// System --------------------------------------------------------------------------------------

std::unique_ptr<System> System::Create() {
  if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK) != 0) return nullptr;
  return std::unique_ptr<System>(new System());
}

System::~System() {
  // Devices outliving the system read nothing more.
  for (Device* device : devices_) device->system_ = nullptr;
  devices_.clear();
  SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK);
}

void System::Register(Device* device) {
  devices_.push_back(device);
}

void System::Unregister(Device* device) {
  devices_.erase(std::remove(devices_.begin(), devices_.end(), device), devices_.end());
}

std::unique_ptr<Device> System::CreateKeyboard() {
  std::unique_ptr<Device> device(new Device(this, DeviceKind::kKeyboard));
  device->name_ = "Keyboard";
  return device;
}

std::unique_ptr<Device> System::CreateMouse() {
  std::unique_ptr<Device> device(new Device(this, DeviceKind::kMouse));
  device->name_ = "Mouse";
  device->buttonCount_ = kMouseButtons;
  device->axisMask_ = 1u << kAxisX | 1u << kAxisY;
  if (g_mouseHasWheel) device->axisMask_ |= 1u << kAxisSlider0;
  return device;
}

int System::ControllerCount() const {
  const int count = SDL_NumJoysticks();
  return count < 0 ? 0 : count;
}

std::unique_ptr<Device> System::CreateController(int index) {
  if (index < 0 || index >= ControllerCount()) return nullptr;
  // index only serves to open the joystick; events are matched by the instance ID stored below,
  // which does not shift when devices come and go.
  SDL_Joystick* joy = SDL_JoystickOpen(index);
  if (joy == nullptr) return nullptr;
  std::unique_ptr<Device> device(new Device(this, DeviceKind::kController));
  device->joystick_ = joy;
  device->instance_ = SDL_JoystickInstanceID(joy);
  const char* name = SDL_JoystickName(joy);
  device->name_ = name != nullptr ? name : "Joystick";
  const SDL_JoystickGUID guid = SDL_JoystickGetGUID(joy);
  std::copy(std::begin(guid.data), std::end(guid.data), device->guid_.begin());
  device->buttonCount_ = std::clamp(SDL_JoystickNumButtons(joy), 0, kControllerButtons);
  device->hatCount_ = std::clamp(SDL_JoystickNumHats(joy), 0, kControllerHats);
  const int axes = std::clamp(SDL_JoystickNumAxes(joy), 0, kControllerAxes);
  // One bit for each axis from 0 up: 4 axes give 0xF, 8 give 0xFF.
  device->axisMask_ = axes == 0 ? 0u : (1u << axes) - 1u;
  device->forceFeedback_ = SDL_JoystickHasRumble(joy) == SDL_TRUE;
  return device;
}

void System::Pump() {
  SDL_PumpEvents();
  // Refreshes the state that AxisValue and ReadController query, even where joystick events are
  // switched off.
  SDL_JoystickUpdate();
  bool keyboard = false, mouse = false, controller = false;
  for (const Device* d : devices_) {
    keyboard |= d->kind_ == DeviceKind::kKeyboard;
    mouse |= d->kind_ == DeviceKind::kMouse;
    controller |= d->kind_ == DeviceKind::kController;
  }
  constexpr int kBatch = 64;
  // Bounded: a queue that keeps filling is drained over several frames.
  constexpr int kMaxBatches = 64;
  SDL_Event events[kBatch];
  auto drain = [&](Uint32 first, Uint32 last, auto&& each) {
    for (int batch = 0; batch < kMaxBatches; ++batch) {
      const int n = SDL_PeepEvents(events, kBatch, SDL_GETEVENT, first, last);
      for (int i = 0; i < n; ++i) each(events[i]);
      // A short batch, or -1 on error, ends the loop; at most 64 * 64 = 4096 events of a kind are
      // taken per call.
      if (n < kBatch) break;
    }
  };
  if (keyboard) {
    drain(SDL_KEYDOWN, SDL_KEYUP, [&](const SDL_Event& e) {
      if (e.key.repeat != 0) return;
      const int code = ScanCodeFromSdl(e.key.keysym.scancode);
      if (code == 0) return;
      const bool down = e.type == SDL_KEYDOWN;
      for (Device* d : devices_) {
        if (d->kind_ != DeviceKind::kKeyboard) continue;
        // Written even while unacquired, so presses seen by Pump are already in the state at
        // Acquire; Push drops the event in that case.
        d->keys_[static_cast<size_t>(code)] = down ? 0x80 : 0;
        d->Push(DeviceEvent{DeviceEvent::kKey, code, down, kHatCentred});
      }
    });
  }
  if (mouse) {
    drain(SDL_MOUSEMOTION, SDL_MOUSEWHEEL, [&](const SDL_Event& e) {
      for (Device* d : devices_) {
        // Movement while unacquired is ignored, and Acquire starts from a cleared MouseState.
        if (d->kind_ != DeviceKind::kMouse || !d->acquired_) continue;
        if (e.type == SDL_MOUSEMOTION) {
          d->mouse_.x += e.motion.xrel;
          d->mouse_.y += e.motion.yrel;
        } else if (e.type == SDL_MOUSEWHEEL) {
          if (!g_mouseHasWheel) continue;
          // A flipped wheel reports the opposite sign, so y = -1 there becomes +1 notch, or 120.
          const int32_t notches =
              e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
          d->mouse_.wheel += notches * kWheelNotch;
        } else {
          const int button = MouseButtonIndex(e.button.button);
          if (button < 0) continue;
          const bool down = e.type == SDL_MOUSEBUTTONDOWN;
          d->mouse_.buttons[static_cast<size_t>(button)] = down ? 0x80 : 0;
          d->Push(DeviceEvent{DeviceEvent::kMouseButton, button, down, kHatCentred});
        }
      }
    });
  }
  if (controller) {
    // Axis motion events are taken off the queue and ignored, since axes are read by value.
    drain(SDL_JOYAXISMOTION, SDL_JOYBUTTONUP, [&](const SDL_Event& e) {
      for (Device* d : devices_) {
        if (d->kind_ != DeviceKind::kController) continue;
        if (e.type == SDL_JOYHATMOTION && e.jhat.which == d->instance_) {
          d->Push(DeviceEvent{DeviceEvent::kHat, e.jhat.hat, false, HatDegrees(e.jhat.value)});
        } else if ((e.type == SDL_JOYBUTTONDOWN || e.type == SDL_JOYBUTTONUP) &&
                   e.jbutton.which == d->instance_) {
          d->Push(DeviceEvent{DeviceEvent::kButton, e.jbutton.button, e.type == SDL_JOYBUTTONDOWN,
                              kHatCentred});
        }
      }
    });
  }
}

void SetMouseHasWheel(bool wheel) {
  g_mouseHasWheel = wheel;
}

namespace devices {
// Clears the whole queue, window events included, but leaves the state and rings of existing
// devices as they are.
void ResetForTests() {
  g_mouseHasWheel = true;
  // Input a test pushed and left unread would reach the next one.
  if (SDL_WasInit(SDL_INIT_EVENTS) != 0) SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}
}  // namespace devices

}  // namespace platform::input
