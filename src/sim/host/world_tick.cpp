#include "sim/host/world_tick.h"

#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "input/key_state.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/move_item.h"
#include "sim/routes/route_check.h"
#include "sim/transients/generated_objects.h"
#include "sim/movement/movecode.h"
#include "sim/movement/pilot_skills.h"
#include "sim/common/sim_shared.h"
#include "sim/transients/tick_steps.h"
#include "sim/weapons/weapon_release.h"
#include "world/ai_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/aircraft_anim.h"
#include "world/campaign_hooks.h"
#include "world/flight_hooks.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/player_aircraft.h"
#include "world/sound_hooks.h"
#include "world/unique_id.h"
#include "world/vehicle_types.h"
#include "world/world_sectors.h"

WorldTickState World_Tick;

namespace {

using sim_shared::kGroupFirst;
using sim_shared::kGroupLast;

// The frame random words of a multiplayer game, where every machine must draw alike.
constexpr UWord kMultiplayerRandom = 0x8000;
// The game option that lets the AI check for collisions near the player.
constexpr int kOptionCollisions = 7;
// The grouped-aircraft records (kGroupFirst to kGroupLast), whose moves the campaign map's
// movement code makes, every so many frames.
constexpr SLong kGroupPeriod = 512;
// The game phase above which a multiplayer bail-out goes through the packet stream.
constexpr SLong kPhaseBailOutByPacket = 1;
constexpr UByte kPacketBailOut = 207;

bool Aerobatic(const AirStruc* aircraft) {
  return aircraft != nullptr && aircraft->classtype != nullptr &&
         aircraft->classtype->AerobaticClass() != 0;
}

void ClearMovedMarks() {
  for (MobileItem* it = MobileItem::ACList; it != nullptr; it = it->nextmobile) {
    if (it->Status.size == AIRSTRUCSIZE) static_cast<AirStruc*>(it)->ai.moved = 0;
  }
}

// The grouped-aircraft records move on the campaign map's step, and keep their sector; one
// waiting for its take-off time is neither moved nor re-sectored. The periodic step follows once
// every record has moved.
void MoveGroupedAircraft(World& world) {
  const CampaignHooks& campaign = GetCampaignHooks();
  for (SLong uid = kGroupFirst; uid <= kGroupLast; ++uid) {
    item* it = ItemFromUID(static_cast<UniqueID>(uid));
    if (it == nullptr) continue;
    const bool waiting =
        it->Status.size >= MOBILESIZE && static_cast<MobileItem*>(it)->MoveCode() == AUTO_WAIT4TIME;
    if (waiting) continue;
    const UWord sector = SectorOfItem(it);
    campaign.mapMoveStep(it);
    if (SectorOfItem(it) != sector) {
      world.RemoveFromSector(it, sector);
      world.AddToSector(it);
    }
    it->uniqueID.loadflag = 0;
  }
  if (World_Tick.frameClock % kGroupPeriod != 0) return;
  for (SLong uid = kGroupFirst; uid <= kGroupLast; ++uid) {
    if (item* it = ItemFromUID(static_cast<UniqueID>(uid)); it != nullptr) {
      campaign.mapPeriodicUpdate(it);
    }
  }
}

// During a playback the seen aircraft follows its ghost, which the playback moves.
void FollowPlaybackGhost(World& world, AirStruc& seen, const AirStruc& ghost) {
  const UWord sector = SectorOfItem(&seen);
  seen.World = ghost.World;
  seen.hdg = ghost.hdg;
  seen.pitch = ghost.pitch;
  seen.roll = ghost.roll;
  seen.vel_ = ghost.vel_;
  GetFlightHooks().runAeroDevices(seen);
  if (SectorOfItem(&seen) != sector) {
    world.RemoveFromSector(&seen, sector);
    world.AddToSector(&seen);
  }
  seen.uniqueID.loadflag = 0;
}

// The bail-out key: in a game where others must see it (a multiplayer game under way, or a
// recording) the bail-out goes through the packet stream; otherwise the crew goes at once.
void EjectKey(World& world, AirStruc* seen) {
  if (!Key_Tests.KeyPressed(KeyBit(EJECTPILOT)) || seen == nullptr) return;
  Model* model = seen->fly.pModel;
  const UByte head = aircraft_anim::Byte(*seen, aircraft_anim::ANIM_HEAD);
  if (model == nullptr || model->CrashState != 0 || (head & 0x40) != 0 || (head & 0x30) == 0x30) {
    return;
  }
  const NetHooks& net = GetNetHooks();
  const bool multiplayer = net.isMultiplayer();
  if ((multiplayer && net.gamePhase() > kPhaseBailOutByPacket) ||
      (!multiplayer && net.isRecording())) {
    const UByte none[5] = {0, 0, 0, 0, 0};
    net.queueExtraPacket(kPacketBailOut, none);
  } else {
    model->BailOut = 1;
    BailOut(*seen, world);
  }
}

}  // namespace

void CopyRouteState(const AirStruc& from, AirStruc& to) {
  to.waypoint = from.waypoint;
  to.leader = from.leader;
  to.follower = from.follower;
  to.fly.nextflight = from.fly.nextflight;
  to.fly.leadflight = from.fly.leadflight;
  to.ai.unfriendly = from.ai.unfriendly;
  to.formationword = from.formationword;
  to.formpos = from.formpos;
  to.movecodebyte = from.movecodebyte;
  to.formation = from.formation;
  to.ai.ManStep = static_cast<UByte>((to.ai.ManStep & ~0x1f) | (from.ai.ManStep & 0x1f));
  to.ai.manoeuvre = from.ai.manoeuvre;
}

void MoveFrame(SLong clock, World* world) {
  const NetHooks& net = GetNetHooks();
  const AiHooks& ai = GetAiHooks();

  if (net.isMultiplayer()) {
    World_Tick.frameRandom[0] = kMultiplayerRandom;
    World_Tick.frameRandom[1] = kMultiplayerRandom;
  } else {
    World_Tick.frameRandom[0] = Rnd();
    World_Tick.frameRandom[1] = Rnd();
  }
  World_Tick.tickClock = static_cast<UByte>(clock & 0xff);
  World_Tick.frameClock = clock;

  ai.aiTick();
  if (GetCampaignHooks().optionBit(kOptionCollisions) &&
      TLX_Values.Collision_Detection_And_Avoidance) {
    ai.checkCollisions();
  }

  if (world != nullptr) {
    // On the tick, not when labels are drawn: the draws must not depend on the display.
    pilot_skills::AssignSquadSkills();
    ClearMovedMarks();
    MoveMobileList(MobileItem::ACList, *world);
    MoveGroupedAircraft(*world);
    MoveMobileList(MobileItem::MobileList, *world);
  }

  if (World_Tick.liveList != nullptr) ai.liveListEvent(World_Tick.liveList);
  if (world != nullptr) {
    // The burning objects' launches queued by the draw thread since the last tick.
    RunQueuedBurningLaunches(*world);
    GetEngine3dHooks().runQueuedItemLaunches(*world);
    MoveAllTransients(*world);
  }

  AirStruc* seen = Persons2::PlayerSeenAC;
  AirStruc* ghost = Persons2::PlayerGhostAC;
  const bool flown = Aerobatic(seen);
  if (flown && seen->Status.deadtime == 0 && ghost != nullptr) {
    RouteCheck(*ghost);
    CopyRouteState(*ghost, *seen);
  }

  const bool playback = net.isPlayback();
  if (!playback) {
    if (flown) Manual_Pilot.MovePlayer();
  } else if (flown && net.playbackFlownByProgram()) {
    // The recording's flight was the program's own: its movecode decides again what it decided
    // then (engagements, manoeuvres, the targets it sets), while the ghost keeps to the frames.
    Manual_Pilot.MovePlayer();
  } else if (seen != nullptr && ghost != nullptr && world != nullptr) {
    FollowPlaybackGhost(*world, *seen, *ghost);
  }

  if (!playback && world != nullptr) {
    PlayerGroundProximity(*world);
    if (Manual_Pilot.controlmode == 1 && seen != nullptr) {
      PlayerWeapons(*seen, *world);
    } else {
      GetSoundHooks().playerAircraftSoundStep();
    }
    EjectKey(*world, seen);
  }

  World_Tick.tickClock = 0;
  // Only the route state: the ghost moves by the frames the player's flight makes (a
  // recording holds them, a playback replays them), and the world sees the player through it.
  if (flown && ghost != nullptr) CopyRouteState(*seen, *ghost);
  AlertListTick();
  net.stepBookkeeping(seen);
}

namespace world_tick {
void ResetForTests() {
  World_Tick = WorldTickState();
}
}  // namespace world_tick
