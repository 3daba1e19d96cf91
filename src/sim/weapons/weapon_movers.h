#pragma once
// The weapon transients' movers (bullets, bombs, rockets, drop tanks, flak, parts shot off,
// thrown objects) and the motion steps every mover shares. Units: positions cm, velocities
// 0.1 mm/s, the frame time in centiseconds.
//
// Every motion step that changes the position sets bit 14 of the item's unique-ID word (the
// drawer's "moved" mark). Ground queries and hit tests of the movers run on alternate ticks,
// when bit 2 of the timer is clear.

#include "core/types.h"

class AirStruc;
class TransientItem;
class World;
class item;

// ---- Shared steps of the transient movers (weapon_motion.cpp) ----
// The ground test runs on alternate ticks: those whose timer has bit 2 clear.
bool GroundTestTick(const TransientItem& it);
// The common count-down of a mover: timer -= dt, clamped at 0.
void AgeTransient(TransientItem& it);

// ---- Shared motion steps (weapon_motion.cpp) ----
// World += vel x dt / 10000 per axis (integer division).
void MoveByVelocity(TransientItem& it);
// The bullet step: drag (k = drag, or from the speed table for drag 999 with Bullet_DragGravity
// on) on each velocity component, gravity of 10 m/s/s on vel_y, then MoveByVelocity.
void MoveBallistic(TransientItem& it, SLong drag);
// The same for falling objects, without the speed table; with drag the position is advanced in
// floating point.
void MoveBallisticFloat(TransientItem& it, SLong drag);
// The wind at the item's height moves it in X and Z.
void DriftWithWind(TransientItem& it);
// A falling store's nose: a wobble while delay - timer is positive, then towards the flight
// path.
void FollowFlightPath(TransientItem& it);
// The ground under the item; 0 (no query) above 99999.
SLong GroundBelow(const item& it);
// The same and the ground's surface type (low 5 bits; 20 and 21 water).
SLong GroundBelowWithSurface(const item& it, SLong& surface);
// The drag coefficient k of MoveBallistic with drag 999 at a speed (0.1 mm/s): the speed
// table's value / 8, a band's upper limit belonging to that (the slower) band; speed 0 gives
// 22.9241375.
double BulletDragCoefficient(double speed);
// ClearWeaponSlotMark: for an aircraft, the launcher record slot stops naming the round (every
// record when round is null); other items are left alone.
void ClearWeaponSlotMark(item* aircraft, TransientItem* round, SLong slot);
// Ends a round's salvo link with a state (SalvoLinkState): the previous round is no longer
// held nor named.
void EndSalvoLink(TransientItem& round, UByte state);

// ---- Bullet dispersion (bullet_dispersion.cpp) ----
// The base spread B of a bullet fired by the aircraft (its type, launcher records, weapon
// selection, gunner's skill; 95 when no rule applies).
SLong BulletDispersionBase(const AirStruc& launcher, bool player);
// Jitters a bullet fired by an aircraft: each axis moves by (r(2B) - B) x g, g the range
// factor to the launcher's target or 1.334. Debug channel 46 logs to "test46.txt".
void DisperseBullet(TransientItem& bullet, AirStruc& launcher);

// ---- The movers (the transient walk's table; weapon_movers.cpp) ----
void MobileBullet(TransientItem& it, World& world);
void MobileBombDrop(TransientItem& it, World& world);
void MobileBomb1stFrame(TransientItem& it, World& world);
void MobileSuperBomb(TransientItem& it, World& world);
void MobileRocket(TransientItem& it, World& world);
void MobileFuelDrop(TransientItem& it, World& world);
void MobileDeadACPart(TransientItem& it, World& world);
void MobileATeam(TransientItem& it, World& world);
void MobileFlak(TransientItem& it, World& world);

// Constants the movers share with the release code and the tests.
namespace weapon_movers {
// A bomb's life and falling-sample time at release (centiseconds).
constexpr SLong BOMB_LIFE = 10000;
constexpr UWord BOMB_WHISTLE_PHASE = 9850;
// A bomb landing with more life than this (within 125 cs of release) makes only a dust ring.
constexpr SLong BOMB_ARMED_TIMER = 9875;
// A rocket's burn time at launch (centiseconds).
constexpr UWord ROCKET_BURN = 300;
// The falling sample of bombs and drop tanks.
constexpr SLong FALLING_SAMPLE = 29540;
// Heavy bombs test their members only below this height.
constexpr SLong SUPERBOMB_TEST_HEIGHT = 100000;
}  // namespace weapon_movers
