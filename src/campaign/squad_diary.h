#pragma once
// The squadron diary, as far as the 3D world books into it: one entry per squadron (in a
// campaign) or per aircraft type's statistics bin (elsewhere), made when the first aircraft of
// a load names it, with the aircraft it flies and the first intercept of the day.
//
// No lock: the diary belongs to the thread that loads and closes the 3D world.

#include "core/types.h"

class SquadDiaryEntry {
 public:
  explicit SquadDiaryEntry(SLong k) : key(k) {}
  SLong key;
  SLong aircraft = 0;
  // The campaign time of the first intercept of the day by the raid group; -1 none yet.
  SLong firstintercept = -1;
};

namespace SquadDiary {
// The entry of a key, or null when there is none.
SquadDiaryEntry* Find(SLong key);
// The entry of a key, made when there is none (null once the diary is full); with countAircraft
// one more aircraft is counted in it.
SquadDiaryEntry* EntryOf(SLong key, bool countAircraft);
// The first intercept of the player's raid group: kept in his entry unless one is there.
void FirstInterceptOfDay(SquadDiaryEntry* entry, SLong time);
// Every entry's count of aircraft back to 0, as a new flight starts.
void ClearFlightCounts();
// Entries in the diary.
SLong Count();
}  // namespace SquadDiary

namespace squad_diary {
void ResetForTests();
}  // namespace squad_diary
