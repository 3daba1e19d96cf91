/*
 * Keeps a fixed table of aircraft pointers that it does not own, where null marks a free slot.
 * Removing an aircraft leaves a hole instead of shifting the rest, so the other indexes stay
 * valid, and a later Add fills the first hole.
 */
#include "ai/known_aircraft.h"

#include <algorithm>
#include <array>

#include "core/error_reporter.h"

namespace known_aircraft {

namespace {
std::array<AirStruc*, kEntries> g_table{};
}  // namespace

bool Add(AirStruc* aircraft) {
  if (aircraft == nullptr) return true;
  if (std::find(g_table.begin(), g_table.end(), aircraft) != g_table.end()) {
    _Error.SetErrorLocation("AI\\Artint", __LINE__).AppendErrorText("Added AC already known\n");
    return true;
  }
  // With slots 0 and 2 taken, the new aircraft goes into slot 1.
  auto free = std::find(g_table.begin(), g_table.end(), nullptr);
  if (free == g_table.end()) {
    _Error.SetErrorLocation("AI\\Artint", __LINE__).AppendErrorText("Aircraft array is full!\n");
    return true;
  }
  *free = aircraft;
  return true;
}

bool Remove(AirStruc* aircraft) {
  auto it = std::find(g_table.begin(), g_table.end(), aircraft);
  // A search for null finds a free slot, so null has to be refused separately.
  if (aircraft == nullptr || it == g_table.end()) return false;
  *it = nullptr;
  return true;
}

void Replace(AirStruc* aircraft, AirStruc* replacement) {
  // Without this test a null aircraft would match each free slot and fill them all with the
  // replacement.
  if (aircraft == nullptr) return;
  std::replace(g_table.begin(), g_table.end(), aircraft, replacement);
}

AirStruc* At(SLong n) {
  return n >= 0 && n < kEntries ? g_table[static_cast<size_t>(n)] : nullptr;
}

void Clear() {
  g_table.fill(nullptr);
}

UWord FindAreaCover(const Coords3D&, UWord area, int) {
  return area == kAreaUnset || area == 0 ? area : 0;
}

UWord FindAreaCoverAircraft(const Coords3D&, UWord area) {
  return area == kAreaUnset ? area : 0;
}

UWord AreaCoverSlot(UWord, int) {
  return 0;
}

void ResetForTests() {
  Clear();
}

}  // namespace known_aircraft
