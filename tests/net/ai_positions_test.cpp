// The AI position packets of a game of type 2: the send list and its alternation with the own
// motion, the two halves on the wire and back, their carrying out on the receiving machine, and
// what a sender or a receiver refuses.

#include <gtest/gtest.h>

#include <vector>

#include "memory_link.h"
#include "net/ai_positions.h"
#include "net/dplay.h"
#include "net/event_packets.h"
#include "net/frame_exchange.h"
#include "net/packet_rings.h"
#include "net/players.h"
#include "world/aircraft_helpers.h"
#include "world/flight_hooks.h"
#include "world/item_air_struc.h"
#include "world/unique_id.h"

namespace ai_positions_test {

// Three AI aircraft and one player's, in a running battle of type 2 with a rate divider of 1.
class AIPositions : public ::testing::Test {
 protected:
  // The aircraft get the UIDs 0x1300 to 0x1303, and the last one is marked as a player's. The UID
  // table is activated before the entries go in, and the rings are built before the packet buffers
  // are reset.
  void SetUp() override {
    SetFrameTime(4);
    _DPlay.playersCreated = 1;
    _DPlay.gameRunning = 1;
    _DPlay.GameType = 2;
    _DPlay.RateDivider = 1;
    _DPlay.ownPlayer = 1;
    _DPlay.hostAggregator = 100;
    Client_Rings.Build();
    ActivateUIDTable();
    for (int i = 0; i < 4; ++i) {
      AirStruc& ac = aircraft[i];
      ac.uniqueID.count = static_cast<UWord>(0x1300 + i);
      ac.sectorlink = item::NeverInSector();
      ASSERT_TRUE(SetUIDEntry(&ac));
    }
    aircraft[3].uniqueID.commsplayer = 1;
    ResetPacketBuffers();
    link.keepLog = true;
  }
  // The table leads to aircraft that are members of this fixture, so their entries must go before
  // the aircraft do.
  void TearDown() override {
    for (AirStruc& ac : aircraft) ClearUIDEntry(ac.uniqueID.count);
  }
  // The packets of n frames as sent.
  std::vector<ACPACKET> Frames(int n) {
    link.log.clear();
    for (int i = 0; i < n; ++i) MakeAndSendPacket();
    std::vector<ACPACKET> out;
    for (const auto& bytes : link.log) {
      ACPACKET p;
      // Packets of earlier frames can be sent again and appear in the log; their counts lie below
      // first and are left out. After Frames(2) the next call takes counts from 2 on. This holds
      // while a test stays below 256 frames, as the count is one byte.
      if (ReadPacket(bytes.data(), bytes.size(), p) && p.Count >= first) out.push_back(p);
    }
    first = static_cast<UByte>(first + n);
    return out;
  }
  // X is the high byte and Y the low one: 0x13 and 0x01 give 0x1301.
  static UWord UidOf(const ACPACKET& p) { return static_cast<UWord>(p.X << 8 | p.Y); }

  AirStruc aircraft[4];
  nettest::MemoryLink link;
  nettest::LinkScope scope{link};
  UByte first = 0;
};

// Queueing an aircraft again keeps its first place and adds no second entry, and a null pointer is
// ignored.
TEST_F(AIPositions, AnAircraftIsQueuedOnce) {
  AddAIPositionToSend(&aircraft[0]);
  AddAIPositionToSend(&aircraft[1]);
  AddAIPositionToSend(&aircraft[0]);
  AddAIPositionToSend(nullptr);
  ASSERT_EQ(AI_Positions.MyAIACPositionsToSend.size(), 2u);
  EXPECT_EQ(AI_Positions.MyAIACPositionsToSend[0].uid, 0x1300);
  EXPECT_EQ(AI_Positions.MyAIACPositionsToSend[1].uid, 0x1301);
}

TEST_F(AIPositions, HalvesAlternateWithTheOwnMotion) {
  AddAIPositionToSend(&aircraft[0]);
  AddAIPositionToSend(&aircraft[1]);
  const std::vector<ACPACKET> sent = Frames(10);
  ASSERT_EQ(sent.size(), 10u);
  // A first, own, A second, own, B first, own, B second, own, then own motion only.
  const UByte codes[10] = {253, 0, 254, 0, 253, 0, 254, 0, 0, 0};
  // The zeros mark frames of own motion, whose UID is not compared.
  const UWord uids[10] = {0x1300, 0, 0x1300, 0, 0x1301, 0, 0x1301, 0, 0, 0};
  for (size_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sent[i].Count, i);
    if (codes[i] != 0) {
      EXPECT_EQ(sent[i].IDCode, codes[i]);
      EXPECT_EQ(UidOf(sent[i]), uids[i]);
    } else {
      EXPECT_LT(sent[i].IDCode, EXTRA_AI_POSITION_1);
    }
  }
  // An aircraft leaves the list once its second half is sent; to be reported again it must be
  // queued again.
  EXPECT_TRUE(AI_Positions.MyAIACPositionsToSend.empty());
}

TEST_F(AIPositions, OnlyAGameOfTypeTwoSendsPositions) {
  _DPlay.GameType = 1;
  AddAIPositionToSend(&aircraft[0]);
  for (const ACPACKET& p : Frames(4)) EXPECT_LT(p.IDCode, EXTRA_AI_POSITION_1);
  // The game type is checked when sending, not when queueing, so the entry stays in the list.
  EXPECT_EQ(AI_Positions.MyAIACPositionsToSend.size(), 1u);
}

TEST_F(AIPositions, AHeadThatCannotBeReportedIsDroppedForTheOwnMotion) {
  struct Case {
    const char* what;
    void (*spoil)(AirStruc& ac);
  } cases[] = {
      {"dead", [](AirStruc& ac) { ac.Status.deaded = 1; }},
      {"a player's", [](AirStruc& ac) { ac.uniqueID.commsplayer = 1; }},
      {"gone", [](AirStruc& ac) { ClearUIDEntry(ac.uniqueID.count); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case before ended with only the first half of 0x1301 sent, so the sender is reset and
    // the head restored before the next one.
    ai_positions::ResetForTests();
    AirStruc& head = aircraft[0];
    head.Status.deaded = 0;
    head.uniqueID.commsplayer = 0;
    SetUIDEntry(&head);
    AddAIPositionToSend(&head);
    AddAIPositionToSend(&aircraft[1]);
    // The head is spoiled after it was queued, so it is the sending that must notice it. Dropping
    // it uses up that frame for the own motion, and the next aircraft's first half follows one
    // frame later.
    c.spoil(head);
    const std::vector<ACPACKET> sent = Frames(2);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_LT(sent[0].IDCode, EXTRA_AI_POSITION_1);
    EXPECT_EQ(sent[1].IDCode, EXTRA_AI_POSITION_1);
    EXPECT_EQ(UidOf(sent[1]), 0x1301);
  }
}

TEST_F(AIPositions, AnAircraftLostBetweenTheHalvesIsDropped) {
  AddAIPositionToSend(&aircraft[0]);
  AddAIPositionToSend(&aircraft[1]);
  // These two frames carry the first half of 0x1300 and the own motion, so its second half would
  // be due next.
  Frames(2);
  aircraft[0].uniqueID.commsplayer = 1;
  const std::vector<ACPACKET> sent = Frames(2);
  // The own motion takes the place of the second half that is no longer sent, and the following
  // aircraft starts with its first half.
  EXPECT_LT(sent[0].IDCode, EXTRA_AI_POSITION_1);
  EXPECT_EQ(sent[1].IDCode, EXTRA_AI_POSITION_1);
  EXPECT_EQ(UidOf(sent[1]), 0x1301);
}

TEST_F(AIPositions, MinusOneTravelsAsFourFFBytesAndComesBack) {
  AIPositionNode n;
  n.uid = 0x1301;
  n.X = -1;
  n.Y = 0x01020304;
  n.heading = 0x1234;
  n.roll = static_cast<SWord>(0xABCD);
  ACPACKET p;
  p.Count = 77;
  p.Ack1 = 5;
  ai_positions::WriteFirstHalf(n, p);
  UByte wire[ACPACKET_SIZE];
  WritePacket(p, wire);
  // X is spread over bytes 4, 0, 9 and 10, so -1 fills these four with 0xFF and must be read back
  // as an ordinary value. Y lies in bytes 5, 6, 7 and 1, high byte first: 01 02 03 04.
  EXPECT_EQ(wire[4], 0xFF);
  EXPECT_EQ(wire[0], 0xFF);
  EXPECT_EQ(wire[9], 0xFF);
  EXPECT_EQ(wire[10], 0xFF);
  EXPECT_EQ(wire[8], 253);
  EXPECT_EQ(wire[1], 0x04);
  EXPECT_EQ(wire[5], 0x01);
  EXPECT_EQ(wire[6], 0x02);
  EXPECT_EQ(wire[7], 0x03);
  EXPECT_EQ(wire[13], 0xAB);
  // The frame fields stay.
  EXPECT_EQ(p.Count, 77);
  EXPECT_EQ(p.Ack1, 5);

  Process1stAIACPositionPacket(p, 2);
  ASSERT_EQ(AI_Positions.AIACPositions[2].size(), 1u);
  const AIPositionNode& got = AI_Positions.AIACPositions[2][0];
  EXPECT_EQ(got.X, -1);
  EXPECT_EQ(got.Y, 0x01020304);
  EXPECT_EQ(got.heading, 0x1234);
  // The first half carries only the high byte of the roll, so 0xABCD arrives as 0xAB00 until the
  // second half adds the low byte.
  EXPECT_EQ(static_cast<UWord>(got.roll), 0xAB00);
  // A value of 1 marks a node that has its first half and still waits for the second.
  EXPECT_EQ(got.extrainfo, 1);
}

TEST_F(AIPositions, BothHalvesSetTheAircraftOnce) {
  // The hooks are lambdas without captures, so they can count only in static variables; these are
  // set to 0 on each run because they outlive the test.
  static int syncs = 0;
  static int steps = 0;
  syncs = steps = 0;
  // Starts from the present hooks and replaces two, so the others keep working.
  FlightHooks flight = GetFlightHooks();
  flight.syncFromItem = [](AirStruc&) { ++syncs; };
  flight.acmBase = [](AirStruc&) { ++steps; };
  SetFlightHooks(flight);
  AIPositionNode n;
  n.uid = 0x1302;
  n.X = -123456;
  n.Y = 250000;
  n.Z = 987654321;
  n.pitch = -300;
  n.heading = 16000;
  n.roll = static_cast<SWord>(0x8001);
  n.speed = 0;
  // The halves may arrive in either order; the one that completes the pair places the aircraft and
  // empties the slot's list.
  for (bool secondFirst : {false, true}) {
    SCOPED_TRACE(secondFirst);
    ACPACKET a;
    ACPACKET b;
    ai_positions::WriteFirstHalf(n, a);
    ai_positions::WriteSecondHalf(n, b);
    AirStruc& ac = aircraft[2];
    // Cleared so that the second round cannot pass on the position left by the first.
    ac.World = {};
    if (secondFirst) {
      Process2ndAIACPositionPacket(b, 1);
      Process1stAIACPositionPacket(a, 1);
    } else {
      Process1stAIACPositionPacket(a, 1);
      Process2ndAIACPositionPacket(b, 1);
    }
    EXPECT_TRUE(AI_Positions.AIACPositions[1].empty());
    EXPECT_EQ(ac.World.X, n.X);
    EXPECT_EQ(ac.World.Y, n.Y);
    EXPECT_EQ(ac.World.Z, n.Z);
    // Only the low 16 bits are compared, as signed: -300 is 0xFED4 there.
    EXPECT_EQ(static_cast<SWord>(static_cast<UWord>(ac.pitch)), n.pitch);
    EXPECT_EQ(static_cast<SWord>(static_cast<UWord>(ac.hdg)), n.heading);
    // The second half first leaves only the first half's high byte of the roll.
    EXPECT_EQ(static_cast<UWord>(ac.roll), secondFirst ? 0x8000 : 0x8001);
  }
  // Two rounds give two calls of each hook, so a single half sets nothing in motion and a pair
  // does so once.
  EXPECT_EQ(syncs, 2);
  EXPECT_EQ(steps, 2);
}

// An aircraft waiting for its take-off on the field takes its place from the halves; its flight
// model is not run, which would take it for flying at no speed and crash it on every machine.
TEST_F(AIPositions, AnAircraftInItsTakeOffIsPlacedButNotFlown) {
  // One counter serves both hooks, so 0 at the end proves that neither ran.
  static int steps = 0;
  steps = 0;
  FlightHooks flight = GetFlightHooks();
  flight.syncFromItem = [](AirStruc&) { ++steps; };
  flight.acmBase = [](AirStruc&) { ++steps; };
  SetFlightHooks(flight);
  AirStruc& ac = aircraft[2];
  ac.SetMoveCode(4);
  AIPositionNode n;
  n.uid = 0x1302;
  n.X = 30001662;
  n.Y = 1;
  n.Z = 39939041;
  n.heading = 16000;
  ACPACKET a;
  ACPACKET b;
  ai_positions::WriteFirstHalf(n, a);
  ai_positions::WriteSecondHalf(n, b);
  Process1stAIACPositionPacket(a, 1);
  Process2ndAIACPositionPacket(b, 1);
  EXPECT_EQ(ac.World.X, n.X);
  EXPECT_EQ(ac.World.Z, n.Z);
  EXPECT_EQ(steps, 0);
  // Being placed does not end the take-off: the move code stays as it was.
  EXPECT_EQ(ac.MoveCode(), 4);
}

TEST_F(AIPositions, HalvesForAircraftThatAreNotLivingAIAreIgnored) {
  aircraft[1].Status.deaded = 1;
  // Each UID is one that must not be moved by a position from the network, including the two ends
  // of the 16-bit range.
  const UWord uids[] = {0x1303 /* a player's */, 0x1301 /* dead */, 0x1310 /* none */, 0, 0xFFFF};
  for (UWord uid : uids) {
    SCOPED_TRACE(uid);
    AIPositionNode n;
    n.uid = uid;
    ACPACKET a;
    ACPACKET b;
    ai_positions::WriteFirstHalf(n, a);
    ai_positions::WriteSecondHalf(n, b);
    Process2ndAIACPositionPacket(b, 0);
    Process1stAIACPositionPacket(a, 0);
    EXPECT_TRUE(AI_Positions.AIACPositions[0].empty());
  }
  // Outside a battle nothing is taken either.
  _DPlay.gameRunning = 0;
  AIPositionNode n;
  n.uid = 0x1300;
  ACPACKET a;
  ai_positions::WriteFirstHalf(n, a);
  Process1stAIACPositionPacket(a, 0);
  // Slots 8 and -1 lie just outside the table, so they must be refused before they are used as an
  // index.
  Process1stAIACPositionPacket(a, 8);
  Process1stAIACPositionPacket(a, -1);
  EXPECT_TRUE(AI_Positions.AIACPositions[0].empty());
}

TEST_F(AIPositions, HalvesArriveThroughTheEventArea) {
  AIPositionNode n;
  n.uid = 0x1300;
  n.X = 4242;
  ACPACKET a;
  ai_positions::WriteFirstHalf(n, a);
  // The packet's code leads it to the first-half handler. The aircraft passed along is the sending
  // player's; the one being reported is named by the UID in the packet, and the node is kept under
  // the sender's slot, 5.
  ProcessExtraPacket(a, &aircraft[3], 5);
  ASSERT_EQ(AI_Positions.AIACPositions[5].size(), 1u);
  EXPECT_EQ(AI_Positions.AIACPositions[5][0].X, 4242);
  // Removing tells whether there was something to remove: true once, then false, and false for a
  // slot outside the table.
  EXPECT_TRUE(RemoveAIPosition(0x1300, 5));
  EXPECT_FALSE(RemoveAIPosition(0x1300, 5));
  EXPECT_FALSE(RemoveAIPosition(0x1300, 9));
}

}  // namespace ai_positions_test
