// What the radio commands share.

#include "ai/radio/radio_support.h"

#include <cmath>

#include "ai/engagement/engagement.h"
#include "ai/engagement/known_aircraft.h"
#include "sim/movement/formation_keeping.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "sim/common/sim_item_helpers.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"
#include "world/sound_hooks.h"
#include "world/unique_id.h"
#include "world/vehicle_types.h"

namespace ai::radio {

namespace {

// The airfield bands of the two sides.
constexpr UWord kSide1AirfieldFirst = 0x3300;
// Both ends of a band count as airfields. Side 1 runs from 0x3300 through 0x345F, which is 352
// IDs, and NearestAirfield tries each of them.
constexpr UWord kSide1AirfieldLast = 0x345F;
constexpr UWord kSide2AirfieldFirst = 0x3480;
constexpr UWord kSide2AirfieldLast = 0x3600;
// The square of 9,250,000 world units, which is 92.5 km at one unit per centimetre. It is a double
// because the value is far beyond 32 bits.
constexpr double kTowerRange2 = 8.55625e13;
// The escort's call as it leaves its bombers for home.
constexpr SLong kEscortLeavesScript = 0x102B4;
constexpr SLong kEscortLeavesFlags = 524;

// One value for the whole process, not one per group or aircraft, so the last
// SetStartTrucksMovecode wins.
UByte start_trucks_movecode = 0;

}  // namespace

void Reply(SLong script, SLong flags, item* caller, item* target, item* callee) {
  sim_items::Radio(script, flags, caller, target, callee);
}

// The call carries a voice and no caller: the caller field is left as RadioCall initialises it.
// Use Reply when an aircraft speaks.
void VoiceReply(SLong script, SLong flags, SLong voice, item* target, item* callee) {
  RadioCall call;
  call.script = script;
  call.kind = flags;
  call.voice = voice;
  call.target = target;
  call.callee = callee;
  GetSoundHooks().queueRadioMessage(call);
}

void Refuse(item* callee) {
  Reply(kNobody, kNobodyFlags, nullptr, nullptr, callee);
}

// Both pointers are tested before the contact count is read, so with no controlled aircraft or no
// flight model the answer is false, the same as in the air.
bool PlayerWheelsDown() {
  const AirStruc* controlled = Manual_Pilot.ControlledAC2;
  return controlled != nullptr && controlled->fly.pModel != nullptr &&
         controlled->fly.pModel->WheelContact != 0;
}

bool IsMultiplayerPlayer(const item& it) {
  return it.uniqueID.commsplayer != 0;
}

bool Alive(const item& it) {
  return it.Status.deadtime == 0 && it.Status.deaded == 0;
}

bool FuelLow(const AirStruc& aircraft) {
  const VehicleInit* type = aircraft.classtype;
  if (type == nullptr) return false;
  double f = 0;
  double capacity = 0;
  for (int tank = 0; tank < 4; ++tank) {
    // The truncation works on the running sum, not on each tank, and the fourth tank keeps its
    // fraction. With 1900 in each tank the sum goes 1.9 to 1, 2.9 to 2, 3.9 to 3 and ends at 4.9,
    // not 7.6. Against a capacity of 20, 4 x 4.9 = 19.6 counts as low.
    f += aircraft.fly.fuel_content[static_cast<size_t>(tank)] * 0.001;
    if (tank < 3) f = std::trunc(f);
    capacity += type->FuelTankCap(tank);
  }
  // The comparison is strict: exactly a quarter left is not low, and a type whose capacities sum
  // to 0 never reports low fuel.
  return 4 * f < capacity;
}

AirStruc* NearestKnownEnemy(const item& from, SLong side, float bound) {
  AirStruc* best = nullptr;
  for (int n = 0; n < known_aircraft::kEntries; ++n) {
    AirStruc* q = known_aircraft::At(n);
    if (q == nullptr || q->Nationality() == side || !Alive(*q)) continue;
    const float d2 = from.DistanceSquared(q->World);
    // The caller's limit becomes the best distance so far, so one comparison serves both the range
    // test and the search. At equal distances the earlier entry stays.
    if (d2 < bound) {
      best = q;
      bound = d2;
    }
  }
  return best;
}

item* NearestAirfield(const AirStruc& aircraft, double& distance2) {
  const bool side2 = aircraft.Nationality() == 2;
  const UWord first = side2 ? kSide2AirfieldFirst : kSide1AirfieldFirst;
  const UWord last = side2 ? kSide2AirfieldLast : kSide1AirfieldLast;
  item* best = nullptr;
  // Set before the search, so when null comes back distance2 holds the range limit and not a
  // measured distance. Callers must test the pointer first.
  distance2 = kTowerRange2;
  for (UWord uid = first; uid <= last; ++uid) {
    item* field = ItemFromUID(uid);
    if (field == nullptr) continue;
    // The subtraction is done in double because the squares of these coordinate differences
    // overflow 32 bits: 5,000,000 units squared is already 2.5e13.
    const double dx = double(field->World.X) - aircraft.World.X;
    const double dy = double(field->World.Y) - aircraft.World.Y;
    const double dz = double(field->World.Z) - aircraft.World.Z;
    const double d2 = dx * dx + dy * dy + dz * dz;
    if (d2 < distance2) {
      best = field;
      distance2 = d2;
    }
  }
  return best;
}

void SendBackToRoute(AirStruc& member) {
  SetUnfriendly(&member, nullptr);
  member.SetMoveCode(AUTO_FOLLOWWP);
  ClearFormationReached(member);
  member.SetTimer(0);
  // The step is cleared together with the manoeuvre, since a step left from the old manoeuvre
  // would start the new one part way through.
  member.ai.ManStep = 0;
  member.ai.manoeuvre = MANOEUVRE_SCREWYOUGUYSIMGOINGHOME;
}

void SendHome(AirStruc& aircraft) {
  // Only a fighter escorting bombers leaves them; a bomber trailing other bombers keeps its
  // place behind them.
  AirStruc* lead = aircraft.fly.leadflight;
  // An aerobatic factor of 0 marks a bomber here. The test passes only for a non-bomber whose lead
  // flight is a bomber; other aircraft keep their lead flight and go home without a call.
  if (lead != nullptr && sim_items::AerobaticFactor(aircraft) != 0 &&
      sim_items::AerobaticFactor(*lead) == 0) {
    aircraft.fly.leadflight = nullptr;
    // The local copy of the lead is what makes this call possible, as the link in the aircraft is
    // already cleared.
    Reply(kEscortLeavesScript, kEscortLeavesFlags, &aircraft, nullptr, lead);
  }
  SendBackToRoute(aircraft);
}

bool FightingTarget(const AirStruc& aircraft) {
  // Both halves are needed: an aircraft can hold a target while under another movecode, and
  // AUTO_COMBAT by itself does not prove that a target is set.
  return aircraft.MoveCode() == AUTO_COMBAT && aircraft.ai.unfriendly != nullptr;
}

UByte StartTrucksMovecode() {
  return start_trucks_movecode;
}

void SetStartTrucksMovecode(UByte code) {
  start_trucks_movecode = code;
}

void ResetForTests() {
  start_trucks_movecode = 0;
}

}  // namespace ai::radio
