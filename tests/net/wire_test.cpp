// The session layer's frames and enumeration datagrams: round trips, and outside bytes that are
// short, long, unknown or out of range refused.

#include <gtest/gtest.h>

#include "platform/net/wire.h"

namespace {

using namespace platform::net;

// Sets all six fields, so one row in a test states a whole frame. The role of a and b depends on
// the kind: for kData, a is the sender that BadFramesAreRefused sets to zero.
Frame MakeFrame(FrameKind kind, uint32_t a, uint32_t b, uint8_t flags, std::string name,
                std::vector<uint8_t> payload) {
  Frame f;
  f.kind = kind;
  f.a = a;
  f.b = b;
  f.flags = flags;
  f.name = std::move(name);
  f.payload = std::move(payload);
  return f;
}

// All six fields are compared for each row, so a value in a field that its kind does not put on
// the wire would fail here. Leave such fields 0 or empty when adding a row.
TEST(SessionWire, EveryKindRoundTrips) {
  const std::vector<Frame> frames = {
      MakeFrame(FrameKind::kWelcome, 0, 0, 0, "Channel Front", {}),
      MakeFrame(FrameKind::kCreateRequest, 0, 7, 0, "Ginger", {}),
      MakeFrame(FrameKind::kPlayerAdded, 0xDEADBEEF, 3, kFlagGroup | kFlagHostOwned, "", {}),
      MakeFrame(FrameKind::kPlayerRemoved, 12, 0, 0, "", {}),
      MakeFrame(FrameKind::kGroupAdd, 5, 6, 0, "", {}),
      MakeFrame(FrameKind::kGroupRemove, 5, 6, 0, "", {}),
      MakeFrame(FrameKind::kData, 9, 0, kFlagGuaranteed, "", {1, 2, 3, 0, 255}),
      MakeFrame(FrameKind::kDestroyRequest, 44, 0, 0, "", {}),
      MakeFrame(FrameKind::kGroupAddRequest, 1, 2, 0, "", {}),
      MakeFrame(FrameKind::kGroupRemoveRequest, 1, 2, 0, "", {}),
      MakeFrame(FrameKind::kCreateRefused, 0, 3, 0, "", {}),
  };
  for (const Frame& f : frames) {
    const std::vector<uint8_t> bytes = Encode(f);
    // A fresh frame each time, so no field can pass on a value left by the kind before it.
    Frame back;
    ASSERT_TRUE(Decode(bytes.data(), bytes.size(), back)) << static_cast<int>(f.kind);
    EXPECT_EQ(back.kind, f.kind);
    EXPECT_EQ(back.a, f.a);
    EXPECT_EQ(back.b, f.b);
    EXPECT_EQ(back.flags, f.flags);
    EXPECT_EQ(back.name, f.name);
    EXPECT_EQ(back.payload, f.payload);
    // Every shorter piece of a frame is refused.
    for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(Decode(bytes.data(), n, back)) << n;
  }
}

TEST(SessionWire, NamesAreCutAndEndAtTheirNul) {
  // Forty characters are over the limit. Encode cuts the name instead of failing, so the frame
  // still decodes, with the first kMaxName characters.
  Frame f = MakeFrame(FrameKind::kWelcome, 0, 0, 0, std::string(40, 'x'), {});
  std::vector<uint8_t> bytes = Encode(f);
  Frame back;
  ASSERT_TRUE(Decode(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back.name, std::string(kMaxName, 'x'));

  // A name with a NUL inside from the wire stops there.
  bytes = {static_cast<uint8_t>(FrameKind::kWelcome), 5, 'a', 'b', 0, 'c', 'd'};
  ASSERT_TRUE(Decode(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back.name, "ab");
  // A length over 31 is refused, even with the bytes there.
  bytes.assign(2 + 32, 'y');
  // The first two of the 34 filler bytes become the kind and the length 32, which leaves exactly
  // 32 bytes for the name.
  bytes[0] = static_cast<uint8_t>(FrameKind::kWelcome);
  bytes[1] = 32;
  EXPECT_FALSE(Decode(bytes.data(), bytes.size(), back));
}

TEST(SessionWire, BadFramesAreRefused) {
  Frame back;
  // In these bytes the kind is at index 0, the sender at 1 to 4 and the payload length starts at
  // 10, low byte first. The edits below rely on those positions.
  const std::vector<uint8_t> good = Encode(MakeFrame(FrameKind::kData, 9, 4, 0, "", {1, 2}));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  std::vector<uint8_t> zeroSender = good;
  zeroSender[1] = zeroSender[2] = zeroSender[3] = zeroSender[4] = 0;
  std::vector<uint8_t> longer = good;
  longer[10] = 3;  // the length says 3, two bytes follow
  std::vector<uint8_t> huge = good;
  // Low byte first this reads 1 + 0 * 256 + 1 * 65536, one more than 64 KiB.
  huge[10] = 0x01;
  huge[11] = 0x00;
  huge[12] = 0x01;  // 65537
  const std::vector<Case> cases = {
      {"empty", {}},
      {"kind 0", {0}},
      {"unknown kind", {12, 0, 0, 0, 0}},
      {"trailing byte", trailing},
      {"sender 0", zeroSender},
      {"length past the end", longer},
      {"over 64 KiB", huge},
      {"removed id 0", {static_cast<uint8_t>(FrameKind::kPlayerRemoved), 0, 0, 0, 0}},
  };
  // The empty case may pass a null pointer with size 0, so the size has to be checked before the
  // kind is read.
  for (const Case& c : cases) EXPECT_FALSE(Decode(c.bytes.data(), c.bytes.size(), back)) << c.what;
  EXPECT_FALSE(Decode(nullptr, 4, back));

  // The largest message passes; one byte more is not even written.
  Frame big = MakeFrame(FrameKind::kData, 1, 2, 0, "", std::vector<uint8_t>(kMaxMessage, 7));
  std::vector<uint8_t> bytes = Encode(big);
  EXPECT_TRUE(Decode(bytes.data(), bytes.size(), back));
  big.payload.push_back(0);
  // Encode reports a payload that is too large by returning no bytes, so a caller has to look for
  // an empty result.
  EXPECT_TRUE(Encode(big).empty());
}

TEST(SessionWire, EnumerationAnswersRoundTripAndForeignOnesAreRefused) {
  SessionAnswer answer{"Biggin Hill", 9, 3, 40123};
  std::vector<uint8_t> bytes = EncodeAnswer(answer);
  SessionAnswer back;
  ASSERT_TRUE(DecodeAnswer(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back.name, "Biggin Hill");
  EXPECT_EQ(back.maxPlayers, 9u);
  EXPECT_EQ(back.currentPlayers, 3u);
  EXPECT_EQ(back.port, 40123);

  // A query and an answer are told apart by their content: the same bytes pass as one and are
  // refused as the other.
  const std::vector<uint8_t> query = EncodeQuery();
  EXPECT_TRUE(IsQuery(query.data(), query.size()));
  EXPECT_FALSE(DecodeAnswer(query.data(), query.size(), back));
  // Another application's or version's datagrams are not ours.
  std::vector<uint8_t> other = query;
  other[4] ^= 1;
  EXPECT_FALSE(IsQuery(other.data(), other.size()));
  // Starts again from the intact query, so the version in byte 8 is the only difference.
  other = query;
  other[8] = kProtocolVersion + 1;
  EXPECT_FALSE(IsQuery(other.data(), other.size()));
  // These are still the bytes of the good answer; without the last one it is too short.
  bytes.pop_back();
  EXPECT_FALSE(DecodeAnswer(bytes.data(), bytes.size(), back));
}

}  // namespace
