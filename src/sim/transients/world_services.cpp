#include "sim/transients/world_services.h"

#include <memory>

#include "core/math_lib.h"
#include "sim/common/anim_block.h"
#include "sim/weapons/collisions.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "sim/transients/session_steps.h"
#include "sim/transients/tick_steps.h"
#include "sim/transients/transient_manager.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/player_aircraft.h"
#include "world/sound_hooks.h"
#include "world/unique_id.h"
#include "world/views_hooks.h"
#include "world/world_sectors.h"

namespace {

// The head byte of a block: hidden, and the item state (both bits: destroyed).
using anim_block::kHiddenBit;
using anim_block::kStateBits;
// A man's block is at least this long.
using anim_block::kManBlockSize;

// Released alert groups: the trucks wait long before they drive on, the other vehicles only a
// moment, the men come out and stand about a while.
constexpr SLong kTruckWait = 30000;
constexpr SLong kVehicleWait = 500;
constexpr SLong kManWait = 500;

// The ground-proximity test: game option bit 7; the latch lets go beyond 3000.
constexpr int kOptionGroundProximity = 7;
constexpr float kProximityRelease = 9000000.0f;

// The impact sound: sample, volume, and the speed above which only a forced call sounds.
constexpr SLong kImpactSample = 29457;
constexpr SLong kImpactVolume = 128;
constexpr SLong kImpactFastSpeed = 44704;

// The idle man's choices.
constexpr UWord kIdleChance = 49153;
constexpr UWord kStandChance = 0xfc00;
// A man's block: his flags byte (the run flags).
constexpr size_t kManFlags = 16;
constexpr UByte kManTalks = 0x20;
constexpr UByte kManStands = 0x40;
constexpr SLong kSequenceStand = 1;
constexpr SLong kSequenceTalk = 13;

bool g_proximity_latched = false;
Coords3D g_proximity_point;
bool g_recentre_requested = false;
bool g_shape_models_made = false;

bool IsWorldMobile(const item& it) {
  return it.Status.size >= MOBILESIZE && it.Status.size != TRANSIENTSIZE &&
         it.Status.size != VIEWPOINTSIZE;
}

void SetTimer(MobileItem& it, SLong value) {
  if (it.Status.size >= FORMATIONSIZE) {
    static_cast<FormationItem&>(it).manoeuvretime = static_cast<UWord>(value);
  }
}

// One item of an expired alert group goes back to what it did: by the band of its UID.
void ReleaseItem(MobileItem& it) {
  // A destroyed vehicle or man stays where it is.
  if (it.Anim.Holds(0) && (*it.Anim.At(0) & kStateBits) == kStateBits) return;
  const UniqueID band = GetBandFromUID(it.UID());
  if (band == world_services::ALERT_TRUCK_BAND || band == world_services::ALERT_TRUCK_BAND_2) {
    it.SetMoveCode(GROUND_TAXI);
    SetTimer(it, kTruckWait + Math_Lib.rnd(kTruckWait));
  } else if (band == world_services::ALERT_VEHICLE_BAND) {
    it.SetMoveCode(GROUND_TAXI);
    SetTimer(it, Math_Lib.rnd(kVehicleWait));
  } else if (band == world_services::ALERT_MEN_BAND) {
    if (it.Anim.Holds(0)) *it.Anim.At(0) &= static_cast<UByte>(~kHiddenBit);
    it.SetMoveCode(GROUND_BLOKE);
    SetTimer(it, kManWait + Math_Lib.rnd(kManWait));
    it.World.Y = GetLandscapeHooks().groundLevelAt(it.World);
  }
}

void ReleaseGroup(World& world, UWord group) {
  SLong sector = -1;
  item* it = nullptr;
  while (world.NextWorldItem(sector, it)) {
    if (it->SGT != group || !IsWorldMobile(*it)) continue;
    ReleaseItem(*static_cast<MobileItem*>(it));
  }
}

}  // namespace

void AllocAllAnimData(World& world) {
  const Engine3dHooks& engine = GetEngine3dHooks();
  SLong sector = -1;
  item* it = nullptr;
  while (world.NextWorldItem(sector, it)) {
    if (it->Anim.IsNull()) engine.allocAnimData(it);
  }
}

void AlertListTick() {
  std::array<UWord, TransientManager::ALERT_SLOTS> expired{};
  const SLong count = Transient_Manager.AlertListTick(FrameTime(), &expired);
  if (count == 0) return;
  World* world =
      Transient_Manager.WalkWorld() != nullptr ? Transient_Manager.WalkWorld() : CurrentWorld();
  if (world == nullptr) return;
  for (SLong i = 0; i < count; ++i) ReleaseGroup(*world, expired[static_cast<size_t>(i)]);
}

void PlayerGroundProximity(World&) {
  if (!GetCampaignHooks().optionBit(kOptionGroundProximity)) return;
  AirStruc* aircraft = Manual_Pilot.ControlledAC2;
  AirStruc* seen = Persons2::PlayerSeenAC;
  if (aircraft == nullptr || aircraft != seen) return;
  if (aircraft->Status.deaded || aircraft->Status.deadtime != 0) return;
  // Not while the player watches from elsewhere (after a bail-out, from an outside camera).
  if (GetViewsHooks().playerViewMode() != 0) return;
  if (seen->MoveCode() == AUTO_RESURRECT) return;
  if (g_proximity_latched) {
    if (aircraft->DistanceSquared(g_proximity_point) <= kProximityRelease) return;
    g_proximity_latched = false;
  }
  if (FindAircraftCollision(aircraft) != nullptr) {
    g_proximity_latched = true;
    g_proximity_point = aircraft->World;
  }
}

void ClearAlertCount() {
  Transient_Manager.ClearAlertCount();
  collisions::ClearSearchRunning();
}

void PlayItemImpactSound(item* it, World*, bool forced) {
  if (it == nullptr) return;
  if (!forced && it->Status.size >= MOVINGSIZE &&
      static_cast<const MovingItem*>(it)->vel_ >= kImpactFastSpeed) {
    return;
  }
  if (GetEngine3dHooks().getShapeData(it->shape)->ShapeType() == 3) return;
  GetSoundHooks().playItemSample(kImpactSample, it, kImpactVolume);
}

void ResetShapeModels() {
  GetEngine3dHooks().freeShapeModels();
  ResetStaticShapeRecords();
  g_shape_models_made = true;
}

StaticShapeRecord* ShapeModelTable() {
  return g_shape_models_made ? StaticShapeRecordOf(0) : nullptr;
}

void RequestRecentreAfterMap() {
  g_recentre_requested = true;
}

bool RecentreAfterMapRequested() {
  return g_recentre_requested;
}

void RecentreAfterMap() {
  if (!g_recentre_requested) return;
  g_recentre_requested = false;
  GetLandscapeHooks().recentreTiles(true);
}

SLong RandomDice() {
  return 1 + Math_Lib.rnd(6);
}

float LengthSquared(SLong x, SLong y, SLong z) {
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  const float fz = static_cast<float>(z);
  return fx * fx + fy * fy + fz * fz;
}

void RandomBlokeIdle(item* man) {
  if (man == nullptr) return;
  const UWord r = Math_Lib.Rnd();
  if (r < kIdleChance) return;
  const Engine3dHooks& engine = GetEngine3dHooks();
  const bool hasBlock = man->Anim.Holds(0, static_cast<size_t>(kManBlockSize)) &&
                        engine.shapeAnimSize(man->shape) >= kManBlockSize;
  const UByte flags = hasBlock ? *man->Anim.At(kManFlags) : UByte{0};
  SLong sequence = 0;
  if ((flags & kManTalks) != 0) {
    sequence = kSequenceTalk;
  } else if ((flags & kManStands) != 0 || r <= kStandChance) {
    sequence = kSequenceStand;
  }
  if (sequence == 0) return;
  if (engine.blokeAnimationRunning(man, sequence)) return;
  engine.setBlokeAnimation(man, sequence);
}

namespace world_services {

bool ProximityLatched() {
  return g_proximity_latched;
}

const Coords3D& ProximityPoint() {
  return g_proximity_point;
}

void ResetForTests() {
  g_proximity_latched = false;
  g_proximity_point = Coords3D{};
  g_recentre_requested = false;
  g_shape_models_made = false;
}

}  // namespace world_services
