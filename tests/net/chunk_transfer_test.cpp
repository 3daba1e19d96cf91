// The chunked block transfers over the in-memory link: the chunk sizes of the slot table, the
// campaign record and a state file, the joiner's skipping of aggregated packets, hostile chunks
// that fail the transfer and leave the destination as it was, and the state file written
// through a temporary file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <vector>

#include "campaign/campaign.h"
#include "memory_link.h"
#include "net/chunk_transfer.h"
#include "net/dplay.h"
#include "net/h2h_player.h"
#include "net/session_handler.h"
#include "support/temp_folder.h"
#include "world/frontend_hooks.h"

namespace {

namespace ct = chunk_transfer;
namespace fs = std::filesystem;

// The host is not a member of any group here; only the client is, so a block sent to the group or
// to all is queued once, for the client.
constexpr DPID kHost = 1;
constexpr DPID kClient = 2;
constexpr DPID kGroup = 50;

// Reads four bytes, lowest first. In a header, offset 0 holds the message type, 4 the chunk count
// and 8 the total bytes; in a chunk, 12 holds the index, 16 the length and 20 the side choice.
// Nothing checks the range, so the message must reach at least to at + 3.
uint32_t Long(const std::vector<UByte>& m, size_t at) {
  return static_cast<uint32_t>(m[at]) | static_cast<uint32_t>(m[at + 1]) << 8 |
         static_cast<uint32_t>(m[at + 2]) << 16 | static_cast<uint32_t>(m[at + 3]) << 24;
}

// Inverse of Long: SetLong(m, 12, 24) leaves the bytes 24, 0, 0, 0 from offset 12 on. The message
// keeps its size, so only the field's value is spoiled.
void SetLong(std::vector<UByte>& m, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) m[at + static_cast<size_t>(i)] = static_cast<UByte>(v >> (8 * i));
}

// The i * 7 term alone would repeat every 256 bytes; i / 251 shifts it, so byte 256 is seed + 1
// and not seed again. Chunks put at the wrong offset therefore show up when the blocks are
// compared.
std::vector<UByte> Pattern(size_t size, UByte seed) {
  std::vector<UByte> out(size);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<UByte>(seed + i * 7 + i / 251);
  return out;
}

// The slot table the front end holds in these tests.
std::vector<UByte> g_table;

// Host and client run in one process and share _DPlay, H2H_Player, Campaign::Record and g_table. A
// test therefore sends first, then overwrites the shared state, and only then receives, so that
// what it finds afterwards must have come through the messages.
class Transfer : public ::testing::Test {
 protected:
  void SetUp() override {
    link.AddToGroup(kGroup, kClient);
    link.AddToGroup(0, kClient);  // "to all" reaches the client
    link.keepLog = true;
    _DPlay.gameGroup = kGroup;
    // A known filling: a test whose transfer must fail compares the table with 0xee throughout to
    // show that nothing was stored.
    g_table.assign(ct::kSlotTableBytes, 0xee);
    FrontendHooks hooks;
    hooks.storeSlotTable = [](const UByte* data, size_t size) {
      // A table of the wrong size is refused before the assignment, so g_table is either replaced
      // whole or keeps its old bytes.
      if (size != ct::kSlotTableBytes) return false;
      g_table.assign(data, data + size);
      return true;
    };
    SetFrontendHooks(hooks);
  }
  void TearDown() override { SetFrontendHooks(FrontendHooks{}); }

  // The callbacks hold the fixture's pointer, so a road must not outlive its test. The player id
  // is copied into them: it is the sender of what goes out and picks the queue that is read.
  ct::Road RoadOf(DPID me) {
    ct::Road road;
    road.send = [this, me](const UByte* data, size_t size, DPID to) {
      return link.Send(me, to, data, size);
    };
    road.receive = [this, me](DPID& from, std::vector<UByte>& data) {
      return link.Receive(me, from, data);
    };
    // Every look at the clock is a millisecond: waits end by themselves.
    road.now = [this] {
      // The step comes before the reading, so two looks never give the same time and a wait of 200
      // ms runs out after about 200 looks, with no real sleeping. All roads of a test share this
      // one clock.
      link.Advance(1);
      return link.Now();
    };
    road.dispatch = [this](DPID, const UByte* data, size_t size) {
      // Keeps a copy of each message the receiver hands on, so a test can tell a message that was
      // passed along from one that was dropped.
      dispatched.emplace_back(data, data + size);
    };
    road.timeoutMs = 200;
    return road;
  }
  // The messages the host sent, by their length field (chunks) or header size.
  std::vector<size_t> ChunkLengths() const {
    std::vector<size_t> lengths;
    for (const auto& m : link.log) {
      // Only chunks are longer than a header, so the header is left out: the four messages of a
      // slot table give three lengths.
      if (m.size() > ct::kHeaderBytes) lengths.push_back(Long(m, 16));
    }
    return lengths;
  }

  nettest::MemoryLink link;
  std::vector<std::vector<UByte>> dispatched;
};

TEST(ChunkSizes, CountsAndLastLengths) {
  struct Case {
    size_t total, count, last;
  };
  // 1134 is 500 + 500 + 134, and 11590 is 23 * 500 + 90. The pair 500 and 501 marks the edge: an
  // exact multiple gets no empty extra chunk, and one byte more opens a second chunk of length 1.
  for (const Case c : {Case{1134, 3, 134}, Case{11590, 24, 90}, Case{1000, 2, 500}, Case{1, 1, 1},
                       Case{500, 1, 500}, Case{501, 2, 1}}) {
    EXPECT_EQ(ct::ChunkCount(c.total), c.count) << c.total;
    EXPECT_EQ(ct::ChunkLength(c.total, c.count - 1), c.last) << c.total;
    // The index equal to the count lies just past the last chunk and has length 0.
    EXPECT_EQ(ct::ChunkLength(c.total, c.count), 0u) << c.total;
  }
}

TEST_F(Transfer, SlotTableTravelsAs500500134AndArrivesWhole) {
  const std::vector<UByte> table = Pattern(ct::kSlotTableBytes, 3);
  _DPlay.sideRAF = 1;
  ct::Road host = RoadOf(kHost);
  ASSERT_TRUE(ct::SendBlockOn(host, table.data(), table.size(), true));
  // One header and three chunks.
  ASSERT_EQ(link.log.size(), 4u);
  EXPECT_EQ(Long(link.log[0], 0), 52u);
  EXPECT_EQ(Long(link.log[0], 4), 3u);
  EXPECT_EQ(Long(link.log[0], 8), 1134u);
  EXPECT_EQ(ChunkLengths(), (std::vector<size_t>{500, 500, 134}));
  for (size_t i = 1; i < 4; ++i) {
    // Even the last chunk, with 134 bytes of data, is sent at the full message size; only its
    // length field tells how much of it counts.
    EXPECT_EQ(link.log[i].size(), ct::kSlotChunkBytes);
    EXPECT_EQ(link.log[i][20], 1) << "the side choice rides in every chunk";
  }

  // Sender and receiver share this field, so it is cleared here; the 1 found at the end must have
  // come out of the chunks.
  _DPlay.sideRAF = 0;
  ct::Road client = RoadOf(kClient);
  DPID from = 0;
  std::vector<UByte> header;
  // ReceiveBlock expects a header already taken off the queue and reads only the chunks through
  // the road.
  ASSERT_TRUE(link.Receive(kClient, from, header));
  ASSERT_TRUE(ct::ReceiveBlock(client, header.data(), header.size()));
  EXPECT_EQ(g_table, table);
  EXPECT_EQ(_DPlay.sideRAF, 1);
}

// No client receives in this test, so the slot choices are cleared on the sending side, within
// SendBlockOn. The last argument, false, picks the group and with it header type 53 in place of
// 52.
TEST_F(Transfer, TheGroupHeaderClearsTheSlotChoicesFirst) {
  H2H_Player[3].aircraft = 5;
  H2H_Player[3].position = 2;
  ct::Road host = RoadOf(kHost);
  const std::vector<UByte> table = Pattern(ct::kSlotTableBytes, 9);
  ASSERT_TRUE(ct::SendBlockOn(host, table.data(), table.size(), false));
  EXPECT_EQ(Long(link.log[0], 0), 53u);
  EXPECT_EQ(H2H_Player[3].aircraft, -1);
  EXPECT_EQ(H2H_Player[3].position, -1);
}

TEST_F(Transfer, AGroupTableReachingTheCampaignLobbyMarksALateStart) {
  struct Case {
    SWord status;
    UByte late;
  };
  // Both rounds send the same kind of table to the group; only the status of the own slot differs.
  // lateStart is set to 0 each time, so the 1 of the first round cannot leak into the second.
  for (const Case c : {Case{H2H_IN_CAMPAIGN_LOBBY, 1}, Case{H2H_IN_LOBBY, 0}}) {
    link.log.clear();
    _DPlay.lateStart = 0;
    _DPlay.mySlot = 1;
    H2H_Player[1].status = c.status;
    ct::Road host = RoadOf(kHost);
    const std::vector<UByte> table = Pattern(ct::kSlotTableBytes, 4);
    ASSERT_TRUE(ct::SendBlockOn(host, table.data(), table.size(), false));
    ct::Road client = RoadOf(kClient);
    DPID from = 0;
    std::vector<UByte> header;
    ASSERT_TRUE(link.Receive(kClient, from, header));
    ASSERT_TRUE(ct::ReceiveBlock(client, header.data(), header.size()));
    EXPECT_EQ(g_table, table);
    EXPECT_EQ(_DPlay.lateStart, c.late) << c.status;
  }
  // These globals outlive the fixture, so they are put back for the tests that follow.
  H2H_Player[1].status = H2H_FREE;
  _DPlay.mySlot = 0;
}

TEST_F(Transfer, AggregatedPacketsInTheSlotTableWaitAreSkipped) {
  const std::vector<UByte> table = Pattern(ct::kSlotTableBytes, 5);
  const std::vector<UByte> aggregated(ct::kAggregatedPacketBytes, 0x2c);
  link.Inject(kHost, kClient, aggregated);
  ct::Road host = RoadOf(kHost);
  ASSERT_TRUE(ct::SendBlockOn(host, table.data(), table.size(), true));
  link.Inject(kHost, kClient, aggregated);  // after every chunk: still skipped
  ct::Road client = RoadOf(kClient);
  std::vector<UByte> got;
  // Unlike ReceiveBlock, this call waits for the header itself and takes only the header types in
  // the list, here within 200 ms.
  ASSERT_TRUE(
      ct::ReceiveBlockOn(client, ct::BlockKind::SlotTable, {ct::MSG_SLOTS_TO_ALL}, 200, got));
  EXPECT_EQ(got, table);
  EXPECT_TRUE(dispatched.empty()) << "aggregated packets go nowhere";
}

// The host aggregator's packets keep coming while a joiner waits; skipped, they still leave the
// wait bounded, before the header and between the chunks alike.
TEST_F(Transfer, ASteadyStreamOfAggregatedPacketsDoesNotHoldTheWaitOpen) {
  const std::vector<UByte> table = Pattern(ct::kSlotTableBytes, 6);
  // Without a header the stream meets the wait for the header; with the header and the first of
  // three chunks it meets the wait for the next chunk.
  for (const bool withHeader : {false, true}) {
    ct::Road client = RoadOf(kClient);
    std::vector<std::vector<UByte>> queued;
    if (withHeader) {
      queued.push_back(ct::EncodeHeader(ct::MSG_SLOTS_TO_ALL, 3, ct::kSlotTableBytes));
      queued.push_back(ct::EncodeChunk(ct::BlockKind::SlotTable, 0, table.data(), table.size(), 0));
    }
    size_t served = 0;
    // A bound of its own, so that a wait that never ends fails the test rather than hanging it.
    constexpr size_t kStreamEnd = 100000;
    // Replaces the link's queue with one that always has a message ready. The clock still moves
    // only when it is looked at, so the wait can end only if the receiver checks the time after
    // skipped packets too and does not start the wait anew for each.
    client.receive = [&](DPID& from, std::vector<UByte>& data) {
      from = kHost;
      if (served < queued.size()) {
        data = queued[served++];
        return true;
      }
      if (served >= kStreamEnd) return false;
      ++served;
      data.assign(ct::kAggregatedPacketBytes, 0x2c);
      return true;
    };
    std::vector<UByte> got;
    EXPECT_FALSE(ct::ReceiveBlockOn(client, ct::BlockKind::SlotTable, {ct::MSG_SLOTS_TO_ALL},
                                    client.timeoutMs, got))
        << withHeader;
    EXPECT_LT(served, kStreamEnd) << withHeader << ": the wait outlasted its time-out";
    // In the second round chunk 0 had been taken in, yet a part of a block is never handed out.
    EXPECT_TRUE(got.empty());
  }
}

// Only the host's blocks are taken: another player's header and chunks, arriving first, are
// dropped (not dispatched), and the host's block still arrives whole.
TEST_F(Transfer, ABlockFromSomeoneOtherThanTheHostIsDropped) {
  constexpr DPID kRogue = 3;
  const std::vector<UByte> table = Pattern(ct::kSlotTableBytes, 8);
  const std::vector<UByte> forged = Pattern(ct::kSlotTableBytes, 99);
  ct::Road rogue = RoadOf(kRogue);
  // Type, size and chunk layout are the same as the host's, so only the sender tells the two
  // blocks apart.
  ASSERT_TRUE(ct::SendBlockOn(rogue, ct::BlockKind::SlotTable, ct::MSG_SLOTS_TO_ALL, forged.data(),
                              forged.size(), kClient, 0, true));
  ct::Road host = RoadOf(kHost);
  ASSERT_TRUE(ct::SendBlockOn(host, table.data(), table.size(), true));
  // A forged chunk among the host's: its index would be taken twice.
  link.Inject(kRogue, kClient,
              ct::EncodeChunk(ct::BlockKind::SlotTable, 1, forged.data(), forged.size(), 0));
  ct::Road client = RoadOf(kClient);
  // RoadOf leaves this check unset; with it, messages from player 3 must be passed over without
  // ending the wait or using up a chunk index.
  client.fromHost = [](DPID from) { return from == kHost; };
  std::vector<UByte> got;
  ASSERT_TRUE(
      ct::ReceiveBlockOn(client, ct::BlockKind::SlotTable, {ct::MSG_SLOTS_TO_ALL}, 200, got));
  EXPECT_EQ(got, table);
  EXPECT_TRUE(dispatched.empty());
}

TEST_F(Transfer, OtherMessagesGoToTheDispatcher) {
  const std::vector<UByte> other = {99, 0, 0, 0, 1, 2};
  // Queued ahead of the header, so the receiver meets it while waiting: it must hand the message
  // on unchanged and go on waiting.
  link.Inject(kHost, kClient, other);
  ct::Road host = RoadOf(kHost);
  ASSERT_TRUE(ct::SendCampaign(host, true));
  ct::Road client = RoadOf(kClient);
  ASSERT_TRUE(ct::ReceiveCampaign(client));
  ASSERT_EQ(dispatched.size(), 1u);
  EXPECT_EQ(dispatched[0], other);
}

TEST_F(Transfer, CampaignRecordTravelsAs24ChunksAndArrivesByteIdentical) {
  const std::vector<UByte> sent = Pattern(ct::kCampaignBytes, 11);
  std::copy(sent.begin(), sent.end(), Campaign::Record.begin());
  ct::Road host = RoadOf(kHost);
  ASSERT_TRUE(ct::SendCampaign(host, false));
  EXPECT_EQ(Long(link.log[0], 0), 44u);
  EXPECT_EQ(Long(link.log[0], 4), 24u);
  const std::vector<size_t> lengths = ChunkLengths();
  ASSERT_EQ(lengths.size(), 24u);
  EXPECT_EQ(lengths.back(), 90u);
  EXPECT_EQ(std::accumulate(lengths.begin(), lengths.end(), size_t{0}), ct::kCampaignBytes);

  // The record is also the sender's source, so without this clearing the comparison would hold
  // even if nothing arrived.
  Campaign::Record.fill(0);
  ct::Road client = RoadOf(kClient);
  ASSERT_TRUE(ct::ReceiveCampaign(client));
  EXPECT_TRUE(std::equal(sent.begin(), sent.end(), Campaign::Record.begin()));
}

TEST_F(Transfer, ACampaignSendToTheGroupStopsAtTheFirstFailedSend) {
  link.refuseSends = true;
  ct::Road host = RoadOf(kHost);
  EXPECT_FALSE(ct::SendCampaign(host, false));
  // The same refusal gives the opposite result: a send to all reports success whatever the link
  // answers, so its result does not prove delivery.
  EXPECT_TRUE(ct::SendCampaign(host, true)) << "to all: sent without checking";
}

// One way of spoiling the campaign record's messages after they were encoded.
struct Hostile {
  const char* name;
  // Gets the messages in sending order: element 0 is the header and element n the chunk with index
  // n - 1, so m[3] carries index 2.
  void (*spoil)(std::vector<std::vector<UByte>>& messages);
};

// GoogleTest finds this by overload and prints the case's name in place of the raw bytes of the
// struct.
void PrintTo(const Hostile& h, std::ostream* os) {
  *os << h.name;
}

// The record has chunks 0 to 23. Index 24 is the first one out of range. A last chunk of 500 would
// end at 12000, past 11590. Giving m[5] index 3 doubles that index and leaves 4 out. A total of
// 11591 still needs 24 chunks, so the count agrees and only the total gives it away, while 25
// chunks do not fit 11590 bytes.
const Hostile kHostile[] = {
    {"index at the count", [](auto& m) { SetLong(m[3], 12, 24); }},
    {"huge index", [](auto& m) { SetLong(m[3], 12, 0x7fffffff); }},
    {"length 501", [](auto& m) { SetLong(m[2], 16, 501); }},
    {"short middle chunk", [](auto& m) { SetLong(m[2], 16, 499); }},
    {"last chunk past the total", [](auto& m) { SetLong(m[24], 16, 500); }},
    {"one index twice", [](auto& m) { SetLong(m[5], 12, 3); }},
    {"one missing", [](auto& m) { m.erase(m.begin() + 7); }},
    {"chunk message cut", [](auto& m) { m[4].resize(300); }},
    {"header total of another block", [](auto& m) { SetLong(m[0], 8, 11591); }},
    {"header count that does not fit", [](auto& m) { SetLong(m[0], 4, 25); }},
    {"header too short", [](auto& m) { m[0].resize(8); }},
};

class HostileChunks : public Transfer, public ::testing::WithParamInterface<Hostile> {};

TEST_P(HostileChunks, FailTheTransferAndLeaveTheRecordUntouched) {
  const std::vector<UByte> sent = Pattern(ct::kCampaignBytes, 21);
  std::copy(sent.begin(), sent.end(), Campaign::Record.begin());
  ct::Road host = RoadOf(kHost);
  ASSERT_TRUE(ct::SendCampaign(host, true));
  std::vector<std::vector<UByte>> messages;
  DPID from = 0;
  std::vector<UByte> m;
  while (link.Receive(kClient, from, m)) messages.push_back(m);
  // One header and 24 chunks. The assertion stops the test before a spoiler could index past the
  // end.
  ASSERT_EQ(messages.size(), 25u);
  GetParam().spoil(messages);
  for (auto& message : messages) link.Inject(kHost, kClient, message);

  // Filled only after sending, because the sender reads the same record. A receiver that copied
  // chunks straight into the record before the whole block was checked would disturb this filling.
  Campaign::Record.fill(0x5a);
  ct::Road client = RoadOf(kClient);
  EXPECT_FALSE(ct::ReceiveCampaign(client));
  EXPECT_TRUE(std::all_of(Campaign::Record.begin(), Campaign::Record.end(),
                          [](UByte b) { return b == 0x5a; }));
}

INSTANTIATE_TEST_SUITE_P(Chunks, HostileChunks, ::testing::ValuesIn(kHostile));

TEST_F(Transfer, AHostileSlotChunkLeavesTheFrontEndsTableAlone) {
  const std::vector<UByte> table = Pattern(ct::kSlotTableBytes, 1);
  ct::Road host = RoadOf(kHost);
  ASSERT_TRUE(ct::SendBlockOn(host, table.data(), table.size(), true));
  std::vector<std::vector<UByte>> messages;
  DPID from = 0;
  std::vector<UByte> m;
  while (link.Receive(kClient, from, m)) messages.push_back(m);
  // The last chunk starts at offset 1000 and may hold only 134 bytes; with 500 it would end at
  // 1500, past the table's 1134.
  SetLong(messages[3], 16, 500);  // the last chunk claims a full 500 bytes
  // Starts at 1 because the header is passed to ReceiveBlock directly.
  for (size_t i = 1; i < messages.size(); ++i) link.Inject(kHost, kClient, messages[i]);
  ct::Road client = RoadOf(kClient);
  EXPECT_FALSE(ct::ReceiveBlock(client, messages[0].data(), messages[0].size()));
  EXPECT_EQ(g_table, std::vector<UByte>(ct::kSlotTableBytes, 0xee));
}

TEST_F(Transfer, NoHeaderWithinTheWaitFails) {
  ct::Road client = RoadOf(kClient);
  std::vector<UByte> got;
  const uint64_t start = link.Now();
  EXPECT_FALSE(ct::ReceiveBlockOn(client, ct::BlockKind::Campaign, {ct::MSG_CAMPAIGN_HEADER},
                                  client.timeoutMs, got));
  // A receiver that gave up at once would return false as well; the elapsed time shows that it did
  // wait.
  EXPECT_GE(link.Now() - start, client.timeoutMs);
}

class StateFile : public Transfer {
 protected:
  void SetUp() override {
    // The base set-up must be called by hand, since this override replaces it; without it the
    // client would be in no group and the table hook would be missing.
    Transfer::SetUp();
    ct::SetSaveFolder(folder.path());
  }
  // A file that cannot be opened gives an empty vector, the same as an empty file.
  std::vector<UByte> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Opening for output truncates, so nothing of a longer earlier file remains.
  void WriteFile(const fs::path& path, const std::vector<UByte>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  testsupport::TempFolder folder;
};

TEST_F(StateFile, AThousandByteFileTravelsAsTwoChunksAndReplacesTheOld) {
  const std::vector<UByte> file = Pattern(1000, 4);
  WriteFile(ct::StateFilePath(), file);
  // In the battle the host sends the file as it stands.
  H2H_Player[0].status = H2H_IN_BATTLE;
  ct::Road host = RoadOf(kHost);
  ASSERT_TRUE(ct::SendStateFile(host, true));
  EXPECT_EQ(Long(link.log[0], 0), 34u);
  EXPECT_EQ(ChunkLengths(), (std::vector<size_t>{500, 500}));

  H2H_Player[0].status = H2H_IN_LOBBY;
  // Both ends use the same path, so the sent file is overwritten before receiving. The older file
  // is longer, 3000 bytes against 1000, so a write over it without truncation would leave a tail.
  WriteFile(ct::StateFilePath(), Pattern(3000, 8));  // the client's older file
  DPID from = 0;
  std::vector<UByte> header;
  ASSERT_TRUE(link.Receive(kClient, from, header));
  ct::Road client = RoadOf(kClient);
  EXPECT_FALSE(ct::ReceiveStateFile(client, header.data(), header.size()))
      << "written, but no campaign save to load";
  EXPECT_EQ(ReadFile(ct::StateFilePath()), file);
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    EXPECT_EQ(entry.path().filename(), "dcomms.dat") << "no temporary file is left";
  }
}

TEST_F(StateFile, TheHostsCampaignSaveArrivesAndIsLoaded) {
  // A campaign's clock as the save's reader accepts it: dated from the campaign's first day.
  Campaign::SetField(campaign_field::DATE, static_cast<SLong>(Campaign::kFirstDay));
  // Serves as a marker: 8 goes into the save, line by line the field is then set to 1, and only
  // loading the received file can bring the 8 back.
  Campaign::SetField(campaign_field::CLOCK_RATE, 8);
  ct::Road host = RoadOf(kHost);
  ASSERT_TRUE(ct::SendStateFile(host, true)) << "saved first, then sent";
  ASSERT_FALSE(link.log.empty());
  const std::vector<UByte> saved = ReadFile(ct::StateFilePath());
  EXPECT_EQ(Long(link.log[0], 8), saved.size());

  // With the file gone, the one compared below must have been written by the receiver.
  fs::remove(ct::StateFilePath());
  Campaign::SetField(campaign_field::CLOCK_RATE, 1);
  DPID from = 0;
  std::vector<UByte> header;
  ASSERT_TRUE(link.Receive(kClient, from, header));
  ct::Road client = RoadOf(kClient);
  ASSERT_TRUE(ct::ReceiveStateFile(client, header.data(), header.size()));
  EXPECT_EQ(ReadFile(ct::StateFilePath()), saved);
  EXPECT_EQ(Campaign::Field(campaign_field::CLOCK_RATE), 8);
}

TEST_F(StateFile, NothingIsSentWhenTheFileIsMissing) {
  H2H_Player[0].status = H2H_IN_BATTLE;  // in the battle nothing is saved first
  ct::Road host = RoadOf(kHost);
  // A missing file counts as success, so a caller cannot learn from the result that nothing went
  // out.
  EXPECT_TRUE(ct::SendStateFile(host, true));
  EXPECT_TRUE(link.log.empty());
}

TEST_F(StateFile, SizesOutsideTheBoundAndFailedTransfersKeepTheOldFile) {
  const std::vector<UByte> old = Pattern(700, 2);
  WriteFile(ct::StateFilePath(), old);
  // The count is worked out from each total, so the header agrees with itself and the size alone
  // must lead to the refusal: empty, one byte past the bound, and the largest 32-bit value.
  for (uint32_t total : {0u, static_cast<uint32_t>(ct::kMaxStateFileBytes + 1), 0xffffffffu}) {
    const std::vector<UByte> header =
        ct::EncodeHeader(ct::MSG_STATE_HEADER, ct::ChunkCount(total), total);
    ct::Road client = RoadOf(kClient);
    EXPECT_FALSE(ct::ReceiveStateFile(client, header.data(), header.size())) << total;
  }
  // A header that announces two chunks of which one comes.
  const std::vector<UByte> block = Pattern(1000, 6);
  // Chunk 0 brings 500 of the 1000 bytes; the second never comes, so the block stays incomplete.
  link.Inject(kHost, kClient, ct::EncodeChunk(ct::BlockKind::StateFile, 0, block.data(), 1000, 0));
  const std::vector<UByte> header = ct::EncodeHeader(ct::MSG_STATE_HEADER, 2, 1000);
  ct::Road client = RoadOf(kClient);
  EXPECT_FALSE(ct::ReceiveStateFile(client, header.data(), header.size()));
  EXPECT_EQ(ReadFile(ct::StateFilePath()), old);
}

TEST_F(StateFile, AWriteThatCannotFinishLeavesTheOldFile) {
  // Old and fresh content differ in length and seed, so a partly replaced file would not pass for
  // the old one.
  const std::vector<UByte> old = Pattern(10, 1);
  WriteFile(ct::StateFilePath(), old);
  // The temporary file's name is taken by a folder: the write fails before the rename.
  fs::create_directory(ct::StateFilePath() + ".part");
  const std::vector<UByte> fresh = Pattern(20, 2);
  EXPECT_FALSE(ct::WriteStateFile(fresh.data(), fresh.size()));
  EXPECT_EQ(ReadFile(ct::StateFilePath()), old);
  EXPECT_FALSE(ct::WriteStateFile(fresh.data(), 0));
}

}  // namespace
