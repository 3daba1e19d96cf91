#include "sound/sound_reset.h"

#include "sound/radio_chatter.h"
#include "sound/phrases.h"
#include "sound/radio_hooks.h"
#include "sound/radio_scripts.h"
#include "sound/speech_context.h"
#include "sound/sound_engine.h"

namespace sound {
void ResetForTests() {
  radio_hooks::ResetForTests();
  Radio_Scripts.ResetForTests();
  phrases::ResetForTests();
  radio_speech::ResetForTests();
  _Radio.ResetForTests();
  _Sound.ResetForTests();
}
}  // namespace sound
