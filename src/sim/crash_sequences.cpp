/*
 * Crash handlers with empty bodies: a call moves nothing, breaks nothing and advances no step or
 * timer.
 */
#include "sim/death_sequences.h"
#include "sim/movecode_handlers.h"

void AutoCrashSkid(MobileItem&, World&) {}
void AutoCrashRoll(MobileItem&, World&) {}
void AutoCrashOneWheel(MobileItem&, World&) {}
void AutoCrashNose(MobileItem&, World&) {}
void AutoCrashFlip(MobileItem&, World&) {}
void AutoCrashTumble(MobileItem&, World&) {}
