#pragma once
// The small judgements of the air-combat code: where the target lies from the aircraft and the
// aircraft from the target, how the pilot's skill draws a choice, whether the aircraft is
// damaged or too low to go on manoeuvring, whether it should break off and what it does then,
// and how an aircraft answers a warning or a shot.
//
// The geometry tests read the simulation thread's intercept results (Intercept()), which the
// caller computes from the aircraft to its target right before the test. Angles are 16-bit
// binary angles (0x4000 = 90 degrees); "x within a of y" means (x - y + a) mod 65536 < 2a.

#include "core/types.h"

class AirStruc;
class item;

namespace ai {

// The pilot's class for one decision, from one draw r of the shared generator with the skill
// s: hi when r > 65536 - s*s; lo when not hi and r < (256 - s)^2; mid otherwise.
enum class SkillClass { Lo, Mid, Hi };

// The aerobatic class of an item's type (0 bombers, 1 medium, 2 fighters); 0 for an item that
// is no aircraft or has no type.
SLong AerobaticClassOf(const item* it);
// The plane-type code that the aircraft's type gives for a plane-type flag (QavetFlag).
int PlaneType(const AirStruc& aircraft, int flag);

// The bearing to the target within a of the aircraft's tail line, in heading and pitch.
bool TargetBehind(const AirStruc& aircraft, SLong a);
// The aircraft behind its target: the bearing to the target and the elevation each strictly
// within a of the target's heading and pitch. False without a target.
bool InTargetsRearCone(const AirStruc& aircraft, SLong a);
// The bearing to the target within a of the target's heading turned by 180 degrees.
bool InFrontOfTarget(const AirStruc& aircraft, SLong a);
// The bearing to the target within a of the aircraft's heading.
bool TargetInFront(const AirStruc& aircraft, SLong a);
// x within a of 0.
bool AngleWithin(SLong x, SLong a);
// The aircraft's and its target's headings on the same side of the bearing to the target.
bool SameSideOfSightLine(const AirStruc& aircraft);
// The lead-corrected bearing from q to p less q's heading (signed 16-bit); the intercept
// results are left as they were.
SLong AngleOff(const AirStruc& q, const AirStruc& p);

// One skill draw for the aircraft's pilot.
SkillClass SkillDraw(const AirStruc& aircraft);
// b or c, b the likelier the better the pilot: never at skill 0, half the time at skill a,
// almost always at 255.
SLong SkillChoice(const AirStruc& aircraft, SLong a, SLong b, SLong c);

// Any damage byte non-zero.
bool AnyDamage(const AirStruc& aircraft);
// The aircraft counts as damaged (break off, go home).
bool AircraftDamaged(const AirStruc& aircraft);
// A fighter's damage passes the limits of its type.
bool FighterDamaged(AirStruc* aircraft);
// The aircraft cannot pull out of its present descent above the ground. Also retracts the
// undercarriage above 100 mph.
bool TooLow(AirStruc& aircraft);

// The fight should end (called with a target).
bool ShouldBreakOff(AirStruc& aircraft);
// Chooses the manoeuvre after a break-off; normally drops the target.
void SelectNextDisengageManoeuvre(AirStruc& aircraft);
// The aircraft has fired at its target: the target may start a mild scissors.
void GunfireReaction(AirStruc& aircraft);
// Starts the aircraft's fight against its attacker with an opening manoeuvre.
void EngageAttacker(AirStruc& aircraft, AirStruc* attacker);
// The warner's radio warning to the threatened aircraft, then EngageAttacker.
void WarnAndEngage(AirStruc& warner, AirStruc& aircraft, AirStruc* attacker);
// The first aircraft of the group that is not under attack and is alive; null for none.
AirStruc* FirstFreeGroupMember(AirStruc& aircraft);

}  // namespace ai
