/*
 * Carries out the action of a waypoint an item has reached, which usually ends with the item
 * heading for its next one. ExecuteWaypointAction is the way in: it resets the aircraft's arrival
 * state, checks that the item is still where the caller thought, and feeds RunAction until an
 * action yields nothing more. Handlers change the item's waypoint through NextWaypoint, so
 * whatever they need from the reached waypoint must be read before that call. The landing action
 * and the end of the route both hand an aircraft to AUTO_LANDING with its step and timer at 0.
 */
#include "sim/routes/waypoint_actions.h"

#include <cstdlib>

#include "sim/routes/bombing_runs.h"
#include "sim/movement/formation_keeping.h"
#include "sim/transients/later_effects.h"
#include "sim/movement/manoeuvre_step.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/move_item.h"
#include "sim/movement/movecode.h"
#include "sim/routes/route_check.h"
#include "sim/routes/routes.h"
#include "sim/common/sim_item_helpers.h"
#include "sim/common/sim_shared.h"
#include "sim/host/world_events.h"
#include "sim/host/world_tick.h"
#include "world/ai_hooks.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/sound_hooks.h"
#include "world/unique_id.h"
#include "world/vehicle_types.h"
#include "world/views_hooks.h"
#include "world/waypoint.h"
#include "world/world_sectors.h"

namespace {

using manoeuvre_step::SetStep;
using sim_items::AerobaticFactor;
using sim_items::AsAircraft;
using sim_items::Radio;
using sim_shared::kGroupFirst;
using sim_shared::kGroupLast;
using sim_shared::kMaxChain;
using sim_shared::kModeAccelerated;
using sim_shared::kModeAcceleratedLanding;
using sim_shared::kModeAcceleratedToTarget;
using sim_shared::kNameTarget;

// An action yields at most this many more before the step ends.
constexpr int kMaxYields = 16;
// Turns at a waypoint: a mirrored formation swaps sides beyond 45 degrees, the leader calls
// the turn beyond 20.
constexpr SLong kMirrorTurn = 8192;
constexpr SLong kCalledTurn = 3641;
constexpr UWord kLayoutBits = 7;
constexpr UWord kLayoutLeft = 3;
constexpr UWord kLayoutRight = 4;
constexpr SLong kRadioTurnRight = 66219;
constexpr SLong kRadioTurnLeft = 66220;
constexpr SLong kRadioTurn = 66218;
constexpr SLong kRadioDescend = 66198;
constexpr SLong kRadioTurnPriority = 103;
constexpr SLong kRadioDescendPriority = 104;
// Formation types (bits 8-13 of the formation word) that take an extra waypoint at action 4.
constexpr UWord kTypeExtraFirst = 16;
constexpr UWord kTypeExtraLast = 32;
// Waits, centiseconds.
constexpr UWord kWaitDescending = 1000;
constexpr UWord kWaitLevel = 6000;
constexpr SLong kWaitEventMark = 12;
constexpr UWord kWaitForTarget = 2000;
constexpr UWord kWaitAtAircraft = 18000;
// Ten minutes. The constant is a UWord, so a wait above 65535, just under eleven minutes, would
// not fit.
constexpr UWord kWaitAtDropPoint = 60000;
// Patrols.
constexpr SLong kPatrolReserve = 90000;
constexpr int kCheckedLaunchers = 6;
constexpr SLong kRoundsToPatrol = 20;
// The landing class of the types that skip on to the event waypoint at action 19.
constexpr SLong kSkippingRole = 6;
// End of the route.
constexpr SLong kEscortFactor = 2;
// 10 km, the distance by which EndOfRoute shifts a patrol point.
constexpr SLong kTargetShift = 1000000;
constexpr SLong kRadioHomeBase = 66838;
constexpr SLong kRadioHomeBaseAbout = 132375;
constexpr SLong kRadioHomeBasePriority = 1804;
constexpr SLong kRadioJoining = 66842;
constexpr SLong kRadioJoiningPriority = 105;
constexpr SLong kRadioCircuit = 66851;
constexpr SLong kRadioCircuitRealism = 66849;
constexpr SLong kRadioCircuitRealismAlt = 66847;
constexpr int kOptionRealism = 5;
constexpr int kOptionRealismAlt = 6;
constexpr SLong kRadioEscortsRelease = 66221;
constexpr SLong kRadioEscortsReleasePriority = 70;

// The cast rests on the size code alone: the codes from FORMATIONSIZE to AIRSTRUCSIZE must belong
// to types derived from FormationItem.
FormationItem* AsFormation(item* it) {
  return it != nullptr && it->Status.size >= FORMATIONSIZE && it->Status.size <= AIRSTRUCSIZE
             ? static_cast<FormationItem*>(it)
             : nullptr;
}

WayPoint* Current(MobileItem& it) {
  return static_cast<WayPoint*>(it.waypoint);
}

// A flight leader that leads another flight, not the whole group.
bool LeadsLaterFlight(const AirStruc& aircraft) {
  return (aircraft.formation & 0xF0) == 0 && aircraft.fly.leadflight != nullptr;
}

// The speed and its three components are cleared together, so that none of them still tells of
// movement.
void Stop(MobileItem& it) {
  it.vel_ = 0;
  it.vel_x = 0;
  it.vel_y = 0;
  it.vel_z = 0;
}

// Moves an item and keeps its world sector right.
void MoveItemTo(item& it, const Coords3D& to) {
  World* world = CurrentWorld();
  // Read before the position changes, because the item must be taken out of the sector it was
  // entered in. Waypoints and items that are never in a sector are moved without touching the
  // sector lists.
  const UWord sector = SectorOfItem(&it);
  it.World = to;
  if (world != nullptr && it.sectorlink != item::NeverInSector() && SectorOfItem(&it) != sector &&
      it.Status.size != WAYPOINTSIZE) {
    world->RemoveFromSector(&it, sector);
    world->AddToSector(&it);
  }
}

// Whether any of the first launchers holds a loaded gun with rounds enough for a patrol.
bool HasAmmunition(AirStruc& aircraft) {
  const Engine3dHooks& engine = GetEngine3dHooks();
  for (int n = 0; n < kCheckedLaunchers; ++n) {
    // One launcher must hold the 20 rounds by itself; six launchers with 19 each do not count.
    if (engine.gunLauncherRounds(&aircraft, n) >= kRoundsToPatrol) return true;
  }
  return false;
}

// Whether the route's waypoint `later` lies after `from`.
bool LiesAfter(const WayPoint* from, const WayPoint* later) {
  if (from == nullptr || later == nullptr) return false;
  // Starts behind `from`, so a waypoint does not lie after itself. Only nextwp links are followed,
  // not branches.
  const WayPoint* w = from->nextwp;
  for (int i = 0; w != nullptr && i < kMaxChain; ++i, w = w->nextwp) {
    if (w == later) return true;
  }
  return false;
}

bool LeadFlightPast(const AirStruc& aircraft, const WayPoint* waypoint) {
  const AirStruc* lead = aircraft.fly.leadflight;
  // A lead flight whose waypoint is null does not count as past, since LiesAfter then answers
  // false.
  return lead != nullptr && LiesAfter(waypoint, static_cast<const WayPoint*>(lead->waypoint));
}

bool GoingHome(AirStruc& aircraft) {
  return FuelLowForRoute(aircraft, kPatrolReserve) || GetAiHooks().isBadlyDamaged(&aircraft);
}

// The first waypoint of the band from this one on (itself included) with the action.
WayPoint* BandWaypointWithAction(WayPoint* from, const AirStruc& aircraft, SLong action) {
  // The starting waypoint is tested here because FindUIDBandNode begins with the one behind it.
  if (from != nullptr && WaypointAppliesTo(*from, aircraft.UID()) && from->wpaction == action) {
    return from;
  }
  WayPoint* w = FindUIDBandNode(from, aircraft);
  for (int i = 0; w != nullptr && i < kMaxChain; ++i, w = FindUIDBandNode(w, aircraft)) {
    if (w->wpaction == action) return w;
  }
  return nullptr;
}

// Leaves the patrol: on to the next waypoint, the group with it.
SLong LeavePatrol(AirStruc& aircraft, bool call) {
  if (call) GoHomeCall(aircraft);
  // The step comes first, so that the group is given the new waypoint and not the one being left.
  NextWaypoint(aircraft);
  GetAiHooks().setGroupWaypoint(&aircraft, Current(aircraft));
  return WPACTION_NOTHING;
}

SLong PatrolStart(MobileItem& it) {
  AirStruc* aircraft = AsAircraft(&it);
  if (aircraft == nullptr) {
    NextWaypoint(it);
    return -1;
  }
  // Low fuel or heavy damage is asked about first, because it is the one reason that comes with a
  // radio call; the reasons below end the patrol silently.
  if (GoingHome(*aircraft)) return LeavePatrol(*aircraft, true);
  WayPoint* loop = BandWaypointWithAction(Current(it), *aircraft, WPACTION_PATROL_LOOP);
  if (loop == nullptr || LeadFlightPast(*aircraft, loop) || !HasAmmunition(*aircraft)) {
    return LeavePatrol(*aircraft, false);
  }
  // Goes straight to the loop waypoint, passing over those in between, and takes the group along.
  aircraft->waypoint = loop;
  GetAiHooks().setGroupWaypoint(aircraft, loop);
  return WPACTION_NOTHING;
}

SLong PatrolLoop(MobileItem& it) {
  WayPoint* wp = Current(it);
  AirStruc* aircraft = AsAircraft(&it);
  // The patrol lasts until the time of the waypoint that follows it on the item's band. The
  // loop's own waypoints cannot say: the route flying stamps each with a rendezvous time as it
  // heads for it, long past when it comes round again.
  const WayPoint* after =
      aircraft != nullptr ? FindUIDBandNode(wp, *aircraft) : WaypointForBand(wp, it.UID());
  // A time of 0 means that the following waypoint is untimed, and so sets no end to the patrol.
  if (after != nullptr && after->wptime != 0 && after->wptime < World_Tick.frameClock) {
    NextWaypoint(it);
    return -1;
  }
  if (aircraft != nullptr) {
    if (GoingHome(*aircraft)) return LeavePatrol(*aircraft, true);
    if (LeadFlightPast(*aircraft, wp)) return LeavePatrol(*aircraft, false);
    if (!HasAmmunition(*aircraft)) return LeavePatrol(*aircraft, false);
  }
  // Round the loop again: along the branch to its first patrol waypoint.
  WayPoint* w = wp != nullptr ? wp->branchwp : nullptr;
  // Looks for a patrol waypoint along the branch by nextwp alone, without testing UID bands.
  for (int i = 0; w != nullptr && i < kMaxChain; ++i, w = w->nextwp) {
    if (w->wpaction == WPACTION_PATROL_START || w->wpaction == WPACTION_PATROL_LOOP) {
      it.waypoint = w;
      // The patrol goes on from here next time it arrives; nothing more runs now.
      return -1;
    }
    // Waypoints before the patrol one become untimed again, so that RouteAimPoint stamps them
    // afresh instead of finding last round's time long past.
    w->wptime = 0;
  }
  // Without a branch, or with no patrol waypoint on it, there is no loop to close and the item
  // simply goes on.
  NextWaypoint(it);
  return -1;
}

// Action 0: the next waypoint, with the turn calls of a flight leader.
void NextWithTurnCalls(MobileItem& it) {
  // The step comes first because the turn is measured towards the new waypoint.
  NextWaypoint(it);
  AirStruc* aircraft = AsAircraft(&it);
  if (aircraft == nullptr || !LeadsLaterFlight(*aircraft) || IsPlayerAC(aircraft) != nullptr) {
    return;
  }
  WayPoint* next = Current(it);
  if (next == nullptr) return;
  const Coords3D to = GetWaypointWorldPos(next);
  aircraft->CalcRangeHdgPitch(to);
  // The signed difference takes the short way round: from heading 60000 to 2000 it is 7536, about
  // 41 degrees to the right. That is enough for the turn call but not for mirroring.
  const SLong turn = AngleSigned(ANGLES(Intercept().hdg - aircraft->hdg));
  const UWord layout = aircraft->formpos & kLayoutBits;
  if ((layout == kLayoutLeft || layout == kLayoutRight) && std::abs(turn) > kMirrorTurn) {
    Radio(turn > 0 ? kRadioTurnRight : kRadioTurnLeft, kRadioTurnPriority, aircraft, next, nullptr);
    AirStruc* flight = aircraft;
    // Goes through this flight and the flights behind it, and through the followers in each.
    // Flights ahead of it in the chain keep their layout.
    for (int f = 0; flight != nullptr && f < kMaxChain; ++f, flight = flight->fly.nextflight) {
      FormationItem* member = flight;
      for (int m = 0; member != nullptr && m < kMaxChain; ++m, member = member->follower) {
        const UWord own = member->formpos & kLayoutBits;
        if (own == kLayoutLeft || own == kLayoutRight) {
          const UWord mirrored = own == kLayoutLeft ? kLayoutRight : kLayoutLeft;
          // Only the low three bits change: 0x43 becomes 0x44. The other layout bits must survive.
          member->formpos = static_cast<UWord>((member->formpos & ~kLayoutBits) | mirrored);
        }
        // Cleared for each member reached, including one whose own layout was not mirrored.
        member->formationword &= static_cast<UWord>(~FORMATION_REACHED_BITS);
      }
    }
  } else if (std::abs(turn) > kCalledTurn) {
    Radio(kRadioTurn, kRadioTurnPriority, aircraft, next, nullptr);
    // A waypoint at the same height also brings the descend call. A mirrored turn, handled above,
    // does not.
    if (to.Y <= aircraft->World.Y)
      Radio(kRadioDescend, kRadioDescendPriority, aircraft, next, nullptr);
  }
}

// The landing waypoint's action.
void LandingAction(MobileItem& it) {
  AirStruc* aircraft = AsAircraft(&it);
  if (aircraft == nullptr) return;
  if (IsPlayerAC(aircraft) != nullptr && Manual_Pilot.controlmode == kModeAcceleratedLanding) {
    GetViewsHooks().closeMenus();
  }
  // An aircraft with no high bits in its formation byte stops following its lead flight and lands
  // on its own. Those with high bits set keep the link.
  if ((aircraft->formation & 0xF0) == 0) aircraft->fly.leadflight = nullptr;
  aircraft->SetMoveCode(AUTO_LANDING);
  // The landing starts from its first step; a step left over from an earlier manoeuvre would make
  // it begin part way through.
  SetStep(*aircraft, 0);
  aircraft->SetTimer(0);
  if (!GetNetHooks().isGuest()) GetCampaignHooks().noteLanding(aircraft);
}

void EventWaypoint(MobileItem& it) {
  AirStruc* aircraft = AsAircraft(&it);
  if (aircraft != nullptr) {
    // Looks one waypoint ahead before stepping: the campaign is told only when an event waypoint
    // follows this one.
    const WayPoint* next = FindUIDBandNode(Current(it), *aircraft);
    if (next != nullptr && next->wpaction == WPACTION_EVENT) {
      GetCampaignHooks().noteEvent(aircraft);
    }
    const UWord type = (aircraft->formationword >> 8) & 63;
    // Formation types 16 to 32 take two steps in all, this one and the common one below, and so
    // pass over one waypoint.
    if (type >= kTypeExtraFirst && type <= kTypeExtraLast) NextWaypoint(it);
  }
  NextWaypoint(it);
}

void Wait(MobileItem& it) {
  NextWaypoint(it);
  AirStruc* aircraft = AsAircraft(&it);
  if (aircraft == nullptr) return;
  // Ten seconds when descending, a minute otherwise. ExecuteWaypointAction clears the timer before
  // the action runs, so the value set here stands.
  aircraft->SetTimer(aircraft->vel_y < 0 ? kWaitDescending : kWaitLevel);
  GetCampaignHooks().raiseEventMark(aircraft, kWaitEventMark);
}

// Each item takes the one step; only planes of the skipping role go on to look for the event
// waypoint.
void SkipToEvent(MobileItem& it) {
  NextWaypoint(it);
  AirStruc* aircraft = AsAircraft(&it);
  if (aircraft == nullptr || aircraft->classtype == nullptr || !aircraft->classtype->IsPlane()) {
    return;
  }
  const auto* plane = static_cast<const SimplePlaneInit*>(aircraft->classtype);
  if (plane->RoleType() != kSkippingRole) return;
  WayPoint* w = Current(it);
  // The waypoint just stepped to is tested too. If the band holds no event waypoint, the search
  // ends with null and the item keeps the one it has.
  for (int i = 0; w != nullptr && i < kMaxChain && w->wpaction != WPACTION_EVENT; ++i) {
    w = FindUIDBandNode(w, *aircraft);
  }
  if (w != nullptr) aircraft->waypoint = w;
  const AirStruc* lead = aircraft->fly.leadflight;
  // The link survives only when the lead flight is of the escort class.
  if (lead != nullptr && AerobaticFactor(*lead) != kEscortFactor)
    aircraft->fly.leadflight = nullptr;
}

void WaitForTarget(MobileItem& it) {
  WayPoint* wp = Current(it);
  item* target = wp != nullptr ? wp->target : nullptr;
  // The pending marker and null are ruled out before the status is read. Past this test there is a
  // target, and so a waypoint, which the branch test below relies on.
  if (target == WayPoint::PendingTarget() || target == nullptr || target->Status.deaded != 0) {
    NextWaypoint(it);
    return;
  }
  const UByte code = it.MoveCode();
  // Taxiing items ignore the branch and wait here. Their waypoint is not changed, so the action
  // can run again when the 20 seconds are over.
  if (code != AUTO_TAXI && code != GROUND_TAXI && wp->branchwp != nullptr) {
    it.waypoint = wp->branchwp;
    return;
  }
  if (FormationItem* f = AsFormation(&it)) f->manoeuvretime = kWaitForTarget;
}

void Jump(MobileItem& it) {
  WayPoint* wp = Current(it);
  if (wp == nullptr) return;
  MoveItemTo(it, GetWaypointWorldPos(wp));
  it.vel_ = wp->wpspeed;
  it.uniqueID.loadflag = 1;
  // On to the next waypoint (running this waypoint's own action again would jump for ever).
  NextWaypoint(it);
  // Turned towards the next waypoint from the new position. At the end of the route there is none,
  // and the old heading stays.
  if (WayPoint* next = Current(it)) {
    it.CalcRangeHdgPitch(GetWaypointWorldPos(next));
    it.hdg = Intercept().hdg;
  }
}

void ArriveAtTarget(MobileItem& it) {
  it.SetMoveCode(GROUND_CORNERTURN);
  // The target is read before either NextWaypoint call, since afterwards the item's waypoint is a
  // different one.
  WayPoint* wp = Current(it);
  item* target = wp != nullptr && wp->target != WayPoint::PendingTarget() ? wp->target : nullptr;
  FormationItem* formation = AsFormation(&it);
  // At an aircraft the item stops for three minutes. At another target it stops only when a drop
  // point is found, and otherwise goes on without halting.
  if (AsAircraft(target) != nullptr) {
    NextWaypoint(it);
    Stop(it);
    if (formation != nullptr) formation->manoeuvretime = kWaitAtAircraft;
    return;
  }
  NextWaypoint(it);
  Coords3D drop;
  if (target != nullptr && GetEngine3dHooks().findDropPoint(target, drop)) {
    Stop(it);
    if (formation != nullptr) {
      // Only an item with formation fields can take the wait and launch at the drop point; a
      // plainer one just stands.
      formation->manoeuvretime = kWaitAtDropPoint;
      LaunchBloke(*formation, drop);
    }
  }
}

void EndOfRoute(MobileItem& it, WayPoint* wp) {
  AirStruc* aircraft = AsAircraft(&it);
  if (aircraft == nullptr) {
    // A vehicle at the end of its road stands.
    Stop(it);
    return;
  }
  item* target = wp != nullptr && wp->target != WayPoint::PendingTarget() ? wp->target : nullptr;
  if (wp != nullptr && target != nullptr && aircraft->Nationality() != 0 &&
      AerobaticFactor(*aircraft) == kEscortFactor) {
    const Coords3D at = GetWaypointWorldPos(wp);
    // Differs when the waypoint has an offset from its target. A waypoint lying exactly on its
    // target leads straight to the landing.
    if (target->World.X != at.X || target->World.Y != at.Y || target->World.Z != at.Z) {
      SQuad fuel = 0;
      SQuad capacity = 0;
      for (int i = 0; i < 4; ++i) {
        fuel += aircraft->fly.fuel_content[static_cast<size_t>(i)];
        capacity += static_cast<SQuad>(aircraft->classtype->FuelTankCap(i)) * 1000;
      }
      // Asks for at least a quarter of the capacity, which is multiplied by 1000 to match the
      // tanks' contents: a total of 400 needs 100000 or more.
      if (fuel * 4 >= capacity) {
        // Fuel enough: the patrol point moves on and the fighters fly on to it.
        Coords3D moved = at;
        // The target goes 10 km to one side of the waypoint's position in X, or to the other side
        // if it already stands exactly there. Z shifts by 10 km in the same direction each time,
        // and the target keeps its height.
        moved.X =
            target->World.X == at.X + kTargetShift ? at.X - kTargetShift : at.X + kTargetShift;
        moved.Z = at.Z - kTargetShift;
        moved.Y = target->World.Y;
        MoveItemTo(*target, moved);
        // Returns before the landing code is set, so the aircraft keeps its waypoint and its
        // present move code.
        return;
      }
      // Too little fuel for another leg: the target is put on the waypoint's position and the
      // aircraft goes on to land.
      MoveItemTo(*target, at);
    }
  }
  aircraft->SetMoveCode(AUTO_LANDING);
  SetStep(*aircraft, 0);
  aircraft->SetTimer(0);
  // Followers and the lead flight itself make no calls; only the leader of a flight that has a
  // lead flight announces its return.
  if (LeadsLaterFlight(*aircraft)) {
    item* base = aircraft->ai.homebase;
    const CampaignHooks& campaign = GetCampaignHooks();
    Radio(kRadioHomeBase, kRadioHomeBasePriority, aircraft, base, base);
    Radio(kRadioHomeBaseAbout, kRadioHomeBasePriority, aircraft, base, base);
    Radio(kRadioJoining, kRadioJoiningPriority, aircraft, base, base);
    const SLong circuit = !campaign.optionBit(kOptionRealism)     ? kRadioCircuit
                          : campaign.optionBit(kOptionRealismAlt) ? kRadioCircuitRealism
                                                                  : kRadioCircuitRealismAlt;
    Radio(circuit, kRadioJoiningPriority, aircraft, base, base);
  }
  if (AerobaticFactor(*aircraft) == 0) {
    bool called = false;
    // Goes through the whole group band, because nothing here links a flight to its escorts. Each
    // escort of the same side that follows this aircraft is released, but only the first one found
    // gets the radio call.
    for (UWord uid = kGroupFirst; uid <= kGroupLast; ++uid) {
      AirStruc* escort = AsAircraft(ItemFromUID(uid));
      if (escort == nullptr || escort->fly.leadflight != aircraft ||
          escort->Nationality() != aircraft->Nationality() ||
          AerobaticFactor(*escort) != kEscortFactor) {
        continue;
      }
      escort->fly.leadflight = nullptr;
      if (!called) {
        Radio(kRadioEscortsRelease, kRadioEscortsReleasePriority, aircraft, nullptr, escort);
        called = true;
      }
    }
  }
}

// One action; the result is the action it yields, -1 for none.
SLong RunAction(MobileItem& it, WayPoint* wp, SLong action) {
  switch (action) {
    case WPACTION_NEXT:
      NextWithTurnCalls(it);
      return -1;
    // These actions have no effect of their own beyond the step to the next waypoint.
    case 1:
    case 2:
    case 9:
    case 31:
    case 32:
      NextWaypoint(it);
      return -1;
    case WPACTION_LANDING:
      LandingAction(it);
      return -1;
    case WPACTION_EVENT:
      EventWaypoint(it);
      return -1;
    case WPACTION_PATROL_START:
    case WPACTION_PATROL_START_ALT:
      return PatrolStart(it);
    case WPACTION_PATROL_LOOP:
      return PatrolLoop(it);
    case WPACTION_WAIT:
    case WPACTION_WAIT_LONG:
      Wait(it);
      return -1;
    case WPACTION_BOMB:
    case WPACTION_BOMB_ALT:
      if (AirStruc* aircraft = AsAircraft(&it)) StartBombing(*aircraft);
      return -1;
    case WPACTION_SKIP_TO_EVENT:
      SkipToEvent(it);
      return -1;
    case WPACTION_WAIT_FOR_TARGET:
      WaitForTarget(it);
      return -1;
    case WPACTION_CORNER:
      NextWaypoint(it);
      it.SetMoveCode(GROUND_CORNERTURN);
      return WPACTION_CORNER_UP_TO;
    case WPACTION_STOP:
    case WPACTION_STOP_ALT:
      Stop(it);
      // The waypoint is kept: the item stands where it is and does not step on.
      it.SetMoveCode(AUTO_NOPPILOT);
      // Where it stands, in metres.
      world_events::Note("stopped", it.UID(), it.World.X / 100, it.World.Z / 100);
      return -1;
    case WPACTION_JUMP:
      Jump(it);
      return -1;
    case WPACTION_ARRIVE_AT_TARGET:
      ArriveAtTarget(it);
      return WPACTION_CORNER_UP_TO;
    case WPACTION_CORNER_UP_TO:
      if (it.MoveCode() == GROUND_TAXI) it.SetMoveCode(GROUND_CORNERUPTO);
      return -1;
    case WPACTION_END_OF_ROUTE:
      // Takes the waypoint handed in by the caller, whereas the other handlers read the item's
      // own.
      EndOfRoute(it, wp);
      return -1;
    default:
      // The action's distance from the start of the range is the value stored, so the first action
      // of the range stores 0. Items that are not aircraft store nothing but still step on.
      if (action >= WPACTION_FIRST_AI_BYTE && action <= WPACTION_LAST_AI_BYTE) {
        if (AirStruc* aircraft = AsAircraft(&it)) {
          aircraft->ai.squadronbyte = static_cast<UByte>(action - WPACTION_FIRST_AI_BYTE);
        }
        NextWaypoint(it);
      }
      // Actions without a meaning here (37 among them) do nothing.
      return -1;
  }
}

}  // namespace

void ExecuteWaypointAction(MobileItem& it, UByte movecode, WayPoint* waypoint, SLong action) {
  if (AirStruc* aircraft = AsAircraft(&it)) {
    // Done before the check below, so an aircraft loses its reached bits and its timer even when
    // the action is then dropped.
    aircraft->formationword &= static_cast<UWord>(~FORMATION_REACHED_BITS);
    aircraft->SetTimer(0);
    if (IsPlayerAC(aircraft) != nullptr) {
      const UByte mode = Manual_Pilot.controlmode;
      if (mode == kModeAccelerated || (mode == kModeAcceleratedToTarget && waypoint != nullptr &&
                                       waypoint->wpkind == kNameTarget)) {
        GetViewsHooks().closeMenus();
      }
    }
  }
  // The caller names the state it acted on. If the item has since changed its move code or its
  // waypoint, the action belongs to a past state and is not run.
  if (it.MoveCode() != movecode || it.waypoint != waypoint) return;
  // A negative result ends the chain. The first action and up to 16 yielded ones can run, 17 in
  // all, so actions that yield each other cannot hold up the step for ever.
  for (int i = 0; action >= 0 && i <= kMaxYields; ++i) {
    action = RunAction(it, waypoint, action);
  }
}
