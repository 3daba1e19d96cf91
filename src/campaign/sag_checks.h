#pragma once
// The consistency checks of grouped aircraft (SAGs), their expanded aircraft and their formation
// and combat links, and the clean-up of stale combat links after a battlefield load.
//
// The checkers only report: with the setting Do_All_SAG_Checks on, every broken invariant is one
// line appended to "test60.txt"; with it off they write and change nothing. The clean-up's own
// diagnostics go to "test21.txt" on debug channel 45.

#include "core/types.h"

class AirStruc;

namespace sag {

// The diagnostics files.
constexpr const char* kChecksFile = "test60.txt";
constexpr const char* kClearUpFile = "test21.txt";
constexpr SLong kChecksChannel = 60;
constexpr SLong kClearUpChannel = 45;

// Whether the checks are switched on.
bool ChecksOn();
// DoSAGChecks: one SAG.
void DoSAGChecks(AirStruc& group);
// DoAllSAGChecks: the checking item (null for none) and then every SAG and every aircraft.
void DoAllSAGChecks(AirStruc* self);
// ClearUpAI: stale combat links cleared after a battlefield load.
void ClearUpAI();

}  // namespace sag
