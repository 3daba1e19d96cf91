/*
 * Holds the working state of one radio message and the helpers that fill it. MakeSpeechContext
 * settles volume, voice and sample rate and chooses between sound and text; Add then sends each
 * phrase code the chosen way. TakeBits supplies the message's random choices and Relation the
 * geometry from callee to target. The functions around them pack values into the message's extra
 * bytes, and log phrase lists on their way to the radio.
 */
#include "sound/speech_context.h"

#include "ai/groups/group_queries.h"
#include "core/math_lib.h"
#include "sound/radio_chatter.h"
#include "sound/radio_scripts.h"
#include "sound/sound_engine.h"
#include "sound/speech_assembly.h"
#include "sound/speech_bank.h"
#include "world/campaign_hooks.h"
#include "world/item.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"

namespace radio_extra {

// The low byte comes first, and offset + 1 must still lie inside the array, as nothing is checked
// here.
UWord Word(const RadioExtra& extra, int offset) {
  const auto at = static_cast<std::size_t>(offset);
  return static_cast<UWord>(extra[at] | extra[at + 1] << 8);
}

SLong Long(const RadioExtra& extra, int offset) {
  const auto at = static_cast<std::size_t>(offset);
  const ULong v = static_cast<ULong>(extra[at]) | static_cast<ULong>(extra[at + 1]) << 8 |
                  static_cast<ULong>(extra[at + 2]) << 16 | static_cast<ULong>(extra[at + 3]) << 24;
  return static_cast<SLong>(v);
}

void SetWord(RadioExtra& extra, int offset, UWord value) {
  const auto at = static_cast<std::size_t>(offset);
  extra[at] = static_cast<UByte>(value);
  extra[at + 1] = static_cast<UByte>(value >> 8);
}

void SetLong(RadioExtra& extra, int offset, SLong value) {
  const auto v = static_cast<ULong>(value);
  const auto at = static_cast<std::size_t>(offset);
  for (std::size_t i = 0; i < 4; ++i) extra[at + i] = static_cast<UByte>(v >> (8 * i));
}

}  // namespace radio_extra

// Takes the low n bits and rotates them back in at the top, so the bits never run out. From
// 0x12341234, four bits give 4 and leave 0x41234123. n must be 1 to 31, since a shift by 32 is
// undefined.
ULong SpeechContext::TakeBits(int n) {
  const ULong mask = (1u << n) - 1;
  const ULong bits = randomBits & mask;
  randomBits = randomBits >> n | bits << (32 - n);
  return bits;
}

// A context that neither speaks nor has a text list drops the code.
void SpeechContext::Add(UWord code) {
  if (speak != 0) {
    spoken.Add(code);
    speech::AddSpokenPhrase(*this, code);
  } else if (textList != nullptr) {
    textList->Add(code);
  }
}

// Worked out once per context: a range of -1 means not yet done, and a negative result is stored
// as 0 so that it counts as done. Later moves of the two items are not seen.
bool SpeechContext::Relation() {
  if (callee == nullptr || target == nullptr) return false;
  if (range >= 0) return true;
  const SLong dx = target->World.X - callee->World.X;
  const SLong dy = target->World.Y - callee->World.Y;
  const SLong dz = target->World.Z - callee->World.Z;
  Angles hdg = ANGLES_0Deg;
  Angles pt = ANGLES_0Deg;
  SLong r = 0;
  Math_Lib.RangeHdgPitch(dx, dy, dz, r, hdg, pt);
  range = r < 0 ? 0 : r;
  bearing = static_cast<UWord>(hdg);
  pitch = static_cast<UWord>(pt);
  targetHeight = target->World.Y;
  targetHeading = 0;
  if (target->Status.size >= HEADINGSIZE) {
    targetHeading = static_cast<UWord>(static_cast<const HeadingItem*>(target)->hdg);
  }
  return true;
}

namespace {

// A caller's pilot byte: none of the items carries a pilot record yet, which reads as 63.
SLong PilotByte(const item*) {
  return 63;
}

// PilotByte gives 63, so the index is 0 and callers share the table's first offset.
SLong PitchOffset(const item* caller) {
  const SLong p = PilotByte(caller);
  const SLong index = p < 160 ? p - 63 : p - 159;
  if (index < 0 || index >= 64) return 0;
  return Radio_Scripts.pitchOffsets[static_cast<size_t>(index)];
}

bool IsAircraft(const item* it) {
  return it != nullptr && it->Status.size == AIRSTRUCSIZE;
}

}  // namespace

SpeechContext MakeSpeechContext(item* caller, item* target, item* callee, UWord randomWord,
                                const RadioExtra& extra, SLong voice, PhraseList* textList,
                                SLong volume, SLong close) {
  SpeechContext c;
  c.caller = caller;
  c.target = target;
  c.callee = callee;
  c.extra = extra;
  c.range = -1;
  c.rate = 11025;
  // The first rule that matches decides the volume. Volume 0 for voices 0 to 3 does not clear
  // speak, so such a message can still be assembled.
  if (voice == 31) {
    c.volume = 0;
  } else if (voice < 4 && GetCampaignHooks().settingsFlagBit(23)) {
    // The player's own voice is switched off.
    c.volume = 0;
  } else if (caller == nullptr) {
    c.volume = 80;
  } else if (IsAircraft(caller) && _Radio.in3D &&
             ai_groups::PlayerInSquadron(static_cast<AirStruc*>(caller)) == nullptr) {
    c.volume = 96;
  } else {
    c.volume = volume;
  }
  const AirStruc* controlled = Persons2::PlayerSeenAC;
  if (voice == 11 && controlled != nullptr && controlled->Nationality() != 1) voice = 12;
  c.voice = voice;
  const SWord speechVolume = SoundEngine::Setting(SET_SPEECH);
  // A text list rules out speech, so such a context collects codes and loads no samples.
  c.speak =
      textList == nullptr && voice != 31 && speechVolume > 0 && !speech::SessionMuted() ? 1 : 0;
  c.textList = textList;
  c.close = close;
  // Both halves hold the same word, so the bits drawn by TakeBits repeat after 16.
  c.randomBits = static_cast<ULong>(randomWord) | static_cast<ULong>(randomWord) << 16;
  if (voice >= 4 && voice <= 7 && IsAircraft(caller)) c.rate += PitchOffset(caller);
  return c;
}

namespace radio_speech {

namespace {
std::vector<SpokenList> g_spoken;
}  // namespace

// The list is logged before the radio gets it, so Spoken shows it whatever the radio returns. Past
// 1024 entries the oldest goes.
ChannelRecord* SpeakPhraseList(const PhraseList& list, SLong voice) {
  // Bounded: the campaign map speaks one list a second at most.
  if (g_spoken.size() >= 1024) g_spoken.erase(g_spoken.begin());
  g_spoken.push_back(SpokenList{list, voice});
  return _Radio.SpeakPhraseList(list, voice);
}

const std::vector<SpokenList>& Spoken() {
  return g_spoken;
}

bool FinishSpeech() {
  return _Radio.FinishSpeech();
}

void ResetForTests() {
  g_spoken.clear();
}

}  // namespace radio_speech
