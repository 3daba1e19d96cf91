#pragma once
// The host's chunked block transfers: the front end's slot table, the campaign record and the
// state file "dcomms.dat". A block goes as a 12-byte header {int32 type, int32 chunk count,
// int32 total size} and chunks of 500 data bytes, the last carrying the remainder:
//   slot table: header 52 (to all) or 53 (to the group), chunks 54 of 524 bytes {int32 54,
//     2 x int32 0, int32 index, int32 length, byte side choice, 3 bytes 0, 500 data bytes}
//   campaign record: header 44, chunks 45 of 520 bytes {int32 45, 2 x int32 0, int32 index,
//     int32 length, 500 data bytes}
//   state file: header 34, chunks 35 laid out as 45.
// A receiver takes a block only whole: the header's size is the block's own (1134, 11590, or
// 1 byte to 16 MiB for the state file) and its count that size's; each chunk's index lies below
// the count, comes once, and carries exactly what its index must. Anything else, or a chunk that
// has not come when the time is up, fails the transfer and leaves the destination as it was.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/types.h"
#include "net/dplay.h"

namespace chunk_transfer {

constexpr SLong MSG_STATE_HEADER = 34;
constexpr SLong MSG_STATE_CHUNK = 35;
constexpr SLong MSG_CAMPAIGN_HEADER = 44;
constexpr SLong MSG_CAMPAIGN_CHUNK = 45;
constexpr SLong MSG_SLOTS_TO_ALL = 52;
constexpr SLong MSG_SLOTS_TO_GROUP = 53;
constexpr SLong MSG_SLOTS_CHUNK = 54;

constexpr size_t kChunkDataBytes = 500;
constexpr size_t kHeaderBytes = 12;
constexpr size_t kSlotChunkBytes = 524;
constexpr size_t kFileChunkBytes = 520;
constexpr size_t kSlotTableBytes = 1134;
constexpr size_t kCampaignBytes = 11590;
constexpr size_t kMaxStateFileBytes = size_t{16} << 20;
// The host aggregator's packets, which a joiner waiting for a block skips.
constexpr size_t kAggregatedPacketBytes = 141;

constexpr char kStateFileName[] = "dcomms.dat";

enum class BlockKind { SlotTable, Campaign, StateFile };

// Chunks of a block of total bytes (rounded up), and the data bytes of chunk index.
size_t ChunkCount(size_t total);
size_t ChunkLength(size_t total, size_t index);

// The wire form of a block: header then every chunk in order.
std::vector<UByte> EncodeHeader(SLong type, size_t count, size_t total);
std::vector<UByte> EncodeChunk(BlockKind kind, size_t index, const UByte* block, size_t total,
                               UByte side);

// Collects one block's chunks after its header.
class BlockAssembler {
 public:
  enum class Offer { NotMine, Taken, Bad };

  explicit BlockAssembler(BlockKind kind) : kind_(kind) {}
  // False for a header of another type or size, or with a wrong count or size.
  bool Start(const UByte* header, size_t size);
  // A message of the block's chunk type is taken or refused as bad; others are not its.
  Offer Take(const UByte* message, size_t size);
  bool Complete() const { return started_ && received_ == count_; }
  // The block, meaningful once complete.
  const std::vector<UByte>& Data() const { return data_; }
  UByte Side() const { return side_; }
  SLong HeaderType() const { return headerType_; }

 private:
  BlockKind kind_;
  bool started_ = false;
  SLong headerType_ = 0;
  size_t count_ = 0;
  size_t total_ = 0;
  size_t received_ = 0;
  UByte side_ = 0;
  std::vector<UByte> data_;
  std::vector<bool> have_;
};

// What a transfer sends and receives through, and its clock. The session's by default; tests
// give the in-memory link and a test clock.
struct Road {
  std::function<bool(const UByte* data, size_t size, DPID to)> send;
  // The next message for this machine; false when none is waiting.
  std::function<bool(DPID& from, std::vector<UByte>& data)> receive;
  std::function<uint64_t()> now;
  // Messages that are not the transfer's (none by default).
  std::function<void(DPID from, const UByte* data, size_t size)> dispatch;
  // Pause when nothing is waiting (none by default).
  std::function<void()> idle;
  DPID hostAggregator = 0;  // its messages are ignored (0: none)
  // Whether a sender is the host: a block's header or chunk from anyone else is dropped (unset:
  // every sender is taken).
  std::function<bool(DPID from)> fromHost;
  uint64_t timeoutMs = 20000;  // T
};
Road SessionRoad();

// Sends the header and every chunk in order; with stopOnFailure the first failed send ends it
// with false, otherwise every message is sent and true returned.
bool SendBlockOn(Road& road, BlockKind kind, SLong headerType, const UByte* data, size_t size,
                 DPID to, UByte side, bool stopOnFailure);
// Waits up to waitMs for a header of one of the types, then for its chunks within 2T of the
// header. out (and side) receive the block only when it came whole.
bool ReceiveBlockOn(Road& road, BlockKind kind, const std::vector<SLong>& headerTypes,
                    uint64_t waitMs, std::vector<UByte>& out, UByte* side = nullptr);
// The chunks of a block whose header has arrived.
bool CollectChunks(Road& road, BlockAssembler& assembler, std::vector<UByte>& out);

// The slot table (front end's, 1134 bytes) to all players (52) or to the group (53, after
// clearing every slot's aircraft choice and position).
bool SendBlock(const UByte* data, size_t size, bool toAll);
bool SendBlockOn(Road& road, const UByte* data, size_t size, bool toAll);
// The receiver of a slot-table header: collects the chunks and stores the table and the side
// choice. Nothing while players exist and the own status is in battle.
bool ReceiveBlock(Road& road, const UByte* header, size_t size);

// The campaign record: 44, then 24 chunks 45. To all without checking; to the group stopping
// at the first failed send.
bool SendCampaign(Road& road, bool toAll);
bool ReceiveCampaign(Road& road);

// The state file "dcomms.dat" of the save folder: 34, then chunks 35. Nothing sent (true) when
// the file cannot be read.
bool SendStateFile(Road& road, bool toAll);
// The receiver of a state-file header: the chunks, then WriteStateFile.
bool ReceiveStateFile(Road& road, const UByte* header, size_t size);
// Writes the file beside a temporary one and renames it over the old, so a failed write never
// leaves half a file; false when it could not be written.
bool WriteStateFile(const UByte* data, size_t size);
// The save folder (the install root's "Savegame" until set).
void SetSaveFolder(const std::string& folder);
std::string StateFilePath();

void ResetForTests();

}  // namespace chunk_transfer
