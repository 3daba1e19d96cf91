// The sound queue, the request slot and the channels' per-tick update.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "sound/sound_hooks_install.h"
#include "sound_tick_fixture.h"
#include "world/sound_hooks.h"
#include "world/item.h"

namespace {

using soundtest::SoundTick;

int Plays(const platform::audio::FakeDevice& fake) {
  return static_cast<int>(std::count_if(fake.log.begin(), fake.log.end(), [](const std::string& s) {
    return s.rfind("play ", 0) == 0;
  }));
}

TEST_F(SoundTick, NodesQueuedFromDrawThreadsAllPlayOnce) {
  Open(0, {0x7302});
  constexpr int kThreads = 2;
  constexpr int kEach = 25;
  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &done] {
      for (int i = 0; i < kEach; ++i) {
        sound::QueueSound(0x7302, Coords3D{t * 100, 0, i}, Coords3D{}, 128);
        // A draw thread queues about once a frame: wait for the tick to take it.
        while (sound::QueuedSounds() > kThreads) std::this_thread::yield();
      }
      ++done;
    });
  }
  const int before = Plays(Fake());
  while (done.load() < kThreads || sound::QueuedSounds() > 0) {
    Tick();
    // Every sound ends before the next tick, so each node finds a channel and budget.
    for (size_t c = 0; c < Fake().channels.size(); ++c) Fake().Finish(static_cast<int>(c));
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(Plays(Fake()) - before, kThreads * kEach);
}

TEST_F(SoundTick, NodesQueuedWhileEffectsAreOffAreDiscarded) {
  Open(0, {0x7302});
  SetVolume(SET_EFFECTS, 0);
  sound::QueueSound(0x7302, Coords3D{0, 0, 100}, Coords3D{}, 128);
  Tick();
  EXPECT_EQ(sound::QueuedSounds(), 0u);
  SetVolume(SET_EFFECTS, 125);
  Tick();
  EXPECT_EQ(PlayingChannelOf(0x7302), -1);
  // A node queued with the effects on plays at its point.
  sound::QueueSound(0x7302, Coords3D{0, 0, 100}, Coords3D{}, 128);
  Tick();
  const int c = PlayingChannelOf(0x7302);
  ASSERT_GE(c, 0);
  EXPECT_EQ(_Sound.Record(c).position.Z, 100);
}

TEST_F(SoundTick, RequestSlot) {
  Open(0, {0x7302, 0x7303, 0x7385});
  item target;
  target.World = Coords3D{0, 0, 100};

  // Written twice before a tick: the second plays.
  sound::RequestSound(0x7302, &target, 128, 0, 0, 0);
  sound::RequestSound(0x7303, &target, 128, 0, 0, 0);
  Tick();
  EXPECT_EQ(PlayingChannelOf(0x7302), -1);
  EXPECT_GE(PlayingChannelOf(0x7303), 0);
  EXPECT_FALSE(sound::RequestPending());
  _Sound.StopAll();

  // A request for a transient item empties the slot.
  item transient;
  transient.Status.size = TRANSIENTSIZE;
  sound::RequestSound(0x7302, &target, 128, 0, 0, 0);
  sound::RequestSound(0x7303, &transient, 128, 0, 0, 0);
  EXPECT_FALSE(sound::RequestPending());
  Tick();
  EXPECT_EQ(PlayingChannelOf(0x7302), -1);
  EXPECT_EQ(PlayingChannelOf(0x7303), -1);

  // During a replay skip nothing requested plays, and the request is gone after it.
  sound::RequestSound(0x7302, &target, 128, 0, 0, 0);
  view_.replaySkip = true;
  Tick();
  view_.replaySkip = false;
  Tick();
  EXPECT_EQ(PlayingChannelOf(0x7302), -1);

  // Kind non-zero: looped and attached to the item.
  sound::RequestSound(0x7385, &target, 128, 1, 0, 0);
  Tick();
  const int c = PlayingChannelOf(0x7385);
  ASSERT_GE(c, 0);
  EXPECT_TRUE(Fake().channels[static_cast<size_t>(c)].loop);
  EXPECT_EQ(_Sound.Record(c).attached, 1);
  EXPECT_EQ(_Sound.Record(c).owner, &target);
  _Sound.ItemGone(&target);

  // Ignored for volume or id 0.
  SetVolume(SET_EFFECTS, 0);
  sound::RequestSound(0x7302, &target, 128, 0, 0, 0);
  EXPECT_FALSE(sound::RequestPending());
  SetVolume(SET_EFFECTS, 125);
  sound::RequestSound(0, &target, 128, 0, 0, 0);
  EXPECT_FALSE(sound::RequestPending());
}

TEST_F(SoundTick, NoTickWithoutAViewTimeOrInAcceleratedTime) {
  Open(0, {0x7302});
  item target;
  struct Case {
    SLong frameTime;
    bool accelerated;
    SLong state;
    bool plays;
  };
  const Case cases[] = {
      {0, false, 0, false}, {4, true, 0, false}, {4, false, 1, false},
      {4, false, 2, true},  {4, false, 3, true}, {4, false, 0, true},
  };
  for (const Case& c : cases) {
    sound::RequestSound(0x7302, &target, 128, 0, 0, 0);
    view_.frameTime = c.frameTime;
    view_.accelerated = c.accelerated;
    view_.state = c.state;
    Tick();
    EXPECT_EQ(PlayingChannelOf(0x7302) >= 0, c.plays) << c.frameTime << " " << c.state;
    _Sound.StopAll();
    sound::ResetQueueForTests();
  }
}

TEST_F(SoundTick, OneUnplayedSampleUnloadedATickInTurn) {
  Open(0, {0x7302, 0x7303, 0x7304});
  item target;
  for (SLong id : {0x7302, 0x7303, 0x7304}) ASSERT_NE(_Sound.LoadSample(id, false), nullptr);
  _Sound.PlayLooped(0x7303, &target, 128, 1, true);
  ASSERT_GE(PlayingChannelOf(0x7303), 0);
  // The turn starts at slot 1 (0x7302), then 2 (0x7303, playing: kept), then 3 (0x7304).
  Tick();
  EXPECT_FALSE(_Sound.Slot(1).loaded);
  EXPECT_TRUE(_Sound.Slot(2).loaded);
  EXPECT_TRUE(_Sound.Slot(3).loaded);
  Tick();
  EXPECT_TRUE(_Sound.Slot(2).loaded);
  EXPECT_TRUE(_Sound.Slot(3).loaded);
  Tick();
  EXPECT_FALSE(_Sound.Slot(3).loaded);
  EXPECT_TRUE(_Sound.Slot(2).loaded);
  EXPECT_GE(PlayingChannelOf(0x7303), 0);
  _Sound.ItemGone(&target);
}

TEST_F(SoundTick, AttachedChannelsFollowTheirItemByDistanceAndKeepItsLastPlace) {
  Open(0, {0x7385});
  sound::ListenerData listener;
  sound::SetListenerData(true, listener);
  item target;
  target.World = Coords3D{0, 0, 1000};
  _Sound.PlayLooped(0x7385, &target, 128, 1, true);
  const int c = PlayingChannelOf(0x7385);
  ASSERT_GE(c, 0);
  const auto& channel = Fake().channels[static_cast<size_t>(c)];
  EXPECT_EQ(channel.volume, sound::VolumeAttenuation(511));
  // 600 m ahead: (212 / 600) squared of the near volume.
  target.World = Coords3D{0, 0, 60000};
  Tick();
  EXPECT_EQ(channel.volume, sound::VolumeAttenuation(63));
  // Off to the right: panned right.
  target.World = Coords3D{30000, 0, 0};
  Tick();
  EXPECT_EQ(channel.volume, sound::VolumeAttenuation(255));
  EXPECT_EQ(channel.pan, sound::PanAttenuation(511));
  // The item goes: the sound stays where it was, whatever the record's memory held.
  _Sound.ItemGone(&target);
  target.World = Coords3D{0, 0, 0};
  Tick();
  EXPECT_EQ(channel.volume, sound::VolumeAttenuation(255));
  EXPECT_EQ(_Sound.Record(c).owner, nullptr);
  // Inaudible sounds grow their stealing score by 8 a tick.
  target.World = Coords3D{};
  const SLong score = _Sound.Record(c).score;
  _Sound.Record(c).position = Coords3D{0, 0, 100000000};
  Tick();
  EXPECT_EQ(_Sound.Record(c).score, score + 8);
}

TEST_F(SoundTick, StoppedChannelsAreCleared) {
  Open(0, {0x7302});
  item target;
  _Sound.PlaySample(0x7302, &target, 128);
  const int c = PlayingChannelOf(0x7302);
  ASSERT_GE(c, 0);
  Fake().Finish(c);
  Tick();
  EXPECT_EQ(_Sound.Record(c).sample, nullptr);
}

TEST_F(SoundTick, ListenerIn3D) {
  Open(SETTINGS_3D_SOUND, {0x7302});
  sound::ListenerData l;
  l.position = Coords3D{100, 200, 300};
  l.velocity = Coords3D{1000, 0, 0};
  l.heading = 0x4000;  // east
  l.pitch = 0;
  sound::SetListenerData(true, l);
  const int commits = Fake().commits;
  sound::UpdateListener();
  EXPECT_EQ(Fake().commits, commits + 1);
  EXPECT_EQ(Fake().listenerPosition.x, 100.0f);
  EXPECT_EQ(Fake().listenerPosition.z, 300.0f);
  float front[3];
  float top[3];
  sound::ListenerVectors(0x4000, 0, front, top);
  EXPECT_NEAR(front[0], 1.0f, 1e-6);
  EXPECT_NEAR(front[2], 0.0f, 1e-6);
  EXPECT_NEAR(top[1], 1.0f, 1e-6);
  // Without a controlled aircraft the listener stays.
  _Sound.SetControlled(nullptr);
  sound::UpdateListener();
  EXPECT_EQ(Fake().commits, commits + 1);
}

}  // namespace

namespace {

using soundtest::SoundTick;

// The world's calls reach the tick's operations once the sound hooks are installed.
TEST_F(SoundTick, InstalledHooksReachTheTick) {
  Open(0, {0x7302, 0x7310});
  SoundHooks hooks;
  sound_hooks::Install(hooks);
  SetSoundHooks(hooks);
  const SoundHooks& h = GetSoundHooks();

  // The particles' sounds are queued and played by the tick.
  h.queueSound(0x7302, Coords3D{0, 0, 50}, Coords3D{}, 128);
  EXPECT_EQ(sound::QueuedSounds(), 1u);
  sound::ProcessSoundQueue(nullptr);
  EXPECT_EQ(sound::QueuedSounds(), 0u);
  EXPECT_GE(PlayingChannelOf(0x7302), 0);
  _Sound.StopAll();

  // The AI's request slot.
  item target;
  h.requestSound(0x7302, &target, 128, 0, 0, 0);
  EXPECT_TRUE(sound::RequestPending());

  // The flight model's engine records.
  EngineSoundParams engines[2];
  engines[0].rpm = engines[1].rpm = 2000;
  h.setEngineSoundParams(&aircraft_, engines);
  EXPECT_EQ(sound::EngineState().frequencyB, 11025);
  // The movement's rate-only form, in a later tick (in the same one the records stand).
  sound::EngineRecordsTick();
  h.updateEngineSound(&aircraft_, 255, 1500, 1000000);
  EXPECT_EQ(sound::EngineState().frequencyB, 11025 - 1250);
  EXPECT_EQ(sound::EngineState().volumeA, 19200);
  h.stopEngineSounds(&aircraft_);
  EXPECT_NE(sound::EngineState().flags & sound::ENGINE_OFF, 0u);
  h.resetSoundState();
  EXPECT_EQ(sound::EngineState().flags, sound::ENGINE_OWN_SAMPLES | sound::ENGINE_CHANGED);
  EXPECT_EQ(_Sound.Budget(), 1);

  // The own guns' loop is a timed sound; the gun stop ends it once its time is up.
  h.playLooped(0x7310, &aircraft_, 128);
  EXPECT_TRUE(sound::TimedSoundActive());
  for (int i = 0; i < 5; ++i) Tick();
  h.stopGunSound(&aircraft_);
  EXPECT_FALSE(sound::TimedSoundActive());
  EXPECT_EQ(PlayingChannelOf(0x7310), -1);
  SetSoundHooks(SoundHooks{});
}

}  // namespace
