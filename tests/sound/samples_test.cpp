// Samples loaded from the data tree and the play operations, on the recording fake device.

#include <gtest/gtest.h>

#include "sound/sound_engine.h"
#include "sound/sound_hooks_install.h"
#include "sound_fixture.h"
#include "world/sound_hooks.h"

namespace {

using soundtest::SoundTree;

// Opens a full session over the files a test has added, then reads the outcome back from the fake
// device. The tests look at channel 3 because, with the speech volume at 90, a session opened by
// Init3D gives channels 0-1 to the engine, 2 to speech and 3 upward to effects.
class SoundSamples : public SoundTree {
 protected:
  // AddSample and AddTone only note files in memory, so they must come before this call, which
  // writes them out. The bits are set before Init3D because the session is opened according to
  // them.
  void Open(ULong bits) {
    WriteTree();
    _Sound.SelectMidiDevice(nullptr);
    SetBits(bits);
    _Sound.Init3D();
    _Sound.SetVolumes(true);
  }
  item items[4];
};

TEST_F(SoundSamples, HighQualityReadsTheSecondSet) {
  AddSample(0x7320, soundtest::WaveFile(11025, soundtest::ToneBytes(1000)));
  AddSample(0x7420, soundtest::WaveFile(22050, soundtest::ToneBytes(3000)));
  Open(SETTINGS_HIGH_QUALITY);
  SampleSlot* slot = _Sound.LoadSample(0x7320, false);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->block.filenum(), 0x7420);
  EXPECT_EQ(slot->rate, 22050);
  EXPECT_EQ(slot->length, 3000u);
  // Slots count from 0 at id 0x7301, so 0x7320 is slot 0x1F, and the priority is eight times the
  // slot: 31 * 8 = 248.
  EXPECT_EQ(slot->priority, 0x1F * 8);
  _Sound.KillAll();
  // With the bit cleared and the session opened again, the same id reads its own file: 1000 bytes,
  // not 3000.
  SetBits(0);
  _Sound.Init3D();
  slot = _Sound.LoadSample(0x7320, false);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->block.filenum(), 0x7320);
  EXPECT_EQ(slot->length, 1000u);
}

TEST_F(SoundSamples, FmtAsFifthChunkPlaysAtTheBaseRate) {
  std::vector<UByte> file = soundtest::WaveFile(8000, soundtest::ToneBytes(500));
  // Four chunks before "fmt ".
  static constexpr UByte kJunkChunk[] = {'j', 'u', 'n', 'k', 2, 0, 0, 0, 9, 9};
  std::vector<UByte> junk;
  for (int i = 0; i < 4; ++i) {
    for (UByte b : kJunkChunk) junk.push_back(b);
  }
  // Offset 12 is just past the RIFF id, the size and "WAVE", so the 40 bytes of junk push "fmt "
  // to fifth place.
  file.insert(file.begin() + 12, junk.begin(), junk.end());
  AddSample(0x7302, file);
  Open(0);
  ASSERT_EQ(_Sound.BaseRate(), 11025u);
  _Sound.PlaySample(0x7302, &items[0], 128);
  ASSERT_TRUE(_Sound.SamplePlaying(0x7302));
  // The file states 8000, but the channel runs at the session's base rate.
  EXPECT_EQ(Fake().channels[3].format.rate, 11025u);
  EXPECT_EQ(Fake().channels[3].data.size(), 500u);
}

TEST_F(SoundSamples, DistanceSetsTheVolumeIn2D) {
  AddTone(0x7302);
  Open(0);
  struct Case {
    SLong z;
    int volume;
  };
  // Scale 32767 at volume 128: e = 32767; up to about 212 m e / 64, beyond falling with the
  // square of the distance.
  const Case cases[] = {{0, 511}, {20000, 511}, {30000, 255}, {60000, 63}};
  _Sound.SetListenerState(true, Coords3D{}, 0);
  // Worked for 30000: (21200 / 30000) squared is 0.499, and 511 times that is 255. At 60000 the
  // factor is 0.125, which gives 63.
  for (const Case& c : cases) {
    items[0].World = Coords3D{0, 0, c.z};
    // Each start uses up one of the budget, and StopAll frees channel 3 so that the next case
    // lands on it again.
    _Sound.SetBudget(5);
    _Sound.PlaySample(0x7302, &items[0], 128);
    EXPECT_EQ(Fake().channels[3].volume, sound::VolumeAttenuation(c.volume)) << c.z;
    _Sound.StopAll();
  }
  // Far to the right: panned right; far away to nothing.
  items[0].World = Coords3D{30000, 0, 0};
  _Sound.PlaySample(0x7302, &items[0], 128);
  EXPECT_EQ(Fake().channels[3].pan, sound::PanAttenuation(511));
  _Sound.StopAll();
  // 511 * (21200 / 10000000) squared is far below 1, so the volume comes to 0 and no channel is
  // started.
  items[0].World = Coords3D{0, 0, 10000000};
  _Sound.PlaySample(0x7302, &items[0], 128);
  EXPECT_FALSE(_Sound.SamplePlaying(0x7302));
}

TEST_F(SoundSamples, ThreeDPlacesTheItem) {
  AddTone(0x7302);
  Open(SETTINGS_3D_SOUND);
  items[0].World = Coords3D{500, 600, 700};
  _Sound.PlaySample(0x7302, &items[0], 64);
  const auto& c = Fake().channels[3];
  EXPECT_EQ(c.position.z, 700.0f);
  EXPECT_EQ(c.minDistance, 10000.0f);
  EXPECT_EQ(c.maxDistance, 1000000.0f);
  // 32767 * 64 / 128 = 16383, and 16383 / 64 = 255.
  EXPECT_EQ(c.volume, sound::VolumeAttenuation(255));
}

TEST_F(SoundSamples, PlayOnce2RetunesItsChannel) {
  AddTone(0x7302);
  Open(0);
  _Sound.PlayOnce2(0x7302, 128, 0);
  Fake().log.clear();
  // The sample is still playing, so this call only changes the volume and pan of its channel:
  // nothing is loaded or started, and channel 4 stays idle.
  _Sound.PlayOnce2(0x7302, 64, 0x2000);
  EXPECT_TRUE(Fake().log.empty());
  EXPECT_EQ(Fake().channels[3].volume, sound::VolumeAttenuation(255));
  EXPECT_EQ(Fake().channels[3].pan, sound::PanAttenuation(256));
  EXPECT_EQ(Fake().channels[4].playing, false);
}

TEST_F(SoundSamples, StartFractionSkipsThatShare) {
  AddSample(0x7302, soundtest::WaveFile(11025, soundtest::ToneBytes(2000)));
  Open(0);
  _Sound.PlayOnce3(0x7302, &items[0], 128, 0, 0, 0.31149);
  const SampleSlot& slot = _Sound.Slot(1);
  const auto& c = Fake().channels[3];
  // 2000 * 0.31149 is 622.98. Playback starts at byte 624, an even offset that splits no 16-bit
  // sample, which leaves 1376 bytes.
  ASSERT_EQ(c.data.size(), 1376u);
  EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), slot.data + 624));
}

TEST_F(SoundSamples, LoopedEffectStartsRevolumesAndStops) {
  AddTone(SAMPLE_LOOPED_EFFECT);
  Open(0);
  _Sound.SetLoopedEffectVolume(128, 0);
  ASSERT_TRUE(_Sound.SamplePlaying(SAMPLE_LOOPED_EFFECT));
  EXPECT_TRUE(Fake().channels[3].loop);
  _Sound.SetLoopedEffectVolume(64, 0);
  EXPECT_EQ(Fake().channels[3].volume, sound::VolumeAttenuation(255));
  EXPECT_FALSE(Fake().channels[4].playing);
  // Volume 0 ends the loop rather than leaving it playing unheard on its channel.
  _Sound.SetLoopedEffectVolume(0, 0);
  EXPECT_FALSE(_Sound.SamplePlaying(SAMPLE_LOOPED_EFFECT));
}

TEST_F(SoundSamples, RefusedRequests) {
  AddTone(0x7302);
  Open(0);
  // Not samples, missing files, and nothing while effects are off.
  EXPECT_EQ(_Sound.LoadSample(0x7300, true), nullptr);
  // This file does exist, as WriteTree puts the table there, but it must not be taken for a wave.
  EXPECT_EQ(_Sound.LoadSample(SAMPLE_VOLUME_TABLE, true), nullptr);
  EXPECT_EQ(_Sound.LoadSample(0x7303, true), nullptr);
  SetVolume(SET_EFFECTS, 0);
  _Sound.PlaySample(0x7302, &items[0], 128);
  EXPECT_FALSE(_Sound.SamplePlaying(0x7302));
}

TEST_F(SoundSamples, VolumesBeyondTheScaleAreHeldToFull) {
  AddTone(0x7302);
  Open(0);
  // 21474836 times the table's 100 still fits in 31 bits, while 0x7FFFFFFF times 100 does not.
  // Both must end at 511 and not wrap round to a low or negative volume.
  const SLong volumes[] = {0x7FFFFFFF / 100, 0x7FFFFFFF};
  for (const SLong volume : volumes) {
    _Sound.SetBudget(5);
    _Sound.PlaySample(0x7302, &items[0], volume);
    ASSERT_TRUE(_Sound.SamplePlaying(0x7302)) << volume;
    EXPECT_EQ(Fake().channels[3].volume, sound::VolumeAttenuation(511));
    _Sound.StopAll();
  }
  _Sound.PlayOnce2(0x7302, -0x7FFFFFFF, 0);
  EXPECT_FALSE(_Sound.SamplePlaying(0x7302));
}

TEST_F(SoundSamples, InstalledHooksReachThePlayOperations) {
  // The engine-seized sound and the route calls: a sample of no item through the hooks.
  AddTone(0x7342);
  Open(0);
  SoundHooks hooks;
  sound_hooks::Install(hooks);
  SetSoundHooks(hooks);
  GetSoundHooks().playSample(0x7342, 128, 0);
  EXPECT_TRUE(_Sound.SamplePlaying(0x7342));
  EXPECT_EQ(Fake().channels[3].pan, 0);
  GetSoundHooks().stopSampleEverywhere(0x7342);
  EXPECT_FALSE(_Sound.SamplePlaying(0x7342));
  // The hooks are global, so they are emptied here to keep them from reaching later tests.
  SetSoundHooks(SoundHooks{});
}

TEST_F(SoundSamples, MissingVolumeTableSilencesTheSession) {
  AddTone(0x7302);
  // WriteTree adds its own table only when the test gave none, so these two bytes stand in its
  // place and no slots are made.
  AddSample(SAMPLE_VOLUME_TABLE, {1, 2});
  Open(0);
  EXPECT_EQ(_Sound.SlotCount(), 0);
  _Sound.PlaySample(0x7302, &items[0], 128);
  EXPECT_FALSE(_Sound.SamplePlaying(0x7302));
  EXPECT_EQ(Volume(SET_EFFECTS), 125);
}

}  // namespace
