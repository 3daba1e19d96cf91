#pragma once
// The RAF's answer to a Luftwaffe raid: the raid's class, whether the directive's scramble rules
// answer it at this point, and the intercept packages scrambled against it (or, for an RAF
// player who scrambles by hand, the intercept offered on the map). Also the RAF's standing
// patrols planned at a period start.
//
//   RAFRespondToRaid(package, raid, 0);          // first detection or at the rendezvous
//   const int first = ScrambleAgainstRaid(p, r); // -1 when no package was made
//
// UI thread only, like the packages.

#include "core/types.h"

struct Package;

// Offsets of the RAF directive block in the campaign record.
inline constexpr int RAF_RESPONSE_TABLE = 7501;  // record k (1..5) at + 15 k
inline constexpr int RAF_SCRAMBLE_RULES = 7591;
inline constexpr int RAF_CONVOY_CHANCE = 7625;
inline constexpr int RAF_RESPONSE_POINT = 7629;
inline constexpr int RAF_AUTO_SCRAMBLE = 11353;
inline constexpr int RAF_DIRECTIVE_BYTES = 43;
// The raid record's response bit and the package's flag that the RAF answered it.
inline constexpr UByte RAID_RESPONDED = 1;
inline constexpr UWord PACKAGE_RESPONDED = 0x2;

enum RaidClass : int {
  RAID_FIGHTER_SWEEP = 1,
  RAID_RECONN = 2,
  RAID_UNESCORTED = 3,
  RAID_ESCORTED = 4,
  RAID_HEAVILY_ESCORTED = 5,
};

struct RaidMakeup {
  SLong main = 0;          // squads whose role is the package's duty
  SLong closeEscort = 0;   // the last squad of role 16..23 (not a sum)
  SLong escorts = 0;       // role above 23, free fighters included
  SLong freeFighters = 0;  // role above 31
};

// Class 1 to 5 of the raid that holds squad n.
int RaidSizeClass(const Package& package, int squad);
// Aircraft counts over the squads of raid r, or of the whole package for r = -1.
RaidMakeup RaidComposition(const Package& package, int raid);
// flag 0: first detection or the rendezvous; 1: on the way to the initial point.
void RAFRespondToRaid(int package, int raid, int flag);
// The first intercept package made; -1 when none.
int ScrambleAgainstRaid(int package, int raid);
// The standing patrols of a period start, proposed by the command dialogs.
void PlanRAFPatrols();

namespace raf_response {
// Aircraft of a response count: positive aircraft, -s squadrons of 12.
SLong CountAircraft(SByte count);
// The scramble rule of a raid class is set.
bool RuleOn(int raidClass);
}  // namespace raf_response
