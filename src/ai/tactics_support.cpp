#include "ai/tactics_support.h"

namespace ai {

AirStruc* FindEscortOf(AirStruc*) { return nullptr; }
SplitFlight ChooseSplitFlight(AirStruc*) { return {}; }
bool CallForCover(AirStruc*, AirStruc*, AirStruc*) { return false; }

}  // namespace ai
