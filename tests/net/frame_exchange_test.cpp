// The own packet of each frame: its count, acknowledgements and keeping, the resends of packets
// the host has not echoed, the resynchronisation a full send buffer starts, the shared random
// generator's step per frame, and the hooks the frame loop calls.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/math_lib.h"
#include "memory_link.h"
#include "net/ai_positions.h"
#include "net/dplay.h"
#include "net/event_packets.h"
#include "net/frame_exchange.h"
#include "net/net_hooks_install.h"
#include "net/packet_rings.h"
#include "support/temp_folder.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "world/plane_type_flags.h"
#include "world/vehicle_types.h"
#include "world/net_hooks.h"

namespace frame_exchange_test {

class Exchange : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFrameTime(4);
    _DPlay.playersCreated = 1;
    _DPlay.gameRunning = 1;
    _DPlay.frameExchange = true;
    _DPlay.ownPlayer = 1;
    _DPlay.hostAggregator = 100;
    _DPlay.RateDivider = 3;
    Client_Rings.Build();
    ResetPacketBuffers();
    link.keepLog = true;
  }
  std::vector<ACPACKET> Sent() const {
    std::vector<ACPACKET> out;
    for (const auto& bytes : link.log) {
      ACPACKET p;
      EXPECT_TRUE(ReadPacket(bytes.data(), bytes.size(), p));
      out.push_back(p);
    }
    return out;
  }
  void PushAck(UByte count) {
    auto& acks = Client_Rings.acks;
    *acks.GetNext() = count;
    acks.IncEntries();
    acks.AdvanceNext();
  }

  nettest::MemoryLink link;
  nettest::LinkScope scope{link};
};

TEST(ResendInterval, TwoThreeOrFiveFrames) {
  EXPECT_EQ(frame_exchange::ResendInterval(1), 2);
  EXPECT_EQ(frame_exchange::ResendInterval(2), 3);
  EXPECT_EQ(frame_exchange::ResendInterval(3), 5);
  EXPECT_EQ(frame_exchange::ResendInterval(0), 2);
}

TEST_F(Exchange, EachFrameSendsItsCountToTheAggregatorAndKeepsIt) {
  Battle_State.FrameCount = 254;
  for (int i = 0; i < 3; ++i) MakeAndSendPacket();
  const std::vector<ACPACKET> sent = Sent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].Count, 254);
  EXPECT_EQ(sent[1].Count, 255);
  EXPECT_EQ(sent[2].Count, 0);
  EXPECT_EQ(Battle_State.FrameCount, 1);
  EXPECT_EQ(Client_Rings.SendPackBuffer.NumEntries(), 3);
  EXPECT_EQ(Client_Rings.SendPackBuffer.GetCurr()->packet.Count, 254);
}

TEST_F(Exchange, AnUnconfirmedPacketIsResentPast32AndAgainPast64ThenNever) {
  // Rate divider 3: a walk every 5th frame, at most one packet a walk, the oldest first.
  std::vector<int> framesOfCountZero;
  for (int frame = 1; frame <= 125; ++frame) {
    const size_t before = link.log.size();
    MakeAndSendPacket();
    for (size_t i = before; i < link.log.size(); ++i) {
      if (link.log[i][14] == 0) framesOfCountZero.push_back(frame);
    }
  }
  EXPECT_EQ(framesOfCountZero, (std::vector<int>{1, 35, 65}));
  EXPECT_FALSE(_DPlay.resyncRequested);
}

TEST_F(Exchange, ConfirmedPacketsAreNotResent) {
  for (int frame = 1; frame <= 40; ++frame) {
    MakeAndSendPacket();
    // The host echoes everything at once: the send buffer never holds an old packet.
    auto& ring = Client_Rings.SendPackBuffer;
    while (ring.NumEntries() > 0) ring.AdvanceCurr();
  }
  EXPECT_EQ(link.log.size(), 40u);
}

TEST_F(Exchange, AcknowledgementsTakeTwoDifferentFramesAPacket) {
  PushAck(7);
  PushAck(7);
  PushAck(8);
  MakeAndSendPacket();
  MakeAndSendPacket();
  MakeAndSendPacket();
  const std::vector<ACPACKET> sent = Sent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].Ack1, 7);
  EXPECT_EQ(sent[0].Ack2, 0);
  EXPECT_EQ(sent[1].Ack1, 7);
  EXPECT_EQ(sent[1].Ack2, 8);
  EXPECT_EQ(sent[2].Ack1, 0);
  EXPECT_EQ(sent[2].Ack2, 0);
}

TEST_F(Exchange, The129thUnconfirmedPacketRequestsAResyncAndTheFrameStops) {
  NetHooks hooks;
  net::FillNetHooks(hooks);
  for (int i = 0; i < 128; ++i) MakeAndSendPacket();
  EXPECT_FALSE(_DPlay.resyncRequested);
  EXPECT_FALSE(hooks.isStopped());
  Battle_State.killedSlots = 0x5;
  MakeAndSendPacket();
  EXPECT_TRUE(_DPlay.resyncRequested);
  EXPECT_TRUE(Frame_Exchange.resyncByHost);
  EXPECT_TRUE(Frame_Exchange.resyncStarted);
  EXPECT_FALSE(_DPlay.frameExchange);
  EXPECT_EQ(Battle_State.FrameCount, 0);
  EXPECT_EQ(Battle_State.killedSlots, 0);
  // The frame loop asks after the reception and stops: no move, no packet.
  EXPECT_TRUE(hooks.isStopped());
  EXPECT_FALSE(hooks.isRunning());
  // The buffer kept its newest 128 packets.
  EXPECT_EQ(Client_Rings.SendPackBuffer.NumEntries(), 128);
}

TEST_F(Exchange, ResetFrameStateClearsTheResyncAndCounters) {
  for (int i = 0; i < 129; ++i) MakeAndSendPacket();
  ASSERT_TRUE(_DPlay.resyncRequested);
  AI_Positions.GuaranteedDeltaSend = 1;
  Math_Lib.Rnd();
  ResetFrameState();
  EXPECT_FALSE(_DPlay.resyncRequested);
  EXPECT_FALSE(Frame_Exchange.resyncByHost);
  EXPECT_EQ(Frame_Exchange.resendCounter, 0);
  EXPECT_EQ(Math_Lib.drawCount, 0);
  EXPECT_EQ(AI_Positions.GuaranteedDeltaSend, 0);
}

// The 3D engine's damage of the player's own aircraft (an element's level) goes out in the
// next packet as a hit event with the victim, element, level and hitter.
TEST_F(Exchange, TheOwnAircraftsDamageGoesOutAsAHitEvent) {
  NetHooks hooks;
  net::FillNetHooks(hooks);
  hooks.sendDamageEvent(0x1301, 0x45, 6, 40, 0x1320);
  MakeAndSendPacket();
  const std::vector<ACPACKET> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  const UByte area[6] = {sent[0].IDCode,   sent[0].Event[0], sent[0].Event[1],
                         sent[0].Event[2], sent[0].Event[3], sent[0].Event[4]};
  const HitEvent hit = events::DecodeHit(area);
  EXPECT_EQ(area[0] & 0xC0, 0x80);
  EXPECT_EQ(hit.victim, 0x1301);
  EXPECT_EQ(hit.place, 0x45);
  EXPECT_EQ(hit.strength, 6);
  EXPECT_EQ(hit.kind, 40);
  EXPECT_EQ(hit.attacker, 0x1320);
}

TEST(SyncRandomDraws, EveryFrameAdvancesTheTableBy63StepsWhateverItDrew) {
  const int draws[] = {0, 10, 63, 64, 70, 200};
  UByte expected[MathLib::RND_STATE_BYTES];
  {
    Math_Lib.ResetForTests();
    SyncRandomDraws();
    SyncRandomDraws();
    Math_Lib.StoreRndState(expected);
  }
  for (int n : draws) {
    SCOPED_TRACE(n);
    Math_Lib.ResetForTests();
    // Two calls a frame: before the reception and before the world tick.
    SyncRandomDraws();
    for (int i = 0; i < n; ++i) Math_Lib.Rnd();
    SyncRandomDraws();
    UByte got[MathLib::RND_STATE_BYTES];
    Math_Lib.StoreRndState(got);
    EXPECT_EQ(std::vector<UByte>(got, got + sizeof got),
              std::vector<UByte>(expected, expected + sizeof expected));
    EXPECT_EQ(Math_Lib.drawCount, 0);
  }
}

// The multiplayer rearm: an aircraft whose type file gives its class kind, a bomb record that
// has dropped its bombs and a gun record that has fired some rounds.
class Rearm : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFrameTime(1);
    _DPlay.playersCreated = 1;
    _DPlay.gameRunning = 1;
    _DPlay.GameType = 1;
    aircraft.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
    *aircraft.Anim.At(0) = 2;
    SetRecord(0, LT_BOMB500, 2, 0);
    SetRecord(1, LT_BULLET_RAF, 300, 120);
  }
  void TearDown() override { aircraft.classtype = nullptr; }
  void SetRecord(int n, UByte type, SLong initial, SLong rounds) {
    UByte* r = launcher_record::Record(aircraft, n);
    ASSERT_NE(r, nullptr);
    r[launcher_record::TYPE] = type;
    launcher_record::SetWord(r, launcher_record::INITIAL, initial);
    launcher_record::SetWord(r, launcher_record::ROUNDS, rounds);
  }
  SWord Rounds(int n) { return launcher_record::Rounds(launcher_record::Record(aircraft, n)); }
  // A plane type file that names its class kind (none: the keyword left out).
  void TypeOfKind(int kind) {
    std::string text = "plane\n";
    if (kind >= 0) text += "ClassKind " + std::to_string(kind) + "\n";
    text +=
        "BestClimbPitch 1600\nCruisevel 940000\n"
        "MaxVelsl {1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21}\n"
        "AbsCeiling 1036000\nMaxPitchRate 7282\nFuelTankCap { 158 120 0 0 }\n";
    folder.Write("kind.acd", text);
    type = ReadVehicleTypeFile(folder.File("kind.acd"), 9);
    ASSERT_NE(type, nullptr);
    aircraft.classtype = type.get();
  }

  testsupport::TempFolder folder;
  std::unique_ptr<VehicleInit> type;
  AirStruc aircraft;
};

struct RearmCase {
  const char* name;
  int kind;      // -1: the type file leaves the keyword out
  double timer;  // centiseconds before the frame
  bool rearmed;  // the bombs are back and the timer starts again
  double timerAfter;
};
void PrintTo(const RearmCase& c, std::ostream* os) {
  *os << c.name;
}

TEST_F(Rearm, KindsSevenAndEightGiveTheBombsBackAtTheirIntervals) {
  const RearmCase cases[] = {
      {"7 short of 1000", 7, 998, false, 999},    {"7 at 1000", 7, 999, true, 0},
      {"8 short of 150", 8, 148, false, 149},     {"8 at 150", 8, 149, true, 0},
      {"8 well past 150", 8, 400, true, 0},       {"other kind", 3, 999, false, 0},
      {"no kind in the file", -1, 149, false, 0},
  };
  for (const RearmCase& c : cases) {
    SCOPED_TRACE(c.name);
    TypeOfKind(c.kind);
    SetRecord(0, LT_BOMB500, 2, 0);
    SetRecord(1, LT_BULLET_RAF, 300, 120);
    aircraft.rearmtimer = c.timer;
    RearmInMultiplayer(aircraft);
    EXPECT_EQ(Rounds(0), c.rearmed ? 2 : 0);
    EXPECT_EQ(Rounds(1), 120) << "guns are not rearmed";
    EXPECT_DOUBLE_EQ(aircraft.rearmtimer, c.timerAfter);
  }
}

TEST_F(Rearm, TheTimerRunsByTheFrameTime) {
  TypeOfKind(8);
  SetFrameTime(4);
  for (int frame = 1; frame <= 37; ++frame) RearmInMultiplayer(aircraft);
  EXPECT_EQ(Rounds(0), 0);
  EXPECT_DOUBLE_EQ(aircraft.rearmtimer, 148);
  RearmInMultiplayer(aircraft);
  EXPECT_EQ(Rounds(0), 2);
  EXPECT_DOUBLE_EQ(aircraft.rearmtimer, 0);
}

TEST_F(Rearm, NothingOutsideABattleOrInGameTypeTwo) {
  TypeOfKind(8);
  aircraft.rearmtimer = 149;
  _DPlay.GameType = 2;
  RearmInMultiplayer(aircraft);
  _DPlay.GameType = 1;
  _DPlay.gameRunning = 0;
  RearmInMultiplayer(aircraft);
  EXPECT_EQ(Rounds(0), 0);
  EXPECT_DOUBLE_EQ(aircraft.rearmtimer, 149);
}

TEST_F(Rearm, EveryBombRecordIsFilledAndNothingElse) {
  *aircraft.Anim.At(0) = 4;
  SetRecord(2, LT_ROCKET4, 4, 1);
  SetRecord(3, 0x2F, 6, 5);
  ReloadLaunchers(aircraft);
  EXPECT_EQ(Rounds(0), 2);
  EXPECT_EQ(Rounds(1), 120);
  EXPECT_EQ(Rounds(2), 1) << "rockets are 0x30";
  EXPECT_EQ(Rounds(3), 6);
}

TEST(BuiltInTypes, TheBombCarryingFightersAndDiveBomberAreRearmedEveryTenSeconds) {
  for (int reference = 0; reference < PT_REFERENCE_COUNT; ++reference) {
    auto type = CreateBuiltInVehicleType(reference, reference, "");
    if (type == nullptr || !type->IsPlane()) continue;
    SCOPED_TRACE(type->Name());
    const bool bombs = reference == PT_Ju87B2 || reference == PT_Bf110C4;
    EXPECT_EQ(type->ClassKind(), bombs ? 7 : 0);
  }
}

}  // namespace frame_exchange_test
