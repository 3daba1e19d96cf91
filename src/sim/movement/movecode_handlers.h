#pragma once
// The simulation's movecode handlers, the defaults of the movecode table: route and leader
// following, take-off, taxiing and landing, the death and crash sequences, bombing, the ground
// vehicles and people (resurrection, waiting and the small movecodes are in small_movecodes.h).
// Each moves one item for one frame step; until its behaviour is built it leaves the item where
// it is.

class MobileItem;
class World;

void AutoFollowWp(MobileItem& item, World& world);
void AutoTakeOff(MobileItem& item, World& world);
void GroundTaxi(MobileItem& item, World& world);
void AutoFollowTheLeader(MobileItem& item, World& world);
void AutoDeathSequence(MobileItem& item, World& world);
void AutoDeathGlide(MobileItem& item, World& world);
void GroundCornerUpTo(MobileItem& item, World& world);
void GroundCornerTurn(MobileItem& item, World& world);
void AutoCrashSkid(MobileItem& item, World& world);
void AutoCrashRoll(MobileItem& item, World& world);
void AutoCrashOneWheel(MobileItem& item, World& world);
void AutoCrashNose(MobileItem& item, World& world);
void AutoCrashFlip(MobileItem& item, World& world);
void AutoCrashTumble(MobileItem& item, World& world);
void AutoBomb(MobileItem& item, World& world);
void AutoPreCombat(MobileItem& item, World& world);
void AutoLanding(MobileItem& item, World& world);
void AutoAccelerate(MobileItem& item, World& world);
void GroundToGlobRef(MobileItem& item, World& world);
void GroundBloke(MobileItem& item, World& world);
void GroundEmergency(MobileItem& item, World& world);
void GroundHaltTruck(MobileItem& item, World& world);
