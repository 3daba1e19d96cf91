#pragma once
// The movers of men and falling wrecks: the man of a bail-out and his parachute, a running
// soldier, and a destroyed aircraft falling until it strikes the ground. The canopy that starts
// a bail-out is in bail_out.h.

#include <cstddef>

#include "core/types.h"

class MobileItem;
class TransientItem;
class World;
class item;

// The man of a bail-out and his chute (12): the man (a shape of animation type 12) falls from
// the aircraft, opens his chute or not by his fate, and lands; the chute hangs over him, then
// lies collapsed where he landed. A loose chute falls on its own.
void MobileParachute(TransientItem& it, World& world);
// A running soldier (11): the first tick takes him from his group; then he runs (RunBloke).
void MobileTroop(TransientItem& it, World& world);
// A destroyed aircraft falling (41): it takes its aircraft's place once, falls by
// FallingWreckStep and explodes on the ground.
void MobileDeadAC(TransientItem& it, World& world);

// The running step of a man, with the countdown (centiseconds) to his next turn: towards his
// goal (he is done within 100 of it) or on a wandering heading; he keeps to the ground.
void RunBloke(TransientItem& man, UWord& countdown);
// The same step for a man who is a mobile item of the world (an alerted man of a ground group):
// at his goal he stops running (movecode 1), and the ground under him is looked up every other
// frame of the clock.
void RunBloke(MobileItem& man, UWord& countdown);
// The flight of a falling wreck: its damaged wings and tail set its pitch and roll, the roll
// turns it, and it gathers speed towards 150 m/s.
void FallingWreckStep(TransientItem& it);
// The item exists (a killed transient does not), is a mobile item (size class 7 or more), its
// movecode is not 9 and, in a multiplayer session, not 0.
bool IsActiveItem(const item* it);

namespace people_movers {
// A running man's goal in his block: three int32 (X, Y, Z) from byte 2, and byte 16's flags:
// bit 0 he has a goal, bit 1 he faces it.
constexpr size_t MAN_GOAL_X = 2;
constexpr size_t MAN_GOAL_FLAGS = 16;
constexpr UByte MAN_HAS_GOAL = 0x01;
constexpr UByte MAN_FACES_GOAL = 0x02;
// The man's stages (phase low byte): under his open chute (or falling without one), opening it,
// and landed; 2 and above he falls free.
constexpr UByte STAGE_DESCENT = 0;
constexpr UByte STAGE_OPENING = 1;
constexpr UByte STAGE_FREE_FALL = 2;
constexpr UByte STAGE_LANDED = 255;
// The chute's stages: hanging (or loose, stage 1), collapsed on the ground.
constexpr UByte CHUTE_LOOSE = 1;
constexpr UByte CHUTE_COLLAPSED = 2;
// Heights above the ground: the chute opens above the first; a man still falling free at the
// second has no time left to open it.
constexpr SLong OPENING_HEIGHT = 12192;
constexpr SLong NO_OPENING_HEIGHT = 6095;
// A man falling faster than this (20 m/s, 0.1 mm/s) pulls the ripcord.
constexpr SLong OPENING_SPEED = 200000;
// The man's animation sequences: falling, opening, hanging, falling without a chute, landed
// under a chute, landed without.
constexpr SLong SEQ_FALLING = 4;
constexpr SLong SEQ_OPENING = 5;
constexpr SLong SEQ_HANGING = 6;
constexpr SLong SEQ_NO_CHUTE = 7;
constexpr SLong SEQ_LANDED = 8;
constexpr SLong SEQ_LANDED_NO_CHUTE = 9;
// A wreck within this of the ground strikes it.
constexpr SLong WRECK_IMPACT_HEIGHT = 150;
// A falling wreck's speed tends to this (150 m/s).
constexpr SLong WRECK_SPEED = 1500000;
}  // namespace people_movers
