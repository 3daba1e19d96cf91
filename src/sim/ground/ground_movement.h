#pragma once
// The driving steps of ground items (the vehicles and people that move by the GROUND_ movecodes,
// and aircraft taxiing on their own): the speed a vehicle can hold on the slope it is on, the
// turn toward the intercept heading at thirty degrees a second, and the move by velocity.
//
// Units: centimetres, speeds in 0.1 mm/s, angles 65536 a turn, the frame time (FrameTime(), 4)
// in centiseconds. Everything here runs inside the world tick.

#include "core/types.h"

class FormationItem;
class MovingItem;

namespace ground_movement {

// The lowest speed limit the slope rule gives (40 mph).
constexpr SLong SLOPE_SPEED_FLOOR = 178816;

// The item's speed limit on the slope of its pitch (level or downhill from Maxvel toward the dive
// speed, uphill toward the climbing speed, the less the more it rolls), less for a formation that
// asked it to slow down (the slow-down bits are then cleared).
SLong SlopeSpeedLimit(FormationItem& item);
// Moves vel_ toward min(wanted, slope limit) by MaxAccel x frame time / 10; true once there.
bool SpeedForSlope(FormationItem& item, SLong wanted);
// Turns hdg toward Intercept().hdg by 30 degrees a second, taking it when closer; a ground item
// keeps its roll at 0, an aircraft banks into the turn as in flight. True when the heading is
// taken.
bool TurnToHdgIntercept(FormationItem& item);
// vel_x, vel_y, vel_z from hdg, pitch and vel_.
void CalcVelocity(MovingItem& item);
// Position plus velocity x frame time / 10000 on each axis, no wind; marks the item moved.
void MoveByVelocity(MovingItem& item);
// Steers toward the current waypoint at the item's own height: the waypoint's speed (else the
// cruising speed), less beyond thirty degrees off; arrival takes the next waypoint, and a settled
// item far from it goes on unsteered (the countdown) until six seconds before it, at most 30 s.
void SteerToWaypoint(FormationItem& item);
// Counts the item's countdown (manoeuvretime) down by the frame time; true when it has run out
// (it then stays at 0).
bool CountdownEnded(FormationItem& item);

}  // namespace ground_movement
