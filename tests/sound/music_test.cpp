// Music requests and the music state on the recording music device, the sound-settings entry,
// and the campaign map's cues.

#include <gtest/gtest.h>

#include "core/error_reporter.h"
#include "platform/audio/music_device_midi.h"
#include "sound/music.h"
#include "sound_tick_fixture.h"

namespace {

using soundtest::SoundTick;

platform::audio::FakeMusicDevice* g_music = nullptr;

std::unique_ptr<platform::audio::MusicDevice> MakeFakeMusic() {
  auto device = std::make_unique<platform::audio::FakeMusicDevice>();
  g_music = device.get();
  return device;
}

class Music : public SoundTick {
 protected:
  void SetUp() override {
    SoundTick::SetUp();
    sound::SetMusicDeviceFactory(&MakeFakeMusic);
    SetVolume(SET_MUSIC, 64);
  }

  // Every sequence a short tune whose program is its slot; and a 3D session.
  void OpenWithMusic(std::initializer_list<SLong> tones = {}) {
    for (SLong id : tones) AddTone(id);
    std::vector<std::string> names{"DIR.DIR"};
    for (int slot = 0; slot < sound::SEQUENCE_SLOTS; ++slot) {
      char name[16];
      std::snprintf(name, sizeof name, "M%02X.MID", slot + 1);
      names.push_back(name);
      platform::audio::MidiSequence s;
      s.program = static_cast<uint8_t>(slot);
      s.notes = {{0, 96, 0, 60, 100}, {96, 96, 0, 64, 100}};
      const std::vector<uint8_t> bytes = platform::audio::WriteMidiFile(s);
      Write(std::string("music/") + name, std::string(bytes.begin(), bytes.end()));
    }
    const std::vector<UByte> list = MakeBinaryDirList(names);
    Write("music/DIR.DIR", std::string(list.begin(), list.end()));
    extraRoots_ = MakeRootsLine(0x76, 0, "music");
    WriteTree();
    _Sound.SelectMidiDevice(nullptr);
    _Sound.Init3D();
    _Sound.SetVolumes(true);
    _Sound.SetControlled(&aircraft_);
    ASSERT_NE(g_music, nullptr);
  }

  // The program byte of the sequence the device last played.
  int PlayedProgram() const {
    const auto& d = g_music->lastData;
    for (size_t i = 0; i + 2 < d.size(); ++i) {
      if (d[i] == 0x00 && d[i + 1] == 0xC0) return d[i + 2];
    }
    return -1;
  }
  // The attenuation of level l at the session's master volume (music 64: 261 -> 128).
  static int AttenuationOf(int level) { return sound::VolumeAttenuation(128 * level / 128); }
};

TEST_F(Music, IntensitySetsTheMoodAndTheLevel) {
  OpenWithMusic();
  sound::SetMusicIntensity(-128, 100, 0);
  EXPECT_EQ(sound::Music().mood, 0);
  EXPECT_EQ(sound::Music().targetLevel, 100);
  EXPECT_TRUE(sound::Music().playing);
  EXPECT_EQ(g_music->plays, 1);
  EXPECT_EQ(PlayedProgram(), 0);
  EXPECT_EQ(g_music->attenuation, AttenuationOf(100));
  EXPECT_EQ(sound::Music().timer, sound::MUSIC_TIMER);

  // Intensity 0: 16 below the level asked; a changed mood marks the state.
  sound::SetMusicIntensity(0, 100, 0);
  EXPECT_EQ(sound::Music().targetLevel, 84);
  EXPECT_EQ(sound::Music().mood, 4);
  EXPECT_NE(sound::Music().state & sound::MUSIC_MOOD_CHANGED, 0);
  EXPECT_EQ(g_music->plays, 1);
  sound::SetMusicIntensity(127, 100, 0);
  EXPECT_EQ(sound::Music().mood, 9);
  EXPECT_EQ(sound::Music().targetLevel, 100);
}

TEST_F(Music, TrackWaitsForTheMusicToFadeAndStop) {
  OpenWithMusic();
  sound::SetMusicIntensity(0, 100, 0);
  ASSERT_TRUE(g_music->playing);
  // A kind-4 track while music plays: the music fades, the track waits.
  sound::PlaySequence(0x7612, 90, 200);
  EXPECT_NE(sound::Music().state & sound::MUSIC_SWITCH_WAITS, 0);
  EXPECT_EQ(g_music->attenuation, AttenuationOf(0));
  EXPECT_EQ(g_music->fadeMs, 500);
  EXPECT_EQ(g_music->plays, 1);
  // A kind-3 sequence is refused while something plays.
  sound::PlaySequence(0x7603, 90, 200);
  EXPECT_EQ(g_music->plays, 1);
  sound::PlaySequence(0x7612, 90, 200);
  Tick();
  EXPECT_EQ(g_music->plays, 1);
  // The music ends: the next tick starts the track at its level over its fade.
  g_music->playing = false;
  Tick();
  EXPECT_EQ(g_music->plays, 2);
  EXPECT_EQ(PlayedProgram(), 0x7612 - 0x7601);
  EXPECT_EQ(g_music->attenuation, AttenuationOf(90));
  EXPECT_EQ(g_music->fadeMs, 200);
  EXPECT_FALSE(sound::Music().playing);
}

TEST_F(Music, TrackStartsAtTheNextTickWhenNothingPlays) {
  OpenWithMusic();
  sound::PlaySequence(0x7605, 70, 0);
  EXPECT_NE(sound::Music().flags & sound::MUSIC_START_PENDING, 0);
  Tick();
  EXPECT_EQ(g_music->plays, 1);
  EXPECT_EQ(PlayedProgram(), 4);
  // Ids outside the range and unknown kinds are ignored.
  sound::PlaySequence(0x7600, 70, 0);
  sound::PlaySequence(0x7624, 70, 0);
  Tick();
  EXPECT_EQ(g_music->plays, 1);
}

TEST_F(Music, TimerEndsInAFadeOutAndNoTrackFollows) {
  OpenWithMusic();
  sound::SetMusicIntensity(0, 100, 0);
  // 12000 centiseconds of 4 cs ticks.
  for (int i = 0; i < 2999; ++i) Tick();
  EXPECT_EQ(sound::Music().state & sound::MUSIC_SWITCH_WAITS, 0);
  Tick();
  EXPECT_EQ(sound::Music().timer, 0);
  EXPECT_NE(sound::Music().state & sound::MUSIC_SWITCH_WAITS, 0);
  EXPECT_NE(sound::Music().flags & sound::MUSIC_CANCEL_PENDING, 0);
  EXPECT_EQ(sound::Music().state & sound::MUSIC_STARTED, 0);
  EXPECT_EQ(g_music->attenuation, AttenuationOf(0));
  EXPECT_EQ(g_music->fadeMs, 30000);
  g_music->playing = false;
  Tick();
  EXPECT_EQ(g_music->plays, 1);
  EXPECT_EQ(sound::Music().timer, 0);
  EXPECT_FALSE(sound::Music().playing);
}

TEST_F(Music, FadeOutOnlyWhileTheDevicePlays) {
  OpenWithMusic();
  sound::FadeOutMusic(500);
  EXPECT_EQ(sound::Music().state & sound::MUSIC_SWITCH_WAITS, 0);
  sound::SetMusicIntensity(0, 100, 0);
  sound::FadeOutMusic(500);
  EXPECT_EQ(g_music->fadeMs, 5000);
  EXPECT_NE(sound::Music().state & sound::MUSIC_SWITCH_WAITS, 0);
}

TEST_F(Music, RefusedSequenceTurnsTheMusicOffWithAWarning) {
  OpenWithMusic();
  g_music->refuse = true;
  // The tree has no sample files: what the preload reported is not this test's business.
  _Error.ResetForTests();
  sound::SetMusicIntensity(0, 100, 0);
  EXPECT_TRUE(sound::Music().disabled);
  EXPECT_TRUE(_Error.WarningFlag());
  EXPECT_FALSE(_Error.FatalFlag());
  g_music->refuse = false;
  sound::PlaySequence(0x7605, 70, 0);
  Tick();
  EXPECT_EQ(g_music->plays, 0);
}

TEST_F(Music, NoMusicVolumeNoSequence) {
  SetVolume(SET_MUSIC, 0);
  OpenWithMusic();
  sound::SetMusicIntensity(0, 100, 0);
  EXPECT_FALSE(sound::Music().playing);
  EXPECT_EQ(g_music->plays, 0);
}

TEST_F(Music, ApplySoundSettings) {
  OpenWithMusic();
  sound::ApplySoundSettings(100, 30, 64, 70, false);
  EXPECT_EQ(Volume(SET_EFFECTS), 100);
  EXPECT_EQ(_Sound.EngineVolume(), 0x8000 * 64 / 128);
  EXPECT_EQ(_Sound.MapCueVolume(), 70);
  EXPECT_EQ(sound::Music().musicVolume, 30);
  EXPECT_EQ(sound::Music().masterVolume, 122);
  // The master is full from 125 up, however high the setting.
  for (SLong music : {125, 127, 200}) {
    sound::ApplySoundSettings(100, music, 64, 70, true);
    EXPECT_EQ(sound::Music().masterVolume, 128) << music;
  }
  // Kept music leaves the volume; the master follows all the same; negatives change nothing.
  sound::ApplySoundSettings(-1, 0, -1, -1, true);
  EXPECT_EQ(sound::Music().musicVolume, 30);
  EXPECT_EQ(sound::Music().masterVolume, 0);
  EXPECT_EQ(Volume(SET_EFFECTS), 100);
  EXPECT_EQ(_Sound.EngineVolume(), 0);
  EXPECT_EQ(_Sound.MapCueVolume(), 70);
  // Music 0 stops it.
  sound::SetMusicIntensity(0, 100, 0);
  sound::ApplySoundSettings(100, 0, 64, 70, false);
  EXPECT_EQ(sound::Music().musicVolume, 0);
  EXPECT_GE(g_music->stops, 1);
}

TEST_F(Music, MusicPortIdFromTheDevicesList) {
  OpenWithMusic();
  const std::array<UByte, 16> none{};
  EXPECT_TRUE(sound::UseMusicPortId(none.data()));
  const auto id = SoundEngine::OutputId("Fake synth");
  EXPECT_TRUE(sound::UseMusicPortId(id.data()));
  EXPECT_EQ(g_music->chosenPort, 0);
  const auto gone = SoundEngine::OutputId("Gone synth");
  EXPECT_FALSE(sound::UseMusicPortId(gone.data()));
  EXPECT_EQ(g_music->chosenPort, -1);
}

// Map cues on the front-end output.
class MapCues : public Music {
 protected:
  void OpenFrontEnd() {
    OpenWithMusic({0x73E2, 0x73E3, 0x73E4, 0x73E5, 0x73E6});
    _Sound.OpenSound();
    _Sound.SetMapCueVolume(80);
  }
};

TEST_F(MapCues, CuesPlayThenTheBackgroundLoops) {
  OpenFrontEnd();
  sound::AddToPlayList(1);
  sound::AddToPlayList(0);
  EXPECT_EQ(sound::MapCueCount(), 1);
  sound::PlayMapCues();
  EXPECT_EQ(sound::MapCueCount(), 0);
  const int cue = PlayingChannelOf(0x73E2);
  ASSERT_GE(cue, 0);
  // Scale 32767 x (80 x 128 / 128) / 128, over 64.
  EXPECT_EQ(Fake().channels[static_cast<size_t>(cue)].volume,
            sound::VolumeAttenuation(32767 * 80 / 128 / 64));
  const int loop = PlayingChannelOf(0x73E4);
  ASSERT_GE(loop, 0);
  EXPECT_TRUE(Fake().channels[static_cast<size_t>(loop)].loop);
  EXPECT_EQ(Fake().channels[static_cast<size_t>(loop)].volume,
            sound::VolumeAttenuation(32767 * 80 / 128 / 64));
}

TEST_F(MapCues, VolumeZeroQueuesAndPlaysNothing) {
  OpenFrontEnd();
  _Sound.SetMapCueVolume(0);
  sound::AddToPlayList(1);
  EXPECT_EQ(sound::MapCueCount(), 0);
  sound::PlayMapCues();
  EXPECT_EQ(PlayingChannelOf(0x73E4), -1);
  EXPECT_EQ(PlayingChannelOf(0x73E2), -1);
}

TEST_F(MapCues, SeventeenthCueDropped) {
  OpenFrontEnd();
  // The front end asks 4 channels; a list holds no more codes than there are channels.
  _Sound.Init3D();
  _Sound.SetMapCueVolume(80);
  for (int i = 0; i < 17; ++i) sound::AddToPlayList(2);
  EXPECT_EQ(sound::MapCueCount(), sound::MAP_CUE_MAX);
  sound::PlayMapCues();
  EXPECT_EQ(sound::MapCueCount(), 0);
}

TEST(MapCueRandom, CueSixByTheRandomNumber) {
  struct Case {
    SLong r;
    SLong sample;
  };
  const Case cases[] = {{0, 0x73E2},     {11000, 0x73E2}, {11001, 0},
                        {30000, 0},      {60000, 0},      {60001, 0x73E8},
                        {64000, 0x73EA}, {64001, 0x73EC}, {65535, 0x73ED}};
  for (const Case& c : cases) EXPECT_EQ(sound::RandomCueSample(c.r), c.sample) << c.r;
}

}  // namespace
