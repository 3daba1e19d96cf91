// The aircraft packet: the shift factor and the sign-magnitude motion bytes, the remainder the
// sender keeps, the decodings, the sums of the player's aircraft and the packet applied to a
// remote aircraft and to the ghost.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>

#include "../ai/support/temp_dir.h"
#include "net/ac_packet.h"
#include "net/dplay.h"
#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"

namespace ac_packet_test {

// Checks the aircraft packet from the sender's motion sums to the receiver's aircraft. A table
// drives the byte coding and the remainder, plain tests cover decoding and the byte layout, and a
// fixture runs the session's sums, the ghost and a remote copy. Sums are packed first and the sent
// part is removed afterwards, because the removal reads the finished packet. The speed shift, the
// frame time and the session's sums are globals, so tests set the ones they depend on before
// coding anything.
struct CodecCase {
  const char* what;
  DeltaSums sums;
  UByte shift;
  ACPACKET bytes;  // bytes 1-7 expected
  DeltaSums left;
};

// GoogleTest finds this overload by argument type and prints the case's text instead of a raw dump
// of the struct's bytes.
void PrintTo(const CodecCase& c, std::ostream* os) {
  *os << c.what;
}

// Leaves Shift at its default: the table keeps the expected shift in its own field, and other
// tests set it afterwards.
ACPACKET Motion(UByte v, UByte x, UByte y, UByte z, UByte h, UByte p, UByte r) {
  ACPACKET packet;
  packet.Velocity_ = v;
  packet.X = x;
  packet.Y = y;
  packet.Z = z;
  packet.Heading = h;
  packet.Pitch = p;
  packet.Roll = r;
  return packet;
}

// The angles are 16-bit and the other sums 32-bit, so -32768 is the most negative angle while
// positions and speed reach -2^31.
DeltaSums Sums(SLong x, SLong y, SLong z, SWord h, SWord p, SWord r, SLong v) {
  DeltaSums d;
  d.X = x;
  d.Y = y;
  d.Z = z;
  d.Heading = h;
  d.Pitch = p;
  d.Roll = r;
  d.Velocity = v;
  return d;
}

class Codec : public ::testing::TestWithParam<CodecCase> {
 protected:
  // With a speed shift of 6 one speed step is 64 units, so 6400 is sent as 100. Frame time 4 makes
  // the removal take out the full decoded amount; at 2 it would take only a quarter.
  void SetUp() override {
    VelocityShift = 6;
    SetFrameTime(4);
  }
};

TEST_P(Codec, ShiftBytesAndRemainder) {
  const CodecCase& c = GetParam();
  DeltaSums d = c.sums;
  ACPACKET packet;
  packet.Shift = 0x10;  // the repeated-fire flag survives
  // Must run before the removal, while d still holds the full sums the expected bytes were worked
  // out from.
  acpacket::MakeDeltaPacket(d, packet);
  EXPECT_EQ(acpacket::ShiftFactor(c.sums), c.shift);
  EXPECT_EQ(packet.Shift, 0x10 | c.shift);
  EXPECT_EQ(packet.Velocity_, c.bytes.Velocity_);
  EXPECT_EQ(packet.X, c.bytes.X);
  EXPECT_EQ(packet.Y, c.bytes.Y);
  EXPECT_EQ(packet.Z, c.bytes.Z);
  EXPECT_EQ(packet.Heading, c.bytes.Heading);
  EXPECT_EQ(packet.Pitch, c.bytes.Pitch);
  EXPECT_EQ(packet.Roll, c.bytes.Roll);
  // Takes off what the receiver will decode, not the original sum. For 301 at shift 2 the byte is
  // 75, which decodes to 300, so 1 stays for a later packet.
  acpacket::RemoveSentDeltas(d, packet);
  EXPECT_EQ(d.X, c.left.X);
  EXPECT_EQ(d.Y, c.left.Y);
  EXPECT_EQ(d.Z, c.left.Z);
  EXPECT_EQ(d.Heading, c.left.Heading);
  EXPECT_EQ(d.Pitch, c.left.Pitch);
  EXPECT_EQ(d.Roll, c.left.Roll);
  EXPECT_EQ(d.Velocity, c.left.Velocity);
}

// One shift serves all seven values, so the largest magnitude sets the precision of the rest: 200
// forces shift 1, and a -1 beside it becomes 0 and waits. Bit 0x80 is the sign and the low seven
// bits the magnitude, so -50 is 0x80 | 50. The shift stops at 15, which is why the last rows
// cannot be sent whole.
INSTANTIATE_TEST_SUITE_P(
    Table, Codec,
    ::testing::Values(
        CodecCase{"all below 128 go whole at shift 0", Sums(100, -50, 127, -127, 5, 0, 6400), 0,
                  Motion(100, 100, 0x80 | 50, 127, 0xff, 5, 0), Sums(0, 0, 0, 0, 0, 0, 0)},
        CodecCase{"-1 at shift 1 is byte 0 and stays", Sums(-1, 200, 0, 0, 0, 0, 0), 1,
                  Motion(0, 0, 100, 0, 0, 0, 0), Sums(-1, 0, 0, 0, 0, 0, 0)},
        CodecCase{"300 needs shift 2 and goes whole", Sums(300, 0, 0, 0, 0, 0, 0), 2,
                  Motion(0, 75, 0, 0, 0, 0, 0), Sums(0, 0, 0, 0, 0, 0, 0)},
        CodecCase{"301 leaves 1", Sums(301, 0, 0, 0, 0, 0, 0), 2, Motion(0, 75, 0, 0, 0, 0, 0),
                  Sums(1, 0, 0, 0, 0, 0, 0)},
        CodecCase{"-301 leaves -1", Sums(-301, 0, 0, 0, 0, 0, 0), 2,
                  Motion(0, 0x80 | 75, 0, 0, 0, 0, 0), Sums(-1, 0, 0, 0, 0, 0, 0)},
        CodecCase{"speed -6400 is -100 after the speed shift", Sums(0, 0, 0, 0, 0, 0, -6400), 0,
                  Motion(0xe4, 0, 0, 0, 0, 0, 0), Sums(0, 0, 0, 0, 0, 0, 0)},
        CodecCase{"speed bits below the speed shift stay", Sums(0, 0, 0, 0, 0, 0, 6463), 0,
                  Motion(100, 0, 0, 0, 0, 0, 0), Sums(0, 0, 0, 0, 0, 0, 63)},
        CodecCase{"angles of 16 bits sign-extended", Sums(0, 0, 0, -32768, 0, 0, 0), 9,
                  Motion(0, 0, 0, 0, 0x80 | 64, 0, 0), Sums(0, 0, 0, 0, 0, 0, 0)},
        // 2^22 >> 15 = 128: the byte keeps the low 8 bits (0x80, decoding to 0) and the whole
        // sum stays for later packets.
        CodecCase{"2^22 falls as its low bits", Sums(1 << 22, 0, 0, 0, 0, 0, 0), 15,
                  Motion(0, 0x80, 0, 0, 0, 0, 0), Sums(1 << 22, 0, 0, 0, 0, 0, 0)},
        CodecCase{"-2^31 has magnitude 2^31, byte 0", Sums(INT32_MIN, 0, 0, 0, 0, 0, 0), 15,
                  Motion(0, 0, 0, 0, 0, 0, 0), Sums(INT32_MIN, 0, 0, 0, 0, 0, 0)},
        CodecCase{"-2^31 speed", Sums(0, 0, 0, 0, 0, 0, INT32_MIN), 15, Motion(0, 0, 0, 0, 0, 0, 0),
                  Sums(0, 0, 0, 0, 0, 0, INT32_MIN)}));

TEST(Decoding, PlainScaledAndSpeed) {
  VelocityShift = 6;
  EXPECT_EQ(DecodeDelta(0, 0), 0);
  // A set sign bit with magnitude 0 decodes to plain 0 at whatever shift.
  EXPECT_EQ(DecodeDelta(0x80, 3), 0);
  EXPECT_EQ(DecodeDelta(127, 15), 127 << 15);
  EXPECT_EQ(DecodeDelta(0xff, 15), -(127 << 15));
  EXPECT_EQ(DecodeDelta(0xe4, 0), -100);
  EXPECT_EQ(SpeedChange(-100), -6400);
  // The largest speed step is 127 << 15 << 6, which is 127 << 21 and still fits in 32 bits.
  EXPECT_EQ(SpeedChange(DecodeDelta(0xff, 15)), -(127 << 21));

  SetFrameTime(4);
  EXPECT_EQ(DecodeDeltaScaled(0x87, 0), -7);
  SetFrameTime(2);
  // Toward zero.
  EXPECT_EQ(DecodeDeltaScaled(0x87, 0), -1);
  // At frame time 2 the value is quartered: 7 / 4 gives 1 and -7 / 4 gives -1, where an arithmetic
  // right shift would give -2.
  EXPECT_EQ(DecodeDeltaScaled(7, 0), 1);
  // Puts back the global value that the other tests work with.
  SetFrameTime(4);
}

TEST(Decoding, FrameTimeTwoRemovesAQuarterOfWhatWasSent) {
  VelocityShift = 6;
  SetFrameTime(2);
  DeltaSums d = Sums(400, 0, 0, 0, 0, 0, 6400);
  ACPACKET packet;
  acpacket::MakeDeltaPacket(d, packet);
  // 400 needs shift 2, giving byte 100. Speed becomes 6400 >> 6 = 100, then 25 at the same shift,
  // which decodes back to 6400.
  EXPECT_EQ(packet.Shift, 2);
  EXPECT_EQ(packet.X, 100);
  acpacket::RemoveSentDeltas(d, packet);
  // The packet stands for 400, but only 400 / 4 = 100 is taken off, so 300 stays in the sum.
  EXPECT_EQ(d.X, 300);
  EXPECT_EQ(d.Velocity, 6400 - 6400 / 4);
  SetFrameTime(4);
}

TEST(PacketBytes, WriteReadWrite) {
  ACPACKET packet = Motion(1, 2, 3, 4, 5, 6, 7);
  // All five low bits are set, so both the 4-bit shift and the 0x10 flag must survive the trip.
  packet.Shift = 0x1f;
  packet.IDCode = ID_READY_PACKET;
  for (int i = 0; i < 5; ++i) packet.Event[i] = static_cast<UByte>(0xa0 + i);
  packet.Count = 255;
  packet.Ack1 = 17;
  packet.Ack2 = 18;
  UByte bytes[ACPACKET_SIZE];
  WritePacket(packet, bytes);
  // Pins the 17-byte wire order: shift, speed, X, Y, Z, heading, pitch, roll, ID, five event
  // bytes, count and two acks. A changed order would break this even if write and read still
  // agreed with each other.
  const UByte expected[ACPACKET_SIZE] = {0x1f, 1,    2,    3,    4,    5,   6,  7, 0xc3,
                                         0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 255, 17, 18};
  EXPECT_EQ(std::memcmp(bytes, expected, ACPACKET_SIZE), 0);
  ACPACKET back;
  // A buffer one byte short is refused.
  EXPECT_FALSE(ReadPacket(bytes, ACPACKET_SIZE - 1, back));
  ASSERT_TRUE(ReadPacket(bytes, ACPACKET_SIZE, back));
  UByte again[ACPACKET_SIZE];
  WritePacket(back, again);
  EXPECT_EQ(std::memcmp(bytes, again, ACPACKET_SIZE), 0);
}

// The player's aircraft pair and a receiver's copy, with the session's sums.
class PlayerPair : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.ok());
    // The accumulator tells the two aircraft apart by these pointers, so they must be set before
    // the first call.
    Persons2::PlayerSeenAC = &seen;
    Persons2::PlayerGhostAC = &ghost;
    VelocityShift = 6;
    SetFrameTime(4);
    // Divides the heading change into the turn per frame; the value 3 makes the truncation
    // visible.
    _DPlay.RateDivider = 3;
  }
  // The pointers refer to members of this fixture and would dangle once it is destroyed.
  void TearDown() override {
    Persons2::PlayerSeenAC = nullptr;
    Persons2::PlayerGhostAC = nullptr;
  }
  InTempDir dir;
  AirStruc seen;
  AirStruc ghost;
  AirStruc remote;
};

TEST_F(PlayerPair, SumsGainTheMoveAndCheckTheAlternation) {
  seen.World = {1000, 2000, 3000};
  seen.hdg = static_cast<Angles>(0xfff0);
  seen.vel_ = 500;
  // Sign 0 subtracts the state before the move and sign 1 adds the state after it, so a pair
  // leaves just the difference: -1000 + 1010 = 10.
  AccumulateACState(&seen, 0, 7);
  seen.World = {1010, 1990, 3000};
  seen.hdg = static_cast<Angles>(0x0010);
  seen.vel_ = 564;
  AccumulateACState(&seen, 1, 7);
  // A reference, so the later checks see the sums as further calls change them.
  const DeltaSums& d = Delta_State.Deltas;
  EXPECT_EQ(d.X, 10);
  EXPECT_EQ(d.Y, -10);
  EXPECT_EQ(d.Heading, 0x20);  // across north, 16-bit wrap
  EXPECT_EQ(d.Velocity, 64);
  EXPECT_FALSE(dir.Exists("deltachk.txt"));

  // Two adds in a row: the line, and the add still happens.
  AccumulateACState(&seen, 1, 0x21);
  // One subtract and two adds have run so far, an excess of one, which is not logged. The next add
  // makes it two and writes the line.
  EXPECT_FALSE(dir.Exists("deltachk.txt"));
  AccumulateACState(&seen, 1, 0x21);
  EXPECT_EQ(dir.Read("deltachk.txt"), "Error Show currseensign==2 Caller= 21\n");
  // Each unpaired add puts in the whole position, 1010, not a difference.
  EXPECT_EQ(d.X, 10 + 2 * 1010);
  // Two subtracts in a row on the ghost.
  AccumulateACState(&ghost, 0, 4);
  AccumulateACState(&ghost, 0, 4);
  // Any other aircraft.
  AccumulateACState(&remote, 1, 9);
  const std::string log = dir.Read("deltachk.txt");
  EXPECT_NE(log.find("\ncurrghostsign==2 Caller= 4\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Error Show not Persons2::PlayerGhostAC or Persons2::PlayerSeenAC Caller= 9"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Tessak"), std::string::npos);
}

TEST_F(PlayerPair, SpeedSumAtMinus2To31IsReportedAndCleared) {
  // Subtracting a speed of 100 lands exactly on -2^31, the one 32-bit value below -2147483647.
  Delta_State.Deltas.Velocity = INT32_MIN + 100;
  seen.vel_ = 100;
  AccumulateACState(&seen, 0, 3);
  EXPECT_EQ(Delta_State.Deltas.Velocity, 0);
  EXPECT_EQ(dir.Read("deltachk.txt"), "Error Show not Deltas.Velocity<-2147483647 Caller= 3\n");
}

TEST_F(PlayerPair, RemoteCopyTakesPlainDeltasAndTheTurnPerFrame) {
  remote.World = {5, 6, 7};
  remote.pitch = static_cast<Angles>(0xfffe);
  remote.vel_ = 1000;
  // At shift 1, X gains 10 << 1 = 20, Y loses 2, and pitch gains 6, wrapping from 0xfffe to 4.
  // Speed byte 0x82 is -2, so -4 after the shift and -256 in speed units.
  ACPACKET packet = Motion(0x82, 10, 0x81, 0, 10, 3, 0);
  packet.Shift = 1;
  CopyPacket(&remote, packet);
  EXPECT_EQ(remote.World.X, 25);
  EXPECT_EQ(remote.World.Y, 4);
  EXPECT_EQ(remote.World.Z, 7);
  EXPECT_EQ(remote.hdg, 20);
  EXPECT_EQ(remote.pitch, 4);
  EXPECT_EQ(remote.fly.cpitch, 4);
  EXPECT_EQ(remote.fly.turnstep, 6.0);  // 20 / 3 whole
  EXPECT_EQ(remote.vel_, 1000 - 4 * 64);
}

// Random frames: the sender's sums, its packets and its ghost; a receiver's copy of the
// aircraft. The bytes sent plus what stays in the sums are the motion; the receiver's copy and
// the sender's ghost agree bit for bit.
TEST_F(PlayerPair, TenThousandFramesKeepMotionAndAgreeBitForBit) {
  // A fixed seed makes a failing frame number repeatable.
  std::mt19937 random(20250101);
  // Returns a value from -range to +range: for 200, the remainder of 401 gives 0 to 400, less 200.
  // About one draw in 16 uses the large range, which goes past the 127 << 15 a single packet can
  // carry.
  auto draw = [&](SLong small, SLong large) {
    const bool big = random() % 16 == 0;
    const SLong range = big ? large : small;
    return static_cast<SLong>(random() % static_cast<ULong>(2 * range + 1)) - range;
  };
  seen.World = {100000, 2000, -50000};
  seen.vel_ = 20000;
  // Both copies must start from the same state as the sender's aircraft, since packets carry only
  // changes.
  ghost = seen;
  remote = seen;
  int64_t moved[7] = {};
  int64_t sent[7] = {};
  for (int frame = 0; frame < 10000; ++frame) {
    AccumulateACState(&seen, 0, 1);
    const SLong motion[7] = {draw(200, 1 << 24), draw(200, 1 << 23), draw(200, 1 << 24),
                             draw(300, 0x7fff),  draw(300, 0x7fff),  draw(300, 0x7fff),
                             draw(2000, 1 << 20)};
    seen.World.X += motion[0];
    seen.World.Y += motion[1];
    seen.World.Z += motion[2];
    seen.hdg = static_cast<Angles>(static_cast<UWord>(seen.hdg + motion[3]));
    seen.pitch = static_cast<Angles>(static_cast<UWord>(seen.pitch + motion[4]));
    seen.roll = static_cast<Angles>(static_cast<UWord>(seen.roll + motion[5]));
    seen.vel_ += motion[6];
    AccumulateACState(&seen, 1, 1);
    for (int i = 0; i < 7; ++i) moved[i] += motion[i];

    ACPACKET packet;
    MakeDeltaPacket(packet);
    RemoveSentDeltas(packet);
    // The low four bits are the shift; bit 0x10 is a separate flag.
    const UByte s = packet.Shift & 15;
    const UByte bytes[6] = {packet.X,       packet.Y,     packet.Z,
                            packet.Heading, packet.Pitch, packet.Roll};
    for (int i = 0; i < 6; ++i) sent[i] += DecodeDelta(bytes[i], s);
    sent[6] += SpeedChange(DecodeDelta(packet.Velocity_, s));

    CopyPacket(&remote, packet);
    // Takes no aircraft: the ghost is reached through the pointer set in SetUp.
    UpdatePredictedAC(packet);
    ASSERT_EQ(std::memcmp(&remote.World, &ghost.World, sizeof remote.World), 0) << frame;
    ASSERT_EQ(remote.hdg, ghost.hdg) << frame;
    ASSERT_EQ(remote.pitch, ghost.pitch) << frame;
    ASSERT_EQ(remote.roll, ghost.roll) << frame;
    ASSERT_EQ(remote.vel_, ghost.vel_) << frame;
    ASSERT_EQ(remote.fly.cpitch, ghost.fly.cpitch) << frame;
    // Comparing bytes is stricter than ==, which would treat 0.0 and -0.0 as equal.
    ASSERT_EQ(std::memcmp(&remote.fly.turnstep, &ghost.fly.turnstep, sizeof(double)), 0) << frame;

    const DeltaSums& d = Delta_State.Deltas;
    const int64_t left32[4] = {d.X, d.Y, d.Z, d.Velocity};
    const int idx32[4] = {0, 1, 2, 6};
    for (int k = 0; k < 4; ++k) {
      const int i = idx32[k];
      // The totals here are 64-bit but the sums wrap at 32 bits, so both sides are compared modulo
      // 2^32.
      ASSERT_EQ(static_cast<uint32_t>(sent[i] + left32[k]), static_cast<uint32_t>(moved[i]))
          << "frame " << frame << " field " << i;
    }
    const SWord left16[3] = {d.Heading, d.Pitch, d.Roll};
    for (int k = 0; k < 3; ++k) {
      // Angles wrap at 16 bits: two turns of 0x7fff total 65534, which a 16-bit sum holds as -2.
      ASSERT_EQ(static_cast<uint16_t>(sent[3 + k] + left16[k]), static_cast<uint16_t>(moved[3 + k]))
          << "frame " << frame << " angle " << k;
    }
  }
  // Every frame pairs one subtract with one add, so the alternation check must have stayed silent.
  EXPECT_FALSE(dir.Exists("deltachk.txt")) << dir.Read("deltachk.txt");
}

}  // namespace ac_packet_test
