#include "platform/os/thread.h"

#include <pthread.h>

#include <atomic>
#include <memory>

namespace platform::os {
namespace {
std::atomic<int> g_liveThreads{0};
// Linux keeps 15 characters and the terminator.
constexpr size_t kNameMax = 15;
}  // namespace

Thread::~Thread() {
  // A thread that destroys its own object lets itself run to its end.
  if (thread_.joinable() && IsCurrent()) thread_.detach();
  Join();
}

bool Thread::Start(const std::string& name, std::function<void()> body) {
  if (thread_.joinable()) return false;
  g_liveThreads.fetch_add(1);
  // The body waits until this object holds its thread, so that it may ask IsCurrent or
  // Joinable (a timer's callback stopping its own timer) at once.
  auto held = std::make_shared<std::atomic<bool>>(false);
  thread_ = std::thread([name, body = std::move(body), held] {
    held->wait(false);
    SetCurrentThreadName(name);
    body();
    g_liveThreads.fetch_sub(1);
  });
  held->store(true);
  held->notify_one();
  return true;
}

void Thread::Join() {
  if (thread_.joinable() && !IsCurrent()) thread_.join();
}

int Thread::LiveCount() {
  return g_liveThreads.load();
}

void SetCurrentThreadName(const std::string& name) {
  pthread_setname_np(pthread_self(), name.substr(0, kNameMax).c_str());
}

std::string CurrentThreadName() {
  char name[kNameMax + 1] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) return std::string();
  return name;
}

}  // namespace platform::os
