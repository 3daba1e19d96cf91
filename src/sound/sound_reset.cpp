#include "sound/sound_reset.h"

#include "sound/radio_chatter.h"
#include "sound/radio_hooks.h"
#include "sound/sound_engine.h"

namespace sound {
void ResetForTests() {
  radio_hooks::ResetForTests();
  _Radio.ResetForTests();
  _Sound.ResetForTests();
}
}  // namespace sound
