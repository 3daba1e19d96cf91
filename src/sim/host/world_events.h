#pragma once
// World events as they happen (take-off, landing, fire, hit, kill, bail-out, crash, ...), told to
// one sink: the headless battle runner prints them, a replay or a test may record them. The code
// that makes an event happen names its kind; without a sink nothing is done.

#include "core/types.h"

namespace world_events {

using Sink = void (*)(const char* kind, UWord uid, SLong a, SLong b);

void SetSink(Sink sink);
// Tells the sink of an event of the item uid, with two values of the kind's own.
void Note(const char* kind, UWord uid, SLong a = 0, SLong b = 0);
// No sink.
void ResetForTests();

}  // namespace world_events
