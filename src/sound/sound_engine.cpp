// The output device, its channels and their records, the volumes and the channel search.

#include "sound/sound_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/file_man.h"
#include "sound/engine_sound.h"
#include "sound/music.h"
#include "world/campaign_hooks.h"
#include "world/net_hooks.h"

SoundEngine _Sound;

namespace sound {

// The lock is recursive because locked methods call one another: Init3D calls OpenSoundOutput,
// which calls CloseSound, StopAll and StopChannel, each taking it again on the same thread. A
// plain mutex would deadlock there.
std::recursive_mutex& SoundLock() {
  static std::recursive_mutex lock;
  return lock;
}

namespace {

std::array<SWord, 512> MakeVolumeTable() {
  std::array<SWord, 512> table{};
  // Set by hand because the logarithm of 0 has no finite value. The loop fills the rest: entry 255
  // is 1000 * log2(255 / 511), truncated to -1002, and entry 511 is 0.
  table[0] = -10000;
  for (int i = 1; i < 512; ++i) {
    table[static_cast<size_t>(i)] = static_cast<SWord>(std::trunc(1000.0 * std::log2(i / 511.0)));
  }
  return table;
}

}  // namespace

// The mask keeps the lookup inside the table but wraps instead of clamping: 512 reads entry 0, the
// quietest. Callers must bring v into 0..511 first.
SWord VolumeAttenuation(int v) {
  static const std::array<SWord, 512> table = MakeVolumeTable();
  return table[static_cast<size_t>(v & 511)];
}

// Works in int so that negating -0x8000 cannot overflow. Directions behind mirror to the front:
// 0x6000 becomes 0x2000, which shifts to 256. The clamp to 0x3FFF keeps a full side at 511 rather
// than 512.
int PanOfAngle(SWord angle) {
  int a = angle;
  if (a > 0x4000) a = 0x8000 - a;
  if (a < -0x4000) a = -0x8000 - a;
  a = std::clamp(a, -0x3FFF, 0x3FFF);
  // Rounds towards zero so that the two sides are alike.
  return a >= 0 ? a >> 5 : -((-a) >> 5);
}

int PanAttenuation(int p) {
  p = std::clamp(p, -511, 511);
  if (p == 0) return 0;
  // For p = 256 this reads entry 255, -1002, so the result is 1002, or -1002 for p = -256. At the
  // full 511 it reads entry 0 and gives 10000.
  const int side = -VolumeAttenuation(511 - std::abs(p));
  return p > 0 ? side : -side;
}

int ClampFrequency(int hertz) {
  return std::clamp(hertz, 100, 44100);
}

int ChannelCountFor(int asked, int voices) {
  const int count = std::min(std::max(asked, 4), voices);
  return count < 3 ? 16 : count;
}

}  // namespace sound

namespace {

void WriteDefaults(UByte* b) {
  const std::pair<int, SWord> defaults[] = {
      {SET_EFFECTS, 125}, {SET_ENGINE, 100},    {SET_MUSIC, 64},
      {SET_SPEECH, 90},   {SET_FRONT_END, 125}, {SET_FURTHER, 64},
  };
  for (const auto& [at, v] : defaults) {
    b[at] = static_cast<UByte>(v & 0xFF);
    b[at + 1] = static_cast<UByte>((v >> 8) & 0xFF);
  }
}

// The record the engine falls back on before the campaign installs its own: the defaults.
std::array<UByte, 1735>& LocalSettings() {
  static std::array<UByte, 1735> bytes = [] {
    std::array<UByte, 1735> b{};
    WriteDefaults(b.data());
    return b;
  }();
  return bytes;
}

// Asked afresh on every access, so reads and writes move to the campaign's record as soon as there
// is one. Values written to the local record before that are not copied across.
UByte* SettingsBytes() {
  UByte* bytes = GetCampaignHooks().gameSettingsBytes();
  return bytes != nullptr ? bytes : LocalSettings().data();
}

std::unique_ptr<platform::audio::AudioDevice> DefaultDevice() {
  return platform::audio::MakeOpenAlDevice(false);
}

}  // namespace

SWord SoundEngine::Setting(SoundSetting field) {
  const UByte* b = SettingsBytes() + field;
  // Put together from bytes, low one first, because the fields lie at odd offsets. The cast
  // restores the sign: FF FF reads as -1, which the range checks in SetVolumes rely on.
  return static_cast<SWord>(b[0] | b[1] << 8);
}

void SoundEngine::SetSetting(SoundSetting field, SWord value) {
  UByte* b = SettingsBytes() + field;
  b[0] = static_cast<UByte>(value & 0xFF);
  b[1] = static_cast<UByte>((value >> 8) & 0xFF);
}

ULong SoundEngine::SoundBits() {
  const UByte* b = SettingsBytes() + SETTINGS_SOUND_BITS;
  return ULong(b[0]) | ULong(b[1]) << 8 | ULong(b[2]) << 16 | ULong(b[3]) << 24;
}

void SoundEngine::SetSoundBits(ULong bits) {
  UByte* b = SettingsBytes() + SETTINGS_SOUND_BITS;
  for (int i = 0; i < 4; ++i) b[i] = static_cast<UByte>(bits >> (8 * i));
}

SLong SoundEngine::EffectsVolume() const {
  if (silent_ || records_.empty()) return 0;
  return Setting(SET_EFFECTS);
}

bool SoundEngine::ThreeDOutput() const {
  return session3D_ && (SoundBits() & SETTINGS_3D_SOUND) != 0;
}

std::vector<std::string> SoundEngine::OutputList() {
  sound::SoundGuard guard(sound::SoundLock());
  std::vector<std::string> list{"Default"};
  // Listing needs a device object but not an open output, so one may be made here and is then
  // reused by OpenSoundOutput.
  if (device_ == nullptr) device_ = (factory_ != nullptr ? factory_ : DefaultDevice)();
  for (std::string& name : device_->OutputNames()) list.push_back(name.substr(0, 512));
  return list;
}

std::array<UByte, 16> SoundEngine::OutputId(const std::string& name) {
  std::array<UByte, 16> id{};
  if (name == "Default") return id;
  // Two FNV-1a hashes of the name, with different offsets.
  uint64_t a = 14695981039346656037ull;
  uint64_t b = 1099511628211ull * 31ull;
  for (const char c : name) {
    a = (a ^ static_cast<UByte>(c)) * 1099511628211ull;
    b = (b ^ static_cast<UByte>(c)) * 1099511628211ull;
  }
  for (int i = 0; i < 8; ++i) {
    // Written low byte first by shifting, so a kept id does not depend on the machine's byte
    // order.
    id[static_cast<size_t>(i)] = static_cast<UByte>(a >> (8 * i));
    id[static_cast<size_t>(8 + i)] = static_cast<UByte>(b >> (8 * i));
  }
  return id;
}

bool SoundEngine::UseOutputId(const UByte* id) {
  sound::SoundGuard guard(sound::SoundLock());
  const std::array<UByte, 16> none{};
  if (std::memcmp(id, none.data(), none.size()) == 0) {
    output_ = 0;
    return true;
  }
  const std::vector<std::string> list = OutputList();
  // An id cannot be turned back into a name, so each listed name is hashed and compared. Entry 0
  // is "Default", which has no device name to hash.
  for (size_t i = 1; i < list.size(); ++i) {
    if (std::memcmp(OutputId(list[i]).data(), id, 16) != 0) continue;
    // Must be set before OpenSound, which reaches the device through output_.
    output_ = static_cast<int>(i);
    if (OpenSound()) return true;
    break;
  }
  output_ = 0;
  // A failed attempt has already closed the earlier output, so the default is opened in its place,
  // but only once SelectMidiDevice has run. If no name matched, an output that is open stays as it
  // is.
  if (!list.empty() && ChannelCount() == 0 && deviceSelected_) OpenSound();
  return false;
}

bool SoundEngine::Init3D() {
  sound::SoundGuard guard(sound::SoundLock());
  const bool ok =
      OpenSoundOutput(44100, SOUND_MAX_CHANNELS, false, (SoundBits() & SETTINGS_3D_SOUND) != 0);
  session3D_ = true;
  // Comes after the open because the budget is drawn from the new channel count and the channel
  // layout from session3D_.
  SetVolumes(false);
  return ok;
}

bool SoundEngine::OpenSound() {
  sound::SoundGuard guard(sound::SoundLock());
  const bool ok = OpenSoundOutput(22050, 4, true, false);
  session3D_ = false;
  SetVolumes(false);
  return ok;
}

bool SoundEngine::OpenSoundOutput(int rate, int channels, bool frontEnd, bool threeD) {
  sound::SoundGuard guard(sound::SoundLock());
  // Closing forgets the records; the settings' volumes stay as the player left them.
  CloseSound();
  platform::audio::OutputParams params;
  params.rate = rate;
  params.stereo = !frontEnd;
  params.threeD = threeD;
  params.channelsAsked = std::max(channels, 4);
  session3D_ = !frontEnd;
  if (device_ == nullptr) device_ = (factory_ != nullptr ? factory_ : DefaultDevice)();
  // A failed open leaves the engine silent for the session; the next open tries again. The
  // settings keep their volumes (writing zeros there would outlive the failure in the file).
  const int wanted = output_ - 1;
  // output_ counts "Default" as 0, so the device's own names start at 1 there and at 0 here.
  // Default is passed as -1.
  if (!device_->Open(params, wanted >= 0 ? wanted : -1)) {
    silent_ = true;
    return channels == 0;
  }
  const int count = sound::ChannelCountFor(params.channelsAsked, device_->FreeVoices());
  // The count can exceed the free voices (32 asked with 2 free gives 16), so what the device
  // really made decides how many records there are.
  const int made = std::min(device_->MakeChannels(count), SOUND_MAX_CHANNELS);
  // Done before the base rate is chosen, so a settings record with the bit set cannot bring 22050
  // back on a low-memory machine.
  if (lowMemory_) SetSoundBits(SoundBits() & ~SETTINGS_HIGH_QUALITY);
  baseRate_ = (SoundBits() & SETTINGS_HIGH_QUALITY) != 0 ? 22050 : 11025;
  // Closing and refilling the list ends the life of the old records, so a ChannelRecord pointer
  // must not be kept across an open.
  records_.assign(static_cast<size_t>(std::max(made, 0)), ChannelRecord{});
  for (int i = 0; i < made; ++i) records_[static_cast<size_t>(i)].channel = i;
  if (records_.empty()) {
    device_->Close();
    silent_ = true;
    return false;
  }
  silent_ = false;
  device_->SetListener(platform::audio::Vec3{}, platform::audio::Vec3{},
                       platform::audio::Vec3{0, 0, 1}, platform::audio::Vec3{0, 1, 0});
  device_->Commit();
  return true;
}

void SoundEngine::SelectMidiDevice(void*) {
  sound::SoundGuard guard(sound::SoundLock());
  if (deviceSelected_) return;
  deviceSelected_ = true;
  ClearSpeechPreloads();
  SetSetting(SET_MAP_CUE, 80);
  // Samples at 22050 Hz need the memory of the larger set.
  lowMemory_ = File_Man.memoryK() != 0 && File_Man.memoryK() < 65536;
  SetSoundBits(lowMemory_ ? SoundBits() & ~SETTINGS_HIGH_QUALITY
                          : SoundBits() | SETTINGS_HIGH_QUALITY);
  sound::MakeMusicDevice();
  OpenSound();
  sound::ResetMusicState();
  sound::ResetEngineParams();
  LoadVolumeTable();
}

void SoundEngine::SetVolumes(bool threeD) {
  sound::SoundGuard guard(sound::SoundLock());
  budget_ = ChannelCount() / 3;
  const SWord effects = Setting(SET_EFFECTS);
  if (threeD) {
    if (effects >= 0 && effects <= 127) {
      if (device_ != nullptr) {
        // Settings of 126 and 127 go past the table: 127 * 511 / 125 is 519, which the mask in
        // VolumeAttenuation would turn into 7, nearly silent. The minimum holds them at 511, the
        // same as 125.
        device_->SetPrimaryVolume(sound::VolumeAttenuation(std::min(effects * 511 / 125, 511)));
      }
      if (!samplesPreloaded_) PreloadSamples();
      if (!sideSpeechPreloaded_ && !GetNetHooks().isPlayback()) PreloadSideSpeech();
    } else {
      // An effects setting out of range turns off speech too. The speech setting is read again
      // below, so the layout then gives it no channel.
      SetSetting(SET_EFFECTS, 0);
      SetSetting(SET_SPEECH, 0);
    }
  } else {
    const SWord frontEnd = Setting(SET_FRONT_END);
    if ((frontEnd != 0 || Setting(SET_SPEECH) != 0) && device_ != nullptr) {
      device_->SetPrimaryVolume(0);
    }
    if (frontEnd < 0 || frontEnd > 127) SetSetting(SET_FRONT_END, 0);
  }
  // The factor is in 128ths: a setting of 100 with a factor of 64 gives 50.
  engineVolume_ = records_.empty() ? 0 : (Setting(SET_ENGINE) * engineFactor_) >> 7;
  const bool speech = Setting(SET_SPEECH) != 0;
  if (session3D_) {
    // In 3D the effects search starts above channels 0 and 1, and above channel 2 as well when
    // speech is on. With speech off, channel 2 goes to the effects.
    speechChannel_ = 2;
    firstEffects_ = speech ? 3 : 2;
  } else {
    speechChannel_ = 0;
    firstEffects_ = speech ? 1 : 0;
  }
  mapCueVolume_ = Setting(SET_MAP_CUE);
  sound::SetMusicMasterVolume(Setting(SET_MUSIC));
}

void SoundEngine::PreloadSamples() {
  for (SLong id = 0x731C; id <= 0x73C3; ++id) {
    if (id == SAMPLE_LOOPS_AFTER || id == SAMPLE_LOOPS_BEFORE) continue;
    LoadSample(id, false);
  }
  // Set whatever the single loads returned, so SetVolumes does not go through the whole range
  // again.
  samplesPreloaded_ = true;
}

void SoundEngine::ClearRecord(ChannelRecord& record) {
  // The channel number is the record's only link to the device and must outlive the reset.
  const int channel = record.channel;
  record = ChannelRecord{};
  record.channel = channel;
}

void SoundEngine::StopChannel(ChannelRecord& record) {
  sound::SoundGuard guard(sound::SoundLock());
  if (device_ != nullptr && device_->Playing(record.channel)) device_->Stop(record.channel);
  // The reservation belongs to the channel, not to the sound on it, so it survives a stop. The
  // lock does not.
  const UByte reserved = record.reserved;
  ClearRecord(record);
  record.reserved = reserved;
}

void SoundEngine::StopAll() {
  sound::SoundGuard guard(sound::SoundLock());
  for (ChannelRecord& record : records_) StopChannel(record);
  sound::ResetEngineParams();
}

void SoundEngine::KillAll() {
  sound::SoundGuard guard(sound::SoundLock());
  // Channels stop before the samples are unloaded, since their records point into the sample
  // slots.
  StopAll();
  sound::StopMusic();
  UnloadSamples();
  sound::ResetEngineParams();
  sound::ResetMusicState();
}

void SoundEngine::StopItemSounds(item* it) {
  sound::SoundGuard guard(sound::SoundLock());
  if (EffectsVolume() == 0) return;
  for (ChannelRecord& record : records_) {
    if (record.sample != nullptr && record.owner == it) StopChannel(record);
  }
}

void SoundEngine::ItemGone(item* it) {
  sound::SoundGuard guard(sound::SoundLock());
  // Unattached sounds of the item forget it too: a later item at the same address must not be
  // taken for this one.
  for (ChannelRecord& record : records_) {
    // Sounds without an item have a null owner, so a null item would match them and be read on the
    // next line. The item must still be alive here, as its last position is copied for the sound
    // to go on from.
    if (record.owner == it && it != nullptr) {
      record.position = it->World;
      record.attached = 0;
      record.owner = nullptr;
      record.kept = 1;
    }
  }
}

void SoundEngine::CloseSound() {
  sound::SoundGuard guard(sound::SoundLock());
  // Has to run while the device is open and the records exist. The device object itself is kept
  // for the next open.
  StopAll();
  records_.clear();
  if (device_ != nullptr) device_->Close();
}

int SoundEngine::FindChannel(SampleSlot* sample, item* it, ChannelSearch search, int lowSlot,
                             int highSlot, bool& existing) {
  sound::SoundGuard guard(sound::SoundLock());
  existing = false;
  // A restart may find its sample on any channel, so it also looks below the first effects
  // channel.
  const int start = search == ChannelSearch::kRestart ? 0 : firstEffects_;
  int best = -1;
  SLong bestScore = 0;
  int freeRecord = -1;
  for (int r = std::max(start, 0); r < ChannelCount(); ++r) {
    ChannelRecord& record = Record(r);
    if (record.reserved != 0) continue;
    if (record.locked == 0) {
      // Scores grow by one for each search that passes the record, so the highest marks the best
      // one to take over. On equal scores the lower index wins.
      ++record.score;
      if (best < 0 || record.score > bestScore) {
        best = r;
        bestScore = record.score;
      }
    }
    // Finished sounds are collected here, which frees their records for this very search. The
    // device is not tested for null because records exist only after a successful open.
    if (record.sample != nullptr && !device_->Playing(record.channel)) ClearRecord(record);
    if (record.sample == nullptr) {
      if (freeRecord < 0) freeRecord = r;
      continue;
    }
    const int slot = record.sample->slot;
    const bool inRange = record.owner == it && slot > lowSlot && slot < highSlot;
    switch (search) {
      case ChannelSearch::kPlain:
        // Only a loop counts as already playing. A second one-shot of the same sample and item
        // gets a channel of its own.
        if (record.sample == sample && record.owner == it && record.looped != 0) {
          existing = true;
          return r;
        }
        break;
      case ChannelSearch::kInRange:
        if (inRange) {
          existing = true;
          return r;
        }
        break;
      case ChannelSearch::kReplaceInRange:
        if (inRange) {
          StopChannel(record);
          return r;
        }
        break;
      case ChannelSearch::kRestart:
        if (record.sample == sample) {
          StopChannel(record);
          return r;
        }
        break;
    }
  }
  if (freeRecord >= 0) return freeRecord;
  // With nothing free, the sound must earn its place: slot 10 has priority 80, so the oldest
  // record needs a score of 80. Low slots therefore take over sooner, and a null sample never
  // does.
  if (best >= 0 && sample != nullptr && bestScore >= sample->priority) {
    StopChannel(Record(best));
    return best;
  }
  return -1;
}

void SoundEngine::SetListenerState(bool exists, const Coords3D& position, SWord heading) {
  sound::SoundGuard guard(sound::SoundLock());
  listenerExists_ = exists;
  listener_ = position;
  listenerHeading_ = heading;
}

void SoundEngine::ResetForTests() {
  sound::SoundGuard guard(sound::SoundLock());
  CloseSound();
  UnloadSamples();
  device_.reset();
  factory_ = nullptr;
  slotCount_ = 0;
  budget_ = 0;
  firstEffects_ = 0;
  speechChannel_ = 0;
  speechPreloaded_ = false;
  sideSpeechPreloaded_ = false;
  output_ = 0;
  session3D_ = false;
  silent_ = false;
  deviceSelected_ = false;
  samplesPreloaded_ = false;
  lowMemory_ = false;
  baseRate_ = 11025;
  engineFactor_ = 0;
  engineVolume_ = 0;
  mapCueVolume_ = 0;
  loopedEffectVolume_ = 0;
  controlled_ = nullptr;
  listenerExists_ = false;
  listener_ = Coords3D{};
  listenerHeading_ = 0;
  unloadSlot_ = 0;
  LocalSettings() = {};
  // Needed after the wipe above, which also clears the fields that have defaults.
  WriteDefaults(LocalSettings().data());
}
