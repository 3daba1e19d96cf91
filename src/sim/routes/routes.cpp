/*
 * Places waypoints in the world, steps items along waypoint lists filtered by UID band, and turns
 * the current waypoint into a steering point with a rendezvous speed. GetWaypointWorldPos leaves
 * the arrival distance in the global WaypointRange, and RouteAimPoint then adjusts it, so a later
 * call for another waypoint overwrites the value. RouteAimPoint hands its result on through
 * Destination_Cell and the Intercept cells, not through a return value. NextWaypointAndAct passes
 * the reached waypoint to ExecuteWaypointAction, whose actions call back into NextWaypoint to move
 * on. The remaining functions work out airfield points from runway markers and find leaders and
 * slots by walking the flight chains.
 */
#include "sim/routes/routes.h"

#include <algorithm>
#include <cmath>

#include "core/error_reporter.h"
#include "core/math_lib.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/move_item.h"
#include "sim/common/sim_item_helpers.h"
#include "sim/common/sim_shared.h"
#include "sim/routes/waypoint_actions.h"
#include "sim/host/world_events.h"
#include "sim/host/world_tick.h"
#include "world/ai_hooks.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/plane_type_flags.h"
#include "world/sound_hooks.h"
#include "world/unique_id.h"
#include "world/vehicle_types.h"
#include "world/waypoint.h"

SLong WaypointRange = 0;

namespace {

using sim_items::AsAircraft;
using sim_items::Radio;
using sim_shared::GroundAt;
using sim_shared::kMaxChain;
using sim_shared::kNameTarget;

// Waypoints used as targets (the waypoint band).
constexpr UWord kWaypointFirst = 256;
constexpr UWord kWaypointLast = 2815;
// Runway markers: start markers and end markers, and the special taxi markers.
constexpr UWord kRunwayStartFirst = 14976;
constexpr UWord kRunwayStartLast = 15231;
constexpr UWord kRunwayEndFirst = 15232;
constexpr UWord kRunwayEndLast = 15423;
constexpr UWord kMarkerTaxiIn = 14543;
constexpr UWord kMarkerTaxiOut = 14542;
constexpr UWord kMarkerHold = 14541;
// Without markers the runway runs 250 m along Z from the base.
constexpr SLong kNoMarkerRunway = 25000;
// The player's waypoint calls.
constexpr UByte kNameHome = 7;
constexpr SLong kSampleWaypoint = 30231;
constexpr SLong kWaypointCallVolume = 127;
constexpr SLong kSampleValue = 500;
constexpr SLong kRadioFollowMe = 15247;
constexpr SLong kRadioFollowMePriority = 73;
constexpr SLong kRadioFollowingYou = 66932;
constexpr SLong kRadioFollowingYouPriority = 1796;
constexpr SLong kRadioTargetAhead = 66623;
constexpr SLong kRadioTargetAheadPriority = 57;
// Far beyond this from where it heads and from its lead flight's leader, a group leader keeps
// station on nobody.
constexpr SLong kStationReach = 5550000;
// The escort type whose slow rendezvous becomes its cruising speed.
constexpr int kPrimeEscortCode = 23;
// A rendezvous is never set further ahead than a day of the clock.
constexpr double kRendezvousLongest = 8640000.0;

// Null and the pending marker are ruled out first, because neither may be read as an item; the
// size code and the UID band must then both agree before a caller casts to WayPoint.
bool IsWaypointRecord(const item* it) {
  return it != nullptr && it != WayPoint::PendingTarget() && it->Status.size == WAYPOINTSIZE &&
         it->UID() >= kWaypointFirst && it->UID() <= kWaypointLast;
}

// The waypoint's position; depth bounds a chain of waypoints that target each other.
Coords3D WaypointPos(WayPoint& wp, int depth) {
  item* target = wp.target;
  if (target == WayPoint::PendingTarget()) target = nullptr;
  if (target == nullptr) {
    // A stored height of 0 or less means a height above the ground with its sign turned: -500 over
    // ground at 2000 becomes 2500. The result is written back, so a later call finds a positive
    // height and does not add the ground again.
    if (wp.World.Y <= 0) wp.World.Y = GroundAt(wp.World) - wp.World.Y;
    return wp.World;
  }
  // A target that is itself a waypoint is resolved first, since its raw World may be only an
  // offset from its own target. At depth 8 the raw position is taken as it is, which ends a ring
  // of waypoints.
  Coords3D base = target->World;
  if (IsWaypointRecord(target) && depth < 8) {
    base = WaypointPos(*static_cast<WayPoint*>(target), depth + 1);
  }
  if (base.Y == 0 && wp.World.Y < 0) {
    base.Y = GroundAt(base);
    wp.World.Y = -wp.World.Y;
  }
  return Coords3D{wp.World.X + base.X, wp.World.Y + base.Y, wp.World.Z + base.Z};
}

// The first marker of a band whose owning group is the base.
const item* MarkerOf(const item& base, UWord first, UWord last) {
  // The lowest matching UID wins. The counter is a UWord, so the loop ends only because the bands
  // passed in stop below 65535.
  for (UWord uid = first; uid <= last; ++uid) {
    const item* marker = ItemFromUID(uid);
    if (marker != nullptr && marker->SGT == base.UID()) return marker;
  }
  return nullptr;
}

// Unlike MarkerOf, this checks no owning group: whichever item holds the UID serves for any base.
const item* SpecialMarker(UWord uid) {
  return ItemFromUID(uid);
}

// Added to the ground height of airfield points; an aircraft without a type, or whose type is not
// a plane, adds nothing.
SLong GroundClearance(const AirStruc& aircraft) {
  return aircraft.classtype != nullptr && aircraft.classtype->IsPlane()
             ? static_cast<SLong>(aircraft.classtype->DeckShunt())
             : 0;
}

}  // namespace

// ---- Waypoints ----

Coords3D GetWaypointWorldPos(WayPoint* waypoint) {
  if (waypoint == nullptr) {
    _Error.SetErrorLocation("MOVECODE\\Automove", __LINE__)
        .FatalError("still moving off end of list");
    WaypointRange = 0;
    return Coords3D{};
  }
  // Taken from the waypoint asked for. WaypointPos may go through further waypoints, but it does
  // not touch WaypointRange, so their ranges have no effect.
  WaypointRange = waypoint->wprange;
  return WaypointPos(*waypoint, 0);
}

bool WaypointAppliesTo(const WayPoint& waypoint, UWord uid) {
  // A first UID of 0 opens the waypoint to everyone; a band that ends at 0 holds no UID.
  if (waypoint.wpbandfirst == 0) return true;
  // Both ends belong to the band, so a waypoint meant for a single item carries the same UID in
  // both.
  return waypoint.wpbandfirst <= uid && uid <= waypoint.wpbandlast;
}

// The search starts behind the given waypoint, so a caller that wants that one considered must
// test it itself. A list still unmatched after kMaxChain steps counts as ended, which also stops a
// list that loops.
WayPoint* WaypointForBand(WayPoint* waypoint, UWord uid) {
  if (waypoint == nullptr) return nullptr;
  WayPoint* w = waypoint->nextwp;
  for (int i = 0; w != nullptr && i < kMaxChain; ++i, w = w->nextwp) {
    if (WaypointAppliesTo(*w, uid)) return w;
  }
  return nullptr;
}

WayPoint* FindUIDBandNode(WayPoint* waypoint, const AirStruc& aircraft) {
  UWord uid = aircraft.UID();
  // Only a record with numinsag 0 borrows the UID of its group record; one standing for several
  // aircraft searches under its own.
  if (aircraft.fly.numinsag == 0 && aircraft.fly.expandedsag != nullptr) {
    uid = aircraft.fly.expandedsag->UID();
  }
  return WaypointForBand(waypoint, uid);
}

// Past the last waypoint of the band the item's waypoint becomes null, and a further call leaves
// it null. Only items that are not aircraft report the step to the world events.
void NextWaypoint(MobileItem& it) {
  WayPoint* current = static_cast<WayPoint*>(it.waypoint);
  AirStruc* aircraft = AsAircraft(&it);
  if (aircraft == nullptr) {
    WayPoint* next = WaypointForBand(current, it.UID());
    it.waypoint = next;
    world_events::Note("waypoint", it.UID(), next != nullptr ? next->UID() : 0);
    return;
  }
  // Tested before the step, because the call belongs to the waypoint being left, not to the one
  // that follows.
  if (current != nullptr && current->wpflags == 0 && IsPlayerAC(aircraft) != nullptr &&
      current->wpkind == kNameHome) {
    GetSoundHooks().playSample(kSampleWaypoint, kWaypointCallVolume, kSampleValue);
  }
  WayPoint* next = FindUIDBandNode(current, *aircraft);
  aircraft->waypoint = next;
  // The band must begin with the aircraft's own UID. One that searched under its group record's
  // UID does not pass merely because the band begins with the group's UID.
  if (next != nullptr && next->wpbandfirst == aircraft->UID() && aircraft->formation != 0) {
    AirStruc* lead = aircraft->fly.leadflight;
    Radio(kRadioFollowMe, kRadioFollowMePriority, lead, nullptr, aircraft);
    Radio(kRadioFollowingYou, kRadioFollowingYouPriority, aircraft, nullptr, lead);
  }
}

void NextWaypointAndAct(MobileItem& it) {
  AirStruc* aircraft = AsAircraft(&it);
  // A record standing for more than one aircraft is stepped by the campaign, and no waypoint
  // action runs here.
  if (aircraft != nullptr && aircraft->fly.numinsag > 1) {
    GetCampaignHooks().groupRouteStep(aircraft);
    return;
  }
  // Kept before the action runs, because most actions replace the item's waypoint while the radio
  // call below still needs the one just reached.
  WayPoint* old = static_cast<WayPoint*>(it.waypoint);
  const SLong action = old != nullptr ? SLong{old->wpaction} : SLong{WPACTION_END_OF_ROUTE};
  // Move code and waypoint are passed as they stand now; ExecuteWaypointAction compares them with
  // the item again before it acts.
  ExecuteWaypointAction(it, it.MoveCode(), old, action);
  if (aircraft != nullptr && old != nullptr && old->wpkind == kNameTarget &&
      aircraft->follower != nullptr) {
    Radio(kRadioTargetAhead, kRadioTargetAheadPriority, aircraft, old, aircraft->follower);
  }
}

// ---- Route flying ----

void RouteAimPoint(AirStruc& aircraft) {
  WayPoint* wp = static_cast<WayPoint*>(aircraft.waypoint);
  if (wp != nullptr) {
    Destination_Cell.pos = GetWaypointWorldPos(wp);
    Destination_Cell.radius = wp->wprange;
  } else {
    // Without a waypoint the aim comes from CurrentDesPos, and its radius is read back from
    // Destination_Cell.
    aircraft.CurrentDesPos();
    WaypointRange = Destination_Cell.radius;
  }
  // The flight's place in its group layout, turned the way the aircraft flies.
  Coords3D offset;
  // Only a byte with nothing but its low four bits set looks up a group place: 0x03 does, 0x13 and
  // 0 do not.
  if (aircraft.formation != 0 && (aircraft.formation & 0xF0) == 0) {
    GetCampaignHooks().formationLayout(FORMATION_GROUP, aircraft.formpos & 7,
                                       aircraft.formation & 15, offset);
  }
  Coords3D turned;
  RotateXZ(offset.X, offset.Y, offset.Z, aircraft.hdg, turned);
  Destination_Cell.pos.X += turned.X;
  Destination_Cell.pos.Y += turned.Y;
  Destination_Cell.pos.Z += turned.Z;
  // A place 500 higher in the layout widens the arrival distance by 500, and a lower one narrows
  // it. Destination_Cell.radius keeps the plain value.
  WaypointRange += offset.Y;

  // The uncorrected heading and pitch must be in the Intercept cells first, because the wind
  // correction is worked out from them. The casts to ANGLES below wrap the sums round a full turn.
  aircraft.CalcRangeHdgPitch(Destination_Cell.pos);
  const WindCorrectionResult wind =
      aircraft.WindCorrection(aircraft.vel_, Intercept().hdg, Intercept().pitch);
  Intercept().hdg = ANGLES(Intercept().hdg + wind.heading);
  Intercept().pitch = ANGLES(Intercept().pitch + wind.pitch);

  // The aim point is complete here; without a waypoint or a type the rendezvous time and speed
  // keep their former values.
  if (wp == nullptr || aircraft.classtype == nullptr) return;
  const VehicleInit& type = *aircraft.classtype;
  const SLong now = World_Tick.frameClock;
  const double range = Intercept().range;
  // The flight time at a speed, held within a day so that it fits the clock.
  auto flightTime = [range](double speed) {
    // With centimetres, 0.1 mm/s and centiseconds the factor is 10000: 1000000 cm at a speed of
    // 1000000 (10 km at 100 m/s) takes 10000, or 100 seconds. The lower bound of 1 keeps the
    // division by this time further down from dividing by zero.
    return static_cast<SLong>(std::clamp(range * 10000 / speed, 1.0, kRendezvousLongest));
  };
  // The first aircraft to head for an untimed waypoint stamps it with its own arrival time.
  // Whoever heads for the same waypoint later finds that time set and must keep to it.
  if (wp->wptime == 0) {
    double speed = wp->wpspeed > 0 ? wp->wpspeed : 0.85 * aircraft.MaxVelAtHeight();
    // A type without a level speed flies its cruising speed; one without that has no time to
    // keep, and the waypoint stays untimed.
    if (speed <= 0) speed = type.Cruisevel();
    if (speed <= 0) {
      aircraft.ai.rendezvoustime = 0;
      aircraft.ai.rendezvousspeed = 0;
      return;
    }
    const SLong time = flightTime(speed);
    wp->wptime = now + time;
    aircraft.ai.rendezvoustime = wp->wptime;
    // Worked back from the bounded time, so the speed agrees with the stamp even when the time was
    // cut to the day's limit.
    aircraft.ai.rendezvousspeed = static_cast<SLong>(range * 10000 / time);
    return;
  }
  // Widened before the subtraction so that the difference cannot overflow. It is zero or negative
  // when the time has passed, and the aircraft then needs its full speed.
  const SQuad left = SQuad{wp->wptime} - now;
  double needed = left > 0 ? range * 10000 / static_cast<double>(left) : type.Maxvel();
  // The lower bound is the smaller of the two speeds because std::clamp requires a lower bound no
  // greater than the upper one, even for a type whose climbing speed exceeds its maximum.
  double held =
      std::clamp(needed, static_cast<double>(std::min(type.BestClimbVel(), type.Maxvel())),
                 static_cast<double>(type.Maxvel()));
  const bool primeEscort = QavetType(static_cast<int>(type.qavet_GermanPrimeEscort),
                                     "classtype->qavet_GermanPrimeEscort") == kPrimeEscortCode;
  if (primeEscort && held < type.Minvel()) held = type.Cruisevel();
  // With 6000000 cm to go and 40000 left, the needed speed is 1500000; a type held to 1000000
  // moves the time to 60000 from now. Storing that time below makes the two equal, so the next
  // pass leaves it alone. An overdue waypoint is not moved on account of the clamp, since needed
  // is then already the maximum.
  if (held != needed && aircraft.ai.rendezvoustime != wp->wptime && held > 0) {
    // Once, the waypoint's time moves to what the held speed gives.
    wp->wptime = now + flightTime(held);
  }
  aircraft.ai.rendezvoustime = wp->wptime;
  aircraft.ai.rendezvousspeed = static_cast<SLong>(std::max(held, 0.0));
}

// ---- Airfield points ----

bool RunwayPoint(const AirStruc& aircraft, UWord bandStart, Coords3D& out) {
  const item* base = aircraft.ai.homebase;
  if (base == nullptr) return false;
  // The band's end follows from its start: 15232 or above searches the end markers, anything lower
  // the start markers.
  const UWord last = bandStart >= kRunwayEndFirst ? kRunwayEndLast : kRunwayStartLast;
  const item* marker = MarkerOf(*base, bandStart, last);
  if (marker == nullptr) return false;
  out = marker->World;
  return true;
}

// Works in a runway frame with its origin at the first reference point, one axis along the runway
// and one across it. On failure out is left untouched.
bool AirfieldCircuitPoint(AirStruc& aircraft, SLong kind, Coords3D& out) {
  const item* base = aircraft.ai.homebase;
  if (base == nullptr || kind < 0 || kind > 12) return false;
  Coords3D r0;
  Coords3D r1;
  // Both markers must be found; if either is missing, both points are replaced, so that the
  // direction does not come from one marker and one made-up point.
  if (!RunwayPoint(aircraft, kRunwayStartFirst, r0) ||
      !RunwayPoint(aircraft, kRunwayEndFirst, r1)) {
    r0 = base->World;
    r1 = base->World;
    r1.Z += kNoMarkerRunway;
  }
  double ux = static_cast<double>(r1.X) - r0.X;
  double uz = static_cast<double>(r1.Z) - r0.Z;
  const double length = std::sqrt(ux * ux + uz * uz);
  // Two reference points in the same place give no direction, so the runway is taken to run along
  // Z and the division by zero is avoided.
  if (length > 0) {
    ux /= length;
    uz /= length;
  } else {
    ux = 0;
    uz = 1;
  }
  // The across axis is the runway direction turned a quarter: a runway along +Z, (0, 1), gives (1,
  // 0), so positive c lies towards +X.
  const double vx = uz;
  const double vz = -ux;
  // A point a along the runway and c across it from R0.
  auto at = [&](double a, double c) {
    return Coords3D{r0.X + static_cast<SLong>(a * ux + c * vx), 0,
                    r0.Z + static_cast<SLong>(a * uz + c * vz)};
  };
  auto marker = [](UWord uid, Coords3D fallback) {
    const item* m = SpecialMarker(uid);
    return m != nullptr ? m->World : fallback;
  };
  const SLong side = aircraft.Nationality();
  // The formation byte splits into the place in the low four bits and the row in the high four:
  // 0x12 gives f 2 and h 1.
  const SLong f = aircraft.formation & 15;
  const SLong h = aircraft.formation >> 4;
  Coords3D p;
  switch (kind) {
    case 0:
      p = r0;
      break;
    case 1:
      p = at(10000, 0);
      break;
    case 2:
      p = r1;
      break;
    case 3:
      p = marker(kMarkerTaxiIn, at(50000, 25000));
      break;
    case 4:
      p = marker(kMarkerTaxiOut, at(10000, 25000));
      break;
    case 5:
      p = marker(kMarkerHold, at(-17500, 25000 - 17500));
      break;
    case 6:
      p = at(-17500, 0);
      break;
    case 7:
      // The queue starts 30 m before the first reference point and grows by 40 m or 60 m a place:
      // f 2 on side 1 stands at -11000.
      p = at(-3000.0 - (side == 1 ? 4000.0 : 6000.0) * f, 0);
      break;
    case 8: {
      double a = 0;
      double c = 0;
      if (side == 1) {
        // On side 1, f 2 with h 1 gives 8000 back and, across, -1500 + 6000 = 4500.
        a = -4000.0 * f;
        c = f == 1 ? -3000 : f == 2 ? -1500 : f == 3 ? 1500 : 0;
        if (h == 1) c += 6000;
        if (h == 2) c -= 6000;
      } else {
        a = -6000.0 * f;
        c = 1500.0 * f;
        if (h == 1) c += 4500;
        if (h == 2) c -= 4500;
        if (h == 3) c -= 9000;
      }
      // This class overrides the places above on either side. The distance back is always
      // replaced, the one across only for h 1 to 4; any other h keeps the side's value.
      if (aircraft.classtype != nullptr && aircraft.classtype->AerobaticClass() == 0) {
        a = -5000.0 * f;
        if (h >= 1 && h <= 4) {
          constexpr double kAcross[] = {5000, -5000, 10000, -10000};
          c = kAcross[h - 1];
        }
      }
      p = at(a, c);
      break;
    }
    default: {
      // Holding points beside the runway, mirrored for the two sides.
      const SLong n = kind - 9;
      const double mirror = side == 1 ? 1 : -1;
      // The range check at the top leaves only kinds 9 to 12 here, so n runs from 0 to 3. On side
      // 1 that leads from (-6000, -6000) to (-11000, 4500); other sides get the opposite sign
      // across.
      p = at(-6000.0 - 5000.0 * n / 3.0, mirror * (-6000.0 + 3500.0 * n));
      break;
    }
  }
  // Set for every kind, over the height of any marker used. The ground is measured at the base, so
  // the points of one airfield share a level.
  p.Y = GroundAt(base->World) + GroundClearance(aircraft);
  out = p;
  return true;
}

// ---- Formation finders ----

AirStruc* FindPrevFlight(const AirStruc& aircraft) {
  // The lead flight is the first candidate, so the second flight of a chain gets the lead flight
  // itself. An aircraft without a lead flight gets null.
  AirStruc* flight = aircraft.fly.leadflight;
  for (int i = 0; flight != nullptr && i < kMaxChain; ++i, flight = flight->fly.nextflight) {
    if (flight->fly.nextflight == &aircraft) return flight;
  }
  return nullptr;
}

Coords3D FormationSlotAt(const AirStruc& aircraft, const AirStruc* reference) {
  const UByte f = aircraft.formation;
  // An aircraft without a place, or for which no reference is found below, gets its own position
  // back, so the result is usable without a test.
  if (f == 0) return aircraft.World;
  const CampaignHooks& campaign = GetCampaignHooks();
  const AirStruc* ref = reference;
  int kind;
  int layout;
  SLong place;
  // From 16 up the high four bits give a place behind a leader; below 16 the byte is a flight's
  // place relative to the lead flight.
  if (f >= 16) {
    if (ref == nullptr) {
      ref = aircraft.leader != nullptr && aircraft.leader->Status.size == AIRSTRUCSIZE
                ? static_cast<const AirStruc*>(aircraft.leader)
                : FindPrevFlight(aircraft);
    }
    kind = FORMATION_GROUP;
    layout = aircraft.formpos & 7;
    // The index among the places behind a leader; one keeping station on the follower just
    // ahead of it takes the places after the leader's own, from index 2 on (0 and 1 are the
    // row's own places in every table).
    SLong n = f / 16 - 1;
    if (ref != nullptr && ref->follower == &aircraft && n >= 2) {
      // Two byte steps share one index here: n 2 and 3 both give the table's first index, n 4 the
      // one after it.
      n = n / 2 + campaign.formationTableFirst(kind, layout) - 1;
    }
    // formationLayout is given places counted from 1, so index 0 becomes place 1; the lower bound
    // keeps a negative index out.
    place = std::max<SLong>(n, 0) + 1;
  } else {
    if (ref == nullptr) ref = aircraft.fly.leadflight;
    kind = FORMATION_FLIGHT;
    layout = aircraft.formpos & 63;
    place = f;
  }
  if (ref == nullptr) return aircraft.World;
  Coords3D offset;
  campaign.formationLayout(kind, layout, static_cast<int>(place), offset);
  Coords3D turned;
  // Turned by the reference's heading, not the aircraft's own, so the slot swings with whoever is
  // being followed.
  RotateXZ(offset.X, offset.Y, offset.Z, ref->hdg, turned);
  return Coords3D{ref->World.X + turned.X, ref->World.Y + turned.Y, ref->World.Z + turned.Z};
}

AirStruc* FindFormpos0(AirStruc& aircraft) {
  if (aircraft.fly.numinsag != 0 && aircraft.fly.expandedsag != nullptr) {
    return aircraft.fly.expandedsag;
  }
  AirStruc* first = &aircraft;
  // Climbs at most two steps, from a follower to its leader and from there to the lead flight. The
  // formation byte is tested again on the leader, because a leader whose byte is 0 is already the
  // first.
  if (first->formation != 0 && first->leader != nullptr &&
      first->leader->Status.size == AIRSTRUCSIZE) {
    first = static_cast<AirStruc*>(first->leader);
  }
  if (first->formation != 0 && first->fly.leadflight != nullptr) first = first->fly.leadflight;
  return first;
}

item* GetTargetOrLeader(AirStruc& aircraft) {
  // The order decides: an own leader comes first, then the previous flight for the row with 2 in
  // its high bits, and last the leader found for the lead flight.
  if (aircraft.leader != nullptr) return aircraft.leader;
  if ((aircraft.formation >> 4) == 2) return FindPrevFlight(aircraft);
  if (aircraft.fly.leadflight == nullptr) return nullptr;
  AirStruc* leader = GetAiHooks().findSAGLeader(aircraft.fly.leadflight);
  if (leader == nullptr) leader = aircraft.fly.leadflight;
  if (aircraft.formation == 0) {
    const DestinationCell& heading = aircraft.CurrentDesPos();
    const double reach = static_cast<double>(heading.radius) + kStationReach;
    // Only a formation byte of 0 can lose its leader, and only when more than 55.5 km from both.
    // Squares are compared as doubles, since 5550000 squared is far too large for 32 bits.
    const bool farFromRoute = aircraft.DistanceSquared(heading.pos) > reach * reach;
    const bool farFromLeader = aircraft.DistanceSquared(leader->World) >
                               static_cast<double>(kStationReach) * kStationReach;
    if (farFromRoute && farFromLeader) return nullptr;
  }
  return leader;
}

namespace routes {
void ResetForTests() {
  WaypointRange = 0;
}
}  // namespace routes
