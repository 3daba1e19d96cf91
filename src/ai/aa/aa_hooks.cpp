/*
 * Makes and frees the live list, passes the world's events on to it and keeps one global pointer
 * to the current list. The pointer does not own the list: deleting that list clears it, and
 * LiveGunAt then gives null until another is set.
 */
#include "ai/aa/aa_hooks.h"

#include "ai/aa/aa_live_list.h"
#include "ai/aa/aa_params.h"

namespace aa {
namespace {
LiveList* g_current = nullptr;
}  // namespace

LiveList* NewLiveList(World* world) {
  auto* list = new LiveList(world);
  list->SaveSleepList();
  return list;
}

void DeleteLiveList(LiveList* list) {
  if (list == g_current) g_current = nullptr;
  delete list;
}

void SetCurrentLiveList(LiveList* list) {
  g_current = list;
}

LiveList* CurrentLiveList() {
  return g_current;
}

void SleepListEvent(LiveList* list) {
  if (list != nullptr) list->sleep.Event();
}

void LiveListEvent(LiveList* list) {
  if (list != nullptr) list->Event();
}

item* LiveGunAt(SLong index) {
  return g_current != nullptr ? g_current->live.ItemAt(index) : nullptr;
}

void NewSession() {
  aa_params::NewSession();
}

void ResetForTests() {
  g_current = nullptr;
  aa_params::ResetForTests();
}

}  // namespace aa
