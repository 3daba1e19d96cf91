/*
 * Judges an aircraft's situation in a fight and acts on some of the answers. The geometric tests
 * read the shared Intercept() results, so the range, heading and pitch to the target must have
 * been calculated before they are called. ShouldBreakOff just answers whether a fight should end,
 * while SelectNextDisengageManoeuvre goes through similar reasons in its own order and changes the
 * aircraft's manoeuvre and target. The last functions start reactions: a target may begin to weave
 * under fire, or a group member is warned and set against its attacker.
 */
#include "ai/combat/combat_tests.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "ai/common/angle_units.h"
#include "ai/combat/attack_warning.h"
#include "ai/combat/damage_assessment.h"
#include "ai/engagement/engagement.h"
#include "ai/engagement/engagement_support.h"
#include "ai/routines/flight_path.h"
#include "ai/groups/group_queries.h"
#include "ai/common/shared_constants.h"
#include "core/debug_trace.h"
#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "sim/routes/routes.h"
#include "world/aircraft_anim.h"
#include "world/flight_hooks.h"
#include "world/flight_model_record.h"
#include "world/flying_factor.h"
#include "world/frontend_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/manoeuvre.h"
#include "world/plane_type_flags.h"
#include "world/player_aircraft.h"
#include "world/sim_thread.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"
#include "sim/common/sim_item_helpers.h"

namespace ai {

namespace {

constexpr SLong kTurn = 65536;

using sim_items::AsAircraft;

// The size in Status stands in for a type check: an item smaller than HPSIZE has no heading or
// pitch to read, so it yields null, as a null item does.
const HeadingPitchItem* AsOriented(const item* it) {
  return it != nullptr && it->Status.size >= HPSIZE ? static_cast<const HeadingPitchItem*>(it)
                                                    : nullptr;
}

// x within a of y: (x - y + a) mod 65536 < 2a.
bool Within(SLong x, SLong y, SLong a) {
  // The second modulo is needed because % keeps the sign of a negative difference. With x = 10, y
  // = 65530 and a = 100 the sum is -65420, which becomes 116 and is below 200, so the angles match
  // across the wrap. The range is half open: a difference of -a passes, +a does not.
  const SLong m = ((x - y + a) % kTurn + kTurn) % kTurn;
  return m < 2 * a;
}

bool IsCampaign() {
  return IsCampaignMode(GetFrontendHooks().gameMode());
}

// Metres per second of the model's Speed to miles per hour.
constexpr double kMetresPerSecondPerMphDouble = 0.44704;

double ModelMph(const AirStruc& aircraft) {
  return aircraft.fly.pModel != nullptr ? aircraft.fly.pModel->Speed / kMetresPerSecondPerMphDouble
                                        : 0.0;
}

void LeaveFight(AirStruc& aircraft) {
  aircraft.ai.manoeuvre = MANOEUVRE_DISENGAGED;
  SetUnfriendly(&aircraft, nullptr);
}

}  // namespace

// Class 0 is also the answer for null, for anything that is not an aircraft and for an aircraft
// without a type, so a 0 alone does not prove that there is an aircraft.
SLong AerobaticClassOf(const item* it) {
  if (it == nullptr || it->Status.size != AIRSTRUCSIZE) return 0;
  const VehicleInit* type = static_cast<const AirStruc*>(it)->classtype;
  return type != nullptr ? type->AerobaticClass() : 0;
}

// Without a type or a known flag name the fallback code comes back, so callers can compare the
// result with a code without testing classtype first.
int PlaneType(const AirStruc& aircraft, int flag) {
  if (aircraft.classtype == nullptr || QavetFlagName(flag) == nullptr) return QAVET_FALLBACK_CODE;
  const std::string text = std::string("classtype->") + QavetFlagName(flag);
  return QavetType(static_cast<int>(aircraft.classtype->QavetFlagValue(flag)), text.c_str());
}

// The bearing to the target must lie within a of the reversed heading. The pitch to the target and
// the aircraft's own pitch must cancel to within a: with the nose up by 1000, a target exactly
// astern is seen at pitch -1000, and the sum is 0.
bool TargetBehind(const AirStruc& aircraft, SLong a) {
  const InterceptResults& ir = Intercept();
  if (!Within(ir.hdg, aircraft.hdg + kHalfTurn, a)) return false;
  const SLong m = ((a - ir.pitch - aircraft.pitch) % kTurn + kTurn) % kTurn;
  return m < 2 * a;
}

// The aircraft is behind its target when the bearing to the target is close to the target's own
// heading, and likewise in pitch. Both limits are exclusive here, unlike in Within.
bool InTargetsRearCone(const AirStruc& aircraft, SLong a) {
  const HeadingPitchItem* t = AsOriented(aircraft.ai.unfriendly);
  if (t == nullptr) return false;
  const InterceptResults& ir = Intercept();
  const SLong dh = WrapSigned(ir.hdg - t->hdg);
  const SLong dp = WrapSigned(ir.pitch - t->pitch);
  return -a < dh && dh < a && -a < dp && dp < a;
}

// Compares headings only, so a large height difference does not matter: the target must be
// pointing back along the bearing that leads to it.
bool InFrontOfTarget(const AirStruc& aircraft, SLong a) {
  const HeadingPitchItem* t = AsOriented(aircraft.ai.unfriendly);
  if (t == nullptr) return false;
  return Within(Intercept().hdg, t->hdg + kHalfTurn, a);
}

bool TargetInFront(const AirStruc& aircraft, SLong a) {
  return Within(Intercept().hdg, aircraft.hdg, a);
}

bool AngleWithin(SLong x, SLong a) {
  return Within(x, 0, a);
}

// Both headings are taken relative to the bearing to the target, and the answer is whether they
// turn off to the same side. An aircraft heading exactly along the bearing gets false; a target
// heading exactly along it is treated as being on the negative side.
bool SameSideOfSightLine(const AirStruc& aircraft) {
  const HeadingPitchItem* t = AsOriented(aircraft.ai.unfriendly);
  if (t == nullptr) return false;
  const SLong bearing = Intercept().hdg;
  const SLong dt = WrapSigned(t->hdg - bearing);
  const SLong dOwn = WrapSigned(aircraft.hdg - bearing);
  return dt > 0 ? dOwn > 0 : dOwn < 0;
}

SLong AngleOff(const AirStruc& q, const AirStruc& p) {
  // The calculations below overwrite the shared intercept results, which the caller may still need
  // for its own target, so they are saved here and put back before returning.
  const InterceptResults saved = Intercept();
  q.CalcRangeHdgPitch(p.World);
  const UWord plain = static_cast<UWord>(Intercept().hdg);
  const Coords3D lead = LeadOffset(q, p);
  // The lead scales with the type's muzzle velocity and may reach far beyond the map: the
  // offset from q to the lead point is summed wide and, where it does not fit, scaled down
  // with its direction kept (only the bearing is used).
  double d[3] = {double(p.World.X) + lead.X - q.World.X, double(p.World.Y) + lead.Y - q.World.Y,
                 double(p.World.Z) + lead.Z - q.World.Z};
  const double largest = std::max({std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2])});
  constexpr double kLargest = 1 << 30;
  if (largest > kLargest) {
    for (double& x : d) x = x * (kLargest / largest);
  }
  InterceptResults& ir = Intercept();
  Math_Lib.RangeHdgPitch(static_cast<SLong>(d[0]), static_cast<SLong>(d[1]),
                         static_cast<SLong>(d[2]), ir.range, ir.hdg, ir.pitch);
  const UWord led = static_cast<UWord>(Intercept().hdg);
  // The size is the turn from q's heading to the lead bearing; the sign is reversed when the lead
  // bearing is the larger number. With q.hdg 1000, plain 2500 and led 3000 the result is -2000.
  SLong result = WrapSigned(led - q.hdg);
  if (led > plain) result = -result;
  Intercept() = saved;
  return result;
}

// The two bands grow with the square of skill and of its shortfall, and they do not overlap for
// skills up to 255. At skill 128, Hi needs a draw above 49152 and Lo one below 16384; at skill 0
// the Lo limit is 65536.
SkillClass SkillDraw(const AirStruc& aircraft) {
  const SLong s = aircraft.ai.combatskill;
  const SLong r = Rnd();
  if (r > 65536 - s * s) return SkillClass::Hi;
  if (r < (256 - s) * (256 - s)) return SkillClass::Lo;
  return SkillClass::Mid;
}

// The higher the skill, the likelier b is. The limit e climbs from 0 at skill 0 to about half the
// scale at s = a, and to 65535 at 255. With a = 100 and s = 50 it is 2500 * 32768 / 10000 = 8192,
// an eighth of the scale. The a >= 255 case keeps the last division from dividing by zero.
SLong SkillChoice(const AirStruc& aircraft, SLong a, SLong b, SLong c) {
  const SLong s = aircraft.ai.combatskill;
  SLong e;
  if (s < a) {
    e = s * s * 32768 / (a * a);
  } else if (a >= 255) {
    e = 65535;  // the best pilot at the top of the scale
  } else {
    e = 65535 - (255 - s) * (255 - s) * 32768 / ((255 - a) * (255 - a));
  }
  const SLong k = MulShift(Rnd(), 65536, 16);
  return k < e ? b : c;
}

// Estimates the height lost in rolling level and pulling out, and compares what remains with the
// ground plus a margin. The estimate is made only for an aircraft that is sinking, nose down and
// below 91440 cm (3000 ft). The call also has a side effect: the undercarriage step at the end
// runs whatever the answer is.
bool TooLow(AirStruc& aircraft) {
  bool low = false;
  const SLong pitch = WrapSigned(aircraft.pitch);
  if (aircraft.vel_y < 0 && pitch < 0 && aircraft.World.Y < 91440) {
    const VehicleInit* type = aircraft.classtype;
    const SLong roll = std::abs(static_cast<SLong>(WrapSigned(aircraft.roll)));
    const SLong rollRate = type != nullptr ? type->MaxRollRate() : 0;
    const SLong pitchRate = CombatPitchRate(aircraft);
    // No rate to take the roll or the pitch out: the aircraft cannot pull out.
    bool cannot = (roll != 0 && rollRate == 0) || pitchRate == 0;
    double loss = 0.0;
    double tRoll = 0.0, tLevel = 0.0;
    const double vy = aircraft.vel_y;
    if (!cannot) {
      tRoll = roll != 0 ? roll * 100.0 / rollRate : 0.0;
      tLevel = -pitch / (pitchRate * 0.01);
      // With no roll, pitch -4096, a pitch rate of 4096 and vel_y -100000, tLevel is 100 and the
      // loss is 55 * 10 + 2560 = 3110 cm.
      loss = (tLevel * 0.55 + tRoll) * (-vy * 0.0001) - vy * 0.0256;
      if (!std::isfinite(loss)) cannot = true;
    }
    AirStruc* t = AsAircraft(aircraft.ai.unfriendly);
    const bool marginWide = (aircraft.ai.simpleacm && aircraft.ai.unfriendly != nullptr &&
                             aircraft.ai.unfriendly != Persons2::PlayerGhostAC) ||
                            PlaneType(aircraft, QAVET_MidLevelBomber) == 24;
    // The margins are 200 ft and 150 ft in centimetres.
    const double margin = marginWide ? 6096.0 : 4572.0;
    const SLong ground = GetLandscapeHooks().groundLevelAt(aircraft.World);
    if (cannot || aircraft.World.Y - loss < ground + margin) {
      low = true;
      if (t != nullptr) {
        const SLong own = AerobaticClassOf(&aircraft);
        const SLong its = AerobaticClassOf(t);
        const bool higher = aircraft.World.Y > t->World.Y;
        // Chasing the player down in a fighter, not too fast, from above.
        const bool chasingPlayer = ai_groups::IsPlayerAC(&aircraft) == nullptr &&
                                   ai_groups::IsPlayerAC(t) != nullptr && own == 2 && its == 2 &&
                                   higher && aircraft.fly.pModel != nullptr &&
                                   ModelMph(aircraft) < 325.0;
        const bool overBomber = own == 2 && its == 0 && higher;
        // A fighter diving on the player or on a class 0 aircraft may go on below the margin, but
        // not when it has no means of pulling out.
        if (!cannot && (chasingPlayer || overBomber)) low = false;
      }
    }
    // This comes after the exemptions on purpose: within about 20 ft of the ground even a chasing
    // fighter counts as too low.
    if (aircraft.World.Y < ground + 609) low = true;
    if (debug_trace::ChannelOn(4)) {
      debug_trace::Trace(4, "test4.txt",
                         "TooLow() World.Y(ft)= %.2f AltLoss(ft)= %.5e World.Y-AltLoss(ft)= %.5e "
                         "groundlevel(ft)= %.5e retval= %x\n",
                         aircraft.World.Y / 30.48, loss / 30.48, (aircraft.World.Y - loss) / 30.48,
                         ground / 30.48, low ? 1u : 0u);
      const double mph = aircraft.fly.pModel != nullptr ? aircraft.fly.pModel->Speed * 2.237 : 0.0;
      debug_trace::Trace(4, "test4.txt",
                         "TooLow() TimeToRoll= %.2f fvely= %.2f TimeToLevelOut= %.2f "
                         "fly.pModel->Speed(MPH)= %.2f\n",
                         tRoll, vy, tLevel, mph);
      if (aircraft.fly.pModel != nullptr) {
        debug_trace::Trace(4, "test4.txt",
                           "TooLow() fly.pModel->ModelPropSetting= %.2f fly.pModel->ModelThrottle= "
                           "%.2f\n",
                           static_cast<double>(aircraft.fly.pModel->ModelPropSetting),
                           static_cast<double>(aircraft.fly.pModel->ModelThrottle));
      }
    }
  }
  // The undercarriage comes up above 100 mph, but for a type whose gear does not retract.
  if (PlaneType(aircraft, QAVET_NonRetractableGear) != 32 && aircraft.fly.pModel != nullptr &&
      ModelMph(aircraft) > 100.0) {
    GetFlightHooks().retractGear(aircraft);
  }
  return low;
}

// The order matters. An aircraft in a Lufberry stays even without a target, and the Terminator
// setting holds outside a campaign before any other reason is looked at. The null test must come
// before the distance test, which reads the target's position.
bool ShouldBreakOff(AirStruc& aircraft) {
  item* target = aircraft.ai.unfriendly;
  if (aircraft.ai.manoeuvre == MANOEUVRE_LUFBERRY) return false;
  if (TLX_Values.Do_You_Want_To_Fight_The_Terminator_AI && !IsCampaign()) return false;
  if (target == nullptr) return true;
  AirStruc* t = AsAircraft(target);
  // The group gives up only when it also has fewer aircraft engaged than the target's group. A
  // target that is not an aircraft counts as 0 engaged.
  if (ShouldGroupGoHome(aircraft, 0.5f) &&
      CountEngagedInGroup(aircraft) < (t != nullptr ? CountEngagedInGroup(*t) : 0)) {
    return true;
  }
  if (aircraft.DistanceSquared(target->World) > kVisibleRange2) return true;
  if (!TLX_Values.Do_You_Want_The_JU87_To_DogFight && AerobaticClassOf(&aircraft) == 1 &&
      ai_groups::CountSquadronSize(&aircraft) > 1) {
    return true;
  }
  return ShouldGoHome(&aircraft) != 0;
}

// Takes the first reason that applies. Each path drops the target through LeaveFight except the
// group's return home, which sets its own manoeuvre and leaves the target in place.
void SelectNextDisengageManoeuvre(AirStruc& aircraft) {
  constexpr SLong ch = 44;
  constexpr const char* kFile = "test21.txt";
  const unsigned uid = aircraft.UID();
  item* target = aircraft.ai.unfriendly;
  if (target == nullptr) {
    debug_trace::Trace(ch, kFile, "SelectNextDisengageManoeuvre Type = 1 unfriendly this= %x\n",
                       uid);
    LeaveFight(aircraft);
    return;
  }
  if (ShouldGoHome(&aircraft) != 0) {
    if (AircraftDamaged(aircraft)) {
      debug_trace::Trace(ch, kFile,
                         "SelectNextDisengageManoeuvre Type = 1 ShouldGoHome = YES, "
                         "AircraftDamaged() = YES, reason is damage this= %x\n",
                         uid);
      if (debug_trace::ChannelOn(ch)) {
        using namespace aircraft_anim;
        const DamageBytes d = ReadDamage(aircraft, true);
        // Part numbers start at LEFTWINGOUT, while the bytes start at 0; without valid damage data
        // each part is traced as 0.
        auto b = [&d](int n) { return d.valid ? d.byte[n - LEFTWINGOUT] : 0; };
        int total = 0;
        for (int n = 0; n < d.count; ++n) total += d.byte[n];
        debug_trace::Trace(ch, kFile,
                           "SelectNextDisengageManoeuvre AircraftDamaged LEFTWINGOUT= %i "
                           "LEFTWINGIN= %i RIGHTWINGOUT= %i RIGHTWINGIN= %i\n",
                           b(LEFTWINGOUT), b(LEFTWINGIN), b(RIGHTWINGOUT), b(RIGHTWINGIN));
        debug_trace::Trace(ch, kFile,
                           "SelectNextDisengageManoeuvre AircraftDamaged ENGINERIGHT= %i "
                           "ENGINELEFT= %i TAIL= %i FRONT= %i\n",
                           b(ENGINERIGHT), b(ENGINELEFT), b(TAIL), b(FRONT));
        debug_trace::Trace(ch, kFile,
                           "SelectNextDisengageManoeuvre AircraftDamaged FINLEFT= %i FINRIGHT= %i "
                           "FUELTANK= %i CANOPY= %i\n",
                           b(FINLEFT), b(FINRIGHT), b(FUELTANK), b(CANOPY));
        debug_trace::Trace(ch, kFile,
                           "SelectNextDisengageManoeuvre AircraftDamaged Other= %i LEFTWHEEL= %i "
                           "RIGHTWHEEL= %i Total= %i\n",
                           b(Other), b(LEFTWHEEL), b(RIGHTWHEEL), total);
      }
    } else {
      debug_trace::Trace(ch, kFile,
                         "    SelectNextDisengageManoeuvre Type = 1 ShouldGoHome = YES, Note: Was "
                         "not damage, could be Ammo or Fuel this= %x\n",
                         uid);
    }
    LeaveFight(aircraft);
    return;
  }
  AirStruc* t = AsAircraft(target);
  if (ShouldGroupGoHome(aircraft, 0.5f) &&
      CountEngagedInGroup(aircraft) < (t != nullptr ? CountEngagedInGroup(*t) : 0)) {
    aircraft.ai.manoeuvre = MANOEUVRE_SCREWYOUGUYSIMGOINGHOME;
    return;
  }
  if (!TLX_Values.Do_You_Want_The_JU87_To_DogFight && AerobaticClassOf(&aircraft) == 1) {
    debug_trace::Trace(ch, kFile,
                       "SelectNextDisengageManoeuvre Type = 2 Aerobatic_Medium JU87 Defiant Tiger "
                       "Moth this= %x\n",
                       uid);
    LeaveFight(aircraft);
    return;
  }
  const SLong itsClass = AerobaticClassOf(target);
  // Nobody is attacking this aircraft and its target is of class 1 or 2, so it can leave. A class
  // 0 target does not end the fight here.
  if (aircraft.ai.attacker == nullptr && (itsClass == 1 || itsClass == 2)) {
    debug_trace::Trace(ch, kFile,
                       "SelectNextDisengageManoeuvre Type = 4 Not an attacker (ai.attacker = "
                       "NULL) this= %x\n",
                       uid);
    LeaveFight(aircraft);
    return;
  }
  if (aircraft.DistanceSquared(target->World) > kVisibleRange2) {
    debug_trace::Trace(ch, kFile,
                       "SelectNextDisengageManoeuvre Type = 7 Greater than visible range (8000 "
                       "meters) this= %x\n",
                       uid);
  } else {
    debug_trace::ReportOnce("SelectNextDisengageManoeuvre: no reason",
                            "SelectNextDisengageManoeuvre() For debugging should not get here "
                            "(Please pass on to Tessak) this= %x\n",
                            uid);
  }
  // Reached for a target out of range and also when no reason was found, so the aircraft leaves
  // the fight in either case.
  LeaveFight(aircraft);
}

// Here aircraft is the one firing, and it is the target that may react. The range and bearing are
// calculated first because both cone tests read them. The target starts mild scissors on about one
// draw in four, if its morale is 120 or less and the shooter is behind it, pointing at it and 500
// to 1500 m away. ManStep goes back to 0 so that the manoeuvre begins at its first step.
void GunfireReaction(AirStruc& aircraft) {
  AirStruc* t = AsAircraft(aircraft.ai.unfriendly);
  if (t == nullptr) return;
  aircraft.CalcRangeHdgPitch(t->World);
  if (MulShift(Rnd(), 0xFFFF, 16) < 0x4000 && InTargetsRearCone(aircraft, 8192) &&
      TargetInFront(aircraft, 8192) && t->ai.morale <= 120 && Intercept().range > 50000 &&
      Intercept().range < 150000) {
    t->ai.ManStep = 0;
    t->ai.manoeuvre = MANOEUVRE_MILDSCISSORS;
  }
}

void EngageAttacker(AirStruc& aircraft, AirStruc* attacker) {
  // Class 0 also covers an aircraft without a type, so classtype can be read on the next line.
  if (attacker == nullptr || AerobaticClassOf(&aircraft) == 0) return;
  if (aircraft.vel_ < aircraft.classtype->Minvel()) return;
  SLong m = MANOEUVRE_SELECT;
  // Below skill 90 the choice is left to MANOEUVRE_SELECT. From 90 up the draw is split at thirds
  // of 65536 between scissors, a break turn and a split-S, the last of which needs skill 135; a
  // less skilled pilot gets MANOEUVRE_SELECT for that third.
  if (aircraft.ai.combatskill >= 90) {
    const SLong r = Rnd();
    if (r < 21843) {
      m = MANOEUVRE_SCISSORS;
    } else if (r < 43686) {
      m = MANOEUVRE_BREAKTURN;
    } else {
      m = aircraft.ai.combatskill >= 135 ? MANOEUVRE_SPLITS : MANOEUVRE_SELECT;
    }
  }
  SetEngage(&aircraft, attacker, m, 0, 0);
}

// An aircraft of class 0 gets neither the call nor the engagement. With a null attacker the call
// is still queued, but EngageAttacker then does nothing.
void WarnAndEngage(AirStruc& warner, AirStruc& aircraft, AirStruc* attacker) {
  if (AerobaticClassOf(&aircraft) == 0) return;
  RadioCall call;
  call.script = AttackWarningScript(warner, aircraft, attacker);
  call.kind = 0x30;
  call.caller = &warner;
  call.target = attacker;
  call.callee = &aircraft;
  // The voice is set here only when the aircraft speaks for itself, and morale of 120 or less
  // selects the other one.
  if (&warner == &aircraft) call.voice = aircraft.ai.morale <= 120 ? 5 : 4;
  GetSoundHooks().queueRadioMessage(call);
  EngageAttacker(aircraft, attacker);
}

// Walks the flights from the group's first one and, within each, the chain of followers, and
// returns the first living aircraft that has no attacker. That can be the aircraft passed in. Both
// walks stop after kMaxChain links, so a chain that loops back on itself cannot hang the tick.
// Null means that no member is free.
AirStruc* FirstFreeGroupMember(AirStruc& aircraft) {
  AirStruc* flight = FindFormpos0(aircraft);
  for (int f = 0; flight != nullptr && f < engagement_detail::kMaxChain;
       ++f, flight = flight->fly.nextflight) {
    FormationItem* m = flight;
    for (int n = 0; m != nullptr && n < engagement_detail::kMaxChain; ++n, m = m->follower) {
      AirStruc* member = AsAircraft(m);
      if (member != nullptr && member->ai.attacker == nullptr && member->Status.deadtime == 0) {
        return member;
      }
    }
  }
  return nullptr;
}

}  // namespace ai
