// The radio message record: what its kind word makes of it, its voice, and the script variant
// it chooses.

#include "sound/radio_message.h"

#include <gtest/gtest.h>

#include <ostream>

#include "ai/decisions/decisions.h"
#include "radio_fixture.h"
#include "world/sound_hooks.h"

namespace {

using radiotest::Below;
using radiotest::NextDraws;
using radiotest::RadioTest;

struct KindCase {
  ULong kind;
  SLong priority;
  SLong repeatClass;
  SLong textOnly;
  SLong notForQueue;
};
void PrintTo(const KindCase& c, std::ostream* os) {
  *os << "kind 0x" << std::hex << c.kind;
}

class RadioKindTest : public RadioTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(RadioKindTest, FlagsGivePriorityClassAndMarks) {
  const KindCase& c = GetParam();
  const std::vector<UWord> draws = NextDraws(1);
  const RadioMessage m(0x123, c.kind, &wing_, nullptr, &seen_);
  EXPECT_EQ(m.priority, c.priority);
  EXPECT_EQ(m.repeatClass, c.repeatClass);
  EXPECT_EQ(m.textOnly, c.textOnly);
  EXPECT_EQ(m.notForQueue, c.notForQueue);
  EXPECT_EQ(m.delay, 0);
  EXPECT_EQ(m.kind, c.kind);
  EXPECT_EQ(m.randomWord, draws[0]);
  EXPECT_EQ(m.decision, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RadioKindTest,
    ::testing::Values(KindCase{0x00, 2, 2, 0, 0}, KindCase{0x7f, 2, 2, 0, 0},
                      KindCase{0x200, 2, 1, 0, 0}, KindCase{0x400, 1, 3, 0, 0},
                      KindCase{0x600, 1, 4, 0, 0}, KindCase{0x800, 2, 2, 1, 0},
                      KindCase{0x1000, 4, 2, 0, 0}, KindCase{0x2000, 3, 2, 0, 0},
                      KindCase{0x3000, 4, 2, 0, 0}, KindCase{0x1400, 4, 3, 0, 0},
                      KindCase{0x2600, 3, 4, 0, 0}, KindCase{0x4000, 2, 2, 0, 1},
                      KindCase{0x4a1f, 2, 1, 1, 1}));

TEST_F(RadioTest, DelayFlagWaitsFiftyToSixtyFiveAfterTheRandomWord) {
  for (int i = 0; i < 20; ++i) {
    const std::vector<UWord> draws = NextDraws(2);
    const RadioMessage m(0x123, 0x105, &wing_, nullptr, &seen_);
    EXPECT_EQ(m.randomWord, draws[0]);
    EXPECT_EQ(m.delay, 50 + Below(draws[1], 16));
    EXPECT_GE(m.delay, 50);
    EXPECT_LE(m.delay, 65);
  }
}

TEST_F(RadioTest, ARadioSilentCallerNeverEntersTheQueue) {
  wing_.ai.aiflag = 1;
  EXPECT_EQ(RadioMessage(0x123, 0, &wing_, nullptr, &seen_).notForQueue, 1);
  // Silence is the caller's, not the callee's.
  EXPECT_EQ(RadioMessage(0x123, 0, &seen_, nullptr, &wing_).notForQueue, 0);
}

TEST_F(RadioTest, VoiceFollowsTheCallerAndItsSide) {
  EXPECT_EQ(RadioMessage(0x123, 0, nullptr, nullptr, &seen_).voice, 0);
  EXPECT_EQ(RadioMessage(0x123, 0, &seen_, nullptr, &wing_).voice, 0);
  EXPECT_EQ(RadioMessage(0x123, 0, &ghost_, nullptr, &wing_).voice, 0);
  EXPECT_EQ(RadioMessage(0x123, 0, &wing_, nullptr, &seen_).voice, 4);
  EXPECT_EQ(RadioMessage(0x123, 0, &enemy_, nullptr, &seen_).voice, 6);
  seen_.SetNationality(2);
  EXPECT_EQ(RadioMessage(0x123, 0, &seen_, nullptr, &wing_).voice, 2);
  // The voice form keeps the voice it is given.
  EXPECT_EQ(RadioMessage(0x123, 0, SLong{11}, nullptr, &seen_).voice, 11);
  EXPECT_EQ(RadioMessage(0x123, 0, SLong{11}, nullptr, &seen_).caller, nullptr);
}

TEST_F(RadioTest, SetVoiceGivesTheControllerTheOtherSidesVoiceForASide2Callee) {
  RadioMessage toEnemy(0x123, 0, &wing_, nullptr, &enemy_);
  EXPECT_EQ(toEnemy.SetVoice(11).voice, 12);
  EXPECT_EQ(toEnemy.SetVoice(4).voice, 4);
  RadioMessage toFriend(0x123, 0, &wing_, nullptr, &seen_);
  EXPECT_EQ(toFriend.SetVoice(11).voice, 11);
  RadioMessage toNobody(0x123, 0, &wing_, nullptr, nullptr);
  EXPECT_EQ(toNobody.SetVoice(11).voice, 11);
}

TEST_F(RadioTest, ExtraFormCopiesTheSendersRecord) {
  RadioExtra extra{};
  for (size_t i = 0; i < extra.size(); ++i) extra[i] = static_cast<UByte>(i + 1);
  const RadioMessage m(0x123, 0, &wing_, &enemy_, &seen_, extra);
  EXPECT_EQ(m.extra, extra);
  EXPECT_EQ(m.voice, 4);
  EXPECT_EQ(m.target, &enemy_);
  EXPECT_EQ(RadioMessage(0x123, 0, &wing_, &enemy_, &seen_).extra, RadioExtra{});
}

// Script variants: b the base index, c far variants, e close variants; the callee (the player)
// sits at the origin and the target at a distance along one axis (-1: no target).
struct VariantCase {
  ULong scriptWord;
  SLong targetDistance;
  ULong base;         // the result without the random part
  SLong randomBelow;  // the random part's range (0: none drawn)
  SLong close;
};
void PrintTo(const VariantCase& c, std::ostream* os) {
  *os << "script 0x" << std::hex << c.scriptWord << std::dec << " at " << c.targetDistance;
}

class RadioVariantTest : public RadioTest, public ::testing::WithParamInterface<VariantCase> {};

TEST_P(RadioVariantTest, ChoosesFarOrCloseVariant) {
  const VariantCase& c = GetParam();
  enemy_.World = {0, c.targetDistance, 0};
  const std::vector<UWord> draws = NextDraws(3);
  const RadioMessage m(c.scriptWord, 0, &wing_, c.targetDistance < 0 ? nullptr : &enemy_, &seen_);
  const ULong expected = c.base + (c.randomBelow > 0 ? Below(draws[1], c.randomBelow) : 0);
  EXPECT_EQ(m.script, expected);
  EXPECT_EQ(m.close, c.close);
  // No other draw than the variant's: the next message starts where this one left off.
  EXPECT_EQ(NextDraws(1)[0], draws[c.randomBelow > 0 ? 2 : 1]);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, RadioVariantTest,
    ::testing::Values(
        // A phrase code stays as it is.
        VariantCase{0x1234, -1, 0x1234, 0, 0}, VariantCase{0xffff, -1, 0xffff, 0, 0},
        // Base 0: nothing to say.
        VariantCase{0x10000, -1, 0, 0, 0}, VariantCase{0x03020000, 100, 0, 0, 0},
        // Far only.
        VariantCase{0x10005, -1, 0x10005, 0, 0}, VariantCase{0x30005, -1, 0x10006, 3, 0},
        // Close variants only: always close.
        VariantCase{0x01000005, 9000000, 0x10005, 0, 1},
        VariantCase{0x03000005, 9000000, 0x10005, 3, 1},
        // Both: close within 2.5 km of target and callee, far beyond and without a target.
        VariantCase{0x02020005, 250000, 0x10008, 2, 1},
        VariantCase{0x02020005, 250001, 0x10006, 2, 0}, VariantCase{0x02020005, -1, 0x10006, 2, 0},
        VariantCase{0x01010005, 0, 0x10007, 0, 1}, VariantCase{0x01010005, 300000, 0x10005, 0, 0}));

TEST_F(RadioTest, SetScriptChoosesAgainWithTheMessagesItems) {
  enemy_.World = {0, 100000, 0};
  RadioMessage m(0x1234, 0, &wing_, &enemy_, &seen_);
  EXPECT_EQ(m.SetScript(0x01010005).script, 0x10007u);
  EXPECT_EQ(m.close, 1);
  m.target = nullptr;
  EXPECT_EQ(m.SetScript(0x01010005).script, 0x10005u);
  EXPECT_EQ(m.close, 0);
  EXPECT_EQ(m.SetScript(0x77).script, 0x77u);
}

TEST_F(RadioTest, HookBuildsTheCallersOrTheVoiceForm) {
  RadioCall call;
  call.script = 0x123;
  call.kind = 0x2005;
  call.caller = &wing_;
  call.callee = &enemy_;
  call.target = &seen_;
  RadioMessage m = sound_hooks::MessageOfCall(call);
  EXPECT_EQ(m.voice, 4);
  EXPECT_EQ(m.priority, 3);
  EXPECT_EQ(m.kind, 0x2005u);
  EXPECT_EQ(m.caller, &wing_);
  EXPECT_EQ(m.target, &seen_);
  // A caller with a voice: the caller's message in that voice (the controller's turns to the
  // other side's for a side-2 callee).
  call.voice = 11;
  m = sound_hooks::MessageOfCall(call);
  EXPECT_EQ(m.caller, &wing_);
  EXPECT_EQ(m.voice, 12);
  // No caller: the voice form.
  call.caller = nullptr;
  call.voice = 8;
  m = sound_hooks::MessageOfCall(call);
  EXPECT_EQ(m.caller, nullptr);
  EXPECT_EQ(m.voice, 8);
  // The decision comes from the AI's registry; the player's answer goes at the top.
  call.decision = ItemPtr_SetupQuitContinue;
  m = sound_hooks::MessageOfCall(call);
  ASSERT_NE(m.decision, nullptr);
  EXPECT_EQ(m.decision, ai::DecisionAt(ItemPtr_SetupQuitContinue));
  call.decision = 0;
  call.kind = 0x400;
  call.answer = true;
  EXPECT_EQ(sound_hooks::MessageOfCall(call).priority, 4);
}

}  // namespace
