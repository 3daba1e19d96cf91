#include "sim/movement/small_movecodes.h"

#include <algorithm>
#include <cstdio>

#include "core/math_lib.h"
#include "flight/device_aero.h"
#include "input/key_state.h"
#include "sim/movement/formation_keeping.h"
#include "sim/common/item_kinds.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "sim/movement/movement_primitives.h"
#include "sim/host/world_tick.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/flight_hooks.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/player_aircraft.h"
#include "world/sound_hooks.h"
#include "world/unique_id.h"
#include "world/vehicle_types.h"
#include "world/views_hooks.h"
#include "world/waypoint.h"

namespace {

using item_kinds::AircraftOf;

// The resurrection climb: a frame lifts the aircraft 305 cm and turns it by 728.
constexpr SLong kClimbPerFrame = 305;
constexpr SWord kTurnPerFrame = 728;
// It ends 60960 above the highest other player, but no higher than 304800.
constexpr SLong kCeilingAbove = 60960;
constexpr SLong kCeilingLimit = 304800;
constexpr SLong kResurrectedSpeed = 1117600;
constexpr UByte kPacketReturned = 192;
constexpr int kPlayerSlots = 8;
// Bit 6 of the AI word's decision flags: the aircraft takes the break-off route.
constexpr UByte kAiFlag2Bit6 = 0x40;
// The fuel tanks hold thousandths of the type's capacity unit.
constexpr SLong kFuelPerCapacity = 1000;
// The aerobatic factor of a fighter.
constexpr SLong kFighter = 2;
// The route's take-off waypoints, and the break-off waypoint.
constexpr UByte kTakeOffName1 = 2;
constexpr UByte kTakeOffName2 = 3;
constexpr UByte kBreakOffName = 9;
// formpos bits 9-11: from 2 on the aircraft joins at the second take-off waypoint.
constexpr int kFormposJoinShift = 9;
constexpr UWord kFormposJoinMask = 7;
// The longest walk along a route's waypoints (as the route code's).
constexpr int kLongestRoute = 1024;
// The aim point of straight flight lies this far ahead.
constexpr SLong kStraightAhead = 500000;

bool AnyDamage(const AirStruc& aircraft) {
  for (int n = aircraft_anim::LEFTWINGOUT; n <= aircraft_anim::Other; ++n) {
    if (aircraft_anim::Byte(aircraft, n) != 0) return true;
  }
  return false;
}

// 60960 above the highest aircraft of the other players present (304800 when there is none),
// but no higher than 304800.
SLong ResurrectionCeiling() {
  const NetHooks& net = GetNetHooks();
  const UByte present = net.playersPresent();
  const SLong own = net.localPlayerSlot();
  SLong highest = kCeilingLimit;
  bool found = false;
  for (int slot = 0; slot < kPlayerSlots; ++slot) {
    if ((present & (1u << slot)) == 0 || slot == own) continue;
    const item* other = ItemFromUID(static_cast<UniqueID>(net.playerAircraftUID(slot)));
    if (other == nullptr) continue;
    highest = found ? std::max(highest, other->World.Y) : other->World.Y;
    found = true;
  }
  return std::min(highest + kCeilingAbove, kCeilingLimit);
}

void LogResurrection(bool key, const AirStruc& aircraft, SLong ceiling) {
  std::FILE* log = std::fopen("test108.txt", "a");
  if (log == nullptr) return;
  std::fprintf(log,
               "AutoResurrect RESURRECTKEY= %i Manual_Pilot.ControlledAC2= %x ac= %x "
               "_DPlay.FirstResurrectFrame= %x MaxHeight= %i ac->World.Y= %i ac->AnyDamage()= %x\n",
               key ? 1 : 0,
               static_cast<unsigned>(
                   Manual_Pilot.ControlledAC2 != nullptr ? Manual_Pilot.ControlledAC2->UID() : 0),
               static_cast<unsigned>(aircraft.UID()),
               static_cast<unsigned>(GetNetHooks().firstResurrectFrame() ? 1 : 0),
               static_cast<int>(ceiling), static_cast<int>(aircraft.World.Y),
               static_cast<unsigned>(AnyDamage(aircraft) ? 1 : 0));
  std::fclose(log);
}

// The aircraft is back in the battle: alive, full, on its route and flown by hand.
void Resurrect(AirStruc& aircraft) {
  const NetHooks& net = GetNetHooks();
  const FlightHooks& flight = GetFlightHooks();
  AirStruc* seen = Persons2::PlayerSeenAC;
  AirStruc* ghost = Persons2::PlayerGhostAC;
  for (AirStruc* a : {Manual_Pilot.ControlledAC2, seen, ghost}) {
    if (a != nullptr) a->Status.deadtime = 0;
  }
  aircraft.Status.deaded = 0;
  flight.syncFromItem(aircraft);
  aircraft.SetMoveCode(AUTO_FOLLOWWP);
  aircraft.formationword &= static_cast<UWord>(~FORMATION_REACHED_BITS);
  Manual_Pilot.controlmode = CONTROL_BY_HAND;
  for (int tank = 0; tank < 4; ++tank) {
    const SLong capacity =
        aircraft.classtype != nullptr ? aircraft.classtype->FuelTankCap(tank) : 0;
    aircraft.fly.fuel_content[static_cast<size_t>(tank)] = capacity * kFuelPerCapacity;
  }
  net.repairAircraft(&aircraft);
  net.resetPlayerAircraft();
  if (Model* model = aircraft.fly.pModel) {
    for (EngineControlState& engine : model->EngineControls) engine.StartFlag = 0;
  }
  const UByte none[5] = {0, 0, 0, 0, 0};
  net.queueExtraPacket(kPacketReturned, none);
  for (AirStruc* a : {seen, ghost}) {
    if (a != nullptr) a->ai.aiflag = 0;
  }
  GetSoundHooks().resetSoundState();
  net.markPlayerAlive();
  GetViewsHooks().viewAircraft(seen);
}

// The first waypoint from start on (start included) whose name is one of the two; kept when
// none is, so that an aircraft never loses its route here. A battlefield may link a route back
// onto itself (a patrol loop), so the walk gives up after as many steps as any route can hold.
WayPoint* FindNamed(WayPoint* start, UByte name1, UByte name2, WayPoint* kept) {
  int steps = 0;
  for (WayPoint* w = start; w != nullptr && steps < kLongestRoute; w = w->nextwp, ++steps) {
    if (w->wpkind == name1 || w->wpkind == name2) return w;
  }
  return kept;
}

WayPoint* TakeOffWaypoint(const AirStruc& aircraft, WayPoint* wp) {
  if (wp->wpbandfirst == 0) return wp->nextwp != nullptr ? wp->nextwp : wp;
  WayPoint* next = FindNamed(wp->nextwp, kTakeOffName1, kTakeOffName2, wp);
  if ((aircraft.ai.decisionflags & kAiFlag2Bit6) != 0) {
    next = FindNamed(next, kBreakOffName, kBreakOffName, next);
  } else if (((aircraft.formpos >> kFormposJoinShift) & kFormposJoinMask) >= 2) {
    next = FindNamed(next, kTakeOffName2, kTakeOffName2, next);
  }
  return next;
}

}  // namespace

void AutoResurrect(MobileItem& it, World&) {
  AirStruc* aircraft = AircraftOf(it);
  if (aircraft == nullptr) return;
  const NetHooks& net = GetNetHooks();
  if (aircraft != Manual_Pilot.ControlledAC2) {
    net.repairAircraft(aircraft);
    return;
  }
  if (net.firstResurrectFrame()) {
    const Model* model = aircraft->fly.pModel;
    const SLong ground = model != nullptr ? model->GroundLevelCache : 0;
    if (aircraft->World.Y < ground) aircraft->World.Y = ground + kClimbPerFrame;
    net.repairAircraft(aircraft);
    net.clearResurrectSlot();
    Manual_Pilot.controlmode = CONTROL_DYING;
    aircraft->roll = ANGLES_0Deg;
    aircraft->pitch = ANGLES_0Deg;
    aircraft->vel_ = 0;
    net.setFirstResurrectFrame(false);
  }
  aircraft->World.Y += kClimbPerFrame;
  aircraft->hdg = ANGLES(aircraft->hdg + kTurnPerFrame);
  GetFlightHooks().syncFromItem(*aircraft);

  const SLong ceiling = ResurrectionCeiling();
  const bool key = Key_Tests.KeyPressed(KeyBit(RESURRECTKEY));
  if (!key && aircraft->World.Y < ceiling) return;
  aircraft->vel_ = kResurrectedSpeed;
  net.setFirstResurrectFrame(true);
  LogResurrection(key, *aircraft, ceiling);
  Resurrect(*aircraft);
}

void AutoWait4Time(MobileItem& it, World&) {
  AirStruc* aircraft = AircraftOf(it);
  if (aircraft == nullptr) return;
  WayPoint* wp = aircraft->waypoint != nullptr && aircraft->waypoint->Status.size == WAYPOINTSIZE
                     ? static_cast<WayPoint*>(aircraft->waypoint)
                     : nullptr;
  const NetHooks& net = GetNetHooks();
  // The engine counts as running unless the model's first device of type 1 has a first state
  // other than 0x4000.
  const AeroDevice* device = aircraft->fly.pModel != nullptr
                                 ? FirstDeviceOfType(*aircraft->fly.pModel, AeroDevice::LEG)
                                 : nullptr;
  const bool engineRunning = device == nullptr || device->position == AeroDevice::OUT;
  const SLong aerobatic =
      aircraft->classtype != nullptr ? aircraft->classtype->AerobaticClass() : 0;
  if (wp != nullptr && aircraft->Nationality() != 0 && aerobatic == kFighter &&
      aircraft->vel_ == 0 && engineRunning && net.isMultiplayer() &&
      aerobatic == net.fighterKind()) {
    wp->wptime = 0;
  }
  if (wp != nullptr && World_Tick.frameClock < wp->wptime) return;
  aircraft->SetMoveCode(AUTO_TAKEOFF);
  if (wp != nullptr) aircraft->waypoint = TakeOffWaypoint(*aircraft, wp);
}

void AutoMissionDiceThrow(MobileItem& it, World&) {
  it.SetMoveCode(AUTO_FOLLOWWP);
  if (it.Status.size >= FORMATIONSIZE) {
    static_cast<FormationItem&>(it).formationword &= static_cast<UWord>(~FORMATION_REACHED_BITS);
  }
}

void AutoCommsAccel(MobileItem& it, World&) {
  AirStruc* aircraft = AircraftOf(it);
  if (aircraft == nullptr) return;
  double s = 0.0;
  double c = 0.0;
  Math_Lib.SinCos(aircraft->hdg, s, c);
  const Coords3D aim{aircraft->World.X + static_cast<SLong>(kStraightAhead * s), aircraft->World.Y,
                     aircraft->World.Z + static_cast<SLong>(kStraightAhead * c)};
  aircraft->CalcRangeHdgPitch(aim);
  Intercept().range = kStraightAhead;
  aircraft->CalcVelXYZ();
  AdvanceAndGroundCheck(*aircraft, true);
}
