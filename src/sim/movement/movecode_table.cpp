/*
 * Maps each movecode to the function that moves an item for one frame step, and to a printable
 * name for traces. A constant table of defaults is copied into a working table; lookups read the
 * working copy, registration replaces single entries in it, and a reset copies the defaults back.
 * The defaults also decide which codes may be registered at all, so a code without a default entry
 * stays without a handler.
 */
#include "sim/movement/movecode_table.h"

#include <array>

#include "sim/movement/movecode.h"
#include "sim/movement/movecode_handlers.h"
#include "sim/movement/small_movecodes.h"

namespace {

using Table = std::array<MoveCodeHandler, MOVECODE_COUNT>;

// Air combat belongs to the AI, which registers it; until then a fighting aircraft holds.
void AirCombatNotInstalled(MobileItem&, World&) {}

constexpr Table DefaultTable() {
  // Value-initialised, so a code not assigned below stays null and the dispatch leaves its item
  // unmoved.
  Table t{};
  t[AUTO_FOLLOWWP] = AutoFollowWp;
  t[AUTO_WAIT4TIME] = AutoWait4Time;
  t[AUTO_TAKEOFF] = AutoTakeOff;
  t[GROUND_TAXI] = GroundTaxi;
  t[AUTO_TELLLEADER] = AutoFollowWp;
  t[AUTO_FOLLOWTHELEADER] = AutoFollowTheLeader;
  t[AUTO_SPIRAL2GROUND] = AutoDeathSequence;
  t[AUTO_RESURRECT] = AutoResurrect;
  t[AUTO_DEATHSEQUENCE] = AutoDeathSequence;
  t[AUTO_DEATHGLIDE] = AutoDeathGlide;
  t[GROUND_CORNERUPTO] = GroundCornerUpTo;
  t[GROUND_CORNERTURN] = GroundCornerTurn;
  t[AUTO_CRASHSKID] = AutoCrashSkid;
  t[AUTO_CRASHROLL] = AutoCrashRoll;
  t[AUTO_CRASHONEWHEEL] = AutoCrashOneWheel;
  t[AUTO_CRASHNOSE] = AutoCrashNose;
  t[AUTO_CRASHFLIP] = AutoCrashFlip;
  t[AUTO_CRASHTUMBLE] = AutoCrashTumble;
  t[AUTO_BOMB] = AutoBomb;
  t[AUTO_HITWATER] = AutoCrashSkid;
  t[AUTO_TRACKINGBOGIE] = AutoPreCombat;
  t[AUTO_TRACKINGBANDIT] = AutoPreCombat;
  t[AUTO_PRECOMBAT] = AutoPreCombat;
  t[AUTO_LANDING] = AutoLanding;
  t[AUTO_ACCELERATE] = AutoAccelerate;
  t[AUTO_MISSIONDICETHROW] = AutoMissionDiceThrow;
  t[AUTO_COMMSACCEL] = AutoCommsAccel;
  t[GROUND_TOGLOBREF] = GroundToGlobRef;
  t[GROUND_BLOKE] = GroundBloke;
  t[GROUND_EMERGENCY] = GroundEmergency;
  t[GROUND_HALTTRUCK] = GroundHaltTruck;
  t[GROUND_BLOKEFREAK] = GroundBloke;
  // The placeholder must not be null: SetMoveCodeHandler refuses codes whose default is null, so
  // without this entry the AI could not register its combat handler.
  t[AUTO_COMBAT] = AirCombatNotInstalled;
  return t;
}

constexpr Table kDefaults = DefaultTable();
// Copied from a constant, so it is filled before any run-time initialiser could register a
// handler.
Table g_table = kDefaults;

// Indexed by movecode, so the order must follow the enum: entry 4 is the name returned for code 4.
constexpr const char* kNames[] = {"AUTO_FOLLOWWP",
                                  "AUTO_NOPPILOT",
                                  "AUTO_WAIT4TIME",
                                  "AUTO_TAXI",
                                  "AUTO_TAKEOFF",
                                  "GROUND_TAXI",
                                  "AUTO_TELLLEADER",
                                  "AUTO_FOLLOWTHELEADER",
                                  "AUTO_SPIRAL2GROUND",
                                  "AUTO_RESURRECT",
                                  "AUTO_DEATHSEQUENCE",
                                  "AUTO_DEATHGLIDE",
                                  "AUTO_TRAININGTAKEOFF",
                                  "AUTO_TRAININGLANDING",
                                  "AUTO_TRAININGFORMATION",
                                  "GROUND_CORNERUPTO",
                                  "GROUND_CORNERTURN",
                                  "AUTO_CRASHSKID",
                                  "AUTO_CRASHROLL",
                                  "AUTO_CRASHONEWHEEL",
                                  "AUTO_CRASHNOSE",
                                  "AUTO_CRASHFLIP",
                                  "AUTO_CRASHTUMBLE",
                                  "AUTO_BOMB",
                                  "AUTO_COVER",
                                  "AUTO_STRAFFE",
                                  "AUTO_BALLOON",
                                  "AUTO_RECONN",
                                  "AUTO_ARTSPOT",
                                  "AUTO_HITWATER",
                                  "AUTO_TRACKINGBOGIE",
                                  "AUTO_TRACKINGBANDIT",
                                  "AUTO_PRECOMBAT",
                                  "AUTO_LANDING",
                                  "AUTO_FAC",
                                  "AUTO_CAS",
                                  "AUTO_ACCELERATE",
                                  "AUTO_MISSIONDICETHROW",
                                  "AUTO_COMMSACCEL",
                                  "AUTO_SPAREAC"};
// Catches a missing or extra name, but not two names swapped.
static_assert(std::size(kNames) == AUTO_SPAREAC + 1);

bool InTable(int code) {
  return code >= 0 && code < MOVECODE_COUNT;
}

}  // namespace

// Null for a code outside the table as well as for one without a handler, so callers must test the
// result before calling it.
MoveCodeHandler GetMoveCodeHandler(int code) {
  return InTable(code) ? g_table[code] : nullptr;
}

bool SetMoveCodeHandler(int code, MoveCodeHandler handler) {
  // Tests the defaults, not the working table, so what is accepted does not depend on earlier
  // registrations. A null handler is refused too, so an entry can be replaced but not emptied.
  if (!InTable(code) || kDefaults[code] == nullptr || handler == nullptr) return false;
  g_table[code] = handler;
  return true;
}

const char* MoveCodeName(int code) {
  if (code >= 0 && code <= AUTO_SPAREAC) return kNames[code];
  // Has no entry in kNames, whose last index is AUTO_SPAREAC.
  if (code == AUTO_COMBAT) return "AUTO_COMBAT";
  return "*** NO VALID MOVECODE ***";
}

namespace movecode_table {
// Drops every registered handler, including the one for air combat.
void ResetForTests() {
  g_table = kDefaults;
}
}  // namespace movecode_table
