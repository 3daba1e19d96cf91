#pragma once
// Calls from the simulated world (world, flight, sim, ai) into sound and radio chatter. sound/ lies
// above the world, so it installs these at start-up (app/wiring.cpp); until then each call does the
// safe nothing its default says. Tests install fakes and put the defaults back with
// world_hooks::ResetForTests().

#include "core/types.h"

class AirStruc;
class ViewPoint;
class item;
struct Coords3D;

// A radio message as the movement code makes one (RadioMessage): the script or phrase, its
// kind word, who speaks, what it is about and to whom. Null items are left out.
struct RadioCall {
  SLong script = 0;
  // Bits 0-7 the sender's kind number, bits 8-14 the queue's flags: delayed 0x100, repeatable
  // 0x200, low 0x400, text only 0x800, top 0x1000, high 0x2000, not for the queue 0x4000. Kind
  // word and target together name a message for duplicates and cancellations.
  SLong kind = 0;
  item* caller = nullptr;
  item* target = nullptr;
  item* callee = nullptr;
  // The decision the message carries (SendDecisionMessage): the player is offered its options;
  // 0 none.
  SLong decision = 0;
  // The voice that speaks the message (the flight model's debriefs, the ground stations); 0 the
  // caller's own.
  SLong voice = 0;
  // The player's answer to a radio menu: queued at top priority, it cuts short the speech in
  // progress.
  bool answer = false;
};

// The decisions that the movement code attaches to a radio message.
enum RadioDecision : SLong {
  // The player is offered to end the mission.
  ItemPtr_SetupQuitContinue = 78,
};

// What the flight model gives the engine sound of the player's aircraft each step, per engine
// (up to two; with one engine the second copies the first).
struct EngineSoundParams {
  SLong speed = 0;   // engine speed over its maximum, scaled to 0-255
  SLong damage = 0;  // 0-255
  SLong rpm = 0;
  SLong vel = 0;      // the aircraft's vel_
  SLong prop = 0;     // the propeller's state
  SLong starter = 0;  // the starter's state
  // The engine record the engine sounds read.
  SLong throttle = 0;    // 0-255 (255 and above: full)
  SLong contact = 0;     // ground contact, 0 in the air to 255
  SLong startValue = 0;  // non-zero while the engine is being started, rising to the idle rpm
  SLong airSpeed = 0;    // the aircraft's speed in m/s (vel_ / 10000)
  bool wind = false;     // the dive brake is out (the wind loop plays)
};

struct SoundHooks {
  // The sound engine (_Miles).
  void (*killAll)() = [] {};
  void (*resetSoundState)() = [] {};
  void (*selectMidiDevice)(void* window) = [](void*) {};
  void (*setDirectSoundWindow)(void* window) = [](void*) {};
  void (*init3D)() = [] {};
  void (*setVolumes)(bool on) = [](bool) {};
  void (*openSound)(void* window) = [](void*) {};
  void (*stop3DSounds)() = [] {};
  void (*stopActiveSounds)() = [] {};
  void (*fadeSounds)(SLong milliseconds) = [](SLong) {};
  void (*resetEngineMode)() = [] {};
  // Places the 3D listener at the view point.
  void (*setListener)(ViewPoint* viewPoint) = [](ViewPoint*) {};
  void (*processSoundQueue)(ViewPoint* viewPoint) = [](ViewPoint*) {};
  // The engine's per-frame update of the move cycle.
  void (*frameUpdate)() = [] {};
  void (*shutdown)() = [] {};

  // The radio chatter (_Radio).
  void (*checkSpeechFiles)() = [] {};
  void (*setUpRandomVoices)() = [] {};
  void (*radioEnter3D)(bool entering) = [](bool) {};
  // ResetRadioQueue for the player's ghost and seen aircraft: a 3D instance is made.
  void (*radioQueueInit)(AirStruc* ghost, AirStruc* seen) = [](AirStruc*, AirStruc*) {};
  // Advances the chatter by the move cycle's time (centiseconds).
  void (*radioChatterTick)(SLong time) = [](SLong) {};
  // After accelerated flight: ResumeChatter(86) and SetChatterFlag(1).
  void (*resumeChatter)() = [] {};

  // The world tick's and the movement code's calls.
  // PlayerAircraftSoundStep: the player's aircraft sound while he does not fly by hand.
  void (*playerAircraftSoundStep)() = [] {};
  // UpdateEngineSound: the engine of the player's aircraft, its engine rate scaled to 0-255 of
  // the type's top speed, the rate itself and the aircraft's speed.
  void (*updateEngineSound)(AirStruc* aircraft, SLong scaledRate, SLong rate,
                            SLong speed) = [](AirStruc*, SLong, SLong, SLong) {};
  // QueueRadioMessage.
  void (*queueRadioMessage)(const RadioCall& call) = [](const RadioCall&) {};
  // CancelRadioMessages: the pending messages of the kind word about the item dropped.
  void (*cancelRadioMessages)(item* target, SLong kind) = [](item*, SLong) {};
  // The item the radio message now shown or spoken is about (the view's message target); null
  // for none.
  item* (*currentMessageSubject)() = []() -> item* { return nullptr; };

  // The flight model's calls: a one-shot sample at a volume (0-128) from an aircraft (creaks,
  // control flutter, the stand-still warnings).
  void (*playSound)(AirStruc* aircraft, SLong sound, SLong volume) = [](AirStruc*, SLong, SLong) {};
  // The route code's sample without a source: a sound at a volume (0-127) with its value.
  void (*playSample)(SLong sound, SLong volume, SLong value) = [](SLong, SLong, SLong) {};
  // StopEngineSounds: the engine sounds of the player's aircraft end (engines stopped).
  void (*stopEngineSounds)(AirStruc* aircraft) = [](AirStruc*) {};
  // PlayOnce2: a sample once at a volume, or, while it plays, that channel retuned (the flight
  // model's warnings, touch-downs and device sounds).
  void (*playOnce2)(SLong sample, SLong volume) = [](SLong, SLong) {};
  // SetLoopedEffectVolume: the single looped effect sample of the pilot effects started,
  // re-volumed or stopped (volume 0).
  void (*setLoopedEffectVolume)(SLong volume) = [](SLong) {};
  // The touch-down sound of the player's aircraft: its speed x 100 and the wheel-contact flag.
  void (*touchDown)(SLong speed, SLong wheelContact) = [](SLong, SLong) {};
  // The engine-sound parameters of the player's aircraft for this step (two engines), then the
  // per-aircraft sound update.
  void (*setEngineSoundParams)(AirStruc* aircraft, const EngineSoundParams* engines) =
      [](AirStruc*, const EngineSoundParams*) {};

  // The transient items' calls.
  // DetachItemSounds: channels that follow the item keep its last position and let it go.
  void (*detachItemSounds)(item* it) = [](item*) {};
  // PlaySample: a sample once on a free channel, at the item, at a volume (0-128).
  void (*playItemSample)(SLong sample, item* it, SLong volume) = [](SLong, item*, SLong) {};
  // PlayOnce3: once for the item unless a sample of its slot range already plays for it.
  void (*playOnce3)(SLong sample, item* it, SLong volume) = [](SLong, item*, SLong) {};
  // PlayLooped: a sample looped on the item.
  void (*playLooped)(SLong sample, item* it, SLong volume) = [](SLong, item*, SLong) {};
  // StopSample: the sample stops where it plays for the item (a falling store that lands).
  void (*stopItemSample)(SLong sample, item* it) = [](SLong, item*) {};
  // The looped gun sound of the aircraft stops.
  void (*stopGunSound)(item* it) = [](item*) {};
  // The hit effects' calls.
  // SetLoopedEffectVolume(0): the single looped effect sample stops.
  void (*stopLoopedEffect)() = [] {};
  // The weather's rain: whether a sample plays anywhere, and every instance of it stopped.
  bool (*samplePlaying)(SLong sample) = [](SLong) { return false; };
  void (*stopSampleEverywhere)(SLong sample) = [](SLong) {};
  // The music: an intensity cue and a music sequence, each with a volume and a fade time.
  void (*musicIntensityCue)(SLong cue, SLong volume, SLong fade) = [](SLong, SLong, SLong) {};
  void (*musicSequence)(SLong sequence, SLong volume, SLong fade) = [](SLong, SLong, SLong) {};
  // Draw3d::AmbientSound: the ambient samples of an object (animation types 9-11 and 22) that
  // the frame drawer met, with its position relative to the viewer and its distance.
  void (*ambientSound)(item* it, const Coords3D& relative,
                       SLong distance) = [](item*, const Coords3D&, SLong) {};
  // RequestSound: one pending request for an item (volume 0-128; the first further value 1 for
  // a looped sample), played by the sound engine's next frame.
  void (*requestSound)(SLong sample, item* it, SLong volume, SLong flag, SLong a,
                       SLong b) = [](SLong, item*, SLong, SLong, SLong, SLong) {};
  // QueueSound: a sample at a point with a velocity (0.1 mm/s) and a volume (0-128), played by
  // the next tick; safe from the draw threads (the particles' sounds).
  void (*queueSound)(SLong sample, const Coords3D& at, const Coords3D& velocity,
                     SLong volume) = [](SLong, const Coords3D&, const Coords3D&, SLong) {};
};

void SetSoundHooks(const SoundHooks& hooks);
const SoundHooks& GetSoundHooks();
