/*
 * Turns hit, kill, falling and loss events on aircraft into queued radio calls. HitReaction fills
 * one Reaction record, with a random number, both aircraft, the side and the squadron leader, and
 * hands it to a handler chosen by event kind and side. The handler compares the number with fixed
 * limits to decide whether anyone talks, picks a script by skill, morale or nationality, and
 * queues it through Speak. KillReaction, AllClearCall, FallingReaction and PlayerLossReaction are
 * entered directly and draw for themselves. Questions about who flies with whom go through the
 * replaceable table g_relations. Some paths also change the aircraft: its morale, its waypoint
 * following or its loss flag.
 */
#include "engine3d/hit_reactions.h"

#include "core/math_lib.h"
#include "sim/host/world_events.h"
#include "sim/player/manual_pilot.h"
#include "world/ai_hooks.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/sound_hooks.h"
#include "world/unique_id.h"
#include "world/vehicle_types.h"

namespace hit_reactions {
namespace {

// Squared distance (units) within which an enemy keeps the sky from being clear.
constexpr double kAllClearRange2 = 6.4e11;
// Slots asked for in DefaultEnemiesNear; an empty one comes back null and is skipped.
constexpr int kKnownAircraft = 128;

// The size tag is what makes the downcast valid. Null and items of another size both give null, so
// callers need a single test.
AirStruc* AircraftOf(item* it) {
  return it != nullptr && it->Status.size == AIRSTRUCSIZE ? static_cast<AirStruc*>(it) : nullptr;
}

AirStruc* DefaultBuddy(AirStruc* a) {
  return AircraftOf(GetAiHooks().findBuddy(a));
}
AirStruc* DefaultPlayerInSquadron(AirStruc* a) {
  return GetAiHooks().playerInSquadron(a);
}
// Null both when there is no buddy and when the buddy is one of the player's two aircraft, so
// callers must test the result.
AirStruc* DefaultNonPlayer(AirStruc* a) {
  AirStruc* buddy = DefaultBuddy(a);
  return buddy != Persons2::PlayerSeenAC && buddy != Manual_Pilot.ControlledAC2 ? buddy : nullptr;
}
AirStruc* DefaultLeader(AirStruc* a) {
  return GetAiHooks().findSAGLeader(a);
}
SLong DefaultEnemiesNear(AirStruc* a) {
  SLong count = 0;
  for (SLong i = 0; i < kKnownAircraft; ++i) {
    AirStruc* other = GetAiHooks().knownAircraft(i);
    if (other == nullptr || other == a || other->Nationality() == a->Nationality()) continue;
    // Bits 4-5 of the first animation byte hold the state; 2 and 3 do not count as a living enemy,
    // nor does an aircraft without animation data.
    if (other->Status.deaded != 0 || !other->Anim.Holds(0) ||
        ((*other->Anim.At(0) >> 4) & 3) >= 2) {
      continue;
    }
    // Worked in doubles because the squares outgrow 32 bits: the range is 800000 units, and its
    // square is 6.4e11.
    const double dx = double(other->World.X) - a->World.X;
    const double dy = double(other->World.Y) - a->World.Y;
    const double dz = double(other->World.Z) - a->World.Z;
    if (dx * dx + dy * dy + dz * dz < kAllClearRange2) ++count;
  }
  return count;
}
AirStruc* DefaultControlled() {
  return Manual_Pilot.ControlledAC2;
}
AirStruc* DefaultPlayer() {
  return Persons2::PlayerSeenAC;
}
SLong DefaultVehicleType(AirStruc* a) {
  return a != nullptr && a->classtype != nullptr ? a->classtype->TypeIndex() : 0;
}

// The order must follow the fields of Relations. Several entries share one signature, so two
// swapped ones would still compile.
constexpr Relations kDefaultRelations = {DefaultBuddy,  DefaultPlayerInSquadron, DefaultNonPlayer,
                                         DefaultLeader, DefaultEnemiesNear,      DefaultControlled,
                                         DefaultPlayer, DefaultVehicleType};
// Every reaction calls through this table without testing the pointers, so a replacement has to
// fill all of them.
Relations g_relations = kDefaultRelations;

// The reaction context.
struct Reaction {
  AirStruc* victim = nullptr;
  AirStruc* hitter = nullptr;
  // The aircraft spoken to. The handlers look it up from the victim on the player's side and from
  // the hitter on the other.
  AirStruc* partner = nullptr;
  // Leader of the victim's squadron when the victim is on the player's side, otherwise of the
  // hitter's, where it may be null.
  AirStruc* leader = nullptr;
  bool playerSide = false;
  bool alive = false;
  // The event's one draw, 0 to 0xFFFF. Handlers split this same number into bands, so their limits
  // are not independent chances.
  SLong r = 0;
};

// The leader of the aircraft's flight (the aircraft itself when it leads one).
AirStruc* FlightLeaderOf(AirStruc* a) {
  AirStruc* leader = AircraftOf(a->leader);
  return leader != nullptr ? leader : a;
}

// Keeps the low 16 bits, so a test such as r < 0x2000 passes for 8192 of the 65536 values, one in
// eight.
SLong Draw16() {
  return Math_Lib.Rnd() & 0xFFFF;
}

// The null test must come first: with no controlled aircraft, a null argument would otherwise
// match it and pass for the player.
bool IsPlayerAC(const AirStruc* a) {
  return a != nullptr && (a == g_relations.player() || a == g_relations.controlled());
}

SLong Skill(const AirStruc* a) {
  return a != nullptr ? a->ai.combatskill : 0;
}

// The AI byte the hard-hit and thanks reactions compare with 80 and 120: the pilot's morale.
SLong BreakOff(const AirStruc* a) {
  return a != nullptr ? a->ai.morale : 0;
}

bool SideBits01(const AirStruc* a) {
  return a != nullptr && a->Nationality() == 1;
}

// Null in gives null out; AllClearCall relies on this when it passes a leader it has not tested
// yet.
AirStruc* BuddyOrPlayer(AirStruc* a) {
  if (a == nullptr) return nullptr;
  AirStruc* buddy = g_relations.findBuddy(a);
  return buddy != nullptr ? buddy : g_relations.playerInSquadron(a);
}

// The target is the aircraft talked about, the callee the one talked to. The event note takes UID
// 0 for a null caller or target.
void Speak(SLong script, SLong flags, item* caller, item* target, item* callee) {
  RadioCall call;
  call.script = script;
  call.kind = flags;
  call.caller = caller;
  call.target = target;
  call.callee = callee;
  GetSoundHooks().queueRadioMessage(call);
  world_events::Note("radio", caller != nullptr ? caller->UID() : UWord{0}, script,
                     target != nullptr ? target->UID() : 0);
}

void Cancel(item* victim, SLong flags) {
  GetSoundHooks().cancelRadioMessages(victim, flags);
}

// The loss has been called: a dead record (status bit 15) is past reporting.
void MarkLossReported(AirStruc* a) {
  if (a != nullptr && a->Status.deaded == 0) a->reportflags |= LOSS_REPORTED;
}

// The limit 0x4000 is wider than the handlers' 0x2000 and tests the same draw, so with r = 0x3000
// the leader speaks although the handler stayed silent. Morale of exactly 120 has its own script;
// morale 130 with skill 80 falls back to the first one.
void LeaderThanks(const Reaction& c) {
  if (c.leader == nullptr || c.r >= 0x4000 || IsPlayerAC(c.leader)) return;
  SLong script = 0x06000463;
  if (Skill(c.leader) > 90 && BreakOff(c.leader) > 120) {
    script = 0x07000453;
  } else if (BreakOff(c.leader) == 120) {
    script = 0x0700045B;
  }
  Speak(script, 0x21, c.leader, c.victim, c.victim);
}

void EnemyHit(Reaction& c) {
  if (c.r >= 0x2000 || !c.alive) return;
  c.partner = BuddyOrPlayer(c.hitter);
  // The player's own hit is addressed to the player and needs no partner; any other hitter stays
  // silent without one.
  if (IsPlayerAC(c.hitter)) {
    Speak(0x0202049A, 0x201E, c.hitter, c.victim, c.hitter);
    return;
  }
  if (c.partner == nullptr) return;
  const SLong skill = Skill(c.hitter);
  const SLong script = skill < 90 ? 0x04000490 : skill < 180 ? 0x04000495 : 0x0202049A;
  Speak(script, 0x1E, c.hitter, c.victim, c.partner);
}

void EnemyHitHard(Reaction& c) {
  if (c.r >= 0x2000 || !c.alive) return;
  if (IsPlayerAC(c.hitter)) {
    // The player's call has a quarter of the band left by the first test, 0x800 out of 0x2000.
    if (c.r >= 0x800) return;
    Cancel(c.victim, 0x1E);
    Cancel(c.victim, 0x201E);
    Speak(0x000404D3, 0x2020, c.hitter, c.victim, c.hitter);
    return;
  }
  c.partner = BuddyOrPlayer(c.hitter);
  if (c.partner == nullptr) return;
  // Withdraws the calls of kind 0x1E, the kind EnemyHit queues, before the hard-hit call goes in.
  // It comes after the partner test, so nothing is withdrawn when no call would replace it.
  Cancel(c.victim, 0x1E);
  const SLong skill = Skill(c.hitter);
  SLong script = 0x000404D3;
  if (skill < 90) {
    // The vehicle type matters only for hitters of skill below 90; from 180 up the script set
    // above stays.
    const SLong type = g_relations.vehicleTypeNumber(c.victim);
    script = type == 9990 || type == 9991 ? 0x000304C3 : 0x040004CA;
  } else if (skill < 180) {
    script = 0x020104CF;
  }
  Speak(script, 0x20, c.hitter, c.victim, c.partner);
}

void FriendlyHit(Reaction& c) {
  if (c.r >= 0x2000 || !c.alive) return;
  const bool player = IsPlayerAC(c.victim);
  // In the lowest quarter of the band a mate calls the victim and the victim answers, the answer
  // with kind 0x1F. Without such a mate nothing is said; the single call below is not tried
  // instead.
  if (c.r < 0x800 && !player) {
    AirStruc* member = g_relations.findNonPlayerMember(c.victim);
    if (member == nullptr) return;
    Speak(0x00030475, 0x1E, member, c.victim, c.victim);
    Speak(0x00030479, 0x1F, c.victim, c.victim, member);
    return;
  }
  c.partner = BuddyOrPlayer(c.victim);
  if (c.partner == nullptr) return;
  const SLong skill = Skill(c.victim);
  if (skill < 90) {
    if (!player) Speak(0x00030475, 0x1E, c.victim, c.victim, c.partner);
    return;
  }
  const SLong flags = player ? 0x201E : 0x1E;
  // Reached with skill 90 or more: 180 and up has one script for both sides, 90 to 179 chooses by
  // nationality.
  const SLong script = skill >= 180 ? 0x0102048C : SideBits01(c.victim) ? 0x04010486 : 0x03000482;
  Speak(script, flags, c.victim, c.victim, c.partner);
}

void FriendlyHitHard(Reaction& c) {
  if (c.r >= 0x2000 || !c.alive) return;
  const bool player = IsPlayerAC(c.victim);
  c.partner = BuddyOrPlayer(c.victim);
  // Low morale changes the flight as well as the radio: the aircraft goes back to its waypoints
  // and its morale drops to 0, even when no partner is there to hear it. The player's aircraft
  // leaves before that and is not touched.
  if (BreakOff(c.victim) < 80) {
    if (player) return;
    GetAiHooks().resumeFollowWP(c.victim);
    c.victim->ai.morale = 0;
    if (c.partner != nullptr) Speak(0x0002049F, 0x20, c.victim, c.victim, c.partner);
    return;
  }
  const SLong flags = player ? 0x2020 : 0x20;
  const SLong skill = Skill(c.victim);
  if (skill < 180) {
    if (!player && c.partner != nullptr) {
      Speak(skill < 90 ? 0x040004B4 : 0x040004B9, flags, c.victim, c.victim, c.partner);
    }
    return;
  }
  // The else belongs to this test, so a draw below 0x400 without a non-player mate ends in
  // silence, not in the call to the partner.
  if (c.r < 0x400 && SideBits01(c.victim)) {
    AirStruc* member = g_relations.findNonPlayerMember(c.victim);
    if (member != nullptr) Speak(0x000304A2, flags, member, c.victim, c.victim);
  } else if (c.partner != nullptr) {
    Speak(0x030104BE, flags, c.victim, c.victim, c.partner);
  }
}

void HitCrew(Reaction& c) {
  const bool player = IsPlayerAC(c.victim);
  const SLong flags = player ? 0x2020 : 0x20;
  if (c.alive && c.r < 0x2000) {
    // Bands of the draw: below 0x800 a mate speaks to the victim, above it the victim speaks. With
    // r = 0xA00 an AI victim uses 0x010004AA, while the player's aircraft uses 0x000104AB.
    if (c.r < 0x800) {
      AirStruc* member = g_relations.findNonPlayerMember(c.victim);
      if (member != nullptr) {
        Speak(c.r < 0x400 ? 0x000204A6 : 0x010004A9, flags, member, c.victim, c.victim);
      }
    } else {
      c.partner = BuddyOrPlayer(c.victim);
      if (c.partner != nullptr) {
        Speak(c.r < 0xC00 && !player ? 0x010004AA : 0x000104AB, flags, c.victim, c.victim,
              c.partner);
      }
    }
  }
  // Outside the tests above, as the leader's call has its own wider limit.
  LeaderThanks(c);
}

void FriendlyShotDown(Reaction& c) {
  if (c.r < 0x2000 && !IsPlayerAC(c.victim)) {
    c.partner = BuddyOrPlayer(c.victim);
    // Below 0x1000 the victim makes one call; from 0x1000 to 0x1FFF three messages pass between
    // the victim and a mate, queued in speaking order.
    if (c.r < 0x1000) {
      if (c.partner != nullptr) Speak(0x000404D9, 0x43, c.victim, c.victim, c.partner);
    } else {
      AirStruc* member = g_relations.findNonPlayerMember(c.victim);
      if (member != nullptr) {
        Speak(0x000104E3, 0x43, c.victim, c.victim, member);
        Speak(0x000104E4, 0x44, member, c.victim, c.victim);
        Speak(0x00FF0000, 0x43, c.victim, c.victim, member);
      }
    }
  }
  LeaderThanks(c);
  // Runs whatever the draw was, so the loss counts as reported even when nobody spoke.
  MarkLossReported(c.victim);
}

void EnemyShotDown(Reaction& c) {
  if (c.r >= 0x2000) return;
  c.partner = BuddyOrPlayer(c.hitter);
  if (c.partner == nullptr) return;
  SLong flags = 0x43;
  // Withdraws hard-hit calls about the victim, kind 0x20 and for the player 0x2020, before the
  // kill is announced.
  Cancel(c.victim, 0x20);
  const bool player = IsPlayerAC(c.hitter);
  if (player) {
    Cancel(c.victim, 0x2020);
    flags = 0x2043;
  }
  SLong script = 0x00020511;
  // Nationality decides first. Otherwise the player, and any hitter with r of 0x800 or more, keeps
  // the script set above.
  if (SideBits01(c.hitter)) {
    script = 0x0202050C;
  } else if (!player && c.r < 0x800) {
    script = 0x000104D8;
  }
  Speak(script, flags, c.hitter, c.victim, c.partner);
}

}  // namespace

const Relations& GetRelations() {
  return g_relations;
}

void SetRelations(const Relations& relations) {
  g_relations = relations;
}

void HitReaction(item* victimItem, item* hitterItem, SLong kind) {
  AirStruc* victim = AircraftOf(victimItem);
  AirStruc* hitter = AircraftOf(hitterItem);
  if (victim == nullptr || hitter == nullptr) return;
  Reaction c;
  // Drawn before the sides are compared, so a hit between aircraft of one nationality also uses up
  // a random number.
  c.r = Draw16();
  c.victim = victim;
  c.hitter = hitter;
  // An aircraft without animation data counts as alive here, unlike in DefaultEnemiesNear.
  c.alive = !victim->Anim.Holds(0) || ((*victim->Anim.At(0) >> 4) & 3) < 2;
  if (victim->Nationality() == hitter->Nationality()) return;
  c.partner = g_relations.findBuddy(victim);
  AirStruc* controlled = g_relations.controlled();
  // With no controlled aircraft there is no player's side, and the event takes the other side's
  // path.
  if (controlled != nullptr && victim->Nationality() == controlled->Nationality()) {
    c.playerSide = true;
    c.leader = g_relations.findSquadronLeader(victim);
    // A victim on the player's side without a squadron leader gets no reaction at all, so
    // LeaderThanks has a leader to work with.
    if (c.leader == nullptr) return;
  } else {
    c.leader = g_relations.findSquadronLeader(hitter);
  }
  switch (kind) {
    case HIT:
      c.playerSide ? FriendlyHit(c) : EnemyHit(c);
      break;
    case HIT_HARD:
      c.playerSide ? FriendlyHitHard(c) : EnemyHitHard(c);
      break;
    case HIT_BUDDY_TOLD:
      if (c.playerSide && c.r < 0x2000 && c.alive) {
        Speak(0x00020472, 0x1E, victim, victim, g_relations.findBuddy(victim));
      }
      break;
    case HIT_CREW:
      if (c.playerSide) {
        HitCrew(c);
      } else if (c.alive && c.r < 0x2000) {
        c.partner = BuddyOrPlayer(hitter);
        Speak(c.r < 0x800 ? 0x04000507 : 0x04000502, IsPlayerAC(hitter) ? 0x2020 : 0x20, hitter,
              victim, c.partner);
      }
      break;
    case HIT_EXCHANGE: {
      if (c.r >= 0x2000 || !c.alive) break;
      AirStruc* buddy = g_relations.findBuddy(victim);
      if (buddy == nullptr) break;
      if (c.playerSide) {
        // A second draw, independent of c.r: in one case of four the buddy speaks, otherwise the
        // victim does.
        if (Draw16() <= 0x3FFF) {
          Speak(0x000204AC, 0x20, buddy, victim, victim);
        } else {
          Speak(0x000404AF, 0x20, victim, victim, buddy);
        }
      } else {
        Speak(0x000204C7, 0x20, hitter, victim, buddy);
      }
      break;
    }
    case SHOT_DOWN:
      c.playerSide ? FriendlyShotDown(c) : EnemyShotDown(c);
      break;
    default:
      break;
  }
}

void KillReaction(item* killerItem, item* killedItem) {
  AirStruc* killer = AircraftOf(killerItem);
  AirStruc* killed = AircraftOf(killedItem);
  if (killer == nullptr || killed == nullptr) return;
  if (killer == killed) {
    // A self-kill goes to the last attacker, only when that is another aircraft: after a
    // self-hit the last attacker is the aircraft itself. Without one the aircraft's own side
    // still hears whether the sky is clear.
    AirStruc* last = AircraftOf(ItemFromUID(static_cast<UniqueID>(killed->ai.lasthitter & 0x3FFF)));
    if (last != nullptr && last != killed) {
      // Goes one level deep at most, because the new killer differs from the killed aircraft.
      // Returning here keeps the draw and the loss mark from being done twice.
      KillReaction(last, killed);
      return;
    }
  }
  const SLong r = Draw16();
  // Comes after the draw for the praise, since this call may take a random number of its own.
  AllClearCall(killer);
  // No one praises the kill of an aircraft that brought itself down.
  if (r < 0x1000 && killer != killed && !IsPlayerAC(killer)) {
    AirStruc* partner = BuddyOrPlayer(killer);
    if (partner != nullptr) {
      Cancel(killed, 0x20);
      Speak(Skill(killer) < 90 ? 0x040004F9 : 0x030004FE, 0x6C, killer, killed, partner);
    }
  }
  MarkLossReported(killed);
}

void AllClearCall(AirStruc* aircraft) {
  if (aircraft == nullptr || g_relations.enemiesNear(aircraft) != 0) return;
  AirStruc* leader = g_relations.findSquadronLeader(aircraft);
  AirStruc* partner = BuddyOrPlayer(leader);
  if (leader == nullptr || partner == nullptr) return;
  constexpr SLong kScripts[] = {0x00030575, 0x00040579, 0x0002057E, 0x00040581};
  // Scales the draw to an index from 0 to 3: 0x9000 is 36864, times 4 is 147456, and divided by
  // 65536 gives 2. The largest draw, 65535, still gives 3.
  Speak(kScripts[Draw16() * 4 / 65536], 9, leader, partner, partner);
}

void FallingReaction(AirStruc* aircraft) {
  if (aircraft == nullptr) return;
  if (IsPlayerAC(aircraft)) {
    // The player's aircraft has its loss flag cleared and returns before the mark at the end, so
    // its loss stays open to be reported.
    aircraft->reportflags &= ~LOSS_REPORTED;
    Speak(0x070004E6, 0x126C, aircraft, aircraft, nullptr);
    return;
  }
  const SLong r = Draw16();
  AirStruc* buddy = g_relations.findBuddy(aircraft);
  // Only 1024 of the 65536 values let the falling aircraft speak for itself; for the rest another
  // aircraft is looked for.
  if (r < 0x400) {
    Speak(0x010004E5, 0x6C, aircraft, aircraft, buddy);
  } else {
    // Without a buddy the flight beside it calls.
    AirStruc* partner = buddy;
    if (partner == nullptr) {
      AirStruc* flight = FlightLeaderOf(aircraft);
      partner = flight->fly.leadflight != nullptr ? flight->fly.leadflight : flight->fly.nextflight;
    }
    if (partner != nullptr) {
      AirStruc* player = g_relations.playerInSquadron(aircraft);
      if (player != nullptr) {
        // When the partner is the player's aircraft nothing is said, as the player would be
        // calling himself.
        if (partner != player) Speak(0x040004F4, 0x6C, partner, aircraft, g_relations.player());
      } else {
        // The partner's flight leader, when it leads a flight of its own squadron's.
        AirStruc* leader = AircraftOf(partner->leader);
        // The falling aircraft may be its partner's leader; the last test keeps the call from
        // being addressed to it.
        if (leader != nullptr && leader->fly.leadflight != nullptr && leader != aircraft) {
          Speak(0x040004F4, 0x6C, partner, aircraft, leader);
        }
      }
    }
  }
  MarkLossReported(aircraft);
}

void PlayerLossReaction(AirStruc* aircraft) {
  if (aircraft == nullptr) return;
  const SLong r = Draw16();
  if (r < 0x1000) {
    if (IsPlayerAC(aircraft)) {
      if (AirStruc* buddy = g_relations.findBuddy(aircraft)) {
        Speak(0x0002046F, 0x6C, buddy, aircraft, aircraft);
      }
    } else if (g_relations.playerInSquadron(aircraft) != nullptr) {
      AirStruc* controlled = g_relations.controlled();
      AirStruc* buddy = controlled != nullptr ? g_relations.findBuddy(controlled) : nullptr;
      // The caller is the buddy of the player's aircraft, who must not be the very aircraft that
      // was lost.
      if (buddy != nullptr && buddy != aircraft) {
        Speak(0x0002046F, 0x6D, buddy, aircraft, controlled);
      }
    }
  }
  MarkLossReported(aircraft);
}

void ResetForTests() {
  g_relations = kDefaultRelations;
}

}  // namespace hit_reactions
