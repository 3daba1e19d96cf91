/*
 * Runs an Analogue object against virtual controllers and pushed key and mouse events, and checks
 * the held commands, axis positions and published control axes that result. Tests add sticks
 * first, because Start enumerates the devices, then fill the mappings, enter 3D, change the inputs
 * and let Poll carry the changes through. Detection tests call PrepareDetection instead and query
 * directly. Key_Tests, Control_Axes and the 3D input flag are shared by the whole process, not
 * owned by the fixture.
 */
#include "input/analogue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "input/command_mapping.h"
#include "input/control_axes.h"
#include "input/default_keys.h"
#include "input/key_map_records.h"
#include "input/key_state.h"
#include "platform/input/input_devices.h"
#include "platform/input/virtual_devices.h"
#include "platform/os/paths.h"
#include "support/temp_folder.h"

namespace pin = platform::input;

namespace {

// Commands the tests bind codes to.
constexpr int kCommandA = RPM_10;
constexpr int kCommandB = RPM_20;

bool g_minimised = false;

class AnalogueTest : public ::testing::Test {
 protected:
  // The flag is set anew each time because one test shuts the gate and leaves it shut, and then a
  // pressed key holds no command.
  void SetUp() override {
    platform::os::SetDataRoot(folder_.path());
    Set3dInputFlag(true);
  }
  // The input object goes before the sticks, so the controllers outlive it.
  void TearDown() override {
    input_.reset();
    sticks_.clear();
    g_minimised = false;
  }
  // The stick lives on the heap, so the returned reference stays good when later calls make the
  // vector grow. The check is an EXPECT because ASSERT returns without a value, which a function
  // with a result cannot do.
  pin::VirtualController& AddStick(const std::string& name = "Virtual Stick") {
    pin::VirtualController::Shape shape;
    shape.name = name;
    sticks_.push_back(std::make_unique<pin::VirtualController>(shape));
    EXPECT_TRUE(sticks_.back()->Attached());
    return *sticks_.back();
  }
  Analogue& Start() {
    input_ = std::make_unique<Analogue>(nullptr);
    EXPECT_TRUE(input_->Initialise());
    return *input_;
  }
  // Key codes bound to commands, in modifier state 0.
  static void Bind(std::vector<std::pair<int, int>> codes) {
    // A record stores KeyBit(command), not the command number; Held applies the same conversion.
    std::vector<Keyb3dRecord> records;
    for (auto [code, command] : codes) {
      records.push_back(
          Keyb3dRecord{static_cast<UWord>(code), static_cast<UWord>(KeyBit(command))});
    }
    Key_Tests.Reg3dConv(records.data(), records.size());
  }
  static bool Held(int command) { return Key_Tests.KeyHeld(KeyBit(command)); }

  testsupport::TempFolder folder_{"zv_analogue"};
  std::vector<std::unique_ptr<pin::VirtualController>> sticks_;
  std::unique_ptr<Analogue> input_;
};

// Slot 0 is the keyboard with no axis (-1), slots 1 to 3 the mouse, and the next eight the
// controller. Controller axis n is therefore slot 4 + n, so axis 5 is slot 9.
TEST_F(AnalogueTest, SlotsAreKeyboardMouseThenControllersWithTheirAxes) {
  AddStick("First");
  Analogue& input = Start();
  ASSERT_EQ(input.DeviceCount(), 3);
  EXPECT_EQ(input.Device(0).name, "Keyboard");
  EXPECT_EQ(input.Device(1).name, "Mouse");
  EXPECT_EQ(input.Device(2).name, "First");
  EXPECT_EQ(input.Device(2).buttons, 32);
  EXPECT_EQ(input.Device(2).hats, 1);
  ASSERT_EQ(input.AxisSlotCount(), 1 + 3 + 8);
  EXPECT_EQ(input.AxisSlot(0).Name(), "Keyboard");
  EXPECT_EQ(input.AxisSlot(0).axis, -1);
  EXPECT_EQ(input.AxisSlot(1).Name(), "Mouse: X Axis");
  EXPECT_EQ(input.AxisSlot(3).Name(), "Mouse: Wheel");
  EXPECT_EQ(input.AxisSlot(3).axis, 6);
  EXPECT_EQ(input.AxisSlot(4).Name(), "First: X Axis");
  EXPECT_EQ(input.AxisSlot(4).device, 2);
  EXPECT_EQ(input.AxisSlot(11).axis, 7);
  EXPECT_EQ(input.FindAxisSlot(2, 5), 9);
  // There is no device 3, and a failed search gives 0, the keyboard's slot, not a negative value.
  EXPECT_EQ(input.FindAxisSlot(3, 0), 0);
  EXPECT_TRUE(input.MouseHasWheel());
}

TEST_F(AnalogueTest, AMouseWithoutAWheelHasNoWheelSlot) {
  pin::SetMouseHasWheel(false);
  Analogue& input = Start();
  EXPECT_EQ(input.AxisSlotCount(), 3);
  EXPECT_FALSE(input.MouseHasWheel());
  EXPECT_EQ(input.FindAxisSlot(1, 6), 0);
}

// Ten controllers are the limit: 12 devices with keyboard and mouse, and 1 + 3 + 10 * 8 = 84
// slots.
TEST_F(AnalogueTest, AnEleventhControllerIsNotEnumerated) {
  for (int i = 0; i < 11; ++i) AddStick("Stick " + std::to_string(i));
  Analogue& input = Start();
  EXPECT_EQ(input.DeviceCount(), 12);
  EXPECT_EQ(input.Device(11).name, "Stick 9");
  EXPECT_EQ(input.AxisSlotCount(), 84);
}

// Hat codes start at 580 and step by 45 degrees, with angles in hundredths of a degree: 0 gives
// 580 and 4500 gives 581. The Poll that presses a new direction must also release the old one.
TEST_F(AnalogueTest, AHatGivesItsDirectionDownAndTheOthersUp) {
  pin::VirtualController& stick = AddStick();
  Analogue& input = Start();
  input.Enter3d(true);
  Bind({{580, kCommandA}, {581, kCommandB}});
  stick.SetHat(0, 0);
  input.Poll();
  EXPECT_TRUE(Held(kCommandA));
  EXPECT_FALSE(Held(kCommandB));
  stick.SetHat(0, 4500);
  input.Poll();
  EXPECT_FALSE(Held(kCommandA));
  EXPECT_TRUE(Held(kCommandB));
  stick.SetHat(0, pin::kHatCentred);
  input.Poll();
  EXPECT_FALSE(Held(kCommandA));
  EXPECT_FALSE(Held(kCommandB));
}

// A button's code is 260 + 40 * controller + button, all counted from 0, so this one is 303. Code
// 263 is the same button on the first controller and must stay up.
TEST_F(AnalogueTest, ButtonsOfTheSecondControllerStartAt300) {
  AddStick("One");
  pin::VirtualController& second = AddStick("Two");
  Analogue& input = Start();
  input.Enter3d(true);
  Bind({{303, kCommandA}, {263, kCommandB}});
  second.SetButton(3, true);
  input.Poll();
  EXPECT_TRUE(Held(kCommandA));
  EXPECT_FALSE(Held(kCommandB));
  second.SetButton(3, false);
  input.Poll();
  EXPECT_FALSE(Held(kCommandA));
}

// By the same formula the ninth controller's button 0 would be 260 + 40 * 8 = 580, the first hat's
// code, so its buttons give no code at all. The eighth still fits, at 540.
TEST_F(AnalogueTest, ANinthControllersButtonsAreNotTheFirstOnesHats) {
  for (int i = 0; i < 9; ++i) AddStick();
  Analogue& input = Start();
  ASSERT_EQ(input.DeviceCount(), 11);
  input.Enter3d(true);
  Bind({{580, kCommandA}, {260 + 40 * 7, kCommandB}});
  sticks_[8]->SetButton(0, true);
  sticks_[7]->SetButton(0, true);
  input.Poll();
  EXPECT_FALSE(Held(kCommandA));
  EXPECT_TRUE(Held(kCommandB));
  EXPECT_EQ(input.DetectButton(), 260 + 40 * 7);
}

TEST_F(AnalogueTest, MouseButtonsAreCodes250On) {
  Analogue& input = Start();
  input.Enter3d(true);
  Bind({{251, kCommandA}, {250, kCommandB}});
  pin::PushMouseButton(1, true);
  input.Poll();
  EXPECT_TRUE(Held(kCommandA));
  EXPECT_FALSE(Held(kCommandB));
}

// Takes the whole path of a key map: the default bindings are written out as bytes together with
// the fixed records, then read back by Keyb3dFromBytes. 0x39 is scan code 57, the space bar.
TEST_F(AnalogueTest, APushedSpaceShootsWithTheDefaultKeyMap) {
  Command_Mapping mapping;
  default_keys::Apply(mapping);
  const std::string bytes = mapping.Keyb3dBytes(key_map_records::FixedModifierRecords(),
                                                key_map_records::FixedSuffixRecords());
  Keyb3dFromBytes(reinterpret_cast<const UByte*>(bytes.data()), bytes.size());
  Analogue& input = Start();
  input.Enter3d(true);
  pin::PushKey(0x39, true);
  input.Poll();
  EXPECT_TRUE(Key_Tests.KeyHeld(KeyBit(SHOOT)));
  pin::PushKey(0x39, false);
  input.Poll();
  EXPECT_FALSE(Key_Tests.KeyHeld(KeyBit(SHOOT)));
  // With the gate shut the key does nothing.
  Set3dInputFlag(false);
  pin::PushKey(0x39, true);
  input.Poll();
  EXPECT_FALSE(Key_Tests.KeyHeld(KeyBit(SHOOT)));
}

TEST_F(AnalogueTest, MinimisedNothingIsReadAndPositionsStay) {
  pin::VirtualController& stick = AddStick();
  Analogue& input = Start();
  input.Mappings()[AU_ROLL] = input.AxisSlot(input.FindAxisSlot(2, 0));
  input.Mappings()[AU_ROLL].deadZone = 0;
  input.Enter3d(true);
  Bind({{0x39, kCommandA}});
  stick.SetAxis(0, 5000);
  input.Poll();
  ASSERT_EQ(input.ReadPosition(AU_ROLL), 5000);
  AnalogueHooks hooks;
  hooks.windowMinimised = [] { return g_minimised; };
  SetAnalogueHooks(hooks);
  g_minimised = true;
  stick.SetAxis(0, -7000);
  pin::PushKey(0x39, true);
  // This Poll has to discard the key press, not keep it queued, while the last position and the
  // published axis stay at 5000.
  input.Poll();
  EXPECT_FALSE(Held(kCommandA));
  EXPECT_EQ(input.ReadPosition(AU_ROLL), 5000);
  EXPECT_EQ(Control_Axes.Get(ControlAxis::AILERON), 5000);
  // Restored: the key pressed meanwhile does not act late; the stick is read again.
  g_minimised = false;
  input.Poll();
  EXPECT_FALSE(Held(kCommandA));
  EXPECT_EQ(input.ReadPosition(AU_ROLL), -7000);
}

// Dead zone and saturation are in ten-thousandths of the travel: 750 puts the inner edge near 2457
// and 9000 the outer one near 29490. Between them the position is stretched over the full range,
// so 16384 lies about 0.515 of the way and gives 16881. Raw -32768 ends at -32767, which keeps the
// range symmetrical.
TEST_F(AnalogueTest, DeadZoneAndSaturationFromRawToPosition) {
  pin::VirtualController& stick = AddStick();
  Analogue& input = Start();
  AxisMapping& pitch = input.Mappings()[AU_PITCH];
  pitch = input.AxisSlot(input.FindAxisSlot(2, 1));
  pitch.deadZone = 750;
  pitch.saturation = 9000;
  input.Enter3d(true);
  struct Case {
    int16_t raw;
    SLong position;
  };
  for (const Case& c : {Case{0, 0}, Case{2000, 0}, Case{-2400, 0}, Case{16384, 16881},
                        Case{-16384, -16881}, Case{29491, 32767}, Case{-32768, -32767}}) {
    stick.SetAxis(1, c.raw);
    input.Poll();
    EXPECT_EQ(input.ReadPosition(AU_PITCH), c.position) << c.raw;
    EXPECT_EQ(Control_Axes.Get(ControlAxis::ELEVATOR), c.position) << c.raw;
  }
}

// An axis with no mapping reads AXIS_ABSENT and not 0, since 0 is a valid centred position.
TEST_F(AnalogueTest, PublishedAxesFollowTheirMappingsAndTrimsStayAbsent) {
  pin::VirtualController& stick = AddStick();
  Analogue& input = Start();
  input.Mappings()[AU_ROLL] = input.AxisSlot(input.FindAxisSlot(2, 0));
  input.Mappings()[AU_YAW] = input.AxisSlot(input.FindAxisSlot(2, 5));
  input.Mappings()[AU_THROTTLE] = input.AxisSlot(input.FindAxisSlot(2, 6));
  input.Mappings()[AU_THROTTLE].inverted = 1;
  input.Mappings()[AU_PROPPITCH] = input.AxisSlot(input.FindAxisSlot(2, 7));
  for (AxisMapping& m : input.Mappings()) m.deadZone = 0;
  input.Enter3d(true);
  stick.SetAxis(0, 1000);
  stick.SetAxis(5, -2000);
  stick.SetAxis(6, 3000);
  stick.SetAxis(7, 4000);
  input.Poll();
  EXPECT_EQ(Control_Axes.Get(ControlAxis::AILERON), 1000);
  EXPECT_EQ(Control_Axes.Get(ControlAxis::RUDDER), -2000);
  EXPECT_EQ(Control_Axes.Get(ControlAxis::THROTTLE), -3000);
  EXPECT_EQ(Control_Axes.Get(ControlAxis::PROPPITCH), 4000);
  EXPECT_EQ(Control_Axes.Get(ControlAxis::ELEVATOR), AXIS_ABSENT);
  EXPECT_EQ(Control_Axes.Get(ControlAxis::THROTTLE2), AXIS_ABSENT);
  EXPECT_EQ(Control_Axes.Get(ControlAxis::ELEVATOR_TRIM), AXIS_ABSENT);
  EXPECT_EQ(Control_Axes.Get(ControlAxis::RUDDER_TRIM), AXIS_ABSENT);
  // Leaving 3D withdraws the published axes at once. The stick has not moved, so entering and
  // polling again brings 1000 back, which gives Shutdown something to withdraw.
  input.Exit3d();
  EXPECT_EQ(Control_Axes.Get(ControlAxis::AILERON), AXIS_ABSENT);
  input.Enter3d(true);
  input.Poll();
  ASSERT_EQ(Control_Axes.Get(ControlAxis::AILERON), 1000);
  input.Shutdown();
  EXPECT_FALSE(input.Active());
  EXPECT_EQ(Control_Axes.Get(ControlAxis::AILERON), AXIS_ABSENT);
}

// Movement is multiplied by the sensitivity: 7 * 3 = 21. The refused calls must leave the stored 3
// alone.
TEST_F(AnalogueTest, MouseSensitivityScalesTheMouseAxes) {
  Analogue& input = Start();
  input.Mappings()[AU_VIEW_X] = input.AxisSlot(input.FindAxisSlot(1, 0));
  input.SetMouseSensitivity(0, 3);
  input.SetMouseSensitivity(0, 0);   // refused
  input.SetMouseSensitivity(5, 99);  // no such
  EXPECT_EQ(input.GetMouseSensitivity(0), 3);
  EXPECT_EQ(input.GetMouseSensitivity(3), 0);
  input.Enter3d(true);
  pin::PushMouseMotion(7, 0);
  input.Poll();
  EXPECT_EQ(input.ReadPosition(AU_VIEW_X), 21);
}

// Right Shift, scan code 54, is reported as 42, the left one's code, so either Shift makes the
// same combination.
TEST_F(AnalogueTest, DetectKeyReportsTheModifierAndTheKey) {
  Analogue& input = Start();
  input.PrepareDetection();
  SLong modifier = -1, key = -1;
  bool modifierFlag = false, keyFlag = false;
  EXPECT_FALSE(input.DetectKey(modifier, modifierFlag, key, keyFlag));
  EXPECT_EQ(modifier, -1);
  pin::PushKey(0x36, true);  // right Shift
  pin::PushKey(0x3B, true);  // F1
  ASSERT_TRUE(input.DetectKey(modifier, modifierFlag, key, keyFlag));
  EXPECT_EQ(modifier, 42);
  EXPECT_TRUE(modifierFlag);
  EXPECT_EQ(key, 59);
  EXPECT_TRUE(keyFlag);
}

// Buttons win over hats, and the lowest number wins over the order of pressing: 2 is reported
// although 5 went down first. Each controller has eight hat codes, so 90 degrees on the second is
// 580 + 8 + 2 = 590.
TEST_F(AnalogueTest, DetectButtonReportsTheFirstHeldButtonThenTheHat) {
  AddStick();
  pin::VirtualController& second = AddStick();
  Analogue& input = Start();
  input.PrepareDetection();
  EXPECT_EQ(input.DetectButton(), 0);
  second.SetHat(0, 9000);
  EXPECT_EQ(input.DetectButton(), 580 + 8 + 2);
  second.SetButton(5, true);
  second.SetButton(2, true);
  EXPECT_EQ(input.DetectButton(), 260 + 40 + 2);
}

// Movement counts from where PrepareDetection found the axes: axis 0 moved 60 and axis 3 moved
// 200, so axis 3 wins despite its smaller reading.
TEST_F(AnalogueTest, DetectAxisReportsTheAxisMovedFurthest) {
  pin::VirtualController& stick = AddStick();
  stick.SetAxis(0, 20000);  // at rest far from the centre: no movement
  Analogue& input = Start();
  input.PrepareDetection();
  SLong device = 0, axis = 0;
  EXPECT_FALSE(input.DetectAxis(device, axis));
  stick.SetAxis(0, 20060);  // dragged along a little
  stick.SetAxis(3, 200);
  ASSERT_TRUE(input.DetectAxis(device, axis));
  EXPECT_EQ(device, 2);
  EXPECT_EQ(axis, 3);
  // A reported movement becomes the new starting point, so an unmoved stick is not reported twice.
  EXPECT_FALSE(input.DetectAxis(device, axis));
  pin::PushMouseMotion(0, -80);
  ASSERT_TRUE(input.DetectAxis(device, axis));
  EXPECT_EQ(device, 1);
  EXPECT_EQ(axis, 1);
}

TEST_F(AnalogueTest, KeyNamesComeFromTheKeyboard) {
  EXPECT_EQ(Analogue::KeyName(0x1C), "Return");
  EXPECT_EQ(Analogue::KeyName(0x2A), "Left Shift");
}

TEST_F(AnalogueTest, PointerCentringAndMouseAxisReset) {
  Analogue& input = Start();
  input.Mappings()[AU_THROTTLE] = input.AxisSlot(input.FindAxisSlot(1, 1));
  input.Mappings()[AU_VIEW_ZOOM] = input.AxisSlot(input.FindAxisSlot(1, 6));
  input.Enter3d(true);
  pin::PushMouseMotion(0, 50);
  input.Poll();
  // 50 units of motion give 1000, a sensitivity of 20 when none has been set.
  ASSERT_EQ(input.ReadPosition(AU_THROTTLE), 1000);
  input.ResetMouseAxis(AU_THROTTLE);
  input.ResetMouseAxis(AU_VIEW_ZOOM);
  // AU_PITCH has no mouse binding, so its reset does nothing and the unread value -32768 stays.
  input.ResetMouseAxis(AU_PITCH);
  EXPECT_EQ(input.ReadPosition(AU_THROTTLE), 0);
  EXPECT_EQ(input.ReadPosition(AU_VIEW_ZOOM), -32767);
  EXPECT_EQ(input.ReadPosition(AU_PITCH), -32768);
  input.SetPointerMode(true);
  pin::PushMouseMotion(10, 0);
  input.Poll();
  // Positions 16 and 17 are the pointer's; 10 * 20 = 200 is added to the centre.
  EXPECT_EQ(input.ReadPosition(16), 16383 + 200);
  input.CentrePointer();
  EXPECT_EQ(input.ReadPosition(16), 16383);
  EXPECT_EQ(input.ReadPosition(17), 8191);
}

}  // namespace
