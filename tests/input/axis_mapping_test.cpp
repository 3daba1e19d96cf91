/*
 * Checks the mapping record and the arithmetic that turns raw device values into axis positions,
 * with no devices involved. Flight holds the state of one session: tests fill the mappings, Enter
 * builds bindings and starting positions from them, and each Frame maps the raw values onto the
 * positions. Enter has to come after the mappings are filled and before any position is set by
 * hand, since it rewrites the positions. Positions carry over from frame to frame, which smoothing
 * and mouse-driven axes depend on.
 */
#include "input/axis_mapping.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

namespace {

using axis_mapping::Bindings;
using axis_mapping::Positions;
using axis_mapping::RawValues;

AxisMapping Bound(SLong device, SLong axis, UByte inverted = 0, UByte smoothing = 0) {
  AxisMapping m;
  m.device = device;
  m.axis = axis;
  m.inverted = inverted;
  m.smoothing = smoothing;
  return m;
}

// Bindings and starting positions the way entering 3D makes them.
struct Flight {
  std::array<AxisMapping, axis_mapping::kAxisUses> mappings{};
  Bindings bindings{};
  Positions positions{};
  RawValues raw{};
  void Enter() { axis_mapping::BuildBindings(mappings, bindings, positions); }
  void Frame(bool pointerMode = false) {
    axis_mapping::MapAxes(bindings, raw, positions, pointerMode);
  }
  // Raw values lie in one flat array, eight to a device, so device 2's axis 1 is element 17.
  SLong& Raw(SLong device, SLong axis) { return raw[static_cast<size_t>(device * 8 + axis)]; }
};

// Numbers are stored low byte first: 750 is 2 * 256 + 238, so byte 4 is 238 and byte 5 is 2. The
// name starts at byte 17, right after the single inverted byte, and the comparison of 18 bytes
// takes in its closing zero.
TEST(AxisMappingRecordTest, FieldsLieAtTheirOffsetsLittleEndian) {
  AxisMapping m = Bound(3, 5, 1, 4);
  m.deadZone = 750;
  m.saturation = 9000;
  m.SetName("Stick: Z Rotation");
  std::array<UByte, AxisMapping::kBytes> bytes{};
  m.Write(bytes.data());
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(bytes[4], 750 & 0xFF);
  EXPECT_EQ(bytes[5], 750 >> 8);
  EXPECT_EQ(bytes[8], 9000 & 0xFF);
  EXPECT_EQ(bytes[12], 5);
  EXPECT_EQ(bytes[16], 1);
  EXPECT_EQ(std::memcmp(bytes.data() + 17, "Stick: Z Rotation", 18), 0);
  EXPECT_EQ(bytes[277], 4);
  AxisMapping back;
  back.Read(bytes.data());
  EXPECT_EQ(back, m);
  // Axis -1 is all ones.
  Bound(2, -1).Write(bytes.data());
  EXPECT_EQ(bytes[12], 0xFF);
  EXPECT_EQ(bytes[15], 0xFF);
}

// The name field has 260 bytes and the last is kept for the closing zero, so both reading and
// setting cut a name to 259 characters.
TEST(AxisMappingRecordTest, ANameWithoutAnEndStopsAtItsLastByte) {
  std::array<UByte, AxisMapping::kBytes> bytes{};
  std::memset(bytes.data() + 17, 'A', 260);
  AxisMapping m;
  m.Read(bytes.data());
  EXPECT_EQ(m.Name(), std::string(259, 'A'));
  m.SetName(std::string(400, 'B'));
  EXPECT_EQ(m.Name(), std::string(259, 'B'));
}

struct FieldCase {
  const char* what;
  AxisMapping mapping;
  bool valid;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in FieldCase's namespace;
// failures then show the label instead of raw bytes.
void PrintTo(const FieldCase& c, std::ostream* os) {
  *os << c.what;
}

class MappingFieldsTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(MappingFieldsTest, FieldRanges) {
  EXPECT_EQ(GetParam().mapping.FieldsValid(), GetParam().valid);
}

// Starts from a valid mapping, so a refused case can only be due to the one field changed. The
// lambdas passed in must capture nothing, or they would not convert to a function pointer.
AxisMapping With(void (*change)(AxisMapping&)) {
  AxisMapping m = Bound(2, 0);
  change(m);
  return m;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MappingFieldsTest,
    ::testing::Values(
        FieldCase{"reset", AxisMapping{}, true}, FieldCase{"bound", Bound(2, 0), true},
        FieldCase{"device with no axis", Bound(5, -1), true},
        FieldCase{"keyboard with an axis", Bound(0, 3), false},
        FieldCase{"axis 8", With([](AxisMapping& m) { m.axis = 8; }), false},
        FieldCase{"axis -2", With([](AxisMapping& m) { m.axis = -2; }), false},
        FieldCase{"device 12", With([](AxisMapping& m) { m.device = 12; }), false},
        FieldCase{"device -1", With([](AxisMapping& m) { m.device = -1; }), false},
        FieldCase{"dead zone 10001", With([](AxisMapping& m) { m.deadZone = 10001; }), false},
        FieldCase{"dead zone -1", With([](AxisMapping& m) { m.deadZone = -1; }), false},
        FieldCase{"saturation 10001", With([](AxisMapping& m) { m.saturation = 10001; }), false},
        FieldCase{"smoothing 3", With([](AxisMapping& m) { m.smoothing = 3; }), false},
        FieldCase{"smoothing 8", With([](AxisMapping& m) { m.smoothing = 8; }), true}));

// -32768 marks a position not yet read, as for the controller axis and the unbound one. Mouse axes
// only report movement and so need a starting value: 0 here, but -32767 for the zoom.
TEST(BuildBindingsTest, PositionsStartUnreadWithThePointerCentredAndMouseAxesAtRest) {
  Flight f;
  f.mappings[AU_ROLL] = Bound(2, 0);
  f.mappings[AU_THROTTLE] = Bound(1, 1, 1);
  f.mappings[AU_VIEW_ZOOM] = Bound(1, 6);
  f.mappings[AU_VIEW_X] = Bound(1, 0);
  f.Enter();
  EXPECT_EQ(f.positions[AU_ROLL], -32768);
  EXPECT_EQ(f.positions[AU_PITCH], -32768);
  EXPECT_EQ(f.positions[AU_THROTTLE], 0);
  EXPECT_EQ(f.positions[AU_VIEW_X], 0);
  EXPECT_EQ(f.positions[AU_VIEW_ZOOM], -32767);
  EXPECT_EQ(f.positions[16], 16383);
  EXPECT_EQ(f.positions[17], 8191);
  EXPECT_EQ(f.bindings[AU_ROLL].active, 1);
  EXPECT_EQ(f.bindings[AU_ROLL].mouse, 0);
  EXPECT_EQ(f.bindings[AU_THROTTLE].mouse, 1);
  EXPECT_EQ(f.bindings[AU_THROTTLE].inverted, 1);
  EXPECT_EQ(f.bindings[AU_PITCH].active, 0);
}

// Each frame drops a quarter of the old position and adds a quarter of the input, in whole
// numbers: 250, then 250 - 62 + 250 = 438, 438 - 109 + 250 = 579 and 579 - 144 + 250 = 685.
TEST(MapAxesTest, SmoothingFourClimbsTowardsAConstantInput) {
  Flight f;
  f.mappings[AU_PITCH] = Bound(2, 1, 0, 4);
  f.Enter();
  // Replaces the unread -32768, from which the climb would otherwise start.
  f.positions[AU_PITCH] = 0;
  f.Raw(2, 1) = 1000;
  std::vector<SLong> seen;
  for (int i = 0; i < 4; ++i) {
    f.Frame();
    seen.push_back(f.positions[AU_PITCH]);
  }
  EXPECT_EQ(seen, (std::vector<SLong>{250, 438, 579, 685}));
  EXPECT_EQ(f.Raw(2, 1), 1000);
}

TEST(MapAxesTest, DirectAndInvertedAxes) {
  struct Case {
    UByte inverted;
    SLong raw, expected;
  };
  for (const Case& c :
       {Case{0, 1200, 1200}, Case{1, 1200, -1200}, Case{1, -32767, 32767}, Case{0, -5, -5}}) {
    Flight f;
    f.mappings[AU_YAW] = Bound(3, 5, c.inverted);
    f.Enter();
    f.Raw(3, 5) = c.raw;
    f.Frame();
    EXPECT_EQ(f.positions[AU_YAW], c.expected) << "raw " << c.raw << " inv " << int(c.inverted);
  }
}

// Two uses read the same raw value. Inverting and halving for the pitch must not be written back
// to it, or the gunner axis would not see 800.
TEST(MapAxesTest, AnInvertedSmoothedAxisLeavesTheSharedInputToTheNextOne) {
  Flight f;
  f.mappings[AU_PITCH] = Bound(2, 1, 1, 2);
  f.mappings[AU_GUNNER_Y] = Bound(2, 1);
  f.Enter();
  f.positions[AU_PITCH] = 0;
  f.Raw(2, 1) = 800;
  f.Frame();
  EXPECT_EQ(f.positions[AU_PITCH], -400);
  EXPECT_EQ(f.positions[AU_GUNNER_Y], 800);
  EXPECT_EQ(f.Raw(2, 1), 800);
}

// Axis -1 of device 3 would index 3 * 8 - 1 = 23, which is device 2's axis 7, so the mapping has
// to be skipped before the index is formed.
TEST(MapAxesTest, ADeviceWithNoAxisDrivesNothing) {
  Flight f;
  f.mappings[AU_ROLL] = Bound(3, -1);
  f.mappings[AU_PITCH] = Bound(3, 0);
  f.Enter();
  f.Raw(2, 7) = 12345;  // the value just before device 3's first axis
  f.Raw(3, 0) = 77;
  f.Frame();
  EXPECT_EQ(f.positions[AU_ROLL], -32768);
  EXPECT_EQ(f.positions[AU_PITCH], 77);
}

// Mouse movement adds up on the throttle: no motion keeps it at 2000, moving back 500 takes 5000
// to 4500, and the last push stops at 32767.
TEST(MapAxesTest, AMouseBoundThrottleRisesWithForwardMotionAndStays) {
  Flight f;
  f.mappings[AU_THROTTLE] = Bound(1, 1, 1);  // mouse Y, forward is negative
  f.Enter();
  const SLong moves[] = {-2000, 0, -3000, 500, -100000};
  const SLong expected[] = {2000, 2000, 5000, 4500, 32767};
  for (size_t i = 0; i < 5; ++i) {
    f.Raw(1, 1) = moves[i];
    f.Frame();
    EXPECT_EQ(f.positions[AU_THROTTLE], expected[i]) << i;
  }
}

TEST(MapAxesTest, MouseMovementAtTheEndsOfItsRangeStaysInRange) {
  // A large sensitivity from the configuration file scales a frame's movement to 32 bits.
  Flight f;
  f.mappings[AU_THROTTLE] = Bound(1, 1, 1);
  f.mappings[AU_ROLL] = Bound(1, 0);
  f.mappings[AU_VIEW_X] = Bound(1, 0, 1);
  f.Enter();
  // Negating this value overflows 32 bits, as would adding INT32_MAX to a position of 32767 in the
  // second frame. The view axis is not held to the 16-bit range and gives -INT32_MAX.
  f.Raw(1, 1) = INT32_MIN;
  f.Raw(1, 0) = INT32_MAX;
  f.Frame();
  EXPECT_EQ(f.positions[AU_THROTTLE], 32767);
  EXPECT_EQ(f.positions[AU_ROLL], 32767);
  EXPECT_EQ(f.positions[AU_VIEW_X], -INT32_MAX);
  f.Frame();
  EXPECT_EQ(f.positions[AU_ROLL], 32767);
  f.Frame(true);
  EXPECT_EQ(f.positions[16], 32767);
  EXPECT_EQ(f.positions[17], -32767);
}

TEST(MapAxesTest, MouseViewAxesGiveEachFramesMovement) {
  Flight f;
  f.mappings[AU_VIEW_X] = Bound(1, 0);
  f.mappings[AU_VIEW_Y] = Bound(1, 1, 1);
  f.mappings[AU_VIEW_ZOOM] = Bound(1, 6);
  f.Enter();
  f.Raw(1, 0) = 300;
  f.Raw(1, 1) = 40;
  f.Raw(1, 6) = 240;
  f.Frame();
  EXPECT_EQ(f.positions[AU_VIEW_X], 300);
  EXPECT_EQ(f.positions[AU_VIEW_Y], -40);
  EXPECT_EQ(f.positions[AU_VIEW_ZOOM], 240);
  f.raw.fill(0);
  f.Frame();
  EXPECT_EQ(f.positions[AU_VIEW_X], 0);
  EXPECT_EQ(f.positions[AU_VIEW_Y], 0);
  EXPECT_EQ(f.positions[AU_VIEW_ZOOM], 0);
}

// In pointer mode the same motion goes to positions 16 and 17 while the throttle keeps its 1000.
// From the centre, 16383 + 500 = 16883 and 8191 - 9000 = -809.
TEST(MapAxesTest, PointerModeMovesThePointerAndStillsTheView) {
  Flight f;
  f.mappings[AU_VIEW_X] = Bound(1, 0);
  f.mappings[AU_VIEW_Y] = Bound(1, 1);
  f.mappings[AU_THROTTLE] = Bound(1, 1, 1);
  f.Enter();
  f.Raw(1, 1) = -1000;
  f.Frame();
  ASSERT_EQ(f.positions[AU_THROTTLE], 1000);
  f.Raw(1, 0) = 500;
  f.Raw(1, 1) = -9000;
  f.Frame(true);
  EXPECT_EQ(f.positions[AU_VIEW_X], 0);
  EXPECT_EQ(f.positions[AU_VIEW_Y], 0);
  EXPECT_EQ(f.positions[AU_THROTTLE], 1000);
  EXPECT_EQ(f.positions[16], 16883);
  EXPECT_EQ(f.positions[17], -809);
  f.Raw(1, 0) = 30000;
  f.Raw(1, 1) = -30000;
  f.Frame(true);
  EXPECT_EQ(f.positions[16], 32767);
  EXPECT_EQ(f.positions[17], -30809);
  f.Frame(true);
  EXPECT_EQ(f.positions[17], -32767);
}

}  // namespace
