// The engine model of the player's aircraft: two looping engine channels whose rate follows the
// revolutions and whose volume follows the throttle, the wind loop at speed, the rolling and
// ground-contact loops on the ground, the engine start and the timed gun sound.

#include "sound/engine_sound.h"

#include <algorithm>
#include <cmath>

#include "input/analogue.h"
#include "sim/weapons/weapon_movers.h"
#include "sound/sound_engine.h"
#include "sound/sound_queue.h"
#include "world/aircraft_anim.h"
#include "world/item_air_struc.h"
#include "world/vehicle_types.h"

namespace sound {

namespace {

// The bytes of the aircraft's animation block the ground sounds read: the wheels (two main, the
// third standing for the tail wheel, which rolls while it is 0) and the four contact points.
constexpr int kWheelA = aircraft_anim::LEFTWHEEL;
constexpr int kWheelB = aircraft_anim::RIGHTWHEEL;
constexpr int kWheelC = aircraft_anim::TAIL;
constexpr int kContactBytes[4] = {aircraft_anim::LEFTWHEEL, aircraft_anim::RIGHTWHEEL,
                                  aircraft_anim::TAIL, aircraft_anim::FRONT};
constexpr int kContactFlagByte = aircraft_anim::ANIM_HEAD;
constexpr UByte kContactFlag = 0x80;

struct TimedSound {
  bool active = false;
  SLong timer = 0;
  SLong sample = 0;
  bool effect = false;
  // A stop came while the timer ran: the tick ends the sound when it runs out.
  bool stopPending = false;
};

struct EngineGlobals {
  EngineSoundState state;
  TimedSound timed;
  // The flight model handed its engine records since the last tick: the movement's rate-only
  // update of the same tick leaves them standing.
  bool recordsThisTick = false;
};

EngineGlobals& EG() {
  static EngineGlobals globals;
  return globals;
}

int SlotOfSample(SLong id) {
  if (id <= SAMPLE_BASE || id > SAMPLE_LAST) return -1;
  return static_cast<int>(id - SAMPLE_BASE - 1);
}

SLong ScaleOf(SLong id) {
  const int slot = SlotOfSample(id);
  if (slot < 0 || slot >= _Sound.SlotCount()) return 0;
  return _Sound.Slot(slot).volumeScale;
}

int ChannelVolume(SLong volume) {
  return static_cast<int>(std::clamp<SLong>(volume / 64, 0, 511));
}

// The effects record playing the sample for the item; -1 when none. The engine channels are
// not looked at: a type's engine sample may be any loop.
int RecordPlaying(SLong id, item* it) {
  const int slot = SlotOfSample(id);
  for (int r = std::max(_Sound.FirstEffects(), 0); r < _Sound.ChannelCount(); ++r) {
    ChannelRecord& record = _Sound.Record(r);
    if (record.sample != nullptr && record.sample->slot == slot && record.owner == it &&
        _Sound.Device()->Playing(record.channel)) {
      return r;
    }
  }
  return -1;
}

// Stops the loop where it plays for the item on an effects channel.
void StopLoop(SLong id, item* it) {
  for (int r = RecordPlaying(id, it); r >= 0; r = RecordPlaying(id, it)) {
    _Sound.StopChannel(_Sound.Record(r));
  }
}

void Retune(ChannelRecord& record, int volume, int frequency) {
  record.volume = static_cast<UWord>(volume * 64);
  record.lastVolume = volume;
  _Sound.Device()->SetVolume(record.channel, VolumeAttenuation(volume));
  if (frequency > 0) _Sound.Device()->SetFrequency(record.channel, ClampFrequency(frequency));
}

// A loop of the aircraft at a channel volume (0..511) and frequency (0: the sample's own):
// started when it does not play, retuned when it does; stopped at volume 0.
void LoopAt(SLong id, item* it, int volume, int frequency, int loopMode) {
  int r = RecordPlaying(id, it);
  if (volume <= 0) {
    if (r >= 0) StopLoop(id, it);
    return;
  }
  if (r < 0) {
    _Sound.PlayLooped(id, it, 128, loopMode, false);
    r = RecordPlaying(id, it);
    if (r < 0) return;
  }
  Retune(_Sound.Record(r), volume, frequency);
}

// The horizontal speed over the ground, in the aircraft's speed units.
double GroundSpeed(const AirStruc& aircraft) {
  const double x = aircraft.vel_x;
  const double z = aircraft.vel_z;
  const double h = std::sqrt(x * x + z * z);
  return h > 0 ? h : std::abs(static_cast<double>(aircraft.vel_));
}

}  // namespace

EngineClass EngineClassOf(const VehicleInit* type) {
  EngineClass c;
  if (type == nullptr) return c;
  c.upperRevs = type->MaxRPM();
  c.lowerRevs = type->MinRPM();
  c.topSpeed = type->Maxvel();
  c.startSample = type->EngineStartSnd();
  c.typeNumber = type->SideStatbin();
  c.nationality = type->NationalityOf();
  if (type->IsPlane()) {
    const auto* plane = static_cast<const SimplePlaneInit*>(type);
    c.sample1 = plane->EngineSnd();
    c.sample2 = plane->EngineSubSnd();
  }
  return c;
}

EngineSoundState& EngineState() {
  return EG().state;
}

void ResetEngineParams() {
  SoundGuard guard(SoundLock());
  EG().state = EngineSoundState{};
}

void ResetSoundState() {
  SoundGuard guard(SoundLock());
  ResetEngineParams();
  _Sound.SetBudget(1);
}

// A pause or a change of the instance's modes keeps the engine sounds as they are: the next
// engine update carries on from them.
void ResetEngineMode() {}

namespace {
void ComputeEngineSound(AirStruc* aircraft, const EngineSoundParams& e1,
                        const EngineSoundParams& e2);
}  // namespace

void UpdateEngineSound(AirStruc* aircraft, const EngineSoundParams& e1,
                       const EngineSoundParams& e2) {
  SoundGuard guard(SoundLock());
  EG().recordsThisTick = true;
  ComputeEngineSound(aircraft, e1, e2);
}

namespace {

void ComputeEngineSound(AirStruc* aircraft, const EngineSoundParams& e1,
                        const EngineSoundParams& e2) {
  if (aircraft == nullptr || _Sound.EffectsLevel() == 0) return;
  const SLong v = _Sound.EngineVolume();
  if (v == 0) return;
  EngineSoundState& st = EG().state;
  const EngineClass c = EngineClassOf(aircraft->classtype);
  const int64_t b = _Sound.BaseRate();
  const int64_t k = b / 11025;
  const SLong s = e1.airSpeed;

  st.flags |= ENGINE_COMPUTED;
  st.speedVolume = s * v / 400;

  if (CockpitFlag()) {
    const SLong h = (e1.contact + e2.contact) / 2;
    if (h == 0) {
      st.rollingVolume = 0;
    } else {
      // A type without a top speed has no speed scale: its wheels roll silently.
      const SLong factor =
          c.topSpeed > 0 ? std::lround(GroundSpeed(*aircraft) * 255.0 / c.topSpeed) : 0;
      st.rollingVolume = static_cast<SLong>(std::min<int64_t>(v, int64_t{h} * factor * v / 65025));
    }
    if (h < 192) {
      st.flags |= ENGINE_OWN_SAMPLES;
    } else {
      st.flags &= ~ENGINE_OWN_SAMPLES;
    }
  } else {
    st.flags &= ~ENGINE_OWN_SAMPLES;
    if (st.rollingVolume != 0) {
      StopLoop(SAMPLE_ROLLING, aircraft);
      st.rollingVolume = 0;
    }
  }

  if ((st.flags & ENGINE_OFF) == 0) {
    st.flags |= ENGINE_SETUP;
    const SLong add = (st.flags & ENGINE_OWN_SAMPLES) != 0 ? 0 : 1;
    const SLong a = c.sample1 + add;
    SLong bSample = c.sample2 + add;
    const int64_t d = e1.startValue;
    if (d != 0) bSample = c.startSample + 1;
    if (a != st.sampleA || bSample != st.sampleB) st.flags |= ENGINE_CHANGED;
    st.sampleA = a;
    st.sampleB = bSample;

    SLong m = (e1.throttle + e2.throttle) / 2;
    if (m < 0) m = 0;
    if (m >= 255) m = 256;

    const int64_t r = std::max<int64_t>((int64_t{e1.rpm} + e2.rpm) / 2, 0);
    const int64_t rU = c.upperRevs;
    const int64_t rL = c.lowerRevs;
    // A type without a revolution range plays at the base rate, its volume unscaled.
    int64_t frequencyB = b;
    if (rU > rL) frequencyB = b + k * 5000 * (r - (rL + rU) / 2) / (rU - rL);
    int64_t volumeB = v / 2;
    if (rL > 0 && r < rL) volumeB = volumeB * r / rL;
    if (d == 0) {
      st.volumeA = static_cast<SLong>((3 * int64_t{v} / 4) * m / 256);
      st.frequencyA = static_cast<SLong>(frequencyB);
    } else {
      const int64_t scale = ScaleOf(bSample);
      volumeB = rL / 2 > 0 ? std::min(scale, scale * d / (rL / 2)) : scale;
      if (rL > 0) frequencyB = d <= rL ? b + 3000 * k * d / rL : b + 3000 * k;
      st.volumeA = 0;
    }
    st.frequencyB = static_cast<SLong>(frequencyB);
    st.volumeB = static_cast<SLong>(volumeB);

    if (e1.wind && s >= 76) {
      st.windVolume = static_cast<SLong>(std::min<int64_t>(v, int64_t{v} * (s - 75) / 100));
      st.windFrequency = static_cast<SLong>(b + k * 16 * (s - 75));
    } else {
      st.windVolume = 0;
    }
  }
  st.speedVolume = std::max<SLong>(st.speedVolume, 1);
}

}  // namespace

void UpdateEngineSoundFromRate(AirStruc* aircraft, SLong scaledRate, SLong rate, SLong speed) {
  SoundGuard guard(SoundLock());
  if (EG().recordsThisTick) return;
  EngineSoundParams e;
  e.throttle = scaledRate;
  e.rpm = rate;
  e.airSpeed = speed / 10000;
  ComputeEngineSound(aircraft, e, e);
}

void EngineRecordsTick() {
  SoundGuard guard(SoundLock());
  EG().recordsThisTick = false;
}

void StopEngineSounds() {
  SoundGuard guard(SoundLock());
  if (_Sound.EffectsLevel() <= 0) return;
  // Both engine loops: the second alone would keep the engine audible.
  for (int r = 0; r < std::min(2, _Sound.ChannelCount()); ++r) {
    if (_Sound.Record(r).sample != nullptr) _Sound.StopChannel(_Sound.Record(r));
  }
  _Sound.StopSample(SAMPLE_WIND, nullptr);
  EG().state.flags |= ENGINE_OFF | ENGINE_SETUP | ENGINE_STOP;
}

void RollingSound(AirStruc* aircraft) {
  SoundGuard guard(SoundLock());
  if (aircraft == nullptr || _Sound.EffectsLevel() == 0) return;
  const bool playing = RecordPlaying(SAMPLE_ROLLING, aircraft) >= 0;
  const int64_t f =
      std::min<int64_t>(int64_t{std::max<SLong>(aircraft->vel_, 0)} * 32768 / 1500000, 32768);
  if (!CockpitFlag() || f == 0) {
    // At a standstill, or out of the cockpit, the wheels fall silent.
    if (playing) StopLoop(SAMPLE_ROLLING, aircraft);
    return;
  }
  if (_Sound.Budget() <= 0 && !playing) return;
  const int64_t w1 = aircraft_anim::Byte(*aircraft, kWheelA);
  const int64_t w2 = aircraft_anim::Byte(*aircraft, kWheelB);
  const int64_t w3 = aircraft_anim::Byte(*aircraft, kWheelC);
  if (w1 != 0 || w2 != 0 || w3 == 0) {
    const int64_t sum = w1 + std::min<int64_t>(255 - w3, 128) + 2 * w2;
    const int volume =
        static_cast<int>(std::clamp<int64_t>((sum * f / 64 * 13000 / 32768) / 893, 0, 511));
    LoopAt(SAMPLE_ROLLING, aircraft, volume, 0, 0);
  } else if (playing) {
    StopLoop(SAMPLE_ROLLING, aircraft);
  }
}

void GroundContactSound(AirStruc* aircraft, SLong speed, bool touchdown) {
  SoundGuard guard(SoundLock());
  if (aircraft == nullptr || aircraft != _Sound.Controlled()) return;
  aircraft_anim::SetByte(*aircraft, kContactFlagByte,
                         aircraft_anim::Byte(*aircraft, kContactFlagByte) | kContactFlag);
  if (_Sound.Budget() <= 0 || _Sound.EffectsLevel() == 0) return;
  int zeros = 0;
  for (int n : kContactBytes) zeros += aircraft_anim::Byte(*aircraft, n) == 0 ? 1 : 0;
  const int64_t scale = ScaleOf(SAMPLE_CONTACT);
  const int64_t volume = scale * zeros / 3;
  if (volume == 0) return;
  EG().state.contactCounter = 100;
  const int64_t v = std::min(scale, volume * std::max<SLong>(speed, 0) / 7500);
  if (touchdown) _Sound.PlayOnce3(SAMPLE_TOUCHDOWN, aircraft, 128, 0, 0, 0.0);
  const int frequency = static_cast<int>(v / 3 + _Sound.BaseRate());
  LoopAt(SAMPLE_CONTACT, aircraft, ChannelVolume(static_cast<SLong>(v)), frequency, 4);
}

void EngineStartSound(AirStruc* aircraft) {
  SoundGuard guard(SoundLock());
  EngineSoundState& st = EG().state;
  if (aircraft == nullptr || _Sound.EffectsLevel() == 0 || st.sampleA >= SAMPLE_LOOPS_AFTER) {
    return;
  }
  StopEngineSounds();
  const bool raf = EngineClassOf(aircraft->classtype).nationality == 1;
  _Sound.PlayOnce3(raf ? SAMPLE_START_RAF : SAMPLE_START_LW, aircraft,
                   (st.volumeA + st.volumeB) / 256, 0, 0, raf ? 0.31149 : 0.31169);
}

namespace {
// The two engine loops, (re)started or retuned.
void EngineChannelsTick(EngineSoundState& st);
}  // namespace

void EngineTick(bool cockpit) {
  SoundGuard guard(SoundLock());
  EngineSoundState& st = EG().state;
  auto* controlled = static_cast<AirStruc*>(_Sound.Controlled());
  (void)cockpit;
  if (controlled != nullptr) RollingSound(controlled);
  if ((st.flags & ENGINE_STOP) != 0) return;
  // The engine channels are records 0 and 1 of a 3D session only.
  if ((st.flags & ENGINE_COMPUTED) != 0 && st.sampleA != 0 && _Sound.FirstEffects() >= 2) {
    EngineChannelsTick(st);
  }

  // The wind loop of the types that have one: it needs no engine sample of its own.
  if ((st.flags & ENGINE_COMPUTED) == 0 || controlled == nullptr) return;
  if (EngineClassOf(controlled->classtype).typeNumber == 8) {
    LoopAt(SAMPLE_WIND, controlled, ChannelVolume(st.windVolume),
           static_cast<int>(st.windFrequency), 3);
  }
}

namespace {

void EngineChannelsTick(EngineSoundState& st) {
  const int slotA = SlotOfSample(st.sampleA);
  const bool cached = slotA >= 0 && slotA < _Sound.SlotCount() && _Sound.Slot(slotA).loaded;
  const bool setup = (st.flags & ENGINE_SETUP) != 0;
  if (!cached || (st.flags & ENGINE_CHANGED) != 0) {
    if (setup) {
      _Sound.PlayOnChannel(0, st.sampleA, ChannelVolume(st.volumeA),
                           static_cast<int>(st.frequencyA), 1);
      _Sound.PlayOnChannel(1, st.sampleB, ChannelVolume(st.volumeB),
                           static_cast<int>(st.frequencyB), 1);
    } else {
      _Sound.PlayOnChannel(0, st.sampleA, ChannelVolume(st.speedVolume),
                           static_cast<int>(_Sound.BaseRate()), 1);
    }
  } else if (setup) {
    Retune(_Sound.Record(0), ChannelVolume(st.volumeA), static_cast<int>(st.frequencyA));
    Retune(_Sound.Record(1), ChannelVolume(st.volumeB), static_cast<int>(st.frequencyB));
  } else {
    Retune(_Sound.Record(0), ChannelVolume(st.speedVolume), 0);
  }
  st.flags &= ~ENGINE_CHANGED;
}

}  // namespace

void StartTimedSound(SLong id, SLong time) {
  SoundGuard guard(SoundLock());
  TimedSound& t = EG().timed;
  if (!t.active) {
    // Force-feedback effect 0 stands for the guns' recoil while they fire.
    if (pInput != nullptr && pInput->ForceFeedbackOn()) {
      pInput->StartEffect(0);
      t.effect = true;
    }
    t.active = true;
    t.timer = time;
    t.sample = id;
  } else if (t.timer <= 0) {
    t.timer = time;
  }
  t.stopPending = false;
}

namespace {

void EndTimedSound(TimedSound& t) {
  if (t.effect && pInput != nullptr) pInput->StopEffect(0);
  item* controlled = _Sound.Controlled();
  if (controlled != nullptr) _Sound.StopSample(t.sample, controlled);
  t = TimedSound{};
}

}  // namespace

void StopTimedSound() {
  SoundGuard guard(SoundLock());
  TimedSound& t = EG().timed;
  if (!t.active) return;
  item* controlled = _Sound.Controlled();
  if (controlled != nullptr) ClearWeaponSlotMark(controlled, nullptr, 0);
  if (t.timer > 0) {
    t.stopPending = true;
    return;
  }
  EndTimedSound(t);
}

void TimedSoundTick(SLong frameTime) {
  SoundGuard guard(SoundLock());
  TimedSound& t = EG().timed;
  t.timer = std::max<SLong>(t.timer - frameTime, 0);
  // Without this a stop that came early would leave the loop playing until the next stop.
  if (t.active && t.stopPending && t.timer == 0) EndTimedSound(t);
}

bool TimedSoundActive() {
  SoundGuard guard(SoundLock());
  return EG().timed.active;
}

SLong TimedSoundTimer() {
  SoundGuard guard(SoundLock());
  return EG().timed.timer;
}

bool TimedEffectRunning() {
  SoundGuard guard(SoundLock());
  return EG().timed.effect;
}

void ResetEngineForTests() {
  SoundGuard guard(SoundLock());
  EG() = EngineGlobals{};
}

}  // namespace sound

bool SoundEngine::PlayOnChannel(int r, SLong id, int volume, int frequency, int loopMode) {
  sound::SoundGuard guard(sound::SoundLock());
  if (r < 0 || r >= ChannelCount() || device_ == nullptr || EffectsVolume() == 0) return false;
  SampleSlot* slot = LoadSample(id, false);
  if (slot == nullptr || !slot->playable || slot->length == 0) return false;
  ChannelRecord& record = Record(r);
  StopChannel(record);
  platform::audio::WaveFormat format = slot->format;
  format.rate = static_cast<uint32_t>(sound::ClampFrequency(static_cast<int>(format.rate)));
  if (!device_->LoadBuffer(record.channel, format, slot->data, slot->length)) return false;
  volume = std::clamp(volume, 0, 511);
  record.sample = slot;
  record.owner = controlled_;
  record.attached = 0;
  record.looped = 1;
  record.locked = 1;
  record.loopMode = loopMode;
  record.volume = static_cast<UWord>(volume * 64);
  record.lastVolume = volume;
  device_->SetVolume(record.channel, sound::VolumeAttenuation(volume));
  device_->SetFrequency(record.channel, sound::ClampFrequency(frequency));
  if (ThreeDOutput()) {
    const platform::audio::Vec3 at{static_cast<float>(listener_.X), static_cast<float>(listener_.Y),
                                   static_cast<float>(listener_.Z)};
    device_->Set3D(record.channel, at, platform::audio::Vec3{}, 1000.0f, 5000000.0f);
  }
  device_->Play(record.channel, loopMode != 0);
  return true;
}
