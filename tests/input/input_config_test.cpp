/*
 * Checks how axis mappings are chosen, stored and read back. The first part parses the text of
 * DeviceDefaults.txt, which assigns physical axes to uses for one device model, named by its GUID.
 * The rest works on Analogue: ConfigureDevice builds a mapping from that file or from built-in
 * values and saves it, and LoadInputConfig takes the binary file back if its size, device counts
 * and values pass. Virtual sticks are added before the input starts, and the fixture keeps both
 * files in a temporary data root.
 */
#include "input/input_config.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "input/analogue.h"
#include "platform/input/input_devices.h"
#include "platform/input/virtual_devices.h"
#include "platform/os/paths.h"
#include "support/temp_folder.h"

namespace pin = platform::input;
using input_config::DeviceDefaults;
using input_config::ParseDeviceDefaults;

namespace {

constexpr const char* kGuid = "{00000003-1234-0000-0100-000000000000}";

// Parsing "DeviceDefaults.txt" ---------------------------------------------------------------

TEST(ParseAxisNameTest, ExactNamesOnly) {
  // Names are matched as they stand, without trimming or folding case, and -1 stands for no axis.
  // Callers therefore have to strip the blanks themselves.
  const std::pair<const char*, SLong> cases[] = {
      {"X", 0},       {"Y", 1},       {"Z", 2},  {"RX", 3},       {"RY", 4}, {"RZ", 5},
      {"SLIDER0", 6}, {"SLIDER1", 7}, {"x", -1}, {"SLIDER2", -1}, {"", -1},  {"X ", -1}};
  for (auto [text, axis] : cases) EXPECT_EQ(input_config::ParseAxisName(text), axis) << text;
}

TEST(DeviceDefaultsTest, TheDevicesSectionMapsItsAxes) {
  // Indentation, tabs, missing blanks and a carriage return are all accepted. The reversed line "X
  // = AU_ROLL" must not disturb the roll mapping made before it, and the unknown axis WHEEL leaves
  // yaw at -1.
  const std::string text = std::string("# comment\n\nGUID = ") + kGuid +
                           "\n  AU_ROLL = X\n\tAU_PITCH=Y\r\nX = AU_ROLL\nAU_YAW = WHEEL\n";
  const DeviceDefaults d = ParseDeviceDefaults(text, kGuid);
  EXPECT_TRUE(d.found);
  EXPECT_EQ(d.axes[AU_ROLL], 0);
  EXPECT_EQ(d.axes[AU_PITCH], 1);
  EXPECT_EQ(d.axes[AU_YAW], -1);
  for (int use = AU_THROTTLE; use < 16; ++use) EXPECT_EQ(d.axes[static_cast<size_t>(use)], -1);
}

TEST(DeviceDefaultsTest, OnlyTheFirstSectionOfTheDeviceCounts) {
  const std::string other = "{00000000-0000-0000-0000-000000000000}";
  // The last field is the expected roll axis, -1 when no section applies. Each section names a
  // different axis for roll, so the number shows which one was read.
  struct Case {
    const char* what;
    std::string text;
    bool found;
    SLong roll;
  };
  // Once the device's section has ended, a later one for the same device is ignored even with
  // another model between. Lines before the first GUID belong to no device.
  const Case cases[] = {
      {"two sections in a row",
       std::string("GUID = ") + kGuid + "\nAU_ROLL = X\nGUID = " + kGuid + "\nAU_ROLL = Z\n", true,
       0},
      {"another model between",
       std::string("GUID = ") + kGuid + "\nAU_ROLL = RX\nGUID = " + other +
           "\nAU_ROLL = Y\nGUID = " + kGuid + "\nAU_ROLL = Z\n",
       true, 3},
      {"another model only", "GUID = " + other + "\nAU_ROLL = Y\n", false, -1},
      {"lower-case digits differ", "GUID = {00000003-1234-0000-0100-00000000000a}\nAU_ROLL = Y\n",
       false, -1},
      {"axes before any section", "AU_ROLL = Y\n", false, -1},
      {"empty", "", false, -1},
  };
  for (const Case& c : cases) {
    const DeviceDefaults d = ParseDeviceDefaults(c.text, kGuid);
    EXPECT_EQ(d.found, c.found) << c.what;
    EXPECT_EQ(d.axes[AU_ROLL], c.roll) << c.what;
  }
}

TEST(DeviceDefaultsTest, LongLinesAreCutAndTheirRestIsNoLine) {
  // The cut falls inside the padding: the rest, a valid line by itself, is not read.
  const std::string longLine = "# " + std::string(300, 'x') + "AU_PITCH = Y";
  // A line counts up to character 259 and the rest is thrown away. AU_PITCH begins beyond 300, and
  // "AU_ROLL = " plus 255 blanks puts its X at 266, so neither axis is mapped.
  const std::string text = std::string("GUID = ") + kGuid + "\n" + longLine + "\n" +
                           "AU_ROLL = " + std::string(255, ' ') + "X\n";
  const DeviceDefaults d = ParseDeviceDefaults(text, kGuid);
  EXPECT_TRUE(d.found);
  EXPECT_EQ(d.axes[AU_PITCH], -1);
  EXPECT_EQ(d.axes[AU_ROLL], -1);  // "X" lies past character 259
  // The length is given because the text holds a zero byte, which would otherwise end it. The 22
  // bytes are 10 up to the line end and 12 after it.
  const std::string binary("GUID = \0\xff\n AU_ROLL = X", 22);
  EXPECT_FALSE(ParseDeviceDefaults(binary, kGuid).found);
}

// The input object's configuration ----------------------------------------------------------

class InputConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::os::SetDataRoot(folder_.path()); }
  void TearDown() override {
    // The input objects go before the sticks they were using.
    inputs_.clear();
    sticks_.clear();
  }
  // Sticks take device slots from 2 on in the order they are added, so add them before Start.
  // Differing product numbers make them different models. The reference stays good as more are
  // added, since the list holds pointers.
  pin::VirtualController& AddStick(const std::string& name = "Virtual Stick",
                                   uint16_t product = 1) {
    pin::VirtualController::Shape shape;
    shape.name = name;
    shape.product = product;
    sticks_.push_back(std::make_unique<pin::VirtualController>(shape));
    EXPECT_TRUE(sticks_.back()->Attached());
    return *sticks_.back();
  }
  // Earlier input objects stay alive until inputs_ is cleared. A test that stands for a restart
  // has to clear it first, and must not use the old reference afterwards.
  Analogue& Start() {
    inputs_.push_back(std::make_unique<Analogue>(nullptr));
    EXPECT_TRUE(inputs_.back()->Initialise());
    return *inputs_.back();
  }
  std::string StickGuid(const Analogue& input, int slot) const {
    return pin::GuidText(input.Device(slot).device->ProductGuid());
  }
  std::string SavedFile() const { return folder_.Read("SAVEGAME/inputcfg.dat"); }
  void WriteFile(const std::string& bytes) const { folder_.Write("SAVEGAME/inputcfg.dat", bytes); }

  testsupport::TempFolder folder_{"zv_inputcfg"};
  std::vector<std::unique_ptr<pin::VirtualController>> sticks_;
  std::vector<std::unique_ptr<Analogue>> inputs_;
};

TEST_F(InputConfigTest, AMissingDefaultsFileGetsItsHeaderAndTheBuiltInMapping) {
  AddStick();
  Analogue& input = Start();
  // Configuring is what creates the missing defaults file, and it also saves the result, which the
  // size check at the end relies on.
  ASSERT_TRUE(input.ConfigureDevice(2));
  EXPECT_EQ(folder_.Read("DeviceDefaults.txt"),
            "# Default Device Axis Mapping File\n"
            "# Syntax:\n"
            "#   '#' - this marks a comment line (duh). These lines are not evaluated by this "
            "parser.\n"
            "#   'GUID = {...}' - this line marks the beginning of a new device configuration\n"
            "#\n"
            "#   Now you may map physical axis to in-game axis.. the format is "
            "'in_game=physical, where\n"
            "#   'physical' may be 'X Y Z RX RY RZ SLIDER0 SLIDER1' and in_game may be\n"
            "#   'AU_PITCH, AU_ROLL, AU_YAW, AU_THROTTLE, AU_THROTTLE2, AU_PROPPITCH, "
            "AU_PROPPITCH2, AU_VIEW_X, AU_VIEW_Y,\n"
            "#    AU_GUNNER_X, AU_GUNNER_Y, AU_VIEW_ZOOM, AU_VIEW_FOV'\n"
            "#   You can map more than one in-game axis to one physical axis\n"
            "#\n");
  const auto& m = input.Mappings();
  struct Expect {
    int use;
    SLong device, axis;
    UByte inverted, smoothing;
    SLong deadZone;
  };
  // With no section for the stick, X, Y, RZ and SLIDER0 serve roll, pitch, yaw and throttle. The
  // view and gunner axes go to the mouse, device 1, where vertical view is inverted and the
  // gunner's is not. A use left over, such as the second throttle, gets device 0 with axis -1 and
  // zeros.
  for (const Expect& e :
       {Expect{AU_ROLL, 2, 0, 0, 4, 750}, Expect{AU_PITCH, 2, 1, 0, 4, 750},
        Expect{AU_YAW, 2, 5, 0, 4, 750}, Expect{AU_THROTTLE, 2, 6, 1, 0, 750},
        Expect{AU_THROTTLE2, 0, -1, 0, 0, 0}, Expect{AU_VIEW_X, 1, 0, 0, 0, 750},
        Expect{AU_GUNNER_X, 1, 0, 0, 0, 750}, Expect{AU_VIEW_Y, 1, 1, 1, 0, 750},
        Expect{AU_GUNNER_Y, 1, 1, 0, 0, 750}, Expect{AU_VIEW_ZOOM, 1, 6, 0, 0, 750}}) {
    const AxisMapping& got = m[static_cast<size_t>(e.use)];
    EXPECT_EQ(got.device, e.device) << e.use;
    EXPECT_EQ(got.axis, e.axis) << e.use;
    EXPECT_EQ(got.inverted, e.inverted) << e.use;
    EXPECT_EQ(got.smoothing, e.smoothing) << e.use;
    EXPECT_EQ(got.deadZone, e.deadZone) << e.use;
  }
  EXPECT_EQ(m[AU_ROLL].Name(), "Virtual Stick: X Axis");
  EXPECT_EQ(m[AU_THROTTLE2].Name(), "Keyboard");
  EXPECT_EQ(SavedFile().size(), input_config::kFileBytes);
}

TEST_F(InputConfigTest, TheDevicesSectionDecidesItsAxes) {
  AddStick();
  // The stick's GUID is known only once an input object has found it, so the object is started
  // first. The file written afterwards still counts, because ConfigureDevice reads it when called.
  Analogue& probe = Start();
  const std::string guid = StickGuid(probe, 2);
  folder_.Write("DeviceDefaults.txt", "GUID = " + guid + "\nAU_ROLL = X\nAU_PITCH = Y\n" +
                                          "X = AU_ROLL\nAU_PROPPITCH = Z\n");
  ASSERT_TRUE(probe.ConfigureDevice(2));
  const auto& m = probe.Mappings();
  EXPECT_EQ(m[AU_ROLL].axis, 0);
  EXPECT_EQ(m[AU_PITCH].axis, 1);
  EXPECT_EQ(m[AU_PROPPITCH].axis, 2);
  // A section replaces the built-in stick mapping as a whole: yaw and throttle, which it does not
  // name, stay with the keyboard instead of falling back to RZ and SLIDER0.
  EXPECT_EQ(m[AU_YAW].device, 0);
  EXPECT_EQ(m[AU_THROTTLE].device, 0);
  for (const AxisMapping& a : m) {
    // The vertical mouse view is inverted whatever the section says, so it is left out.
    if (&a != &m[AU_VIEW_Y]) {
      EXPECT_EQ(a.inverted, 0);
    }
  }
  EXPECT_EQ(m[AU_ROLL].smoothing, 4);
}

TEST_F(InputConfigTest, TheFileReadsLineByLineAsTheTextDoes) {
  AddStick();
  Analogue& probe = Start();
  const std::string guid = StickGuid(probe, 2);
  // A line far longer than the read buffer, whose rest would map pitch if it were a line; a
  // last line without a line end; other bytes.
  const std::string text = "GUID = " + guid + "\r\n# " + std::string(10000, 'x') +
                           "AU_PITCH = Z\n" + std::string("\0\xff\n", 3) + "AU_ROLL = RX";
  folder_.Write("DeviceDefaults.txt", text);
  // The text parser and the file reader have to agree, including on the overlong line, the stray
  // bytes and the last line without an end.
  const DeviceDefaults fromText = ParseDeviceDefaults(text, guid);
  const DeviceDefaults fromFile = input_config::ReadDeviceDefaults(guid);
  EXPECT_TRUE(fromFile.found);
  EXPECT_EQ(fromFile.axes, fromText.axes);
  EXPECT_EQ(fromFile.axes[AU_PITCH], -1);
  EXPECT_EQ(fromFile.axes[AU_ROLL], 3);
  // The section ends at the next GUID line.
  folder_.Write("DeviceDefaults.txt",
                "GUID = " + guid + "\nAU_YAW = RZ\nGUID = " + guid + "\nAU_YAW = X\n");
  // RZ is 5 and X is 0, so the first of the two sections was used.
  EXPECT_EQ(input_config::ReadDeviceDefaults(guid).axes[AU_YAW], 5);
}

TEST_F(InputConfigTest, AThrottleFromTheSectionIsInverted) {
  AddStick();
  Analogue& input = Start();
  folder_.Write("DeviceDefaults.txt",
                "GUID = " + StickGuid(input, 2) + "\nAU_THROTTLE = RZ\nAU_THROTTLE2 = RZ\n");
  ASSERT_TRUE(input.ConfigureDevice(2));
  // One physical axis may serve two uses. RZ drives both throttles here, and both come out
  // inverted although the file says nothing of it.
  EXPECT_EQ(input.Mappings()[AU_THROTTLE].axis, 5);
  EXPECT_EQ(input.Mappings()[AU_THROTTLE].inverted, 1);
  EXPECT_EQ(input.Mappings()[AU_THROTTLE2].inverted, 1);
}

TEST_F(InputConfigTest, ForceFeedbackFollowsTheConfiguredDevice) {
  pin::VirtualController::Shape shaking;
  shaking.rumble = true;
  // Added first, so the stick with rumble takes slot 2 and the one without takes slot 3.
  sticks_.push_back(std::make_unique<pin::VirtualController>(shaking));
  AddStick("Still", 2);
  Analogue& input = Start();
  ASSERT_EQ(input.Device(2).forceFeedback, 1);
  ASSERT_EQ(input.Device(3).forceFeedback, 0);
  ASSERT_TRUE(input.ConfigureDevice(2));
  EXPECT_TRUE(input.ForceFeedbackOn());
  // Configuring a device without force feedback has to switch off what the previous one switched
  // on.
  ASSERT_TRUE(input.ConfigureDevice(3));
  EXPECT_FALSE(input.ForceFeedbackOn());
}

TEST_F(InputConfigTest, ConfiguringTheKeyboardGivesOnlyTheMouseView) {
  Analogue& input = Start();
  ASSERT_TRUE(input.ConfigureDevice(0));
  EXPECT_EQ(input.Mappings()[AU_PITCH].device, 0);
  EXPECT_EQ(input.Mappings()[AU_VIEW_X].device, 1);
  // With no stick there are two devices, so 2 is the first number past the end.
  EXPECT_FALSE(input.ConfigureDevice(2));
  EXPECT_FALSE(input.ConfigureDevice(-1));
}

TEST_F(InputConfigTest, TheShippedConfigurationIsTheKeyboardsAutomaticOne) {
  for (bool wheel : {true, false}) {
    // Set before the new input object starts, so that its configuration and the shipped record are
    // made for the same kind of mouse.
    pin::SetMouseHasWheel(wheel);
    inputs_.clear();
    Analogue& input = Start();
    ASSERT_TRUE(input.ConfigureDevice(0));
    const auto shipped = input_config::Bytes(input_config::KeyboardAndMouseRecord(wheel));
    EXPECT_EQ(SavedFile(), std::string(shipped.begin(), shipped.end())) << wheel;
    EXPECT_TRUE(input.LoadInputConfig());
  }
}

TEST_F(InputConfigTest, SavedThenLoadedByteForByte) {
  AddStick();
  Analogue& first = Start();
  ASSERT_TRUE(first.ConfigureDevice(2));
  first.SetStrength(2, 4321);
  first.SetMouseSensitivity(1, 7);
  // ConfigureDevice has already saved once, so this save has to replace that file with the new
  // strength and sensitivity.
  ASSERT_TRUE(first.SaveInputConfig());
  const std::string saved = SavedFile();
  ASSERT_EQ(saved.size(), input_config::kFileBytes);
  inputs_.clear();
  Analogue& second = Start();
  ASSERT_TRUE(second.LoadInputConfig());
  EXPECT_EQ(second.Strength(2), 4321);
  EXPECT_EQ(second.GetMouseSensitivity(1), 7);
  EXPECT_EQ(second.Mappings()[AU_YAW].axis, 5);
  // Emptied so that the comparison below needs a real second save; the bytes of the first would
  // match by themselves.
  folder_.Write("SAVEGAME/inputcfg.dat", "");
  ASSERT_TRUE(second.SaveInputConfig());
  EXPECT_EQ(SavedFile(), saved);
}

TEST_F(InputConfigTest, AFileOfAnotherSizeOrOtherDevicesIsNotLoaded) {
  AddStick();
  Analogue& input = Start();
  ASSERT_TRUE(input.ConfigureDevice(2));
  const std::string saved = SavedFile();
  std::string otherDevices = saved;
  // The file opens with the device count, 3 here for keyboard, mouse and stick, and the number of
  // axis slots follows at byte 4. A mismatch in either means the file was saved with other
  // devices.
  otherDevices[0] = 4;
  std::string otherSlots = saved;
  otherSlots[4] = 11;
  const std::pair<const char*, std::string> cases[] = {{"5041 bytes", saved.substr(0, 5041)},
                                                       {"5043 bytes", saved + '\0'},
                                                       {"empty", ""},
                                                       {"device count", otherDevices},
                                                       {"axis slot count", otherSlots}};
  for (const auto& [what, bytes] : cases) {
    // Changed in memory before each attempt, so their survival shows that a file refused for its
    // size or counts leaves the current settings alone. A file with bad values inside behaves
    // differently and resets the mappings.
    input.Mappings()[AU_ROLL].axis = 3;
    input.SetStrength(0, 77);
    WriteFile(bytes);
    EXPECT_FALSE(input.LoadInputConfig()) << what;
    EXPECT_EQ(input.Mappings()[AU_ROLL].axis, 3) << what;
    EXPECT_EQ(input.Strength(0), 77) << what;
  }
}

// The function spoils one thing in an otherwise valid record, so a refusal can be put down to that
// change.
struct DamageCase {
  const char* what;
  std::function<void(input_config::Record&)> damage;
};

// googletest finds this by argument lookup, which needs it in the namespace of DamageCase. Without
// it a failure would show the parameter as raw bytes.
void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.what;
}

class InvalidConfigTest : public InputConfigTest,
                          public ::testing::WithParamInterface<DamageCase> {};

TEST_P(InvalidConfigTest, MappingsResetStrengthsKept) {
  AddStick();
  Analogue& input = Start();
  ASSERT_TRUE(input.ConfigureDevice(2));
  // Taken from the running input, so the size and counts match and the file gets as far as the
  // check of its values. The strengths and sensitivities are set away from their defaults to show
  // which of them survive.
  input_config::Record record = input.ConfigRecord();
  record.strengths = {100, 200, 300, 400};
  record.sensitivity = {5, 6, 7};
  GetParam().damage(record);
  const auto bytes = input_config::Bytes(record);
  WriteFile(std::string(bytes.begin(), bytes.end()));
  EXPECT_FALSE(input.LoadInputConfig());
  for (const AxisMapping& m : input.Mappings()) EXPECT_EQ(m, AxisMapping{});
  EXPECT_EQ(input.GetMouseSensitivity(0), 20);
  // Strength 0 is not compared, because the last case damages that one.
  EXPECT_EQ(input.Strength(1), 200);
  EXPECT_EQ(input.Strength(3), 400);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidConfigTest,
    ::testing::Values(
        DamageCase{"keyboard with axis 3",
                   [](input_config::Record& r) {
                     // The keyboard has no axes, so device 0 goes with axis -1, and an axis number
                     // beside it makes the record invalid.
                     r.mappings[AU_YAW].device = 0;
                     r.mappings[AU_YAW].axis = 3;
                   }},
        DamageCase{"smoothing 3",
                   [](input_config::Record& r) { r.mappings[AU_PITCH].smoothing = 3; }},
        DamageCase{"dead zone 10001",
                   [](input_config::Record& r) { r.mappings[AU_ROLL].deadZone = 10001; }},
        DamageCase{"device 12", [](input_config::Record& r) { r.mappings[AU_ROLL].device = 12; }},
        DamageCase{"sensitivity 0", [](input_config::Record& r) { r.sensitivity[2] = 0; }},
        DamageCase{"strength -1", [](input_config::Record& r) { r.strengths[0] = -1; }}));

TEST_F(InputConfigTest, ANegativeStrengthIsNeverKept) {
  AddStick();
  Analogue& input = Start();
  ASSERT_TRUE(input.ConfigureDevice(2));
  input_config::Record record = input.ConfigRecord();
  record.strengths = {-5, 200, 300, 400};
  const auto bytes = input_config::Bytes(record);
  WriteFile(std::string(bytes.begin(), bytes.end()));
  EXPECT_FALSE(input.LoadInputConfig());
  // Only the negative strength falls back to the default; its neighbours keep the values from the
  // file although the load failed.
  EXPECT_EQ(input.Strength(0), input_config::kDefaultStrength);
  EXPECT_EQ(input.Strength(1), 200);
}

TEST_F(InputConfigTest, NamesEndAtTheirLastByte) {
  AddStick();
  Analogue& input = Start();
  ASSERT_TRUE(input.ConfigureDevice(2));
  std::string bytes = SavedFile();
  // The counts take 8 bytes and the fields before the name 17. Filling all 260 bytes leaves no
  // terminator, so the last byte has to be taken as the end and 259 characters remain.
  for (size_t i = 0; i < 260; ++i) bytes[8 + 17 + i] = 'N';  // the pitch mapping's name
  WriteFile(bytes);
  ASSERT_TRUE(input.LoadInputConfig());
  EXPECT_EQ(input.Mappings()[AU_PITCH].Name(), std::string(259, 'N'));
}

TEST_F(InputConfigTest, SwappedControllersKeepTheirMappingsBySlot) {
  AddStick("Alpha", 1);
  AddStick("Beta", 2);
  {
    // The block ends the reference before the list that owns the object is cleared.
    Analogue& input = Start();
    ASSERT_EQ(input.Device(3).name, "Beta");
    ASSERT_TRUE(input.ConfigureDevice(3));
  }
  inputs_.clear();
  sticks_.clear();
  AddStick("Beta", 2);
  AddStick("Alpha", 1);
  Analogue& input = Start();
  ASSERT_EQ(input.Device(3).name, "Alpha");
  // The counts are the same as before, so the file loads. A mapping holds a slot number: roll
  // stays on slot 3, which is now Alpha, while the stored name still says Beta.
  ASSERT_TRUE(input.LoadInputConfig());
  EXPECT_EQ(input.Mappings()[AU_ROLL].device, 3);
  EXPECT_EQ(input.Mappings()[AU_ROLL].Name(), "Beta: X Axis");
}

TEST_F(InputConfigTest, TenControllersStillSave) {
  for (int i = 0; i < 10; ++i) AddStick();
  Analogue& input = Start();
  // Ten sticks with keyboard and mouse make 12 devices, so 11 is the highest valid number; the
  // damaged record with device 12 lies just past it.
  ASSERT_EQ(input.DeviceCount(), 12);
  EXPECT_TRUE(input.Validate());
  EXPECT_TRUE(input.ConfigureDevice(11));
  EXPECT_TRUE(input.LoadInputConfig());
}

TEST(InputConfigRecordTest, ParseAndBytesAreInverse) {
  input_config::Record r;
  r.deviceCount = 3;
  r.axisSlotCount = 12;
  r.mappings[AU_YAW].device = 2;
  r.mappings[AU_YAW].axis = 5;
  r.mappings[AU_YAW].SetName("Stick: Z Rotation");
  r.sensitivity = {1, 2, 3};
  r.stored = 0x5A;
  r.forceFeedback = 1;
  r.strengths = {10, 20, 30, 40};
  const auto bytes = input_config::Bytes(r);
  // The sensitivities start at 5012 with four bytes each, which puts the two single bytes at 5024
  // and 5025. Four strengths follow from 5026, the last at 5038, and the record ends at 5042
  // bytes.
  EXPECT_EQ(bytes[5012], 1);
  EXPECT_EQ(bytes[5024], 0x5A);
  EXPECT_EQ(bytes[5025], 1);
  EXPECT_EQ(bytes[5038], 40);
  const auto back = input_config::Parse(bytes);
  ASSERT_TRUE(back.has_value());
  // Comparing the bytes covers the entire record, not just the fields set above.
  EXPECT_EQ(input_config::Bytes(*back), bytes);
  EXPECT_EQ(back->mappings[AU_YAW].Name(), "Stick: Z Rotation");
  // One byte short of a full record is refused outright rather than read in part.
  EXPECT_FALSE(input_config::Parse(std::span<const UByte>(bytes.data(), 5041)).has_value());
  EXPECT_TRUE(input_config::RecordValid(*back));
}

}  // namespace
