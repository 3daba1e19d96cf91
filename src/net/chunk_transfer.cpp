#include "net/chunk_transfer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <fstream>
#include <system_error>
#include <thread>

#include "campaign/campaign.h"
#include "campaign/campaign_save.h"
#include "net/h2h_player.h"
#include "net/session_handler.h"
#include "net/session_messages.h"
#include "platform/os/install_root.h"
#include "world/frontend_hooks.h"

namespace chunk_transfer {

namespace {

namespace fs = std::filesystem;

// Empty means no folder was set, and StateFilePath then falls back to the install root.
std::string g_saveFolder;

// Writes the lowest byte first whatever the machine's own byte order, so 1134 (0x046E) goes out as
// 6E 04 00 00.
void PutLong(UByte* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<UByte>(v >> (8 * i));
}

// Each byte is widened to unsigned before its shift; a plain int would overflow for a top byte of
// 0x80 or more.
uint32_t GetLong(const UByte* in) {
  return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
         static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

// The -1 for a message too short to hold a type matches none of the transfer types, so callers
// need no length check of their own before comparing.
SLong MessageType(const UByte* data, size_t size) {
  return size >= 4 ? static_cast<SLong>(GetLong(data)) : SLong{-1};
}

SLong ChunkType(BlockKind kind) {
  switch (kind) {
    case BlockKind::SlotTable:
      return MSG_SLOTS_CHUNK;
    case BlockKind::Campaign:
      return MSG_CAMPAIGN_CHUNK;
    case BlockKind::StateFile:
      break;
  }
  return MSG_STATE_CHUNK;
}

size_t ChunkBytes(BlockKind kind) {
  return kind == BlockKind::SlotTable ? kSlotChunkBytes : kFileChunkBytes;
}

// The slot table's data starts four bytes later because the side byte and its three zero bytes sit
// between the length and the data.
size_t DataOffset(BlockKind kind) {
  return kind == BlockKind::SlotTable ? 24 : 20;
}

bool HeaderTypeFits(BlockKind kind, SLong type) {
  switch (kind) {
    case BlockKind::SlotTable:
      return type == MSG_SLOTS_TO_ALL || type == MSG_SLOTS_TO_GROUP;
    case BlockKind::Campaign:
      return type == MSG_CAMPAIGN_HEADER;
    case BlockKind::StateFile:
      break;
  }
  return type == MSG_STATE_HEADER;
}

bool TotalFits(BlockKind kind, size_t total) {
  switch (kind) {
    case BlockKind::SlotTable:
      return total == kSlotTableBytes;
    case BlockKind::Campaign:
      return total == kCampaignBytes;
    case BlockKind::StateFile:
      break;
  }
  // The lower bound matters as much as the upper: a total of 0 would mean 0 chunks, and an
  // assembler would count as complete before anything came. The upper bound limits what a header
  // can make the receiver allocate.
  return total >= 1 && total <= kMaxStateFileBytes;
}

bool IsTransferType(SLong type) {
  switch (type) {
    case MSG_STATE_HEADER:
    case MSG_STATE_CHUNK:
    case MSG_CAMPAIGN_HEADER:
    case MSG_CAMPAIGN_CHUNK:
    case MSG_SLOTS_TO_ALL:
    case MSG_SLOTS_TO_GROUP:
    case MSG_SLOTS_CHUNK:
      return true;
    default:
      return false;
  }
}

// Skipped while waiting: the aggregator's packets, and a block's messages that someone other
// than the host sent.
bool IsSkipped(const Road& road, DPID from, const std::vector<UByte>& data) {
  // The size alone is enough to tell these packets apart, as a transfer's messages are 12, 520 or
  // 524 bytes long and never 141.
  if (data.size() == kAggregatedPacketBytes ||
      (road.hostAggregator != 0 && from == road.hostAggregator)) {
    return true;
  }
  return road.fromHost && IsTransferType(MessageType(data.data(), data.size())) &&
         !road.fromHost(from);
}

void Dispatch(Road& road, DPID from, const std::vector<UByte>& data) {
  if (road.dispatch) road.dispatch(from, data.data(), data.size());
}

void Idle(Road& road) {
  if (road.idle) road.idle();
}

SWord OwnStatus() {
  const SLong slot = _DPlay.mySlot;
  // Without a valid own slot the status reads as free, so the in-battle and lobby tests of the
  // callers both fail.
  if (slot < 0 || slot >= H2H_SLOTS) return H2H_FREE;
  return H2H_Player[static_cast<size_t>(slot)].status;
}

bool AnyPlayers() {
  return std::any_of(H2H_Player.begin(), H2H_Player.end(),
                     [](const H2HPlayerRecord& r) { return r.status != H2H_FREE; });
}

void ClearSlotChoices() {
  for (H2HPlayerRecord& r : H2H_Player) {
    r.aircraft = -1;
    r.position = -1;
  }
}

}  // namespace

size_t ChunkCount(size_t total) {
  // Rounds up: 1134 bytes give 1633 / 500 = 3 chunks, and 11590 give 12089 / 500 = 24.
  return (total + kChunkDataBytes - 1) / kChunkDataBytes;
}

size_t ChunkLength(size_t total, size_t index) {
  const size_t count = ChunkCount(total);
  if (index >= count) return 0;
  if (index + 1 < count) return kChunkDataBytes;
  // The last chunk takes what is left: for 1134 bytes, index 2 carries 1134 - 1000 = 134. A total
  // that is a multiple of 500 ends with a full chunk.
  return total - index * kChunkDataBytes;
}

std::vector<UByte> EncodeHeader(SLong type, size_t count, size_t total) {
  std::vector<UByte> out(kHeaderBytes);
  PutLong(out.data(), static_cast<uint32_t>(type));
  PutLong(out.data() + 4, static_cast<uint32_t>(count));
  PutLong(out.data() + 8, static_cast<uint32_t>(total));
  return out;
}

std::vector<UByte> EncodeChunk(BlockKind kind, size_t index, const UByte* block, size_t total,
                               UByte side) {
  // Every chunk has the full message size, with zeros after a short last piece; the length field
  // tells how much is data. Bytes 4 to 11 are never written and stay zero.
  std::vector<UByte> out(ChunkBytes(kind), 0);
  const size_t length = ChunkLength(total, index);
  PutLong(out.data(), static_cast<uint32_t>(ChunkType(kind)));
  PutLong(out.data() + 12, static_cast<uint32_t>(index));
  PutLong(out.data() + 16, static_cast<uint32_t>(length));
  if (kind == BlockKind::SlotTable) out[20] = side;
  if (length > 0)
    std::memcpy(out.data() + DataOffset(kind), block + index * kChunkDataBytes, length);
  return out;
}

bool BlockAssembler::Start(const UByte* header, size_t size) {
  // Cleared first, so that a refused header also ends any block begun earlier and Complete stays
  // false.
  started_ = false;
  if (header == nullptr || size != kHeaderBytes) return false;
  const SLong type = MessageType(header, size);
  const size_t count = GetLong(header + 4);
  const size_t total = GetLong(header + 8);
  // The total is checked before the buffers are sized from it, and the count must be the one this
  // side works out itself. Take relies on both when it copies.
  if (!HeaderTypeFits(kind_, type) || !TotalFits(kind_, total) || count != ChunkCount(total)) {
    return false;
  }
  headerType_ = type;
  count_ = count;
  total_ = total;
  received_ = 0;
  side_ = 0;
  data_.assign(total, 0);
  have_.assign(count, false);
  started_ = true;
  return true;
}

BlockAssembler::Offer BlockAssembler::Take(const UByte* message, size_t size) {
  // The type is tested before the size, so a foreign message is passed on as NotMine, while a
  // chunk of the right type but the wrong size is Bad and ends the transfer.
  if (!started_ || MessageType(message, size) != ChunkType(kind_)) return Offer::NotMine;
  if (size != ChunkBytes(kind_)) return Offer::Bad;
  const size_t index = GetLong(message + 12);
  const size_t length = GetLong(message + 16);
  // These checks keep the copy below inside both buffers. Refusing a repeated index also keeps
  // received_ equal to the number of different chunks, which is what Complete compares with
  // count_.
  if (index >= count_ || have_[index] || length != ChunkLength(total_, index)) return Offer::Bad;
  std::memcpy(data_.data() + index * kChunkDataBytes, message + DataOffset(kind_), length);
  if (kind_ == BlockKind::SlotTable) side_ = message[20];
  have_[index] = true;
  ++received_;
  return Offer::Taken;
}

Road SessionRoad() {
  // The transfer's messages that the session's handler already took in and keeps for their
  // waits come first; every other message goes back to the handler.
  auto early = std::make_shared<std::deque<ReceivedMessage>>();
  std::deque<ReceivedMessage>& handed = Session_Handler.Handed();
  for (auto it = handed.begin(); it != handed.end();) {
    SLong type = -1;
    msg::MessageType(it->data.data(), it->data.size(), type);
    if (IsTransferType(type)) {
      early->push_back(std::move(*it));
      // erase returns the next element, so the iterator advances only in the other branch.
      it = handed.erase(it);
    } else {
      ++it;
    }
  }
  Road road;
  road.send = [](const UByte* data, size_t size, DPID to) {
    return _DPlay.SendMessage(data, static_cast<ULong>(size), to);
  };
  road.receive = [early](DPID& from, std::vector<UByte>& data) {
    if (!early->empty()) {
      from = early->front().from;
      data = std::move(early->front().data);
      early->pop_front();
      return true;
    }
    const UByte* bytes = nullptr;
    ULong size = 0;
    // System messages, which come from sender 0, are handled here and the loop goes on, so a
    // waiting transfer sees only players' messages.
    while (_DPlay.ReceiveMessage(bytes, size, from, RECEIVE_TO_PLAYER)) {
      if (from == 0) {
        Session_Handler.HandleSystemMessage(bytes, size);
        continue;
      }
      data.assign(bytes, bytes + size);
      return true;
    }
    return false;
  };
  road.now = [] {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  };
  road.dispatch = [](DPID from, const UByte* data, size_t size) {
    // The size check comes first, so the handler gets only messages that passed it.
    if (msg::CheckSize(data, size)) Session_Handler.HandleGameMessage(data, size, from);
  };
  // Keeps the waiting loops from spinning when no message is there.
  road.idle = [] {
    if (_DPlay.play) {
      _DPlay.play->WaitForMessage(_DPlay.ownPlayer, 10);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  road.hostAggregator = _DPlay.hostAggregator;
  road.fromHost = [](DPID from) { return Session_Handler.IsFromHost(from); };
  // A negative timeout is raised to 0, since the cast to unsigned would turn it into an almost
  // endless wait.
  road.timeoutMs = static_cast<uint64_t>(std::max<SLong>(_DPlay.timeout, 0));
  return road;
}

bool SendBlockOn(Road& road, BlockKind kind, SLong headerType, const UByte* data, size_t size,
                 DPID to, UByte side, bool stopOnFailure) {
  // A block of the wrong size is refused before its header goes out, so no receiver starts waiting
  // for it.
  if (!road.send || data == nullptr || !TotalFits(kind, size)) return false;
  const size_t count = ChunkCount(size);
  const std::vector<UByte> header = EncodeHeader(headerType, count, size);
  // The send stands on the left of the && so that it runs in either mode; only the reaction to a
  // failure depends on stopOnFailure.
  if (!road.send(header.data(), header.size(), to) && stopOnFailure) return false;
  for (size_t i = 0; i < count; ++i) {
    const std::vector<UByte> chunk = EncodeChunk(kind, i, data, size, side);
    if (!road.send(chunk.data(), chunk.size(), to) && stopOnFailure) return false;
  }
  return true;
}

bool CollectChunks(Road& road, BlockAssembler& assembler, std::vector<UByte>& out) {
  if (!road.receive || !road.now) return false;
  // One deadline covers all the chunks and is not extended as they arrive: with a timeoutMs of
  // 20000 the whole block has 40 seconds from this call.
  const uint64_t deadline = road.now() + 2 * road.timeoutMs;
  std::vector<UByte> data;
  while (!assembler.Complete()) {
    DPID from = 0;
    if (!road.receive(from, data)) {
      if (road.now() >= deadline) return false;
      Idle(road);
      continue;
    }
    if (IsSkipped(road, from, data)) {
      // Skipped, but a steady stream of them must not hold the wait open.
      if (road.now() >= deadline) return false;
      continue;
    }
    switch (assembler.Take(data.data(), data.size())) {
      case BlockAssembler::Offer::Taken:
        break;
      case BlockAssembler::Offer::Bad:
        return false;
      case BlockAssembler::Offer::NotMine:
        Dispatch(road, from, data);
        break;
    }
    // A block completed by the message just taken succeeds even when the time has run out
    // meanwhile.
    if (!assembler.Complete() && road.now() >= deadline) return false;
  }
  out = assembler.Data();
  return true;
}

bool ReceiveBlockOn(Road& road, BlockKind kind, const std::vector<SLong>& headerTypes,
                    uint64_t waitMs, std::vector<UByte>& out, UByte* side) {
  if (!road.receive || !road.now) return false;
  // This deadline covers the wait for the header only; CollectChunks starts its own once the
  // header is accepted.
  const uint64_t deadline = road.now() + waitMs;
  std::vector<UByte> data;
  for (;;) {
    DPID from = 0;
    if (!road.receive(from, data)) {
      if (road.now() >= deadline) return false;
      Idle(road);
      continue;
    }
    if (IsSkipped(road, from, data)) {
      if (road.now() >= deadline) return false;
      continue;
    }
    const SLong type = MessageType(data.data(), data.size());
    if (std::find(headerTypes.begin(), headerTypes.end(), type) == headerTypes.end()) {
      Dispatch(road, from, data);
      if (road.now() >= deadline) return false;
      continue;
    }
    BlockAssembler assembler(kind);
    // A header of a listed type that fails the checks ends the wait with false; no second header
    // is awaited.
    if (!assembler.Start(data.data(), data.size())) return false;
    std::vector<UByte> block;
    if (!CollectChunks(road, assembler, block)) return false;
    // The caller's buffer is touched only here, after the last chunk.
    out.swap(block);
    if (side != nullptr) *side = assembler.Side();
    return true;
  }
}

bool SendBlockOn(Road& road, const UByte* data, size_t size, bool toAll) {
  // Sending to the group drops the choices on this machine, and ReceiveBlock does the same on the
  // receiving ones when it sees header 53.
  if (!toAll) ClearSlotChoices();
  const auto side = static_cast<UByte>(_DPlay.sideRAF);
  return SendBlockOn(road, BlockKind::SlotTable, toAll ? MSG_SLOTS_TO_ALL : MSG_SLOTS_TO_GROUP,
                     data, size, toAll ? DPID{0} : _DPlay.gameGroup, side, true);
}

bool SendBlock(const UByte* data, size_t size, bool toAll) {
  Road road = SessionRoad();
  return SendBlockOn(road, data, size, toAll);
}

bool ReceiveBlock(Road& road, const UByte* header, size_t size) {
  // Refused before the header is looked at, so neither the slot choices nor the stored table
  // change during a battle.
  if (AnyPlayers() && OwnStatus() == H2H_IN_BATTLE) return false;
  BlockAssembler assembler(BlockKind::SlotTable);
  if (!assembler.Start(header, size)) return false;
  // This runs as soon as the header is accepted, before the chunks are collected, so the cleared
  // choices and the flags stand even when the transfer then fails.
  if (assembler.HeaderType() == MSG_SLOTS_TO_GROUP) {
    ClearSlotChoices();
    if (OwnStatus() == H2H_IN_CAMPAIGN_LOBBY) _DPlay.lateStart = 1;
    _DPlay.uiRefresh = 1;
  }
  std::vector<UByte> table;
  if (!CollectChunks(road, assembler, table)) return false;
  // The side is taken over only after the table was stored, so the two change together.
  if (!GetFrontendHooks().storeSlotTable(table.data(), table.size())) return false;
  _DPlay.sideRAF = assembler.Side();
  return true;
}

bool SendCampaign(Road& road, bool toAll) {
  return SendBlockOn(road, BlockKind::Campaign, MSG_CAMPAIGN_HEADER, Campaign::Record.data(),
                     Campaign::Record.size(), toAll ? DPID{0} : _DPlay.gameGroup, 0, !toAll);
}

bool ReceiveCampaign(Road& road) {
  std::vector<UByte> record;
  // The header may take one timeout to come and the chunks two more, so the call can last about
  // three timeouts.
  if (!ReceiveBlockOn(road, BlockKind::Campaign, {MSG_CAMPAIGN_HEADER}, road.timeoutMs, record)) {
    return false;
  }
  // The size check on the header makes the record exactly kCampaignBytes long here.
  std::copy(record.begin(), record.end(), Campaign::Record.begin());
  return true;
}

bool SendStateFile(Road& road, bool toAll) {
  // In the battle the file on disk is the one the mission started from.
  if (OwnStatus() != H2H_IN_BATTLE) {
    const std::vector<UByte> save = campaign_save::WriteCampaignBytes();
    // A save that cannot be written counts as nothing to send, and the old file on disk is not
    // sent in its place.
    if (!WriteStateFile(save.data(), save.size())) return true;
  }
  std::ifstream in(StateFilePath(), std::ios::binary);
  if (!in) return true;
  std::vector<UByte> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.empty() || file.size() > kMaxStateFileBytes) return true;
  return SendBlockOn(road, BlockKind::StateFile, MSG_STATE_HEADER, file.data(), file.size(),
                     toAll ? DPID{0} : _DPlay.gameGroup, 0, true);
}

bool ReceiveStateFile(Road& road, const UByte* header, size_t size) {
  // The host's own campaign is the source, so it takes no state file; a player in battle keeps the
  // file its mission started from.
  if (_DPlay.isHost != 0 || OwnStatus() == H2H_IN_BATTLE) return false;
  BlockAssembler assembler(BlockKind::StateFile);
  if (!assembler.Start(header, size)) return false;
  std::vector<UByte> file;
  if (!CollectChunks(road, assembler, file)) return false;
  if (!WriteStateFile(file.data(), file.size())) return false;
  if (OwnStatus() == H2H_IN_CAMPAIGN_LOBBY) _DPlay.lateStart = 1;
  // Loaded as a campaign save: a refused file leaves the campaign as it was.
  return campaign_save::ReadCampaignBytes(file);
}

bool WriteStateFile(const UByte* data, size_t size) {
  if (data == nullptr || size == 0 || size > kMaxStateFileBytes) return false;
  const fs::path target = StateFilePath();
  std::error_code ec;
  // The error is not looked at here: without the folder, opening the temporary file fails and
  // returns false.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  fs::path temp = target;
  // Gives "dcomms.dat.part" in the same folder, so the rename stays within one file system.
  temp += ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Pushes the buffered bytes out so that a full disk shows up in the test below, before the old
    // file is replaced.
    out.flush();
    if (!out) {
      out.close();
      fs::remove(temp, ec);
      return false;
    }
  }
  // The block above has ended, so the stream is closed by now; Windows would refuse to rename a
  // file still open for writing.
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

void SetSaveFolder(const std::string& folder) {
  g_saveFolder = folder;
}

std::string StateFilePath() {
  const fs::path folder = g_saveFolder.empty() ? fs::path(platform::os::InstallRoot()) / "Savegame"
                                               : fs::path(g_saveFolder);
  return (folder / kStateFileName).string();
}

void ResetForTests() {
  g_saveFolder.clear();
}

}  // namespace chunk_transfer
