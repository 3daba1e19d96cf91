#pragma once
// Threads with names: the name shows in debuggers, crash reports and /proc (cut to the 15
// characters Linux keeps). A Thread that still runs when it is destroyed is joined.

#include <functional>
#include <string>
#include <thread>

namespace platform::os {

class Thread {
 public:
  Thread() = default;
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts body on a new thread named name; false when this object already holds a thread.
  bool Start(const std::string& name, std::function<void()> body);
  // Waits for the thread to return; nothing when none was started or it was joined.
  void Join();
  bool Joinable() const { return thread_.joinable(); }
  // True on the thread this object started.
  bool IsCurrent() const { return thread_.get_id() == std::this_thread::get_id(); }

  // Threads started through this class whose body has not returned yet.
  static int LiveCount();

 private:
  std::thread thread_;
};

void SetCurrentThreadName(const std::string& name);
std::string CurrentThreadName();

}  // namespace platform::os
