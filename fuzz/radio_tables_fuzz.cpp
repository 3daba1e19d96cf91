// The radio's script and voice tables: the input is a 32-bit length, that many bytes of script
// table and the rest as the voice table. Every script is looked up, trimmed for each kind of
// context, expanded into text and voiced from every voice; lists stay within 48 codes and voices
// within 0..31.

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "sound/phrases.h"
#include "sound/radio_message.h"
#include "sound/radio_scripts.h"
#include "sound/speech_context.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  std::size_t scriptBytes = static_cast<std::size_t>(data[0]) | data[1] << 8 | data[2] << 16 |
                            static_cast<std::size_t>(data[3]) << 24;
  if (scriptBytes > size - 4) scriptBytes = size - 4;
  const std::vector<UByte> scripts(data + 4, data + 4 + scriptBytes);
  const std::vector<UByte> voices(data + 4 + scriptBytes, data + size);
  Radio_Scripts.SetTables(scripts, voices);
  const SLong count = static_cast<SLong>(std::max(scripts.size(), voices.size()) / 4) + 2;
  const SLong last = count < 600 ? count : 600;
  for (SLong index = 0; index <= last; ++index) {
    PhraseList list;
    bool single = false;
    if (Radio_Scripts.ScriptCodes(index, list, single) && (list.count > PhraseList::kMax)) {
      __builtin_trap();
    }
    for (SLong voice : {0, 4, 8}) {
      for (SLong speak : {0, 1}) {
        SpeechContext context;
        context.voice = voice;
        context.speak = speak;
        UWord phrase = 0;
        Radio_Scripts.FindScript(index, context, phrase, list);
        if (list.count < 0 || list.count > PhraseList::kMax) __builtin_trap();
      }
    }
    PhraseList text;
    const ULong script = radio_scripts::kScriptWordBase + static_cast<ULong>(index);
    phrases::ScriptPhrases(text, script, nullptr, nullptr, nullptr, RadioExtra{});
    if (text.count > PhraseList::kMax) __builtin_trap();
    for (SLong voice = -1; voice <= 33; ++voice) {
      for (bool in3D : {false, true}) {
        Radio_Scripts.in3D = in3D;
        RadioMessage m;
        m.script = script;
        m.voice = voice;
        m.close = voice & 1;
        Radio_Scripts.ApplyScriptVoices(m);
        if (m.script != 0 && m.script != script) __builtin_trap();
        if ((m.voice < 0 || m.voice > 31) && m.voice != voice) __builtin_trap();
        const SLong spoken = Radio_Scripts.ScriptVoice(script, voice);
        if (spoken < 0 || spoken > 31) __builtin_trap();
      }
    }
  }
  Radio_Scripts.in3D = false;
  return 0;
}
