/*
 * Runs the combat step of an aircraft under the AUTO_COMBAT movecode, for which Install registers
 * AirCombat. AirCombat first settles the state (a broken manoeuvre value, skills, fire, height,
 * spin, target), then has a new manoeuvre chosen if one is due, and hands over to one of two
 * executors by aerobatic class. SimpleACM lets the routine change the aircraft and moves it with
 * the movement primitives, while ManualACM lets the routine make its requests and then steps the
 * flight model. The parts share Intercept(), which CalcRangeHdgPitch overwrites, so it is aimed at
 * the target again just before the executor runs. ManStep 0 marks the first step of a manoeuvre.
 * The two static tables serve the traces alone and last until ClearSessionState.
 */
#include "ai/combat/air_combat.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "ai/routines/acm_routines.h"
#include "ai/routines/simple_routines.h"
#include "ai/combat/combat_tests.h"
#include "ai/engagement/engagement.h"
#include "ai/groups/group_queries.h"
#include "ai/guns/gun_step.h"
#include "ai/combat/manoeuvre_selection.h"
#include "ai/common/shared_constants.h"
#include "ai/common/shared_helpers.h"
#include "core/debug_trace.h"
#include "core/tlx_values.h"
#include "sim/damage/death_sequences.h"
#include "sim/movement/group_walk.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/move_item.h"
#include "sim/movement/movecode.h"
#include "sim/movement/movecode_table.h"
#include "sim/movement/movement_primitives.h"
#include "sim/transients/tick_steps.h"
#include "sim/weapons/weapon_release.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/flight_model_record.h"
#include "world/frontend_hooks.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"
#include "world/net_hooks.h"
#include "world/plane_type_flags.h"
#include "world/player_aircraft.h"
#include "world/sim_thread.h"
#include "world/vehicle_types.h"
#include "world/waypoint.h"

namespace air_combat {

namespace {

using ai::AerobaticClassOf;
using ai::IsPlayerPair;
using ai::UidOf;

// The debug channels and their files.
constexpr SLong kTraceStart = 5;
constexpr SLong kTraceSimple = 6;
constexpr SLong kTraceManual = 7;
constexpr SLong kTraceDamage = 26;
constexpr SLong kTraceBreakOff = 44;
constexpr SLong kTraceNoTarget = 45;
constexpr const char* kStartFile = "test9.txt";
constexpr const char* kSimpleFile = "test8.txt";
constexpr const char* kManualFile = "test7.txt";
constexpr const char* kBreakOffFile = "test21.txt";

// The single mission whose novice RAF fighters fly as veterans.
constexpr SLong kVeteranMission = 24;
constexpr SLong kVeteranVariant = 5;
constexpr UByte kVeteranMissionSkill = 135;
// Bombs and other stores (the launcher kind of HasLoadedLauncher) and the waypoint the route
// goes on from once they are dropped.
constexpr SLong kBombLauncherKind = 0x20;
constexpr UByte kAfterStoresWaypoint = 9;
// The sides.
using ai::kLuftwaffe;
using ai::kRaf;
// The plane-type codes the step compares.
constexpr int kDefiant = 17;
constexpr int kBf109 = 23;
constexpr int kBf110 = 24;
constexpr int kSpitfire = 25;
constexpr int kJu87 = 32;
constexpr int kHurricane = 44;
// Upright: roll within 90 degrees of level.
constexpr SLong kQuarterRoll = 16384;
// The jump detector's threshold per percent of its setting (centimetres).
constexpr double kJumpScale = 1000.0 / 100.0;

// Per aircraft (UID): the manoeuvre the start trace last logged.
std::unordered_map<UWord, int>& LastLogged() {
  // Created at the first call and kept between steps; ClearSessionState empties it.
  static std::unordered_map<UWord, int> table;
  return table;
}

// Per flight model: the jump detector's previous position, largest change per axis and steps.
struct JumpState {
  std::array<SLong, 3> previous{};
  std::array<SLong, 3> largest{};
  // Counts the comparisons made, so the step that creates the entry is not included.
  SLong steps = 0;
};
// The keys are addresses that are compared and not followed, so an entry may outlast its model
// until ClearSessionState empties the table.
std::unordered_map<const Model*, JumpState>& JumpStates() {
  static std::unordered_map<const Model*, JumpState> table;
  return table;
}

// Without a class the result is -1, which matches none of the plane codes above and leads
// PlaneLabel to its default row.
int PlaneTypeOf(const AirStruc& aircraft) {
  if (aircraft.classtype == nullptr) return -1;
  return QavetType(static_cast<int>(aircraft.classtype->qavet_PrintPlaneType),
                   "classtype->qavet_PrintPlaneType");
}

// Asks a class field of its own rather than the printed plane type, so the cut-out can be set
// apart from the name. A class whose field gives any code but these three keeps its engine
// running.
bool NegativeGCutOut(const AirStruc& aircraft) {
  if (aircraft.classtype == nullptr) return false;
  const int code =
      QavetType(static_cast<int>(aircraft.classtype->qavet_EngineCutsOutUnderNegativeG),
                "classtype->qavet_EngineCutsOutUnderNegativeG");
  return code == kSpitfire || code == kHurricane || code == kDefiant;
}

// The player flies it: the controlled aircraft or the player's pair.
bool FlownByPlayer(const AirStruc& aircraft) {
  return &aircraft == Manual_Pilot.ControlledAC2 || &aircraft == Persons2::PlayerSeenAC ||
         &aircraft == Persons2::PlayerGhostAC;
}

// Zeroing ManStep makes the routine begin at its first step, and lets AirCombat record the
// manoeuvre and TraceStart log it. The countdown is left as it is, so a caller that needs it
// cleared does so itself.
void SetManoeuvre(AirStruc& aircraft, int manoeuvre) {
  aircraft.ai.manoeuvre = static_cast<UByte>(manoeuvre);
  aircraft.ai.ManStep = 0;
}

// MANOEUVRE_DISENGAGED is among the manoeuvres that NeedsNoTarget accepts, so the missing target
// does not trigger another disengagement on the next step.
void Disengage(AirStruc& aircraft) {
  SetManoeuvre(aircraft, MANOEUVRE_DISENGAGED);
  ai::SetUnfriendly(&aircraft, nullptr);
}

bool OneOf(int value, std::initializer_list<int> list) {
  for (int v : list) {
    if (v == value) return true;
  }
  return false;
}

// The manoeuvres an aircraft may fly without a target.
bool NeedsNoTarget(int manoeuvre) {
  // Any manoeuvre not listed makes AirCombat disengage an aircraft that has no target.
  // MANOEUVRE_SELECT is not listed, so without a target the aircraft leaves step 9 disengaged
  // instead of waiting for a choice.
  return OneOf(
      manoeuvre,
      {MANOEUVRE_LOOKROUND, MANOEUVRE_WELDEDWINGMAN, MANOEUVRE_TOPCOVER, MANOEUVRE_FORCETOPCOVER,
       MANOEUVRE_STRAIGHTANDLEVEL, MANOEUVRE_DIVEFORHOME, MANOEUVRE_GOHOME, MANOEUVRE_CLIMBFORHOME,
       MANOEUVRE_LOWALT, MANOEUVRE_GAINSPEED, MANOEUVRE_LUFBERRY, MANOEUVRE_REGROUP,
       MANOEUVRE_DISENGAGED, MANOEUVRE_SCREWYOUGUYSIMGOINGHOME, MANOEUVRE_SPINRECOVERY,
       MANOEUVRE_COLLISIONAVOIDANCE});
}

// The manoeuvres whose start trace names the pilot's skill.
bool SkillTraced(int manoeuvre) {
  return OneOf(manoeuvre, {MANOEUVRE_TURNINGFIGHT, MANOEUVRE_LAGPURSUIT, MANOEUVRE_STAYWITHPREY,
                           MANOEUVRE_STAYONTAIL, MANOEUVRE_HEADONATTACK});
}

// Step 1: a manoeuvre value beyond the table. False when the step ends here.
bool RepairManoeuvre(AirStruc& aircraft, World& world) {
  if (aircraft.ai.manoeuvre <= MANOEUVRE_LAST) return true;
  const bool inCombat = aircraft.MoveCode() == AUTO_COMBAT;
  // An aircraft in combat with both a target and an attacker stays in the fight with a break turn;
  // lacking either, it falls through to the disengagement at the end.
  if (aircraft.ai.unfriendly != nullptr && aircraft.ai.attacker != nullptr && inCombat) {
    SetManoeuvre(aircraft, MANOEUVRE_BREAK90);
    aircraft.SetTimer(0);
    return true;
  }
  if (!inCombat) {
    ai::ResumeFollowWP(&aircraft);
    // The aircraft is moved here because the caller ends its step on false. The handler of
    // AUTO_COMBAT is this very step, so MoveItem is called only when the movecode has become
    // another one.
    if (aircraft.MoveCode() != AUTO_COMBAT) MoveItem(aircraft, world);
    return false;
  }
  SetManoeuvre(aircraft, MANOEUVRE_DISENGAGED);
  aircraft.SetTimer(0);
  ai::SetUnfriendly(&aircraft, nullptr);
  return true;
}

// Steps 2 and 3: the skills that the mission or the campaign settings force.
void ForcedSkills(AirStruc& aircraft, SLong mode) {
  SLong mission = 0;
  SLong variant = 0;
  // Only a skill of 0 is raised, so once 135 is stored the condition fails on later steps. The
  // mission numbers are compared only after singleMission has returned true.
  if (GetFrontendHooks().singleMission(mission, variant) && mission == kVeteranMission &&
      variant == kVeteranVariant && aircraft.ai.combatskill == 0 &&
      aircraft.Nationality() == kRaf && !IsCampaignMode(mode) && AerobaticClassOf(&aircraft) == 2) {
    aircraft.ai.combatskill = kVeteranMissionSkill;
  }
  // From here on the values are written again at every step of a pilot campaign, so a morale
  // changed elsewhere lasts no longer than until the next combat step.
  if (!IsPilotCampaign(mode)) return;
  aircraft.ai.morale = kPilotCampaignMorale;
  const TLXValues& tlx = TLX_Values;
  // Starting from kNoForcedSkill means that an aircraft of any other nationality fails the range
  // test below and keeps its own skill.
  SLong setting = kNoForcedSkill;
  if (aircraft.Nationality() == kLuftwaffe) setting = tlx.SPC_Skill_LUF;
  if (aircraft.Nationality() == kRaf) setting = tlx.SPC_Skill_RAF;
  // The setting is used as an index into kForcedSkill, so values outside the range must leave
  // before the lookup.
  if (setting < 0 || setting >= kNoForcedSkill || tlx.Do_You_Want_Random_Mixed_Squad_skills) {
    return;
  }
  aircraft.ai.combatskill = kForcedSkill[setting];
}

// Steps 5 and 6: the engine fire and, once the aircraft has stopped, its crash.
void EngineFire(AirStruc& aircraft, int planetype, World& world) {
  // Once enginefire is 1 the damage bytes are not read again here, so a fire does not go out when
  // the values change.
  if (aircraft.ai.enginefire == 0) {
    const float level = TLX_Values.EngineFailureLevel - kEngineFireMargin;
    const bool left = aircraft_anim::Byte(aircraft, aircraft_anim::ENGINELEFT) >= level;
    const bool right = aircraft_anim::Byte(aircraft, aircraft_anim::ENGINERIGHT) >= level;
    // The right engine's byte counts for the Bf 110 alone; for other types the left byte stands
    // for the engine.
    if (left || (planetype == kBf110 && right)) aircraft.ai.enginefire = 1;
  }
  // A burning aircraft that still moves is left to fly on. The crash waits until vel_ is exactly
  // 0, and enginefirehandled then keeps it from being run a second time.
  if (aircraft.ai.enginefire != 1 || aircraft.ai.enginefirehandled != 0 || aircraft.vel_ != 0) {
    return;
  }
  aircraft.ai.enginefirehandled = 1;
  if (Model* model = aircraft.fly.pModel) {
    model->typeofloss = kFireLossKind;
    model->AutoDeathSequenceOverride = kFireLossKind;
  }
  // The player's aircraft gets the death movecode directly, without the bail-out that is tried for
  // the others.
  if (FlownByPlayer(aircraft)) {
    SetDeathMovecode(aircraft, kFireDeathMovecode);
    return;
  }
  BailOut(aircraft, world);
  // The death movecode is the fallback for an aircraft that BailOut did not leave marked as
  // ejected.
  if (!aircraft.weap.Ejected()) SetDeathMovecode(aircraft, kFireDeathMovecode);
}

// Step 9 with a target: another aircraft of the group on the same target within
// kSiameseRange.
void SiameseTwins(AirStruc& aircraft) {
  if (IsPlayerPair(aircraft)) return;
  // Read before the walk because Disengage changes the aircraft's own target.
  const item* target = aircraft.ai.unfriendly;
  bool parted = false;
  group_walk::ForEachMember(aircraft, [&](AirStruc& other, SLong) {
    // The callback returns true in every case, so parted is what turns the remaining visits into
    // no-ops and limits the walk to one disengagement.
    if (parted || &other == &aircraft) return true;
    aircraft.CalcRangeHdgPitch(other.World);
    // Only the aircraft being stepped gives way, and the other keeps its target. When the other's
    // turn comes the two no longer share one, so the pair does not break off together.
    if (Intercept().range < kSiameseRange && other.ai.unfriendly == target) {
      debug_trace::Trace(kTraceBreakOff, kBreakOffFile,
                         "AirCombat()Prevent friendly targeting the same A/C from flying to close "
                         "together (siamese twins) this= %x Persons2::PlayerGhostAC= %x ac= %x\n",
                         unsigned{UidOf(&aircraft)}, unsigned{UidOf(Persons2::PlayerGhostAC)},
                         unsigned{UidOf(&other)});
      Disengage(aircraft);
      parted = true;
    }
    return true;
  });
}

// Step 10.
void CampaignBreakOff(AirStruc& aircraft, SLong mode) {
  // Lets a computer-flown aircraft drop an enemy that is out of reach. The tests run from the
  // cheap ones on the aircraft itself to those on the enemy, and any that fails leaves the fight
  // as it is.
  const item* target = aircraft.ai.unfriendly;
  if (target == nullptr || !TLX_Values.Campaign_Break_Off_Code) return;
  if (IsPlayerAC(&aircraft) != nullptr || &aircraft == Persons2::PlayerGhostAC) return;
  // The size test must come before the cast below, since a target may also be a ground item.
  if (target->Status.size != AIRSTRUCSIZE || !IsCampaignMode(mode)) return;
  const auto& enemy = *static_cast<const AirStruc*>(target);
  const UByte code = enemy.MoveCode();
  // An enemy on its route qualifies, but one in combat does so only when the player flies it.
  const bool flying =
      code == AUTO_FOLLOWWP || (code == AUTO_COMBAT && IsPlayerAC(&enemy) != nullptr);
  // Both sides are squared distances, so no root is needed. An enemy at exactly the limit is still
  // fought.
  if (!flying || aircraft.DistanceSquared(enemy.World) <= kBreakOffDistanceSquared ||
      enemy.ai.manoeuvre == MANOEUVRE_SELECT || AerobaticClassOf(&enemy) != 2) {
    return;
  }
  debug_trace::Trace(kTraceBreakOff, kBreakOffFile,
                     "AirCombat()Campaign_Break_Off_Code) this= %x\n", unsigned{UidOf(&aircraft)});
  Disengage(aircraft);
}

// Step 11. Only an aircraft target has an aerobatic class: a ground item is no bomber.
void CloseBreak(AirStruc& aircraft) {
  const item* target = aircraft.ai.unfriendly;
  // The size test stands ahead of the class test so that a ground target leaves before its class
  // is asked for.
  if (target == nullptr || target->Status.size != AIRSTRUCSIZE || aircraft.Nationality() != kRaf ||
      AerobaticClassOf(&aircraft) != 2 || IsPlayerAC(&aircraft) != nullptr ||
      AerobaticClassOf(target) != 0 ||
      aircraft.DistanceSquared(target->World) > kCloseBreakDistanceSquared) {
    return;
  }
  // Intercept() may still hold a group member's bearing from SiameseTwins, so it is computed
  // afresh for the target before the cone test.
  aircraft.CalcRangeHdgPitch(target->World);
  // The target is kept; only the way of flying against it changes.
  if (ai::InTargetsRearCone(aircraft, kCloseBreakCone)) SetManoeuvre(aircraft, MANOEUVRE_BREAK90);
}

// Step 12.
void NewManoeuvre(AirStruc& aircraft, World& world) {
  // A new start is due either when a routine has left ManStep at kManStepChoose or when the
  // manoeuvre itself asks for a choice.
  if (aircraft.ai.ManStep != kManStepChoose && aircraft.ai.manoeuvre != MANOEUVRE_SELECT) return;
  // Clears the controls before the next manoeuvre starts, so that the last one's inputs do not
  // carry over into it.
  Manual_Pilot.ZeroControls(aircraft);
  if (aircraft.HasLoadedLauncher(kBombLauncherKind)) {
    ReleaseAllStores(aircraft, world);
    if (aircraft.waypoint != nullptr) {
      // With the stores gone the route continues from the waypoint named here, so that the
      // aircraft does not resume the leg it was flying with them.
      aircraft.waypoint = ai_groups::FindWaypointByName(static_cast<WayPoint*>(aircraft.waypoint),
                                                        kAfterStoresWaypoint);
    }
  }
  aircraft.ai.ManStep = 0;
  // An aircraft that came here through kManStepChoose with another manoeuvre already set skips the
  // choice and begins that manoeuvre from step 0.
  if (aircraft.ai.manoeuvre == MANOEUVRE_SELECT) ai::SelectNextEngageManoeuvre(aircraft);
}

// Step 13: the choice left the aircraft without a manoeuvre.
void NothingChosen(AirStruc& aircraft, int planetype) {
  // If the choice took the aircraft out of AUTO_COMBAT, an unset manoeuvre is no error and is left
  // alone.
  if (aircraft.MoveCode() != AUTO_COMBAT || aircraft.ai.manoeuvre != MANOEUVRE_SELECT) return;
  debug_trace::ReportOnce("AirCombat: no manoeuvre chosen",
                          "%s\n                 this= %x A Error condidition has happened, a "
                          "return was made from SelectNextEngageManoeuvre and ai.manoeuvre = "
                          "MANOEUVRE_SELECT\n",
                          PlaneLabel(Stage::AirCombat, planetype), unsigned{UidOf(&aircraft)});
  if (aircraft.ai.unfriendly == nullptr && aircraft.ai.attacker == nullptr) {
    Disengage(aircraft);
  } else {
    // ManStep needs no reset here: for the manoeuvre still to be MANOEUVRE_SELECT, NewManoeuvre
    // must have passed the line that zeroes it.
    aircraft.ai.manoeuvre = MANOEUVRE_BREAK90;
  }
}

// Trace 5: a manoeuvre that has just started and differs from the one last logged.
void TraceStart(const AirStruc& aircraft, int planetype) {
  if (!debug_trace::ChannelOn(kTraceStart) || aircraft.ai.ManStep != 0) return;
  const int manoeuvre = aircraft.ai.manoeuvre;
  // try_emplace stores the manoeuvre only for a UID not yet in the table, and added tells that
  // case apart. Without it the first manoeuvre of an aircraft would equal its own fresh entry and
  // go unlogged.
  auto [entry, added] = LastLogged().try_emplace(UidOf(&aircraft), manoeuvre);
  if (!added && entry->second == manoeuvre) return;
  entry->second = manoeuvre;
  const char* label = PlaneLabel(Stage::AirCombat, planetype);
  const char* name = ManoeuvreName(manoeuvre);
  if (SkillTraced(manoeuvre)) {
    debug_trace::Trace(kTraceStart, kStartFile, "%sAirCombat() %s ai.combatskill= %i\n", label,
                       name, int{aircraft.ai.combatskill});
  } else if (manoeuvre == MANOEUVRE_DISENGAGED) {
    debug_trace::Trace(kTraceStart, kStartFile, "%sAirCombat() %s ai.ManStep= %.0f\n", label, name,
                       static_cast<double>(aircraft.ai.ManStep));
  } else if (manoeuvre == MANOEUVRE_TRANSITION) {
    debug_trace::Trace(
        kTraceStart, kStartFile, "%sAirCombat() %s ai.ManStep= %.0f ai.simpleacm= %.0f\n", label,
        name, static_cast<double>(aircraft.ai.ManStep), static_cast<double>(aircraft.ai.simpleacm));
  } else {
    debug_trace::Trace(kTraceStart, kStartFile, "%sAirCombat() %s\n", label, name);
  }
}

// Trace 26: the damage assessment and the damage bytes.
void TraceDamage(const AirStruc& aircraft, Stage stage, int planetype) {
  if (!debug_trace::ChannelOn(kTraceDamage)) return;
  using namespace aircraft_anim;
  auto b = [&](int n) { return int{Byte(aircraft, n)}; };
  int total = 0;
  // The total runs over the index range from LEFTWINGOUT to Other inclusive, so it depends on the
  // order of those constants and not on the list printed below.
  for (int n = LEFTWINGOUT; n <= Other; ++n) total += b(n);
  // Both executors write to the manual executor's file, and the label from PlaneLabel tells their
  // lines apart.
  debug_trace::Trace(kTraceDamage, kManualFile,
                     "%s DAMAGE = %s, from AircraftDamaged()\n"
                     "AircraftDamaged LEFTWINGOUT= %i LEFTWINGIN= %i RIGHTWINGOUT= %i "
                     "RIGHTWINGIN= %i\n"
                     "AircraftDamaged ENGINERIGHT= %i ENGINELEFT= %i TAIL= %i FRONT= %i\n"
                     "AircraftDamaged FINLEFT= %i FINRIGHT= %i FUELTANK= %i CANOPY= %i\n"
                     "AircraftDamaged Other= %i LEFTWHEEL= %i RIGHTWHEEL= %i Total= %i\n",
                     PlaneLabel(stage, planetype), ai::AircraftDamaged(aircraft) ? "YES" : "NO",
                     b(LEFTWINGOUT), b(LEFTWINGIN), b(RIGHTWINGOUT), b(RIGHTWINGIN), b(ENGINERIGHT),
                     b(ENGINELEFT), b(TAIL), b(FRONT), b(FINLEFT), b(FINRIGHT), b(FUELTANK),
                     b(CANOPY), b(Other), b(LEFTWHEEL), b(RIGHTWHEEL), total);
}

// The jump detector: a position change between two steps beyond the settings' share of
// 1,000 cm on an axis is written out.
void JumpDetector(const AirStruc& aircraft) {
  const TLXValues& tlx = TLX_Values;
  const std::array<float, 3> percent = {tlx.Jump_Test_Tool_Percent_X, tlx.Jump_Test_Tool_Percent_Y,
                                        tlx.Jump_Test_Tool_Percent_Z};
  for (float p : percent) {
    // A single percentage that is zero or not finite switches the detector off for all three axes,
    // before any state is stored.
    if (p == 0.0f || !std::isfinite(p)) return;
  }
  const Model* model = aircraft.fly.pModel;
  if (model == nullptr) return;
  const std::array<SLong, 3> now = {aircraft.World.X, aircraft.World.Y, aircraft.World.Z};
  // The first step of a model has nothing to compare with, so it only creates the entry and stores
  // the position.
  auto [entry, added] = JumpStates().try_emplace(model);
  JumpState& state = entry->second;
  if (!added) {
    std::array<SLong, 3> delta{};
    bool jumped = false;
    for (size_t i = 0; i < 3; ++i) {
      // The difference of two coordinates can exceed what SLong holds, so it is taken in 64 bits
      // and capped before it is narrowed.
      const int64_t d = std::llabs(int64_t{now[i]} - int64_t{state.previous[i]});
      delta[i] = static_cast<SLong>(std::min<int64_t>(d, 0x7FFFFFFF));
      if (delta[i] > state.largest[i]) state.largest[i] = delta[i];
      // One axis over its limit is enough. With a setting of 50 percent the limit is 50 * 10 = 500
      // cm, so a change of 500 passes and 501 is reported.
      if (static_cast<double>(delta[i]) > static_cast<double>(percent[i]) * kJumpScale)
        jumped = true;
    }
    ++state.steps;
    if (jumped) {
      debug_trace::Append(kManualFile,
                          "ManualACM You had a possible jump/warp\n"
                          "this= %x steps= %i\n"
                          "previous X= %i Y= %i Z= %i\n"
                          "now      X= %i Y= %i Z= %i\n"
                          "delta    X= %i Y= %i Z= %i\n"
                          "percent  X= %.2f Y= %.2f Z= %.2f\n"
                          "largest  X= %i Y= %i Z= %i\n",
                          unsigned{UidOf(&aircraft)}, state.steps, state.previous[0],
                          state.previous[1], state.previous[2], now[0], now[1], now[2], delta[0],
                          delta[1], delta[2], double{percent[0]}, double{percent[1]},
                          double{percent[2]}, state.largest[0], state.largest[1], state.largest[2]);
    }
  }
  // Stored after the report, which still prints the old position, and on quiet steps too, so that
  // the comparison is between consecutive steps.
  state.previous = now;
}

}  // namespace

// Looks the type up in a small table and takes the column by the numeric value of the stage. The
// three names in a row must therefore stay in the order of the Stage values.
const char* PlaneLabel(Stage stage, int planetype) {
  struct Labels {
    int code;
    const char* names[3];
  };
  static constexpr Labels kLabels[] = {
      {kBf109, {"AirCombat BF109  ", "SimpleACM BF109  ", "ManualACM BF109  "}},
      {kBf110, {"AirCombat BF110  ", "SimpleACM BF110  ", "ManualACM BF110  "}},
      {kSpitfire, {"AirCombat SPIT  ", "SimpleACM SPIT  ", "ManualACM SPIT  "}},
      {kJu87, {"AirCombat JU87B  ", "SimpleACM JU87B  ", "ManualACM JU87B  "}},
      {kHurricane, {"AirCombat HURR  ", "SimpleACM HURR  ", "ManualACM HURR  "}},
      {-1, {"AirCombat Default  ", "SimpleACM OtherAC  ", "ManualACM Default  "}},
  };
  const auto index = static_cast<size_t>(stage);
  for (const Labels& l : kLabels) {
    if (l.code == planetype) return l.names[index];
  }
  // The default row has to remain last, since any type without a row of its own ends here.
  return kLabels[std::size(kLabels) - 1].names[index];
}

// The order of the steps matters: state is repaired before it is read, height and spin override
// the manoeuvre before the choice, and the target's death is checked after it. Later steps may
// replace what earlier ones set, and the executor sees only the result.
void AirCombat(MobileItem& it, World& world) {
  if (it.Status.size != AIRSTRUCSIZE) return;
  AirStruc& ac = static_cast<AirStruc&>(it);
  // The local hides the namespace of the same name for plain uses, but a name before :: is looked
  // up among namespaces and types, so ai::TooLow and the like still resolve.
  AirStrucAi& ai = ac.ai;

  // On false the aircraft has left the combat step, so nothing more may be done to it here.
  if (!RepairManoeuvre(ac, world)) return;
  const SLong mode = GetFrontendHooks().gameMode();
  ForcedSkills(ac, mode);
  const int planetype = PlaneTypeOf(ac);
  EngineFire(ac, planetype, world);

  // Step 7: too low to go on manoeuvring.
  if (ai::TooLow(ac) &&
      !OneOf(ai.manoeuvre, {MANOEUVRE_SELECT, MANOEUVRE_SPINOUT, MANOEUVRE_LOWALT,
                            MANOEUVRE_STRAFFE, MANOEUVRE_SPINRECOVERY, MANOEUVRE_TRANSITION})) {
    // The list above contains MANOEUVRE_LOWALT itself; otherwise an aircraft that stays low would
    // be put back to ManStep 0 at every step and its routine would not get beyond the start.
    SetManoeuvre(ac, MANOEUVRE_LOWALT);
  }
  // Step 8: a spin reported by the flight model.
  const Model* model = ac.fly.pModel;
  const bool spinning = model != nullptr && (model->Spinning != 0 || model->SpinEntry != 0);
  bool spun = false;
  // simpleacm is still the value from the previous step here, as it is set again only after the
  // manoeuvre has been settled.
  if (ai.simpleacm == 0 && spinning &&
      !OneOf(ai.manoeuvre,
             {MANOEUVRE_SPINOUT, MANOEUVRE_STALLTURN, MANOEUVRE_SPINRECOVERY, MANOEUVRE_LOWALT})) {
    SetManoeuvre(ac, MANOEUVRE_SPINRECOVERY);
    // Skips step 9, where SiameseTwins could replace the recovery that has just been set with a
    // disengagement.
    spun = true;
  }
  // Step 9: the target.
  if (!spun) {
    if (ai.unfriendly == nullptr) {
      if (!NeedsNoTarget(ai.manoeuvre)) {
        debug_trace::Trace(kTraceNoTarget, kBreakOffFile,
                           " AirCombat ai.unfriendly bug  this= %x  Persons2::PlayerGhostAC= %x "
                           "Manual_Pilot.ControlledAC2= %x Persons2::PlayerSeenAC= %x\n",
                           unsigned{UidOf(&ac)}, unsigned{UidOf(Persons2::PlayerGhostAC)},
                           unsigned{UidOf(Manual_Pilot.ControlledAC2)},
                           unsigned{UidOf(Persons2::PlayerSeenAC)});
        Disengage(ac);
      }
    } else {
      SiameseTwins(ac);
    }
  }
  CampaignBreakOff(ac, mode);
  CloseBreak(ac);
  NewManoeuvre(ac, world);
  NothingChosen(ac, planetype);
  // Step 14: a dead target (a multiplayer session keeps the fight).
  if (ai.unfriendly != nullptr && ai.unfriendly->Status.deaded != 0 &&
      !GetNetHooks().isMultiplayer()) {
    debug_trace::Trace(kTraceBreakOff, kBreakOffFile, "AirCombat()A/C is Dead this= %x\n",
                       unsigned{UidOf(&ac)});
    // Comes after the choice, so a manoeuvre just picked against a dead target is replaced before
    // it is flown.
    Disengage(ac);
  }
  // Class 1 goes to the simple executor and any other class to the manual one. The flag is renewed
  // at each step before it selects the branch below.
  ai.simpleacm = AerobaticClassOf(&ac) == 1 ? 1 : 0;
  // A transition is not recorded, so while it runs lastmanoeuvre still names the manoeuvre flown
  // before it.
  if (ai.ManStep == 0 && ai.manoeuvre != MANOEUVRE_TRANSITION) ai.lastmanoeuvre = ai.manoeuvre;
  TraceStart(ac, planetype);
  // The group and cone tests above use Intercept() for their own measurements, so it must be aimed
  // at the target again before the executors read it.
  if (ai.unfriendly != nullptr) ac.CalcRangeHdgPitch(ai.unfriendly->World);
  if (ai.simpleacm != 0) {
    SimpleACM(ac);
  } else {
    ManualACM(ac);
  }
}

// Compares the pitch with p0, its value before the routine ran. Upright, a fall from 1000 to 900
// gives 1 * -100 and cuts the engine; inverted, a rise from 900 to 1000 gives -1 * 100 and does
// the same. An unchanged pitch gives 0 and leaves it running.
bool EngineCutsOut(const AirStruc& aircraft, SWord p0) {
  if (!NegativeGCutOut(aircraft)) return false;
  const SLong dp = SLong{static_cast<SWord>(aircraft.pitch)} - SLong{p0};
  const SLong roll = static_cast<SWord>(aircraft.roll);
  // A roll of exactly 16384 either way counts as inverted.
  const SLong f = (roll > -kQuarterRoll && roll < kQuarterRoll) ? 1 : -1;
  return f * dp < 0;
}

// Flies the step without the flight model: the routine sets the attitude, the roll then turns the
// heading, and speed, velocity and position follow in that order. The low-speed checks come last
// because they need the new speed, and the manoeuvre they set is flown from the next step on.
void SimpleACM(AirStruc& ac) {
  const int planetype = PlaneTypeOf(ac);
  debug_trace::Trace(kTraceSimple, kSimpleFile,
                     "%sSimpleACM () %s ManoeuvreTimeLeft() = %i ai.ManStep= %.0f\n",
                     PlaneLabel(Stage::Simple, planetype), ManoeuvreName(ac.ai.manoeuvre),
                     int{ac.manoeuvretime}, static_cast<double>(ac.ai.ManStep));
  // Must be read before the routine runs, which may change the pitch that EngineCutsOut compares
  // it with.
  const SWord p0 = static_cast<SWord>(ac.pitch);
  if (ai::AcmRoutine routine = ai::SimpleRoutine(ac.ai.manoeuvre)) routine(ac);
  TraceDamage(ac, Stage::Simple, planetype);
  ac.hdg = ANGLES(ac.hdg + ac.CalcRollTurnRate());

  // The engine cuts out while the aircraft pushes over (upright) or pulls through (inverted).
  const SWord saved = ac.fly.thrustpercent;
  // The throttle is zeroed just for the speed and movement steps below and put back afterwards, so
  // the cut-out lasts one step unless the next one pushes over again.
  if (EngineCutsOut(ac, p0)) ac.fly.thrustpercent = 0;
  ai::SimpleSpeedStep(ac);
  ac.CalcVelXYZ();
  AdvanceAndGroundCheck(ac, true);
  AutoThrottle(ac, true);
  ac.fly.thrustpercent = saved;

  // Without a class the minimum is 0, so an aircraft with a speed of 0 or more is not sent to gain
  // speed.
  const SLong minvel = ac.classtype != nullptr ? ac.classtype->Minvel() : 0;
  if (ac.vel_ < minvel && !OneOf(ac.ai.manoeuvre, {MANOEUVRE_SPINRECOVERY, MANOEUVRE_STALLTURN})) {
    if (ac.ai.manoeuvre != MANOEUVRE_GAINSPEED) SetManoeuvre(ac, MANOEUVRE_GAINSPEED);
  }
  // Tested after the minimum speed, so the steep dive wins over MANOEUVRE_GAINSPEED, and it also
  // applies to the two manoeuvres exempted above.
  if (ac.vel_ < kSteepDiveSpeed && ac.ai.manoeuvre != MANOEUVRE_STEEPDIVE) {
    SetManoeuvre(ac, MANOEUVRE_STEEPDIVE);
  }
  if (ac.ai.unfriendly != nullptr && ac.ai.manoeuvre != MANOEUVRE_WELDEDWINGMAN) {
    ai::AutoShoot(ac, 1);
  }
}

namespace {

// The model step of an AI-flown aircraft: the model takes the control laws' requests. The
// player's own aircraft, flown by its movecode while the player does not fly it by hand, is
// AI-flown for the step: its model would otherwise read the pilot's idle controls and glide.
void StepAiModel(AirStruc& ac) {
  // Steps the model as it stands when it is not marked as controlled, when there is none, or when
  // the player flies by hand. Otherwise the mark is lifted for the length of the step.
  Model* model = ac.fly.pModel;
  const bool byHand = Manual_Pilot.controlmode == CONTROL_BY_HAND &&
                      (&ac == Manual_Pilot.ControlledAC2 || &ac == Persons2::PlayerSeenAC);
  if (model == nullptr || model->Controlled == 0 || byHand) {
    Manual_Pilot.StepModel(ac);
    return;
  }
  model->Controlled = 0;
  Manual_Pilot.StepModel(ac);
  // Put back straight after the step, so that code outside it goes on seeing the player's aircraft
  // as controlled.
  model->Controlled = 1;
}

}  // namespace

// Does not set the position itself: the routine's requests must be in place before StepAiModel,
// which carries them out. The traces run first and so show the state the step starts from.
void ManualACM(AirStruc& ac) {
  const int planetype = PlaneTypeOf(ac);
  debug_trace::Trace(kTraceManual, kManualFile,
                     "%s%s ManoeuvreTimeLeft() = %i ai.ManStep= %.0f World.X= %.0f World.Y= %.0f "
                     "World.Z= %.0f\n",
                     PlaneLabel(Stage::Manual, planetype), ManoeuvreName(ac.ai.manoeuvre),
                     int{ac.manoeuvretime}, static_cast<double>(ac.ai.ManStep), double(ac.World.X),
                     double(ac.World.Y), double(ac.World.Z));
  TraceDamage(ac, Stage::Manual, planetype);
  JumpDetector(ac);

  const int manoeuvre = ac.ai.manoeuvre;
  // An aircraft told to gain speed while it has a target flies the turning fight instead.
  // ai.manoeuvre itself stays unchanged, so traces and later steps still see MANOEUVRE_GAINSPEED.
  const int flown = manoeuvre == MANOEUVRE_GAINSPEED && ac.ai.unfriendly != nullptr
                        ? MANOEUVRE_TURNINGFIGHT
                        : manoeuvre;
  // A value without a routine gives null; the model is then stepped with whatever requests it
  // already holds.
  if (ai::AcmRoutine routine = ai::ManualRoutine(flown)) routine(ac);

  auto& ai = ac.ai;
  // The newest value goes to the front and the oldest drops out: {5, 4, 3} with a new 6 becomes
  // {6, 5, 4}. The right side is built in full before the assignment, so the old entries are still
  // intact when read.
  ai.pitchhistory = {static_cast<SWord>(Intercept().pitch), ai.pitchhistory[0], ai.pitchhistory[1]};
  ai.hdghistory = {static_cast<SWord>(Intercept().hdg), ai.hdghistory[0], ai.hdghistory[1]};

  StepAiModel(ac);
  if (ac.ai.unfriendly != nullptr) ai::AutoShoot(ac, 1);
}

void Install() {
  SetMoveCodeHandler(AUTO_COMBAT, &AirCombat);
}

// Belongs between sessions: a kept entry would silence the first start trace of an aircraft with
// the same UID and manoeuvre, and would let the jump detector compare positions from two sessions.
void ClearSessionState() {
  LastLogged().clear();
  JumpStates().clear();
}

void ResetForTests() {
  ClearSessionState();
}

}  // namespace air_combat
