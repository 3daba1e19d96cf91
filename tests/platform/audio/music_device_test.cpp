// The music device over FluidSynth on Debian's small General MIDI SoundFont, heard through the
// OpenAL output rendered on a loopback device; the null device; the MIDI file writer.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/audio/music_device.h"
#include "platform/audio/music_device_midi.h"

namespace music_device_test {

using platform::audio::AudioDevice;
using platform::audio::MusicDevice;

// OpenAL Soft reads its drivers once, at its first call: the real output of these tests is the
// null one, chosen before any test runs.
const bool g_nullDriver = setenv("ALSOFT_DRIVERS", "null", 0) == 0;

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/sf_GMbank.sf2";
constexpr int kRate = 44100;

AudioDevice* g_output = nullptr;
AudioDevice* Output() {
  return g_output;
}

double Rms(const std::vector<int16_t>& frames, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from * 2; i < to * 2 && i < frames.size(); ++i) {
    sum += double(frames[i]) * frames[i];
  }
  return std::sqrt(sum / double(std::max<size_t>((to - from) * 2, 1)));
}

// An organ chord held for four seconds.
std::vector<uint8_t> Chord() {
  platform::audio::MidiSequence s;
  s.program = 19;
  s.notes = {{0, 768, 0, 60, 110}, {0, 768, 0, 64, 110}, {0, 768, 0, 67, 110}};
  return platform::audio::WriteMidiFile(s);
}

class FluidSynthMusic : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::FILE* f = std::fopen(kSoundFont, "rb"); f != nullptr) {
      std::fclose(f);
    } else {
      GTEST_SKIP() << "no SoundFont at " << kSoundFont << " (scripts/deps installs it)";
    }
    output_ = platform::audio::MakeOpenAlDevice(true);
    platform::audio::OutputParams params;
    params.rate = kRate;
    params.stereo = true;
    params.channelsAsked = 4;
    ASSERT_TRUE(output_->Open(params, -1));
    g_output = output_.get();
    std::string reason;
    music_ = platform::audio::MakeFluidSynthDevice(kSoundFont, &Output, reason);
    ASSERT_NE(music_, nullptr) << reason;
  }
  void TearDown() override {
    music_.reset();
    if (output_ != nullptr) output_->Close();
    g_output = nullptr;
  }

  std::vector<int16_t> Render(int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    EXPECT_TRUE(output_->Render(out.data(), frames));
    return out;
  }

  std::unique_ptr<AudioDevice> output_;
  std::unique_ptr<MusicDevice> music_;
};

TEST_F(FluidSynthMusic, SequenceSoundsAndFallsSilentAfterAFadeOut) {
  ASSERT_TRUE(music_->Active());
  const std::vector<uint8_t> chord = Chord();
  // Before anything plays the stream is silent.
  EXPECT_LT(Rms(Render(kRate / 4), 0, kRate / 4), 1.0);
  ASSERT_TRUE(music_->Play(chord.data(), chord.size())) << music_->LastError();
  EXPECT_TRUE(music_->IsPlaying());
  const std::vector<int16_t> playing = Render(kRate / 2);
  EXPECT_GT(Rms(playing, kRate / 4, kRate / 2), 200.0);
  // Fading out over a quarter of a second: silent after it, and the sequence is over.
  music_->SetAttenuation(platform::audio::kSilence, 250);
  const std::vector<int16_t> fading = Render(kRate);
  EXPECT_LT(Rms(fading, kRate * 3 / 4, kRate), 2.0);
  EXPECT_FALSE(music_->IsPlaying());
}

TEST_F(FluidSynthMusic, LevelFollowsTheAttenuation) {
  const std::vector<uint8_t> chord = Chord();
  ASSERT_TRUE(music_->Play(chord.data(), chord.size()));
  const double full = Rms(Render(kRate / 2), kRate / 4, kRate / 2);
  music_->SetAttenuation(-2000, 0);  // a tenth of the amplitude
  const double quiet = Rms(Render(kRate / 4), kRate / 8, kRate / 4);
  ASSERT_GT(full, 0.0);
  EXPECT_NEAR(quiet / full, 0.1, 0.03);
}

TEST_F(FluidSynthMusic, RefusesWhatIsNoMidiFile) {
  const std::vector<uint8_t> junk(100, 0x41);
  EXPECT_FALSE(music_->Play(junk.data(), junk.size()));
  EXPECT_FALSE(music_->LastError().empty());
  EXPECT_FALSE(music_->Play(nullptr, 0));
  EXPECT_FALSE(music_->IsPlaying());
}

TEST_F(FluidSynthMusic, OutputReopenedKeepsTheStream) {
  const std::vector<uint8_t> chord = Chord();
  ASSERT_TRUE(music_->Play(chord.data(), chord.size()));
  output_->Close();
  platform::audio::OutputParams params;
  params.rate = kRate;
  params.stereo = true;
  ASSERT_TRUE(output_->Open(params, -1));
  EXPECT_GT(Rms(Render(kRate / 2), kRate / 4, kRate / 2), 200.0);
}

// A real output tops the stream up by itself (the front end runs no move cycle to pump it).
TEST(StreamedOutput, RealOutputPullsTheStreamWithoutBeingAsked) {
  auto out = platform::audio::MakeOpenAlDevice(false);
  platform::audio::OutputParams params;
  params.rate = kRate;
  params.stereo = true;
  ASSERT_TRUE(g_nullDriver);
  if (!out->Open(params, -1)) GTEST_SKIP() << "no OpenAL null output here";
  static std::atomic<int> fills{0};
  fills = 0;
  out->SetStream(
      [](void*, int16_t* frames, int count) {
        std::fill(frames, frames + 2 * count, int16_t{0});
        ++fills;
      },
      nullptr, kRate);
  const int primed = fills.load();
  // Bounded wait: the null output consumes in real time, a quarter second is about 11 buffers.
  for (int i = 0; i < 200 && fills.load() <= primed + 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GT(fills.load(), primed + 2);
  out->SetStream(nullptr, nullptr, 0);
  out->Close();
}

TEST(MusicDevice, NoSoundFontNoSynthesiser) {
  std::string reason;
  EXPECT_EQ(platform::audio::MakeFluidSynthDevice("", &Output, reason), nullptr);
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(platform::audio::MakeFluidSynthDevice("/nonexistent/none.sf2", &Output, reason),
            nullptr);
  EXPECT_NE(reason.find("cannot be read"), std::string::npos);
}

TEST(MusicDevice, NullDeviceIsNeverActive) {
  auto d = platform::audio::MakeNullMusicDevice();
  const std::vector<uint8_t> chord = Chord();
  EXPECT_FALSE(d->Active());
  EXPECT_TRUE(d->Play(chord.data(), chord.size()));
  EXPECT_FALSE(d->IsPlaying());
  EXPECT_TRUE(d->PortNames().empty());
}

TEST(MidiFile, HeaderTrackAndEvents) {
  platform::audio::MidiSequence s;
  s.ticksPerBeat = 96;
  s.program = 5;
  s.notes = {{0, 200, 0, 60, 100}};
  const std::vector<uint8_t> f = platform::audio::WriteMidiFile(s);
  const std::vector<uint8_t> head{'M', 'T', 'h', 'd', 0,  0,   0,   6,   0,
                                  0,   0,   1,   0,   96, 'M', 'T', 'r', 'k'};
  ASSERT_GE(f.size(), head.size() + 4);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), f.begin()));
  const size_t length = size_t{f[18]} << 24 | size_t{f[19]} << 16 | size_t{f[20]} << 8 | f[21];
  EXPECT_EQ(length, f.size() - 22);
  const std::vector<uint8_t> track(f.begin() + 22, f.end());
  const std::vector<uint8_t> expected{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // tempo
                                      0x00, 0xC0, 5,                             // program
                                      0x00, 0x90, 60,   100,                     // on
                                      0x81, 0x48, 0x80, 60,   0,                 // 200 later off
                                      0x00, 0xFF, 0x2F, 0x00};
  EXPECT_EQ(track, expected);
}

}  // namespace music_device_test
