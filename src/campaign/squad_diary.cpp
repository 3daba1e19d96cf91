#include "campaign/squad_diary.h"

#include <memory>
#include <vector>

namespace {

// Keys come from battlefield files: the diary stops growing here.
constexpr size_t kMaxEntries = 1024;

// Entries are kept by pointer: aircraft hold them across later additions.
std::vector<std::unique_ptr<SquadDiaryEntry>>& Entries() {
  static std::vector<std::unique_ptr<SquadDiaryEntry>> entries;
  return entries;
}

}  // namespace

namespace SquadDiary {

SquadDiaryEntry* Find(SLong key) {
  for (const auto& e : Entries()) {
    if (e->key == key) return e.get();
  }
  return nullptr;
}

SquadDiaryEntry* EntryOf(SLong key, bool countAircraft) {
  SquadDiaryEntry* entry = Find(key);
  if (entry == nullptr) {
    if (Entries().size() >= kMaxEntries) return nullptr;
    Entries().push_back(std::make_unique<SquadDiaryEntry>(key));
    entry = Entries().back().get();
  }
  if (countAircraft) ++entry->aircraft;
  return entry;
}

void FirstInterceptOfDay(SquadDiaryEntry* entry, SLong time) {
  if (entry != nullptr && entry->firstintercept < 0) entry->firstintercept = time;
}

void ClearFlightCounts() {
  for (const auto& e : Entries()) e->aircraft = 0;
}

SLong Count() {
  return static_cast<SLong>(Entries().size());
}

}  // namespace SquadDiary

namespace squad_diary {
void ResetForTests() {
  Entries().clear();
}
}  // namespace squad_diary
