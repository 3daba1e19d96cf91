#pragma once
// The radio chatter object (_Radio): takes messages from every sender into its queue and says
// them one at a time. Each move tick its tick either advances the utterance in progress or takes
// the next message and speaks it: the script expanded into phrases, the phrases' pieces
// assembled into one sound played on the speech channel, the message's text shown.
//
// States: idle (nothing current) -> speaking (sound made, no channel yet) -> playing -> idle; or
// idle -> showing (a silent text counting down) -> idle.
//
// Lock order: the radio's lock (the utterance in progress), then the sound lock; the queue's
// lock and the speech cache's lock are leaves. Validation and text building work on contexts
// of their own and take no lock, so a sender never waits for the tick nor disturbs it.
//
// Start-up order: the sound lock and the sound engine come first, then _Radio (Construct), then
// its queue (queue.Construct).

#include <atomic>
#include <memory>
#include <mutex>

#include "core/types.h"
#include "sound/radio_message.h"
#include "sound/radio_queue.h"
#include "sound/speech_context.h"

struct ChannelRecord;

class RadioChatter {
 public:
  // Idle beyond this many centiseconds, the radio speaks directly what the queue did not take.
  static constexpr SLong kDirectIdle = 799;
  // A speech cut short by a top message shows its text at most this long.
  static constexpr SLong kHurriedDisplayTime = 200;
  // Quiet beyond this many centiseconds, the queue is told the radio is idle.
  static constexpr SLong kIdleFlagTime = 450;
  // The volume the tick speaks at, and that of a phrase list without a message.
  static constexpr SLong kTickVolume = 128;
  static constexpr SLong kListVolume = 127;

  enum class State { kIdle, kSpeaking, kPlaying, kShowing };

  void Construct();
  void Destroy();

  // Offers the message to the queue (replay playback excepted); a top message that entered it
  // hurries the speech in progress, one that other aircraft say may be heard directly, quieter
  // with distance. Returns the message.
  const RadioMessage& QueueRadioMessage(const RadioMessage& message);

  // The voice table's correction of the message's voice (radio_scripts.h).
  void ApplyScriptVoices(RadioMessage& message) const;
  // False when an expansion of the message's script needs an item the message lacks.
  bool ValidateScript(const RadioMessage& message) const;

  // The view runs in accelerated time.
  bool InAcceleratedTime() const;

  // Makes the utterance in progress; null when there is one already.
  SpeechContext* MakeCurrent(item* caller, item* target, item* callee, UWord randomWord,
                             const RadioExtra& extra, SLong voice, SLong volume, SLong close);
  // Speaks the message at a volume, with its text unless noText.
  void SpeakAtVolume(const RadioMessage& message, SLong volume, bool noText);
  // Expands a script (or a single phrase code) into the context and assembles its sound.
  void SayScript(SpeechContext& context, ULong script);
  // The move tick's work, with the centiseconds the view advanced.
  void RadioChatterTick(SLong elapsed);
  // The message's text into the queue, its target the view's message subject.
  void ShowMessageText(const RadioMessage& message);
  // A 3D instance is made (true) or destroyed (false): back to idle.
  void Enter3D(bool on);
  // New voices: back to idle, the speech cache emptied, the preloads to be done again.
  void SetUpRandomVoices();
  // The campaign map's speaking of a ready list, and its check that it has finished.
  ChannelRecord* SpeakPhraseList(const PhraseList& list, SLong voice);
  bool FinishSpeech();

  // Inspection (tests, the headless runner).
  State CurrentState() const;
  SLong CurrentDisplayTime() const;
  // The last utterance made: its voice, script and sound length (0 for a silent one).
  struct Said {
    SLong voice = 0;
    ULong script = 0;
    ULong length = 0;
    SLong volume = 0;
    SLong rate = 0;
  };
  Said LastSaid() const;
  item* MessageSubject() const { return messageSubject_.load(); }

  RadioMessageQueue queue;

  // Set when a top-priority message is queued: the speech in progress stops at the next tick.
  std::atomic<bool> hurry{false};
  // Centiseconds since the radio last had something to say, and that the utterance has run.
  std::atomic<SLong> idleTime{0};
  std::atomic<SLong> busyTime{0};
  std::atomic<bool> in3D{false};
  std::atomic<UWord> contextCount{0};
  // Messages spoken directly (without the queue and without text), and the last one's volume.
  std::atomic<SLong> directCount{0};
  std::atomic<SLong> lastDirectVolume{0};

  void ResetForTests();

 private:
  void FreeCurrent();
  std::unique_ptr<SpeechContext> current_;
  Said lastSaid_;
  std::atomic<item*> messageSubject_{nullptr};
  mutable std::recursive_mutex lock_;
};

extern RadioChatter _Radio;
