// Animation bindings: what each kind writes for its source and range (empty and falling
// ranges, fields outside the block), which aircraft are updated, the bindings the devices make
// for themselves, the flap steps showing the flaps at once, the gear bytes, and the bindings'
// life with the model.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>

#include "device_fixture.h"
#include "flight/anim_binding.h"
#include "flight/device_aero.h"
#include "flight/device_flaps.h"
#include "flight/device_leg.h"
#include "flight/model_parts.h"
#include "world/persons2.h"
#include "world/vehicle_types.h"

namespace {

using aircraft_anim::AIRCRAFT_ANIM_SIZE;
using device_fixture::DeviceTest;

constexpr UByte UNTOUCHED = 0xA5;  // every byte of the block before a write

class FakeDevice : public AnimDevice {
 public:
  float AnimValue() const override { return value; }
  bool AnimActive() const override { return active; }
  float value = 0.0f;
  bool active = true;
};

struct KindCase {
  std::string name;
  SLong kind;
  SLong nameIndex;
  SWord source;  // the aileron (kinds 3 to 5) in the aircraft record
  float deviceValue;
  bool deviceActive;
  SLong minimum, maximum;
  int written;  // bytes expected written at nameIndex: 0 none
  std::array<UByte, 2> bytes;
};

void PrintTo(const KindCase& c, std::ostream* os) {
  *os << c.name;
}

class BindingKindTest : public DeviceTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(BindingKindTest, WritesItsFieldAndNothingElse) {
  const KindCase& c = GetParam();
  std::fill_n(ac.Anim.Data(), AIRCRAFT_ANIM_SIZE, UNTOUCHED);
  ac.fly.aileron = c.source;
  FakeDevice device;
  device.value = c.deviceValue;
  device.active = c.deviceActive;
  const bool byDevice = c.kind == AnimBinding::DEVICE;
  auto* b = new AnimBinding(model(), c.kind, c.nameIndex, byDevice ? &device : nullptr,
                            byDevice ? -1 : AnimBinding::OffsetInAircraft(ac, ac.fly.aileron),
                            nullptr, c.minimum, c.maximum);
  EXPECT_EQ(b->range, c.maximum - c.minimum);
  UpdateAnimBindings(model(), ac, true);

  EXPECT_EQ(b->destination != nullptr, c.nameIndex >= 0 && c.nameIndex < AIRCRAFT_ANIM_SIZE &&
                                           !(c.kind == 4 && c.nameIndex == AIRCRAFT_ANIM_SIZE - 1));
  for (int n = 0; n < AIRCRAFT_ANIM_SIZE; ++n) {
    const int i = n - static_cast<int>(c.nameIndex);
    const UByte want = i >= 0 && i < c.written ? c.bytes[static_cast<size_t>(i)] : UNTOUCHED;
    EXPECT_EQ(*ac.Anim.At(static_cast<size_t>(n)), want) << "byte " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BindingKindTest,
    ::testing::Values(
        // Kind 3: the source over the range, into a byte; a range that falls turns the sign.
        KindCase{"aileron_full", 3, 108, 32767, 0, true, -32768, 32767, 1, {127, 0}},
        KindCase{"aileron_half_left", 3, 108, -16384, 0, true, -32768, 32767, 1, {0xC1, 0}},
        KindCase{"aileron_falling_range", 3, 107, 32767, 0, true, 32767, -32768, 1, {0x81, 0}},
        KindCase{"value_empty_range", 3, 108, 32767, 0, true, 100, 100, 0, {}},
        // Kind 5 as kind 3.
        KindCase{"byte_half", 5, 111, 0x2000, 0, true, 0, 0x4000, 1, {127, 0}},
        KindCase{"byte_out", 5, 111, 0x4000, 0, true, 0, 0x4000, 1, {255, 0}},
        KindCase{"byte_empty_range", 5, 111, 0x4000, 0, true, 0x4000, 0x4000, 0, {}},
        // Kind 4: a little-endian word; a falling range counts down from 255.
        KindCase{"rpm", 4, 127, 300, 0, true, 0, 425, 2, {180, 0}},
        KindCase{"rpm_negative", 4, 127, -425, 0, true, 0, 425, 2, {0x01, 0xFF}},
        KindCase{"leg_falling_out", 4, 115, 0x4000, 0, true, 0x4000, 0, 2, {0, 0}},
        KindCase{"leg_falling_in", 4, 115, 0, 0, true, 0x4000, 0, 2, {255, 0}},
        KindCase{"leg_falling_half", 4, 115, 0x2000, 0, true, 0x4000, 0, 2, {128, 0}},
        KindCase{"word_empty_range", 4, 115, 0x2000, 0, true, 0x4000, 0x4000, 0, {}},
        // Kind 2: the device's value held within the range; the minimum when it is away.
        KindCase{"device_half", 2, 120, 0, 0.5f, true, 0, 255, 1, {127, 0}},
        KindCase{"device_held_at_max", 2, 120, 0, 2.0f, true, 10, 200, 1, {200, 0}},
        KindCase{"device_held_at_min", 2, 120, 0, -1.0f, true, 10, 200, 1, {10, 0}},
        KindCase{"device_inactive", 2, 120, 0, 0.9f, false, 10, 200, 1, {10, 0}},
        KindCase{"device_not_a_number",
                 2,
                 120,
                 0,
                 std::numeric_limits<float>::quiet_NaN(),
                 true,
                 10,
                 200,
                 1,
                 {10, 0}},
        KindCase{"device_crossed_ends", 2, 120, 0, 0.5f, true, 200, 10, 1, {200, 0}},
        // Fields at and beyond the block's ends.
        KindCase{"last_byte", 3, 158, 32767, 0, true, -32768, 32767, 1, {127, 0}},
        KindCase{"past_the_end", 3, 159, 32767, 0, true, -32768, 32767, 0, {}},
        KindCase{"word_over_the_end", 4, 158, 300, 0, true, 0, 425, 0, {}},
        KindCase{"far_past_the_end", 5, 100000, 0x4000, 0, true, 0, 0x4000, 0, {}},
        KindCase{"negative", 3, -1, 32767, 0, true, -32768, 32767, 0, {}}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return info.param.name; });

// A binding that reads a field of the aircraft record reads the record it is updated for, and
// writes that record's block.
TEST_F(DeviceTest, ARelativeSourceReadsTheAircraftItIsUpdatedFor) {
  auto* b =
      new AnimBinding(model(), AnimBinding::VALUE_BYTE, 110, nullptr,
                      AnimBinding::OffsetInAircraft(ac, ac.fly.rudder), nullptr, -32768, 32767);
  AirStruc other;
  other.Anim = AnimDataPtr::Allocate(AIRCRAFT_ANIM_SIZE);
  ac.fly.rudder = 32767;
  other.fly.rudder = -32767;
  UpdateAnimBindings(model(), other, true);
  EXPECT_EQ(*other.Anim.At(110), 0x81);
  EXPECT_EQ(*ac.Anim.At(110), 0);
  EXPECT_EQ(b->destination, other.Anim.At(110));
  other.Anim.Release();

  // A field outside the record has no offset; a binding without a source writes nothing.
  SWord outside = 0;
  EXPECT_EQ(AnimBinding::OffsetInAircraft(ac, outside), -1);
  new AnimBinding(model(), AnimBinding::VALUE_BYTE, 111, nullptr, -1, nullptr, 0, 0x4000);
  *ac.Anim.At(111) = UNTOUCHED;
  UpdateAnimBindings(model(), ac, true);
  EXPECT_EQ(*ac.Anim.At(111), UNTOUCHED);
  EXPECT_EQ(*ac.Anim.At(110), 127);
}

// An aircraft without a block, or a group record with a block of its own, gets nothing.
TEST_F(DeviceTest, NoBlockOrAGroupBlockHasNoDestination) {
  SWord position = 0x4000;
  auto* b =
      new AnimBinding(model(), AnimBinding::DEVICE_BYTE, 111, nullptr, -1, &position, 0, 0x4000);
  ac.fly.numinsag = 3;
  UpdateAnimBindings(model(), ac, true);
  EXPECT_EQ(b->destination, nullptr);
  EXPECT_EQ(*ac.Anim.At(111), 0);
  ac.fly.numinsag = 0;
  ac.Anim.Release();
  UpdateAnimBindings(model(), ac, true);
  EXPECT_EQ(b->destination, nullptr);
}

struct RunCase {
  std::string name;
  bool seen;
  SLong engines;
  int deadTime;
  int moveCode;
  UByte simpleacm;
  bool force;
  bool runs;
};

void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.name;
}

class BindingRunTest : public DeviceTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(BindingRunTest, RunsOnlyForAircraftShownFromTheirModel) {
  const RunCase& c = GetParam();
  ComplexPlaneInit type(0);
  type.SetDefaults();
  type.PFields().NumEngines = static_cast<UByte>(c.engines);
  ac.classtype = &type;
  ac.SetDeadTime(c.deadTime);
  ac.SetMoveCode(c.moveCode);
  ac.ai.simpleacm = c.simpleacm;
  if (c.seen) Persons2::PlayerSeenAC = &ac;
  SWord position = 0x4000;
  new AnimBinding(model(), AnimBinding::DEVICE_BYTE, 111, nullptr, -1, &position, 0, 0x4000);
  UpdateAnimBindings(model(), ac, c.force);
  EXPECT_EQ(*ac.Anim.At(111), c.runs ? 255 : 0);
  Persons2::PlayerSeenAC = nullptr;
  ac.classtype = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BindingRunTest,
    ::testing::Values(RunCase{"player_seen", true, 1, 0, 1, 0, false, true},
                      RunCase{"player_seen_without_engines", true, 0, 0, 1, 0, false, false},
                      RunCase{"player_seen_dead", true, 1, 5, 1, 0, false, false},
                      RunCase{"combat_in_its_model", false, 1, 0, 63, 0, false, true},
                      RunCase{"combat_by_the_simple_executor", false, 1, 0, 63, 1, false, false},
                      RunCase{"follow_the_leader", false, 1, 0, 7, 0, false, true},
                      RunCase{"another_movecode", false, 1, 0, 1, 0, false, false},
                      RunCase{"forced", false, 1, 5, 1, 0, true, true}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return info.param.name; });

AeroDeviceParams Line(SLong type, SLong animByte, SLong rangeStart = 0, SLong rangeEnd = 0x4000) {
  AeroDeviceParams p;
  p.type = type;
  p.notches = 2;
  p.rate = 1000;
  p.animByte = animByte;
  p.rangeStart = rangeStart;
  p.rangeEnd = rangeEnd;
  return p;
}

TEST_F(DeviceTest, ADeviceWithAnAnimationByteBindsItsPosition) {
  for (SLong type = 1; type <= 6; ++type) {
    SCOPED_TRACE(type);
    AeroDevice* d = NewAeroDevice(ac, model(), Line(type, 110 + type, 0x4000, 0));
    AnimBinding* b = FirstAnimBinding(model());
    ASSERT_NE(b, nullptr);
    while (b->Next() != nullptr) b = b->Next();  // the newest is last
    EXPECT_EQ(b->kind, type == AeroDevice::LEG ? 4 : 5);
    EXPECT_EQ(b->nameIndex, 110 + type);
    EXPECT_EQ(b->source, &d->position);
    EXPECT_EQ(b->sourceOffset, -1);
    EXPECT_EQ(b->sourceDevice, nullptr);
    EXPECT_EQ(b->model, &model());
    EXPECT_EQ(b->minimum, 0x4000);
    EXPECT_EQ(b->maximum, 0);
    EXPECT_EQ(b->range, -0x4000);
  }
  // Without a byte no binding; freeing a device takes its binding with it.
  AeroDevice* plain = NewAeroDevice(ac, model(), Line(2, -1));
  int count = 0;
  for (AnimBinding* b = FirstAnimBinding(model()); b != nullptr; b = b->Next()) {
    EXPECT_NE(b->source, &plain->position);
    ++count;
  }
  EXPECT_EQ(count, 6);
  AeroDevice* second = FirstDevice(model())->Next();
  const SWord* gone = &second->position;
  delete second;
  count = 0;
  for (AnimBinding* b = FirstAnimBinding(model()); b != nullptr; b = b->Next()) {
    EXPECT_NE(b->source, gone);
    ++count;
  }
  EXPECT_EQ(count, 5);
}

TEST_F(DeviceTest, TheFlapStepsShowTheFlapsAtOnce) {
  AeroDevice* flaps = NewAeroDevice(ac, model(), Line(2, 111));
  AeroDevice* slats = NewAeroDevice(ac, model(), Line(3, 113));
  auto* aileron =
      new AnimBinding(model(), AnimBinding::VALUE_BYTE, 108, nullptr,
                      AnimBinding::OffsetInAircraft(ac, ac.fly.aileron), nullptr, -32768, 32767);
  ac.fly.aileron = 32767;
  slats->position = 0x4000;
  LowerFlapsStep(ac);
  EXPECT_EQ(flaps->position, 1000);
  EXPECT_EQ(*ac.Anim.At(111), 1000 * 255 / 0x4000);
  // Every kind 5 binding writes, the others only find their field.
  EXPECT_EQ(*ac.Anim.At(113), 255);
  EXPECT_EQ(*ac.Anim.At(108), 0);
  EXPECT_EQ(aileron->destination, ac.Anim.At(108));

  for (int i = 0; i < 20; ++i) LowerFlapsStep(ac);
  EXPECT_EQ(*ac.Anim.At(111), 255);
  // Flaps already out do not move, so nothing is written.
  *ac.Anim.At(111) = UNTOUCHED;
  LowerFlapsStep(ac);
  EXPECT_EQ(*ac.Anim.At(111), UNTOUCHED);
  RaiseFlapsStep(ac);
  EXPECT_EQ(*ac.Anim.At(111), (0x4000 - 1000) * 255 / 0x4000);
}

TEST_F(DeviceTest, TheGearShowsUpAndDown) {
  NewAeroDevice(ac, model(), Line(1, 115, 0x4000, 0));
  NewAeroDevice(ac, model(), Line(1, 117, 0x4000, 0));
  // Bytes no write has touched, so that extending shows what its bindings wrote; the fixture's
  // aircraft is not one shown from its model, so only the forced update writes them.
  std::fill_n(ac.Anim.At(115), 4, UNTOUCHED);
  ExtendGear(ac);
  for (int n = 115; n <= 118; ++n) EXPECT_EQ(*ac.Anim.At(n), 0) << n;
  RetractGear(ac);
  for (int n = 115; n <= 118; ++n) EXPECT_EQ(*ac.Anim.At(n), 255) << n;
  // The model's own gear setting shows the same.
  SetGear(model(), ac, true);
  for (int n = 115; n <= 118; ++n) EXPECT_EQ(*ac.Anim.At(n), 0) << n;
  SetGear(model(), ac, false);
  for (int n = 115; n <= 118; ++n) EXPECT_EQ(*ac.Anim.At(n), 255) << n;
  // A group record's block is not the aircraft's.
  ac.fly.numinsag = 2;
  SetGearAnim(ac, 0);
  for (int n = 115; n <= 118; ++n) EXPECT_EQ(*ac.Anim.At(n), 255) << n;
}

TEST_F(DeviceTest, ARebuiltModelNumbersItsDevicesFromNought) {
  NewAeroDevice(ac, model(), Line(1, 115));
  NewAeroDevice(ac, model(), Line(2, 111));
  EXPECT_EQ(model().DeviceCount, 2);
  GenerateModelParts(model(), ac);
  EXPECT_EQ(FirstDevice(model()), nullptr);
  EXPECT_EQ(FirstAnimBinding(model()), nullptr);
  EXPECT_EQ(NewAeroDevice(ac, model(), Line(2, 111))->animIndex, 0);
}

}  // namespace
