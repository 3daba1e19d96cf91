#pragma once
// The anti-aircraft lists as the world calls them (AiHooks): the instance's live list made and
// freed, the AI's pointer to it, the sleep list's settling events, the world tick's visit and
// the guns of the live ring that the flak sighting walks.

#include "core/types.h"

class LiveList;
class World;
class item;

namespace aa {

// The lists of the world, with the saved copy of the sleep list taken at once (nothing moves a
// gun between the building of the lists and the instance's first settling event).
LiveList* NewLiveList(World* world);
void DeleteLiveList(LiveList* list);
void SetCurrentLiveList(LiveList* list);
LiveList* CurrentLiveList();
void SleepListEvent(LiveList* list);
void LiveListEvent(LiveList* list);
// Gun n (from 0) of the current live ring; null past the last or without a list.
item* LiveGunAt(SLong index);

// A new session: the warnings of launcher types without a row may come once more.
void NewSession();
void ResetForTests();

}  // namespace aa
