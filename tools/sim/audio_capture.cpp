#include "audio_capture.h"

#include <cinttypes>

#include "platform/audio/audio_device.h"
#include "sim/host/instance_3d.h"
#include "sim/host/view_3d.h"
#include "sound/radio_chatter.h"
#include "sound/sound_engine.h"
#include "world/sound_hooks.h"

namespace simtool {

namespace {

std::unique_ptr<platform::audio::AudioDevice> LoopbackDevice() {
  return platform::audio::MakeOpenAlDevice(true);
}

void PutLE(FILE* f, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
}

void WriteHeader(FILE* f, uint64_t frames) {
  const uint64_t data = frames * 4;
  const uint32_t dataBytes = data > 0xFFFFFFF0u ? 0xFFFFFFF0u : static_cast<uint32_t>(data);
  std::fwrite("RIFF", 1, 4, f);
  PutLE(f, dataBytes + 36, 4);
  std::fwrite("WAVEfmt ", 1, 8, f);
  PutLE(f, 16, 4);
  PutLE(f, 1, 2);  // PCM
  PutLE(f, 2, 2);  // stereo
  PutLE(f, AudioCapture::kRate, 4);
  PutLE(f, AudioCapture::kRate * 4, 4);
  PutLE(f, 4, 2);
  PutLE(f, 16, 2);
  std::fwrite("data", 1, 4, f);
  PutLE(f, dataBytes, 4);
}

}  // namespace

void AudioCapture::UseLoopback() {
  _Sound.SetDeviceFactory(&LoopbackDevice);
}

bool AudioCapture::Open(const std::string& path, Inst3d* instance, ViewPoint* viewPoint,
                        std::string& error) {
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    error = "cannot write " + path;
    return false;
  }
  WriteHeader(file_, 0);
  // A view without a draw thread: the runner reports its frames.
  view_ = new View3d(instance, nullptr, nullptr, false);
  view_->viewPoint.store(viewPoint);
  // A run without the player's settings file has every volume at 0: it is heard at the
  // program's default volumes (the sound fields are read by the sound alone).
  if (SoundEngine::Setting(SET_EFFECTS) == 0 && SoundEngine::Setting(SET_SPEECH) == 0) {
    SoundEngine::SetSetting(SET_EFFECTS, 125);
    SoundEngine::SetSetting(SET_ENGINE, 100);
    SoundEngine::SetSetting(SET_SPEECH, 90);
  }
  // The device chosen as the 3D master does at start-up (with it the sample volume table, without
  // which no effect or engine sound plays), then the 3D output, as a view sets it up.
  const SoundHooks& sound = GetSoundHooks();
  sound.selectMidiDevice(nullptr);
  SoundEngine::SetSoundBits(SoundEngine::SoundBits() | SETTINGS_3D_SOUND);
  sound.init3D();
  sound.setVolumes(true);
  if (_Sound.Device() == nullptr || !_Sound.OutputOpen()) {
    error = "the loopback sound output did not open";
    return false;
  }
  buffer_.assign(static_cast<size_t>(kFramesPerTick) * 2, 0);
  contexts_ = _Radio.contextCount.load();
  return true;
}

void AudioCapture::BeforeTick() {
  if (view_ != nullptr) view_->MarkFrameDone();
}

bool AudioCapture::AfterTick(long tick, FILE* events) {
  if (file_ == nullptr) return false;
  if (events != nullptr && _Radio.contextCount.load() != contexts_) {
    contexts_ = _Radio.contextCount.load();
    const RadioChatter::Said said = _Radio.LastSaid();
    std::fprintf(events, "radio said %ld script 0x%" PRIx32 " voice %d length %" PRIu32 "\n", tick,
                 static_cast<uint32_t>(said.script), static_cast<int>(said.voice),
                 static_cast<uint32_t>(said.length));
  }
  platform::audio::AudioDevice* device = _Sound.Device();
  std::fill(buffer_.begin(), buffer_.end(), int16_t{0});
  if (device != nullptr) {
    sound::SoundGuard guard(sound::SoundLock());
    device->Render(buffer_.data(), kFramesPerTick);
  }
  // Little-endian whatever the machine: byte by byte into one block, one write.
  bytes_.resize(buffer_.size() * 2);
  for (size_t i = 0; i < buffer_.size(); ++i) {
    const auto v = static_cast<uint16_t>(buffer_[i]);
    bytes_[2 * i] = static_cast<uint8_t>(v & 0xFF);
    bytes_[2 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
  std::fwrite(bytes_.data(), 1, bytes_.size(), file_);
  frames_ += kFramesPerTick;
  if (std::ferror(file_) != 0) failed_ = true;
  return !failed_;
}

bool AudioCapture::Close(std::string& error) {
  // The view point is the runner's: the view lets go of it before it goes.
  if (view_ != nullptr) view_->viewPoint.store(nullptr);
  delete view_;
  view_ = nullptr;
  if (file_ == nullptr) return true;
  std::fseek(file_, 0, SEEK_SET);
  WriteHeader(file_, frames_);
  const bool ok = std::fclose(file_) == 0 && !failed_;
  file_ = nullptr;
  if (!ok) error = "the sound file could not be written";
  return ok;
}

}  // namespace simtool
