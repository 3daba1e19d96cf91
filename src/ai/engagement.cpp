/*
 * Forwards engagement calls to ai_decisions and ai_groups, while the two group questions get
 * constant answers whatever the aircraft.
 */
#include "ai/engagement.h"

#include "ai/ai_decisions.h"
#include "ai/group_queries.h"

// Stand-ins until built.
namespace ai {

// The last two parameters are left unnamed and go no further: only the manoeuvre is passed on.
void SetEngage(AirStruc* caller, item* target, SLong manoeuvre, SLong, SLong) {
  ai_decisions::SetEngage(caller, target, manoeuvre);
}
void SetUnfriendly(AirStruc* aircraft, item* target) {
  ai_decisions::SetUnfriendly(aircraft, target);
}
void ResumeFollowWP(AirStruc* aircraft) {
  ai_decisions::ResumeFollowWP(aircraft);
}
SLong ShouldGoHome(AirStruc* aircraft) {
  return ai_groups::ShouldGoHome(aircraft);
}
bool ShouldGroupGoHome(AirStruc&, float) {
  return false;
}
SLong CountEngagedInGroup(AirStruc&) {
  return 0;
}

}  // namespace ai
