#include "ai/ai_decisions.h"

#include "sim/formation_keeping.h"
#include "sim/movecode.h"
#include "sim/world_events.h"
#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"
#include "world/vehicle_types.h"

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

void SetEngage(AirStruc* attacker, item* target, SLong) {
  // No attacker, itself, a bomber (which never turns to fight) or a target of its own side: no
  // engagement.
  if (attacker == nullptr || target == attacker) return;
  if (attacker->classtype == nullptr || attacker->classtype->AerobaticClass() == 0) return;
  if (target != nullptr && target->Status.size >= MOBILESIZE &&
      static_cast<const MobileItem*>(target)->Nationality() == attacker->Nationality()) {
    return;
  }
  SetUnfriendly(attacker, target);
  attacker->SetMoveCode(AUTO_COMBAT);
  attacker->SetTimer(0);
  attacker->formationword &= static_cast<UWord>(~FORMATION_REACHED_BITS);
  world_events::Note("engage", attacker->UID(), target != nullptr ? target->UID() : 0);
}

bool FindNewTarget(AirStruc*) {
  return false;
}

bool OddsAgainst(AirStruc*, float) {
  return false;
}

void FlyManoeuvre(AirStruc*, SLong) {}

}  // namespace ai_decisions
