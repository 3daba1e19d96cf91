#pragma once
// The air-combat step (the AUTO_COMBAT movecode): once per world tick for every aircraft that
// is fighting. AirCombat checks the aircraft's combat state and applies the overrides that end
// or redirect a fight (no target, dead target, a friend on the same target close by, the
// campaign break-off, too low, a spin, an engine fire), has a new manoeuvre chosen when the
// current one has ended, and hands the tick to one of two executors: SimpleACM, whose routines
// set heading, pitch, roll and speed directly and move the aircraft kinematically, or
// ManualACM, whose routines raise control requests for the aircraft's flight model. Both end
// with the gun step while the aircraft has a target.
//
// Everything runs on the simulation thread inside the world tick.

#include "core/types.h"

class AirStruc;
class MobileItem;
class World;

namespace air_combat {

// The campaign skill settings' values (SPC_Skill_RAF, SPC_Skill_LUF: 0 HERO, 1 ACE, 2 REGULAR,
// 3 VETERAN, 4 POOR, 5 NOVICE) as skills; 6 (NONE) and any other value force nothing.
constexpr SLong kNoForcedSkill = 6;
constexpr UByte kForcedSkill[kNoForcedSkill] = {225, 180, 90, 135, 45, 0};
// The morale of every aircraft in a campaign flown as a pilot.
constexpr UByte kPilotCampaignMorale = 200;
// The engine fire starts this far below the engine-failure level of the settings.
constexpr float kEngineFireMargin = 10.0f;
// Two aircraft of a group on one target closer than this (centimetres) are too close.
constexpr SLong kSiameseRange = 2000;
// Beyond this distance squared (500 m) the campaign break-off lets a target go.
constexpr float kBreakOffDistanceSquared = 2.5e9f;
// Within this distance squared (37.5 m) behind a bomber an RAF fighter breaks away.
constexpr float kCloseBreakDistanceSquared = 14062500.0f;
constexpr SLong kCloseBreakCone = 0x4000;
// Below this vel_ a simple-executor aircraft dives for speed.
constexpr SLong kSteepDiveSpeed = 100000;
// ai.ManStep of a routine that has ended its manoeuvre and asks for a new choice.
constexpr UByte kManStepChoose = 15;
// The death movecode of an engine-fire crash and the model's loss kind for it.
constexpr SLong kFireDeathMovecode = 10;
constexpr SLong kFireLossKind = 7;

// The AUTO_COMBAT handler: one combat step of an aircraft.
void AirCombat(MobileItem& it, World& world);
// The two executors, run as the last action of AirCombat.
void SimpleACM(AirStruc& aircraft);
void ManualACM(AirStruc& aircraft);

// The simple executor's negative-g rule: an aircraft whose type's engine cuts out under negative
// g (the Spitfire's, Hurricane's and Defiant's flag) and that has pitched down from p0 while
// upright, or up while inverted, has no thrust for the movement of this step.
bool EngineCutsOut(const AirStruc& aircraft, SWord p0);

// The trace label of a plane-type code for AirCombat ("AirCombat BF109  "), SimpleACM and
// ManualACM.
enum class Stage { AirCombat, Simple, Manual };
const char* PlaneLabel(Stage stage, int planetype);

// Registers AirCombat as the movecode table's AUTO_COMBAT handler.
void Install();

// The per-aircraft and per-model state of the traces and the jump detector forgotten (at a
// session's start and end, and in tests).
void ClearSessionState();
void ResetForTests();

}  // namespace air_combat
