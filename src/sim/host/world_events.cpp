/*
 * Keeps one sink pointer in an atomic; Note loads it once, so the pointer tested is the one
 * called.
 */
#include "sim/host/world_events.h"

#include <atomic>

namespace world_events {
namespace {
std::atomic<Sink> g_sink{nullptr};
}  // namespace

void SetSink(Sink sink) {
  g_sink.store(sink);
}

void Note(const char* kind, UWord uid, SLong a, SLong b) {
  if (Sink sink = g_sink.load(); sink != nullptr) sink(kind, uid, a, b);
}

void ResetForTests() {
  g_sink.store(nullptr);
}

}  // namespace world_events
