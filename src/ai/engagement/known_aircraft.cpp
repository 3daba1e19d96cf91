#include "ai/engagement/known_aircraft.h"

#include <array>

#include "ai/engagement/area_cover_table.h"
#include "core/error_reporter.h"
#include "core/math_lib.h"
#include "world/item.h"
#include "world/unique_id.h"

namespace known_aircraft {

namespace {

const char kSource[] = "AI\\Msgai";

std::array<AirStruc*, kEntries> g_table{};

// The two warnings of Add, each given once per session.
bool g_warnedKnown = false;
bool g_warnedFull = false;

// Two slots per area: areas 0x3460..0x346F in slots 0..31, areas 0x3470..0x348F in slots
// 64..127; slots 32..63 are never used.
constexpr UWord kFirstLowArea = 0x3460;
constexpr UWord kFirstHighArea = 0x3470;
constexpr int kHighAreaSlots = 64;
constexpr int kCoverSlots = 128;
std::array<UWord, kCoverSlots> g_cover{};
bool g_coverLoaded = false;

// The index of cover slot i of the area; -1 for an area without slots.
int SlotIndex(UWord area, int slot) {
  if (slot != 0 && slot != 1) return -1;
  int index = -1;
  if (area >= kFirstLowArea && area < kFirstHighArea) {
    index = 2 * (area - kFirstLowArea) + slot;
  } else if (area >= kFirstHighArea) {
    index = kHighAreaSlots + 2 * (area - kFirstHighArea) + slot;
  }
  return index >= 0 && index < kCoverSlots ? index : -1;
}

// The constant table goes into the slots the first time they are read; it stays as it is.
void LoadCover() {
  if (g_coverLoaded) return;
  g_coverLoaded = true;
  for (const AreaCoverRow& row : kAreaCoverTable) {
    for (int i = 0; i < 2; ++i) {
      const int index = SlotIndex(row.area, i);
      if (index >= 0) g_cover[static_cast<size_t>(index)] = row.cover[i];
    }
  }
}

// The cover reaches about 21.05 times the point's height horizontally: (d / 641538)^2 against
// (y / 30480)^2, each rounded to a float.
bool InsideCover(const Coords3D& point, const item& cover) {
  const double dx = static_cast<double>(point.X) - static_cast<double>(cover.World.X);
  const double dz = static_cast<double>(point.Z) - static_cast<double>(cover.World.Z);
  const double y = static_cast<double>(point.Y);
  const float h = static_cast<float>((dx * dx + dz * dz) / 411570700992.0);
  const float v = static_cast<float>(y * y / 9.290304e8);
  return v >= h;
}

}  // namespace

bool Add(AirStruc* aircraft) {
  if (aircraft == nullptr) return true;
  // Known already: warn, and enter it afresh.
  if (Remove(aircraft) && !g_warnedKnown) {
    g_warnedKnown = true;
    _Error.SetErrorLocation(kSource, __LINE__).AppendErrorText("Added AC already known\n");
  }
  const int start = static_cast<int>((static_cast<ULong>(Rnd()) * kEntries) >> 16);
  for (int i = start; i >= 0; --i) {
    if (g_table[static_cast<size_t>(i)] == nullptr) {
      g_table[static_cast<size_t>(i)] = aircraft;
      return true;
    }
  }
  for (int i = kEntries - 1; i >= 0; --i) {
    if (g_table[static_cast<size_t>(i)] == nullptr) {
      g_table[static_cast<size_t>(i)] = aircraft;
      return true;
    }
  }
  // Full: the aircraft stays unknown to the AI, and the world goes on.
  if (!g_warnedFull) {
    g_warnedFull = true;
    _Error.SetErrorLocation(kSource, __LINE__).AppendErrorText("Aircraft array is full!\n");
  }
  return true;
}

bool Remove(AirStruc* aircraft) {
  if (aircraft == nullptr) return false;
  for (int i = kEntries - 1; i >= 0; --i) {
    if (g_table[static_cast<size_t>(i)] == aircraft) {
      g_table[static_cast<size_t>(i)] = nullptr;
      return true;
    }
  }
  return false;
}

void Replace(AirStruc* aircraft, AirStruc* replacement) {
  if (aircraft == nullptr) return;
  for (AirStruc*& entry : g_table) {
    if (entry == aircraft) entry = replacement;
  }
}

AirStruc* At(SLong n) {
  return n >= 0 && n < kEntries ? g_table[static_cast<size_t>(n)] : nullptr;
}

bool Set(SLong n, AirStruc* aircraft) {
  if (n < 0 || n >= kEntries) return false;
  g_table[static_cast<size_t>(n)] = aircraft;
  return true;
}

void Clear() {
  g_table.fill(nullptr);
}

void NewSession() {
  g_warnedKnown = false;
  g_warnedFull = false;
}

UWord AreaCoverSlot(UWord area, int slot) {
  LoadCover();
  const int index = SlotIndex(area, slot);
  return index >= 0 ? g_cover[static_cast<size_t>(index)] : UWord{0};
}

UWord FindAreaCover(const Coords3D& point, UWord area, int slot) {
  if (area == kAreaUnset || area == 0) return area;
  const UWord cover = AreaCoverSlot(area, slot);
  if (cover == 0) return 0;
  const item* it = ItemFromUID(static_cast<UniqueID>(cover));
  if (it == nullptr) return 0;
  return InsideCover(point, *it) ? cover : UWord{0};
}

UWord FindAreaCoverAircraft(const Coords3D& point, UWord area) {
  if (area == kAreaUnset || area == 0) return area;
  for (int slot = 0; slot < 2; ++slot) {
    const UWord cover = FindAreaCover(point, area, slot);
    if (cover == 0) continue;
    const item* it = ItemFromUID(static_cast<UniqueID>(cover));
    if (it != nullptr && it->Status.deadtime == 0) return cover;
  }
  return 0;
}

void ResetForTests() {
  Clear();
  NewSession();
  g_cover.fill(0);
  g_coverLoaded = false;
}

}  // namespace known_aircraft
