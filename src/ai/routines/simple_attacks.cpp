// The simple executor's head-on attacks, strafing, slashing and up-and-under attacks, the
// peel-off, flying through cloud and the bail-out. Each is a phase machine on ai.ManStep that
// flies with the simple movers of flight_path.h; a few set attitude or speed outright.

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "ai/common/angle_units.h"
#include "ai/combat/combat_tests.h"
#include "ai/engagement/engagement.h"
#include "ai/routines/flight_path.h"
#include "ai/routines/routine_support.h"
#include "ai/groups/group_queries.h"
#include "ai/guns/gun_step.h"
#include "ai/common/shared_constants.h"
#include "ai/common/shared_helpers.h"
#include "ai/routines/simple_routines.h"
#include "core/math_lib.h"
#include "sim/damage/loss_hooks.h"
#include "sim/movement/movement_primitives.h"
#include "sim/common/sim_item_helpers.h"
#include "world/aircraft_helpers.h"
#include "world/flight_model_record.h"
#include "world/flying_factor.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/manoeuvre.h"
#include "world/persons2.h"
#include "world/sim_thread.h"
#include "world/world_sectors.h"

namespace ai {

namespace {

// ---- Small shared pieces ----

using routine::CoinFlip;
using routine::Sight;
using routine::SightTo;

// A position plus an offset, kept inside the world's coordinate range (the gun lead may be
// as large as its type allows).
Coords3D Plus(const Coords3D& a, const Coords3D& b) {
  auto add = [](SLong p, SLong q) {
    return static_cast<SLong>(std::clamp<SQuad>(SQuad{p} + q, std::numeric_limits<SLong>::min(),
                                                std::numeric_limits<SLong>::max()));
  };
  return {add(a.X, b.X), add(a.Y, b.Y), add(a.Z, b.Z)};
}

// ---- The head-on attack ----

// The lead time (centiseconds) of one axis of the head-on run-in: the time to close the aim
// point's distance at the closing speed in that axis, 0..6000; with no closing speed in the
// axis (a zero divisor) the far end, 6000.
SLong AxisLeadTime(SLong distance, SLong ownVel, SLong targetVel) {
  const SQuad closing = SQuad{ownVel} - SQuad{targetVel};
  if (closing == 0) return 6000;
  return static_cast<SLong>(std::clamp<SQuad>(SQuad{distance} * 10000 / closing, 0, 6000));
}

// The point 2 km ahead of the target along its heading and 750 m above it, led by half the
// target's velocity over the two axes' lead times.
Coords3D HeadOnAimPoint(const AirStruc& ac, const item& target) {
  Coords3D aim = PointAlong(target.World, routine::HeadingOf(target), 200000, 75000);
  SLong tvx = 0, tvy = 0, tvz = 0;
  if (target.Status.size >= MOVINGSIZE) {
    const auto& m = static_cast<const MovingItem&>(target);
    tvx = m.vel_x;
    tvy = m.vel_y;
    tvz = m.vel_z;
  }
  const SLong tx = AxisLeadTime(aim.X - ac.World.X, ac.vel_x, tvx);
  const SLong tz = AxisLeadTime(aim.Z - ac.World.Z, ac.vel_z, tvz);
  const double lead = 0.0001 * (tx + tz) / 2.0;
  aim.X += static_cast<SLong>(tvx * lead);
  aim.Y += static_cast<SLong>(tvy * lead);
  aim.Z += static_cast<SLong>(tvz * lead);
  return aim;
}

// The wingman's target once its group leader rolls in: the first follower of the leader's
// target that flies in a place on the same side of the formation (place bit 4) as the
// wingman, else the leader's target itself.
item* WingmanHeadOnTarget(const AirStruc& ac, item* leadersTarget) {
  AirStruc* t = sim_items::AsAircraft(leadersTarget);
  if (t == nullptr) return leadersTarget;
  int guard = 0;
  for (FormationItem* f = t->follower; f != nullptr && guard < ai_groups::kMaxGroupChain;
       f = f->follower, ++guard) {
    if (f->formation >= kWingPlace && (f->formation & 16) == (ac.formation & 16)) {
      return f;
    }
  }
  return leadersTarget;
}

// Step 1 of a wingman: station 250 m ahead of its slot on the group leader, the speed set
// outright; once the group leader rolls in, a target of its own.
void HeadOnWingmanRunIn(AirStruc& ac, AirStruc& g) {
  ac.SetTimer(0);
  Coords3D aim = ac.FormationPos(&g).pos;
  aim.X -= static_cast<SLong>(SQuad{g.vel_x} * FrameTime() / 10000);
  aim.Y -= static_cast<SLong>(SQuad{g.vel_y} * FrameTime() / 10000);
  aim.Z -= static_cast<SLong>(SQuad{g.vel_z} * FrameTime() / 10000);
  // A stopped leader has no track to lead along.
  if (g.vel_ != 0) {
    aim.X += static_cast<SLong>(SQuad{g.vel_x} * 25000 / g.vel_);
    aim.Y += static_cast<SLong>(SQuad{g.vel_y} * 25000 / g.vel_);
    aim.Z += static_cast<SLong>(SQuad{g.vel_z} * 25000 / g.vel_);
  }
  const Sight s = SightTo(ac, aim);
  SLong roll = BankTable(AngleDiff(ac.hdg, s.hdg));
  if (std::abs(s.range - 25000) <= 5000) roll += Signed(g.roll);
  TurnToHdg(ac, std::clamp<SLong>(roll, -kQuarterTurn, kQuarterTurn));
  PitchTo(ac, s.pitch);
  // The aim point's distance along the leader's track.
  double along = 0.0;
  if (g.vel_ != 0) {
    along = (static_cast<double>(aim.X - ac.World.X) * g.vel_x +
             static_cast<double>(aim.Y - ac.World.Y) * g.vel_y +
             static_cast<double>(aim.Z - ac.World.Z) * g.vel_z) /
            g.vel_;
  }
  const double wanted = g.vel_ + (along - 25000.0) * 10.0;
  // At least 1: SpeedToward reads 0 as its cruising speed; it keeps the least speed itself.
  SpeedToward(ac, static_cast<SLong>(std::clamp(wanted, 1.0, 2.0e9)));
  if (g.ai.manoeuvre == MANOEUVRE_HEADONATTACK && g.ai.ManStep >= 2) {
    SetUnfriendly(&ac, WingmanHeadOnTarget(ac, g.ai.unfriendly));
    ac.ai.ManStep = 2;
  }
}

// Step 1 of the group's first aircraft: to the point ahead of and above the target.
void HeadOnLeaderRunIn(AirStruc& ac, const item& target) {
  const Sight s = SightTo(ac, HeadOnAimPoint(ac, target));
  PitchTo(ac, s.pitch);
  TurnToHdg(ac, GentleBankTable(AngleDiff(ac.hdg, s.hdg)));
  if (s.range < 5000) ac.ai.ManStep = 2;
  TimedEnd(ac);
}

void EndAttack(AirStruc& ac) {
  ac.ai.attackform = 0;
  EndToTransition(ac);
}

// ---- Peel-off ----

// The pitch of the pull-up: 45 degrees; 60 or 120 degrees with the player's aircraft close on
// the right (60 when it lies below).
SLong PeelOffPitch(const AirStruc& ac) {
  const AirStruc* player = Persons2::PlayerGhostAC;
  if (player == nullptr || player == &ac) return 8192;
  const Sight s = SightTo(ac, player->World);
  const SLong off = AngleDiff(s.hdg, ac.hdg);
  if (s.range >= 2500 || off < 8192 || off > 24576) return 8192;
  return s.pitch < 0 ? 10923 : 21845;
}

void StartPullUp(AirStruc& ac) {
  ac.SetTimer(200);
  ac.ai.desiredpitch = static_cast<SWord>(PeelOffPitch(ac));
  ac.ai.ManStep = 2;
}

// The step of the peel-off that waits level for its timer a second time.
constexpr UByte kPeelOffSecondWait = 4;

// ---- Bail-out ----

// The radio words of the bail-out chatter between the buddy and the group leader.
constexpr SLong kBailOutSeen = 66600;
constexpr SLong kBailOutSeenFlags = 53;
constexpr SLong kBailOutAnswer = 66601;
constexpr SLong kBailOutAnswerFlags = 55;

// Once the pilot is away: one time in 20 an RAF aircraft's buddy reports it to the group leader,
// who answers (not in the player's squadron, where the player's own calls are heard).
void BailOutChatter(AirStruc& ac) {
  if (ac.Nationality() != kRaf || ai_groups::PlayerInSquadron(&ac) != nullptr) return;
  if (Math_Lib.rnd(20) != 0) return;
  item* buddy = ai_groups::FindBuddy(&ac);
  item* leader = ai_groups::FindGroupLeader(&ac);
  sim_items::Radio(kBailOutSeen, kBailOutSeenFlags, buddy, &ac, leader);
  sim_items::Radio(kBailOutAnswer, kBailOutAnswerFlags, leader, &ac, buddy);
}

// The step after the chatter: the abandoned aircraft flies on as it was left.
constexpr UByte kBailOutAbandoned = 3;

// How far ahead (cs) the aircraft aims at its target's track: further when the cloud hides it.
constexpr SLong kCloudLeadTime = 1000;
constexpr SLong kCloudHiddenLeadTime = 3000;
constexpr SLong kCloudSlice = 300;
constexpr UByte kCloudSlices = 10;

}  // namespace

// The head-on attack: the group's first aircraft runs in ahead of and above the target, its
// wingmen keep station on it; each rolls inverted, pulls through a split-S and attacks from
// below and behind, firing when the aim is good, then breaks away.
void SimpleHeadOnAttack(AirStruc& ac) {
  item* target = ac.ai.unfriendly;
  if (target == nullptr) {
    ac.ai.attackform = 0;
    EndToSelect(ac);
    return;
  }
  if (ac.ai.ManStep == 0) {
    if (ac.World.Y < target->World.Y) {
      ac.ai.attackform = 0;
      EndToSelect(ac);
      return;
    }
    if (ac.formation == 0) {
      AirStruc* head = ai_groups::FindSAGLeader(target);
      if (head != nullptr && head != target) {
        SetUnfriendly(&ac, head);
        target = head;
      }
    }
    SetThrustPercent(ac, 90);
    ac.SetTimer(6000);
    ac.ai.ManStep = 1;
  }
  switch (ac.ai.ManStep) {
    case 1: {
      AirStruc* g = ac.formation != 0 ? ai_groups::FindGroupLeader(&ac) : nullptr;
      if (g != nullptr && g != &ac) {
        HeadOnWingmanRunIn(ac, *g);
      } else {
        HeadOnLeaderRunIn(ac, *target);
      }
      return;
    }
    case 2:
      // Roll inverted, the heading held.
      TurnToHdg(ac, -kHalfTurn);
      CancelHeadingTurn(ac);
      if (std::abs(Signed(ac.roll)) > 30948) ac.ai.ManStep = 3;
      return;
    case 3:
      // The split-S, flown directly: straight down, then upright on the reverse heading.
      PitchTo(ac, -kQuarterTurn);
      CancelHeadingTurn(ac);
      if (Signed(ac.pitch) == -kQuarterTurn) {
        ac.hdg = ANGLES(ac.hdg - kHalfTurn);
        ac.pitch = ANGLES(-Signed(ac.pitch) - 32767);
        ac.roll = ANGLES(ac.roll - kHalfTurn);
        ac.fly.cpitch = ac.pitch;
        ac.SetTimer(1000);
        ac.ai.ManStep = 4;
      }
      return;
    case 4: {
      const Sight s = SightTo(ac, target->World);
      const SLong aimHdg = WrapSigned(2 * s.hdg - routine::HeadingOf(*target) - kHalfTurn);
      const SLong hdgError = AngleDiff(ac.hdg, aimHdg);
      PitchTo(ac, WrapSigned(2 * s.pitch));
      TurnToHdg(ac, WrapSigned(-2 * hdgError));
      if (s.range < 50000) {
        const SLong m = std::max(std::abs(hdgError), std::abs(AngleDiff(ac.pitch, s.pitch)));
        if (static_cast<double>(s.range) * m * 0.0001 < 1000.0) FireGuns(ac, 100, 1);
      }
      if (routine::TimeUp(ac)) {
        EndAttack(ac);
      } else if (s.range <= 19999) {
        ac.SetTimer(200);
        ac.ai.ManStep = 5;
      }
      return;
    }
    default:
      // Break away: wings level, nose down.
      TurnToHdg(ac, 0);
      PitchTo(ac, -8192);
      if (routine::TimeUp(ac)) EndAttack(ac);
      return;
  }
}

// The head-on pass: the aircraft flies at a point 30 m abeam of the target and breaks or turns
// away when close; passed by, it picks its next manoeuvre by its flying skill.
void SimpleHeadOn(AirStruc& ac) {
  item* target = ac.ai.unfriendly;
  if (target == nullptr) {
    EndToSelect(ac);
    return;
  }
  if (ac.ai.ManStep == 0) {
    SetThrustPercent(ac, 100);
    ac.SetTimer(2000);
    const SLong bearing = SightTo(ac, target->World).hdg;
    ac.ai.desiredhdg =
        static_cast<SWord>(routine::BearingLeftOrAhead(ac, bearing) ? -16384 : 16384);
    ac.ai.ManStep = 1;
  }
  const Coords3D aim =
      PointAlong(target->World, SLong{ac.ai.desiredhdg} + routine::HeadingOf(*target), 3000, 0);
  const Sight s = SightTo(ac, aim);
  PitchTo(ac, std::min(Signed(CalcBestClimbPitch(ac)), s.pitch));
  const SLong skill = FlyingFactor(ac);
  if (ac.ai.ManStep == 1) {
    TurnToHdg(ac, BankTable(AngleDiff(ac.hdg, s.hdg)));
    if (s.range < 60000 && skill < 200) {
      if (CoinFlip()) {
        routine::StartManoeuvre(ac, skill >= 90 ? MANOEUVRE_BREAKTURN : MANOEUVRE_PANICTURN);
      } else {
        ac.ai.ManStep = 2;
      }
    } else if (s.range < 30000) {
      if (CoinFlip()) {
        routine::StartManoeuvre(ac, MANOEUVRE_BREAKTURN);
      } else {
        ac.ai.desiredhdg = static_cast<SWord>(ac.ai.desiredhdg + kHalfTurn);
        ac.ai.ManStep = 2;
      }
    }
    if (ac.ai.ManStep == 1 && ac.ai.manoeuvre == MANOEUVRE_HEADON && routine::TimeUp(ac)) {
      EndToTransition(ac);
    }
    return;
  }
  TurnToHdg(ac, BankTable(AngleDiff(ac.hdg, ac.ai.desiredhdg)));
  SightTo(ac, target->World);
  if (InTargetsRearCone(ac, 14564)) {
    if (AirStruc* player = ai_groups::IsPlayerAC(target)) {
      if (player->follower != nullptr) sim_items::Radio(197683, 65, player->follower, &ac, player);
    }
    const bool first = CoinFlip();
    int next = 0;
    if (skill >= 200) {
      next = first ? MANOEUVRE_TURNINGFIGHT : MANOEUVRE_BREAKTURN;
    } else if (skill >= 90) {
      next = first ? MANOEUVRE_STRAIGHTANDLEVEL : MANOEUVRE_EXTENSION;
    } else {
      next = first ? MANOEUVRE_JINK : MANOEUVRE_MILDSCISSORS;
    }
    routine::StartManoeuvre(ac, next);
    return;
  }
  if (routine::TimeUp(ac)) EndToSelect(ac);
}

// Strafing a landed or taxiing aircraft: a level run-in, a dive with one burst when the aim is
// good, and a climb away.
void SimpleStraffe(AirStruc& ac) {
  AirStruc* target = sim_items::AsAircraft(ac.ai.unfriendly);
  if (target == nullptr || target->vel_ >= 100000) {
    EndToSelect(ac);
    return;
  }
  if (ac.ai.ManStep == 0) {
    SetThrustPercent(ac, 100);
    ac.SetTimer(1000);
    ac.ai.ManStep = 1;
  }
  const Sight s = SightTo(ac, target->World);
  const SLong hdgError = AngleDiff(s.hdg, ac.hdg);
  const SLong bank = std::clamp<SLong>(10 * hdgError, -13744, 13744);
  switch (ac.ai.ManStep) {
    case 1:
      TurnToHdg(ac, bank);
      PitchTo(ac, 0);
      if (s.range < 75000) {
        TurnToHdg(ac, 0);
        ac.SetTimer(2000);
        ac.ai.ManStep = 3;
      } else if (std::abs(hdgError) < 1820 && s.range < 500000) {
        ac.ai.ManStep = 2;
      }
      return;
    case 2: {
      TurnToHdg(ac, bank);
      PitchTo(ac, s.pitch);
      const SLong m = std::max(std::abs(hdgError), std::abs(AngleDiff(s.pitch, ac.pitch)));
      if (s.range < 50000 && static_cast<double>(s.range) * m * 0.0001 < 1000.0) {
        FireGuns(ac, 100, 1);
      }
      // Close in, or (as the manual run) low over the ground: climb away.
      if (s.range < 20000 || ac.World.Y < 9144) {
        ac.SetTimer(1500);
        ac.ai.ManStep = 3;
      }
      return;
    }
    default:
      TurnToHdg(ac, 0);
      PitchTo(ac, 3641);
      TimedEnd(ac);
      return;
  }
}

// The slashing attack: full throttle at the target, then a banked slash across its track
// with the guns led.
void SimpleSlashingAttack(AirStruc& ac) {
  item* target = ac.ai.unfriendly;
  if (target == nullptr) {
    EndToSelect(ac);
    return;
  }
  if (ac.ai.ManStep == 0) {
    ac.fly.thrustpercent = 100;
    ac.SetTimer(1000);
    ac.ai.ManStep = 1;
  }
  Sight s = SightTo(ac, target->World);
  if (ac.ai.ManStep == 1) {
    PitchTo(ac, s.pitch);
    RollForHeading(ac, s.hdg);
    const SLong pitchError = AngleDiff(s.pitch, ac.pitch);
    if (s.range <= 49999 && std::abs(AngleDiff(s.hdg, ac.hdg)) <= 5460 &&
        std::abs(pitchError) < 5461) {
      ac.SetTimer(2000);
      ac.ai.ManStep = 2;
      return;
    }
    if (routine::TimeUp(ac)) EndToSelect(ac);
    return;
  }
  s = SightTo(ac, Plus(target->World, LeadOffset(ac, *target)));
  SLong x = static_cast<SLong>((55000.0 - s.range) / 30000.0 * 5461.0);
  if (Signed(ac.roll) < 0) x = -x;
  const SLong bank = AngleDiff(s.hdg + x, ac.hdg) < 0 ? -10923 : 10923;
  TurnToHdg(ac, bank);
  PitchTo(ac, s.pitch);
  if (routine::TimeUp(ac) || s.range <= 9999) EndToTransition(ac);
}

// Up and under: the aircraft drops to a point behind and below the target, then climbs into it
// with the guns led and hands over to the turning fight.
void SimpleUpAndUnder(AirStruc& ac) {
  item* target = ac.ai.unfriendly;
  if (target == nullptr) {
    EndToSelect(ac);
    return;
  }
  if (ac.ai.ManStep == 0) {
    // The throttle of the pursuits it belongs to.
    SetThrustPercent(ac, ThrustFrac());
    ac.SetTimer(3000);
    ac.ai.ManStep = 1;
  }
  if (ac.ai.ManStep == 1) {
    const Sight s =
        SightTo(ac, PointAlong(target->World, routine::HeadingOf(*target), -30000, -10000));
    PitchTo(ac, s.pitch);
    RollForHeading(ac, s.hdg);
    if (s.range < 1000) {
      ac.SetTimer(3000);
      ac.ai.ManStep = 2;
      return;
    }
    TimedEnd(ac);
    return;
  }
  SightTo(ac, target->World);
  const Sight s = SightTo(ac, Plus(target->World, LeadOffset(ac, *target)));
  PitchTo(ac, s.pitch);
  RollForHeading(ac, s.hdg);
  if (s.range <= 19999) {
    routine::StartManoeuvre(ac, MANOEUVRE_TURNINGFIGHT);
    ac.SetTimer(1500);
    return;
  }
  TimedEnd(ac);
}

// The peel-off: level, then a roll to the side of the target and a pull up, then after the
// target.
void SimplePeelOff(AirStruc& ac) {
  if (ac.ai.ManStep == 0) {
    if (BelowSpeedGuard(ac, 0.6)) return;
    if (ac.World.Y < 15240) {
      EndToSelect(ac);
      return;
    }
    SetThrustPercent(ac, 100);
    const SLong bearing =
        ac.ai.unfriendly != nullptr ? SightTo(ac, ac.ai.unfriendly->World).hdg : Signed(ac.hdg);
    ac.ai.desiredroll =
        static_cast<SWord>(routine::BearingLeftOrAhead(ac, bearing) ? -16384 : 16384);
    ac.SetTimer(200);
    ac.ai.ManStep = 1;
  }
  switch (ac.ai.ManStep) {
    case 1:
    case kPeelOffSecondWait:
      TurnToHdg(ac, 0);
      PitchTo(ac, 0);
      if (!routine::TimeUp(ac)) return;
      if (ac.ai.ManStep == kPeelOffSecondWait ||
          (RollWithin(ac, 0, 545) && PitchRefWithin(ac, 0, 545))) {
        StartPullUp(ac);
      } else {
        ac.SetTimer(200);
        ac.ai.ManStep = kPeelOffSecondWait;
      }
      return;
    case 2:
      TurnToHdg(ac, ac.ai.desiredroll);
      PitchTo(ac, ac.ai.desiredpitch);
      if (routine::TimeUp(ac)) {
        ac.SetTimer(1000);
        ac.ai.ManStep = 3;
      }
      return;
    default:
      if (item* target = ac.ai.unfriendly) {
        const Sight s = SightTo(ac, target->World);
        PitchTo(ac, s.pitch);
        RollForHeading(ac, s.hdg);
      } else {
        TurnToHdg(ac, 0);
        PitchTo(ac, 0);
      }
      TimedEnd(ac);
      return;
  }
}

// Flying through cloud: the aircraft drops its target and flies for where the target will be,
// in slices of 3 s, ten at most.
void SimpleFlyThroughCloud(AirStruc& ac) {
  if (ac.ai.ManStep == 0) {
    if (item* target = ac.ai.unfriendly) {
      const SLong lead = GetLandscapeHooks().lineOfSightClear(ac.World, target->World)
                             ? kCloudLeadTime
                             : kCloudHiddenLeadTime;
      Coords3D ahead = target->World;
      if (target->Status.size >= MOVINGSIZE) {
        const auto& m = static_cast<const MovingItem&>(*target);
        ahead.X += static_cast<SLong>(SQuad{m.vel_x} * lead / 10000);
        ahead.Y += static_cast<SLong>(SQuad{m.vel_y} * lead / 10000);
        ahead.Z += static_cast<SLong>(SQuad{m.vel_z} * lead / 10000);
      }
      const Sight s = SightTo(ac, ahead);
      ac.ai.desiredhdg = static_cast<SWord>(s.hdg);
      ac.ai.desiredpitch = static_cast<SWord>(s.pitch);
      SetUnfriendly(&ac, nullptr);
    } else {
      ac.ai.desiredhdg = static_cast<SWord>(Signed(ac.hdg));
      ac.ai.desiredpitch = static_cast<SWord>(Signed(ac.pitch));
    }
    ac.SetTimer(kCloudSlice);
    ac.ai.ManStep = 1;
  }
  ac.ai.desiredroll = static_cast<SWord>(BankTable(AngleDiff(ac.hdg, ac.ai.desiredhdg)));
  TurnToHdg(ac, ac.ai.desiredroll);
  PitchTo(ac, ac.ai.desiredpitch);
  if (!routine::TimeUp(ac)) return;
  if (ac.ai.ManStep < kCloudSlices) {
    ac.ai.ManStep = static_cast<UByte>(ac.ai.ManStep + 1);
    ac.SetTimer(kCloudSlice);
  } else {
    EndToSelect(ac);
  }
}

// The bail-out: the throttle closed, the pilot out at once and the attacker let go; the
// aircraft rolls inverted and its nose comes up.
void SimpleBailOut(AirStruc& ac) {
  if (ac.ai.ManStep == 0) {
    if (ac.fly.pModel != nullptr) ac.fly.pModel->BailOut = 1;
    SetThrustPercent(ac, 0);
    if (World* world = CurrentWorld()) GetLossHooks().bailOut(ac, *world);
    if (AirStruc* target = sim_items::AsAircraft(ac.ai.unfriendly)) SetUnfriendly(target, nullptr);
    ac.ai.ManStep = 1;
  }
  TurnToHdg(ac, -kHalfTurn);
  switch (ac.ai.ManStep) {
    case 1:
      PitchTo(ac, 0);
      if (std::abs(Signed(ac.roll)) > 24576) {
        ac.SetTimer(100);
        ac.ai.ManStep = 2;
      }
      return;
    case 2:
      PitchTo(ac, 5461);
      if (routine::TimeUp(ac)) {
        BailOutChatter(ac);
        ac.ai.ManStep = kBailOutAbandoned;
      }
      return;
    default:
      PitchTo(ac, 5461);
      return;
  }
}

}  // namespace ai
