#pragma once
// A recording stand-in for the sound output: it keeps every channel's state and a log of the
// calls, so tests see what the engine asked for without a sound card.

#include <string>
#include <vector>

#include "platform/audio/audio_device.h"

namespace platform::audio {

struct FakeChannel {
  bool hasBuffer = false;
  WaveFormat format;
  std::vector<uint8_t> data;
  int volume = 0;
  int pan = 0;
  int frequency = 0;
  bool playing = false;
  bool loop = false;
  Vec3 position;
  Vec3 velocity;
  float minDistance = 0;
  float maxDistance = 0;
};

class FakeDevice : public AudioDevice {
 public:
  // What the fake answers.
  int voices = 32;
  bool failOpen = false;
  std::vector<std::string> outputs{"Fake output"};

  // What it was asked.
  OutputParams params;
  int openedIndex = -2;
  std::vector<FakeChannel> channels;
  std::vector<std::string> log;
  Vec3 listenerPosition;
  int commits = 0;

  // The sound on the channel reaches its end.
  void Finish(int channel);

  std::vector<std::string> OutputNames() override { return outputs; }
  bool Open(const OutputParams& p, int index) override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  int FreeVoices() const override { return open_ ? voices : 0; }
  int MakeChannels(int count) override;
  int ChannelCount() const override { return static_cast<int>(channels.size()); }
  bool LoadBuffer(int channel, const WaveFormat& format, const uint8_t* data,
                  size_t length) override;
  void SetVolume(int channel, int hundredths) override;
  void SetPan(int channel, int hundredths) override;
  void SetFrequency(int channel, int hertz) override;
  void Play(int channel, bool loop) override;
  void Stop(int channel) override;
  void Rewind(int channel) override;
  bool Playing(int channel) override;
  void Set3D(int channel, const Vec3& position, const Vec3& velocity, float minDistance,
             float maxDistance) override;
  void SetListener(const Vec3& position, const Vec3& velocity, const Vec3& front,
                   const Vec3& top) override;
  void SetPrimaryVolume(int hundredths) override;
  int PrimaryVolume() const override { return primary_; }
  void Commit() override { ++commits; }
  bool Render(int16_t*, int) override { return false; }

 private:
  FakeChannel* At(int channel);
  bool open_ = false;
  int primary_ = 0;
};

}  // namespace platform::audio
