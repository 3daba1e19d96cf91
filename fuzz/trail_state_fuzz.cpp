// The replay's trail block as the trail table takes it. The input is the block: when it reads,
// every slot it carries is written into the table, whose own block then carries the same slots
// with the same places and point counts (bounded by the table), and reads again.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine3d/engine3d_hooks_install.h"
#include "engine3d/smoke_trails.h"
#include "fuzz_support.h"
#include "sim/transients/trail_state.h"
#include "world/engine3d_hooks.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetCommonState();
  Engine3dHooks hooks;
  engine3d::FillEngine3dHooks(hooks);
  SetEngine3dHooks(hooks);
  smoke_trails::ResetForTests();
  smoke_trails::SetTrailsView(true);

  MemoryByteSource source(data, size);
  TrailBlock block;
  if (!ReadTrailBlock(source, block)) return 0;
  Check(block.slots.size() == block.states.size());
  for (size_t i = 0; i < block.slots.size(); ++i) {
    Check(block.slots[i] > 0 && block.slots[i] < smoke_trails::TABLE_SLOTS);
    smoke_trails::WriteTrailSlot(block.slots[i], block.states[i]);
  }

  std::vector<UByte> out;
  smoke_trails::SaveTrails(out);
  MemoryByteSource again(out.data(), out.size());
  TrailBlock saved;
  Check(ReadTrailBlock(again, saved));
  Check(again.Position() == out.size());
  size_t next = 0;
  for (size_t i = 0; i < block.slots.size(); ++i) {
    const TrailSlotState& s = block.states[i];
    if ((s.flags & smoke_trails::IN_USE_BIT) == 0) continue;
    Check(next < saved.slots.size() && saved.slots[next] == block.slots[i]);
    const TrailSlotState& t = saved.states[next];
    Check(t.position.X == s.position.X && t.position.Y == s.position.Y &&
          t.position.Z == s.position.Z);
    Check(t.points == s.points);
    Check((t.flags & 0x9F) == (s.flags & 0x9F));
    ++next;
  }
  Check(next == saved.slots.size());
  smoke_trails::EndTrails();
  Check(smoke_trails::FreePoints() == smoke_trails::POOL_POINTS);
  return 0;
}
