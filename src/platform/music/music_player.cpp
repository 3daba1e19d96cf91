#include "platform/music/music_player.h"

#include <atomic>

namespace platform::music {
namespace {

// Read on the draw thread, replaced at start-up and by tests: kept whole behind one pointer.
Backend g_default;
Backend g_installed;
std::atomic<const Backend*> g_backend{&g_default};

}  // namespace

PlayerHandle Find() {
  return g_backend.load()->find();
}

void Send(PlayerHandle player, uint32_t command) {
  if (player == nullptr) return;
  g_backend.load()->send(player, command);
}

void SetBackend(const Backend& backend) {
  g_installed = g_default;
  if (backend.find != nullptr) g_installed.find = backend.find;
  if (backend.send != nullptr) g_installed.send = backend.send;
  g_backend.store(&g_installed);
}

void ResetForTests() {
  g_backend.store(&g_default);
}

}  // namespace platform::music
