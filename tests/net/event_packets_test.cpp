// The event area of the player packets: record lengths and wire forms, what one frame packs from
// the queues, the carrying out of records and their bounds, kills and score lines.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

#include "../ai/support/temp_dir.h"
#include "core/debug_trace.h"
#include "net/dplay.h"
#include "net/event_packets.h"
#include "net/packet_rings.h"
#include "net/players.h"
#include "sound/radio_message.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/unique_id.h"
#include "world/world_hooks.h"

namespace event_packets_test {

// Lays the packet's six record bytes side by side. IDCode doubles as the first byte of the first
// record, so offsets 0 to 5 here are offsets into the area.
std::array<UByte, 6> Area(const ACPACKET& p) {
  return {p.IDCode, p.Event[0], p.Event[1], p.Event[2], p.Event[3], p.Event[4]};
}

// The reverse of Area: it fills only the six record bytes, and a test that needs another field,
// such as Shift, sets it afterwards.
ACPACKET FromArea(std::array<UByte, 6> a) {
  ACPACKET p;
  p.IDCode = a[0];
  for (size_t k = 0; k < 5; ++k) p.Event[k] = a[k + 1];
  return p;
}

// Length 0 marks a code that has no record. Codes 64, 80 and 128 are looked up bare: 81, which is
// 80 with a data bit set, gives 0, so the data bits must be masked off before the lookup.
TEST(PacketLength, CodesOfEachLengthAndUnusedCodes) {
  const struct {
    UByte code;
    SLong length;
  } table[] = {{0, 1},   {192, 1}, {196, 1}, {203, 1}, {207, 1}, {209, 1}, {216, 1}, {201, 2},
               {215, 2}, {197, 3}, {199, 3}, {204, 3}, {205, 3}, {210, 3}, {64, 4},  {80, 4},
               {198, 4}, {202, 4}, {208, 4}, {128, 6}, {213, 6}, {253, 6}, {254, 6}, {200, 0},
               {206, 0}, {211, 0}, {212, 0}, {214, 0}, {255, 0}, {1, 0},   {81, 0}};
  for (const auto& row : table) EXPECT_EQ(PacketLength(row.code), row.length) << int(row.code);
}

// The fields fill the six bytes exactly: 2 code bits, 14 victim, 9 place, 3 strength, 6 kind and
// 14 attacker make 48. The alternating patterns show up a bit that slips into a neighbouring
// field.
TEST(EventRecords, HitRoundTripsEveryFieldAtItsExtremes) {
  const HitEvent cases[] = {
      {128, 0x3fff, 0x1ff, 7, 63, 0x3fff},
      {128, 1, 0, 0, 0, 0},
      {128, 0x2aaa, 0x155, 5, 42, 0x1555},
      {128, 0x1555, 0x0aa, 2, 21, 0x2aaa},
  };
  for (const HitEvent& h : cases) {
    UByte bytes[6] = {};
    events::EncodeHit(h, bytes);
    EXPECT_EQ(bytes[0] & 0xc0, 0x80);
    const HitEvent back = events::DecodeHit(bytes);
    EXPECT_EQ(back.victim, h.victim);
    EXPECT_EQ(back.place, h.place);
    EXPECT_EQ(back.strength, h.strength);
    EXPECT_EQ(back.kind, h.kind);
    EXPECT_EQ(back.attacker, h.attacker);
  }
}

// Four code bits and two 14-bit fields make the 32 bits of a four-byte record, so the low half of
// the first byte already belongs to the data.
TEST(EventRecords, DecisionRoundTripsTargetAndWordAtTheirExtremes) {
  const DecisionEvent cases[] = {
      {80, 0x3fff, 0x3fff}, {80, 0, 0}, {80, 0x2aaa, 0x1555}, {80, 0x1555, 0x2aaa}};
  for (const DecisionEvent& d : cases) {
    UByte bytes[4] = {};
    events::EncodeDecision(d, bytes);
    EXPECT_EQ(bytes[0] >> 4, 5);
    const DecisionEvent back = events::DecodeDecision(bytes);
    EXPECT_EQ(back.target, d.target);
    EXPECT_EQ(back.decision, d.decision);
  }
}

// Twelve magnitude bits and a sign for each of three values take 39 of the 40 bits behind the code
// byte. The lowest three bits are lost: 12345 comes back as 12344, and -7 as 0.
TEST(EventRecords, ControlsKeepTheMagnitudesBits3To14AndTheSign) {
  const SLong values[][3] = {
      {32767, -32767, 0}, {-32768, 40000, -7}, {12345, -23456, 7000}, {8, -8, 0x5558}};
  for (const auto& v : values) {
    UByte bytes[6] = {};
    events::EncodeControls(v[0], v[1], v[2], bytes);
    EXPECT_EQ(bytes[0], EXTRA_CONTROLS);
    SLong out[3] = {};
    events::DecodeControls(bytes, out[0], out[1], out[2]);
    for (int k = 0; k < 3; ++k) {
      // The limit has to come before the mask. 40000 becomes 32767 and then 32760; masked directly
      // it would give 7232, and -32768 would give 0.
      SLong c = v[k] < -32767 ? -32767 : (v[k] > 32767 ? 32767 : v[k]);
      const SLong m = (c < 0 ? -c : c) & 0x7ff8;
      EXPECT_EQ(out[k], c < 0 ? -m : m) << "value " << v[k];
    }
  }
}

// A multiplayer battle of two players exchanging frames; slot 0 is this machine.
class Events : public ::testing::Test {
 protected:
  // Puts the session into the state in which the queue functions accept events, then builds the
  // rings. Each aircraft gets its number before SetUIDEntry, because the table is keyed by it and
  // TearDown clears by the same number.
  void SetUp() override {
    SetFrameTime(4);
    _DPlay.playersCreated = 1;
    _DPlay.frameExchange = true;
    _DPlay.RateDivider = 1;
    _DPlay.mySlot = 0;
    Client_Rings.Build();
    ActivateUIDTable();
    for (int i = 0; i < 3; ++i) {
      AirStruc& ac = aircraft[i];
      ac.uniqueID.count = static_cast<UWord>(0x100 + i);
      ac.SetNationality(i == 2 ? 2 : 1);
      ASSERT_TRUE(SetUIDEntry(&ac));
    }
    // An aircraft counts as a player's when its number stands in this table at that player's slot.
    Player_Tables.aircraftUID[0] = 0x100;
    Player_Tables.aircraftUID[1] = 0x101;  // the third aircraft is the AI's
    H2H_Player[0].side = 1;
    H2H_Player[1].side = 1;
  }
  // The aircraft are members of the fixture and die with it, so neither the UID table nor
  // PlayerSeenAC may go on pointing at them.
  void TearDown() override {
    for (AirStruc& ac : aircraft) ClearUIDEntry(ac.uniqueID.count);
    Persons2::PlayerSeenAC = nullptr;
  }
  // Packs one frame and takes what it packs out of the queues, so successive calls give successive
  // frames.
  ACPACKET Make() {
    ACPACKET p;
    MakeExtraPacket2(p, false);
    return p;
  }
  AirStruc aircraft[3];
};

// The hit needs all six bytes, so the decision and the message wait although they were queued
// before the frame was made.
TEST_F(Events, HitAloneFillsAFrameThenTheKillComesFirst) {
  QueueHitEvent(0x101, 0x1ff, 7, 63, 0x100);
  QueueDecisionEvent(0x102, 5, 3);
  QueueExtra205(17);
  ACPACKET first = Make();
  const HitEvent hit = events::DecodeHit(Area(first).data());
  EXPECT_EQ(first.IDCode & 0xc0, 0x80);
  EXPECT_EQ(hit.victim, 0x101);
  EXPECT_EQ(hit.place, 0x1ff);
  // A kill queued behind the message overtakes it.
  QueueExtra204(0x102);
  // Kill and message take 3 + 2 bytes. The one byte left cannot hold the four-byte decision, which
  // moves on to the third frame.
  const auto second = Area(Make());
  EXPECT_EQ(second[0], EXTRA_KILL);
  EXPECT_EQ(((second[1] << 8) | second[2]), 0x102);
  EXPECT_EQ(second[3], EXTRA_MESSAGE);
  EXPECT_EQ(second[4], 17);
  // The decision waited for a frame with room for it.
  const auto third = Area(Make());
  EXPECT_EQ(third[0] >> 4, 5);
  const DecisionEvent d = events::DecodeDecision(third.data());
  EXPECT_EQ(d.target, 0x102);
  // The second argument sits in the low seven bits of the word and the third above them: 5 + 3 *
  // 128 = 389.
  EXPECT_EQ(d.decision, 5 + 3 * 128);
  EXPECT_EQ(third[4], EXTRA_END);
}

// With all queues empty the area goes to the stick and rudder values of PlayerSeenAC, a six-byte
// record that leaves no room for an end mark.
TEST_F(Events, NothingQueuedCarriesTheControlRecord) {
  AirStruc& seen = aircraft[0];
  seen.fly.aileron = -12345;
  seen.fly.elevator = 8000;
  seen.fly.rudder = 0;
  Persons2::PlayerSeenAC = &seen;
  const auto area = Area(Make());
  EXPECT_EQ(area[0], EXTRA_CONTROLS);
  SLong p[3] = {};
  events::DecodeControls(area.data(), p[0], p[1], p[2]);
  EXPECT_EQ(p[0], -(12345 & 0x7ff8));
  EXPECT_EQ(p[1], 8000 & 0x7ff8);
  EXPECT_EQ(p[2], 0);
}

// The decision leaves two bytes and the waypoint record needs three. It must stay queued whole for
// the next frame, not be split or dropped.
TEST_F(Events, TwoBytesLeftEndTheAreaAndKeepTheSpecial) {
  QueueDecisionEvent(0x101, 1, 0);
  QueueExtra210(0x102);
  const auto first = Area(Make());
  EXPECT_EQ(first[0] >> 4, 5);
  EXPECT_EQ(first[4], EXTRA_END);
  const auto second = Area(Make());
  EXPECT_EQ(second[0], EXTRA_WAYPOINT);
  // This record carries the aircraft's number low byte first, 0x02 then 0x01 for 0x102, unlike the
  // kill record, which puts the high byte first.
  EXPECT_EQ(second[1], 0x02);
  EXPECT_EQ(second[2], 0x01);
}

TEST_F(Events, AWeaponEventFillsTheGapBeforeTheEnd) {
  QueueDecisionEvent(0x101, 1, 0);
  QueueSpecialEvent(2, 9);
  const auto area = Area(Make());
  // A weapon event is a single byte, first argument in the high half and second in the low half: 2
  // and 9 give 0x29. It therefore fits behind a four-byte decision and still leaves room for the
  // end mark.
  EXPECT_EQ(area[4], (2 << 4) | 9);
  EXPECT_EQ(area[5], EXTRA_END);
}

// The hit takes the whole area, so the weapon event cannot be sent as a record. Up to 25 frames
// old it is turned into bit 0x10 of Shift; from 26 on it is dropped without a trace. It leaves the
// queue either way.
TEST_F(Events, PendingWeaponEventIsStaleAfterASecondElseSetsRepeatedFire) {
  const struct {
    int age;
    bool bit;
  } table[] = {{30, false}, {10, true}, {25, true}, {26, false}};
  for (const auto& row : table) {
    Client_Rings.Build();
    Battle_State.FrameCount = 5;
    QueueSpecialEvent(1, 1);
    // Frame numbers are kept as a byte and wrap. At frame 5 an age of 30 is stored as 231, and (5
    // - 231) & 0xff gives 30 again.
    Client_Rings.specials.GetCurr()->frame = (5 - row.age) & 0xff;
    QueueHitEvent(0x101, 1, 1, 1, 0x100);
    ACPACKET p = Make();
    EXPECT_EQ((p.Shift & 0x10) != 0, row.bit) << "age " << row.age;
    EXPECT_EQ(Client_Rings.specials.NumEntries(), 0);
  }
}

TEST_F(Events, QueuesDoNothingOutsideABattleOrRecording) {
  _DPlay.frameExchange = false;
  QueueHitEvent(0x101, 1, 1, 1, 0x100);
  QueueExtra205(3);
  QueueSpecialEvent(1, 1);
  QueueDecisionEvent(1, 1, 1);
  EXPECT_EQ(Client_Rings.hits.NumEntries(), 0);
  EXPECT_EQ(Client_Rings.SpecBuffer.NumEntries(), 0);
  EXPECT_EQ(Client_Rings.specials.NumEntries(), 0);
  EXPECT_EQ(Client_Rings.decisions.NumEntries(), 0);
}

// Of the numbers 1 to 5, 1 goes as the oldest and 2 because it was cancelled, which leaves 3, 4
// and 5. BufferSize has to be set before Build, which makes the rings.
TEST_F(Events, AFullQueueDropsItsOldestAndTheCancelledBehindIt) {
  Client_Rings.BufferSize = 4;
  Client_Rings.Build();
  for (UWord uid = 1; uid <= 4; ++uid) QueueExtra204(uid);
  Client_Rings.SpecBuffer.At(1).code = EXTRA_CANCELLED;
  QueueExtra204(5);
  std::vector<int> left;
  // The live entries no longer start at index 0, so the walk begins at CurrIndex. data[1] is the
  // low byte of the number, enough for values this small.
  for (SLong i = 0; i < Client_Rings.SpecBuffer.NumEntries(); ++i)
    left.push_back(Client_Rings.SpecBuffer.At(Client_Rings.SpecBuffer.CurrIndex() + i).data[1]);
  EXPECT_EQ(left, (std::vector<int>{3, 4, 5}));
}

// Only records with the dead player as victim are cancelled. His own hit on 0x102 is still sent,
// since it was scored before he died.
TEST_F(Events, KillingAPlayerCancelsHisKillRecordsAndTheHitsOnHim) {
  QueueExtra204(0x101);
  QueueExtra204(0x102);
  QueueHitEvent(0x101, 3, 1, 1, 0x102);
  QueueHitEvent(0x102, 3, 1, 1, 0x101);
  AddKilled(&aircraft[1], &aircraft[0]);
  // One bit per slot, so slot 1 gives the value 2. In the score lines, score[0] counts kills and
  // score[1] losses.
  EXPECT_EQ(Battle_State.killedSlots, 1u << 1);
  EXPECT_EQ(H2H_Player[1].score[1], 1);
  // Same side in a game of type 0 still counts as a kill for the attacker.
  EXPECT_EQ(H2H_Player[0].score[0], 1);
  const auto first = Area(Make());
  EXPECT_EQ(first[0], EXTRA_KILL);
  EXPECT_EQ(((first[1] << 8) | first[2]), 0x102);
  const HitEvent hit = events::DecodeHit(Area(Make()).data());
  EXPECT_EQ(hit.victim, 0x102);
  // The control record appears only when nothing is waiting, which shows that the cancelled kill
  // and hit are gone and not merely delayed.
  EXPECT_EQ(Area(Make())[0], EXTRA_CONTROLS);
  // Killed twice counts once.
  AddKilled(&aircraft[1], &aircraft[0]);
  EXPECT_EQ(H2H_Player[1].score[1], 1);
}

// A player shot down by a player gives 1, even on the same side. An AI aircraft shot down by a
// player gives 2 on the player's own side and 3 on the other. A player lost to the AI or to nobody
// gives 0, and -1 means no line because no player is involved.
TEST_F(Events, KillLinesNameTheKindAlsoWithinOneSide) {
  struct Case {
    int victim;
    int attacker;  // -1 none
    SLong attackerSide;
    SLong kind;
  };
  // Aircraft 0 and 1 are players, 2 is the AI's on side 2.
  const Case cases[] = {
      {1, 0, 1, 1},  {2, 0, 1, 3},   {2, 0, 2, 2},  {1, 2, 1, 0},
      {1, -1, 1, 0}, {2, -1, 1, -1}, {2, 2, 1, -1},
  };
  for (const Case& c : cases) {
    H2H_Player[0].side = c.attackerSide;
    const item* attacker = c.attacker >= 0 ? &aircraft[c.attacker] : nullptr;
    EXPECT_EQ(events::KillMessageKind(&aircraft[c.victim], attacker), c.kind)
        << "victim " << c.victim << " attacker " << c.attacker << " side " << c.attackerSide;
  }
}

TEST_F(Events, TheSidesTallyKillsByTheAI) {
  _DPlay.GameType = 1;
  Persons2::PlayerSeenAC = &aircraft[0];
  AddKilled(&aircraft[1], &aircraft[2]);
  EXPECT_EQ(Battle_State.ownSideLosses, 1);
  EXPECT_EQ(Battle_State.otherSideKills, 1);
  EXPECT_EQ(Battle_State.ownSideKills, 0);
  // GameType lives in the global session and SetUp does not set it, so it is put back by hand for
  // the tests that follow.
  _DPlay.GameType = 0;
}

// Cancelling for the local slot empties everything he had pending, even the kill record for
// another aircraft. The repair record is the one exception.
TEST_F(Events, TheOwnKillDropsItsPendingEventsButKeepsThePutBack) {
  QueueSpecialEvent(1, 2);
  QueueDecisionEvent(0x101, 1, 1);
  QueueExtra205(3);
  QueueExtra204(0x102);
  QueueExtraPacket(EXTRA_REPAIR);
  CancelQueuedEventsOfSlot(0);
  EXPECT_EQ(Client_Rings.specials.NumEntries(), 0);
  const auto area = Area(Make());
  EXPECT_EQ(area[0], EXTRA_REPAIR);
  // The decision would have fitted behind the one-byte repair record, so an end mark here proves
  // it was not packed.
  EXPECT_EQ(area[1], EXTRA_END);
  EXPECT_EQ(Client_Rings.decisions.NumEntries(), 0);
}

// Two threads work on the decision queue at once: one fills it while this one packs frames.
// Comparing the whole list catches a lost, doubled or swapped choice.
TEST_F(Events, MenuChoicesQueuedFromAnotherThreadArriveOnceInOrder) {
  constexpr int kChoices = 100;
  std::thread menu([] {
    for (int i = 0; i < kChoices; ++i) QueueDecisionEvent(static_cast<UWord>(i), i, 0);
  });
  std::vector<int> got;
  // A frame holds at most one decision, as two would need eight bytes, so looking at the first
  // byte is enough. The bound on frames turns a lost choice into a failure instead of an endless
  // loop.
  for (int n = 0; n < 1000000 && static_cast<int>(got.size()) < kChoices; ++n) {
    const auto area = Area(Make());
    if (area[0] >> 4 == 5) got.push_back(events::DecodeDecision(area.data()).target);
  }
  menu.join();
  std::vector<int> want(kChoices);
  for (int i = 0; i < kChoices; ++i) want[static_cast<size_t>(i)] = i;
  EXPECT_EQ(got, want);
}

// Tests the receiving side. The observer notes each record as it is carried out, and the engine
// hooks note its effect instead of firing or damaging anything.
class Carried : public Events {
 protected:
  void SetUp() override {
    Events::SetUp();
    // The hooks capture nothing and reach the running test through this pointer, so it is set
    // before they are installed.
    seen_ = this;
    SetEventRecordObserver([](SLong slot, UByte, const UByte* rec, SLong length) {
      seen_->records.emplace_back(slot, std::vector<UByte>(rec, rec + length));
    });
    Engine3dHooks e3d;
    e3d.applyHit = [](UWord victim, UWord place, SLong strength, SLong kind) {
      seen_->hits.push_back({victim, place, strength, kind});
    };
    e3d.fireBullet = [](AirStruc*, SLong launcher, SLong kind) {
      seen_->shots.push_back(launcher * 10 + kind);
    };
    e3d.fireLauncher = [](AirStruc*, SLong launcher) { seen_->shots.push_back(100 + launcher); };
    e3d.fireLauncherGroups = [](AirStruc*) { seen_->shots.push_back(999); };
    e3d.playItemImpactSound = [](AirStruc*) { seen_->shots.push_back(216); };
    SetEngine3dHooks(e3d);
  }
  void TearDown() override {
    SetEventRecordObserver(nullptr);
    SetEngine3dHooks(Engine3dHooks());
    Events::TearDown();
  }
  static Carried* seen_;
  std::vector<std::pair<SLong, std::vector<UByte>>> records;
  std::vector<std::array<SLong, 4>> hits;
  // One list for all kinds of fire, told apart by value: launcher * 10 + kind for bullets, 100 +
  // launcher for launchers, 999 for the groups and 216 for the impact sound.
  std::vector<SLong> shots;
};
Carried* Carried::seen_ = nullptr;

TEST_F(Carried, HitRecordAppliesTheHitAndNotesTheAttackerSlot) {
  HitEvent h{128, 0x101, 0x123, 6, 33, 0x100};
  UByte bytes[6];
  events::EncodeHit(h, bytes);
  ProcessExtraPacket(FromArea({bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]}),
                     &aircraft[0], 0);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0], (std::array<SLong, 4>{0x101, 0x123, 6, 33}));
  // Indexed by the victim's slot and holding the attacker's: 0x101 belongs to slot 1 and 0x100 to
  // slot 0.
  EXPECT_EQ(Battle_State.lastAttacker[1], 0);
  // An aircraft out of play takes no hits.
  aircraft[1].SetMoveCode(9);
  ProcessExtraPacket(FromArea({bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]}),
                     &aircraft[0], 0);
  EXPECT_EQ(hits.size(), 1u);
}

TEST_F(Carried, WeaponEventsFireOthersAircraftOnly) {
  // 0x25 is kind 2 from launcher 5 and goes to fireBullet. 0x03 has kind 0 and goes to
  // fireLauncher with launcher 3.
  ProcessExtraPacket(FromArea({0x25, 0x03, EXTRA_END, 0, 0, 0}), &aircraft[1], 1);
  EXPECT_EQ(shots, (std::vector<SLong>{5 * 10 + 2, 103}));
  // Once the sender's aircraft is the one flown here, its weapon events must not fire again.
  Persons2::PlayerSeenAC = &aircraft[1];
  shots.clear();
  ProcessExtraPacket(FromArea({0x25, EXTRA_END, 0, 0, 0, 0}), &aircraft[1], 1);
  EXPECT_TRUE(shots.empty());
}

TEST_F(Carried, RepeatedFireBitFiresTheGroupsExceptInAIPositionPackets) {
  ACPACKET p = FromArea({EXTRA_CONTROLS, 0, 0, 0, 0, 0});
  p.Shift = 0x13;
  ProcessExtraPacket(p, &aircraft[1], 1);
  EXPECT_EQ(shots, (std::vector<SLong>{999}));
  shots.clear();
  // The same Shift value is kept, so only the packet's code decides that bit 0x10 is not taken as
  // repeated fire.
  p.IDCode = EXTRA_AI_POSITION_1;
  ProcessExtraPacket(p, &aircraft[1], 1);
  EXPECT_TRUE(shots.empty());
}

TEST_F(Carried, ImpactRecordPlaysTheAircraftsImpactSound) {
  ProcessExtraPacket(FromArea({EXTRA_IMPACT, EXTRA_END, 0, 0, 0, 0}), &aircraft[1], 1);
  EXPECT_EQ(shots, (std::vector<SLong>{216}));
}

TEST_F(Carried, RecordsLongerThanTheAreaEndIt) {
  // A decision at byte 3 and a hit at byte 1 would read past the area.
  ProcessExtraPacket(FromArea({0x01, 0x02, 0x03, 0x51, 0xff, 0xff}), &aircraft[1], 1);
  ProcessExtraPacket(FromArea({0x01, 0x81, 0xff, 0xff, 0xff, 0xff}), &aircraft[1], 1);
  ProcessExtraPacket(FromArea({0x01, 0x02, 0x03, EXTRA_TARGET, 0x01, 0x02}), &aircraft[1], 1);
  EXPECT_TRUE(hits.empty());
  EXPECT_EQ(aircraft[2].ai.unfriendly, nullptr);
  std::vector<SLong> lengths;
  for (const auto& r : records) lengths.push_back(static_cast<SLong>(r.second.size()));
  // Only the one-byte records in front of each oversized one are carried out: three, one and
  // three.
  EXPECT_EQ(lengths, (std::vector<SLong>(7, 1)));
}

TEST_F(Carried, UnknownCodeEndsTheAreaAndIsLoggedWithoutAName) {
  InTempDir dir;
  ASSERT_TRUE(dir.ok());
  // Code 200 has no length, so the reader cannot tell where the next record starts. It stops
  // there, and the 0x02 behind it is not carried out.
  ProcessExtraPacket(FromArea({0x01, 200, 0x02, 0x03, 0, 0}), &aircraft[1], 1);
  EXPECT_EQ(records.size(), 1u);
  const std::string text = dir.Read("ID_Packet2.txt");
  EXPECT_NE(text.find("ID= 200"), std::string::npos);
  EXPECT_EQ(text.find("Tessak"), std::string::npos);
}

TEST_F(Carried, TargetRecordSetsClearsAndRefusesBadSlots) {
  AirStruc& ai = aircraft[2];
  const UByte hi = 0x01;
  const UByte lo = 0x02;
  ProcessSpecialPacket(std::array<UByte, 4>{EXTRA_TARGET, hi, lo, 1}.data(), 4, &aircraft[1], 1);
  EXPECT_EQ(ai.ai.unfriendly, &aircraft[1]);
  // Slot 9 does not exist. The target set just before must survive, which tells a refusal from the
  // clearing that 255 asks for.
  ProcessSpecialPacket(std::array<UByte, 4>{EXTRA_TARGET, hi, lo, 9}.data(), 4, &aircraft[1], 1);
  EXPECT_EQ(ai.ai.unfriendly, &aircraft[1]);
  ProcessSpecialPacket(std::array<UByte, 4>{EXTRA_TARGET, hi, lo, 255}.data(), 4, &aircraft[1], 1);
  EXPECT_EQ(ai.ai.unfriendly, nullptr);
}

TEST_F(Carried, KillRecordKillsTheItemAndBooksTheLoss) {
  // An attacker is noted beforehand so that the test can see the kill use up the note and leave
  // NO_SLOT behind.
  Battle_State.lastAttacker[1] = 0;
  const auto area = std::array<UByte, 6>{EXTRA_KILL, 0x01, 0x01, EXTRA_END, 0, 0};
  ProcessExtraPacket(FromArea(area), &aircraft[1], 1);
  EXPECT_NE(aircraft[1].Status.deaded, 0);
  EXPECT_EQ(Battle_State.killedSlots, 1u << 1);
  EXPECT_EQ(Battle_State.lastAttacker[1], NO_SLOT);
  // The end mark is reported to the observer too, as a record of length 1, hence two records for
  // one kill.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].second, (std::vector<UByte>{EXTRA_END}));
}

// The first call must come before the status is set, since outside battle no message is built.
// Kind 9 needs no victim and carries its number in extra[0]; kind 7 is refused even in battle.
TEST(ScoreMessages, UseTheTextOnlyVoiceAndOnlyInBattle) {
  AirStruc victim;
  _DPlay.mySlot = 0;
  RadioMessage m;
  EXPECT_FALSE(events::BuildScoreMessage(&victim, nullptr, 0, 0, m));
  H2H_Player[0].status = H2H_IN_BATTLE;
  ASSERT_TRUE(events::BuildScoreMessage(&victim, nullptr, 3, 0, m));
  EXPECT_EQ(m.voice, SCORE_MESSAGE_VOICE);
  EXPECT_GE(m.voice, 0);
  EXPECT_LE(m.voice, 31);
  ASSERT_TRUE(events::BuildScoreMessage(nullptr, nullptr, 9, 77, m));
  EXPECT_EQ(m.extra[0], 77);
  EXPECT_FALSE(events::BuildScoreMessage(&victim, nullptr, 7, 0, m));
}

}  // namespace event_packets_test
