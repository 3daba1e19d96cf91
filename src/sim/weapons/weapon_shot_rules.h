#pragma once
// What the three parts of the weapon code share: who the player is, whether this machine plays
// alone, the rounds per shot and the salvo link of a new round.

#include "core/types.h"
#include "world/item.h"

class AirStruc;
class TransientItem;

namespace weapon_release {

// The player's aircraft: the one he sees or the one he controls.
bool IsPlayer(const AirStruc& aircraft);
// No multiplayer game, and no replay played back but one in which the program flies the
// player's aircraft again (it fires as the recording did).
bool SinglePlay();
// The rounds one shot of the aircraft's guns uses: the type's number of guns, at least 1.
SLong RoundsPerShot(const AirStruc& aircraft);
// The new round becomes the last of the record's salvo: linked to the record's previous round
// (held while linked) with state, or with deadState when that round is dead (then unlinked).
void LinkSalvo(AirStruc& aircraft, TransientItem& round, SLong slot, SLong rounds, UByte state,
               UByte deadState);
// The game option bit (the campaign's game settings).
bool OptionBit(int bit);

// The gun flashes of an aircraft's block (byte 143, bits 0-1: guns, cannon) go out.
void ClearFiringAnim(AirStruc& aircraft);
constexpr int FIRING_ANIM_BYTE = 143;
constexpr UByte FIRING_ANIM_BITS = 0x03;

// Game option bits the weapon code reads.
constexpr int OPTION_UNLIMITED_AMMO = 0;
constexpr int OPTION_RECORD_ON_FIRE = 18;
constexpr int OPTION_PLAYER_VOICE = 23;

}  // namespace weapon_release
