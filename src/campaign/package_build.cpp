// Building packages: squads committed from units, strengths turned into squadrons or Gruppen, and
// new packages with their standard routes, target waypoints, squad ends and escort groups.

#include "campaign/package_build.h"

#include <cstdlib>
#include <memory>

#include "campaign/campaign.h"
#include "campaign/node_data.h"
#include "campaign/package_file.h"
#include "campaign/package_summary.h"
#include "campaign/persons4.h"
#include "campaign/routes.h"
#include "campaign/unit_search.h"
#include "core/error_reporter.h"
#include "world/expr.h"
#include "world/expr_classes.h"
#include "world/info_records.h"
#include "world/unique_id.h"

namespace {

constexpr int kRAFSquadLimit = 32;
constexpr int kLWSquadLimit = 96;
constexpr SLong kWaypointRange = 10000;
constexpr SLong kTargetRange = 700000;
constexpr SLong kLandingRange = 250000;
constexpr SLong kLandingAltitude = 91440;
constexpr SLong kInterceptAltitude = 50000;
constexpr SLong kGlobalAltitude = 100000;
constexpr UWord kGruppeMask = 0xFFF;
// The longer route, for duty 9 and up, makes 2+1+2+2+2 = 9 waypoints; the shorter makes 7.
// BuildStandardRoute checks for this many free UIDs first, so adding a point to the longer route
// means raising this number too.
constexpr int kStandardRouteWaypoints = 9;

// The battlefield globals the route refers to.
constexpr ULong kGTakeOff = 1;
constexpr ULong kGDogleg = 2;
constexpr ULong kGTarget = 3;
constexpr ULong kGBomberRv = 14;
constexpr ULong kGDoglegWp = 16;
constexpr ULong kGInitialPoint = 17;
constexpr ULong kGEstimated = 18;
constexpr ULong kGEgress = 20;
constexpr ULong kGBomberDispersal = 22;

void PbWarn(int line, const char* what) {
  _Error.SetErrorLocation("MISSMAN\\packages", line);
  _Error.AppendErrorText("%s\n", what);
}

Squadron* PbUnit(SLong squadNum) {
  // Numbers below 64, zero and negatives among them, give null instead of being looked up, so
  // callers can pass on a failed search's 0 and test the pointer.
  return squadNum < 64 ? nullptr : Node_Data[squadNum];
}

// The UIDs the allocator hands out in the band: from its start up to, not including, the band's
// last UID, which it keeps back; false when no band with room starts there. The band is chosen
// as the allocator chooses it.
bool PbBandRange(UWord band, SLong& first, SLong& end) {
  for (int i = 0; i < UID_BAND_COUNT; ++i) {
    const SLong last = UIDBandLast(i);
    if (UIDBandTable[static_cast<std::size_t>(i)] == band && last > band) {
      first = band;
      end = last;
      return true;
    }
  }
  return false;
}

// The package's index in the campaign's list, for the records' battlefield index.
UWord PbBattlefieldIndex(const Package& p) {
  const int n = Campaign_Packages.IndexOf(p);
  return n < 0 ? INFO_NO_BATTLEFIELD : static_cast<UWord>(PACKAGE_BATTLEFIELD_BASE + n);
}

// A new waypoint record numbered in the waypoint band and entered; null when the band is full.
InfoWaypoint* PbNewWaypoint(SLong kind, SLong wpname) {
  // Room is tested before a UID is drawn, so a full band is reported and nothing is allocated.
  // Callers get null and must leave their links as they were.
  if (!package_build::BandHasRoom(PACKAGE_WAYPOINT_BAND, 1)) {
    PbWarn(__LINE__, "No waypoint UID left: waypoint not made");
    return nullptr;
  }
  const UniqueID uid = NewUID(PACKAGE_WAYPOINT_BAND);
  if (uid == 0) return nullptr;
  auto* w = new InfoWaypoint(0);
  w->uniqueID.count = uid;
  w->uniqueID.loadflag = 0;
  // A kind of 0 makes the record's uid value its own UID; otherwise that field carries the kind of
  // waypoint. The number it is entered under is uniqueID.count in both cases.
  w->uid.SetValue(kind != 0 ? kind : static_cast<SLong>(uid));
  w->range.SetValue(kWaypointRange);
  w->rangekind = 0;
  if (wpname != 0) w->action.SetValue(wpname);
  w->previous = 0;
  w->next = 0;
  // As the loader leaves a waypoint: its height is known only once its position is evaluated.
  w->World.Y = EXPR_UNSET;
  // A record that could not be entered is deleted here, so a null return leaves the caller nothing
  // to free.
  if (!Persons4::SetUIDEntry(w)) {
    Persons4::DeleteItem(w);
    return nullptr;
  }
  return w;
}

RotExpr* PbRotation(ExprHolder& h) {
  WorldExpr* w = ExprAs<WorldExpr>(h.GetExpr());
  return w == nullptr ? nullptr : w->Rotation();
}

// At global g, at the altitude, with a range along a bearing and pitch of 0.
void PbAtGlobal(ExprHolder& h, ULong g, SLong altitude, SLong range) {
  h.MakeGlobRefPosition(g, altitude);
  if (RotExpr* rot = PbRotation(h)) rot->range.SetValue(range);
}

// Between globals a and b: c thousandths of the a-b range when c >= 0, else a range of -c; the
// bearing turned by heading.
void PbBetween(ExprHolder& h, ULong a, ULong b, SLong altitude, SLong c, SLong heading) {
  // The sign of c picks the meaning of the range: 70 is 70 thousandths of the way's length, while
  // -1500000 is a fixed range of 1500000.
  h.MakeInterceptPosition(a, b, c >= 0 ? 1 : 0);
  WorldExpr* w = ExprAs<WorldExpr>(h.GetExpr());
  if (w == nullptr) return;
  w->MakeOffset().Y.SetValue(altitude);
  if (RotExpr* rot = w->Rotation()) {
    rot->range.SetValue(c >= 0 ? c : -c);
    rot->bearing.SetValue(heading);
  }
}

void PbLinkAfter(InfoWaypoint& w, ULong afterUID) {
  InfoWaypoint* after = PackageWaypoint(afterUID);
  if (after == nullptr) return;
  // The old successor is read before after->next is overwritten; in the other order the rest of
  // the chain would be lost. An unknown afterUID leaves w unlinked.
  const ULong next = static_cast<ULong>(after->next);
  w.next = static_cast<SLong>(next);
  if (InfoWaypoint* n = PackageWaypoint(next)) n->previous = static_cast<SLong>(w.UID());
  w.previous = static_cast<SLong>(afterUID);
  after->next = static_cast<SLong>(w.UID());
}

void PbLinkBefore(InfoWaypoint& w, ULong beforeUID) {
  // The new waypoint becomes the head of the chain, its previous being 0. The waypoint given must
  // therefore be the present head, since whatever stood before it is not joined to w.
  w.previous = 0;
  w.next = static_cast<SLong>(beforeUID);
  if (InfoWaypoint* b = PackageWaypoint(beforeUID)) b->previous = static_cast<SLong>(w.UID());
}

// The room of a side: its squad limit less the squads its packages hold.
int PbRoom(int role) {
  const bool raf = role < LW_DUTY_FIRST;
  const int limit = raf ? kRAFSquadLimit : kLWSquadLimit;
  const int room = limit - Campaign_Packages.CountSquads(raf ? 1 : 2);
  // A side already over its limit has no room, never a negative amount, so callers can simply
  // count down to 0.
  return room < 0 ? 0 : room;
}

// The aircraft mask of a squadron asked for count aircraft with grounded places mark: whole
// sections of three from the lowest free when three or more are asked, else single places.
UWord PbSquadronMask(UWord mark, SLong count) {
  // With nothing grounded the lowest count bits are taken exactly: 5 gives 0x1F. From 12 up it is
  // the full 0xFFF.
  if (mark == 0) return static_cast<UWord>(count >= 12 ? 0xFFF : (1u << count) - 1);
  UWord mask = 0;
  int covered = 0;
  // Whole sections can cover more than was asked. With mark 0x001 and count 4, the first section
  // is blocked, so the second and third are taken: 0x038 | 0x1C0 = 0x1F8, six places. If too few
  // are free, the mask covers less than count.
  if (count >= 3) {
    for (int s = 0; s < 4 && covered < count; ++s) {
      const auto section = static_cast<UWord>(0x7u << (3 * s));
      if ((mark & section) != 0) continue;
      mask = static_cast<UWord>(mask | section);
      covered += 3;
    }
  } else {
    for (int b = 0; b < 12 && covered < count; ++b) {
      const auto bit = static_cast<UWord>(1u << b);
      if ((mark & bit) != 0) continue;
      mask = static_cast<UWord>(mask | bit);
      ++covered;
    }
  }
  return mask;
}

// The next Staffel's element code after the previous one's.
UWord PbNextStaffelWord(UWord prev) {
  // Only bits 6 to 8 change. The codes 0x140, 0x80 and 0x100 follow one another in a ring, and
  // 0x40 and 0 alternate, so the code of a unit's first Staffel decides which series its later
  // ones run through.
  const UWord element = prev & 0x1C0;
  UWord next;
  if (element == 0x140) {
    next = 0x80;
  } else if (element == 0x80) {
    next = 0x100;
  } else {
    next = static_cast<UWord>(element ^ 0x40);
  }
  return static_cast<UWord>((prev & ~0x1C0u) | next);
}

}  // namespace

namespace package_build {
// Counting stops as soon as need free UIDs are found. Nothing is reserved: the answer holds only
// until the next UID is drawn, so callers check for the whole group they are about to make. A band
// that PbBandRange does not find has no room.
bool BandHasRoom(UWord band, int need) {
  SLong first = 0;
  SLong end = 0;
  if (!PbBandRange(band, first, end)) return false;
  int free = 0;
  for (SLong u = first; u < end && free < need; ++u) {
    if (u != 0 && StaticItemFromUID(static_cast<UniqueID>(u)) == nullptr) ++free;
  }
  return free >= need;
}
}  // namespace package_build

// Charges one pick against the budget of the unit's type and returns true only when that uses it
// up. The type's bit then leaves the caller's rule, so later searches run with the changed rule. A
// budget of 3 charged 1 at a time goes 2, 1, then 0 with true on the third. A squadNum of 0 is
// ignored, so failed adds may be passed in.
bool UseTypeBudget(TypeBudget* budget, Profile::BetterRule& rule, SLong squadNum, SLong amount) {
  if (squadNum == 0 || budget == nullptr) return false;
  const Squadron* unit = PbUnit(squadNum);
  if (unit == nullptr) return false;
  const SLong i = UnitTypeNumber(*unit);
  if (i < 0 || i >= TYPE_BUDGET_TYPES) return false;
  SLong& left = (*budget)[static_cast<std::size_t>(i)];
  if (amount < left) {
    left -= amount;
    return false;
  }
  rule &= ~TypeRuleBit(i);
  left = 0;
  return true;
}

// Below 10 the count stands; above that a squad has 10 or 12 aircraft. For roles below 16 and a
// count of 30 or more, 36 to 39 serviceable give 12, enough for three squads of 12, while 40 give
// 10, enough for four of 10. With 35 it is 10 again. Roles from 16 up get 12 whatever is
// serviceable.
SLong GruppeSquadSize(SLong count, SLong serviceable, int role) {
  if (count < 10) return count;
  if (role < 16) {
    bool ten;
    if (count >= 30) {
      ten = serviceable < 36 || serviceable >= 40;
    } else if (count < 20) {
      ten = serviceable < 12;
    } else {
      ten = serviceable < 24;
    }
    if (ten) return 10;
  }
  return 12;
}

// Makes one route point and puts it in front of next, so a route is built from its end to its
// start. Without b the point lies at range -c from a, and heading is not used; with b, PbBetween
// reads the sign of c. On failure it returns 0 and the chain is untouched.
ULong MakeRouteWaypoint(ULong a, ULong b, SLong c, ULong next, SLong kind, SLong altitude,
                        SLong wpname, SLong heading) {
  InfoWaypoint* w = PbNewWaypoint(kind, wpname);
  if (w == nullptr) return 0;
  if (b == 0) {
    PbAtGlobal(w->position, a, altitude, -c);
  } else {
    PbBetween(w->position, a, b, altitude, c, heading);
  }
  if (next != 0) PbLinkBefore(*w, next);
  return w->UID();
}

// Negating c makes a positive c a fixed range with or without b: 10000 from a alone reaches
// PbAtGlobal as range 10000.
ULong MakeRouteWaypointAt(ULong a, ULong b, SLong c, ULong next, SLong kind, SLong altitude,
                          SLong wpname, SLong heading) {
  return MakeRouteWaypoint(a, b, -c, next, kind, altitude, wpname, heading);
}

// Makes a waypoint and links it by first and second, which are updated for the caller. The action
// argument goes into the record's uid value and wpname into its action field, while squad and
// target fill group and role unless they are EXPR_UNSET.
ULong MakeWaypoint(ULong& first, ULong& second, SLong kind, SLong wpname, SLong squad, SLong target,
                   ULong anchor, SLong action, SLong altitude) {
  InfoWaypoint* w = PbNewWaypoint(action, wpname);
  if (w == nullptr) return 0;
  // Without an anchor there is nothing to tie kind 0 to, so the waypoint refers to the target
  // global instead.
  if (kind == 0 && anchor == 0) kind = 3;
  if (kind == 0) {
    // An anchor in the waypoint band gives a position relative to that waypoint; any other UID,
    // such as a squad's airfield, is set as the target of an XYZ position.
    if (GetBandFromUID(static_cast<UniqueID>(anchor)) == PACKAGE_WAYPOINT_BAND) {
      w->position.MakeUIDPosition(static_cast<SLong>(anchor));
    } else {
      w->position.MakeXyzPosition(altitude);
      w->target.SetValue(static_cast<SLong>(anchor));
    }
  } else if (kind == 18 || kind == 19 || kind == 25) {
    w->position.MakeGlobRefPosition(static_cast<ULong>(kind), kGlobalAltitude);
  } else {
    w->position.MakeXyzPosition(altitude);
    w->target.SetExpr(std::make_unique<GlobRefExpr>(static_cast<ULong>(kind)));
  }
  if (squad != EXPR_UNSET) w->group.SetValue(squad);
  if (target != EXPR_UNSET) w->role.SetValue(target);

  const ULong uid = w->UID();
  // With no first, the waypoint becomes the head in front of second. Otherwise it goes right after
  // first, ahead of what followed there.
  if (first == 0) {
    PbLinkBefore(*w, second);
    first = uid;
  } else if (second != 0) {
    // When first and second are the same waypoint, a named new one becomes second, and also first
    // if the old first carried no name. When they differ, both stay as they were.
    const bool movePair = wpname != 0 && first == second;
    const InfoWaypoint* f = PackageWaypoint(first);
    const bool firstUnnamed = f == nullptr || f->action.Value() == 0 || f->action.IsEmpty() ||
                              f->action.Value() == EXPR_UNSET;
    PbLinkAfter(*w, first);
    if (movePair) {
      if (firstUnnamed) first = uid;
      second = uid;
    }
  } else {
    // Appended after first; whatever followed first follows the new waypoint, so nothing is lost.
    PbLinkAfter(*w, first);
    second = uid;
  }
  return uid;
}

// ---- Squads ----

SLong Package::AddSquad(SLong count, int role, SLong slot, SLong squadNum) {
  SLong c = count;
  // Negative counts are codes: -1 to -9 ask for 30 and anything lower for 90. For roles 0 and 1,
  // everything outside 0 to 12 becomes 12.
  if (role != 0 && role != 1) {
    if (c < -9) {
      c = 90;
    } else if (c < 0) {
      c = 30;
    }
  } else if (c < 0 || c > 12) {
    c = 12;
  }
  if (squadNum == 0) return 0;
  Squadron* unit = PbUnit(squadNum);
  if (unit == nullptr) return 0;
  // A count of 40 is the request for a fourth Staffel by AddSquadsForStrength. It is refused
  // unless 40 are serviceable and the role is below 16 and not 9; for a Gruppe, GruppeSquadSize
  // then turns it into 10.
  if (c == 40 && (unit->serviceable < 40 || role == 9 || role >= 16)) return 0;
  const bool gruppe = squadNum >= 160;
  if (gruppe) c = GruppeSquadSize(c, unit->serviceable, role);
  // The count is packed twice into four-bit fields below, so it must not pass 15.
  if (c > 15) c = 15;
  if (c < 0) c = 0;

  // Everything the squad needs is had before anything of it is linked.
  if (squads.Count() >= PACKED_LIST_MAX) {
    PbWarn(__LINE__, "Squad list full: squad not added");
    return 0;
  }
  // One UID is for the leader and two are for the take-off and landing waypoints MakeSquadEnds
  // makes at the end. Checking now avoids a linked squad that has no ends.
  if (!package_build::BandHasRoom(PACKAGE_UID_BAND, 1) ||
      !package_build::BandHasRoom(PACKAGE_WAYPOINT_BAND, 2)) {
    PbWarn(__LINE__, "No leader or waypoint UID left: squad not added");
    return 0;
  }
  const UniqueID leaderUID = NewUID(PACKAGE_UID_BAND);
  if (leaderUID == 0) return 0;
  auto* leader = new InfoAirGrp(0);
  leader->uniqueID.count = leaderUID;
  leader->uniqueID.loadflag = 0;
  leader->bfindex = PbBattlefieldIndex(*this);
  leader->package = this;
  leader->uid.SetValue(leaderUID);
  leader->nationality.SetValue(squadNum < 159 ? 1 : 2);
  if (!Persons4::SetUIDEntry(leader)) {
    Persons4::DeleteItem(leader);
    return 0;
  }
  PackageSquad* e = squads.Add(leaderUID);
  const int index = squads.Count() - 1;
  e->SetSquadron(squadNum);
  e->target = static_cast<SByte>(slot >= 0 && slot < PACKAGE_TARGETS ? slot : 0);

  const bool seen = (squadNum < 159) == (Campaign_Packages.state.PlayerSide == 1);
  // Bits 0 to 3 and 4 to 7 both hold the count, so 12 aircraft give 0xCC. Bit 29 is added when the
  // squad belongs to the player's side.
  e->aircraft = static_cast<ULong>(c) | static_cast<ULong>(c) << 4 | (seen ? 1u << 29 : 0u);
  leader->count.SetValue(c);
  e->options = 0;

  UWord mask;
  if (gruppe) {
    // Zero means the Gruppe is not committed yet. Its first squad sets 0xFF, or 0xFE with slow
    // supply, and each further squad of more than 6 counts it down by one. AddSquadsForStrength
    // relies on a nonzero value to tell that a Gruppe is already in use.
    if (unit->notArrived == 0) {
      const Geschwader* g = Node_Data.GeschwaderOf(*unit);
      unit->notArrived = g != nullptr && g->slowSupply != 0 ? 0xFE : 0xFF;
    } else if (c > 6) {
      --unit->notArrived;
    }
    mask = kGruppeMask;
  } else {
    mask = PbSquadronMask(unit->groundedMark, c);
    // The places taken are added to the squadron's mark, so a second squad from it is given other
    // places.
    unit->groundedMark = static_cast<UWord>(unit->groundedMark | mask);
  }
  squads.SetStoredMask(mask);

  e->role = static_cast<UByte>(role);
  leader->role.SetValue(role);

  // These values stay below 64 and so fill bits 0 to 5 of the formation word, clear of the element
  // code in bits 6 to 8.
  UWord type;
  if (role >= 24) {
    type = 37;
  } else if ((role >= 16 && role <= 23) || role == 9) {
    type = 3;
  } else if (role < 8) {
    type = 40;
  } else {
    type = c % 5 == 0 ? 33 : 41;
  }

  // Roles come in groups of eight; dropping the low three bits gives the group by which squads are
  // numbered below.
  const auto group = [](int r) { return r & 0xF8; };
  UWord word;
  if (role >= 24) {
    // Here n counts the earlier squads of the same group and goes into bits 12 and up. The second
    // squad of role 24 has n = 1: 0x1000 | 0xA80, with type 37 added, is 0x1AA5.
    UWord n = 0;
    for (int i = 0; i < index; ++i) {
      if (group(squads.Entries()[static_cast<std::size_t>(i)].role) == group(role)) ++n;
    }
    if ((role & 7) == 0) {
      word = static_cast<UWord>(n << 12 | 0xA80);
    } else {
      word = static_cast<UWord>(((n << 6) + (role & 7)) << 6 | 0xA40);
    }
    word = static_cast<UWord>(word | type);
  } else if (index > 0 &&
             squads.Entries()[static_cast<std::size_t>(index - 1)].squadNum == squadNum) {
    // A squad from the same unit as the one just before it carries on that squad's word with the
    // next element code, so Staffeln of one Gruppe must be added one after another.
    word = static_cast<UWord>(
        PbNextStaffelWord(squads.Entries()[static_cast<std::size_t>(index - 1)].formation) | type);
  } else {
    // The number is one more than that of the latest squad in the group, or 0 for the first.
    // Unlike a plain count, this gives the Staffeln of one Gruppe a single number.
    SLong n = 0;
    for (int i = index - 1; i >= 0; --i) {
      const PackageSquad& prev = squads.Entries()[static_cast<std::size_t>(i)];
      if (group(prev.role) == group(role)) {
        n = ((prev.formation >> 12) & 0xF) + 1;
        break;
      }
    }
    if (c == 10 && unit->serviceable >= 40) {
      word = static_cast<UWord>(n << 12 | 0x140);
    } else if (role < 8) {
      word = static_cast<UWord>(n << 12 | 0x240);
    } else if (role <= 15) {
      word = static_cast<UWord>(n << 12 | 0x40);
    } else if (role == 16) {
      word = static_cast<UWord>(n << 12 | 0x440);
    } else {
      // The shift by 9 puts 8 * n at bit 12, where the other branches keep n. Role 18 with n = 1
      // gives (18 + 8 - 15) << 9 = 0x1600, then 0x1640 with the element code.
      word = static_cast<UWord>((role + 8 * n - 15) << 9 | 0x40);
    }
    word = static_cast<UWord>(word | type);
  }
  e->SetFormation(word);
  leader->movecode.SetValue(2);
  leader->campaignword = 0;

  // Take-off times are staggered by unit number: unit 200 gets 5 * 200 + 300 = 1300 past the
  // current time.
  e->takeOffTime = 5 * squadNum + Campaign::CurrentTime + 300;
  e->SetStatus(8);
  // This comes last because it checks the index against the squad list and writes both waypoint
  // UIDs into the entry added above.
  MakeSquadEnds(index, squadNum);
  return squadNum;
}

SLong Package::AddUnit(SLong count, int role, SLong slot, Profile::BetterRule rule, SLong partner) {
  SLong c = count;
  // Unlike in AddSquad, a count of 0 also takes the default here. The same count then serves both
  // the search and the squad, so the unit is chosen for the size it will be asked for.
  if (c <= 0) c = role == 0 || role == 1 ? 12 : (c < -9 ? 90 : 30);
  const UWord target =
      slot >= 0 && slot < PACKAGE_TARGETS ? targets[static_cast<std::size_t>(slot)].uid : 0;
  const SLong unit = FindUnitForPackage(role, static_cast<UWord>(dogleg), target, c, rule, partner);
  if (unit == 0) return 0;
  return AddSquad(c, role, slot, unit);
}

int Package::AddSquadsForStrength(SLong strength, int role, SLong firstUnit,
                                  Profile::BetterRule rule, TypeBudget* budget) {
  // A positive strength is a number of aircraft, a negative one a number of units. Zero adds
  // nothing, so callers may pass it freely.
  SLong s = strength;
  if (s == 0) return 0;
  int room = PbRoom(role);
  if (room == 0) return 0;
  int added = 1;
  // The first squad takes the first place of the room.
  --room;

  if (role < LW_DUTY_FIRST) {
    SLong unit = firstUnit != 0 ? AddSquad(s, role, 0, firstUnit) : AddUnit(s, role, 0, rule, 0);
    if (unit == 0) return 0;
    UseTypeBudget(budget, rule, unit, 1);
    // Each further squadron asks for the default size, with the squadron before it as partner. The
    // place in the room is used up even when the search fails, and a failure ends the adding.
    const auto more = [&]() {
      if (room <= 0) return false;
      --room;
      unit = AddUnit(-1, role, 0, rule, unit);
      UseTypeBudget(budget, rule, unit, 1);
      if (unit == 0) return false;
      ++added;
      return true;
    };
    // One squadron is already in. A strength of 35 adds two more, as 35 and 25 pass the test and
    // 15 does not; -3 also adds two, making three.
    if (s >= 0) {
      while (s >= 20) {
        s -= 10;
        if (!more()) return added;
      }
    } else {
      while (s < -1) {
        s += 1;
        if (!more()) return added;
      }
    }
    return added;
  }

  // Units of 10 aircraft; a request past what the side's room could hold is bounded.
  SLong a = s > 0 ? s : (s < -100000 ? 1000000 : -10 * s);
  // The chunk is what one Geschwader is asked for at a time, up to three Gruppen of 30: 100 starts
  // with 90, 90 with 60, 45 with 30, and 30 or less is taken as it is.
  SLong k = a >= 91 ? 90 : (a >= 60 ? 60 : (a >= 31 ? 30 : a));
  SLong unit;
  if (firstUnit != 0) {
    unit = AddSquad(k, role, 0, firstUnit);
    UseTypeBudget(budget, rule, unit, 1);
  } else {
    unit = AddUnit(k, role, 0, rule, 0);
    UseTypeBudget(budget, rule, unit, 1);
    // If no unit suits the whole chunk, smaller ones are tried in steps of 30: 90, 60, then 30.
    while (unit == 0 && k - 30 > 0) {
      k -= 30;
      unit = AddUnit(k, role, 0, rule, 0);
      UseTypeBudget(budget, rule, unit, 1);
    }
    if (k <= 0) return 0;
  }
  if (unit == 0) return 0;
  // A chunk never runs past its Geschwader's last Gruppe.
  const auto cutToGeschwader = [&k](SLong first) {
    const Squadron* u = PbUnit(first);
    if (k < 60 || u == nullptr) return;
    // Further Gruppen are reached by counting the unit number up, so a start at Gruppe number 2
    // leaves room for one Gruppe, 30, and a start at number 1 for two, 60.
    if (u->gruppeNumber == 2) k = 30;
    if (u->gruppeNumber == 1) k = 60;
  };
  cutToGeschwader(unit);
  const SLong full = (role & 0xF8) == 8 ? 30 : 36;

  // Below 20 the squad already made is enough; from 20 to 29 a second one is taken from the same
  // unit.
  if (k < 30) {
    if (k < 20) return 1;
    if (room <= 0) return 1;
    UseTypeBudget(budget, rule, AddSquad(-1, role, 0, unit), 1);
    return 2;
  }

  for (;;) {
    // The first Staffel was made before the loop, so the first Gruppe needs two more and later
    // ones three. A fourth is then tried with 40 for each. With k = 60 that is 2 and a try, then 3
    // and a try from the next unit number. Each attempt uses a place of the room, made or not.
    SLong limit = 30;
    int toAdd = 2;
    while (k >= limit) {
      for (int i = 0; i < toAdd; ++i) {
        if (room <= 0) return added;
        --room;
        const SLong made = AddSquad(-1, role, 0, unit);
        // The first Staffel of a further Gruppe of the chunk counts that Gruppe.
        if (made != 0 && i == 0 && toAdd == 3) ++added;
      }
      if (room <= 0) return added;
      --room;
      if (AddSquad(40, role, 0, unit) != 0) ++added;
      limit += 30;
      toAdd = 3;
      if (k < limit) break;
      ++unit;
      const Squadron* next = PbUnit(unit);
      if (next == nullptr || next->notArrived != 0 || next->serviceable < full) k -= 30;
    }
    // What the chunk covered comes off the request, and the next chunk shrinks until it just
    // covers the rest. From 150, a chunk of 90 leaves 60, so k drops to 60. It never grows again.
    a -= k;
    if (a <= 0) return added;
    while (a <= k - 30) k -= 30;
    for (;;) {
      if (k <= 0 || room <= 0) return added;
      unit = AddUnit(k, role, 0, rule, 0);
      if (unit != 0) break;
      k -= 30;
      --room;
    }
    UseTypeBudget(budget, rule, unit, 1);
    cutToGeschwader(unit);
    ++added;
    --room;
  }
}

// ---- Routes ----

ULong Package::BuildStandardRoute(SLong altitude) {
  if (!package_build::BandHasRoom(PACKAGE_WAYPOINT_BAND, kStandardRouteWaypoints)) {
    PbWarn(__LINE__, "No waypoint UIDs left: route not made");
    return 0;
  }
  const bool high = duty >= 9;
  const SLong half = altitude / 2;
  const SLong d = duty >= 12 ? 1500000 : 1000000;
  ULong next = 0;
  int made = 0;
  // A waypoint that could not be made leaves next as it was, so the following one links past the
  // gap and the count stays true. As each goes in front of the last, the calls below read from the
  // dispersal back to the rendezvous.
  const auto put = [&](ULong uid) {
    if (uid != 0) {
      next = uid;
      ++made;
    }
    return uid;
  };
  if (high) {
    put(MakeRouteWaypoint(kGEgress, kGTakeOff, 70, next, WP_BOMBER_DISPERSAL, half, 4));
    put(MakeRouteWaypoint(kGEgress, kGBomberDispersal, 70, next, WP_FIGHTER_DISPERSAL, altitude,
                          4));
  } else {
    put(MakeRouteWaypoint(kGEgress, kGTakeOff, 70, next, WP_FIGHTER_DISPERSAL, altitude, 4));
  }
  put(MakeRouteWaypoint(kGEstimated, kGTakeOff, -1500000, next, WP_EGRESS, altitude, 0,
                        high ? 0x4000 : 0x2AAB));
  const ULong target = put(MakeRouteWaypointAt(kGTarget, 0, 10000, next, WP_TARGET, altitude, 0));
  const ULong estimated = put(MakeRouteWaypoint(kGTarget, 0, 70, next, WP_ESTIMATED, altitude, 0));
  for (ULong uid : {target, estimated}) {
    // The value -2 lies outside the target indices, -1 and up, that MakeTargetWaypoints writes to
    // the same field.
    if (InfoWaypoint* w = PackageWaypoint(uid)) w->role.SetValue(-2);
  }
  // When the dogleg is the target itself, the approach is laid towards the take-off point;
  // otherwise it runs by way of the dogleg. Both fields must be set before this call, as
  // MakePackage does.
  const bool plain = dogleg == targets[0].uid;
  if (plain) {
    put(MakeRouteWaypoint(kGEstimated, kGTakeOff, -d, next, WP_INITIAL_POINT, altitude, 0));
    put(MakeRouteWaypoint(kGInitialPoint, kGTakeOff, 10, next, WP_DOGLEG, altitude, 0));
  } else {
    put(MakeRouteWaypoint(kGEstimated, kGDoglegWp, -d, next, WP_INITIAL_POINT, altitude, 0));
    put(MakeRouteWaypointAt(kGDogleg, 0, 100000, next, WP_DOGLEG, altitude, 0));
  }
  if (high) {
    put(MakeRouteWaypoint(kGDoglegWp, kGBomberRv, 50, next, WP_FIGHTER_RENDEZVOUS, altitude, 0));
    put(MakeRouteWaypoint(kGDoglegWp, kGTakeOff, 50, next, WP_BOMBER_RENDEZVOUS, half, 0));
  } else {
    put(MakeRouteWaypoint(kGDoglegWp, kGTakeOff, 60, next, WP_FIGHTER_RENDEZVOUS, altitude, 0));
  }
  numWaypoints = static_cast<UWord>(numWaypoints + made);
  return next;
}

ULong Package::MakeTargetWaypoints(int index, SLong dutyOf, SLong altitude) {
  if (index < -1 || index >= PACKAGE_TARGETS) return 0;
  // Index -1 is forced to duty 0 and so gets the patrol pair below, whatever the package's duty.
  const SLong d = index == -1 ? 0 : dutyOf;
  RouteLandmarkSet lm;
  // The new waypoints hang on the initial point, so the standard route must exist first. They go
  // directly behind it, which puts those of a later call ahead of those of an earlier one.
  if (!RouteLandmarks(*this, lm) || lm.initialPoint == 0) return 0;
  if (d == 1 || (d >= 10 && d <= 13)) {
    const SLong wpname = d == 1 ? 9 : (d == 10 ? 7 : 12);
    // Both are copies of the initial point's UID, so the changes MakeWaypoint makes to them end
    // here.
    ULong first = lm.initialPoint;
    ULong second = lm.initialPoint;
    const ULong uid = MakeWaypoint(first, second, index + 3, wpname, EXPR_UNSET, index, 0,
                                   WP_TARGET_LOCATION, d == 1 ? kInterceptAltitude : altitude);
    if (InfoWaypoint* w = PackageWaypoint(uid)) {
      w->range.SetValue(kTargetRange);
      numWaypoints = static_cast<UWord>(numWaypoints + 1);
    }
    return uid;
  }
  if (!package_build::BandHasRoom(PACKAGE_WAYPOINT_BAND, 2)) {
    PbWarn(__LINE__, "No waypoint UIDs left: patrol not made");
    return 0;
  }
  ULong last = lm.initialPoint;
  const SLong kinds[2] = {WP_PATROL_START, WP_PATROL_END};
  const SLong names[2] = {5, 6};
  // The two headings add up to 0x10000, so as 16-bit values each is the negative of the other:
  // start and end lie at the same range, turned to opposite sides.
  const SLong headings[2] = {0x471C, 0xB8E4};
  for (int i = 0; i < 2; ++i) {
    InfoWaypoint* w = PbNewWaypoint(kinds[i], names[i]);
    if (w == nullptr) return last;
    PbBetween(w->position, kGEstimated, kGInitialPoint, altitude, -kTargetRange, headings[i]);
    w->role.SetValue(index);
    PbLinkAfter(*w, last);
    last = w->UID();
    numWaypoints = static_cast<UWord>(numWaypoints + 1);
  }
  return last;
}

// Fills slots 1 to 4 from a list ended by 0; slot 0 stays the main target. Two entries give used =
// 3. A null list leaves used at 1, and the attack targets are still assigned.
void Package::AddTargets(const UWord* list, SLong altitude) {
  int used = 1;
  for (int slot = 1; slot <= 4 && list != nullptr && list[slot - 1] != 0; ++slot) {
    MakeTargetWaypoints(slot, duty, altitude);
    targets[static_cast<std::size_t>(slot)].Set(list[slot - 1]);
    used = slot + 1;
  }
  AssignAttackTargets(used);
}

ULong Package::MakeSquadEnds(int n, SLong squadNum) {
  if (n < 0 || n >= squads.Count()) return route;
  const Squadron* unit = PbUnit(squadNum);
  const ULong home = unit == nullptr ? 0 : unit->airfield;
  if (!package_build::BandHasRoom(PACKAGE_WAYPOINT_BAND, 2)) {
    PbWarn(__LINE__, "No waypoint UIDs left: squad ends not made");
    return route;
  }
  RouteLandmarkSet lm;
  RouteLandmarks(*this, lm);
  PackageSquad& e = squads.Entries()[static_cast<std::size_t>(n)];

  // With no squad waypoint yet, the take-off goes in front of the common part and becomes the head
  // of the route. Otherwise it goes in after the first squad waypoint and the head stays.
  ULong first = lm.firstSquadWP;
  ULong second = lm.firstCommon;
  const ULong takeOffUID =
      MakeWaypoint(first, second, 0, 1, n, EXPR_UNSET, home, WP_SQUAD_TAKEOFF, 0);
  if (lm.firstSquadWP == 0 && takeOffUID != 0) route = takeOffUID;

  // Right after the dispersal point; a route without one (or an empty one) gets it at its end.
  ULong dispersal = lm.dispersal != 0 ? lm.dispersal : (lm.last != 0 ? lm.last : takeOffUID);
  // A last of 0 sends MakeWaypoint down its appending branch, which suits a route without a
  // dispersal point.
  ULong last = lm.dispersal != 0 ? lm.last : 0;
  const ULong landingUID =
      MakeWaypoint(dispersal, last, 0, 3, n, EXPR_UNSET, home, WP_SQUAD_LANDING, kLandingAltitude);
  if (InfoWaypoint* w = PackageWaypoint(landingUID)) w->range.SetValue(kLandingRange);
  e.takeOffWP = static_cast<UWord>(takeOffUID);
  e.landingWP = static_cast<UWord>(landingUID);
  numWaypoints = static_cast<UWord>(numWaypoints + (takeOffUID != 0) + (landingUID != 0));
  return route;
}

// Lays the target waypoints, adds the three escort groups, then sets options and assigns escorts.
// That last step works on squads by role, so it must follow the adding. The role set passes from
// one AssignEscorts call to the next, and the final one is returned.
RoleSet Package::AddRaidGroups(SLong attached, SLong detached, SLong returning,
                               Profile::BetterRule flags, ::RoleSet set, SLong altitude,
                               TypeBudget* budget) {
  MakeTargetWaypoints(0, duty, altitude);
  if (attached != 0 || detached != 0 || returning != 0) MakeTargetWaypoints(-1, 0, altitude);
  // Each call works on its own copy of flags, so a type bit dropped in one group is back for the
  // next, while the shared budget stays spent.
  AddSquadsForStrength(attached, 24, 0, flags, budget);
  AddSquadsForStrength(detached, 16, 0, flags, budget);
  AddSquadsForStrength(returning, 32, 0, flags, budget);
  SetRoleOptions(16, (flags & 0x80) != 0 ? 4 : 0);
  SetRoleOptions(24, (flags & 0x40) != 0 ? 4 : 0);
  set = AssignEscorts(IsLuftwaffe() ? 8 : 0, set);
  set = AssignEscorts(24, set);
  set = AssignEscorts(16, set);
  return AssignEscorts(32, set);
}

// ---- Packages ----

int PackageList::MakePackage(UWord target, int side, SLong duty, SLong strength,
                             Profile::BetterRule rule, SLong altitude, TypeBudget* budget) {
  SLong search = strength;
  if (search < 0) search = duty == 0 || duty == 1 ? 12 : (search < -9 ? 90 : 30);
  UWord searchPoint = target;
  if (side != 1) {
    if (ItemInfoRecord* info = Node_Data.ItemInfo(target)) {
      // The first of the node's links.
      const UWord link = info->secondaries[0];
      // For sides other than 1, a common node is approached through its first link when that is
      // nonzero and below 0x4000. The link then serves both as the search point and as the dogleg,
      // which gives the route its dogleg form.
      if ((info->flags & NODE_COMMON) != 0 && link != 0 && link < 0x4000) searchPoint = link;
    }
  }
  // The unit is looked for before a package is taken, so a failed search changes nothing in the
  // list.
  const SLong unit = FindUnitForPackage(duty, searchPoint, target, search, rule, 0);
  if (unit == 0) return -1;
  const int n = FindFreePackage();
  if (n < 0) return n;
  Package& p = pack[static_cast<std::size_t>(n)];
  if (p.status != 0) {
    // A package in use without a route: its squads go, their units released, before it is
    // made anew.
    while (!p.squads.Empty()) p.RemoveSquadEntry(p.squads.Count() - 1);
    ClearPackage(n);
  }
  p.duty = duty;
  p.lowWord = 0;

  const bool many = duty != 0 && duty != 1 && state.RAFCommanded != 0;
  const int records = many ? 19 : 2;
  // A new table's first position sample is stamped as never taken.
  Raid made{};
  made.samples[0][1] = -1;
  p.raids.assign(static_cast<std::size_t>(records), made);
  // Record 0 is the raid in use; the others are marked unused and carry the size of the table as
  // their number.
  for (int r = 1; r < records; ++r) {
    Raid& raid = p.raids[static_cast<std::size_t>(r)];
    raid.firstSquad = RAID_UNUSED;
    raid.detection = 0;
    raid.number = static_cast<UWord>(records);
  }
  Raid& first = p.raids[0];
  first.firstSquad = 0;
  if (side == state.PlayerSide) {
    first.detection = 0x40;
    // Only the player's own packages draw a raid number, from their side's counter. It is raised
    // before use, so the stored number equals the counter's new value.
    SLong& counter = side == 1 ? state.RAFRaidCounter : state.LWRaidCounter;
    first.number = static_cast<UWord>(++counter);
  } else {
    first.detection = 0;
    first.number = 0;
  }

  p.status = 8;
  p.targets[0].Set(target);
  // Target and dogleg must be in place before the route is built, since BuildStandardRoute
  // compares them. The route in turn comes before the squads, whose ends are linked into it.
  p.dogleg = searchPoint;
  p.route = p.BuildStandardRoute(altitude != 0 ? altitude : PACKAGE_DEFAULT_ALTITUDE);
  p.targets[0].Set(target);
  p.dogleg = searchPoint;
  // The unit already found is passed in as the first, with the strength as the caller gave it, so
  // a negative number of units keeps its meaning. The package index is returned however many
  // squads were added.
  p.AddSquadsForStrength(strength, static_cast<int>(duty), unit, rule, budget);
  return n;
}
