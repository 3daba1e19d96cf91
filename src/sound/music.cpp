// Music requests, the music state run each tick and the music device the engine plays on.

#include "sound/music.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "core/error_reporter.h"
#include "sound/sound_engine.h"

namespace sound {

namespace {

// Turns music requests into sequences played on one music device. PlaySequence loads a sequence
// and passes it to the intensity logic, which can start playing at once, or to the track logic,
// which records a pending slot and flags. MusicTick acts on those flags: it waits for the device
// to stop playing, releases the other sequences and starts the pending one. Volumes reach the
// device through SetDeviceLevel. Everything shares the state behind G(); the file-local helpers
// rely on their caller holding the sound lock, which has to be re-entrant because locked calls
// nest.
struct MusicGlobals {
  MusicState state;
  std::array<Sequence, SEQUENCE_SLOTS> sequences{};
  std::unique_ptr<platform::audio::MusicDevice> device;
  MusicDeviceFactory factory = nullptr;
  std::string soundFont;
  bool soundFontFromEnvironment = false;
};

MusicGlobals& G() {
  static MusicGlobals globals;
  return globals;
}

platform::audio::AudioDevice* MusicOutput() {
  return _Sound.Device();
}

int MusicSlotOf(SLong id) {
  if (id < SEQUENCE_FIRST || id > SEQUENCE_LAST) return -1;
  return static_cast<int>(id - SEQUENCE_FIRST);
}

// A music volume as the device's master volume (0..128): full from 125 up, silent below 0.
int MasterOf(SLong musicVolume) {
  if (musicVolume < 0) return 0;
  // The product is taken in 64 bits so a large setting cannot overflow before the cap: 20 gives
  // 81, 31 gives 126, and from 32 on the result stays at 128.
  return static_cast<int>(std::min<int64_t>(int64_t{musicVolume} * 511 / 125, 128));
}

platform::audio::MusicDevice* Device() {
  MakeMusicDevice();
  return G().device.get();
}

bool DevicePlays() {
  platform::audio::MusicDevice* d = Device();
  return d != nullptr && d->Active() && d->IsPlaying();
}

// The device's level (0..127) over a fade time in milliseconds: the table's attenuation of the
// master volume times the level.
void SetDeviceLevel(int level, SLong fadeMs) {
  platform::audio::MusicDevice* d = Device();
  MusicState& m = G().state;
  // Stored before the device check, so a later volume change can apply the same level again. With
  // master 64 and level 100, the table is asked for 50.
  m.deviceLevel = std::clamp(level, 0, 127);
  if (d == nullptr || !d->Active()) return;
  const int v = m.masterVolume * m.deviceLevel / 128;
  d->SetAttenuation(VolumeAttenuation(v), static_cast<int>(std::clamp<SLong>(fadeMs, 0, 600000)));
}

Sequence* LoadSequence(int slot) {
  if (slot < 0 || slot >= SEQUENCE_SLOTS) return nullptr;
  Sequence& s = G().sequences[static_cast<size_t>(slot)];
  if (s.loaded) return &s;
  // With music off no file is read, but a sequence loaded earlier is still returned by the line
  // above.
  if (G().state.musicVolume == 0) return nullptr;
  s.block.makefileblock(static_cast<FileNum>(SEQUENCE_FIRST + slot), nullptr, kWholeFile, 0,
                        FileLock::kTakeUnlessHeld);
  if (!s.block.loaded()) return nullptr;
  s.loaded = true;
  s.kind = SequenceKind(SEQUENCE_FIRST + slot);
  s.data = static_cast<const UByte*>(s.block.getdata());
  s.length = s.block.getsize();
  return &s;
}

// A keep of -1 releases every slot. Callers stop or close an existing device first, because the
// data pointer handed to Play points into the block released here.
void ReleaseSequences(int keep) {
  for (int i = 0; i < SEQUENCE_SLOTS; ++i) {
    if (i == keep) continue;
    Sequence& s = G().sequences[static_cast<size_t>(i)];
    s.block.release();
    s = Sequence{};
  }
}

// Plays a sequence on the device. A sequence the device refuses (or one too large to hand it)
// turns the music off for the session, with a warning.
void PlaySegment(const Sequence& s) {
  platform::audio::MusicDevice* d = Device();
  MusicState& m = G().state;
  if (d == nullptr || !d->Active() || m.disabled) return;
  if (s.length > SEQUENCE_MAX_BYTES) {
    _Error.AppendErrorText("Music sequence of %lu bytes refused: music off\n",
                           static_cast<unsigned long>(s.length));
    m.disabled = true;
    return;
  }
  if (!d->Play(s.data, s.length)) {
    _Error.AppendErrorText("Music sequence refused (%s): music off\n", d->LastError().c_str());
    d->Stop();
    m.disabled = true;
  }
}

bool StartMusic() {
  MusicState& m = G().state;
  if (m.musicVolume == 0) return false;
  if (DevicePlays()) return false;
  Sequence* s = LoadSequence(MusicSlotOf(SEQUENCE_INTENSITY));
  // A waiting switch blocks the start, so the intensity music cannot cut in before the tick has
  // dealt with the pending track.
  if (s == nullptr || s->length == 0 || (m.state & MUSIC_SWITCH_WAITS) != 0) return false;
  m.playing = true;
  m.flags = 0;
  m.pending = -1;
  // The level goes first, so the sequence begins at its target volume without a fade.
  SetDeviceLevel(m.targetLevel, 0);
  PlaySegment(*s);
  return true;
}

// The intensity logic (kind 0).
void IntensityRequest(SLong level, SLong time) {
  MusicState& m = G().state;
  // Maps intensity -128..127 to moods 0..9: -128 gives 0, 0 gives 4, 127 gives 9.
  const int mood = ((m.intensity + 128) * 9) / 255;
  if ((m.state & MUSIC_SWITCH_WAITS) != 0) {
    m.mood = mood;
    return;
  }
  // Music is lowered most at neutral intensity: 0 takes 16 off the level, 64 takes 8, and either
  // extreme takes nothing. A request of 100 at intensity 0 thus targets 84.
  const int quieter = (128 - std::abs(static_cast<int>(m.intensity))) * 16 / 128;
  m.targetLevel = std::max(0, static_cast<int>(level) - quieter);
  m.fadeTime = time;
  if (!m.playing) {
    m.mood = mood;
    if (StartMusic()) m.state |= MUSIC_STARTED;
  } else if (mood != m.mood) {
    m.mood = mood;
    m.state |= MUSIC_MOOD_CHANGED | MUSIC_STARTED;
  }
}

// The track logic (kinds 3 and 4). True when the request is accepted.
bool TrackRequest(int slot, int kind, SLong level, SLong time) {
  MusicState& m = G().state;
  const bool plays = DevicePlays();
  // A refused request leaves the state as it was: clearing it would lose a switch that waits.
  if (plays && (kind != 4 || slot == m.pending)) return false;
  m.state = 0;
  m.targetLevel = static_cast<int>(level);
  m.fadeTime = time;
  if (!plays) {
    if (slot == m.pending) return true;
    m.flags |= MUSIC_START_PENDING;
  } else {
    // The old music is still sounding, so the start is left until the tick finds the device no
    // longer playing.
    m.state |= MUSIC_SWITCH_WAITS;
  }
  m.pending = slot;
  SetDeviceLevel(0, 500);
  return true;
}

}  // namespace

MusicState& Music() {
  return G().state;
}

int SequenceKind(SLong id) {
  if (id < SEQUENCE_FIRST || id > SEQUENCE_LAST) return -1;
  if (id <= 0x7602) return 0;
  if (id <= 0x7611) return 3;
  return 4;
}

void SetMusicDeviceFactory(MusicDeviceFactory factory) {
  SoundGuard guard(SoundLock());
  G().factory = factory;
}

platform::audio::MusicDevice* GetMusicDevice() {
  SoundGuard guard(SoundLock());
  return G().device.get();
}

void SetSoundFont(const std::string& path) {
  SoundGuard guard(SoundLock());
  // Marking the font as settled keeps MakeMusicDevice from replacing this path with the
  // environment's. A device that already exists is not remade.
  G().soundFont = path;
  G().soundFontFromEnvironment = true;
}

const std::string& SoundFont() {
  return G().soundFont;
}

// Does nothing once a device exists. A factory takes precedence over the SoundFont, and if neither
// yields a device the null device is kept, so a failed font is not tried again until the device is
// closed.
void MakeMusicDevice() {
  SoundGuard guard(SoundLock());
  MusicGlobals& g = G();
  if (g.device != nullptr) return;
  if (g.factory != nullptr) {
    g.device = g.factory();
  } else {
    if (!g.soundFontFromEnvironment) {
      const char* env = std::getenv("ZARVENHOLD_SOUNDFONT");
      if (env != nullptr) g.soundFont.assign(env, strnlen(env, 4096));
      g.soundFontFromEnvironment = true;
    }
    if (!g.soundFont.empty()) {
      std::string reason;
      g.device = platform::audio::MakeFluidSynthDevice(g.soundFont, &MusicOutput, reason);
      if (g.device == nullptr) _Error.AppendErrorText("No music: %s\n", reason.c_str());
    }
  }
  if (g.device == nullptr) g.device = platform::audio::MakeNullMusicDevice();
}

void CloseMusicDevice() {
  SoundGuard guard(SoundLock());
  StopMusic();
  if (G().device != nullptr) G().device->Close();
  G().device.reset();
}

void PlaySequence(SLong id, SLong level, SLong time) {
  SoundGuard guard(SoundLock());
  const int slot = MusicSlotOf(id);
  Sequence* s = LoadSequence(slot);
  if (s == nullptr) return;
  // Levels above 127 are allowed here; SetDeviceLevel clamps them only after the intensity logic
  // has made its deduction.
  level = std::clamp<SLong>(level, 0, 511);
  bool accepted = false;
  if (s->kind == 0) {
    IntensityRequest(level, time);
    accepted = true;
  } else if (s->kind == 3 || s->kind == 4) {
    accepted = TrackRequest(slot, s->kind, level, time);
  }
  if (!accepted) return;
  // An accepted request revokes a fade-out's cancellation and restarts the idle timer.
  G().state.flags &= static_cast<UByte>(~MUSIC_CANCEL_PENDING);
  G().state.timer = MUSIC_TIMER;
}

void SetMusicIntensity(SLong intensity, SLong level, SLong time) {
  SoundGuard guard(SoundLock());
  // Set before the request, because IntensityRequest derives the mood and level from it.
  G().state.intensity = static_cast<SByte>(std::clamp<SLong>(intensity, -128, 127));
  PlaySequence(SEQUENCE_INTENSITY, level, time);
}

void FadeOutMusic(SLong t) {
  SoundGuard guard(SoundLock());
  MusicState& m = G().state;
  if (m.musicVolume == 0 || !DevicePlays() || (m.state & MUSIC_SWITCH_WAITS) != 0) return;
  // The time is in hundredths of a second and the device takes milliseconds: 3000 becomes 30000.
  // The cancel flag below makes the tick start nothing once the device has stopped.
  SetDeviceLevel(0, 10 * t);
  m.state &= static_cast<UByte>(~MUSIC_STARTED);
  m.state |= MUSIC_SWITCH_WAITS;
  m.flags |= MUSIC_CANCEL_PENDING;
}

void StopMusic() {
  SoundGuard guard(SoundLock());
  // Uses the stored device directly, so stopping never creates one.
  if (G().device != nullptr) G().device->Stop();
  ReleaseSequences(-1);
}

void ResetMusicState() {
  SoundGuard guard(SoundLock());
  MusicState& m = G().state;
  // Volumes and the session's refusal outlive the reset; only the request and playback state
  // returns to its defaults.
  const SLong volume = m.musicVolume;
  const int master = m.masterVolume;
  const bool disabled = m.disabled;
  m = MusicState{};
  m.musicVolume = volume;
  m.masterVolume = master;
  m.disabled = disabled;
}

void MusicTick(SLong frameTime) {
  SoundGuard guard(SoundLock());
  MusicState& m = G().state;
  if (m.musicVolume == 0) return;
  if ((m.state & MUSIC_SWITCH_WAITS) != 0 && !DevicePlays()) {
    m.state &= static_cast<UByte>(~MUSIC_SWITCH_WAITS);
    m.flags |= MUSIC_START_PENDING | MUSIC_CLEAR_PLAYING;
  }
  if ((m.flags & MUSIC_START_PENDING) == 0) {
    if (m.timer > 0) {
      m.timer = std::max<SLong>(m.timer - frameTime, 0);
      // Runs once per countdown: the timer then stays at 0 until another request is accepted.
      if (m.timer == 0) FadeOutMusic(3000);
    }
  } else {
    int pending = m.pending;
    if ((m.flags & MUSIC_CANCEL_PENDING) != 0) pending = -1;
    m.flags &= static_cast<UByte>(~(MUSIC_CANCEL_PENDING | MUSIC_START_PENDING));
    m.pending = -1;
    if (G().device != nullptr) G().device->Stop();
    // The slot about to start stays loaded; a cancelled start passes -1 and frees them all.
    ReleaseSequences(pending);
    Sequence* s = pending >= 0 ? LoadSequence(pending) : nullptr;
    if (s != nullptr) {
      m.pending = pending;
      SetDeviceLevel(m.targetLevel, m.fadeTime);
      PlaySegment(*s);
    } else {
      m.timer = 0;
    }
  }
  if ((m.flags & MUSIC_CLEAR_PLAYING) != 0) {
    // Only a completed switch gets here. The intensity music no longer counts as playing, so the
    // next intensity request tries StartMusic again.
    m.playing = false;
    m.flags &= static_cast<UByte>(~MUSIC_CLEAR_PLAYING);
  }
}

void SetMusicMasterVolume(SLong musicVolume) {
  SoundGuard guard(SoundLock());
  MusicState& m = G().state;
  m.masterVolume = MasterOf(musicVolume);
  m.musicVolume = musicVolume >= 0 && musicVolume <= 127 ? musicVolume : 0;
  SetDeviceLevel(m.deviceLevel, 0);
}

void ApplySoundSettings(SLong effects, SLong music, SLong engine, SLong cueVolume, bool keepMusic) {
  SoundGuard guard(SoundLock());
  if (_Sound.OutputOpen()) {
    if (effects >= 0) {
      SoundEngine::SetSetting(SET_EFFECTS, static_cast<SWord>(std::min<SLong>(effects, 0x7FFF)));
      if (effects != 0 && _Sound.Device() != nullptr) _Sound.Device()->SetPrimaryVolume(0);
    }
    // An engine setting of 128 gives the whole engine factor, 64 half of it, and a negative one
    // silence.
    _Sound.SetEngineVolume(engine < 0 ? 0 : _Sound.EngineFactor() * engine / 128);
    if (cueVolume >= 0) _Sound.SetMapCueVolume(cueVolume);
  }
  MusicState& m = G().state;
  platform::audio::MusicDevice* d = Device();
  if (d == nullptr) {
    m.musicVolume = 0;
    return;
  }
  if (music >= 0 && !keepMusic) {
    // Must precede LoadSequence, which loads nothing new while the volume is 0.
    m.musicVolume = music;
    if (music == 0) {
      StopMusic();
    } else if (LoadSequence(MusicSlotOf(SEQUENCE_SETTINGS)) != nullptr && !DevicePlays()) {
      // Forgets the last track while nothing plays; otherwise TrackRequest would accept the same
      // slot again without flagging a start.
      m.pending = -1;
    }
  }
  m.masterVolume = MasterOf(music);
  SetDeviceLevel(m.deviceLevel, 0);
}

std::vector<std::string> MusicPortList() {
  SoundGuard guard(SoundLock());
  std::vector<std::string> list{"Default"};
  platform::audio::MusicDevice* d = Device();
  if (d != nullptr) {
    // Entry 0 is "Default", so device port n stands at n + 1; UseMusicPortId subtracts the 1
    // again.
    for (std::string& name : d->PortNames()) list.push_back(name.substr(0, 512));
  }
  return list;
}

bool UseMusicPortId(const UByte* id) {
  SoundGuard guard(SoundLock());
  const std::array<UByte, 16> none{};
  if (std::memcmp(id, none.data(), none.size()) == 0) return true;
  const std::vector<std::string> list = MusicPortList();
  for (size_t i = 1; i < list.size(); ++i) {
    if (std::memcmp(SoundEngine::OutputId(list[i]).data(), id, 16) != 0) continue;
    // If the port cannot be chosen, the search goes on to a later entry with the same id before
    // falling back to -1.
    if (Device()->ChoosePort(static_cast<int>(i) - 1)) return true;
  }
  Device()->ChoosePort(-1);
  return false;
}

void ResetMusicForTests() {
  SoundGuard guard(SoundLock());
  MusicGlobals& g = G();
  if (g.device != nullptr) g.device->Close();
  g.device.reset();
  ReleaseSequences(-1);
  g.state = MusicState{};
  g.factory = nullptr;
  g.soundFont.clear();
  g.soundFontFromEnvironment = false;
}

}  // namespace sound
