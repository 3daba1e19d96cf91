// The OpenAL output rendered on a loopback device: distance falloff, the silence past the
// maximum distance, a hard pan, and repeatable output.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/audio/audio_device.h"

namespace {

using platform::audio::AudioDevice;
using platform::audio::OutputParams;
using platform::audio::Vec3;
using platform::audio::WaveFormat;

constexpr int kRate = 22050;

// Makes a 440 Hz sine as 16-bit mono, low byte first, so the result has two bytes for each frame.
// Tone(22050) is 44100 bytes and holds exactly 440 periods, so it loops without a jump at the
// seam.
std::vector<uint8_t> Tone(int frames) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < frames; ++i) {
    const auto v =
        static_cast<int16_t>(12000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / kRate));
    bytes.push_back(static_cast<uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  return bytes;
}

struct Rms {
  double left = 0;
  double right = 0;
};

// Takes interleaved stereo, left sample first, and gives the level of each side in sample units.
// It needs at least one frame: with none the division is 0 / 0.
Rms Measure(const std::vector<int16_t>& frames) {
  double l = 0, r = 0;
  const size_t n = frames.size() / 2;
  for (size_t i = 0; i < n; ++i) {
    l += double(frames[2 * i]) * frames[2 * i];
    r += double(frames[2 * i + 1]) * frames[2 * i + 1];
  }
  return {std::sqrt(l / double(n)), std::sqrt(r / double(n))};
}

class Loopback : public ::testing::Test {
 protected:
  void SetUp() override {
    device = platform::audio::MakeOpenAlDevice(true);
    OutputParams params;
    params.rate = 44100;
    params.stereo = true;
    params.threeD = true;
    params.channelsAsked = 32;
    ASSERT_TRUE(device->Open(params, -1));
    ASSERT_GE(device->FreeVoices(), 4);
    ASSERT_EQ(device->MakeChannels(2), 2);
    tone = Tone(kRate);
    // The buffer is mono because OpenAL places only mono buffers in space; a stereo one would
    // ignore the distance.
    ASSERT_TRUE(device->LoadBuffer(0, WaveFormat{kRate, 16, 1}, tone.data(), tone.size()));
    device->SetVolume(0, 0);
    // The listener looks along +z with y up, so the sources that Play3D puts on the z axis are
    // straight ahead.
    device->SetListener(Vec3{}, Vec3{}, Vec3{0, 0, 1}, Vec3{0, 1, 0});
  }

  // Renders a quarter second of the looping tone, after a short settle for the mixer's fades.
  Rms Play3D(float metres) {
    // Positions and distances are in hundredths of a metre here: 200 m becomes 20000, and the
    // maximum of 1000000 is 10000 m.
    device->Set3D(0, Vec3{0, 0, metres * 100.0f}, Vec3{}, 10000.0f, 1000000.0f);
    device->Play(0, true);
    device->Commit();
    std::vector<int16_t> out(2 * 4410);
    device->Render(out.data(), 4410);
    // Drops the first 4410 frames, a tenth of a second, so that only the settled sound is
    // measured.
    out.assign(2 * 11025, 0);
    device->Render(out.data(), 11025);
    return Measure(out);
  }

  std::unique_ptr<AudioDevice> device;
  std::vector<uint8_t> tone;
};

TEST_F(Loopback, TwiceTheDistanceIsHalfTheLevel) {
  const Rms near = Play3D(200);
  const Rms far = Play3D(400);
  // Also keeps a silent far tone from making the division below meaningless.
  ASSERT_GT(far.left + far.right, 10.0);
  const double ratio = (near.left + near.right) / (far.left + far.right);
  EXPECT_NEAR(ratio, 2.0, 0.04);
}

TEST_F(Loopback, PastTheMaximumDistanceIsSilent) {
  // The audible tone comes first, to show that the silence after it is due to the distance and not
  // to a dead output.
  const Rms near = Play3D(200);
  EXPECT_GT(near.left, 100.0);
  // 10500 m is 1050000 units, past the maximum of 1000000. The level must be exactly 0, which
  // holds only if every sample is 0.
  const Rms gone = Play3D(10500);
  EXPECT_EQ(gone.left, 0.0);
  EXPECT_EQ(gone.right, 0.0);
}

TEST_F(Loopback, HardRightPanIsSilentOnTheLeft) {
  device->SetPan(0, 10000);
  device->Play(0, true);
  device->Commit();
  std::vector<int16_t> out(2 * 8820);
  device->Render(out.data(), 8820);
  // Skips 4410 samples, which is 2205 frames or 50 ms. The offset must stay even, or left and
  // right would change places in Measure.
  const Rms level = Measure(std::vector<int16_t>(out.begin() + 4410, out.end()));
  EXPECT_GT(level.right, 1000.0);
  EXPECT_LT(level.left, level.right * 0.001);
}

TEST_F(Loopback, PitchFollowsTheFrequency) {
  // Double the buffer's rate plays the tone an octave up: twice the zero crossings.
  auto crossings = [&](int hertz) {
    device->SetPan(0, 0);
    device->SetFrequency(0, hertz);
    // Starts both runs at the same point of the tone.
    device->Rewind(0);
    device->Play(0, true);
    std::vector<int16_t> out(2 * 44100);
    device->Render(out.data(), 44100);
    int count = 0;
    // Steps over the left samples only and counts changes of sign. One second of 440 Hz gives
    // about 880, and twice the rate about 1760.
    for (size_t i = 2; i < out.size(); i += 2) count += (out[i - 2] < 0) != (out[i] < 0);
    return count;
  };
  const int base = crossings(kRate);
  const int octave = crossings(2 * kRate);
  EXPECT_NEAR(double(octave) / base, 2.0, 0.05);
}

TEST_F(Loopback, ANewBufferPlaysAtItsOwnRate) {
  // Each sound gets a new buffer: a frequency set for the last one does not carry over.
  auto crossings = [&] {
    device->SetPan(0, 0);
    device->Play(0, true);
    std::vector<int16_t> out(2 * 44100);
    device->Render(out.data(), 44100);
    int count = 0;
    for (size_t i = 2; i < out.size(); i += 2) count += (out[i - 2] < 0) != (out[i] < 0);
    return count;
  };
  const int base = crossings();
  device->SetFrequency(0, 2 * kRate);
  // Loading has to bring the channel back to kRate; if the doubled frequency stayed, the ratio
  // below would be about 2.
  ASSERT_TRUE(device->LoadBuffer(0, WaveFormat{kRate, 16, 1}, tone.data(), tone.size()));
  EXPECT_NEAR(double(crossings()) / base, 1.0, 0.05);
}

TEST(LoopbackRepeat, SameCallsRenderTheSameBytes) {
  // Each run builds its own device, so no mixer state from the first can reach the second.
  auto run = [] {
    auto device = platform::audio::MakeOpenAlDevice(true);
    OutputParams params;
    params.rate = 44100;
    params.threeD = true;
    params.channelsAsked = 8;
    EXPECT_TRUE(device->Open(params, -1));
    device->MakeChannels(2);
    const std::vector<uint8_t> tone = Tone(kRate / 4);
    device->LoadBuffer(0, WaveFormat{kRate, 16, 1}, tone.data(), tone.size());
    device->LoadBuffer(1, WaveFormat{kRate, 16, 1}, tone.data(), tone.size());
    device->Set3D(0, Vec3{3000, 0, 25000}, Vec3{0, 0, -2000}, 10000, 1000000);
    device->SetFrequency(1, 30000);
    device->SetPan(1, -600);
    device->Play(0, false);
    // Channel 1 loops through the whole half second, while channel 0 plays its quarter-second tone
    // once, so the end of a sound is part of the comparison.
    device->Play(1, true);
    device->Commit();
    std::vector<int16_t> out(2 * 22050);
    device->Render(out.data(), 22050);
    return out;
  };
  const std::vector<int16_t> first = run();
  EXPECT_EQ(first, run());
  // Two silent runs would be equal too, so the output must also contain sound.
  EXPECT_NE(Measure(first).left, 0.0);
}

TEST(LoopbackGain, HundredthsOfADecibel) {
  EXPECT_FLOAT_EQ(platform::audio::GainOfHundredths(0), 1.0f);
  EXPECT_NEAR(platform::audio::GainOfHundredths(-2000), 0.1f, 1e-6);
  // By the formula, -100 dB would still be a gain of 0.00001; the bottom of the scale is exact
  // silence instead.
  EXPECT_EQ(platform::audio::GainOfHundredths(-10000), 0.0f);
}

}  // namespace
