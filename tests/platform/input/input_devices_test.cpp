/*
 * Checks the input layer for keyboard, mouse and game controllers with pushed events and virtual
 * sticks in place of hardware. The first tests take the pure functions: axis shaping, scan code
 * tables and GUID text. The device tests create a device from a System, acquire it, push input,
 * then call Poll and read either the current state or the buffered events. Poll has to come before
 * each read that should see new input, and events are buffered only while the device is acquired.
 */
#include "platform/input/input_devices.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "platform/input/virtual_devices.h"

namespace pin = platform::input;

namespace {

// Dead zone and saturation are in ten-thousandths of the way from the centre to the end, so 750 is
// 7.5 percent and 10000 the full travel; low and high are the range of the result.
struct AxisCase {
  int32_t raw, low, high, deadZone, saturation, expected;
};

void PrintTo(const AxisCase& c, std::ostream* os) {
  *os << "raw " << c.raw << " range " << c.low << ".." << c.high << " dz " << c.deadZone << " sat "
      << c.saturation;
}

class AxisPropertiesTest : public ::testing::TestWithParam<AxisCase> {};

TEST_P(AxisPropertiesTest, RawValueThroughDeadZoneAndSaturationOntoTheRange) {
  const AxisCase& c = GetParam();
  EXPECT_EQ(pin::Device::ApplyAxisProperties(c.raw, c.low, c.high, c.deadZone, c.saturation),
            c.expected);
}

// With 750 and 9000 the dead zone ends near 2457 and saturation begins near 29490, and what lies
// between is stretched over the range: 8000 gives (8000 - 2457) / (29490 - 2457) * 32767, about
// 6718. On a range of 0 to 65535 the centre is 32768, and on -1000 to 1000 a raw 20000 gives 610.
// The raw value -32768 is one step past the range and must come out as -32767.
INSTANTIATE_TEST_SUITE_P(
    Cases, AxisPropertiesTest,
    ::testing::Values(AxisCase{0, -32767, 32767, 750, 9000, 0},
                      AxisCase{2000, -32767, 32767, 750, 9000, 0},  // inside the dead zone
                      AxisCase{-2000, -32767, 32767, 750, 9000, 0},
                      AxisCase{8000, -32767, 32767, 750, 9000, 6718},
                      AxisCase{16384, -32767, 32767, 750, 9000, 16881},
                      AxisCase{-16384, -32767, 32767, 750, 9000, -16881},
                      AxisCase{29491, -32767, 32767, 750, 9000, 32767},  // past saturation
                      AxisCase{32767, -32767, 32767, 750, 9000, 32767},
                      AxisCase{-32768, -32767, 32767, 750, 9000, -32767},
                      AxisCase{12345, -32767, 32767, 0, 10000, 12345},  // untouched
                      AxisCase{-12345, -32767, 32767, 0, 10000, -12345},
                      AxisCase{0, 0, 65535, 0, 10000, 32768},
                      AxisCase{32767, 0, 65535, 0, 10000, 65535},
                      AxisCase{20000, -1000, 1000, 0, 10000, 610},
                      // Saturation at the dead zone: off or full, nothing between.
                      AxisCase{16000, -32767, 32767, 5000, 5000, 0},
                      AxisCase{17000, -32767, 32767, 5000, 5000, 32767}));

TEST(ScanCodesTest, EveryMappedCodeGoesToSdlAndBack) {
  int mapped = 0;
  for (int code = 0; code < 256; ++code) {
    const int sdl = pin::SdlFromScanCode(code);
    // Zero means that a code has no SDL key. For the rest the way back must give the same code, so
    // two scan codes cannot share one SDL key.
    if (sdl == 0) continue;
    ++mapped;
    EXPECT_EQ(pin::ScanCodeFromSdl(sdl), code) << code;
  }
  // Without this an empty table would pass, because the loop would skip all the codes.
  EXPECT_GT(mapped, 100);
  EXPECT_EQ(pin::SdlFromScanCode(-1), 0);
  EXPECT_EQ(pin::SdlFromScanCode(256), 0);
  EXPECT_EQ(pin::ScanCodeFromSdl(100000), 0);
}

TEST(ScanCodesTest, NamesComeFromTheKeyboardLayer) {
  EXPECT_EQ(pin::ScanCodeName(0x39), "Space");
  EXPECT_EQ(pin::ScanCodeName(0x3B), "F1");
  EXPECT_EQ(pin::ScanCodeName(0x36), "Right Shift");
  EXPECT_EQ(pin::ScanCodeName(0xC8), "Up");
  EXPECT_EQ(pin::ScanCodeName(0x54), "");  // no key
}

// The first group of four bytes and the next two of two bytes are printed in reverse, the last
// eight in order: 00 01 02 03 becomes 03020100. The 0xAB at the end shows that the hex digits are
// capitals.
TEST(GuidTextTest, RegistryFormWithLittleEndianLeadingGroups) {
  std::array<uint8_t, 16> guid{};
  for (size_t i = 0; i < guid.size(); ++i) guid[i] = static_cast<uint8_t>(i == 15 ? 0xAB : i);
  EXPECT_EQ(pin::GuidText(guid), "{03020100-0504-0706-0809-0A0B0C0D0EAB}");
}

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    system_ = pin::System::Create();
    ASSERT_NE(system_, nullptr);
  }
  // Polls once and returns the events buffered so far, taking them out of the device. EXPECT is
  // used because ASSERT needs a function that returns void.
  std::vector<pin::DeviceEvent> Events(pin::Device& device, int max = pin::kMaxBufferSize) {
    std::vector<pin::DeviceEvent> events(static_cast<size_t>(max));
    // Starts at -1 so that a call which leaves the count unset does not pass for an empty result.
    int count = -1;
    EXPECT_EQ(device.Poll(), pin::ReadResult::kOk);
    EXPECT_EQ(device.ReadEvents(events.data(), max, count), pin::ReadResult::kOk);
    events.resize(static_cast<size_t>(count));
    return events;
  }
  std::unique_ptr<pin::System> system_;
};

TEST_F(DeviceTest, KeyboardKeepsItsStateAndEventsFromPushedKeys) {
  auto keyboard = system_->CreateKeyboard();
  keyboard->SetBufferSize(250);
  std::array<uint8_t, 256> keys{};
  // Reading before Acquire gives an answer of its own, so a caller can tell a lost device from a
  // keyboard with no key down.
  EXPECT_EQ(keyboard->ReadKeyboard(keys), pin::ReadResult::kNotAcquired);
  ASSERT_TRUE(keyboard->Acquire());
  pin::PushKey(0x39, true);
  pin::PushKey(0x36, true);
  ASSERT_EQ(keyboard->Poll(), pin::ReadResult::kOk);
  ASSERT_EQ(keyboard->ReadKeyboard(keys), pin::ReadResult::kOk);
  EXPECT_EQ(keys[0x39], 0x80);
  EXPECT_EQ(keys[0x36], 0x80);
  // The two presses are already in the buffer from the earlier poll, and reading the state did not
  // remove them. With this release the next read finds three events in the order in which they
  // were pushed.
  pin::PushKey(0x39, false);
  const auto events = Events(*keyboard);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, pin::DeviceEvent::kKey);
  EXPECT_EQ(events[0].index, 0x39);
  EXPECT_TRUE(events[0].down);
  EXPECT_EQ(events[1].index, 0x36);
  EXPECT_FALSE(events[2].down);
  // A key stays down in the state until its release is polled, so 0x36 still reads 0x80 while 0x39
  // has gone back to 0.
  ASSERT_EQ(keyboard->Poll(), pin::ReadResult::kOk);
  ASSERT_EQ(keyboard->ReadKeyboard(keys), pin::ReadResult::kOk);
  EXPECT_EQ(keys[0x39], 0);
  EXPECT_EQ(keys[0x36], 0x80);
}

TEST_F(DeviceTest, EventsBufferOnlyWhileAcquiredAndUpToTheBufferSize) {
  auto keyboard = system_->CreateKeyboard();
  keyboard->SetBufferSize(250);
  pin::PushKey(0x10, true);
  // Pumping here takes the press off the queue before Acquire; otherwise it would still be waiting
  // and could arrive as a first event.
  system_->Pump();  // sorted out while not acquired: dropped
  ASSERT_TRUE(keyboard->Acquire());
  EXPECT_TRUE(Events(*keyboard).empty());
  // 150 presses and releases are 300 events for a buffer of 250. The 50 that do not fit are lost,
  // not kept for later, so the second read is empty.
  for (int i = 0; i < 150; ++i) {
    pin::PushKey(0x1E, true);
    pin::PushKey(0x1E, false);
  }
  const auto first = Events(*keyboard, 250);
  EXPECT_EQ(first.size(), 250u);
  EXPECT_TRUE(Events(*keyboard).empty());
}

TEST_F(DeviceTest, MouseReportsMovementSinceTheLastReadAndItsButtons) {
  auto mouse = system_->CreateMouse();
  EXPECT_TRUE(mouse->HasAxis(pin::kAxisX));
  EXPECT_TRUE(mouse->HasAxis(pin::kAxisY));
  EXPECT_TRUE(mouse->HasAxis(pin::kAxisSlider0));
  mouse->SetBufferSize(250);
  ASSERT_TRUE(mouse->Acquire());
  pin::PushMouseMotion(5, -3);
  pin::PushMouseMotion(5, -3);
  pin::PushMouseWheel(2);
  pin::PushMouseButton(1, true);
  pin::MouseState state;
  ASSERT_EQ(mouse->Poll(), pin::ReadResult::kOk);
  ASSERT_EQ(mouse->ReadMouse(state), pin::ReadResult::kOk);
  // Movement adds up between reads, 5 + 5 and -3 - 3, and the wheel counts two notches. Reading
  // uses the sums up, so a second read without movement gives 0.
  EXPECT_EQ(state.x, 10);
  EXPECT_EQ(state.y, -6);
  EXPECT_EQ(state.wheel, 2 * pin::kWheelNotch);
  EXPECT_EQ(state.buttons[1], 0x80);
  ASSERT_EQ(mouse->Poll(), pin::ReadResult::kOk);
  ASSERT_EQ(mouse->ReadMouse(state), pin::ReadResult::kOk);
  EXPECT_EQ(state.x, 0);
  EXPECT_EQ(state.wheel, 0);
  const auto events = Events(*mouse);
  // Movement and wheel show in the state and not in the buffer, so the button press is the one
  // event. Two polls and two state reads before this have not removed it.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, pin::DeviceEvent::kMouseButton);
  EXPECT_EQ(events[0].index, 1);
  EXPECT_TRUE(events[0].down);
}

TEST_F(DeviceTest, AMouseWithoutAWheelHasNoWheelAxis) {
  // Set before the mouse is created. Wheel movement pushed afterwards must not show in the state
  // either.
  pin::SetMouseHasWheel(false);
  auto mouse = system_->CreateMouse();
  EXPECT_FALSE(mouse->HasAxis(pin::kAxisSlider0));
  ASSERT_TRUE(mouse->Acquire());
  pin::PushMouseWheel(3);
  pin::MouseState state;
  ASSERT_EQ(mouse->Poll(), pin::ReadResult::kOk);
  ASSERT_EQ(mouse->ReadMouse(state), pin::ReadResult::kOk);
  EXPECT_EQ(state.wheel, 0);
}

TEST_F(DeviceTest, VirtualControllerEnumeratesWithItsShape) {
  pin::VirtualController::Shape shape;
  shape.axes = 6;
  shape.buttons = 12;
  shape.hats = 1;
  shape.rumble = true;
  shape.name = "Test Stick";
  pin::VirtualController stick(shape);
  ASSERT_TRUE(stick.Attached());
  ASSERT_EQ(system_->ControllerCount(), 1);
  auto device = system_->CreateController(0);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->Kind(), pin::DeviceKind::kController);
  EXPECT_EQ(device->Name(), "Test Stick");
  EXPECT_EQ(device->ButtonCount(), 12);
  EXPECT_EQ(device->HatCount(), 1);
  EXPECT_TRUE(device->HasForceFeedback());
  // The loop runs past the six axes of the shape, so 6 and 7 must be reported as missing.
  for (int a = 0; a < 8; ++a) EXPECT_EQ(device->HasAxis(a), a < 6) << a;
  // The parentheses keep the comma in the template arguments from splitting the macro's arguments.
  EXPECT_NE(device->ProductGuid(), (std::array<uint8_t, 16>{}));
  EXPECT_EQ(system_->CreateController(1), nullptr);
}

TEST_F(DeviceTest, ControllerStateAndEventsFollowTheStick) {
  // The default shape has to offer at least axis 7, button 3 and hat 0, which this test uses.
  pin::VirtualController stick(pin::VirtualController::Shape{});
  ASSERT_TRUE(stick.Attached());
  auto device = system_->CreateController(0);
  ASSERT_NE(device, nullptr);
  device->SetBufferSize(250);
  ASSERT_TRUE(device->Acquire());
  stick.SetAxis(0, 16384);
  stick.SetAxis(7, -12000);
  stick.SetButton(3, true);
  stick.SetHat(0, 4500);
  pin::ControllerState state;
  ASSERT_EQ(device->Poll(), pin::ReadResult::kOk);
  ASSERT_EQ(device->ReadController(state), pin::ReadResult::kOk);
  // With no dead zone or saturation set, the axis value comes through unchanged.
  EXPECT_EQ(state.axes[0], 16384);
  EXPECT_EQ(state.axes[7], -12000);
  EXPECT_EQ(state.buttons[3], 0x80);
  EXPECT_EQ(state.buttons[2], 0);
  // Hat positions are angles in hundredths of a degree, so 4500 is 45 degrees; the centre has a
  // value of its own, kHatCentred.
  EXPECT_EQ(state.hats[0], 4500);
  const auto events = Events(*device);
  // The events are searched for the two wanted ones, so the test does not depend on their number
  // or order.
  bool button = false, hat = false;
  for (const pin::DeviceEvent& e : events) {
    if (e.kind == pin::DeviceEvent::kButton && e.index == 3 && e.down) button = true;
    if (e.kind == pin::DeviceEvent::kHat && e.index == 0 && e.hat == 4500) hat = true;
  }
  EXPECT_TRUE(button);
  EXPECT_TRUE(hat);
  stick.SetHat(0, pin::kHatCentred);
  ASSERT_EQ(device->Poll(), pin::ReadResult::kOk);
  ASSERT_EQ(device->ReadController(state), pin::ReadResult::kOk);
  EXPECT_EQ(state.hats[0], pin::kHatCentred);
}

TEST_F(DeviceTest, AxisPropertiesShapeTheControllersReading) {
  pin::VirtualController stick(pin::VirtualController::Shape{});
  auto device = system_->CreateController(0);
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->SetDeadZone(1, 750));
  EXPECT_TRUE(device->SetSaturation(1, 9000));
  // Past 10000, an axis number of 9 and a range with equal ends are all refused. The refused dead
  // zone must leave the 750 in place, since the readings below depend on it.
  EXPECT_FALSE(device->SetDeadZone(1, 10001));
  EXPECT_FALSE(device->SetSaturation(9, 5000));
  EXPECT_FALSE(device->SetAxisRange(1, 10, 10));
  ASSERT_TRUE(device->Acquire());
  pin::ControllerState state;
  stick.SetAxis(1, 2000);
  ASSERT_EQ(device->Poll(), pin::ReadResult::kOk);
  ASSERT_EQ(device->ReadController(state), pin::ReadResult::kOk);
  EXPECT_EQ(state.axes[1], 0);
  stick.SetAxis(1, 16384);
  ASSERT_EQ(device->Poll(), pin::ReadResult::kOk);
  ASSERT_EQ(device->ReadController(state), pin::ReadResult::kOk);
  // The same figures as in the table above: 2000 is inside the dead zone, 16384 becomes 16881 and
  // 30000 is beyond saturation, so it gives the full 32767.
  EXPECT_EQ(state.axes[1], 16881);
  stick.SetAxis(1, 30000);
  ASSERT_EQ(device->Poll(), pin::ReadResult::kOk);
  ASSERT_EQ(device->ReadController(state), pin::ReadResult::kOk);
  EXPECT_EQ(state.axes[1], 32767);
}

TEST_F(DeviceTest, RelativeAxesReportTheChangeSinceTheLastRead) {
  pin::VirtualController stick(pin::VirtualController::Shape{});
  auto device = system_->CreateController(0);
  ASSERT_NE(device, nullptr);
  stick.SetAxis(2, 1000);
  ASSERT_TRUE(device->Acquire());
  pin::ControllerState state;
  ASSERT_EQ(device->Poll(), pin::ReadResult::kOk);
  ASSERT_EQ(device->ReadController(state), pin::ReadResult::kOk);
  // Switched on after an absolute read of 1000, which becomes the base for the changes. The stick
  // has not moved since, so the next read is 0, not 1000; moving to 1200 then gives 200, and
  // reading again gives 0.
  device->SetRelativeAxes(true);
  ASSERT_EQ(device->Poll(), pin::ReadResult::kOk);
  ASSERT_EQ(device->ReadController(state), pin::ReadResult::kOk);
  EXPECT_EQ(state.axes[2], 0);
  stick.SetAxis(2, 1200);
  ASSERT_EQ(device->Poll(), pin::ReadResult::kOk);
  ASSERT_EQ(device->ReadController(state), pin::ReadResult::kOk);
  EXPECT_EQ(state.axes[2], 200);
  ASSERT_EQ(device->Poll(), pin::ReadResult::kOk);
  ASSERT_EQ(device->ReadController(state), pin::ReadResult::kOk);
  EXPECT_EQ(state.axes[2], 0);
}

}  // namespace
