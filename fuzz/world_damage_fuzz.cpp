// World damage stores as saves, replays and the network hand them in: the input is the store's
// nodes (key, used count, bytes). Cursors walk every key and item of it, the store is applied to
// a small world of ground targets, repaired, and measured. Nothing reads or writes outside a node
// or an item's block, and the damage stored from the world afterwards applies back unchanged.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "campaign/damage_repair.h"
#include "core/error_reporter.h"
#include "core/math_lib.h"
#include "world/world_hooks.h"
#include "world_damage_world.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

std::vector<UByte> Bytes(const BlockList& list) {
  std::vector<UByte> out;
  list.Serialise(out);
  return out;
}

// Every key and item of the list, with a copy walking beside.
void Walk(BlockList& list) {
  if (list.head == nullptr) return;
  BlockListCursor c;
  c.Open(list, list.head->key);
  Check(!c.Created());
  for (int keys = 0; keys < 4096; ++keys) {
    for (UWord ref = c.NextItem(); ref != 0; ref = c.NextItem()) {
      BlockListCursor copy;
      c.CopyTo(copy);
      UByte code = 0;
      UWord length = 0;
      const UByte* data = nullptr;
      while (copy.ReadElement(code, length, data)) {
        if (length > 0) {
          const BlockListNode* node = copy.Node();
          Check(node != nullptr && data >= node->data && data + length <= node->data + node->used);
        }
      }
    }
    if (c.NextKey() == 0) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  _Error.ResetForTests();
  world_hooks::ResetForTests();
  Math_Lib.ResetForTests();
  unique_id::ResetForTests();
  ActivateUIDTable();
  wdfuzz::InstallShapes();

  BlockList list;
  list.Deserialise(data, size);
  for (const BlockListNode* p = list.head; p != nullptr; p = p->next) {
    Check(p->used <= BlockListNode::DATA_SIZE);
  }
  Walk(list);

  {
    wdfuzz::World world;
    ApplyWorldDamage(list);
    for (std::size_t i = 0; i < world.Count(); ++i) {
      Check(world.At(i).Anim.Size() == static_cast<size_t>(wdfuzz::SizeOf(world.At(i).shape)));
    }
    std::vector<GroupDamageRecord> records;
    CollectGroupDamage(list, wdfuzz::kTarget, records);

    // What the world holds now goes round unchanged.
    BlockList stored;
    StoreWorldDamage(stored);
    const std::vector<UByte> first = Bytes(stored);
    ApplyWorldDamage(stored);
    BlockList again;
    StoreWorldDamage(again);
    Check(Bytes(again) == first);

    // Map bombing of the target on the fuzzed store.
    World_Damage.Clear();
    World_Damage.list = std::move(list);
    const SLong level = size > 0 ? data[0] & 0x7F : 0;
    World_Damage.SetTargetDamage(wdfuzz::kTarget, level, size > 1 && (data[1] & 1) != 0);
    Walk(World_Damage.list);
  }
  // Repairs and measures of what is left.
  World_Damage.Repair(size > 2 ? data[2] % 20 : 1, 2);
  Walk(World_Damage.list);
  TargetDamageTotal(World_Damage, wdfuzz::kTarget);
  TargetDamageTotal(World_Damage, wdfuzz::kLoner);
  World_Damage.Clear();
  return 0;
}
