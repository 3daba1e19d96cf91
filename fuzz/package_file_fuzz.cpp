// The package stream ("Package.dat", the package part of a save): the input is read whole
// through the reading window into the campaign's package list. Every package read holds bounded
// lists, its text written again reads back to the same fields, and the map's and the planner's
// queries stay inside its lists and route.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "campaign/battle_globals.h"
#include "campaign/campaign_reset.h"
#include "campaign/package_file.h"
#include "campaign/packages.h"
#include "campaign/routes.h"
#include "fuzz_support.h"
#include "world/bf_stream.h"
#include "world/unique_id.h"
#include "world/world_reset.h"

namespace {

// Package p's text written again reads back to the same fields.
void CheckTextRoundTrip(const Package& p) {
  BOStream out;
  WritePackageText(p, out);
  const std::vector<UByte> bytes = out.Bytes();
  if (bytes.size() < 2 || bytes[bytes.size() - 2] != PACKAGE_TEXT_END || bytes.back() != 0) {
    __builtin_trap();
  }
  // Nothing but the text lines is there to read.
  const std::vector<char> text(bytes.begin(), bytes.end() - 2);
  if (std::memchr(text.data(), 0, text.size()) != nullptr) __builtin_trap();
  Package again;
  const char* cursor = text.data();
  std::string why;
  const int squads = ParsePackageText(again, cursor, text.data() + text.size(), false, why);
  if (squads != p.squads.Count() || cursor != text.data() + text.size()) __builtin_trap();

  ULong waypoints = p.WaypointWord();
  if (p.route == 0) waypoints &= 0xFFFF;
  if (again.duty != p.duty || again.status != p.status || again.WaypointWord() != waypoints ||
      again.takeOff != p.takeOff || again.dogleg != p.dogleg || again.targetTime != p.targetTime ||
      again.timeOffset != p.timeOffset) {
    __builtin_trap();
  }
  for (int s = 0; s < squads; ++s) {
    ULong a[SQUAD_ENTRY_WORDS];
    ULong b[SQUAD_ENTRY_WORDS];
    p.squads.Entry(s).ToWords(a);
    again.squads.Entry(s).ToWords(b);
    // The leader goes through the renumbering; a finished package's goes as 0.
    if (p.status == PACKAGE_FINISHED) a[0] &= 0xFFFF0000u;
    if (std::memcmp(a, b, sizeof a) != 0) __builtin_trap();
  }
  if (squads == 1 && again.squads.AircraftMask() != p.squads.AircraftMask()) __builtin_trap();
  const int raids = p.RaidCount();
  if (again.RaidCount() > raids) __builtin_trap();
  for (int r = 0; r < raids; ++r) {
    if (std::memcmp(&again.raids[static_cast<size_t>(r)], &p.raids[static_cast<size_t>(r)],
                    sizeof(Raid)) != 0) {
      __builtin_trap();
    }
  }
}

// Whether the package holds nothing that its text writes: every such package has the same text.
bool Blank(const Package& p) {
  static const std::array<TargetRef, PACKAGE_TARGETS> kNoTargets{};
  return p.squads.Count() == 0 && p.raids.empty() && p.targets == kNoTargets && p.lowWord == 0 &&
         p.numWaypoints == 0 && p.route == 0 && p.takeOff == 0 && p.dogleg == 0 &&
         p.targetTime == 0 && p.timeOffset == 0 && p.duty == 0 && p.status == 0;
}

// The queries the map and the planner run on a package read: nothing reads past its squad list,
// its raid table or its route, and the raid table stays ended and within 32 raids.
void CheckQueries(PackageList& list, int n) {
  Package& p = list.pack[static_cast<size_t>(n)];
  for (const TargetRef& t : p.targets) {
    int package = -1;
    int squad = -1;
    if (list.FindUID(t.uid, package, &squad) && (package < 0 || package >= PACKAGE_COUNT)) {
      __builtin_trap();
    }
  }
  if (p.CountWaypoints() > ALL_PACKAGES_MAX_WAYPOINTS) __builtin_trap();
  // The route's repair, landmarks and legs stop within the walk limit, whatever the links.
  if (FixRecursiveWaypoints(static_cast<ULong>(p.route)) > ALL_PACKAGES_MAX_WAYPOINTS) {
    __builtin_trap();
  }
  RouteLandmarkSet marks;
  if (RouteLandmarks(p, marks) != (PackageWaypoint(p.route) != nullptr)) __builtin_trap();
  ULong uid = p.route;
  for (int i = 0; i < ALL_PACKAGES_MAX_WAYPOINTS && uid != 0; ++i) {
    const InfoWaypoint* w = PackageWaypoint(uid);
    if (w == nullptr) break;
    SLong distance = 0;
    SLong heading = 0;
    if (RouteLegInfo(uid, distance, heading) && (heading < 0 || heading >= 360 || distance < 0)) {
      __builtin_trap();
    }
    (void)WaypointName(uid);
    uid = static_cast<ULong>(w->next);
  }
  for (int r = 0; r <= p.RaidCount(); ++r) {
    if (list.LabelFormat(n, r) == nullptr) __builtin_trap();
  }
  // Both sides' views: only an RAF player's splits a Luftwaffe package.
  for (SLong side : {1, 2}) {
    list.state.PlayerSide = side;
    if (p.ResizeRaids() > PACKAGE_MAX_RAIDS || p.BuildRaids(true, true) > PACKAGE_MAX_RAIDS) {
      __builtin_trap();
    }
    if (p.raids.size() > static_cast<size_t>(PACKAGE_MAX_RAIDS) + 1) __builtin_trap();
    if (!p.raids.empty() && p.raids.back().firstSquad != RAID_UNUSED) __builtin_trap();
    for (int i = 0; i < p.squads.Count(); ++i) {
      const int r = p.RaidOfSquad(i);
      if (r < 0 || r >= PACKAGE_MAX_RAIDS || p.LastSquadOfRaid(r) >= p.squads.Count()) {
        __builtin_trap();
      }
      (void)p.TargetOfSquad(i);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetCommonState();
  campaign::ResetForTests();
  world::ResetForTests();
  InitGlobalVarTable();
  // The records go to a fresh table, as when the package file is loaded, and go with it.
  ActivateUIDTable();
  ClearUIDTable();
  ResetUIDBands();
  {
    BIStream in(std::vector<UByte>(data, data + size));
    ReadPackages(Campaign_Packages, in);
  }
  bool blankChecked = false;
  for (const Package& p : Campaign_Packages.pack) {
    if (p.squads.Count() > PACKED_LIST_MAX) __builtin_trap();
    if (p.raids.size() > static_cast<size_t>(PACKAGE_MAX_RAIDS) + 1) __builtin_trap();
    if (!p.raids.empty() && p.raids.back().firstSquad != RAID_UNUSED) __builtin_trap();
    // Most of the 512 packages are the empty ones past the input's last: their texts are one
    // text, checked once.
    if (Blank(p)) {
      if (blankChecked) continue;
      blankChecked = true;
    }
    CheckTextRoundTrip(p);
  }
  for (int n = 0; n < PACKAGE_COUNT; ++n) {
    if (!Blank(Campaign_Packages.pack[static_cast<size_t>(n)]) || n == 0) {
      CheckQueries(Campaign_Packages, n);
    }
  }
  fuzz::ReportIfVerbose();
  ClearUIDTable();
  campaign::ResetForTests();
  world::ResetForTests();
  return 0;
}
