#pragma once
// Music requests: sequences by number (0x7601..0x7623) and the intensity music the AI raises in
// combat, the music state run each tick, the sound-settings entry of the settings reader, and the
// campaign map's sound cues. The music plays on a MusicDevice of the platform layer: the null
// device (never active, so requests load and track sequences without sound) unless a SoundFont
// is set and the FluidSynth device opens on it.

#include <memory>
#include <string>
#include <vector>

#include "core/file_block.h"
#include "core/types.h"
#include "platform/audio/music_device.h"

namespace sound {

constexpr SLong SEQUENCE_FIRST = 0x7601;
constexpr SLong SEQUENCE_LAST = 0x7623;
constexpr SLong SEQUENCE_INTENSITY = 0x7601;
constexpr SLong SEQUENCE_SETTINGS = 0x7615;
constexpr int SEQUENCE_SLOTS = 35;
// The largest sequence handed to the synthesiser.
constexpr size_t SEQUENCE_MAX_BYTES = 1 << 20;
constexpr SLong MUSIC_TIMER = 12000;  // centiseconds after each accepted request

enum MusicStateBit : UByte {
  MUSIC_STARTED = 1 << 0,
  MUSIC_SWITCH_WAITS = 1 << 1,
  MUSIC_MOOD_CHANGED = 1 << 2,
};
enum MusicFlag : UByte {
  MUSIC_START_PENDING = 1 << 1,
  MUSIC_CLEAR_PLAYING = 1 << 2,
  MUSIC_CANCEL_PENDING = 1 << 4,
};

struct Sequence {
  fileblock block;
  bool loaded = false;
  const UByte* data = nullptr;
  size_t length = 0;
  int kind = 0;  // 0 intensity, 3 music, 4 track
};

struct MusicState {
  bool playing = false;
  SByte intensity = 0;
  int mood = 0;
  UByte state = 0;
  UByte flags = 0;
  int pending = -1;  // sequence slot of the pending track
  int targetLevel = 0;
  SLong fadeTime = 0;
  SLong timer = 0;
  SLong musicVolume = 0;  // the settings' music volume as the engine took it
  int masterVolume = 0;   // 0..128
  int deviceLevel = 0;    // 0..127, as last set on the device
  bool disabled = false;  // a refused sequence turned music off for the session
};

MusicState& Music();
// The kind of a sequence id; -1 outside the range.
int SequenceKind(SLong id);

// The device: made at device selection (SelectMidiDevice) and kept; the factory makes it
// (the null device unless set).
using MusicDeviceFactory = std::unique_ptr<platform::audio::MusicDevice> (*)();
void SetMusicDeviceFactory(MusicDeviceFactory factory);
platform::audio::MusicDevice* GetMusicDevice();
void MakeMusicDevice();
void CloseMusicDevice();
// The SoundFont the FluidSynth device opens on; empty (the default) keeps the null device.
void SetSoundFont(const std::string& path);
const std::string& SoundFont();

void PlaySequence(SLong id, SLong level, SLong time);
void SetMusicIntensity(SLong intensity, SLong level, SLong time);
void FadeOutMusic(SLong t);
void StopMusic();
// The music state back to its start (KillAll, device selection).
void ResetMusicState();
// The tick's part, when the music volume is non-zero.
void MusicTick(SLong frameTime);
// The master volume from a music volume of the settings (0..127; out of range 0).
void SetMusicMasterVolume(SLong musicVolume);

// The settings reader's entry: effects, music, engine and cue volumes.
void ApplySoundSettings(SLong effects, SLong music, SLong engine, SLong cueVolume, bool keepMusic);
// The settings reader's check of the music port id it keeps: true when it is the default (zeros)
// or names a port of the music device.
bool UseMusicPortId(const UByte* id);
// The id kept for a port name: zeros for "Default".
std::vector<std::string> MusicPortList();

// Campaign-map cues.
constexpr int MAP_CUE_MAX = 16;
constexpr SLong SAMPLE_MAP_BACKGROUND = 0x73E4;
void AddToPlayList(SLong cue);
void PlayMapCues();
int MapCueCount();
// The sample of cue 6 for a random number; 0 for none.
SLong RandomCueSample(SLong r);
void ResetCuesForTests();

void ResetMusicForTests();

}  // namespace sound
