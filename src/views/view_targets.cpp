// The view target: how the target handlers choose the second item the padlock and outside
// cameras keep in sight (enemies and friends, the centre padlock, ground targets, waypoints, the
// radio message's subject, the AI's enemy and the escortee), when a target counts as lost, the
// reset to no target and the other-aircraft view.

#include <cmath>
#include <vector>

#include "core/tlx_values.h"
#include "engine3d/animation_data.h"
#include "engine3d/view_point.h"
#include "world/campaign_hooks.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/player_aircraft.h"
#include "world/sound_hooks.h"
#include "world/unique_id.h"
#include "world/waypoint.h"

namespace {

// Game settings option bit: the nearest choice takes only what lies in front of the eye.
constexpr ULong kPadlockWhenVisible = 1u << 1;
// Movecodes: the player's own control, the kind that leaves the sky (no target then), combat.
constexpr UByte kPlayerControl = 1;
constexpr UByte kGoneCode = 0x27;
constexpr UByte kCombatCode = 63;
// The death clock past which a dead aircraft no longer holds the padlock (DEATH_BREAKS_PADLOCK).
constexpr SLong kDeathBreaksAfter = 999;
// The centre padlock gives up after this many steps.
constexpr int kCentreTries = 1000;
// The other-aircraft view steps only to aircraft this close to the player.
constexpr float kOtherAircraftRange = 999999.0f;
// Items of this shape are markers (impact points): no ground target.
constexpr ShapeNum kMarkerShape = 513;

// Items are told apart by Status.size alone. This test wants exact equality, so a record of any
// other size is not taken for an aircraft, and null gives false.
bool IsAircraft(const item* it) {
  return it != nullptr && it->Status.size == AIRSTRUCSIZE;
}

// Takes any record of at least MOBILESIZE, aircraft included. Null goes in and out as null, so
// callers need only test the result before reading nationality, movecode or waypoint.
const MobileItem* AsMobile(const item* it) {
  return it != nullptr && it->Status.size >= MOBILESIZE ? static_cast<const MobileItem*>(it)
                                                        : nullptr;
}

// The work is in double from the first subtraction on, so far-apart coordinates cannot overflow
// when squared. The searches compare these squares directly; a root is taken only for targetRange.
double Distance2(const Coords3D& a, const Coords3D& b) {
  const double dx = static_cast<double>(a.X) - b.X;
  const double dy = static_cast<double>(a.Y) - b.Y;
  const double dz = static_cast<double>(a.Z) - b.Z;
  return dx * dx + dy * dy + dz * dz;
}

// Angles are 16-bit with a full turn of 65536, so 32768 is half a turn and 16384 is 90 degrees.
constexpr double kToRadians = 3.14159265358979323846 / 32768.0;
constexpr double kToAngle = 32768.0 / 3.14159265358979323846;

// The offset of a point in the eye's frame: forward, sideways (right) and up.
void EyeFrame(const MovingItem& eye, const Coords3D& p, double& forward, double& side, double& up) {
  const double dx = static_cast<double>(p.X) - eye.World.X;
  const double dy = static_cast<double>(p.Y) - eye.World.Y;
  const double dz = static_cast<double>(p.Z) - eye.World.Z;
  // Heading 0 looks along +Z and 16384 along +X. Only heading and pitch are used, so a rolled eye
  // does not tilt the frame.
  const double h = static_cast<UWord>(eye.hdg) * kToRadians;
  const double pt = static_cast<SWord>(static_cast<UWord>(eye.pitch)) * kToRadians;
  // The heading turn comes first and yields the level distance ahead; the pitch turn then mixes
  // that with dy. With the eye pitched straight up, forward becomes dy and up becomes minus the
  // level distance.
  const double level = dx * std::sin(h) + dz * std::cos(h);
  side = dx * std::cos(h) - dz * std::sin(h);
  forward = level * std::cos(pt) + dy * std::sin(pt);
  up = dy * std::cos(pt) - level * std::sin(pt);
}

// Accepts a square cone of 45 degrees to each side, up and down. A point 100 forward, 80 sideways
// and 20 up passes; with 120 sideways it fails. Requiring forward above zero also shuts out a
// point exactly at the eye, where all three are zero.
bool InFrontOfEye(const MovingItem& eye, const Coords3D& p) {
  double forward = 0;
  double side = 0;
  double up = 0;
  EyeFrame(eye, p, forward, side, up);
  return forward > 0 && forward >= std::fabs(side) && forward >= std::fabs(up);
}

// The death clock of an aircraft: the centiseconds its death sequence has run.
SLong DeathClock(const item* it) {
  // Anything but an aircraft, and an aircraft without a model, reads 0, so TargetLost can never
  // drop it by the clock.
  if (!IsAircraft(it)) return 0;
  const Model* model = static_cast<const AirStruc*>(it)->fly.pModel;
  return model != nullptr ? model->deathtimer : 0;
}

// Every aircraft, then every group record.
template <typename F>
void ForEachAircraft(F&& f) {
  // The flag tells the callback which list it is in: false for ACList, true for SAGList. The walk
  // cannot be stopped early, so callers after the first match must ignore later calls themselves.
  // The link is read after the callback, which therefore must not unlink or free the item.
  for (MobileItem* a = MobileItem::ACList; a != nullptr; a = a->nextmobile) f(a, false);
  for (MobileItem* a = MobileItem::SAGList; a != nullptr; a = a->nextmobile) f(a, true);
}

// The group an item belongs to: its group number, or its own UID for a group's head.
UWord GroupOf(const item* it) {
  return it->SGT != 0 ? it->SGT : it->UID();
}

// The first waypoint of a route, from any of its waypoints.
WayPoint* RouteStart(item* wp) {
  // Walks back along prevwp. The guard ends the walk if the links form a ring, in which case the
  // waypoint reached by then serves as the start.
  if (wp == nullptr || wp->Status.size != WAYPOINTSIZE) return nullptr;
  auto* w = static_cast<WayPoint*>(wp);
  for (int guard = 0; w->prevwp != nullptr && guard < 0x4000; ++guard) w = w->prevwp;
  return w;
}

// A wpbandfirst of 0 means the waypoint is for everyone. Otherwise both ends count: a band of 100
// to 103 serves UIDs 100, 101, 102 and 103.
bool WaypointServes(const WayPoint* w, UWord uid) {
  return w->wpbandfirst == 0 || (uid >= w->wpbandfirst && uid <= w->wpbandlast);
}

}  // namespace

// Nationality 2 has side 1 as its enemy; every other nationality, and a view without a mobile
// item, gets side 2.
SLong ViewPoint::EnemySide() const {
  const MobileItem* viewed = AsMobile(viewedItem);
  return viewed != nullptr && viewed->Nationality() == 2 ? 1 : 2;
}

SLong ViewPoint::FriendlySide() const {
  const MobileItem* viewed = AsMobile(viewedItem);
  return viewed != nullptr ? viewed->Nationality() : 0;
}

// The order of the tests matters. The view point's own item is accepted first because it stands
// for a waypoint, and small records such as waypoints pass before the dead flag is looked at. This
// is the test for choosing; TargetLost is more patient and lets a dead target stay in view for a
// while.
bool ViewPoint::TargetPasses(const item* it) const {
  if (it == nullptr) return false;
  if (it == &viewer) return true;
  if (it->Status.size <= WAYPOINTSIZE) return true;
  if (it->Status.deaded) return false;
  if (IsAircraft(it) && static_cast<const AirStruc*>(it)->MoveCode() == kGoneCode) return false;
  return true;
}

// Finds one aircraft or group of the given side in a single pass, measured from the tracked item
// or else the viewed one. Direction 0 takes the nearest, a positive one the nearest beyond from, a
// negative one the farthest that is still closer than from. With aircraft at 10, 20 and 30 and
// from at 20, next gives 30 and previous gives 10. Without a centre it returns null and leaves
// distance2 untouched.
item* ViewPoint::FindAircraft(SLong side, SLong direction, const item* from, bool front,
                              double& distance2) const {
  const item* centre = trackedItem != nullptr ? trackedItem : viewedItem;
  if (centre == nullptr) return nullptr;
  const double limit = static_cast<double>(maxTargetRange) * maxTargetRange;
  // The -1 for a missing from lies below every real square, so a positive direction then accepts
  // any distance, even 0.
  const double fromDistance2 = from != nullptr ? Distance2(centre->World, from->World) : -1.0;
  item* best = nullptr;
  double bestDistance2 = 0;
  ForEachAircraft([&](MobileItem* a, bool group) {
    if (a == trackedItem || a->Nationality() != side || !TargetPasses(a)) return;
    // A group record counts only while its expandedsag is null, and a single aircraft only if it
    // is not under the player's own control.
    if (group) {
      if (static_cast<const AirStruc*>(static_cast<item*>(a))->fly.expandedsag != nullptr) return;
    } else if (a->MoveCode() == kPlayerControl) {
      return;
    }
    const double d2 = Distance2(centre->World, a->World);
    if (d2 > limit) return;
    // Both comparisons are strict, which keeps from itself from being found again.
    if (direction > 0 && d2 <= fromDistance2) return;
    if (direction < 0 && d2 >= fromDistance2) return;
    if (direction == 0 && front && !InFrontOfEye(viewer, a->World)) return;
    const bool better =
        best == nullptr || (direction < 0 ? d2 > bestDistance2 : d2 < bestDistance2);
    if (better) {
      best = a;
      bestDistance2 = d2;
    }
  });
  distance2 = bestDistance2;
  return best;
}

// The slot is the remembered choice and is both read and rewritten. Its address also decides the
// kind: lastFriend makes a friendly target, any other slot an enemy one.
bool ViewPoint::SelectAircraftTarget(SLong side, SLong direction, item*& slot) {
  // The key flag is read and cleared at once, so one press causes one new choice and later calls
  // fall back to keeping the current target.
  const bool pressed = targetKeyPressed;
  targetKeyPressed = false;
  const SLong kind = &slot == &lastFriend ? VIEWTARG_FRIEND : VIEWTARG_ENEMY;
  item* chosen = nullptr;
  double d2 = 0;
  if (!pressed && slot != nullptr && TargetPasses(slot) && slot != &viewer) {
    // Chosen again without a key: the current one stays while it lives.
    chosen = slot;
    const item* centre = trackedItem != nullptr ? trackedItem : viewedItem;
    d2 = centre != nullptr ? Distance2(centre->World, chosen->World) : 0;
  } else {
    const bool front = (GetCampaignHooks().gameSettings().options & kPadlockWhenVisible) != 0;
    // A step looks in all directions; only the nearest choice below it obeys the in-front option.
    // When stepping outward from the farthest aircraft finds nothing, the nearest choice takes
    // over and the round begins again.
    if (direction != 0 && slot != nullptr) chosen = FindAircraft(side, direction, slot, false, d2);
    if (chosen == nullptr) chosen = FindAircraft(side, 0, nullptr, front, d2);
  }
  // The slot is cleared too, so the next call searches afresh instead of starting from an item
  // that no longer qualifies.
  if (chosen == nullptr) {
    slot = nullptr;
    ResetTarget();
    viewNotAvailable = true;
    return false;
  }
  slot = chosen;
  target = chosen;
  state.target = kind;
  targetRange = static_cast<SLong>(std::sqrt(d2));
  return TargetChosen();
}

// Keeps the last enemy while it lies in the window around the eye's direction; otherwise steps
// outward through the enemies by distance until one does. It sets the target itself rather than
// through SelectAircraftTarget, so targetKeyPressed is left alone.
void ViewPoint::CentrePadlock() {
  const SLong side = EnemySide();
  const SLong window = static_cast<UWord>(TLX_Values.PC_HDG);
  const SLong pitchWindow = static_cast<UWord>(TLX_Values.PC_PITCH);
  const auto inWindow = [&](const item* it) {
    UWord heading = 0;
    UWord pitch = 0;
    const double dx = static_cast<double>(it->World.X) - viewer.World.X;
    const double dy = static_cast<double>(it->World.Y) - viewer.World.Y;
    const double dz = static_cast<double>(it->World.Z) - viewer.World.Z;
    // atan2 gives half a turn either way, and the cast folds negative angles into the upper half:
    // -16384 becomes 49152.
    heading = static_cast<UWord>(std::lround(std::atan2(dx, dz) * kToAngle));
    pitch = static_cast<UWord>(
        static_cast<SLong>(std::lround(std::atan2(dy, std::hypot(dx, dz)) * kToAngle)));
    // The subtraction wraps at 65536, so directions on both sides of north compare properly: a
    // heading of 100 seen from an eye heading of 65000 gives 636.
    const UWord bearing = static_cast<UWord>(heading - static_cast<UWord>(viewer.hdg));
    const UWord elevation = static_cast<UWord>(pitch - static_cast<UWord>(viewer.pitch));
    return (bearing < window || bearing > 65354 - window) &&
           (elevation < pitchWindow || elevation > 65354 - pitchWindow);
  };
  double d2 = 0;
  item* chosen = nullptr;
  if (lastEnemy != nullptr && TargetPasses(lastEnemy) && inWindow(lastEnemy)) {
    chosen = lastEnemy;
  } else {
    item* start = lastEnemy != nullptr && TargetPasses(lastEnemy)
                      ? lastEnemy
                      : FindAircraft(side, 0, nullptr, false, d2);
    item* candidate = start;
    item* first = nullptr;
    // The start is not tested before the loop but when the wrap comes back to it. With A, B and C
    // by distance and A as the start, the order is B, C, A; meeting B again ends the search with
    // no candidate.
    for (int tries = 0; candidate != nullptr && tries < kCentreTries; ++tries) {
      item* next = FindAircraft(side, 1, candidate, false, d2);
      if (next == nullptr) next = FindAircraft(side, 0, nullptr, false, d2);
      if (next == nullptr) break;
      if (first == nullptr) {
        first = next;
      } else if (next == first) {
        // Round the whole list without one in the window.
        candidate = nullptr;
        break;
      }
      candidate = next;
      if (inWindow(candidate)) break;
    }
    chosen = candidate;
  }
  if (chosen == nullptr) {
    // Unlike ResetTarget this goes straight to the cockpit from any mode, and lastEnemy is kept as
    // the starting point for the next try.
    target = nullptr;
    SetViewState(VIEWTARG_NONE, VIEWMODE_COCKPIT, state.flags, state.wobble, state.smoothing);
    return;
  }
  if (chosen != target) {
    // A new target: snap to it, and the padlock takes its eye angles afresh.
    snapNextFrame = true;
    restorePending = true;
  }
  const item* centre = trackedItem != nullptr ? trackedItem : viewedItem;
  lastEnemy = chosen;
  target = chosen;
  state.target = VIEWTARG_ENEMY;
  targetRange = centre != nullptr
                    ? static_cast<SLong>(std::sqrt(Distance2(centre->World, chosen->World)))
                    : 0;
  TargetChosen();
}

// Direction 0, or no remembered ground target, takes what the viewed aircraft's AI is aiming at,
// if that is not an aircraft. Otherwise it steps through the group of the remembered target by
// distance from the viewed item.
bool ViewPoint::SelectGroundTarget(SLong direction) {
  targetKeyPressed = false;
  item* first = nullptr;
  if (IsAircraft(viewedItem)) {
    item* aim = static_cast<AirStruc*>(viewedItem)->ai.unfriendly;
    if (aim != nullptr && !IsAircraft(aim) && aim->Status.size >= ITEMSIZE) first = aim;
  }
  item* chosen = nullptr;
  if (direction == 0 || lastGroundTarget == nullptr) {
    chosen = first;
  } else {
    // The items of the current target's group, by distance from the viewed item.
    const item* from = lastGroundTarget;
    const UWord group = GroupOf(from);
    // Without a viewed item the current target becomes the centre, so its own distance is 0.
    const Coords3D centre = viewedItem != nullptr ? viewedItem->World : from->World;
    const double fromDistance2 = Distance2(centre, from->World);
    item* best = nullptr;
    item* wrap = nullptr;
    double bestDistance2 = 0;
    double wrapDistance2 = 0;
    // Group members are found by trying the UIDs one after another, as no list is walked here;
    // gaps come back as null and are skipped.
    for (UWord uid = 0; uid < 0x3fff; ++uid) {
      item* it = ItemFromUID(uid);
      if (it == nullptr || it == from || it->Status.size < ITEMSIZE) continue;
      if (it->shape == kMarkerShape || it->Status.deaded || GroupOf(it) != group) continue;
      const double d2 = Distance2(centre, it->World);
      // One pass keeps two candidates: best, the closest step onward, and wrap, the far end to
      // restart from. With squares 100, 400 and 900, next from 400 gives 900; next from 900 has
      // nothing onward, so wrap gives 100.
      const bool onward = direction > 0 ? d2 > fromDistance2 : d2 < fromDistance2;
      const bool closer = direction > 0 ? d2 < bestDistance2 : d2 > bestDistance2;
      if (onward && (best == nullptr || closer)) {
        best = it;
        bestDistance2 = d2;
      }
      // Wrapping once: next starts again from the nearest, previous from the farthest.
      const bool wrapBetter = direction > 0 ? d2 < wrapDistance2 : d2 > wrapDistance2;
      if (wrap == nullptr || wrapBetter) {
        wrap = it;
        wrapDistance2 = d2;
      }
    }
    chosen = best != nullptr ? best : wrap;
    // When the group holds no other usable item, the current target is kept as long as it still
    // passes.
    if (chosen == nullptr && TargetPasses(from)) chosen = lastGroundTarget;
  }
  // The AI's aim was taken without checking its state, so a dead one is refused here.
  if (chosen == nullptr || !TargetPasses(chosen)) {
    lastGroundTarget = nullptr;
    ResetTarget();
    viewNotAvailable = true;
    return false;
  }
  lastGroundTarget = chosen;
  target = chosen;
  state.target = VIEWTARG_GROUND;
  if (viewedItem != nullptr) {
    targetRange = static_cast<SLong>(std::sqrt(Distance2(viewedItem->World, chosen->World)));
  }
  return TargetChosen();
}

bool ViewPoint::SelectWaypoint(SLong direction) {
  targetKeyPressed = false;
  // With &viewer as target there is no real item behind it, which is why TargetPasses,
  // TargetChosen and TargetLost each make an exception for it.
  if (direction == 0) {
    // The view point's own item stands for the ghost aircraft's current waypoint.
    lastWaypoint = nullptr;
    target = &viewer;
    state.target = VIEWTARG_WAYPOINT;
    return TargetChosen();
  }
  // The viewed item's waypoint may be anywhere on its route, so the route is first wound back to
  // its start; otherwise the earlier waypoints could not be reached.
  const MobileItem* viewed = AsMobile(viewedItem);
  WayPoint* start = viewed != nullptr ? RouteStart(viewed->waypoint) : nullptr;
  if (start == nullptr) {
    ResetTarget();
    viewNotAvailable = true;
    return false;
  }
  // viewedItem cannot be null here, since a start was found through it.
  const UWord uid = viewedItem->UID();
  std::vector<WayPoint*> route;
  for (WayPoint* w = start; w != nullptr && route.size() < 0x4000; w = w->nextwp) {
    if (WaypointServes(w, uid)) route.push_back(w);
  }
  if (route.empty()) {
    ResetTarget();
    viewNotAvailable = true;
    return false;
  }
  // An index equal to the size means that lastWaypoint is not on this route, for instance after
  // the viewed item changed. Either direction then picks the first waypoint.
  std::size_t at = route.size();
  for (std::size_t i = 0; i < route.size(); ++i) {
    if (route[i] == lastWaypoint) at = i;
  }
  std::size_t pick = 0;
  if (at == route.size()) {
    pick = 0;  // from the start of the route again
  } else if (direction > 0) {
    // Both directions wrap: on a route of four, next from index 3 gives 0 and previous from index
    // 0 gives 3.
    pick = (at + 1) % route.size();
  } else {
    pick = at == 0 ? route.size() - 1 : at - 1;
  }
  lastWaypoint = route[pick];
  target = route[pick];
  state.target = VIEWTARG_WAYPOINT;
  return TargetChosen();
}

bool ViewPoint::SelectMessageSubject() {
  targetKeyPressed = false;
  item* subject = GetSoundHooks().currentMessageSubject();
  // Messages about the player's own aircraft, seen or ghost, count as having no subject.
  if (subject == Persons2::PlayerSeenAC || subject == Persons2::PlayerGhostAC) subject = nullptr;
  if (subject == nullptr || !TargetPasses(subject)) {
    lastMessageSubject = nullptr;
    ResetTarget();
    viewNotAvailable = true;
    return false;
  }
  lastMessageSubject = subject;
  target = subject;
  state.target = VIEWTARG_MESSAGE;
  if (viewedItem != nullptr) {
    targetRange = static_cast<SLong>(std::sqrt(Distance2(viewedItem->World, subject->World)));
  }
  return TargetChosen();
}

// Two meanings share this view. With the TLX option on and a ghost present, it shows an aircraft
// that is fighting the player; otherwise it shows the one the player's own AI record names as
// unfriendly.
bool ViewPoint::SelectAiEnemy() {
  targetKeyPressed = false;
  AirStruc* player = Persons2::PlayerSeenAC;
  AirStruc* ghost = Persons2::PlayerGhostAC;
  item* enemy = nullptr;
  if (player != nullptr) {
    if (TLX_Values.Padlock_Enemy_AI_Targeting_Player && ghost != nullptr) {
      // The first aircraft of the other side in combat with the player.
      ForEachAircraft([&](MobileItem* a, bool) {
        // The first match in list order wins, not the nearest. The walk runs on to its end, so
        // this test keeps later matches from replacing it.
        if (enemy != nullptr || a->Status.size != AIRSTRUCSIZE) return;
        auto* aircraft = static_cast<AirStruc*>(static_cast<item*>(a));
        if (aircraft->Nationality() == player->Nationality()) return;
        // An opponent may have either of the player's two aircraft as its aim, so both are
        // compared.
        if (aircraft->ai.unfriendly != ghost && aircraft->ai.unfriendly != player) return;
        if (aircraft->MoveCode() != kCombatCode || !TargetPasses(aircraft)) return;
        enemy = aircraft;
      });
    } else if (TargetPasses(player->ai.unfriendly)) {
      enemy = player->ai.unfriendly;
    }
  }
  if (enemy == nullptr) {
    ResetTarget();
    viewNotAvailable = true;
    return false;
  }
  // Remembered as the last enemy, so an enemy choice without a key press stays on this aircraft.
  lastEnemy = enemy;
  target = enemy;
  state.target = VIEWTARG_AI_ENEMY;
  // An enemy is only ever set when player exists, so no null test is needed here.
  targetRange = static_cast<SLong>(std::sqrt(Distance2(player->World, enemy->World)));
  return TargetChosen();
}

bool ViewPoint::SelectEscortee() {
  targetKeyPressed = false;
  AirStruc* player = Persons2::PlayerSeenAC;
  // The aircraft record keeps no escortee of its own: the leader stands for it.
  item* escortee = player != nullptr ? player->leader : nullptr;
  if (escortee == nullptr || !TargetPasses(escortee)) {
    ResetTarget();
    viewNotAvailable = true;
    return false;
  }
  // Shares the friend's slot, so friendly stepping continues from the escortee.
  lastFriend = escortee;
  target = escortee;
  state.target = VIEWTARG_ESCORTEE;
  targetRange = static_cast<SLong>(std::sqrt(Distance2(player->World, escortee->World)));
  return TargetChosen();
}

// The common end of the selectors, called once target and state.target are set. It moves a
// targetless mode to its counterpart, cockpit to padlock and track to outside target; other modes
// stay. ResetTarget makes the reverse change.
bool ViewPoint::TargetChosen() {
  // The target may not have been drawn yet and so have no animation data; it is allocated here.
  // The view point's own item and records below ITEMSIZE are left out.
  if (target != nullptr && target != &viewer && target->Status.size >= ITEMSIZE &&
      target->Anim.IsNull()) {
    animation_data::AllocAnimData(target);
  }
  SLong mode = state.mode;
  if (mode == VIEWMODE_COCKPIT) mode = VIEWMODE_PADLOCK;
  if (mode == VIEWMODE_TRACK) mode = VIEWMODE_OUTSIDE_TARGET;
  // The mode is installed only when it changes, so stepping from target to target does not set up
  // the same view again.
  if (mode != state.mode) {
    state.mode = mode;
    InstallViewMode(mode);
  }
  return target != nullptr;
}

// More than a query: it drops a lost target and, for ground targets, moves on to another. It
// returns true only if nothing is in view at the end, so false can also mean that target is now a
// different item.
bool ViewPoint::TargetLost() {
  if (target == nullptr) return true;
  if (target == Persons2::PlayerSeenAC || target == &viewer) return false;
  if (target->Status.size <= WAYPOINTSIZE) return false;
  bool lost = false;
  const MobileItem* mobile = AsMobile(target);
  if (mobile != nullptr && mobile->MoveCode() == kGoneCode) lost = true;
  // The clock must exceed 999 centiseconds, so a dead aircraft holds the padlock for about ten
  // seconds: at 999 it stays, at 1000 it is lost. With the option off, death alone never breaks
  // the lock.
  if (TLX_Values.DEATH_BREAKS_PADLOCK && target->Status.deaded &&
      DeathClock(target) > kDeathBreaksAfter) {
    lost = true;
  }
  if (!lost) return false;
  // Several slots can hold the same item, so each one is checked; one left behind would offer the
  // lost item again at the next choice.
  for (item** slot :
       {&lastEnemy, &lastFriend, &lastGroundTarget, &lastMessageSubject, &lastWaypoint}) {
    if (*slot == target) *slot = nullptr;
  }
  item* const gone = target;
  target = nullptr;
  if (state.target == VIEWTARG_GROUND) {
    // The slot was just cleared, but the step needs the old item for its group and distance, so it
    // is put back for this one call. The two lines after it remove the item again if the step
    // found nothing better.
    lastGroundTarget = gone;
    SelectGroundTarget(1);
    if (target == gone) target = nullptr;
    if (lastGroundTarget == gone) lastGroundTarget = nullptr;
  } else if (state.target == VIEWTARG_WAYPOINT) {
    lastWaypoint = gone;
    SelectWaypoint(1);
  }
  return target == nullptr;
}

// Leaves the remembered slots alone; selectors that want theirs cleared do it themselves.
// State.target ends as VIEWTARG_NONE, while flags, wobble and smoothing are passed on unchanged.
void ViewPoint::ResetTarget() {
  mapFlags &= ~1;
  mapShown = 0;
  target = nullptr;
  SLong mode = state.mode;
  switch (mode) {
    case VIEWMODE_PADLOCK:
      mode = VIEWMODE_COCKPIT;
      break;
    case VIEWMODE_OUTSIDE_TARGET:
    case VIEWMODE_REVERSE_PADLOCK:
      mode = VIEWMODE_TRACK;
      break;
    // The map modes do not depend on a target, so they carry on as they are.
    case VIEWMODE_MAP:
    case VIEWMODE_MAP_ACCEL:
    case VIEWMODE_UNUSED:
      break;
    default:
      // "Press the %s key to quit."
      readouts.statusKind = 17;
      readouts.statusValue = 0;
      break;
  }
  SetViewState(VIEWTARG_NONE, mode, state.flags, state.wobble, state.smoothing);
  ResetCameraRecord();
}

// From the track view this steps to another aircraft; from any other view it enters the track
// view, on the current target if that is an aircraft, or else on whatever was tracked before.
void ViewPoint::OtherAircraftView() {
  if (current == &Records().track) {
    const AirStruc* player = Persons2::PlayerSeenAC;
    const auto usable = [&](const item* it) {
      if (it->Status.deaded) return false;
      // Without a player there is nothing to measure from, so every living item is usable.
      if (player == nullptr) return true;
      return it->DistanceSquared(player->World) <= kOtherAircraftRange * kOtherAircraftRange;
    };
    // The next usable aircraft after the tracked one, wrapping to the first.
    item* firstUsable = nullptr;
    item* next = nullptr;
    bool passed = false;
    // The step follows list order, not distance, and takes in both sides and the group records.
    // With A, B and C usable and B tracked, C is next; from C nothing follows, so it wraps to A. A
    // tracked item in neither list also leads to the first usable one.
    ForEachAircraft([&](MobileItem* a, bool) {
      if (next != nullptr) return;
      if (a == trackedItem) {
        passed = true;
        return;
      }
      if (!usable(a)) return;
      if (firstUsable == nullptr) firstUsable = a;
      if (passed) next = a;
    });
    if (next == nullptr) next = firstUsable;
    // With no usable item at all, the view stays on the one already tracked.
    if (next != nullptr) trackedItem = next;
  } else if (IsAircraft(target)) {
    trackedItem = target;
  }
  state.mode = VIEWMODE_TRACK;
  InstallViewMode(VIEWMODE_TRACK);
}
