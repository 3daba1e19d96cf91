#pragma once
// What a damaged aircraft does about its damage, decided every 64th model step after its
// movecode handler: a bomber limps home (leaving its formation, turning for home unless it
// still carries bombs), then gets into deep trouble (its crew bails out, it explodes or goes
// down); a badly hit fighter explodes, spirals down or its pilot bails out; a rear gunner dies
// when his canopy is hit; a failed engine brings the aircraft down in the end. Each stage and
// flag is set once in the aircraft record and never cleared here.
//
// The thresholds are the settings values LimpEngineDamage, LimpWingDamage, LimpCanopyDamage,
// TroubleCanopyDamage, TroubleWingDamage, GunnerCanopyDamage and EngineFailureLevel.
// Everything runs on the move-cycle thread.

#include "core/types.h"

class AirStruc;
class item;

// AirStruc::IsFlyingState: true for a mobile item of an aircraft shape whose movecode is none of
// the death and crash codes (AUTO_NOPPILOT, AUTO_SPIRAL2GROUND, AUTO_DEATHSEQUENCE,
// AUTO_DEATHGLIDE, AUTO_HITWATER, 17-22); the movecode goes to movecode (-1 for an item that has
// none). In a multiplayer game the player's seen aircraft answers by the movecode last received
// for it, flying only when that is 0.
bool IsFlyingState(const item& it, SLong& movecode);

// The damage rules of a bomber (aerobatic factor 0, a single aircraft), a fighter (aerobatic
// factor above 0) and of a rear gunner's position.
void BomberDamageBehaviour(AirStruc& aircraft);
void FighterDamageBehaviour(AirStruc& aircraft);
void RearGunnerCheck(AirStruc& aircraft);
