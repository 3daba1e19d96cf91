/*
 * Checks the haptic layer against a fake device that writes each call into a HapticRecord. A test
 * creates effects through Haptic, gets an id back and uses it to run, turn, stop or destroy them,
 * then reads the record to see what reached the device. Unknown ids, refused effects, calls from
 * two threads and the opening through a replaceable factory are covered as well. The record must
 * outlive the Haptic that writes to it.
 */
#include "platform/input/haptic.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/input/input_devices.h"
#include "platform/input/virtual_devices.h"

namespace pin = platform::input;

namespace {

using Call = pin::HapticRecord::Call;

// Directions are in hundredths of a degree, so 36000 is one full turn and the result lies in 0 to
// 35999.
struct DirectionCase {
  int32_t direction, sdl;
};

class SdlDirectionTest : public testing::TestWithParam<DirectionCase> {};

TEST_P(SdlDirectionTest, AnyDirectionComesIntoOneTurn) {
  EXPECT_EQ(pin::SdlDirection(GetParam().direction), GetParam().sdl);
}

// The remainder in C++ keeps the sign: -45000 % 36000 is -9000 and needs another turn added to
// give 27000. -36000 leaves 0, which must stay 0 and not become 36000.
INSTANTIATE_TEST_SUITE_P(Table, SdlDirectionTest,
                         testing::Values(DirectionCase{0, 0}, DirectionCase{9000, 9000},
                                         DirectionCase{35999, 35999}, DirectionCase{36000, 0},
                                         DirectionCase{45000, 9000}, DirectionCase{-9000, 27000},
                                         DirectionCase{-36000, 0}, DirectionCase{-45000, 27000}));

class HapticTest : public testing::Test {
 protected:
  // Declared before `haptic` because members are destroyed in reverse order: closing the haptic
  // still records its destroy calls here.
  pin::HapticRecord record;
  pin::Haptic haptic{std::make_unique<pin::FakeHaptic>(&record)};
};

TEST_F(HapticTest, DirectionAndGainChangeOnlyTheirOwnParameter) {
  pin::EffectParams p;
  p.type = pin::EffectType::kSine;
  p.magnitude = 7000;
  p.period = 80;
  p.direction = 100;
  const int id = haptic.NewEffect(p);
  ASSERT_GE(id, 0);
  ASSERT_TRUE(haptic.SetDirection(id, -9000));
  // The effect keeps the direction as it was given, -9000, while the value for SDL is brought into
  // one turn, 27000.
  EXPECT_EQ(record.effects[0].direction, -9000);
  EXPECT_EQ(record.sdlDirection[0], 27000);
  ASSERT_TRUE(haptic.SetEffectGain(id, 12000));
  // The gain is clamped to 0 to 10000 instead of being refused, and the fields set at creation
  // must survive each update.
  EXPECT_EQ(record.effects[0].gain, 10000);
  haptic.SetEffectGain(id, -5);
  EXPECT_EQ(record.effects[0].gain, 0);
  EXPECT_EQ(record.effects[0].direction, -9000);
  EXPECT_EQ(record.effects[0].magnitude, 7000);
  EXPECT_EQ(record.effects[0].period, 80);
  EXPECT_EQ(record.effects[0].type, pin::EffectType::kSine);
}

TEST_F(HapticTest, UnknownEffectsAreRefusedAndDestroyedOnesForgotten) {
  EXPECT_FALSE(haptic.Run(0, true));
  EXPECT_FALSE(haptic.SetDirection(3, 0));
  const int id = haptic.NewEffect({});
  ASSERT_TRUE(haptic.Run(id, false));
  // The second argument of Run is recorded as the call's value, 0 for false.
  EXPECT_EQ(record.calls.back().value, 0);
  haptic.Destroy(id);
  EXPECT_TRUE(record.destroyed[0]);
  EXPECT_FALSE(haptic.Run(id, true));
  EXPECT_FALSE(haptic.Playing(id));
  // When the device turns an effect down, NewEffect returns -1, which is why a valid id is tested
  // with >= 0.
  record.refuseEffects = true;
  EXPECT_EQ(haptic.NewEffect({}), -1);
}

TEST_F(HapticTest, PlayingFollowsTheDeviceAndStopAll) {
  const int a = haptic.NewEffect({});
  const int b = haptic.NewEffect({});
  haptic.Run(a, true);
  // The flag passed to Run is not start or stop: an effect run with false plays just as well.
  haptic.Run(b, false);
  EXPECT_TRUE(haptic.Playing(a));
  EXPECT_TRUE(haptic.Playing(b));
  haptic.Stop(b);
  EXPECT_FALSE(haptic.Playing(b));
  haptic.StopAll();
  EXPECT_FALSE(haptic.Playing(a));
  // StopAll reaches the device as one call, not as one stop for each effect.
  EXPECT_EQ(record.Count(Call::kStopAll), 1);
}

TEST_F(HapticTest, ClosingTheDeviceDestroysItsEffects) {
  // A separate Haptic on the same record, so that it can be closed inside the test. The fixture's
  // own has no effects, so both destroy calls come from this one.
  auto own = std::make_unique<pin::Haptic>(std::make_unique<pin::FakeHaptic>(&record));
  own->NewEffect({});
  own->NewEffect({});
  own.reset();
  EXPECT_EQ(record.Count(Call::kDestroy), 2);
}

// The timer thread plays and stops while the draw thread turns: the fake's record is plain
// vectors, so a call let through unlocked shows as a lost or torn record.
TEST_F(HapticTest, CallsFromTwoThreadsAreSerialised) {
  const int id = haptic.NewEffect({});
  constexpr int kRounds = 3000;
  std::thread timer([&] {
    for (int i = 0; i < kRounds; ++i) {
      haptic.Run(id, true);
      haptic.Stop(id);
    }
  });
  for (int i = 0; i < kRounds; ++i) haptic.SetDirection(id, i);
  // The record may be read once the other thread has finished. Just this thread turns the effect,
  // so the last direction must be 3000 - 1 = 2999.
  timer.join();
  EXPECT_EQ(record.Count(Call::kRun), kRounds);
  EXPECT_EQ(record.Count(Call::kStop), kRounds);
  EXPECT_EQ(record.Count(Call::kUpdate), kRounds);
  EXPECT_EQ(record.effects[0].direction, kRounds - 1);
}

// The factory lambda captures nothing, so it reaches the test's record through this pointer.
pin::HapticRecord* g_factoryRecord = nullptr;

TEST(HapticOpenTest, AVirtualStickHasNoHapticUnlessAFactoryOpensOne) {
  auto system = pin::System::Create();
  ASSERT_NE(system, nullptr);
  pin::VirtualController stick(pin::VirtualController::Shape{});
  ASSERT_TRUE(stick.Attached());
  // The newest controller is taken by the last index, so the test does not assume that the virtual
  // stick is the first one.
  auto controller = system->CreateController(system->ControllerCount() - 1);
  ASSERT_NE(controller, nullptr);
  EXPECT_FALSE(pin::HasHaptic(*controller));
  EXPECT_EQ(pin::Haptic::Open(*controller), nullptr);

  // Declared ahead of the haptic opened below, so it is destroyed after it and can still take the
  // closing calls.
  pin::HapticRecord record;
  g_factoryRecord = &record;
  pin::SetHapticFactory([](const pin::Device&) -> std::unique_ptr<pin::HapticBackend> {
    return std::make_unique<pin::FakeHaptic>(g_factoryRecord);
  });
  EXPECT_TRUE(pin::HasHaptic(*controller));
  auto haptic = pin::Haptic::Open(*controller);
  ASSERT_NE(haptic, nullptr);
  haptic->SetAutocentre(false);
  EXPECT_EQ(record.autocentre, 0);
  // The factory ignores its argument and would open a haptic for any device, so the refusal for a
  // keyboard comes from HasHaptic itself.
  auto keyboard = system->CreateKeyboard();
  EXPECT_FALSE(pin::HasHaptic(*keyboard));
}

}  // namespace
