#pragma once
// The bail-out of a crew: the canopy is thrown off (or found gone), then the crew climbs out one
// man at a time, each a transient falling and, by his fate, opening his parachute. BailOut (the
// aircraft, tick_steps.h) is called by the damage rules, the player's aircraft step and the world
// tick; a falling dead-aircraft transient bails out through its own overload.

#include "core/types.h"
#include "sim/transients/effect_launchers_data.h"
#include "sim/transients/tick_steps.h"
#include "world/item.h"

class AirStruc;
class TransientItem;
class World;

namespace bail_out {

// The shapes of the bail-out: the man (the launchers' BLOKE), his opening chute and the chute
// lying collapsed.
using launch_shapes::BLOKE;
constexpr ShapeNum PCHUT1 = 289;
constexpr ShapeNum CHUTE2 = 169;
// Above this height (about 1000 ft) a crew other than the player's may bail out.
constexpr SLong MIN_BAIL_OUT_HEIGHT = 30479;
// The canopy's life before the first man climbs out, the wait between men (50 + r(50)), and
// its life after the last.
constexpr SLong CANOPY_LIFE = 75;
constexpr SLong NEXT_MEMBER_WAIT = 50;
constexpr SLong CANOPY_AFTER_LAST = 250;
// The player's own man never runs out of life.
constexpr SLong PLAYER_MAN_LIFE = 120000;
// A man's stage (phase low byte) when he leaves the aircraft.
constexpr UWord LEAVING_STAGE = 127;
// The canopy byte of a canopy stuck on its rails.
constexpr UByte CANOPY_JAMMED = 170;

// The man's block: byte 14 (bit 2 a man of a bail-out, bits 3-4 under an open chute), byte 24
// (the man's side: 1 when his aircraft's side bits are 0), byte 26 (bit 5 he may shout, bit 7 a
// man of a bail-out).
constexpr size_t MAN_FLAGS = 14;
constexpr size_t MAN_SIDE = 24;
constexpr size_t MAN_STATE = 26;

// The man's fate (phase high byte): bit 0 he lives (240 added when he leaves an aircraft over
// the other side's ground); 0xF2 or 0xF4 he dies: with bit 2 his chute fails, else it never
// opens.
constexpr UByte FATE_ENEMY_GROUND = 240;
constexpr UByte FATE_LIVES = 0x01;
constexpr UByte FATE_NO_CHUTE = 0xF2;
constexpr UByte FATE_CHUTE_FAILS = 0xF4;
// Draws of the fate: below the first he never opens his chute, up to the second it fails.
constexpr UWord FATE_NO_CHUTE_BELOW = 4097;
constexpr UWord FATE_CHUTE_FAILS_TO = 8192;

// The crew state values of the flight model.
constexpr SLong CREW_BAILED_OUT = 1;
constexpr SLong CREW_DEAD = 2;
constexpr SLong CREW_TRAPPED = 4;
// The player's fates.
constexpr SLong PLAYER_FATE_BAILED_OUT = 8;
constexpr SLong PLAYER_FATE_KILLED = 9;

// Whether a man of the side is over the other side's ground: side 1 holds the ground short of
// the map diagonal, every other side the ground beyond it.
bool OverOtherSidesGround(UByte side, bool beyondDiagonal);
// The fate of a man by the draw: 240 when he leaves an aircraft over the other side's ground
// (a dead aircraft's man has none of it), with FATE_NO_CHUTE below 4097, FATE_CHUTE_FAILS to
// 8192, else FATE_LIVES.
UByte ManFate(bool otherSidesGround, UWord draw);
// A man's life: the player's own man PLAYER_MAN_LIFE, others 1000 plus up to 11000 by the room
// left in the transient list.
SLong ManLife(bool playersOwn, SLong liveTransients);

}  // namespace bail_out

// The crew of a falling dead-aircraft transient bails out.
void BailOut(TransientItem& wreck, World& world);
// One crew member leaves: the engine gives the exit point of member (count - counter); the
// counter goes down by one and `last` is set when it reaches half of count; then
// LaunchParachutist with `last` as its first-man flag. The man, or null.
TransientItem* EjectCrew(item& aircraft, UByte& counter, UByte count, bool& last, World& world);
// Launches the man at the point (side: 1 he leaves by the right, else the left), or, while the
// canopy is still on, tries it (no man: null). `first` marks the man the view and radio follow.
TransientItem* LaunchParachutist(item& aircraft, const Coords3D& point, SLong side, World& world,
                                 bool first);
// The canopy (38): pitches up while it flies; at each expiry the next man climbs out.
void MobileCanopy(TransientItem& canopy, World& world);
