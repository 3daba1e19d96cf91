/*
 * Logs a complaint and shows it in a message box the first time its text and caption occur
 * together. A set guarded by a mutex remembers the pairs.
 */
#include "render/skin_messages.h"

#include <mutex>
#include <set>
#include <utility>

#include "core/debug_log.h"
#include "platform/ui/message_box.h"

namespace skin_messages {

namespace {
std::mutex g_shownLock;
std::set<std::pair<std::string, std::string>> g_shown;
}  // namespace

void Show(const std::string& text, const std::string& caption) {
  {
    std::lock_guard<std::mutex> guard(g_shownLock);
    // emplace reports false in second when the pair is already held.
    if (!g_shown.emplace(text, caption).second) return;
  }
  // The lock is released by now, so other threads can call in while the box is up.
  DebugLog::Write((caption + ": " + text).c_str(), "MultiSkin", __LINE__);
  platform::ui::ShowMessageBox(text, caption);
}

int ShownCount() {
  std::lock_guard<std::mutex> guard(g_shownLock);
  return static_cast<int>(g_shown.size());
}

void ResetForTests() {
  std::lock_guard<std::mutex> guard(g_shownLock);
  g_shown.clear();
}

}  // namespace skin_messages
