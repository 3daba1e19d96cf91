#pragma once
// The sound output as the sound engine uses it: one output device with a primary volume, a
// listener and a fixed set of channels, each playing one buffer made for every sound. Volumes and
// pans are in hundredths of a decibel, positions and distances in world units (centimetres).
// Back ends: OpenAL Soft on the default device or on a loopback device rendered by the caller,
// and a recording fake for tests.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::audio {

struct WaveFormat {
  uint32_t rate = 11025;
  uint16_t bits = 16;     // 8 (unsigned) or 16 (signed)
  uint16_t channels = 1;  // 1 or 2
};

struct Vec3 {
  float x = 0;
  float y = 0;
  float z = 0;
};

struct OutputParams {
  int rate = 22050;
  bool stereo = false;
  bool threeD = false;
  int channelsAsked = 4;
};

// Silence: the attenuation at and below which a channel is muted.
constexpr int kSilence = -10000;

// Hundredths of a decibel to a linear gain (kSilence and below: 0).
float GainOfHundredths(int hundredths);

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // The names of the outputs the machine has (without the default).
  virtual std::vector<std::string> OutputNames() = 0;
  // Opens output `index` of OutputNames (-1 the default). False when it cannot be opened.
  virtual bool Open(const OutputParams& params, int index) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // The mono voices the device grants for the channel count asked at the open.
  virtual int FreeVoices() const = 0;
  // Makes up to `count` channels; returns how many were made.
  virtual int MakeChannels(int count) = 0;
  virtual int ChannelCount() const = 0;

  // Replaces the channel's buffer by a new one holding the bytes. False when it cannot be made
  // (the channel then plays nothing).
  virtual bool LoadBuffer(int channel, const WaveFormat& format, const uint8_t* data,
                          size_t length) = 0;
  virtual void SetVolume(int channel, int hundredths) = 0;
  // Positive: to the right; the far side gets the attenuation.
  virtual void SetPan(int channel, int hundredths) = 0;
  virtual void SetFrequency(int channel, int hertz) = 0;
  virtual void Play(int channel, bool loop) = 0;
  virtual void Stop(int channel) = 0;
  virtual void Rewind(int channel) = 0;
  virtual bool Playing(int channel) = 0;
  // 3D outputs: the channel at a position with a velocity, full volume up to minDistance,
  // silent beyond maxDistance.
  virtual void Set3D(int channel, const Vec3& position, const Vec3& velocity, float minDistance,
                     float maxDistance) = 0;
  // Deferred until Commit.
  virtual void SetListener(const Vec3& position, const Vec3& velocity, const Vec3& front,
                           const Vec3& top) = 0;
  virtual void SetPrimaryVolume(int hundredths) = 0;
  virtual int PrimaryVolume() const = 0;
  // Applies the deferred changes (once a tick).
  virtual void Commit() = 0;
  // Loopback outputs: mixes the next frames as interleaved 16-bit stereo. False elsewhere.
  virtual bool Render(int16_t* out, int frames) = 0;

  // One streamed source beside the channels (the music synthesiser): `fill` writes interleaved
  // 16-bit stereo frames at `rate`. It outlives Close and Open (the output reopens for each
  // session); a null fill ends it. The stream is pulled by PumpStream (once a tick) and, on a
  // loopback output, while Render mixes.
  using StreamFill = void (*)(void* user, int16_t* out, int frames);
  virtual void SetStream(StreamFill fill, void* user, int rate) {
    streamFill_ = fill;
    streamUser_ = user;
    streamRate_ = rate;
  }
  virtual void PumpStream() {}
  bool HasStream() const { return streamFill_ != nullptr; }

 protected:
  StreamFill streamFill_ = nullptr;
  void* streamUser_ = nullptr;
  int streamRate_ = 44100;
};

enum class Backend { kDefault, kLoopback, kFake };

// The OpenAL Soft device (default output or loopback).
std::unique_ptr<AudioDevice> MakeOpenAlDevice(bool loopback);

}  // namespace platform::audio
