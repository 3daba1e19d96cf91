/*
 * Repairs, plans and measures ground damage held in a keyed block list, whose entries carry a code
 * byte for each shape element: the level in bits 4-5 and a hit mark in bit 7. RepairStep and
 * SetTargetDamage each build a fresh list from the old one and swap it in only when no write was
 * dropped, so a failed run leaves the stored damage as it was. Measuring sums level times weight
 * from key 0, and EvaluateTargetDamage hands the result to the target's node record. Planning and
 * measuring look for key 0 at the head of the chain only, so it must stay first.
 */
#include "campaign/damage_repair.h"

#include <algorithm>
#include <map>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/node_data.h"
#include "campaign/world_damage.h"
#include "core/math_lib.h"
#include "world/item.h"
#include "world/target_damage.h"
#include "world/unique_id.h"

WorldDamageStore World_Damage;

namespace {

constexpr UWord kDrRepairBand2800 = 0x2800;
// SetTargetDamage sets this bit on an element it damages. Outside airfields RepairStep lowers only
// elements that carry it, so clearing it would freeze their damage.
constexpr UByte kDrHeavyBit = 0x80;
constexpr UByte kDrLevelBits = 0x30;
// Counted per band, with the target itself included in the first one.
constexpr int kDrMaxPlannedMembers = 8;
// The lowering search in SetTargetDamage wraps its slot number at this value. A longer weight list
// would have slots that the search never reaches.
constexpr int kDrMaxPlannedElements = 64;
constexpr UWord kDrPlannedBands[] = {0x3900, 0x3970, 0x3910, 0x3940};
constexpr UWord kDrStaticStatusWord = 16;  // level 2, nothing else
// 225 points are 30 percent (225 * 2 / 15); only a sum above this moves the repair counters.
constexpr SLong kDrHeavyDamagePoints = 225;
constexpr SLong kDrCounterGraceDays = 30;

int DrLevel(UByte code) {
  return (code >> 4) & 3;
}

// Replaces level and hit mark together and keeps bits 0-3 and 6: code 0x85 with level 2 and no hit
// becomes 0x25.
UByte DrWithLevel(UByte code, int level, bool hit) {
  return static_cast<UByte>((code & ~(kDrLevelBits | kDrHeavyBit)) | (level << 4) |
                            (hit ? kDrHeavyBit : 0));
}

// The weights of a shape's elements in the walker's order.
std::vector<SLong> DrWeights(ShapeNum shape, std::size_t most = 255) {
  // A shape without elements, or one the walker reports broken, gives an empty list, and its
  // elements then count no points.
  std::vector<SLong> out;
  DeadItemWalker w;
  w.Init(shape, static_cast<UByte*>(nullptr));
  if (w.ElementCount() == 0 || w.Broken()) return out;
  do {
    out.push_back(w.Weight());
  } while (out.size() < most && w.Next());
  return out;
}

// Only the head is tested, as key 0 leads the chain when it is present. On false the cursor was
// not opened and must not be read.
bool DrOpenKey0(BlockList& list, BlockListCursor& c) {
  if (list.head == nullptr || list.head->key != 0) return false;
  c.Open(list, 0);
  return true;
}

struct DrElement {
  UByte code = 0;
  // Carried along so that rewriting an entry changes its codes and keeps the rest.
  std::vector<UByte> data;
};

// The current entry's elements, as far as they can be read.
std::vector<DrElement> DrReadElements(BlockListCursor& c) {
  // A failed read ends the list early, so it can be shorter than the weights of the shape; callers
  // bound their loops by both sizes.
  std::vector<DrElement> out;
  while (c.ElementsLeft() > 0) {
    UByte code = 0;
    UWord length = 0;
    const UByte* data = nullptr;
    if (!c.ReadElement(code, length, data)) break;
    DrElement e;
    e.code = code;
    if (data != nullptr) e.data.assign(data, data + length);
    out.push_back(std::move(e));
  }
  return out;
}

void DrWriteEntry(BlockListCursor& out, UWord ref, UWord status, UWord shape,
                  const std::vector<DrElement>& elements) {
  // The write order is the layout of an entry: item, status, shape, count, elements. The count is
  // a single byte, so the loop stops at the same 255; otherwise the count and the elements behind
  // it would disagree.
  out.WriteWord(ref);
  out.WriteWord(status);
  out.WriteWord(shape);
  out.WriteByte(static_cast<UByte>(std::min<std::size_t>(elements.size(), 255)));
  for (std::size_t i = 0; i < elements.size() && i < 255; ++i) {
    out.WriteElement(elements[i].code, elements[i].data.data(), elements[i].data.size());
  }
}

// Working data of one target in a repair step.
struct DrRecord {
  // Repairs the target may still get in this step; it falls as they are made.
  SLong rate = 0;
  // Elements still to be passed; rate out of this number is the chance of a repair.
  SLong damaged = 0;
  SLong heavy = 0;
};

// Calls visit(key, cursor) for each key of the list in chain order.
template <class Visit>
void DrForEachKey(BlockList& list, Visit visit) {
  // The visitor works on the shared cursor, which NextKey then moves to the following key; 0 ends
  // the chain.
  if (list.head == nullptr) return;
  BlockListCursor c;
  c.Open(list, list.head->key);
  for (SLong key = list.head->key;;) {
    visit(static_cast<UWord>(key), c);
    key = c.NextKey();
    if (key == 0) break;
  }
}

// The target an entry repairs against: the group key's group; in key 0 the item's group when the
// loaded world gives it one (an airfield's parts share the airfield's rate), else the item.
UWord DrTargetOf(UWord key, UWord ref) {
  if (key != 0) return key;
  const item* it = ref < UID_TABLE_SIZE ? ItemFromUID(static_cast<UniqueID>(ref)) : nullptr;
  if (it != nullptr && it->SGT != 0 && it->SGT < UID_TABLE_SIZE) return static_cast<UWord>(it->SGT);
  return ref;
}

// Sizes 0 and 2 to 6 pass. Members with size 1 or above 6 are left out of the damage plan.
bool DrStaticLevel(const item& it) {
  const int level = it.Status.size;
  return level == 0 || (level >= 2 && level <= 6);
}

// One planned member of SetTargetDamage.
struct DrMember {
  UWord uid = 0;
  ShapeNum shape = 0;
  std::vector<SLong> weight;
  std::vector<int> level;
  std::vector<bool> hit;
  // A member without an entry gets a new one only when this is set.
  bool changed = false;
  bool hadEntry = false;
};

// The counters of a heavily damaged production node: c at 90, r at 86.
void DrUpdateRepairCounters(ItemInfoRecord& info) {
  // A positive c marks the first call: it is negated, and days past the grace period add to r
  // once, so day 45 adds (45 - 30) / 5 = 3. Later calls find c at or below zero and raise r by one
  // each until it reaches -c. Every call therefore counts, and measuring twice advances r twice.
  const SLong c = info.IntAt(90);
  SLong r = info.IntAt(86);
  if (c <= 0) {
    if (r < -c) info.SetIntAt(86, r + 1);
    return;
  }
  info.SetIntAt(90, -c);
  const SLong days = Campaign::RecordDay();
  if (days > kDrCounterGraceDays) {
    r += (days - kDrCounterGraceDays) / 5;
    info.SetIntAt(86, r);
  }
}

// Points of the key-0 entry of the uid; false when it has none.
bool DrEntryPoints(BlockList& list, UWord uid, SLong& points) {
  // Elements are matched to weights by position. Elements beyond the weights of the shape add
  // nothing, but the entry still counts as found.
  points = 0;
  BlockListCursor c;
  if (!DrOpenKey0(list, c) || !c.SeekItem(uid)) return false;
  const std::vector<SLong> weights = DrWeights(c.ItemShape());
  std::size_t i = 0;
  while (c.ElementsLeft() > 0) {
    UByte code = 0;
    UWord length = 0;
    const UByte* data = nullptr;
    if (!c.ReadElement(code, length, data)) break;
    if (i < weights.size()) points += ElementPoints(code, weights[i]);
    ++i;
  }
  return true;
}

}  // namespace

namespace damage_repair {
void ResetForTests() {
  World_Damage.Clear();
}
}  // namespace damage_repair

// Rates up to 7 stay one step. Above that, n is chosen so that the last step gets 1 to 7: rate 20
// gives 7, 7, 6 and rate 14 gives 7, 7. The band 0x2800 rate is then handed out one per step from
// the front, so (20, 2) becomes (7,1), (7,1), (6,0).
std::vector<std::pair<SLong, SLong>> WorldDamageStore::RepairSteps(SLong rate, SLong rate2800) {
  std::vector<std::pair<SLong, SLong>> steps;
  if (rate <= 7) {
    steps.emplace_back(rate, rate2800);
    return steps;
  }
  const SLong n = (rate - 8) / 7 + 1;
  for (SLong i = 0; i < n; ++i) steps.emplace_back(7, 0);
  steps.emplace_back(rate - 7 * n, 0);
  for (auto& s : steps) {
    if (rate2800 <= 0) break;
    s.second = 1;
    --rate2800;
  }
  return steps;
}

void WorldDamageStore::Repair(SLong rate, SLong rate2800) {
  for (const auto& [a, b] : RepairSteps(rate, rate2800)) RepairStep(a, b);
}

// The damaged elements must be counted over the whole list before anything is repaired, because
// the entries of one target can lie apart and share a single rate.
void WorldDamageStore::RepairStep(SLong a, SLong b) {
  // 1. Count the damaged and heavily damaged elements of each target.
  std::map<UWord, DrRecord> records;
  DrForEachKey(list, [&](UWord key, BlockListCursor& c) {
    for (UWord ref = c.NextItem(); ref != 0; ref = c.NextItem()) {
      DrRecord& r = records[DrTargetOf(key, ref)];
      for (const DrElement& e : DrReadElements(c)) {
        const int level = DrLevel(e.code);
        // Airfield elements count even at level 0. The loop below does not count those down, so
        // the entries of an airfield stay in the store after their repair.
        if (level != 0 || IsAirfieldUID(ref)) ++r.damaged;
        if ((e.code & kDrHeavyBit) != 0 && (level != 3 || IsBand3940Range(ref))) ++r.heavy;
      }
    }
  });
  // 2. Rates.
  for (auto& [target, r] : records) {
    r.rate = GetBandFromUID(target) == kDrRepairBand2800 ? b : a;
  }
  // 3. The new store.
  BlockList fresh;
  bool dropped = false;
  DrForEachKey(list, [&](UWord key, BlockListCursor& c) {
    Math_Lib.drawCount = 0;
    BlockListCursor out;
    out.Open(fresh, key);
    bool written = false;
    for (UWord ref = c.NextItem(); ref != 0; ref = c.NextItem()) {
      DrRecord& r = records[DrTargetOf(key, ref)];
      // Once the damaged elements of the target are used up, its remaining entries hold none and
      // are left out of the new store. An entry repaired to level 0 in this step is still written
      // and can go in a later one.
      if (r.damaged <= 0) continue;
      const UWord status = c.ItemStatus();
      const UWord shape = c.ItemShape();
      std::vector<DrElement> elements = DrReadElements(c);
      const bool airfield = IsAirfieldUID(ref);
      for (DrElement& e : elements) {
        const int level = DrLevel(e.code);
        if (level == 0) continue;
        if ((e.code & kDrHeavyBit) != 0 || airfield) {
          if (level != 3 || IsBand3940Range(ref)) {
            const SLong w = Math_Lib.Rnd();
            // Draws rate repairs out of the damaged elements still to come. With 4 left and rate
            // 1, a draw below 16384 repairs (one in four); with 1 left and rate 1, any 16-bit draw
            // does.
            if (r.damaged * w < r.rate * 65536) {
              // Only the level bits change. The hit mark stays, so that a later step can lower the
              // element further.
              e.code = static_cast<UByte>((e.code & ~kDrLevelBits) | ((level - 1) << 4));
              // On an airfield one repair uses up the whole rate, so nothing more of that target
              // is repaired in this step.
              r.rate = airfield ? 0 : r.rate - 1;
            }
            --r.heavy;
          }
        }
        // Counted down whether or not the element was repaired or even eligible, as the odds rest
        // on what is still to come.
        --r.damaged;
      }
      DrWriteEntry(out, ref, status, shape, elements);
      written = true;
    }
    // The zero word ends the items of a key, since readers stop at item 0.
    if (written) out.WriteWord(0);
    if (out.DroppedWrites() > 0) dropped = true;
  });
  // A store that could not be written whole is kept as it was.
  if (dropped) return;
  // 4.
  list = std::move(fresh);
  ++repairCount;
}

bool WorldDamageStore::SetTargetDamage(UWord target, SLong level, bool exact) {
  level = std::clamp<SLong>(level, 0, 100);
  // Turns percent into points, the reverse of the 2 / 15 used when measuring: 100 percent is 750
  // points and 50 percent is 375.
  const SLong points = level * 15 / 2;
  item* t = target > 0 && target < UID_TABLE_SIZE ? ItemFromUID(target) : nullptr;
  if (t == nullptr || t->Status.size != ITEMSIZE) return false;

  // 2. Members band by band, each adding to its band's budget.
  std::vector<UWord> bands{static_cast<UWord>(GetBandFromUID(target))};
  for (UWord b : kDrPlannedBands) {
    if (std::find(bands.begin(), bands.end(), b) == bands.end()) bands.push_back(b);
  }
  std::vector<DrMember> members;
  std::vector<std::vector<std::size_t>> bandMembers(bands.size());
  std::vector<double> budget(bands.size(), 0.0);
  for (std::size_t bi = 0; bi < bands.size(); ++bi) {
    const UWord band = bands[bi];
    if (band == UID_NULL) continue;
    std::vector<UWord> uids;
    if (bi == 0) uids.push_back(target);
    const UniqueID end = UIDBandEnd(band);
    const SLong last = end == UID_NULL ? UID_TABLE_SIZE : static_cast<SLong>(end);
    for (SLong uid = band; uid < last && uid < UID_TABLE_SIZE; ++uid) {
      // Members are taken in uid order, so those after the eighth are not planned.
      if (static_cast<int>(uids.size()) >= kDrMaxPlannedMembers) break;
      if (uid == target) continue;
      item* it = ItemFromUID(static_cast<UniqueID>(uid));
      if (it == nullptr || it->SGT != target || !DrStaticLevel(*it)) continue;
      uids.push_back(static_cast<UWord>(uid));
    }
    for (UWord uid : uids) {
      item* it = ItemFromUID(uid);
      const SLong r = static_cast<SLong>(Math_Lib.Rnd()) * 100 / 65536;
      // r runs from 0 to 99, so each member adds 70 to 99.7 percent of the points. At level 50
      // that is 262.5 to about 373.9 points.
      budget[bi] += points * (0.7 + 0.003 * r);
      DrMember m;
      m.uid = uid;
      m.shape = it->shape;
      m.weight = DrWeights(it->shape, kDrMaxPlannedElements);
      m.level.assign(m.weight.size(), 0);
      m.hit.assign(m.weight.size(), false);
      bandMembers[bi].push_back(members.size());
      members.push_back(std::move(m));
    }
  }
  if (members.empty()) return false;

  // 3. Current levels from the key-0 entries.
  {
    BlockListCursor c;
    if (DrOpenKey0(list, c)) {
      for (UWord ref = c.NextItem(); ref != 0; ref = c.NextItem()) {
        // Only the first entry of a uid is read; the rewrite below matches the same one through
        // its used flags.
        auto m = std::find_if(members.begin(), members.end(),
                              [ref](const DrMember& x) { return x.uid == ref && !x.hadEntry; });
        if (m == members.end()) continue;
        m->hadEntry = true;
        const std::vector<DrElement> elements = DrReadElements(c);
        for (std::size_t i = 0; i < elements.size() && i < m->level.size(); ++i) {
          m->level[i] = DrLevel(elements[i].code);
          m->hit[i] = (elements[i].code & kDrHeavyBit) != 0;
        }
      }
    }
  }

  // 4. Band by band towards the budget.
  Math_Lib.drawCount = 0;
  for (std::size_t bi = 0; bi < bands.size(); ++bi) {
    std::vector<std::size_t> open = bandMembers[bi];
    if (open.empty()) continue;
    double current = 0;
    for (std::size_t k : open) {
      const DrMember& m = members[k];
      for (std::size_t i = 0; i < m.weight.size(); ++i) current += m.level[i] * m.weight[i];
    }
    // Without exact, a band already above its budget stays as it is, since the raising loop then
    // has nothing to do.
    if (exact && budget[bi] < current) {
      while (current > budget[bi] && !open.empty()) {
        const UWord w = Math_Lib.Rnd();
        // The high byte picks the member: with 3 open members, byte 200 gives 200 * 3 / 256 = 2.
        const std::size_t pos = ((w >> 8) & 0xFF) * open.size() / 256;
        DrMember& m = members[open[pos]];
        bool found = false;
        // Starts one past the low four bits and tries all 64 slots once, taking the first that has
        // weight and damage. A member where none is found leaves the draw, which lets the outer
        // loop end.
        for (int k = 1; k <= kDrMaxPlannedElements && !found; ++k) {
          const std::size_t slot =
              static_cast<std::size_t>(((w & 0xF) + k) % kDrMaxPlannedElements);
          if (slot >= m.weight.size() || m.weight[slot] <= 0 || m.level[slot] <= 0) continue;
          --m.level[slot];
          current -= m.weight[slot];
          m.changed = true;
          found = true;
        }
        if (!found) open.erase(open.begin() + static_cast<std::ptrdiff_t>(pos));
      }
    } else {
      while (current < budget[bi] && !open.empty()) {
        const UWord w = Math_Lib.Rnd();
        const std::size_t pos = ((w >> 12) & 0xF) * open.size() / 16;
        DrMember& m = members[open[pos]];
        SLong standing = 0;
        // Must come before the walk below: it proves that some element can still take damage, and
        // it also keeps a member without elements away from the modulo by zero.
        for (std::size_t i = 0; i < m.weight.size(); ++i) {
          if (m.level[i] < 3) standing += std::max<SLong>(m.weight[i], 0);
        }
        // Every element destroyed, or none that weighs: v would never fall.
        if (standing == 0) {
          open.erase(open.begin() + static_cast<std::ptrdiff_t>(pos));
          continue;
        }
        // A weighted pick that goes round the elements until v falls below zero. With standing
        // weights 100 and 50 and v = 260, the rest is 160, 110, 10, -40, so the second element is
        // hit. Heavier elements are hit more often.
        SLong v = w & 0x1FF;
        for (std::size_t i = 0;; i = (i + 1) % m.weight.size()) {
          if (m.level[i] >= 3 || m.weight[i] <= 0) continue;
          v -= m.weight[i];
          if (v < 0) {
            ++m.level[i];
            m.hit[i] = true;
            current += m.weight[i];
            m.changed = true;
            break;
          }
        }
      }
    }
  }

  // 5. Key 0 rewritten; the other keys follow unchanged.
  BlockList fresh;
  BlockListCursor out;
  out.Open(fresh, 0);
  {
    BlockListCursor c;
    if (DrOpenKey0(list, c)) {
      std::vector<bool> used(members.size(), false);
      for (UWord ref = c.NextItem(); ref != 0; ref = c.NextItem()) {
        const UWord status = c.ItemStatus();
        const UWord shape = c.ItemShape();
        std::vector<DrElement> elements = DrReadElements(c);
        for (std::size_t k = 0; k < members.size(); ++k) {
          if (members[k].uid != ref || used[k]) continue;
          used[k] = true;
          const DrMember& m = members[k];
          // Elements past the planned 64 keep their codes.
          for (std::size_t i = 0; i < elements.size() && i < m.level.size(); ++i) {
            elements[i].code = DrWithLevel(elements[i].code, m.level[i], m.hit[i]);
          }
          break;
        }
        DrWriteEntry(out, ref, status, shape, elements);
      }
    }
  }
  for (const DrMember& m : members) {
    // Members with an entry were rewritten above; a second entry here would duplicate the item.
    if (!m.changed || m.hadEntry) continue;
    std::vector<DrElement> elements(m.level.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
      elements[i].code = DrWithLevel(0, m.level[i], m.hit[i]);
    }
    DrWriteEntry(out, m.uid, kDrStaticStatusWord, m.shape, elements);
  }
  out.WriteWord(0);
  // Until here only the fresh list was written, so returning leaves the store untouched.
  if (out.DroppedWrites() > 0) return false;
  out.Delete();
  // The other keys' nodes move over as they are.
  BlockListNode* rest = list.head;
  // The key-0 nodes have been replaced and are freed; the first node with another key starts the
  // part that is kept.
  while (rest != nullptr && rest->key == 0) {
    BlockListNode* next = rest->next;
    BlockList::FreeNode(rest);
    rest = next;
  }
  // The old list lets go of its chain before the kept nodes are hung onto the fresh one, so that
  // no node has two owners.
  list.head = nullptr;
  BlockListNode** tail = &fresh.head;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = rest;
  list = std::move(fresh);
  return true;
}

// Not a pure query: above 225 points it also advances the counters of a production node. Callers
// that only want the number must do as SummariseTargets does.
SLong TargetDamageTotal(WorldDamageStore& store, UWord target) {
  SLong sum = 0;
  if (!DrEntryPoints(store.list, target, sum)) return 0;
  if (sum > kDrHeavyDamagePoints) {
    ItemInfoRecord* info = Node_Data.ItemInfo(target);
    if (info != nullptr && (info->flags & NODE_PRODUCTION) != 0) DrUpdateRepairCounters(*info);
  }
  return sum * 2 / 15;
}

SLong AirfieldDamage(WorldDamageStore& store, UWord airfield, SLong& total, SLong& part0,
                     SLong& part1, SLong& total2) {
  // Cleared first, so that the early return for other targets leaves them at 0.
  total = part0 = part1 = total2 = 0;
  const ItemInfoRecord* info = Node_Data.ItemInfo(airfield);
  if (info == nullptr || (info->flags & NODE_AIRFIELD) == 0) {
    return TargetDamageTotal(store, airfield);
  }
  SLong own = 0;
  DrEntryPoints(store.list, airfield, own);
  SLong parts[3] = {};
  BlockListCursor c;
  if (DrOpenKey0(store.list, c)) {
    for (UWord ref = c.NextItem(); ref != 0; ref = c.NextItem()) {
      // The airfield's own entry is already in own and would otherwise be counted twice.
      if (ref == airfield) continue;
      // A member: the campaign's record of it names the airfield as its group, or the
      // airfield's node links it.
      item* it = ref < UID_TABLE_SIZE ? ItemFromUID(ref) : nullptr;
      const bool member = (it != nullptr && it->SGT == airfield) ||
                          std::find(info->secondaries.begin(), info->secondaries.end(), ref) !=
                              info->secondaries.end();
      if (!member) continue;
      const UWord band = static_cast<UWord>(GetBandFromUID(ref));
      // Band 0x3910 has no out value of its own and shows only in the result; members of other
      // bands are left out.
      const int part = band == 0x3940 ? 0 : band == 0x3970 ? 1 : band == 0x3910 ? 2 : -1;
      if (part < 0) continue;
      const std::vector<SLong> weights = DrWeights(c.ItemShape());
      const std::vector<DrElement> elements = DrReadElements(c);
      for (std::size_t i = 0; i < elements.size() && i < weights.size(); ++i) {
        parts[part] += ElementPoints(elements[i].code, weights[i]);
      }
    }
  }
  total = own * 2 / 15;
  total2 = total;
  part0 = parts[0] * 2 / 15;
  part1 = parts[1] * 2 / 15;
  // The mean of the four measures: own 300 and parts 150, 150, 0 give total 40, part0 20, part1 20
  // and a result of 600 / 30 = 20.
  return (parts[0] + parts[1] + parts[2] + own) / 30;
}

SLong EvaluateTargetDamage(WorldDamageStore& store, UWord target) {
  ItemInfoRecord* info = Node_Data.ItemInfo(target);
  // With an empty store the node record is not written and keeps its earlier values.
  if (info == nullptr || store.list.Empty()) return 0;
  if ((info->flags & NODE_AIRFIELD) != 0) {
    SLong total = 0, part0 = 0, part1 = 0, total2 = 0;
    const SLong v = AirfieldDamage(store, target, total, part0, part1, total2);
    info->DamageAirfield(v, total, part0, part1, total2, 0);
    return v;
  }
  const SLong v = TargetDamageTotal(store, target);
  info->SetDamage(v, 0);
  return v;
}

void NodeData::UpdateTargetDamage(WorldDamageStore& store) {
  std::vector<UWord> targets;
  {
    BlockListCursor c;
    if (!DrOpenKey0(store.list, c)) return;
    for (UWord ref = c.NextItem(); ref != 0; ref = c.NextItem()) {
      // Each item is measured once even when it has several entries, because a second measure
      // would advance the repair counters again.
      if (std::find(targets.begin(), targets.end(), ref) == targets.end()) targets.push_back(ref);
    }
  }
  // The measures are the true values: the other side's view is left out while they run.
  const bool shown = showTrue;
  showTrue = false;
  for (UWord t : targets) EvaluateTargetDamage(store, t);
  // Put back to what it was, which need not have been true.
  showTrue = shown;
}

std::vector<TargetDamageSummary> SummariseTargets(WorldDamageStore& store) {
  std::vector<TargetDamageSummary> out;
  // The returned reference points into the vector and ends with the next push_back, so it is used
  // within one entry only.
  auto of = [&out](UWord target) -> TargetDamageSummary& {
    for (TargetDamageSummary& t : out) {
      if (t.target == target) return t;
    }
    out.push_back(TargetDamageSummary{target});
    return out.back();
  };
  DrForEachKey(store.list, [&](UWord key, BlockListCursor& c) {
    for (UWord ref = c.NextItem(); ref != 0; ref = c.NextItem()) {
      TargetDamageSummary& t = of(key == 0 ? ref : key);
      ++t.items;
      for (const DrElement& e : DrReadElements(c)) {
        if (DrLevel(e.code) != 0) ++t.elements;
      }
    }
  });
  // Measured as TargetDamageTotal does, but a summary leaves the repair counters alone.
  for (TargetDamageSummary& t : out) {
    SLong points = 0;
    // Reads key 0 only, so a group without an entry of its own there gets a total of 0 even when
    // its items are damaged.
    DrEntryPoints(store.list, t.target, points);
    t.total = points * 2 / 15;
  }
  return out;
}
