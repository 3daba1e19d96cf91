// The host's aggregator on the in-memory link: when an aggregated packet goes out and with which
// players' packets, the start of buffering, acknowledgements, resends and the catch-up burst.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "memory_link.h"
#include "net/aggregator.h"
#include "net/dplay.h"
#include "net/packet_rings.h"
#include "net/players.h"

namespace aggregator_test {

// Each test puts player packets into the in-memory link by hand, runs the aggregator for one or
// more ticks, then checks what player 1 received, the two kinds of ring or the frame count. The
// fixture fills the global session state with three active slots and a rate divider of 3, so a
// test that needs other values sets them before its first tick. Injected packets stay in the link
// until a tick or GetAllMessages takes them, so the order of injecting and ticking decides which
// frame they can join.
constexpr DPID kAggregator = 100;
constexpr DPID kGroup = 200;

class Agg : public ::testing::Test {
 protected:
  // Slot s belongs to DPID s + 1, and bit s of ActivePlayers stands for it. The rings are built
  // before the reset, and active is set after it, so the tests start active whatever the reset
  // leaves there.
  void SetUp() override {
    _DPlay.isHost = 1;
    _DPlay.playersCreated = 1;
    _DPlay.hostAggregator = kAggregator;
    _DPlay.gameGroup = kGroup;
    _DPlay.RateDivider = 3;
    for (int s = 0; s < 3; ++s) {
      H2H_Player[static_cast<size_t>(s)].dpid = 1 + s;
      link.AddToGroup(kGroup, 1 + s);
    }
    Player_Tables.ActivePlayers = 0b111;
    Player_Tables.activeCount = 3;
    Aggregator_Rings.Build(BUFFER_SIZE_MAX);
    _Aggregator.ResetAggregator();
    _Aggregator.active = 1;
  }

  // X carries slot + 1, which lets a test tell from the aggregated bytes whose packet lies where.
  // An acknowledgement of 0 is the default for packets that confirm nothing.
  void Packet(SLong slot, UByte count, UByte code = 0x41, UByte ack1 = 0, UByte ack2 = 0) {
    ACPACKET p;
    p.IDCode = code;
    p.Count = count;
    p.Ack1 = ack1;
    p.Ack2 = ack2;
    p.X = static_cast<UByte>(slot + 1);
    std::vector<UByte> bytes(ACPACKET_SIZE);
    WritePacket(p, bytes.data());
    link.Inject(1 + slot, kAggregator, bytes);
  }

  // What player 1 received since the last call.
  std::vector<std::vector<UByte>> Received() {
    std::vector<std::vector<UByte>> out;
    DPID from = 0;
    std::vector<UByte> data;
    while (link.Receive(1, from, data)) {
      EXPECT_EQ(from, kAggregator);
      out.push_back(data);
    }
    return out;
  }

  // The first two bytes hold one bit per slot, low byte first; bytes 5 and 0 give 0b101, slots 0
  // and 2.
  static ULong Mask(const std::vector<UByte>& p) { return p[0] | (p[1] << 8); }

  void Tick() { _Aggregator.AggregatorGetPackets(); }

  // Byte 4 of an aggregated packet is its frame count, and a ring entry holds the packet from
  // SENT_PACKET_OFFSET on. The walk starts at the current index because the oldest entry need not
  // be at 0.
  static bool SentHolds(UByte count) {
    auto& sent = Aggregator_Rings.sent;
    for (SLong i = 0; i < sent.NumEntries(); ++i)
      if (sent.At(sent.CurrIndex() + i)[SENT_PACKET_OFFSET + 4] == count) return true;
    return false;
  }

  nettest::MemoryLink link;
  // The scope refers to the link, so it is declared after it and destroyed before it.
  nettest::LinkScope scope{link};
};

TEST_F(Agg, AllPacketsInGoOutThatTick) {
  _Aggregator.started = 1;
  _Aggregator.Aggframe = 10;
  for (SLong s = 0; s < 3; ++s) Packet(s, 10);
  Tick();
  const auto got = Received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].size(), AGG_HEADER_SIZE + 3 * ACPACKET_SIZE);
  EXPECT_EQ(Mask(got[0]), 0b111u);
  EXPECT_EQ(got[0][4], 10);
  // Slot order: each packet's X byte names its slot.
  for (size_t s = 0; s < 3; ++s) EXPECT_EQ(got[0][AGG_HEADER_SIZE + 17 * s + 2], s + 1);
  EXPECT_EQ(_Aggregator.Aggframe, 11);
  EXPECT_EQ(Aggregator_Rings.sent.NumEntries(), 1);
}

// With a divider of 3 the incomplete frame is held for two ticks and leaves on the third, with the
// packets of slots 0 and 2 only.
TEST_F(Agg, OneMissingGoesOutAfterRateDividerTicksWithoutHisBit) {
  _Aggregator.started = 1;
  _Aggregator.Aggframe = 10;
  Packet(0, 10);
  Packet(2, 10);
  Tick();
  Tick();
  EXPECT_TRUE(Received().empty());
  Tick();
  const auto got = Received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(Mask(got[0]), 0b101u);
  EXPECT_EQ(got[0].size(), AGG_HEADER_SIZE + 2 * ACPACKET_SIZE);
  // Slot 1 still owes the acknowledgement; the others do not wait for it.
  const auto& e = Aggregator_Rings.sent.At(Aggregator_Rings.sent.CurrIndex());
  EXPECT_EQ(aggregator::Ack(e, 1), 0u);
  // Slot 5 has no player, so its acknowledgement counts as given from the beginning; otherwise the
  // entry could never be complete.
  EXPECT_EQ(aggregator::Ack(e, 5), 1u);
}

// At frame 5 the packet for 4 is too late and is thrown away, the one for 5 goes out alone, and
// the one for 6 stays queued until the next tick reaches its frame.
TEST_F(Agg, BeforeStartLatePacketsAreDroppedAndAReadyOneWaits) {
  _Aggregator.Aggframe = 5;
  _DPlay.RateDivider = 1;
  Packet(0, 4);
  Packet(1, 6, ID_READY_PACKET);
  Packet(2, 5);
  Tick();
  const auto got = Received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(Mask(got[0]), 0b100u);
  EXPECT_EQ(Aggregator_Rings.received[0].NumEntries(), 0);
  EXPECT_EQ(Aggregator_Rings.received[1].NumEntries(), 1);
  // Before the start nothing is kept for resending.
  EXPECT_EQ(Aggregator_Rings.sent.NumEntries(), 0);
  Tick();
  const auto next = Received();
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(Mask(next[0]), 0b010u);
  EXPECT_EQ(next[0][4], 6);
}

TEST_F(Agg, AllReadyStartsBufferingAndFrame255WrapsTo1) {
  _Aggregator.Aggframe = 255;
  for (SLong s = 0; s < 3; ++s) Packet(s, 255, ID_READY_PACKET);
  Tick();
  EXPECT_EQ(Received().size(), 1u);
  EXPECT_EQ(_Aggregator.started, 1u);
  // The count after 255 is 1; 0 is left out.
  EXPECT_EQ(_Aggregator.Aggframe, 1);
}

// The third player's ordinary packet completes frame 7, so the frame goes out and the count moves
// to 8, but a start needs a ready packet from each active player.
TEST_F(Agg, TwoReadyOfThreeDoNotStart) {
  _DPlay.RateDivider = 1;
  _Aggregator.Aggframe = 7;
  Packet(0, 7, ID_READY_PACKET);
  Packet(1, 7, ID_READY_PACKET);
  Packet(2, 7);
  Tick();
  EXPECT_EQ(_Aggregator.started, 0u);
  EXPECT_EQ(_Aggregator.Aggframe, 8);
}

TEST_F(Agg, AcksMarkTheirPacketOnlyUnknownAndAlignmentAcksChangeNothing) {
  _Aggregator.started = 1;
  _Aggregator.Aggframe = 10;
  for (SLong s = 0; s < 3; ++s) Packet(s, 10);
  Tick();
  // This refers into the ring itself, so it shows later acknowledgements, and may be read only
  // while packet 10 is still held.
  const auto& e = Aggregator_Rings.sent.At(Aggregator_Rings.sent.CurrIndex());
  Packet(0, 11, 0x41, 99, 0);
  Packet(1, 11, ID_ALIGN_PACKET, 10, 10);
  Tick();
  for (SLong s = 0; s < 3; ++s) EXPECT_EQ(aggregator::Ack(e, s), 0u) << s;
  // The 10 stands in Ack2 here and in Ack1 below; either field confirms the packet.
  Packet(1, 12, 0x41, 0, 10);
  Tick();
  EXPECT_EQ(aggregator::Ack(e, 1), 1u);
  // All three acknowledged: the packet is dropped from the ring.
  Packet(0, 12, 0x41, 10, 0);
  Packet(2, 12, 0x41, 10, 0);
  const SLong before = Aggregator_Rings.sent.NumEntries();
  Tick();
  // The same tick may add a new aggregated packet while dropping number 10, so the number of
  // entries may stay equal; SentHolds then tells that 10 is the one that went.
  EXPECT_LT(Aggregator_Rings.sent.NumEntries(), before + 1);
  EXPECT_FALSE(SentHolds(10));
}

TEST_F(Agg, DuplicatesAndBadMessagesAreNotQueued) {
  _Aggregator.started = 1;
  Packet(0, 3);
  Packet(0, 3);
  // One byte short of a packet, then two full-sized messages from senders that are none of the
  // three players.
  link.Inject(1, kAggregator, std::vector<UByte>(16, 0));
  link.Inject(77, kAggregator, std::vector<UByte>(17, 0));
  link.Inject(0, kAggregator, std::vector<UByte>(17, 0));
  _Aggregator.GetAllMessages();
  EXPECT_EQ(Aggregator_Rings.received[0].NumEntries(), 1);
  for (size_t s = 1; s < H2H_SLOTS; ++s) EXPECT_EQ(Aggregator_Rings.received[s].NumEntries(), 0);
}

TEST_F(Agg, ResendsRepeatTheBytesOnlyPastAge64AndTwiceAtMost) {
  _DPlay.RateDivider = 1;
  Player_Tables.ActivePlayers = 0b1;
  // With one active player each packet completes its frame, so every tick sends one new aggregated
  // packet.
  Player_Tables.activeCount = 1;
  _Aggregator.started = 1;
  _Aggregator.Aggframe = 1;
  link.keepLog = true;
  UByte count = 1;
  for (int t = 0; t < 65; ++t) {
    Packet(0, count++);
    Tick();
  }
  EXPECT_EQ(link.log.size(), 65u);
  const std::vector<UByte> first = link.log[0];
  for (int t = 0; t < 60; ++t) {
    Packet(0, count++);
    Tick();
  }
  // The counts run from 1 to 125 without wrapping, so equal bytes mean the same packet: one first
  // sending and two resends.
  EXPECT_EQ(std::count(link.log.begin(), link.log.end(), first), 3);
  // The resends came after the 65th packet.
  const auto second = std::find(link.log.begin() + 1, link.log.end(), first);
  EXPECT_GT(second - link.log.begin(), 65);
}

TEST_F(Agg, ThreeQueuedFromAPlayerBringAnExtraPacket) {
  _DPlay.RateDivider = 1;
  Player_Tables.ActivePlayers = 0b1;
  Player_Tables.activeCount = 1;
  _Aggregator.started = 1;
  _Aggregator.Aggframe = 20;
  // Set before the tick so that the two packets expected below are both new frames.
  _Aggregator.resendCounter = 1;
  // Frame 20 takes one of the four, the three left bring out 21 in the same tick, and 22 and 23
  // stay queued.
  for (UByte c = 20; c < 24; ++c) Packet(0, c);
  Tick();
  const auto got = Received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0][4], 20);
  EXPECT_EQ(got[1][4], 21);
  EXPECT_EQ(got[1][AGG_HEADER_SIZE + 14], 21);
  EXPECT_EQ(Aggregator_Rings.sent.NumEntries(), 2);
  EXPECT_EQ(_Aggregator.Aggframe, 22);
}

// While inactive the aggregator still empties its link but queues nothing, so no old packets pile
// up. A reset request is carried out by the next tick, which also clears it, so it works once.
TEST_F(Agg, InactiveDrainsAndResetRequestResets) {
  _Aggregator.active = 0;
  Packet(0, 1);
  Tick();
  EXPECT_EQ(link.Pending(kAggregator), 0u);
  EXPECT_EQ(Aggregator_Rings.received[0].NumEntries(), 0);
  _Aggregator.active = 1;
  _Aggregator.started = 1;
  _Aggregator.Aggframe = 40;
  _Aggregator.resetRequest = 1;
  Tick();
  EXPECT_EQ(_Aggregator.Aggframe, 0);
  EXPECT_EQ(_Aggregator.started, 0u);
  EXPECT_EQ(_Aggregator.resetRequest, 0);
}

}  // namespace aggregator_test
