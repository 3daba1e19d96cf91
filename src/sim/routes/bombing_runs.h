#pragma once
// The bombing runs. A raid's bombing waypoint names the target (an item or a target group);
// StartBombing switches the aircraft to AUTO_BOMB, whose handler AutoBomb runs the level run of
// horizontal bombers (aerobatic class 0) or the dive attack of dive bombers and fighter-bombers.
// Wingmen follow their leader and drop when he drops. Every run ends with the aircraft back on
// AUTO_FOLLOWWP at the next waypoint of its own UID band.
//
// The step of a run is bits 0-4 of ai.ManStep:
//   level run: 0 bomb doors, 1 run-in, 13 releasing, 14 released, 15 no bombs;
//   follower:  0, 1 doors open, 12 waiting to drop, 13 first drop, 5 dropping, 6 doors, 7 done;
//   dive:      0 approach, 1 wind-up, 2 element chosen, 3 roll-in, 4 dive, 5 pull-out and
//              release, 15 regroup.
// The countdown is the aircraft's manoeuvretime; during a dive attack ai.manoeuvre (bits 0-6)
// holds the element of the target group the aircraft aims at.
//
// Units: centimetres, speeds in 0.1 mm/s, angles 65536 a turn, centiseconds.

#include "core/types.h"
#include "sim/movement/movecode_handlers.h"

class AirStruc;

// Steps of the runs.
enum BombingStep : UByte {
  BOMB_LEVEL_DOORS = 0,
  BOMB_LEVEL_RUN = 1,
  BOMB_LEVEL_RELEASING = 13,
  BOMB_LEVEL_RELEASED = 14,
  BOMB_LEVEL_NO_BOMBS = 15,
  BOMB_FOLLOW_START = 0,
  BOMB_FOLLOW_DOORS = 1,
  BOMB_FOLLOW_RELEASING = 5,
  BOMB_FOLLOW_CLOSING = 6,
  BOMB_FOLLOW_DONE = 7,
  BOMB_FOLLOW_WAITING = 12,
  BOMB_FOLLOW_FIRST_DROP = 13,
  BOMB_DIVE_APPROACH = 0,
  BOMB_DIVE_WINDUP = 1,
  BOMB_DIVE_CHOSEN = 2,
  BOMB_DIVE_ROLLIN = 3,
  BOMB_DIVE_DIVE = 4,
  BOMB_DIVE_PULLOUT = 5,
  BOMB_DIVE_REGROUP = 15,
};

// The radio script words of the runs (caller is always the bombing aircraft unless said).
enum BombingRadio : SLong {
  RADIO_BOMB_START = 0x10440,     // a flight leader starts the run (to its buddy)
  RADIO_BOMB_DOORS = 0x20441,     // bomb doors open; also the dive's roll-in and dive
  RADIO_BOMB_RELEASE = 0x1044C,   // bombs gone
  RADIO_BOMB_RUN_OVER = 0x30448,  // the level run is over
  RADIO_BOMB_FOLLOW = 0x1043D,    // the leader releasing, to a flight-leading follower
  RADIO_BOMB_DEAD = 0x10586,      // the chosen element is dead already
  RADIO_BOMB_ROLL_IN = 0x10447,   // roll-in without bombs
};

// The bomb-door states that the 3D engine is asked for.
constexpr UByte BOMB_DOORS_OPEN = 255;
constexpr UByte BOMB_DOORS_CLOSED = 0;
// The dive-brake byte of the aircraft's block (0 in, 255 out).
constexpr int DIVE_BRAKE_BYTE = 112;

// Waypoint actions 10 and 12: the aircraft starts its run at its waypoint's target.
void StartBombing(AirStruc& aircraft);
// The AUTO_BOMB handler is AutoBomb (movecode_handlers.h). The three runs:
void AutoLevelBomb(AirStruc& aircraft, World& world);
void AutoBombFollower(AirStruc& aircraft, World& world);
void AutoBombDive(AirStruc& aircraft, World& world);

// The level run's bomb fall time (centiseconds) from a height above the target (negative
// heights count as 0): 4.2 sqrt(h) + 0.0015 h.
double BombFallTime(SLong height);
