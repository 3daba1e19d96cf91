// How a leader's group meets an enemy formation: attack or defence, the split between the
// enemy's bombers and their escort, top cover, the split of a group into two halves breaking
// left and right, and the members' engagement one enemy aircraft each.

#include <utility>

#include "ai/common/angle_units.h"
#include "ai/decisions/art_int.h"
#include "ai/decisions/decisions.h"
#include "ai/engagement/engagement.h"
#include "ai/engagement/engagement_support.h"
#include "ai/groups/group_queries.h"
#include "ai/common/shared_constants.h"
#include "ai/tactics/tactics_scripts.h"
#include "ai/tactics/tactics_support.h"
#include "core/math_lib.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/frontend_hooks.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"
#include "world/sim_thread.h"

namespace ai {

namespace {

using namespace engagement_detail;
using namespace tactics_scripts;
using sim_items::AsAircraft;
using sim_items::Radio;

// An enemy fighter with a wingman this close (cm) is met by the defence that turns into it.
constexpr SLong kWingmanNear = 10000;
// A formation of more than this many is a large enemy in the leader's call to its buddy.
constexpr SLong kLargeEnemy = 12;
// The enemy's leader or lead flight counts as its half when within this box (cm, X and Z).
constexpr SLong kEnemyBox = 800000;
// The halves' break headings, off the aircraft's heading.
constexpr SLong kBreakLeft = 30037;
constexpr SLong kBreakRight = 30948;
// Formation-state bits 2-7: the aircraft is linked to its slot.
constexpr UWord kFormationStateBits = 0x00FC;
constexpr SLong kSplitPostFlags = 99;
constexpr SLong kCoverPostFlags = 98;
constexpr SLong kBuddyPostFlags = 101;

bool NearWingman(const AirStruc& enemy, item* other) {
  return other != nullptr && other != &enemy && enemy.Distance(other->World) < kWingmanNear;
}

bool InBox(const item& a, const item& b) {
  const SLong dx = a.World.X - b.World.X;
  const SLong dz = a.World.Z - b.World.Z;
  return dx > -kEnemyBox && dx < kEnemyBox && dz > -kEnemyBox && dz < kEnemyBox;
}

// The enemy's head for the split: its leader when near, then that leader's lead flight's group
// when near too.
AirStruc* EnemyHalfHead(AirStruc* enemy) {
  AirStruc* head = enemy;
  if (AirStruc* up = AsAircraft(enemy->leader); up != nullptr && InBox(*up, *enemy)) head = up;
  if (head->formation != 0 && head->fly.leadflight != nullptr &&
      InBox(*head->fly.leadflight, *enemy)) {
    if (AirStruc* group = ai_groups::FindSAGLeader(head->fly.leadflight)) head = group;
  }
  return head;
}

// The pair ordered left, right: the second is swapped in front when it lies to the first's
// left.
void OrderLeftRight(AirStruc*& left, AirStruc*& right) {
  if (left == right) return;
  left->CalcRangeHdgPitch(right->World);
  const SWord off = static_cast<SWord>(SLong(Intercept().hdg) - SLong(left->hdg));
  if (off < 0) std::swap(left, right);
}

// One half of the split: its first aircraft engages, its members follow, its wingman hears.
void EngageHalf(AirStruc* first, AirStruc* enemy, AirStruc* memberEnemy, SLong hdg, SLong climb,
                AirStruc* stop, SLong wingmanCall) {
  const SLong desired = static_cast<SWord>(hdg);
  SetEngage(first, enemy, MANOEUVRE_TURNINGFIGHT, desired, climb);
  EngageGroupMembers(first, memberEnemy, MANOEUVRE_TURNINGFIGHT, desired, climb, stop);
  if (first->follower != nullptr && first->ai.elementmode == 0) {
    Radio(wingmanCall, kWingmanPostFlags, first, nullptr, first->follower);
  }
}

// A member of the enemy group that another aircraft may take.
bool Free(const AirStruc& e) {
  return e.ai.attacker == nullptr && Alive(e);
}

}  // namespace

bool SendToSelf(Decision d, SLong script, SLong flags, AirStruc* leader, AirStruc* enemy) {
  RadioCall call;
  call.script = script;
  call.kind = flags;
  call.caller = leader;
  call.target = enemy;
  call.callee = leader;
  return SendDecisionMessage(call, &Decide(d));
}

bool DecideAttackOrDefence(AirStruc* leader, AirStruc* enemy) {
  if (leader == nullptr || enemy == nullptr) return false;
  leader->ai.manoeuvre = MANOEUVRE_SELECT;
  leader->CalcRangeHdgPitch(enemy->World);
  const SLong bearing = SLong(Intercept().hdg);
  // Behind the beam, and pointing at us: within a quarter turn.
  const bool behindBeam = AbsAngle(bearing - SLong(leader->hdg)) > kQuarterTurn;
  const bool pointsAtUs = AbsAngle(bearing - SLong(enemy->hdg) + kHalfTurn) < kQuarterTurn;
  if (ClassOf(*enemy) == kFighterClass && behindBeam && pointsAtUs) {
    const bool paired =
        NearWingman(*enemy, enemy->leader) || NearWingman(*enemy, enemy->fly.leadflight) ||
        NearWingman(*enemy, enemy->follower) || NearWingman(*enemy, enemy->fly.nextflight);
    return SendToSelf(paired ? Decision::DefensiveManoeuvre1 : Decision::DefensiveManoeuvre2,
                      kNoSpeech, 15, leader, enemy);
  }
  const bool result = SendToSelf(Decision::AttackingManoeuvre, kNoSpeech, 15, leader, enemy);
  if (item* buddy = ai_groups::FindBuddy(leader); buddy != nullptr) {
    SLong script = 0;
    if (Math_Lib.rnd(2) == 0) {
      script = leader->Nationality() == kRaf ? kAttackCallRaf : kAttackCallLuftwaffe;
    } else {
      script = ai_groups::CountFormationSize(enemy) <= kLargeEnemy ? kAttackCallSmallEnemy
                                                                   : kAttackCallLargeEnemy;
    }
    Radio(script, kBuddyPostFlags, leader, enemy, buddy);
  }
  return result;
}

bool EngageFormation(AirStruc* leader, AirStruc* enemy) {
  if (leader == nullptr || enemy == nullptr) return false;
  bool result = false;
  const SplitFlight split = ChooseSplitFlight(leader);
  if (ClassOf(*enemy) != kFighterClass && split.flight != nullptr && split.flight != leader &&
      FindEscortOf(enemy) != nullptr) {
    result = SendToSelf(Decision::SplitForce, kNoSpeech, 15, leader, enemy);
  } else {
    result = DecideAttackOrDefence(leader, enemy);
  }
  if (leader->Nationality() == kRaf) GetCampaignHooks().noteContact(leader, enemy);
  return result;
}

bool TopCoverSplit(AirStruc* leader, AirStruc* enemy) {
  if (leader == nullptr || enemy == nullptr) return false;
  const SplitFlight split = ChooseSplitFlight(leader);
  AirStruc* engager = leader;
  AirStruc* cover = split.flight;
  if (cover != nullptr) {
    if (IsCampaignMode(GetFrontendHooks().gameMode())) {
      const bool bombers = ClassOf(*enemy) < kFighterClass;
      const bool escorted = !bombers || FindEscortOf(enemy) != nullptr;
      const SLong a = TargetPreference(*leader);
      const SLong s = TargetPreference(*cover);
      bool swap = false;
      if (bombers && escorted) {
        swap = a != 0 && s == 0;
      } else if (bombers) {
        swap = a == 1 && s != 1;
      } else {
        swap = a == 2 && s != 2;
      }
      if (swap) std::swap(engager, cover);
    }
    Radio(ByCode(kTopCoverCalls, split.code), kCoverPostFlags, leader, nullptr, cover);
    ai_groups::ForEachFrom(cover, [&](AirStruc& member) {
      if (&member == engager) return false;
      SetEngage(&member, enemy, MANOEUVRE_FORCETOPCOVER, 0, 0);
      return true;
    });
  }
  return EngageFormation(engager, enemy);
}

void MeFightersYouBombers(AirStruc* leader, AirStruc* enemy) {
  if (leader == nullptr || enemy == nullptr) return;
  const SplitFlight split = ChooseSplitFlight(leader);
  if (split.flight != nullptr) {
    Radio(ByCode(kMeFightersCalls, split.code), kSplitPostFlags, leader, enemy, split.flight);
    DecideAttackOrDefence(split.flight, enemy);
  }
  if (AirStruc* escort = FindEscortOf(enemy); escort != nullptr) {
    DecideAttackOrDefence(leader, escort);
  }
}

void MeBombersYouFighters(AirStruc* leader, AirStruc* enemy) {
  if (leader == nullptr || enemy == nullptr) return;
  const SplitFlight split = ChooseSplitFlight(leader);
  AirStruc* escort = FindEscortOf(enemy);
  if (split.flight != nullptr && escort != nullptr) {
    Radio(ByCode(kMeBombersCalls, split.code), kSplitPostFlags, leader, escort, split.flight);
    DecideAttackOrDefence(split.flight, escort);
  }
  DecideAttackOrDefence(leader, enemy);
}

AirStruc* SplitPartner(AirStruc* leader) {
  if (leader == nullptr) return nullptr;
  if (AirStruc* second = leader->fly.nextflight; second != nullptr) {
    return second->fly.nextflight != nullptr ? second->fly.nextflight : second;
  }
  // One flight: the follower halfway down the chain (the leader counted).
  AirStruc* chain[kMaxChain];
  int length = 0;
  for (FormationItem* m = leader; m != nullptr && length < kMaxChain; m = m->follower) {
    if (AirStruc* ac = AsAircraft(m)) chain[length++] = ac;
  }
  return length > 1 ? chain[length / 2] : nullptr;
}

void SplitAttack(AirStruc* leader, AirStruc* enemy, SLong leftClimb, SLong rightClimb) {
  if (leader == nullptr || enemy == nullptr) return;
  AirStruc* partner = SplitPartner(leader);
  if (partner == nullptr) {
    SetEngage(leader, enemy, MANOEUVRE_SELECT, 0, 0);
    return;
  }
  partner->formationword &= static_cast<UWord>(~kFormationStateBits);
  AirStruc* left = leader;
  AirStruc* right = partner;
  OrderLeftRight(left, right);

  AirStruc* enemyLeft = EnemyHalfHead(enemy);
  AirStruc* enemyRight = SplitPartner(enemyLeft);
  if (enemyRight == nullptr) enemyRight = enemyLeft;
  OrderLeftRight(enemyLeft, enemyRight);

  // Each half's members are walked from its own first aircraft: the leader's half ends where
  // the partner's begins.
  AirStruc* leftStop = left == leader ? partner : nullptr;
  AirStruc* rightStop = right == leader ? partner : nullptr;
  EngageHalf(left, enemyLeft, enemyLeft, SLong(left->hdg) - kBreakLeft, leftClimb, leftStop,
             kBreakLeftToWingman);
  EngageHalf(right, enemyRight, enemyLeft, SLong(right->hdg) + kBreakRight, rightClimb, rightStop,
             kBreakRightToWingman);
}

void EngageGroupMembers(AirStruc* first, AirStruc* enemy, SLong manoeuvre, SLong p1, SLong p2,
                        AirStruc* stop) {
  if (first == nullptr || enemy == nullptr) return;
  AirStruc* start = FindFormpos0(*enemy);
  if (start == nullptr) return;
  if (ClassOf(*start) == 0) {
    for (int f = 0; start->fly.nextflight != nullptr && f < kMaxChain; ++f) {
      start = start->fly.nextflight;
    }
  }
  ai_groups::ForEachFrom(first, [&](AirStruc& m) {
    if (&m == stop) return false;
    if (&m == first || m.ai.unfriendly != nullptr || m.ai.manoeuvre == MANOEUVRE_FORCETOPCOVER ||
        !Alive(m)) {
      return true;
    }
    // The member ends on the last free aircraft of the scan; those before it stay free for the
    // next member.
    AirStruc* last = nullptr;
    ai_groups::ForEachFrom(start, [&](AirStruc& e) {
      if (Free(e)) last = &e;
      return true;
    });
    if (last != nullptr) SetEngage(&m, last, manoeuvre, p1, p2);
    return true;
  });
}

}  // namespace ai
