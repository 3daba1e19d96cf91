/*
 * Flies and fights a SAG as one record, with the movecode choosing what it does. SAGMove runs the
 * handler of the current movecode each tick, and the handlers set the movecode for the next.
 * SAGWaypointReached notes a waypoint's action in the SAG's table entry; SAGPeriodic acts on it
 * later, and also checks for destruction, expansion and collapse. Close and Combat pass the SAG
 * between them by range until low fuel, time or a missing target puts it back on its route. Losses
 * hide elements of the group shape, and KillWholeFlight ends a SAG that has none left.
 */
#include "campaign/sag_move.h"

#include <algorithm>
#include <cmath>

#include "ai/engagement/engagement.h"
#include "ai/groups/group_queries.h"
#include "campaign/diary_accounting.h"
#include "campaign/squad_diary.h"
#include "campaign/sag_checks.h"
#include "campaign/sag_expand.h"
#include "campaign/sag_group.h"
#include "campaign/sag_layout.h"
#include "core/math_lib.h"
#include "sim/host/world_tick.h"
#include "sim/movement/movecode.h"
#include "sim/movement/movecode_handlers.h"
#include "sim/movement/movement_primitives.h"
#include "sim/routes/route_check.h"
#include "sim/routes/routes.h"
#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"
#include "world/plane_type_flags.h"
#include "world/vehicle_types.h"
#include "world/waypoint.h"
#include "world/world_sectors.h"

namespace sag {

namespace {

// Manoeuvre phases of SAG combat.
constexpr UByte kPhaseBank = 19;
constexpr UByte kPhaseClimb = 54;
constexpr UByte kPhaseDive = 61;
constexpr UByte kPhaseGoHome = 75;
// Rolls of the phases, and the dive's pitch.
constexpr SLong kBankRoll = 13744;
// Angles have 65536 units to the turn, so this is 30 degrees and the dive's roll is 45.
constexpr SLong kClimbRoll = 5461;
constexpr SLong kDiveRoll = 8192;
// About 10 degrees, nose down.
constexpr SLong kDivePitch = -1820;
// 1 km, in centimetres.
constexpr SLong kLowHeight = 100000;
// Fuel kept for the way home.
constexpr SLong kFuelReserve = 30000;
// The waypoint kind a SAG going home takes.
constexpr UByte kHomeKind = 9;
// Waypoint actions a SAG acts on.
constexpr SLong kActionLand = 3;
constexpr SLong kActionDisperse = 4;
constexpr SLong kActionEscortEnd = 19;
constexpr UByte kPrimeEscortWaypoint = 19;
constexpr SLong kPrimeEscortCode = 23;
// Landing approach.
constexpr SLong kLandingSpeed = 100000;
// About a fifth of a degree.
constexpr SLong kLandingNear = 35;
// A waypoint whose arrival range is this or more is flown past, not moved on from.
constexpr SLong kNearArrival = 500000;

SLong Now() {
  return World_Tick.frameClock;
}

void LowerCountdown(AirStruc& g) {
  // Clamped before the cast: 3 left and a tick of 5 would give -2, which wraps to 65534.
  g.manoeuvretime = static_cast<UWord>(std::max<SLong>(0, g.manoeuvretime - FrameTime()));
}

// The search starts after wp, so the current waypoint is not a match even if it has the kind. The
// guard ends it on a chain that loops. On null the callers keep the waypoint they have.
WayPoint* NextOfKind(WayPoint* wp, UByte kind) {
  SLong guard = 0;
  for (WayPoint* w = wp != nullptr ? wp->nextwp : nullptr; w != nullptr && guard < 16384;
       w = w->nextwp, ++guard) {
    if (w->wpkind == kind) return w;
  }
  return nullptr;
}

void GoHome(AirStruc& g) {
  g.SetMoveCode(AUTO_FOLLOWWP);
  g.ai.unfriendly = nullptr;
  g.ai.manoeuvre = kPhaseGoHome;
  if (WayPoint* home = NextOfKind(static_cast<WayPoint*>(g.waypoint), kHomeKind)) {
    g.waypoint = home;
  }
}

// Heading 0 points along +Z, which matches the sine for X and cosine for Z in the layout.
Angles BearingTo(const item& from, const Coords3D& to) {
  return Math_Lib.ArcTan2(to.X - from.World.X, to.Z - from.World.Z);
}

// The layout comes second, so that it uses the heading the route step leaves. Without a world only
// the layout runs.
void FollowRoute(AirStruc& g, World* world) {
  if (world != nullptr) AutoFollowWp(g, *world);
  RefreshSAGLayout(g, Now());
}

// Callers set heading, pitch and speed first, since the velocity is worked out from them before
// the advance.
void MoveAndCheck(AirStruc& g) {
  g.CalcVelXYZ();
  AdvanceAndGroundCheck(g, false);
}

void Close(AirStruc& g) {
  RefreshSAGLayout(g, Now());
  item* target = g.ai.unfriendly;
  if (target == nullptr) {
    // Nothing to close with: back on the route, still moving on this tick.
    g.SetMoveCode(AUTO_FOLLOWWP);
    MoveAndCheck(g);
    return;
  }
  // Taken as doubles, because the square of even 1 km (100000) does not fit 32 bits.
  const double dx = static_cast<double>(target->World.X) - g.World.X;
  const double dy = static_cast<double>(target->World.Y) - g.World.Y;
  const double dz = static_cast<double>(target->World.Z) - g.World.Z;
  const double flat = std::sqrt(dx * dx + dz * dz);
  g.hdg = BearingTo(g, target->World);
  SLong pitch = AngleSigned(Math_Lib.ArcTan2(static_cast<SLong>(std::clamp(dy, -1e9, 1e9)),
                                             static_cast<SLong>(std::min(flat, 1e9))));
  // The height is passed in whole kilometres. Without a class, or with a climb angle of 0, the
  // pitch is not limited; a descent is not limited either way.
  const SLong best = g.classtype != nullptr ? g.classtype->BestClimbAng(g.World.Y / 100000) : 0;
  if (best > 0) pitch = std::min(pitch, best);
  g.pitch = ANGLES(pitch);
  MoveAndCheck(g);
  if (std::sqrt(flat * flat + dy * dy) < kCombatRange) g.SetMoveCode(AUTO_COMBAT);
  // Clock multiples of 8192 are about 82 seconds apart. The test follows the range test, so low
  // fuel overrides a switch to combat made on the same tick.
  if ((Now() & 0x1FFF) == 0 && FuelLowForRoute(g, kFuelReserve)) {
    g.SetMoveCode(AUTO_FOLLOWWP);
    g.ai.manoeuvre = kPhaseGoHome;
    if (WayPoint* home = NextOfKind(static_cast<WayPoint*>(g.waypoint), kHomeKind)) {
      g.waypoint = home;
    }
  }
}

// The heading toward goal turned by at most the landing turn of a tick; true when within 35.
bool TurnForLanding(AirStruc& g, Angles goal) {
  // The signed difference takes the shorter way round: from 65000 to 500 is +1036, not -64500.
  const SLong diff = AngleSigned(ANGLES(goal - g.hdg));
  if (std::abs(diff) <= kLandingNear) return true;
  // 909 units a second, about 5 degrees: a tick of 10 centiseconds turns at most 90.
  const SLong step = FrameTime() * 909 / 100;
  g.hdg = ANGLES(g.hdg + std::clamp(diff, -step, step));
  return false;
}

// Phases 7 to 9 are flown here: turn to the heading from circuit point 2 to point 0, fly on until
// point 0 is behind, then turn to the opposite heading and stop. The phases before 7 and after 13
// belong to AutoLanding, so setting 14 hands the SAG back to it.
void Land(AirStruc& g, World* world) {
  RefreshSAGLayout(g, Now());
  const SLong phase = g.ai.ManStep;
  if (phase < 7 || phase > 13) {
    if (world != nullptr) AutoLanding(g, *world);
    return;
  }
  if (phase >= 10) return;
  Coords3D p0{}, p2{};
  // Without both points the SAG keeps its phase and heading and flies on.
  const bool points = AirfieldCircuitPoint(g, 0, p0) && AirfieldCircuitPoint(g, 2, p2);
  if (phase == 7) {
    g.vel_ = kLandingSpeed;
    if (points) {
      const Angles goal = Math_Lib.ArcTan2(p0.X - p2.X, p0.Z - p2.Z);
      if (TurnForLanding(g, goal)) g.ai.ManStep = 8;
    }
    g.pitch = ANGLES_0Deg;
  } else if (phase == 8) {
    // More than a quarter turn off the heading means that point 0 has been passed.
    if (points && std::abs(AngleSigned(ANGLES(BearingTo(g, p0) - g.hdg))) > 16384) {
      g.ai.ManStep = 9;
    }
  } else {
    g.vel_ = kLandingSpeed;
    if (points) {
      const Angles goal = Math_Lib.ArcTan2(p2.X - p0.X, p2.Z - p0.Z);
      if (TurnForLanding(g, goal)) {
        g.vel_ = 0;
        g.ai.ManStep = 14;
        g.manoeuvretime = 255;
      }
    }
    g.pitch = ANGLES_0Deg;
  }
  MoveAndCheck(g);
  AutoThrottle(g, true);
}

// An expanded SAG does not fly itself: its record takes position, attitude, speed, waypoint and
// phase from the lead aircraft. Without a lead nothing changes.
void FollowLead(AirStruc& g) {
  AirStruc* lead = g.fly.expandedsag;
  if (lead == nullptr) return;
  g.World = lead->World;
  g.hdg = lead->hdg;
  g.pitch = lead->pitch;
  g.roll = lead->roll;
  g.vel_ = lead->vel_;
  g.waypoint = lead->waypoint;
  g.ai.manoeuvre = lead->ai.manoeuvre;
  g.ai.ManStep = lead->ai.ManStep;
  item* target = lead->ai.unfriendly;
  const int leadMc = lead->MoveCode();
  if (target == nullptr) {
    if (leadMc != AUTO_COMBAT && leadMc != AUTO_PRECOMBAT) {
      g.SetMoveCode(kSagFollow);
      // A bombing lead without a target leaves the SAG's old target in place.
      if (leadMc != AUTO_BOMB) {
        if (AirStruc* old = AircraftRecord(g.ai.unfriendly)) {
          // Only this SAG's own claim is removed; another attacker of the same target keeps its
          // own.
          if (old->ai.attacker == &g) old->ai.attacker = nullptr;
          g.ai.unfriendly = nullptr;
        }
      }
    }
  } else if (AirStruc* t = AircraftRecord(target)) {
    // When the lead's target belongs to another expanded SAG, the group itself becomes the target,
    // so that SAG is set against SAG.
    if (AirStruc* other = SagOf(t); other != nullptr && other != &g) t = other;
    if (g.ai.unfriendly != t) ai::SetUnfriendly(&g, t);
    if (leadMc == AUTO_COMBAT || leadMc == AUTO_PRECOMBAT) g.SetMoveCode(kSagFollowCombat);
  } else {
    g.ai.unfriendly = target;
  }
  g.ai.moved = 1;
}

// The loss of one element booked in its squad's diary entry. The diary's own damage tracking
// books a record's loss once, by its flight model, and a SAG stands for several aircraft with
// one record: each element is booked here as one aircraft and its crew lost.
void BookElementLoss(AirStruc& group) {
  if (SquadDiary::Playback()) return;
  const DiaryAircraft d = diary_accounting::DescribeAircraft(&group);
  SquadronBase* entry = d.isAircraft ? SquadDiary::SquadOfRef(d.ref) : nullptr;
  if (entry == nullptr) return;
  // The counters are one byte wide and stop at 255 instead of wrapping to 0.
  entry->numlosses = static_cast<UByte>(std::min(255, entry->numlosses + 1));
  entry->numpilotslost = static_cast<UByte>(std::min(255, entry->numpilotslost + d.crew));
}

// A loss on a SAG: a random element of its group is lost.
void LoseOne(AirStruc& group) {
  if (group.fly.numinsag != 0 && group.fly.expandedsag == nullptr) {
    SagGroup* g = GroupOf(group);
    if (g == nullptr) return;
    const SLong v = SAGCountSquadronSize(group);
    if (v > 0) {
      // pick counts down over the aircraft still left: a pick of 2 skips two of them and loses the
      // third. numinsag is not lowered, so the layout keeps the others in their places.
      SLong pick = Math_Lib.rnd(v);
      for (SagElement& e : g->elements) {
        if (!e.Counts()) continue;
        if (pick-- != 0) continue;
        e.anim |= kElementDead | kElementHidden;
        BookElementLoss(group);
        break;
      }
    }
    // The element lost above is already hidden, so KillWholeFlight does not book it a second time.
    if (SAGCountSquadronSize(group) == 0 || group.Status.deadtime != 0) KillWholeFlight(group);
  }
  // An expanded SAG's or a single aircraft's loss is left to the aircraft's own combat.
}

// Each tick banks the SAG toward its target and fits its speed to its pitch. When a round of 15
// seconds has run out, the next phase is chosen and losses may be drawn.
void Combat(AirStruc& g) {
  RefreshSAGLayout(g, Now());
  AirStruc* target = AircraftRecord(g.ai.unfriendly);
  SagGroup* state = GroupOf(g);
  if (target == nullptr || state == nullptr) {
    // The SAG still moves on this tick and follows its route from the next.
    g.TurnStep(0);
    MoveAndCheck(g);
    g.SetMoveCode(AUTO_FOLLOWWP);
    return;
  }
  // Counts and losses below are those of a group, so an expanded aircraft is replaced by its SAG.
  if (AirStruc* own = SagOf(target); own != nullptr) {
    ai::SetUnfriendly(&g, own);
    target = own;
  }
  const double dx = static_cast<double>(target->World.X) - g.World.X;
  const double dy = static_cast<double>(target->World.Y) - g.World.Y;
  const double dz = static_cast<double>(target->World.Z) - g.World.Z;
  const double range = std::sqrt(dx * dx + dy * dy + dz * dz);
  const Angles bearing = BearingTo(g, target->World);
  if (g.ai.manoeuvre != kPhaseBank && g.ai.manoeuvre != kPhaseDive) {
    state->combatTimer = 0;
    g.ai.manoeuvre = kPhaseBank;
    g.manoeuvretime = kCombatRound;
  }
  state->combatTimer += FrameTime();
  const SLong off = AngleSigned(ANGLES(bearing - g.hdg));
  SLong maxRoll = kBankRoll;
  if (g.ai.manoeuvre == kPhaseClimb) {
    maxRoll = kClimbRoll;
    const SLong best = g.classtype != nullptr ? g.classtype->BestClimbAng(g.World.Y / 100000) : 0;
    g.pitch = ANGLES(best);
  } else if (g.ai.manoeuvre == kPhaseDive) {
    maxRoll = kDiveRoll;
    g.pitch = ANGLES(kDivePitch);
  }
  // The roll follows the angle still to turn, so the bank eases off near the target's bearing:
  // while banking, 20000 off gives 13744 and 3000 off gives 3000.
  g.roll = ANGLES(std::clamp<SLong>(off, -maxRoll, maxRoll));
  g.hdg = ANGLES(g.hdg + g.CalcRollTurnRate());
  g.fly.thrustpercent = 100;
  const SLong minvel = g.classtype != nullptr ? g.classtype->Minvel() : 0;
  const SLong dive = g.MaxDiveVel();
  // Level flight gives the middle between the two speeds; the dive's pitch of -1820 gives about 56
  // percent of the way up. The product needs 64 bits: a difference of 1000000 times 16384
  // overflows 32.
  const SLong wanted = minvel + static_cast<SLong>(static_cast<int64_t>(dive - minvel) *
                                                   (16384 - AngleSigned(g.pitch)) / 32768);
  // Speed is in 1/10000 m/s, so it changes by at most 1 m/s each second.
  const SLong step = 100 * FrameTime();
  g.vel_ = g.vel_ < wanted ? std::min(wanted, g.vel_ + step) : std::max(wanted, g.vel_ - step);
  MoveAndCheck(g);
  // SAGMove lowers the countdown after Combat, so a round that runs out is dealt with on the next
  // tick.
  if (g.manoeuvretime == 0) {
    // Height is tested first, so a slow SAG below 1 km does not choose the dive.
    if (g.World.Y < kLowHeight) {
      g.ai.manoeuvre = kPhaseClimb;
    } else if (2 * g.vel_ < 3 * minvel) {
      // Slower than one and a half times the minimum speed: with minvel 500000, below 750000.
      g.ai.manoeuvre = kPhaseDive;
    } else {
      g.ai.manoeuvre = kPhaseBank;
    }
    if (range < kLossRange && g.ai.manoeuvre == kPhaseBank) {
      const SLong a = ai_groups::CountSquadronSize(&g);
      const SLong d = ai_groups::CountSquadronSize(target);
      const double r = RelativeStrength(
          g.classtype != nullptr ? g.classtype->QavetFlagValue(QAVET_PlaneRelativeStrength) : 0);
      const double q =
          RelativeStrength(target->classtype != nullptr
                               ? target->classtype->QavetFlagValue(QAVET_PlaneRelativeStrength)
                               : 0);
      // Both results are drawn before either is applied, so both sides can lose an aircraft in the
      // same round.
      const CombatLosses losses = DrawCombatLosses(Dogfights(*target), a, d, g.ai.combatskill,
                                                   target->ai.combatskill, r, q);
      if (losses.targetLoses) LoseOne(*target);
      if (losses.attackerLoses) LoseOne(g);
    }
    // Tested only at the end of a round, so the combat can run a little past the limit.
    if (state->combatTimer > kCombatLongest || FuelLowForRoute(g, kFuelReserve)) {
      g.ai.manoeuvre = 0;
      GoHome(g);
    }
    g.manoeuvretime = kCombatRound;
  }
  // Going home or being destroyed may have changed the movecode above, and closing must not
  // replace it then.
  if (g.MoveCode() == AUTO_COMBAT && range > kCombatRange) g.SetMoveCode(AUTO_PRECOMBAT);
}

// A noted action is used once: it is cleared at the end even when no branch matches it.
void ActOnWaypoint(AirStruc& g, SagGroup& state) {
  const SLong action = state.pendingAction;
  if (action == 0) return;
  if (action == kActionLand) {
    g.SetMoveCode(AUTO_LANDING);
    g.ai.ManStep = 0;
    diary_accounting::NoteLandingTime(diary_accounting::DescribeAircraft(&g).ref, Now() / 100);
  } else if (action == kActionDisperse) {
    diary_accounting::NoteRaidDispersalTime(diary_accounting::DescribeAircraft(&g).ref,
                                            Now() / 100);
    if (g.ai.manoeuvre >= 16 && g.ai.manoeuvre <= 32) {
      if (auto* wp = static_cast<WayPoint*>(g.waypoint); wp != nullptr && wp->nextwp != nullptr) {
        g.waypoint = wp->nextwp;
      }
    }
  } else if (action >= 10 && action <= 14) {
    g.SetMoveCode(AUTO_BOMB);
  } else if (action == kActionEscortEnd && g.classtype != nullptr &&
             g.classtype->SideStatbin() == 6) {
    SLong guard = 0;
    // Unlike NextOfKind, this starts at the current waypoint and matches the action, not the kind.
    for (auto* wp = static_cast<WayPoint*>(g.waypoint); wp != nullptr && guard < 16384;
         wp = wp->nextwp, ++guard) {
      if (wp->wpaction == kActionDisperse) {
        g.waypoint = wp;
        break;
      }
    }
    // A lead of aerobatic class 2, or one without a class, is kept.
    if (g.fly.leadflight != nullptr && g.fly.leadflight->classtype != nullptr &&
        g.fly.leadflight->classtype->AerobaticClass() != 2) {
      g.fly.leadflight = nullptr;
    }
  }
  state.pendingAction = 0;
  if (g.MoveCode() != AUTO_LANDING) g.ai.ManStep = 0;
  g.ai.manoeuvre = 0;
}

}  // namespace

// Other codes give 0.75, and so does the 0 that Combat passes for an aircraft without a class. The
// q it hands to DrawCombatLosses, a divisor there, is therefore above zero.
double RelativeStrength(SLong code) {
  switch (code) {
    case 17:
      return 0.6;
    case 23:
      return 0.95;
    case 24:
      return 0.85;
    case 25:
      return 1.0;
    case 32:
      return 0.5;
    case 44:
      return 0.9;
    default:
      return 0.75;
  }
}

CombatLosses DrawCombatLosses(bool targetDogfights, SLong a, SLong d, SLong s, SLong t, double r,
                              double q) {
  CombatLosses out;
  // Nothing to lose, or nobody to inflict it: no draw.
  if (a <= 0 || d <= 0) return out;
  // With 256 added, a skill of 0 still counts, and a skill of 256 against 0 doubles the threshold
  // instead of dividing by zero.
  const int64_t sa = int64_t{s} + 256;
  const int64_t ta = int64_t{t} + 256;
  if (!targetDogfights) {
    // With equal skills and 4 against 2, the target's threshold is 9000 and the attacker's 750.
    out.targetLoses = Math_Lib.Rnd() < sa * a * 4500 / (ta * d);
    out.attackerLoses = Math_Lib.Rnd() < ta * d * 1500 / (sa * a);
    return out;
  }
  if (q <= 0) return out;
  // Equal skills and counts with r = q give 4000; 4 against 2 with r = 1.0 and q = 0.5 gives
  // 16000. The attacker loses nothing here: its losses are drawn when the target fights it in
  // turn.
  const double limit = static_cast<double>(sa) * r * 4000.0 * a / (static_cast<double>(ta) * d * q);
  out.targetLoses = Math_Lib.Rnd() < limit;
  return out;
}

// Movecodes 49, 50 and 51 are ways in: each is changed to an ordinary movecode whose handler runs
// on the same tick. A movecode without a case only has its countdown lowered.
void SAGMove(item* it) {
  AirStruc* g = AsSAG(it);
  if (g == nullptr || g->fly.numinsag == 0) return;
  World* world = CurrentWorld();
  switch (g->MoveCode()) {
    case AUTO_FOLLOWWP:
    case kSagFollowWp47:
      FollowRoute(*g, world);
      break;
    case AUTO_TAKEOFF:
      if (world != nullptr) AutoTakeOff(*g, *world);
      if (g->ai.ManStep == 2) g->ai.ManStep = 3;
      RefreshSAGLayout(*g, Now());
      break;
    case AUTO_DEATHGLIDE:
      RefreshSAGLayout(*g, Now());
      if (world != nullptr) AutoDeathGlide(*g, *world);
      break;
    case AUTO_BOMB:
      RefreshSAGLayout(*g, Now());
      if (world != nullptr) AutoBomb(*g, *world);
      break;
    case AUTO_PRECOMBAT:
      Close(*g);
      break;
    case AUTO_LANDING:
      Land(*g, world);
      break;
    case kSagCombat49:
      g->SetMoveCode(AUTO_COMBAT);
      Combat(*g);
      break;
    case kSagFollowWp50:
      g->SetMoveCode(AUTO_FOLLOWWP);
      FollowRoute(*g, world);
      break;
    case kSagBombDone51:
      g->SetMoveCode(AUTO_FOLLOWWP);
      g->ai.unfriendly = nullptr;
      FollowRoute(*g, world);
      break;
    case kSagFollow:
    case kSagFollowCombat:
      FollowLead(*g);
      break;
    case AUTO_COMBAT:
      Combat(*g);
      break;
    default:
      break;
  }
  LowerCountdown(*g);
}

void SAGPeriodic(item* it) {
  AirStruc* g = AsSAG(it);
  if (g == nullptr) return;
  SagGroup* state = GroupOf(*g);
  if (state == nullptr) return;
  // The test for an empty SAG passes over one that follows its expanded aircraft, and one already
  // destroyed, which would otherwise be killed again at each step.
  int mc = g->MoveCode();
  if (mc != kSagFollow && mc != kSagFollowCombat && mc != kSagDestroyed &&
      (g->fly.numinsag == 0 || SAGCountSquadronSize(*g) == 0)) {
    KillWholeFlight(*g);
    return;
  }
  switch (mc) {
    case AUTO_FOLLOWWP:
    case kSagFollowWp47:
      ActOnWaypoint(*g, *state);
      break;
    case AUTO_WAIT4TIME:
      // The SAG waits until the clock reaches the waypoint's time, then takes off toward the next
      // waypoint if there is one.
      if (auto* wp = static_cast<WayPoint*>(g->waypoint); wp != nullptr && Now() >= wp->wptime) {
        g->SetMoveCode(AUTO_TAKEOFF);
        if (wp->nextwp != nullptr) g->waypoint = wp->nextwp;
      }
      break;
    case kSagFollow:
    case kSagFollowCombat:
      CheckSAGCollapse(*g);
      break;
    case AUTO_COMBAT: {
      const auto* t = static_cast<const MobileItem*>(g->ai.unfriendly);
      // The size is tested before the movecode is read, as the target may be an item too small to
      // have one.
      if (t == nullptr || (t->Status.size >= MOBILESIZE && t->MoveCode() == kSagDestroyed)) {
        g->SetMoveCode(AUTO_FOLLOWWP);
      }
      break;
    }
    default:
      break;
  }
  // Read again, because the cases above may have changed it, for example to landing or bombing.
  mc = g->MoveCode();
  if (mc != kSagLand48 && mc != kSagDestroyed && mc != AUTO_DEATHGLIDE && mc != kSagOffMap62) {
    CheckSAGExpansion(*g, mc == AUTO_COMBAT || g->ai.attacker != nullptr);
  }
}

// The action is only noted here and waits for a periodic step on which the SAG follows its route.
// It is read before the waypoint is moved on, since afterwards g.waypoint may be another one.
void SAGWaypointReached(AirStruc& g) {
  SagGroup* state = GroupOf(g);
  auto* wp = static_cast<WayPoint*>(g.waypoint);
  if (state == nullptr || wp == nullptr) return;
  state->pendingAction = wp->wpaction;
  if (g.classtype != nullptr &&
      g.classtype->QavetFlagValue(QAVET_GermanPrimeEscort) == kPrimeEscortCode &&
      wp->wpkind == kPrimeEscortWaypoint && g.fly.leadflight != nullptr &&
      (g.fly.leadflight->classtype == nullptr ||
       g.fly.leadflight->classtype->AerobaticClass() != 2)) {
    g.fly.leadflight = nullptr;
  }
  if (wp->wprange < kNearArrival) g.waypoint = FindUIDBandNode(wp, g);
  g.ai.manoeuvre = 0;
}

// Each aircraft still left is booked before it is hidden, so a second call finds nothing visible
// and books nothing.
void KillWholeFlight(AirStruc& group) {
  group.SetMoveCode(kSagDestroyed);
  if (SagGroup* g = GroupOf(group)) {
    for (SagElement& e : g->elements) {
      if (!e.Visible()) continue;
      // A wreck's loss was booked when its aircraft was lost.
      if (e.Counts()) BookElementLoss(group);
      e.anim |= kElementDead | kElementHidden;
    }
  }
  // Comes last, so that the checks see the new movecode and the hidden elements.
  DoAllSAGChecks(&group);
}

}  // namespace sag
