/*
 * Turns keyboard, mouse and game controllers into key events, axis positions and force-feedback
 * effects. Initialise opens the devices into numbered slots: keyboard first, mouse second,
 * controllers after them. Enter3d builds the axis bindings from the mappings and loads the
 * effects, and Exit3d undoes that. During a flight Poll gathers raw axis values, maps them to
 * positions and publishes them to atomics and Control_Axes, while buttons, hats and keys go to
 * Key_Tests as codes. The Detect methods read the devices directly instead, to learn what the
 * player has just moved or pressed. A recursive mutex guards the haptic device and its effects.
 */
#include "input/analogue.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "input/control_axes.h"
#include "input/force_feedback_file.h"
#include "input/key_state.h"
#include "platform/input/haptic.h"
#include "platform/input/input_devices.h"

// Owned here in the sense that ResetForTests deletes it, so it must be null or point to an object
// made with new.
Analogue* pInput = nullptr;

namespace {

namespace pin = platform::input;
using axis_mapping::kAxesPerDevice;

// The hooks are called without a test for an empty one, so a replacement set must have them filled
// in.
AnalogueHooks g_analogueHooks;

// Display names of the axis objects, as the device lists them.
constexpr const char* kAxisDisplayNames[kAxesPerDevice] = {
    "X Axis", "Y Axis", "Z Axis", "X Rotation", "Y Rotation", "Z Rotation", "Slider", "Slider 2"};

// Key_Tests takes one number space. Mouse buttons 0 to 7 get 250 to 257; controller j's buttons
// start at 260 + 40 * j, and its hat directions at 580 + 8 * j. Changing one base or stride can
// make two ranges overlap.
constexpr int kMouseButtonBase = 250;
constexpr int kButtonBase = 260;
constexpr int kButtonsPerController = 40;
constexpr int kButtonEventLimit = 32;
constexpr int kHatBase = 580;
constexpr int kHatDirections = 8;

// The direction 0-7 of a hat value, -1 when centred or between directions.
int HatDirection(int32_t value) {
  // The highest direction is 7 * 4500 = 31500. A value of 13500 gives direction 3, while 2000 is
  // no multiple of 4500 and gives -1.
  if (value < 0 || value > 31500 || value % 4500 != 0) return -1;
  return value / 4500;
}

// The product is formed in 64 bits and then clamped, so a high sensitivity with a fast movement
// stops at the limit instead of wrapping round to the opposite direction.
SLong ScaledMouse(SLong sensitivity, int32_t movement) {
  const int64_t v = static_cast<int64_t>(sensitivity) * movement;
  return static_cast<SLong>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Tests against the fixed number of slots, not against how many effects were created; FfEffectId
// does the latter.
bool ValidEffectSlot(int slot) {
  return slot >= 0 && slot < Analogue::EFFECT_SLOTS;
}

// The strength that gates each effect the game starts: the weapons' (machine gun, cannon, bomb
// drop) strength 0, the jolts' (constant force) strength 1; the flight model's own effects go
// through their own calls.
constexpr int kEffectStrength[Analogue::EFFECT_SLOTS] = {0, 0, 0, 1, 1, 1, 1};

}  // namespace

void SetAnalogueHooks(const AnalogueHooks& hooks) {
  g_analogueHooks = hooks;
}

const AnalogueHooks& GetAnalogueHooks() {
  return g_analogueHooks;
}

// Defaulted here, where the device type is complete, because destroying or replacing an owned
// device needs its full definition.
DeviceSlot::DeviceSlot() = default;
DeviceSlot::~DeviceSlot() = default;
DeviceSlot::DeviceSlot(DeviceSlot&&) noexcept = default;
DeviceSlot& DeviceSlot::operator=(DeviceSlot&&) noexcept = default;

// Life cycle -----------------------------------------------------------------------------------

Analogue::Analogue(void* window) {
  // Sets the defaults only; no device is opened until Initialise is called.
  Reset(window);
}

Analogue::~Analogue() {
  Shutdown();
}

// Puts every slot, mapping and counter back to its default without stopping effects or leaving a
// flight, so on a live object Shutdown has to run first, as Reinitialise does.
void Analogue::Reset(void* window) {
  for (SLong& p : positions_) p = axis_mapping::kNoPosition;
  // The two pointer positions start at 0, a real position, unlike the other uses, which start with
  // none.
  positions_[axis_mapping::kPointerX] = 0;
  positions_[axis_mapping::kPointerY] = 0;
  for (AxisBinding& b : bindings_) b = AxisBinding{};
  for (AxisMapping& m : mappings_) m.Reset();
  for (AxisMapping& s : axisSlots_) s.Reset();
  ResetMouseSensitivities();
  {
    std::lock_guard<std::recursive_mutex> lock(ffMutex_);
    haptic_.reset();
    // -1 means that no controller has been tried yet, so the next FFJoystick call opens one.
    hapticSlot_ = -1;
    effects_.fill(-1);
    effectCount_ = 0;
  }
  devices_ = {};
  effectDirection_ = {};
  effectStarts_ = {};
  effectStops_ = {};
  strengths_.fill(input_config::kDefaultStrength);
  axisSlotCount_ = 0;
  deviceCount_ = 0;
  system_.reset();
  stored_ = forceFeedback_ = pointerMode_ = mouseWheel_ = active_ = 0;
  forceFeedbackPaused_ = false;
  raw_.fill(0);
  window_ = window;
  // active_ is already 0 here, so this refreshes the positions ReadPosition returns and leaves
  // Control_Axes alone.
  Publish();
}

// Leaves the object without a device system; Initialise must be called again before there is any
// input.
void Analogue::Reinitialise() {
  Shutdown();
  Reset(window_);
}

// A second call does nothing while the system exists. The result tells only whether the system was
// created: it is true even if the keyboard, mouse or controllers could not be added. The order
// matters, because each step checks deviceCount_ and adds nothing if the slots before it are not
// filled.
bool Analogue::Initialise() {
  if (system_ != nullptr) return true;
  system_ = pin::System::Create();
  if (system_ == nullptr) return false;
  AddKeyboard();
  AddMouse();
  EnumJoysticks();
  return true;
}

void Analogue::Shutdown() {
  // A flight's axes do not outlive its input object.
  if (active_ != 0) Exit3d();
  // After Exit3d there are no effects left to release; this call covers an object that was not in
  // a flight. The haptic device is then closed before the device it was opened from, and the
  // devices before the system that created them.
  ReleaseEffects(false);
  {
    std::lock_guard<std::recursive_mutex> lock(ffMutex_);
    haptic_.reset();
    hapticSlot_ = -1;
  }
  for (DeviceSlot& slot : devices_) {
    if (slot.device != nullptr) slot.device->Unacquire();
    slot.device.reset();
  }
  system_.reset();
}

// Appends one selectable entry to the axis table, silently dropping it when the table is full. A
// negative axis stands for the device as a whole and is named after it alone; otherwise the name
// is like "Mouse: X Axis".
void Analogue::AddAxisSlot(SLong device, SLong axis, const std::string& deviceName) {
  if (axisSlotCount_ >= AXIS_SLOTS) return;
  AxisMapping& slot = axisSlots_[static_cast<size_t>(axisSlotCount_++)];
  slot.Reset();
  slot.device = device;
  slot.axis = axis;
  if (axis < 0) {
    slot.SetName(deviceName);
  } else {
    const char* axisName = device == axis_mapping::kMouseSlot && axis == pin::kAxisSlider0
                               ? "Wheel"
                               : kAxisDisplayNames[axis];
    slot.SetName(deviceName + ": " + axisName);
  }
}

bool Analogue::AddKeyboard() {
  std::unique_ptr<pin::Device> keyboard = system_->CreateKeyboard();
  if (keyboard == nullptr) return false;
  DeviceSlot& slot = devices_[0];
  slot.device = std::move(keyboard);
  slot.name = "Keyboard";
  // This is entry 0 of the axis table, the one FindAxisSlot falls back to when nothing matches.
  AddAxisSlot(0, axis_mapping::kNoAxis, "Keyboard");
  deviceCount_ = 1;
  return true;
}

bool Analogue::AddMouse() {
  // The slot numbering needs the keyboard first.
  if (deviceCount_ != 1) return false;
  std::unique_ptr<pin::Device> mouse = system_->CreateMouse();
  if (mouse == nullptr) return false;
  DeviceSlot& slot = devices_[axis_mapping::kMouseSlot];
  slot.name = mouse->Name().empty() ? "Mouse" : mouse->Name();
  slot.buttons = mouse->ButtonCount();
  slot.hats = mouse->HatCount();
  for (int axis : {pin::kAxisX, pin::kAxisY, pin::kAxisSlider0}) {
    if (!mouse->HasAxis(axis)) continue;
    AddAxisSlot(axis_mapping::kMouseSlot, axis, slot.name);
    if (axis == pin::kAxisSlider0) mouseWheel_ = 1;
  }
  // Moved into the slot last, since the lines above still read the name, counts and axes through
  // the local pointer.
  slot.device = std::move(mouse);
  deviceCount_ = 2;
  return true;
}

// Needs both the keyboard and the mouse, so that controllers begin at kFirstControllerSlot.
void Analogue::EnumJoysticks() {
  if (deviceCount_ < axis_mapping::kFirstControllerSlot) return;
  const int attached = system_->ControllerCount();
  for (int i = 0; i < attached && deviceCount_ < DEVICE_SLOTS; ++i) {
    std::unique_ptr<pin::Device> controller = system_->CreateController(i);
    // A controller that cannot be opened leaves no gap: if the first fails, the second takes its
    // slot. A slot number is therefore not the system's controller index plus a constant.
    if (controller == nullptr) continue;
    controller->SetBufferSize(EVENTS_PER_DEVICE);
    controller->SetExclusive(true);
    const int index = deviceCount_;
    DeviceSlot& slot = devices_[static_cast<size_t>(index)];
    // Leaves one byte of the fixed name size free for a terminator.
    slot.name = controller->Name().substr(0, axis_mapping::kNameBytes - 1);
    slot.hats = controller->HatCount();
    slot.buttons = controller->ButtonCount();
    // A pad that only rumbles counts as well: SDL opens most as haptic devices, and where it
    // cannot, every effect call quietly does nothing.
    slot.forceFeedback = pin::HasHaptic(*controller) || controller->HasForceFeedback() ? 1 : 0;
    for (int axis = 0; axis < kAxesPerDevice; ++axis) {
      if (controller->HasAxis(axis)) AddAxisSlot(index, axis, slot.name);
    }
    slot.device = std::move(controller);
    ++deviceCount_;
  }
}

// The mouse is let go before its buffer and exclusive mode are changed, and taken again with the
// new settings.
void Analogue::SetupMouse(bool nonExclusive) {
  pin::Device* mouse = devices_[axis_mapping::kMouseSlot].device.get();
  if (mouse == nullptr) return;
  mouse->Unacquire();
  mouse->SetBufferSize(EVENTS_PER_DEVICE);
  mouse->SetExclusive(!nonExclusive);
  mouse->Acquire();
}

void Analogue::SetupKeyboard() {
  pin::Device* keyboard = devices_[0].device.get();
  if (keyboard == nullptr) return;
  keyboard->SetBufferSize(EVENTS_PER_DEVICE);
  keyboard->Acquire();
}

// Sets up the controller axes that the mappings use; keyboard and mouse mappings are passed over.
// If two uses share one axis, the later use's settings are applied last.
void Analogue::ApplyAxisProperties() {
  for (int use = 0; use < axis_mapping::kAxisUses; ++use) {
    const AxisMapping& m = mappings_[static_cast<size_t>(use)];
    if (m.device < axis_mapping::kFirstControllerSlot || m.device >= deviceCount_) continue;
    pin::Device* device = devices_[static_cast<size_t>(m.device)].device.get();
    if (device == nullptr || !device->HasAxis(m.axis)) continue;
    const int axis = static_cast<int>(m.axis);
    // The device scales its readings to the same symmetric range for every mapped axis.
    device->SetAxisRange(axis, -axis_mapping::kPositionLimit, axis_mapping::kPositionLimit);
    // A dead zone makes sense only round a rest position, so uses without a centre, as IsCentred
    // tells, get none.
    if (axis_mapping::IsCentred(use)) device->SetDeadZone(axis, m.deadZone);
    // 0 means no saturation was chosen, and the device keeps its own.
    if (m.saturation != 0) device->SetSaturation(axis, m.saturation);
  }
  for (DeviceSlot& slot : devices_) {
    if (slot.device != nullptr) slot.device->Acquire();
  }
}

// The bindings are built first. The devices are set up before the effects are loaded, because
// loading lets go of the joystick and takes it again.
void Analogue::Enter3d(bool nonExclusiveMouse) {
  axis_mapping::BuildBindings(mappings_, bindings_, positions_);
  SetupMouse(nonExclusiveMouse);
  SetupKeyboard();
  ApplyAxisProperties();
  LoadEffects();
  // Must be set before Publish, which otherwise returns before it fills Control_Axes.
  active_ = 1;
  Publish();
}

void Analogue::Exit3d() {
  // Comes before the devices are let go: switching the autocentre back on takes the joystick
  // again, which would leave it acquired if done after the loop.
  ReleaseEffects(true);
  active_ = 0;
  for (DeviceSlot& slot : devices_) {
    if (slot.device != nullptr) slot.device->Unacquire();
  }
  g_analogueHooks.endPlacement();
  // With active_ at 0 a later Publish does not fill these again.
  Control_Axes.Clear();
  zoomAxis_.store(ZOOM_AXIS_NONE);
}

void Analogue::PrepareDetection() {
  SetupKeyboard();
  for (int slot = axis_mapping::kFirstControllerSlot; slot < deviceCount_; ++slot) {
    pin::Device* device = devices_[static_cast<size_t>(slot)].device.get();
    // In relative mode an axis reports movement, so a lever resting away from its centre does not
    // look to DetectAxis like one being moved.
    if (device != nullptr) device->SetRelativeAxes(true);
  }
  for (DeviceSlot& slot : devices_) {
    if (slot.device != nullptr) slot.device->Acquire();
  }
}

// Polling --------------------------------------------------------------------------------------

bool Analogue::Ready(int slot) {
  // Callers use this before touching a slot's device: on true the pointer is valid and the device
  // is acquired. A device that was lost is taken again here, and if that fails the caller skips it
  // until the next call.
  if (slot < 0 || slot >= deviceCount_) return false;
  pin::Device* device = devices_[static_cast<size_t>(slot)].device.get();
  if (device == nullptr) return false;
  return device->Acquired() || device->Acquire();
}

// Runs before devices are read, in Poll, the Detect methods and DiscardInput alike; without a
// system it does nothing.
void Analogue::Fetch() {
  if (system_ != nullptr) system_->Pump();
}

// Movement goes either to the placement hook or to the raw axes, never to both. Button events are
// passed on in either case.
void Analogue::PollMouse() {
  constexpr int slot = axis_mapping::kMouseSlot;
  if (!Ready(slot)) return;
  pin::Device& mouse = *devices_[slot].device;
  pin::MouseState state;
  if (mouse.ReadMouse(state) != pin::ReadResult::kOk) return;
  if (g_analogueHooks.placementTakesMouse()) {
    g_analogueHooks.placementMouseMove(state.x, state.y);
  } else {
    const size_t base = slot * kAxesPerDevice;
    // While placement takes the mouse these three stay at the 0 that Poll filled in, so the view
    // and controls do not move with it.
    raw_[base + 0] = ScaledMouse(sensitivity_[0], state.x);
    raw_[base + 1] = ScaledMouse(sensitivity_[1], state.y);
    // Index 6 is also the axis number DetectAxis reports for the wheel, so a detected wheel binds
    // to this value.
    raw_[base + 6] = ScaledMouse(sensitivity_[2], state.wheel);
  }
  pin::DeviceEvent events[EVENTS_PER_DEVICE];
  int count = 0;
  if (mouse.ReadEvents(events, EVENTS_PER_DEVICE, count) != pin::ReadResult::kOk) return;
  for (int i = 0; i < count; ++i) {
    const pin::DeviceEvent& e = events[i];
    if (e.kind != pin::DeviceEvent::kMouseButton || e.index < 0 || e.index > 7) continue;
    if (e.down) {
      Key_Tests.KeyDown(kMouseButtonBase + e.index);
    } else {
      Key_Tests.KeyUp(kMouseButtonBase + e.index);
    }
  }
}

// The event's index is used as the key code unchanged, without a base as for mouse and controller
// buttons.
void Analogue::PollKeyboard() {
  if (!Ready(0)) return;
  pin::DeviceEvent events[EVENTS_PER_DEVICE];
  int count = 0;
  if (devices_[0].device->ReadEvents(events, EVENTS_PER_DEVICE, count) != pin::ReadResult::kOk) {
    return;
  }
  for (int i = 0; i < count; ++i) {
    const pin::DeviceEvent& e = events[i];
    if (e.kind != pin::DeviceEvent::kKey) continue;
    if (e.down) {
      Key_Tests.KeyDown(e.index);
    } else {
      Key_Tests.KeyUp(e.index);
    }
  }
}

// j counts controllers from 0 and picks the code range. A controller that cannot be read is
// skipped and its raw axes stay 0 for this poll.
void Analogue::PollControllers() {
  for (int slot = axis_mapping::kFirstControllerSlot; slot < deviceCount_; ++slot) {
    const int j = slot - axis_mapping::kFirstControllerSlot;
    if (!Ready(slot)) continue;
    pin::Device& device = *devices_[static_cast<size_t>(slot)].device;
    pin::ControllerState state;
    if (device.ReadController(state) != pin::ReadResult::kOk) continue;
    for (int a = 0; a < kAxesPerDevice; ++a) {
      raw_[static_cast<size_t>(slot * kAxesPerDevice + a)] = state.axes[static_cast<size_t>(a)];
    }
    pin::DeviceEvent events[EVENTS_PER_DEVICE];
    int count = 0;
    if (device.ReadEvents(events, EVENTS_PER_DEVICE, count) != pin::ReadResult::kOk) continue;
    for (int i = 0; i < count; ++i) {
      const pin::DeviceEvent& e = events[i];
      // Only the first hat is used. Each event sets all eight directions, so turning from one to
      // the next releases the old one and centring (-1) releases them all. A hat value of 9000 on
      // the second controller is direction 2, code 580 + 8 * 1 + 2 = 590.
      if (e.kind == pin::DeviceEvent::kHat && e.index == 0) {
        const int direction = HatDirection(e.hat);
        for (int d = 0; d < kHatDirections; ++d) {
          const int code = kHatBase + kHatDirections * j + d;
          if (d == direction) {
            Key_Tests.KeyDown(code);
          } else {
            Key_Tests.KeyUp(code);
          }
        }
      } else if (e.kind == pin::DeviceEvent::kButton && e.index >= 0 &&
                 e.index < kButtonEventLimit && j < BUTTON_CONTROLLERS) {
        // A ninth controller's button codes would be the first controllers' hat codes.
        const int code = kButtonBase + kButtonsPerController * j + e.index;
        // Button 5 of the second controller is code 260 + 40 * 1 + 5 = 305.
        if (e.down) {
          Key_Tests.KeyDown(code);
        } else {
          Key_Tests.KeyUp(code);
        }
      }
    }
  }
}

// While the window is minimised the positions keep their last values and nothing is published.
void Analogue::Poll() {
  if (g_analogueHooks.windowMinimised()) {
    DiscardInput();
    return;
  }
  // Cleared on every poll, so a device that is not read leaves zeros instead of its last values;
  // for the mouse a leftover value would count as fresh movement.
  raw_.fill(0);
  Fetch();
  PollMouse();
  PollKeyboard();
  PollControllers();
  axis_mapping::MapAxes(bindings_, raw_, positions_, pointerMode_ != 0);
  Publish();
}

void Analogue::DiscardInput() {
  // A device of a window in the background gets no input: what was typed or moved meanwhile
  // must not act when the window comes back.
  Fetch();
  for (int slot = 0; slot < deviceCount_; ++slot) {
    pin::Device* device = devices_[static_cast<size_t>(slot)].device.get();
    // Unlike Ready, this does not take a device that was lost; only devices still acquired are
    // emptied.
    if (device == nullptr || !device->Acquired()) continue;
    pin::DeviceEvent events[EVENTS_PER_DEVICE];
    int count = 0;
    device->ReadEvents(events, EVENTS_PER_DEVICE, count);
    if (slot == axis_mapping::kMouseSlot) {
      // Movement is read apart from the button events, so it has to be drained separately.
      pin::MouseState state;
      device->ReadMouse(state);
    }
  }
}

// Copies the positions to the atomics that ReadPosition loads, then, in a flight only, to
// Control_Axes. A use with no active binding is given as absent there, so it is not mistaken for a
// lever standing at a real position.
void Analogue::Publish() {
  for (int i = 0; i < axis_mapping::kAxisUses; ++i) {
    published_[static_cast<size_t>(i)].store(positions_[static_cast<size_t>(i)]);
  }
  if (active_ == 0) return;
  const auto pos = [this](int use) {
    return bindings_[static_cast<size_t>(use)].active != 0 ? positions_[static_cast<size_t>(use)]
                                                           : AXIS_ABSENT;
  };
  Control_Axes.Set(ControlAxis::AILERON, pos(AU_ROLL));
  Control_Axes.Set(ControlAxis::ELEVATOR, pos(AU_PITCH));
  Control_Axes.Set(ControlAxis::RUDDER, pos(AU_YAW));
  Control_Axes.Set(ControlAxis::THROTTLE, pos(AU_THROTTLE));
  Control_Axes.Set(ControlAxis::THROTTLE2, pos(AU_THROTTLE2));
  Control_Axes.Set(ControlAxis::PROPPITCH, pos(AU_PROPPITCH));
  // The field of view follows a lever; the mouse gives only a frame's movement.
  const AxisBinding& zoom = bindings_[AU_VIEW_ZOOM];
  SetZoomAxis(zoom.active != 0 && zoom.mouse == 0 ? positions_[AU_VIEW_ZOOM] : ZOOM_AXIS_NONE);
}

// Reads the published copy, not the working array that Poll is changing. An unknown use gives
// kNoPosition.
SLong Analogue::ReadPosition(int use) const {
  if (use < 0 || use >= axis_mapping::kAxisUses) return axis_mapping::kNoPosition;
  return published_[static_cast<size_t>(use)].load();
}

// Detection ------------------------------------------------------------------------------------

bool Analogue::DetectKey(SLong& modifier, bool& modifierFlag, SLong& key, bool& keyFlag) {
  // Reports a held modifier and the lowest-numbered other key held. The flags are only ever set,
  // so the caller must clear them first. With a modifier held alone the result is false, although
  // modifier and modifierFlag have been filled in.
  Fetch();
  if (!Ready(0)) return false;
  std::array<uint8_t, 256> keys{};
  if (devices_[0].device->ReadKeyboard(keys) != pin::ReadResult::kOk) return false;
  struct Modifier {
    int scanCode, reported;
  };
  // The second three are the right-hand keys, reported under the left-hand codes: 157 as 29, 184
  // as 56 and 54 as 42.
  constexpr Modifier kModifiers[] = {{29, 29}, {56, 56}, {42, 42}, {157, 29}, {184, 56}, {54, 42}};
  // There is no break, so the last match in the table wins: with 29 and 54 both held, the modifier
  // reported is 42.
  for (const Modifier& m : kModifiers) {
    if ((keys[static_cast<size_t>(m.scanCode)] & 0x80) == 0) continue;
    modifier = m.reported;
    modifierFlag = true;
  }
  for (int code = 1; code <= 238; ++code) {
    if (code == 29 || code == 42 || code == 54 || code == 56 || code == 157 || code == 184) {
      continue;
    }
    if ((keys[static_cast<size_t>(code)] & 0x80) == 0) continue;
    key = code;
    keyFlag = true;
    return true;
  }
  return false;
}

// Returns the same codes that PollControllers sends to Key_Tests, or 0 for none, which no code
// equals. On each controller buttons come before the hat, and the first controller with anything
// pressed wins. Button 3 of the third controller gives 260 + 40 * 2 + 3 = 343.
SLong Analogue::DetectButton() {
  Fetch();
  for (int slot = axis_mapping::kFirstControllerSlot; slot < deviceCount_; ++slot) {
    const int j = slot - axis_mapping::kFirstControllerSlot;
    if (!Ready(slot)) continue;
    pin::ControllerState state;
    if (devices_[static_cast<size_t>(slot)].device->ReadController(state) != pin::ReadResult::kOk) {
      continue;
    }
    if (j < BUTTON_CONTROLLERS) {
      for (int b = 0; b < kButtonsPerController; ++b) {
        if ((state.buttons[static_cast<size_t>(b)] & 0x80) != 0) {
          return kButtonBase + kButtonsPerController * j + b;
        }
      }
    }
    if (devices_[static_cast<size_t>(slot)].hats > 0) {
      const int direction = HatDirection(state.hats[0]);
      if (direction >= 0) return kHatBase + kHatDirections * j + direction;
    }
  }
  return 0;
}

// The mouse is asked first, then the controllers in slot order. Both outputs are overwritten
// during the search, so they mean something only when the result is true.
bool Analogue::DetectAxis(SLong& device, SLong& axis) {
  Fetch();
  constexpr int mouseSlot = axis_mapping::kMouseSlot;
  if (Ready(mouseSlot)) {
    device = mouseSlot;
    axis = axis_mapping::kNoAxis;
    pin::MouseState state;
    if (devices_[mouseSlot].device->ReadMouse(state) == pin::ReadResult::kOk) {
      // The movement must exceed the threshold, not just reach it; x is preferred to y, and y to
      // the wheel.
      if (std::abs(state.x) > DETECT_THRESHOLD) {
        axis = 0;
      } else if (std::abs(state.y) > DETECT_THRESHOLD) {
        axis = 1;
      } else if (std::abs(state.wheel) > DETECT_THRESHOLD) {
        axis = 6;
      }
      if (axis != axis_mapping::kNoAxis) return true;
    }
  }
  for (int slot = axis_mapping::kFirstControllerSlot; slot < deviceCount_; ++slot) {
    if (!Ready(slot)) continue;
    pin::ControllerState state;
    if (devices_[static_cast<size_t>(slot)].device->ReadController(state) != pin::ReadResult::kOk) {
      continue;
    }
    device = slot;
    axis = axis_mapping::kNoAxis;
    // The axis moved furthest: a stick moved on purpose drags its neighbours a little.
    int64_t largest = DETECT_THRESHOLD;
    for (int a = 0; a < kAxesPerDevice; ++a) {
      // Widened before abs, because the magnitude of the lowest 32-bit value does not fit in 32
      // bits.
      const int64_t moved = std::abs(static_cast<int64_t>(state.axes[static_cast<size_t>(a)]));
      if (moved > largest) {
        largest = moved;
        axis = a;
      }
    }
    if (axis != axis_mapping::kNoAxis) return true;
  }
  return false;
}

// Small services -------------------------------------------------------------------------------

int Analogue::FindAxisSlot(SLong device, SLong axis) const {
  // Returns 0 when nothing matches, which is also the index of a real entry; a caller that must
  // tell the two apart has to compare the entry itself.
  for (int i = 0; i < axisSlotCount_; ++i) {
    const AxisMapping& s = axisSlots_[static_cast<size_t>(i)];
    if (s.device == device && s.axis == axis) return i;
  }
  return 0;
}

// An index out of range is clamped to the nearest entry, so the reference is always valid, though
// it may be an entry that was never filled.
const AxisMapping& Analogue::AxisSlot(int i) const {
  return axisSlots_[static_cast<size_t>(std::clamp(i, 0, AXIS_SLOTS - 1))];
}

const DeviceSlot& Analogue::Device(int slot) const {
  return devices_[static_cast<size_t>(std::clamp(slot, 0, DEVICE_SLOTS - 1))];
}

// The joystick is whichever controller the pitch axis is mapped to. Null when pitch is on the
// keyboard, the mouse or an empty slot. The force-feedback methods choose their device by the same
// mapping.
platform::input::Device* Analogue::CurrentJoystick() const {
  const SLong slot = mappings_[AU_PITCH].device;
  if (slot < axis_mapping::kFirstControllerSlot || slot >= DEVICE_SLOTS) return nullptr;
  return devices_[static_cast<size_t>(slot)].device.get();
}

void Analogue::CentrePointer() {
  positions_[axis_mapping::kPointerX] = 16383;
  positions_[axis_mapping::kPointerY] = 8191;
  // Published at once, so ReadPosition gives the centre without waiting for the next Poll.
  Publish();
}

// Affects only uses bound to the mouse. Zoom goes back to the low end of its range, the others to
// 0.
void Analogue::ResetMouseAxis(int use) {
  if (use < 0 || use >= axis_mapping::kAxisUses) return;
  if (bindings_[static_cast<size_t>(use)].mouse == 0) return;
  positions_[static_cast<size_t>(use)] = use == AU_VIEW_ZOOM ? -axis_mapping::kPositionLimit : 0;
  Publish();
}

void Analogue::SetMouseSensitivity(int i, SLong value) {
  // Zero would make the axis dead and a negative value would reverse it, since ScaledMouse
  // multiplies by it; both are refused and the old value stays.
  if (i < 0 || i > 2 || value <= 0) return;
  sensitivity_[static_cast<size_t>(i)] = value;
}

SLong Analogue::GetMouseSensitivity(int i) const {
  // 0 marks an unknown index; SetMouseSensitivity does not store it.
  return i >= 0 && i <= 2 ? sensitivity_[static_cast<size_t>(i)] : 0;
}

void Analogue::ResetMouseSensitivities() {
  sensitivity_.fill(input_config::kDefaultSensitivity);
}

std::string Analogue::KeyName(int scanCode) {
  return pin::ScanCodeName(scanCode);
}

SLong Analogue::Strength(int i) const {
  return i >= 0 && i < input_config::kStrengths ? strengths_[static_cast<size_t>(i)] : 0;
}

void Analogue::SetStrength(int i, SLong value) {
  if (i < 0 || i >= input_config::kStrengths) return;
  // The default is also the maximum. 0 is allowed and keeps StartEffect from playing the effects
  // this strength gates.
  strengths_[static_cast<size_t>(i)] = std::clamp<SLong>(value, 0, input_config::kDefaultStrength);
}

// Force feedback -------------------------------------------------------------------------------

bool Analogue::DeviceHasFF() const {
  const SLong slot = mappings_[AU_PITCH].device;
  if (slot < axis_mapping::kFirstControllerSlot || slot >= deviceCount_) return false;
  const DeviceSlot& d = devices_[static_cast<size_t>(slot)];
  return d.device != nullptr && d.forceFeedback != 0;
}

// Switching on is refused when the pitch controller has no force feedback; switching off always
// succeeds. Only the flag changes here: the effects are loaded by Enter3d.
bool Analogue::SetFFEnabled(bool on) {
  if (on && !DeviceHasFF()) return false;
  forceFeedback_ = on ? 1 : 0;
  return true;
}

pin::Haptic* Analogue::FFJoystick() {
  // DeviceHasFF also checks that the pitch slot is in range and holds a device, which the lines
  // below rely on. Callers hold ffMutex_, as the haptic device and effect list may be replaced
  // here.
  if (forceFeedback_ == 0 || !DeviceHasFF()) return nullptr;
  const int slot = static_cast<int>(mappings_[AU_PITCH].device);
  if (hapticSlot_ != slot) {
    // Effects belong to the device they were made on.
    effects_.fill(-1);
    effectCount_ = 0;
    haptic_ = pin::Haptic::Open(*devices_[static_cast<size_t>(slot)].device);
    // A controller that will not open is not tried again on every call (the timer thread plays
    // effects each tick); the next flight tries it afresh.
    hapticSlot_ = slot;
  }
  return haptic_.get();
}

void Analogue::LoadEffects() {
  // The methods called below lock the same mutex again, which works only because it is recursive.
  std::lock_guard<std::recursive_mutex> lock(ffMutex_);
  if (forceFeedback_ == 0) return;
  // Forgets an earlier failed attempt, so this flight tries to open the controller again.
  if (haptic_ == nullptr) hapticSlot_ = -1;
  // Switched off for the flight; ReleaseEffects(true) switches it back on.
  SetAutocentre(false);
  for (const char* file : force_feedback::kEffectFiles) {
    LoadEffectFile(file, static_cast<int>(mappings_[AU_PITCH].device));
  }
  SetFFGain(FF_GAIN_MAX);
}

void Analogue::LoadEffectFile(const char* file, int slot) {
  std::lock_guard<std::recursive_mutex> lock(ffMutex_);
  if (file == nullptr || slot < 0 || slot >= deviceCount_) return;
  if (devices_[static_cast<size_t>(slot)].forceFeedback == 0 || forceFeedback_ == 0) return;
  if (slot != mappings_[AU_PITCH].device) return;
  pin::Haptic* haptic = FFJoystick();
  if (haptic == nullptr || effectCount_ >= EFFECT_SLOTS) return;
  const std::optional<pin::EffectParams> params = force_feedback::ReadEffectFile(file);
  if (!params) return;
  const int id = haptic->NewEffect(*params);
  // An effect's number is its place in the order of creation: the third one created is number 2.
  if (id >= 0) effects_[static_cast<size_t>(effectCount_++)] = id;
}

namespace {
// The created effect's id, or -1 (numbers out of range included, below zero too).
int FfEffectId(const std::array<int, Analogue::EFFECT_SLOTS>& effects, int count, int number) {
  if (number < 0 || number >= count) return -1;
  return effects[static_cast<size_t>(number)];
}
}  // namespace

// An effect already playing is left to run, so calling this on every tick does not restart it.
void Analogue::PlayEffectLooped(int number) {
  std::lock_guard<std::recursive_mutex> lock(ffMutex_);
  pin::Haptic* haptic = FFJoystick();
  const int id = FfEffectId(effects_, effectCount_, number);
  if (haptic == nullptr || id < 0 || haptic->Playing(id)) return;
  haptic->Run(id, true);
}

void Analogue::PlayEffectOnce(int number) {
  std::lock_guard<std::recursive_mutex> lock(ffMutex_);
  pin::Haptic* haptic = FFJoystick();
  const int id = FfEffectId(effects_, effectCount_, number);
  if (haptic == nullptr || id < 0 || haptic->Playing(id)) return;
  haptic->Run(id, false);
}

void Analogue::StopEffect(int number) {
  std::lock_guard<std::recursive_mutex> lock(ffMutex_);
  // Counted before the device is looked at, so EffectStops counts the requests even without a
  // force-feedback controller.
  if (ValidEffectSlot(number)) ++effectStops_[static_cast<size_t>(number)];
  pin::Haptic* haptic = FFJoystick();
  const int id = FfEffectId(effects_, effectCount_, number);
  if (haptic != nullptr && id >= 0) haptic->Stop(id);
}

void Analogue::SetEffectDirection(int number, SLong direction) {
  std::lock_guard<std::recursive_mutex> lock(ffMutex_);
  if (!ValidEffectSlot(number)) return;
  constexpr SLong kTurn = 36000;
  // Brought into 0 to 35999 whatever the sign: -9000 becomes 27000 and 36000 becomes 0. It is
  // stored before the device check, so EffectDirection can report it with no effect loaded.
  effectDirection_[static_cast<size_t>(number)] = ((direction % kTurn) + kTurn) % kTurn;
  const int id = FfEffectId(effects_, effectCount_, number);
  if (id < 0 || haptic_ == nullptr) return;
  haptic_->SetDirection(id, direction % kTurn);
}

// Takes only numbers 3 to 6, the ones gated by strength 1. A gain out of range is clamped here,
// whereas SetFFGain ignores it.
void Analogue::SetEffectGain(int number, SLong gain) {
  std::lock_guard<std::recursive_mutex> lock(ffMutex_);
  if (number < 3 || number > 6) return;
  const int id = FfEffectId(effects_, effectCount_, number);
  if (id < 0 || haptic_ == nullptr) return;
  haptic_->SetEffectGain(id, std::clamp<SLong>(gain, 0, FF_GAIN_MAX));
}

void Analogue::SetFFGain(SLong gain) {
  std::lock_guard<std::recursive_mutex> lock(ffMutex_);
  // A gain out of the device's range is refused, below as above (0 would still the stick).
  if (gain < 0 || gain > FF_GAIN_MAX) return;
  pin::Haptic* haptic = FFJoystick();
  if (haptic != nullptr) haptic->SetGain(gain);
}

bool Analogue::SetAutocentre(bool on) {
  std::lock_guard<std::recursive_mutex> lock(ffMutex_);
  pin::Haptic* haptic = FFJoystick();
  if (haptic == nullptr) return false;
  // hapticSlot_ is a valid slot at this point, because FFJoystick returned an open device for it.
  // The joystick is let go while the setting changes and taken again after.
  pin::Device* joystick = devices_[static_cast<size_t>(hapticSlot_)].device.get();
  joystick->Unacquire();
  const bool set = haptic->SetAutocentre(on);
  joystick->Acquire();
  return set;
}

// Does nothing unless flag is exactly 1.
void Analogue::StopAllEffects(int flag) {
  std::lock_guard<std::recursive_mutex> lock(ffMutex_);
  pin::Haptic* haptic = FFJoystick();
  if (haptic != nullptr && flag == 1) haptic->StopAll();
}

// Stops and destroys the effects but keeps the haptic device open for the next flight. Clearing
// the count makes older effect numbers harmless: they resolve to -1 until effects are loaded
// again.
void Analogue::ReleaseEffects(bool leaving3d) {
  std::lock_guard<std::recursive_mutex> lock(ffMutex_);
  if (haptic_ != nullptr) {
    for (int i = 0; i < effectCount_; ++i) {
      haptic_->Stop(effects_[static_cast<size_t>(i)]);
      haptic_->Destroy(effects_[static_cast<size_t>(i)]);
    }
  }
  effects_.fill(-1);
  effectCount_ = 0;
  if (leaving3d && forceFeedback_ != 0) SetAutocentre(true);
}

int Analogue::EffectCount() const {
  std::lock_guard<std::recursive_mutex> lock(ffMutex_);
  return effectCount_;
}

// Pausing stops what is playing; ending the pause restarts nothing by itself.
void Analogue::PauseForceFeedback(bool paused) {
  forceFeedbackPaused_ = paused;
  if (paused) StopAllEffects(1);
}

void Analogue::StartEffect(int number) {
  if (!ValidEffectSlot(number)) return;
  {
    std::lock_guard<std::recursive_mutex> lock(ffMutex_);
    // The start is counted even if the strength is 0 and nothing plays. With strength 1 at 0,
    // StartEffect(4) raises its count and returns at the next test.
    ++effectStarts_[static_cast<size_t>(number)];
  }
  if (Strength(kEffectStrength[number]) == 0) return;
  PlayEffectLooped(number);
}

SLong Analogue::EffectDirection(int slot) const {
  std::lock_guard<std::recursive_mutex> lock(ffMutex_);
  return ValidEffectSlot(slot) ? effectDirection_[static_cast<size_t>(slot)] : 0;
}

SLong Analogue::EffectStarts(int slot) const {
  std::lock_guard<std::recursive_mutex> lock(ffMutex_);
  return ValidEffectSlot(slot) ? effectStarts_[static_cast<size_t>(slot)] : 0;
}

SLong Analogue::EffectStops(int slot) const {
  std::lock_guard<std::recursive_mutex> lock(ffMutex_);
  return ValidEffectSlot(slot) ? effectStops_[static_cast<size_t>(slot)] : 0;
}

namespace analogue {
void ResetForTests() {
  // Deleted while the current hooks are still in place, because the destructor may call Exit3d,
  // which uses endPlacement.
  delete pInput;
  pInput = nullptr;
  g_analogueHooks = AnalogueHooks{};
}
}  // namespace analogue
