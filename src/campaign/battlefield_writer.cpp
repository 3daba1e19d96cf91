#include "campaign/battlefield_writer.h"

#include <string>
#include <vector>

#include "campaign/campaign_calls.h"
#include "campaign/node_data.h"
#include "campaign/package_file.h"
#include "campaign/package_refs.h"
#include "campaign/packages.h"
#include "campaign/squad_diary.h"
#include "campaign/war_stats.h"
#include "core/error_reporter.h"
#include "core/file_man.h"
#include "world/bf_codes.h"
#include "world/bf_stream.h"
#include "world/expr_classes.h"
#include "world/info_records.h"
#include "world/unique_id.h"

namespace {

// A list counts its elements in one byte.
constexpr int kMaxListElements = 255;
// A squad that has finished its sortie flies no aircraft.
constexpr UByte kSquadFinished = 23;
// A bomber squad whose progress is still below this starts without its first weapon load.
constexpr UByte kSquadLoadedStatus = 17;
// Units from this one on are Gruppen, whose squads in a package are told apart by their slot.
constexpr UByte kFirstGruppeSlotUnit = 159;
// A constant target at or below this names a waypoint or an air group of the package itself,
// which are numbered anew when the battlefield is loaded.
constexpr SLong kWaypointTargetFloor = 0x1300;
// The settings word: range steps of this size, in the byte above the base value.
constexpr SLong kRangeStep = 100000;
constexpr SLong kSettingsBase = 32;

// The record the campaign loader keeps under uid in place of an item, when it is one of the
// kind asked for.
template <class Record>
Record* InfoRecord(ULong uid, ItemSize size) {
  if (uid == 0 || uid >= static_cast<ULong>(UID_TABLE_SIZE)) return nullptr;
  item* it = ItemFromUID(static_cast<UniqueID>(uid));
  if (it == nullptr || it->Status.size != size || it->sectorlink != item::NeverInSector()) {
    return nullptr;
  }
  return static_cast<Record*>(it);
}

InfoWaypoint* WriterWaypointRecord(ULong uid) {
  return InfoRecord<InfoWaypoint>(uid, WAYPOINTSIZE);
}

InfoAirGrp* WriterAirGroupRecord(ULong uid) {
  return InfoRecord<InfoAirGrp>(uid, AIRSTRUCSIZE);
}

// The waypoints from first along the next links, up to the first link without a record. False
// when there are more than a list can count; a ring never ends and so always is.
bool CollectRoute(ULong first, std::vector<const InfoWaypoint*>& route) {
  route.clear();
  for (const InfoWaypoint* wp = WriterWaypointRecord(first); wp != nullptr;
       wp = WriterWaypointRecord(static_cast<ULong>(wp->next))) {
    if (static_cast<int>(route.size()) == kMaxListElements) return false;
    route.push_back(wp);
  }
  return true;
}

// The elements of one list construct, gathered so that the count byte before them is known.
class ElementList {
 public:
  // The stream the next element is written to.
  BOStream& Next() {
    ++count_;
    return body_;
  }
  // 80, the count, the elements.
  void WriteTo(BOStream& out) const {
    out.WriteByte(BF_LIST_PREFIX);
    out.WriteByte(static_cast<UByte>(count_));
    const std::vector<UByte> bytes = body_.Bytes();
    out.WriteBytes(bytes.data(), bytes.size());
  }

 private:
  BOStream body_;
  int count_ = 0;
};

void WriteCode(BOStream& out, UByte code, const ExprHolder& holder) {
  out.WriteByte(code);
  holder.WriteTokens(out);
}

void WriteCode(BOStream& out, UByte code, SLong v) {
  out.WriteByte(code);
  out.WriteInt(v);
}

// An angle code as a 32-bit word: the reader passes over the three zero bytes after it.
void WriteWideCode(BOStream& out, UByte code) {
  out.WriteLong(code);
}

// The position construct of a holder that holds a position (it leads with its own code 30).
bool HasPosition(const ExprHolder& holder) {
  return ExprAs<WorldExpr>(holder.GetExpr()) != nullptr;
}

// The slot value of a squad's air group: Gruppen are told apart by the squads of the same unit
// before them; the first squadron of a package by the aircraft its list leaves out, three to a
// group of mask bits.
SLong SlotValue(const PackedList& squads, int index, const PackageSquad& squad) {
  if (squad.squadNum >= kFirstGruppeSlotUnit) {
    SLong before = 0;
    for (int i = 0; i < index; ++i) {
      if (squads.Entries()[static_cast<size_t>(i)].squadNum == squad.squadNum) ++before;
    }
    return 4 * before;
  }
  if (index != 0) return 0;
  ULong mask = squads.AircraftMask() & 0xFFFF;
  // A list that leaves out every aircraft has no group to end the count at.
  if (mask == 0) return 0;
  SLong groups = 0;
  while ((mask & 7) == 0) {
    mask >>= 3;
    ++groups;
  }
  return groups;
}

// The waypoints passed from first before reaching uid, or before the end of the chain.
SLong WaypointsBefore(ULong first, ULong uid) {
  SLong passed = 0;
  for (ULong at = first; at != uid && passed < kMaxListElements; ++passed) {
    const InfoWaypoint* wp = WriterWaypointRecord(at);
    if (wp == nullptr) break;
    at = static_cast<ULong>(wp->next);
  }
  return passed;
}

void ReportRefused(const Package& package, const char* why) {
  _Error.AppendErrorText("Package battlefield refused (route %lu): %s\n",
                         static_cast<unsigned long>(package.route), why);
}

}  // namespace

bool WriteRoute(ULong firstWaypoint, BOStream& out) {
  std::vector<const InfoWaypoint*> route;
  if (!CollectRoute(firstWaypoint, route)) {
    _Error.AppendErrorText("Route from waypoint %lu refused: more than 255 waypoints or a ring\n",
                           static_cast<unsigned long>(firstWaypoint));
    return false;
  }
  out.WriteByte(BF_ROUTE);
  out.WriteByte(BF_LIST_PREFIX);
  out.WriteByte(static_cast<UByte>(route.size()));
  for (const InfoWaypoint* wp : route) WriteWaypoint(*wp, out);
  return true;
}

void WriteWaypoint(const InfoWaypoint& waypoint, BOStream& out) {
  ElementList l;
  if (!waypoint.uid.IsEmpty()) WriteCode(l.Next(), BF_OWNUID, waypoint.uid);
  if (!waypoint.value74.IsEmpty()) WriteCode(l.Next(), BF_SPEED, waypoint.value74);
  if (!waypoint.secs.IsEmpty()) {
    // The time as seconds alone: a time construct of one element.
    BOStream& e = l.Next();
    e.WriteByte(BF_START_TIME);
    WriteCode(e, BF_SECS, waypoint.secs);
  }
  if (waypoint.target.HasExpr() || waypoint.target.StoredValue() > kWaypointTargetFloor) {
    WriteCode(l.Next(), BF_UID, waypoint.target);
  }
  // A position construct leads with its own code; a holder without one has nothing the reader
  // could take as a position.
  if (HasPosition(waypoint.position)) waypoint.position.WriteTokens(l.Next());
  if (!waypoint.action.IsEmpty()) WriteCode(l.Next(), BF_ACTION, waypoint.action);
  if (!waypoint.range.IsEmpty()) {
    WriteCode(l.Next(), waypoint.rangekind == 1 ? BF_PROPORTION : BF_RANGE, waypoint.range);
  }
  if (!waypoint.role.IsEmpty()) WriteCode(l.Next(), BF_ROLE, waypoint.role);
  if (!waypoint.element.IsEmpty()) WriteCode(l.Next(), BF_WPELEMENT, waypoint.element);
  if (!waypoint.squad.IsEmpty()) WriteCode(l.Next(), BF_WPSQUAD, waypoint.squad);
  if (!waypoint.group.IsEmpty()) WriteCode(l.Next(), BF_WPGROUP, waypoint.group);
  out.WriteByte(BF_WAYPOINT);
  l.WriteTo(out);
}

bool WriteAirGroup(Package& package, PackageSquad& squad, ULong firstWaypoint, BOStream& out) {
  InfoAirGrp* group = WriterAirGroupRecord(squad.leader);
  if (group == nullptr) {
    _Error.AppendErrorText("Air group %u of a package has no record: not written\n",
                           static_cast<unsigned>(squad.leader));
    return false;
  }

  WriteCode(out, BF_COUNT, squad.status == kSquadFinished ? 0 : squad.InAirCount());
  WriteCode(out, BF_SKILLWORD, static_cast<SLong>(squad.role | squad.options << 8));
  if (!HasPosition(group->position)) {
    // A group placed nowhere starts at its squadron's home airfield.
    const Squadron* unit = Node_Data[squad.squadNum];
    group->position.MakeUIDPosition(unit == nullptr ? 0 : unit->airfield);
  }
  group->position.WriteTokens(out);
  WriteCode(out, BF_FORMATION, group->formation);
  const ULong startUID =
      group->route != 0 ? static_cast<ULong>(group->route) : static_cast<ULong>(squad.takeOffWP);
  WriteCode(out, BF_WAYPOINT, WaypointsBefore(firstWaypoint, startUID));

  const int index = package.squads.IndexOf(squad);
  if (squad.range < 0) squad.range = 0;
  const SLong target = group->target.Value();

  ElementList data;
  if (const RotExpr* rot = ExprAs<RotExpr>(group->heading.GetExpr())) {
    // The pitch and bearing by name: with an intercept the parameters are numbered from it.
    BOStream& e = data.Next();
    e.WriteByte(BF_ANGLES);
    e.WriteByte(BF_LIST_PREFIX);
    e.WriteByte(2);
    WriteWideCode(e, BF_PITCH_ALT);
    rot->pitch.WriteTokens(e);
    WriteWideCode(e, BF_BEARING);
    rot->bearing.WriteTokens(e);
  }
  WriteCode(data.Next(), BF_SLOT, SlotValue(package.squads, index, squad));
  const bool bomberRole = squad.role >= 8 && squad.role <= 15 && squad.role != 10;
  WriteCode(data.Next(), BF_WEAPONS, bomberRole && squad.status < kSquadLoadedStatus ? 0 : 1);
  WriteCode(data.Next(), BF_OWNUID, static_cast<SLong>(RenumberedGroupUID(squad.leader)));
  WriteCode(data.Next(), BF_NATIONALITY, squad.role < 8 ? 1 : 2);
  WriteCode(data.Next(), BF_TYPE, group->type);
  WriteCode(data.Next(), BF_WEAPONS, group->weapons);
  WriteCode(data.Next(), BF_AIRGRPGROUP, squad.diaryLink);
  WriteCode(data.Next(), BF_ROLE, static_cast<SLong>(squad.target));
  WriteCode(data.Next(), BF_SETTINGS, squad.range / kRangeStep * 256 + kSettingsBase);
  if (target != EXPR_UNSET && target != 0) {
    WriteCode(data.Next(), BF_UID,
              static_cast<SLong>(RenumberedGroupUID(static_cast<ULong>(target))));
  }
  if (!group->movecode.IsEmpty()) WriteCode(data.Next(), BF_MOVECODE, group->movecode);
  out.WriteByte(BF_AIRDATA);
  data.WriteTo(out);
  return true;
}

bool WritePackageBattlefield(Package& package, BOStream& out) {
  PackedList& squads = package.squads;
  const int n = squads.Count();
  if (n > kMaxListElements) {
    ReportRefused(package, "more than 255 squads");
    return false;
  }
  out.WriteByte(BFSAVE);
  out.WriteByte(BF_LIST_PREFIX);
  out.WriteByte(static_cast<UByte>(n));
  for (int i = 0; i < n; ++i) {
    PackageSquad& squad = squads.Entry(i);
    out.WriteByte(BF_AIRGRP);
    out.WriteByte(BF_LIST_PREFIX);
    if (i == 0) {
      // Only the first air group carries the route; the others share it.
      out.WriteByte(7);
      if (!WriteRoute(package.route, out)) return false;
    } else {
      const InfoAirGrp* group = WriterAirGroupRecord(squad.leader);
      if (group == nullptr) {
        ReportRefused(package, "a squad's air group has no record");
        return false;
      }
      const SLong leader = group->leader.Value();
      const bool leaderSet = leader != EXPR_UNSET;
      const ULong renumbered = leaderSet ? RenumberedLeaderUID(static_cast<ULong>(leader)) : 0;
      if (leaderSet && leader != 0 && renumbered == 0) {
        // A leader that does not fly is left out: the group leads itself. A follow of 0 (the
        // first squad of its unit) is written as 0, as an unset one is, so that it reads back
        // and is written again the same.
        out.WriteByte(6);
      } else {
        out.WriteByte(7);
        WriteCode(out, BF_LEADER, static_cast<SLong>(renumbered));
      }
    }
    if (!WriteAirGroup(package, squad, package.route, out)) return false;
  }
  return true;
}

bool WritePackage(Package& package, BOStream& out) {
  if (!out.IsOpen()) {
    _Error.AppendErrorText("Package not written: its stream is not open\n");
    return false;
  }
  WritePackageText(package, out);
  if (package.numWaypoints == 0) return out.Good();
  // Gathered first, so that a battlefield refused half way leaves nothing of itself behind.
  BOStream battlefield;
  const bool whole = WritePackageBattlefield(package, battlefield);
  if (whole) {
    const std::vector<UByte> bytes = battlefield.Bytes();
    out.WriteBytes(bytes.data(), bytes.size());
  } else {
    // An empty battlefield keeps the stream around it readable.
    out.WriteByte(BFSAVE);
    out.WriteByte(BF_LIST_PREFIX);
    out.WriteByte(0);
  }
  return whole && out.Good();
}

bool WritePackageBattlefields(PackageList& list) {
  File_Man.flushdirfiles(PACKAGE_FIRST_FILE);
  if (!RenumberGroupUIDs(list, true)) return false;

  bool ok = true;
  FileNum file = PACKAGE_FIRST_FILE;
  for (int p = 0; p < PACKAGE_COUNT; ++p) {
    Package& package = list.pack[static_cast<size_t>(p)];
    if (package.status == 0 || package.numWaypoints == 0) continue;
    if (file > PACKAGE_LAST_FILE) {
      // The next file number belongs to another directory.
      _Error.AppendErrorText("More than %d packages in use: package %d and later not written\n",
                             static_cast<int>(PACKAGE_LAST_FILE - PACKAGE_FIRST_FILE + 1), p);
      return false;
    }
    if (!package.squads.Empty() && package.squads.Entry(0).diaryLink == -1) {
      for (const PackageSquad& squad : package.squads.Entries()) {
        const Squadron* unit = Node_Data[squad.squadNum];
        if (unit == nullptr) continue;
        WarStats::Add(unit->AircraftType(), war_stats::TOOK_OFF, squad.AircraftCount());
      }
      SquadDiary::AddPackage(list, p);
    }
    std::string path;
    File_Man.namenumberedfile(file, path);
    BOStream out(path);
    if (!out.IsOpen()) {
      _Error.AppendErrorText("Package battlefield %s cannot be written\n", path.c_str());
      ok = false;
    } else {
      const bool written = WritePackage(package, out);
      if (!out.Close()) {
        _Error.AppendErrorText("Package battlefield %s not written whole\n", path.c_str());
        ok = false;
      }
      ok = ok && written;
    }
    ++file;
  }
  return ok;
}
