#pragma once
// The sound engine (_Sound): the output device, its channels and the records of what each plays,
// the sample slots and the play operations. Every call that plays, stops or changes a sound holds
// the sound lock.
//
// Lock order: the sound lock is the only lock taken by sound calls; it is taken recursively (play
// operations call one another) and no other lock is taken inside it.

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/file_block.h"
#include "core/types.h"
#include "platform/audio/audio_device.h"
#include "world/item.h"

namespace sound {

// The sound lock.
std::recursive_mutex& SoundLock();
using SoundGuard = std::lock_guard<std::recursive_mutex>;

// Attenuation of channel volume v (0..511) in hundredths of a decibel: 0 gives -10000, else
// 1000 * log2(v / 511) truncated (each halving is -10 dB).
SWord VolumeAttenuation(int v);
// A 16-bit direction folded to the front, clamped and shifted to a pan of -511..511.
int PanOfAngle(SWord angle);
// The output's pan for p: positive to the right, the far side down by the table's attenuation.
int PanAttenuation(int p);
// Frequencies the output takes.
int ClampFrequency(int hertz);
// Channels for a request of `asked` when the device grants `voices`: at least 4 asked, at most
// the voices, 16 when the device grants fewer than 3.
int ChannelCountFor(int asked, int voices);

}  // namespace sound

// Sample ids: 0x7300 + n (n 1..255), slot n - 1.
constexpr SLong SAMPLE_BASE = 0x7300;
constexpr SLong SAMPLE_LAST = 0x73FF;
constexpr SLong SAMPLE_VOLUME_TABLE = 0x73F8;
constexpr SLong SAMPLE_FIRST_NOT_SAMPLE = 0x73F7;
constexpr SLong SAMPLE_LOOPS_AFTER = 0x7382;  // samples strictly between these two loop
constexpr SLong SAMPLE_LOOPS_BEFORE = 0x7395;
constexpr SLong SAMPLE_LOOPED_EFFECT = 0x736A;
constexpr int SAMPLE_SLOTS = 256;
constexpr int SOUND_MAX_CHANNELS = 32;

struct SampleSlot {
  fileblock block;
  bool loaded = false;
  bool playable = false;
  int slot = 0;
  SLong priority = 0;  // slot * 8
  UWord rate = 0;
  SLong volumeScale = 0;
  platform::audio::WaveFormat format;
  const UByte* data = nullptr;
  ULong length = 0;
};

struct ChannelRecord {
  int channel = 0;
  SLong score = 0;
  SampleSlot* sample = nullptr;
  UWord volume = 0;
  item* owner = nullptr;
  Coords3D position{};
  UByte attached = 0;
  UByte looped = 0;
  UByte reserved = 0;
  UByte locked = 0;
  // The channel object's loop mode and last volume.
  int loopMode = 0;
  int lastVolume = 0;
  // The position holds the sound's place (a point sound, or an item that went).
  UByte kept = 0;
};

enum class ChannelSearch { kPlain, kInRange, kReplaceInRange, kRestart };

// The sound fields of the game settings record, by byte.
enum SoundSetting : int {
  SET_EFFECTS = 1659,
  SET_ENGINE = 1661,
  SET_MAP_CUE = 1663,
  SET_MUSIC = 1665,
  SET_SPEECH = 1667,
  SET_FRONT_END = 1669,
  SET_FURTHER = 1671,
};
constexpr int SETTINGS_SOUND_BITS = 1378;
constexpr ULong SETTINGS_HIGH_QUALITY = 1u << 10;
constexpr ULong SETTINGS_3D_SOUND = 1u << 11;

class SoundEngine {
 public:
  using DeviceFactory = std::unique_ptr<platform::audio::AudioDevice> (*)();

  // The output back end: OpenAL's default device unless set (the loopback device for the headless
  // runner, the fake for tests).
  void SetDeviceFactory(DeviceFactory factory) { factory_ = factory; }
  platform::audio::AudioDevice* Device() { return device_.get(); }

  // Device set-up.
  bool Init3D();
  bool OpenSound();
  bool OpenSoundOutput(int rate, int channels, bool frontEnd, bool threeD);
  void SelectMidiDevice(void* window);
  void SetDirectSoundWindow(void*) {}
  void SetVolumes(bool threeD);
  void KillAll();
  void StopAll();
  void StopChannel(ChannelRecord& record);
  void StopItemSounds(item* it);
  void ItemGone(item* it);
  void CloseSound();
  // The output names: "Default" then the device's own.
  std::vector<std::string> OutputList();
  void SelectOutput(int index) { output_ = index; }
  int SelectedOutput() const { return output_; }
  // The 16-byte id the settings keep for an output: zeros for "Default", else drawn from the
  // device's name.
  static std::array<UByte, 16> OutputId(const std::string& name);
  // The settings reader's check of a kept output id: true when it is the default, or the output
  // lists that device and the front-end output reopens on it; otherwise the default is chosen.
  bool UseOutputId(const UByte* id);

  // Channel allocation: the record index, or -1 when the sound is not to be played. `existing`
  // says the record already plays the request. Range bounds are slots (exclusive).
  int FindChannel(SampleSlot* sample, item* it, ChannelSearch search, int lowSlot, int highSlot,
                  bool& existing);

  // Samples.
  bool LoadVolumeTable();
  SampleSlot* LoadSample(SLong id, bool force);
  void UnloadSamples();
  void PlaySample(SLong id, item* it, SLong volume);
  void PlaySampleAt(SLong id, const Coords3D& point, const Coords3D& velocity, SLong volume);
  void PlaySample2(SLong id, SLong volume, SWord direction);
  void PlayLooped(SLong id, item* it, SLong volume, int loopMode, bool attached);
  void PlayOnce3(SLong id, item* it, SLong volume, SLong firstId, SLong lastId,
                 double startFraction);
  void ReplaceOnce(SLong id, item* it, SLong volume, SLong firstId, SLong lastId);
  void PlayOnce2(SLong id, SLong volume, SWord direction);
  void PlayMenuSample(SLong id, SLong volume);
  void SetLoopedEffectVolume(SLong volume, SWord pan);
  void StopSample(SLong id, item* it);
  bool SamplePlaying(SLong id);

  // Speech (speech_play.cpp). PlaySpeech plays 8-bit mono bytes once on the speech channel at a
  // volume (0..128, scaled by the speech setting) and rate; null without an output, with the
  // speech volume 0, or while the channel still plays. SpeechDone is false while the channel
  // plays and is not to be cut short; otherwise the channel is freed.
  ChannelRecord* PlaySpeech(const UByte* buffer, ULong length, SLong volume, SLong rate);
  bool SpeechDone(ChannelRecord* channel, bool cutShort);
  // True while a speech could be played once the speech channel is free: it plays now. False
  // when it never could (no output, speech volume 0, speech off for the session).
  bool SpeechChannelBusy();
  // In 3D the speech stays at the listener while it plays (the radio's tick, each move cycle).
  void KeepSpeechAtListener(ChannelRecord* channel);
  // The 3D host's and the map's preload of the controllers' voices (8 and 10), once until the
  // flags are cleared; the session start's preload of the player's side's voices, which turns
  // speech off for the session when it cannot be done.
  void PreLoadSpeech();
  bool PreloadSideSpeech();
  void ClearSpeechPreloads();

  // The listener as the view point leaves it (2D placement).
  void SetListenerState(bool exists, const Coords3D& position, SWord heading);
  // The controlled aircraft: its sounds need no budget and its loops are locked.
  void SetControlled(item* it) { controlled_ = it; }

  // State the tests and the per-tick work read.
  int ChannelCount() const { return static_cast<int>(records_.size()); }
  ChannelRecord& Record(int i) { return records_[static_cast<size_t>(i)]; }
  int Budget() const { return budget_; }
  void SetBudget(int budget) { budget_ = budget; }
  int FirstEffects() const { return firstEffects_; }
  int SpeechChannel() const { return speechChannel_; }
  ULong BaseRate() const { return baseRate_; }
  bool Silent() const { return silent_; }
  SLong EngineVolume() const { return engineVolume_; }
  SLong MapCueVolume() const { return mapCueVolume_; }
  SampleSlot& Slot(int slot) { return slots_[static_cast<size_t>(slot)]; }
  int SlotCount() const { return slotCount_; }

  // The settings record's sound fields (through the campaign's record).
  static SWord Setting(SoundSetting field);
  static void SetSetting(SoundSetting field, SWord value);
  static ULong SoundBits();
  static void SetSoundBits(ULong bits);

  void ResetForTests();

  // The per-tick work's view of the engine (sound_tick.cpp, engine_sound.cpp, music.cpp).
  SLong EffectsLevel() const { return EffectsVolume(); }
  bool ThreeD() const { return ThreeDOutput(); }
  item* Controlled() const { return controlled_; }
  bool ListenerExists() const { return listenerExists_; }
  const Coords3D& ListenerPosition() const { return listener_; }
  SWord ListenerHeading() const { return listenerHeading_; }
  SLong EngineFactor() const { return engineFactor_; }
  void SetEngineVolume(SLong volume) { engineVolume_ = volume; }
  void SetMapCueVolume(SLong volume) { mapCueVolume_ = volume; }
  bool OutputOpen() const { return !records_.empty() && !silent_; }
  // Starts a sample on channel record r (the engine channels) at a volume of 0..511 and a
  // frequency, looped in the loop mode; false when it cannot.
  bool PlayOnChannel(int r, SLong id, int volume, int frequency, int loopMode);
  // The channels' per-tick update: positions and volumes, stopped channels cleared, one unused
  // sample unloaded.
  void UpdateChannels();
  // Frees a sample slot no channel plays.
  void UnloadSlot(int slot);

 private:
  SLong EffectsVolume() const;
  bool ThreeDOutput() const;
  bool Start(ChannelRecord& record, SampleSlot& slot, SLong effective, item* it,
             const Coords3D* point, const Coords3D* velocity, SWord direction,
             double startFraction);
  void ClearRecord(ChannelRecord& record);
  void PreloadSamples();

  DeviceFactory factory_ = nullptr;
  std::unique_ptr<platform::audio::AudioDevice> device_;
  std::vector<ChannelRecord> records_;
  std::array<SampleSlot, SAMPLE_SLOTS> slots_{};
  int slotCount_ = 0;
  int loadedSamples_ = 0;
  int budget_ = 0;
  int firstEffects_ = 0;
  int speechChannel_ = 0;
  int output_ = 0;
  bool session3D_ = false;
  bool silent_ = false;
  bool deviceSelected_ = false;
  bool samplesPreloaded_ = false;
  bool lowMemory_ = false;
  bool speechPreloaded_ = false;
  bool sideSpeechPreloaded_ = false;
  ULong baseRate_ = 11025;
  SLong engineFactor_ = 0;
  SLong engineVolume_ = 0;
  SLong mapCueVolume_ = 0;
  SLong loopedEffectVolume_ = 0;
  item* controlled_ = nullptr;
  bool listenerExists_ = false;
  Coords3D listener_{};
  SWord listenerHeading_ = 0;
  int unloadSlot_ = 0;
};

extern SoundEngine _Sound;
