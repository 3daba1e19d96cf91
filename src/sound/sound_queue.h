#pragma once
// The sound engine's per-tick work: sounds queued from other threads (the particles' sounds from
// the draw thread), the one-entry request slot of the AI and the world code, the listener the
// views hand in, and ProcessSoundQueue, which the move cycle runs once a tick.
//
// Lock order: the sound lock, then the queue's own lock (held only to add or take nodes).

#include <vector>

#include "core/types.h"
#include "world/item.h"

namespace sound {

// One sound queued for the next tick: played at a point, not tied to an item.
struct SoundQueueNode {
  SLong id = 0;
  Coords3D position{};
  Coords3D velocity{};
  SLong volume = 0;  // 0..128
};

// The pending request of the request slot.
struct SoundRequest {
  SLong id = 0;
  item* it = nullptr;
  SLong volume = 0;
  SLong kind = 0;  // 0 once, else looped and attached
  SLong firstId = 0;
  SLong lastId = 0;
  bool once = false;
};

// What the tick needs of the current view.
struct SoundView {
  SLong frameTime = 0;  // centiseconds
  bool accelerated = false;
  // The view's state word: the rest of the tick runs only when it is 0 or has bit 1 set.
  SLong state = 0;
  // The camera is at the pilot's eye.
  bool cockpit = false;
  // A replay is skipping frames: requested sounds are dropped.
  bool replaySkip = false;
};

// The listener as the view code leaves it each frame: the eye's position, its velocity (0 for an
// eye that is not a moving item) and angles.
struct ListenerData {
  Coords3D position{};
  Coords3D velocity{};
  SWord heading = 0;
  SWord pitch = 0;  // the second angle: the top vector is the front turned up by it + 0x4000
};

void QueueSound(SLong id, const Coords3D& position, const Coords3D& velocity, SLong volume);
// The request slot: the once form (PlayOnce3 for kind 0) and the plain form (PlaySample for kind
// 0). Ignored for volume or id 0; a request for a transient item empties the slot.
void RequestSound(SLong id, item* it, SLong volume, SLong kind, SLong firstId, SLong lastId);
void RequestSoundPlain(SLong id, item* it, SLong volume, SLong kind, SLong firstId, SLong lastId);
// The slot's content (tests), and whether it is full.
bool RequestPending(SoundRequest* out = nullptr);
// Queued nodes not yet played.
size_t QueuedSounds();

void SetListenerData(bool exists, const ListenerData& data);
const ListenerData& Listener();
// Applies the listener to the 3D output (the move cycle, every tick).
void UpdateListener();
// The cockpit flag the views set.
void SetCockpitFlag(bool on);
bool CockpitFlag();

// Once a tick with the current view (null: only the queued nodes are played).
void ProcessSoundQueue(const SoundView* view);

// Front and top vectors of the listener's angles.
void ListenerVectors(SWord heading, SWord pitch, float front[3], float top[3]);

void ResetQueueForTests();

}  // namespace sound
