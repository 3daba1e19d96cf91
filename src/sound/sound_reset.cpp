#include "sound/sound_reset.h"

#include "sound/radio_chatter.h"
#include "sound/radio_hooks.h"

namespace sound {
void ResetForTests() {
  radio_hooks::ResetForTests();
  _Radio.ResetForTests();
}
}  // namespace sound
