// The null music device and the recording fake.

#include "platform/audio/music_device.h"

namespace platform::audio {

namespace {

// Stands in where there is no music: Play reports success although IsPlaying stays false, so
// callers need no special case. Only a negative port index is accepted, as there are no ports.
class NullMusicDevice : public MusicDevice {
 public:
  bool Active() const override { return false; }
  std::vector<std::string> PortNames() override { return {}; }
  bool ChoosePort(int index) override { return index < 0; }
  void SetAttenuation(int, int) override {}
  bool IsPlaying() override { return false; }
  bool Play(const uint8_t*, size_t) override { return true; }
  void Stop() override {}
  void Close() override {}
  const std::string& LastError() const override { return error_; }

 private:
  std::string error_;
};

}  // namespace

std::unique_ptr<MusicDevice> MakeNullMusicDevice() {
  return std::make_unique<NullMusicDevice>();
}

bool FakeMusicDevice::ChoosePort(int index) {
  log.push_back("port " + std::to_string(index));
  // With two ports, 1 passes and 2 is refused, keeping the earlier choice; negative indexes pass
  // even with no ports.
  if (index >= static_cast<int>(ports.size())) return false;
  chosenPort = index;
  return true;
}

void FakeMusicDevice::SetAttenuation(int hundredths, int fade) {
  attenuation = hundredths;
  fadeMs = fade;
  log.push_back("level " + std::to_string(hundredths) + " " + std::to_string(fade));
}

bool FakeMusicDevice::Play(const uint8_t* data, size_t length) {
  // Checked before refuse, so an inactive device reports success and records nothing.
  if (!active) return true;
  if (refuse) {
    error_ = "refused";
    // A refused play leaves the previous data, count and playing state as they were.
    return false;
  }
  lastData.assign(data, data + length);
  ++plays;
  playing = true;
  log.push_back("play " + std::to_string(length));
  return true;
}

void FakeMusicDevice::Stop() {
  // Counts and logs each call, even when nothing plays.
  ++stops;
  playing = false;
  log.push_back("stop");
}

}  // namespace platform::audio
