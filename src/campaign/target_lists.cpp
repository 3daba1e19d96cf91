// The Luftwaffe's target lists by directive row.

#include "campaign/target_lists.h"

#include <algorithm>

#include "campaign/node_data.h"
#include "world/item.h"
#include "world/unique_id.h"

namespace {

// A UID the list never takes (a marker of the built-in data, not a target).
constexpr UWord kTlExcluded = 13182;
constexpr UWord kTlConvoyBand = 10880;
// Bit 0 of the node's byte 16: the London mark.
constexpr ULong kTlLondonFlag = 0x01000000u;

struct TlNode {
  bool known = false;
  SLong seenType = 0;
  UByte seenDamage = 255;
  ULong flags = 0;
};

TlNode TlLookUp(UWord uid) {
  TlNode n;
  if (const ItemInfoRecord* r = Node_Data.ItemInfo(uid)) {
    n.known = true;
    n.seenType = r->seenType;
    n.seenDamage = r->damage2;
    n.flags = r->flags;
    return n;
  }
  // The tracked convoys keep their own records; their picture is their type.
  for (const ConvoyRecord& c : Node_Data.convoys) {
    if (c.uid != uid) continue;
    n.known = true;
    n.seenType = c.type;
    n.seenDamage = c.damage2;
    n.flags = c.flags;
    return n;
  }
  return n;
}

SLong TlItemX(SLong uid) {
  const item* it = uid > 0 && uid < UID_NULL ? ItemFromUID(static_cast<UniqueID>(uid)) : nullptr;
  return it != nullptr ? it->World.X : 0;
}

}  // namespace

LWRowBand LWRowBandOf(int row) {
  switch (row) {
    case 1:
      return {13056, 13312, false};
    case 2:
      return {11648, 12032, false};
    case 3:
      return {13408, 13440, false};
    case 4:
      return {kTlConvoyBand, 11008, false};
    case 5:
      return {11136, 11776, true};
    case 6:
      return {11136, 11648, false};
    case 7:
      return {13056, 13184, false};
    default:
      return {0, 0, false};
  }
}

SLong LWTargetKey(SLong seenType, UByte seenDamage) {
  return seenType + (seenDamage >= 90 && seenDamage <= 249 ? 32 : 0);
}

void CollectLWTargetList(LWTargetList& list, const LWRowBand& band) {
  list.fill(LWTargetEntry{});
  std::size_t held = 0;
  const bool convoys = band.first == kTlConvoyBand;
  for (SLong u = band.first; u < band.end && held < list.size(); ++u) {
    const UWord uid = static_cast<UWord>(u);
    if (uid == kTlExcluded || ItemFromUID(static_cast<UniqueID>(uid)) == nullptr) continue;
    const TlNode n = TlLookUp(uid);
    if (!n.known || ((n.flags & kTlLondonFlag) != 0) != band.london) continue;
    const SLong key = LWTargetKey(n.seenType, n.seenDamage);
    // Before entries of equal key; convoys after those further east, so that the list runs
    // along the coast.
    std::size_t at = 0;
    while (at < held) {
      const LWTargetEntry& e = list[at];
      if (e.key > key) break;
      if (e.key == key && !(convoys && TlItemX(e.uid) > TlItemX(uid))) break;
      ++at;
    }
    for (std::size_t i = held; i > at; --i) list[i] = list[i - 1];
    list[at] = LWTargetEntry{uid, key};
    ++held;
  }
}

void BuildLWTargetLists(std::array<LWTargetList, 8>& lists) {
  for (int row = 1; row <= 7; ++row) {
    CollectLWTargetList(lists[static_cast<std::size_t>(row)], LWRowBandOf(row));
  }
}
