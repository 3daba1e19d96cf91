#include "sim/movement/move_item.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "core/debug_trace.h"
#include "core/tlx_values.h"
#include "sim/common/item_kinds.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "sim/movement/movecode_table.h"
#include "sim/damage/damage_behaviour.h"
#include "sim/common/sim_item_helpers.h"
#include "sim/common/sim_shared.h"
#include "sim/transients/tick_steps.h"
#include "sim/host/world_tick.h"
#include "world/ai_hooks.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/flight_hooks.h"
#include "world/flight_model_record.h"
#include "world/frontend_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/net_hooks.h"
#include "world/plane_type_flags.h"
#include "world/player_aircraft.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"
#include "world/views_hooks.h"
#include "world/world_sectors.h"

namespace {

using namespace aircraft_anim;
using item_kinds::AircraftOf;
using sim_items::AerobaticFactor;
using sim_shared::kEvery64;
using sim_shared::PartGone;

// The game phase in which every machine sends the positions of its AI aircraft.
constexpr SLong kPhaseRunning = 2;
// The shape of a multiplayer player's aircraft that is not flying (nothing to move).
constexpr UWord kNoAircraftShape = 0x201;
// The engine rate shown for another player's aircraft while it moves from its packets.
constexpr SWord kRemoteEngineRate = 2000;
// Debug channels of the settings Maneuvre_Testing, Maneuvre_Testing1 and Maneuvre_Testing2.
constexpr SLong kChannelMoveItem = 24;
constexpr SLong kChannelDamage = 38;
// Frame clocks whose low byte is 0 give the campaign's aircraft check.
constexpr SLong kCampaignCheckMask = 0xff;
// The reference codes of the rear gunners that the damage behaviour watches.
constexpr int kWatchedGunners[] = {0x20, 0x18, 0x11};

bool PeriodicStep(const AirStruc& aircraft) {
  const Model* model = aircraft.fly.pModel;
  return model != nullptr && (model->StepCount & kEvery64) == 0;
}

// The training codes become the codes they stand for (the side bits kept) before their
// handler runs, so the item keeps the target code afterwards.
UByte Redirected(MobileItem& it) {
  UByte code = it.MoveCode();
  switch (code) {
    case AUTO_TRAININGTAKEOFF:
      code = AUTO_TAKEOFF;
      break;
    case AUTO_TRAININGLANDING:
      code = AUTO_LANDING;
      break;
    case AUTO_TRAININGFORMATION:
      code = AUTO_FOLLOWWP;
      break;
    default:
      return code;
  }
  it.SetMoveCode(code);
  return code;
}

void Dispatch(MobileItem& it, World& world) {
  const UByte code = Redirected(it);
  if (code == AUTO_NOPPILOT) {
    // Only the player's own aircraft waits to be resurrected; any other item lies still.
    AirStruc* seen = Persons2::PlayerSeenAC;
    if (seen != nullptr && static_cast<MobileItem*>(seen) == &it) GetNetHooks().pilotlessStep(seen);
    return;
  }
  if (MoveCodeHandler handler = GetMoveCodeHandler(code)) handler(it, world);
}

bool WatchedRearGunner(const VehicleInit& type) {
  const int code =
      QavetType(static_cast<int>(type.qavet_RearGunner), "classtype->qavet_RearGunner");
  return std::find(std::begin(kWatchedGunners), std::end(kWatchedGunners), code) !=
         std::end(kWatchedGunners);
}

void DamageBehaviour(AirStruc& aircraft) {
  if (!PeriodicStep(aircraft)) return;
  const TLXValues& tlx = TLX_Values;
  const SLong aerobatic = AerobaticFactor(aircraft);
  if (tlx.KAV_FIGHTERFIX && aerobatic > 0) FighterDamageBehaviour(aircraft);
  if (tlx.KAV_BOMBERFIX) {
    if (aerobatic == 0 && aircraft.fly.numinsag == 0) {
      BomberDamageBehaviour(aircraft);
    } else if (aircraft.ai.gunnerisdead == 0 && aircraft.classtype != nullptr &&
               WatchedRearGunner(*aircraft.classtype)) {
      RearGunnerCheck(aircraft);
    }
  }
}

// The player's aircraft loses the parts whose damage the flight model cannot fly with, and a
// lost fin or outer wing hands it to the player's own hands.
void PlayerDamage(AirStruc& aircraft) {
  if (Manual_Pilot.controlmode != 0 || aircraft.Anim.IsNull()) return;
  AirStruc* seen = Persons2::PlayerSeenAC;
  AirStruc* ghost = Persons2::PlayerGhostAC;
  AirStruc* controlled = Manual_Pilot.ControlledAC2;
  if (&aircraft != seen && &aircraft != ghost && &aircraft != controlled) return;
  const AirStruc* three[] = {seen, controlled, ghost};
  auto any = [&three](auto test) {
    return std::any_of(std::begin(three), std::end(three),
                       [&test](const AirStruc* a) { return a != nullptr && test(*a); });
  };
  if (any([](const AirStruc& a) { return a.Status.deadtime != 0; })) {
    PartGone(aircraft, LEFTWINGOUT);
    PartGone(aircraft, FINLEFT);
  }
  if (any([](const AirStruc& a) { return a.ai.enginefailing != 0; }))
    PartGone(aircraft, LEFTWINGOUT);
  const bool wrecked =
      Byte(aircraft, CANOPY) > 250 || Byte(aircraft, FRONT) > 250 || Byte(aircraft, Other) > 250;
  if (wrecked && !(seen != nullptr && GetFlightHooks().isDevice6Out(*seen))) {
    PartGone(aircraft, LEFTWINGOUT);
    PartGone(aircraft, FINLEFT);
  }
  if (Byte(aircraft, FINLEFT) >= PART_GONE || Byte(aircraft, FINRIGHT) >= PART_GONE) {
    Manual_Pilot.SetControlMode(controlled, 1);
  }
  if (Byte(aircraft, LEFTWINGOUT) >= PART_GONE || Byte(aircraft, RIGHTWINGOUT) >= PART_GONE) {
    Manual_Pilot.SetControlMode(controlled, 1);
  }
}

void StoresCountdown(AirStruc& aircraft) {
  const SLong left = static_cast<SLong>(aircraft.stores.countdown) - FrameTime();
  aircraft.stores.countdown = static_cast<UWord>(std::max<SLong>(left, 0));
}

std::string PrintedTypeName(const AirStruc& aircraft) {
  const char* name =
      aircraft.classtype != nullptr
          ? ReferenceTypeName(static_cast<int>(aircraft.classtype->qavet_PrintPlaneType))
          : nullptr;
  std::string text = name != nullptr ? name : "";
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

void DebugTrace(const AirStruc& aircraft) {
  const SLong aerobatic = AerobaticFactor(aircraft);
  if (!debug_trace::ChannelOn(kChannelMoveItem) || (aerobatic != 0 && aerobatic != 2) ||
      !PeriodicStep(aircraft) || aircraft.fly.numinsag != 0) {
    return;
  }
  debug_trace::Append("test7.txt", "MoveItem %s ", PrintedTypeName(aircraft).c_str());
  debug_trace::Append("test7.txt", "MoveItem  %s\n", MoveCodeName(aircraft.MoveCode()));
  if (debug_trace::ChannelOn(kChannelDamage)) {
    auto b = [&aircraft](int n) { return static_cast<int>(Byte(aircraft, n)); };
    int total = 0;
    for (int n = LEFTWINGOUT; n <= Other; ++n) total += b(n);
    debug_trace::Append(
        "test7.txt", "MoveItem LEFTWINGOUT= %i LEFTWINGIN= %i RIGHTWINGOUT= %i RIGHTWINGIN= %i\n",
        b(LEFTWINGOUT), b(LEFTWINGIN), b(RIGHTWINGOUT), b(RIGHTWINGIN));
    debug_trace::Append("test7.txt", "MoveItem ENGINERIGHT= %i ENGINELEFT= %i TAIL= %i FRONT= %i\n",
                        b(ENGINERIGHT), b(ENGINELEFT), b(TAIL), b(FRONT));
    debug_trace::Append("test7.txt", "MoveItem FINLEFT= %i FINRIGHT= %i FUELTANK= %i CANOPY= %i\n",
                        b(FINLEFT), b(FINRIGHT), b(FUELTANK), b(CANOPY));
    debug_trace::Append("test7.txt", "MoveItem Other= %i LEFTWHEEL= %i RIGHTWHEEL= %i Total= %i\n",
                        b(Other), b(LEFTWHEEL), b(RIGHTWHEEL), total);
  }
}

// Another player's aircraft moves from the packets of the session; only while the instance
// runs accelerated does the dispatch move it.
void MoveRemoteAircraft(AirStruc& aircraft, World& world) {
  if (!World_Tick.accelerated) {
    aircraft.fly.enginespeed = kRemoteEngineRate;
    aircraft.fly.enginespeed2 = kRemoteEngineRate;
    const UWord shown = static_cast<UWord>(kRemoteEngineRate * 3 / 5);
    const SLong kind = GetEngine3dHooks().shapeEngineKind(aircraft.shape);
    if (kind == 1 || kind == 2) SetWord(aircraft, ANIM_PROPELLER_A, shown);
    if (kind == 1) SetWord(aircraft, ANIM_PROPELLER_B, shown);
    GetNetHooks().remoteAircraftStep(&aircraft);
  } else {
    aircraft.SetMoveCode(AUTO_COMMSACCEL);
    MoveItem(aircraft, world);
  }
  if (Model* model = aircraft.fly.pModel) {
    model->Pos.x = aircraft.World.X;
    model->Pos.y = aircraft.World.Y;
    model->Pos.z = aircraft.World.Z;
  }
}

// The player's seen aircraft that the world tick does not fly (one of aerobatic class 0):
// moved by its movecode, with the session's send state, the engine sound and the HUD around.
void MoveSeenByMovecode(AirStruc& seen, World& world) {
  const NetHooks& net = GetNetHooks();
  net.sendStateBegin(&seen);
  GetLandscapeHooks().savePlayerAttitude(seen.hdg, seen.pitch, seen.roll);
  MoveItem(seen, world);
  const SLong top = seen.classtype != nullptr ? seen.classtype->MaxRPM() : 0;
  const SLong rate = seen.fly.enginespeed;
  const SLong scaled = top > 0 ? std::min<SLong>(rate * 255 / top, 255) : 0;
  GetSoundHooks().updateEngineSound(&seen, scaled, rate, seen.vel_);
  GetViewsHooks().setHudValues(seen.vel_, seen.World.Y, seen.hdg, seen.fly.thrustpercent);
  net.sendStateEnd(&seen);
}

void MoveListItem(MobileItem& it, World& world, bool campaignCheck) {
  AirStruc* aircraft = AircraftOf(it);
  AirStruc* seen = Persons2::PlayerSeenAC;
  const bool isSeen = aircraft != nullptr && aircraft == seen;

  if (campaignCheck && aircraft != nullptr && !isSeen && it.MoveCode() != AUTO_SPAREAC) {
    const Model* model = aircraft->fly.pModel;
    const bool gone = (Byte(*aircraft, ANIM_HEAD) & 0x40) != 0;
    if (gone || (model != nullptr && model->deathtimer >= 0x8000)) {
      GetCampaignHooks().campaignAircraftCheck(aircraft);
    }
    // An expanded aircraft that no longer shows has left the world: its pool takes it back.
    if (gone && aircraft->fly.numinsag == 0 && aircraft->fly.expandedsag != nullptr &&
        aircraft->MoveCode() != AUTO_SPAREAC) {
      GetCampaignHooks().returnToPool(aircraft);
      return;
    }
  }

  // A pilotless item has no sector to keep.
  const bool sectored = it.MoveCode() != AUTO_NOPPILOT;
  const UWord sector = sectored ? SectorOfItem(&it) : 0;
  const Angles hdgBefore = it.hdg;
  bool turned = true;

  if (isSeen && AerobaticFactor(*aircraft) != 0) {
    // The world tick flies this one; the session keeps its ghost's state in step.
    const NetHooks& net = GetNetHooks();
    AirStruc* ghost = Persons2::PlayerGhostAC;
    if (ghost != nullptr && (net.isRecording() || net.isPlayback() || net.isMultiplayer())) {
      net.accumulateACState(ghost, 1, 4);
      net.ghostPacketStep(ghost);
      net.accumulateACState(ghost, 0, 4);
    }
    turned = false;
  } else if (aircraft != nullptr && it.uniqueID.commsplayer != 0) {
    if (it.shape == kNoAircraftShape) {
      turned = false;
    } else {
      MoveRemoteAircraft(*aircraft, world);
    }
  } else if (isSeen) {
    MoveSeenByMovecode(*aircraft, world);
  } else {
    MoveItem(it, world);
  }

  // The owner's machine decides for a remote aircraft.
  if (aircraft != nullptr && it.uniqueID.commsplayer == 0) {
    GetEngine3dHooks().tearOffDropTanks(aircraft, &world);
  }

  if (turned && aircraft != nullptr && it.uniqueID.loadflag != 0) {
    aircraft->fly.turnstep = AngleSigned(ANGLES(it.hdg - hdgBefore));
  }
  if (it.uniqueID.loadflag != 0 && sectored) {
    if (SectorOfItem(&it) != sector) {
      world.RemoveFromSector(&it, sector);
      world.AddToSector(&it);
    }
    it.uniqueID.loadflag = 0;
  }
  if (aircraft != nullptr) aircraft->ai.moved = 1;
}

}  // namespace

const AirStruc* IsPlayerAC(const MobileItem* it) {
  const AirStruc* seen = Persons2::PlayerSeenAC;
  const AirStruc* ghost = Persons2::PlayerGhostAC;
  if (it == nullptr) return nullptr;
  if (seen != nullptr && it == static_cast<const MobileItem*>(seen)) return seen;
  if (ghost != nullptr && it == static_cast<const MobileItem*>(ghost)) return ghost;
  return nullptr;
}

SLong SetMoveCode(AirStruc& aircraft, UByte code) {
  GetAiHooks().groupRelease(&aircraft);
  aircraft.SetMoveCode(code);
  aircraft.SetDeadTime(1);
  return 1;
}

void MoveItem(MobileItem& it, World& world) {
  const NetHooks& net = GetNetHooks();
  AirStruc* aircraft = AircraftOf(it);
  if (aircraft != nullptr && it.Status.deadtime == 0 && IsPlayerAC(&it) == nullptr &&
      it.uniqueID.commsplayer == 0 && net.isMultiplayer() && net.gamePhase() == kPhaseRunning) {
    net.queueAIPosition(aircraft);
  }

  Dispatch(it, world);
  if (aircraft == nullptr) return;

  DamageBehaviour(*aircraft);
  PlayerDamage(*aircraft);
  StoresCountdown(*aircraft);
  DebugTrace(*aircraft);
}

void MoveMobileList(MobileItem* head, World& world) {
  SetCurrentWorld(&world);
  const bool campaignCheck = IsCampaignMode(GetFrontendHooks().gameMode()) &&
                             (World_Tick.frameClock & kCampaignCheckMask) == 0;
  for (MobileItem* it = head; it != nullptr;) {
    MobileItem* next = it->nextmobile;
    MoveListItem(*it, world, campaignCheck);
    it = next;
  }
}
