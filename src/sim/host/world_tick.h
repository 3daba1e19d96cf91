#pragma once
// The world tick: advances the world of an instance by one frame step of 4 centiseconds,
// moving its parts in their fixed order: the frame's random words, the AI, the collision
// checks, every mobile item by its movecode, the anti-aircraft guns, the transient items and
// the player's aircraft with its ghost. Everything that must come out the same on every
// machine of a multiplayer game, and on every playback, depends on this order and on the
// random numbers drawn in it. It runs inside a move cycle, never beside the draw thread's
// post-frame updates.

#include "core/types.h"

class AirStruc;
class LiveList;
class World;

// The frame step's state, written by the tick and read by the movement code.
struct WorldTickState {
  // Two random words for the frame step; 0x8000 each in a multiplayer game.
  UWord frameRandom[2] = {0, 0};
  // The low byte of the clock while the tick runs; 0 after the transient step.
  UByte tickClock = 0;
  // The clock of the step (centiseconds of the day), kept after the tick; the movement code
  // tests its low bits for periodic work.
  SLong frameClock = 0;
  // Of the instance being stepped (its frame loop sets them before the tick): whether it
  // runs accelerated, and its anti-aircraft live list (null for none).
  bool accelerated = false;
  LiveList* liveList = nullptr;
};
extern WorldTickState World_Tick;

void MoveFrame(SLong clock, World* world);

// The route state that the ghost and the seen aircraft of the player hand to each other:
// waypoint, leader, follower, next and lead flight, target, formation words and byte, the
// movecode byte and the manoeuvre step and code.
void CopyRouteState(const AirStruc& from, AirStruc& to);

namespace world_tick {
void ResetForTests();
}  // namespace world_tick
