#pragma once
// The music device: plays one standard MIDI file from memory at a level that fades over time.
// Back ends: the null device (never active: every operation does nothing), a synthesiser over
// FluidSynth that streams into the sound output, and a recording fake for tests.
//
// Failures are warnings: the device says why (LastError) and stays inactive or silent; nothing
// here ends the program.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_device.h"

namespace platform::audio {

class MusicDevice {
 public:
  virtual ~MusicDevice() = default;
  // Whether the device makes sound at all.
  virtual bool Active() const = 0;
  // The ports the device offers (without the default).
  virtual std::vector<std::string> PortNames() = 0;
  // Port index of PortNames, -1 the default. False when it cannot be used.
  virtual bool ChoosePort(int index) = 0;
  // The attenuation in hundredths of a decibel, reached linearly over fadeMs of playing time
  // (0: at once). Reaching silence by a fade ends the sequence.
  virtual void SetAttenuation(int hundredths, int fadeMs) = 0;
  virtual bool IsPlaying() = 0;
  // Plays a standard MIDI file from memory, replacing the one playing. False (with LastError)
  // when it is refused.
  virtual bool Play(const uint8_t* data, size_t length) = 0;
  virtual void Stop() = 0;
  virtual void Close() = 0;
  virtual const std::string& LastError() const = 0;
};

// Never active.
std::unique_ptr<MusicDevice> MakeNullMusicDevice();
// FluidSynth on the SoundFont, streaming into the output that `output` returns when asked (the
// sound engine's device, which reopens for each session). Null with a reason when the SoundFont
// cannot be read or the synthesiser not made.
using OutputSource = AudioDevice* (*)();
std::unique_ptr<MusicDevice> MakeFluidSynthDevice(const std::string& soundFont, OutputSource output,
                                                  std::string& reason);

// A recording stand-in for tests.
class FakeMusicDevice : public MusicDevice {
 public:
  bool active = true;
  bool playing = false;
  bool refuse = false;
  std::vector<std::string> ports{"Fake synth"};
  int attenuation = 0;
  int fadeMs = 0;
  int plays = 0;
  int stops = 0;
  int chosenPort = -2;
  std::vector<uint8_t> lastData;
  std::vector<std::string> log;

  bool Active() const override { return active; }
  std::vector<std::string> PortNames() override { return ports; }
  bool ChoosePort(int index) override;
  void SetAttenuation(int hundredths, int fade) override;
  bool IsPlaying() override { return active && playing; }
  bool Play(const uint8_t* data, size_t length) override;
  void Stop() override;
  void Close() override { log.push_back("close"); }
  const std::string& LastError() const override { return error_; }

 private:
  std::string error_;
};

}  // namespace platform::audio
