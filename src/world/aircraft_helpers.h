#pragma once
// Small operations on items and aircraft shared by the movement code, the AI, the flight
// model and the transient items: distances and intercept geometry (with three shared result
// cells), performance from the class type, wind and gun corrections, formation placement,
// the manoeuvre countdown, stick shaping and a few fixed-point helpers.
//
// The aircraft operations take the aircraft as their first argument. Everything here runs on
// the simulation's timer thread inside a move cycle; the shared cells are not safe for any
// other thread.

#include <span>

#include "core/angles.h"
#include "core/types.h"
#include "world/item.h"
#include "world/item_air_struc.h"

// ---- Shared result cells ----

// Written by the range operations, read by their callers until the next call.
extern SLong RangeIntercept;   // world units
extern Angles HdgIntercept;    // heading of the last range computation
extern Angles PitchIntercept;  // pitch of the last range computation

// The destination cell: a point and an arrival radius (FormationPos and the route code).
struct DestinationCell {
  Coords3D pos;
  SLong radius = 0;
};
extern DestinationCell Destination_Cell;

// Length of the current tick in centiseconds (4 in a normal tick); the timer code sets it.
SLong FrameTime();
void SetFrameTime(SLong centiseconds);

// The wind at a height: heading it blows towards and speed (0.1 mm/s). The flight model
// installs its wind; without one there is none.
using WindHdgSpeedFn = void (*)(SLong height, Angles& heading, SLong& speed);
void SetWindSource(WindHdgSpeedFn source);

// True for the player's seen or ghost aircraft; the 3D session installs it.
using PlayerAircraftTestFn = bool (*)(const AirStruc& aircraft);
void SetPlayerAircraftTest(PlayerAircraftTestFn test);

// The offset of place `place` of formation layout `layout` (kind 0 the group's layouts, 1 a
// flight's), before it is turned by the reference heading. The campaign installs its layout
// tables; until then a plain vic of 50 m spacing stands in.
enum FormationLayoutKind { FORMATION_GROUP = 0, FORMATION_FLIGHT = 1 };
using FormationLayoutFn = void (*)(int kind, int layout, int place, Coords3D& offset);
void SetFormationLayouts(FormationLayoutFn layouts);

// Cells, frame time and installed hooks back to their start-up state (tests).
void ResetAircraftHelpers();

// ---- Geometry and intercepts ----

// Exact rounded 3D distance from the item to the point.
SLong Distance(const item& from, const Coords3D& to);
SLong DistanceBetween(const Coords3D& a, const Coords3D& b);
// Squared distance in single precision.
float DistanceSquared(const item& from, const Coords3D& to);
// Distance without a square root: the largest difference m plus (s1^2 + s2^2) * 0.385 / m.
float ApproxDistance3D(const Coords3D& a, const Coords3D& b);
// Range, heading and pitch from the item (or point a) to the point into the intercept cells.
void CalcRangeHdgPitch(const item& from, const Coords3D& to);
void CalcRangeHdgPitch(const Coords3D& a, const Coords3D& b);
// Aims off to one side by offset (world units) at the last range; returns RangeIntercept.
SLong AddHeadingForOffset(SLong offset);
// Whether RangeIntercept is inside the destination cell's arrival radius (a zero radius means
// the distance the aircraft covers in 3.3 ticks, and nothing beyond 50000).
bool IsWithinArrivalRange(const AirStruc& aircraft);
// (x cos h - z sin h, y, x sin h + z cos h).
void RotateXZ(SLong x, SLong y, SLong z, Angles heading, Coords3D& out);

// ---- Speed, climb and turn ----

// Velocity components from hdg, pitch and vel_.
void CalcVelXYZ(AirStruc& aircraft);
inline void CalcVelXYZ2(AirStruc& aircraft) {
  CalcVelXYZ(aircraft);
}
// vel_ += a * frame time / 10; returns the increment.
SLong Accelerate(AirStruc& aircraft, SLong a);
// The type's best climbing speed at the aircraft's height, less 2%.
SLong BestClimbSpeed(const AirStruc& aircraft);
// The type's best climb angle at the aircraft's height, reduced for the drag of its stores.
Angles CalcBestClimbPitch(const AirStruc& aircraft);
SLong MaxDiveVel(const AirStruc& aircraft);
double MaxVelAtHeight(const AirStruc& aircraft);
// Acceleration along the flight path towards target speed, from weight, height and speed; 0
// when it would not drive vel_ towards the target, or the target is negative.
SLong CalcClimbRate(const AirStruc& aircraft, SLong target);
// Turn rate from the bank angle, limited by the type's pitch rate; vel_ 0 becomes 1.
SLong CalcRollTurnRate(AirStruc& aircraft);
// Turns by a and rolls the wings level at the type's roll rate; true once level.
bool TurnStep(AirStruc& aircraft, SLong a);
// Moves the engine speed one frame time towards what throttle, pitch and speed ask.
void EngineRpmStep(AirStruc& aircraft);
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
// The same with the wind at the aircraft's height.
WindCorrectionResult WindCorrection(const AirStruc& aircraft, SLong speed, Angles heading,
                                    Angles pitch);
// Launch velocity of a round from gun point (world position) that meets the aircraft's line
// of flight at the CONVERGENCE range, plus the aircraft's own velocity.
void GunConvergenceVelocity(const AirStruc& aircraft, SLong muzzle_speed, SLong gx, SLong gy,
                            SLong gz, Coords3D& velocity);

// ---- Formation ----

// The aircraft's place in its formation (into Destination_Cell and returned): the layout by
// formation and formpos, turned by the reference's heading and added to its position. The
// reference defaults to the lead flight (or the leader, for a place in a flight).
const DestinationCell& FormationPos(const AirStruc& aircraft, const AirStruc* reference);
// Takes over the leader's attitude and speeds when within 5 degrees of it in heading and
// pitch (returning whether the wings are level); otherwise clears the reached bits.
bool CopyLeaderAttitude(AirStruc& aircraft, const AirStruc& leader);
// The group's leader: the aircraft's leader (or itself), then the lead flight when not at
// formpos 0.
const AirStruc* FindGroupLeader(const AirStruc& aircraft);
// Aircraft in the squadron: every flight from the group leader along fly.nextflight, each
// with its follower chain.
SLong SquadronAircraftCount(const AirStruc& aircraft);

// ---- Manoeuvre countdown ----

inline void SetTimer(AirStruc& aircraft, UWord value) {
  aircraft.manoeuvretime = value;
}
// Counts manoeuvretime down by the frame time; when it runs out the field becomes 0 and the
// result's high word is negative (its low word 0). Otherwise the new value.
SLong ManoeuvreTimeLeft(AirStruc& aircraft);
// The commanded pitch follows the present one while the aircraft moves.
void ClearManoeuvreState(AirStruc& aircraft);

// ---- Player control shaping ----

// Square response with a dead zone: 0..32767 with the input's sign.
void StickResponseSquare(SLong input, SLong& value, SLong dead_zone);
// Linear response with a dead zone, an eased start and a blend into full deflection.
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
double SquareSum(double x, double y);
double SquareSum(double x, double y, double z);
double SquareSumRoot(double x, double y);
double SquareSumRoot(double x, double y, double z);
// The World of the item the aircraft attacks; null when none.
const Coords3D* UnfriendlyWorld(const AirStruc& aircraft);
// Always 0 (the ground movers' vertical speed).
inline SLong ReturnZero(const VehicleInit* /*classtype*/) {
  return 0;
}
