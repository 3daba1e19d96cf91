#include "ai/decisions/art_int.h"

#include "ai/decisions/decisions.h"
#include "ai/engagement/known_aircraft.h"
#include "ai/engagement/perception.h"
#include "ai/tactics/tactics_scripts.h"
#include "core/tlx_values.h"
#include "sim/transients/effect_launchers.h"
#include "sim/movement/movecode.h"
#include "sim/common/sim_item_helpers.h"
#include "sim/host/world_tick.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"
#include "world/net_hooks.h"
#include "world/player_aircraft.h"
#include "world/sound_hooks.h"
#include "world/views_hooks.h"
#include "world/world_sectors.h"

namespace {
art_int::SweepStep g_sweepStep = &ai::VisibleAcCheck;
art_int::PairCheck g_pairCheck = &ai::CollisionAvoidance;
}  // namespace

namespace ai {

ArtInt Art_Int;

namespace {

// The repeating quit prompt comes every three minutes of the instance clock.
constexpr SLong kQuitPromptInterval = 18000;
// Radio: the quit-or-continue phrase.
constexpr SLong kQuitScript = 0x3B01;
constexpr SLong kPostKind = 15;

// Flak over enemy territory: every 512 centiseconds, for an aircraft of side 1 far enough east
// (X - Z) and above 2000 ft, in single player or a multiplayer game of type 2.
constexpr SLong kFlakSide = 1;
constexpr SLong kFlakPeriodMask = 511;
constexpr SLong kFlakEastOf = 11000000;
constexpr SLong kFlakAbove = 60960;
constexpr SLong kFlakGameType = 2;

// Near lists: aircraft within 500 m of the player's aircraft.
constexpr float kNearDistance2 = 2.5e9f;
constexpr SLong kCollisionSweepTicks = 16;

// A message from the player's aircraft to itself carrying the decision (nothing without one).
void PostToPlayer(SLong script, Decision decision) {
  AirStruc* player = Persons2::PlayerGhostAC;
  if (player == nullptr) return;
  RadioCall call;
  call.script = script;
  call.kind = kPostKind;
  call.caller = player;
  call.target = player;
  call.callee = player;
  SendDecisionMessage(call, &Decide(decision));
}

// Counts a delay down by the tick; true when it has just run out (it is then idle).
bool RunDown(SLong& delay) {
  if (delay <= 0) return false;
  delay -= FrameTime();
  if (delay > 0) return false;
  delay = 0;
  return true;
}

bool FlakOverFrance(const AirStruc& player, SLong clock) {
  if (!TLX_Values.Do_You_Want_Flak_Over_France) return false;
  if (player.Nationality() != kFlakSide) return false;
  if ((clock & kFlakPeriodMask) != 0) return false;
  const NetHooks& net = GetNetHooks();
  if (net.isMultiplayer() && net.gameType() != kFlakGameType) return false;
  return player.World.X - player.World.Z > kFlakEastOf && player.World.Y > kFlakAbove;
}

// Eight flak puffs around the aircraft; over France they spread the wider.
void FlakBarrage(AirStruc& aircraft, World& world) {
  LaunchFlakBurst(&aircraft, world);
}

// Aircraft shot down or dead (head state 2 or 3) or flagged (bit 6) have no obstacle check.
bool ObstacleExempt(const AirStruc& aircraft) {
  const UByte head = aircraft_anim::Byte(aircraft, aircraft_anim::ANIM_HEAD);
  const int state = (head >> 4) & 3;
  return state >= 2 || (head & 0x40) != 0 || aircraft.MoveCode() == AUTO_SPAREAC;
}

bool NoCollisionCheck(const AirStruc& aircraft) {
  const SLong m = aircraft.ai.manoeuvre;
  return m == MANOEUVRE_FORCETOPCOVER || m == MANOEUVRE_COLLIDE ||
         m == MANOEUVRE_COLLISIONAVOIDANCE;
}

}  // namespace

void ResetAI() {
  known_aircraft::Clear();
  known_aircraft::NewSession();
  Art_Int.TestGunsDelay = 0;
  Art_Int.QuitPromptDelay = 0;
  Art_Int.ACArrayInd = 0;
  Art_Int.MemberListInd = 0;
  Art_Int.CollisionCountdown = 0;
  Art_Int.MemberList.fill(nullptr);
}

void ResyncAI() {
  Art_Int.MemberListInd = -1;
  Art_Int.ACArrayInd = 0;
  Art_Int.CollisionCountdown = 0;
  Art_Int.TestGunsDelay = 0;
  Art_Int.QuitPromptDelay = 0;
}

void InstanceStart() {
  // The first prompt comes one interval into the session. The instance clock is the time of
  // day: a prompt time of 0 would post one prompt on every tick until it caught up (some 220
  // ticks at 11:00).
  Art_Int.QuitPromptTime = World_Tick.frameClock + kQuitPromptInterval;
}

void ObstaclePass() {
  const Engine3dHooks& engine = GetEngine3dHooks();
  for (MobileItem* it = MobileItem::ACList; it != nullptr; it = it->nextmobile) {
    AirStruc* aircraft = sim_items::AsAircraft(it);
    if (aircraft != nullptr && !ObstacleExempt(*aircraft)) engine.obstacleCheck(aircraft);
  }
}

void AITick() {
  g_sweepStep();
  // Once a full sweep: the sweep has come back to its first entry and finished its members.
  if (Art_Int.ACArrayInd == 0 && Art_Int.MemberListInd == 0) ObstaclePass();

  if (RunDown(Art_Int.TestGunsDelay))
    PostToPlayer(tactics_scripts::kNoSpeech, Decision::RealTestGuns);
  if (RunDown(Art_Int.QuitPromptDelay)) PostToPlayer(kQuitScript, Decision::SetupQuitContinue);

  // One prompt per tick at most, however far the clock has run ahead of the prompt time.
  const SLong clock = World_Tick.frameClock;
  // Past midnight the clock starts again from 0: so does the prompt's interval.
  if (Art_Int.QuitPromptTime - clock > kQuitPromptInterval) {
    Art_Int.QuitPromptTime = clock + kQuitPromptInterval;
  }
  if (clock >= Art_Int.QuitPromptTime) {
    Art_Int.QuitPromptTime += kQuitPromptInterval;
    GetViewsHooks().closeMenus();
    PostToPlayer(kQuitScript, Decision::SetupQuitContinue);
  }

  AirStruc* player = Persons2::PlayerGhostAC;
  World* world = CurrentWorld();
  if (player != nullptr && world != nullptr && FlakOverFrance(*player, clock)) {
    GetViewsHooks().closeMenus();
    FlakBarrage(*player, *world);
  }
}

void BuildNearPlayerLists() {
  if (GetNetHooks().isMultiplayer()) return;
  Art_Int.NearPlayerList.fill(nullptr);
  Art_Int.CollisionCheckList.fill(nullptr);
  AirStruc* player = Persons2::PlayerGhostAC;
  Art_Int.NearPlayerList[0] = player;
  if (player == nullptr) return;
  // Entry 1 of the near list and entry 0 of the check list stay empty.
  int n = 1;
  int k = 0;
  for (MobileItem* it = MobileItem::ACList; it != nullptr; it = it->nextmobile) {
    if (k >= ArtInt::kCollisionChecks && n >= ArtInt::kNearPlayer) break;
    AirStruc* aircraft = sim_items::AsAircraft(it);
    if (aircraft == nullptr || aircraft == player || aircraft == Persons2::PlayerSeenAC) continue;
    if (!(aircraft->DistanceSquared(player->World) < kNearDistance2)) continue;
    if (++n < ArtInt::kNearPlayer) Art_Int.NearPlayerList[static_cast<size_t>(n)] = aircraft;
    if (!NoCollisionCheck(*aircraft)) {
      if (++k < ArtInt::kCollisionChecks) {
        Art_Int.CollisionCheckList[static_cast<size_t>(k)] = aircraft;
      }
    }
  }
}

void CheckCollisions() {
  if (GetNetHooks().isMultiplayer()) return;
  if (Art_Int.CollisionCountdown <= 0 || Art_Int.CollisionCountdown > kCollisionSweepTicks) {
    BuildNearPlayerLists();
    Art_Int.CollisionCountdown = kCollisionSweepTicks;
  }
  --Art_Int.CollisionCountdown;
  AirStruc* a = Art_Int.CollisionCheckList[static_cast<size_t>(Art_Int.CollisionCountdown)];
  if (a == nullptr) return;
  for (AirStruc* b : Art_Int.NearPlayerList) {
    if (b != nullptr && b != a) g_pairCheck(a, b);
  }
}

void SetQuitPromptDelay(SLong centiseconds) {
  Art_Int.QuitPromptDelay = centiseconds;
}
void SetTestGunsDelay(SLong centiseconds) {
  Art_Int.TestGunsDelay = centiseconds;
}
void SetViewPoint(ViewPoint* view) {
  Art_Int.View = view;
}

}  // namespace ai

namespace art_int {

void SetSweepStep(SweepStep step) {
  g_sweepStep = step != nullptr ? step : &ai::VisibleAcCheck;
}
void SetPairCheck(PairCheck check) {
  g_pairCheck = check != nullptr ? check : &ai::CollisionAvoidance;
}

void ResetForTests() {
  ai::Art_Int = ai::ArtInt{};
  known_aircraft::ResetForTests();
  g_sweepStep = &ai::VisibleAcCheck;
  g_pairCheck = &ai::CollisionAvoidance;
}

}  // namespace art_int
