// The array form of the live ring, as the replay and multiplayer code write and read it: one
// value 0 for an empty slot; for a gun its UID followed by the target of each gun launcher.

#include <vector>

#include "ai/aa/aa_gun_visit.h"
#include "ai/aa/aa_live_list.h"
#include "core/error_reporter.h"
#include "world/unique_id.h"

namespace {

constexpr UWord kUidMask = 0x3FFF;
constexpr UWord kReadPitch = 0x2000;

// The values of one slot.
void SlotValues(item* it, std::vector<UWord>& out) {
  out.clear();
  if (it == nullptr) {
    out.push_back(0);
    return;
  }
  out.push_back(static_cast<UWord>(it->UID() & kUidMask));
  aa::GunLauncher l;
  for (SLong n = 0; n < launcher_record::MAX_RECORDS && aa::FindGunLauncher(it, n, l); ++n) {
    out.push_back(aa::Field(l.record, launcher_record::TARGET));
  }
}

void RefuseEntry(SLong index, UWord value, const char* why) {
  _Error.SetErrorLocation("AI\\aaa", __LINE__)
      .AppendErrorText("ReadUIDList: bad value %u at %ld (%s); the live list is unchanged\n",
                       unsigned(value), static_cast<long>(index), why);
}

}  // namespace

SLong LiveList::SlotValueCount(item* it) {
  return it == nullptr ? 1 : 1 + aa::GunLauncherCount(it);
}

SLong LiveList::WriteUIDList(UWord* values, SLong count, SLong skip) const {
  if (live.current == nullptr) return 0;
  SLong position = 0;
  SLong written = 0;
  std::vector<UWord> slot;
  const ItemBlock* block = live.current;
  do {
    for (item* it : block->slots) {
      SlotValues(it, slot);
      const SLong size = static_cast<SLong>(slot.size());
      const SLong end = position + size;
      if (end > skip) {
        // A slot that the skip cuts gives only its remaining values.
        const SLong from = position < skip ? skip - position : 0;
        if (written + (size - from) > count || values == nullptr) return -written;
        for (SLong k = from; k < size; ++k) values[written++] = slot[static_cast<size_t>(k)];
      }
      position = end;
    }
    block = block->next;
  } while (block != live.current);
  return written;
}

bool LiveList::CheckUIDList(std::span<const UWord> values, SLong n, bool ringReset) const {
  if (n < 0 || static_cast<size_t>(n) > values.size()) {
    RefuseEntry(n, 0, "count beyond the buffer");
    return false;
  }
  // The whole array first: every gun and its launcher values.
  std::vector<item*> placed;
  for (SLong i = 0; i < n;) {
    const UWord u = values[static_cast<size_t>(i)];
    if (u == 0) {
      ++i;
      continue;
    }
    item* g = u <= kUidMask ? ItemFromUID(u) : nullptr;
    if (g == nullptr || !IsGunItem(g)) {
      RefuseEntry(i, u, "not a gun");
      return false;
    }
    bool twice = !ringReset && live.Contains(g);
    for (const item* p : placed) twice = twice || p == g;
    if (twice) {
      RefuseEntry(i, u, "gun already placed");
      return false;
    }
    // A gun whose launchers are gone (destroyed) has its UID alone.
    const SLong launchers = aa::GunLauncherCount(g);
    if (i + 1 + launchers > n) {
      RefuseEntry(i, u, "launcher values missing");
      return false;
    }
    for (SLong k = 1; k <= launchers; ++k) {
      const UWord target = values[static_cast<size_t>(i + k)];
      if (target > kUidMask) {
        RefuseEntry(i + k, target, "target out of range");
        return false;
      }
    }
    placed.push_back(g);
    i += 1 + launchers;
  }
  return true;
}

bool LiveList::ReadUIDList(std::span<const UWord> values, SLong n) {
  if (!CheckUIDList(values, n, false)) return false;
  for (SLong i = 0; i < n;) {
    // A slot position of 0 starts a new block, unless the ring is still one empty block; an
    // occupied slot (the ring was not reset first) is never overwritten.
    if ((live.slot == 0 && !live.IsSingleEmptyBlock()) || live.current == nullptr ||
        live.SlotItem() != nullptr) {
      if (!live.InsertBlockAfterCurrent()) return false;
    }
    const UWord u = values[static_cast<size_t>(i++)];
    item* g = u != 0 ? ItemFromUID(u) : nullptr;
    if (g != nullptr) {
      sleep.list.Remove(g);
      const SLong launchers = aa::GunLauncherCount(g);
      aa::GunLauncher l;
      for (SLong k = 0; k < launchers && aa::FindGunLauncher(g, k, l); ++k) {
        aa::SetField(l.record, launcher_record::TARGET, values[static_cast<size_t>(i++)]);
        aa::SetField(l.record, launcher_record::HDG, 0);
        aa::SetField(l.record, launcher_record::PITCH, kReadPitch);
      }
    }
    live.current->slots[static_cast<size_t>(live.slot)] = g;
    live.slot = live.slot + 1 < ITEM_BLOCK_SLOTS ? live.slot + 1 : 0;
  }
  return true;
}
