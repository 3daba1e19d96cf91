/*
 * Passes noted events synchronously to one replaceable callback.
 */
#include "ai/engagement/combat_events.h"

#include <atomic>

namespace ai::combat_events {
namespace {
std::atomic<Observer> g_observer{nullptr};
}  // namespace

void SetObserver(Observer observer) {
  g_observer.store(observer);
}

void Note(Kind kind, UWord who, UWord whom, SLong manoeuvre) {
  // One load serves both test and call, so a concurrent reset cannot null the pointer in between.
  if (Observer observer = g_observer.load(); observer != nullptr) {
    observer(Event{kind, who, whom, manoeuvre});
  }
}

void ResetForTests() {
  g_observer.store(nullptr);
}

}  // namespace ai::combat_events
