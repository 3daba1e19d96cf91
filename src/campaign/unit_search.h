#pragma once
// Finding the nearest suitable unit for a package: Gruppen for the Luftwaffe (alone, or two or
// three of one Geschwader), RAF squadrons (one, a partner for one already chosen, or the leader
// of a wing from one sector), and the planner's entry that narrows the types by package kind and
// retries smaller. The searches only read the unit tables; committing a unit is the caller's.
//
// Distances are horizontal, in centimetres, from the search point to the unit's home airfield
// record. UI thread only.

#include "core/types.h"

struct Squadron;

// The Geschwader kind a Luftwaffe search asks for: 0 J, 1 S, 2 Z, 3 K; 4 means "by type rule".
using WaderName = int;
constexpr WaderName WADER_BY_TYPE = 4;

namespace Profile {
// A set of acceptable aircraft types (TypeRuleBits), plus for the RAF the option bits below.
using BetterRule = ULong;
}  // namespace Profile

// RAF option bits of a rule: squadrons of "11 Group (SE)" may be used; a squadron may be partly
// committed (its free aircraft count).
constexpr Profile::BetterRule RULE_ALLOW_11_GROUP = 0x4;
constexpr Profile::BetterRule RULE_PART_SQUADRON = 0x8;
// The string id of "11 Group (SE)", the group a search leaves alone unless allowed.
constexpr SLong GROUP_11_SE = 2660;

// The rule bit of an aircraft type number (0..5 RAF, 6..12 Luftwaffe); 0 for types never matched
// and numbers outside the table.
Profile::BetterRule TypeRuleBit(SLong typeNumber);
// A unit's aircraft type number (the type's side Statbin), -1 when its type is not known.
SLong UnitTypeNumber(const Squadron& unit);
// The distance penalty of a squadron state; -1 for states the table does not cover (23 flying a
// package, 24 grounded), which no search chooses.
SLong ReadinessPenaltyOf(SLong status);
// A squadron's aircraft not yet given to a package.
int FreeAircraft(const Squadron& squadron);

// The searches of NodeData, as free functions over Node_Data.
namespace NodeDataSearch {
Squadron* FindNearestGruppen(UWord targetUID, WaderName wader, SLong strength,
                             Profile::BetterRule rule);
// strength: -1 one squadron of 12; 0..12 one of that many aircraft; below -1 minus the number of
// squadrons of a wing; above 12 the aircraft of a wing (10 to a squadron). partner 0: none. A raid
// (a package squad's record) outside the defended box is met where its course crosses the box's
// edge.
Squadron* FindNearestSquadron(UWord targetUID, SLong strength, Profile::BetterRule rule,
                              SLong partner);
}  // namespace NodeDataSearch

// The unit for a package of the kind (below 8 the RAF's): its SquadNum, 0 when none.
SLong FindUnitForPackage(SLong kind, UWord searchUID, UWord targetUID, SLong strength,
                         Profile::BetterRule rule, SLong partner);
