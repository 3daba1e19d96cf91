// The sighting report and the group's reaction, the phrase of a report, and the player's
// bandit and flak calls that feed the same reaction.

#include <cstdlib>

#include "ai/decisions/art_int.h"
#include "ai/decisions/decisions.h"
#include "ai/engagement/engagement.h"
#include "ai/engagement/engagement_support.h"
#include "ai/groups/group_queries.h"
#include "ai/engagement/known_aircraft.h"
#include "ai/engagement/perception.h"
#include "ai/engagement/perception_support.h"
#include "ai/common/shared_constants.h"
#include "ai/tactics/tactics_support.h"
#include "core/debug_trace.h"
#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "sim/routes/routes.h"
#include "world/aircraft_helpers.h"
#include "world/ai_hooks.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/flight_model_record.h"
#include "world/launcher_types.h"
#include "world/manoeuvre.h"
#include "world/net_hooks.h"
#include "world/sim_thread.h"
#include "world/sound_hooks.h"
#include "world/unique_id.h"
#include "world/views_hooks.h"

namespace ai {

namespace {

using namespace perception_detail;
using sim_items::AsAircraft;
using sim_items::Radio;

constexpr float kOneKm2 = 1e10f;  // 1 km
constexpr SLong kGoingHome = MANOEUVRE_SCREWYOUGUYSIMGOINGHOME;

bool IsNear(const AirStruc& eye, const AirStruc& target) {
  return eye.DistanceSquared(target.World) < kOneKm2;
}

// The head of the enemy formation, stopping below a group that already has enough attackers.
AirStruc* EnemyHead(AirStruc* target) {
  // Climbs from leader to leader through leadflight. The test for lead == e and the kMaxClimb
  // bound keep a looped chain from running forever. The result can be null, in which case
  // SightingReaction falls back on the target.
  AirStruc* e = ai_groups::FindSAGLeader(target);
  for (int i = 0; e != nullptr && e->fly.leadflight != nullptr && i < kMaxClimb; ++i) {
    AirStruc* lead = ai_groups::FindSAGLeader(e->fly.leadflight);
    if (lead == nullptr || lead == e || TargetGroupSaturated(*lead, 1.0f)) break;
    e = lead;
  }
  return e;
}

// Who hears the report: the group's first aircraft, or the leader of the formation it flies
// with when that one is free to decide.
AirStruc* Listener(AirStruc& eye) {
  // The formation's leader is chosen only if it has the same class as the eye, is out of combat
  // and is not going home; otherwise the report stays with the eye's own group.
  AirStruc* s = FindFormpos0(eye);
  if (s == nullptr) return &eye;
  AirStruc* lead = s->fly.leadflight;
  if (lead != nullptr && ClassOf(lead) == ClassOf(&eye)) {
    AirStruc* l = ai_groups::FindSAGLeader(lead);
    if (l != nullptr && !engagement_detail::InCombat(*l) && l->ai.manoeuvre != kGoingHome) s = l;
  }
  return s;
}

}  // namespace

// Records the sighting, sends the report, settles who leads, and then either calls for cover or
// hands the fight to a decision. The result is that of the last step, and false when the player is
// left to decide.
bool SightingReaction(AirStruc* eye, AirStruc* target) {
  if (eye == nullptr || target == nullptr) return false;
  AirStruc* reporter = ReporterGroup(eye);
  AirStruc* reported = ReportedGroup(target);
  auto& spotted = reporter->ai.spotted;
  // Moving from the back keeps entries from being overwritten before they are copied: A, B, C
  // becomes A, A, B, and the new group then takes the front. The oldest drops out, and
  // InsertMember may offer it again.
  for (size_t i = spotted.size() - 1; i > 0; --i) spotted[i] = spotted[i - 1];
  spotted[0] = reported;

  const SLong script = SightingScript(*eye, *target);
  AirStruc* s = Listener(*eye);
  AirStruc* e = EnemyHead(target);
  if (e == nullptr) e = target;
  Radio(script, 95, eye, e, s);

  AirStruc* leader = eye;
  if (s != eye) {
    // With auto vectoring off the player gets the report but no decision is made in the player's
    // place.
    if (!GetCampaignHooks().optionBit(kAutoVectoringOption) &&
        ai_groups::IsPlayerAC(s) != nullptr) {
      return false;
    }
    // A lone enemy always gets the second phrase; against more, a draw of 0 picks it as well.
    const SLong ack =
        ai_groups::CountSquadronSize(e) != 1 && Math_Lib.rnd(3) != 0 ? 0x1054D : 0x3054E;
    Radio(ack, 96, s, e, eye);
    leader = s;
  }

  // Taken after leader may have changed, so the class and state of the aircraft that decides
  // count, not those of the one that reported.
  const SLong leaderClass = ClassOf(leader);
  if (leaderClass == 0 || (leaderClass == 1 && ClassOf(e) == 2) ||
      ShouldGroupGoHome(*leader, 0.5f) || leader->ai.manoeuvre == kGoingHome) {
    return CallForCover(leader, e, leader);
  }

  // Until here Intercept() ran from the eye to the target; from now on it runs from the leader to
  // the enemy head.
  RangeHdgPitchBetween(*leader, *e);
  AirStruc* prey = AsAircraft(e->ai.unfriendly);
  if (prey != nullptr && ClassOf(prey) == 0) {
    if (item* buddy = ai_groups::FindBuddy(leader)) {
      const SLong warn = Math_Lib.rnd(2) == 1 ? 0x10395 : 0x10396;
      Radio(warn, 97, leader, e, buddy);
    }
  }

  // The squadron of the leader's own leadflight is taken off the count: a formation of 8 with 4 in
  // that squadron leaves 4, too few for the size rule below.
  SLong n = ai_groups::CountFormationSize(leader);
  if (leader->fly.leadflight != nullptr) n -= ai_groups::CountSquadronSize(leader->fly.leadflight);
  const SplitFlight split = ChooseSplitFlight(leader);
  // Size earns top cover only with a separate flight to split off: 8 against 6 qualifies, 8
  // against 12 does not. Split codes 1, 6 and 7 give it whatever the numbers.
  const bool topCover = (split.flight != nullptr && split.flight != leader && n >= 6 &&
                         n >= ai_groups::CountFormationSize(e)) ||
                        split.code == 1 || split.code == 6 || split.code == 7;
  RadioCall call;
  call.script = 0xFF0000;
  call.kind = 15;
  call.caller = leader;
  call.target = e;
  call.callee = leader;
  return SendDecisionMessage(
      call, &Decide(topCover ? Decision::DecideTopCover : Decision::SetUpEngageFormation));
}

// The first matching case wins, from the special ones (target class, a target fighting another
// group, an eye in combat) down to the plain bearing. The order matters, as a target can fit
// several cases at once.
SLong SightingScript(AirStruc& eye, AirStruc& target) {
  eye.CalcRangeHdgPitch(target.World);
  const SLong b = AbsAngle(SLong(Intercept().hdg) - SLong(eye.hdg));
  const bool side1 = eye.Nationality() == 1;

  if (ClassOf(&target) == 0) return 0x702C0;

  if (target.MoveCode() == AUTO_COMBAT) {
    AirStruc* u = AsAircraft(target.ai.unfriendly);
    // Applies only if the target's opponent belongs to another formation than the eye; an attack
    // on the eye's own group goes on to the cases below.
    if (u != nullptr && FindFormpos0(*u) != FindFormpos0(eye)) {
      if (ai_groups::CountSquadronSize(u) == 1 && u->World.Y < eye.World.Y) return 0x1035E;
      if (ClassOf(u) == 0) return 0x10363;
      if (!side1) return 0x10362;
      if (ai_groups::CountFormationSize(u) < ai_groups::CountFormationSize(&target)) return 0x1035F;
      return Math_Lib.rnd(2) != 0 ? 0x10360 : 0x10362;
    }
  }

  const bool near = IsNear(eye, target);
  if (engagement_detail::InCombat(eye)) {
    if (near) return 0xA000375;
    // Speaks of a target above that is coming down fast, as vel_y is negative when height is lost.
    if (target.World.Y > eye.World.Y && target.vel_y < -500000) return 0x10381;
    return 0x8080364;
  }

  // One draw in ten replaces the bearing phrase. Adding 2 gives the form for more than one
  // aircraft: 0x10002BC becomes 0x10002BE.
  if (Math_Lib.rnd(10) == 0) {
    const SLong s = TowardsReferencePoint(eye, target) ? 0x10002BD : 0x10002BC;
    return ai_groups::CountSquadronSize(&target) > 1 ? s + 2 : s;
  }

  // 1820 is about 10 degrees, so these bands lie around straight ahead, straight behind and 90
  // degrees to the side, and share one phrase.
  if (b < 1820 || b > 30948 || (b > 14564 && b < 18204)) return 0x203038F;
  // Below 45 degrees counts as front, above 135 as rear, the rest as the side: b = 10000, about 55
  // degrees, reaches the last two returns.
  if (b < 8192) return side1 ? 0x81C02F1 : 0xC1C02C8;
  if (b > 24576) {
    if (near) return side1 ? 0x6000340 : 0xC000333;
    return side1 ? 0x5060327 : 0x8080316;
  }
  if (near) return side1 ? 0x300035A : 0x6000353;
  return side1 ? 0x301034E : 0x6000347;
}

namespace {

constexpr SLong kCloseScript = 0xA000375;
constexpr SLong kFarScript = 0x8080364;
constexpr SLong kStraightScript = 0x203038F;
// 500 m; SightingScript draws its own near limit at 1 km, so the two can differ on the same
// target.
constexpr SLong kCloseRange = 50000;

// A caller that is missing or no aircraft gets the phrases of the other side.
bool CallerSide1(const RadioCall& call) {
  const AirStruc* caller = AsAircraft(call.caller);
  return caller != nullptr && caller->Nationality() == 1;
}

// Reads Intercept() as it stands, so it must already hold the range to the target when a message
// builder is called.
SLong ByRange() {
  return Intercept().range < kCloseRange ? kCloseScript : kFarScript;
}

bool EvenChance() {
  return MulShift(Rnd(), 65535, 16) < 32769;
}

}  // namespace

void SightingMessage(RadioCall& call, bool flag) {
  call.script = flag ? kStraightScript : ByRange();
}

void SightingMessageFront(RadioCall& call, bool flag) {
  if (!flag) {
    call.script = ByRange();
  } else if (EvenChance()) {
    call.script = kStraightScript;
  } else {
    call.script = CallerSide1(call) ? 0x81C02F1 : 0xC1C02C8;
  }
}

// Unlike the front builder, this one also splits the phrase of each side by range.
void SightingMessageRear(RadioCall& call, bool flag) {
  if (!flag) {
    call.script = ByRange();
  } else if (EvenChance()) {
    call.script = kStraightScript;
  } else {
    const bool close = Intercept().range < kCloseRange;
    if (CallerSide1(call)) {
      call.script = close ? 0x6000340 : 0x5060327;
    } else {
      call.script = close ? 0xC000333 : 0x8080316;
    }
  }
}

namespace {

// The square of about 11.3 km in cm.
constexpr float kBanditRange2 = 1.28e12f;
constexpr SLong kBanditHdgCone = 2730;
// One more than the heading cone because FindInView tests it with >=; both directions thus allow
// up to 2730, about 15 degrees.
constexpr SLong kBanditPitchCone = 2731;
constexpr SLong kNotFoundScript = 0x20552;
constexpr SLong kNotFoundPriority = 527;

// The player's bandit calls need the view direction; false when they cannot be made.
bool BanditCallAllowed() {
  // The flight model's wheel contact bars the call while the controlled aircraft touches the
  // ground; without an aircraft or a model the call is allowed.
  if (GetNetHooks().isMultiplayer()) return false;
  const AirStruc* controlled = Manual_Pilot.ControlledAC2;
  return controlled == nullptr || controlled->fly.pModel == nullptr ||
         controlled->fly.pModel->WheelContact == 0;
}

// The nearest enemy aircraft in the view cone; null none (or no view direction).
AirStruc* FindInView(AirStruc& c, Angles viewHdg, Angles viewPitch) {
  // The bound shrinks to each better match, so the last one kept is the nearest, and a group met
  // through several table entries does no harm. Intercept() ends on the last member measured,
  // which need not be the one returned.
  AirStruc* best = nullptr;
  float bound = kBanditRange2;
  const bool anywhere = TLX_Values.Wingmen_Always_Sees_Enemy;
  for (int n = 0; n < known_aircraft::kEntries; ++n) {
    AirStruc* q = known_aircraft::At(n);
    if (q == nullptr || q->Nationality() == c.Nationality()) continue;
    AirStruc* first = ai_groups::FindSAGLeader(q);
    if (first == nullptr) continue;
    ai_groups::ForEachFrom(first, [&](AirStruc& m) {
      const float d2 = c.DistanceSquared(m.World);
      if (d2 >= bound) return true;
      if (!anywhere) {
        c.CalcRangeHdgPitch(m.World);
        // The signed difference handles the wrap at north: bearing 65000 against view 100 gives
        // -636, not 64900.
        const SLong dh = std::abs(SLong(AngleSigned(ANGLES(Intercept().hdg - viewHdg))));
        const SLong dp = std::abs(SLong(AngleSigned(ANGLES(Intercept().pitch - viewPitch))));
        if (dh > kBanditHdgCone || dp >= kBanditPitchCone) return true;
      }
      best = &m;
      bound = d2;
      return true;
    });
  }
  return best;
}

enum class BanditKind { Bandit, CallBandit };

// Shared body of the two bandit commands, which differ in the phrase and in who answers when
// nothing is found. A find returns true whatever SightingReaction decides.
bool BanditBody(BanditKind kind, AirStruc* c, RadioCall* message) {
  if (c == nullptr || !BanditCallAllowed()) return false;
  Angles hdg = ANGLES_0Deg;
  Angles pitch = ANGLES_0Deg;
  AirStruc* found = nullptr;
  Angles viewHdg = ANGLES_0Deg;
  if (Art_Int.View != nullptr && GetViewsHooks().viewDirection(Art_Int.View, hdg, pitch)) {
    // The view angles are negated before they are compared with Intercept() and the aircraft's
    // heading.
    viewHdg = ANGLES(-SLong(hdg));
    found = FindInView(*c, viewHdg, ANGLES(-SLong(pitch)));
  }
  if (found != nullptr) {
    if (message != nullptr) {
      message->target = found;
      const bool ahead = std::abs(SLong(AngleSigned(ANGLES(viewHdg - c->hdg)))) < 16384;
      const UByte side = c->Nationality();
      // The first phrase is the default; a Bandit call changes it for side 2, a CallBandit call
      // for sides 1 and 2.
      if (kind == BanditKind::Bandit) {
        message->script = 0x60148;
        if (side == 2) message->script = ahead ? 0xC1C02C8 : 0x8080316;
      } else {
        message->script = 0x390C;
        if (side == 1) message->script = ahead ? 0x81C02F1 : 0x5060327;
        if (side == 2) message->script = ahead ? 0xC1C02C8 : 0x8080316;
      }
    }
    SightingReaction(c, found);
    return true;
  }
  item* answer = nullptr;
  if (kind == BanditKind::Bandit) {
    // The follower answers if there is one, else the next flight; with neither the player hears
    // nothing.
    answer = c->follower != nullptr ? static_cast<item*>(c->follower) : c->fly.nextflight;
  } else {
    answer = FindFormpos0(*c);
  }
  if (answer != nullptr) Radio(kNotFoundScript, kNotFoundPriority, answer, nullptr, c);
  return false;
}

}  // namespace

bool BanditCall(AirStruc*, AirStruc*, AirStruc* caller, RadioCall* message) {
  return BanditBody(BanditKind::Bandit, caller, message);
}

bool CallBanditCall(AirStruc*, AirStruc*, AirStruc* caller, RadioCall* message) {
  return BanditBody(BanditKind::CallBandit, caller, message);
}

// Finds enemies through the guns: each launcher record names a target aircraft, and the nearest
// one of another nationality than the caller's group is reported.
bool FlakSightedCall(AirStruc*, AirStruc*, AirStruc* caller, RadioCall* message) {
  if (caller == nullptr) return false;
  AirStruc* g = FindFormpos0(*caller);
  if (g == nullptr) g = caller;
  // The square of 8 km in cm; it shrinks with each nearer find.
  float bound = 6.4e11f;
  AirStruc* found = nullptr;
  // The live list has a few hundred guns at most; the bound guards a list that never ends.
  constexpr SLong kMaxGuns = 4096;
  for (SLong n = 0; n < kMaxGuns; ++n) {
    item* gun = GetAiHooks().liveGunAt(n);
    if (gun == nullptr) break;
    WeaponLauncherInfo info;
    const UByte* record = GetEngine3dHooks().findWeaponLauncher(gun, 0, -1, info);
    if (record == nullptr) continue;
    // The UID is stored low byte first: bytes 0x34, 0x12 give 0x1234.
    const UWord uid = static_cast<UWord>(record[launcher_record::TARGET] |
                                         (record[launcher_record::TARGET + 1] << 8));
    AirStruc* named = AsAircraft(StaticItemFromUID(uid));
    if (named == nullptr) continue;
    if (named == Persons2::PlayerSeenAC) {
      debug_trace::Append("test48.txt",
                          "FlakSighted   trg= %x weapitem= %x weapanim= %x weapanim->target= %X\n",
                          TraceWord(named), TraceWord(gun), TraceWord(record), unsigned(uid));
    }
    // Guns aimed at the group's own side are passed over, as their target is no enemy.
    if (named->Nationality() == g->Nationality()) continue;
    const float d2 = g->DistanceSquared(named->World);
    if (d2 < bound) {
      found = named;
      bound = d2;
    }
  }
  if (found != nullptr) {
    if (message != nullptr) {
      message->target = found;
      message->script = 0x20142;
    }
    // The reaction starts from g, the aircraft the distances were measured from, not from the
    // caller.
    SightingReaction(g, found);
    return true;
  }
  Radio(kNotFoundScript, kNotFoundPriority, g, nullptr, caller);
  return false;
}

}  // namespace ai
