/*
 * Holds the one shared Art_Int object, whose delays and view the setters overwrite; ResetAI clears
 * the known aircraft and leaves Art_Int as it was.
 */
#include "ai/art_int.h"

#include "ai/known_aircraft.h"

namespace ai {

ArtInt Art_Int;

void ResetAI() {
  known_aircraft::Clear();
}
void ResyncAI() {}
void InstanceStart() {}
void AITick() {}
void CheckCollisions() {}
void BuildNearPlayerLists() {}
void SetQuitPromptDelay(SLong centiseconds) {
  Art_Int.QuitPromptDelay = centiseconds;
}
void SetTestGunsDelay(SLong centiseconds) {
  Art_Int.TestGunsDelay = centiseconds;
}
void SetViewPoint(ViewPoint* view) {
  Art_Int.View = view;
}

}  // namespace ai
