#pragma once
// Calls from the radio up into the views: the overlay installs them (its radio menu), tests
// install recorders. The defaults do nothing.

#include "sound/radio_message.h"

struct RadioHooks {
  // A message left the queue to be said: the overlay offers its decision (if it has one) in the
  // radio menu.
  void (*offerDecision)(const RadioMessage& message) = [](const RadioMessage&) {};
  // A message with its voice settled is offered to the queue (the headless runner prints it).
  void (*messageQueued)(const RadioMessage& message) = [](const RadioMessage&) {};
};

void SetRadioHooks(const RadioHooks& hooks);
const RadioHooks& GetRadioHooks();

namespace radio_hooks {
void ResetForTests();
}  // namespace radio_hooks
