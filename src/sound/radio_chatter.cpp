/*
 * Runs the radio: takes messages in, speaks or shows them one at a time and frees them when done.
 * QueueRadioMessage hands messages to the queue, and RadioChatterTick takes the next one once
 * current_ is empty, expands it, starts its sound on a later tick and watches for the end. A
 * message without sound is shown for its displayTime instead. SpeakPhraseList and FinishSpeech use
 * the same current_ without the tick. lock_ guards current_ and is recursive because the locked
 * methods call one another.
 */
#include "sound/radio_chatter.h"

#include <cmath>
#include <string>

#include "sim/host/world_tick.h"
#include "sound/phrases.h"
#include "sound/radio_hooks.h"
#include "sound/radio_scripts.h"
#include "sound/sound_engine.h"
#include "sound/speech_assembly.h"
#include "sound/speech_bank.h"
#include "world/item.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/persons2.h"

RadioChatter _Radio;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Expansion codes and the item each needs: a message without it cannot say them.
struct NeedRange {
  // Both ends belong to the range. Only codes with low byte 0 are looked up, so 0x4500 to 0x4B00
  // covers seven expansions.
  UWord first;
  UWord last;
};
// These tables go with the cases of phrases::ExpandPhrase. A code listed nowhere counts as
// sayable, so a new expansion that needs an item must be entered here, or its message passes the
// check and is spoken with a gap.
constexpr NeedRange kNeedsCaller[] = {
    {0x4500, 0x4B00}, {0x6100, 0x6100}, {0x6800, 0x6800}, {0x6B00, 0x6B00}};
constexpr NeedRange kNeedsCallee[] = {
    {0x0100, 0x0100}, {0x0300, 0x0300}, {0x0900, 0x0D00}, {0x4C00, 0x4F00}, {0x5300, 0x5300}};
constexpr NeedRange kNeedsTarget[] = {{0x1400, 0x1400}, {0x1900, 0x1A00}, {0x2700, 0x2800},
                                      {0x2A00, 0x2A00}, {0x5400, 0x5600}, {0x5B00, 0x5B00},
                                      {0x5F00, 0x6000}, {0x6600, 0x6700}, {0x6900, 0x6900},
                                      {0x6E00, 0x7100}, {0x7300, 0x7600}, {0x8100, 0x8100}};

template <size_t N>
bool In(const NeedRange (&ranges)[N], UWord code) {
  for (const NeedRange& r : ranges) {
    if (code >= r.first && code <= r.last) return true;
  }
  return false;
}

// False when the code is an expansion whose item the context lacks.
bool CodeSayable(const SpeechContext& c, UWord code) {
  if ((code & 0xFF) != 0) return true;
  if (c.caller == nullptr && In(kNeedsCaller, code)) return false;
  if (c.callee == nullptr && In(kNeedsCallee, code)) return false;
  if (c.target == nullptr && In(kNeedsTarget, code)) return false;
  return true;
}

// The voice of a bare phrase of group 0x40: the side of whoever speaks.
void PhraseVoice(SpeechContext& c, UWord code) {
  if ((code >> 8) != 0x40) return;
  // Without a caller the voice is that of side 1. Other groups keep the voice the message came
  // with.
  c.voice = c.caller != nullptr && radio_items::SideOf(c.caller) != 1
                ? radio_scripts::kOtherSideVoice
                : radio_scripts::kSideVoice;
}

bool PlayerSilenced() {
  const AirStruc* player = Persons2::PlayerSeenAC;
  // With no player aircraft, or after ejecting, the tick returns at once: the message in progress
  // and all timers stand still.
  return player == nullptr || player->weap.Ejected();
}

}  // namespace

void RadioChatter::Construct() {
  Guard guard(lock_);
  current_.reset();
  hurry = false;
  idleTime = 0;
  busyTime = 0;
}

void RadioChatter::Destroy() {
  queue.Destroy();
}

void RadioChatter::ApplyScriptVoices(RadioMessage& message) const {
  Radio_Scripts.ApplyScriptVoices(message);
}

bool RadioChatter::InAcceleratedTime() const {
  return World_Tick.accelerated;
}

bool RadioChatter::ValidateScript(const RadioMessage& message) const {
  // A context of its own: the utterance in progress is not disturbed.
  SpeechContext c =
      MakeSpeechContext(message.caller, message.target, message.callee, message.randomWord,
                        message.extra, message.voice, nullptr, kTickVolume, message.close);
  const ULong script = message.script;
  if (script == 0) return true;
  if (script < radio_scripts::kScriptWordBase) return CodeSayable(c, static_cast<UWord>(script));
  // Set before the lookup, so that FindScript is given a context marked as spoken.
  c.speak = 1;
  UWord phrase = 0;
  PhraseList list;
  const auto index = static_cast<SLong>(script - radio_scripts::kScriptWordBase);
  if (!Radio_Scripts.FindScript(index, c, phrase, list)) return CodeSayable(c, phrase);
  for (int i = 0; i < list.count; ++i) {
    // One code without its item rejects the whole list, not just that code.
    if (!CodeSayable(c, list.codes[static_cast<size_t>(i)])) return false;
  }
  return true;
}

const RadioMessage& RadioChatter::QueueRadioMessage(const RadioMessage& message) {
  if (GetNetHooks().isPlayback()) return message;
  // The script's voices go into a copy. The caller gets its own message back unchanged, whether or
  // not it was queued.
  RadioMessage m = message;
  ApplyScriptVoices(m);
  if (m.script == 0) return message;
  GetRadioHooks().messageQueued(m);
  SLong queuedPriority = 0;
  const SLong result = queue.AddRadioMessage(m, &queuedPriority);
  // After the queue's lock is released.
  if (queuedPriority == 4) {
    // An urgent message cuts short the one in progress: the tick passes this flag to SpeechDone,
    // and a text on show has its remaining time cut down but never lengthened.
    hurry = true;
    Guard guard(lock_);
    if (current_ != nullptr && current_->displayTime > kHurriedDisplayTime) {
      current_->displayTime = kHurriedDisplayTime;
    }
  }
  // After a long enough silence a message may be heard at once, without waiting for the tick. That
  // takes a caller, a player aircraft and normal time.
  if (result != 0 || InAcceleratedTime() || idleTime.load() <= kDirectIdle || m.caller == nullptr) {
    return message;
  }
  AirStruc* player = queue.PlayerAC();
  if (player == nullptr) return message;
  const double distance = static_cast<double>(player->Distance(m.caller->World));
  // Falls in a straight line to 0 at 500000. At 250000 it is 52.5, spoken at 53; from about 452400
  // on it is no more than 10 and nothing is said directly.
  const double volume = 105.0 - 105.0 * distance / 500000.0;
  if (volume > 10.0) {
    lastDirectVolume = static_cast<SLong>(std::lround(volume));
    ++directCount;
    // No text is put up on this path. If another message is in progress SpeakAtVolume does
    // nothing, though the attempt has been counted.
    SpeakAtVolume(m, lastDirectVolume.load(), true);
  }
  return message;
}

SpeechContext* RadioChatter::MakeCurrent(item* caller, item* target, item* callee, UWord randomWord,
                                         const RadioExtra& extra, SLong voice, SLong volume,
                                         SLong close) {
  Guard guard(lock_);
  // One message at a time: a null result means busy, and the caller gives up. The pointer returned
  // stays owned by current_, so it may be used only under the lock and until the next reset.
  if (current_ != nullptr) return nullptr;
  current_ = std::make_unique<SpeechContext>(
      MakeSpeechContext(caller, target, callee, randomWord, extra, voice, nullptr, volume, close));
  // Sixteen bits wide: after 65535 it starts again at 0.
  contextCount = static_cast<UWord>(contextCount.load() + 1);
  return current_.get();
}

void RadioChatter::SayScript(SpeechContext& c, ULong script) {
  c.lastPhrase = 0;
  UWord phrase = 0;
  PhraseList list;
  bool isList = false;
  if (script >= radio_scripts::kScriptWordBase) {
    const auto index = static_cast<SLong>(script - radio_scripts::kScriptWordBase);
    isList = Radio_Scripts.FindScript(index, c, phrase, list);
  } else {
    phrase = static_cast<UWord>(script);
  }
  if (isList) {
    for (int i = 0; i < list.count; ++i) {
      const UWord code = list.codes[static_cast<size_t>(i)];
      phrases::ExpandPhrase(c, code);
      // The code as it stood in the script, before expansion, and kept even if it said nothing.
      c.lastPhrase = code;
    }
  } else if (phrase != 0) {
    // Has to come before the expansion and the assembly, so that both work with the final voice.
    // Codes from a list do not change it.
    PhraseVoice(c, phrase);
    phrases::ExpandPhrase(c, phrase);
    c.lastPhrase = phrase;
  }
  if (!speech::AssembleSpeech(c)) {
    idleTime = 0;
    busyTime = 0;
  }
}

void RadioChatter::SpeakAtVolume(const RadioMessage& message, SLong volume, bool noText) {
  Guard guard(lock_);
  SpeechContext* c = MakeCurrent(message.caller, message.target, message.callee, message.randomWord,
                                 message.extra, message.voice, volume, message.close);
  if (c == nullptr) return;
  // Must be settled before SayScript, as it decides whether the phrases are meant for sound at
  // all.
  if (message.textOnly != 0) c->speak = 0;
  SayScript(*c, message.script);
  // Recorded after SayScript, which may have changed the voice.
  lastSaid_ = Said{c->voice, message.script, c->speak != 0 ? c->total : 0, c->volume, c->rate};
  if (!noText) ShowMessageText(message);
}

void RadioChatter::ShowMessageText(const RadioMessage& message) {
  PhraseList list;
  // Expands the message a second time in a context of its own, since the spoken one holds pauses
  // and has no text list.
  phrases::MessagePhrases(list, message);
  std::string text;
  phrases::PhrasesToText(list, text);
  queue.SetText(text);
  messageSubject_ = message.target;
}

void RadioChatter::FreeCurrent() {
  if (current_ == nullptr) return;
  // The channel was given the context's buffer, so it is ended before the context goes.
  if (current_->channel != nullptr) _Sound.SpeechDone(current_->channel, true);
  current_.reset();
}

void RadioChatter::RadioChatterTick(SLong elapsed) {
  Guard guard(lock_);
  if (elapsed == 0 || PlayerSilenced() || GetNetHooks().isPlayback()) return;
  // Each tick handles one stage and returns: sound in progress, text on show, or nothing. A
  // message taken in one tick therefore starts to sound in a later one, and the next message waits
  // at least one tick after the end of the last.
  if (current_ != nullptr && current_->speak != 0) {
    SpeechContext& c = *current_;
    if (c.channel == nullptr) {
      idleTime = 0;
      busyTime = 0;
      // A busy speech channel is asked again next tick. One that can never be had (no sound
      // output) would hold the radio for good: the message stays a text, shown as a silent one.
      c.channel = _Sound.PlaySpeech(c.buffer.data(), c.total, c.volume, c.rate);
      if (c.channel == nullptr && !_Sound.SpeechChannelBusy()) {
        // From the next tick on the context is handled by the branch for texts.
        c.speak = 0;
        c.displayTime = speech::kSilentDisplayTime;
        c.buffer.clear();
      }
    } else if (_Sound.SpeechDone(c.channel, hurry.load())) {
      c.channel = nullptr;
      current_.reset();
    } else {
      // The listener moves on (a chase view at 400 mph): the voice in the headset goes along.
      _Sound.KeepSpeechAtListener(c.channel);
      busyTime += elapsed;
    }
    return;
  }
  if (current_ != nullptr) {
    // A text with 250 left and ticks of 100 goes to 150, 50 and -50, and is freed on the third.
    current_->displayTime -= elapsed;
    if (current_->displayTime > 0) {
      busyTime += elapsed;
    } else {
      current_.reset();
    }
    return;
  }
  // Cleared only once nothing is in progress, so the haste ends with the message it was meant to
  // cut short.
  hurry = false;
  if (std::optional<RadioMessage> m = queue.TakeRadioMessage(elapsed)) {
    // In accelerated time the message is still taken from the queue but neither spoken nor shown,
    // so messages do not pile up.
    if (!InAcceleratedTime()) SpeakAtVolume(*m, kTickVolume, false);
    queue.idle = 0;
    idleTime = 0;
    return;
  }
  // Grows only while there is nothing to take. QueueRadioMessage reads it to decide whether a
  // message may be heard directly.
  idleTime += elapsed;
  if (idleTime.load() > kIdleFlagTime) queue.idle = 1;
}

void RadioChatter::Enter3D(bool on) {
  Guard guard(lock_);
  // The message in progress ends before the mode changes. Both flags are set together, since
  // Radio_Scripts keeps its own.
  FreeCurrent();
  in3D = on;
  Radio_Scripts.in3D = on;
}

void RadioChatter::SetUpRandomVoices() {
  Guard guard(lock_);
  // Speech in progress is ended first; the cache and the preloads are emptied after the new voices
  // are set.
  FreeCurrent();
  Radio_Scripts.SetUpRandomVoices();
  speech::ClearSpeechCache();
  speech::SetSessionMuted(false);
  _Sound.ClearSpeechPreloads();
}

ChannelRecord* RadioChatter::SpeakPhraseList(const PhraseList& list, SLong voice) {
  Guard guard(lock_);
  // No items are given, so expansions that need one say nothing: the list should hold finished
  // phrases.
  SpeechContext* c = MakeCurrent(nullptr, nullptr, nullptr, 0, RadioExtra{}, voice, kListVolume, 0);
  if (c == nullptr) return nullptr;
  // A text-only list is left as made: nothing to wait for, so the map's next call to
  // FinishSpeech frees it. Only a list that turns out to have no sound is shown for 250 cs.
  if (c->speak != 0) {
    for (int i = 0; i < list.count; ++i) {
      const UWord code = list.codes[static_cast<size_t>(i)];
      phrases::ExpandPhrase(*c, code);
      c->lastPhrase = code;
    }
    speech::AssembleSpeech(*c);
  }
  lastSaid_ = Said{c->voice, 0, c->speak != 0 ? c->total : 0, c->volume, c->rate};
  // Null does not always mean busy. The context may still be there, without sound or waiting for a
  // channel, and FinishSpeech must be called until it returns true to free it.
  if (c->speak == 0) return nullptr;
  c->channel = _Sound.PlaySpeech(c->buffer.data(), c->total, c->volume, c->rate);
  return c->channel;
}

bool RadioChatter::FinishSpeech() {
  Guard guard(lock_);
  if (current_ == nullptr) return true;
  SpeechContext& c = *current_;
  if (c.speak != 0) {
    if (c.channel == nullptr) {
      // Tries again when the channel was refused earlier. Even on success the answer is false, as
      // the sound has only just begun.
      c.channel = _Sound.PlaySpeech(c.buffer.data(), c.total, c.volume, c.rate);
      // Without an output it would never be heard: nothing to wait for.
      if (c.channel == nullptr && !_Sound.OutputOpen()) {
        current_.reset();
        return true;
      }
      return false;
    }
    if (!_Sound.SpeechDone(c.channel, false)) return false;
    c.channel = nullptr;
    current_.reset();
    return true;
  }
  // Each call counts as 100, whatever time has passed: 250 lasts until the third call.
  c.displayTime -= 100;
  if (c.displayTime > 0) return false;
  current_.reset();
  return true;
}

RadioChatter::State RadioChatter::CurrentState() const {
  Guard guard(lock_);
  if (current_ == nullptr) return State::kIdle;
  if (current_->speak == 0) return State::kShowing;
  // kSpeaking is speech still waiting for a channel, kPlaying speech that has one.
  return current_->channel == nullptr ? State::kSpeaking : State::kPlaying;
}

SLong RadioChatter::CurrentDisplayTime() const {
  Guard guard(lock_);
  return current_ != nullptr ? current_->displayTime : 0;
}

RadioChatter::Said RadioChatter::LastSaid() const {
  Guard guard(lock_);
  return lastSaid_;
}

void RadioChatter::ResetForTests() {
  // Indices, flags and items back to the start; the rings wait for start-up's construction.
  queue.ResetRadioQueue(nullptr, nullptr);
  queue.Destroy();
  Construct();
  in3D = false;
  contextCount = 0;
  directCount = 0;
  lastDirectVolume = 0;
  lastSaid_ = Said{};
  messageSubject_ = nullptr;
}
