/*
 * Gives fixed answers without reading any argument: the tests return false, the script, range and
 * heading are 0, and the remaining functions do nothing.
 */
#include "ai/perception.h"

namespace ai {

void VisibleAcCheck() {}
void FillMemberList(AirStruc*) {}
void InsertMember(AirStruc*, AirStruc*, float) {}
bool Seen(AirStruc&, AirStruc&) { return false; }
bool SightingReaction(AirStruc*, AirStruc*) { return false; }
SLong SightingScript(AirStruc&, AirStruc&) { return 0; }
void SightingMessage(RadioCall&, bool) {}
void SightingMessageFrontOrRear(RadioCall&, bool, bool) {}
void SightingMessageBySide(RadioCall&, bool, SLong) {}
bool BanditCall(AirStruc*, AirStruc*, AirStruc*, RadioCall*) { return false; }
bool CallBanditCall(AirStruc*, AirStruc*, AirStruc*, RadioCall*) { return false; }
bool FlakSightedCall(AirStruc*, AirStruc*, AirStruc*, RadioCall*) { return false; }
void CollisionAvoidance(AirStruc*, AirStruc*) {}
void RangeHdgPitchBetween(const item&, const item&) {}
// Zero for any pair of items, so a caller that tests for "at most this far" finds them close.
SLong RangeBetween(const item&, const item&) { return 0; }
UWord HeadingBetween(const item&, const item&) { return 0; }

}  // namespace ai
