/*
 * Gives the combat code fixed answers, whatever aircraft is passed: the yes/no tests say false,
 * the numbers and classes are constants, and the reaction calls leave the aircraft as they were.
 * No state is kept, so the calls need no order.
 */
#include "ai/combat_tests.h"

// Stand-ins until the helpers are built.
namespace ai {

SLong AerobaticClassOf(const item*) {
  return 0;
}
int PlaneType(const AirStruc&, int) {
  return 25;
}
bool TargetBehind(const AirStruc&, SLong) {
  return false;
}
bool InTargetsRearCone(const AirStruc&, SLong) {
  return false;
}
bool InFrontOfTarget(const AirStruc&, SLong) {
  return false;
}
bool TargetInFront(const AirStruc&, SLong) {
  return false;
}
bool AngleWithin(SLong, SLong) {
  return false;
}
bool SameSideOfSightLine(const AirStruc&) {
  return false;
}
SLong AngleOff(const AirStruc&, const AirStruc&) {
  return 0;
}
SkillClass SkillDraw(const AirStruc&) {
  return SkillClass::Mid;
}
// The answer is b, the middle of the three choices, in step with the Mid that SkillDraw gives:
// choices 1, 2, 3 yield 2.
SLong SkillChoice(const AirStruc&, SLong, SLong b, SLong) {
  return b;
}
bool AnyDamage(const AirStruc&) {
  return false;
}
bool AircraftDamaged(const AirStruc&) {
  return false;
}
bool FighterDamaged(AirStruc*) {
  return false;
}
bool TooLow(AirStruc&) {
  return false;
}
bool ShouldBreakOff(AirStruc&) {
  return false;
}
void SelectNextDisengageManoeuvre(AirStruc&) {}
void GunfireReaction(AirStruc&) {}
void EngageAttacker(AirStruc&, AirStruc*) {}
void WarnAndEngage(AirStruc&, AirStruc&, AirStruc*) {}
// Null stands for no free member, so a caller has to test the result before using it.
AirStruc* FirstFreeGroupMember(AirStruc&) {
  return nullptr;
}

}  // namespace ai
