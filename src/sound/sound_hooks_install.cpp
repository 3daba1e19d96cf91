/*
 * Connects the program's table of sound callbacks to the sound code. Install gives each entry a
 * small lambda that forwards to the engine _Sound, to the free functions for per-tick sounds and
 * music, or to _Radio. The lambdas hold no state and reach those globals when called, so
 * installing plays nothing and opens no output. On the way they adapt arguments: they narrow
 * values, supply fixed ones or drop results the caller has no use for. Radio calls take one more
 * step, as MessageOfCall first builds the message that is queued.
 */
#include "sound/sound_hooks_install.h"

#include "ai/decisions/decisions.h"
#include "sound/engine_sound.h"
#include "sound/music.h"
#include "sound/radio_chatter.h"
#include "sound/radio_scripts.h"
#include "sound/sound_engine.h"
#include "sound/sound_queue.h"
#include "sound/speech_bank.h"
#include "world/item_air_struc.h"

namespace sound_hooks {

namespace {
// Centiseconds the own guns' loop plays at least.
constexpr SLong kGunSoundTime = 12;
}  // namespace

// The voice stands in for the speaker only when there is no caller. With both given, the message
// is built from the caller and the voice is then set over it. With neither, it is built from the
// null caller.
RadioMessage MessageOfCall(const RadioCall& call) {
  const ULong scriptWord = static_cast<ULong>(call.script);
  const ULong kind = static_cast<ULong>(call.kind);
  RadioMessage message =
      call.caller == nullptr && call.voice != 0
          ? RadioMessage(scriptWord, kind, call.voice, call.target, call.callee)
          : RadioMessage(scriptWord, kind, call.caller, call.target, call.callee);
  if (call.caller != nullptr && call.voice != 0) message.SetVoice(call.voice);
  // Decision 0 means none, so it is not looked up.
  if (call.decision != 0) message.SetDecision(ai::DecisionAt(call.decision));
  // Set last, so an answer has priority 4 whatever the steps before it gave the message.
  if (call.answer) message.SetPriority(4);
  return message;
}

void Install(SoundHooks& hooks) {
  // The sound engine.
  hooks.killAll = [] { _Sound.KillAll(); };
  hooks.selectMidiDevice = [](void* window) { _Sound.SelectMidiDevice(window); };
  hooks.setDirectSoundWindow = [](void* window) { _Sound.SetDirectSoundWindow(window); };
  // The result is dropped: after a failed open the engine is merely silent, and later calls find
  // it without channels.
  hooks.init3D = [] { _Sound.Init3D(); };
  hooks.setVolumes = [](bool on) { _Sound.SetVolumes(on); };
  hooks.openSound = [](void*) { _Sound.OpenSound(); };
  hooks.stop3DSounds = [] { _Sound.StopAll(); };
  hooks.stopActiveSounds = [] { _Sound.StopAll(); };
  // Closes both outputs but, unlike killAll, does not unload the samples.
  hooks.shutdown = [] {
    _Sound.CloseSound();
    sound::CloseMusicDevice();
  };
  hooks.detachItemSounds = [](item* it) { _Sound.ItemGone(it); };
  hooks.playSound = [](AirStruc* aircraft, SLong sample, SLong volume) {
    _Sound.PlaySample(sample, static_cast<item*>(aircraft), volume);
  };
  // A sample of no item: the value is its direction (0 ahead).
  hooks.playSample = [](SLong sample, SLong volume, SLong value) {
    // The cast keeps the low 16 bits, the form of direction the engine takes, so a value of 0xC000
    // arrives as -0x4000.
    _Sound.PlaySample2(sample, volume, static_cast<SWord>(value));
  };
  hooks.playItemSample = [](SLong sample, item* it, SLong volume) {
    _Sound.PlaySample(sample, it, volume);
  };
  hooks.playOnce3 = [](SLong sample, item* it, SLong volume) {
    _Sound.PlayOnce3(sample, it, volume, 0, 0, 0.0);
  };
  hooks.playLooped = [](SLong sample, item* it, SLong volume) {
    _Sound.PlayLooped(sample, it, volume, 1, true);
    // The own guns' loop is a timed sound: it plays at least its time after a short burst.
    if (it != nullptr && it == _Sound.Controlled()) sound::StartTimedSound(sample, kGunSoundTime);
  };
  hooks.stopItemSample = [](SLong sample, item* it) { _Sound.StopSample(sample, it); };
  hooks.playOnce2 = [](SLong sample, SLong volume) { _Sound.PlayOnce2(sample, volume, 0); };
  hooks.setLoopedEffectVolume = [](SLong volume) { _Sound.SetLoopedEffectVolume(volume, 0); };
  // Stopping goes through the same call as setting the volume, with 0 as the level.
  hooks.stopLoopedEffect = [] { _Sound.SetLoopedEffectVolume(0, 0); };
  hooks.samplePlaying = [](SLong sample) { return _Sound.SamplePlaying(sample); };
  hooks.stopSampleEverywhere = [](SLong sample) { _Sound.StopSample(sample, nullptr); };

  // The per-tick work, the engine sounds and the music.
  hooks.resetSoundState = [] { sound::ResetSoundState(); };
  hooks.resetEngineMode = [] { sound::ResetEngineMode(); };
  hooks.frameUpdate = [] { sound::UpdateListener(); };
  hooks.fadeSounds = [](SLong t) { sound::FadeOutMusic(t); };
  hooks.playerAircraftSoundStep = [] { sound::StopTimedSound(); };
  // The item is ignored, as there is a single timed sound and it belongs to the controlled
  // aircraft.
  hooks.stopGunSound = [](item*) { sound::StopTimedSound(); };
  hooks.touchDown = [](SLong speed, SLong wheelContact) {
    // The cast is unchecked, so whatever is set as controlled must be an AirStruc or null.
    sound::GroundContactSound(static_cast<AirStruc*>(_Sound.Controlled()), speed,
                              wheelContact != 0);
  };
  hooks.updateEngineSound = [](AirStruc* aircraft, SLong scaledRate, SLong rate, SLong speed) {
    sound::UpdateEngineSoundFromRate(aircraft, scaledRate, rate, speed);
  };
  hooks.setEngineSoundParams = [](AirStruc* aircraft, const EngineSoundParams* engines) {
    // The pointer must lead to two entries in a row, one per engine. A null pointer leaves the
    // engine sound as it was.
    if (engines != nullptr) sound::UpdateEngineSound(aircraft, engines[0], engines[1]);
  };
  hooks.stopEngineSounds = [](AirStruc*) { sound::StopEngineSounds(); };
  hooks.requestSound = [](SLong sample, item* it, SLong volume, SLong kind, SLong firstId,
                          SLong lastId) {
    sound::RequestSound(sample, it, volume, kind, firstId, lastId);
  };
  hooks.queueSound = [](SLong sample, const Coords3D& at, const Coords3D& velocity, SLong volume) {
    sound::QueueSound(sample, at, velocity, volume);
  };
  hooks.musicIntensityCue = [](SLong intensity, SLong level, SLong fade) {
    sound::SetMusicIntensity(intensity, level, fade);
  };
  hooks.musicSequence = [](SLong sequence, SLong level, SLong fade) {
    sound::PlaySequence(sequence, level, fade);
  };

  hooks.queueRadioMessage = [](const RadioCall& call) {
    _Radio.QueueRadioMessage(MessageOfCall(call));
  };
  hooks.cancelRadioMessages = [](item* target, SLong kind) {
    // The queue takes the kind first and the target second, the reverse of the hook's order.
    _Radio.queue.CancelRadioMessages(static_cast<ULong>(kind), target);
  };
  hooks.setUpRandomVoices = [] { _Radio.SetUpRandomVoices(); };
  // The voice table silences a replacement the voice may not take only in 3D.
  hooks.radioEnter3D = [](bool entering) { _Radio.Enter3D(entering); };
  hooks.radioChatterTick = [](SLong elapsed) { _Radio.RadioChatterTick(elapsed); };
  hooks.checkSpeechFiles = [] { speech::CheckSpeechFiles(); };
  hooks.currentMessageSubject = []() -> item* { return _Radio.MessageSubject(); };
  hooks.radioQueueInit = [](AirStruc* ghost, AirStruc* player) {
    _Radio.queue.ResetRadioQueue(ghost, player);
  };
}

}  // namespace sound_hooks
