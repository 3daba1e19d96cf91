// The crowd control of the gun step: too many AI fighters on the player's aircraft, or too many
// of one group on one AI target, and the ones counted past the limit break off.

#include <array>
#include <cstdint>

#include "ai/combat/combat_tests.h"
#include "ai/engagement/engagement.h"
#include "ai/groups/group_queries.h"
#include "ai/guns/gun_step.h"
#include "ai/engagement/known_aircraft.h"
#include "ai/combat/selection_support.h"
#include "ai/common/shared_constants.h"
#include "core/debug_trace.h"
#include "core/tlx_values.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "sim/routes/routes.h"
#include "world/frontend_hooks.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"
#include "world/persons2.h"

namespace ai {

namespace {

constexpr SLong kCrowdChannel = 44;
constexpr const char* kCrowdFile = "test21.txt";
// 8 km, squared (cm^2).
constexpr float kCrowdRange2 = 6.4e11f;

bool Dying(const item& it) {
  return it.Status.deadtime != 0;
}

bool Within8km(const item& a, const item& b) {
  return a.DistanceSquared(b.World) < kCrowdRange2;
}

bool IsFighter(const item* it) {
  return AerobaticClassOf(it) == kFighterClass;
}

// A fighter of an aircraft record in combat and not dying; the going-home test, the costly one,
// is left to the caller.
bool FightingFighter(const AirStruc& a) {
  return a.Status.size == AIRSTRUCSIZE && IsFighter(&a) && a.MoveCode() == AUTO_COMBAT && !Dying(a);
}

void BreakOffCrowded(AirStruc& a) {
  SetUnfriendly(&a, nullptr);
  a.ai.manoeuvre = MANOEUVRE_DISENGAGED;
  a.ai.ManStep = 0;
}

// The groups walked in one call: a small open-addressed set of their first aircraft.
class WalkedGroups {
 public:
  // True when the group was not yet in the set (it is now).
  bool Insert(const AirStruc* first) {
    size_t slot = Hash(first);
    for (size_t probes = 0; probes < kSlots; ++probes, slot = (slot + 1) & (kSlots - 1)) {
      if (slots_[slot] == first) return false;
      if (slots_[slot] == nullptr) {
        slots_[slot] = first;
        return true;
      }
    }
    // Full (more groups than slots cannot come from the 128 known aircraft): walk again.
    return true;
  }
  bool Contains(const AirStruc* first) const {
    size_t slot = Hash(first);
    for (size_t probes = 0; probes < kSlots; ++probes, slot = (slot + 1) & (kSlots - 1)) {
      if (slots_[slot] == first) return true;
      if (slots_[slot] == nullptr) return false;
    }
    return false;
  }

 private:
  static constexpr size_t kSlots = 256;
  static size_t Hash(const AirStruc* p) {
    const auto v = reinterpret_cast<std::uintptr_t>(p);
    return static_cast<size_t>((v >> 4) ^ (v >> 12)) & (kSlots - 1);
  }
  std::array<const AirStruc*, kSlots> slots_{};
};

// The AI fighters on the player's aircraft: counted over the groups of the known aircraft near
// it; those counted past the limit break off.
void ThinOutPlayerAttackers(AirStruc& aircraft) {
  AirStruc* ghost = Persons2::PlayerGhostAC;
  // Only an attacker of a fighter ghost counts: without one nothing can.
  if (ghost == nullptr || !IsFighter(ghost)) return;
  const item* controlled = Manual_Pilot.ControlledAC2;
  const item* seen = Persons2::PlayerSeenAC;
  const SLong limit = TLX_Values.Max_Number_AI_Targeting_Player;
  SLong counter = 0;
  WalkedGroups walked;
  // An attacker of the player, but for the going-home test.
  auto attacks = [&](const AirStruc& a) {
    const item* target = a.ai.unfriendly;
    if (target == nullptr || (target != ghost && target != controlled && target != seen)) {
      return false;
    }
    return IsFighter(target) && ghost->Nationality() != a.Nationality() && FightingFighter(a) &&
           Within8km(a, *ghost);
  };
  for (SLong n = 0; n < known_aircraft::kEntries; ++n) {
    AirStruc* d = known_aircraft::At(n);
    if (d == nullptr || !FightingFighter(*d) || !Within8km(*d, *ghost)) continue;
    AirStruc* first = FindFormpos0(*d);
    if (first == nullptr || walked.Contains(first)) continue;
    // d's own going-home test, the costly one, waits for an attacker of its group to count; a
    // group of d going home is left to another of its aircraft.
    enum class Gate { Unasked, Open, Shut } gate = Gate::Unasked;
    ai_groups::ForEachFrom(first, [&](AirStruc& a) {
      if (!attacks(a)) return true;
      if (gate == Gate::Unasked) gate = GoingHome(*d) ? Gate::Shut : Gate::Open;
      if (gate == Gate::Shut) return false;
      if (GoingHome(a)) return true;
      if (++counter > limit) {
        BreakOffCrowded(a);
        debug_trace::Trace(kCrowdChannel, kCrowdFile,
                           "AutoShoot Too many AI targeting the Player this= %x ac= %x\n",
                           unsigned{aircraft.UID()}, unsigned{a.UID()});
      }
      return true;
    });
    if (gate != Gate::Shut) walked.Insert(first);
  }
}

// The others of the aircraft's group on its own AI target; those counted past the limit break
// off.
void ThinOutTargetAttackers(AirStruc& aircraft) {
  item* target = aircraft.ai.unfriendly;
  if (target == nullptr || aircraft.MoveCode() != AUTO_COMBAT || !IsFighter(&aircraft) ||
      !IsFighter(target) || !Within8km(aircraft, *target)) {
    return;
  }
  const SLong limit = TLX_Values.Max_Number_AI_Targeting_AI;
  SLong counter = 0;
  ai_groups::ForEachFrom(FindFormpos0(aircraft), [&](AirStruc& d) {
    if (&d == &aircraft || d.ai.unfriendly != target) return true;
    if (d.Nationality() != aircraft.Nationality() || !FightingFighter(d)) return true;
    if (!Within8km(d, *target) || GoingHome(d)) return true;
    if (++counter > limit) {
      BreakOffCrowded(d);
      debug_trace::Trace(kCrowdChannel, kCrowdFile,
                         "AutoShoot Too many AI targeting another AI this= %x ac1= %x\n",
                         unsigned{aircraft.UID()}, unsigned{d.UID()});
    }
    return true;
  });
}

}  // namespace

void ThinOutCrowds(AirStruc& aircraft) {
  if (aircraft.MoveCode() != AUTO_COMBAT || aircraft.ai.manoeuvre == MANOEUVRE_LUFBERRY) return;
  if (!IsCampaignMode(GetFrontendHooks().gameMode()) && selection::Terminator()) return;
  ThinOutPlayerAttackers(aircraft);
  ThinOutTargetAttackers(aircraft);
}

}  // namespace ai
