// The sample slots, the sample volume table and the play operations.

#include <algorithm>
#include <cmath>

#include "sound/sound_engine.h"
#include "sound/wave_sample.h"

namespace {

// Slot of an id, or -1 for ids that are not samples.
int SlotOfId(SLong id) {
  // The base id itself is no sample: SAMPLE_BASE + 1 is slot 0.
  if (id <= SAMPLE_BASE || id > SAMPLE_LAST) return -1;
  return static_cast<int>(id - SAMPLE_BASE - 1);
}

// Both limits are exclusive, so the two samples that mark them do not loop.
bool LoopingSlot(int slot) {
  return slot > SlotOfId(SAMPLE_LOOPS_AFTER) && slot < SlotOfId(SAMPLE_LOOPS_BEFORE);
}

// The slot bounds (exclusive) of an id range; a range with a zero end is the id alone.
void RangeSlots(SLong id, SLong firstId, SLong lastId, int& low, int& high) {
  // An id in slot 10 alone gives 9 and 11; a range over slots 10 to 12 gives 9 and 13.
  if (firstId == 0 || lastId == 0) {
    low = SlotOfId(id) - 1;
    high = SlotOfId(id) + 1;
    return;
  }
  low = SlotOfId(firstId) - 1;
  high = SlotOfId(lastId) + 1;
}

// The effective volume (0..32767) of a slot's scale at a volume of the 0..128 scale; callers'
// volumes are not bounded, so the product is taken in 64 bits.
SLong Effective(SLong scale, SLong volume) {
  // A scale of 20000 at volume 64 gives 10000; at volume 256 it would be 40000 and is held at
  // 32767. A negative volume gives 0.
  return static_cast<SLong>(std::clamp<int64_t>(int64_t{scale} * volume / 128, 0, 32767));
}

platform::audio::Vec3 Vec(const Coords3D& c, float scale = 1.0f) {
  return {static_cast<float>(c.X) * scale, static_cast<float>(c.Y) * scale,
          static_cast<float>(c.Z) * scale};
}

}  // namespace

// Must succeed before samples can load: LoadSample refuses slots from slotCount_ on, and the count
// comes from this table.
bool SoundEngine::LoadVolumeTable() {
  sound::SoundGuard guard(sound::SoundLock());
  fileblock table(static_cast<FileNum>(SAMPLE_VOLUME_TABLE));
  std::vector<SLong> scales;
  const auto* bytes = static_cast<const UByte*>(table.getdata());
  if (!wave_sample::ReadVolumeTable(bytes, table.getsize(), scales)) {
    // Without the table there are no slots, so nothing plays; the settings keep their volumes.
    slotCount_ = 0;
    return false;
  }
  slotCount_ = static_cast<int>(scales.size());
  for (int i = 0; i < slotCount_; ++i) slots_[static_cast<size_t>(i)].volumeScale = scales[i];
  engineFactor_ = 0x8000;
  return true;
}

// Loads a sample on its first request and returns the same slot afterwards. Null means a bad id, a
// failed load, or effects turned off without force. A slot that is returned may still be
// unplayable, so callers test playable as well.
SampleSlot* SoundEngine::LoadSample(SLong id, bool force) {
  // The play calls come here with the sound lock already held, so the lock has to let the same
  // thread take it again.
  sound::SoundGuard guard(sound::SoundLock());
  const int slot = SlotOfId(id);
  if (slot < 0 || slot >= slotCount_ || id >= SAMPLE_FIRST_NOT_SAMPLE) return nullptr;
  SampleSlot& s = slots_[static_cast<size_t>(slot)];
  if (s.loaded) return &s;
  // Comes after the loaded test, so a sample already in memory is returned even with effects at
  // zero. The menu forces the load because its loudness follows the front-end setting instead.
  if (EffectsVolume() == 0 && !force) return nullptr;
  const bool high = (SoundBits() & SETTINGS_HIGH_QUALITY) != 0;
  // The high-quality recording of a sample has the file number 256 above the normal one.
  s.block.makefileblock(static_cast<FileNum>(id + (high ? 256 : 0)), nullptr, kWholeFile, 0,
                        FileLock::kTakeUnlessHeld);
  if (!s.block.loaded()) return nullptr;
  const wave_sample::WaveInfo info = wave_sample::ReadWave(
      static_cast<const UByte*>(s.block.getdata()), s.block.getsize(), baseRate_);
  s.loaded = true;
  s.slot = slot;
  // Steps of 8 leave room for the loudness part, 0 to 7, that Start adds to make a channel's
  // score.
  s.priority = slot * 8;
  // The slot keeps the rate in 16 bits; without the cap 70000 would wrap to 4464.
  s.rate = static_cast<UWord>(std::min<ULong>(info.rate, 0xFFFF));
  s.format = {s.rate, info.bits, info.channels};
  s.playable = info.playable;
  s.data = info.data;
  s.length = info.playable ? info.length : 0;
  ++loadedSamples_;
  return &s;
}

void SoundEngine::UnloadSamples() {
  sound::SoundGuard guard(sound::SoundLock());
  // Channels stop before any block is released, while the samples their records point to are still
  // in place.
  for (ChannelRecord& record : records_) {
    if (record.sample != nullptr) StopChannel(record);
  }
  for (SampleSlot& s : slots_) {
    // The scale comes from the volume table, not the sample file, so it has to survive the reset;
    // the next LoadSample does not restore it.
    const SLong scale = s.volumeScale;
    s.block.release();
    s = SampleSlot{};
    s.volumeScale = scale;
  }
  loadedSamples_ = 0;
  samplesPreloaded_ = false;
}

// Works out volume and place, fills the record, loads the buffer and plays. The item's position
// wins over point; with neither, the sound is at the listener. False means nothing was started:
// either the volume came to 0, which leaves the record's fields alone, or there was no data to
// load, which clears the record. Success uses up one of the budget.
bool SoundEngine::Start(ChannelRecord& record, SampleSlot& slot, SLong effective, item* it,
                        const Coords3D* point, const Coords3D* velocity, SWord direction,
                        double startFraction) {
  effective = std::clamp<SLong>(effective, 0, 32767);
  const bool threeD = ThreeDOutput();
  // Brings 0 to 32767 down to 0 to 511. An effective volume below 64 becomes 0, so the sound is
  // not started.
  int volume = effective / 64;
  int pan = 0;
  platform::audio::Vec3 position;
  platform::audio::Vec3 speed;
  float minDistance = 10000.0f;
  float maxDistance = 1000000.0f;
  bool place3D = false;
  const Coords3D* at = it != nullptr ? &it->World : point;
  if (at == nullptr) {
    // Sounds of no item play at the listener (2D: the direction given).
    pan = sound::PanOfAngle(direction);
    if (threeD) {
      place3D = true;
      position = Vec(listener_);
      minDistance = 1000.0f;
      maxDistance = 5000000.0f;
    }
  } else if (threeD) {
    volume = std::clamp(volume, 0, 511);
    place3D = true;
    position = Vec(*at);
    // Only items of at least this size are treated as moving items, whose velocity fields may be
    // read after the cast. A caller's velocity counts only when the item gives none.
    if (it != nullptr && it->Status.size >= MOBILESIZE) {
      const auto* moving = static_cast<const MovingItem*>(it);
      speed = {moving->vel_x * 0.01f, moving->vel_y * 0.01f, moving->vel_z * 0.01f};
    } else if (velocity != nullptr) {
      speed = Vec(*velocity, 0.01f);
    }
  } else if (listenerExists_) {
    // Differences are taken in double, since the squares of world coordinates would overflow 32
    // bits.
    const double dx = double(at->X) - listener_.X;
    const double dy = double(at->Y) - listener_.Y;
    const double dz = double(at->Z) - listener_.Z;
    const double d2 = (dx * dx + dy * dy + dz * dz) / 20000.0;
    // Closer than about 283 units, where d2 is 4, the pan stays in the middle.
    if (d2 > 4) {
      // The angle is 0 along +Z and grows toward +X, with 32768 for half a turn.
      const double turn = std::atan2(dx, dz) * 32768.0 / 3.14159265358979323846;
      // The sum is cut to 16 bits so that it wraps as an angle does: 30000 plus 10000 becomes
      // -25536.
      const auto bearing = static_cast<SWord>(static_cast<UWord>(
          static_cast<SLong>(std::lround(turn)) + static_cast<SLong>(listenerHeading_)));
      pan = sound::PanOfAngle(bearing);
    }
    // Beyond about 212 m the volume falls with the square of the distance.
    if (d2 > 22500) volume = static_cast<int>(effective * 351.5625 / d2);
  }
  volume = std::clamp(volume, 0, 511);
  if (volume == 0) return false;

  record.volume = static_cast<UWord>(effective);
  record.sample = &slot;
  record.owner = it;
  record.attached = it != nullptr ? 1 : 0;
  // Set from the slot alone. PlayLooped and SetLoopedEffectVolume write their own value once Start
  // has returned, because anything set earlier is overwritten here.
  record.looped = LoopingSlot(slot.slot) ? 1 : 0;
  record.locked = 0;
  if (it == nullptr && point != nullptr) {
    // The point is copied, so the record does not depend on the caller's variable.
    record.position = *point;
    record.kept = 1;
  }

  ULong length = slot.length;
  // Bytes of one moment across all channels: 4 for 16-bit stereo.
  const ULong frame = static_cast<ULong>(slot.format.channels) * (slot.format.bits / 8u);
  const ULong skip = wave_sample::SkipStart(startFraction, length, frame);
  platform::audio::WaveFormat format = slot.format;
  // The rate is limited on a copy, so the slot keeps the rate of its file.
  format.rate = static_cast<uint32_t>(sound::ClampFrequency(static_cast<int>(format.rate)));
  if (length == 0 || !device_->LoadBuffer(record.channel, format, slot.data + skip, length)) {
    ClearRecord(record);
    return false;
  }
  // The slot outweighs the loudness: slot 3 scores 24 at volume 511 and 31 at volume 1, and slot 4
  // begins at 32.
  record.score = (511 - volume) / 64 + slot.priority;
  record.lastVolume = volume;
  if (place3D) {
    device_->SetVolume(record.channel, sound::VolumeAttenuation(volume));
    device_->Set3D(record.channel, position, speed, minDistance, maxDistance);
  } else {
    device_->SetPan(record.channel, sound::PanAttenuation(pan));
    device_->SetVolume(record.channel, sound::VolumeAttenuation(volume));
  }
  // The engine channels' loops follow the engine sounds, which set their own mode.
  if (record.looped != 0) record.loopMode = 2;
  // Any mode but 0 loops. A sample in the looping range arrives here with mode 2, whatever mode
  // the caller put in the record.
  device_->Play(record.channel, record.loopMode != 0);
  --budget_;
  return true;
}

void SoundEngine::PlaySample(SLong id, item* it, SLong volume) {
  sound::SoundGuard guard(sound::SoundLock());
  if (EffectsVolume() == 0 || budget_ <= 0) return;
  SampleSlot* slot = LoadSample(id, false);
  if (slot == nullptr || !slot->playable) return;
  bool existing = false;
  const int r = FindChannel(slot, it, ChannelSearch::kPlain, 0, 0, existing);
  // No channel, or a sound already there, both mean nothing is started.
  if (r < 0 || existing) return;
  Start(Record(r), *slot, Effective(slot->volumeScale, volume), it, nullptr, nullptr, 0, 0);
}

void SoundEngine::PlaySampleAt(SLong id, const Coords3D& point, const Coords3D& velocity,
                               SLong volume) {
  sound::SoundGuard guard(sound::SoundLock());
  if (EffectsVolume() == 0 || budget_ <= 0) return;
  SampleSlot* slot = LoadSample(id, false);
  if (slot == nullptr || !slot->playable) return;
  bool existing = false;
  const int r = FindChannel(slot, nullptr, ChannelSearch::kPlain, 0, 0, existing);
  if (r < 0 || existing) return;
  // The record gets no owner, so StopSample for a given item does not match this sound.
  Start(Record(r), *slot, Effective(slot->volumeScale, volume), nullptr, &point, &velocity, 0, 0);
}

void SoundEngine::PlaySample2(SLong id, SLong volume, SWord direction) {
  sound::SoundGuard guard(sound::SoundLock());
  // The budget is not asked here, yet Start still takes one from it, so it can fall below 0; the
  // other calls test for 0 or less.
  if (EffectsVolume() == 0) return;
  SampleSlot* slot = LoadSample(id, false);
  if (slot == nullptr || !slot->playable) return;
  bool existing = false;
  const int r = FindChannel(slot, nullptr, ChannelSearch::kPlain, 0, 0, existing);
  if (r < 0 || existing) return;
  Start(Record(r), *slot, Effective(slot->volumeScale, volume), nullptr, nullptr, nullptr,
        direction, 0);
}

void SoundEngine::PlayLooped(SLong id, item* it, SLong volume, int loopMode, bool attached) {
  sound::SoundGuard guard(sound::SoundLock());
  // The controlled item's loops start even when the budget is spent.
  const bool own = it != nullptr && it == controlled_;
  if (EffectsVolume() == 0 || (budget_ <= 0 && !own)) return;
  SampleSlot* slot = LoadSample(id, false);
  if (slot == nullptr || !slot->playable) return;
  bool existing = false;
  const int r = FindChannel(slot, it, ChannelSearch::kPlain, 0, 0, existing);
  if (r < 0) return;
  ChannelRecord& record = Record(r);
  // Written before the test for an existing sound, so one already playing has its record's mode
  // updated too; for a new sound, Start reads it.
  record.loopMode = loopMode;
  if (existing) return;
  if (!Start(record, *slot, Effective(slot->volumeScale, volume), it, nullptr, nullptr, 0, 0))
    return;
  // These three come after Start, which sets all of them by its own rules.
  record.looped = 1;
  record.attached = attached ? 1 : 0;
  record.locked = own ? 1 : 0;
}

void SoundEngine::PlayOnce3(SLong id, item* it, SLong volume, SLong firstId, SLong lastId,
                            double startFraction) {
  sound::SoundGuard guard(sound::SoundLock());
  const bool own = it != nullptr && it == controlled_;
  if (EffectsVolume() == 0 || (budget_ <= 0 && !own)) return;
  SampleSlot* slot = LoadSample(id, false);
  if (slot == nullptr || !slot->playable) return;
  int low = 0, high = 0;
  RangeSlots(id, firstId, lastId, low, high);
  bool existing = false;
  const int r = FindChannel(slot, it, ChannelSearch::kInRange, low, high, existing);
  if (r < 0 || existing) return;
  // A fraction above 1 is taken as 1.
  Start(Record(r), *slot, Effective(slot->volumeScale, volume), it, nullptr, nullptr, 0,
        std::min(startFraction, 1.0));
}

void SoundEngine::ReplaceOnce(SLong id, item* it, SLong volume, SLong firstId, SLong lastId) {
  sound::SoundGuard guard(sound::SoundLock());
  const bool own = it != nullptr && it == controlled_;
  if (EffectsVolume() == 0 || (budget_ <= 0 && !own)) return;
  SampleSlot* slot = LoadSample(id, false);
  if (slot == nullptr || !slot->playable) return;
  int low = 0, high = 0;
  RangeSlots(id, firstId, lastId, low, high);
  bool existing = false;
  // Unlike PlayOnce3, a sound found in the range does not end the call: the new one is started on
  // the channel returned.
  const int r = FindChannel(slot, it, ChannelSearch::kReplaceInRange, low, high, existing);
  if (r < 0) return;
  Start(Record(r), *slot, Effective(slot->volumeScale, volume), it, nullptr, nullptr, 0, 0);
}

void SoundEngine::PlayOnce2(SLong id, SLong volume, SWord direction) {
  sound::SoundGuard guard(sound::SoundLock());
  if (EffectsVolume() == 0) return;
  SampleSlot* slot = LoadSample(id, false);
  if (slot == nullptr || !slot->playable) return;
  int low = 0, high = 0;
  // Zero ends make the range this id alone.
  RangeSlots(id, 0, 0, low, high);
  bool existing = false;
  const int r = FindChannel(slot, nullptr, ChannelSearch::kInRange, low, high, existing);
  if (r < 0) return;
  ChannelRecord& record = Record(r);
  const SLong effective = Effective(slot->volumeScale, volume);
  if (existing) {
    // The sound already plays: it is retuned, not started again.
    const int v = std::clamp(static_cast<int>(effective / 64), 0, 511);
    record.volume = static_cast<UWord>(effective);
    record.lastVolume = v;
    device_->SetVolume(record.channel, sound::VolumeAttenuation(v));
    if (ThreeDOutput()) {
      // A sound of no item stays at the listener.
      device_->Set3D(record.channel, Vec(listener_), platform::audio::Vec3{}, 1000.0f, 5000000.0f);
    } else {
      device_->SetPan(record.channel, sound::PanAttenuation(sound::PanOfAngle(direction)));
    }
    return;
  }
  // Tested only now, so a sound already playing is retuned even with no budget left.
  if (budget_ <= 0) return;
  Start(record, *slot, effective, nullptr, nullptr, nullptr, direction, 0);
}

void SoundEngine::PlayMenuSample(SLong id, SLong volume) {
  sound::SoundGuard guard(sound::SoundLock());
  if (records_.empty() || silent_) return;
  const SLong frontEnd = Setting(SET_FRONT_END);
  // A front-end volume of 0 or less keeps the menu silent; the effects volume is not consulted.
  if (frontEnd <= 0) return;
  SampleSlot* slot = LoadSample(id, true);
  if (slot != nullptr && slot->playable) {
    bool existing = false;
    const int r = FindChannel(slot, nullptr, ChannelSearch::kRestart, 0, 0, existing);
    if (r >= 0) {
      // The front-end setting scales on top of the sample's own volume: 10000 at setting 64
      // becomes 5039, and 127 leaves it unchanged.
      Start(Record(r), *slot, Effective(slot->volumeScale, volume) * frontEnd / 127, nullptr,
            nullptr, nullptr, 0, 0);
    }
  }
  // Refills the budget whether or not the sample started, replacing the one Start took: 24
  // channels give 8.
  budget_ = ChannelCount() / 3;
}

void SoundEngine::SetLoopedEffectVolume(SLong volume, SWord pan) {
  sound::SoundGuard guard(sound::SoundLock());
  // Stored first, so the wanted volume is remembered even when the sound is stopped or cannot
  // start.
  loopedEffectVolume_ = volume;
  if (volume <= 0) {
    StopSample(SAMPLE_LOOPED_EFFECT, nullptr);
    return;
  }
  const int slotIndex = SlotOfId(SAMPLE_LOOPED_EFFECT);
  // If the effect is already playing it is only retuned, and the call ends at the first match. A
  // new start is tried only when none plays.
  for (ChannelRecord& record : records_) {
    if (record.sample != nullptr && record.sample->slot == slotIndex &&
        device_->Playing(record.channel)) {
      const SLong effective = Effective(record.sample->volumeScale, volume);
      const int v = std::clamp(static_cast<int>(effective / 64), 0, 511);
      record.volume = static_cast<UWord>(effective);
      record.lastVolume = v;
      device_->SetVolume(record.channel, sound::VolumeAttenuation(v));
      if (!ThreeDOutput())
        device_->SetPan(record.channel, sound::PanAttenuation(sound::PanOfAngle(pan)));
      return;
    }
  }
  if (EffectsVolume() == 0) return;
  SampleSlot* slot = LoadSample(SAMPLE_LOOPED_EFFECT, false);
  if (slot == nullptr || !slot->playable) return;
  bool existing = false;
  const int r = FindChannel(slot, nullptr, ChannelSearch::kPlain, 0, 0, existing);
  if (r < 0 || existing) return;
  ChannelRecord& record = Record(r);
  // Has to be set before Start, which hands the mode to the device.
  record.loopMode = 1;
  if (Start(record, *slot, Effective(slot->volumeScale, volume), nullptr, nullptr, nullptr, pan,
            0)) {
    record.looped = 1;
  }
}

// A null item stops the sample for every owner; otherwise only that item's channels stop.
void SoundEngine::StopSample(SLong id, item* it) {
  sound::SoundGuard guard(sound::SoundLock());
  const int slot = SlotOfId(id);
  if (slot < 0 || id >= SAMPLE_FIRST_NOT_SAMPLE) return;
  for (ChannelRecord& record : records_) {
    if (record.sample != nullptr && record.sample->slot == slot &&
        (it == nullptr || record.owner == it)) {
      StopChannel(record);
    }
  }
}

bool SoundEngine::SamplePlaying(SLong id) {
  sound::SoundGuard guard(sound::SoundLock());
  const int slot = SlotOfId(id);
  for (ChannelRecord& record : records_) {
    // A record can still name a sample whose sound has ended, so the device is asked too. An id
    // that is no sample gives slot -1, which matches no loaded sample, and the answer is false.
    if (record.sample != nullptr && record.sample->slot == slot &&
        device_->Playing(record.channel)) {
      return true;
    }
  }
  return false;
}
