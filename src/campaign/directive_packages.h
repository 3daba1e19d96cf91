#pragma once
// The two top-level planners: a Luftwaffe raid of a directive made into a package (attack group,
// escort groups, extra targets, formations and times within the side's 96 squads), and an RAF
// response made into a patrol or intercept package within the RAF's 32 squads.
//
//   const auto raid = LwRaidRecord::FromBytes(templateBytes, 28);
//   const int p = MakeDirectivePackage(target, raid, nullptr, false, nullptr);
//
// UI thread only, like the packages.

#include <cstddef>

#include "campaign/packages.h"
#include "core/types.h"

// A Luftwaffe raid: a 28-byte package template of the campaign record.
struct LwRaidRecord {
  static constexpr std::size_t BYTES = 28;
  ULong escortPositions = 0;  // bit n = escort position role n
  UWord rule = 0;             // type rule; 0x80 / 0x40: Detached / Attached escorts get option 4
  UWord attachedOption = 0;   // formation options ORed into each group's squads
  UWord detachedOption = 0;
  UWord returnOption = 0;
  UByte duty = 0;    // 8..13; the planner may switch 11 and 12
  SWord attack = 0;  // aircraft when positive, minus units when negative
  SWord attached = 0;
  SWord detached = 0;
  SWord returning = 0;
  SLong altitude = 0;  // 0 = the default cruise altitude

  // From the stored bytes; a record shorter than 28 bytes gives an empty raid (duty 0).
  static LwRaidRecord FromBytes(const UByte* bytes, std::size_t size);
  void ToBytes(UByte* bytes) const;
};

// An RAF response: 15 bytes (at 7501 + 15 k of the campaign record).
struct RafResponseRecord {
  static constexpr std::size_t BYTES = 15;
  UWord rule = 0;
  UByte duty = 0;        // 0 "Patrol" or 1 "Intercept"
  SLong altitude = 0;    // the package's least altitude and its target waypoint's
  SByte firstCount = 0;  // 0 none, 1..11 aircraft, 12 or more aircraft by twelves, < 0 squadrons
  UByte hurricaneOption = 0;
  UWord hurricaneFormation = 0;
  SByte secondCount = 0;
  UByte spitfireOption = 0;
  UWord spitfireFormation = 0;

  static RafResponseRecord FromBytes(const UByte* bytes, std::size_t size);
};

// What a raid asks of the side's room: the attack request (aircraft when positive, minus units;
// 0 makes no raid) and the three escort strengths, cut in proportion when the room is short.
struct RaidRequest {
  SLong attack = 0;
  SLong attached = 0;
  SLong detached = 0;
  SLong returning = 0;
};
RaidRequest CutRaidRequest(const LwRaidRecord& raid, bool inGruppen, SLong room);
// The response's request: aircraft of one squadron when positive, else minus squadrons; 0 none.
SLong InterceptRequest(const RafResponseRecord& response, SLong room);

// The raid made into a package against the target; the package or -1. extras ends at 0 (or
// null). A duty switched because no unit flew the first one stays switched in raid.
int MakeDirectivePackage(UWord target, LwRaidRecord& raid, const UWord* extras, bool inGruppen,
                         TypeBudget* budget);
// The response made into a package against the target at least at altitude; the package or -1.
// The caller reschedules it.
int MakeInterceptPackage(UWord target, const RafResponseRecord& response, SLong altitude);
