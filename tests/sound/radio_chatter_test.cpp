// The radio's side of queueing a message: the hurry of a top message, and the direct speaking of
// what the queue does not take.

#include "sound/radio_chatter.h"

#include <gtest/gtest.h>

#include <ostream>

#include "ai/decisions/decisions.h"
#include "radio_fixture.h"
#include "sim/host/world_tick.h"

namespace {

using radiotest::RadioTest;

// A text on screen: a message with nothing to speak shows for 250 cs.
void ShowSilentText() {
  _Radio.SpeakAtVolume(RadioMessage(0x3001, RADIO_TEXT_ONLY, nullptr, nullptr, nullptr), 128, true);
  ASSERT_EQ(_Radio.CurrentState(), RadioChatter::State::kShowing);
  ASSERT_EQ(_Radio.CurrentDisplayTime(), 250);
}

TEST_F(RadioTest, ATopMessageHurriesTheSpeechAndCutsItsText) {
  ShowSilentText();
  _Radio.QueueRadioMessage(ToPlayer(0x1001));
  EXPECT_TRUE(_Radio.hurry.load());
  EXPECT_EQ(_Radio.CurrentDisplayTime(), RadioChatter::kHurriedDisplayTime);
  EXPECT_EQ(Queue().PendingCount(), 1);
  // A shorter text stays as it is.
  _Radio.Enter3D(false);
  ShowSilentText();
  _Radio.RadioChatterTick(100);
  _Radio.hurry = false;
  _Radio.QueueRadioMessage(ToPlayer(0x1002));
  EXPECT_TRUE(_Radio.hurry.load());
  EXPECT_EQ(_Radio.CurrentDisplayTime(), 150);
}

TEST_F(RadioTest, OnlyAQueuedTopMessageHurries) {
  ShowSilentText();
  _Radio.QueueRadioMessage(ToPlayer(0x2001));
  EXPECT_FALSE(_Radio.hurry.load());
  EXPECT_EQ(_Radio.CurrentDisplayTime(), 250);
  // A duplicate top message is dropped: nothing to hurry for.
  _Radio.QueueRadioMessage(ToPlayer(0x1002, &enemy_));
  _Radio.hurry = false;
  _Radio.QueueRadioMessage(ToPlayer(0x1002, &enemy_));
  EXPECT_FALSE(_Radio.hurry.load());
  // Not speaking: hurried, no text to cut.
  _Radio.Enter3D(false);
  _Radio.QueueRadioMessage(ToPlayer(0x1003));
  EXPECT_TRUE(_Radio.hurry.load());
  EXPECT_EQ(_Radio.CurrentState(), RadioChatter::State::kIdle);
}

TEST_F(RadioTest, NothingToSayOrAPlaybackQueuesNothing) {
  _Radio.QueueRadioMessage(ToPlayer(1, nullptr, 0));
  _Radio.QueueRadioMessage(ToPlayer(2, nullptr, 0x10000));
  EXPECT_EQ(Queue().PendingCount(), 0);
  NetHooks net;
  net.isPlayback = [] { return true; };
  SetNetHooks(net);
  _Radio.idleTime = 1000;
  _Radio.QueueRadioMessage(RadioMessage(0x123, 1, &other_, nullptr, &otherWing_));
  EXPECT_EQ(Queue().PendingCount(), 0);
  EXPECT_EQ(_Radio.directCount.load(), 0);
}

// Chatter between another squadron's aircraft, heard directly when the radio is quiet.
struct DirectCase {
  const char* name;
  SLong distance;  // from the player's aircraft to the caller
  SLong idleTime;
  bool accelerated;
  ULong kind;
  SLong volume;  // 0: not spoken
};
void PrintTo(const DirectCase& c, std::ostream* os) {
  *os << c.name;
}

class RadioDirectTest : public RadioTest, public ::testing::WithParamInterface<DirectCase> {};

TEST_P(RadioDirectTest, QuietRadioSpeaksOthersChatterQuieterWithDistance) {
  const DirectCase& c = GetParam();
  seen_.World = {0, 0, 0};
  other_.World = {0, 0, c.distance};
  _Radio.idleTime = c.idleTime;
  World_Tick.accelerated = c.accelerated;
  _Radio.QueueRadioMessage(RadioMessage(0x123, c.kind, &other_, nullptr, &otherWing_));
  EXPECT_EQ(Queue().PendingCount(), 0);
  EXPECT_EQ(_Radio.directCount.load(), c.volume > 0 ? 1 : 0);
  EXPECT_EQ(_Radio.lastDirectVolume.load(), c.volume);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RadioDirectTest,
    ::testing::Values(DirectCase{"near", 0, 800, false, 1, 105},
                      DirectCase{"400 m", 40000, 800, false, 1, 97},
                      DirectCase{"4 km", 400000, 800, false, 1, 21},
                      DirectCase{"4.6 km, too quiet", 460000, 800, false, 1, 0},
                      DirectCase{"radio busy lately", 400000, 799, false, 1, 0},
                      DirectCase{"accelerated", 400000, 800, true, 1, 0},
                      DirectCase{"not for the queue", 0, 800, false, 0x4001, 0}));

TEST_F(RadioTest, NoDirectSpeechWithoutACallerOrAPlayersAircraft) {
  _Radio.idleTime = 1000;
  _Radio.QueueRadioMessage(RadioMessage(0x123, 1, SLong{8}, nullptr, &otherWing_));
  EXPECT_EQ(_Radio.directCount.load(), 0);
  GetSoundHooks().radioQueueInit(&ghost_, nullptr);
  _Radio.QueueRadioMessage(RadioMessage(0x123, 1, &other_, nullptr, &otherWing_));
  EXPECT_EQ(_Radio.directCount.load(), 0);
  // A queued message is not spoken directly as well.
  GetSoundHooks().radioQueueInit(&ghost_, &seen_);
  _Radio.QueueRadioMessage(ToPlayer(3));
  EXPECT_EQ(_Radio.directCount.load(), 0);
  EXPECT_EQ(Queue().PendingCount(), 1);
}

TEST_F(RadioTest, TheWorldsHookQueuesThroughTheRadio) {
  RadioCall call;
  call.script = 0x123;
  call.kind = 0x1007;
  call.caller = &wing_;
  call.callee = &seen_;
  GetSoundHooks().queueRadioMessage(call);
  EXPECT_TRUE(_Radio.hurry.load());
  ASSERT_EQ(Queue().PendingCount(), 1);
  const RadioMessage m = Queue().PendingSlot(Queue().PendingHead());
  EXPECT_EQ(m.kind, 0x1007u);
  EXPECT_EQ(m.priority, 4);
  EXPECT_EQ(m.voice, 4);
}

TEST_F(RadioTest, AMessageCarryingADecisionJumpsAheadAndHurries) {
  Queue().AddRadioMessage(ToPlayer(1));
  RadioCall call;
  call.script = 0x3b01;
  call.kind = 0x0f;
  call.caller = &wing_;
  call.callee = &seen_;
  call.decision = ItemPtr_SetupQuitContinue;
  GetSoundHooks().queueRadioMessage(call);
  EXPECT_TRUE(_Radio.hurry.load());
  EXPECT_EQ(PendingKinds(), (std::vector<ULong>{0x0f, 1}));
  auto m = Queue().TakeRadioMessage(0);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->decision, ai::DecisionAt(ItemPtr_SetupQuitContinue));
  // The overlay is offered the decision with the message.
  ASSERT_EQ(radiotest::Offers().size(), 1u);
  EXPECT_EQ(radiotest::Offers()[0].decision, m->decision);
}

}  // namespace
