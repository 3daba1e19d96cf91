#pragma once
// The current package as the task dialogs show it: per role group how big it is, which aircraft
// type it flies and how many more units of each type could be had. Computed on demand for the
// current package; never stored.
//
// UI thread only.

#include <array>

#include "core/types.h"

struct GroupSummary {
  std::array<UByte, 8> roles{};  // role present, by role - group base (escort groups)
  SLong size = 0;  // aircraft of the group's single small unit; -1 counted as units; 0 empty
  SLong aircraft = 0;
  SLong units = 0;
  UWord formation = 0;  // the first squad's formation code (escort groups)
  SLong strength = 0;   // availability: the best single unit's strength, -1 when whole units
  SLong fullUnits = 0;  // availability: whole units
  SLong lastSquadNum = 0;
};

// A type list entry meaning "mixed or free to choose".
constexpr SLong SUMMARY_TYPE_FREE = 255;
// typeB of an escort availability.
constexpr SLong SUMMARY_ESCORTS = 254;

struct PackageSummary {
  SLong targetsInUse = 0;
  UByte attackTypeFree = 0;  // set by the dialogs
  UByte escortTypeFree = 0;  // set by the dialogs and by the summary
  // [0] the common type (-1 none, 255 mixed or free), then the alternatives, -1 after the last.
  // Seven types can be offered, so the list has room for the closing -1.
  std::array<SLong, 8> attackTypes{};
  std::array<SLong, 4> escortTypes{};
  GroupSummary attack;
  GroupSummary group24;  // attached escorts; its availability is the escorts' combined one
  GroupSummary group16;  // detached escorts
  GroupSummary group32;  // return escorts
  GroupSummary escorts;  // all escorts together: size, aircraft and units
  SLong duty = 0;
};

extern PackageSummary Package_Summary;

// The Luftwaffe summary of the current package; its duty.
SLong SummariseCurrentPackage();
// The RAF flights' summary: group16 the fighters of bin 0, group24 the others.
void SummariseCurrentPackageFlights();
// Luftwaffe availability of a type (typeA 255: the bombers 9, 10, 11, or with typeB 254 the
// escorts 6, 7) for the group of the current package; own counts the package's own share. True
// when it covers the group.
bool GruppenAvailability(const GroupSummary& group, SLong typeA, SLong typeB, SLong& strength,
                         SLong& fullUnits, bool own);
// RAF availability of squadrons whose type's Statbin is binA or binB (binA 255: any).
void SquadronAvailability(const GroupSummary& group, SLong binA, SLong binB, SLong& strength,
                          SLong& fullUnits, bool own);
