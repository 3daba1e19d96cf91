#include "ai/ai_decisions.h"

#include "sim/movecode.h"
#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"

namespace ai_decisions {

namespace {
AirStruc* AsAircraft(item* it) {
  return it != nullptr && it->Status.size == AIRSTRUCSIZE ? static_cast<AirStruc*>(it) : nullptr;
}
}  // namespace

void SetUnfriendly(AirStruc* aircraft, item* target) {
  if (aircraft == nullptr) return;
  if (AirStruc* old = AsAircraft(aircraft->ai.unfriendly)) {
    if (old->ai.attacker == aircraft) old->ai.attacker = nullptr;
  }
  aircraft->ai.unfriendly = target;
  if (AirStruc* next = AsAircraft(target)) next->ai.attacker = aircraft;
}

void ResumeFollowWP(AirStruc* aircraft) {
  if (aircraft == nullptr) return;
  aircraft->SetMoveCode(AUTO_FOLLOWWP);
  aircraft->ai.manoeuvre &= 0x80;
  aircraft->ai.ManStep &= static_cast<UByte>(~0x1f);
  ClearManoeuvreState(*aircraft);
  SetUnfriendly(aircraft, nullptr);
}

void SetEngage(AirStruc*, item*, SLong) {}

bool FindNewTarget(AirStruc*) {
  return false;
}

bool OddsAgainst(AirStruc*, float) {
  return false;
}

void FlyManoeuvre(AirStruc*, SLong) {}

}  // namespace ai_decisions
