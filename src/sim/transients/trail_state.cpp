/*
 * Turns the replay's trail block into a TrailBlock and back, and hands a read block to the engine.
 * ReadTrailState has ReadTrailBlock decode and check the whole block first, and only then writes
 * slots and launches holders, so a refused block leaves the trail table as it was. The limits on
 * slots and points are asked from the engine hooks at each read. WriteTrailBlock must put out the
 * fields in exactly the order the reader takes them.
 */
#include "sim/transients/trail_state.h"

#include <cstring>

namespace {

ULong GetU32(const UByte* p) {
  return static_cast<ULong>(p[0]) | (static_cast<ULong>(p[1]) << 8) |
         (static_cast<ULong>(p[2]) << 16) | (static_cast<ULong>(p[3]) << 24);
}

SLong GetS32(const UByte* p) {
  // Negative coordinates travel as two's complement: the bytes FE FF FF FF read back as -2.
  return static_cast<SLong>(GetU32(p));
}

UWord GetU16(const UByte* p) {
  return static_cast<UWord>(p[0] | (p[1] << 8));
}

void PutU32(std::vector<UByte>& out, ULong v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<UByte>((v >> (8 * i)) & 0xff));
}

void PutS32(std::vector<UByte>& out, SLong v) {
  PutU32(out, static_cast<ULong>(v));
}

void PutU16(std::vector<UByte>& out, UWord v) {
  out.push_back(static_cast<UByte>(v & 0xff));
  out.push_back(static_cast<UByte>(v >> 8));
}

// The slots the trail table has, at most the 32 bits of the mask.
SLong TableSlots() {
  // A negative answer counts as an empty table; a block with any slot bit set is then refused.
  const SLong slots = GetEngine3dHooks().trailSlots();
  if (slots < 0) return 0;
  return slots > 32 ? 32 : slots;
}

}  // namespace

bool MemoryByteSource::Read(UByte* out, size_t n) {
  // The subtraction cannot wrap, as at_ never passes size_, whereas at_ + n could for a huge n. A
  // short read leaves the position where it was.
  if (size_ - at_ < n) return false;
  // memcpy must not be given a null pointer even for zero bytes, and an empty source may hold one.
  if (n > 0) std::memcpy(out, data_ + at_, n);
  at_ += n;
  return true;
}

bool ReadTrailBlock(ReplayByteSource& replay, TrailBlock& block) {
  block = TrailBlock{};
  const SLong slots = TableSlots();
  const SLong points = GetEngine3dHooks().trailPointsPerSlot();
  UByte word[4];
  if (!replay.Read(word, 4)) return false;
  const ULong mask = GetU32(word);
  for (SLong slot = 0; slot < 32; ++slot) {
    if ((mask & (ULong{1} << slot)) == 0) continue;
    // With a table of 20 slots, mask 0x00100002 takes slot 1 and is refused at slot 20.
    if (slot == 0 || slot >= slots) return false;
    UByte r[TRAIL_SLOT_RECORD_BYTES];
    if (!replay.Read(r, sizeof r)) return false;
    TrailSlotState s;
    s.position = {GetS32(r), GetS32(r + 4), GetS32(r + 8)};
    s.head = GetU16(r + 12);
    s.points = GetU16(r + 14);
    s.age = GetS32(r + 16);
    s.colour = r[20];
    s.flags = r[21];
    // The head is an index and must lie below the points per slot; the point count may equal it.
    if (SLong{s.points} > points || SLong{s.head} >= points) return false;
    block.slots.push_back(slot);
    block.states.push_back(s);
  }
  UByte count[2];
  if (!replay.Read(count, 2)) return false;
  const SLong holders = GetU16(count);
  if (holders > MAX_REPLAY_TRAIL_HOLDERS) return false;
  for (SLong i = 0; i < holders; ++i) {
    UByte r[TRAIL_HOLDER_RECORD_BYTES];
    if (!replay.Read(r, sizeof r)) return false;
    TrailHolderState h;
    h.position = {GetS32(r), GetS32(r + 4), GetS32(r + 8)};
    h.slot = GetU16(r + 12);
    h.record.length = GetS32(r + 14);
    h.record.flags = r[18];
    h.record.count = r[19];
    h.record.time = GetS32(r + 20);
    h.record.life = GetS32(r + 24);
    if (h.slot < 1 || h.slot >= slots) return false;
    block.holders.push_back(h);
  }
  return true;
}

bool ReadTrailState(ReplayByteSource& replay, bool skip) {
  TrailBlock block;
  if (!ReadTrailBlock(replay, block)) return false;
  // A skipped block has still been consumed, so the stream stands at whatever follows it.
  if (skip) return true;
  const Engine3dHooks& engine = GetEngine3dHooks();
  for (size_t i = 0; i < block.slots.size(); ++i)
    engine.writeTrailSlot(block.slots[i], block.states[i]);
  for (const TrailHolderState& h : block.holders) LaunchTrailHolder(h.position, h.record, h.slot);
  return true;
}

void WriteTrailBlock(const TrailBlock& block, std::vector<UByte>& out) {
  ULong mask = 0;
  for (SLong slot : block.slots) {
    if (slot >= 0 && slot < 32) mask |= ULong{1} << slot;
  }
  PutU32(out, mask);
  // The reader pairs records with mask bits from the lowest up. Slots given as 3, 1 would make
  // mask 0x0A, and slot 1 would get the state of slot 3.
  for (size_t i = 0; i < block.slots.size() && i < block.states.size(); ++i) {
    const TrailSlotState& s = block.states[i];
    PutS32(out, s.position.X);
    PutS32(out, s.position.Y);
    PutS32(out, s.position.Z);
    PutU16(out, s.head);
    PutU16(out, s.points);
    PutS32(out, s.age);
    out.push_back(s.colour);
    out.push_back(s.flags);
  }
  PutU16(out, static_cast<UWord>(block.holders.size()));
  for (const TrailHolderState& h : block.holders) {
    PutS32(out, h.position.X);
    PutS32(out, h.position.Y);
    PutS32(out, h.position.Z);
    PutU16(out, static_cast<UWord>(h.slot));
    PutS32(out, h.record.length);
    out.push_back(h.record.flags);
    out.push_back(h.record.count);
    PutS32(out, h.record.time);
    PutS32(out, h.record.life);
  }
}
