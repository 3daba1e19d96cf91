// The choices of a good pilot (attack or defence), of a fighter attacking a bomber, and the
// combat chatter of each selection.

#include <cmath>
#include <initializer_list>

#include "ai/combat/combat_tests.h"
#include "ai/engagement/engagement.h"
#include "ai/groups/group_queries.h"
#include "ai/combat/manoeuvre_selection.h"
#include "ai/combat/selection_support.h"
#include "ai/combat/selection_tables.h"
#include "ai/common/shared_helpers.h"
#include "core/debug_trace.h"
#include "core/fixed_point.h"
#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "sim/movement/movecode.h"
#include "world/aircraft_helpers.h"
#include "world/flight_model_record.h"
#include "world/frontend_hooks.h"
#include "world/sim_thread.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"

namespace ai {

using namespace selection;

namespace {

using M = MANOEUVRE;

// The Nationality() value whose pilots of skill 0 are raised by BomberAttackManoeuvre outside a
// campaign.
constexpr SLong kRafSide = 1;
// 400 mph in m/s.
constexpr float k400mph = 178.816f;
// 50 mph in vel_ units (1e-4 m/s).
constexpr SLong k50mph = 223520;

bool OneOfManoeuvres(UByte m, std::initializer_list<M> list) {
  for (M x : list) {
    if (m == x) return true;
  }
  return false;
}

// The manoeuvres in which a target is not attacking.
bool NotAttacking(UByte m) {
  // No manoeuvre stands both here and in Attacking. One that is in neither list causes no change
  // of pass in either direction by itself.
  return OneOfManoeuvres(m, {MANOEUVRE_LOOKROUND,
                             MANOEUVRE_WELDEDWINGMAN,
                             MANOEUVRE_FORCETOPCOVER,
                             MANOEUVRE_INSIDELOOP,
                             MANOEUVRE_SCISSORS,
                             MANOEUVRE_MILDSCISSORS,
                             MANOEUVRE_SPLITS,
                             MANOEUVRE_ZOOMANDDROP,
                             MANOEUVRE_STRAIGHTANDLEVEL,
                             MANOEUVRE_SPINOUT,
                             MANOEUVRE_DIVEFORHOME,
                             MANOEUVRE_GOHOME,
                             MANOEUVRE_ACCIDENTALSPINOUT,
                             MANOEUVRE_QUICKROLL,
                             MANOEUVRE_IMMELMANNTURN,
                             MANOEUVRE_IMMELMANN,
                             MANOEUVRE_CLIMBFORHOME,
                             MANOEUVRE_STRAIGHTDIVE,
                             MANOEUVRE_OUTSIDELOOP,
                             MANOEUVRE_DIVINGROLL,
                             MANOEUVRE_REVERSETURN,
                             MANOEUVRE_JINK,
                             MANOEUVRE_BREAKTURN,
                             MANOEUVRE_LAZYTURN,
                             MANOEUVRE_BREAK180,
                             MANOEUVRE_BREAKLOW,
                             MANOEUVRE_BREAKHIGH,
                             MANOEUVRE_BREAK90,
                             MANOEUVRE_HIGBARRELROLL,
                             MANOEUVRE_PANICTURN,
                             MANOEUVRE_TURNANDRUN,
                             MANOEUVRE_LOWALT,
                             MANOEUVRE_ZOOM,
                             MANOEUVRE_GAINSPEED,
                             MANOEUVRE_LUFBERRY,
                             MANOEUVRE_STEEPDIVE,
                             MANOEUVRE_STALLTURN,
                             MANOEUVRE_CLIMBTURN,
                             MANOEUVRE_REGROUP,
                             MANOEUVRE_DISENGAGED,
                             MANOEUVRE_SCREWYOUGUYSIMGOINGHOME,
                             MANOEUVRE_SPINRECOVERY,
                             MANOEUVRE_COLLISIONAVOIDANCE});
}

// The manoeuvres in which a target is attacking.
bool Attacking(UByte m) {
  return OneOfManoeuvres(
      m, {MANOEUVRE_SLASHINGATTACK, MANOEUVRE_STAYWITHPREY, MANOEUVRE_BARRELROLLATTACK,
          MANOEUVRE_SNAPSHOT, MANOEUVRE_TURNTOHDGANDPITCH, MANOEUVRE_HEADON, MANOEUVRE_UPANDUNDER,
          MANOEUVRE_STAYONTAIL, MANOEUVRE_TURNINGFIGHT, MANOEUVRE_INTERCEPTLOW,
          MANOEUVRE_INTERCEPTHIGH, MANOEUVRE_DIVEANDZOOM});
}

// Null gives false, so an item that is no aircraft is never in auto combat.
bool InAutoCombat(const AirStruc* t) {
  return t != nullptr && t->MoveCode() == AUTO_COMBAT;
}

float ModelSpeed(const AirStruc& ac) {
  if (ac.fly.pModel != nullptr) return ac.fly.pModel->Speed;
  // vel_ is in 1e-4 m/s, so 1788160 becomes 178.816 and can be held against k400mph.
  return float(ac.vel_) / 10000.0f;
}

// Fills the simulation thread's shared Intercept() results, which TargetBehind, InTargetsRearCone
// and InFrontOfTarget read. It must run for the right pair before those tests, or they judge an
// earlier one.
void InterceptTarget(const AirStruc& ac, const item& t) {
  ac.CalcRangeHdgPitch(t.World);
}

// A target that is no aircraft counts as skill 0, so any pilot above 0 is the better one.
SLong SkillOf(const item* it) {
  const AirStruc* air = AsAircraft(const_cast<item*>(it));
  return air != nullptr ? air->ai.combatskill : 0;
}

// The two passes call each other: an attacker under attack defends, a defender whose foe is
// not attacking attacks. A pass entered from the other does not hand back, so the pair cannot
// call each other without end.
void Defence(AirStruc& ac, bool fromAttack);
void Attack(AirStruc& ac, bool fromDefence);

// Picks a defensive manoeuvre, or passes the choice to Attack when the target is no threat.
// fromAttack is true when Attack has handed over, and then the choice stays here.
void Defence(AirStruc& ac, bool fromAttack) {
  // Step and timer are cleared before anything is chosen, so they are reset even on the paths that
  // assign no manoeuvre.
  ac.ai.ManStep = 0;
  ac.SetTimer(0);
  item* t = ac.ai.unfriendly;
  if (t == nullptr) {
    // Attack assigns nothing without a target either; it only reports the case.
    if (!fromAttack) Attack(ac, true);
    return;
  }
  AirStruc* tAir = AsAircraft(t);
  InterceptTarget(ac, *t);
  // A squared distance, so the limits held against d2 are squares too, while the ft limits are
  // held against plain heights.
  const float d2 = ac.DistanceSquared(t->World);
  const bool exception = AbovePlayerTarget(ac, *t);
  // The null test comes first because the next term reads tAir. The last term covers a target
  // beyond 600 m when the aircraft is not in the 90 degree cone behind it.
  const bool goAttack = tAir == nullptr || NotAttacking(tAir->ai.manoeuvre) ||
                        !InAutoCombat(tAir) ||
                        (exception && ModelSpeed(ac) < k400mph && ac.World.Y < k600ft) ||
                        (d2 > k600m && !InTargetsRearCone(ac, 0x4000));
  if (goAttack && !fromAttack) {
    Attack(ac, true);
    return;
  }
  // In effect this serves the band from 500 to 600 m: a farther target outside the cone has
  // already gone to Attack, and Attack hands over only below 400 m.
  if (d2 > k500m && ac.World.Y < k5000ft && !InTargetsRearCone(ac, 0x4000) && !exception) {
    AssignManoeuvre(ac, MANOEUVRE_CLIMBTURN);
    return;
  }
  // The qualifier picks this draw over ai::SkillDraw, which takes the same argument but returns a
  // SkillClass.
  const Draw draw = selection::SkillDraw(ac);
  const SLong skill = ac.ai.combatskill;
  // Only a report; the selection goes on below.
  if (skill <= 75 && !Terminator()) {
    debug_trace::ReportOnce("DefenceManoeuvre: poor pilot",
                            "AggressivePassManoeuvre() For debugging the new Aggressive Maneuer "
                            "program should not get here (Please pass on to Tessak, "
                            "POOR/NOVICE\n");
  }
  // A pilot below 90 without Terminator() fails both type branches and ends in the last one, which
  // reports and leaves the manoeuvre as it was.
  const bool able = skill >= 90 || Terminator();
  const int diveClimb =
      TypeCode(ac, &VehicleInit::qavet_DiveClimbFighters, "classtype->qavet_DiveClimbFighters");
  const int turning = TypeCode(ac, &VehicleInit::qavet_TurningPerformanceFighter,
                               "classtype->qavet_TurningPerformanceFighter");
  // Two separate type codes are asked: one finds the types that defend by diving and climbing, the
  // other those that defend by turning. A type found by neither gets no new manoeuvre.
  if ((diveClimb == kBf109 || diveClimb == kBf110) && able) {
    AssignManoeuvre(ac, DiveClimbDefence(ac, draw));
  } else if ((turning == kSpitfire || turning == kHurricane) && able) {
    AssignManoeuvre(ac, TurningDefence(ac, draw));
  } else {
    debug_trace::ReportOnce("DefenceManoeuvre: no choice",
                            "DefenceManoeuvre() For debugging the new program in "
                            "DefenceManoeuvre() should not get here (Please pass on to Tessak, "
                            "NO MANEUVER SELECTED\n");
  }
}

// Draws one of six attacks without regard to position, for the cases where Attack has no closer
// rule. Pick(6) must give 0 to 5 to stay within the list.
M R6() {
  static constexpr M kList[6] = {MANOEUVRE_STAYWITHPREY, MANOEUVRE_STAYONTAIL,
                                 MANOEUVRE_SNAPSHOT,     MANOEUVRE_TURNTOHDGANDPITCH,
                                 MANOEUVRE_TURNINGFIGHT, MANOEUVRE_UPANDUNDER};
  return kList[Pick(6)];
}

// Picks an attacking manoeuvre from skill, skill draw, distance and whether the aircraft is behind
// its target. It hands over to Defence first if the target is itself attacking from close behind,
// unless Defence has just handed over to it.
void Attack(AirStruc& ac, bool fromDefence) {
  ac.ai.ManStep = 0;
  ac.SetTimer(0);
  item* t = ac.ai.unfriendly;
  if (t == nullptr) {
    // Nothing to attack: the combat step repairs the missing choice.
    debug_trace::ReportOnce("AggressivePassManoeuvre: no target",
                            "AggressivePassManoeuvre() no target this= %x\n", ac.UID());
    return;
  }
  AirStruc* tAir = AsAircraft(t);
  const float d2 = ac.DistanceSquared(t->World);
  InterceptTarget(ac, *t);
  // TargetBehind reads the results set by InterceptTarget just above. With 0x4000 it accepts a
  // target up to 90 degrees off the tail line.
  if (!fromDefence && tAir != nullptr && Attacking(tAir->ai.manoeuvre) && d2 < k400m &&
      TargetBehind(ac, 0x4000) && InAutoCombat(tAir)) {
    Defence(ac, true);
    return;
  }
  // With both aircraft below 1000 ft height comes before attack: a fast aircraft zooms, a slower
  // one climbs in a turn. A target that is no aircraft never leads here, since InAutoCombat is
  // false for null.
  if (ac.World.Y < k1000ft && t->World.Y < k1000ft && InAutoCombat(tAir) &&
      !AbovePlayerTarget(ac, *t)) {
    AssignManoeuvre(ac, Fast(ac) ? MANOEUVRE_ZOOM : MANOEUVRE_CLIMBTURN);
    return;
  }
  const Draw draw = selection::SkillDraw(ac);
  const SLong skill = ac.ai.combatskill;
  if (skill <= 75 && !Terminator()) {
    debug_trace::ReportOnce("AggressivePassManoeuvre: poor pilot",
                            "AggressivePassManoeuvre() For debugging the new Aggressive "
                            "Maneuver program should not get here (Please pass on to Tessak, "
                            "POOR/NOVICE in Agressive Maneuvers\n");
  }
  // Taken afresh so that the cone test below reads results for this target, whatever the calls in
  // between have done to the shared set.
  InterceptTarget(ac, *t);
  const bool rear = InTargetsRearCone(ac, 0x4000);
  // Terminator() makes no exception here as it does in Defence; a skill below 90 leaves without a
  // new manoeuvre, though step and timer are already reset.
  if (skill < 90) {
    debug_trace::ReportOnce("AggressivePassManoeuvre: no choice",
                            "AggressivePassManoeuvre() For debugging the new Aggressive "
                            "Maneuver program should not get here (Please pass on to Tessak, "
                            "nothing selected\n");
    return;
  }
  M m;
  // Skills 90 to 179 are handled here and 180 upwards in the other branch.
  if (skill <= 179) {
    switch (draw) {
      case Draw::Hi:
        // The tests have only upper bounds, so the nearest must come first. From behind at 350 m
        // the 300 m test fails and the 399 m test gives MANOEUVRE_STAYWITHPREY; at 500 m or more,
        // or not from behind, the choice is drawn by R6.
        m = rear && d2 < k300m   ? MANOEUVRE_STAYONTAIL
            : rear && d2 < k399m ? MANOEUVRE_STAYWITHPREY
            : rear && d2 < k500m ? MANOEUVRE_SNAPSHOT
                                 : R6();
        break;
      case Draw::Lo:
        // Pick is called only when the position allows the roll, so the shared generator advances
        // only then.
        if (rear && d2 < k500m && Pick(2) == 1) {
          m = MANOEUVRE_BARRELROLLATTACK;
        } else {
          // At equal heights the low intercept is taken.
          m = ac.World.Y < t->World.Y ? MANOEUVRE_INTERCEPTHIGH : MANOEUVRE_INTERCEPTLOW;
        }
        break;
      default:
        m = R6();
        break;
    }
  } else {
    switch (draw) {
      case Draw::Hi:
        // The same ladder as for the lesser pilot, but distance replaces the random draw at its
        // end: a target not caught from behind gets a turning fight up to 600 m and a turn towards
        // it beyond.
        m = rear && d2 < k300m   ? MANOEUVRE_STAYONTAIL
            : rear && d2 < k399m ? MANOEUVRE_STAYWITHPREY
            : rear && d2 < k500m ? MANOEUVRE_SNAPSHOT
            : d2 <= k600m        ? MANOEUVRE_TURNINGFIGHT
                                 : MANOEUVRE_TURNTOHDGANDPITCH;
        break;
      case Draw::Lo:
        m = R6();
        break;
      default:
        // The ladder is shifted by one distance step against the Hi draw: from behind, 250 m gives
        // a turning fight, 350 m MANOEUVRE_STAYONTAIL and 450 m MANOEUVRE_STAYWITHPREY.
        m = rear && d2 < k300m   ? MANOEUVRE_TURNINGFIGHT
            : rear && d2 < k399m ? MANOEUVRE_STAYONTAIL
            : rear && d2 < k500m ? MANOEUVRE_STAYWITHPREY
            : d2 > k600m         ? MANOEUVRE_TURNINGFIGHT
                                 : MANOEUVRE_TURNTOHDGANDPITCH;
        break;
    }
  }
  AssignManoeuvre(ac, m);
}

// The two aircraft close on each other while the target lies ahead of the aircraft.
bool ClosingPass(const AirStruc& ac, const item& t) {
  // The conversion comes before the subtraction, so the differences and products are formed in
  // floating point and cannot overflow an integer.
  const double dx = double(t.World.X) - ac.World.X;
  const double dy = double(t.World.Y) - ac.World.Y;
  const double dz = double(t.World.Z) - ac.World.Z;
  const Vec v = VelocityOf(ac);
  const Vec w = VelocityOf(t);
  // The dot product of the line to the target and the own velocity: positive while the target is
  // less than 90 degrees off the flight path.
  const float ahead = float(dx * v.x + dy * v.y + dz * v.z);
  // -(ac - t) . (v - w) = (t - ac) . (v - w)
  const float closing = float(dx * (v.x - w.x) + dy * (v.y - w.y) + dz * (v.z - w.z));
  // Overtaking counts as well as meeting. With the target 1000 ahead, an own speed of 150 and a
  // target speed of 100 the same way, closing is 1000 * 50 and the pass holds; at a target speed
  // of 200 it is negative and does not.
  return ahead > 0 && closing > 0;
}

}  // namespace

// Passing false leaves Defence free to hand over to Attack once.
void DefenceManoeuvre(AirStruc& ac) {
  Defence(ac, false);
}

void AggressivePassManoeuvre(AirStruc& ac) {
  Attack(ac, false);
}

// Chooses between attack and defence. The checks run in order of priority: a closing pass attacks
// at once, then dangerous heights, then a dive from far above, and only then speed, height,
// position and skill are weighed together.
void DetermineTypeOfManoeuvre(AirStruc& ac) {
  item* t = ac.ai.unfriendly;
  if (t == nullptr) {
    AggressivePassManoeuvre(ac);
    return;
  }
  const SLong aspect = AspectClass(ac, *t, false);
  if (ClosingPass(ac, *t)) {
    AggressivePassManoeuvre(ac);
    return;
  }
  const float d2 = ac.DistanceSquared(t->World);
  const bool better = ac.ai.combatskill > SkillOf(t);
  const bool chasing = aspect == 0 || aspect == 1;
  InterceptTarget(ac, *t);
  // 0x5555 is 120 degrees, so this is a wider cone than the 90 degrees used inside the passes.
  const bool behind = InTargetsRearCone(ac, 0x5555);
  const bool above = ac.World.Y - t->World.Y > k500ft;
  // A lead of 50 mph or less counts as not faster.
  const bool faster = ac.vel_ - Speed(t) > k50mph;
  const bool exception = AbovePlayerTarget(ac, *t);
  // Low flight and a target far above both call for height first. At 600 ft the aircraft climbs if
  // the target is at 450 ft, but not if it is at 550 ft.
  if (!exception && (ac.World.Y < k500ft || (t->World.Y < k500ft && ac.World.Y < k700ft) ||
                     t->World.Y - ac.World.Y > k2000ft)) {
    AssignManoeuvre(ac, Fast(ac) ? MANOEUVRE_ZOOM : MANOEUVRE_CLIMBTURN);
    return;
  }
  if (ac.World.Y - t->World.Y > k2000ft && d2 < k750m) {
    AssignManoeuvre(ac, MANOEUVRE_DIVEANDZOOM);
    return;
  }
  const bool near = d2 < k500m;
  const bool tb = TargetBehind(ac, 0x5555);
  const bool targetNotFarAbove = t->World.Y - ac.World.Y <= k500ft;
  // x and y are both true beyond 500 m. Nearer, each needs a chase or the better pilot, and y also
  // needs the target not to be behind.
  const bool x = !near || chasing || better;
  const bool y = !near || (!tb && (chasing || better));
  bool attack;
  if (faster) {
    if (above) {
      // A faster, higher aircraft attacks from behind in any case. Otherwise it needs the better
      // pilot and no target close behind: at 400 m off the beam a better pilot attacks and an
      // equal one defends.
      attack = behind || (!(tb && near) && better);
    } else if (behind) {
      // Behind the target, the faster aircraft defends only if the target is more than 500 ft
      // above and near, with neither a chase nor a better pilot in its favour.
      attack = targetNotFarAbove || x;
    } else {
      attack = !(tb && near) && (targetNotFarAbove || x);
    }
  } else {
    // Without the speed advantage, height and position together are enough; with only one of them
    // or neither, x or y decides.
    attack = above ? (behind || y) : (behind ? x : y);
  }
  // Not final: either pass may still hand over to the other once.
  if (attack) {
    AggressivePassManoeuvre(ac);
  } else {
    DefenceManoeuvre(ac);
  }
}

void BomberAttackManoeuvre(AirStruc& ac) {
  const SLong mode = GetFrontendHooks().gameMode();
  // This writes the pilot's stored skill, so the raised value outlasts this choice. It runs before
  // the next rule, which then finds a skill other than 0.
  if (Terminator() && !IsCampaignMode(mode)) ac.ai.combatskill = 255;
  if (ac.Nationality() == kRafSide && !IsCampaignMode(mode) && ac.ai.combatskill == 0) {
    ac.ai.combatskill = 135;
  }
  item* t = ac.ai.unfriendly;
  // The manoeuvre stays as it was, but a skill raised above is kept.
  if (t == nullptr) return;
  InterceptTarget(ac, *t);
  const float d2 = ac.DistanceSquared(t->World);
  // Breaks away when too close behind the target (50 m), when in front of it within 500 m, or when
  // outside its rear cone within 300 m. 0x38E4 is 80 degrees.
  if ((d2 < k50m && InTargetsRearCone(ac, 0x4000)) || (InFrontOfTarget(ac, 0x38E4) && d2 < k500m) ||
      (!InTargetsRearCone(ac, 0x38E4) && d2 < k300m)) {
    AssignManoeuvre(ac, MANOEUVRE_BREAK90);
    return;
  }
  // MANOEUVRE_SLASHINGATTACK fills five of the ten places, so it is as likely as all the others
  // together.
  auto b10 = [] {
    static constexpr M kList[10] = {MANOEUVRE_SNAPSHOT,          MANOEUVRE_SLASHINGATTACK,
                                    MANOEUVRE_TURNTOHDGANDPITCH, MANOEUVRE_SLASHINGATTACK,
                                    MANOEUVRE_TURNINGFIGHT,      MANOEUVRE_SLASHINGATTACK,
                                    MANOEUVRE_DIVEANDZOOM,       MANOEUVRE_BARRELROLLATTACK,
                                    MANOEUVRE_SLASHINGATTACK,    MANOEUVRE_SLASHINGATTACK};
    return kList[Pick(10)];
  };
  auto b7 = [] {
    static constexpr M kList[7] = {MANOEUVRE_SNAPSHOT,     MANOEUVRE_SLASHINGATTACK,
                                   MANOEUVRE_TURNINGFIGHT, MANOEUVRE_STAYWITHPREY,
                                   MANOEUVRE_DIVEANDZOOM,  MANOEUVRE_UPANDUNDER,
                                   MANOEUVRE_STAYONTAIL};
    return kList[Pick(7)];
  };
  // One of the ten values gives a roll on the way in; the other nine turn the aircraft towards the
  // target.
  auto far = [] { return Pick(10) == 3 ? MANOEUVRE_QUICKROLL : MANOEUVRE_TURNTOHDGANDPITCH; };
  const SLong skill = ac.ai.combatskill;
  M m;
  // Height differences are tested first, then distance from far to near. At 1100 m outside the
  // rear cone the 1000 m test fails and the 750 m test is still tried, so the order of the
  // branches matters.
  if (skill > 179) {
    if (ac.World.Y - t->World.Y > k2000ft && d2 < k750m) {
      m = MANOEUVRE_DIVEANDZOOM;
    } else if (t->World.Y - ac.World.Y > k1000ft && d2 < k750m) {
      m = MANOEUVRE_UPANDUNDER;
    } else if (d2 > k1250m) {
      m = far();
    } else if (d2 > k1000m && InTargetsRearCone(ac, 0x4000)) {
      m = b7();
    } else if (d2 > k750m && TargetBehind(ac, 0x4000)) {
      static constexpr M kList[8] = {MANOEUVRE_UPANDUNDER,        MANOEUVRE_SLASHINGATTACK,
                                     MANOEUVRE_STAYWITHPREY,      MANOEUVRE_SNAPSHOT,
                                     MANOEUVRE_TURNTOHDGANDPITCH, MANOEUVRE_STAYONTAIL,
                                     MANOEUVRE_TURNINGFIGHT,      MANOEUVRE_DIVEANDZOOM};
      m = kList[Pick(8)];
    } else {
      m = b10();
    }
  } else if (skill < 90) {
    // The weakest pilots choose by distance alone, without looking at height or position.
    m = d2 <= k1250m ? b10() : far();
  } else if (d2 > k1250m) {
    m = far();
  } else if (d2 > k750m) {
    if (InTargetsRearCone(ac, 0x4000)) {
      m = b7();
    } else if (TargetBehind(ac, 0x4000)) {
      static constexpr M kOdd[4] = {MANOEUVRE_STAYWITHPREY, MANOEUVRE_SNAPSHOT,
                                    MANOEUVRE_TURNTOHDGANDPITCH, MANOEUVRE_DIVEANDZOOM};
      // k runs from 0 to 8. The five even values give the slashing attack, and the odd ones index
      // kOdd by halving: k = 5 gives element 2, MANOEUVRE_TURNTOHDGANDPITCH.
      const SLong k = Pick(9);
      m = k % 2 == 0 ? MANOEUVRE_SLASHINGATTACK : kOdd[k / 2];
    } else {
      m = b10();
    }
  } else {
    m = b10();
  }
  AssignManoeuvre(ac, m);
}

namespace {

constexpr SLong kWarnCall = 0x400042E;
constexpr SLong kWarnFlags = 0x4F;
constexpr SLong kTurnCallA = 0x1000437;
constexpr SLong kTurnCallB = 0x1000438;
constexpr SLong kTurnFlags = 0x2F;

// One unsigned comparison covers both signs through the 16-bit wrap. With a = 0x222, x = -0x222
// gives 0 and passes, x = -0x223 wraps to 0xFFFF and fails, and x = 0x222 gives 0x444 and fails
// too.
bool WithinOfZero(SLong x, SLong a) {
  return static_cast<UWord>(x + a) < 2 * a;
}

// The size of the heading change of the last move, per second.
double TurnRate(const AirStruc& ac, SLong tick) {
  // The tick counts hundredths of a second: a turnstep of 50 over a tick of 5 is 1000 per second.
  // The tick must not be 0, which the caller tests first.
  return std::fabs(ac.fly.turnstep) * 100.0 / double(tick);
}

}  // namespace

// Queues up to two radio calls about the aircraft and its target: a warning to the target from its
// companion, and a call from the aircraft to its own companion in a hard turning fight.
void EngageChatter(AirStruc& ac) {
  item* t = ac.ai.unfriendly;
  AirStruc* tAir = AsAircraft(t);
  if (tAir == nullptr) return;
  // A copy, put back at the end, because both calls recompute the shared results while the caller
  // may still rely on its own. A return added further down would have to restore it as well.
  const InterceptResults saved = Intercept();
  InterceptTarget(ac, *tAir);
  const SLong range = Intercept().range;

  // Measured from the target: near 0 its nose points at the aircraft. 0x222 is 3 degrees.
  const SLong a = AngleOff(*tAir, ac);
  if (range < 30000 && WithinOfZero(a, 0x222)) {
    item* buddy = ai_groups::FindBuddy(tAir);
    if (buddy != nullptr && !IsPlayer(buddy) && TLX_Values.Permit_Annoying_Radio_chatter) {
      RadioCall call;
      call.script = kWarnCall;
      call.kind = kWarnFlags;
      call.caller = buddy;
      call.target = &ac;
      call.callee = tAir;
      GetSoundHooks().queueRadioMessage(call);
    }
  }

  InterceptTarget(ac, *tAir);
  const SLong tick = FrameTime();
  // The range is tested before the draw, so a distant pair uses no random number. 0x1999 is a
  // tenth of 0xFFFF, and 0x2000 is 45 degrees off the tail line.
  if (range < 50000 && MulShift(Rnd(), 0xFFFF, 16) < 0x1999 && TargetBehind(ac, 0x2000)) {
    const UWord roll = static_cast<UWord>(ac.roll);
    // The signed 16-bit cast takes the shorter way round, so that abs gives the true difference
    // between two rolls on either side of the wrap.
    const SWord rollDiff = static_cast<SWord>(static_cast<UWord>(ac.roll - tAir->roll));
    // 60 degrees or more to either side, inverted flight included.
    const bool banked = roll >= 0x2AAB && roll <= 0xD555;
    const double own = std::fabs(ac.fly.turnstep);
    const double its = std::fabs(tAir->fly.turnstep);
    // The target must be banked within about 36 degrees of the aircraft and be turning faster. The
    // tick test stands before TurnRate to prevent a division by zero; the two rates are about 5
    // and 6 degrees per second.
    if (banked && std::abs(rollDiff) < 0x1988 && its > own && tick > 0 &&
        TurnRate(ac, tick) > 909 && TurnRate(*tAir, tick) > 1092) {
      item* buddy = ai_groups::FindBuddy(&ac);
      if (buddy != nullptr) {
        RadioCall call;
        call.script = Pick(2) == 0 ? kTurnCallB : kTurnCallA;
        call.kind = kTurnFlags;
        call.caller = &ac;
        call.callee = buddy;
        GetSoundHooks().queueRadioMessage(call);
      }
    }
  }
  Intercept() = saved;
}

}  // namespace ai
