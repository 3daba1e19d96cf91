// The sound engine's tables, opening the output, the volumes and the channel search, on the
// recording fake device.

#include <gtest/gtest.h>

#include <thread>

#include "sound/sound_engine.h"
#include "sound_fixture.h"

namespace {

using soundtest::SoundTree;

// The attenuation is 1000 * log2(v / 511), cut to a whole number, so each halving of the volume
// costs about 1000. For 256, log2(256 / 511) is -0.9972, which gives -997. Volume 0 has no
// logarithm and takes the floor of -10000.
TEST(SoundTables, VolumeAttenuation) {
  const std::pair<int, int> cases[] = {
      {256, -997}, {128, -1997}, {0, -10000}, {511, 0}, {1, -8997}};
  for (const auto& [v, expected] : cases) EXPECT_EQ(sound::VolumeAttenuation(v), expected) << v;
}

// A quarter turn, 0x4000, is fully to one side, and the sign gives the side. Angles behind the
// listener are mirrored to the front: 0x6000 counts as 0x8000 - 0x6000 = 0x2000, so both give 256,
// and 0x7FFF, almost straight behind, gives 0.
TEST(SoundTables, PanOfAngleFoldsToTheFront) {
  const std::pair<int, int> cases[] = {
      {0x6000, 256}, {-0x6000, -256}, {0x4000, 511}, {-0x4000, -511},
      {0, 0},        {0x2000, 256},   {0x7FFF, 0},
  };
  for (const auto& [angle, pan] : cases) {
    EXPECT_EQ(sound::PanOfAngle(static_cast<SWord>(angle)), pan) << angle;
  }
}

// Panning weakens the far side as VolumeAttenuation does for 511 - |pan|, with the sign telling
// the side. For 256 the far side is left with 255, and 1000 * log2(511 / 255) cuts to 1002.
// Frequencies are held between 100 and 44100.
TEST(SoundTables, PanAttenuationAndFrequency) {
  EXPECT_EQ(sound::PanAttenuation(0), 0);
  EXPECT_EQ(sound::PanAttenuation(511), 10000);
  EXPECT_EQ(sound::PanAttenuation(-511), -10000);
  EXPECT_EQ(sound::PanAttenuation(256), 1002);
  EXPECT_EQ(sound::ClampFrequency(50000), 44100);
  EXPECT_EQ(sound::ClampFrequency(50), 100);
  EXPECT_EQ(sound::ClampFrequency(22050), 22050);
}

// The first number is what the session asks for, the second the voices the device offers. The
// smaller one wins, as in 32 and 20, but a request is raised to at least 4, and an offer as low as
// 2 is passed over for 16 channels.
TEST(SoundTables, ChannelCount) {
  EXPECT_EQ(sound::ChannelCountFor(4, 2), 16);
  EXPECT_EQ(sound::ChannelCountFor(32, 20), 20);
  EXPECT_EQ(sound::ChannelCountFor(2, 100), 4);
  EXPECT_EQ(sound::ChannelCountFor(32, 255), 32);
}

class SoundOpen : public SoundTree {};

TEST_F(SoundOpen, FewVoicesGiveSixteenChannels) {
  // MakeFake copies the knobs into the device when it is made, so they have to be set before
  // Select.
  soundtest::Knobs().voices = 2;
  Select();
  EXPECT_EQ(_Sound.ChannelCount(), 16);
  EXPECT_EQ(Fake().params.rate, 22050);
  EXPECT_FALSE(Fake().params.threeD);
}

TEST_F(SoundOpen, FrontEndAndThreeDSessions) {
  Select();
  EXPECT_EQ(_Sound.ChannelCount(), 4);
  EXPECT_EQ(_Sound.Budget(), 1);
  SetBits(SETTINGS_3D_SOUND | SETTINGS_HIGH_QUALITY);
  EXPECT_TRUE(_Sound.Init3D());
  EXPECT_EQ(_Sound.ChannelCount(), 32);
  EXPECT_TRUE(Fake().params.threeD);
  EXPECT_EQ(Fake().params.rate, 44100);
  EXPECT_EQ(_Sound.Budget(), 10);
  EXPECT_EQ(_Sound.BaseRate(), 22050u);
  // Going back to the front end gives up the 32 channels of the session for 4 again.
  EXPECT_TRUE(_Sound.OpenSound());
  EXPECT_EQ(_Sound.ChannelCount(), 4);
}

TEST_F(SoundOpen, FirstEffectsChannelBySpeechVolume) {
  Select();
  struct Case {
    bool threeD;
    SWord speech;
    int first;
    int speechChannel;
  };
  // With 3D the engine holds channels 0-1, so speech sits on 2; in the front end it sits on 0.
  // Effects start after the speech channel, or on it when the speech volume is 0, since it is then
  // free for them. The volume is set before opening because the split is made there.
  const Case cases[] = {{true, 90, 3, 2}, {true, 0, 2, 2}, {false, 90, 1, 0}, {false, 0, 0, 0}};
  for (const Case& c : cases) {
    SetVolume(SET_SPEECH, c.speech);
    if (c.threeD) {
      _Sound.Init3D();
    } else {
      _Sound.OpenSound();
    }
    EXPECT_EQ(_Sound.FirstEffects(), c.first) << c.threeD << " " << c.speech;
    EXPECT_EQ(_Sound.SpeechChannel(), c.speechChannel);
  }
}

TEST_F(SoundOpen, FailedOpenKeepsTheSettingsAndTriesAgain) {
  soundtest::Knobs().failOpen = true;
  Select();
  EXPECT_TRUE(_Sound.Silent());
  EXPECT_EQ(_Sound.ChannelCount(), 0);
  // The player's volumes survive the failure, so the settings file does not lose them.
  EXPECT_EQ(Volume(SET_SPEECH), 90);
  EXPECT_EQ(Volume(SET_FRONT_END), 125);
  EXPECT_EQ(Volume(SET_FURTHER), 64);
  EXPECT_EQ(Volume(SET_EFFECTS), 125);
  AddTone(0x7302);
  // Select has already written the tree, so it is written again to include the new tone.
  WriteTree();
  _Sound.PlayMenuSample(0x7302, 128);
  EXPECT_TRUE(Fake().channels.empty());

  // The knob still says true, but it only matters when a device is made. The flag is cleared on
  // the existing device, which OpenSound tries again.
  Fake().failOpen = false;
  EXPECT_TRUE(_Sound.OpenSound());
  EXPECT_FALSE(_Sound.Silent());
  _Sound.PlayMenuSample(0x7302, 128);
  EXPECT_TRUE(_Sound.SamplePlaying(0x7302));
}

TEST_F(SoundOpen, VolumesSetThePrimaryAndEngineLevels) {
  Select();
  SetBits(SETTINGS_3D_SOUND | SETTINGS_HIGH_QUALITY);
  _Sound.Init3D();
  SetVolume(SET_EFFECTS, 62);
  _Sound.SetVolumes(true);
  // 62 * 511 / 125 = 253 in whole numbers, so the setting's 0-125 is spread over the 0-511 volume
  // scale.
  EXPECT_EQ(Fake().PrimaryVolume(), sound::VolumeAttenuation(62 * 511 / 125));
  // The product is taken before the shift: 100 * 32768 / 128 = 25600.
  EXPECT_EQ(_Sound.EngineVolume(), 100 * 0x8000 >> 7);
  EXPECT_EQ(_Sound.MapCueVolume(), 80);
  // Out of range the effects and speech are silenced.
  SetVolume(SET_EFFECTS, 300);
  _Sound.SetVolumes(true);
  EXPECT_EQ(Volume(SET_EFFECTS), 0);
  EXPECT_EQ(Volume(SET_SPEECH), 0);
  SetVolume(SET_FRONT_END, -5);
  _Sound.SetVolumes(false);
  EXPECT_EQ(Volume(SET_FRONT_END), 0);
}

// Channels in a 3D session of 6 channels: 0-1 engine, 2 speech, 3-5 effects.
class SoundChannels : public SoundTree {
 protected:
  void SetUp() override {
    SoundTree::SetUp();
    // This follows the base SetUp, which puts the knobs back to their defaults, and precedes
    // Select, which makes the device.
    soundtest::Knobs().voices = 6;
    for (SLong id : {0x7302, 0x7304, 0x7310, 0x7385}) AddTone(id);
    Select();
    // The 3D bit is left out, so volume and pan are worked out by the engine and can be checked on
    // the channels.
    SetBits(SETTINGS_HIGH_QUALITY);
    _Sound.Init3D();
    _Sound.SetVolumes(true);
    ASSERT_EQ(_Sound.ChannelCount(), 6);
    ASSERT_EQ(_Sound.FirstEffects(), 3);
  }
  // A tick's budget again.
  void NextTick() { _Sound.SetVolumes(true); }
  // Counts the device's channels, not the engine's records: a record can still name a sample whose
  // sound has ended.
  int Playing() {
    int n = 0;
    for (auto& c : Fake().channels) n += c.playing;
    return n;
  }
  item items[8];
};

TEST_F(SoundChannels, ScoreIsQuietnessPlusPriority) {
  _Sound.PlaySample(0x7304, &items[0], 64);  // slot 3, volume 255
  ChannelRecord& record = _Sound.Record(3);
  ASSERT_NE(record.sample, nullptr);
  // The score tells how readily a channel may be taken: (511 - 255) / 64 = 4 for quietness plus 3
  // * 8 = 24 for slot 3, so 28. The next start adds 1 to it, while the newcomer, at full volume in
  // slot 1, begins at 0 + 8.
  EXPECT_EQ(record.score, (511 - 255) / 64 + 3 * 8);
  _Sound.PlaySample(0x7302, &items[1], 128);
  EXPECT_EQ(record.score, (511 - 255) / 64 + 3 * 8 + 1);
  EXPECT_EQ(_Sound.Record(4).score, (511 - 511) / 64 + 8);
}

TEST_F(SoundChannels, BudgetLimitsStartsPerTick) {
  // This also becomes the amount that SetVolumes(true) restores each tick, so NextTick gives 2
  // again and not the session's default.
  _Sound.SetBudget(2);
  for (int i = 0; i < 3; ++i) _Sound.PlaySample(0x7302, &items[i], 128);
  EXPECT_EQ(Playing(), 2);
  EXPECT_EQ(_Sound.Budget(), 0);
  NextTick();
  EXPECT_EQ(_Sound.Budget(), 2);
  _Sound.PlaySample(0x7302, &items[2], 128);
  EXPECT_EQ(Playing(), 3);
}

TEST_F(SoundChannels, HighSlotStealsOnlyOnceScoresReachItsPriority) {
  for (int i = 0; i < 3; ++i) {
    NextTick();
    _Sound.PlaySample(0x7302, &items[i], 128);
  }
  ASSERT_EQ(Playing(), 3);
  // The starts age one another: the first sound begins at 8 and gains 1 from each of the next two,
  // so the best score is 10.
  SLong best = 0;
  for (int r = 3; r < 6; ++r) best = std::max(best, _Sound.Record(r).score);
  // 0x7310 is slot 15: priority 120.
  const int needed = static_cast<int>(120 - best);
  // Each refused attempt still adds 1 to the scores. With 120 - 10 = 110 needed, attempts 1 to 109
  // leave the best at 119, and the 110th brings it to 120, where the channel may be taken.
  for (int attempt = 1; attempt < needed; ++attempt) {
    NextTick();
    _Sound.PlaySample(0x7310, &items[5], 128);
    ASSERT_FALSE(_Sound.SamplePlaying(0x7310)) << attempt;
  }
  NextTick();
  _Sound.PlaySample(0x7310, &items[5], 128);
  EXPECT_TRUE(_Sound.SamplePlaying(0x7310));
  EXPECT_EQ(Playing(), 3);
  // The oldest sound, whose score grew longest, gave way.
  EXPECT_EQ(_Sound.Record(3).sample->slot, 15);
}

TEST_F(SoundChannels, FinishedSoundsFreeTheirRecords) {
  _Sound.PlaySample(0x7302, &items[0], 128);
  // The device ends the sound without telling the engine, so record 3 still names it until the
  // next search clears it. The new sound then takes channel 3 rather than 4.
  Fake().Finish(3);
  NextTick();
  _Sound.PlaySample(0x7304, &items[1], 128);
  EXPECT_EQ(_Sound.Record(3).sample->slot, 3);
  EXPECT_EQ(_Sound.Record(4).sample, nullptr);
}

TEST_F(SoundChannels, PlainSearchFindsTheLoopAlreadyPlaying) {
  _Sound.PlayLooped(0x7385, &items[0], 128, 1, true);
  NextTick();
  // Same sample and same item: the search returns the running channel, and only its loop mode
  // changes from 1 to 3.
  _Sound.PlayLooped(0x7385, &items[0], 128, 3, true);
  EXPECT_EQ(Playing(), 1);
  EXPECT_EQ(_Sound.Record(3).loopMode, 3);
  EXPECT_TRUE(Fake().channels[3].loop);
  // Another item gets its own channel.
  _Sound.PlayLooped(0x7385, &items[1], 128, 1, true);
  EXPECT_EQ(Playing(), 2);
}

TEST_F(SoundChannels, InRangeAndReplaceSearches) {
  // The last ids bound a range, both ends included. Nothing of it plays for this item yet, so
  // 0x7304 starts.
  _Sound.PlayOnce3(0x7304, &items[0], 128, 0x7302, 0x7304, 0);
  NextTick();
  // The item already plays one of the range: refused.
  _Sound.PlayOnce3(0x7302, &items[0], 128, 0x7302, 0x7304, 0);
  EXPECT_EQ(Playing(), 1);
  EXPECT_EQ(_Sound.Record(3).sample->slot, 3);
  // Another item is free to.
  _Sound.PlayOnce3(0x7302, &items[1], 128, 0x7302, 0x7304, 0);
  EXPECT_EQ(Playing(), 2);
  NextTick();
  // Replace: the item's sound of the range stops and its channel plays the new one.
  _Sound.ReplaceOnce(0x7302, &items[0], 128, 0x7302, 0x7304);
  EXPECT_EQ(Playing(), 2);
  EXPECT_EQ(_Sound.Record(3).sample->slot, 1);
  EXPECT_EQ(_Sound.Record(3).owner, &items[0]);
}

TEST_F(SoundChannels, RestartSearchAndReservedRecords) {
  _Sound.OpenSound();
  ASSERT_EQ(_Sound.FirstEffects(), 1);
  // Record 0 is marked as held, so the menu sounds must pass over it and begin at 1.
  _Sound.Record(0).reserved = 1;
  _Sound.PlayMenuSample(0x7302, 128);
  const int first = [&] {
    for (int r = 0; r < 4; ++r) {
      if (_Sound.Record(r).sample != nullptr) return r;
    }
    return -1;
  }();
  EXPECT_EQ(first, 1);
  Fake().log.clear();
  _Sound.PlayMenuSample(0x7302, 128);
  EXPECT_EQ(Playing(), 1);
  // Playing the same menu sample again stops it and starts it afresh on its own channel. The 8000
  // bytes are the high quality tone, twice AddTone's default of 4000.
  EXPECT_EQ(Fake().log, (std::vector<std::string>{"stop 1", "load 1 8000", "play 1"}));
  // Alternates 0x7304 and 0x7304 + 12 = 0x7310, so further samples look for channels and record 0
  // is still left alone.
  for (int i = 0; i < 6; ++i) _Sound.PlayMenuSample(0x7304 + (i % 2) * 12, 128);
  EXPECT_EQ(_Sound.Record(0).sample, nullptr);
}

TEST_F(SoundChannels, StopsAndItemGone) {
  items[0].World = Coords3D{100, 200, 300};
  _Sound.PlayLooped(0x7385, &items[0], 128, 1, true);
  _Sound.PlaySample(0x7302, &items[1], 128);
  // The sound plays on without its item: the owner is forgotten, and the record keeps the item's
  // last position for it.
  _Sound.ItemGone(&items[0]);
  EXPECT_EQ(_Sound.Record(3).owner, nullptr);
  EXPECT_EQ(_Sound.Record(3).position.Z, 300);
  EXPECT_TRUE(Fake().channels[3].playing);
  _Sound.StopItemSounds(&items[1]);
  EXPECT_FALSE(Fake().channels[4].playing);
  // Channel 3 has no owner now, yet a null item with an id that is not a sample must not match it.
  _Sound.StopSample(SAMPLE_VOLUME_TABLE, nullptr);
  EXPECT_TRUE(Fake().channels[3].playing);
  _Sound.StopAll();
  EXPECT_EQ(Playing(), 0);
  EXPECT_EQ(_Sound.Record(3).sample, nullptr);
}

TEST_F(SoundChannels, ItemGoneForgetsItsUnattachedSoundsToo) {
  // A later item made at the same address is not taken for the one gone.
  _Sound.PlayLooped(0x7385, &items[0], 128, 1, false);
  ASSERT_EQ(_Sound.Record(3).owner, &items[0]);
  _Sound.ItemGone(&items[0]);
  EXPECT_EQ(_Sound.Record(3).owner, nullptr);
  EXPECT_TRUE(Fake().channels[3].playing);
  // The same address starts the same sample as a new owner on channel 4, beside the old loop on 3.
  _Sound.PlayOnce3(0x7385, &items[0], 128, 0, 0, 0.0);
  EXPECT_EQ(_Sound.Record(4).owner, &items[0]);
  EXPECT_TRUE(Fake().channels[4].playing);
}

TEST_F(SoundChannels, LockTakenRecursivelyOnTwoThreads) {
  auto work = [&](int which) {
    for (int i = 0; i < 300; ++i) {
      // Taking the lock twice on one thread would hang if it were not recursive. Holding it for
      // the whole pass also keeps the other thread from spending the budget between SetBudget and
      // PlaySample.
      sound::SoundGuard outer(sound::SoundLock());
      sound::SoundGuard inner(sound::SoundLock());
      _Sound.SetBudget(3);
      _Sound.PlaySample(which == 0 ? 0x7302 : 0x7304, &items[which], 128);
      _Sound.StopSample(which == 0 ? 0x7302 : 0x7304, &items[which]);
    }
  };
  std::thread a(work, 0);
  std::thread b(work, 1);
  // Both threads must be done before Playing reads the channels, as it takes no lock.
  a.join();
  b.join();
  EXPECT_EQ(Playing(), 0);
}

}  // namespace

namespace {

class SoundOutputs : public soundtest::SoundTree {};

TEST_F(SoundOutputs, KeptOutputIdReopensOnThatDevice) {
  Select();
  const std::vector<std::string> list = _Sound.OutputList();
  ASSERT_EQ(list, (std::vector<std::string>{"Default", "Fake output"}));
  // The id is made from the name alone, so it still finds the device if its place in the list
  // changes.
  const std::array<UByte, 16> id = SoundEngine::OutputId("Fake output");
  EXPECT_NE(id, SoundEngine::OutputId("Default"));
  EXPECT_TRUE(_Sound.UseOutputId(id.data()));
  EXPECT_EQ(_Sound.SelectedOutput(), 1);
  // The engine's list has "Default" in front, so its entry 1 is the device's own output 0.
  EXPECT_EQ(Fake().openedIndex, 0);
  EXPECT_EQ(_Sound.ChannelCount(), 4);

  // A device no longer there: the default output, and the id is to be cleared.
  const std::array<UByte, 16> gone = SoundEngine::OutputId("Unplugged card");
  EXPECT_FALSE(_Sound.UseOutputId(gone.data()));
  EXPECT_EQ(_Sound.SelectedOutput(), 0);
  const std::array<UByte, 16> none{};
  EXPECT_TRUE(_Sound.UseOutputId(none.data()));
}

}  // namespace
