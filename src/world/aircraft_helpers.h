#pragma once
// Small operations on items and aircraft shared by the movement code, the AI, the flight
// model and the transient items: distances and intercept geometry (with three shared result
// cells), performance from the class type, wind and gun corrections, formation placement,
// the manoeuvre countdown, stick shaping and a few fixed-point helpers.
//
// The operations the records answer themselves are members of item (item.h) and AirStruc
// (item_air_struc.h), defined in aircraft_helpers.cpp; the rest take the aircraft first.
// Everything here runs on the simulation's timer thread inside a move cycle; the shared cells
// are not safe for any other thread.

#include <span>

#include "core/angles.h"
#include "core/types.h"
#include "world/item.h"
#include "world/item_air_struc.h"
#include "world/sim_thread.h"

// ---- Shared result cells ----

// The range operations write their results into the simulation thread's Intercept()
// (world/sim_thread.h), read by their callers until the next call.

// The destination cell: a point and an arrival radius (FormationPos and the route code).
struct DestinationCell {
  Coords3D pos;
  SLong radius = 0;
};
extern DestinationCell Destination_Cell;

// Length of the current tick in centiseconds (4 in a normal tick); the timer code sets it.
SLong FrameTime();
void SetFrameTime(SLong centiseconds);

// The kinds of formation layout the campaign's layout tables (CampaignHooks) are asked for: a
// group's (place 0 by the whole formation code), a flight's, and the slot lines that the loader
// and the ground movement place a column's vehicles by.
enum FormationLayoutKind { FORMATION_GROUP = 0, FORMATION_FLIGHT = 1, FORMATION_SLOT = 2 };

namespace aircraft_helpers {
// Cells and frame time back to their start-up state (tests).
void ResetForTests();
}  // namespace aircraft_helpers

// ---- Geometry and intercepts ----

SLong DistanceBetween(const Coords3D& a, const Coords3D& b);
// Range, heading and pitch from point a to point b into the intercept cells.
void CalcRangeHdgPitch(const Coords3D& a, const Coords3D& b);
// Distance without a square root: the largest difference m plus (s1^2 + s2^2) * 0.385 / m.
float ApproxDistance3D(const Coords3D& a, const Coords3D& b);

// Aims off to one side by offset (world units) at the last range; returns Intercept().range.
SLong AddHeadingForOffset(SLong offset);
// An offset in the axes of something flying along heading h (x to its right, z ahead) turned
// into world axes: (x cos h + z sin h, y, z cos h - x sin h).
void RotateXZ(SLong x, SLong y, SLong z, Angles heading, Coords3D& out);

// ---- Speed, climb and turn ----

// The type's best climb angle at the aircraft's height, reduced for the drag of its stores.
Angles CalcBestClimbPitch(const AirStruc& aircraft);
// Stores -(a * b / c * 1e-7) into the weapon state's scaled rate; returns it (0 for a or c 0).
SLong StoreScaledRate(AirStruc& aircraft, SLong a, SLong b, SLong c);
// Attitude of an aircraft on the ground: settles the pitch on the deck angle, rocks the wings.
void GroundAttitudeStep(AirStruc& aircraft, Angles roll_target, Angles pitch_target);

// ---- Wind and aiming ----

struct WindCorrectionResult {
  SLong drift = 0;
  SLong heading = 0;
  SLong pitch = 0;
};
// Corrections for flying at speed S along heading h and pitch p through a wind of speed W
// blowing towards heading w. All 0 without wind or speed.
WindCorrectionResult WindCorrectionFor(SLong wind_speed, Angles wind_heading, SLong speed,
                                       Angles heading, Angles pitch);
// The range (world units) at which the guns' lines meet: the CONVERGENCE setting in yards,
// clamped to 3000..100000.
double GunConvergenceRange();

// ---- Formation ----

// The group's leader: the aircraft's leader (or itself), then, when that is not the group's
// first aircraft (formation byte 0), its lead flight.
const AirStruc* FindGroupLeader(const AirStruc& aircraft);

// ---- Manoeuvre countdown ----

// Counts manoeuvretime down by the frame time; when it runs out the field becomes 0 and the
// result's high word is negative (its low word 0). Otherwise the new value.
SLong ManoeuvreTimeLeft(AirStruc& aircraft);
// The commanded pitch follows the present one while the aircraft moves; the manoeuvre state
// (ai.attackform, ai.desiredalt, fly.manoeuvrecontrol) is cleared.
void ClearManoeuvreState(AirStruc& aircraft);

// ---- Player control shaping ----

// Square response with a dead zone: 0..32767 with the input's sign.
void StickResponseSquare(SLong input, SLong& value, SLong dead_zone);
// Linear response with a dead zone d, an eased start from d to 5d and a blend into full
// deflection from 32767 - d on. Dead zones beyond 6553 (where the eased start would end past
// the stick's travel) count as 6553, negative ones as 0.
void StickResponseLinear(SLong input, SLong& value, SLong dead_zone);

// ---- Noise, flags and small operations ----

// Signed high byte and full value of the sine-table entry at (phase >> 3) & 1023.
SByte SineByte(SLong phase);
SWord SineWord(SLong phase);
// X - Z > 10000000.
bool IsBeyondDiagonal(const Coords3D& point);

// (a * 2^n) / b with a 64-bit intermediate; 0 for b 0.
SLong MulDivShift(SLong a, int n, SLong b);
// Magnitude and sign word (a >> 15) of a 16-bit value.
void AbsSignSplit(SWord a, SWord& magnitude, SWord& sign);
// Absolute value of a 16-bit angle difference; -32768 gives 32767.
SWord AbsAngle(SLong a);
// One (x, y) point of an InterpSignedTable table.
struct SignedTablePoint {
  SWord x;
  SWord y;
};
// |x| looked up in points of rising x (linear between them, from (0, 0) below the first),
// the result with the sign of x; 12743 for x = 0x8000.
SLong InterpSignedTable(SLong x, std::span<const SignedTablePoint> table);
// Of the decimal digits of packed (lowest first), the first non-zero one that divides a; 1
// when none does.
SLong PickDivisorDigit(SLong packed, SLong a);
// value scaled by a draw of the shared random generator (0..value-1).
SLong RateScale(SLong value);

namespace world {
// x * x + y * y (+ z * z), and its square root.
double SquareSum(double x, double y);
double SquareSum(double x, double y, double z);
double SquareSumRoot(double x, double y);
double SquareSumRoot(double x, double y, double z);
}  // namespace world
