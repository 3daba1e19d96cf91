/*
 * Turns the damage bytes of an aircraft's parts into its fate: a bomber passes through two stages,
 * limping and then deep trouble, while a fighter goes down on a single draw. The flags in
 * aircraft.ai carry the decisions from one call to the next, so a stage that has begun is not
 * drawn again. A random draw picks the ending, and small helpers note it in the flight model and
 * ask the loss hooks for a death movecode. IsFlyingState rejects those movecodes, which keeps an
 * aircraft already going down out of the stage logic. A separate check silences the rear gunner by
 * canopy damage.
 */
#include "sim/damage/damage_behaviour.h"

#include <cstdint>
#include <cstdio>

#include "core/debug_trace.h"
#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "sim/common/anim_block.h"
#include "sim/damage/loss_hooks.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "sim/routes/routes.h"
#include "sim/weapons/weapon_release.h"
#include "world/ai_hooks.h"
#include "world/aircraft_anim.h"
#include "world/engine3d_hooks.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/plane_type_flags.h"
#include "world/player_aircraft.h"
#include "world/shape_header.h"
#include "world/sound_hooks.h"
#include "world/unique_id.h"
#include "world/vehicle_types.h"
#include "world/waypoint.h"
#include "world/world_sectors.h"

namespace {

using namespace aircraft_anim;
using anim_block::kAircraftAnimType;

// An engine byte at 255 (gone) is held at the lowest value that still counts as gone, so that
// the engine stays a failing engine rather than a destroyed part.
constexpr UByte kEngineDestroyed = 255;
constexpr UByte kEngineHeldAt = 245;
// Debug channel of the settings Maneuvre_Testing, Maneuvre_Testing1 and Maneuvre_Testing2.
constexpr SLong kDamageChannel = 27;
// The waypoint of a route where an aircraft turns for home.
constexpr UByte kHomeWaypointName = 9;
// The bomb launcher kinds that keep a limping bomber on its route.
constexpr SLong kBombKind = 0x20;
constexpr SLong kHeavyBombKind = 0x22;
// Plane-type codes.
constexpr int kDo17 = 19;
constexpr int kHe111 = 20;
constexpr int kJu88 = 22;
constexpr int kBf109 = 23;
constexpr int kBf110 = 24;
constexpr int kSpitfire = 25;
constexpr int kJu87 = 32;
constexpr int kHurricane = 44;
// typeofloss values.
constexpr SLong kLossBailedOut = 1;
constexpr SLong kLossDeathSequence = 2;
constexpr SLong kLossExploded = 3;
constexpr SLong kLossEngineFailure = 7;
// The rules that decided a death (AutoDeathSequenceOverride).
constexpr SLong kOverrideBomberDive = 10;
constexpr SLong kOverrideFighterDive = 13;
constexpr SLong kOverrideFighterExploded = 18;
constexpr SLong kOverrideBomberExploded = 19;
constexpr SLong kOverrideFighterEngine = 48;
constexpr SLong kOverrideFighterBailOut = 50;
constexpr SLong kOverrideBomberBailOut = 51;
constexpr SLong kOverrideBomberEngine = 54;
// The rear gunner: the canopy byte from which the position counts as gone, and his last cries.
constexpr UByte kCanopyGone = 253;
constexpr SLong kGunnerScream = 29618;
constexpr SLong kGunnerDies = 29611;
constexpr SLong kGunnerVolume = 128;

// Compares addresses, so an unset player pointer matches no aircraft.
bool IsPlayers(const AirStruc& aircraft) {
  return &aircraft == Manual_Pilot.ControlledAC2 || &aircraft == Persons2::PlayerSeenAC ||
         &aircraft == Persons2::PlayerGhostAC;
}

// The member pointer picks which plane-type flag is read. An aircraft without a classtype gives 0,
// which equals none of the plane-type codes, so callers then roll no gunner odds and print no type
// name.
int TypeCode(const AirStruc& aircraft, SLong VehicleInit::*flag, const char* text) {
  if (aircraft.classtype == nullptr) return 0;
  return QavetType(static_cast<int>(aircraft.classtype->*flag), text);
}

int B(const AirStruc& aircraft, int n) {
  return Byte(aircraft, n);
}

void HoldDestroyedEngines(AirStruc& aircraft) {
  for (int n : {ENGINELEFT, ENGINERIGHT}) {
    if (Byte(aircraft, n) == kEngineDestroyed) SetByte(aircraft, n, kEngineHeldAt);
  }
}

// Chance one in n.
bool OneIn(SLong n) {
  return Math_Lib.rnd(n) == 0;
}

// A null item prints as 0, so the traces can pass an attacker that is not set.
unsigned Uid(const item* it) {
  return it != nullptr ? static_cast<unsigned>(it->UID()) : 0u;
}

// Keeps only as many low bits as an unsigned holds, to suit %x. The result is for reading in a
// trace and can't be turned back into a pointer.
unsigned Address(const void* p) {
  return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p));
}

// Overwrites typeofloss, so a failed bail-out that ends here is booked as a death sequence. Like
// the other endings it uses pModel unchecked; the two damage functions return early when it is
// null.
void DeathSequence(AirStruc& aircraft, SLong override) {
  Model& model = *aircraft.fly.pModel;
  model.typeofloss = kLossDeathSequence;
  model.AutoDeathSequenceOverride = override;
  GetLossHooks().setDeathMovecode(aircraft, AUTO_DEATHSEQUENCE);
}

// An aircraft its crew has left flies on by nobody's hand: it goes down as in a death sequence,
// its loss still booked as the bail-out it was (its movecode would otherwise fly it home, land
// and park it without a pilot).
void Abandoned(AirStruc& aircraft, SLong override) {
  aircraft.fly.pModel->AutoDeathSequenceOverride = override;
  GetLossHooks().setDeathMovecode(aircraft, AUTO_DEATHSEQUENCE);
}

// The crew bails out; a pilot that did not get out goes down with the aircraft.
void BailOutOrDeathSequence(AirStruc& aircraft, SLong override) {
  // Booked as a bail-out before the attempt. If the pilot is out, this value stays; if not,
  // DeathSequence replaces it.
  aircraft.fly.pModel->typeofloss = kLossBailedOut;
  if (World* world = CurrentWorld()) GetLossHooks().bailOut(aircraft, *world);
  // Has to be read after the bailOut hook, since it decides between the two endings. Without a
  // current world no attempt is made and the flag alone decides.
  if (aircraft.weap.Ejected()) {
    Abandoned(aircraft, override);
    return;
  }
  DeathSequence(aircraft, override);
}

// Blown up, credited to the last hitter (the aircraft itself when that is unknown).
void Explode(AirStruc& aircraft, SLong override) {
  item* hitter = aircraft.ai.lasthitter != 0
                     ? ItemFromUID(static_cast<UniqueID>(aircraft.ai.lasthitter))
                     : nullptr;
  // Covers both a lasthitter of 0 and an id that no longer finds an item.
  if (hitter == nullptr) hitter = &aircraft;
  Model& model = *aircraft.fly.pModel;
  model.typeofloss = kLossExploded;
  GetLossHooks().explodeAircraft(&aircraft, hitter, CurrentWorld(), true);
  model.AutoDeathSequenceOverride = override;
  GetLossHooks().setDeathMovecode(aircraft, AUTO_NOPPILOT);
}

// A failing engine finally stops the aircraft: its crew bails out (not the player's), else it
// goes down.
void EngineFailure(AirStruc& aircraft, SLong override) {
  // Waits until the speed is exactly zero, so a failing engine takes effect only once the aircraft
  // has come to a stop. enginefailuredone lets this run once per aircraft; without it each later
  // call at rest would bail the crew out again.
  if (aircraft.ai.enginefailing == 0 || aircraft.ai.enginefailuredone != 0 || aircraft.vel_ != 0) {
    return;
  }
  aircraft.ai.enginefailuredone = 1;
  Model& model = *aircraft.fly.pModel;
  model.typeofloss = kLossEngineFailure;
  model.AutoDeathSequenceOverride = override;
  if (!IsPlayers(aircraft)) {
    if (World* world = CurrentWorld()) GetLossHooks().bailOut(aircraft, *world);
  }
  // With its crew gone or not, the aircraft goes down (typeofloss stays the engine failure).
  GetLossHooks().setDeathMovecode(aircraft, AUTO_DEATHSEQUENCE);
}

// The limit lies 10 below the tuned level and is inclusive. Were EngineFailureLevel 255, the limit
// would be 245, and an engine held at 245 by HoldDestroyedEngines would still pass.
bool EngineAtFailureLevel(const AirStruc& aircraft, int n) {
  return static_cast<float>(B(aircraft, n)) >= TLX_Values.EngineFailureLevel - 10.0f;
}

// ---- The bomber's stages ----

bool LimpingDamage(const AirStruc& a) {
  const TLXValues& tlx = TLX_Values;
  // The mean of all four wing parts in whole numbers: 100, 50, 50 and 51 add up to 251 and give
  // 62. Damage to one wing is thus diluted by the other.
  const int wings =
      (B(a, LEFTWINGOUT) + B(a, LEFTWINGIN) + B(a, RIGHTWINGOUT) + B(a, RIGHTWINGIN)) / 4;
  // One part over its limit is enough; a value equal to the limit is not.
  return static_cast<float>(B(a, ENGINELEFT)) > tlx.LimpEngineDamage ||
         static_cast<float>(B(a, ENGINERIGHT)) > tlx.LimpEngineDamage ||
         static_cast<float>(wings) > tlx.LimpWingDamage ||
         static_cast<float>(B(a, CANOPY)) > tlx.LimpCanopyDamage;
}

bool TroubleDamage(const AirStruc& a) {
  const TLXValues& tlx = TLX_Values;
  // This limit is 30 lower than the one in EngineAtFailureLevel. With a level of 250, an engine
  // byte of 211 already means trouble, while failure starts at 240.
  const float engineLimit = tlx.EngineFailureLevel - 40.0f;
  // Each side is averaged by itself, unlike in LimpingDamage. With 200 on both left parts and 0 on
  // the right, the left counts as 200 here, where the limping test sees 100.
  const int left = (B(a, LEFTWINGOUT) + B(a, LEFTWINGIN)) / 2;
  const int right = (B(a, RIGHTWINGOUT) + B(a, RIGHTWINGIN)) / 2;
  return static_cast<float>(B(a, ENGINELEFT)) > engineLimit ||
         static_cast<float>(B(a, ENGINERIGHT)) > engineLimit ||
         static_cast<float>(B(a, CANOPY)) > tlx.TroubleCanopyDamage ||
         static_cast<float>(left) > tlx.TroubleWingDamage ||
         static_cast<float>(right) > tlx.TroubleWingDamage;
}

// Releases everything it carries and flies the route home from its home waypoint.
void TurnHome(AirStruc& aircraft) {
  // Without a current world the stores stay aboard, but the aircraft still turns for home.
  if (World* world = CurrentWorld()) ReleaseAllStores(aircraft, *world);
  auto* current = static_cast<WayPoint*>(aircraft.waypoint);
  // The search starts from the current waypoint, so this must come before the pointer is replaced.
  aircraft.waypoint = GetAiHooks().findWaypointByName(current, kHomeWaypointName);
  aircraft.SetMoveCode(AUTO_FOLLOWWP);
}

void StartLimping(AirStruc& aircraft) {
  const int code =
      TypeCode(aircraft, &VehicleInit::qavet_HeavyBombers, "classtype->qavet_HeavyBombers");
  // The bomber leaves its group in either case, even when it then presses on with the raid.
  GetAiHooks().removeFromGroup(&aircraft);
  aircraft.ai.islimpinghome = 1;
  if (&aircraft != Manual_Pilot.ControlledAC2) {
    // The gunner dies with a chance of one in 9, 10 or 8 depending on type. Zero marks a type
    // without this roll and must be tested before OneIn, which would otherwise ask for a random
    // number out of none.
    const SLong odds = code == kDo17 ? 9 : code == kHe111 ? 10 : code == kJu88 ? 8 : 0;
    if (odds != 0 && OneIn(odds)) aircraft.ai.gunnerisdead = 1;
  }
  const SLong r = Math_Lib.rnd(12);
  // Draws 0 and 2-6 (half the cases) press on with the raid while bombs are left.
  const bool pressOn = r == 0 || (r >= 2 && r <= 6);
  // A draw of 1 or 7 to 11 turns home at once. The other draws do so too when neither kind of bomb
  // launcher is loaded.
  if (!pressOn ||
      (!aircraft.HasLoadedLauncher(kBombKind) && !aircraft.HasLoadedLauncher(kHeavyBombKind))) {
    TurnHome(aircraft);
  }
}

// Returns null for other types, and the trace then leaves out the name.
const char* BomberName(int code) {
  switch (code) {
    case kDo17:
      return "BomberDamageBehaviour DO17  ";
    case kHe111:
      return "BomberDamageBehaviour HE11  ";
    case kJu88:
      return "BomberDamageBehaviour JU88  ";
    default:
      return nullptr;
  }
}

void TraceDeepTrouble(AirStruc& aircraft, int code, SLong draw) {
  if (const char* name = BomberName(code)) debug_trace::Append("test27.txt", "%s", name);
  int count = 0;
  // Starts from the head of the formation, so the trace covers the whole formation rather than
  // just the stricken aircraft.
  AirStruc* first = FindFormpos0(aircraft);
  // Bounds both walks, so a chain that loops back on itself can't hang the trace.
  constexpr int kMaxChain = 256;
  int flights = 0;
  for (AirStruc* flight = first; flight != nullptr && flights < kMaxChain;
       flight = flight->fly.nextflight, ++flights) {
    int members = 0;
    for (FormationItem* f = flight; f != nullptr && members < kMaxChain;
         f = f->follower, ++members) {
      // The size is what tells an aircraft from other formation items, so it must be checked
      // before the cast below.
      if (f->Status.size != AIRSTRUCSIZE) continue;
      const AirStruc& m = *static_cast<AirStruc*>(f);
      debug_trace::Append(
          "test27.txt",
          "    count= %i squadac= %x ac= %x ac->ai.attacker= %x ac->movecode= %i "
          "ac->Status.deaded= %x ac->Status.deadtime= %i ENGINELEFT= %i ENGINERIGHT= %i "
          "adptr->CANOPY= %i ac->ai.diaryptr= %x\n",
          count++, Uid(flight), Uid(&m), Uid(m.ai.attacker), static_cast<int>(m.MoveCode()),
          static_cast<unsigned>(m.Status.deaded), static_cast<int>(m.Status.deadtime),
          B(m, ENGINELEFT), B(m, ENGINERIGHT), B(m, CANOPY), Address(m.ai.diaryptr));
    }
  }
  // The last line describes the stricken aircraft itself. Its i is the draw from DeepTrouble, and
  // typeofloss shows the ending already applied.
  debug_trace::Append("test27.txt",
                      "    ac= %x ac->ai.attacker= %x i= %i ENGINELEFT= %i ENGINERIGHT= %i "
                      "adptr->CANOPY= %i ac->fly.pModel->typeofloss= %i ac->ai.diaryptr= %x\n",
                      Uid(&aircraft), Uid(aircraft.ai.attacker), static_cast<int>(draw),
                      B(aircraft, ENGINELEFT), B(aircraft, ENGINERIGHT), B(aircraft, CANOPY),
                      static_cast<int>(aircraft.fly.pModel->typeofloss),
                      Address(aircraft.ai.diaryptr));
}

void DeepTrouble(AirStruc& aircraft) {
  // Set before the draw, so that BomberDamageBehaviour enters this stage once per aircraft.
  aircraft.ai.isindeeptrouble = 1;
  const int code =
      TypeCode(aircraft, &VehicleInit::qavet_HeavyBombers, "classtype->qavet_HeavyBombers");
  // A gunner who survived the limping stage gets a second and harsher roll, one in 5 or one in 4.
  // The aircraft under manual control is exempt from both rolls.
  if (&aircraft != Manual_Pilot.ControlledAC2 && aircraft.ai.gunnerisdead == 0) {
    const SLong odds = code == kDo17 ? 5 : (code == kHe111 || code == kJu88) ? 4 : 0;
    if (odds != 0 && OneIn(odds)) aircraft.ai.gunnerisdead = 1;
  }
  // Of the 13 draws, 0 to 6 try a bail-out, 7 and 8 explode, and 9 to 12 dive.
  const SLong r = Math_Lib.rnd(13);
  if (r <= 6) {
    BailOutOrDeathSequence(aircraft, kOverrideBomberBailOut);
  } else if (r <= 8) {
    Explode(aircraft, kOverrideBomberExploded);
  } else {
    DeathSequence(aircraft, kOverrideBomberDive);
  }
  // Traced after the ending is applied, so that the printed typeofloss is the final one.
  if (debug_trace::ChannelOn(kDamageChannel)) TraceDeepTrouble(aircraft, code, r);
}

// ---- The fighter ----

const char* FighterName(int code) {
  switch (code) {
    case kBf109:
      return "FighterDamageBehaviour BF109  ";
    case kBf110:
      return "FighterDamageBehaviour BF110  ";
    case kSpitfire:
      return "FighterDamageBehaviour SPIT  ";
    case kJu87:
      return "FighterDamageBehaviour JU87  ";
    case kHurricane:
      return "FighterDamageBehaviour HURR  ";
    default:
      return nullptr;
  }
}

// Reads the type through qavet_PrintPlaneType, not the flag that FighterDamageBehaviour uses for
// its engine test.
void TraceFighter(const AirStruc& aircraft, SLong draw) {
  const int code =
      TypeCode(aircraft, &VehicleInit::qavet_PrintPlaneType, "classtype->qavet_PrintPlaneType");
  if (const char* name = FighterName(code)) debug_trace::Append("test7.txt", "%s", name);
  const Model& model = *aircraft.fly.pModel;
  debug_trace::Append("test7.txt",
                      " ac= %x j= %i ENGINELEFT= %i ENGINERIGHT= %i ac->ai.diaryptr= %x "
                      "adptr->CANOPY= %i ac->fly.pModel->typeofloss= %i ac->weap.Ejected= %i "
                      "ac->fly.pModel->AutoDeathSequenceOverride= %i\n",
                      Uid(&aircraft), static_cast<int>(draw), B(aircraft, ENGINELEFT),
                      B(aircraft, ENGINERIGHT), Address(aircraft.ai.diaryptr), B(aircraft, CANOPY),
                      static_cast<int>(model.typeofloss), aircraft.weap.Ejected() ? 1 : 0,
                      static_cast<int>(model.AutoDeathSequenceOverride));
}

void FighterGoesDown(AirStruc& aircraft) {
  // FighterDamageBehaviour tests this flag before drawing, so a fighter gets one draw even if it
  // remains in a flying state.
  aircraft.ai.isindeeptrouble = 1;
  // Of the 10 draws, 0 explodes, 1 and 2 dive, and 3 to 9 try a bail-out.
  const SLong j = Math_Lib.rnd(10);
  if (j == 0) {
    Explode(aircraft, kOverrideFighterExploded);
  } else if (j <= 2) {
    DeathSequence(aircraft, kOverrideFighterDive);
  } else {
    BailOutOrDeathSequence(aircraft, kOverrideFighterBailOut);
  }
  if (debug_trace::ChannelOn(kDamageChannel)) TraceFighter(aircraft, j);
}

}  // namespace

// Also hands the movecode it judged back to the caller; -1 means the item is too small to be a
// mobile one. The size test must come before the cast to MobileItem.
bool IsFlyingState(const item& it, SLong& movecode) {
  movecode = -1;
  if (it.Status.size < MOBILESIZE) return false;
  const auto& mobile = static_cast<const MobileItem&>(it);
  movecode = mobile.MoveCode();
  const bool aircraftShape =
      GetEngine3dHooks().getShapeData(it.shape)->AnimType == kAircraftAnimType;
  // In multiplayer the player's own aircraft is judged by the movecode received over the network,
  // and there only 0 counts as flying.
  if (&it == static_cast<const item*>(Persons2::PlayerSeenAC) && GetNetHooks().isMultiplayer()) {
    movecode = GetNetHooks().receivedMovecode(Persons2::PlayerSeenAC);
    return movecode == 0 && aircraftShape;
  }
  if (!aircraftShape) return false;
  switch (movecode) {
    case AUTO_NOPPILOT:
    case AUTO_SPIRAL2GROUND:
    case AUTO_DEATHSEQUENCE:
    case AUTO_DEATHGLIDE:
    case AUTO_HITWATER:
      return false;
    default:
      // The crash movecodes form a closed range, so both AUTO_CRASHSKID and AUTO_CRASHTUMBLE count
      // as not flying. A new code placed between them would be treated the same way.
      return movecode < AUTO_CRASHSKID || movecode > AUTO_CRASHTUMBLE;
  }
}

// Takes at most one stage per call: deep trouble can follow limping only on a later call, however
// heavy the damage.
void BomberDamageBehaviour(AirStruc& aircraft) {
  if (aircraft.fly.pModel == nullptr) return;
  // Done before the thresholds are read, and also for a bomber that is no longer flying.
  HoldDestroyedEngines(aircraft);
  SLong movecode = 0;
  if (!IsFlyingState(aircraft, movecode)) return;
  bool fired = false;
  if (aircraft.ai.islimpinghome == 0) {
    if (LimpingDamage(aircraft)) {
      StartLimping(aircraft);
      fired = true;
    }
  } else if (aircraft.ai.isindeeptrouble == 0 && TroubleDamage(aircraft)) {
    DeepTrouble(aircraft);
    fired = true;
  }
  // An engine is not marked as failing in the call that has just begun a stage. On later calls the
  // mark can be set whichever stage the bomber is in.
  if (!fired &&
      (EngineAtFailureLevel(aircraft, ENGINELEFT) || EngineAtFailureLevel(aircraft, ENGINERIGHT))) {
    aircraft.ai.enginefailing = 1;
  }
  EngineFailure(aircraft, kOverrideBomberEngine);
}

void FighterDamageBehaviour(AirStruc& aircraft) {
  if (aircraft.fly.pModel == nullptr) return;
  const bool players = IsPlayers(aircraft);
  // EngineFailure acts only at zero speed, so leaving here means a player's fighter can have its
  // engine marked as failing below but is not taken down by this function.
  if (players && aircraft.vel_ == 0) return;
  const int code =
      TypeCode(aircraft, &VehicleInit::qavet_FlyableAirCraft, "classtype->qavet_FlyableAirCraft");
  SLong movecode = 0;
  if (IsFlyingState(aircraft, movecode) && !players) {
    HoldDestroyedEngines(aircraft);
    const AiHooks& ai = GetAiHooks();
    // The flags are tested first, so the damage hooks are asked only about a fighter whose fate is
    // still open. Both hooks must agree before it goes down.
    if (aircraft.ai.islimpinghome == 0 && aircraft.ai.isindeeptrouble == 0 &&
        ai.fighterDamaged(&aircraft) && ai.isBadlyDamaged(&aircraft)) {
      FighterGoesDown(aircraft);
    }
  } else if (aircraft.ai.enginefailing == 0) {
    // A twin loses out on either engine, a single-engined fighter on its one.
    const bool failing = code == kBf110 ? EngineAtFailureLevel(aircraft, ENGINELEFT) ||
                                              EngineAtFailureLevel(aircraft, ENGINERIGHT)
                                        : EngineAtFailureLevel(aircraft, ENGINELEFT);
    if (failing) aircraft.ai.enginefailing = 1;
  }
  EngineFailure(aircraft, kOverrideFighterEngine);
}

void RearGunnerCheck(AirStruc& aircraft) {
  SLong movecode = 0;
  // The aircraft the player sees from is left out, as is one already dead.
  if (!IsFlyingState(aircraft, movecode) || &aircraft == Persons2::PlayerSeenAC ||
      aircraft.Status.deaded != 0) {
    return;
  }
  const UByte canopy = Byte(aircraft, CANOPY);
  // Only a band of canopy damage kills the gunner. With GunnerCanopyDamage at 200, values 201 to
  // 252 do so, while 200 is too little and 253 means the position itself is gone.
  if (static_cast<float>(canopy) <= TLX_Values.GunnerCanopyDamage || canopy >= kCanopyGone) return;
  aircraft.ai.gunnerisdead = 1;
  // One draw in eight gives the scream, the rest the other cry.
  const SLong sample = Math_Lib.rnd(8) == 3 ? kGunnerScream : kGunnerDies;
  GetSoundHooks().playOnce3(sample, &aircraft, kGunnerVolume);
}
