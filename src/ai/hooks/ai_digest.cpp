/*
 * Feeds the AI's state into a running hash in a fixed order: the known aircraft, the AI global,
 * then the guns of the current live list. Aircraft and guns enter as UIDs, not pointers, so memory
 * addresses do not affect the result. Any change to the order or width of a value changes the
 * digest.
 */
#include "ai/hooks/ai_digest.h"

#include <cstring>

#include "ai/aa/aa_hooks.h"
#include "ai/aa/aa_live_list.h"
#include "ai/decisions/art_int.h"
#include "ai/engagement/known_aircraft.h"
#include "ai/common/shared_helpers.h"
#include "sim/host/world_digest.h"
#include "world/item.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "world/unique_id.h"

namespace ai {
namespace {

using world_digest::Hasher;

// A ring has a few hundred guns at most; the bound guards a ring that never closes.
constexpr SLong kMaxBlocks = UID_TABLE_SIZE / ITEM_BLOCK_SLOTS + 1;

// Hashes the bit pattern, so 0.0 and -0.0 count as different.
void Float(Hasher& h, float v) {
  uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  h.U32(bits);
}

// Free entries are hashed too, so the same aircraft in another slot gives another digest.
void KnownAircraft(Hasher& h) {
  for (SLong n = 0; n < known_aircraft::kEntries; ++n) h.U16(UidOf(known_aircraft::At(n)));
}

void Global(Hasher& h) {
  const ArtInt& a = Art_Int;
  h.S32(a.ACArrayInd);
  h.S32(a.MemberListInd);
  h.S32(a.CollisionCountdown);
  for (const AirStruc* m : a.MemberList) h.U16(UidOf(m));
  for (float d : a.MemberDist) Float(h, d);
  for (const AirStruc* m : a.NearPlayerList) h.U16(UidOf(m));
  for (const AirStruc* m : a.CollisionCheckList) h.U16(UidOf(m));
  h.S32(a.TestGunsDelay);
  h.S32(a.QuitPromptDelay);
  h.S32(a.QuitPromptTime);
}

// A gun's aim, target, launch time and rounds live in its launcher records.
void GunState(Hasher& h, const item& gun) {
  const int count = launcher_record::Count(gun);
  h.Byte(static_cast<UByte>(count));
  for (int n = 0; n < count; ++n) {
    const UByte* record = launcher_record::Record(gun, n);
    // The presence byte keeps a missing record distinct from one whose bytes follow.
    h.Byte(record != nullptr ? 1 : 0);
    if (record == nullptr) continue;
    for (int i = 0; i < launcher_record::RECORD_SIZE; ++i) h.Byte(record[i]);
  }
}

// The walk starts at the current block, so the same ring turned to another block hashes
// differently.
void Ring(Hasher& h, const ItemBlockList& ring, bool withState) {
  h.S32(ring.BlockCount());
  h.S32(ring.slot);
  const ItemBlock* block = ring.current;
  for (SLong guard = 0; block != nullptr && guard < kMaxBlocks; ++guard) {
    for (const item* it : block->slots) {
      h.U16(UidOf(it));
      if (it != nullptr && withState) GunState(h, *it);
    }
    block = block->next;
    // A closed ring ends back at its starting block; an open chain ends at null.
    if (block == ring.current) break;
  }
  h.U32(0xFFFFFFFFu);
}

void Guns(Hasher& h) {
  const LiveList* list = aa::CurrentLiveList();
  // Tells no list apart from a list with empty rings.
  h.Byte(list != nullptr ? 1 : 0);
  if (list == nullptr) return;
  Ring(h, list->live, true);
  Ring(h, list->sleep.list, false);
}

}  // namespace

void HashAiState(Hasher& hash) {
  KnownAircraft(hash);
  Global(hash);
  Guns(hash);
}

}  // namespace ai
