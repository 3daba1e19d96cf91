// The music device over FluidSynth: a synthesiser on one SoundFont plays a standard MIDI file
// from memory through its file player, timed by the samples it renders, and streams into one
// source of the sound output. Nothing here opens an audio driver of FluidSynth's own.
//
// Lock order: the caller's locks (the sound lock), then the device's own.

#include <fluidsynth.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/audio/music_device.h"

namespace platform::audio {

namespace {

// One rate serves the synthesiser, the stream handed to the output and the count of fade frames.
// If they differed, pitch and fade lengths would be wrong.
constexpr int kSynthRate = 44100;
// The synthesiser's own gain is low (0.2): the music's full level is this.
constexpr float kFullGain = 1.0f;

class FluidSynthDevice : public MusicDevice {
 public:
  // Takes ownership of the settings and the synthesiser, which the destructor deletes. The output
  // is not owned: it is asked for again through the function at each use.
  FluidSynthDevice(fluid_settings_t* settings, fluid_synth_t* synth, OutputSource output)
      : settings_(settings), synth_(synth), output_(output) {}

  ~FluidSynthDevice() override {
    // Close comes first because it deletes the player, which still refers to the synthesiser. The
    // synthesiser then goes before the settings it was made from.
    Close();
    delete_fluid_synth(synth_);
    delete_fluid_settings(settings_);
  }

  bool Active() const override { return true; }
  std::vector<std::string> PortNames() override { return {"FluidSynth"}; }
  bool ChoosePort(int index) override { return index < 1; }

  // The fade is linear in gain and starts from the gain reached so far, so a call in mid-fade
  // causes no jump. For example, 500 ms gives 500 * 44100 / 1000 = 22050 frames, and Render adds
  // the step for each of them. Silence set with no fade leaves the sequence running, since the
  // stop belongs to Render's fade branch.
  void SetAttenuation(int hundredths, int fadeMs) override {
    std::lock_guard<std::mutex> guard(lock_);
    target_ = GainOfHundredths(hundredths) * kFullGain;
    const long frames = std::max(0L, static_cast<long>(fadeMs) * kSynthRate / 1000);
    if (frames == 0) {
      gain_ = target_;
      step_ = 0;
      fadeLeft_ = 0;
    } else {
      step_ = (target_ - gain_) / static_cast<float>(frames);
      fadeLeft_ = frames;
    }
    fluid_synth_set_gain(synth_, gain_);
  }

  bool IsPlaying() override {
    std::lock_guard<std::mutex> guard(lock_);
    return player_ != nullptr && fluid_player_get_status(player_) == FLUID_PLAYER_PLAYING;
  }

  bool Play(const uint8_t* data, size_t length) override {
    // Must come before the lock is taken: attaching a stream can call Fill at once on this thread,
    // and Render takes the same non-recursive mutex.
    AttachStream();
    std::lock_guard<std::mutex> guard(lock_);
    StopLocked();
    // The header chunk alone takes 14 bytes: a four-byte tag, a four-byte length and six bytes of
    // data. The old sequence is already stopped here, so a refused file leaves silence.
    if (data == nullptr || length < 14 || std::memcmp(data, "MThd", 4) != 0) {
      error_ = "not a standard MIDI file";
      return false;
    }
    player_ = new_fluid_player(synth_);
    if (player_ == nullptr) {
      error_ = "the MIDI file player cannot be made";
      return false;
    }
    if (fluid_player_add_mem(player_, data, length) != FLUID_OK ||
        fluid_player_play(player_) != FLUID_OK) {
      error_ = "the MIDI file player refused the sequence";
      StopLocked();
      return false;
    }
    return true;
  }

  void Stop() override {
    std::lock_guard<std::mutex> guard(lock_);
    StopLocked();
  }

  void Close() override {
    {
      std::lock_guard<std::mutex> guard(lock_);
      StopLocked();
    }
    // The device's lock is released by now. Taking the stream away can wait for a thread that is
    // inside Render, and that thread needs the lock to finish.
    if (AudioDevice* out = output_ != nullptr ? output_() : nullptr; out != nullptr) {
      if (out == attached_) out->SetStream(nullptr, nullptr, 0);
    }
    attached_ = nullptr;
  }

  const std::string& LastError() const override { return error_; }

 private:
  static void Fill(void* user, int16_t* out, int frames) {
    static_cast<FluidSynthDevice*>(user)->Render(out, frames);
  }

  // Runs at each Play because the output may have been replaced or have lost its stream since the
  // last one. An output that already carries the stream is left alone, so its queue is not
  // interrupted.
  void AttachStream() {
    AudioDevice* out = output_ != nullptr ? output_() : nullptr;
    if (out == nullptr || (out == attached_ && out->HasStream())) return;
    out->SetStream(&Fill, this, kSynthRate);
    attached_ = out;
  }

  // Called by the output for each block of the stream. The gain moves once a block, so a fade is a
  // staircase: 22050 frames in blocks of 1024 take 21 full steps and a last one of 546 frames.
  // Landing on the target exactly removes the rounding left by the additions.
  void Render(int16_t* out, int frames) {
    std::lock_guard<std::mutex> guard(lock_);
    if (fadeLeft_ > 0) {
      const long done = std::min<long>(fadeLeft_, frames);
      gain_ += step_ * static_cast<float>(done);
      fadeLeft_ -= done;
      if (fadeLeft_ == 0) gain_ = target_;
      fluid_synth_set_gain(synth_, std::max(gain_, 0.0f));
      // Faded out: the sequence ends.
      if (fadeLeft_ == 0 && target_ <= 0.0f) StopLocked();
    }
    // Left goes to the even samples and right to the odd ones of the same interleaved buffer. This
    // runs without a player too, so the block is still written.
    fluid_synth_write_s16(synth_, frames, out, 0, 2, out, 1, 2);
  }

  // The caller must hold the lock. The sounds are cut on all channels (-1), because notes whose
  // end the deleted player would have sent would otherwise hang.
  void StopLocked() {
    if (player_ == nullptr) return;
    fluid_player_stop(player_);
    delete_fluid_player(player_);
    player_ = nullptr;
    fluid_synth_all_sounds_off(synth_, -1);
  }

  fluid_settings_t* settings_;
  fluid_synth_t* synth_;
  OutputSource output_;
  AudioDevice* attached_ = nullptr;
  fluid_player_t* player_ = nullptr;
  std::mutex lock_;
  float gain_ = kFullGain;
  float target_ = kFullGain;
  float step_ = 0;
  long fadeLeft_ = 0;
  std::string error_;
};

}  // namespace

std::unique_ptr<MusicDevice> MakeFluidSynthDevice(const std::string& soundFont, OutputSource output,
                                                  std::string& reason) {
  if (soundFont.empty()) {
    reason = "no SoundFont set";
    return nullptr;
  }
  if (std::FILE* f = std::fopen(soundFont.c_str(), "rb"); f != nullptr) {
    std::fclose(f);
  } else {
    reason = "the SoundFont \"" + soundFont + "\" cannot be read";
    return nullptr;
  }
  fluid_settings_t* settings = new_fluid_settings();
  if (settings == nullptr) {
    reason = "the synthesiser's settings cannot be made";
    return nullptr;
  }
  // The settings must be complete before the synthesiser is made from them.
  fluid_settings_setnum(settings, "synth.sample-rate", kSynthRate);
  fluid_settings_setint(settings, "synth.reverb.active", 0);
  fluid_settings_setint(settings, "synth.chorus.active", 0);
  // The player advances with the samples rendered, not with a timer thread of its own.
  fluid_settings_setstr(settings, "player.timing-source", "sample");
  fluid_synth_t* synth = new_fluid_synth(settings);
  if (synth == nullptr) {
    delete_fluid_settings(settings);
    reason = "the synthesiser cannot be made";
    return nullptr;
  }
  // The last argument resets the presets, so that the channels pick their instruments from this
  // SoundFont.
  if (fluid_synth_sfload(synth, soundFont.c_str(), 1) == FLUID_FAILED) {
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    reason = "the SoundFont \"" + soundFont + "\" does not load";
    return nullptr;
  }
  fluid_synth_set_gain(synth, kFullGain);
  return std::make_unique<FluidSynthDevice>(settings, synth, output);
}

}  // namespace platform::audio
