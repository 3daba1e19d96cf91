/*
 * Chains the resets of the radio, phrases, speech, music, cues, queue and engine sound, so that
 * one call prepares a test; the sound engine goes last, after the parts that play through it.
 */
#include "sound/sound_reset.h"

#include "sound/engine_sound.h"
#include "sound/music.h"
#include "sound/radio_chatter.h"
#include "sound/phrases.h"
#include "sound/radio_hooks.h"
#include "sound/radio_scripts.h"
#include "sound/speech_bank.h"
#include "sound/speech_context.h"
#include "sound/sound_engine.h"
#include "sound/sound_queue.h"

namespace sound {
void ResetForTests() {
  radio_hooks::ResetForTests();
  Radio_Scripts.ResetForTests();
  phrases::ResetForTests();
  radio_speech::ResetForTests();
  speech::ResetForTests();
  _Radio.ResetForTests();
  sound::ResetMusicForTests();
  sound::ResetCuesForTests();
  sound::ResetQueueForTests();
  sound::ResetEngineForTests();
  _Sound.ResetForTests();
}
}  // namespace sound
