/*
 * Looks a manoeuvre number up in one of two constant tables; the entry getters fall back to a
 * default entry for a number out of range, while the routine getters return null.
 */
#include "ai/routines/acm_routines.h"

#include "world/manoeuvre.h"

namespace ai {

// The tables (acm_routine_tables.cpp).
extern const AcmEntry kManualRoutines[MANOEUVRE_LAST + 1];
extern const AcmEntry kSimpleRoutines[MANOEUVRE_LAST + 1];

const AcmEntry& ManualEntry(int manoeuvre) {
  if (manoeuvre > MANOEUVRE_SELECT && manoeuvre < MANOEUVRE_LAST) {
    return kManualRoutines[manoeuvre];
  }
  return kManualRoutines[MANOEUVRE_REGROUP];
}

const AcmEntry& SimpleEntry(int manoeuvre) {
  if (manoeuvre > MANOEUVRE_SELECT && manoeuvre < MANOEUVRE_LAST) {
    return kSimpleRoutines[manoeuvre];
  }
  return kSimpleRoutines[MANOEUVRE_INSIDELOOP];  // SimpleDefault
}

AcmRoutine ManualRoutine(int manoeuvre) {
  // Tested here as well because ManualEntry would answer 0 or 80 with Regroup's entry instead of
  // reporting a miss.
  if (manoeuvre <= MANOEUVRE_SELECT || manoeuvre >= MANOEUVRE_LAST) return nullptr;
  return ManualEntry(manoeuvre).routine;
}

AcmRoutine SimpleRoutine(int manoeuvre) {
  if (manoeuvre <= MANOEUVRE_SELECT || manoeuvre >= MANOEUVRE_LAST) return nullptr;
  return SimpleEntry(manoeuvre).routine;
}

}  // namespace ai
