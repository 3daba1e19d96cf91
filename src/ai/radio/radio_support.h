#pragma once
// What the radio commands share: their replies, the common refusal, the player's wheels, the
// fuel test, the nearest enemy the AI knows, the airfields of a side, and the reset that sends
// a group member back to its route.

#include "core/types.h"

class AirStruc;
class item;
struct RadioCall;

namespace ai::radio {

// The reply that says nobody answers, and its flags.
constexpr SLong kNobody = 0x3B01;
constexpr SLong kNobodyFlags = 527;
// The voices of the controllers and towers that speak without an aircraft.
constexpr SLong kVoiceController = 8;
constexpr SLong kVoiceTower = 11;
// The name of the waypoint where a route turns for home.
constexpr UByte kHomeWaypointName = 11;

// Queues a reply (script, flags, caller, target, callee).
void Reply(SLong script, SLong flags, item* caller, item* target, item* callee);
// Queues a reply spoken by a voice instead of an aircraft.
void VoiceReply(SLong script, SLong flags, SLong voice, item* target, item* callee);
// The common refusal (0x3B01, 527, none, none, callee).
void Refuse(item* callee);

// The player's controlled aircraft stands on its wheels.
bool PlayerWheelsDown();
// A multiplayer player's aircraft (bit 15 of its unique-ID word).
bool IsMultiplayerPlayer(const item& it);
// Neither destroyed nor counting down its death.
bool Alive(const item& it);

// Less than a quarter of the fuel capacity left: f = the four tanks' contents x 0.001 summed,
// the running sum truncated after each of the first three; 4 f < the sum of the capacities.
// False for an aircraft without a type.
bool FuelLow(const AirStruc& aircraft);

// The nearest aircraft the AI knows of another side than the given one, living, whose squared
// distance from the point item lies below bound; null none.
AirStruc* NearestKnownEnemy(const item& from, SLong side, float bound);

// The nearest airfield item of the side (side 2 its band, any other side the side-1 band) whose
// squared distance from the aircraft lies below 8.55625e13 (92.5 km); its squared distance in
// distance2. Null none.
item* NearestAirfield(const AirStruc& aircraft, double& distance2);

// The member goes back to its route for home: no target, AUTO_FOLLOWWP (side kept), formation
// state and countdown cleared, MANOEUVRE_SCREWYOUGUYSIMGOINGHOME.
void SendBackToRoute(AirStruc& member);
// The aircraft leaves the fight and goes home (as SendBackToRoute); a fighter escorting bombers
// drops its lead flight and tells it (0x102B4).
void SendHome(AirStruc& aircraft);
// The aircraft fights a target in AUTO_COMBAT.
bool FightingTarget(const AirStruc& aircraft);

// The movecode that the command 80 stores for the trucks the movement code starts; 0 until then.
UByte StartTrucksMovecode();
void SetStartTrucksMovecode(UByte code);
void ResetForTests();

}  // namespace ai::radio
