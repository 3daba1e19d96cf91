#pragma once
// The replay's trail block: the state of every used slot of the 3D engine's trail table and the
// trail holders that carry detached trails. The reader and the writer of the block stand side by
// side. Every field is little-endian with an explicit width:
//   uint32 slot mask (bit n: slot n follows; slot 0 is the engine's scratch slot and never used)
//   per set bit, lowest first: int32 X, Y, Z; uint16 head; uint16 points; int32 age;
//                              uint8 colour; uint8 flags                          (22 bytes)
//   uint16 holder count (at most 256)
//   per holder: int32 X, Y, Z; uint16 slot; int32 length; uint8 flags; uint8 count;
//               int32 time; int32 life                                            (28 bytes)
// The block is replay data, outside input: slots are bounded by the trail table, the head and
// point count by its points per slot, the holder count by 256.

#include <cstddef>
#include <vector>

#include "core/types.h"
#include "sim/transients/transient_launch.h"
#include "world/engine3d_hooks.h"

// Where the replay's bytes come from: the replay's block reader, or memory.
class ReplayByteSource {
 public:
  virtual ~ReplayByteSource() = default;
  // The next n bytes; false when the stream has fewer (or fails).
  virtual bool Read(UByte* out, size_t n) = 0;
};

class MemoryByteSource : public ReplayByteSource {
 public:
  MemoryByteSource(const UByte* data, size_t size) : data_(data), size_(size) {}
  bool Read(UByte* out, size_t n) override;
  size_t Position() const { return at_; }

 private:
  const UByte* data_;
  size_t size_;
  size_t at_ = 0;
};

constexpr size_t TRAIL_SLOT_RECORD_BYTES = 22;
constexpr size_t TRAIL_HOLDER_RECORD_BYTES = 28;
constexpr SLong MAX_REPLAY_TRAIL_HOLDERS = 256;

// A trail holder as the block carries it.
struct TrailHolderState {
  Coords3D position;
  SLong slot = 0;
  ReplayTrailRecord record;
};

// The block as read: the slots with their states, the holders.
struct TrailBlock {
  std::vector<SLong> slots;
  std::vector<TrailSlotState> states;
  std::vector<TrailHolderState> holders;
};

// ReadTrailState: the whole block is read and checked; then, unless skipping, each slot's state
// goes into the trail table and each holder becomes a trail holder (LaunchTrailHolder). False
// when the stream ends early or a field lies outside its bounds; then nothing is applied.
bool ReadTrailState(ReplayByteSource& replay, bool skip);
// The reading alone (tests, the fuzz target): false as above.
bool ReadTrailBlock(ReplayByteSource& replay, TrailBlock& block);
// The block written (slots in the order given, which must ascend).
void WriteTrailBlock(const TrailBlock& block, std::vector<UByte>& out);
