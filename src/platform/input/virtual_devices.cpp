/*
 * Feeds made-up input into SDL in two ways. The Push functions fill in an event and put it in
 * SDL's queue, where it waits until a reader pumps. VirtualController instead attaches a virtual
 * SDL joystick, whose axis, button and hat values are set on an open handle and become visible at
 * the next joystick update; only its PushButtonEvents goes round that state and queues events
 * directly.
 */
#include "platform/input/virtual_devices.h"

#include <SDL.h>

#include "platform/input/input_devices.h"

namespace platform::input {

namespace {

// The queue lives while the event subsystem does: it is started once and kept, so that pushed
// events wait for the next reader.
void PushEvent(SDL_Event& e) {
  // The result is remembered: if the subsystem fails to start on the first push, later pushes do
  // nothing.
  static const bool started = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
  if (started) SDL_PushEvent(&e);
}

Uint8 SdlMouseButton(int button) {
  switch (button) {
    case 0:
      return SDL_BUTTON_LEFT;
    case 1:
      return SDL_BUTTON_RIGHT;
    case 2:
      return SDL_BUTTON_MIDDLE;
    default:
      // Undoes MouseButtonIndex: game button 3 becomes SDL's 4, and 7 becomes 8.
      return static_cast<Uint8>(button + 1);
  }
}

Uint8 HatBits(int32_t degrees) {
  // Only the eight exact angles match; -1 or a value such as 4600 gives a centred hat.
  switch (degrees) {
    case 0:
      return SDL_HAT_UP;
    case 4500:
      return SDL_HAT_RIGHTUP;
    case 9000:
      return SDL_HAT_RIGHT;
    case 13500:
      return SDL_HAT_RIGHTDOWN;
    case 18000:
      return SDL_HAT_DOWN;
    case 22500:
      return SDL_HAT_LEFTDOWN;
    case 27000:
      return SDL_HAT_LEFT;
    case 31500:
      return SDL_HAT_LEFTUP;
    default:
      return SDL_HAT_CENTERED;
  }
}

// Returning 0 reports success. A callback being set is what makes SDL say that the joystick has
// rumble.
int VirtualRumble(void*, Uint16, Uint16) {
  return 0;
}

}  // namespace

void PushKey(int scanCode, bool down) {
  // The zeroed event leaves repeat at 0; with any other value Pump would skip the key.
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = static_cast<SDL_Scancode>(SdlFromScanCode(scanCode));
  PushEvent(e);
}

void PushMouseMotion(int32_t dx, int32_t dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  PushEvent(e);
}

void PushMouseButton(int button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SdlMouseButton(button);
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  PushEvent(e);
}

void PushMouseWheel(int32_t notches) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = notches;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  PushEvent(e);
}

VirtualController::VirtualController(const Shape& shape) {
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS) != 0) return;
  SDL_VirtualJoystickDesc desc{};
  // SDL compares this with the struct version it knows and refuses a mismatch.
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_FLIGHT_STICK;
  desc.naxes = static_cast<Uint16>(shape.axes);
  desc.nbuttons = static_cast<Uint16>(shape.buttons);
  desc.nhats = static_cast<Uint16>(shape.hats);
  desc.vendor_id = shape.vendor;
  desc.product_id = shape.product;
  desc.name = shape.name.c_str();
  if (shape.rumble) desc.Rumble = &VirtualRumble;
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  if (index < 0) {
    // Gives back the reference taken above, as the destructor returns early while index_ is -1.
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS);
    return;
  }
  // Kept open so that the values set reach the device's state.
  joystick_ = SDL_JoystickOpen(index);
  index_ = index;
}

VirtualController::~VirtualController() {
  if (index_ < 0) return;
  // Read before the close, since the handle cannot be asked afterwards.
  const SDL_JoystickID id =
      joystick_ != nullptr ? SDL_JoystickInstanceID(static_cast<SDL_Joystick*>(joystick_)) : -1;
  if (joystick_ != nullptr) SDL_JoystickClose(static_cast<SDL_Joystick*>(joystick_));
  // The index may have moved as other virtual controllers went; find it by instance.
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == id) {
      SDL_JoystickDetachVirtual(i);
      break;
    }
  }
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS);
}

void VirtualController::SetAxis(int axis, int16_t value) {
  if (joystick_ != nullptr) {
    SDL_JoystickSetVirtualAxis(static_cast<SDL_Joystick*>(joystick_), axis, value);
  }
}

void VirtualController::SetButton(int button, bool down) {
  if (joystick_ != nullptr) {
    SDL_JoystickSetVirtualButton(static_cast<SDL_Joystick*>(joystick_), button, down ? 1 : 0);
  }
}

void VirtualController::SetHat(int hat, int32_t degrees) {
  if (joystick_ != nullptr) {
    SDL_JoystickSetVirtualHat(static_cast<SDL_Joystick*>(joystick_), hat, HatBits(degrees));
  }
}

void VirtualController::PushButtonEvents(int button, int count) {
  if (joystick_ == nullptr) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(static_cast<SDL_Joystick*>(joystick_));
  for (int i = 0; i < count; ++i) {
    SDL_Event e{};
    // Even i presses and odd i releases, so a count of 3 is press, release, press and ends
    // pressed.
    const bool down = i % 2 == 0;
    e.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    e.jbutton.which = id;
    e.jbutton.button = static_cast<Uint8>(button);
    e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    PushEvent(e);
  }
}

}  // namespace platform::input
