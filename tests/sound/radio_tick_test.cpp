// The radio's tick: idle, speaking, playing and showing, the hurry of a top message, accelerated
// time, the player's loss, and the volumes and rates an utterance is played with.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <ostream>
#include <thread>
#include <string>

#include "sim/host/world_tick.h"
#include "sound/radio_chatter.h"
#include "sound/phrases.h"
#include "sound/radio_scripts.h"
#include "sound/sound_hooks_install.h"
#include "sound/sound_queue.h"
#include "sound/speech_assembly.h"
#include "speech_fixture.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/shell_hooks.h"
#include "world/sound_hooks.h"

namespace {

using speechtest::Piece;
using State = RadioChatter::State;

// Index of the fake output's channel on which speech is played.
constexpr int kSpeechChannel = 2;

// Builds a player (ghost_ and seen_), a wingman in the player's formation and an unrelated
// aircraft, then resets the global radio and its queue. A test may change banks, hooks or knobs
// before it calls Open, which writes the banks and opens the output. After that the radio moves
// only through RadioChatterTick or the direct calls.
class RadioTickTest : public speechtest::SpeechTree {
 protected:
  void SetUp() override {
    SpeechTree::SetUp();
    // Kept before the stub goes in, so TearDown can put the old hooks back.
    shellBefore_ = GetShellHooks();
    ShellHooks shell = shellBefore_;
    // Makes a text from the id alone, such as "t5 " for 5, so a shown message has a text that is
    // not empty.
    shell.stringText = [](SLong id) {
      char text[24];
      std::snprintf(text, sizeof text, "t%ld ", static_cast<long>(id));
      return std::string(text);
    };
    SetShellHooks(shell);
    SoundHooks hooks;
    sound_hooks::Install(hooks);
    SetSoundHooks(hooks);
    for (AirStruc* a : {&ghost_, &seen_, &wing_, &other_}) a->SetNationality(1);
    ghost_.uniqueID.count = 0x1300;
    seen_.uniqueID.count = 0x1301;
    wing_.uniqueID.count = 0x1302;
    other_.uniqueID.count = 0x1303;
    wing_.formation = 0x10;
    // Leader and follower are linked both ways. This is what puts wing_ with the player, while
    // other_ has no such link.
    wing_.leader = &seen_;
    seen_.follower = &wing_;
    other_.World = {100000, 0, 0};
    Persons2::PlayerGhostAC = &ghost_;
    Persons2::PlayerSeenAC = &seen_;
    // The radio and its queue are globals, so what an earlier test left in them is cleared here
    // before the queue is given the player's aircraft.
    _Radio.Construct();
    _Radio.queue.Construct();
    hooks.radioQueueInit(&ghost_, &seen_);
    // Voice 0's first bank turns speech on; the wingman (voice 4) says group 0x30.
    AddBank(0, 0, {Piece(64, 120), Piece(600, 128)});
    // The low byte of a phrase code picks the piece, counted from 1: 0x3001 is 1000 bytes, 0x3002
    // is 800 and 0x3003 is 500. 0x3009 has no piece. The tests tell by the buffer size which
    // phrase was played.
    AddBank(4, 0x30, {Piece(1000, 60), Piece(800, 160), Piece(500, 100)});
    AddBank(0, 0x30, {Piece(400, 90)});
  }
  void TearDown() override {
    for (AirStruc* a : {&ghost_, &seen_, &wing_, &other_}) a->ReleaseAnim();
    SetShellHooks(shellBefore_);
    SpeechTree::TearDown();
  }

  // The tree written, the front end selected and the 3D output opened as a session starts.
  void Open(bool withFirstBank = true) {
    // Has to come before WriteSpeechTree, which writes out what banks_ holds.
    if (!withFirstBank) banks_.erase({0, 0});
    SetBits(SETTINGS_3D_SOUND);
    WriteSpeechTree();
    _Sound.SelectMidiDevice(nullptr);
    _Sound.Init3D();
    _Radio.Enter3D(true);
  }

  // The wingman calls the player. Scripts that speak of a target need one here, or the constructor
  // sets the script word to 0.
  RadioMessage FromWing(ULong script, ULong kind = 1, item* target = nullptr) {
    return RadioMessage(script, kind, &wing_, target, &seen_);
  }

  const platform::audio::FakeChannel& Speech() { return Fake().channels.at(kSpeechChannel); }

  AirStruc ghost_, seen_, wing_, other_;
  ShellHooks shellBefore_;
};

// ---- The state table ----

enum class Start { kIdleWithMessage, kIdleEmpty, kSpeaking, kPlaying, kPlayingEnded, kShowing };

// elapsed is in centiseconds. after and busyAfter describe the radio once the single tick under
// test is over.
struct TickCase {
  const char* name;
  Start start;
  SLong elapsed;
  State after;
  SLong busyAfter;  // -1: not checked
};

void PrintTo(const TickCase& c, std::ostream* os) {
  *os << c.name;
}

class RadioTickTable : public RadioTickTest, public ::testing::WithParamInterface<TickCase> {};

// Brings the radio to the start state by real ticks: the first takes the message, the second
// starts the sound. A text-only message is already showing after the first.
TEST_P(RadioTickTable, OneTickMovesTheRadioOn) {
  const TickCase& c = GetParam();
  Open();
  const ULong kind = c.start == Start::kShowing ? ULong{RADIO_TEXT_ONLY} : 1;
  if (c.start != Start::kIdleEmpty) _Radio.QueueRadioMessage(FromWing(0x3001, kind));
  // Relies on the order of Start: the two idle values come first, so this comparison picks the
  // four states that need the message taken.
  if (c.start >= Start::kSpeaking) _Radio.RadioChatterTick(4);
  if (c.start == Start::kPlaying || c.start == Start::kPlayingEnded) {
    _Radio.RadioChatterTick(4);
    ASSERT_EQ(_Radio.CurrentState(), State::kPlaying);
    // A known value, so that counting is visible: 10 plus a tick of 4 gives 14, while an ended
    // sound leaves the 10 as it was.
    _Radio.busyTime = 10;
  }
  if (c.start == Start::kPlayingEnded) Fake().Finish(kSpeechChannel);
  if (c.start == Start::kShowing) {
    ASSERT_EQ(_Radio.CurrentState(), State::kShowing);
  }
  _Radio.RadioChatterTick(c.elapsed);
  EXPECT_EQ(_Radio.CurrentState(), c.after);
  if (c.busyAfter >= 0) {
    EXPECT_EQ(_Radio.busyTime.load(), c.busyAfter);
  }
}

// The tick that starts a sound does not count its own 4, so busyTime is 0 there. A text still has
// 100 after a tick of 100, and a tick of 250 ends it at 0 instead of going below.
INSTANTIATE_TEST_SUITE_P(
    States, RadioTickTable,
    ::testing::Values(
        TickCase{"idle takes the next message", Start::kIdleWithMessage, 4, State::kSpeaking, -1},
        TickCase{"idle without one stays idle", Start::kIdleEmpty, 4, State::kIdle, 0},
        TickCase{"speaking starts to play", Start::kSpeaking, 4, State::kPlaying, 0},
        TickCase{"playing counts its time", Start::kPlaying, 4, State::kPlaying, 14},
        TickCase{"an ended sound frees the radio", Start::kPlayingEnded, 4, State::kIdle, 10},
        TickCase{"a text counts down", Start::kShowing, 100, State::kShowing, 100},
        TickCase{"a text ends at 0", Start::kShowing, 250, State::kIdle, 0}),
    [](const ::testing::TestParamInfo<TickCase>& info) {
      std::string n;
      // Test names may hold only letters, digits and underscores, so "a text ends at 0" becomes
      // "a_text_ends_at_0".
      for (const char* p = info.param.name; *p != '\0'; ++p) n += std::isalnum(*p) ? *p : '_';
      return n;
    });

// ---- Speaking ----

TEST_F(RadioTickTest, PlayedSoundIsTheAssembledSpeechAtTheVoicesRate) {
  Open();
  // The slot the wingman's voice reads, so the expected rate is 11025 - 300 = 10725.
  Radio_Scripts.pitchOffsets[0] = -300;
  _Radio.QueueRadioMessage(FromWing(0x3002));
  // One tick takes the message and assembles its speech, the next gives the sound to the channel.
  _Radio.RadioChatterTick(4);
  _Radio.RadioChatterTick(4);
  const platform::audio::FakeChannel& ch = Speech();
  ASSERT_TRUE(ch.playing);
  EXPECT_FALSE(ch.loop);
  EXPECT_EQ(ch.format.bits, 8);
  EXPECT_EQ(ch.format.channels, 1);
  ASSERT_EQ(ch.data.size(), 800u);
  EXPECT_EQ(ch.data, Piece(800, 160));
  // Voices 4 to 7 of an aircraft take the pilot's pitch offset.
  EXPECT_EQ(ch.frequency, 11025 - 300);
  EXPECT_EQ(_Radio.LastSaid().rate, 11025 - 300);
  // In 3D, at the listener, full volume out to 100 m.
  EXPECT_EQ(ch.minDistance, 10000.0f);
  EXPECT_EQ(ch.maxDistance, 1000000.0f);
  // The listener flies on: the voice goes with it while it plays.
  sound::ListenerData moved;
  moved.position = {250000, 1000, -4000};
  sound::SetListenerData(true, moved);
  _Radio.RadioChatterTick(4);
  EXPECT_EQ(Speech().position.x, 250000.0f);
  EXPECT_EQ(Speech().position.z, -4000.0f);
  // The text shows, and the message's target is the view's subject.
  EXPECT_FALSE(_Radio.queue.Text().empty());
}

TEST_F(RadioTickTest, ScriptPhrasesOverlapAfterTheFirst) {
  Open();
  // The mask 0xFF permits voices 0 to 7, so the wingman's voice 4 is not replaced.
  Radio_Scripts.SetTables(radio_scripts::WriteScriptTable({{0x3001, 0x3002, 0x3003}}),
                          radio_scripts::WriteVoiceTable({radio_scripts::VoiceEntry(0xFF, 31)}));
  _Radio.QueueRadioMessage(FromWing(0x00010001));
  _Radio.RadioChatterTick(4);
  _Radio.RadioChatterTick(4);
  const std::vector<UByte>& d = Speech().data;
  // The first piece follows nothing (no phrase before it), so the second is not blended into
  // it; the third overlaps the second by 448 bytes.
  ASSERT_EQ(d.size(), 2300u);
  const auto a = Piece(1000, 60);
  const auto b = Piece(800, 160);
  const auto c = Piece(500, 100);
  EXPECT_TRUE(std::equal(a.begin(), a.end(), d.begin()));
  // The third piece starts at 1000 + 800 - 448 = 1352, so the first 352 bytes of the second are
  // untouched.
  EXPECT_TRUE(std::equal(b.begin(), b.begin() + 352, d.begin() + 1000));
  // The blend begins with the full weight on the old piece.
  EXPECT_EQ(d[1352], b[352]);
  // Past the overlap, from 1352 + 448 = 1800, only the third piece is heard.
  EXPECT_TRUE(std::equal(c.begin() + 448, c.end(), d.begin() + 1800));
  // The buffer is sized for 1000 + 800 + 500 = 2300 bytes without overlap. The sound ends at 1852,
  // and the rest is 128, the silent level of unsigned 8-bit samples.
  for (size_t i = 1852; i < d.size(); ++i) ASSERT_EQ(d[i], 128) << i;
}

// Queueing a top message only raises hurry. The next tick stops the channel and goes idle, the one
// after takes the top message and lowers hurry, and a third starts the new sound.
TEST_F(RadioTickTest, TopMessageCutsTheSpeechAtTheNextTickAndIsSpokenNext) {
  Open();
  _Radio.QueueRadioMessage(FromWing(0x3001));
  _Radio.RadioChatterTick(4);
  _Radio.RadioChatterTick(4);
  ASSERT_EQ(_Radio.CurrentState(), State::kPlaying);
  _Radio.QueueRadioMessage(FromWing(0x3003, RADIO_TOP | 2));
  EXPECT_TRUE(_Radio.hurry.load());
  _Radio.RadioChatterTick(4);
  EXPECT_EQ(_Radio.CurrentState(), State::kIdle);
  EXPECT_FALSE(Speech().playing);
  _Radio.RadioChatterTick(4);
  EXPECT_FALSE(_Radio.hurry.load());
  EXPECT_EQ(_Radio.LastSaid().script, 0x3003u);
  _Radio.RadioChatterTick(4);
  EXPECT_EQ(Speech().data.size(), 500u);
  EXPECT_TRUE(Speech().playing);
}

TEST_F(RadioTickTest, AcceleratedTimeMovesMessagesToTheHistoryUnspoken) {
  Open();
  World_Tick.accelerated = true;
  _Radio.QueueRadioMessage(FromWing(0x3001, 1));
  _Radio.QueueRadioMessage(FromWing(0x3002, 2));
  ASSERT_EQ(_Radio.queue.PendingCount(), 2);
  // The history is a ring, so the expected head is worked out from this one, modulo its size.
  const SLong history = _Radio.queue.HistoryHead();
  _Radio.RadioChatterTick(4);
  _Radio.RadioChatterTick(4);
  EXPECT_EQ(_Radio.queue.PendingCount(), 0);
  EXPECT_EQ(_Radio.queue.HistoryHead(), (history + 2) % RadioMessageQueue::kHistorySize);
  EXPECT_EQ(_Radio.CurrentState(), State::kIdle);
  EXPECT_EQ(_Radio.contextCount.load(), 0);
  EXPECT_TRUE(_Radio.queue.Text().empty());
  // World_Tick is global, and later tests expect normal time.
  World_Tick.accelerated = false;
}

// The constructor checks the script against its target and sets the word to 0 if the target is
// missing. The queue then refuses the message. None of this may disturb the speech that is
// playing.
TEST_F(RadioTickTest, MissingTargetMakesScriptZeroAndNothingIsQueued) {
  Open();
  Radio_Scripts.SetTables(radio_scripts::WriteScriptTable({{0x4600, 0x3001, 0x5400}}),
                          radio_scripts::WriteVoiceTable({radio_scripts::VoiceEntry(0xFF, 31)}));
  // Validation runs on a context of its own while a speech plays.
  _Radio.QueueRadioMessage(FromWing(0x3001));
  _Radio.RadioChatterTick(4);
  _Radio.RadioChatterTick(4);
  ASSERT_EQ(_Radio.CurrentState(), State::kPlaying);
  const RadioMessage noTarget = FromWing(0x00010001);
  EXPECT_EQ(noTarget.script, 0u);
  _Radio.QueueRadioMessage(noTarget);
  EXPECT_EQ(_Radio.queue.PendingCount(), 0);
  const RadioMessage withTarget = FromWing(0x00010001, 1, &other_);
  EXPECT_EQ(withTarget.script, 0x10001u);
  EXPECT_EQ(_Radio.CurrentState(), State::kPlaying);
  EXPECT_TRUE(Speech().playing);
}

// The limit is strict: 400 + 50 = 450 is not yet idle, 451 is. Taking a message clears both the
// flag and the time.
TEST_F(RadioTickTest, IdleFlagAfter450QuietCentisecondsClearedOnATake) {
  Open();
  _Radio.RadioChatterTick(400);
  EXPECT_EQ(_Radio.queue.idle.load(), 0);
  _Radio.RadioChatterTick(50);
  EXPECT_EQ(_Radio.queue.idle.load(), 0);
  _Radio.RadioChatterTick(1);
  EXPECT_EQ(_Radio.queue.idle.load(), 1);
  _Radio.QueueRadioMessage(FromWing(0x3001));
  _Radio.RadioChatterTick(4);
  EXPECT_EQ(_Radio.queue.idle.load(), 0);
  EXPECT_EQ(_Radio.idleTime.load(), 0);
}

TEST_F(RadioTickTest, PlayersLossSilencesTheRadioAndKeepsTheQueue) {
  Open();
  _Radio.QueueRadioMessage(FromWing(0x3001));
  _Radio.RadioChatterTick(4);
  _Radio.RadioChatterTick(4);
  _Radio.QueueRadioMessage(FromWing(0x3002, 2));
  seen_.weap.SetEjected(true);
  // The sound has ended, so a working tick would go to idle. Staying in kPlaying shows that the
  // tick returns before it looks at the channel.
  Fake().Finish(kSpeechChannel);
  for (int i = 0; i < 5; ++i) _Radio.RadioChatterTick(4);
  EXPECT_EQ(_Radio.CurrentState(), State::kPlaying);
  EXPECT_EQ(_Radio.queue.PendingCount(), 1);
  // No player at all: the same.
  Persons2::PlayerSeenAC = nullptr;
  _Radio.RadioChatterTick(4);
  EXPECT_EQ(_Radio.queue.PendingCount(), 1);
  // Nothing happens for an elapsed time of 0 either.
  Persons2::PlayerSeenAC = &seen_;
  seen_.weap.SetEjected(false);
  // The player is back and the sound has ended, so only the elapsed time of 0 keeps the state.
  _Radio.RadioChatterTick(0);
  EXPECT_EQ(_Radio.CurrentState(), State::kPlaying);
}

TEST_F(RadioTickTest, BusySpeechChannelIsAskedAgainNextTick) {
  Open();
  const std::vector<UByte> other(400, 100);
  // Occupies the speech channel with a sound the radio did not start. The radio has to stay in
  // kSpeaking with its speech ready, and the channel must keep these 400 bytes.
  ASSERT_NE(_Sound.PlaySpeech(other.data(), 400, 128, 11025), nullptr);
  _Radio.QueueRadioMessage(FromWing(0x3001));
  _Radio.RadioChatterTick(4);
  _Radio.RadioChatterTick(4);
  EXPECT_EQ(_Radio.CurrentState(), State::kSpeaking);
  EXPECT_EQ(Speech().data.size(), 400u);
  Fake().Finish(kSpeechChannel);
  _Radio.RadioChatterTick(4);
  EXPECT_EQ(_Radio.CurrentState(), State::kPlaying);
  EXPECT_EQ(Speech().data.size(), 1000u);
}

TEST_F(RadioTickTest, WithoutASoundOutputTheSpeechBecomesATextAndTheQueueMovesOn) {
  // The machine has no sound device: every open fails.
  soundtest::Knobs().failOpen = true;
  Open();
  ASSERT_FALSE(_Sound.OutputOpen());
  _Radio.QueueRadioMessage(FromWing(0x3001, 1));
  _Radio.QueueRadioMessage(FromWing(0x3002, 2));
  _Radio.RadioChatterTick(4);
  ASSERT_EQ(_Radio.CurrentState(), State::kSpeaking);
  // The channel can never be had: no waiting for it.
  _Radio.RadioChatterTick(4);
  EXPECT_EQ(_Radio.CurrentState(), State::kShowing);
  EXPECT_EQ(_Radio.CurrentDisplayTime(), speech::kSilentDisplayTime);
  // Long enough to use up the silent display time in one tick, which frees the radio for the
  // second message.
  _Radio.RadioChatterTick(250);
  EXPECT_EQ(_Radio.CurrentState(), State::kIdle);
  _Radio.RadioChatterTick(4);
  EXPECT_EQ(_Radio.LastSaid().script, 0x3002u);
  EXPECT_EQ(_Radio.queue.PendingCount(), 0);
}

// Voice 0's first bank is what turns speech on. Without it the first tick goes straight to
// showing, and no buffer reaches the channel.
TEST_F(RadioTickTest, WithoutTheFirstBankTextsShowButNothingIsSpoken) {
  Open(false);
  EXPECT_FALSE(speech::SpeechOn());
  _Radio.QueueRadioMessage(FromWing(0x3001));
  _Radio.RadioChatterTick(4);
  EXPECT_EQ(_Radio.CurrentState(), State::kShowing);
  EXPECT_EQ(_Radio.CurrentDisplayTime(), speech::kSilentDisplayTime);
  EXPECT_FALSE(_Radio.queue.Text().empty());
  _Radio.RadioChatterTick(4);
  EXPECT_FALSE(Speech().hasBuffer);
}

TEST_F(RadioTickTest, MessageWhosePhrasesAreAllMissingIsASilentText) {
  Open();
  _Radio.QueueRadioMessage(FromWing(0x3009));
  _Radio.RadioChatterTick(4);
  EXPECT_EQ(_Radio.CurrentState(), State::kShowing);
  EXPECT_EQ(_Radio.CurrentDisplayTime(), 250);
  // A silent text counts as activity, so the quiet time starts again from 0.
  EXPECT_EQ(_Radio.idleTime.load(), 0);
}

// One thread validates scripts and builds phrase lists while this one keeps the radio speaking.
// Both must get their own results, which a context shared between them would spoil.
TEST_F(RadioTickTest, ValidationAndTextsOnAnotherThreadLeaveTheSpeechAlone) {
  Open();
  Radio_Scripts.SetTables(radio_scripts::WriteScriptTable({{0x4600, 0x3001, 0x5400}}),
                          radio_scripts::WriteVoiceTable({radio_scripts::VoiceEntry(0xFF, 31)}));
  RadioMessage withTarget = FromWing(0x00010001, 1, &other_);
  RadioMessage noTarget = withTarget;
  // Cleared after construction, so the script word is still 0x10001 and ValidateScript itself has
  // to reject it.
  noTarget.target = nullptr;
  std::atomic<int> wrong{0};
  std::thread sender([&] {
    for (int i = 0; i < 400; ++i) {
      if (!_Radio.ValidateScript(withTarget) || _Radio.ValidateScript(noTarget)) ++wrong;
      PhraseList list;
      phrases::MessagePhrases(list, withTarget);
      if (list.count == 0) ++wrong;
    }
  });
  int spoken = 0;
  for (int i = 0; i < 400; ++i) {
    if (_Radio.CurrentState() == State::kIdle) {
      _Radio.QueueRadioMessage(FromWing(0x3001, static_cast<ULong>(1 + i % 200)));
    }
    _Radio.RadioChatterTick(4);
    if (_Radio.CurrentState() == State::kPlaying) {
      ++spoken;
      // Ending the sound at once lets the next tick go idle, so a message takes three rounds:
      // take, play, free. 400 rounds give at most 133 speeches, well above the 50 asked for.
      Fake().Finish(kSpeechChannel);
    }
  }
  // The sender must be done before its count of wrong results is read.
  sender.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GT(spoken, 50);
  EXPECT_EQ(Speech().data.size(), 1000u);
}

// ---- Volumes ----

TEST_F(RadioTickTest, PlayersOwnVoiceIsSilentWithTheSettingsBit) {
  CampaignHooks hooks = GetCampaignHooks();
  // Answers true for bit 23 alone, the setting that silences the player's own voice.
  hooks.settingsFlagBit = [](int bit) { return bit == 23; };
  SetCampaignHooks(hooks);
  Open();
  // The caller is the player's own aircraft, which speaks in voice 0. That voice has its own bank
  // for group 0x30, so the message is spoken, not shown as a missing phrase.
  _Radio.QueueRadioMessage(RadioMessage(0x3001, 1, &seen_, nullptr, &wing_));
  _Radio.RadioChatterTick(4);
  EXPECT_EQ(_Radio.LastSaid().voice, 0);
  EXPECT_EQ(_Radio.LastSaid().volume, 0);
  _Radio.RadioChatterTick(4);
  EXPECT_EQ(Speech().volume, platform::audio::kSilence);
  // Another voice keeps its volume.
  _Radio.Enter3D(true);
  _Radio.QueueRadioMessage(FromWing(0x3002, 2));
  _Radio.RadioChatterTick(4);
  EXPECT_EQ(_Radio.LastSaid().volume, 128);
}

TEST_F(RadioTickTest, CallerOutsideThePlayersSquadronIsQuieterIn3D) {
  Open();
  _Radio.QueueRadioMessage(RadioMessage(0x3001, 1, &other_, nullptr, &seen_));
  _Radio.RadioChatterTick(4);
  EXPECT_EQ(_Radio.LastSaid().volume, 96);
  _Radio.Enter3D(true);
  _Radio.QueueRadioMessage(FromWing(0x3002, 2));
  _Radio.RadioChatterTick(4);
  EXPECT_EQ(_Radio.LastSaid().volume, 128);
  // Speech volume 90 at 128: (90 * 128) >> 5 of 511.
  _Radio.RadioChatterTick(4);
  // 90 * 128 = 11520, and shifted right by 5 that is 360.
  EXPECT_EQ(Speech().volume, sound::VolumeAttenuation(360));
  // Outside 3D the squadron does not matter; without a caller the volume is 80.
  _Radio.Enter3D(false);
  _Radio.QueueRadioMessage(RadioMessage(0x3001, 3, &other_, nullptr, &seen_));
  _Radio.RadioChatterTick(4);
  EXPECT_EQ(_Radio.LastSaid().volume, 128);
  _Radio.Enter3D(false);
  // Gives voice 4 in place of a calling aircraft.
  _Radio.QueueRadioMessage(RadioMessage(0x3002, 4, SLong{4}, nullptr, &seen_));
  _Radio.RadioChatterTick(4);
  EXPECT_EQ(_Radio.LastSaid().volume, 80);
}

// Setting the volumes without a player makes the preload of the side's voices fail. The user's
// speech volume stays 90. Only a session flag mutes speech, and SetUpRandomVoices clears it.
TEST_F(RadioTickTest, FailedSidePreloadMutesSpeechForTheSessionOnly) {
  WriteSpeechTree();
  _Sound.SelectMidiDevice(nullptr);
  Persons2::PlayerSeenAC = nullptr;
  _Sound.SetVolumes(true);
  EXPECT_EQ(Volume(SET_SPEECH), 90);
  EXPECT_TRUE(speech::SessionMuted());
  // Put back before the 3D output opens, so the text shown below comes from the session flag and
  // not from a missing player.
  Persons2::PlayerSeenAC = &seen_;
  _Sound.Init3D();
  _Radio.Enter3D(true);
  _Radio.QueueRadioMessage(FromWing(0x3001));
  _Radio.RadioChatterTick(4);
  EXPECT_EQ(_Radio.CurrentState(), State::kShowing);
  // New voices (the next session) speak again.
  _Radio.SetUpRandomVoices();
  EXPECT_FALSE(speech::SessionMuted());
  // With a player present the preload works, so setting the volumes again does not bring the mute
  // back.
  _Sound.SetVolumes(true);
  EXPECT_FALSE(speech::SessionMuted());
}

// ---- The campaign map's phrase lists ----

TEST_F(RadioTickTest, PhraseListSpeaksAtOnceAndFinishesWithItsChannel) {
  Open();
  PhraseList list;
  list.Add(0x3001);
  ChannelRecord* channel = _Radio.SpeakPhraseList(list, 4);
  ASSERT_NE(channel, nullptr);
  EXPECT_TRUE(Speech().playing);
  EXPECT_FALSE(_Radio.FinishSpeech());
  Fake().Finish(kSpeechChannel);
  EXPECT_TRUE(_Radio.FinishSpeech());
  EXPECT_EQ(_Radio.CurrentState(), State::kIdle);
  // Text only: nothing is assembled, so nothing holds the next message back.
  EXPECT_EQ(_Radio.SpeakPhraseList(list, 31), nullptr);
  EXPECT_EQ(_Radio.CurrentState(), State::kShowing);
  EXPECT_EQ(_Radio.LastSaid().length, 0u);
  EXPECT_TRUE(_Radio.FinishSpeech());
  EXPECT_EQ(_Radio.CurrentState(), State::kIdle);
  // A spoken list whose phrases are all missing shows for 250 cs at 100 a call.
  PhraseList missing;
  missing.Add(0x3009);
  EXPECT_EQ(_Radio.SpeakPhraseList(missing, 4), nullptr);
  EXPECT_EQ(_Radio.CurrentDisplayTime(), 250);
  // Each call takes 100 off the 250: 150 and 50 are left after the first two, and the third ends
  // the text. A further call on an idle radio returns true again.
  EXPECT_FALSE(_Radio.FinishSpeech());
  EXPECT_FALSE(_Radio.FinishSpeech());
  EXPECT_TRUE(_Radio.FinishSpeech());
  EXPECT_TRUE(_Radio.FinishSpeech());
}

}  // namespace
