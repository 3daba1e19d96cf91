/*
 * Builds an auto-reset event from a flag, a mutex and a condition variable. Set raises the flag
 * and a successful wait lowers it under the same lock, so one signal lets one waiter through.
 * Signals do not add up: two Sets before a wait release a single waiter.
 */
#include "platform/os/event.h"

#include <atomic>

namespace platform::os {
namespace {
std::atomic<int> g_liveEvents{0};
}  // namespace

Event::Event(bool signalled) : signalled_(signalled) {
  g_liveEvents.fetch_add(1, std::memory_order_relaxed);
}

Event::~Event() {
  g_liveEvents.fetch_sub(1, std::memory_order_relaxed);
}

void Event::Set() {
  std::lock_guard<std::mutex> lock(mutex_);
  signalled_ = true;
  // Notified under the lock: a waiter that wakes and destroys the event finds Set finished.
  cv_.notify_one();
}

void Event::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  signalled_ = false;
}

bool Event::Wait(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (timeoutMs == kInfinite) {
    // The predicate ignores spurious wake-ups and returns at once if Set came first.
    cv_.wait(lock, [this] { return signalled_; });
  } else if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return signalled_; })) {
    // A time-out consumes nothing.
    return false;
  }
  signalled_ = false;
  return true;
}

bool Event::WaitUntil(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!cv_.wait_until(lock, deadline, [this] { return signalled_; })) return false;
  signalled_ = false;
  return true;
}

int Event::LiveCount() {
  return g_liveEvents.load(std::memory_order_relaxed);
}

}  // namespace platform::os
