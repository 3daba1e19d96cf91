// The packet rings: stepping and wrapping, the rewind of a battle's start with each player's
// history seeded from his aircraft, the lost-aircraft list and the slot look-ups.

#include <gtest/gtest.h>

#include <cstring>

#include "net/dplay.h"
#include "net/h2h_player.h"
#include "net/net_hooks_install.h"
#include "net/packet_rings.h"
#include "net/players.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/unique_id.h"

namespace packet_rings_test {

// Drives the packet rings and the tables around them through single calls, checking indexes,
// counts and stored values after each. The ring tests use rings of their own, while the later
// tests work on the program's global tables, which keep what a test writes unless it is put back.
// The battle's start tests need the aircraft in the UID table first, because the history is seeded
// by looking up each slot's UID there. CheckWrap is shared by the ring tests: it starts at the
// last index, so that one step crosses the end.
template <typename Ring>
void CheckWrap(Ring& ring, SLong capacity) {
  ring.SetCapacity(capacity);
  ASSERT_EQ(ring.Capacity(), capacity);
  ring.SetPositions(capacity - 1);
  // AdvanceCurr takes one entry off the count, so one is added first: 1 - 1 leaves the 0 expected
  // below.
  ring.IncEntries();
  ring.AdvanceCurr();
  EXPECT_EQ(ring.CurrIndex(), 0);
  EXPECT_EQ(ring.NumEntries(), 0);
  ring.ResetTemp();
  EXPECT_EQ(ring.TempIndex(), 0);
  // ResetTemp has put Temp on Curr, now 0, so one step back must come round to the last index, 4
  // in a ring of 5.
  ring.StepTempBack();
  EXPECT_EQ(ring.TempIndex(), capacity - 1);
  ring.AdvanceTemp();
  EXPECT_EQ(ring.TempIndex(), 0);
  ring.SetPositions(capacity - 1);
  ring.AdvanceNext();
  EXPECT_EQ(ring.NextIndex(), 0);
}

TEST(PacketRing, StepsWrapBothWaysAtEveryCapacity) {
  static PacketRing<HistoryEntry, HISTORY_SIZE> history;
  static PacketRing<PacketSlot, BUFFER_SIZE_MAX> slots;
  static PacketRing<UByte, ACK_QUEUE_SIZE> acks;
  CheckWrap(history, HISTORY_SIZE);
  CheckWrap(slots, BUFFER_SIZE_MAX);
  // The same ring again with less room in use: the wrap must come at the capacity set, after index
  // 4, and not at the end of the array.
  CheckWrap(slots, 5);
  CheckWrap(acks, ACK_QUEUE_SIZE);
  // Capacities outside 1..the room are bounded.
  slots.SetCapacity(1000);
  EXPECT_EQ(slots.Capacity(), BUFFER_SIZE_MAX);
  slots.SetCapacity(0);
  EXPECT_EQ(slots.Capacity(), 1);
}

TEST(PacketRing, WriteReadAndRewind) {
  static PacketRing<SpecialEvent, BUFFER_SIZE_MAX> ring;
  ring.SetCapacity(4);
  for (SLong i = 0; i < 3; ++i) {
    // Writing, counting and stepping are three separate calls. The entry is filled before Next
    // moves, as GetNext would otherwise give the following one.
    ring.GetNext()->value = i;
    ring.IncEntries();
    ring.AdvanceNext();
  }
  EXPECT_EQ(ring.NumEntries(), 3);
  EXPECT_EQ(ring.GetCurr()->value, 0);
  ring.AdvanceCurr();
  EXPECT_EQ(ring.GetCurr()->value, 1);
  // Two entries are still unread here; Rewind drops them and brings Next and Curr together.
  ring.Rewind();
  EXPECT_EQ(ring.NumEntries(), 0);
  EXPECT_EQ(ring.NextIndex(), ring.CurrIndex());
}

// Two players with aircraft in the UID table, one whose aircraft is gone.
class BattleStart : public ::testing::Test {
 protected:
  void SetUp() override {
    ActivateUIDTable();
    for (int i = 0; i < 2; ++i) {
      AirStruc& ac = aircraft[i];
      ac.uniqueID.count = static_cast<UWord>(0x100 + i);
      ac.World = {1000 * (i + 1), 2000 * (i + 1), -3000 * (i + 1)};
      ac.hdg = static_cast<Angles>(0x4000 + i);
      ac.pitch = static_cast<Angles>(0xff00);
      ac.roll = static_cast<Angles>(0x0100);
      ac.vel_ = 1500 + i;
      ASSERT_TRUE(SetUIDEntry(&ac));
      // Aircraft 0 goes to slot 0 and aircraft 1 to slot 2, so a slot number mistaken for an
      // aircraft's index shows up.
      Player_Tables.aircraftUID[static_cast<size_t>(2 * i)] = ac.uniqueID.count;
    }
    Player_Tables.aircraftUID[5] = 0x200;  // no such aircraft
  }
  // The UID table was given the addresses of the fixture's own aircraft, so the entries must go
  // before the fixture does.
  void TearDown() override {
    for (AirStruc& ac : aircraft) ClearUIDEntry(ac.uniqueID.count);
  }
  AirStruc aircraft[2];
};

TEST_F(BattleStart, HistoryBeforeNextHoldsTheStartStateUnfilled) {
  ClientRings& r = Client_Rings;
  // Left-overs of an earlier battle.
  r.PacketBuffer.At(3).PlayerData[2].IDCode = 0x41;
  r.PacketBuffer.At(3).stored[2] = 1;
  r.PacketBuffer.IncEntries();
  r.SendPackBuffer.At(7).Done = 1;
  r.SendPackBuffer.At(7).resends = 3;
  r.SendPackBuffer.IncEntries();
  r.SpecBuffer.IncEntries();
  r.history[0].At(200).filled = 1;
  // Moves the ring off its start, so the reset has to place Next afresh instead of finding it at
  // 0.
  r.history[0].SetPositions(10);

  ResetPacketBuffers();

  for (SLong i = 0; i < r.PacketBuffer.Capacity(); ++i) {
    for (int n = 0; n < H2H_SLOTS; ++n) {
      ASSERT_EQ(r.PacketBuffer.At(i).PlayerData[n].IDCode, ID_EMPTY_PACKET);
      ASSERT_EQ(r.PacketBuffer.At(i).stored[n], 0u);
    }
  }
  EXPECT_EQ(r.PacketBuffer.NumEntries(), 0);
  EXPECT_EQ(r.SendPackBuffer.NumEntries(), 0);
  EXPECT_EQ(r.SendPackBuffer.At(7).Done, 0u);
  EXPECT_EQ(r.SendPackBuffer.At(7).resends, 0);
  EXPECT_EQ(r.SpecBuffer.NumEntries(), 0);

  for (int i = 0; i < 2; ++i) {
    auto& ring = r.history[static_cast<size_t>(2 * i)];
    // Next stands 127 steps on from Curr.
    EXPECT_EQ((ring.NextIndex() - ring.CurrIndex() + HISTORY_SIZE) % HISTORY_SIZE,
              r.BufferSize - 1);
    // The entry just behind Next is the latest history a reader finds before any packet has come:
    // it has the aircraft's state, but is not marked as filled.
    const HistoryEntry& before = ring.At(ring.NextIndex() - 1);
    EXPECT_EQ(before.filled, 0);
    EXPECT_EQ(before.X, aircraft[i].World.X);
    EXPECT_EQ(before.Y, aircraft[i].World.Y);
    EXPECT_EQ(before.Z, aircraft[i].World.Z);
    EXPECT_EQ(before.heading, static_cast<SWord>(aircraft[i].hdg));
    // As a signed word 0xff00 is -256, so a negative angle is covered too.
    EXPECT_EQ(before.pitch, static_cast<SWord>(0xff00));
    EXPECT_EQ(before.roll, 0x100);
    EXPECT_EQ(before.speed, aircraft[i].vel_);
    // The whole ring is seeded, beyond Next as well, which covers entry 200 spoiled above.
    for (SLong e = 0; e < HISTORY_SIZE; ++e) ASSERT_EQ(ring.At(e).X, aircraft[i].World.X);
  }
  // The slot whose aircraft is gone: only Next moved.
  EXPECT_EQ(r.history[5].NextIndex(), r.BufferSize - 1);
  EXPECT_EQ(r.history[5].At(0).X, 0);
}

TEST_F(BattleStart, BindingMarksThePlayerAircraftAndSeeds) {
  AirStruc& ac = aircraft[1];
  // SetUp gave this aircraft to slot 2. Left there, its UID would stand in two slots and the
  // look-ups below could find 2 instead of 6.
  Player_Tables.aircraftUID[2] = 0;
  BindPlayerAircraft(&ac, 6);
  EXPECT_EQ(ac.uniqueID.commsplayer, 1);
  EXPECT_EQ(ac.uniqueID.count, 0x101);
  EXPECT_EQ(Player_Tables.aircraftUID[6], 0x101);
  // Binding seeds the slot's history by itself, with no ResetPacketBuffers in between.
  EXPECT_EQ(Client_Rings.history[6].At(0).Y, ac.World.Y);
  EXPECT_EQ(Client_Rings.history[6].At(255).speed, ac.vel_);
  EXPECT_EQ(SlotOfUID(0x101), 6);
  EXPECT_EQ(SlotOfUID16(0x101), 6);
  // Out-of-range slots change nothing.
  BindPlayerAircraft(&aircraft[0], 8);
  BindPlayerAircraft(&aircraft[0], -1);
  EXPECT_EQ(aircraft[0].uniqueID.commsplayer, 0);
}

TEST(SlotLookUps, UnknownGivesTheirNoneValues) {
  H2H_Player[3].dpid = 0x1234;
  EXPECT_EQ(SlotOfDPID(0x1234), 3);
  EXPECT_EQ(SlotOfDPID(0x9999), 8);
  // Empty slots hold 0: it names nobody.
  EXPECT_EQ(SlotOfDPID(0), 8);
  Player_Tables.aircraftUID[4] = 0x10077;
  // The two look-ups differ for an unknown UID: this one gives 0, which is also a real slot, so
  // its caller cannot tell the two apart. The 16-bit one gives 8, one past the last slot.
  EXPECT_EQ(SlotOfUID(0x4242), 0);
  EXPECT_EQ(SlotOfUID16(0x4242), 8);
  // Only the low 16 bits are compared: 0x10077 in the table matches 0x0077.
  EXPECT_EQ(SlotOfUID16(0x0077), 4);
}

TEST(LostList, MatchesKeyAndPositionTogetherAndIsBounded) {
  players::PushLost(Player_Tables, 12, 3);
  players::PushLost(Player_Tables, 14, 1);
  EXPECT_TRUE(IsLostAC(12, 3));
  EXPECT_TRUE(IsLostAC(14, 1));
  // Key 12 and position 1 are both in the list, but in different entries.
  EXPECT_FALSE(IsLostAC(12, 1));
  EXPECT_FALSE(IsLostAC(14, 3));
  EXPECT_EQ(Player_Tables.lost.front().key, 14);  // newest first
  for (int i = 0; i < 2000; ++i) players::PushLost(Player_Tables, 100 + i, 1);
  EXPECT_EQ(Player_Tables.lost.size(), LOST_LIST_MAX);
  EXPECT_FALSE(IsLostAC(12, 3));  // the oldest went
  // The last key pushed is 100 + 1999 = 2099.
  EXPECT_TRUE(IsLostAC(2099, 1));
  FreeLostList();
  EXPECT_TRUE(Player_Tables.lost.empty());
}

TEST(LostList, OnlyAMultiplayerGameNotesALoss) {
  AirStruc ac;
  ac.ai.squadronbyte = 7;
  ac.formation = 0x21;  // flight 1, place 2
  NoteLostAC(&ac);
  EXPECT_TRUE(Player_Tables.lost.empty());
  _DPlay.playersCreated = 1;
  NoteLostAC(&ac);
  // The squadron is the key, and the position counts from 1 with four places to a flight: 1 * 4 +
  // 2 + 1 = 7.
  EXPECT_TRUE(IsLostAC(7, 1 * 4 + 2 + 1));
  _DPlay.playersCreated = 0;
}

TEST(InstalledHooks, TheWorldReadsTheTablesAndFeedsTheSums) {
  NetHooks hooks;
  net::FillNetHooks(hooks);
  Player_Tables.ActivePlayers = 0x105;  // slots 0 and 2, and a bit past the eight
  Player_Tables.aircraftUID[2] = 0x8123;
  // 0x105 has bits 0, 2 and 8 set; bit 8 is cut off, leaving 0x05.
  EXPECT_EQ(hooks.playersPresent(), 0x05);
  // The hook gives the UID without its top bit: 0x8123 becomes 0x0123.
  EXPECT_EQ(hooks.playerAircraftUID(2), 0x0123);
  EXPECT_EQ(hooks.playerAircraftUID(-1), 0);
  EXPECT_EQ(hooks.playerAircraftUID(8), 0);
  _DPlay.mySlot = 3;
  EXPECT_EQ(hooks.localPlayerSlot(), 3);

  AirStruc seen;
  seen.World.X = 77;
  Persons2::PlayerSeenAC = &seen;
  hooks.accumulateACState(&seen, 1, 2);
  EXPECT_EQ(Delta_State.Deltas.X, 77);
  // The pointer is global and the aircraft local, so it is cleared before the test ends.
  Persons2::PlayerSeenAC = nullptr;

  // The radio's phrases of the players.
  std::strcpy(Player_Tables.quick[2][7], "Break left");
  std::strcpy(H2H_Player[2].name, "Ginger");
  EXPECT_STREQ(hooks.quickMessageText(2, 7), "Break left");
  // With no text to give, the hooks return null, so callers must test for it before using the
  // string.
  EXPECT_EQ(hooks.quickMessageText(2, 8), nullptr);
  EXPECT_EQ(hooks.quickMessageText(8, 0), nullptr);
  EXPECT_EQ(hooks.quickMessageText(2, 0), nullptr);
  EXPECT_STREQ(hooks.playerNameText(2), "Ginger");
  EXPECT_EQ(hooks.playerNameText(3), nullptr);
  EXPECT_EQ(hooks.playerNameText(-1), nullptr);
}

}  // namespace packet_rings_test
