#include "input/key_state.h"

#include <gtest/gtest.h>

namespace {

class KeyStateTest : public ::testing::Test {};

TEST_F(KeyStateTest, PressedIsTrueOncePerPress) {
  Key_Tests.SetKeyState(KeyBit(PAUSEKEY), true, true);
  EXPECT_TRUE(Key_Tests.KeyPressed(KeyBit(PAUSEKEY)));
  EXPECT_FALSE(Key_Tests.KeyPressed(KeyBit(PAUSEKEY)));
  // Other commands are untouched.
  EXPECT_FALSE(Key_Tests.KeyPressed(KeyBit(ACCELKEY)));
}

TEST_F(KeyStateTest, HeldCountsAPressReleasedBeforeAnybodyLooked) {
  // Pressed and released between two reads: the latch is set, the held bit is not.
  Key_Tests.SetKeyState(KeyBit(SHOOT), false, true);
  EXPECT_TRUE(Key_Tests.KeyHeld(KeyBit(SHOOT)));
  EXPECT_FALSE(Key_Tests.KeyHeld(KeyBit(SHOOT)));
  EXPECT_FALSE(Key_Tests.KeyPressed(KeyBit(SHOOT)));

  Key_Tests.SetKeyState(KeyBit(SHOOT), true, false);
  EXPECT_TRUE(Key_Tests.KeyHeld(KeyBit(SHOOT)));
  EXPECT_TRUE(Key_Tests.KeyHeld(KeyBit(SHOOT)));  // still held
}

TEST_F(KeyStateTest, BitsOutsideTheSetAreNeverPressed) {
  Key_Tests.SetKeyState(keytests::kBitCount - 1, true, true);  // latch outside: dropped
  EXPECT_FALSE(Key_Tests.KeyPressed(keytests::kBitCount - 1));
  EXPECT_FALSE(Key_Tests.KeyPressed(-2));
  Key_Tests.SetKeyState(keytests::kBitCount + 10, true, true);
  EXPECT_FALSE(Key_Tests.KeyHeld(keytests::kBitCount + 10));
}

TEST_F(KeyStateTest, ResetClearsLatchesAndTheInputFlag) {
  Key_Tests.SetKeyState(KeyBit(EXITKEY), true, true);
  Set3dInputFlag(true);
  Key_Tests.SetSensitivity(2);
  key_state::ResetForTests();
  EXPECT_FALSE(Key_Tests.KeyHeld(KeyBit(EXITKEY)));
  EXPECT_FALSE(Get3dInputFlag());
  EXPECT_EQ(Key_Tests.Sensitivity(), keytests::kMaxSensitivity);
}

TEST_F(KeyStateTest, SensitivityStaysWithinOneToFour) {
  struct Case {
    int set;
    int kept;
  };
  for (const Case& c : {Case{1, 1}, Case{3, 3}, Case{0, 1}, Case{-7, 1}, Case{5, 4}, Case{99, 4}}) {
    Key_Tests.SetSensitivity(c.set);
    EXPECT_EQ(Key_Tests.Sensitivity(), c.kept) << c.set;
  }
}

}  // namespace
