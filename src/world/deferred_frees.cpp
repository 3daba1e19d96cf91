/*
 * Queues function and block pairs under a mutex while an atomic flag is set; RunPending clears the
 * flag and drains the queue.
 */
#include "world/deferred_frees.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace deferred_frees {
namespace {

struct PendingFree {
  FreeFunction free;
  void* block;
};

std::atomic<bool> g_frameDrawing{false};
std::mutex g_pendingMutex;
std::vector<PendingFree> g_pending;

}  // namespace

void SetFrameDrawing(bool on) {
  g_frameDrawing.store(on);
}

bool FrameDrawing() {
  return g_frameDrawing.load();
}

void Free(FreeFunction free, void* block) {
  // Nulls stop here, so RunPending can call each entry unchecked.
  if (free == nullptr || block == nullptr) return;
  if (g_frameDrawing.load()) {
    std::lock_guard<std::mutex> lock(g_pendingMutex);
    g_pending.push_back({free, block});
    return;
  }
  free(block);
}

void RunPending() {
  // Cleared first, so a Free made from a callback below runs at once instead of queueing.
  g_frameDrawing.store(false);
  std::vector<PendingFree> pending;
  {
    std::lock_guard<std::mutex> lock(g_pendingMutex);
    // Swapping lets the callbacks run unlocked; one that calls PendingCount would otherwise
    // deadlock.
    pending.swap(g_pending);
  }
  for (const PendingFree& p : pending) p.free(p.block);
}

size_t PendingCount() {
  std::lock_guard<std::mutex> lock(g_pendingMutex);
  return g_pending.size();
}

void ResetForTests() {
  // Runs the queued frees rather than dropping them, which would leak their blocks.
  RunPending();
}

}  // namespace deferred_frees
