// The speech channel and the preloading of speech banks.

#include <algorithm>

#include "core/file_man.h"
#include "sound/sound_engine.h"
#include "sound/sound_queue.h"
#include "sound/speech_bank.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/persons2.h"

namespace {

// Installed memory at which banks are preloaded; 0 means not measured (plenty).
constexpr ULong kControllerPreloadK = 8192;
constexpr ULong kSidePreloadK = 32768;

bool MemoryAtLeast(ULong k) {
  const ULong have = File_Man.memoryK();
  return have == 0 || have >= k;
}

// The scale lets the same conversion serve positions at 1.0 and velocities at 0.01.
platform::audio::Vec3 SpeechVec(const Coords3D& c, float scale = 1.0f) {
  return {static_cast<float>(c.X) * scale, static_cast<float>(c.Y) * scale,
          static_cast<float>(c.Z) * scale};
}

}  // namespace

// Starts one utterance on the single channel kept for speech and returns its record, which the
// caller hands to SpeechDone until that returns true. Null means nothing was started.
ChannelRecord* SoundEngine::PlaySpeech(const UByte* buffer, ULong length, SLong volume,
                                       SLong rate) {
  sound::SoundGuard guard(sound::SoundLock());
  const SWord speechVolume = Setting(SET_SPEECH);
  if (!OutputOpen() || speechVolume <= 0 || speech::SessionMuted()) return nullptr;
  if (buffer == nullptr || length == 0) return nullptr;
  if (speechChannel_ < 0 || speechChannel_ >= ChannelCount()) return nullptr;
  ChannelRecord& record = Record(speechChannel_);
  // A channel still sounding refuses the new speech instead of cutting off the old, and the check
  // comes before ClearRecord so that the running utterance keeps its record.
  if (device_->Playing(record.channel)) return nullptr;
  ClearRecord(record);
  record.reserved = 1;
  record.looped = 0;
  platform::audio::WaveFormat format;
  format.rate = speech::kSampleRate;
  format.bits = 8;
  format.channels = 1;
  if (!device_->LoadBuffer(record.channel, format, buffer, length)) {
    record.reserved = 0;
    return nullptr;
  }
  // The samples are loaded at the banks' own rate, and the requested rate is applied afterwards as
  // a playback frequency, so a different rate shifts the pitch and length of the voice.
  device_->SetFrequency(record.channel, sound::ClampFrequency(static_cast<int>(rate)));
  // The setting scales the caller's volume: a setting of 100 with volume 127 gives 12700 >> 5 =
  // 396, and anything above 511 is held there.
  const int v = std::clamp(static_cast<int>((SLong{speechVolume} * volume) >> 5), 0, 511);
  device_->SetVolume(record.channel, sound::VolumeAttenuation(v));
  // On a 3D output the voice is placed at the listener with the listener's own velocity, so
  // neither distance nor relative motion colours it. KeepSpeechAtListener repeats this as the
  // listener moves.
  if (ThreeDOutput()) {
    const sound::ListenerData& l = sound::Listener();
    device_->Set3D(record.channel, SpeechVec(l.position), SpeechVec(l.velocity, 0.01f), 10000.0f,
                   1000000.0f);
  }
  device_->Play(record.channel, false);
  return &record;
}

bool SoundEngine::SpeechChannelBusy() {
  sound::SoundGuard guard(sound::SoundLock());
  if (!OutputOpen() || Setting(SET_SPEECH) <= 0 || speech::SessionMuted()) return false;
  if (speechChannel_ < 0 || speechChannel_ >= ChannelCount()) return false;
  return device_ != nullptr && device_->Playing(Record(speechChannel_).channel);
}

// Polls an utterance, or ends it at once when cutShort is set. True means the caller must drop its
// pointer, because the record has been cleared or is no longer in the table.
bool SoundEngine::SpeechDone(ChannelRecord* channel, bool cutShort) {
  sound::SoundGuard guard(sound::SoundLock());
  if (channel == nullptr) return true;
  // A record of an output since closed is no longer ours to touch.
  const bool ours = !records_.empty() && channel >= records_.data() &&
                    channel < records_.data() + records_.size();
  if (!ours) return true;
  const bool playing = device_ != nullptr && device_->Playing(channel->channel);
  if (playing && !cutShort) return false;
  if (cutShort && device_ != nullptr) {
    device_->Stop(channel->channel);
    device_->Rewind(channel->channel);
  }
  ClearRecord(*channel);
  return true;
}

void SoundEngine::KeepSpeechAtListener(ChannelRecord* channel) {
  sound::SoundGuard guard(sound::SoundLock());
  const bool ours = !records_.empty() && channel >= records_.data() &&
                    channel < records_.data() + records_.size();
  if (!ours || device_ == nullptr || !ThreeDOutput()) return;
  const sound::ListenerData& l = sound::Listener();
  device_->Set3D(channel->channel, SpeechVec(l.position), SpeechVec(l.velocity, 0.01f), 10000.0f,
                 1000000.0f);
}

// The flag is set before the volume and memory tests, so a refused preload is not tried again
// until ClearSpeechPreloads resets it.
void SoundEngine::PreLoadSpeech() {
  if (speechPreloaded_) return;
  speechPreloaded_ = true;
  if (Setting(SET_SPEECH) == 0 || !MemoryAtLeast(kControllerPreloadK)) return;
  speech::PreloadVoice(8, false, false);
  speech::PreloadVoice(10, false, false);
}

bool SoundEngine::PreloadSideSpeech() {
  const AirStruc* player = Persons2::PlayerSeenAC;
  if (player == nullptr || Setting(SET_SPEECH) == 0 || !MemoryAtLeast(kSidePreloadK)) {
    // Off for this session only: the saved volume stays as the player set it.
    speech::SetSessionMuted(true);
    return false;
  }
  if (player->Nationality() == 1) {
    for (int v : {0, 1, 4, 5, 11, 8}) speech::PreloadVoice(v, true, false);
  } else {
    for (int v : {2, 3, 6, 7, 12}) speech::PreloadVoice(v, false, true);
  }
  sideSpeechPreloaded_ = true;
  return true;
}

// Resets only the two flags; a session mute set by PreloadSideSpeech stays in force.
void SoundEngine::ClearSpeechPreloads() {
  speechPreloaded_ = false;
  sideSpeechPreloaded_ = false;
}
