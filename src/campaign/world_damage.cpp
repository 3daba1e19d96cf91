/*
 * Scans the UID table for damaged static ground items, writes them as entries of status word,
 * shape and elements into a block list, and later lays such entries over the loaded items.
 * Storing, applying and listing rest on one rule for counting group members, so an ordinal written
 * by the first is resolved by the other two through GroupMembersInBand. A zero reference ends the
 * entries of a key. Key 0 has to stand at the head of the list, since apply and listing look for
 * it nowhere else.
 */
#include "campaign/world_damage.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>

#include "world/engine3d_hooks.h"
#include "world/item.h"
#include "world/target_damage.h"
#include "world/unique_id.h"

namespace {

constexpr UWord kWdSpecialBands[] = {0x1900, 0x2800, 0x3910, 0x3940, 0x3970, 0x3A80, 0x3B80};
constexpr UWord kWdMarkerBandA = 0x1700;
constexpr UWord kWdMarkerBandB = 0x3200;
constexpr UWord kWdAirfieldFirst = 0x3970;
constexpr UWord kWdAirfieldCount = 48;
constexpr UWord kWdBand3940First = 14656;
constexpr UWord kWdBand3940Last = 14751;
// Status word bits 8-12: the dead-time count.
constexpr UWord kWdDeadTimeBits = 0x1F00;
// Status word bits 3-7: the record's level, which a stored word never changes.
constexpr UWord kWdLevelBits = 0x00F8;
// Element state bits 0-2: the launcher count, which shapes the element's block.
constexpr UByte kWdLauncherBits = 0x07;
// An entry holds its element count in one byte, so 255 is the largest count it can state.
constexpr int kWdMaxElementsStored = 255;

// A UID without a band yields 0xFFFF, the value callers test for before they use the result as a
// base.
UWord WdBandOf(UWord uid) {
  const UniqueID band = GetBandFromUID(static_cast<UniqueID>(uid));
  return band == UID_NULL ? UWord{0xFFFF} : static_cast<UWord>(band);
}

item* WdItem(SLong uid) {
  if (uid <= 0 || uid >= UID_TABLE_SIZE) return nullptr;
  return ItemFromUID(static_cast<UniqueID>(uid));
}

// Level 0 or 2..6: no waypoint, no mobile.
bool WdStaticLevel(const item& it) {
  const int level = it.Status.size;
  return level == 0 || (level >= 2 && level <= 6);
}

bool WdInWorld(const item& it) {
  return it.sectorlink != item::NeverInSector();
}

// The members a group reference counts: level as above, outside the special and marker bands.
bool WdCountedMember(const item& it, UWord group) {
  const UWord uid = it.UID();
  return it.SGT == group && WdStaticLevel(it) && !IsSpecialBandUID(uid) && !IsDamageBand(uid);
}

// The element's data (after its launchers), bounded by the item's block.
void WdElementBytes(const DeadItemWalker& w, const item& it, UByte*& data, SLong& n) {
  // A null result always comes with n = 0. Otherwise n is cut to what the block still holds: with
  // a 20-byte block and data at offset 16, a claimed size of 8 becomes 4.
  data = w.ElementData();
  n = w.ElementDataSize();
  if (data == nullptr || n <= 0 || it.Anim.IsNull()) {
    data = nullptr;
    n = 0;
    return;
  }
  const ptrdiff_t at = it.Anim.OffsetOf(data);
  const SLong held = static_cast<SLong>(it.Anim.Size());
  if (at < 0 || at >= held) {
    data = nullptr;
    n = 0;
    return;
  }
  n = std::min<SLong>(n, held - static_cast<SLong>(at));
}

// Starts a walk over the item's block; false when it has no element to walk.
bool WdStartWalk(DeadItemWalker& w, item& it) {
  // On true the walker already stands on the first element, so callers loop with do/while and call
  // Next() after the work.
  w.Init(it.shape, it.Anim);
  return !it.Anim.IsNull() && w.ElementCount() > 0 && !w.Broken() && w.FirstBytePtr() != nullptr;
}

// A nonzero dead-time count is enough by itself; otherwise one element with damage decides. An
// item with neither a dead time nor an element to walk counts as undamaged.
bool WdIsDamaged(item& it) {
  if ((it.Status.Word() & kWdDeadTimeBits) != 0) return true;
  DeadItemWalker w;
  if (!WdStartWalk(w, it)) return false;
  do {
    if (w.Damage() != 0) return true;
  } while (w.Next());
  return false;
}

// Elements are gathered before anything is written because their count precedes them in the entry.
// The gathered pointers lead into the item's own block, so that block must not change until the
// last WriteElement.
void WdWriteEntry(BlockListCursor& c, UWord ref, item& it, WorldDamageReport& report) {
  struct Element {
    UByte code;
    UByte* data;
    SLong n;
  };
  std::vector<Element> elements;
  DeadItemWalker w;
  if (WdStartWalk(w, it)) {
    do {
      Element e{w.First(), nullptr, 0};
      WdElementBytes(w, it, e.data, e.n);
      elements.push_back(e);
    } while (static_cast<int>(elements.size()) < kWdMaxElementsStored && w.Next());
  }
  c.WriteWord(ref);
  c.WriteWord(it.Status.Word());
  c.WriteWord(it.shape);
  c.WriteByte(static_cast<UByte>(elements.size()));
  for (const Element& e : elements) {
    c.WriteElement(e.code, e.data, static_cast<std::size_t>(e.n));
  }
  ++report.itemsWritten;
}

// Writes the cursor's current entry into the item: status word (its level kept), animation data
// made when missing, then each stored element over the item's own, while both have one.
void WdApplyEntry(BlockListCursor& c, item& it, WorldDamageReport& report) {
  // Keeping the item's own level matters beyond this item: WdStaticLevel decides from it who is
  // counted, so a stored level could shift the ordinals of other members. Stored 0x0312 over an
  // item's 0x0028 gives 0x032A.
  const UWord word =
      static_cast<UWord>((c.ItemStatus() & ~kWdLevelBits) | (it.Status.Word() & kWdLevelBits));
  it.Status = std::bit_cast<ItemStatus>(word);
  if (it.Anim.IsNull()) it.Anim = GetEngine3dHooks().copyAnimData(nullptr, 0, it.shape);
  DeadItemWalker w;
  bool walking = WdStartWalk(w, it);
  while (c.ElementsLeft() > 0) {
    UByte code = 0;
    UWord length = 0;
    const UByte* data = nullptr;
    if (!c.ReadElement(code, length, data)) break;
    // Once the item has run out of elements the stored ones are still read, so that each is
    // counted: five stored elements over an item with three add 2 to elementsTrimmed.
    if (!walking) {
      ++report.elementsTrimmed;
      continue;
    }
    UByte& state = w.First();
    // The item's launcher count stays, since the position of the element's data depends on it.
    // Code 0x1A over state 0x03 gives 0x1B.
    state = static_cast<UByte>((code & ~kWdLauncherBits) | (state & kWdLauncherBits));
    UByte* target = nullptr;
    SLong n = 0;
    WdElementBytes(w, it, target, n);
    if (length > 0) {
      // Data of another length is not copied even in part, though the state byte above has already
      // been applied. A stored length of 0 is neither copied nor counted.
      if (target != nullptr && n == length) {
        std::memcpy(target, data, length);
      } else {
        ++report.elementsTrimmed;
      }
    }
    walking = w.Next();
  }
  ++report.itemsApplied;
}

// Adds up the cursor's totals, so call it once per cursor and after its last write.
void WdFinish(const BlockListCursor& c, WorldDamageReport& report) {
  report.writesDropped += c.DroppedWrites();
  report.elementsCut += c.CutElements();
}

}  // namespace

bool IsDamageBand(UWord uid) {
  const UWord band = WdBandOf(uid);
  return band == kWdMarkerBandA || band == kWdMarkerBandB;
}

bool IsSpecialBandUID(UWord uid) {
  const UWord band = WdBandOf(uid);
  return std::find(std::begin(kWdSpecialBands), std::end(kWdSpecialBands), band) !=
         std::end(kWdSpecialBands);
}

bool IsAirfieldUID(UWord uid) {
  return uid >= kWdAirfieldFirst && uid - kWdAirfieldFirst < kWdAirfieldCount;
}

// The last 48 UIDs of this range, 14704 to 14751, are those IsAirfieldUID accepts.
bool IsBand3940Range(UWord uid) {
  return uid >= kWdBand3940First && uid <= kWdBand3940Last;
}

// Undamaged members and those outside the world are included, because leaving one out would move
// the ordinals after it. Callers check the items they get for presence.
std::vector<UWord> GroupMembersInBand(UWord group, UWord band) {
  std::vector<UWord> out;
  if (band == 0 || band == 0xFFFF) return out;
  const UniqueID end = UIDBandEnd(static_cast<UniqueID>(band));
  // A band with no end marker runs to the end of the table.
  const SLong last = end == UID_NULL ? UID_TABLE_SIZE : static_cast<SLong>(end);
  for (SLong uid = band; uid < last && uid < UID_TABLE_SIZE; ++uid) {
    item* it = WdItem(uid);
    if (it != nullptr && WdCountedMember(*it, group)) out.push_back(static_cast<UWord>(uid));
  }
  return out;
}

bool StoreWorldDamage(BlockList& list, WorldDamageReport* reportOut) {
  WorldDamageReport report;
  // One flag per possible group number, set during the key-0 pass so that the second pass scans
  // the table just for groups that occur.
  std::vector<bool> groups(16384, false);
  list.DeleteKey(0);
  {
    BlockListCursor c;
    c.Open(list, 0);
    for (SLong uid = 1; uid < UID_TABLE_SIZE; ++uid) {
      item* it = WdItem(uid);
      if (it == nullptr || !WdStaticLevel(*it)) continue;
      if (it->SGT != 0 && !IsSpecialBandUID(static_cast<UWord>(uid))) {
        if (it->SGT < groups.size()) groups[it->SGT] = true;
        continue;
      }
      if (it->Anim.IsNull() || !WdIsDamaged(*it)) continue;
      WdWriteEntry(c, static_cast<UWord>(uid), *it, report);
    }
    // Key 0 gets its closing zero even when no entry was written.
    c.WriteWord(0);
    WdFinish(c, report);
  }
  for (SLong g = 1; g < static_cast<SLong>(groups.size()); ++g) {
    // A group with no flag keeps whatever the list already holds under its key; a flagged one is
    // rewritten from scratch.
    if (!groups[static_cast<std::size_t>(g)]) continue;
    const UWord group = static_cast<UWord>(g);
    list.DeleteKey(group);
    BlockListCursor c;
    c.Open(list, group);
    bool written = false;
    // Members in UID order: the ordinal restarts at each band.
    UWord band = 0xFFFF;
    UWord ordinal = 0;
    for (SLong uid = 1; uid < UID_TABLE_SIZE; ++uid) {
      item* it = WdItem(uid);
      if (it == nullptr || !WdCountedMember(*it, group)) continue;
      const UWord b = WdBandOf(static_cast<UWord>(uid));
      if (b != band) {
        band = b;
        ordinal = 0;
      }
      // The ordinal advances before the damage test, so undamaged members use up numbers too. In a
      // band based at 0x2000, the third counted member is stored as 0x2002 whatever its UID.
      const UWord ref = static_cast<UWord>(band + ordinal);
      ++ordinal;
      // A band that names no start gives no reference.
      if (band == 0 || band == 0xFFFF || it->Anim.IsNull() || !WdIsDamaged(*it)) continue;
      WdWriteEntry(c, ref, *it, report);
      written = true;
    }
    if (written) c.WriteWord(0);
    WdFinish(c, report);
  }
  if (reportOut != nullptr) *reportOut = report;
  return report.writesDropped == 0 && report.elementsCut == 0;
}

void ApplyWorldDamage(BlockList& list, WorldDamageReport* reportOut) {
  WorldDamageReport report;
  BlockListCursor c;
  if (list.head != nullptr && list.head->key == 0) {
    c.Open(list, 0);
    for (UWord ref = c.NextItem(); ref != 0; ref = c.NextItem()) {
      item* it = WdItem(ref);
      if (it == nullptr || !WdInWorld(*it)) {
        ++report.entriesSkipped;
        continue;
      }
      WdApplyEntry(c, *it, report);
    }
  } else if (list.head != nullptr) {
    c.Open(list, list.head->key);
  }
  // Every group key after key 0, once each.
  SLong key = c.Key() == 0 ? c.NextKey() : c.Key();
  // When the list starts with a group key the cursor already stands on it, and calling NextKey
  // first would pass it over.
  for (; key != 0; key = c.NextKey()) {
    const UWord group = static_cast<UWord>(key);
    bool loaded = false;
    // One present item of the group is enough. Without one the whole key is passed over and adds 1
    // to entriesSkipped, however many entries it has.
    for (SLong uid = 1; uid < UID_TABLE_SIZE && !loaded; ++uid) {
      item* it = WdItem(uid);
      loaded = it != nullptr && it->SGT == group && it->Status.size != WAYPOINTSIZE &&
               it->Status.size != AIRSTRUCSIZE && WdInWorld(*it) &&
               !IsSpecialBandUID(static_cast<UWord>(uid));
    }
    if (!loaded) {
      ++report.entriesSkipped;
      continue;
    }
    std::map<UWord, std::vector<UWord>> bands;
    for (UWord ref = c.NextItem(); ref != 0; ref = c.NextItem()) {
      const UWord band = WdBandOf(ref);
      if (band == 0 || band == 0xFFFF) {
        ++report.entriesSkipped;
        continue;
      }
      auto found = bands.find(band);
      // The member list is built at the first reference to a band and reused for the rest of this
      // key, which saves a scan per entry.
      if (found == bands.end()) found = bands.emplace(band, GroupMembersInBand(group, band)).first;
      // Reverses the store's numbering: 0x2002 in a band at 0x2000 gives ordinal 2, the third
      // member. An ordinal past the end of the list leaves the item null and the entry skipped.
      const std::size_t ordinal = static_cast<std::size_t>(ref - band);
      item* it = ordinal < found->second.size() ? WdItem(found->second[ordinal]) : nullptr;
      if (it == nullptr || !WdInWorld(*it)) {
        ++report.entriesSkipped;
        continue;
      }
      WdApplyEntry(c, *it, report);
    }
  }
  if (reportOut != nullptr) *reportOut = report;
}

int CollectGroupDamage(BlockList& list, UWord group, std::vector<GroupDamageRecord>& out) {
  out.clear();
  if (list.head == nullptr) return 0;
  BlockListCursor c;
  if (list.head->key == 0) {
    c.Open(list, 0);
    if (c.SeekItem(group)) out.push_back({group, group, -1, c.ItemStatus(), c.ItemShape()});
    // SeekItem has moved the cursor, so key 0 is opened again to list entries that stand before
    // the group's own.
    c.Open(list, 0);
    for (UWord ref = c.NextItem(); ref != 0; ref = c.NextItem()) {
      // Already added through SeekItem above.
      if (ref == group) continue;
      item* it = WdItem(ref);
      if (it == nullptr || it->SGT != group || it->Status.size == WAYPOINTSIZE ||
          it->Status.size == AIRSTRUCSIZE) {
        continue;
      }
      out.push_back({ref, ref, -1, static_cast<UWord>(c.ItemStatus() | 0x8000), c.ItemShape()});
    }
  }
  // A list without key-0 data still has the group's key.
  if (list.head->key != 0) c.Open(list, list.head->key);
  // Group 0 is left out because key 0 was dealt with above and its references are plain UIDs, not
  // ordinals.
  if (group != 0 && c.SeekKey(group)) {
    std::map<UWord, std::vector<UWord>> bands;
    for (UWord ref = c.NextItem(); ref != 0; ref = c.NextItem()) {
      const UWord band = WdBandOf(ref);
      if (band == 0 || band == 0xFFFF) continue;
      auto found = bands.find(band);
      if (found == bands.end()) found = bands.emplace(band, GroupMembersInBand(group, band)).first;
      const std::size_t ordinal = static_cast<std::size_t>(ref - band);
      // Unlike apply, an entry that finds no member is still listed, with uid 0.
      const UWord uid = ordinal < found->second.size() ? found->second[ordinal] : UWord{0};
      out.push_back({ref, uid, static_cast<SLong>(ordinal), c.ItemStatus(), c.ItemShape()});
    }
  }
  return static_cast<int>(out.size());
}
