#pragma once
// The radio chatter object (_Radio): takes messages from every sender into its queue and says
// them one at a time. What is built so far is the queueing; the script voices, the validation
// of a script against the message's items and the speaking itself are stand-ins that the
// speaking code replaces: the voices change nothing, every script is valid, and the hurry flag,
// the cut display time and direct speaking are recorded here.
//
// Start-up order: the sound lock and the sound engine come first (not built yet), then _Radio
// (Construct), then its queue (queue.Construct).

#include <atomic>

#include "core/types.h"
#include "sound/radio_message.h"
#include "sound/radio_queue.h"

class RadioChatter {
 public:
  // Idle beyond this many centiseconds, the radio speaks directly what the queue did not take.
  static constexpr SLong kDirectIdle = 799;
  // A speech cut short by a top message shows its text at most this long.
  static constexpr SLong kHurriedDisplayTime = 200;

  void Construct();
  void Destroy();

  // Offers the message to the queue (replay playback excepted); a top message that entered it
  // hurries the speech in progress, one that other aircraft say may be heard directly, quieter
  // with distance. Returns the message.
  const RadioMessage& QueueRadioMessage(const RadioMessage& message);

  // The voice table's correction of the message's voice (radio_scripts.h); the validation is
  // still a stand-in that takes every script.
  void ApplyScriptVoices(RadioMessage& message) const;
  bool ValidateScript(const RadioMessage&) const { return true; }

  // The view runs in accelerated time.
  bool InAcceleratedTime() const;

  RadioMessageQueue queue;

  // Set when a top-priority message is queued: the speech in progress stops at the next tick.
  std::atomic<bool> hurry{false};
  // Centiseconds since the radio last had something to say.
  std::atomic<SLong> idleTime{0};
  // A speech in progress and the centiseconds its text stays.
  std::atomic<bool> speaking{false};
  std::atomic<SLong> displayTime{0};
  // Messages spoken directly (without the queue and without text), and the last one's volume.
  std::atomic<SLong> directCount{0};
  std::atomic<SLong> lastDirectVolume{0};

  void ResetForTests();
};

extern RadioChatter _Radio;
