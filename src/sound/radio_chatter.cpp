#include "sound/radio_chatter.h"

#include <cmath>

#include "sim/host/world_tick.h"
#include "sound/radio_hooks.h"
#include "sound/radio_scripts.h"
#include "world/item.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"

RadioChatter _Radio;

void RadioChatter::Construct() {
  hurry = false;
  idleTime = 0;
  speaking = false;
  displayTime = 0;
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

const RadioMessage& RadioChatter::QueueRadioMessage(const RadioMessage& message) {
  if (GetNetHooks().isPlayback()) return message;
  RadioMessage m = message;
  ApplyScriptVoices(m);
  if (m.script == 0) return message;
  GetRadioHooks().messageQueued(m);
  SLong queuedPriority = 0;
  const SLong result = queue.AddRadioMessage(m, &queuedPriority);
  // After the queue's lock is released.
  if (queuedPriority == 4) {
    hurry = true;
    if (speaking) {
      SLong shown = displayTime.load();
      while (shown > kHurriedDisplayTime &&
             !displayTime.compare_exchange_weak(shown, kHurriedDisplayTime)) {
      }
    }
  }
  if (result != 0 || InAcceleratedTime() || idleTime.load() <= kDirectIdle || m.caller == nullptr) {
    return message;
  }
  AirStruc* player = queue.PlayerAC();
  if (player == nullptr) return message;
  const double distance = static_cast<double>(player->Distance(m.caller->World));
  const double volume = 105.0 - 105.0 * distance / 500000.0;
  if (volume > 10.0) {
    // Spoken at once, without text (the speaking code's SpeakAtVolume).
    lastDirectVolume = static_cast<SLong>(std::lround(volume));
    ++directCount;
  }
  return message;
}

void RadioChatter::ResetForTests() {
  // Indices, flags and items back to the start; the rings wait for start-up's construction.
  queue.ResetRadioQueue(nullptr, nullptr);
  queue.Destroy();
  Construct();
  directCount = 0;
  lastDirectVolume = 0;
}
