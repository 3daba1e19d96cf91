// The sound output over OpenAL Soft. A channel is a source; each sound gets a new buffer. The
// output works in metres and looks down -z, the world in centimetres and looks down +z: positions
// are scaled by 0.01 and z is negated. 2D channels are listener-relative sources without
// distance falloff, placed at the angle whose far side gets the pan's attenuation.

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/audio/audio_device.h"

namespace platform::audio {

float GainOfHundredths(int hundredths) {
  if (hundredths <= kSilence) return 0.0f;
  if (hundredths >= 0) return 1.0f;
  return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

namespace {

constexpr float kMetres = 0.01f;
constexpr double kPi = 3.14159265358979323846;

// What OpenAL is not asked for again: the volume as set, before any distance cut-off, and the
// position and maximum distance in world units that ApplyGain compares with the listener.
struct AlChannel {
  ALuint source = 0;
  ALuint buffer = 0;
  ALint bufferRate = 11025;
  int frequency = 0;
  float gain = 1.0f;
  bool threeD = false;
  Vec3 position;  // world units
  float maxDistance = 0;
};

class OpenAlDevice : public AudioDevice {
 public:
  explicit OpenAlDevice(bool loopback) : loopback_(loopback) {}
  ~OpenAlDevice() override { Close(); }

  // The position in this list is the index that Open takes, so the order must stay as the library
  // gives it. The loopback device has no outputs to name.
  std::vector<std::string> OutputNames() override {
    std::vector<std::string> names;
    if (loopback_) return names;
    const ALCchar* list = nullptr;
    if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE) {
      list = alcGetString(nullptr, ALC_ALL_DEVICES_SPECIFIER);
    } else {
      list = alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
    }
    // A list of zero-terminated names ending with an empty one; bounded all the same.
    for (int n = 0; list != nullptr && *list != '\0' && n < 64; ++n) {
      const size_t length = strnlen(list, 512);
      names.emplace_back(list, length);
      list += length + 1;
    }
    return names;
  }

  // Reopening is allowed: whatever was open is closed first, which drops the channels, so
  // MakeChannels has to follow. A stream set earlier survives and is started again at the end.
  bool Open(const OutputParams& params, int index) override {
    Close();
    threeD_ = params.threeD;
    if (loopback_) {
      device_ = alcLoopbackOpenDeviceSOFT(nullptr);
      if (device_ == nullptr) return false;
      // Stereo floats are what Render's mixing buffer expects, two values a frame. A rate of zero
      // or less falls back to 22050.
      const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                   ALC_STEREO_SOFT,
                                   ALC_FORMAT_TYPE_SOFT,
                                   ALC_FLOAT_SOFT,
                                   ALC_FREQUENCY,
                                   params.rate > 0 ? params.rate : 22050,
                                   ALC_HRTF_SOFT,
                                   ALC_FALSE,
                                   ALC_MONO_SOURCES,
                                   params.channelsAsked,
                                   ALC_STEREO_SOURCES,
                                   1,
                                   0};
      context_ = alcCreateContext(device_, attributes);
    } else {
      std::string name;
      if (index >= 0) {
        const std::vector<std::string> names = OutputNames();
        // An index past the end leaves the name empty, which opens the default output just as a
        // negative index does.
        if (index < static_cast<int>(names.size())) name = names[static_cast<size_t>(index)];
      }
      device_ = alcOpenDevice(name.empty() ? nullptr : name.c_str());
      if (device_ == nullptr) return false;
      const ALCint attributes[] = {ALC_FREQUENCY,
                                   params.rate,
                                   ALC_MONO_SOURCES,
                                   params.channelsAsked,
                                   ALC_STEREO_SOURCES,
                                   1,
                                   0};
      context_ = alcCreateContext(device_, attributes);
    }
    if (context_ == nullptr || alcMakeContextCurrent(context_) != ALC_TRUE) {
      // Close copes with a half-open device, so the same path serves a missing context and one
      // that cannot be made current.
      Close();
      return false;
    }
    alcGetIntegerv(device_, ALC_MONO_SOURCES, 1, &voices_);
    // With this model a sound is at full level up to its reference distance, then falls as
    // reference over distance until the maximum: with a reference of 1 m it has a quarter of its
    // gain at 4 m.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alDopplerFactor(0.4f);
    const ALfloat orientation[] = {0, 0, -1, 0, 1, 0};
    alListenerfv(AL_ORIENTATION, orientation);
    alListenerf(AL_GAIN, 1.0f);
    // Matches the listener gain of 1.0 set above, as 0 hundredths is full level.
    primary_ = 0;
    if (streamFill_ != nullptr) OpenStreamSource();
    return true;
  }

  void Close() override {
    if (context_ != nullptr) {
      alcMakeContextCurrent(context_);
      // The stream goes first because closing it ends the pump thread, which would otherwise go on
      // using a context about to be destroyed.
      CloseStreamSource();
      for (AlChannel& c : channels_) {
        alSourceStop(c.source);
        // A buffer cannot be deleted while a source holds it, so it is detached before both are
        // deleted.
        alSourcei(c.source, AL_BUFFER, 0);
        alDeleteSources(1, &c.source);
        if (c.buffer != 0) alDeleteBuffers(1, &c.buffer);
      }
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(context_);
    }
    channels_.clear();
    context_ = nullptr;
    if (device_ != nullptr) alcCloseDevice(device_);
    device_ = nullptr;
    voices_ = 0;
  }

  bool IsOpen() const override { return context_ != nullptr; }
  int FreeVoices() const override { return voices_; }

  // Adds to the channels already there and returns the new total, not the number added. When the
  // library has no more sources the loop ends early, so the caller must go by the result.
  int MakeChannels(int count) override {
    if (context_ == nullptr) return 0;
    Current();
    for (int i = 0; i < count; ++i) {
      AlChannel c;
      // Clears any older error, so that the check below speaks for this source alone.
      alGetError();
      alGenSources(1, &c.source);
      if (alGetError() != AL_NO_ERROR) break;
      alSourcei(c.source, AL_SOURCE_RELATIVE, threeD_ ? AL_FALSE : AL_TRUE);
      alSourcef(c.source, AL_ROLLOFF_FACTOR, threeD_ ? 1.0f : 0.0f);
      channels_.push_back(c);
    }
    return static_cast<int>(channels_.size());
  }
  int ChannelCount() const override { return static_cast<int>(channels_.size()); }

  // The old sound is stopped and dropped before the new one is checked, so a refusal leaves the
  // channel empty and Play then does nothing.
  bool LoadBuffer(int channel, const WaveFormat& format, const uint8_t* data,
                  size_t length) override {
    AlChannel* c = At(channel);
    if (c == nullptr) return false;
    alSourceStop(c->source);
    alSourcei(c->source, AL_BUFFER, 0);
    if (c->buffer != 0) alDeleteBuffers(1, &c->buffer);
    c->buffer = 0;
    ALenum alFormat = 0;
    if (format.channels == 1) alFormat = format.bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    if (format.channels == 2) {
      alFormat = format.bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
    }
    const size_t frame = static_cast<size_t>(format.channels) * (format.bits / 8u);
    if (alFormat == 0 || frame == 0 || format.rate == 0 || data == nullptr) return false;
    // Drops an incomplete last frame: 1003 bytes of 16-bit stereo, at 4 bytes a frame, become
    // 1000.
    length -= length % frame;
    // The upper limit is the largest length that fits the signed 32-bit size passed to the
    // library.
    if (length == 0 || length > 0x7FFFFFFF) return false;
    alGetError();
    alGenBuffers(1, &c->buffer);
    alBufferData(c->buffer, alFormat, data, static_cast<ALsizei>(length),
                 static_cast<ALsizei>(format.rate));
    if (alGetError() != AL_NO_ERROR) {
      alDeleteBuffers(1, &c->buffer);
      c->buffer = 0;
      return false;
    }
    alSourcei(c->source, AL_BUFFER, static_cast<ALint>(c->buffer));
    // A new buffer plays at its own rate until a frequency is set for it.
    c->bufferRate = static_cast<ALint>(format.rate);
    c->frequency = 0;
    alSourcef(c->source, AL_PITCH, 1.0f);
    return true;
  }

  void SetVolume(int channel, int hundredths) override {
    AlChannel* c = At(channel);
    if (c == nullptr) return;
    c->gain = GainOfHundredths(hundredths);
    ApplyGain(*c);
  }

  // Makes the channel 2D again, so the distance cut-off in ApplyGain no longer applies to it.
  // Negative values move the sound left and positive ones right. A pan of 600 gives a ratio of
  // about 0.5, phi of 63.4 degrees and an angle of 36.8, so the source stands at x 0.6, z -0.8. A
  // pan of 0 puts it straight ahead at z -1.
  void SetPan(int channel, int hundredths) override {
    AlChannel* c = At(channel);
    if (c == nullptr) return;
    c->threeD = false;
    alSourcei(c->source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(c->source, AL_ROLLOFF_FACTOR, 0.0f);
    // Sine law: with the near side at sin(phi) and the far at cos(phi), the far side is down by
    // the pan when cot(phi) is its gain; phi runs from 45 (centre) to 90 degrees (one side).
    const double ratio = GainOfHundredths(-std::abs(hundredths));
    // A ratio of zero is a full pan: it is set to 90 degrees directly, which avoids the division
    // by zero.
    const double phi = ratio <= 0 ? kPi / 2 : std::atan(1.0 / ratio);
    double angle = 2.0 * phi - kPi / 2;
    if (hundredths < 0) angle = -angle;
    const ALfloat position[] = {static_cast<ALfloat>(std::sin(angle)), 0.0f,
                                static_cast<ALfloat>(-std::cos(angle))};
    alSourcefv(c->source, AL_POSITION, position);
    ApplyGain(*c);
  }

  // The pitch is the wanted rate over the buffer's own: 22050 on a buffer of 11025 plays at twice
  // the speed. LoadBuffer resets it, so the frequency has to be set after loading.
  void SetFrequency(int channel, int hertz) override {
    AlChannel* c = At(channel);
    if (c == nullptr || hertz <= 0) return;
    c->frequency = hertz;
    alSourcef(c->source, AL_PITCH,
              static_cast<ALfloat>(hertz) / static_cast<ALfloat>(c->bufferRate));
  }

  void Play(int channel, bool loop) override {
    AlChannel* c = At(channel);
    if (c == nullptr || c->buffer == 0) return;
    alSourcei(c->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(c->source);
  }
  void Stop(int channel) override {
    if (AlChannel* c = At(channel)) alSourceStop(c->source);
  }
  void Rewind(int channel) override {
    if (AlChannel* c = At(channel)) alSourceRewind(c->source);
  }
  bool Playing(int channel) override {
    AlChannel* c = At(channel);
    if (c == nullptr) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(c->source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
  }

  // Position, velocity and both distances are scaled alike, or falloff and Doppler shift would not
  // agree with the positions. The unscaled position and maximum distance are kept for the cut-off.
  void Set3D(int channel, const Vec3& position, const Vec3& velocity, float minDistance,
             float maxDistance) override {
    AlChannel* c = At(channel);
    if (c == nullptr) return;
    c->threeD = true;
    c->position = position;
    c->maxDistance = maxDistance;
    alSourcei(c->source, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(c->source, AL_ROLLOFF_FACTOR, 1.0f);
    alSource3f(c->source, AL_POSITION, position.x * kMetres, position.y * kMetres,
               -position.z * kMetres);
    alSource3f(c->source, AL_VELOCITY, velocity.x * kMetres, velocity.y * kMetres,
               -velocity.z * kMetres);
    alSourcef(c->source, AL_REFERENCE_DISTANCE, minDistance * kMetres);
    alSourcef(c->source, AL_MAX_DISTANCE, maxDistance * kMetres);
    ApplyGain(*c);
  }

  void SetListener(const Vec3& position, const Vec3& velocity, const Vec3& front,
                   const Vec3& top) override {
    if (context_ == nullptr) return;
    Current();
    // Holds changes back until Commit or Render processes them, so that the listener and the
    // sources set after it are heard to move together.
    alDeferUpdatesSOFT();
    listener_ = position;
    alListener3f(AL_POSITION, position.x * kMetres, position.y * kMetres, -position.z * kMetres);
    alListener3f(AL_VELOCITY, velocity.x * kMetres, velocity.y * kMetres, -velocity.z * kMetres);
    // These are directions, so they are not scaled to metres; only z changes sign.
    const ALfloat orientation[] = {front.x, front.y, -front.z, top.x, top.y, -top.z};
    alListenerfv(AL_ORIENTATION, orientation);
  }

  void SetPrimaryVolume(int hundredths) override {
    primary_ = hundredths;
    if (context_ == nullptr) return;
    Current();
    alListenerf(AL_GAIN, GainOfHundredths(hundredths));
  }
  int PrimaryVolume() const override { return primary_; }

  void Commit() override {
    if (context_ == nullptr) return;
    Current();
    // Sounds past their maximum distance fall silent rather than staying at the clamped level.
    for (AlChannel& c : channels_) ApplyGain(c);
    alProcessUpdatesSOFT();
  }

  // Only the loopback device renders on request. The output must have room for two samples a
  // frame.
  bool Render(int16_t* out, int frames) override {
    if (!loopback_ || device_ == nullptr || context_ == nullptr || frames <= 0) return false;
    Current();
    // Lets through what SetListener has held back, in case no Commit came before the rendering.
    alProcessUpdatesSOFT();
    // Mixed as floats and converted here: the library dithers its own 16-bit output, which would
    // leave noise where the mix is silent. Mixed in pieces shorter than the stream's queue, so
    // that the stream is topped up between them.
    std::vector<float> mix(static_cast<size_t>(kStreamFrames) * 2);
    for (int done = 0; done < frames;) {
      const int piece = std::min(frames - done, kStreamFrames);
      PumpStream();
      alcRenderSamplesSOFT(device_, mix.data(), piece);
      for (size_t i = 0; i < static_cast<size_t>(piece) * 2; ++i) {
        // A mix value of 1.0 becomes 32768, one more than 16 bits can hold, so it is limited to
        // 32767 and loud passages clip rather than wrap.
        const float v = std::clamp(mix[i] * 32768.0f, -32768.0f, 32767.0f);
        out[static_cast<size_t>(done) * 2 + i] = static_cast<int16_t>(std::lrint(v));
      }
      done += piece;
    }
    return true;
  }

  // The old stream is closed before the fill is replaced, so the pump thread has ended and cannot
  // call the old function with the new user pointer. A null fill just ends the stream. The new
  // fill may run before this returns, so the caller must not hold a lock that the fill takes.
  void SetStream(StreamFill fill, void* user, int rate) override {
    if (context_ != nullptr) {
      Current();
      CloseStreamSource();
    }
    AudioDevice::SetStream(fill, user, rate > 0 ? rate : 44100);
    if (context_ != nullptr && fill != nullptr) OpenStreamSource();
  }

  // Reached from the pump thread and from Render; the lock keeps refills from overlapping each
  // other or the closing of the stream. Without a stream source it does nothing.
  void PumpStream() override {
    std::lock_guard<std::mutex> guard(streamLock_);
    if (context_ == nullptr || streamSource_ == 0 || streamFill_ == nullptr) return;
    Current();
    ALint processed = 0;
    alGetSourcei(streamSource_, AL_BUFFERS_PROCESSED, &processed);
    // Buffers that have been played are taken off the front, refilled and queued again at the end,
    // so the same few circulate.
    for (; processed > 0; --processed) {
      ALuint buffer = 0;
      alSourceUnqueueBuffers(streamSource_, 1, &buffer);
      FillStreamBuffer(buffer);
    }
    ALint state = AL_STOPPED;
    alGetSourcei(streamSource_, AL_SOURCE_STATE, &state);
    // An underrun stops the source; it goes on with what is queued.
    if (state != AL_PLAYING) alSourcePlay(streamSource_);
  }

 private:
  // Besides checking the index, this makes the context current, which the callers rely on for
  // their OpenAL calls. The pointer holds only until MakeChannels or Close changes the list.
  AlChannel* At(int channel) {
    if (context_ == nullptr || channel < 0 || channel >= static_cast<int>(channels_.size())) {
      return nullptr;
    }
    Current();
    return &channels_[static_cast<size_t>(channel)];
  }
  void Current() {
    if (alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
  }
  // The cut-off changes only what the source gets, not the stored gain, so a sound returns at its
  // set volume once it is back in range. The distance is measured in world units on both sides.
  void ApplyGain(const AlChannel& c) {
    float gain = c.gain;
    if (c.threeD) {
      const double dx = c.position.x - listener_.x;
      const double dy = c.position.y - listener_.y;
      const double dz = c.position.z - listener_.z;
      if (std::sqrt(dx * dx + dy * dy + dz * dz) > c.maxDistance) gain = 0.0f;
    }
    alSourcef(c.source, AL_GAIN, gain);
  }

  static constexpr int kStreamFrames = 1024;
  // Four buffers of 1024 frames hold about 93 ms at 44100, which leaves room for several of the
  // pump thread's 20 ms pauses.
  static constexpr int kStreamBuffers = 4;

  // Any failure leaves the stream source at 0, the mark by which PumpStream and CloseStreamSource
  // know that there is no stream. The device itself stays usable.
  void OpenStreamSource() {
    std::lock_guard<std::mutex> guard(streamLock_);
    Current();
    alGetError();
    alGenSources(1, &streamSource_);
    if (alGetError() != AL_NO_ERROR) {
      streamSource_ = 0;
      return;
    }
    alSourcei(streamSource_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(streamSource_, AL_ROLLOFF_FACTOR, 0.0f);
    alSource3f(streamSource_, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alGenBuffers(kStreamBuffers, streamBuffers_);
    if (alGetError() != AL_NO_ERROR) {
      alDeleteSources(1, &streamSource_);
      streamSource_ = 0;
      return;
    }
    // The queue is filled before playing starts, so the fill is called four times on the caller's
    // thread with the stream's lock held.
    for (ALuint buffer : streamBuffers_) FillStreamBuffer(buffer);
    alSourcePlay(streamSource_);
    // A real output plays on by itself, with or without the move cycle (the front end has
    // none): the stream is topped up from a thread of its own.
    if (!loopback_) {
      // Has to be cleared before the thread starts, because closing an earlier stream left it set.
      pumpStop_ = false;
      pump_ = std::thread([this] {
        while (!pumpStop_.load()) {
          PumpStream();
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      });
    }
  }

  void CloseStreamSource() {
    // The thread is joined before the lock is taken: it needs that lock in PumpStream, and waiting
    // for it while holding the lock would never end.
    if (pump_.joinable()) {
      pumpStop_ = true;
      pump_.join();
    }
    std::lock_guard<std::mutex> guard(streamLock_);
    if (streamSource_ == 0) return;
    alSourceStop(streamSource_);
    alSourcei(streamSource_, AL_BUFFER, 0);
    alDeleteSources(1, &streamSource_);
    alDeleteBuffers(kStreamBuffers, streamBuffers_);
    streamSource_ = 0;
  }

  // The caller must hold the stream's lock, as the scratch buffer is shared. It is zeroed each
  // time, so whatever the fill leaves unwritten is silence. One buffer is 1024 frames of two
  // 16-bit samples, 4096 bytes.
  void FillStreamBuffer(ALuint buffer) {
    streamPiece_.assign(static_cast<size_t>(kStreamFrames) * 2, 0);
    streamFill_(streamUser_, streamPiece_.data(), kStreamFrames);
    alBufferData(buffer, AL_FORMAT_STEREO16, streamPiece_.data(),
                 static_cast<ALsizei>(streamPiece_.size() * sizeof(int16_t)), streamRate_);
    alSourceQueueBuffers(streamSource_, 1, &buffer);
  }

  // Lock order: the stream's lock, then the music device's own (its fill takes it).
  std::mutex streamLock_;
  std::thread pump_;
  std::atomic<bool> pumpStop_{false};
  ALuint streamSource_ = 0;
  ALuint streamBuffers_[kStreamBuffers] = {};
  std::vector<int16_t> streamPiece_;
  bool loopback_ = false;
  bool threeD_ = false;
  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  ALCint voices_ = 0;
  int primary_ = 0;
  // In world units, unscaled, to be compared with the channels' positions.
  Vec3 listener_;
  std::vector<AlChannel> channels_;
};

}  // namespace

std::unique_ptr<AudioDevice> MakeOpenAlDevice(bool loopback) {
  return std::make_unique<OpenAlDevice>(loopback);
}

}  // namespace platform::audio
