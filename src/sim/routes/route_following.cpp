// The handlers of aircraft that fly their route or fly with or towards others outside combat:
// waypoint following (and telling the leader), the training leader the player follows, the
// player's aircraft in accelerated flight, and closing on a target before combat.

#include "sim/damage/death_sequences.h"
#include "sim/routes/route_following.h"

#include <algorithm>
#include <cstdio>

#include "core/debug_trace.h"
#include "core/error_reporter.h"
#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "sim/movement/formation_keeping.h"
#include "sim/transients/later_effects.h"
#include "sim/movement/manoeuvre_step.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/move_item.h"
#include "sim/movement/movecode.h"
#include "sim/movement/movecode_handlers.h"
#include "sim/movement/movement_primitives.h"
#include "sim/routes/routes.h"
#include "sim/common/sim_item_helpers.h"
#include "sim/common/sim_shared.h"
#include "sim/routes/takeoff_landing.h"
#include "sim/transients/tick_steps.h"
#include "world/ai_hooks.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/flight_hooks.h"
#include "world/flight_model_record.h"
#include "world/frontend_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/player_aircraft.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"
#include "world/views_hooks.h"
#include "world/waypoint.h"

namespace {

using manoeuvre_step::SetStep;
using sim_items::AsAircraft;
using sim_items::Radio;
using sim_shared::GroundUnder;
using sim_shared::kMaxFlightChain;
using sim_shared::kModeAccelerated;
using sim_shared::kModeAcceleratedLanding;
using sim_shared::kModeAcceleratedToTarget;
using sim_shared::kSameRouteSquared;
using sim_shared::kSlowDownBits;

constexpr UWord kPitchReached = 0x04;
constexpr UWord kHeadingReached = 0x08;
constexpr UWord kSpeedReached = 0x10;
// The three bits above together, 0x04 + 0x08 + 0x10 = 0x1C. While all are set and the countdown
// still runs, AutoFollowWp does no steering and just moves the aircraft.
constexpr UWord kAllReached = 0x1C;
// Within this of the waypoint (and behind it) the aircraft no longer climbs or turns for it.
constexpr SLong kNearWaypoint = 185196;
// Taken off the best climb speed when slow-down bits are set in formationword, so that an aircraft
// told to fly slower still counts as fast enough to climb.
constexpr SLong kSlowDownMargin = 100000;
// Bank limits: 30, 45, 60 and 75.5 degrees.
constexpr SLong kBank30 = 5461;
// Angles run 65536 to the full circle, so 45 degrees is 65536 / 8 = 8192 and 60 degrees is 65536 /
// 6, rounded to 10923.
constexpr SLong kBank45 = 8192;
constexpr SLong kBank60 = 10923;
constexpr SLong kBank75 = 13744;
// The nearer the waypoint, the steeper the bank BankLimit allows. The comparisons are strict, so
// at exactly 1000000 the limit is still 30 degrees.
constexpr SLong kRangeBank45 = 1000000;
constexpr SLong kRangeBank60 = 600000;
constexpr SLong kRangeBank75 = 300000;
// Arrival radius grown for a flight leader with its lead flight on the same waypoint.
constexpr SLong kArrivalGrowthReached = 1000000;
constexpr SLong kArrivalGrowth = kNearWaypoint;
// The countdown of a re-aim by the range left.
constexpr SLong kRangeLongHold = 500000;
constexpr SLong kRangeShortHold = 50000;
constexpr UWord kLongHold = 1000;
constexpr UWord kShortHold = 100;
constexpr UWord kNoHold = 1;
// Movecodes of a leader that is a group record. FormationLeaderSameRoute then looks at its
// expandedsag instead of the record itself.
constexpr UByte kGroupCodeA = 60;
constexpr UByte kGroupCodeB = 61;
// The arrival announcement.
constexpr SLong kAnnounceMargin = 250000;
constexpr double kAnnounceSpeedShare = 0.15;
constexpr SLong kRadioArriving = 262821;
constexpr SLong kRadioArrivingPriority = 102;
// Engagements with the player.
constexpr double kNearSquared = 9.0e10;
constexpr SLong kDecisionFighterOnBomber = 16;
constexpr SLong kDecisionEngage = 57;
// Distances are compared squared, which saves the root: this is 400000 squared, and the limit for
// the player's engagements above is 300000 squared.
constexpr double kStragglerSquared = 1.6e11;
// Skills forced in a pilot campaign, by the SPC skill setting 0 to 5.
constexpr UByte kForcedSkill[] = {225, 180, 90, 135, 45, 0};
// Also the number of entries in kForcedSkill, so it serves both as "no setting" and as the upper
// bound of the index. It must grow with the table.
constexpr SLong kNoForcedSkill = 6;
constexpr UByte kPilotMorale = 200;
constexpr SLong kPilotCampaign = 4;
constexpr float kEngineFailureMargin = 10.0f;
constexpr SLong kDeathEngineFailure = 10;
// What the flight model is told of a loss by engine failure on the route: the kind of loss and
// the rule that decided it.
constexpr SLong kRouteLossEngineFailure = 7;
constexpr SLong kOverrideRouteEngineFailure = 53;
// The set pieces of single missions: in (24, 5) a skill-less RAF fighter flies as a skilled one;
// in (11, 2) and (12, 2) a lone enemy and the player's aircraft take each other on.
constexpr SLong kSetPieceSkillMission = 24, kSetPieceSkillVariant = 5;
constexpr UByte kSetPieceSkill = 135;
constexpr SLong kDuelMission = 11, kDuelMissionBoth = 12, kDuelVariant = 2;
constexpr SLong kDecisionDuel = 22;
// Once in 2048 model steps the engagement timing word of an aircraft flying its route is
// cleared.
constexpr UWord kTimingResetMask = 0x7ff;
// The training leader.
constexpr SLong kRadioTrainingStart = 197223;
constexpr SLong kRadioTrainingPriority = 576;
constexpr SLong kRadioOnTail = 66155;
constexpr SLong kRadioLostYou = 66156;
constexpr SLong kRadioScoreHigh = 197219;
constexpr SLong kRadioScoreMid = 197212;
constexpr SLong kRadioScoreLow = 131680;
constexpr SLong kTrainingTime = 12000;
// The score is frame time spent on the leader's tail, so it compares directly with kTrainingTime:
// 9000 is three quarters of 12000, and the 6000 below is half.
constexpr SLong kScoreHigh = 9000;
constexpr SLong kScoreMid = 6000;
constexpr SLong kTailRange = 25000;
constexpr SLong kTailClose = 2000;
constexpr SLong kTailLost = 50000;
constexpr UByte kManoeuvreStart = 22;
constexpr UByte kManoeuvreClimbAway = 54;
constexpr SLong kTrainingFloor = 30480;
// Nineteen entries, matching the literal 19 in the draw of AutoFollowTheLeader; change both
// together. Each code must also stand in kFlownManoeuvres, or the leader would be given a
// manoeuvre it does not fly and would choose no further one.
constexpr UByte kTrainingManoeuvres[] = {0x11, 0x12, 0x14, 0x15, 0x16, 0x22, 0x2a, 0x2c, 0x2d, 0x2e,
                                         0x30, 0x31, 0x32, 0x33, 0x35, 0x3a, 0x3d, 0x40, 0x44};
// The training manoeuvres plus 47 and 54. 54 is kManoeuvreClimbAway, which is set by height and
// not by the draw, but must be flown all the same.
constexpr UByte kFlownManoeuvres[] = {17, 18, 20, 21, 22, 34, 42, 44, 45, 46, 47,
                                      48, 49, 50, 51, 53, 54, 58, 61, 64, 68};
// Accelerated flight.
constexpr SLong kLowAboveGround = 3048;
constexpr SLong kHighAboveGround = 30480;
// The accelerated modes beside kModeAccelerated (4), kModeAcceleratedToTarget (7) and
// kModeAcceleratedLanding (8).
constexpr UByte kModeAcceleratedHigh = 5;
constexpr UByte kModeAcceleratedToItem = 6;
// The gear bytes of a single aircraft's animation data with the gear fully up.
constexpr UByte kGearUp = 255;
// Closing on a target.
constexpr SLong kChannelPreCombat = 44;
constexpr UByte kManoeuvreLookForTarget = 0x4a;
constexpr UByte kManoeuvreBreakOff = 0x4b;
constexpr UByte kNameBreakOff = 9;
constexpr SLong kRadioBreakOff = 263545;
constexpr SLong kRadioBreakOffPriority = 52;
// 150000 squared: a follower engages from this distance on its own account, while the aircraft
// that leads waits for kEngageRange.
constexpr double kEngageFollowerSquared = 2.25e10;
constexpr SLong kEngageRange = 400000;
// Between kEngageRange and this the aircraft keeps closing: at 600000 it neither engages nor gives
// up.
constexpr SLong kGiveUpRange = 800000;
constexpr UWord kCloseHoldFar = 500;
constexpr UWord kCloseHoldNear = 50;

// Gives -1 for a null aircraft or one without a type, which matches none of the classes 0, 1 and
// 2, so callers can compare the result without a null check of their own.
SLong AerobaticClassOf(const AirStruc* aircraft) {
  return aircraft != nullptr && aircraft->classtype != nullptr
             ? aircraft->classtype->AerobaticClass()
             : -1;
}

// The top bit is dropped here, and the readers in this file mask with 0x7f as well before they
// compare codes.
void SetManoeuvre(AirStruc& aircraft, UByte code) {
  aircraft.ai.manoeuvre = static_cast<UByte>(code & 0x7f);
}

// Back on the route: the reached bits and the countdown cleared.
void BackOnRoute(AirStruc& aircraft) {
  aircraft.SetMoveCode(AUTO_FOLLOWWP);
  // Old bits left set with a running countdown would make FlyRoute take the axes as settled and
  // hold the course of the earlier flying.
  aircraft.formationword &= static_cast<UWord>(~FORMATION_REACHED_BITS);
  aircraft.SetTimer(0);
}

void SetReachedBit(AirStruc& aircraft, UWord bit, bool on) {
  if (on) {
    aircraft.formationword |= bit;
  } else {
    aircraft.formationword &= static_cast<UWord>(~bit);
  }
}

void PreCombatTrace(const char* format, const AirStruc& aircraft) {
  if (!debug_trace::ChannelOn(kChannelPreCombat)) return;
  {
    debug_trace::Append("test21.txt", format,
                        static_cast<unsigned>(reinterpret_cast<uintptr_t>(&aircraft)));
  }
}

// Without a flight model the count is 0, which passes every test of the form (steps & mask) == 0.
// AutoFollowWp therefore checks for a model before it uses such a test.
UWord ModelSteps(const AirStruc& aircraft) {
  return aircraft.fly.pModel != nullptr ? aircraft.fly.pModel->StepCount : 0;
}

bool PilotCampaign() {
  return GetFrontendHooks().gameMode() == kPilotCampaign;
}

// The waypoint lies 90 degrees or more off the heading.
bool WaypointBehind(const AirStruc& aircraft) {
  // The unsigned 16-bit wrap does the range test. Straight ahead the difference is 0, less 0x4000
  // gives 0xC000: not behind. Dead astern 0x8000 gives 0x4000: behind. Exactly 90 degrees off
  // counts on one side (0x4000 gives 0) but not on the other (0xC000 gives 0x8000).
  return static_cast<UWord>(aircraft.hdg - Intercept().hdg - 0x4000) < 0x8000;
}

void ForcedSkills(AirStruc& aircraft) {
  if (!PilotCampaign()) return;
  aircraft.ai.morale = kPilotMorale;
  const TLXValues& tlx = TLX_Values;
  // An aircraft of a nationality other than 1 or 2 keeps this value and so its own skill.
  SLong setting = kNoForcedSkill;
  if (aircraft.Nationality() == 2) setting = tlx.SPC_Skill_LUF;
  if (aircraft.Nationality() == 1) setting = tlx.SPC_Skill_RAF;
  // Also keeps a setting outside 0 to 5 from indexing past the table. The morale above has been
  // set by then, whatever the outcome here.
  if (setting < 0 || setting >= kNoForcedSkill || tlx.Do_You_Want_Random_Mixed_Squad_skills) return;
  aircraft.ai.combatskill = kForcedSkill[setting];
}

// A damaged engine starts failing; once it has stopped the aircraft, the crew bails out (not
// the player's) and the aircraft goes down.
void RouteEngineFailure(AirStruc& aircraft, World& world) {
  if (!aircraft.Anim.IsNull()) {
    // Failing begins 10 below the configured level: with a level of 60, an engine byte of 50 on
    // either side is enough.
    const float level = TLX_Values.EngineFailureLevel - kEngineFailureMargin;
    if (aircraft_anim::Byte(aircraft, aircraft_anim::ENGINELEFT) >= level ||
        aircraft_anim::Byte(aircraft, aircraft_anim::ENGINERIGHT) >= level) {
      aircraft.ai.enginefailing = 1;
    }
  }
  // The failing flag stays set from an earlier step, so this waits until the speed has come down
  // to 0. The done flag lets the loss be carried out once only.
  if (aircraft.ai.enginefailing == 0 || aircraft.ai.enginefailuredone != 0 || aircraft.vel_ != 0) {
    return;
  }
  aircraft.ai.enginefailuredone = 1;
  // The cause is written into the model before the death movecode is set or the crew bails out, so
  // it is in place for whatever those steps do with the model.
  if (Model* model = aircraft.fly.pModel) {
    model->typeofloss = kRouteLossEngineFailure;
    model->AutoDeathSequenceOverride = kOverrideRouteEngineFailure;
  }
  // The player's aircraft, and the one held in ControlledAC2, go straight to the death movecode
  // without BailOut.
  if (IsPlayerAC(&aircraft) != nullptr || &aircraft == Manual_Pilot.ControlledAC2) {
    SetDeathMovecode(aircraft, kDeathEngineFailure);
    return;
  }
  BailOut(aircraft, world);
  // With the crew ejected the movecode is left as BailOut made it; otherwise the aircraft still
  // has to be sent down here.
  if (!aircraft.weap.Ejected()) SetDeathMovecode(aircraft, kDeathEngineFailure);
}

// The single mission chosen in the front end, outside a campaign; false when none.
bool SelectedSingleMission(SLong& mission, SLong& variant) {
  // In a campaign it returns before mission and variant are written, so callers must not read them
  // after a false result.
  if (IsCampaignMode(GetFrontendHooks().gameMode())) return false;
  mission = variant = -1;
  return GetFrontendHooks().singleMission(mission, variant);
}

void SetPieceSkill(AirStruc& aircraft) {
  SLong mission, variant;
  // The order of the tests matters: SelectedSingleMission fills mission and variant, and the short
  // circuit keeps them from being read when it returns false. The cheap tests in front spare most
  // calls of the hook.
  if (aircraft.Nationality() != 1 || aircraft.ai.combatskill != 0 ||
      AerobaticClassOf(&aircraft) != 2 || !SelectedSingleMission(mission, variant) ||
      mission != kSetPieceSkillMission || variant != kSetPieceSkillVariant) {
    return;
  }
  aircraft.ai.combatskill = kSetPieceSkill;
}

// Sets up fights between a lone aircraft on its route and the player's aircraft nearby. It runs in
// each route step, so decisionmade is set with every engagement made here and stops it from being
// ordered again.
void EngagementsWithPlayer(AirStruc& aircraft) {
  AirStruc* ghost = Persons2::PlayerGhostAC;
  const AirStruc* seen = Persons2::PlayerSeenAC;
  const AiHooks& ai = GetAiHooks();
  if (ghost == nullptr || &aircraft == ghost || aircraft.ai.decisionmade != 0 || PilotCampaign() ||
      ai.countSquadronSize(&aircraft) != 1) {
    return;
  }
  if (aircraft.DistanceSquared(ghost->World) >= kNearSquared) return;
  const SLong own = AerobaticClassOf(&aircraft);
  const SLong ghostClass = AerobaticClassOf(ghost);
  const bool otherSide = aircraft.Nationality() != ghost->Nationality();
  // The set-piece duels of two single missions: a fighter near the player's fighter.
  const bool friendOfBoth =
      !otherSide && seen != nullptr && aircraft.Nationality() == seen->Nationality();
  SLong mission, variant;
  // AerobaticClassOf gives -1 for a null seen aircraft, so the ghost's class alone can satisfy the
  // test. SelectedSingleMission stands before the variant is read, since it is what fills it.
  if ((own == 1 || own == 2) && !friendOfBoth && (ghostClass == 2 || AerobaticClassOf(seen) == 2) &&
      SelectedSingleMission(mission, variant) && variant == kDuelVariant) {
    if (mission == kDuelMission) {
      ai.setEngage(&aircraft, ghost, kDecisionDuel, 0, 0);
      ai.setEngage(ghost, &aircraft, kDecisionEngage, 0, 0);
      aircraft.ai.decisionmade = 1;
    } else if (mission == kDuelMissionBoth) {
      ai.setEngage(&aircraft, ghost, kDecisionEngage, 0, 0);
      ai.setEngage(ghost, &aircraft, kDecisionEngage, 0, 0);
      aircraft.ai.decisionmade = 1;
    }
  }
  // The duels above may pair aircraft of the same side; the general rules below may not.
  if (!otherSide) return;
  // Outside them a fighter attacks a bomber the player flies, and the player's fighter takes on
  // a bomber.
  if (own == 2 && ghostClass == 0) {
    ai.setEngage(&aircraft, ghost, kDecisionFighterOnBomber, 0, 0);
    aircraft.ai.decisionmade = 1;
  } else if (own == 0 && ghostClass == 2) {
    // The player's aircraft is the one ordered to attack, but the flag is set on the bomber,
    // because it is the bomber's own route step that runs this code.
    ai.setEngage(ghost, &aircraft, kDecisionEngage, 0, 0);
    aircraft.ai.decisionmade = 1;
  }
}

// A nonzero answer from shouldGoHome rules an aircraft out as a helper in StragglerDrawsFighter,
// both as the starting point of a group search and as the member chosen.
bool FightsForHome(AirStruc& member) {
  return GetAiHooks().shouldGoHome(&member) != 0;
}

// A straggling bomber draws the nearest fighter of the other side that fights a healthy bomber.
void StragglerDrawsFighter(AirStruc& bomber) {
  if (AerobaticClassOf(&bomber) != 0 || bomber.ai.islimpinghome == 0) return;
  const AiHooks& ai = GetAiHooks();
  double best = kStragglerSquared;
  AirStruc* chosen = nullptr;
  // Each known fighter that qualifies opens a search of its whole group, and best shrinks with
  // each find. With a member found at 200000, a later fighter at 300000 no longer opens its group.
  for (SLong i = 0; i < AI_KNOWN_AIRCRAFT; ++i) {
    AirStruc* e = ai.knownAircraft(i);
    if (e == nullptr || e->Nationality() == bomber.Nationality() || AerobaticClassOf(e) != 2 ||
        e->MoveCode() != AUTO_COMBAT || e->ai.unfriendly == nullptr || e->Status.deadtime != 0 ||
        FightsForHome(*e) || bomber.DistanceSquared(e->World) >= best) {
      continue;
    }
    // Starts at the head of the group so that all its flights are walked; an aircraft without such
    // a leader is its own start.
    AirStruc* flight = ai.findSAGLeader(e);
    if (flight == nullptr) flight = e;
    // The counters bound both walks, over flights and over followers, so that a chain linked back
    // on itself cannot hang the step.
    for (int f = 0; flight != nullptr && f < kMaxFlightChain;
         ++f, flight = flight->fly.nextflight) {
      FormationItem* it = flight;
      for (int m = 0; it != nullptr && m < kMaxFlightChain; ++m, it = it->follower) {
        AirStruc* member = AsAircraft(it);
        if (member == nullptr) continue;
        const double squared = bomber.DistanceSquared(member->World);
        const AirStruc* target = AsAircraft(member->ai.unfriendly);
        // The member's target must itself be a bomber that is not limping home. A fighter already
        // on a straggler, or in combat with another fighter, is left where it is.
        if (squared < best && member->MoveCode() == AUTO_COMBAT && !FightsForHome(*member) &&
            AerobaticClassOf(member) == 2 && member->Status.deadtime == 0 && target != nullptr &&
            AerobaticClassOf(target) == 0 && target->ai.islimpinghome == 0) {
          best = squared;
          chosen = member;
        }
      }
    }
  }
  if (chosen == nullptr) return;
  AirStruc* flight = ai.findSAGLeader(chosen);
  if (flight == nullptr) flight = chosen;
  // One attacker from a group is enough: if any member already has this bomber as its target,
  // nothing is ordered. Without this, the call in every route step would pull one fighter after
  // another off its fight.
  for (int f = 0; flight != nullptr && f < kMaxFlightChain; ++f, flight = flight->fly.nextflight) {
    FormationItem* it = flight;
    for (int m = 0; it != nullptr && m < kMaxFlightChain; ++m, it = it->follower) {
      const AirStruc* member = AsAircraft(it);
      if (member != nullptr && member->ai.unfriendly == &bomber) return;
    }
  }
  ai.setEngage(chosen, &bomber, kDecisionEngage, 0, 0);
}

// The leader whose formation the aircraft keeps while both fly the same route.
AirStruc* FormationLeaderSameRoute(AirStruc& aircraft) {
  AirStruc* f = AsAircraft(GetTargetOrLeader(aircraft));
  // An aircraft that has no leader, is its own leader, has a different waypoint or is too far away
  // gets null, and then steers for the waypoint itself.
  if (f == nullptr || f == &aircraft || f->waypoint != aircraft.waypoint ||
      aircraft.DistanceSquared(f->World) >= kSameRouteSquared) {
    return nullptr;
  }
  const UByte code = aircraft.MoveCode();
  // An aircraft in AUTO_TELLLEADER keeps formation whatever movecode its leader has; the others
  // need the same movecode as the leader.
  if (code == AUTO_TELLLEADER) return f;
  const UByte theirs = f->MoveCode();
  if (theirs == kGroupCodeA || theirs == kGroupCodeB) {
    AirStruc* expanded = f->fly.expandedsag;
    return expanded != nullptr && expanded->MoveCode() == code ? expanded : nullptr;
  }
  return theirs == code ? f : nullptr;
}

// Reads the shared Intercept range, so the aim must have been worked out first. Layouts 3 and 4
// get 60 degrees at any range. For the others 1200000 gives 30, 800000 gives 45 and 500000 gives
// 60 degrees; below 300000 every layout gets 75.5.
SLong BankLimit(const AirStruc& aircraft) {
  const UWord layout = aircraft.formpos & 7;
  SLong limit;
  if (layout == 3 || layout == 4) {
    limit = kBank60;
  } else {
    limit = Intercept().range < kRangeBank60   ? kBank60
            : Intercept().range < kRangeBank45 ? kBank45
                                               : kBank30;
  }
  if (Intercept().range < kRangeBank75) limit = kBank75;
  return limit;
}

// Steers pitch, heading and speed separately. An axis whose reached bit is set is skipped while
// the countdown runs; once it has expired all three are steered anew, arrival is tested and the
// countdown set by the range left.
void FlyRoute(AirStruc& aircraft, bool expired) {
  const bool running = !expired;
  RouteAimPoint(aircraft);
  // A copy from before the steering. When the pitch step clears the speed bit below, the speed
  // test still sees the old value, so the change takes effect in the next step.
  const UWord reached = aircraft.formationword;

  if (!((reached & kPitchReached) != 0 && running)) {
    const Angles best = CalcBestClimbPitch(aircraft);
    // The aircraft is never aimed to climb steeper than its best climb pitch, however high the
    // waypoint lies. AngleSigned is needed because the raw angle has no negative values for a
    // dive.
    if (AngleSigned(Intercept().pitch) > AngleSigned(best)) Intercept().pitch = best;
    if (Intercept().range > kNearWaypoint) {
      SLong climb = aircraft.BestClimbSpeed();
      if ((reached & kSlowDownBits) != 0) climb -= kSlowDownMargin;
      const SLong pitch = AngleSigned(Intercept().pitch);
      // A shallow climb is flown at the best climb pitch if the speed allows: with a best pitch of
      // 1000 and 400 needed, it climbs at 1000 and gains its height early. Level flight and dives
      // are left alone. A lower climb speed applies under slow-down.
      if (pitch > 0 && pitch < AngleSigned(best) &&
          static_cast<ULong>(aircraft.vel_) >= static_cast<ULong>(climb)) {
        Intercept().pitch = best;
      }
    } else if (WaypointBehind(aircraft)) {
      // Close to a waypoint already passed, the angle to it would swing steeply, so the aircraft
      // is aimed level.
      Intercept().pitch = ANGLES_0Deg;
    }
    const bool pitched = SteerToWaypoint(aircraft);
    SetReachedBit(aircraft, kPitchReached, pitched);
    // Speed changes while the pitch is still moving, so an earlier speed result no longer holds
    // and is dropped.
    if (!pitched) SetReachedBit(aircraft, kSpeedReached, false);
  }

  if (!((reached & kHeadingReached) != 0 && running)) {
    if (Intercept().range < kNearWaypoint && WaypointBehind(aircraft))
      Intercept().hdg = aircraft.hdg;
    SetReachedBit(aircraft, kHeadingReached, TurnToHdgIntercept(aircraft));
    const SLong limit = BankLimit(aircraft);
    // Clamped after the turn step, on the signed angle so that left and right banks are treated
    // alike: with a limit of 5461, a roll of 8000 becomes 5461 and -8000 becomes -5461.
    aircraft.roll = ANGLES(std::clamp<SLong>(AngleSigned(aircraft.roll), -limit, limit));
  }

  if (!((reached & kSpeedReached) != 0 && running)) {
    SetReachedBit(aircraft, kSpeedReached, SpeedToWaypoint(aircraft));
  }

  if (expired) {
    const AirStruc* lead = aircraft.fly.leadflight;
    // Applies to an aircraft in formation place 0 whose lead flight heads for the same waypoint.
    // The radius grows by 1000000 once any axis has been reached and by 185196 while none has, so
    // a trailing flight need not reach the very point its lead flies to.
    if (aircraft.waypoint != nullptr && aircraft.formation == 0 && lead != nullptr &&
        lead->waypoint == aircraft.waypoint) {
      Destination_Cell.radius += (aircraft.formationword & FORMATION_REACHED_BITS) != 0
                                     ? kArrivalGrowthReached
                                     : kArrivalGrowth;
    }
    // Height above the waypoint lengthens the range and height below shortens it: at 50000, an
    // aircraft 3000 higher gets 53000 and one 3000 lower gets 47000. The countdown below is chosen
    // from this value.
    Intercept().range += aircraft.World.Y - Destination_Cell.pos.Y;
    if (aircraft.IsWithinArrivalRange()) NextWaypointAndAct(aircraft);
    // Far off the aim changes slowly and can be held for long; close in it must be renewed often.
    // 600000 gives 1000, 200000 gives 100 and 40000 gives 1.
    aircraft.SetTimer(Intercept().range > kRangeLongHold    ? kLongHold
                      : Intercept().range > kRangeShortHold ? kShortHold
                                                            : kNoHold);
  }
  aircraft.CalcVelXYZ2();
}

// What must be known before the aircraft moves, to tell afterwards whether it crossed the
// announcing distance. threshold is a plain distance, while before is a squared one.
struct Announcement {
  bool taken = false;
  double threshold = 0;
  double before = 0;
  Coords3D point;
};

Announcement PrepareAnnouncement(const AirStruc& aircraft) {
  Announcement a;
  const SLong r = Destination_Cell.radius;
  // A coarse gate that spares the distance work far from the waypoint. Compared unsigned, a
  // negative range becomes huge and fails.
  if (static_cast<ULong>(Intercept().range) < static_cast<ULong>(r + kAnnounceMargin)) {
    a.taken = true;
    // A faster aircraft announces earlier: with a radius of 20000 and a speed of 10000 the
    // threshold is 21500. The point is copied so that Announce measures to the same place after
    // the move.
    a.threshold = r + kAnnounceSpeedShare * aircraft.vel_;
    a.point = Destination_Cell.pos;
    a.before = aircraft.DistanceSquared(a.point);
  }
  return a;
}

void Announce(AirStruc& aircraft, const Announcement& a) {
  const double t2 = a.threshold * a.threshold;
  // Only the step that crosses the threshold from outside to inside passes, so an aircraft flying
  // on inside the circle does not repeat the call.
  if (!a.taken || a.before <= t2 || aircraft.DistanceSquared(a.point) >= t2) return;
  WayPoint* node = static_cast<WayPoint*>(aircraft.waypoint);
  if (node == nullptr) return;
  const UWord action = node->wpaction;
  if (action != 0 && action != 5 && action != 6) return;
  const AiHooks& ai = GetAiHooks();
  item* to = ai.playerInSquadron(&aircraft);
  // The player, when in the squadron, is preferred as the hearer; the buddy is the fallback, and
  // with neither there is no call.
  if (to == nullptr) to = ai.findBuddy(&aircraft);
  if (to == nullptr) return;
  Radio(kRadioArriving, kRadioArrivingPriority, &aircraft, node, to);
}

// The autopilot hold of the player's aircraft (an aid for testing the flight model): the height
// and heading of its first step, kept.
struct AutopilotHold {
  SLong height = 0;
  Angles hdg = ANGLES_0Deg;
};
// One record is enough, because AutopilotHoldStep accepts no aircraft but PlayerSeenAC.
AutopilotHold g_hold;

bool AutopilotHoldStep(AirStruc& aircraft) {
  const TLXValues& tlx = TLX_Values;
  if (!tlx.Your_2dGauges_Work_In_Autopilot || !tlx.AutoPilot_Kludge ||
      Manual_Pilot.controlmode != 0 || IsCampaignMode(GetFrontendHooks().gameMode()) ||
      &aircraft != Persons2::PlayerSeenAC || AerobaticClassOf(&aircraft) <= 0) {
    return false;
  }
  // decisionmade doubles as the mark that height and heading have been captured. The hold ends the
  // route step early, so EngagementsWithPlayer does not read the mark in the same step.
  if (aircraft.ai.decisionmade == 0) {
    g_hold.height = aircraft.World.Y;
    g_hold.hdg = aircraft.hdg;
    aircraft.ai.decisionmade = 1;
  }
  aircraft.World.Y = g_hold.height;
  aircraft.pitch = ANGLES_0Deg;
  aircraft.roll = ANGLES_0Deg;
  aircraft.hdg = g_hold.hdg;
  GetFlightHooks().acmBase(aircraft);
  return true;
}

// Callers must have brought the velocity components up to date first, which is why CalcVelXYZ2
// comes before it wherever the course was changed.
void AdvanceAndThrottle(AirStruc& aircraft) {
  AdvanceAndGroundCheck(aircraft, true);
  AutoThrottle(aircraft, true);
}

}  // namespace

namespace route_following {
void ApplyForcedSkills(AirStruc& aircraft) {
  ForcedSkills(aircraft);
}
// Clears the held values alone; the mark that they were captured is decisionmade in the aircraft,
// which is not touched.
void ResetForTests() {
  g_hold = AutopilotHold{};
}
}  // namespace route_following

void AutoFollowWp(MobileItem& it, World& world) {
  AirStruc* aircraft = AsAircraft(&it);
  if (aircraft == nullptr) return;
  if (aircraft->waypoint == nullptr) {
    // Nothing to fly to: reported as a warning (a fatal error would end the battle over a route
    // that ends without a landing or end-of-route action), and the aircraft flies straight on.
    // Reported once per aircraft: every step would soon fill the collected warnings and crowd
    // out any later one.
    if (aircraft->ai.noroutereported == 0) {
      aircraft->ai.noroutereported = 1;
      _Error.AppendErrorText("Should never run out of waypoints while in autofollowwp\n");
    }
    aircraft->CalcVelXYZ2();
    AdvanceAndThrottle(*aircraft);
    return;
  }
  // Returns true when the hold has flown the step, and nothing else of the route may then run, as
  // it would change the height and attitude just fixed.
  if (AutopilotHoldStep(*aircraft)) return;
  ForcedSkills(*aircraft);
  RouteEngineFailure(*aircraft, world);
  SetPieceSkill(*aircraft);
  EngagementsWithPlayer(*aircraft);
  StragglerDrawsFighter(*aircraft);

  // A follower on the same route takes its course from the leader and does no steering, announcing
  // or arrival test of its own here.
  if (AirStruc* leader = FormationLeaderSameRoute(*aircraft)) {
    FormationKeep(*aircraft, *leader);
    return;
  }

  const bool expired = ManoeuvreTimeLeft(*aircraft) <= 0;
  // Entered while any axis is unsettled, or when the countdown is up even with all settled, since
  // that is when arrival is tested.
  if (expired || (aircraft->formationword & FORMATION_REACHED_BITS) != kAllReached) {
    FlyRoute(*aircraft, expired);
  }
  if (aircraft->fly.pModel != nullptr && (ModelSteps(*aircraft) & kTimingResetMask) == 0) {
    aircraft->ai.timing = 0;
  }
  // The distance must be taken before the move and compared after it; with the move first, both
  // distances would be the same and no crossing could be seen.
  const Announcement announcement = PrepareAnnouncement(*aircraft);
  AdvanceAndThrottle(*aircraft);
  Announce(*aircraft, announcement);
}

// One step of the training flight. The first step hands the leader to its own flight model; later
// steps score the player's place astern, fly the current manoeuvre and draw the next one. When the
// time is up or the player is lost, the score is called out and the leader returns to its route.
void AutoFollowTheLeader(MobileItem& it, World& world) {
  AirStruc* aircraft = AsAircraft(&it);
  if (aircraft == nullptr) return;
  const AiHooks& ai = GetAiHooks();
  AirStruc* ghost = Persons2::PlayerGhostAC;
  // The training clock is offset by the UID and starts when the step count equals it. With UID
  // 100, frame time 2 and step 350 it reads 500. The cast wraps the step difference at 65536.
  SLong elapsed = FrameTime() * static_cast<UWord>(ModelSteps(*aircraft) - aircraft->UID());
  SLong score = aircraft->ai.followscore;

  if (elapsed == 0) {
    Radio(kRadioTrainingStart, kRadioTrainingPriority, aircraft, nullptr, ghost);
    aircraft->ai.simpleacm = 0;
    // The leader flies on its own flight model from now on: the model starts afresh from the
    // item and the control laws fly it.
    Manual_Pilot.Rebind(aircraft);
    if (Model* model = aircraft->fly.pModel) model->bACM = 1;
    GetFlightHooks().syncFromItem(*aircraft);
    SetManoeuvre(*aircraft, kManoeuvreStart);
    SetStep(*aircraft, 0);
    score = 0;
  }
  ai.setUnfriendly(aircraft, ghost);
  // Without a living player the leader goes back to its route and flies this very step there, so
  // the step is not lost.
  if (ghost == nullptr || ghost->Status.deadtime != 0) {
    BackOnRoute(*aircraft);
    AutoFollowWp(*aircraft, world);
    return;
  }
  aircraft->CalcRangeHdgPitch(ghost->World);
  if (static_cast<ULong>(Intercept().range) < static_cast<ULong>(kTailRange)) {
    // 0x8000 means the player is dead astern. The limits 0x6000 and 0xA000 allow 45 degrees to
    // either side of that.
    const UWord astern = static_cast<UWord>(aircraft->hdg - Intercept().hdg);
    // The leader's own pitch is added so that a climb or dive does not cost the player the score:
    // climbing at 20 degrees with the player 20 degrees below behind it, the sum is 0. Up to 45
    // degrees either way counts.
    const SLong pitch = AngleSigned(ANGLES(aircraft->pitch + Intercept().pitch));
    if (astern > 0x6000 && astern < 0xA000 && pitch > -0x2000 && pitch < 0x2000) {
      score += FrameTime();
    }
    // At most once in 256 model steps, so that the call is not repeated in every step spent close
    // behind.
    if (Intercept().range < kTailClose && (ModelSteps(*aircraft) & 0xff) == 0) {
      Radio(kRadioOnTail, kRadioTrainingPriority, aircraft, nullptr, ghost);
    }
  }
  if (Intercept().range > kTailLost) {
    Radio(kRadioLostYou, kRadioTrainingPriority, aircraft, nullptr, ghost);
    SetManoeuvre(*aircraft, 0);
    // Makes the choice at the end of the step see the time as used up; with the manoeuvre cleared
    // as well, the training closes with the score reached so far.
    elapsed = kTrainingTime;
  }
  const auto flown = [](UByte c) {
    return std::find(std::begin(kFlownManoeuvres), std::end(kFlownManoeuvres), c) !=
           std::end(kFlownManoeuvres);
  };
  if (const UByte code = aircraft->ai.manoeuvre & 0x7f; flown(code)) {
    ai.flyManoeuvre(aircraft, code);
    // A routine ends into its transition (or hands over to a manoeuvre that the training
    // flight does not fly): for the training that manoeuvre is over, and the next one is
    // chosen below. Left as it was, the leader would fly no routine again.
    if (const UByte next = aircraft->ai.manoeuvre & 0x7f; next != 0 && !flown(next)) {
      SetManoeuvre(*aircraft, 0);
    }
  }
  // Set after the routine and before the choice below, so that under the floor no new manoeuvre is
  // drawn and the closing waits until the leader has climbed out.
  if (aircraft->World.Y < kTrainingFloor) SetManoeuvre(*aircraft, kManoeuvreClimbAway);
  // The model step moves the leader here, in place of the AdvanceAndThrottle that the other
  // handlers end with.
  Manual_Pilot.StepModel(*aircraft);

  // Time running out does not cut a manoeuvre short: the end is looked at when the current one is
  // over.
  if ((aircraft->ai.manoeuvre & 0x7f) == 0) {
    if (static_cast<ULong>(elapsed) < static_cast<ULong>(kTrainingTime)) {
      SetStep(*aircraft, 0);
      SetManoeuvre(*aircraft, kTrainingManoeuvres[Math_Lib.rnd(19)]);
    } else {
      // The limits must be exceeded: a score of 9000 still gets the middle call, and 6000 the low
      // one.
      const SLong closing =
          static_cast<ULong>(score) > static_cast<ULong>(kScoreHigh)  ? kRadioScoreHigh
          : static_cast<ULong>(score) > static_cast<ULong>(kScoreMid) ? kRadioScoreMid
                                                                      : kRadioScoreLow;
      Radio(closing, kRadioTrainingPriority, aircraft, nullptr, ghost);
      BackOnRoute(*aircraft);
      score = 0;
    }
  }
  aircraft->ai.followscore = score;
}

// Flies the player's aircraft by control mode. The route modes follow the route once there is
// height and speed enough; mode 5 climbs and then flies level; mode 6 just flies on and closes the
// menus.
void AutoAccelerate(MobileItem& it, World& world) {
  AirStruc* aircraft = AsAircraft(&it);
  if (aircraft == nullptr || aircraft->classtype == nullptr) return;
  const SLong minvel = aircraft->classtype->Minvel();
  const bool low = aircraft->World.Y < GroundUnder(*aircraft) + kLowAboveGround;
  const bool slow = aircraft->vel_ < minvel;
  const UByte mode = Manual_Pilot.controlmode;
  // Aims the pitch alone and leaves the heading as it is, while the roll is brought back to level
  // step by step.
  auto levelFlight = [aircraft](Angles pitch) {
    Intercept().pitch = pitch;
    SteerToWaypoint(*aircraft);
    aircraft->roll = ANGLES(aircraft->roll + RollStepToReq(*aircraft, ANGLES_0Deg));
    SpeedToWaypoint(*aircraft);
    aircraft->CalcVelXYZ2();
    AdvanceAndThrottle(*aircraft);
  };
  if (mode == kModeAccelerated || mode == kModeAcceleratedToTarget ||
      mode == kModeAcceleratedLanding) {
    if (slow || low) {
      // Too little speed goes before too little height: a slow aircraft is held level to gain
      // speed, even near the ground, and climbs once it is fast enough.
      levelFlight(slow ? ANGLES_0Deg : CalcBestClimbPitch(*aircraft));
    } else {
      AutoFollowWp(*aircraft, world);
    }
  } else if (mode == kModeAcceleratedHigh) {
    const bool high =
        aircraft->World.Y - GetLandscapeHooks().groundLevelAt(aircraft->World) > kHighAboveGround;
    levelFlight(high ? ANGLES_0Deg : CalcBestClimbPitch(*aircraft));
  } else if (mode == kModeAcceleratedToItem) {
    // The overlay's map gives no destination item yet: fly on and end the acceleration.
    AdvanceAndThrottle(*aircraft);
    GetViewsHooks().closeMenus();
  }
  // Flying on, or climbing away from the ground, the aircraft has its gear up.
  const bool gearUp = aircraft_anim::Byte(*aircraft, takeoff_landing::ANIM_GEAR_LEFT) == kGearUp &&
                      aircraft_anim::Byte(*aircraft, takeoff_landing::ANIM_GEAR_RIGHT) == kGearUp;
  // Near the ground the gear comes up even below the minimum speed, because the aircraft is then
  // climbing away. The check of both gear bytes spares the hook once the gear is up.
  if ((aircraft->vel_ > minvel || low) && !gearUp) GetFlightHooks().retractGear(*aircraft);
  // The route step above may have given the aircraft another movecode; accelerated flight is over
  // then.
  if (aircraft->MoveCode() != AUTO_ACCELERATE) GetViewsHooks().closeMenus();
}

// Finds a target if there is none, lets an outnumbered leader break off, keeps followers in
// formation and steers the others at the target. By range the aircraft then engages, closes
// further or resumes its route.
void AutoPreCombat(MobileItem& it, World& world) {
  AirStruc* aircraft = AsAircraft(&it);
  if (aircraft == nullptr) return;
  const AiHooks& ai = GetAiHooks();

  if (aircraft->ai.unfriendly == nullptr) {
    PreCombatTrace("AutoPreCombat()ai.unfriendly = NULL this= %x\n", *aircraft);
    SetManoeuvre(*aircraft, kManoeuvreLookForTarget);
    if (!ai.findNewTarget(aircraft)) {
      // With no target to be found, the whole group goes back to its route from the head flight
      // on, not just this aircraft.
      AirStruc* flight = FindFormpos0(*aircraft);
      for (int f = 0; flight != nullptr && f < kMaxFlightChain;
           ++f, flight = flight->fly.nextflight) {
        FormationItem* member = flight;
        for (int m = 0; member != nullptr && m < kMaxFlightChain; ++m, member = member->follower) {
          member->SetMoveCode(AUTO_FOLLOWWP);
        }
      }
    }
  }
  ForcedSkills(*aircraft);

  item* target = aircraft->ai.unfriendly;
  // Judged by formation place 0 alone and once in 8192 model steps, so that the odds are not
  // weighed constantly. Besides the odds, the squadron must be smaller than the target's.
  if (aircraft->formation == 0 && target != nullptr && (ModelSteps(*aircraft) & 0x1fff) == 0 &&
      ai.oddsAgainst(aircraft, 0.5f) && !TLX_Values.Do_You_Want_To_Fight_The_Terminator_AI &&
      ai.countSquadronSize(aircraft) < ai.countSquadronSize(target)) {
    item* hearer = aircraft->follower != nullptr ? static_cast<item*>(aircraft->follower)
                                                 : aircraft->fly.nextflight;
    if (hearer != nullptr) Radio(kRadioBreakOff, kRadioBreakOffPriority, aircraft, nullptr, hearer);
    AirStruc* flight = aircraft;
    for (int f = 0; flight != nullptr && f < kMaxFlightChain;
         ++f, flight = flight->fly.nextflight) {
      FormationItem* it2 = flight;
      for (int m = 0; it2 != nullptr && m < kMaxFlightChain; ++m, it2 = it2->follower) {
        AirStruc* member = AsAircraft(it2);
        if (member == nullptr) continue;
        member->waypoint =
            ai.findWaypointByName(static_cast<WayPoint*>(member->waypoint), kNameBreakOff);
        // A member already fighting a target keeps its fight; its waypoint has been changed above,
        // so the break-off point awaits it when it returns to the route.
        if (member->MoveCode() == AUTO_COMBAT && member->ai.unfriendly != nullptr) continue;
        ai.setUnfriendly(member, nullptr);
        BackOnRoute(*member);
        SetManoeuvre(*member, kManoeuvreBreakOff);
      }
    }
  }

  if (aircraft->formation != 0) {
    // A follower without a leader of its own keeps to the lead flight. If the lead is not in
    // pre-combat too, the aircraft goes on below and closes in by itself.
    AirStruc* lead = AsAircraft(aircraft->leader);
    if (lead == nullptr) lead = aircraft->fly.leadflight;
    if (lead != nullptr && lead->MoveCode() == AUTO_PRECOMBAT) {
      FormationKeep(*aircraft, *lead);
      // Read again, because the target may have changed during the formation step.
      target = aircraft->ai.unfriendly;
      if (target != nullptr && aircraft->DistanceSquared(target->World) < kEngageFollowerSquared) {
        const AirStruc* group = AsAircraft(target);
        if (aircraft->fly.numinsag == 0 && group != nullptr && group->fly.numinsag != 0 &&
            group->fly.expandedsag != nullptr) {
          ai.setUnfriendly(aircraft, target);
        }
        // Passes the aircraft's target field rather than the local pointer, since the
        // setUnfriendly call above may have altered the field.
        ai.setEngage(aircraft, aircraft->ai.unfriendly, 0, 0, 0);
      }
      return;
    }
  }

  if (aircraft->ai.unfriendly == nullptr) {
    PreCombatTrace("AutoPreCombat()Time left this= %x\n", *aircraft);
    SetManoeuvre(*aircraft, kManoeuvreLookForTarget);
    if (!ai.findNewTarget(aircraft)) {
      // The route is flown at once in this step, so the aircraft still moves when no target is
      // found.
      ai.resumeFollowWP(aircraft);
      AutoFollowWp(*aircraft, world);
      return;
    }
  }

  if (ManoeuvreTimeLeft(*aircraft) <= 0) {
    if (const Coords3D* at = aircraft->UnfriendlyWorld()) {
      aircraft->CalcRangeHdgPitch(*at);
      const Angles best = CalcBestClimbPitch(*aircraft);
      if (AngleSigned(Intercept().pitch) > AngleSigned(best)) Intercept().pitch = best;
      const bool pitched = SteerToWaypoint(*aircraft);
      const bool turned = TurnToHdgIntercept(*aircraft);
      const bool sped = SpeedToward(*aircraft, static_cast<SLong>(aircraft->MaxVelAtHeight()));
      aircraft->CalcVelXYZ2();
      // The countdown is set only when all three axes have settled; until then it stays expired
      // and the next step steers again. Beyond 800000 the aim is held longer, as it changes
      // little.
      if (pitched && turned && sped) {
        aircraft->SetTimer(Intercept().range > kGiveUpRange ? kCloseHoldFar : kCloseHoldNear);
      }
      if (Intercept().range < kEngageRange) {
        ai.setEngage(aircraft, aircraft->ai.unfriendly, 0, 0, 0);
      } else if (Intercept().range > kGiveUpRange) {
        ai.resumeFollowWP(aircraft);
      }
    }
  }
  // Runs whether or not the aim was renewed, so the aircraft keeps moving on its last course while
  // the countdown runs.
  AdvanceAndThrottle(*aircraft);
}
