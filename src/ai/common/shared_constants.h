#pragma once
// Constants that several of the AI's source files share: the sides and the fighters' class, the
// campaign option of auto-vectoring, the range of sight and the unit conversions, the heights,
// places and waypoint the routines test, and the radio flags and trace files they use.

#include "core/types.h"

namespace ai {

// The sides (Nationality()).
inline constexpr int kRaf = 1;
inline constexpr int kLuftwaffe = 2;
// The aerobatic class of the fighters.
inline constexpr SLong kFighterClass = 2;

// The campaign option bit of auto-vectoring.
inline constexpr int kAutoVectoringOption = 19;

// Beyond 8 km (squared, cm^2) nothing is seen and a fight is over.
inline constexpr float kVisibleRange2 = 6.4e11f;
// Metres per second in one mile per hour.
inline constexpr float kMetresPerSecondPerMph = 0.44704f;
// The model's air density (AmbDensity) at sea level.
inline constexpr double kSeaLevelDensity = 0.0001225;

// The height (centimetres) below which the diving figures level out or stop.
inline constexpr SLong kLowHeight = 30479;
// Formation places from this on fly behind a flight's leader (the high nibble counts the place
// in the flight).
inline constexpr UWord kWingPlace = 16;
// The name of the route's waypoint that an aircraft leaving the fight goes on from.
inline constexpr UByte kResumeWaypointName = 9;
// The countdown of the transition between manoeuvres.
inline constexpr UWord kTransitionTime = 1000;

// The radio call of an aircraft that sends its whole group home (script word, flags).
inline constexpr SLong kGroupHomeScript = 198005;
inline constexpr SLong kGroupHomeFlags = 1796;
// The flags of the group tactics' calls, and of the calls to a wingman.
inline constexpr SLong kPostFlags = 43;
inline constexpr SLong kWingmanPostFlags = 39;

// The trace files of the regroup and of the disengaged routines.
inline constexpr const char* kRegroupFile = "test21.txt";
inline constexpr const char* kDisengagedFile = "test41.txt";

}  // namespace ai
