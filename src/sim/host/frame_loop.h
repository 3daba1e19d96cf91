#pragma once
// One frame step of an instance, as the multiplayer and replay code sees it. It keeps the shared
// random generator in step (64 draws before the exchange and again before the world moves, so
// every machine and every playback advances the table alike), exchanges the multiplayer packets
// of the frame or writes and reads the replay's frame records, runs the world tick and advances
// the instance clock by the time step. A single-player clock wraps at midnight (8640000
// centiseconds, the excess kept); a multiplayer clock goes on past it.

#include "core/types.h"

class Inst3d;
class World;

constexpr SLong kCentisecondsPerDay = 8640000;

// The time of day after the last single-player frame step, in centiseconds.
extern double DayTime;

void WinMoveFrame(Inst3d& instance, World* world);

namespace frame_loop {
// Writes the clock's time of day into the formula skins' `timeofday`.
void PublishTimeOfDay(SLong clock);
void ResetForTests();
}  // namespace frame_loop
