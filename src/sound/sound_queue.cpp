// The sound queue, the request slot, the listener and the per-tick update of the channels.

#include "sound/sound_queue.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "sound/engine_sound.h"
#include "sound/music.h"
#include "sound/sound_engine.h"

namespace sound {

namespace {

// The sound lock guards everything here except the node list. The nodes have their own lock, which
// lets QueuedSounds count them without waiting for a tick that holds the sound lock.
struct QueueGlobals {
  // The node list's own lock: taken inside the sound lock, or alone by the tick's take.
  std::mutex nodesLock;
  std::vector<SoundQueueNode> nodes;
  SoundRequest request;
  bool requestFull = false;
  ListenerData listener;
  bool listenerExists = false;
  bool cockpit = false;
};

// The local static is built on first use, so a call made during another module's start-up finds it
// ready.
QueueGlobals& Q() {
  static QueueGlobals globals;
  return globals;
}

// Nodes beyond this wait for no tick: a draw thread that runs while the move cycle stands still
// must not grow the list without end.
constexpr size_t kQueueMax = 256;

// The slot holds one request, so a newer one replaces one not yet played. The order of the checks
// matters: with the effects off or id 0 a waiting request stays as it is, while a request for a
// transient item empties the slot and the item's pointer is not stored.
void StoreRequest(SLong id, item* it, SLong volume, SLong kind, SLong firstId, SLong lastId,
                  bool once) {
  SoundGuard guard(SoundLock());
  QueueGlobals& q = Q();
  if (_Sound.EffectsLevel() == 0 || id == 0) return;
  if (it != nullptr && it->Status.size == TRANSIENTSIZE) {
    q.requestFull = false;
    return;
  }
  q.request = SoundRequest{id, it, volume, kind, firstId, lastId, once};
  q.requestFull = true;
}

// The once flag counts for kind 0 alone; a request of another kind is looped and its first and
// last ids go unused.
void PlayRequest(const SoundRequest& r) {
  if (r.kind == 0 && !r.once) {
    _Sound.PlaySample(r.id, r.it, r.volume);
  } else if (r.kind == 0) {
    _Sound.PlayOnce3(r.id, r.it, r.volume, r.firstId, r.lastId, 0.0);
  } else {
    _Sound.PlayLooped(r.id, r.it, r.volume, 0, true);
  }
}

platform::audio::Vec3 ListenerVec(const Coords3D& c, float scale = 1.0f) {
  return {static_cast<float>(c.X) * scale, static_cast<float>(c.Y) * scale,
          static_cast<float>(c.Z) * scale};
}

}  // namespace

// Angles are 16-bit with 32768 as half a turn, so heading 0x4000 is a quarter turn and, at pitch
// 0, points the front along +X. The top's angle is summed unsigned and wraps: at heading 0 and
// pitch 0x4000 it becomes -0x8000, which gives front (0, 1, 0) and top (0, 0, -1).
void ListenerVectors(SWord heading, SWord pitch, float front[3], float top[3]) {
  constexpr double kTurn = 3.14159265358979323846 / 32768.0;
  const double h = heading * kTurn;
  const double p = pitch * kTurn;
  const double up = static_cast<SWord>(static_cast<UWord>(pitch) + 0x4000) * kTurn;
  front[0] = static_cast<float>(std::sin(h) * std::cos(p));
  front[1] = static_cast<float>(std::sin(p));
  front[2] = static_cast<float>(std::cos(h) * std::cos(p));
  top[0] = static_cast<float>(std::sin(h) * std::cos(up));
  top[1] = static_cast<float>(std::sin(up));
  top[2] = static_cast<float>(std::cos(h) * std::cos(up));
}

// With 256 nodes waiting the new sound is dropped and the older ones stay.
void QueueSound(SLong id, const Coords3D& position, const Coords3D& velocity, SLong volume) {
  SoundGuard guard(SoundLock());
  QueueGlobals& q = Q();
  std::lock_guard<std::mutex> nodes(q.nodesLock);
  if (q.nodes.size() >= kQueueMax) return;
  q.nodes.push_back(SoundQueueNode{id, position, velocity, volume});
}

void RequestSound(SLong id, item* it, SLong volume, SLong kind, SLong firstId, SLong lastId) {
  StoreRequest(id, it, volume, kind, firstId, lastId, true);
}

void RequestSoundPlain(SLong id, item* it, SLong volume, SLong kind, SLong firstId, SLong lastId) {
  StoreRequest(id, it, volume, kind, firstId, lastId, false);
}

// Looking does not empty the slot, and out is left untouched when nothing is waiting.
bool RequestPending(SoundRequest* out) {
  SoundGuard guard(SoundLock());
  if (out != nullptr && Q().requestFull) *out = Q().request;
  return Q().requestFull;
}

size_t QueuedSounds() {
  std::lock_guard<std::mutex> nodes(Q().nodesLock);
  return Q().nodes.size();
}

void SetListenerData(bool exists, const ListenerData& data) {
  SoundGuard guard(SoundLock());
  Q().listener = data;
  Q().listenerExists = exists;
  _Sound.SetListenerState(exists, data.position, data.heading);
}

// The reference is to the live record, not a copy. UpdateChannels and UpdateListener hold the
// sound lock while they read it.
const ListenerData& Listener() {
  return Q().listener;
}

void SetCockpitFlag(bool on) {
  SoundGuard guard(SoundLock());
  Q().cockpit = on;
}

bool CockpitFlag() {
  SoundGuard guard(SoundLock());
  return Q().cockpit;
}

// Velocity is scaled by 0.01, as it is for the moving sources in UpdateChannels, so listener and
// sources reach the device in the same unit.
void UpdateListener() {
  SoundGuard guard(SoundLock());
  platform::audio::AudioDevice* device = _Sound.Device();
  if (device == nullptr || !_Sound.ThreeD() || _Sound.Controlled() == nullptr) return;
  const ListenerData& l = Q().listener;
  float front[3];
  float top[3];
  ListenerVectors(l.heading, l.pitch, front, top);
  device->SetListener(ListenerVec(l.position), ListenerVec(l.velocity, 0.01f),
                      {front[0], front[1], front[2]}, {top[0], top[1], top[2]});
  device->Commit();
}

// The queued nodes are played on every call; music, engine, request and channel work follow only
// for a running view. The sound lock is held throughout and taken again by UpdateChannels and
// UnloadSlot, so it has to be re-entrant.
void ProcessSoundQueue(const SoundView* view) {
  SoundGuard guard(SoundLock());
  EngineRecordsTick();
  QueueGlobals& q = Q();
  std::vector<SoundQueueNode> nodes;
  {
    // The swap empties the shared list in one step, so the node lock is free again before the
    // first sound is played.
    std::lock_guard<std::mutex> lock(q.nodesLock);
    nodes.swap(q.nodes);
  }
  // Queued while the effects were off: dropped without playing.
  for (const SoundQueueNode& n : nodes) _Sound.PlaySampleAt(n.id, n.position, n.velocity, n.volume);

  // State 1 stops here, while 0, 2 and 3 go on. A view with frame time 0 counts as standing still.
  if (view == nullptr || _Sound.Controlled() == nullptr || view->frameTime == 0 ||
      view->accelerated || (view->state != 0 && (view->state & 2) == 0)) {
    return;
  }
  MusicTick(view->frameTime);
  // The budget is set afresh each tick to a third of the channels, rounded down: 16 channels give
  // 5.
  _Sound.SetBudget(_Sound.ChannelCount() / 3);
  if (EngineState().frequencyA != 0) {
    if (_Sound.EffectsLevel() != 0) {
      // A request that arrives during a replay skip is thrown away, so it does not sound late when
      // the skip ends.
      if (view->replaySkip) {
        q.requestFull = false;
      } else if (q.requestFull) {
        q.requestFull = false;
        PlayRequest(q.request);
      }
      EngineTick(view->cockpit);
    }
    // This runs with the effects off too, so finished channels are still cleared and sample slots
    // still released.
    _Sound.UpdateChannels();
  }
  TimedSoundTick(view->frameTime);
}

void ResetQueueForTests() {
  SoundGuard guard(SoundLock());
  QueueGlobals& q = Q();
  {
    std::lock_guard<std::mutex> lock(q.nodesLock);
    q.nodes.clear();
  }
  q.request = SoundRequest{};
  q.requestFull = false;
  q.listener = ListenerData{};
  q.listenerExists = false;
  q.cockpit = false;
}

}  // namespace sound

namespace {

platform::audio::Vec3 QueueVec(const Coords3D& c, float scale = 1.0f) {
  return {static_cast<float>(c.X) * scale, static_cast<float>(c.Y) * scale,
          static_cast<float>(c.Z) * scale};
}

}  // namespace

// A slot stays loaded while any channel record points at its sample. The volume scale outlives the
// unload: it is read before the slot is reset and put back afterwards.
void SoundEngine::UnloadSlot(int slot) {
  sound::SoundGuard guard(sound::SoundLock());
  if (slot < 0 || slot >= SAMPLE_SLOTS) return;
  SampleSlot& s = slots_[static_cast<size_t>(slot)];
  if (!s.loaded) return;
  for (const ChannelRecord& record : records_) {
    if (record.sample == &s) return;
  }
  const SLong scale = s.volumeScale;
  s.block.release();
  s = SampleSlot{};
  s.volumeScale = scale;
  if (loadedSamples_ > 0) --loadedSamples_;
}

// Each call offers one sample slot for unloading, going round in turn: with 3 slots 0, 1, 2, 0.
// The lower bound of 1 keeps the remainder defined when there are no slots.
void SoundEngine::UpdateChannels() {
  sound::SoundGuard guard(sound::SoundLock());
  if (device_ == nullptr) return;
  const int slots = std::max(slotCount_, 1);
  unloadSlot_ = (unloadSlot_ + 1) % slots;
  const bool threeD = ThreeDOutput();
  const sound::ListenerData& l = sound::Listener();
  for (int r = 0; r < ChannelCount(); ++r) {
    ChannelRecord& record = Record(r);
    if (record.sample == nullptr) continue;
    if (!device_->Playing(record.channel)) {
      ClearRecord(record);
      continue;
    }
    if (r < firstEffects_) {
      // The engine and speech channels stay with the listener.
      if (threeD) {
        device_->Set3D(record.channel, QueueVec(l.position), QueueVec(l.velocity, 0.01f), 1000.0f,
                       5000000.0f);
      }
      continue;
    }
    const bool follows = record.attached != 0 && record.owner != nullptr;
    // The position is copied into the record, so a kept sound that no longer follows its owner
    // stays at the last place stored.
    if (follows) record.position = record.owner->World;
    int volume = record.volume / 64;
    if (follows || record.kept != 0) {
      const Coords3D& at = record.position;
      if (threeD) {
        volume = std::clamp(volume, 0, 511);
        platform::audio::Vec3 speed;
        // Items smaller than MOVINGSIZE have no velocity fields to read, so the size is checked
        // before the cast and their speed stays at its default.
        if (follows && record.owner->Status.size >= MOVINGSIZE) {
          const auto* moving = static_cast<const MovingItem*>(record.owner);
          speed = {moving->vel_x * 0.01f, moving->vel_y * 0.01f, moving->vel_z * 0.01f};
        }
        device_->Set3D(record.channel, QueueVec(at), speed, 10000.0f, 1000000.0f);
      } else {
        int pan = 0;
        if (listenerExists_) {
          const double dx = double(at.X) - listener_.X;
          const double dy = double(at.Y) - listener_.Y;
          const double dz = double(at.Z) - listener_.Z;
          const double d2 = (dx * dx + dy * dy + dz * dz) / 20000.0;
          // Close to the listener the direction means little, so the pan stays central up to a
          // squared distance of 80000.
          if (d2 > 4) {
            const double turn = std::atan2(dx, dz) * 32768.0 / 3.14159265358979323846;
            const auto bearing = static_cast<SWord>(static_cast<UWord>(
                static_cast<SLong>(std::lround(turn)) + static_cast<SLong>(listenerHeading_)));
            pan = sound::PanOfAngle(bearing);
          }
          // The falloff joins the near volume without a step, as 351.5625 is 22500 / 64. A record
          // volume of 8192 gives 128 at the limit and 64 at d2 = 45000.
          if (d2 > 22500) volume = static_cast<int>(record.volume * 351.5625 / d2);
        }
        volume = std::clamp(volume, 0, 511);
        device_->SetPan(record.channel, sound::PanAttenuation(pan));
      }
    } else if (threeD) {
      volume = std::clamp(volume, 0, 511);
      const Coords3D& at = record.owner != nullptr ? record.owner->World : l.position;
      device_->Set3D(record.channel, QueueVec(at), platform::audio::Vec3{}, 1000.0f, 5000000.0f);
    } else {
      // Without 3D output a sound that neither follows an item nor is kept has nothing to
      // recompute, so its volume, pan and score stay as they are.
      continue;
    }
    if (volume == 0) record.score += 8;
    record.lastVolume = volume;
    device_->SetVolume(record.channel, sound::VolumeAttenuation(volume));
  }
  // Done after the loop, so that channels found finished in this call have been cleared before the
  // slot is tested for use.
  if (unloadSlot_ < slotCount_) UnloadSlot(unloadSlot_);
}
